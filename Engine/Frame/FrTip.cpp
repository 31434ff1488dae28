// Frame state flags (one word per frame; every change is reported to the
// aspects that follow it), the show, enable and input-switch operations, and
// tooltips: per-frame tooltip content and the single tooltip frame shown for
// the frame under the pointer.
#include <cstdlib>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrContent.h"

using namespace IFrame;

namespace IFrame {

// The tooltip record: 32 bytes of fields, then the copy of the parameters.
struct CTooltip {
    uint32_t    style;
    FrameProc   proc;
    // Points into this record's own copy when size is non-zero; with size 0 it is the caller's
    // pointer as given, so whatever it points to must outlive its use.
    const void* params;
    uint32_t    size;
    uint32_t    anchors;
    uint32_t    align;
    float       dx, dy;
    uint32_t    room;  // bytes of parameter copy this record holds
    // the copy follows
    uint8_t* Copy() { return reinterpret_cast<uint8_t*>(this + 1); }
};

}  // namespace IFrame

namespace {

constexpr uint32_t kTooltipChildId = 0xFFFFFFFFu;
// The frame whose tooltip is current, 0 for none. It is set even when that frame has no tooltip,
// so one given to it later shows at once through Reshow.
FrameId g_tipOwner;

// One bit of the mask is enough: 0x20202 joins transparent (0x20000), disabled (0x200) and clipped
// (0x2). Hidden is not among them.
bool NotInteractive(uint32_t state) { return (state & FRAME_STATE_NOT_INTERACTIVE) != 0; }

CFrame* TooltipFrame() {
    CFrame* root = FrRootOrNull();
    if (!root) return nullptr;
    const FrameId id = FrameGetChild(root->messages.id, kTooltipChildId);
    return id ? FrameFromIdOrNull(id) : nullptr;
}

void HideTooltipFrame() {
    if (CFrame* t = TooltipFrame()) FrameDestroy(t->messages.id);
}

// Does nothing while the owner has no record or its record has no procedure, as after
// FrameClearTooltip.
void ShowTooltip() {
    CFrame* owner = FrameFromIdOrNull(g_tipOwner);
    if (!owner || !owner->tooltip || !owner->tooltip->proc) return;
    CTooltip* rec = owner->tooltip;
    const FrameId tip = FrameCreate(0, rec->style | FRAME_STYLE_POPUP, kTooltipChildId, rec->proc,
                                    reinterpret_cast<uintptr_t>(rec->params), nullptr);
    if (!FrameIsValid(tip)) return;
    // Clears the whole mouse mask of the tooltip frame.
    FrameSetMouseMask(tip, 0, 0xFFFFFFFFu);
    const FrameSize s = FrameGetPreferredSize(tip);
    if (!FrameIsValid(tip) || !FrameIsValid(g_tipOwner)) return;
    // Creating and measuring the tooltip may run handlers that replace the owner's record, so both
    // pointers are fetched again.
    owner = FrameFromId(g_tipOwner);
    rec = owner->tooltip;
    if (!rec) return;
    const float* b = owner->rect.outer;
    // Left wins over right and bottom over top; with neither bit the axis takes the middle. An
    // owner at {10, 20, 110, 50} with anchors 12 gives the point (110, 50).
    const float x = (rec->anchors & 0x2) ? b[0] : (rec->anchors & 0x4) ? b[2] : (b[0] + b[2]) / 2;
    const float y = (rec->anchors & 0x1) ? b[1] : (rec->anchors & 0x8) ? b[3] : (b[1] + b[3]) / 2;
    // Align 3 puts the tooltip's left bottom corner on the point. Align 12 with a 40 by 12 tooltip
    // at (110, 50) gives (70, 38).
    const float tx = (rec->align & 0x2) ? x : (rec->align & 0x4) ? x - s.width : x - s.width / 2;
    const float ty = (rec->align & 0x1) ? y : (rec->align & 0x8) ? y - s.height : y - s.height / 2;
    FrameSetPos(tip, {tx + rec->dx, ty + rec->dy});
}

void Reshow(FrameId frame) {
    if (frame != g_tipOwner) return;
    HideTooltipFrame();
    ShowTooltip();
}

// Carries over only the placement of the old record; style, procedure and parameters stay zero for
// the caller to fill. The caller also frees the old record.
CTooltip* NewRecord(uint32_t room, const CTooltip* old) {
    auto* r = static_cast<CTooltip*>(std::calloc(1, sizeof(CTooltip) + room));
    ASSERT(r != nullptr);
    r->room = room;
    if (old) {
        r->anchors = old->anchors;
        r->align = old->align;
        r->dx = old->dx;
        r->dy = old->dy;
    } else {
        r->anchors = 12;
        r->align = 3;
    }
    return r;
}

}  // namespace

