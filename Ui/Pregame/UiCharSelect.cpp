/*
 * Runs the character select screen: a carousel of cards, an info panel, buttons, a sort list and
 * the waits for server requests. The account's list is turned into cards by Refill, and each
 * change of selection goes through SetName, which updates the panel, the restriction notice, the
 * buttons and the selector. Play and delete hide the screen, set a pending flag and send a
 * request; the answer comes back as an app message that clears the flag and shows the screen
 * again. A notice to the parent may destroy the screen, so the code tests for that before it
 * touches its members again.
 */
#include "Ui/Pregame/UiCharSelect.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Client/State/PlaceholderChNames.h"
#include "Ui/Pregame/PlaceholderUiPurchasePanel.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiChInfo.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiChRename.h"
#include "Ui/Pregame/UiChSelect.h"
#include "Ui/Pregame/UiChSelector.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// One form places the screen's children. Code that creates a child later applies the form again,
// or the new child would have no place from it.
constexpr const char16_t* kForm = u"UiCharSelect";
constexpr uint32_t kPrChoiceSortOrder = 0;  // choice "CharSortOrder"

constexpr uint32_t kTextTitle = 452, kTextLogout = 450, kTextPlay = 451, kTextCreate = 447, kTextDelete = 448,
                   kTextEditAcct = 449, kTextRename = 87533, kTextSlotCount = 41843,
                   kTextSortLabel = 36213;
constexpr uint32_t kStyleTitle = 0x24000, kStyleLogout = 0x222000, kStylePlay = 0x620000, kStylePlayNoChar = 0x220000,
                   kStyleCreate = 0x220000, kStyleCreateNoChar = 0x620000, kStyleDelete = 0x220002,
                   kStyleEditAcct = 0x220000, kStyleRename = 0x220002, kStyleSlotCount = 0x4000, kStyleSort = 0x300,
                   kStyleSortLabel = 0x8300, kStyleSortList = 0x300;
constexpr uint32_t kSlotCountFont = 8, kSortLabelTextStyle = 8;
constexpr float    kFade = 0.25f, kPanelFade = 0.5f, kInfoBackdropLonger = 36;
constexpr uint32_t kFadeFocus = 2;
constexpr uint32_t kPurchaseLink = 48;
constexpr uint32_t kStatusRename = 107;
// The error code of a lost connection.
constexpr uint32_t kCodeConnectionLost = 7;
constexpr uint32_t kNoProfession = UI_CH_INFO_NO_PROFESSION;
constexpr uint32_t kFeatureSlots = 1, kFeature68 = 68, kFeature70 = 70;
// The status choices: text and the value that travels to the game server.
struct StatusEntry {
    uint32_t text, value;
};
// The position in the list is not the value sent: the second entry, index 1, carries 3. The first
// entry, value 1, is selected at the start and is also what StatusValue falls back on.
constexpr StatusEntry kStatus[4] = {{71971, 1}, {71968, 3}, {71969, 2}, {71970, 0}};
// The index in this table is the sort mode, 0 to 2, and also the value of the list item.
constexpr uint32_t kSortTexts[3] = {33901, 33903, 34767};
// Answers of the tests' state query.
constexpr uint32_t kMsgState = 0xE160;
// UiCharSelectPlay's request.
constexpr uint32_t kMsgPlaySelected = 0xE161;

void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    // Just the handle is given up here; nothing keeps it for stopping the sound later.
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// Callers copy the frame id into a local before they notify or send, so that this test needs no
// member of an object that may have gone with its frame.
bool Gone(FrameId f) { return !FrameIsValid(f) || FrameIsDestroying(f); }

// Stops at max, so a name that fills its array without a terminator can be measured.
size_t NameLength(const char16_t* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// Null input gives an empty string. The result is cut to outChars - 1 units and terminated, so
// outChars must be at least 1; a target of 21 holds a full 20-unit name.
void CopyName(char16_t* out, size_t outChars, const char16_t* in, size_t inMax) {
    const size_t n = in ? std::min(NameLength(in, inMax), outChars - 1) : 0;
    if (n) std::memcpy(out, in, n * sizeof(char16_t));
    out[n] = 0;
}

// Names compare as the account list keeps them: at most 20 code units.
bool SameName(const char16_t* a, const char16_t* b) {
    const size_t la = NameLength(a, 20), lb = NameLength(b, 20);
    return la == lb && std::memcmp(a, b, la * sizeof(char16_t)) == 0;
}

// The name points into the screen's own buffer: it lives as long as the screen and changes with
// the selection.
struct ScreenState {
    uint32_t        flags, sortMode;
    const char16_t* name;
};

}  // namespace

// The first match wins. An account of type 10 with both features set gets 59770, and 123 is left
// for an account that matches nothing.
uint32_t UiCharSelectAccountRestrictionText(uint32_t accountType, uint32_t feature68, uint32_t feature70) {
    if (accountType == 10 || accountType == 12) return 59770;
    if (feature68) return 82857;
    if (feature70) return 91381;
    return 123;
}

// Campaigns 1 to 5 give text 459 and the chapter's name in *campaignText; 0 and values above 5
// give a text of their own and leave the name 0. The caller takes a non-zero name as the sign that
// the text has a parameter to fill.
uint32_t UiCharSelectCharRestrictionText(uint32_t campaign, uint32_t* campaignText) {
    if (campaignText) *campaignText = 0;
    if (campaign == 0) return 85984;
    if (campaign > 5) return 1260;
    if (campaignText) *campaignText = ConstChapterGetNameId(campaign);
    return 459;
}

