// The costume visibility selector (see InvEquipVisibility.h).
#include "Ui/Game/Inventory/InvEquipVisibility.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTip.h"

namespace {

// Shows one two-bit field of the controlled character's visibility word as a drop menu and turns a
// choice into a change request. The option table serves both directions: from word to mode for
// display, and from mode to bits for sending. A choice does not alter the selector itself; the
// request goes to the character client, and the change broadcast then updates the stored mode and
// the button's arrow. The menu button and its entries share one frame procedure, which holds the
// image lists for all selectors.
constexpr const char* kSource = "InvVisibilityStatus";
constexpr uint32_t kAll = 0xFFFFFFFFu, kMenuStyle = 0x280;

// One row per part, as {mode, bits}. kAll and 0 are cut down by the part's mask, so for part 1
// (mask 0xC) the row stands for 0xC, 0x4, 0x8 and 0. Each row covers all four values of its two
// bits, so a lookup in it finds a match for any word.
constexpr InvVisOption kOptions[INV_VIS_PART_COUNT][4] = {
    {{0, kAll}, {2, 0x1}, {5, 0x2}, {6, 0}},
    {{0, kAll}, {2, 0x4}, {4, 0x8}, {3, 0}},
    {{1, kAll}, {2, 0x10}, {4, 0x20}, {3, 0}},
    {{1, kAll}, {2, 0x40}, {4, 0x80}, {3, 0}},
};
// Indexed by mode. The eighth entry serves INV_VIS_MODE_NONE and, through InvVisModeText, any
// larger number.
constexpr uint32_t kModeText[8] = {812, 89054, 813, 816, 814, 815, 817, TEXT_ID_NONE};
// Modes can share an icon (4 and 5 both use icon 2), so the icon alone does not tell which mode is
// shown.
constexpr uint32_t kModeIcon[8] = {0, 0, 1, 3, 2, 2, 3, INV_VIS_ICON_NONE};
constexpr uint32_t kPartTitle[INV_VIS_PART_COUNT] = {810, 811, 89052, 89053};

// The entry procedure's shared image lists: mode icons, the two-cell face
// list and the one-cell highlight.
// The controlled character's visibility word; 0 (everything hidden) before
// the character client exists.
uint32_t Visibility() { return PropGetSlot(CHARCLI_SLOT) ? CharCliGetEquipVisibility() : 0; }

// Null until the first frame using EntryProc appears; the paint code tests each list and draws
// nothing for a missing one.
HFrameImageList s_icons = nullptr, s_faces = nullptr, s_highlight = nullptr;
HFrameImageList Named(uint32_t file, uint32_t format, int32_t op, uint32_t arg, uint32_t cell, uint32_t w, uint32_t h,
                      uint32_t cells) {
    char16_t name[4];
    FileNameFromId(file, name);
    return FrameImageListCreateNamed(format, op, arg, cell, cell, w, h, name, cells);
}

// The button and entries of the drop menu: each is a drop button whose
// arrow value is the mode it shows.
uint32_t EntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: UiCtlDropMenuSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        // The lists are made once for the procedure, not per frame, and live until its last frame
        // is gone.
        ASSERT(!s_icons && !s_faces && !s_highlight);
        s_icons = Named(INV_VIS_FILE_ICONS, 17, 7, 0x12, 24, 128, 64, 8);
        s_faces = Named(INV_VIS_FILE_TWO_CELLS, 17, 7, 0x12, 24, 64, 32, 2);
        s_highlight = Named(INV_VIS_FILE_ONE_CELL, 21, 14, 0x100000, 32, 32, 32, 1);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (HFrameImageList* h : {&s_icons, &s_faces, &s_highlight})
            if (*h) {
                // The pointer has to be cleared after closing, or the assert above would fire when
                // the procedure comes into use again.
                HandleClose(*h);
                *h = nullptr;
            }
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) q->answer[0] = 24, q->answer[1] = 24;
        return 0;
    }
    case FRAME_MSG_PAINT_LAYER: {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (!p || !rec->frame) break;
        const FrameRect r{p->left, p->bottom, p->right, p->top};
        // The paint layer number names the button part to draw; the drop menu maps it to the layer
        // that the cell is added to.
        const uint32_t part = p->layer;
        const int32_t layer = int32_t(UiCtlDropMenuPartLayer(part));
        if ((part == UI_DROPBTN_PART_FACE_OPEN || part == UI_DROPBTN_PART_FACE) && s_faces) {
            FrameAddImageListCell(rec->frame, r, s_faces, part == UI_DROPBTN_PART_FACE_OPEN ? 1 : 0, layer, nullptr);
        } else if (part == UI_DROPBTN_PART_HIGHLIGHT && s_highlight) {
            FrameAddImageListCell(rec->frame, r, s_highlight, 0, layer, nullptr);
        } else if ((part == UI_DROPBTN_PART_ARROW_OPEN || part == UI_DROPBTN_PART_ARROW) && s_icons) {
            // Each icon owns two neighbouring cells, closed then open. Mode 3 gives icon 3, which
            // is cell 6 while closed and cell 7 while open.
            const uint32_t icon = InvVisModeIcon(UiCtlDropMenuButtonGetArrow(rec->frame));
            if (icon != INV_VIS_ICON_NONE)
                FrameAddImageListCell(rec->frame, r, s_icons, icon * 2 + (part == UI_DROPBTN_PART_ARROW_OPEN ? 1 : 0),
                                      layer, nullptr);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// The menu button's tooltip: the part's title with the current mode's text.
class CVisTip : public CUiTipProvider {
public:
    explicit CVisTip(uint32_t part) : part_(part) {}
    const uint16_t* GetText() override {
        // Worked out from the current word on each call, so the tip does not depend on the
        // selector having handled the broadcast first.
        const uint32_t mode = InvVisCurrentMode(part_, Visibility());
        return TextEncodeIdArgs(InvVisPartTitle(part_), TEXT_PARAM_SEG1, TextEncodeId(InvVisModeText(mode)),
                                TEXT_PARAM_END);
    }
    uint32_t OnMessage(const FrameMsgRecord* rec, uintptr_t w, uintptr_t) override {
        if (rec->msg != INV_VIS_NOTE_CHANGED || !w) return 0;
        // Answers 1 only if the changed mask touches this part's bits; a change to another part
        // gives 0.
        return (reinterpret_cast<const uint32_t*>(w)[0] & InvVisPartMask(part_)) != 0;
    }
    void GetBroadcasts(Array<uint32_t>* ids) override { ArrayAppend(ids, 1)[0] = INV_VIS_NOTE_CHANGED; }

private:
    uint32_t part_;
};
// The head must stay the first member: MakeTip is handed a pointer to it and casts that back to
// the whole block to reach the part.
struct TipParam {
    UiTipProviderParam head;
    uint32_t           part;
};
CUiTipProvider* MakeTip(const UiTipProviderParam* block) {
    return new CVisTip(reinterpret_cast<const TipParam*>(block)->part);
}

class CInvVisibilityStatus : public CUiFrame {
public:
    // A part equal to INV_VIS_PART_COUNT marks a selector that was never set up; the handlers
    // below test for it.
    uint32_t part = INV_VIS_PART_COUNT, mode = INV_VIS_MODE_NONE;

    void OnCreate(uintptr_t value) override {
        // A bad value leaves the frame without a menu and without a broadcast registration, which
        // is why OnDestroy tests the part before unregistering.
        if (value >= INV_VIS_PART_COUNT) {
            LogMsgA(LOG_LEVEL_ERROR, "%s: part %u does not exist; the selector stays empty", kSource, uint32_t(value));
            return;
        }
        part = uint32_t(value);
        mode = InvVisCurrentMode(part, Visibility());
        const UiCtlDropMenuCreate create{EntryProc, mode};
        const FrameId menu = FrameCreate(frame, kMenuStyle, 0, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&create),
                                         nullptr);
        FrameRegisterBroadcast(frame, INV_VIS_NOTE_CHANGED);
        FrameId button = 0;
        if (menu) FrameSendMessage(menu, UI_DROPMENU_GET_BUTTON, reinterpret_cast<uintptr_t>(&button), 0);
        if (button) {
            const TipParam tip{{MakeTip}, part};
            FrameSetTooltip(button, 0, UiTipProviderProc, &tip, sizeof tip);
        }
    }
    void OnDestroy() override {
        if (part < INV_VIS_PART_COUNT) FrameUnregisterBroadcast(frame, INV_VIS_NOTE_CHANGED);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != 0 || part >= INV_VIS_PART_COUNT) return;
        // The menu asks for its entries here. The mode is given both as the entry's key and as its
        // arrow value, since the choice below is read back as a mode.
        if (n->code == UI_DROPMENU_FILL) {
            uint32_t count = 0;
            const InvVisOption* o = InvVisOptions(part, &count);
            for (uint32_t i = 0; i < count; ++i) {
                const UiCtlDropMenuAddRec add{o[i].mode, nullptr,
                                              {EntryProc, o[i].mode, TextEncodeId(InvVisModeText(o[i].mode))}};
                FrameSendMessage(n->frame, UI_DROPMENU_ADD, reinterpret_cast<uintptr_t>(&add), 0);
            }
        } else if (n->code == UI_DROPMENU_CHOSEN) {
            const uint32_t k = uint32_t(n->wparam);
            // Picking the mode already shown sends no request.
            if (k == mode) return;
            uint32_t count = 0;
            const InvVisOption* o = InvVisOptions(part, &count);
            for (uint32_t i = 0; i < count; ++i)
                if (o[i].mode == k) {
                    // The character client's request takes the mask first.
                    const uint32_t mask = InvVisPartMask(part);
                    // For part 2, mode 4 sends mask 0x30 with bits 0x20, and mode 1 sends kAll cut
                    // down to 0x30. The mode field stays as it is until the broadcast reports the
                    // new word.
                    CharCliSendEquipVisibility(mask, o[i].bits & mask);
                    return;
                }
            LogMsgA(LOG_LEVEL_ERROR, "%s: mode %u is no option of part %u; nothing sent", kSource, k, part);
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        const FrameId menu = FrameGetChild(frame, 0);
        if (!q || !q->answer || !menu) return;
        const FrameSize s = FrameMeasure(menu, {q->availWidth, q->availHeight});
        q->answer[0] = s.width, q->answer[1] = s.height;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        if (rec->msg != INV_VIS_NOTE_CHANGED || !w || part >= INV_VIS_PART_COUNT) return false;
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        // The new word comes with the broadcast, so the client is not asked again. A changed mask
        // of 0x4 concerns part 1 alone.
        if (words[0] & InvVisPartMask(part)) {
            mode = InvVisCurrentMode(part, words[1]);
            if (const FrameId menu = FrameGetChild(frame, 0)) FrameSendMessage(menu, UI_DROPMENU_SET_ARROW, mode, 0);
        }
        *result = 0;
        return true;
    }
};

}  // namespace

