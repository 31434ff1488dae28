// The profession button and the skill unlock page (see VnUnlock.h).
#include "Ui/Game/Vendor/VnUnlock.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/PlaceholderGmItemTypeUpgradeName.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnService.h"

// Drives a page that unlocks skills for reward points, two classes of icon button that carry a
// value, and price and layout helpers that work on whatever child ids a page passes in. A click on
// a profession button empties the list and sends a dialog answer; a skill offer note fills the
// list again. Selecting a row sets the price frame through VnUnlockConsider, after which Refresh
// shows or hides the unlock button. Unlock marks the page pending once its answer is sent, and a
// done or failed note clears the mark. State per frame lives in GmLive, while the image lists are
// shared by the buttons of a class.
const uint32_t kVnUnlockProfessions[VN_UNLOCK_SKILL_PROFESSIONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};

namespace {

constexpr const char* kSource = "VnUnlock";
constexpr uint32_t    kProfessionLast = 10;

// ---------------------------------------------------------------- icon buttons

HFrameImageList Named(uint32_t fileId, uint32_t format, int32_t op, uint32_t arg, uint32_t sheetW, uint32_t sheetH,
                      uint32_t cells) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(format, op, arg, VN_ICON_BUTTON_SIZE, VN_ICON_BUTTON_SIZE, sheetW, sheetH, name,
                                     cells);
}

// What distinguishes the two icon button classes: their pictures, their
// value's cell and tooltip.
struct IconClass {
    // A button holds the initial value until VN_ICON_MSG_SET arrives, and that value also answers
    // VN_ICON_MSG_GET when the frame has no state.
    uint32_t iconFile, iconCells, hoverFile, initial;
    uint32_t (*cell)(uint32_t value);  // kNoCell: nothing drawn
    void (*tooltip)(FrameId button, uint32_t value);
    // One set of lists serves every button of the class. They are opened at the first use of the
    // proc and closed when the last frame is gone; painting skips a list that is null.
    HFrameImageList icons = nullptr, checked = nullptr, hover = nullptr;
};
constexpr uint32_t kNoCell = ~0u;

// Made at FRAME_MSG_CREATE and handed to GmLive. The class pointer refers to one of the two static
// IconClass objects below, so it outlives the button.
struct IconButton {
    FrameId    frame = 0;
    IconClass* cls = nullptr;
    uint32_t   value = 0;
};

// Draws up to three pictures over the same rectangle: the icon, the checked mark and the hover
// picture. The last two do not depend on the cell, so a button whose value has no icon still shows
// them.
void PaintIcon(const IconButton* b, const FramePaintRecord* p) {
    if (p->layer != CTL_BTN_ELEMENT_FACE) return;
    const FrameRect r{p->left, p->bottom, p->right, p->top};
    // Icons come in pairs, and the cell function gives the first of the pair. Profession 5 gives
    // cell 4, and cell 5 is drawn when CtlGet73 is nonzero. kNoCell has to be tested before the
    // addition, since ~0u + 1 would wrap to cell 0.
    const uint32_t cell = b->cls->cell(b->value);
    if (b->cls->icons && cell != kNoCell)
        FrameAddImageListCell(b->frame, r, b->cls->icons, cell + (CtlGet73(b->frame) ? 1 : 0), 0, nullptr);
    if (b->cls->checked && CtlGet72(b->frame)) FrameAddImageListCell(b->frame, r, b->cls->checked, 0, 1, nullptr);
    if (b->cls->hover && FrameIsMouseOver(b->frame)) FrameAddImageListCell(b->frame, r, b->cls->hover, 0, 2, nullptr);
}

