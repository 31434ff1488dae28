// The profession button and the skill unlock page (see VnUnlock.h).
#include "Ui/Game/Vendor/VnUnlock.h"

#include <algorithm>
#include <initializer_list>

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
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnService.h"

const uint32_t kVnUnlockProfessions[VN_UNLOCK_SKILL_PROFESSIONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};

namespace {

constexpr const char* kSource = "VnUnlock";
constexpr uint32_t    kProfessionLast = 10;

// ---------------------------------------------------------------- profession button

HFrameImageList s_icons = nullptr, s_checked = nullptr, s_hover = nullptr;

HFrameImageList Named(uint32_t fileId, uint32_t format, int32_t op, uint32_t arg, uint32_t sheetW, uint32_t sheetH,
                      uint32_t cells) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(format, op, arg, VN_ICON_BUTTON_SIZE, VN_ICON_BUTTON_SIZE, sheetW, sheetH, name,
                                     cells);
}

struct ProfessionButton {
    FrameId  frame = 0;
    uint32_t profession = VN_PROFESSION_NONE;
};

void PaintButton(const ProfessionButton* b, const FramePaintRecord* p) {
    if (p->layer != CTL_BTN_ELEMENT_FACE) return;
    const FrameRect r{p->left, p->bottom, p->right, p->top};
    const uint32_t cell = VnProfessionCell(b->profession) + (CtlGet73(b->frame) ? 1 : 0);
    if (s_icons) FrameAddImageListCell(b->frame, r, s_icons, cell, 0, nullptr);
    if (s_checked && CtlGet72(b->frame)) FrameAddImageListCell(b->frame, r, s_checked, 0, 1, nullptr);
    if (s_hover && FrameIsMouseOver(b->frame)) FrameAddImageListCell(b->frame, r, s_hover, 0, 2, nullptr);
}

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
const uint32_t kNotes[] = {ACCTCLI_NOTE_FEATURE, kNoteStat, VN_NOTE_REQUEST_FAILED, VN_NOTE_SKILL_OFFER,
                           VN_NOTE_REQUEST_DONE, VN_NOTE_ACCOUNT_SKILL};
constexpr uint32_t kSkillFlagElite = 0x4;
constexpr uint32_t kSkillFlagKeepsId = 0x400000;

struct UnlockSkill {
    FrameId frame = 0;
    bool    pending = false;
};

FrameId Child(const UnlockSkill* t, uint32_t id) { return FrameGetChild(t->frame, id); }

GmSkListEntryRecord Selection(const UnlockSkill* t) {
    GmSkListEntryRecord sel{0, 0};
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST))
        FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&sel), 0);
    return sel;
}

bool PriceAffordable(const UnlockSkill* t) {
    const FrameId price = Child(t, VN_UNLOCK_SKILL_CHILD_PRICE);
    return price && FrameSendMessage(price, VN_POINTS_MSG_CAN_AFFORD, 0, 0) == 1;
}

void Refresh(const UnlockSkill* t) {
    const GmSkListEntryRecord sel = Selection(t);
    const bool show = !t->pending && sel.skill && !(sel.value & 1) && PriceAffordable(t);
    if (const FrameId unlock = Child(t, VN_UNLOCK_CHILD_UNLOCK)) FrameShow(unlock, show);
}

// Tells the summary and the price what is considered: kind 4 (nothing)
// disables the price.
void Consider(const UnlockSkill* t, uint32_t kind, uint32_t price) {
    if (const FrameId s = Child(t, VN_UNLOCK_CHILD_SUMMARY)) FrameSendMessage(s, VN_SUMMARY_MSG_SET_KIND, kind, 0);
    if (const FrameId p = Child(t, VN_UNLOCK_SKILL_CHILD_PRICE)) {
        FrameSendMessage(p, VN_POINTS_MSG_SET_KIND, kind, 0);
        if (kind != VN_UNLOCK_KIND_NONE) FrameSendMessage(p, VN_POINTS_MSG_SET_PRICE, price, 0);
        FrameEnable(p, kind != VN_UNLOCK_KIND_NONE);
    }
}

void SelectionChanged(const UnlockSkill* t) {
    const GmSkListEntryRecord sel = Selection(t);
    if (!sel.skill || (sel.value & 1)) {
        Consider(t, VN_UNLOCK_KIND_NONE, 0);
    } else {
        const SkillDef* d = ConstSkillGet(sel.skill);
        const bool elite = d && (d->flags & kSkillFlagElite);
        Consider(t, elite ? VN_UNLOCK_KIND_ELITE : VN_UNLOCK_KIND_SKILL,
                 elite ? VN_UNLOCK_SKILL_PRICE_ELITE : VN_UNLOCK_SKILL_PRICE);
    }
    Refresh(t);
}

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

FrameId Button(FrameId parent, uint32_t id, uint32_t textId) {
    const FrameId b = FrameCreate(parent, kButtonStyle, id, UiCtlBtnProc, 0, nullptr);
    if (b) CtlBtnSetText(b, TextEncodeId(textId));
    return b;
}