// ---------------------------------------------------------------- the sort control
namespace {

// A drop list (child 0) with its label (child 1). The control keeps no mode itself: the list holds
// the selection, and its notices are passed up so that the screen can sort the cards again.
class CUiCharSort : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        const FrameId list = FrameCreate(frame, kStyleSortList, 0, CtlDropListProc, 0, nullptr);
        for (uint32_t m = 0; m < 3; ++m) CtlDropListAddItem(list, TextEncodeId(kSortTexts[m]), m);
        // The creation parameter is the first sort mode; 3 or more falls back to 0.
        FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, uintptr_t(w < 3 ? w : 0), 0);
        const FrameId label = FrameCreate(frame, kStyleSortLabel, 1, CtlTextProc, 0, nullptr);
        FrameSetTextStyle(label, kSortLabelTextStyle);
        CtlTextSetText(label, TextEncodeId(kTextSortLabel));
    }
    // The label at the left, the list after it, half a line apart, both
    // centred in height.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        // FrameRect is filled in the order left, bottom, right, top.
        FrameRect r{info->left, info->bottom, info->right, info->top};
        if (const FrameId label = FrameGetChild(frame, 1)) FramePlace(label, 0x04 | 0x02 | 0x80, &r, nullptr);
        // The label must be placed before this trim and the list after it, as all three steps work
        // on the same r.
        FrameRectTrim(0x04, &r, FrameGetFontHeight(frame) / 2);
        if (const FrameId list = FrameGetChild(frame, 0)) FramePlace(list, 0x02 | 0x20, &r, nullptr);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Codes below the user range concern this control alone and stop here. The others reach
        // the screen under the sort control's id, with code and parameters unchanged.
        if (n->childId == 0 && n->code >= FRAME_NOTIFY_FIRST_USER)
            FrameNotifyParent(frame, n->code, n->wparam, n->lparam);
    }
};