// The shared body of both button procs. Messages about the class itself are answered in the first
// switch, ahead of the frame test, because they need no button state; the second switch works on
// one button.
uint32_t IconButtonProc(IconClass& cls, FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        // A second first use without a release in between would overwrite open handles and leak
        // them.
        ASSERT_AT(!cls.icons && !cls.checked && !cls.hover, kSource, __LINE__);
        cls.icons = Named(cls.iconFile, 0, 7, 18, 256, 128, cls.iconCells);
        cls.checked = Named(VN_ICON_CHECKED_FILE, 17, 7, 18, 32, 32, 1);
        cls.hover = Named(cls.hoverFile, 21, 14, 0x100000, 32, 32, 1);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        // Setting the handles back to null lets the class be opened again later without tripping
        // the assertion at first use.
        for (HFrameImageList* h : {&cls.icons, &cls.checked, &cls.hover}) {
            if (*h) HandleClose(*h);
            *h = nullptr;
        }
        return 0;
    default: break;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    IconButton* b = GmLive<IconButton>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!b, kSource, __LINE__);
        GmLive<IconButton>::Add(new IconButton{rec->frame, &cls, cls.initial});
        FrameSetTooltipPlacement(rec->frame, 8, 1, {0, 0});
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (b) GmLive<IconButton>::Remove(b);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_INSETS_QUERY: return 0;
    case FRAME_MSG_SIZE_QUERY: VnIconButtonSize(w); return 0;
    // The hover picture depends on FrameIsMouseOver at paint time, so a hover change needs a
    // repaint. The message then still goes on to the next proc.
    case FRAME_MSG_HOVER: FrameInvalidate(rec->frame); break;
    case FRAME_MSG_PAINT_LAYER:
        // The layer is not passed on, so the picture comes from PaintIcon alone.
        if (b && w) PaintIcon(b, reinterpret_cast<const FramePaintRecord*>(w));
        return 0;
    case VN_ICON_MSG_GET: return b ? b->value : cls.initial;
    // Value, tooltip and picture change together here. A button that is never sent this message
    // gets no tooltip from its class.
    case VN_ICON_MSG_SET:
        if (!b) return 0;
        b->value = uint32_t(w);
        cls.tooltip(rec->frame, b->value);
        FrameInvalidate(rec->frame);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

void ProfessionTooltip(FrameId button, uint32_t profession) {
    VnProfessionCell(profession);  // asserts the profession
    // "No profession" (11) is named as profession 0.
    UiTipSetText(button, 0, TextEncodeId(ConstCharGetProfessionNameId(profession <= kProfessionLast ? profession : 0)));
}

// A type without a tooltip clears the old one, so a button that changes type cannot keep the text
// of its previous value.
void TypeTooltip(FrameId button, uint32_t type) {
    if (const TextWord* tip = VnUnlockTypeTooltip(type)) UiTipSetText(button, 0, tip);
    else FrameClearTooltip(button);
}

// The "not found" result of VnUnlockTypeCell is ~0u, the same value as kNoCell, so it can be
// passed through unchanged.
uint32_t TypeCellOrNone(uint32_t type) { return VnUnlockTypeCell(type); }

// The 22 cells are eleven pairs; the highest pair from VnProfessionCell starts at 20 and ends at
// 21.
IconClass s_professions{VN_PROFESSION_FILE, 22, VN_PROFESSION_HOVER_FILE, VN_PROFESSION_NONE, VnProfessionCell,
                        ProfessionTooltip};
IconClass s_types{VN_ITEM_TYPE_FILE, 24, VN_ITEM_TYPE_HOVER_FILE, VN_ITEM_TYPE_NONE, TypeCellOrNone, TypeTooltip};

// ---------------------------------------------------------------- skill unlock page

enum : uint32_t {
    kNoteStat = 0x10000066u,  // wParam the stat index
    kButtonStyle = 0x20100,
    kFirstRadioStyle = 0xC0100,
    kRadioStyle = 0x40100,
    kBorderedStyle = 0x1100,
    kBalanceStyle = 0x2100,
    kListStyle = 0x100,
    kListKind = 4,
    kInfoStyle = 0x100,
    kButtonWidth = 100,
};
constexpr float kSummaryMinRest = 250;  // the summary shows only above a list this tall
// The same array is used to subscribe and to unsubscribe, so a note added here is also dropped at
// destruction. It needs its own case in VnUnlockSkillProc as well.
const uint32_t kNotes[] = {ACCTCLI_NOTE_FEATURE, kNoteStat, VN_NOTE_REQUEST_FAILED, VN_NOTE_SKILL_OFFER,
                           VN_NOTE_REQUEST_DONE, VN_NOTE_ACCOUNT_SKILL};
constexpr uint32_t kSkillFlagElite = 0x4;
constexpr uint32_t kSkillFlagKeepsId = 0x400000;

// The pending flag is true from a sent unlock until its done or failed note, and keeps the unlock
// button hidden meanwhile.
struct UnlockSkill {
    FrameId frame = 0;
    bool    pending = false;
};

FrameId Child(const UnlockSkill* t, uint32_t id) { return FrameGetChild(t->frame, id); }

