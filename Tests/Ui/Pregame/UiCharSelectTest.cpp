// The character select screen over the login layer's account cache, its
// buttons pressed as the player presses them and the login layer's answers
// delivered as its application messages: the cards of each sort mode and
// the saved slot order, play (the current character at once, another
// through a request the wait dialog can cancel, blocked by a status code),
// delete and rename through their dialogs, the error boxes of failed
// results, restrictions, and results that arrive after the screen is gone.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrSystem.h"
#include "Net/Msg/MsgDeploy.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/DnsName.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/PlaceholderUiPurchasePanel.h"
#include "Ui/Pregame/UiGame.h"
#include "Engine/Controls/CtlText.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChRename.h"
#include "Ui/Pregame/UiChSelect.h"
#include "Ui/Pregame/UiChSelector.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiPregame.h"

using namespace frtest;

namespace {

std::u16string Name(const char16_t* s, size_t max = 64) {
    if (!s) return u"<null>";
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return std::u16string(s, n);
}

std::string Narrow(const char16_t* s) {
    const std::u16string w = Name(s);
    return std::string(w.begin(), w.end());
}

struct Told {
    uint32_t       code;
    std::u16string text;   // names of 7, 10, 13 (old>new), 14, 15
    uintptr_t      value;  // 8's slot
    UiCharPlayInfo play;   // 14's record
};

struct Character {
    const char16_t* name;
    uint32_t        campaign, pvp, primary;
};

// A play or delete request opens the login server's link, which starts with
// a look-up of the login host. Resolved by the name server, that look-up
// fails within milliseconds, and a request that finds it failed ends at once
// with the link's error: whether a test still saw its request out depended
// on the look-up thread being slower than the main one. Here the login host
// answers only after an hour, so the link is being set up for as long as
// the tests run. Set before any test of the binary starts, so that no look-up
// resolved by the name server can still be in flight.
const bool kLoginLookupHeld = [] {
    char16_t host[128];
    DnsBuildHostName(0, kNetLoginHostPrefix, 1, 1, 128, host, 0);
    PlatLookupSetOverride(Narrow(host).c_str(), nullptr, 0, 3600u * 1000u);
    return true;
}();

class UiCharSelectTest : public pregametest::DialogTest {
protected:
    UiCharSelectTest() : DialogTest("charselect") {}
    FrameId           owner = 0, screen = 0;
    int32_t           territory = 0;
    std::vector<Told> heard;
    void SetUp() override {
        DialogTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        GcAccountResetForTest();
        GcTransResetForTest();
        ConstPlaceholderReset();
        MsCliResetChapterMasks();
        // A territory without the select offer: no offer query goes out.
        territory = GcApiCache()->territory;
        GcApiCache()->territory = 5;
        owner = Box("owner", root, 0, 0, 1000, 800);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId != UI_PREGAME_CHILD_SELECT || n->code < FRAME_NOTIFY_FIRST_USER) return FrameCallNext(r, w, l);
            Told t{n->code, {}, 0, {}};
            switch (n->code) {
                case UI_CHAR_SELECT_NOTIFY_ADD_CARD: {
                    const auto* s = reinterpret_cast<const UiPregameSlotRecord*>(n->wparam);
                    t.text = s->name ? Name(s->name, 20) : u"<free>";
                    if (s->name && !s->model) t.text += u"<no model>";
                    break;
                }
                case UI_CHAR_SELECT_NOTIFY_DELETED:
                case UI_CHAR_SELECT_NOTIFY_SELECTED: t.text = Name(reinterpret_cast<const char16_t*>(n->wparam)); break;
                case UI_CHAR_SELECT_NOTIFY_RENAMED: {
                    const auto* p = reinterpret_cast<const UiPregameRename*>(n->wparam);
                    t.text = Name(p->oldName, 20) + u">" + Name(p->newName, 20);
                    break;
                }
                case UI_CHAR_SELECT_NOTIFY_PLAY:
                    t.play = *reinterpret_cast<const UiCharPlayInfo*>(n->wparam);
                    t.text = Name(t.play.name, 20);
                    break;
                case UI_CHAR_SELECT_NOTIFY_STORE: {
                    const auto* v = reinterpret_cast<const uint32_t*>(n->wparam);
                    for (int i = 0; i < 3; ++i) {
                        if (i) t.text += u',';
                        for (char c : std::to_string(v[i])) t.text += char16_t(c);
                    }
                    break;
                }
                default: t.value = n->wparam; break;
            }
            heard.push_back(t);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        GcTransResetForTest();
        GcAccountResetForTest();
        ConstPlaceholderReset();
        MsCliResetChapterMasks();
        GcApiCache()->territory = territory;
        PrResetForTest();
        DialogTest::TearDown();
    }

