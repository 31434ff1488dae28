// The quest log opened by its registry row over a character client whose
// quest log the tests fill: grouping and order, the first selection, the
// active quest requests, abandoning after a confirmation, the details view
// and the mission's objective lines; and the objective parsing against an
// independent Python model (Tools/Refs/Ui/Quest/objective-model).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Base/rtl/Str.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Game/FrameListIds.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Quest/Quest.h"

namespace {

using frtest::TextStub;

constexpr float kInf = __builtin_inff();

// Runs a model script and collects what it prints; false when it failed.
bool RunModel(const std::string& cmd, std::string* out) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char   buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    return pclose(p) == 0;
}

std::vector<std::vector<uint32_t>> g_sent;
void CatchSend(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }

std::vector<std::string> g_log;
void Sink(int32_t, const char16_t* text) {
    std::string s;
    for (; text && *text; ++text) s.push_back(char(*text));
    g_log.push_back(s);
}

struct QuestSpec {
    uint32_t       id;
    uint32_t       flags;
    std::u16string region, name;
    bool           marker = false;
};

class QuestLogTest : public gmwindowtest::WindowTest {
protected:
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
        QuestBindGameWindows();
        QuestGroupStatesClear();
        CharCliQuestStoreClear();
        CharCliGet()->quests->active = 0;
        CharCliSetSender(CatchSend);
        g_sent.clear();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        LogRemoveSink(Sink);
        CharCliSetSender(nullptr);
        CharCliQuestStoreClear();
        MsCliTestSetInstanceType(0);
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        gmwindowtest::WindowTest::TearDown();
    }
    static void Put(const QuestSpec& q) {
        auto& v = CharCliGet()->quests->quests;
        CharCliQuestRecord r{};
        r.id = q.id;
        r.flags = q.flags;
        r.name = q.region;
        r.text2 = q.name;
        r.x = q.marker ? 10 : kInf;
        r.y = q.marker ? 20 : kInf;
        r.map = CHARCLI_NO_MAP;
        auto it = std::lower_bound(v.begin(), v.end(), q.id, [](const auto& e, uint32_t k) { return e.id < k; });
        v.insert(it, r);
    }
    static void Note(uint32_t code, uint32_t id) {
        const uint32_t payload[7] = {id, 0, 0, 0, 0, CHARCLI_NO_MAP, 0};
        FrameBroadcast(code, reinterpret_cast<uintptr_t>(payload), 0);
    }
    static void Line(uint32_t id, const std::u16string& text, uint32_t flags, bool announce) {
        auto& e = CharCliGet()->quests->entries;
        e.push_back({id, text, flags});
        if (!announce) return;
        struct {
            uint32_t        id;
            const char16_t* text;
            uint32_t        value;
        } p{id, e.back().text.c_str(), flags};
        FrameBroadcast(QUEST_NOTE_LINE_ADDED, reinterpret_cast<uintptr_t>(&p), 0);
    }
    FrameId Open() {
        const FrameId w = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
        TextStub::CompleteRounds();
        frtest::Tick();
        return w;
    }
    static FrameId Content(FrameId v) {
        const FrameId clip = FrameGetChild(v, CTL_VIEW_CHILD_CLIP);
        return clip ? FrameGetChild(clip, 0) : 0;
    }
    static QuestKey Selected(FrameId window) {
        QuestKey key = QUEST_KEY_EMPTY;
        FrameSendMessage(FrameGetChild(window, QUEST_LOG_CHILD_LIST), QUEST_LIST_MSG_GET_SELECTED,
                         reinterpret_cast<uintptr_t>(&key), 0);
        return key;
    }
    static QuestKey Shown(FrameId window) {
        QuestKey      key = QUEST_KEY_EMPTY;
        const FrameId v = FrameGetChild(window, QUEST_LOG_CHILD_DETAILS);
        if (Content(v)) FrameSendMessage(v, QUEST_VIEW_MSG_GET_KEY, reinterpret_cast<uintptr_t>(&key), 0);
        return key;
    }
    // The groups in list order: each group's child id and its entries' child ids.
    static std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Groups(FrameId window) {
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> out;
        const FrameId list = FrameGetChild(Content(FrameGetChild(window, QUEST_LOG_CHILD_LIST)), 0);
        FrameId       group = 0;
        uint32_t      gid = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &group, &gid);
        while (group) {
            std::vector<uint32_t> entries;
            const FrameId         entryList = FrameGetChild(group, 1);
            FrameId               entry = 0;
            uint32_t              eid = 0;
            CtlFrameListEnumItem(entryList, CTL_FRAMELIST_ENUM_FIRST, 0, &entry, &eid);
            while (entry) {
                entries.push_back(eid);
                FrameId next = 0;
                CtlFrameListEnumItem(entryList, CTL_FRAMELIST_ENUM_NEXT, eid, &next, &eid);
                entry = next;
            }
            out.push_back({gid, entries});
            FrameId next = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, gid, &next, &gid);
            group = next;
        }
        return out;
    }
    static std::vector<uint32_t> Items(FrameId list) { return gmwindowtest::FrameListIds(list); }
    static std::vector<std::vector<uint32_t>> SentCodes(uint32_t code) {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& s : g_sent)
            if (!s.empty() && s[0] == code) out.push_back(s);
        return out;
    }
};