// The record starts zeroed, so a missing list reads as skill 0, which the callers treat as no
// selection.
GmSkListEntryRecord Selection(const UnlockSkill* t) {
    GmSkListEntryRecord sel{0, 0};
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST))
        FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&sel), 0);
    return sel;
}

// The price frame itself compares price and balance, so its kind and price must be set before this
// is asked. A missing frame counts as not affordable.
bool PriceAffordable(const UnlockSkill* t) {
    const FrameId price = Child(t, VN_UNLOCK_SKILL_CHILD_PRICE);
    return price && FrameSendMessage(price, VN_POINTS_MSG_CAN_AFFORD, 0, 0) == 1;
}

// The one place that decides whether the unlock button shows. Call it after any change to the
// selection, the pending flag, the price or the point balance. A row with bit 0 set in its value
// cannot be bought.
void Refresh(const UnlockSkill* t) {
    const GmSkListEntryRecord sel = Selection(t);
    const bool show = !t->pending && sel.skill && !(sel.value & 1) && PriceAffordable(t);
    if (const FrameId unlock = Child(t, VN_UNLOCK_CHILD_UNLOCK)) FrameShow(unlock, show);
}

void Consider(const UnlockSkill* t, uint32_t kind, uint32_t price) {
    VnUnlockConsider(t->frame, VN_UNLOCK_SKILL_CHILD_PRICE, kind, price);
}

// Consider must come before Refresh, because Refresh asks the price frame whether the new price
// can be paid.
void SelectionChanged(const UnlockSkill* t) {
    const GmSkListEntryRecord sel = Selection(t);
    if (!sel.skill || (sel.value & 1)) {
        Consider(t, VN_UNLOCK_KIND_NONE, 0);
    } else {
        // A skill without a definition counts as not elite and gets the ordinary price.
        const SkillDef* d = ConstSkillGet(sel.skill);
        const bool elite = d && (d->flags & kSkillFlagElite);
        Consider(t, elite ? VN_UNLOCK_KIND_ELITE : VN_UNLOCK_KIND_SKILL,
                 elite ? VN_UNLOCK_SKILL_PRICE_ELITE : VN_UNLOCK_SKILL_PRICE);
    }
    Refresh(t);
}

// Accepts 0 to 10 only; a caller holding 11 has to turn it into 0 first, as ProfessionClicked
// does.
void SetCaption(const UnlockSkill* t, uint32_t profession) {
    ASSERT_AT(profession <= kProfessionLast, kSource, __LINE__);
    const TextWord* caption = TextEncodeIdArgs(VN_UNLOCK_SKILL_TEXT_CAPTION, TEXT_PARAM_SEG1,
                                               TextEncodeId(ConstCharGetProfessionNameId(profession)), TEXT_PARAM_END);
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST))
        FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(caption), 0);
}

// The player's own profession, none (0) while the server has not named one.
uint32_t OwnProfession() {
    const uint32_t p = CharCliCharacterGetPrimaryProfession(CharCliGetControlledAgent());
    return p <= kProfessionLast ? p : 0;
}

void Build(UnlockSkill* t) {
    const FrameId f = t->frame;
    FrameCreate(f, kBorderedStyle, VN_UNLOCK_CHILD_SUMMARY, VnAccountFeaturesSummaryProc, 0, nullptr);
    VnUnlockButtons(f, VN_UNLOCK_SKILL_TEXT_UNLOCK);
    if (const FrameId list = FrameCreate(f, kListStyle, VN_UNLOCK_SKILL_CHILD_LIST, GmCtlSkListProc, 0, nullptr)) {
        FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, CharCliGetControlledAgent(), 0);
        FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, kListKind, 0);
    }
    FrameCreate(f, kBalanceStyle, VN_UNLOCK_SKILL_CHILD_BALANCE, VnRewardPointsProc, 0, nullptr);
    // The price starts disabled and is enabled by VnUnlockConsider once a skill that can be bought
    // is selected.
    if (const FrameId price = FrameCreate(f, kBorderedStyle, VN_UNLOCK_SKILL_CHILD_PRICE, VnRewardPointsProc, 0, nullptr))
        FrameEnable(price, false);
    if (const FrameId info = FrameCreate(f, kInfoStyle, VN_UNLOCK_SKILL_CHILD_INFO, CtlTextMlProc, 0, nullptr))
        CtlTextMlSetText(info, TextEncodeId(VN_UNLOCK_SKILL_TEXT_INFO));
    // Created from the last child down, so that the first created leads the
    // radio group.
    const uint32_t own = OwnProfession();
    // The unsigned countdown tests before it decrements, so it ends after index 0 without
    // wrapping. With the ten professions of the table, index 9 is created first, takes the first
    // radio style and receives profession 9; index 8 follows with profession 10.
    for (uint32_t i = VN_UNLOCK_SKILL_PROFESSIONS; i-- > 0;) {
        const uint32_t style = i == VN_UNLOCK_SKILL_PROFESSIONS - 1 ? kFirstRadioStyle : kRadioStyle;
        const FrameId b = FrameCreate(f, style, VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i, VnProfessionButtonProc,
                                      0, nullptr);
        if (b) FrameSendMessage(b, VN_ICON_MSG_SET, kVnUnlockProfessions[i], 0);
    }
    // The table holds no 0, so a player without a known profession starts with no button checked.
    // The search goes by value because the table order is not numeric at its end.
    for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSIONS; ++i)
        if (kVnUnlockProfessions[i] == own)
            if (const FrameId b = Child(t, VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i))
                FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
    Refresh(t);
    SetCaption(t, own);
}