    static void Add(const Character& c, uint32_t status = 0) {
        GcCharacterSummary* s = GcAccountAddCharacter(c.name);
        CUiChSummary d;
        UiChSummaryReset(&d, 10);
        d.campaign = c.campaign;
        d.pvp = c.pvp;
        d.appearance = CharCliAppearanceMakeField(3, c.primary);
        Array<uint8_t> out(64);
        UiChSummaryEncode(&d, &out);
        s->dataSize = out.count;
        std::memcpy(s->data, out.data, out.count);
        for (uint32_t i = 0; i < 16; ++i) s->key[i] = uint8_t(c.name[0] + i);
        s->value = status;
    }
    // Four characters (one PvP) on an account of 2 + 4 slots, and one the
    // server reports deleted.
    static void FourCharacters() {
        for (const Character& c : {Character{u"Dara", 1, 0, 1}, Character{u"Abel", 2, 0, 2},
                                   Character{u"Cato", 1, 1, 3}, Character{u"Bo", 3, 0, 4}})
            Add(c);
        Add({u"Aaron", 1, 0, 1});
        GcAccountAddCharacter(u"Aaron")->state = GC_CHARACTER_DELETED;
        Slots(4);
    }
    static void Slots(uint32_t extra) {
        const uint32_t entry = 1u | (extra << 16);
        GcAccountSetFeatures(&entry, 1);
    }
    void Create() {
        heard.clear();
        screen = FrameCreate(owner, 0x80, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
        ASSERT_NE(screen, 0u);
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(screen, id); }
    bool    Shown(uint32_t id) const {
        const FrameId c = Child(id);
        return c && FrameIsShown(c);
    }
    static void Press(FrameId button) {
        ASSERT_NE(button, 0u);
        FrameSendMessage(button, 70, 0, 0);
    }
    static void AppMessage(uint32_t code, const void* data, uint32_t size) {
        std::vector<uint8_t> event(12 + size);
        const uint32_t header[3] = {code, 0, size};
        std::memcpy(event.data(), header, 12);
        if (size) std::memcpy(event.data() + 12, data, size);
        Send(FRAME_EVT_APP_MSG, event.data(), uint32_t(event.size()));
    }
    static void NameResult(uint32_t code, uint32_t result, const char16_t* name) {
        GcNameResult r{};
        r.result = result;
        std::memcpy(r.name, name, Name(name, 20).size() * 2);
        AppMessage(code, &r, sizeof r);
    }
    static void PlayResult(uint32_t result, const char16_t* name) {
        GcPlayResult r{};
        r.result = result;
        std::memcpy(r.name, name, Name(name, 20).size() * 2);
        AppMessage(GC_APP_PLAY_CHARACTER, &r, sizeof r);
    }
    // The cards the last refill added, in carousel order.
    std::vector<std::u16string> Cards() const {
        std::vector<std::u16string> cards;
        for (const Told& t : heard) {
            if (t.code == UI_CHAR_SELECT_NOTIFY_REFILL) cards.clear();
            if (t.code == UI_CHAR_SELECT_NOTIFY_ADD_CARD) cards.push_back(t.text);
        }
        return cards;
    }
    std::vector<const Told*> Heard(uint32_t code) const {
        std::vector<const Told*> out;
        for (const Told& t : heard)
            if (t.code == code) out.push_back(&t);
        return out;
    }
    // A click on card `index`: the carousel moves to it and tells the
    // selector.
    void Pick(uint32_t index, uint32_t doubleClick = 0) {
        const FrameId cards = FrameGetChild(Child(UI_CHAR_SELECT_SELECTOR), 0);
        FrameSendMessage(cards, UI_CARD_MSG_SELECT, index, 0);
        UiCardNotifyRecord r{doubleClick, index};
        FrameNotifyParent(cards, UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    int32_t SelectorIndex() const {
        int32_t i = 9;
        FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), UI_CH_SELECTOR_MSG_GET_INDEX, reinterpret_cast<uintptr_t>(&i), 0);
        return i;
    }
    void ChooseSort(uint32_t mode) {
        const FrameId list = FrameGetChild(Child(UI_CHAR_SELECT_SORT), 0);
        ASSERT_NE(list, 0u);
        FrameNotifyParent(list, CTL_DROPLIST_CHANGED, mode, 0);
    }
    static std::vector<uint8_t> SavedOrder() {
        const char16_t* s = PrGetString(PR_STRING_SLOT_ORDER);
        return UiCharSlotOrderBytes(s ? s : u"");
    }
    void Select(const char16_t* name) {
        FrameSendMessage(screen, UI_CHAR_SELECT_MSG_SELECT, reinterpret_cast<uintptr_t>(name), 0);
    }
};

}  // namespace

