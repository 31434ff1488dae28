// The guild window's status page: who may edit the message of the day,
// edit mode and the buttons, a message from another officer arriving while
// the player types, Enter and Escape, and a submit that is refused (by the
// guild client after a demotion it heard first, or by the server) keeping
// the typed text and showing the error; the history's rows in arrival order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Ui/Game/FrameListIds.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Guild/GuildHistory.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

using charclitest::R;
using gmwindowtest::Shown;

std::vector<std::u16string> g_errors;
FrameId CatchError(FrameId, uint32_t, const TextWord* text, uint32_t, uint32_t) {
    g_errors.push_back(Shown(text));
    return 0;
}
// Notifications reach the frames, but the rank ones only while a test lets
// them (a demotion the pane has not heard yet).
bool g_passRank = true;
void Notify(uint32_t msg, const void* data, uint32_t) {
    if (msg == GUCLI_NOTE_RANK && !g_passRank) return;
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), 0);
}

class GuildMotdTest : public gmwindowtest::WindowTest {
protected:
    FrameId pane = 0;
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        GuCliReset();
        GuCliSetNotify(Notify);
        g_passRank = true;
        g_errors.clear();
        GuildRequestSetErrorBox(CatchError);
        GuildRequestListCreate();
        GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(4));
        GuCliFeed(GuCliGuildRecord(4, u"Keepers"));
        GuCliFeed(R(GUCLI_MSG_MOTD_TEXT).S(u"Old news", GUCLI_MOTD_UNITS).S(u"Ada", GUCLI_NAME_UNITS));
    }
    void TearDown() override {
        if (FrameIsValid(pane)) FrameDestroy(pane);
        GuildRequestListDestroy();
        GuildRequestSetErrorBox(nullptr);
        GuCliReset();
        GuCliSetNotify(nullptr);
        gmwindowtest::WindowTest::TearDown();
    }
    FrameId Open() {
        pane = FrameCreate(root, 0, 3, GuildMotdProc, 0, u"MOTD");
        frtest::TextStub::CompleteRounds();
        return pane;
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(pane, id); }
    std::u16string Edit() const {
        char16_t buffer[GUCLI_MOTD_UNITS + 2] = {};
        FrameSendMessage(Child(GUILD_MOTD_CHILD_EDIT), CTL_EDIT_GET_TEXT, GUCLI_MOTD_UNITS + 2,
                         reinterpret_cast<uintptr_t>(buffer));
        return buffer;
    }
    void Type(const char16_t* text) {
        FrameSendMessage(Child(GUILD_MOTD_CHILD_EDIT), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
    }
    void Press(uint32_t child) { FrameNotifyParent(Child(child), 6, 0, 0); }
    std::u16string Author() const {
        Array<char16_t> source;
        CtlTextGetSource(Child(GUILD_MOTD_CHILD_AUTHOR), &source);
        return std::u16string(source.data, source.data + (source.count ? source.count - 1 : 0));
    }
    // Edit, Submit, Cancel shown.
    std::vector<bool> Buttons() const {
        return {FrameIsShown(Child(GUILD_MOTD_CHILD_BTN_EDIT)), FrameIsShown(Child(GUILD_MOTD_CHILD_BTN_SUBMIT)),
                FrameIsShown(Child(GUILD_MOTD_CHILD_BTN_CANCEL))};
    }
    static std::u16string AuthorLine(const char16_t* name) {
        return Shown(TextEncodeIdArgs(GUILD_TEXT_MOTD_AUTHOR, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
    }
};

TEST_F(GuildMotdTest, OnlyOfficersEditAndAMessageArrivingWhileTypingWaitsForCancel) {
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));
    Open();
    EXPECT_EQ(Edit(), u"Old news");
    EXPECT_EQ(Author(), AuthorLine(u"Ada"));
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false})) << "rank 3";
    GuCliFeed(R(GUCLI_MSG_RANK).U(4));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
    Press(GUILD_MOTD_CHILD_BTN_EDIT);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Author(), Shown(TextEncodeId(GUILD_TEXT_MOTD_EDITING)));
    Type(u"Typing");
    GuCliFeed(R(GUCLI_MSG_MOTD_TEXT).S(u"Other officer", GUCLI_MOTD_UNITS).S(u"Bea", GUCLI_NAME_UNITS));
    EXPECT_EQ(Edit(), u"Typing");
    // Escape in the box cancels: the new message shows.
    FrameNotifyParent(Child(GUILD_MOTD_CHILD_EDIT), CTL_EDIT_ESCAPE, 0, 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Edit(), u"Other officer");
    EXPECT_EQ(Author(), AuthorLine(u"Bea"));
    // Enter submits; an empty message clears the author line.
    Press(GUILD_MOTD_CHILD_BTN_EDIT);
    Type(u"");
    FrameNotifyParent(Child(GUILD_MOTD_CHILD_EDIT), CTL_EDIT_ENTER, 0, 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Author(), u"");
    EXPECT_TRUE(g_errors.empty());
}