// The old rows and price go before the request is sent, so skills of the previous profession
// cannot be bought while the new offer is awaited. If the answer cannot be sent, the list stays
// empty under the new caption.
void ProfessionClicked(UnlockSkill* t, FrameId button) {
    const uint32_t p = FrameSendMessage(button, VN_ICON_MSG_GET, 0, 0);
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST)) FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
    Consider(t, VN_UNLOCK_KIND_NONE, 0);
    Refresh(t);
    // The profession travels in bits 16 to 23 of the answer: profession 3 adds 0x30000 to
    // VN_UNLOCK_ANSWER.
    if (!CharCliSendDialogAnswer(VN_UNLOCK_ANSWER | (p & 0xFF) << 16))
        LogMsgA(LOG_LEVEL_NOTICE, "VnUnlockSkill: the offer of profession %u not asked for: the character cannot act",
                p);
    SetCaption(t, p <= kProfessionLast ? p : 0);
}

// The skill the account unlocked stands in the list as its variant, unless
// the skill keeps its own id there.
uint32_t ListedVariant(uint32_t skill) {
    const SkillDef* d = ConstSkillGet(skill);
    if (d && d->altSkill != CONST_SKILL_NONE && !(d->flags & kSkillFlagKeepsId)) return d->altSkill;
    return skill;
}

// The counterpart of ListedVariant: the same flag decides, the other way round, which id is sent.
// Take skill 100 with altSkill 200. Without the flag, 100 is listed as 200 and asked for as 100;
// with it, 100 is listed as 100 and asked for as 200. A skill with no definition or no variant
// keeps its id in both.
uint32_t AskedId(uint32_t skill) {
    const SkillDef* d = ConstSkillGet(skill);
    if (d && d->altSkill != CONST_SKILL_NONE && (d->flags & kSkillFlagKeepsId)) return d->altSkill;
    return skill;
}

// Both assertions rest on Refresh, which hides the button while a request is pending or nothing is
// selected.
void Unlock(UnlockSkill* t) {
    ASSERT_AT(!t->pending, kSource, __LINE__);
    const GmSkListEntryRecord sel = Selection(t);
    ASSERT_AT(sel.skill != 0, kSource, __LINE__);
    // A character that cannot act sends nothing, and the page stays usable.
    if (!CharCliSendDialogAnswer((AskedId(sel.skill) & 0xFFFF) + VN_UNLOCK_ANSWER)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnUnlockSkill: skill %u not unlocked: the character cannot act", sel.skill);
        return;
    }
    // Set only after the answer was sent. Only a done or failed note clears the flag, so setting
    // it for an unsent request would leave the button hidden.
    t->pending = true;
    Refresh(t);
}

// Gives a listed skill new flags by removing its row and adding it again. A skill the list does
// not hold, such as one of another profession, is left out rather than added.
void ReplaceRow(const UnlockSkill* t, uint32_t skill, uint32_t flags) {
    const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST);
    // Stays 0 when there is no list, so the return below also keeps the later sends from using a
    // null frame.
    uint32_t held = 0;
    if (list) FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, skill, reinterpret_cast<uintptr_t>(&held));
    if (!held) return;
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, skill, 0);
    const GmSkListEntryRecord row{skill, flags};
    FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&row), 0);
}