// Every sort mode puts the listed characters (not the deleted one) and the
// free slots on cards; mode 0 with no saved order places them by name and
// saves that order, a saved order moves them, and the chosen mode is kept.
TEST_F(UiCharSelectTest, CardsOfEachSortModeAndTheSavedSlotOrder) {
    FourCharacters();
    Create();
    EXPECT_EQ(UiCharSelectGetSortMode(screen), 0u);
    EXPECT_EQ(Cards(), (std::vector<std::u16string>{u"Abel", u"Bo", u"Cato", u"Dara", u"<free>", u"<free>"}));
    EXPECT_EQ(SavedOrder(), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Without a current character nothing is selected.
    EXPECT_EQ(Name(UiCharSelectGetName(screen)), u"");
    EXPECT_TRUE(Shown(UI_CHAR_SELECT_CREATE));
    EXPECT_FALSE(Shown(UI_CHAR_SELECT_PLAY));
    const struct {
        uint32_t                    mode;
        std::vector<std::u16string> cards;
    } modes[] = {
        {UI_CHAR_SORT_NAME, {u"Abel", u"Bo", u"Cato", u"Dara", u"<free>", u"<free>"}},
        {UI_CHAR_SORT_PVP, {u"Cato", u"Abel", u"Bo", u"Dara", u"<free>", u"<free>"}},
        {UI_CHAR_SORT_SAVED, {u"Abel", u"Bo", u"Cato", u"Dara", u"<free>", u"<free>"}},
    };
    for (const auto& m : modes) {
        ChooseSort(m.mode);
        EXPECT_EQ(Cards(), m.cards) << m.mode;
        EXPECT_EQ(PrGetChoice(0), int32_t(m.mode));
        EXPECT_EQ(UiCharSelectGetSortMode(screen), m.mode);
    }
    // A saved order: Abel on card 6, Bo on card 1, Cato twice on card 1
    // (taken: the lowest free card), Dara past the list (lowest free).
    const uint8_t saved[] = {6, 1, 1, 200, 0, 0};
    char16_t units[3];
    for (int i = 0; i < 3; ++i) units[i] = char16_t(saved[2 * i] | saved[2 * i + 1] << 8);
    PrSetString(PR_STRING_SLOT_ORDER, units);
    FrameDestroy(screen);
    Create();
    EXPECT_EQ(Cards(), (std::vector<std::u16string>{u"Bo", u"Cato", u"Dara", u"<free>", u"<free>", u"Abel"}));
    EXPECT_EQ(SavedOrder(), (std::vector<uint8_t>{6, 1, 2, 3}));
}

// A fresh account with something to play goes straight to creation in
// slot 0; an account with nothing open is restricted instead: no title,
// the restriction text, no play or create buttons and no creation.
TEST_F(UiCharSelectTest, AFreshAccountCreatesAtOnceUnlessItIsRestricted) {
    Create();
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE)[0]->value, 0u);
    EXPECT_NE(Child(UI_CHAR_SELECT_TITLE), 0u);
    EXPECT_EQ(Cards(), (std::vector<std::u16string>{u"<free>", u"<free>"}));
    FrameDestroy(screen);

    MsCliTestSetChapterMasks(0, 0);
    Create();
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_CREATE).empty());
    EXPECT_EQ(Child(UI_CHAR_SELECT_TITLE), 0u);
    EXPECT_NE(Child(UI_CHAR_SELECT_ACCT_RESTRICT), 0u);
    EXPECT_EQ(UiCharSelectGetFlags(screen) & UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED, 1u);
    EXPECT_FALSE(Shown(UI_CHAR_SELECT_CREATE));
    EXPECT_FALSE(Shown(UI_CHAR_SELECT_CREATE_NO_CHAR));
    EXPECT_TRUE(Shown(UI_CHAR_SELECT_LOGOUT));
    // The account's access changes: the title comes back.
    GcAccountSetMasks(1, 0, 0);
    AppMessage(GC_APP_ACCESS_CHANGED, nullptr, 0);
    EXPECT_NE(Child(UI_CHAR_SELECT_TITLE), 0u);
    EXPECT_EQ(Child(UI_CHAR_SELECT_ACCT_RESTRICT), 0u);
    EXPECT_EQ(UiCharSelectGetFlags(screen) & UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED, 0u);
}