constexpr uint32_t E(uint32_t quest) { return quest ^ 0x80000000u; }

// Quests filed by their flags: the current map's group (with the mission
// entry) first, the primary quests, then the regions of kind 2 and 3, each
// group's marked-first quests ahead and the rest by name; regions that
// share a name share a group.
TEST_F(QuestLogTest, QuestsAreGroupedByFlagAndRegionAndOrdered) {
    Put({1, 0, u"North", u"Bravo"});
    Put({2, 0x4, u"North", u"Zulu"});
    Put({3, 0x10, u"South", u"Map quest"});
    Put({4, 0x20, u"South", u"Primary"});
    Put({5, 0x40, u"West", u"Other"});
    Put({6, 0, u"North", u"Alpha"});
    Line(1, u"Reach the gate", 1, false);
    const FrameId w = Open();
    ASSERT_NE(w, 0u);
    const uint32_t north = StrHash(u"North"), west = StrHash(u"West");
    const auto     groups = Groups(w);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].first, 0u);
    EXPECT_EQ(std::set<uint32_t>(groups[0].second.begin(), groups[0].second.end()),
              (std::set<uint32_t>{0, E(3)}));
    EXPECT_EQ(groups[1], (std::pair<uint32_t, std::vector<uint32_t>>{1, {E(4)}}));
    EXPECT_EQ(groups[2], (std::pair<uint32_t, std::vector<uint32_t>>{west, {E(5)}}));
    EXPECT_EQ(groups[3], (std::pair<uint32_t, std::vector<uint32_t>>{north, {E(2), E(6), E(1)}}));
    // The last quest of a group takes the group with it.
    CharCliGet()->quests->quests.erase(CharCliGet()->quests->quests.begin() + 4);  // quest 5
    FrameBroadcast(QUEST_NOTE_REMOVED, 5, 0);
    EXPECT_EQ(Groups(w).size(), 3u);
}