// {kind, first count, first list, second count, second list}; the lists
// belong to the broadcaster.
struct SkillOffer {
    // Must stay the first field: the page proc reads it as the first word of the note before
    // casting to this struct.
    uint32_t        kind;
    uint32_t        newCount;
    const uint32_t* newSkills;
    uint32_t        count;
    const uint32_t* skills;
};

// Replaces the whole list: first the rows flagged VN_UNLOCK_ROW_NEW, then the plain ones.
// SelectionChanged comes last, so price and button match the refilled list instead of the old
// selection.
void Offer(UnlockSkill* t, const SkillOffer* o) {
    const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST);
    if (!list) return;
    FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
    // A null array adds nothing, whatever its count says.
    const auto add = [&](uint32_t n, const uint32_t* skills, uint32_t flags) {
        for (uint32_t i = 0; skills && i < n; ++i) {
            const GmSkListEntryRecord row{skills[i], flags};
            FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&row), 0);
        }
    };
    add(o->newCount, o->newSkills, VN_UNLOCK_ROW_NEW);
    add(o->count, o->skills, 0);
    SelectionChanged(t);
}

// Each step cuts its share from r, and the list takes what is left, so it has to be placed last.
void Layout(const UnlockSkill* t, const FrameClientInfo* info) {
    if (!info || info->width <= 0 || info->height <= 0) return;
    FrameRect r{0, 0, info->width, info->height};
    VnUnlockLayoutFrame(t->frame, {VN_UNLOCK_SKILL_CHILD_INFO, VN_UNLOCK_SKILL_CHILD_BALANCE,
                                   VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION, VN_UNLOCK_SKILL_PROFESSIONS, 12,
                                   VN_UNLOCK_SKILL_CHILD_PRICE},
                        &r);
    // The summary is tried on a copy of the rectangle. If 258 units of height remain for the list,
    // the copy becomes the new r; if only 238 remain, the summary is disabled and the list gets
    // the full area. An empty summary is disabled without a trial.
    if (const FrameId summary = Child(t, VN_UNLOCK_CHILD_SUMMARY)) {
        bool keep = FrameSendMessage(summary, VN_SUMMARY_MSG_IS_EMPTY, 0, 0) == 0;
        if (keep) {
            FrameRect rest = r;
            FramePlace(summary, VN_PLACE_BOTTOM_ACROSS, &rest, nullptr);
            FrameRectTrim(VN_TRIM_BOTTOM, &rest, 2);
            keep = rest.top - rest.bottom >= kSummaryMinRest;
            if (keep) r = rest;
        }
        FrameEnable(summary, keep);
    }
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST)) FramePlace(list, VN_PLACE_FILL, &r, nullptr);
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

