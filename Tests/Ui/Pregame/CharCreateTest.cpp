// The character creation screen: which step frames each state keeps
// active, Next/Back/Cancel, the Create button following the context, the
// create request with the slot order it writes, the created record (the
// remembered name, refused oversized records), entering the game and its
// wait dialog's cancel, and the server's refusal.
#include "Ui/Pregame/CharCreate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Options.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/CrName.h"
#include "Ui/Pregame/UiChSelect.h"

namespace {

struct SentCreate {
    std::u16string name;
    uint32_t       appearance, second;
};
std::vector<SentCreate>& Creates() {
    static std::vector<SentCreate> c;
    return c;
}
int g_sendResult = 1;
int RecordCreate(const char16_t* name, uint32_t appearance, uint32_t second) {
    Creates().push_back({name, appearance, second});
    return g_sendResult;
}

std::vector<uint8_t> Record(const char16_t* name, uint32_t map, uint32_t dataSize, uint32_t total) {
    std::vector<uint8_t> r(total, 0);
    for (uint32_t i = 0; i < 16 && i < total; ++i) r[i] = uint8_t(0xA0 + i);
    if (total >= 64) {
        std::memcpy(r.data() + 16, name, std::char_traits<char16_t>::length(name) * 2);
        std::memcpy(r.data() + 56, &map, 4);
        std::memcpy(r.data() + 60, &dataSize, 4);
    }
    for (uint32_t i = 64; i < total; ++i) r[i] = uint8_t(i);
    return r;
}

class CharCreateTest : public crflow::StepTest {
protected:
    CharCreateTest() : StepTest("charcreate") {}
    void SetUp() override {
        StepTest::SetUp();
        GcApiCache()->territory = 0;
        GcAccountResetForTest();
        GcTransResetForTest();
        ParamSetFlag(PARAM_NET_CANCEL, 1);
        Creates().clear();
        g_sendResult = 1;
        CharCreateSetSender(RecordCreate);
        frtest::On(scene, UI_PREGAME_MSG_GET_CREATION_SLOT, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            *reinterpret_cast<int32_t*>(w) = sceneSlot;
            return 0;
        });
        host = Box("host", root, 0, 0, 1024, 768);
        frtest::On(host, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 3 && n->code >= FRAME_NOTIFY_FIRST_USER) {
                told.push_back(n->code);
                if (n->code == CHAR_CREATE_NOTIFY_CREATED)
                    std::memcpy(&handed, reinterpret_cast<const void*>(n->wparam), sizeof handed);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        CharCreateSetSender(nullptr);
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        GcTransResetForTest();
        GcAccountResetForTest();
        StepTest::TearDown();
    }
    void Open(uint32_t pvp = 0) {
        const CharCreateParam p{pvp, scene};
        screen = FrameCreate(host, 0x80, 3, CharCreateProc, reinterpret_cast<uintptr_t>(&p), u"CharCreate");
        ASSERT_NE(screen, 0u);
        FrameSetRect(screen, {0, 0}, {1024, 768});
        frtest::TextStub::CompleteAll();
        frtest::Tick();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(screen, id); }
    void Notify(uint32_t child, uint32_t code) {
        const FrameId c = Child(child);
        ASSERT_NE(c, 0u) << child;
        FrameNotifyParent(c, code, 0, 0);
    }
    // The step frame ids active (existing and enabled) now.
    std::vector<uint32_t> Active() const {
        std::vector<uint32_t> a;
        for (uint32_t row = 0; row < CHAR_CREATE_SUBFRAME_COUNT; ++row)
            if (const FrameId f = Child(row); f && FrameIsEnabled(f)) a.push_back(row);
        return a;
    }
    uint32_t Query(uint32_t msg) {
        uint32_t reply = 0;
        FrameBroadcast(msg, reinterpret_cast<uintptr_t>(&reply), 0);
        return reply;
    }
    // The server's answers to every profession request sent so far, as
    // the character client tells them, after the spacing time has passed.
    void AnswerRequests() {
        for (int round = 0; round < 4; ++round) {
            crflow::Clock() += 1000;
            frtest::Tick();
            std::vector<std::string> sent;
            sent.swap(crflow::Sent());
            for (const std::string& r : sent) {
                if (r[0] != 'P') continue;
                const uint32_t w[3] = {MsCliGetPlayerAgent(), uint32_t(std::stoul(r.substr(r.find('.') + 1))), 0};
                FrameBroadcast(CHAR_CREATE_MSG_PROFESSION_SET, reinterpret_cast<uintptr_t>(w), 0);
            }
        }
    }
    void ToNameStep() {
        for (int i = 0; i < 5; ++i) Notify(CHAR_CREATE_CHILD_STATE_NEXT, 6);
        ASSERT_EQ(CurrentState(), 5u);
        AnswerRequests();
    }
    uint32_t CurrentState() const {
        // The step bar and the title follow the context; the context is the
        // screen's, reached through the name step's Create read.
        for (uint32_t s = 0; s < 6; ++s) {
            bool all = true;
            for (uint32_t row = 0; row < CHAR_CREATE_SUBFRAME_COUNT; ++row) {
                const FrameId f = Child(row);
                const bool want = (kCharCreateSubFrames[row].states >> s) & 1;
                if (want != (f && FrameIsEnabled(f))) all = false;
            }
            if (all) return s;
        }
        return 99;
    }
    void Type(const std::u16string& text) {
        for (char16_t ch : text) {
            const uint32_t rec[3] = {ch, 0, 0};
            FrameDispatch(FrameGetFocus(), FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        }
    }
    void Created(const std::vector<uint8_t>& r) {
        FrameBroadcast(MSCLI_UI_CREATED, reinterpret_cast<uintptr_t>(r.data()), r.size());
    }
    // A name typed on the name step and Create pressed.
    void TypeAndCreate(const std::u16string& name) {
        ToNameStep();
        Type(name);
        ASSERT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
        Notify(CHAR_CREATE_CHILD_STATE_CREATE, 6);
    }
    bool AnyStepShown() const {
        for (uint32_t row = 0; row < CHAR_CREATE_SUBFRAME_COUNT; ++row)
            if (const FrameId f = Child(row); f && FrameIsShown(f)) return true;
        return false;
    }
    static void PlayResult(uint32_t result) {
        GcPlayResult r{};
        r.result = result;
        std::vector<uint8_t> event(12 + sizeof r);
        const uint32_t header[3] = {GC_APP_PLAY_CHARACTER, 0, sizeof r};
        std::memcpy(event.data(), header, 12);
        std::memcpy(event.data() + 12, &r, sizeof r);
        frtest::Send(FRAME_EVT_APP_MSG, event.data(), uint32_t(event.size()));
    }

    FrameId                 host = 0, screen = 0;
    int32_t                 sceneSlot = 2;
    std::vector<uint32_t>   told;
    CharCreateCreatedRecord handed{};
};

TEST_F(CharCreateTest, EachStateKeepsItsStepFramesActiveAndNextBackStopAtTheEnds) {
    Open();
    // State by state, the rows of the table that are active.
    const std::vector<std::vector<uint32_t>> expected = {
        {3, 9, 10, 12, 14},
        {7, 9, 12, 13, 14},
        {8, 9, 12, 13, 14},
        {0, 4, 9, 12, 13, 14},
        {1, 4, 5, 9, 12, 13, 14},
        {2, 4, 6, 9, 11, 13, 14},
    };
    EXPECT_EQ(Active(), expected[0]);
    for (uint32_t s = 1; s < 6; ++s) {
        Notify(CHAR_CREATE_CHILD_STATE_NEXT, 6);
        EXPECT_EQ(Active(), expected[s]) << "state " << s;
    }
    // Next has no state 6: it stays; Back walks down to state 0 and stays.
    FrameNotifyParent(Child(CHAR_CREATE_CHILD_STATE_NEXT), 6, 0, 0);
    EXPECT_EQ(Active(), expected[5]);
    for (int s = 4; s >= 0; --s) {
        Notify(CHAR_CREATE_CHILD_STATE_PREV, 6);
        EXPECT_EQ(Active(), expected[size_t(s)]) << "state " << s;
    }
    FrameNotifyParent(Child(CHAR_CREATE_CHILD_STATE_PREV), 6, 0, 0);
    EXPECT_EQ(Active(), expected[0]);
    EXPECT_TRUE(told.empty());
}

// The step buttons and the title take their style bits and labels through
// their own procedures: Back and Cancel the alternate keys, Next and Create
// the dialog keys, each a faced client button with its label; Create starts
// hidden while the name is still empty.
TEST_F(CharCreateTest, TheStepButtonsTakeTheirStyleBitsAndLabelsThemselves) {
    struct Case {
        uint32_t row, state, style, label;
        bool     hidden;
    };
    const Case cases[] = {
        {CHAR_CREATE_CHILD_STATE_CANCEL, 0, 0x22000, 27, false},
        {CHAR_CREATE_CHILD_STATE_NEXT, 0, 0x24000, 28, false},
        {CHAR_CREATE_CHILD_STATE_TITLE, 0, 0x24000, 348, false},
        {CHAR_CREATE_CHILD_STATE_PREV, 1, 0x22000, 27, false},
        {CHAR_CREATE_CHILD_STATE_CREATE, 5, 0x24000, 447, true},
    };
    frtest::TextStub::Get().pending.clear();
    const CharCreateParam p{0, scene};
    screen = FrameCreate(host, 0x80, 3, CharCreateProc, reinterpret_cast<uintptr_t>(&p), u"CharCreate");
    ASSERT_NE(screen, 0u);
    uint32_t state = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        while (state < c.state) {
            frtest::TextStub::Get().pending.clear();
            Notify(CHAR_CREATE_CHILD_STATE_NEXT, 6);
            ++state;
        }
        const FrameId b = Child(c.row);
        ASSERT_NE(b, 0u);
        EXPECT_EQ(FrameTestStyle(b, 0x7FFFFF), c.style | (c.hidden ? FRAME_STYLE_HIDDEN : 0u));
        EXPECT_EQ(FrameIsShown(b), !c.hidden);
        const uint16_t* encoded = TextEncodeId(c.label);
        const std::u16string label(reinterpret_cast<const char16_t*>(encoded),
                                   std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(encoded)));
        bool asked = false;
        for (const auto& pending : frtest::TextStub::Get().pending) asked |= pending.text == label;
        EXPECT_TRUE(asked) << "label " << c.label;
    }
}