// The lost message of the day: a demotion the guild client heard before
// the pane makes the client refuse the submit at once, and the server may
// refuse it later; either way the typed text stays and the error shows.
// A demotion the pane hears while editing leaves edit mode but keeps the
// text; a success lets the next message of the day replace it.
TEST_F(GuildMotdTest, ARefusedSubmitKeepsTheTypedTextAndShowsTheError) {
    Open();
    Press(GUILD_MOTD_CHILD_BTN_EDIT);
    Type(u"Keep me");
    g_passRank = false;
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));  // the pane has not heard it
    Press(GUILD_MOTD_CHILD_BTN_SUBMIT);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], Shown(TextEncodeIdArgs(617, TEXT_PARAM_SEG1, TextEncodeId(GUILD_TEXT_OP_MOTD),
                                                  TEXT_PARAM_STR2, u"Keepers", TEXT_PARAM_NUM1, 25, TEXT_PARAM_END)));
    EXPECT_EQ(Edit(), u"Keep me");
    // The demotion reaches the pane: no edit mode, the text still there.
    g_passRank = true;
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Edit(), u"Keep me");
    GuCliFeed(R(GUCLI_MSG_MOTD_TEXT).S(u"Newer", GUCLI_MOTD_UNITS).S(u"Bea", GUCLI_NAME_UNITS));
    EXPECT_EQ(Edit(), u"Keep me") << "kept until it is sent";
    // Promoted again: Edit goes on with the kept text; the server refuses
    // this submit by its id, then takes the next one.
    GuCliFeed(R(GUCLI_MSG_RANK).U(4));
    Press(GUILD_MOTD_CHILD_BTN_EDIT);
    EXPECT_EQ(Edit(), u"Keep me");
    Press(GUILD_MOTD_CHILD_BTN_SUBMIT);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
    const uint32_t refused = 2;  // the window's second id
    GuCliFeed(R(GUCLI_MSG_RESULT).U(refused + 40).U(25));  // another request's result
    EXPECT_EQ(g_errors.size(), 1u);
    GuCliFeed(R(GUCLI_MSG_RESULT).U(refused).U(25));
    EXPECT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true})) << "back to editing the kept text";
    EXPECT_EQ(Edit(), u"Keep me");
    MsCliSetCharacterName(u"Ada Prime");
    Press(GUILD_MOTD_CHILD_BTN_SUBMIT);
    EXPECT_EQ(Author(), AuthorLine(u"Ada Prime")) << "the submitter's own name";
    GuCliFeed(R(GUCLI_MSG_RESULT).U(refused + 1).U(0));
    GuCliFeed(R(GUCLI_MSG_MOTD_TEXT).S(u"Keep me", GUCLI_MOTD_UNITS).S(u"Ada", GUCLI_NAME_UNITS));
    GuCliFeed(R(GUCLI_MSG_MOTD_TEXT).S(u"Later", GUCLI_MOTD_UNITS).S(u"Bea", GUCLI_NAME_UNITS));
    EXPECT_EQ(Edit(), u"Later");
    EXPECT_EQ(g_errors.size(), 2u);
}

TEST_F(GuildMotdTest, TheHistoryListsEventsInArrivalOrderAndRefusesANullEvent) {
    GuCliFeed(R(GUCLI_MSG_EVENT).U(20000 * 1440).S(u"Ada joined", GUCLI_EVENT_UNITS));
    pane = FrameCreate(root, 0, 3, GuildHistoryProc, 0, u"History");
    GuCliFeed(R(GUCLI_MSG_EVENT).U(20001 * 1440).S(u"Bea left", GUCLI_EVENT_UNITS));
    GuCliFeed(R(GUCLI_MSG_EVENT).U(20001 * 1440).S(u"", GUCLI_EVENT_UNITS));  // refused: no text
    FrameBroadcast(GUCLI_NOTE_EVENT, 0, 0);
    const FrameId list = FrameGetChild(pane, GUILD_HISTORY_CHILD_LIST);
    EXPECT_EQ(gmwindowtest::FrameListIds(list), (std::vector<uint32_t>{0, 1}));
    ASSERT_NE(GuCliGetEvent(1), nullptr);
    EXPECT_EQ(std::u16string(GuCliGetEvent(1)->text), u"Bea left");
    EXPECT_EQ(GuCliGetEvent(2), nullptr);
}

TEST(GuildStatusData, EveryTextIsInTheGameData) {
    const auto texts = GameDataTexts();
    const uint32_t ids[] = {GUILD_TEXT_PAGE_STATUS, GUILD_TEXT_HISTORY_TITLE, GUILD_TEXT_MOTD_EDITING,
                        GUILD_TEXT_MOTD_AUTHOR, GUILD_TEXT_MOTD_TITLE, GUILD_TEXT_EVENT, GUILD_TEXT_EDIT,
                        GUILD_TEXT_SUBMIT, GUILD_TEXT_CANCEL, GUILD_TEXT_OP_MOTD, 617u};
    for (uint32_t id : ids) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
