// Guild requests and their results: request ids and the pending list, the
// guild client's local refusals completing a request inside its start, the
// success line with its sound, the error texts of the tables and their
// generic fall-backs, and bookkeeping against a Python model of the same
// rules on random request and answer scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Client/State/GuCli.h"
#include "Net/Msg/MsgDesc.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

using charclitest::R;
using Words = std::vector<TextWord>;

Words Copy(const TextWord* t) {
    Words w;
    for (; t && *t; ++t) w.push_back(*t);
    return w;
}

std::vector<Words>          g_boxes;
std::vector<std::u16string> g_sounds;

FrameId CatchBox(FrameId, uint32_t, const TextWord* text, uint32_t, uint32_t) {
    g_boxes.push_back(Copy(text));
    return 0;
}
void CatchSound(const char16_t* name) { g_sounds.emplace_back(name); }
// The guild window's part: results reach the pending list.
void Route(uint32_t msg, const void* data, uint32_t) {
    if (msg == GUCLI_NOTE_RESULT) GuildRequestComplete(static_cast<const uint32_t*>(data));
}

class GuildTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        g_boxes.clear();
        g_sounds.clear();
        GuCliSetNotify(Route);
        GuildRequestSetErrorBox(CatchBox);
        GuildRequestSetSound(CatchSound);
        GuildRequestListCreate();
    }
    void TearDown() override {
        if (GuildRequestListExists()) GuildRequestListDestroy();
        GuCliReset();
        GuCliSetNotify(nullptr);
        GuildRequestSetErrorBox(nullptr);
        GuildRequestSetSound(nullptr);
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    static void Rank(uint32_t rank) { GuCliFeed(R(GUCLI_MSG_STATE).U(7).U(rank)); }
    static void Leader(uint32_t guild) { GuCliFeed(R(GUCLI_MSG_ALLIANCE_LEADER).U(guild)); }
    static void Hold(uint32_t index) {
        R r(GUCLI_MSG_INVITATION);
        r.U(index).U(2);
        for (int i = 0; i < 16; ++i) r.b.push_back(uint8_t(i));
        r.S(u"Inviting Guild", GUCLI_GUILD_NAME_UNITS).S(u"IG", GUCLI_TAG_UNITS + 1).S(u"Bo", GUCLI_NAME_UNITS);
        r.U(0).U(0);
        GuCliFeed(r);
    }
    static void Drop(uint32_t index) { GuCliFeed(R(GUCLI_MSG_INVITATION_GONE).U(index)); }
    static void Answer(uint32_t id, uint32_t result) { GuCliFeed(R(GUCLI_MSG_RESULT).U(id).U(result)); }
    static Words Text(uint32_t id, const std::u16string& subject) {
        return Copy(TextEncodeIdArgs(id, TEXT_PARAM_STR1, subject.c_str(), TEXT_PARAM_END));
    }
    static Words Generic(uint32_t type, const std::u16string& subject, uint32_t result) {
        return Copy(TextEncodeIdArgs(617, TEXT_PARAM_SEG1, TextEncodeId(GuildRequestOpNameId(type)),
                                     TEXT_PARAM_STR2, subject.c_str(), TEXT_PARAM_NUM1, result, TEXT_PARAM_END));
    }

    PropBlock*   block_ = nullptr;
    CommCliCatch chat_;
};

// An officer's promotion is refused by the guild client at once: the
// request is completed inside its start, which returns 0, and the rank
// text of the table shows with the member's name.
TEST_F(GuildTransaction, ALocalRefusalCompletesTheRequestBeforeItsStartReturns) {
    Rank(GUCLI_RANK_OFFICER);
    EXPECT_EQ(GuildRequestBegin(GUCLI_REQ_PROMOTE, uintptr_t(u"Ada"), u"Ada"), 0u);
    EXPECT_EQ(GuildRequestPendingCount(), 0u);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], Text(619, u"Ada"));
    // An invitation not held: 17, the type's own text.
    EXPECT_EQ(GuildRequestBegin(GUCLI_REQ_ACCEPT_MEMBER, 4, u"Far"), 0u);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1], Text(1835, u"Far"));
    EXPECT_TRUE(CommCliCatch::Lines().empty());
}