// Destroying the screen releases the composites' cached objects, once.
TEST_F(CharCreateTest, DestroyingTheScreenFlushesTheCompositeCaches) {
    Open();
    CpsPlaceholderClear();
    ToNameStep();
    EXPECT_EQ(CpsPlaceholderFlushCount(), 0u);
    FrameDestroy(screen);
    screen = 0;
    EXPECT_EQ(CpsPlaceholderFlushCount(), 1u);
}

TEST_F(CharCreateTest, CancelTellsTheParentAndAnswersTheFinishedQuery) {
    Open();
    EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_FINISHED), 0u);
    Notify(CHAR_CREATE_CHILD_STATE_CANCEL, 6);
    EXPECT_EQ(told, (std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CANCEL}));
    EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_FINISHED), 1u);
    EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_WAITING), 0u);
}

// Create shows only with a valid name; pressing it hides every step and
// sends the name with the context's appearance word and a second word 0.
TEST_F(CharCreateTest, CreateFollowsTheNameAndSendsTheRequestWithEveryStepHidden) {
    Open();
    ToNameStep();
    EXPECT_FALSE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    Type(u"Ab");
    EXPECT_FALSE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    Type(u"ra Kell");
    ASSERT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    Notify(CHAR_CREATE_CHILD_STATE_CREATE, 6);
    ASSERT_EQ(Creates().size(), 1u);
    EXPECT_EQ(Creates()[0].name, u"Abra Kell");
    EXPECT_NE(Creates()[0].appearance, 0u);
    EXPECT_EQ(Creates()[0].second, 0u);
    EXPECT_FALSE(AnyStepShown());
    // A second press while the request runs is no second request.
    Notify(CHAR_CREATE_CHILD_STATE_CREATE, 6);
    EXPECT_EQ(Creates().size(), 1u);
}