uint32_t InvVisPartMask(uint32_t part) {
    ASSERT(part < INV_VIS_PART_COUNT);
    // Two bits per part, lowest part first: part 0 owns 0x3, part 1 0xC, part 2 0x30 and part 3
    // 0xC0.
    return 0x3u << (2 * part);
}

const InvVisOption* InvVisOptions(uint32_t part, uint32_t* count) {
    ASSERT(part < INV_VIS_PART_COUNT);
    *count = 4;
    return kOptions[part];
}

uint32_t InvVisCurrentMode(uint32_t part, uint32_t word) {
    const uint32_t mask = InvVisPartMask(part);
    // Both sides are masked, so bits of other parts cannot spoil the match. The word 0x1B gives
    // mode 0 for part 0, mode 4 for part 1 (0x8), mode 2 for part 2 (0x10) and mode 3 for part 3
    // (0).
    for (const InvVisOption& o : kOptions[part])
        if ((o.bits & mask) == (word & mask)) return o.mode;
    return INV_VIS_MODE_NONE;
}

uint32_t InvVisModeText(uint32_t mode) { return mode < 8 ? kModeText[mode] : kModeText[INV_VIS_MODE_NONE]; }
uint32_t InvVisModeIcon(uint32_t mode) { return mode < 8 ? kModeIcon[mode] : INV_VIS_ICON_NONE; }
uint32_t InvVisPartTitle(uint32_t part) {
    ASSERT(part < INV_VIS_PART_COUNT);
    return kPartTitle[part];
}

uint32_t InvVisibilityStatusProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvVisibilityStatus>::Proc(rec, wparam, lparam);
}

uint32_t InvVisibilityStatusMode(FrameId selector) {
    // Reads the arrow value from the button, so a frame id is enough; an invalid frame, a missing
    // menu or a missing button ends in INV_VIS_MODE_NONE.
    const FrameId menu = FrameIsValid(selector) ? FrameGetChild(selector, 0) : 0;
    if (!menu) return INV_VIS_MODE_NONE;
    const FrameId button = [menu] {
        FrameId b = 0;
        FrameSendMessage(menu, UI_DROPMENU_GET_BUTTON, reinterpret_cast<uintptr_t>(&b), 0);
        return b;
    }();
    return button ? UiCtlDropMenuButtonGetArrow(button) : INV_VIS_MODE_NONE;
}