// Grouping and order against the Python model's sort
// (Tools/Refs/Ui/Quest/grouping-model) on random logs.
TEST_F(QuestLogTest, CTEST_GroupingFollowsThePythonModel) {
    const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Quest/grouping-model 40 5";
    std::string out;
    ASSERT_TRUE(RunModel(cmd, &out)) << cmd;
    std::istringstream in(out);
    size_t             cases = 0;
    for (std::string caseLine, expectLine; std::getline(in, caseLine) && std::getline(in, expectLine);) {
        SCOPED_TRACE(caseLine);
        CharCliQuestStoreClear();
        std::istringstream c(caseLine);
        std::string        tag;
        size_t             count = 0;
        c >> tag >> count;
        std::map<uint32_t, std::string> regionOfHash;
        for (size_t i = 0; i < count; ++i) {
            uint32_t    id = 0, flags = 0;
            std::string region, name;
            c >> id >> flags >> region >> name;
            Put({id, flags, std::u16string(region.begin(), region.end()), std::u16string(name.begin(), name.end())});
            const std::u16string r(region.begin(), region.end());
            regionOfHash[StrHash(r.c_str())] = region;
        }
        std::ostringstream want;
        {
            std::istringstream e(expectLine);
            size_t             groups = 0;
            e >> tag >> groups;
            for (size_t g = 0; g < groups; ++g) {
                std::string name;
                size_t      members = 0;
                e >> name >> members;
                want << name << ":";
                for (size_t m = 0; m < members; ++m) {
                    uint32_t id = 0;
                    e >> id;
                    want << " " << id;
                }
                want << ";";
            }
        }
        const FrameId w = Open();
        std::ostringstream got;
        for (const auto& [group, entries] : Groups(w)) {
            got << (group == 0 ? "map" : group == 1 ? "primary" : regionOfHash[group]) << ":";
            for (uint32_t e : entries) got << " " << (e ^ 0x80000000u);
            got << ";";
        }
        EXPECT_EQ(got.str(), want.str());
        GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0);
        ++cases;
    }
    EXPECT_EQ(cases, 40u);
}

// Keys the log cannot file are refused with a log line, not fatal: a quest
// id past 0x7FFFFFFE from the server and one the log does not hold.
TEST_F(QuestLogTest, UnfileableQuestIdsAreRefusedWithALogLine) {
    const FrameId w = Open();
    Note(QUEST_NOTE_ADDED, 0x7FFFFFFFu);
    Note(QUEST_NOTE_ADDED, 44);
    Note(QUEST_NOTE_SELECT, 0xFFFFFFFFu);
    EXPECT_TRUE(Groups(w).empty());
    EXPECT_EQ(Shown(w), QUEST_KEY_EMPTY);
    const auto logged = [](const char* what) {
        return std::any_of(g_log.begin(), g_log.end(), [&](const std::string& l) { return l.find(what) != l.npos; });
    };
    EXPECT_TRUE(logged("quest id 0x7fffffff above 0x7ffffffe refused"));
    EXPECT_TRUE(logged("quest 44 is not in the log"));
    QuestGroupOf g{};
    EXPECT_FALSE(QuestGroupFor({7, 1}, &g));
}