// The new character's slot byte (scene slot + 1) goes into the saved order
// at its place by name among the account's listed characters.
TEST_F(CharCreateTest, CreateWritesTheSlotOrderAtTheNamesPlace) {
    struct Case {
        std::vector<std::u16string> characters;  // a leading '-' marks a deleted one
        std::vector<uint8_t>        saved;
        int32_t                     slot;
        std::u16string              name;
        std::vector<uint8_t>        want;
    };
    const std::vector<Case> cases = {
        {{}, {}, 0, u"Mira Dune", {1}},
        {{u"Bren Tal", u"Zed Orr"}, {3, 1}, 4, u"Mira Dune", {3, 5, 1}},
        {{u"Bren Tal", u"Cara Vell"}, {2, 1}, 5, u"Zora Quay", {2, 1, 6}},
        {{u"Bren Tal"}, {2, 7, 9}, 0, u"Zora Quay", {2, 1}},  // greater than all: the kept count only
        {{u"Bren Tal", u"-Cato Rune", u"Dara Wynn"}, {4, 2}, 2, u"Cira Moss", {4, 3, 2}},
        {{u"Bren Tal"}, {2}, 0, u"Abe Lark", {1, 2}},
    };
    for (const Case& c : cases) {
        GcAccountResetForTest();
        for (const std::u16string& n : c.characters) {
            const bool deleted = n[0] == u'-';
            GcCharacterSummary* s = GcAccountAddCharacter(deleted ? n.c_str() + 1 : n.c_str());
            if (deleted) s->state = GC_CHARACTER_DELETED;
        }
        std::vector<UiCharSlot> list(c.saved.size());
        for (size_t k = 0; k < c.saved.size(); ++k) list[k].slotOrder = int32_t(c.saved[k]) - 1;
        PrSetString(PR_STRING_SLOT_ORDER, UiCharSlotOrderPack(list.data(), uint32_t(list.size())).c_str());
        sceneSlot = c.slot;
        Creates().clear();
        Open();
        TypeAndCreate(c.name);
        ASSERT_EQ(Creates().size(), 1u);
        EXPECT_EQ(UiCharSlotOrderBytes(PrGetString(PR_STRING_SLOT_ORDER)), c.want)
            << std::string(c.name.begin(), c.name.end());
        FrameDestroy(screen);
        screen = 0;
    }
}