// ---------------------------------------------------------------- the screen
class CUiCharSelect : public CUiFrame {
public:
    // True means that the message is dealt with and *result is set; false leaves it to the caller.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
            case UI_CHAR_SELECT_MSG_GET_SLOT: *result = slotIndex_; return true;
            case UI_CHAR_SELECT_MSG_PLAY: {
                // SetName sends messages to other frames, so the screen is tested again before
                // Play reads its members.
                const FrameId f = frame;
                SetName(reinterpret_cast<const char16_t*>(w), false);
                if (!Gone(f)) Play();
                *result = 0;
                return true;
            }
            case UI_CHAR_SELECT_MSG_SELECT:
                SetName(reinterpret_cast<const char16_t*>(w), false);
                *result = 0;
                return true;
            case UI_CHAR_SELECT_BROADCAST_ACCOUNT: RefreshAccount(); *result = 0; return true;
            case UI_CHAR_SELECT_BROADCAST_OFFER:
                // The asker passes room for three words and gets {0, offer value, 0}. With a null
                // pointer nothing is written.
                if (auto* out = reinterpret_cast<uint32_t*>(w)) {
                    out[0] = 0;
                    out[1] = offerValue_;
                    out[2] = 0;
                }
                *result = 0;
                return true;
            case kMsgPlaySelected: Play(); *result = 0; return true;
            case kMsgState:
                if (auto* s = reinterpret_cast<ScreenState*>(w)) *s = ScreenState{flags_, sortMode_, name_};
                *result = 0;
                return true;
            default: return false;
        }
    }

    // The order matters: Refill sends to the selector and writes the slot count, so both must
    // exist by then, and the buttons must stand before SetName sets their state.
    void OnCreate(uintptr_t) override {
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        // One chapter is enough, whether for ordinary or for PvP characters. Without any, the
        // restriction notice takes the title's place.
        const bool playable = MsCliGetChapterMask() || MsCliGetPvpChapterMask();
        if (playable) CreateTitle();
        else CreateAccountRestriction();
        CreateButtons();
        if (const int32_t t = GcGetTerritory(); t >= 0 && t <= 3) GcQueryOffer();
        const FrameId selector = FrameCreate(frame, 0, UI_CHAR_SELECT_SELECTOR, UiChSelectorProc, 0, u"Selector");
        FrameSetLayer(selector, -1);
        const int32_t stored = PrGetChoice(kPrChoiceSortOrder);
        // A stored choice outside 0 to 2, such as -1 or 5, becomes 0, so that Refill and the sort
        // list start from the same valid mode.
        sortMode_ = stored >= 0 && stored <= 2 ? uint32_t(stored) : 0;
        const FrameId sort = FrameCreate(frame, kStyleSort, UI_CHAR_SELECT_SORT, UiCharSortProc, sortMode_, u"Sort");
        FrameSetLayer(sort, 2);
        const FrameId slots = FrameCreate(frame, kStyleSlotCount, UI_CHAR_SELECT_SLOT_COUNT, CtlTextProc, 0, u"SlotCount");
        FrameSetTextStyle(slots, kSlotCountFont);
        // With no name to keep, Refill selects the account's current character if it has one.
        name_[0] = 0;
        const FrameId f = frame;
        Refill(sortMode_);
        if (Gone(f)) return;
        FrameFade(frame, 0, 1, kFade, 0);
        // A fresh account with something to play goes straight to creation.
        if (count_ == 0 && playable) {
            CreatePressed();
            if (Gone(f)) return;
        }
        // Applied once here for the children made above; the name-dependent panels apply it again
        // when they are made.
        FrameApplyForm(frame, kForm);
        // Registered last, so that no broadcast reaches the screen through this list while its
        // children and cards are still being made.
        for (uint32_t b : {uint32_t(UI_CHAR_SELECT_BROADCAST_ACCOUNT), uint32_t(UI_CHAR_SELECT_BROADCAST_OFFER),
                           uint32_t(FRAME_MSG_APP_MESSAGE)})
            FrameRegisterBroadcast(frame, b);
    }
    void OnContent(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c && (c->layers & 1)) UiArtAddBanner(frame, c->width, 0);
    }
    // The buttons' visibility depends on the screen's own, so hiding or showing the screen has to
    // work it out again.
    void OnShow(uintptr_t) override { UpdateButtons(); }
    // The selector follows the screen's enabled state.
    void OnEnable(uintptr_t w) override {
        if (const FrameId s = FrameGetChild(frame, UI_CHAR_SELECT_SELECTOR)) FrameEnable(s, w != 0);
    }
    void OnChildNotify(uintptr_t w) override;
    void OnAppMessage(uintptr_t w) override;

    void Play();
    void OnLoginLink(const FrameAppMsgRecord* m);

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    void    SendSelector(uint32_t msg, uintptr_t w) {
        // Without a selector nothing is sent and the caller's variable stays as it was; this is
        // why the index queries start from -1.
        if (const FrameId s = Child(UI_CHAR_SELECT_SELECTOR)) FrameSendMessage(s, msg, w, 0);
    }
    // Two slots come with the account and the feature adds to them: a feature value of 3 makes 5.
    uint32_t SlotCount() const { return 2 + GcGetAccountFeature(kFeatureSlots); }
    static bool RenamesUsedUp() {
        return UiChRenamesLeft(GcGetAccountFeature(UI_CH_FEATURE_PAID_RENAMES), GcGetRenamesUsed()) == 0;
    }

    void CreateTitle() {
        const FrameId t = FrameCreate(frame, kStyleTitle, UI_CHAR_SELECT_TITLE, CtlTextProc, 0, u"Title");
        CtlTextSetText(t, TextEncodeId(kTextTitle));
    }
    void CreateAccountRestriction() {
        const FrameId t = FrameCreate(frame, 0, UI_CHAR_SELECT_ACCT_RESTRICT, CtlTextProc, 0, u"TxtAcctRestrict");
        // The hint handler is what lets this text send notices; OnChildNotify answers its code 11
        // with a logout.
        FrameAddHandler(t, UiCtlHintProc, 0);
        FrameSetLayer(t, 3);
        CtlTextSetText(t, TextEncodeId(UiCharSelectAccountRestrictionText(
                              GcGetAccountType(), GcGetAccountFeature(kFeature68), GcGetAccountFeature(kFeature70))));
        // UpdateButtons hides create, play and status on this flag, so it must be set before the
        // buttons are next updated.
        flags_ |= UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED;
    }
    void Button(uint32_t id, uint32_t style, uint32_t text, const char16_t* name) {
        // The encoded text travels as the creation parameter, so the button has its caption from
        // the start.
        FrameCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    void CreateButtons() {
        Button(UI_CHAR_SELECT_LOGOUT, kStyleLogout, kTextLogout, u"Logout");
        Button(UI_CHAR_SELECT_PLAY, kStylePlay, kTextPlay, u"Play");
        Button(UI_CHAR_SELECT_PLAY_NO_CHAR, kStylePlayNoChar, kTextPlay, u"PlayNoChar");
        Button(UI_CHAR_SELECT_CREATE, kStyleCreate, kTextCreate, u"CharCreate");
        Button(UI_CHAR_SELECT_CREATE_NO_CHAR, kStyleCreateNoChar, kTextCreate, u"CharCreateNoChar");
        Button(UI_CHAR_SELECT_DELETE, kStyleDelete, kTextDelete, u"CharDelete");
        Button(UI_CHAR_SELECT_EDIT_ACCT, kStyleEditAcct, kTextEditAcct, u"EditAcct");
        Button(UI_CHAR_SELECT_RENAME, kStyleRename, kTextRename, u"CharRename");
        const FrameId status = FrameCreate(frame, 0, UI_CHAR_SELECT_STATUS, CtlDropListProc, 0, u"StatusOverride");
        for (const StatusEntry& e : kStatus) CtlDropListAddItem(status, TextEncodeId(e.text), e.value);
        // This is a list index, not a value: index 0 is the entry with value 1.
        FrameSendMessage(status, CTL_DROPLIST_MSG_SELECT, 0, 0);
        // With every paid rename spent the button stays invisible even where
        // the form places it.
        if (RenamesUsedUp()) {
            const FrameId rename = Child(UI_CHAR_SELECT_RENAME);
            FrameShow(rename, false);
            FrameFade(rename, 0, 0, 0, 4);
        }
    }

    void UpdateSlotCount() {
        if (const FrameId t = Child(UI_CHAR_SELECT_SLOT_COUNT))
            CtlTextSetText(t, TextEncodeIdArgs(kTextSlotCount, TEXT_PARAM_NUM1, SlotCount(), TEXT_PARAM_NUM2, count_,
                                               TEXT_PARAM_END));
    }

    // Adds one card: a character's with a new preview model, or a free
    // slot's.
    bool AddCard(const GcCharacterSummary* s) {
        // The parent hears of the card first, then the selector, both with the same model. Both
        // records lie on the stack and are valid only during the call. A false return means that
        // the screen is gone and the caller must stop without touching a member.
        const FrameId f = frame;
        CUiChModel* model = s ? UiChModelCreate() : nullptr;
        // No more than 64 data bytes are announced: a size of 80 is passed on as 64. A free slot
        // has null pointers and size 0.
        const UiPregameSlotRecord slot{s ? s->name : nullptr, s ? std::min<uint32_t>(s->dataSize, 64) : 0,
                                       s ? s->data : nullptr, model};
        FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_ADD_CARD, reinterpret_cast<uintptr_t>(&slot), 0);
        if (!Gone(f)) {
            const UiChSelectorAddRecord add{s, model};
            SendSelector(UI_CH_SELECTOR_MSG_ADD, reinterpret_cast<uintptr_t>(&add));
        }
        // Gives back the reference from UiChModelCreate. The selector has taken its own by now,
        // and this runs even when the screen has gone, so the model is not leaked.
        if (model) HandleObjectRelease(model);
        return !Gone(f);
    }

    void Refill(uint32_t mode) {
        // Rebuilds all cards from the account's list: collect, pad with free slots, order, tell
        // the parent, fill the selector, then restore the selection. Every call starts from
        // nothing, so it serves a new sort mode as well as a created or deleted character.
        const FrameId f = frame;
        std::vector<UiCharSlot> list;
        for (uint32_t i = 0;; ++i) {
            UiCharSlot e{-1, {}};
            // The list has no count to ask for; the first index without a character ends the loop.
            if (!GcGetCharacter(i, &e.summary)) break;
            // A character whose state is not 0 gets no card and is not counted.
            if (e.summary.state == 0) list.push_back(e);
        }
        // Counted before the padding, so that count_ means characters only. With 3 characters and
        // 4 slots it is 3, and one free card is added; with more characters than slots none is
        // added.
        count_ = uint32_t(list.size());
        UpdateSlotCount();
        while (list.size() < SlotCount()) list.push_back(UiCharSlot{-1, {}});
        // The ordering gets the saved order along with the mode and may ask for a new one to be
        // saved. The preference is written only then.
        int save = 0;
        std::u16string saved;
        UiCharSlotOrderList(list.data(), uint32_t(list.size()), count_, mode, PrGetString(PR_STRING_SLOT_ORDER),
                            &save, &saved);
        if (save) PrSetString(PR_STRING_SLOT_ORDER, saved.c_str());
        // The loop below walks the local list, not cards_, because a notice on the way may destroy
        // the screen and cards_ with it.
        cards_ = list;
        FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_REFILL, 0, 0);
        if (Gone(f)) return;
        SendSelector(UI_CH_SELECTOR_MSG_CLEAR, 0);
        // A free slot is known by its empty name.
        for (const UiCharSlot& e : list)
            if (!AddCard(e.summary.name[0] ? &e.summary : nullptr)) return;
        // Keeps the selection across the rebuild. With none, the account's current character is
        // taken, provided that its state is 0.
        char16_t keep[64];
        CopyName(keep, 64, name_, 64);
        if (!keep[0]) {
            GcCharacterSummary current;
            GcFindCharacter(nullptr, &current);
            if (current.state == 0) CopyName(keep, 64, current.name, 20);
        }
        // Called even with an empty name, which fades the panels and clears the restriction flag.
        // The parent is told, as its own cards were renewed too.
        SetName(keep, true);
        if (Gone(f)) return;
        int32_t index = -1;
        SendSelector(UI_CH_SELECTOR_MSG_GET_INDEX, reinterpret_cast<uintptr_t>(&index));
        // The selector answers -1 for no selection; slot 0 then stands in.
        slotIndex_ = index < 0 ? 0 : uint32_t(index);
    }

    // The info panel names the character; the backdrop behind it is drawn
    // over its content, a little longer at the top.
    static uint32_t InfoBackdropProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        // Draws on the panel's lowest layer bit only, and hands each message on to the next
        // handler whether or not it drew.
        if (rec->msg == FRAME_MSG_PAINT && rec->frame) {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (c && (c->layers & 1)) {
                char16_t name[4];
                FileNameFromId(UI_CHAR_SELECT_INFO_BACKDROP, name);
                const uint32_t source[4] = {0, 0, 128, 128};
                // The rectangle is the panel's client area with 36 added to its top edge.
                FrameAddImageFile(rec->frame, {c->client[0], c->client[1], c->client[2], c->client[3] + kInfoBackdropLonger},
                                  name, {128, 128}, source, 7, 0, 0, nullptr);
            }
        }
        return FrameCallNext(rec, w, l);
    }

    // The panels are faded, not destroyed: ShowInfo and CheckCharacterRestriction find them by id
    // and fade them in again.
    void FadeOutPanels() {
        for (uint32_t id : {UI_CHAR_SELECT_INFO, UI_CHAR_SELECT_CHAR_RESTRICT})
            if (const FrameId c = Child(id)) FrameFade(c, 1, 0, kFade, 0);
    }

    // The panel is made on first use and given a new name after that, so handler, layer and form
    // are set up once.
    void ShowInfo(const char16_t* name) {
        if (const FrameId info = Child(UI_CHAR_SELECT_INFO)) {
            FrameSendMessage(info, UI_CH_INFO_MSG_SET_NAME, reinterpret_cast<uintptr_t>(name), 0);
            FrameFade(info, 0, 1, kFade, 0);
            return;
        }
        const FrameId info = FrameCreate(frame, 0, UI_CHAR_SELECT_INFO, UiChInfoProc, reinterpret_cast<uintptr_t>(name),
                                         u"Info");
        FrameApplyForm(frame, kForm);
        FrameAddHandler(info, InfoBackdropProc, 0);
        FrameSetLayer(info, 1);
        FrameFade(info, 0, 1, kFade, 0);
    }

    // The one way to change the selection. A null name counts as an empty one. With notify false
    // the parent is left out, for changes that come from the parent or are reported to it
    // separately.
    void SetName(const char16_t* name, bool notify) {
        const FrameId f = frame;
        // The name may point at name_ itself, which UiCharSelectGetName hands out, so it is copied
        // aside before name_ is written. The parent gets this copy, which outlives the screen.
        char16_t copy[64];
        CopyName(copy, 64, name, 64);
        std::memcpy(name_, copy, sizeof copy);
        if (name_[0]) {
            // ShowInfo comes first, because the restriction check asks the info panel about the
            // character it shows.
            ShowInfo(name_);
            CheckCharacterRestriction();
        } else {
            FadeOutPanels();
            flags_ &= ~uint32_t(UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED);
        }
        // After the panels, as it reads the name and the flags settled above.
        UpdateButtons();
        if (notify) {
            FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_SELECTED, reinterpret_cast<uintptr_t>(copy), 0);
            if (Gone(f)) return;
        }
        // The selector does not answer this message with a notice, so a selection that began there
        // does not come back in a circle. No selection is sent as an empty string, not as null.
        SendSelector(UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(name_));
    }

    // Asks the info panel for the character's data instead of decoding it again. Without a panel,
    // valid data or a profession the character counts as not restricted.
    void CheckCharacterRestriction() {
        flags_ &= ~uint32_t(UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED);
        const FrameId info = Child(UI_CHAR_SELECT_INFO);
        FrameId text = Child(UI_CHAR_SELECT_CHAR_RESTRICT);
        bool restricted = false;
        uint32_t campaign = 0;
        if (info && FrameSendMessage(info, UI_CH_INFO_MSG_VALID, 0, 0) &&
            FrameSendMessage(info, UI_CH_INFO_MSG_PRIMARY, 0, 0) != kNoProfession) {
            const bool pvp = FrameSendMessage(info, UI_CH_INFO_MSG_PVP, 0, 0) != 0;
            campaign = FrameSendMessage(info, UI_CH_INFO_MSG_CAMPAIGN, 0, 0);
            // For a PvP character the profession's chapter decides, tested against the PvP mask;
            // the campaign in its summary is not used.
            if (pvp) campaign = ConstCharGetProfessionChapter(FrameSendMessage(info, UI_CH_INFO_MSG_PRIMARY, 0, 0));
            const uint32_t mask = pvp ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
            // The range test must come first, since a shift by 32 or more is undefined. For
            // campaign 2 and mask 10 (bits 1 and 3), 10 & 4 is 0, so the character is restricted.
            restricted = campaign >= 32 || !(mask & (1u << campaign));
        }
        // Under an account restriction this notice stays away and its flag clear: the account's
        // own text already stands there.
        if (!restricted || (flags_ & UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED)) {
            if (text) FrameFade(text, 1, 0, kFade, 0);
            return;
        }
        flags_ |= UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED;
        if (!text) {
            text = FrameCreate(frame, 0, UI_CHAR_SELECT_CHAR_RESTRICT, CtlTextProc, 0, u"TxtCharRestrict");
            FrameAddHandler(text, UiCtlHintProc, 0);
            FrameSetLayer(text, 1);
            FrameApplyForm(frame, kForm);
        }
        uint32_t title = 0;
        // For campaign 3 this is text 459 with the chapter's name put in as a segment; for 0 or 6
        // title stays 0 and the text is used as it is.
        const uint32_t id = UiCharSelectCharRestrictionText(campaign, &title);
        CtlTextSetText(text, title ? TextEncodeIdArgs(id, TEXT_PARAM_SEG1, TextEncodeId(title), TEXT_PARAM_END)
                                   : TextEncodeId(id));
        FrameFade(text, 0, 1, kFade, 0);
    }

    void ShowChild(uint32_t id, bool shown) {
        if (const FrameId c = Child(id)) FrameShow(c, shown);
    }
    void EnableChild(uint32_t id, bool enabled) {
        if (const FrameId c = Child(id)) FrameEnable(c, enabled);
    }

    // Derives every button from five facts: screen shown, name selected, account restricted, free
    // slot left and character count. It keeps nothing, so it can be called after any change and
    // must be called after a change to one of them.
    void UpdateButtons() {
        const bool v = FrameIsShown(frame), n = name_[0] != 0, r = flags_ & UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED;
        const bool room = count_ < SlotCount();
        // The two create buttons are shown and hidden together, and the name decides which one is
        // enabled. With 2 characters in 2 slots there is no room and both go.
        ShowChild(UI_CHAR_SELECT_CREATE, !r && v && room);
        EnableChild(UI_CHAR_SELECT_CREATE, n);
        ShowChild(UI_CHAR_SELECT_CREATE_NO_CHAR, !r && v && room);
        EnableChild(UI_CHAR_SELECT_CREATE_NO_CHAR, !n);
        ShowChild(UI_CHAR_SELECT_PLAY, !r && v && n);
        EnableChild(UI_CHAR_SELECT_PLAY, n);
        ShowChild(UI_CHAR_SELECT_PLAY_NO_CHAR, !r && v && n);
        EnableChild(UI_CHAR_SELECT_PLAY_NO_CHAR, !n);
        ShowChild(UI_CHAR_SELECT_STATUS, !r && v && n);
        // Delete and rename do not depend on the account restriction, so they stay on offer on a
        // restricted account.
        ShowChild(UI_CHAR_SELECT_DELETE, v && count_ > 0 && n);
        ShowChild(UI_CHAR_SELECT_RENAME, v && count_ > 0 && n && !RenamesUsedUp());
        ShowChild(UI_CHAR_SELECT_EDIT_ACCT, v);
        ShowChild(UI_CHAR_SELECT_LOGOUT, v);
    }

    uint32_t StatusValue() {
        const FrameId status = Child(UI_CHAR_SELECT_STATUS);
        const int32_t sel = status ? CtlDropListGetSelection(status) : -1;
        // Turns the list position into the entry's value; with no list or no selection the value
        // is 1.
        return sel >= 0 ? CtlDropListGetItemValue(status, uint32_t(sel)) : kStatus[0].value;
    }

    // Tells the parent to enter the game with the selected character.
    void NotifyPlay() {
        // Looks the character up again by name, since the screen keeps just the name and not the
        // summary. The record lies on the stack and is valid only during the notice.
        GcCharacterSummary s;
        GcFindCharacter(name_, &s);
        UiCharPlayInfo info{};
        std::memcpy(info.characterId, s.key, 16);
        CopyName(info.name, 20, name_, 20);
        // Limits the copy to the 64 bytes that are passed on; bytes beyond a shorter record stay
        // zero from the initialisation.
        info.dataSize = std::min<uint32_t>(s.dataSize, 64);
        std::memcpy(info.data, s.data, info.dataSize);
        info.status = StatusValue();
        FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_PLAY, reinterpret_cast<uintptr_t>(&info), 0);
    }

    // Does nothing without a selected name. The screen is hidden here and comes back through the
    // dialog's notices in OnChildNotify.
    void OpenDialog(FrameId (*create)(FrameId, const char16_t*)) {
        if (!name_[0]) return;
        create(frame, name_);
        FrameShow(frame, false);
    }

    void CreatePressed() {
        int32_t index = -1;
        SendSelector(UI_CH_SELECTOR_MSG_GET_INDEX, reinterpret_cast<uintptr_t>(&index));
        // The selector's present index counts; slotIndex_, the last one known, is used when the
        // selector reports none.
        const uint32_t slot = index < 0 ? slotIndex_ : uint32_t(index);
        const FrameId f = frame;
        FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_CREATE, slot, 0);
        // Creation starts with no character selected, so the old name must not be kept by the next
        // Refill.
        if (!Gone(f)) name_[0] = 0;
    }

    void StartDelete(const char16_t* name) {
        FrameShow(frame, false);
        // The name is kept for the answer: OnDeleted compares the server's name with it and
        // removes that card.
        CopyName(deleting_, 20, name, 20);
        // Set before the request goes out, because a result that finds it clear is ignored.
        deletePending_ = true;
        // The server carries a delete out once it has it: the screen waits
        // for the result and offers no cancel.
        DlgNetWait(frame, 0, UI_CHAR_SELECT_DELETE_WAIT);
        GcDeleteCharacter(deleting_);
    }

    void OnDeleted(const FrameAppMsgRecord* m);
    void OnPlayed(const FrameAppMsgRecord* m);

    void RefreshAccount() {
        // Removes whichever of the two is there, so that exactly one is made anew below.
        for (uint32_t id : {UI_CHAR_SELECT_TITLE, UI_CHAR_SELECT_ACCT_RESTRICT})
            if (const FrameId c = Child(id)) FrameDestroy(c);
        if (GcGetContentMask(0)) {
            CreateTitle();
            flags_ &= ~uint32_t(UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED);
        } else {
            CreateAccountRestriction();
        }
        FrameApplyForm(frame, kForm);
        const FrameId f = frame;
        // Slots are added, never taken away: with 3 cards and 5 slots two free cards follow at the
        // end, without a full Refill, so order and selection stay.
        for (uint32_t have = uint32_t(cards_.size()), want = SlotCount(); have < want; ++have) {
            // On false the screen is gone, so cards_ must not be touched.
            if (!AddCard(nullptr)) return;
            cards_.push_back(UiCharSlot{int32_t(have), {}});
        }
        if (Gone(f)) return;
        if (const FrameId rename = Child(UI_CHAR_SELECT_RENAME)) {
            const bool usedUp = RenamesUsedUp();
            FrameShow(rename, !usedUp);
            FrameFade(rename, usedUp ? 0.0f : 1.0f, usedUp ? 0.0f : 1.0f, 0, 4);
        }
        UpdateSlotCount();
        // Runs last, as it has the final say on which buttons show, the rename button included.
        UpdateButtons();
    }

    void OnOffer(const FrameAppMsgRecord* m) {
        // Zeroed first, so a short record is harmless to read: with 4 bytes the second word, the
        // offer value, stays 0.
        uint32_t rec[2] = {0, 0};
        if (m->data) std::memcpy(rec, m->data, std::min<uint32_t>(m->size, sizeof rec));
        offerValue_ = rec[1];
        offerShown_ = true;
        FrameId purchase = Child(UI_CHAR_SELECT_PURCHASE);
        // A second offer reuses the panel and just sends it the new value.
        if (!purchase) purchase = UiPurchasePanelCreate(frame, UI_CHAR_SELECT_PURCHASE, u"Purchase");
        FrameSendMessage(purchase, FRAME_MSG_FIRST_USER, offerValue_, 0);
        FrameApplyForm(frame, kForm);
    }

    // Moves between two panels. Code 6 from A fades it out and B in; code 7 from A sets the
    // counter and brings A back while the counter is not 0; code 8 from B leaves B.
    void OnPanels(const FrameNotifyRecord* n) {
        const FrameId a = Child(UI_CHAR_SELECT_PANEL_A), b = Child(UI_CHAR_SELECT_PANEL_B);
        if (n->childId == UI_CHAR_SELECT_PANEL_A && n->code == 6) {
            if (b) FrameFade(b, 0, 1, kPanelFade, kFadeFocus);
            if (a) FrameFade(a, 1, 0, kPanelFade, 0);
        } else if (n->childId == UI_CHAR_SELECT_PANEL_A && n->code == 7) {
            panelCounter_ = uint32_t(n->wparam);
            if (panelCounter_ && a) FrameFade(a, 0, 1, kPanelFade, 0);
        } else if (n->childId == UI_CHAR_SELECT_PANEL_B && n->code == 8) {
            // The test for a non-zero counter keeps it from wrapping. From 2 it falls to 1 and A
            // fades in again; from 1 it falls to 0 and A fades out too.
            if (n->wparam && panelCounter_) --panelCounter_;
            if (a) FrameFade(a, panelCounter_ ? 0.0f : 1.0f, panelCounter_ ? 1.0f : 0.0f, kPanelFade, 0);
            if (b) FrameFade(b, 1, 0, kPanelFade, 0);
        }
    }

    // count_ holds characters, without free slots; cards_ below holds both. slotIndex_ is the last
    // known carousel index, and flags_ the two restriction flags.
    uint32_t                count_ = 0, panelCounter_ = 0, flags_ = 0, offerValue_ = 0, slotIndex_ = 0,
                            sortMode_ = 0;
    // A pending flag lasts from just before its request until the matching result. While one is
    // set, a lost login link is not acted on here.
    bool                    offerShown_ = false, playPending_ = false, deletePending_ = false;
    char16_t                name_[64] = {};
    // The character a delete was sent for, kept apart from name_, which may change.
    char16_t                deleting_[20] = {};
    std::vector<UiCharSlot> cards_;  // the cards in carousel order
};

