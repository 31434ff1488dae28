// The preferences store's getters and setters: limits of the value rows,
// choices, strings, windows, broadcasts, the chat filter mode, the defaults
// and the reset.
#include <gtest/gtest.h>

#include <string>

#include "Base/Os/OsPath.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Shell/NetHooks.h"
#include "Tests/Shell/PrTestStore.h"

namespace {

using prtest::Broadcast;
using prtest::Broadcasts;
using PrStoreTest = prtest::Store;

TEST_F(PrStoreTest, ValuesAreLimitedByTheirRowsRule) {
    const uint32_t user = (uint32_t)OsGetUserLanguage();
    struct Case { uint32_t index, value, stored; } cases[] = {
        {27, 100, 100},                 // VolMusic at its maximum
        {8, 300000, 0},                 // FullscreenGamma above 0x38000
        {8, 0x38000, 0x38000},
        {14, 600, 640},                 // ScreenSizeX below its minimum
        {14, 4096, 4096},
        {33, 10, 20},                   // WindowSizeY
        {36, 150, 50},                  // CameraFov: out of range becomes the minimum
        {37, 24, 25},                   // CameraRotationSpeed
        {22, 3, 0},                     // TextureLod
        {30, 0x80000000u, 0},           // WindowPosX: compared unsigned
        {13, 0xFFFFFFFFu, 0xFFFFFFFFu}, // Refresh has no limit
        {10, 7, 0},                     // Language: 7 is stored as 0
        {10, 17, 17},
        {10, 12, user == 7 ? 0 : user},
        {10, 10, 10},
        {11, 7, 7},                     // LanguageAudio: 0-5 and 7 are kept
        {11, 6, user <= 5 || user == 7 ? user : 0},
    };
    for (const Case& c : cases) {
        PrStoreValue(c.index, c.value);
        EXPECT_EQ(PrGetValue(c.index), c.stored) << "row " << c.index << " value " << c.value;
    }
}

TEST_F(PrStoreTest, UncheckedSettersLimitSilentlyAndAlwaysBroadcast) {
    PrSetValue(14, 600);
    PrSetValue(14, 640);  // unchanged: still announced
    PrSetValue(8, 300000);
    const std::vector<Broadcast> expect = {
        {PR_MSG_VALUE, 14, 640}, {PR_MSG_VALUE, 14, 640}, {PR_MSG_VALUE, 8, 0}};
    EXPECT_EQ(Broadcasts(), expect);
    EXPECT_EQ(PrGetValue(14), 640u);
}

void LogToStderr(int32_t, const char16_t* text) {
    std::string narrow;
    for (; *text; ++text) narrow.push_back((char)*text);
    fprintf(stderr, "%s\n", narrow.c_str());
}

TEST_F(PrStoreTest, CheckedSetterOutOfRangeLogsAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the archive runs worker threads
    EXPECT_DEATH(
        {
            LogAddSink(LogToStderr);
            PrSetValue(27, 101);
        },
        "Pref: Client value out of range \\(pref: 27, value: 101, clamped: 0\\)");
    EXPECT_DEATH(PrSetValue(10, 7), "out of range");
    PrSetValue(27, 100);
    PrSetValue(10, 17);
    EXPECT_EQ(PrGetValue(27), 100u);
    EXPECT_EQ(PrGetValue(10), 17u);
}

TEST_F(PrStoreTest, CallerErrorsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PrGetFlag(PR_FLAG_COUNT), "Assertion: index < PR_FLAG_COUNT");
    EXPECT_DEATH(PrSetValue(PR_VALUE_COUNT, 0), "Assertion: index < PR_VALUE_COUNT");
    EXPECT_DEATH(PrGetChoice(PR_CHOICE_COUNT), "Assertion: index < PR_CHOICE_COUNT");
    EXPECT_DEATH(PrSetString(0, nullptr), "Assertion: index < PR_STRING_COUNT && text");
    EXPECT_DEATH(PrSetKeyBindings(116, PrGetKeyBindings()), "Assertion: count == PR_KEY_COUNT && table");
    EXPECT_DEATH(PrSetValue(0, 5), "value list");  // AutoTournPartySort has no such value
    EXPECT_DEATH(
        {
            PrResetForTest();
            PrGetValue(0);
        },
        "loaded");
}