// The first selection: the active quest when it has a marker or there is
// no mission entry, else the mission entry; an empty log selects nothing
// and hides the abandon button.
TEST_F(QuestLogTest, TheFirstSelectionFollowsTheActiveQuestAndItsMarker) {
    const struct {
        const char* what;
        bool        quest, marker, mission;
        QuestKey    want;
    } cases[] = {
        {"empty log", false, false, false, QUEST_KEY_EMPTY},
        {"active with a marker", true, true, true, {QUEST_KEY_QUEST, 9}},
        {"active without a marker, no mission", true, false, false, {QUEST_KEY_QUEST, 9}},
        {"active without a marker, a mission", true, false, true, {QUEST_KEY_MISSION, 0xFFFFFFFFu}},
        {"no active quest, a mission", false, false, true, {QUEST_KEY_MISSION, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CharCliQuestStoreClear();
        if (c.quest) {
            Put({9, 0, u"R", u"Nine", c.marker});
            CharCliGet()->quests->active = 9;
        }
        if (c.mission) Line(3, u"Hold", 1, false);
        g_sent.clear();
        const FrameId w = Open();
        EXPECT_EQ(Selected(w), c.want);
        EXPECT_EQ(Shown(w), c.want);
        const FrameId abandon = FrameGetChild(w, QUEST_LOG_CHILD_ABANDON);
        const bool    quest = c.want.kind == QUEST_KEY_QUEST;
        EXPECT_EQ(FrameIsShown(abandon), quest);
        EXPECT_EQ(FrameIsEnabled(abandon), quest);
        // Opening on the active quest asks for nothing.
        if (quest) {
            EXPECT_TRUE(SentCodes(22).empty());
        }
        GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0);
    }
}

// Selecting the mission entry clears the active quest, selecting another
// quest makes it active, selecting the active one sends nothing; a first
// mission line while nothing is selected adds and selects the mission entry.
TEST_F(QuestLogTest, SelectingEntriesSetsOrClearsTheActiveQuestOnce) {
    Put({1, 0, u"R", u"One"});
    Put({2, 0, u"R", u"Two"});
    const FrameId w = Open();
    EXPECT_EQ(Selected(w), QUEST_KEY_EMPTY);
    Line(5, u"Defend", 1, true);
    EXPECT_EQ(Selected(w), (QuestKey{QUEST_KEY_MISSION, 0xFFFFFFFFu}));
    EXPECT_EQ(Shown(w), (QuestKey{QUEST_KEY_MISSION, 0xFFFFFFFFu}));
    g_sent.clear();
    const FrameId list = FrameGetChild(w, QUEST_LOG_CHILD_LIST);
    const QuestKey two{QUEST_KEY_QUEST, 2};
    FrameSendMessage(list, QUEST_LIST_MSG_SELECT, reinterpret_cast<uintptr_t>(&two), 0);
    EXPECT_EQ(Shown(w), two);
    EXPECT_EQ(SentCodes(22), (std::vector<std::vector<uint32_t>>{{22, 2, 1}}));
    EXPECT_EQ(CharCliGet()->quests->active, 2u);
    // The server names the active quest again: shown, nothing sent.
    g_sent.clear();
    Note(QUEST_NOTE_SELECT, 2);
    EXPECT_TRUE(g_sent.empty());
    const QuestKey mission{QUEST_KEY_MISSION, 0xFFFFFFFFu};
    FrameSendMessage(list, QUEST_LIST_MSG_SELECT, reinterpret_cast<uintptr_t>(&mission), 0);
    EXPECT_EQ(SentCodes(20).size(), 1u);
    EXPECT_EQ(CharCliGet()->quests->active, 0xFFFFFFFFu);
    EXPECT_EQ(Shown(w), mission);
}

// Abandoning: the confirmation's accept sends only message 18 for the
// quest it was opened for; the quest leaves the list when the client says
// so, and a quest leaving while its confirmation is open closes the box.
// Quests that cannot be abandoned show why in the button's tooltip.
TEST_F(QuestLogTest, AbandonAsksFirstAndTheButtonFollowsTheQuestsFlags) {
    Put({4, 0, u"R", u"Four", true});
    Put({6, 0, u"R", u"Six"});
    CharCliGet()->quests->active = 4;
    FrameId w = Open();
    const FrameId abandon = FrameGetChild(w, QUEST_LOG_CHILD_ABANDON);
    FrameNotifyParent(abandon, 6, 0, 0);
    FrameId box = FrameGetChild(w, QUEST_LOG_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    g_sent.clear();
    FrameNotifyParent(box, DLG_MSG_RESULT_BUTTON5, 0, 0);
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{18, 4}}));
    CharCliGet()->quests->quests.erase(CharCliGet()->quests->quests.begin());
    FrameBroadcast(QUEST_NOTE_REMOVED, 4, 0);
    EXPECT_EQ(Groups(w), (std::vector<std::pair<uint32_t, std::vector<uint32_t>>>{{StrHash(u"R"), {E(6)}}}));
    // The box closes with its quest.
    const QuestKey six{QUEST_KEY_QUEST, 6};
    FrameSendMessage(FrameGetChild(w, QUEST_LOG_CHILD_LIST), QUEST_LIST_MSG_SELECT, reinterpret_cast<uintptr_t>(&six),
                     0);
    FrameNotifyParent(abandon, 6, 0, 0);
    ASSERT_NE(FrameGetChild(w, QUEST_LOG_CHILD_CONFIRM), 0u);
    CharCliGet()->quests->quests.clear();
    FrameBroadcast(QUEST_NOTE_REMOVED, 6, 0);
    EXPECT_EQ(FrameGetChild(w, QUEST_LOG_CHILD_CONFIRM), 0u);
    GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0);

    const struct {
        const char* what;
        uint32_t    flags, instance;
        bool        enabled, shown, tip;
    } cases[] = {
        {"map quest", 0x10, 0, false, false, false},
        {"cannot be abandoned", 0x8, 0, true, false, true},
        {"inside an instance", 0, 1, true, false, true},
        {"plain", 0, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CharCliQuestStoreClear();
        Put({7, c.flags, u"R", u"Seven", true});
        CharCliGet()->quests->active = 7;
        MsCliTestSetInstanceType(c.instance);
        w = Open();
        const FrameId b = FrameGetChild(w, QUEST_LOG_CHILD_ABANDON);
        EXPECT_EQ(FrameIsEnabled(b), c.enabled);
        EXPECT_EQ(FrameIsShown(b), c.shown);
        EXPECT_EQ(FrameHasTooltip(b), c.tip);
        GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0);
    }
}

