#include "Base/rtl/Log.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Delivered {
    int32_t level;
    std::u16string text;
};
std::vector<Delivered> g_delivered;
uint32_t g_now;

void RecordSink(int32_t level, const char16_t* text) { g_delivered.push_back({level, text}); }
uint32_t FakeClock() { return g_now; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_delivered.clear();
        g_now = 0xFFFFF000u;  // close to the wrap, as the process clock starts
        LogSetClock(FakeClock);
        LogAddSink(RecordSink);
    }
    void TearDown() override {
        LogRemoveSink(RecordSink);
        LogSetClock(nullptr);
    }
    // Reports the same text from one place at the given offsets; returns which were delivered.
    std::vector<int> ReportAt(const std::vector<uint32_t>& offsets, int line, const char16_t* text) {
        std::vector<int> result;
        uint32_t start = g_now;
        for (uint32_t dt : offsets) {
            g_now = start + dt;
            size_t before = g_delivered.size();
            LogReport(1, "LogTest.cpp", line, u"%s", text);
            result.push_back(g_delivered.size() > before);
        }
        g_now = start + 20000;  // let every entry expire for the next case
        return result;
    }
};

TEST_F(LogTest, RepeatFilterDropsTheSameMessageFromTheSamePlaceFor10Seconds) {
    EXPECT_EQ(ReportAt({0, 9999}, 10, u"disk full"), (std::vector<int>{1, 0}));
    EXPECT_EQ(ReportAt({0, 10000}, 11, u"disk full"), (std::vector<int>{1, 1}));
    // A suppressed repeat does not extend the interval.
    EXPECT_EQ(ReportAt({0, 6000, 10500}, 12, u"disk full"), (std::vector<int>{1, 0, 1}));
    // Different text or a different line from the same file: both delivered.
    g_now += 20000;
    LogReport(1, "LogTest.cpp", 13, u"a");
    LogReport(1, "LogTest.cpp", 13, u"b");
    LogReport(1, "LogTest.cpp", 14, u"a");
    EXPECT_EQ(g_delivered.size(), 8u);
}

TEST_F(LogTest, ReportDeliversFormattedTextUnchangedWithItsLevel) {
    LogReport(2, __FILE__, __LINE__, u"%d%% of %s", 100, u"50%d");
    LogReportA(0, __FILE__, __LINE__, "%s %u", "narrow", 7u);
    LogMsgA(3, "cafe %d", 1);
    ASSERT_EQ(g_delivered.size(), 3u);
    EXPECT_EQ(g_delivered[0].text, u"100% of 50%d");
    EXPECT_EQ(g_delivered[0].level, 2);
    EXPECT_EQ(g_delivered[1].text, u"narrow 7");
    EXPECT_EQ(g_delivered[1].level, 0);
    EXPECT_EQ(g_delivered[2].text, u"cafe 1");
}

TEST_F(LogTest, LongMessagesAreCutAt1023Units) {
    std::u16string big(3000, u'x');
    LogReport(1, __FILE__, __LINE__, u"%s", big.c_str());
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].text.size(), 1023u);
}

TEST(LogReader, OldestFirstReaderSeesKeptMessagesThenNothing) {
    LogReader* keeper = LogReaderOpen(0);  // keeps everything logged from now on
    LogMsg(0, u"one");
    LogMsg(1, u"two");
    LogReader* late = LogReaderOpen(0);
    LogMsg(2, u"three");

    LogReader* all = LogReaderOpen(1);
    int32_t level = -1;
    std::vector<std::u16string> seen;
    std::vector<int32_t> levels;
    while (const char16_t* text = LogReaderNext(all, &level)) {
        seen.push_back(text);
        levels.push_back(level);
    }
    EXPECT_EQ(level, LOG_LEVEL_NONE);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"one", u"two", u"three"}));
    EXPECT_EQ(levels, (std::vector<int32_t>{0, 1, 2}));
    // A message logged later is still found by the same reader.
    LogMsg(1, u"four");
    const char16_t* next = LogReaderNext(all, &level);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::u16string(next), u"four");

    // The reader opened at the newest position sees only later messages.
    next = LogReaderNext(late, &level);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::u16string(next), u"three");
    EXPECT_EQ(std::u16string(LogReaderNext(late, &level)), u"four");
    EXPECT_EQ(LogReaderNext(late, &level), nullptr);

    LogReaderClose(all);
    LogReaderClose(late);
    LogReaderClose(keeper);

    // With no reader open nothing is kept.
    LogMsg(1, u"lost");
    LogReader* again = LogReaderOpen(1);
    EXPECT_EQ(LogReaderNext(again, &level), nullptr);
    LogReaderClose(again);
}

TEST(LogReader, MessagesPassedByEveryReaderAreReleased) {
    // Under the leak checker a message kept after both readers passed it
    // would be reported; here the readers walk and close.
    LogReader* a = LogReaderOpen(0);
    LogReader* b = LogReaderOpen(0);
    for (int i = 0; i < 100; ++i) LogMsgA(1, "message %d", i);
    int32_t level;
    int countA = 0, countB = 0;
    while (LogReaderNext(a, &level)) ++countA;
    LogReaderClose(a);
    while (LogReaderNext(b, &level)) ++countB;
    EXPECT_EQ(countA, 100);
    EXPECT_EQ(countB, 100);
    LogReaderClose(b);
}

void SinkA(int32_t, const char16_t*) {}
void SinkB(int32_t, const char16_t*) {}
void SinkC(int32_t, const char16_t*) {}
void SinkD(int32_t, const char16_t*) {}

TEST_F(LogTest, AFifthSinkIsNotRegistered) {
    // RecordSink holds one entry; three more fill the table.
    LogAddSink(SinkA);
    LogAddSink(SinkB);
    LogAddSink(SinkC);
    LogAddSink(SinkD);  // no room
    LogRemoveSink(RecordSink);
    LogAddSink(RecordSink);  // takes the freed entry
    LogMsg(1, u"x");
    EXPECT_EQ(g_delivered.size(), 1u);
    LogRemoveSink(SinkA);
    LogRemoveSink(SinkB);
    LogRemoveSink(SinkC);
}

TEST(LogDeathTest, CallerErrorsAreFatal) {
    EXPECT_EXIT(LogMsg(4, u"x"), ::testing::ExitedWithCode(1), "Assertion: level >= 0 && level <= 3");
    EXPECT_EXIT(LogMsgA(-1, "x"), ::testing::ExitedWithCode(1), "Assertion: level >= 0 && level <= 3");
    EXPECT_EXIT(LogReport(1, __FILE__, 1, nullptr), ::testing::ExitedWithCode(1), "Assertion: format");
    EXPECT_EXIT(LogReaderClose(nullptr), ::testing::ExitedWithCode(1), "Assertion: reader");
    EXPECT_EXIT(LogAddSink(nullptr), ::testing::ExitedWithCode(1), "Assertion: sink");
}

}  // namespace