// The restriction texts, and the selected character's restriction by the
// chapter masks (a PvP character by its profession's chapter).
TEST_F(UiCharSelectTest, RestrictionTextsAndTheSelectedCharactersChapter) {
    EXPECT_EQ(UiCharSelectAccountRestrictionText(10, 1, 1), 59770u);
    EXPECT_EQ(UiCharSelectAccountRestrictionText(12, 0, 0), 59770u);
    EXPECT_EQ(UiCharSelectAccountRestrictionText(3, 1, 1), 82857u);
    EXPECT_EQ(UiCharSelectAccountRestrictionText(3, 0, 1), 91381u);
    EXPECT_EQ(UiCharSelectAccountRestrictionText(3, 0, 0), 123u);
    uint32_t title = 7;
    EXPECT_EQ(UiCharSelectCharRestrictionText(0, &title), 85984u);
    EXPECT_EQ(title, 0u);
    EXPECT_EQ(UiCharSelectCharRestrictionText(6, &title), 1260u);
    EXPECT_EQ(UiCharSelectCharRestrictionText(3, &title), 459u);
    EXPECT_NE(title, 0u);

    FourCharacters();
    ConstPlaceholderSetProfessionChapter(3, 4);
    MsCliTestSetChapterMasks(1u << 1, 1u << 1);  // chapter 1 only
    Create();
    const struct {
        const char16_t* name;
        bool            restricted;
    } cases[] = {{u"Dara", false}, {u"Abel", true}, {u"Cato", true}, {u"", false}, {u"Bo", true}};
    for (const auto& c : cases) {
        Select(c.name);
        EXPECT_EQ((UiCharSelectGetFlags(screen) & UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED) != 0, c.restricted)
            << Narrow(c.name);
        if (c.restricted) {
            EXPECT_NE(Child(UI_CHAR_SELECT_CHAR_RESTRICT), 0u);
        }
    }
    ConstPlaceholderSetProfessionChapter(3, 1);  // Cato's profession now belongs to chapter 1
    Select(u"Cato");
    EXPECT_EQ(UiCharSelectGetFlags(screen) & UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED, 0u);
}