namespace IFrame {

// Applies clear, then set, then toggle, so a bit in both set and clear ends up set. State 0x210
// with toggle 0x10 becomes 0x200, and the aspects get diff 0x10.
void FrStateChange(CFrame* f, uint32_t set, uint32_t clear, uint32_t toggle) {
    const uint32_t old = f->state;
    const uint32_t now = toggle ^ (set | (old & ~clear));
    const uint32_t diff = old ^ now;
    f->state = now;
    if (!diff) return;
    // Kept before the aspects run: one of them may destroy the frame, and only the id can then be
    // tested.
    const FrameId id = f->messages.id;
    FrCacheOnState(f, now, diff);
    FrameContentOnState(id, now, diff);
    if (!FrameIsValid(id)) return;
    FrKeyOnState(f, now, diff);
    if (!FrameIsValid(id)) return;
    FrMouseOnState(f, now, diff);
}

bool FrIsInteractiveInTree(const CFrame* f) {
    for (; f; f = f->relation.parent)
        if (NotInteractive(f->state)) return false;
    return true;
}

// The climb ends at a popup or overlay, so hidden frames above one don't count, but its own hidden
// bit does.
bool FrIsShownInTree(const CFrame* f) {
    for (; f; f = f->relation.parent) {
        if (f->state & FRAME_STATE_HIDDEN) return false;
        if (f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) return true;
    }
    return true;
}

void FrTipSetCurrent(FrameId owner) {
    if (owner == g_tipOwner) return;
    if (CFrame* t = TooltipFrame()) {
        // The pointer has moved onto the tooltip or a frame inside it: the tooltip stays and so
        // does its owner.
        if (owner && (owner == t->messages.id || FrameIsAncestorOf(t->messages.id, owner))) return;
    }
    HideTooltipFrame();
    // Must be set before ShowTooltip, which reads the owner from here.
    g_tipOwner = owner;
    if (owner) {
        ASSERT(FrameIsValid(owner));
        ShowTooltip();
    }
}

void FrTipOnDestroy(CFrame* f) {
    if (f->messages.id == g_tipOwner) {
        g_tipOwner = 0;
        // The tooltip goes before the record is freed, since its creation parameter may point into
        // that record.
        HideTooltipFrame();
    }
    std::free(f->tooltip);
    f->tooltip = nullptr;
}

// When the moved frame holds the owner, the tooltip is dropped rather than moved along. With the
// owner at 0, FrTipSetCurrent accepts the same frame again.
void FrTipOnMove(CFrame* f) {
    if (g_tipOwner && FrameIsValid(g_tipOwner) && FrameIsAncestorOf(f->messages.id, g_tipOwner)) {
        g_tipOwner = 0;
        HideTooltipFrame();
    }
}

}  // namespace IFrame

uint32_t FrameGetState(FrameId frame) { return FrameFromId(frame)->state; }

void FrameShow(FrameId frame, bool show) {
    CFrame* f = FrameFromId(frame);
    const bool hidden = (f->state & FRAME_STATE_HIDDEN) != 0;
    // Equal values mean a change is due: show while hidden, or hide while visible. Otherwise no
    // message is sent, and the toggle below relies on this.
    if (show != hidden) return;
    FrStateChange(f, 0, 0, FRAME_STATE_HIDDEN);
    if (FrameIsValid(frame)) FrDispatch(f, FRAME_MSG_VISIBILITY, show ? 1 : 0, 0);
}

void FrameEnable(FrameId frame, bool enable) {
    CFrame* f = FrameFromId(frame);
    const bool disabled = (f->state & FRAME_STATE_DISABLED) != 0;
    if (enable != disabled) return;
    FrStateChange(f, 0, 0, FRAME_STATE_DISABLED);
    if (FrameIsValid(frame)) FrDispatch(f, FRAME_MSG_ENABLED, enable ? 1 : 0, 0);
}