void CUiCharSelect::Play() {
    // A second press while a request is out does nothing.
    if (!name_[0] || playPending_) return;
    GcCharacterSummary s;
    GcFindCharacter(name_, &s);
    // An empty name in the result means that the character was not found.
    if (!s.name[0]) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: the selected character is not on the account's list; not played");
        return;
    }
    // Status 107 leads to the rename dialog; any other non-zero status shows its error box. In
    // both cases no play request is sent.
    if (s.value == kStatusRename) {
        OpenDialog(UiChRenameCreate);
        return;
    }
    if (s.value) {
        UiErrorShowCode(frame, UI_CHAR_SELECT_ERROR, s.value);
        return;
    }
    const char16_t* current = GcAccountCurrentCharacter();
    // The account is already on this character, so the parent is told at once and no request is
    // needed.
    if (current && SameName(current, name_)) {
        NotifyPlay();
        return;
    }
    FrameShow(frame, false);
    DlgNetWait(frame, 0, UI_CHAR_SELECT_PLAY_WAIT);  // likewise a play
    // Set before the broadcast and the request, so that a result always finds it and a listener
    // cannot start a second play.
    playPending_ = true;
    const FrameId f = frame;
    FrameBroadcast(UI_CHAR_SELECT_BROADCAST_PLAYING, 0, 0);
    if (Gone(f)) return;
    GcPlayCharacter(name_);
}