TEST_F(CharCreateTest, ARequestThatCannotGoOutBringsTheStepsBackWithAnErrorBox) {
    g_sendResult = 0;
    Open();
    TypeAndCreate(u"Abra Kell");
    EXPECT_NE(Child(CHAR_CREATE_CHILD_CREATE_ERROR), 0u);
    EXPECT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_NAME)));
}

// The server refuses: the steps come back with the box naming the code;
// the box's "yes" sends the request again.
TEST_F(CharCreateTest, AServerRefusalShowsTheStepsAgainAndYesRetries) {
    Open();
    TypeAndCreate(u"Abra Kell");
    const uint32_t code = 104;
    FrameBroadcast(MSCLI_UI_CREATE_FAILED, reinterpret_cast<uintptr_t>(&code), 4);
    EXPECT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_NAME)));
    ASSERT_NE(Child(CHAR_CREATE_CHILD_CREATE_ERROR), 0u);
    Notify(CHAR_CREATE_CHILD_CREATE_ERROR, 7);
    ASSERT_EQ(Creates().size(), 2u);
    EXPECT_EQ(Creates()[1].name, u"Abra Kell");
    EXPECT_FALSE(AnyStepShown());
    // A refusal with no request outstanding changes nothing.
    FrameBroadcast(MSCLI_UI_CREATE_FAILED, reinterpret_cast<uintptr_t>(&code), 4);
    FrameBroadcast(MSCLI_UI_CREATE_FAILED, reinterpret_cast<uintptr_t>(&code), 4);
    EXPECT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_NAME)));
}

// The created name is stored for the next login only with "remember" on.
TEST_F(CharCreateTest, TheCreatedNameIsRememberedOnlyWhenTheLoginAskedForIt) {
    for (uint32_t remember : {0u, 1u}) {
        PrSetFlag(ACT_LOGIN_PREF_REMEMBER, remember);
        PrSetString(PR_STRING_CHARACTER, u"");
        GcTransResetForTest();
        Open();
        TypeAndCreate(u"Abra Kell");
        Created(Record(u"Abra Kell", 148, 8, 72));
        EXPECT_EQ(std::u16string(PrGetString(PR_STRING_CHARACTER)), remember ? u"Abra Kell" : u"") << remember;
        // Entering the game is under way: the wait dialog and the play request.
        EXPECT_NE(Child(CHAR_CREATE_CHILD_WAIT), 0u);
        EXPECT_EQ(GcTransCount(), 1u);
        EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_WAITING), 1u);
        FrameDestroy(screen);
        screen = 0;
    }
}