bool FrameIsVisible(FrameId frame) { return !(FrameFromId(frame)->state & FRAME_STATE_HIDDEN); }
bool FrameIsShown(FrameId frame) { return FrIsShownInTree(FrameFromId(frame)); }
bool FrameIsEnabled(FrameId frame) { return !(FrameFromId(frame)->state & FRAME_STATE_DISABLED); }
bool FrameIsEnabledInTree(FrameId frame) { return FrIsInteractiveInTree(FrameFromId(frame)); }
bool FrameHasFocus(FrameId frame) { return (FrameFromId(frame)->state & FRAME_STATE_FOCUSED) != 0; }
bool FrameIsMouseOver(FrameId frame) { return (FrameFromId(frame)->state & FRAME_STATE_HOVERED) != 0; }

void FrameSetInputExempt(FrameId frame, bool exempt) {
    CFrame* f = FrameFromId(frame);
    if (exempt) FrStateChange(f, FRAME_STATE_INPUT_SWITCH, 0, 0);
    else FrStateChange(f, 0, FRAME_STATE_INPUT_SWITCH, 0);
    // Runs even when the bit already had the wanted value.
    FrCacheInvalidateOrder();
}

void FrameSetOwnOpacity(FrameId frame, bool own) {
    CFrame* f = FrameFromId(frame);
    if (own) FrStateChange(f, FRAME_STATE_OWN_OPACITY, 0, 0);
    else FrStateChange(f, 0, FRAME_STATE_OWN_OPACITY, 0);
}

void FrameSetCacheNotice(FrameId frame, bool notice) {
    CFrame* f = FrameFromId(frame);
    // The bit is the inverse of the argument: wanting the notice clears it.
    if (notice) FrStateChange(f, 0, FRAME_STATE_NO_NOTICE, 0);
    else FrStateChange(f, FRAME_STATE_NO_NOTICE, 0, 0);
}

void FrameSetTooltip(FrameId frame, uint32_t style, FrameProc proc, const void* params, uint32_t size) {
    CFrame* f = FrameFromId(frame);
    ASSERT(proc != nullptr);
    ASSERT(size == 0 || params != nullptr);
    // A record is reused while its room suffices, so room never shrinks: 16 bytes after 64 stay in
    // the 64-byte record.
    if (!f->tooltip || f->tooltip->room < size) {
        CTooltip* r = NewRecord(size, f->tooltip);
        std::free(f->tooltip);
        f->tooltip = r;
    }
    CTooltip* r = f->tooltip;
    r->style = style;
    r->proc = proc;
    r->size = size;
    if (size) {
        std::memcpy(r->Copy(), params, size);
        r->params = r->Copy();
    } else {
        r->params = params;
    }
    Reshow(frame);
}

void FrameSetTooltipPlacement(FrameId frame, uint32_t anchors, uint32_t align, FramePoint offset) {
    CFrame* f = FrameFromId(frame);
    // A record made here has room 0 and no procedure, so nothing shows yet. A later
    // FrameSetTooltip with parameters replaces it but keeps this placement.
    if (!f->tooltip) f->tooltip = static_cast<CTooltip*>(std::calloc(1, sizeof(CTooltip)));
    ASSERT(f->tooltip != nullptr);
    f->tooltip->anchors = anchors;
    f->tooltip->align = align;
    f->tooltip->dx = offset.x;
    f->tooltip->dy = offset.y;
    Reshow(frame);
}

// Keeps the record with its placement and room for the next FrameSetTooltip. The owner stays
// current too, so that call shows the new tooltip at once.
void FrameClearTooltip(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    if (!f->tooltip) return;
    f->tooltip->style = 0;
    f->tooltip->proc = nullptr;
    f->tooltip->params = nullptr;
    f->tooltip->size = 0;
    if (frame == g_tipOwner) HideTooltipFrame();
}

// A record alone is not enough, as it may hold only a placement or have been cleared.
bool FrameHasTooltip(FrameId frame) {
    const CFrame* f = FrameFromId(frame);
    return f->tooltip && f->tooltip->proc;
}