// The login server's link went down while the player chooses: nothing on
// this screen can work without it, so the screen goes back to the login
// with the error box of a lost connection (code 7). A link that ends while
// a play or delete request is out, or once the screen is hidden for the
// travel, is the request's own business.
void CUiCharSelect::OnLoginLink(const FrameAppMsgRecord* m) {
    // Starts as connected, so a record too short to hold the word does not throw the player out.
    uint32_t connected = 1;
    if (m->data && m->size >= 4) std::memcpy(&connected, m->data, 4);
    if (connected || playPending_ || deletePending_ || !FrameIsShown(frame)) return;
    LogMsgA(LOG_LEVEL_ERROR, "Ui: the login server's link was lost at character select; back to the login");
    UiSay("character select: the login server's link was lost; back to the login");
    // The parent may destroy this screen here. The error box that follows therefore has no parent
    // frame and uses no member.
    FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, 0);
    UiErrorShowCode(0, 0, kCodeConnectionLost);
}

// Result 0 enters the game, 1 just shows the screen again, and anything else also opens an error
// box.
void CUiCharSelect::OnPlayed(const FrameAppMsgRecord* m) {
    if (!playPending_) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: a play result with no play request of character select; ignored");
        return;
    }
    // Cleared before the outcome is looked at, so that the player can try again after a failure.
    playPending_ = false;
    // A record without its result word is no success: the error box says so.
    uint32_t result = UI_ERROR_TEXT_DEFAULT;
    if (m->data && m->size >= 4) std::memcpy(&result, m->data, 4);
    else LogMsgA(LOG_LEVEL_ERROR, "Ui: a play result of %u bytes has no result; shown as a failure", m->size);
    if (const FrameId w = Child(UI_CHAR_SELECT_PLAY_WAIT)) FrameDestroy(w);
    FrameShow(frame, true);
    if (result == 0) {
        if (name_[0]) NotifyPlay();
        return;
    }
    if (result == 1) return;
    UiErrorShow(frame, UI_CHAR_SELECT_ERROR, GC_APP_PLAY_CHARACTER, m->data, m->size);
}