// Both buttons use the fixed VN_UNLOCK_CHILD ids that VnUnlockLayoutFrame looks up, so a page that
// calls this needs no ids of its own for them.
void VnUnlockButtons(FrameId page, uint32_t unlockTextId) {
    for (const auto& [id, text] : {std::pair<uint32_t, uint32_t>{VN_UNLOCK_CHILD_UNLOCK, unlockTextId},
                                   std::pair<uint32_t, uint32_t>{VN_UNLOCK_CHILD_CANCEL, VN_TEXT_EXIT}})
        if (const FrameId b = FrameCreate(page, kButtonStyle, id, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(b, TextEncodeId(text));
}

// Tells the summary and the price frame what is being considered; a page lacking either is fine.
// With VN_UNLOCK_KIND_NONE the price argument is ignored and the price frame is disabled.
void VnUnlockConsider(FrameId page, uint32_t priceId, uint32_t kind, uint32_t price) {
    if (const FrameId s = FrameGetChild(page, VN_UNLOCK_CHILD_SUMMARY))
        FrameSendMessage(s, VN_SUMMARY_MSG_SET_KIND, kind, 0);
    if (const FrameId p = FrameGetChild(page, priceId)) {
        FrameSendMessage(p, VN_POINTS_MSG_SET_KIND, kind, 0);
        if (kind != VN_UNLOCK_KIND_NONE) FrameSendMessage(p, VN_POINTS_MSG_SET_PRICE, price, 0);
        FrameEnable(p, kind != VN_UNLOCK_KIND_NONE);
    }
}

// Places the parts around a page's main area and leaves that area in r for the caller. Children
// that do not exist take no part, but the gap under the button row is cut even if there are no
// buttons.
void VnUnlockLayoutFrame(FrameId page, const VnUnlockFrameIds& ids, FrameRect* r) {
    if (const FrameId text = FrameGetChild(page, ids.info)) {
        FramePlace(text, VN_PLACE_TOP_EDGE, r, nullptr);
        FrameRectTrim(VN_TRIM_TOP, r, FrameGetFontHeight(text) / 2);
    }
    if (const FrameId balance = FrameGetChild(page, ids.balance)) {
        FramePlace(balance, VN_PLACE_TOP_RIGHT, r, nullptr);
        FrameRectTrim(VN_TRIM_TOP, r, 4);
    }
    // The buttons use up a copy, so r keeps its full width and loses height once for the whole
    // row. With a tallest button of 32 and a rowGap of 12, r is cut by 44 at the top.
    FrameRect row = *r;
    float tallest = 0;
    for (uint32_t i = 0; i < ids.buttonCount; ++i) {
        const FrameId b = FrameGetChild(page, ids.firstButton + i);
        if (!b) continue;
        FramePlaceRequest req{};
        FramePlace(b, VN_PLACE_ROW_LEFT, &row, &req);
        tallest = std::max(tallest, req.outHeight);
        FrameRectTrim(VN_TRIM_LEFT, &row, 4);
    }
    FrameRectTrim(VN_TRIM_TOP, r, tallest + ids.rowGap);
    // Again a copy, so that the two buttons share one strip. The cancel button is placed first and
    // so gets the corner, with the unlock button next in what remains.
    FrameRect bottom = *r;
    float taller = 0;
    for (uint32_t id : {uint32_t(VN_UNLOCK_CHILD_CANCEL), uint32_t(VN_UNLOCK_CHILD_UNLOCK)}) {
        const FrameId b = FrameGetChild(page, id);
        if (!b) continue;
        FramePlaceRequest req{0x4, kButtonWidth, 0, 0, 0, 0, 0};
        FramePlace(b, VN_PLACE_BOTTOM_RIGHT, &bottom, &req);
        taller = std::max(taller, req.outHeight);
    }
    FrameRectTrim(VN_TRIM_BOTTOM, r, taller);
    if (const FrameId price = FrameGetChild(page, ids.price)) {
        FramePlace(price, VN_PLACE_BOTTOM_RIGHT_TALL, r, nullptr);
        FrameRectTrim(VN_TRIM_BOTTOM, r, 5);
    }
}

// Gives the first cell of a profession's icon pair, hence even numbers only. The sheet does not
// follow the profession numbers: 5 is at cell 4 and 3 at cell 10. Both 0 and 11 share cell 20, and
// any other value asserts before falling back to it.
uint32_t VnProfessionCell(uint32_t profession) {
    switch (profession) {
    case 1: return 0;
    case 2: return 2;
    case 5: return 4;
    case 6: return 6;
    case 4: return 8;
    case 3: return 10;
    case 7: return 12;
    case 8: return 14;
    case 10: return 16;
    case 9: return 18;
    case 0:
    case 11: return 20;
    default: ASSERT_AT(false, kSource, __LINE__); return 20;
    }
}

uint32_t VnProfessionButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return IconButtonProc(s_professions, rec, w, l);
}

uint32_t VnUnlockTypeButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return IconButtonProc(s_types, rec, w, l);
}

uint32_t VnUnlockTypeCell(uint32_t type) {
    // The position in this table is the position of the icon pair in the sheet, so reordering it
    // changes the pictures. Type 15 stands at index 3 and gives cell 6.
    static const uint32_t kTypes[VN_UNLOCK_ITEM_TYPES] = {0, 27, 2, 15, 5, 26, 32, 35, 36, 40, 12, 22};
    for (uint32_t i = 0; i < VN_UNLOCK_ITEM_TYPES; ++i)
        if (kTypes[i] == type) return 2 * i;
    return ~0u;
}