// The account's current character is selected and played at once; any
// other goes through a play request whose result decides: 0 enters the
// game, 1 (cancelled) shows the screen again only, anything else the error
// box. A status code blocks play before any request.
TEST_F(UiCharSelectTest, PlayResultsAndStatusCodes) {
    FourCharacters();
    Add({u"Eli", 1, 0, 1}, 107);
    Add({u"Fen", 1, 0, 1}, 9);
    GcAccountSetCurrentCharacter(u"Bo");
    Create();
    EXPECT_EQ(Name(UiCharSelectGetName(screen)), u"Bo");
    ASSERT_FALSE(Heard(UI_CHAR_SELECT_NOTIFY_SELECTED).empty());
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_SELECTED).back()->text, u"Bo");
    EXPECT_EQ(FrameSendMessage(screen, UI_CHAR_SELECT_MSG_GET_SLOT, 0, 0), 1u);
    EXPECT_TRUE(Shown(UI_CHAR_SELECT_PLAY));
    // The status choice travels with the record: entry 1 is value 3.
    FrameSendMessage(Child(UI_CHAR_SELECT_STATUS), CTL_DROPLIST_MSG_SELECT, 1, 0);
    Press(Child(UI_CHAR_SELECT_PLAY));
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_PLAY).size(), 1u);
    const UiCharPlayInfo& bo = Heard(UI_CHAR_SELECT_NOTIFY_PLAY)[0]->play;
    EXPECT_EQ(Name(bo.name, 20), u"Bo");
    EXPECT_EQ(bo.status, 3u);
    EXPECT_EQ(bo.characterId[0], uint8_t(u'B'));
    GcCharacterSummary s;
    GcFindCharacter(u"Bo", &s);
    ASSERT_EQ(bo.dataSize, s.dataSize);
    EXPECT_EQ(std::memcmp(bo.data, s.data, s.dataSize), 0);
    EXPECT_EQ(GcTransCount(), 0u);  // no request for the current character

    const struct {
        uint32_t result;
        bool     plays, errorBox;
    } results[] = {{8, false, true}, {1, false, false}, {0, true, false}};
    for (const auto& r : results) {
        heard.clear();
        if (FrameId e = Child(UI_CHAR_SELECT_ERROR)) FrameDestroy(e);
        FrameSendMessage(screen, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(u"Dara"), 0);
        EXPECT_FALSE(FrameIsShown(screen)) << r.result;
        EXPECT_NE(Child(UI_CHAR_SELECT_PLAY_WAIT), 0u) << r.result;
        EXPECT_EQ(GcTransCount(), 1u) << r.result;
        GcTransResetForTest();
        PlayResult(r.result, u"Dara");
        EXPECT_TRUE(FrameIsShown(screen)) << r.result;
        EXPECT_EQ(Child(UI_CHAR_SELECT_PLAY_WAIT), 0u) << r.result;
        EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_PLAY).size(), r.plays ? 1u : 0u) << r.result;
        EXPECT_EQ(Child(UI_CHAR_SELECT_ERROR) != 0, r.errorBox) << r.result;
        // Selected quietly: the parent hears no selection.
        EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_SELECTED).empty()) << r.result;
    }
    EXPECT_EQ(Name(Heard(UI_CHAR_SELECT_NOTIFY_PLAY)[0]->play.name, 20), u"Dara");
    // A play result nobody asked for changes nothing.
    heard.clear();
    PlayResult(0, u"Dara");
    EXPECT_TRUE(heard.empty());

    // Status 107 asks for a new name first; another status shows its error.
    if (FrameId e = Child(UI_CHAR_SELECT_ERROR)) FrameDestroy(e);
    FrameSendMessage(screen, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(u"Eli"), 0);
    EXPECT_NE(Child(UI_CHAR_SELECT_RENAME_DIALOG), 0u);
    EXPECT_EQ(Child(UI_CHAR_SELECT_ERROR), 0u);
    FrameDestroy(Child(UI_CHAR_SELECT_RENAME_DIALOG));
    FrameShow(screen, true);
    FrameSendMessage(screen, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(u"Fen"), 0);
    EXPECT_NE(Child(UI_CHAR_SELECT_ERROR), 0u);
    EXPECT_EQ(GcTransCount(), 0u);
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_PLAY).empty());
}