// Error texts by type and result: table entries, the disband's catch-all
// 641, result 11's own text and the generic text naming the operation, the
// subject and the code.
TEST_F(GuildTransaction, ErrorTextsFollowTheTablesAndTheirFallBacks) {
    Rank(GUCLI_RANK_LEADER);
    Hold(2);
    struct Case {
        uint32_t type, result;
        Words    want;
    };
    const Case cases[] = {
        {GUCLI_REQ_DISBAND, 10, Text(1852, u"Subj")},
        {GUCLI_REQ_DISBAND, 5, Text(641, u"Subj")},
        {GUCLI_REQ_DISBAND, 11, Text(641, u"Subj")},
        {GUCLI_REQ_INVITE_GUILD, 22, Text(31698, u"Subj")},
        {GUCLI_REQ_INVITE_GUEST, 26, Text(633, u"Subj")},
        {GUCLI_REQ_DECLINE_ALLIANCE, 3, Text(34372, u"Subj")},
        {GUCLI_REQ_CANCEL_INVITEE, 17, Text(27928, u"Subj")},
        {GUCLI_REQ_LEAVE, 11, Text(71292, u"Subj")},
        {GUCLI_REQ_KICK_MEMBER, 11, Text(71292, u"Subj")},
        {GUCLI_REQ_INVITE_MEMBER, 99, Generic(GUCLI_REQ_INVITE_MEMBER, u"Subj", 99)},
        {GUCLI_REQ_ALLY_REMOVE, 26, Generic(GUCLI_REQ_ALLY_REMOVE, u"Subj", 26)},
        {GUCLI_REQ_ACCEPT_ALLIANCE, 1, Generic(GUCLI_REQ_ACCEPT_ALLIANCE, u"Subj", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " result " << c.result);
        g_boxes.clear();
        const uintptr_t arg = c.type == GUCLI_REQ_DISBAND || c.type == GUCLI_REQ_LEAVE ? 0
                              : c.type == GUCLI_REQ_DECLINE_ALLIANCE || c.type == GUCLI_REQ_ACCEPT_ALLIANCE ? 2
                                                                                                           : uintptr_t(u"N");
        const uint32_t id = GuildRequestBegin(c.type, arg, u"Subj");
        ASSERT_NE(id, 0u);
        Answer(id, c.result);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], c.want);
        // A second result for the same id does nothing.
        Answer(id, c.result);
        EXPECT_EQ(g_boxes.size(), 1u);
    }
    EXPECT_TRUE(CommCliCatch::Lines().empty());
    EXPECT_EQ(GuildRequestPendingCount(), 0u);
}

// Success posts the type's text on chat channel 10, with the subject when
// there is one; joining a guild also plays its sound.
TEST_F(GuildTransaction, SuccessPostsTheTypesLineAndJoiningPlaysTheSound) {
    Rank(GUCLI_RANK_LEADER);
    Hold(5);
    const uint32_t join = GuildRequestBegin(GUCLI_REQ_ACCEPT_MEMBER, 5, u"New Home");
    const uint32_t kick = GuildRequestBegin(GUCLI_REQ_KICK_GUEST, uintptr_t(u"Bo"), u"Bo");
    const uint32_t ally = GuildRequestBegin(GUCLI_REQ_ALLY_LEAVE, 0, nullptr);
    ASSERT_EQ(join, 1u);
    ASSERT_EQ(kick, 2u);
    ASSERT_EQ(ally, 3u);
    Answer(kick, 0);
    Answer(ally, 0);
    EXPECT_TRUE(g_sounds.empty());
    Answer(join, 0);
    const auto& lines = CommCliCatch::Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_EQ(l.channel, GUILD_CHAT_CHANNEL);
    EXPECT_EQ(lines[0].text, Text(1847, u"Bo"));
    EXPECT_EQ(lines[1].text, Copy(TextEncodeId(27936)));
    EXPECT_EQ(lines[2].text, Text(1845, u"New Home"));
    char16_t name[4];
    FileNameFromId(GUILD_SOUND_JOINED, name);
    EXPECT_EQ(g_sounds, (std::vector<std::u16string>{name}));
    EXPECT_TRUE(g_boxes.empty());
}