void CUiCharSelect::OnDeleted(const FrameAppMsgRecord* m) {
    GcNameResult r{};
    // Copies no more than has arrived; the rest of r stays zero, so the sizes have to be tested
    // before result and name are relied on.
    if (m->data) std::memcpy(&r, m->data, std::min<uint32_t>(m->size, sizeof r));
    // A record without a result word leaves the request pending, as does a success that names
    // another character.
    if (!deletePending_ || m->size < 4) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: a delete result with no delete request of character select; ignored");
        return;
    }
    // A success names the character asked for; anything else would drop a
    // card the server did not delete.
    if (r.result == 0 && (m->size < sizeof r || !SameName(r.name, deleting_))) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: a delete result names another character than asked; ignored");
        return;
    }
    deletePending_ = false;
    if (const FrameId w = Child(UI_CHAR_SELECT_DELETE_WAIT)) FrameDestroy(w);
    FrameShow(frame, true);
    if (r.result == 1) return;
    if (r.result != 0) {
        UiErrorShow(frame, UI_CHAR_SELECT_ERROR, GC_APP_DELETE_CHARACTER, m->data, m->size);
        return;
    }
    // One unit more than a full name, for the terminator. The local copy is also what the notices
    // below point to.
    char16_t name[21];
    CopyName(name, 21, deleting_, 20);
    const FrameId f = frame;
    FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_DELETED, reinterpret_cast<uintptr_t>(name), 0);
    if (Gone(f)) return;
    SendSelector(UI_CH_SELECTOR_MSG_REMOVE, reinterpret_cast<uintptr_t>(name));
    if (Gone(f)) return;
    // Must happen before Refill, which would otherwise try to keep the deleted name selected.
    name_[0] = 0;
    flags_ &= ~uint32_t(UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED);
    UpdateButtons();
    FadeOutPanels();
    // Worked out while cards_ still has the old order and saved at once, because Refill reads the
    // saved order and then replaces cards_.
    const std::u16string order = UiCharSlotOrderAfterDelete(cards_.data(), uint32_t(cards_.size()), name);
    PrSetString(PR_STRING_SLOT_ORDER, order.c_str());
    // Refill counts anew, but the test for the last character comes before it.
    if (count_) --count_;
    if (count_ == 0) {
        SetName(nullptr, false);
        FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_CREATE, 0, 0);
        if (Gone(f)) return;
    }
    Refill(sortMode_);
}