TEST_F(PrStoreTest, ChoicesStoreThePositionOfTheirValue) {
    struct Case { int32_t set, read; uint32_t position; } cases[] = {
        {2, 2, 3}, {-1, -1, 0}, {5, -1, 0}, {1, 1, 2}, {0, 0, 1},
    };
    for (const Case& c : cases) {
        PrSetChoice(PR_CHOICE_UI_SCALE, c.set);
        EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), c.read) << c.set;
        EXPECT_EQ(g_pr.choices[PR_CHOICE_UI_SCALE], c.position) << c.set;
    }
    // A position from outside (the profile's "UiScale=99") beyond the list
    // never indexes it: it is refused with a log line, and the choice keeps
    // its value.
    static std::vector<std::string> logged;
    logged.clear();
    auto sink = [](int32_t, const char16_t* text) { logged.emplace_back(text, text + std::char_traits<char16_t>::length(text)); };
    LogAddSink(sink);
    EXPECT_EQ(PrStoreChoicePosition(PR_CHOICE_UI_SCALE, 99), 0u);
    LogRemoveSink(sink);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), 0);
    EXPECT_EQ(logged, std::vector<std::string>{"Pref: Choice UiScale position 99 is past its list of 4 entries; refused"});
}

TEST_F(PrStoreTest, StringsFollowTheirRowsCaseRule) {
    PrSetString(PR_STRING_EMAIL, u"Someone@Example.org");
    g_pr.save[PR_GROUP_LOCAL].dirty = 0;
    PrSetString(PR_STRING_EMAIL, u"someone@EXAMPLE.ORG");  // the same address
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_EMAIL)), u"Someone@Example.org");
    EXPECT_EQ(g_pr.save[PR_GROUP_LOCAL].dirty, 0u);

    PrSetString(PR_STRING_CHARACTER, u"Ayla Stone");
    PrSetString(PR_STRING_CHARACTER, u"ayla stone");  // a different name
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_CHARACTER)), u"ayla stone");
    EXPECT_EQ(g_pr.save[PR_GROUP_LOCAL].dirty, 1u);

    // At most 255 characters and the terminator are kept.
    std::u16string longText(300, u'x');
    PrSetString(PR_STRING_SLOT_ORDER, longText.c_str());
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_SLOT_ORDER)), std::u16string(255, u'x'));
}

TEST_F(PrStoreTest, FlagsChangeOnlyBetweenZeroAndNonZero) {
    PrSetFlag(20, 5);
    PrSetFlag(20, 1);  // non-zero to non-zero: nothing happens
    PrSetFlag(20, 0);
    const std::vector<Broadcast> expect = {{PR_MSG_FLAG, 20, 5}, {PR_MSG_FLAG, 20, 0}};
    EXPECT_EQ(Broadcasts(), expect);
}

TEST_F(PrStoreTest, ChatFilterModeLivesInFlagsTwoAndThree) {
    for (uint32_t mode : {0u, 1u, 2u}) {
        PrSetChatFilterMode(mode);
        EXPECT_EQ(PrGetChatFilterMode(), mode);
        EXPECT_EQ(PrGetFlag(2) != 0, mode == 2);
        EXPECT_EQ(PrGetFlag(3) != 0, mode == 0);
    }
}

TEST_F(PrStoreTest, WindowRecordsCompareRoundedAndMapToPlacements) {
    PrWindowRecord a = {0x15, {10.2f, 20.0f, 300.0f, 400.4f}};
    PrWindowRecord b = {0x15, {9.8f, 20.3f, 299.6f, 400.0f}};
    EXPECT_TRUE(PrWindowRecordEqual(&a, &b));
    b.number[2] = 301.0f;
    EXPECT_FALSE(PrWindowRecordEqual(&a, &b));
    b = a;
    b.flags = 0x14;
    EXPECT_FALSE(PrWindowRecordEqual(&a, &b));

    // Each record bit and its placement bit, and the crossed numbers.
    struct Case { uint32_t record, placement; } bits[] = {
        {0x02, 0x01}, {0x04, 0x02}, {0x08, 0x10}, {0x10, 0x08}, {0x20, 0x04}};
    for (const Case& c : bits) {
        PrWindowRecord r = {c.record, {1, 2, 3, 4}};
        PrFramePlacement p;
        PrWindowToPlacement(&r, &p);
        EXPECT_EQ(p.flags, c.placement) << c.record;
        EXPECT_EQ(p.number[0], 1.0f);
        EXPECT_EQ(p.number[1], 4.0f);
        EXPECT_EQ(p.number[2], 3.0f);
        EXPECT_EQ(p.number[3], 2.0f);
        // Back again: the stored open bit is kept, the placement bits replace
        // the others.
        PrSetWindowVisible(5, 1);
        PrWindowRecord back;
        PrWindowFromPlacement(5, &p, &back);
        EXPECT_EQ(back.flags, c.record | PR_WINDOW_OPEN) << c.record;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back.number[i], r.number[i]);
    }
}