// Entering succeeds: the parent gets the record the server sent; code 1
// sends the player out; any other code shows the box whose buttons lead out.
TEST_F(CharCreateTest, ThePlayResultDecidesWhereThePlayerGoes) {
    struct Case {
        uint32_t result;
        uint32_t told;  // 0: a box first
    };
    for (const Case c : {Case{0, CHAR_CREATE_NOTIFY_CREATED}, Case{1, CHAR_CREATE_NOTIFY_LEAVE}, Case{5, 0}}) {
        told.clear();
        GcTransResetForTest();
        Open();
        TypeAndCreate(u"Abra Kell");
        const std::vector<uint8_t> r = Record(u"Abra Kell", 148, 8, 72);
        Created(r);
        PlayResult(c.result);
        EXPECT_EQ(Child(CHAR_CREATE_CHILD_WAIT), 0u);
        EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_WAITING), 0u);
        if (c.told) {
            EXPECT_EQ(told, (std::vector<uint32_t>{c.told})) << c.result;
        } else {
            EXPECT_TRUE(told.empty());
            ASSERT_NE(Child(CHAR_CREATE_CHILD_PLAY_ERROR), 0u);
            Notify(CHAR_CREATE_CHILD_PLAY_ERROR, 6);
            EXPECT_EQ(told, (std::vector<uint32_t>{CHAR_CREATE_NOTIFY_LEAVE}));
        }
        if (c.result == 0) {
            EXPECT_EQ(std::memcmp(&handed, r.data(), r.size()), 0);
        }
        FrameDestroy(screen);
        screen = 0;
    }
}

// Cancel on the wait dialog takes the play request back from the login
// layer and returns to the name step; Create then enters with the character
// the server made instead of asking for the name a second time.
TEST_F(CharCreateTest, TheWaitDialogsCancelReturnsToTheNameStep) {
    Open();
    TypeAndCreate(u"Abra Kell");
    Created(Record(u"Abra Kell", 148, 0, 64));
    ASSERT_EQ(GcTransCount(), 1u);
    frtest::Tick();
    const FrameId wait = Child(CHAR_CREATE_CHILD_WAIT);
    ASSERT_NE(wait, 0u);
    FrameNotifyParent(wait, DLG_MSG_RESULT_BUTTON2, 0, 0);
    EXPECT_EQ(GcTransCount(), 0u);
    EXPECT_EQ(Child(CHAR_CREATE_CHILD_WAIT), 0u);
    EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_WAITING), 0u);
    EXPECT_EQ(CurrentState(), 5u);
    EXPECT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_NAME)));
    EXPECT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    // A late answer of the cancelled request is not followed.
    PlayResult(0);
    EXPECT_TRUE(told.empty());
    Notify(CHAR_CREATE_CHILD_STATE_CREATE, 6);
    EXPECT_EQ(Creates().size(), 1u);
    EXPECT_EQ(GcTransCount(), 1u);
    PlayResult(0);
    EXPECT_EQ(told, (std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CREATED}));
}

// Created records the screen cannot hold whole are refused with a logged
// error and a box; nothing of them is stored and no play request starts.
TEST_F(CharCreateTest, AnOversizedOrShortCreatedRecordIsRefused) {
    PrSetFlag(ACT_LOGIN_PREF_REMEMBER, 1);
    struct Case {
        uint32_t dataSize, total;
    };
    for (const Case c : {Case{65, 129}, Case{0xFFFFFFFF, 128}, Case{8, 70}, Case{0, 40}}) {
        PrSetString(PR_STRING_CHARACTER, u"Kept");
        GcTransResetForTest();
        Open();
        TypeAndCreate(u"Abra Kell");
        LogReader* logs = LogReaderOpen(0);
        Created(Record(u"Abra Kell", 148, c.dataSize, c.total));
        int32_t level = 0;
        bool    logged = false;
        while (const char16_t* t = LogReaderNext(logs, &level)) {
            const std::u16string w(t);
            logged |= level == LOG_LEVEL_ERROR && w.find(u"refused") != std::u16string::npos;
        }
        LogReaderClose(logs);
        EXPECT_TRUE(logged) << c.dataSize << " " << c.total;
        EXPECT_EQ(std::u16string(PrGetString(PR_STRING_CHARACTER)), u"Kept");
        EXPECT_EQ(GcTransCount(), 0u);
        EXPECT_EQ(Query(CHAR_CREATE_MSG_QUERY_WAITING), 0u);
        ASSERT_NE(Child(CHAR_CREATE_CHILD_PLAY_ERROR), 0u);
        Notify(CHAR_CREATE_CHILD_PLAY_ERROR, 6);
        EXPECT_EQ(told.back(), CHAR_CREATE_NOTIFY_LEAVE);
        FrameDestroy(screen);
        screen = 0;
    }
}

}  // namespace