void Build(UnlockSkill* t) {
    const FrameId f = t->frame;
    FrameCreate(f, kBorderedStyle, VN_UNLOCK_CHILD_SUMMARY, VnAccountFeaturesSummaryProc, 0, nullptr);
    Button(f, VN_UNLOCK_CHILD_UNLOCK, VN_UNLOCK_SKILL_TEXT_UNLOCK);
    Button(f, VN_UNLOCK_CHILD_CANCEL, VN_TEXT_EXIT);
    if (const FrameId list = FrameCreate(f, kListStyle, VN_UNLOCK_SKILL_CHILD_LIST, GmCtlSkListProc, 0, nullptr)) {
        FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, CharCliGetControlledAgent(), 0);
        FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, kListKind, 0);
    }
    FrameCreate(f, kBalanceStyle, VN_UNLOCK_SKILL_CHILD_BALANCE, VnRewardPointsProc, 0, nullptr);
    if (const FrameId price = FrameCreate(f, kBorderedStyle, VN_UNLOCK_SKILL_CHILD_PRICE, VnRewardPointsProc, 0, nullptr))
        FrameEnable(price, false);
    if (const FrameId info = FrameCreate(f, kInfoStyle, VN_UNLOCK_SKILL_CHILD_INFO, CtlTextMlProc, 0, nullptr))
        CtlTextMlSetText(info, TextEncodeId(VN_UNLOCK_SKILL_TEXT_INFO));
    // Created from the last child down, so that the first created leads the
    // radio group.
    const uint32_t own = OwnProfession();
    for (uint32_t i = VN_UNLOCK_SKILL_PROFESSIONS; i-- > 0;) {
        const uint32_t style = i == VN_UNLOCK_SKILL_PROFESSIONS - 1 ? kFirstRadioStyle : kRadioStyle;
        const FrameId b = FrameCreate(f, style, VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i, VnProfessionButtonProc,
                                      0, nullptr);
        if (b) FrameSendMessage(b, VN_ICON_MSG_SET, kVnUnlockProfessions[i], 0);
    }
    for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSIONS; ++i)
        if (kVnUnlockProfessions[i] == own)
            if (const FrameId b = Child(t, VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i))
                FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
    Refresh(t);
    SetCaption(t, own);
}

void ProfessionClicked(UnlockSkill* t, FrameId button) {
    const uint32_t p = FrameSendMessage(button, VN_ICON_MSG_GET, 0, 0);
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST)) FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
    Consider(t, VN_UNLOCK_KIND_NONE, 0);
    Refresh(t);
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

uint32_t AskedId(uint32_t skill) {
    const SkillDef* d = ConstSkillGet(skill);
    if (d && d->altSkill != CONST_SKILL_NONE && (d->flags & kSkillFlagKeepsId)) return d->altSkill;
    return skill;
}

void Unlock(UnlockSkill* t) {
    ASSERT_AT(!t->pending, kSource, __LINE__);
    const GmSkListEntryRecord sel = Selection(t);
    ASSERT_AT(sel.skill != 0, kSource, __LINE__);
    // A character that cannot act sends nothing, and the page stays usable.
    if (!CharCliSendDialogAnswer((AskedId(sel.skill) & 0xFFFF) + VN_UNLOCK_ANSWER)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnUnlockSkill: skill %u not unlocked: the character cannot act", sel.skill);
        return;
    }
    t->pending = true;
    Refresh(t);
}

void ReplaceRow(const UnlockSkill* t, uint32_t skill, uint32_t flags) {
    const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST);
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
    uint32_t        kind;
    uint32_t        newCount;
    const uint32_t* newSkills;
    uint32_t        count;
    const uint32_t* skills;
};

void Offer(UnlockSkill* t, const SkillOffer* o) {
    const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST);
    if (!list) return;
    FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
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

// The placements of the page's layout.
enum : uint32_t {
    kPlaceTopEdge = 0x114,
    kPlaceTopRight = 0x118,
    kPlaceRowLeft = 0x94,
    kPlaceBottomRight = 0x89,
    kPlaceBottomRightTall = 0x109,
    kPlaceBottomAcross = 0x121,
    kPlaceFill = 0x60,
    kTrimBottom = 0x1,
    kTrimLeft = 0x4,
    kTrimRight = 0x8,
    kTrimTop = 0x10,
};