// A play or a delete cannot be taken back once the server has it, so their
// wait dialog offers no cancel: the request stays with the login layer and
// the screen comes back with its result.
TEST_F(UiCharSelectTest, ThePlayAndDeleteWaitOffersNoCancelAndEndsWithTheResult) {
    ParamSetFlag(PARAM_NET_CANCEL, 1);
    FourCharacters();
    Create();
    auto noCancel = [&](uint32_t waitId) {
        const FrameId wait = Child(waitId);
        ASSERT_NE(wait, 0u);
        Tick();
        const FrameId button = FrameGetChild(wait, DLG_MSG_CHILD_BUTTON2);
        EXPECT_TRUE(button == 0 || (!FrameIsShown(button) && !FrameIsEnabled(button)));
        if (button) Press(button);
        EXPECT_EQ(GcTransCount(), 1u);
        EXPECT_NE(Child(waitId), 0u);
        EXPECT_FALSE(FrameIsShown(screen));
    };
    FrameSendMessage(screen, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(u"Cato"), 0);
    noCancel(UI_CHAR_SELECT_PLAY_WAIT);
    GcTransResetForTest();
    PlayResult(0, u"Cato");
    EXPECT_EQ(Child(UI_CHAR_SELECT_PLAY_WAIT), 0u);
    EXPECT_TRUE(FrameIsShown(screen));
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_PLAY).size(), 1u);

    Press(Child(UI_CHAR_SELECT_DELETE));
    const FrameId dialog = Child(UI_CHAR_SELECT_DELETE_DIALOG);
    ASSERT_NE(dialog, 0u);
    FrameNotifyParent(dialog, UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(u"Cato"), 0);
    noCancel(UI_CHAR_SELECT_DELETE_WAIT);
    GcTransResetForTest();
    GcAccountAddCharacter(u"Cato")->state = GC_CHARACTER_DELETED;  // as the login layer marks it
    NameResult(GC_APP_DELETE_CHARACTER, 0, u"Cato");
    EXPECT_EQ(Child(UI_CHAR_SELECT_DELETE_WAIT), 0u);
    EXPECT_TRUE(FrameIsShown(screen));
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_DELETED).size(), 1u);
}

// Deleting through the dialog (the name typed): the card goes, every other
// character keeps its card in the saved order, the selection is cleared;
// a failed delete shows the error box and keeps the card; deleting the
// last character asks for creation in slot 0.
TEST_F(UiCharSelectTest, DeleteThroughTheDialog) {
    FourCharacters();
    Create();
    ChooseSort(UI_CHAR_SORT_PVP);  // Cato, Abel, Bo, Dara
    Select(u"Bo");
    Press(Child(UI_CHAR_SELECT_DELETE));
    const FrameId dialog = Child(UI_CHAR_SELECT_DELETE_DIALOG);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(FrameIsShown(screen));
    const FrameId typed = FrameGetChild(dialog, UI_CH_DELETE_TYPED);
    for (char16_t ch : std::u16string(u"Bo")) {
        const uint32_t rec[3] = {ch, 0, 0};
        FrameDispatch(typed, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    Press(FrameGetChild(dialog, UI_CH_DELETE_ACCEPT));
    ASSERT_NE(Child(UI_CHAR_SELECT_DELETE_WAIT), 0u);
    EXPECT_EQ(GcTransCount(), 1u);
    GcTransResetForTest();

    // The server refuses first.
    NameResult(GC_APP_DELETE_CHARACTER, 57, u"Bo");
    EXPECT_TRUE(FrameIsShown(screen));
    EXPECT_NE(Child(UI_CHAR_SELECT_ERROR), 0u);
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_DELETED).empty());
    FrameDestroy(Child(UI_CHAR_SELECT_ERROR));

    Press(Child(UI_CHAR_SELECT_DELETE));
    FrameNotifyParent(Child(UI_CHAR_SELECT_DELETE_DIALOG), UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(u"Bo"), 0);
    // A success naming someone else is not taken.
    NameResult(GC_APP_DELETE_CHARACTER, 0, u"Abel");
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_DELETED).empty());
    GcAccountAddCharacter(u"Bo")->state = GC_CHARACTER_DELETED;  // as the login layer marks it
    NameResult(GC_APP_DELETE_CHARACTER, 0, u"Bo");
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_DELETED).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_DELETED)[0]->text, u"Bo");
    EXPECT_EQ(Name(UiCharSelectGetName(screen)), u"");
    EXPECT_TRUE(FrameIsShown(screen));
    // Cards 0, 1, 3 keep Cato, Abel, Dara (listed by name: Abel, Cato, Dara).
    EXPECT_EQ(SavedOrder(), (std::vector<uint8_t>{2, 1, 4}));
    ChooseSort(UI_CHAR_SORT_SAVED);
    EXPECT_EQ(Cards(), (std::vector<std::u16string>{u"Cato", u"Abel", u"<free>", u"Dara", u"<free>", u"<free>"}));

    // The rest go one by one; the last asks for creation in slot 0.
    for (const char16_t* n : {u"Abel", u"Cato", u"Dara"}) {
        heard.clear();
        Select(n);
        Press(Child(UI_CHAR_SELECT_DELETE));
        FrameNotifyParent(Child(UI_CHAR_SELECT_DELETE_DIALOG), UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(n), 0);
        GcAccountAddCharacter(n)->state = GC_CHARACTER_DELETED;
        NameResult(GC_APP_DELETE_CHARACTER, 0, n);
    }
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE)[0]->value, 0u);
    EXPECT_EQ(Cards(), (std::vector<std::u16string>(6, u"<free>")));
    EXPECT_FALSE(Shown(UI_CHAR_SELECT_DELETE));
}