TEST_F(PrStoreTest, WindowsResetToTheirDefaultAndBroadcast) {
    EXPECT_TRUE(PrIsWindowDefault(3));
    EXPECT_EQ(PrGetWindowVisible(3), 1u);   // windows 0-50 open by default
    EXPECT_EQ(PrGetWindowVisible(51), 0u);
    PrSetWindowVisible(3, 0);
    EXPECT_FALSE(PrIsWindowDefault(3));
    PrResetWindow(3);
    EXPECT_TRUE(PrIsWindowDefault(3));
    PrWindowRecord r;
    PrGetWindow(3, &r);
    EXPECT_EQ(r.flags, 3u);
    EXPECT_EQ(Broadcasts().size(), 2u);
    for (const Broadcast& b : Broadcasts()) EXPECT_EQ(b.code, PR_MSG_WINDOW);
    // The window group waits 30 s from its first change, not 3 (the reset
    // may come a few milliseconds after that change on a busy machine).
    EXPECT_LE(g_pr.save[PR_GROUP_ACCOUNT].remaining, 30000u);
    EXPECT_GT(g_pr.save[PR_GROUP_ACCOUNT].remaining, 20000u);
}

TEST_F(PrStoreTest, DefaultsOfTheLoad) {
    struct Flag { uint32_t index, value; } flags[] = {
        {0, 0}, {18, 1}, {21, 1}, {22, 0}, {47, 1}, {70, 1}, {79, 1}, {11, 1}, {48, 1}, {49, 0},
        {19, 1}, {65, 1}, {45, 1}, {73, 1}, {77, 1}, {67, 1}, {54, 0}, {84, 0}};
    for (const Flag& f : flags) EXPECT_EQ(PrGetFlag(f.index), f.value) << "flag " << f.index;
    struct Value { uint32_t index, value; } values[] = {
        {0, 1}, {16, 0}, {40, 0}, {3, 18}, {5, 18}, {4, 7}, {6, 7}, {14, 1024}, {15, 768}, {32, 1024},
        {33, 768}, {39, 100}, {27, 75}, {24, 75}, {36, 75}, {37, 100}, {7, 50}, {9, 1}, {19, 2}};
    for (const Value& v : values) EXPECT_EQ(PrGetValue(v.index), v.value) << "value " << v.index;
    EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), -1);
    EXPECT_EQ(PrGetChoice(3), 3);  // ShaderQuality
    // Without an adapter to ask: no reflections, low terrain and shadows,
    // the lowest texture detail.
    EXPECT_EQ(PrGetChoice(PR_CHOICE_REFLECTIONS), 0);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_TERRAIN_QUALITY), 1);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_SHADOW_QUALITY), 1);
    EXPECT_EQ(PrGetValue(PR_VALUE_TEXTURE_LOD), 2u);
    EXPECT_EQ(std::memcmp(PrGetKeyBindings(), ConstKeyGetDefaultMap(), PR_KEY_COUNT * 4), 0);
    for (const PrGroupSave& s : g_pr.save) EXPECT_EQ(s.dirty, 0u);
}

TEST_F(PrStoreTest, DelayedSaveIsDueOneDelayAfterTheFirstChange) {
    // The first change sets the due time; later ones never push it back.
    PrSetFlag(20, 1);
    const PrGroupSave first = g_pr.save[PR_GROUP_LOCAL];
    EXPECT_EQ(first.dirty, 1u);
    EXPECT_EQ(first.remaining, 3000u);
    PrSetFlag(20, 0);
    PrSetValue(14, 800);
    EXPECT_EQ(g_pr.save[PR_GROUP_LOCAL].firstChange, first.firstChange);
    EXPECT_LE(g_pr.save[PR_GROUP_LOCAL].remaining, 3000u);
    // Other groups are untouched.
    EXPECT_EQ(g_pr.save[PR_GROUP_ACCOUNT].dirty, 0u);
    EXPECT_EQ(g_pr.save[PR_GROUP_CHARACTER].dirty, 0u);
    // A 30 s window change after a 3 s change keeps the earlier due time.
    PrSetFlag(0, 1);
    PrSetWindowVisible(0, 0);
    EXPECT_LE(g_pr.save[PR_GROUP_ACCOUNT].remaining, 3000u);
}