// The details view: objective lines from the decoded objectives text, the
// location line enabled only with a text, and a quest without a
// description shows text 1 and logs its id; details not loaded are asked
// for once and filled when the client announces them.
TEST_F(QuestLogTest, TheDetailsViewWaitsForItsDetailsAndShowsTheirParts) {
    Put({8, 0, u"R", u"Eight", true});
    CharCliGet()->quests->active = 8;
    const FrameId w = Open();
    EXPECT_EQ(SentCodes(19), (std::vector<std::vector<uint32_t>>{{19, 8}}));
    const FrameId details = Content(FrameGetChild(w, QUEST_LOG_CHILD_DETAILS));
    ASSERT_NE(details, 0u);
    EXPECT_EQ(FrameGetChild(details, 0) != 0, true);
    CharCliQuestRecord* q = CharCliQuestFind(8);
    q->flags |= 1;
    q->desc2 = u"{s}Find the key{SC}Open the door";
    q->map = CHARCLI_NO_MAP;
    Note(QUEST_NOTE_DETAILS, 8);
    TextStub::CompleteRounds();
    const FrameId lines = FrameGetChild(details, 0);
    const auto    tasks = Items(lines);
    ASSERT_EQ(tasks.size(), 2u);
    // Objective lines carry a bullet.
    EXPECT_NE(FrameGetChild(CtlFrameListGetItem(lines, tasks[0]), 0), 0u);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(details, 2))) << "map 877 and no location text";
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "No description text found for challenge 8");
    // With a location text the line is enabled.
    q->text3 = u"By the well";
    Note(QUEST_NOTE_DETAILS, 8);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(details, 2)));
    EXPECT_EQ(SentCodes(19).size(), 1u) << "asked once";
}

// The mission view: lines in the client's order with a bullet only where
// the line asks for one, later lines at the end, completion and rewording
// of held lines, and nothing for a line the view does not hold.
TEST_F(QuestLogTest, TheMissionViewFollowsTheClientsLines) {
    Line(1, u"Heading", 0, false);
    Line(2, u"Kill the boss", 1, false);
    const FrameId w = Open();
    const FrameId mission = Content(FrameGetChild(w, QUEST_LOG_CHILD_DETAILS));
    ASSERT_NE(mission, 0u);
    const FrameId list = Content(FrameGetChild(mission, 0));
    ASSERT_NE(list, 0u);
    Line(7, u"Escape", 3, true);
    const auto ids = Items(list);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 7}));
    EXPECT_EQ(FrameGetChild(CtlFrameListGetItem(list, 1), 0), 0u) << "a heading has no bullet";
    EXPECT_NE(FrameGetChild(CtlFrameListGetItem(list, 2), 0), 0u);
    FrameBroadcast(QUEST_NOTE_LINE_DONE, 99, 0);  // a line the view does not hold
    FrameBroadcast(QUEST_NOTE_LINE_DONE, 2, 0);
    CharCliGet()->quests->entries[0].text = u"New heading";
    FrameBroadcast(QUEST_NOTE_LINE_TEXT, 1, 0);
    EXPECT_NE(CtlFrameListGetItem(list, 1), 0u);
}