// A rename through the paid rename dialog: the parent and the selector
// hear the new name, which becomes the selection. With every paid rename
// spent (or more counted used than owned) the button stays hidden.
TEST_F(UiCharSelectTest, RenameAndTheRenameButton) {
    FourCharacters();
    const uint32_t features[2] = {1u | (4u << 16), UI_CH_FEATURE_PAID_RENAMES | (1u << 16)};
    GcAccountSetFeatures(features, 2);
    Create();
    Select(u"Abel");
    EXPECT_TRUE(Shown(UI_CHAR_SELECT_RENAME));
    Press(Child(UI_CHAR_SELECT_RENAME));
    const FrameId dialog = Child(UI_CHAR_SELECT_PAID_RENAME_DIALOG);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(FrameIsShown(screen));
    UiChRenameNames names{};
    std::memcpy(names.oldName, u"Abel", 8);
    std::memcpy(names.newName, u"Abelard", 14);
    FrameNotifyParent(dialog, UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(&names), 0);
    EXPECT_TRUE(FrameIsShown(screen));
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_RENAMED).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_RENAMED)[0]->text, u"Abel>Abelard");
    EXPECT_EQ(Name(UiCharSelectGetName(screen)), u"Abelard");
    EXPECT_EQ(SelectorIndex(), 0);
    Select(u"Dara");
    Select(u"Abelard");
    EXPECT_EQ(SelectorIndex(), 0);

    for (uint32_t used : {1u, 2u, 0xFFFFFFFFu}) {
        GcApiCache()->paidRenames = used;
        FrameBroadcast(UI_CHAR_SELECT_BROADCAST_ACCOUNT, 0, 0);
        Select(u"Dara");
        EXPECT_FALSE(Shown(UI_CHAR_SELECT_RENAME)) << used;
    }
    GcApiCache()->paidRenames = 0;
    FrameBroadcast(UI_CHAR_SELECT_BROADCAST_ACCOUNT, 0, 0);
    EXPECT_TRUE(Shown(UI_CHAR_SELECT_RENAME));
    GcApiCache()->paidRenames = 0;
}