void Layout(const UnlockSkill* t, const FrameClientInfo* info) {
    if (!info || info->width <= 0 || info->height <= 0) return;
    FrameRect r{0, 0, info->width, info->height};
    if (const FrameId text = Child(t, VN_UNLOCK_SKILL_CHILD_INFO)) {
        FramePlace(text, kPlaceTopEdge, &r, nullptr);
        FrameRectTrim(kTrimTop, &r, FrameGetFontHeight(text) / 2);
    }
    if (const FrameId balance = Child(t, VN_UNLOCK_SKILL_CHILD_BALANCE)) {
        FramePlace(balance, kPlaceTopRight, &r, nullptr);
        FrameRectTrim(kTrimTop, &r, 4);
    }
    FrameRect row = r;
    float tallest = 0;
    for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSIONS; ++i) {
        const FrameId b = Child(t, VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i);
        if (!b) continue;
        FramePlaceRequest req{};
        FramePlace(b, kPlaceRowLeft, &row, &req);
        tallest = std::max(tallest, req.outHeight);
        FrameRectTrim(kTrimLeft, &row, 4);
    }
    FrameRectTrim(kTrimTop, &r, tallest + 12);
    FrameRect bottom = r;
    float taller = 0;
    for (uint32_t id : {uint32_t(VN_UNLOCK_CHILD_CANCEL), uint32_t(VN_UNLOCK_CHILD_UNLOCK)}) {
        const FrameId b = Child(t, id);
        if (!b) continue;
        FramePlaceRequest req{0x4, kButtonWidth, 0, 0, 0, 0, 0};
        FramePlace(b, kPlaceBottomRight, &bottom, &req);
        taller = std::max(taller, req.outHeight);
    }
    FrameRectTrim(kTrimBottom, &r, taller);
    if (const FrameId price = Child(t, VN_UNLOCK_SKILL_CHILD_PRICE)) {
        FramePlace(price, kPlaceBottomRightTall, &r, nullptr);
        FrameRectTrim(kTrimBottom, &r, 5);
    }
    if (const FrameId summary = Child(t, VN_UNLOCK_CHILD_SUMMARY)) {
        bool keep = FrameSendMessage(summary, VN_SUMMARY_MSG_IS_EMPTY, 0, 0) == 0;
        if (keep) {
            FrameRect rest = r;
            FramePlace(summary, kPlaceBottomAcross, &rest, nullptr);
            FrameRectTrim(kTrimBottom, &rest, 2);
            keep = rest.top - rest.bottom >= kSummaryMinRest;
            if (keep) r = rest;
        }
        FrameEnable(summary, keep);
    }
    if (const FrameId list = Child(t, VN_UNLOCK_SKILL_CHILD_LIST)) FramePlace(list, kPlaceFill, &r, nullptr);
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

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
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        ASSERT_AT(!s_icons && !s_checked && !s_hover, kSource, __LINE__);
        s_icons = Named(VN_PROFESSION_FILE, 0, 7, 18, 256, 128, 22);
        s_checked = Named(VN_PROFESSION_CHECKED_FILE, 17, 7, 18, 32, 32, 1);
        s_hover = Named(VN_PROFESSION_HOVER_FILE, 21, 14, 0x100000, 32, 32, 1);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (HFrameImageList* h : {&s_icons, &s_checked, &s_hover}) {
            if (*h) HandleClose(*h);
            *h = nullptr;
        }
        return 0;
    default: break;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    ProfessionButton* b = GmLive<ProfessionButton>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!b, kSource, __LINE__);
        GmLive<ProfessionButton>::Add(new ProfessionButton{rec->frame});
        FrameSetTooltipPlacement(rec->frame, 8, 1, {0, 0});
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (b) GmLive<ProfessionButton>::Remove(b);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_INSETS_QUERY: return 0;
    case FRAME_MSG_SIZE_QUERY: VnIconButtonSize(w); return 0;
    case FRAME_MSG_HOVER: FrameInvalidate(rec->frame); break;
    case FRAME_MSG_PAINT_LAYER:
        if (b && w) PaintButton(b, reinterpret_cast<const FramePaintRecord*>(w));
        return 0;
    case VN_ICON_MSG_GET: return b ? b->profession : VN_PROFESSION_NONE;
    case VN_ICON_MSG_SET:
        if (!b) return 0;
        VnProfessionCell(uint32_t(w));  // asserts the profession
        b->profession = uint32_t(w);
        // "No profession" (11) is named as profession 0.
        UiTipSetText(rec->frame, 0,
                     TextEncodeId(ConstCharGetProfessionNameId(b->profession <= kProfessionLast ? b->profession : 0)));
        FrameInvalidate(rec->frame);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t VnUnlockSkillProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    UnlockSkill* t = GmLive<UnlockSkill>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VendorRecord*>(w);
        ASSERT_AT(r && r->kind == VN_KIND_UNLOCK_SKILL, kSource, __LINE__);
        t = GmLive<UnlockSkill>::Add(new UnlockSkill{rec->frame});
        Build(t);
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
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
        if (t) FrameInvalidateLayout(t->frame);
        return 0;
    case kNoteStat:
        if (t && w == VN_STAT_REWARD_POINTS) Refresh(t);
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        if (t && w && Words(w)[0] == VN_KIND_UNLOCK_SKILL && t->pending) {
            t->pending = false;
            Refresh(t);
            VnShowError(t->frame, VN_UNLOCK_CHILD_ERROR, VN_KIND_UNLOCK_SKILL, Words(w)[1]);
        }
        return 0;
    case VN_NOTE_REQUEST_DONE:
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
        if (t && w) ReplaceRow(t, ListedVariant(Words(w)[0]), VN_UNLOCK_ROW_NEW);
        return 0;
    case VN_MSG_RESET:
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