// Ids count from 1 and are never reused within a list; answers in any
// order reach their own request; a subject of 40 units shows as its first
// 31; a new list starts at 1 again and ignores the old list's results.
TEST_F(GuildTransaction, IdsAreNeverReusedAndAnswersFindTheirRequestInAnyOrder) {
    Rank(GUCLI_RANK_LEADER);
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(GuildRequestBegin(GUCLI_REQ_INVITE_GUEST, uintptr_t(u"X"), forty.c_str()));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_NE(GuildRequestFind(3), nullptr);
    EXPECT_EQ(std::u16string(GuildRequestFind(3)->subject), forty.substr(0, 31));
    Answer(4, 0);
    Answer(1, 18);
    Answer(9, 0);  // not pending
    EXPECT_EQ(GuildRequestPendingCount(), 3u);
    EXPECT_EQ(GuildRequestBegin(GUCLI_REQ_INVITE_GUEST, uintptr_t(u"X"), u"Y"), 6u);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], Text(627, forty.substr(0, 31)));
    ASSERT_EQ(CommCliCatch::Lines().size(), 1u);
    EXPECT_EQ(CommCliCatch::Lines()[0].text, Text(1840, forty.substr(0, 31)));
    GuildRequestListDestroy();
    Answer(2, 0);  // no list: ignored
    GuildRequestListCreate();
    Answer(2, 0);  // the new list has no request 2
    EXPECT_EQ(CommCliCatch::Lines().size(), 1u);
    EXPECT_EQ(GuildRequestBegin(GUCLI_REQ_INVITE_GUEST, uintptr_t(u"X"), u"Y"), 1u);
}

// Every text a request can show is in the game data, and the texts that
// take the subject or the generic text's three values have their slots.
TEST(GuildTransactionData, EveryResultTextIsInTheGameData) {
    const auto texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    auto has = [&](uint32_t id, const char* slot) {
        const auto it = texts.find(id);
        EXPECT_NE(it, texts.end()) << id;
        if (it != texts.end() && slot) {
            EXPECT_NE(it->second.find(slot), std::string::npos) << id;
        }
    };
    for (uint32_t type = 1; type <= GUCLI_REQ_COUNT; ++type) {
        has(GuildRequestOpNameId(type), nullptr);
        has(GuildRequestSuccessTextId(type), nullptr);
        for (uint32_t result = 1; result < 64; ++result)
            if (const uint32_t id = GuildRequestErrorTextId(type, result)) has(id, nullptr);
    }
    for (uint32_t id : {641u, 71292u, 1845u, 1847u}) has(id, "%str1%");
    for (const char* slot : {"%str1%", "%str2%", "%num1%"}) has(617, slot);
}