// Clicks on the cards: a character is selected with notification, a double
// click plays it; a double click on a free slot asks for creation there.
// More slots bought add free cards; the offer is stored and answered.
TEST_F(UiCharSelectTest, CardClicksSlotsAndTheOffer) {
    FourCharacters();
    GcAccountSetCurrentCharacter(u"Cato");
    Create();
    heard.clear();
    Pick(3);
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_SELECTED).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_SELECTED)[0]->text, u"Dara");
    EXPECT_EQ(FrameSendMessage(screen, UI_CHAR_SELECT_MSG_GET_SLOT, 0, 0), 3u);
    Pick(2, 1);
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_PLAY).size(), 1u);  // Cato is the current character
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_PLAY)[0]->text, u"Cato");
    Pick(5, 1);
    EXPECT_EQ(Name(UiCharSelectGetName(screen)), u"");
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_CREATE)[0]->value, 5u);

    heard.clear();
    Slots(5);
    AppMessage(20, nullptr, 0);
    EXPECT_EQ(Cards(), (std::vector<std::u16string>{u"<free>"}));  // one more card, no refill
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_REFILL).empty());

    const uint32_t offer[2] = {0, 77};
    AppMessage(GC_APP_OFFER, offer, sizeof offer);
    ASSERT_NE(Child(UI_CHAR_SELECT_PURCHASE), 0u);
    EXPECT_EQ(UiPurchasePanelValue(Child(UI_CHAR_SELECT_PURCHASE)), 77u);
    // The panel took the value, not a press: nothing was opened or told.
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT).empty());
    uint32_t answer[3] = {9, 9, 9};
    FrameBroadcast(UI_CHAR_SELECT_BROADCAST_OFFER, reinterpret_cast<uintptr_t>(answer), 0);
    EXPECT_EQ(answer[0], 0u);
    EXPECT_EQ(answer[1], 77u);
    EXPECT_EQ(answer[2], 0u);

    // With the in-game store bound the panel opens it with the same record;
    // without one it only opens the web shop and tells nobody.
    // (The panel's message 70 takes its value, so its press is sent as the
    // notification it makes.)
    heard.clear();
    FrameNotifyParent(Child(UI_CHAR_SELECT_PURCHASE), 6, 0, 0);
    EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_STORE).empty());
    UiGameSetStoreProc(CtlTextProc);
    FrameNotifyParent(Child(UI_CHAR_SELECT_PURCHASE), 6, 0, 0);
    UiGameSetStoreProc(nullptr);
    ASSERT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_STORE).size(), 1u);
    EXPECT_EQ(Heard(UI_CHAR_SELECT_NOTIFY_STORE)[0]->text, u"0,77,0");

    // The account and logout buttons go to the parent.
    for (const auto& b : {std::pair<uint32_t, uint32_t>{UI_CHAR_SELECT_EDIT_ACCT, UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT},
                          std::pair<uint32_t, uint32_t>{UI_CHAR_SELECT_LOGOUT, UI_CHAR_SELECT_NOTIFY_LOGOUT}}) {
        heard.clear();
        Press(Child(b.first));
        EXPECT_EQ(Heard(b.second).size(), 1u) << b.first;
    }
}

// A logout during a wait destroys the screen; the play and delete results
// that arrive afterwards reach nothing.
TEST_F(UiCharSelectTest, ResultsAfterTheScreenIsGoneAreDropped) {
    FourCharacters();
    for (uint32_t code : {uint32_t(GC_APP_PLAY_CHARACTER), uint32_t(GC_APP_DELETE_CHARACTER)}) {
        Create();
        if (code == GC_APP_PLAY_CHARACTER) {
            FrameSendMessage(screen, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(u"Dara"), 0);
        } else {
            Select(u"Dara");
            Press(Child(UI_CHAR_SELECT_DELETE));
            FrameNotifyParent(Child(UI_CHAR_SELECT_DELETE_DIALOG), UI_CH_DIALOG_DONE,
                              reinterpret_cast<uintptr_t>(u"Dara"), 0);
        }
        ASSERT_EQ(GcTransCount(), 1u) << code;
        GcTransResetForTest();
        FrameDestroy(screen);
        heard.clear();
        NameResult(code, 0, u"Dara");
        NameResult(code, 8, u"Dara");
        EXPECT_TRUE(heard.empty()) << code;
        EXPECT_EQ(FrameGetChild(owner, UI_CHAR_SELECT_ERROR), 0u);
    }
}