// Builds the text from up to two upgrade names, each wrapped by one() and joined by two() if both
// exist. Null means no tooltip: the type is above 45 or neither name exists.
const TextWord* VnUnlockTypeTooltip(uint32_t type) {
    if (type > 45) return nullptr;
    const auto one = [](uint32_t name) {
        return TextEncodeIdArgs(VN_TEXT_UPGRADES_OF, TEXT_PARAM_SEG1, TextEncodeId(name), TEXT_PARAM_END);
    };
    const auto two = [](const TextWord* a, const TextWord* b) {
        return TextEncodeIdArgs(VN_TEXT_UPGRADES_BOTH, TEXT_PARAM_SEG1, a, TEXT_PARAM_SEG2, b, TEXT_PARAM_END);
    };
    // Types 40 and 12 use fixed names and return before the general lookup.
    if (type == 40) return one(39906);
    if (type == 12) return two(one(39659), one(39661));
    uint32_t a = GmItemTypeUpgradeNameId(type, 0x10000), b = GmItemTypeUpgradeNameId(type, 0x100000);
    // Type 0 shows its two names in the opposite order from the other types.
    if (type == 0) std::swap(a, b);
    const TextWord* first = a != VN_TEXT_NONE ? one(a) : nullptr;
    const TextWord* second = b != VN_TEXT_NONE ? one(b) : nullptr;
    if (first && second) return two(first, second);
    return first ? first : second;
}

// The page's proc. Apart from creation, each case copes with a frame that has no state, and the
// notes it subscribes to end here rather than going to the next proc.
uint32_t VnUnlockSkillProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    UnlockSkill* t = GmLive<UnlockSkill>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VendorRecord*>(w);
        ASSERT_AT(r && r->kind == VN_KIND_UNLOCK_SKILL, kSource, __LINE__);
        // The state is registered before Build, so a notice that a child sends while it is being
        // created already finds the page.
        t = GmLive<UnlockSkill>::Add(new UnlockSkill{rec->frame});
        Build(t);
        // Subscribing after Build means that notes arrive only once the children exist.
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
            // Unsubscribed before the state goes, so no note is delivered for a page that has
            // already been removed.
            GmSubscribe(rec->frame, kNotes, false);
            GmLive<UnlockSkill>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (t) Layout(t, reinterpret_cast<const FrameClientInfo*>(w));
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        if (n->childId == VN_UNLOCK_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(t->frame);
        else if (n->childId == VN_UNLOCK_CHILD_UNLOCK && n->code == FRAME_NOTIFY_FIRST_USER) Unlock(t);
        else if (n->childId == VN_UNLOCK_SKILL_CHILD_LIST && n->code == GM_SKLIST_NOTIFY_SELECTION)
            SelectionChanged(t);
        else if (n->childId >= VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION &&
                 n->childId < VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + VN_UNLOCK_SKILL_PROFESSIONS && n->code == 7)
            ProfessionClicked(t, n->frame);
        return 0;
    }
    case ACCTCLI_NOTE_FEATURE:
        // A feature change can make the summary empty or not, which Layout checks, so a new layout
        // is needed rather than a repaint.
        if (t) FrameInvalidateLayout(t->frame);
        return 0;
    case kNoteStat:
        // Here w is the stat index itself, not a pointer. Only the reward points can change
        // whether the price is affordable.
        if (t && w == VN_STAT_REWARD_POINTS) Refresh(t);
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        // The first word is the vendor kind and the second the error passed to VnShowError. The
        // pending test ignores failures that arrive when this page has no request open.
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_SKILL && t->pending) {
            t->pending = false;
            Refresh(t);
            VnShowError(t->frame, VN_UNLOCK_CHILD_ERROR, VN_KIND_UNLOCK_SKILL, Words(w)[1]);
        }
        return 0;
    case VN_NOTE_REQUEST_DONE:
        // Only ends the request and plays the sound; the row itself changes when
        // VN_NOTE_ACCOUNT_SKILL arrives.
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_SKILL && t->pending) {
            t->pending = false;
            Refresh(t);
            VnPlaySound(VN_SOUND_BUY_DONE);
        }
        return 0;
    case VN_NOTE_SKILL_OFFER:
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_SKILL) Offer(t, reinterpret_cast<const SkillOffer*>(w));
        return 0;
    case VN_NOTE_ACCOUNT_SKILL:
        // The note carries the account's skill id, which must be turned into the id the list uses
        // before its row can be found.
        if (t && w) ReplaceRow(t, ListedVariant(Words(w)[0]), VN_UNLOCK_ROW_NEW);
        return 0;
    case VN_MSG_RESET:
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