// Random scripts of ranks, invitations, requests and out-of-order answers
// give the begin results and reports the Python model of the same rules
// gives (Tools/Refs/Ui/Guild/request-model).
TEST_F(GuildTransaction, CTEST_BookkeepingFollowsThePythonModel) {
#ifndef VY_GUILD_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    const std::string dir = TestScratchMake("guildreq");
    ASSERT_FALSE(dir.empty());
    std::mt19937 rng(20270101);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        GuildRequestListDestroy();
        GuCliReset();
        g_boxes.clear();
        g_sounds.clear();
        CommCliCatch::Lines().clear();
        std::ostringstream script;
        struct Report {
            bool  chat;
            Words words;
        };
        std::vector<Report>   reports;
        std::vector<uint32_t> begun;
        std::vector<uint32_t> open;  // ids the script may answer
        uint32_t              lines = 0, boxes = 0;
        auto                  collect = [&] {
            auto& l = CommCliCatch::Lines();
            for (; lines < l.size(); ++lines) reports.push_back({true, l[lines].text});
            for (; boxes < g_boxes.size(); ++boxes) reports.push_back({false, g_boxes[boxes]});
        };
        script << "open\n";
        GuildRequestListCreate();
        Rank(5);
        script << "rank 5\n";
        uint32_t maxId = 0;
        for (int step = 0; step < 120; ++step) {
            const uint32_t pick = rng() % 100;
            if (pick < 5) {
                const uint32_t r = 1 + rng() % 5;
                Rank(r);
                script << "rank " << r << "\n";
            } else if (pick < 10) {
                const uint32_t i = rng() % 4;
                Hold(i);
                script << "hold " << i << "\n";
            } else if (pick < 13) {
                const uint32_t i = rng() % 4;
                if (GuCliGetInvitation(i)) {
                    Drop(i);
                    script << "drop " << i << "\n";
                }
            } else if (pick < 15) {
                const uint32_t g = rng() % 2 ? 7 : 8;
                Leader(g);
                script << "leader " << g << "\n";
            } else if (pick < 17) {
                GuildRequestListDestroy();
                GuildRequestListCreate();
                script << "close\nopen\n";
            } else if (pick < 60) {
                const uint32_t type = 1 + rng() % 18;
                const bool     none = type == 3 || type == 14 || type == 15;
                const bool     inv = type == 4 || type == 5 || type == 7 || type == 8;
                const uint32_t arg = none ? 0 : inv ? rng() % 4 : 1;
                std::u16string subject;
                const uint32_t len = rng() % 40;
                for (uint32_t k = 0; k < len; ++k) subject.push_back(char16_t('a' + rng() % 26));
                const std::u16string name = u"Name";
                const uint32_t id = GuildRequestBegin(type, none || inv ? arg : uintptr_t(name.c_str()),
                                                      subject.empty() && rng() % 2 ? nullptr : subject.c_str());
                begun.push_back(id);
                if (id) open.push_back(id);
                maxId = std::max(maxId, id);
                script << "begin " << type << " " << arg << " "
                       << (subject.empty() ? std::string("-") : std::string(subject.begin(), subject.end())) << "\n";
            } else if (!open.empty() || maxId) {
                // Mostly a waiting id in random order, sometimes a stale or
                // unknown one.
                uint32_t id;
                if (!open.empty() && rng() % 5) {
                    const size_t at = rng() % open.size();
                    id = open[at];
                    open.erase(open.begin() + long(at));
                } else {
                    id = 1 + rng() % (maxId + 3);
                }
                static const uint32_t results[] = {0, 0, 0, 3, 5, 10, 11, 17, 19, 25, 26, 29, 99};
                const uint32_t        result = results[rng() % std::size(results)];
                Answer(id, result);
                script << "answer " << id << " " << result << "\n";
            }
            collect();
        }
        const std::string in = dir + "/script", out = dir + "/expected";
        std::ofstream(in) << script.str();
        const std::string cmd =
            std::string(VY_GUILD_PYTHON) + " " + VY_SOURCE_DIR + "/Tools/Refs/Ui/Guild/request-model '" + in + "' '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream         model(out);
        std::vector<uint32_t> wantBegun;
        size_t                next = 0;
        for (std::string line; std::getline(model, line);) {
            std::istringstream ws(line);
            std::string        kind, subj;
            uint32_t           a = 0, result = 0;
            ws >> kind >> a;
            if (kind == "begin") {
                wantBegun.push_back(a);
                continue;
            }
            ws >> subj >> result;
            const std::u16string s = subj == "-" ? u"" : std::u16string(subj.begin(), subj.end());
            ASSERT_LT(next, reports.size()) << line;
            const Report& got = reports[next++];
            EXPECT_EQ(got.chat, kind == "success") << line;
            Words want;
            if (kind == "generic") {
                want = Copy(TextEncodeIdArgs(617, TEXT_PARAM_SEG1, TextEncodeId(a), TEXT_PARAM_STR2, s.c_str(),
                                             TEXT_PARAM_NUM1, result, TEXT_PARAM_END));
            } else if (kind == "success" && s.empty()) {
                want = Copy(TextEncodeId(a));
            } else {
                want = Text(a, s);
            }
            EXPECT_EQ(got.words, want) << line;
        }
        EXPECT_EQ(next, reports.size());
        EXPECT_EQ(begun, wantBegun);
    }
    TestScratchRemove(dir);
#endif
}

}  // namespace