void CUiCharSelect::OnAppMessage(uintptr_t w) {
    const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(w);
    if (!m) return;
    switch (m->code) {
        case GC_APP_ACCOUNT_REFRESH:
        case GC_APP_ACCESS_CHANGED: RefreshAccount(); return;
        case GC_APP_DELETE_CHARACTER: OnDeleted(m); return;
        case GC_APP_PLAY_CHARACTER: OnPlayed(m); return;
        // A new character may belong anywhere in the order, so the cards are rebuilt and not just
        // appended.
        case GC_APP_CREATE_CHARACTER: Refill(sortMode_); return;
        case GC_APP_OFFER: OnOffer(m); return;
        case GC_APP_AUTH_CONNECTED: OnLoginLink(m); return;
        default: return;
    }
}

void CUiCharSelect::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    // System notices are dropped here, so the cases below see user codes only.
    if (!n || n->code < FRAME_NOTIFY_FIRST_USER) return;
    if (n->code == 6 && n->childId != 0) PlaySound(UI_CHAR_SELECT_SOUND_CLICK);
    // Taken before the switch, because several cases notify the parent and must then test whether
    // the screen still exists.
    const FrameId f = frame;
    switch (n->childId) {
        case UI_CHAR_SELECT_PLAY:
        case UI_CHAR_SELECT_PLAY_NO_CHAR:
            if (n->code == 6) Play();
            return;
        case UI_CHAR_SELECT_CREATE:
        case UI_CHAR_SELECT_CREATE_NO_CHAR:
            if (n->code == 6) CreatePressed();
            return;
        case UI_CHAR_SELECT_DELETE:
            if (n->code == 6) OpenDialog(UiChDeleteCreate);
            return;
        case UI_CHAR_SELECT_RENAME:
            if (n->code == 6) OpenDialog(UiChPaidRenameCreate);
            return;
        case UI_CHAR_SELECT_EDIT_ACCT:
            if (n->code == 6) FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT, 0, 0);
            return;
        case UI_CHAR_SELECT_LOGOUT:
            if (n->code == 6) FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, 0);
            return;
        case UI_CHAR_SELECT_ACCT_RESTRICT:
            // Code 11 comes from the hint handler added to this text.
            if (n->code == 11) FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, 0);
            return;
        case UI_CHAR_SELECT_PURCHASE:
            if (n->code != 6) return;
            // With the in-game store present the panel opens it with the
            // record the screen answers the offer broadcast with; without
            // one it stays a link to the web shop.
            if (UiGameHasStore()) {
                const uint32_t open[3] = {0, offerValue_, 0};
                FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_STORE, reinterpret_cast<uintptr_t>(open), 0);
            } else {
                UiOpenUrlById(kPurchaseLink);
            }
            return;
        case UI_CHAR_SELECT_SELECTOR: {
            if (n->code != UI_CH_SELECTOR_NOTIFY_SELECT || !n->wparam) return;
            // The record is copied out before SetName sends a message back to the selector.
            const auto r = *reinterpret_cast<const UiChSelectorNotifyRecord*>(n->wparam);
            SetName(r.name ? r.name : u"", true);
            if (Gone(f)) return;
            // Read as signed: 0xFFFFFFFF is -1 and becomes slot 0.
            slotIndex_ = int32_t(r.index) < 0 ? 0 : r.index;
            // The first part of a double click has the same effect as a single one; only then does
            // a character start to play, or a free slot lead to creation.
            if (!r.doubleClick) return;
            if (r.name && r.name[0]) Play();
            else CreatePressed();
            return;
        }
        case UI_CHAR_SELECT_SORT:
            if (n->code == CTL_DROPLIST_CHANGED && n->wparam < 3) {
                sortMode_ = uint32_t(n->wparam);
                // Saved before the rebuild, so the next screen starts with the same mode. Refill
                // keeps the selected name while the cards move.
                PrSetChoice(kPrChoiceSortOrder, int32_t(sortMode_));
                Refill(sortMode_);
            }
            return;
        case UI_CHAR_SELECT_DELETE_DIALOG:
            // The screen and the dialog take turns: code 2 hides the screen, code 3 or a cancel
            // shows it. After a confirmed delete it stays hidden until OnDeleted.
            if (n->code == 2) FrameShow(frame, false);
            else if (n->code == 3 || n->code == UI_CH_DIALOG_CANCELLED) FrameShow(frame, true);
            else if (n->code == UI_CH_DIALOG_DONE && n->wparam) StartDelete(reinterpret_cast<const char16_t*>(n->wparam));
            return;
        case UI_CHAR_SELECT_PAID_RENAME_DIALOG:
        case UI_CHAR_SELECT_RENAME_DIALOG:
            if (n->code == 2) FrameShow(frame, false);
            else if (n->code == 3 || n->code == UI_CH_DIALOG_CANCELLED) FrameShow(frame, true);
            else if (n->code == UI_CH_DIALOG_DONE && n->wparam) {
                // Copied by value, since the messages below run other code before the names are
                // last used.
                const auto names = *reinterpret_cast<const UiChRenameNames*>(n->wparam);
                FrameShow(frame, true);
                FadeOutPanels();
                // Without a notice, as the parent learns both names from the rename record that
                // follows.
                SetName(names.newName, false);
                UiPregameRename told{};
                std::memcpy(told.oldName, names.oldName, sizeof told.oldName);
                std::memcpy(told.newName, names.newName, sizeof told.newName);
                FrameNotifyParent(frame, UI_CHAR_SELECT_NOTIFY_RENAMED, reinterpret_cast<uintptr_t>(&told), 0);
                if (Gone(f)) return;
                // cards_ has to follow the new name, or the order saved after a later delete would
                // still list the old one. 40 bytes are the 20 units of a name.
                for (UiCharSlot& c : cards_)
                    if (SameName(c.summary.name, names.oldName)) std::memcpy(c.summary.name, names.newName, 40);
                UiChSelectorRenameRecord r{};
                std::memcpy(r.oldName, names.oldName, sizeof r.oldName);
                std::memcpy(r.newName, names.newName, sizeof r.newName);
                SendSelector(UI_CH_SELECTOR_MSG_RENAME, reinterpret_cast<uintptr_t>(&r));
            }
            return;
        case UI_CHAR_SELECT_PANEL_A:
        case UI_CHAR_SELECT_PANEL_B: OnPanels(n); return;
        default: return;
    }
}

ScreenState StateOf(FrameId screen) {
    // Preset, so a frame that does not answer gives flags 0, mode 0 and a null name.
    ScreenState s{0, 0, nullptr};
    FrameSendMessage(screen, kMsgState, reinterpret_cast<uintptr_t>(&s), 0);
    return s;
}

}  // namespace

uint32_t UiCharSortProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCharSort>::Proc(rec, wparam, lparam);
}

uint32_t UiCharSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCharSelect>::Proc(rec, wparam, lparam);
}

// Goes through a message, so it takes the same path and the same checks as the play button.
void UiCharSelectPlay(FrameId screen) { FrameSendMessage(screen, kMsgPlaySelected, 0, 0); }

uint32_t        UiCharSelectGetFlags(FrameId screen) { return StateOf(screen).flags; }
uint32_t        UiCharSelectGetSortMode(FrameId screen) { return StateOf(screen).sortMode; }
// Points into the live screen: copy the name to keep it past the next change of selection.
const char16_t* UiCharSelectGetName(FrameId screen) { return StateOf(screen).name; }