// Objective parsing: a table of the cases that matter, then texts that
// hypothesis makes for the Python model, compared piece by piece.
TEST(QuestObjectives, PiecesFollowTheKeywordsWithoutRegardToCase) {
    struct Case {
        const char16_t*             text;
        std::vector<QuestObjective> want;
    };
    const Case cases[] = {
        {u"{s}Find{sc}Open", {{u"Find", false}, {u"Open", true}}},
        {u"{S}Find{SC}Open", {{u"Find", false}, {u"Open", true}}},
        {u"{s}Find{sc}", {{u"Find", false}}},
        {u"Plain text{s}Next", {{u"Plain text", false}, {u"Next", false}}},
        {u"{x} stray { brace", {{u"{x} stray ", false}, {u"{ brace", false}}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        const auto got = QuestParseObjectives(c.text);
        ASSERT_EQ(got.size(), c.want.size()) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.want[i].text);
            EXPECT_EQ(got[i].completed, c.want[i].completed);
        }
    }
}

std::u16string FromHex(const std::string& hex) {
    std::u16string s;
    if (hex == "-") return s;
    for (size_t i = 0; i + 3 < hex.size(); i += 4)
        s.push_back(char16_t(std::stoul(hex.substr(i, 2), nullptr, 16) | std::stoul(hex.substr(i + 2, 2), nullptr, 16) << 8));
    return s;
}

TEST(QuestObjectives, CTEST_ParsingFollowsThePythonModel) {
    const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Quest/objective-model 400 11";
    std::string out;
    ASSERT_TRUE(RunModel(cmd, &out)) << cmd;
    std::istringstream in(out);
    size_t             checked = 0, pieces = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string        tag, text;
        size_t             count = 0;
        s >> tag >> text >> count;
        const std::u16string t = FromHex(text);
        const auto           got = QuestParseObjectives(t.c_str());
        ASSERT_EQ(got.size(), count) << line;
        for (size_t i = 0; i < count; ++i) {
            int         done = 0;
            std::string piece;
            s >> done >> piece;
            EXPECT_EQ(got[i].completed, done != 0) << line;
            EXPECT_EQ(got[i].text, FromHex(piece)) << line;
        }
        ++checked;
        pieces += count;
    }
    EXPECT_GE(checked, 100u);
    EXPECT_GE(pieces, 100u);
}

// Every text the quest log shows is in the game data.
TEST(QuestLogData, EveryTextIsInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {QUEST_TEXT_TITLE, QUEST_TEXT_ABANDON, QUEST_TEXT_ABANDON_CONFIRM, QUEST_TEXT_ABANDON_INSTANCE,
                        QUEST_TEXT_LIST_LABEL, QUEST_TEXT_NAME_MARKED, QUEST_TEXT_MISSION_ENTRY, QUEST_TEXT_GROUP_MAP,
                        QUEST_TEXT_GROUP_PRIMARY, QUEST_TEXT_GROUP_REGION, QUEST_TEXT_LOCATION,
                        QUEST_TEXT_LOCATION_ON_MAP, QUEST_TEXT_DETAILS_LABEL, QUEST_TEXT_GROUP_REGION_OTHER,
                        QUEST_TEXT_CANNOT_ABANDON, QUEST_TEXT_ACCEPT, QUEST_TEXT_CANCEL, QUEST_TEXT_LITERAL})
        EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