TEST_F(PrStoreTest, ResetWritesPendingServerGroupsBeforeTheDefaults) {
    PrSetFlag(0, 1);                 // account, pending
    PrSetFlag(11, 0);                // character, pending
    PrSetWindowVisible(3, 0);        // account window
    PrSetFlag(20, 1);                // local: not part of the reset
    const std::vector<uint8_t> account = prtest::Encode(PR_GROUP_ACCOUNT);
    PrDiscardAndReset();
    // Nothing pending is left, and what was pending went out first: the
    // blob the reset wrote carried the change (the store now holds the
    // defaults again).
    EXPECT_EQ(g_pr.save[PR_GROUP_ACCOUNT].dirty, 0u);
    EXPECT_EQ(g_pr.save[PR_GROUP_CHARACTER].dirty, 0u);
    EXPECT_EQ(g_pr.save[PR_GROUP_LOCAL].dirty, 1u);
    EXPECT_EQ(PrGetFlag(0), 0u);
    EXPECT_EQ(PrGetFlag(11), 1u);
    EXPECT_TRUE(PrIsWindowDefault(3));
    EXPECT_EQ(PrGetFlag(20), 1u);
    Array<uint8_t> stored(256);
    ShellNet().getStoredPrefs(&stored);
    EXPECT_EQ(std::vector<uint8_t>(stored.data, stored.data + stored.count), account);
    EXPECT_NE(prtest::Encode(PR_GROUP_ACCOUNT), account);
}

TEST_F(PrStoreTest, GraphicsDefaultsFollowTheDevice) {
    uint32_t g[6];
    PrGetGraphicsDefaults(0, g);  // no adapter to ask: nothing offered
    const uint32_t none[6] = {0, 0, 0, 1, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g[i], none[i]) << i;

    constexpr uint32_t MB = 1u << 20, all = 0x100 | 0x8000 | 0x800000;
    // {caps, memory, A, B} -> {filtering, post-processing, reflections,
    // shadows, terrain, texture detail}
    struct Case { uint32_t caps, memory, a, b; uint32_t out[6]; } cases[] = {
        {all, 256 * MB, 2, 2, {1, 1, 3, 2, 3, 0}},
        {all, 256 * MB, 1, 1, {0, 1, 2, 2, 3, 0}},
        {all, 256 * MB, 1, 0, {0, 1, 1, 1, 3, 0}},
        {all, 256 * MB, 0, 0, {0, 0, 1, 1, 1, 0}},      // neither level: low terrain
        {all, 64 * MB - MB / 2, 1, 1, {0, 1, 2, 2, 3, 0}}, // rounds up to 64 MB
        {all, 64 * MB - MB / 2 - 1, 1, 1, {0, 0, 2, 2, 3, 0}},
        {all, 32 * MB, 1, 1, {0, 0, 2, 1, 2, 0}},       // 32 MB: not more than 32
        {all, 16 * MB, 1, 1, {0, 0, 0, 1, 2, 1}},
        {all, 8 * MB, 1, 1, {0, 0, 0, 1, 1, 2}},
        {0x100, 256 * MB, 1, 1, {0, 0, 2, 2, 2, 0}},    // no 0x8000: terrain 2
        {0x8000 | 0x800000, 256 * MB, 2, 1, {1, 1, 0, 2, 1, 0}},  // no 0x100
        {all, 0xFFFFFFFFu, 2, 2, {1, 1, 3, 2, 3, 0}},   // 4 GB does not wrap
    };
    for (const Case& c : cases) {
        PrGraphicsDefaultsFor(c.caps, c.memory, c.a, c.b, g);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(g[i], c.out[i]) << "caps " << c.caps << " memory " << c.memory << " a " << c.a << " b " << c.b
                                      << " word " << i;
    }
}

}  // namespace
