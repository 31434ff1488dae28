/*
 * Draws a grid of tinted swatches and tracks which one is picked. Creating a picker allocates an
 * image cell and a child swatch per colour; BuildColours then tints a copy of the template for
 * each swatch, blits it into that swatch's cell and hands over pointers to the shared and the
 * private image list. Painting a swatch reads those lists and also sets the scale to move towards,
 * while time broadcasts advance the current scale. A pick arrives as a child notification: the
 * picker unchecks the old swatch, stores the index and tells its parent.
 */
#include "Ui/Controls/GmCtlColorPick.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgFmt.h"
#include "Ui/Controls/UiCtlAnimSelection.h"

namespace {

constexpr uint32_t kFormat = IMG_FMT_DXT3;
constexpr int32_t  kOp = 7;
constexpr uint32_t kArg = 0x192;
constexpr float    kRest = 0.85f, kSmoothing = 0.075f;

// The picker image list all pickers share (cell 0 a swatch's resting frame,
// 2 its highlighted frame, 3 the white template).
HFrameImageList g_shared = nullptr;

// Hangs from the picker frame's user data from creation to destruction. A selected value of -1
// means none; other values are child indexes, because swatch i is created with child id i.
struct Picker {
    FrameId         frame;
    int32_t         selected = 0;
    uint32_t        count = 0;
    HFrameImageList list = nullptr;
    uint32_t        noColourFirst = 0, mode = 0, rows = 0;
};

// The two list members point at the variables that hold the handles, not at the lists: shared at
// g_shared, own at the list field inside the Picker. Painting therefore sees the handle as it is
// at that moment, null included.
struct Swatch {
    FrameId                frame;
    const HFrameImageList* shared = nullptr;
    // -1 until SET_CELL arrives; a negative cell keeps the tinted image from being drawn.
    int32_t                cell = -1;
    const HFrameImageList* own = nullptr;
    uint32_t               noColour = 0;
    float                  smoothing = kSmoothing;
    GmColorSwatchScale     scale{kRest, kRest, 0};
    bool                   highlighted = false;
};

// The handler test comes first, so another control's user data is never cast to a Picker.
Picker* PickerOf(FrameId f) { return FrameHasHandler(f, GmCtlColorPickProc) ? reinterpret_cast<Picker*>(FrameGetUserData(f)) : nullptr; }

// Payload of SET_LISTS. It lives on the stack of BuildColours, so the swatch copies the fields
// while it handles the message and keeps no pointer to the struct.
struct SwatchLists {
    const HFrameImageList* shared;
    uint32_t               ignored;
    const HFrameImageList* own;
    uint32_t               noColour;
};

// Fills the cells and moves the check mark, both at creation and on SET_COLOURS. The swatches must
// already exist and know their cells. A null colour array gives each swatch the colour word 0, and
// a select of -1 matches no index, so no swatch ends up checked.
void BuildColours(Picker* p, const uint32_t* colours, int32_t select) {
    HGrTexture templ = GrTextureCreateEmpty(ImgFormat(kFormat), ImgSize{32, 32}, 0, 0x20);
    if (g_shared) {
        FrameCellCoords coords{};
        if (Handle cell = FrameImageListGetCellCoords(g_shared, 3, &coords)) {
            // The origin times 32 is the corner of the source square: an origin of (3, 0) gives x
            // 96 to 128 and y 0 to 32.
            const uint32_t x = MathFloorToUnsigned(coords.origin.x * 32), y = MathFloorToUnsigned(coords.origin.y * 32);
            GrTextureBltRect(templ, ImgPoint{0, 0}, cell, ImgRect{x, y, x + 32, y + 32}, 0, 0);
            HandleClose(cell);
        }
    }
    // The old mark is cleared before the loop; if the same index is selected again, the loop sets
    // it anew.
    if (p->selected != -1)
        if (const FrameId old = FrameGetChild(p->frame, uint32_t(p->selected))) FrameSendMessage(old, CTL_BTN_SET_CHECKED, 0, 0);
    for (uint32_t i = 0; i < p->count; ++i) {
        const FrameId s = FrameGetChild(p->frame, i);
        if (!s) continue;
        // The colour adjustment changes a texture in place, so each swatch gets a fresh copy and
        // the template stays untinted for the next one.
        HGrTexture copy = GrTextureDuplicateHandle(templ);
        const ConstTint t = p->mode == GM_COLOR_PICK_MODE_DYE ? ConstColorGetDyeTint(colours ? colours[i] : 0)
                                                              : ConstItemColorGetTint(colours ? colours[i] : 0, 0x20000000u);
        GrTextureAdjustColors(copy, t.brightness, t.contrast, t.hue, t.saturation, t.value);
        // The target cell is read back from the swatch itself; a child that is no swatch fails the
        // call and the blit is skipped.
        GmColorSwatchState st{};
        if (p->list && GmCtlColorSwatchGet(s, &st))
            FrameImageListBlitRect(p->list, st.cell, 0, 0, copy, 0, 0, 32, 32, 0, 0);
        HandleClose(copy);
        // Addresses are passed, not handles. Only index 0 can carry the no-colour flag, which
        // leaves its frame drawn without the tinted image.
        const SwatchLists lists{&g_shared, 0, &p->list, i == 0 ? p->noColourFirst : 0};
        FrameSendMessage(s, GM_COLOR_SWATCH_MSG_SET_LISTS, reinterpret_cast<uintptr_t>(&lists), 0);
        if (int32_t(i) == select) FrameSendMessage(s, CTL_BTN_SET_CHECKED, 1, 0);
    }
    p->selected = select;
    HandleClose(templ);
}

// Lays the swatches out as squares, row by row, starting at y = h - e and stepping y down by one
// edge. The column count is rounded up: 11 swatches in 2 rows give (2 + 11 - 1) / 2 = 6 columns.
// With a client area of 120 x 40 the edge is min(20, 40) = 20, so indexes 0 to 5 sit at y = 20 and
// 6 to 10 at y = 0.
void Layout(const Picker* p, float w, float h) {
    // Zero rows would divide by zero below.
    if (w <= 0 || h <= 0 || p->rows == 0 || p->count == 0) return;
    const uint32_t columns = (p->rows + p->count - 1) / p->rows;
    const float    e = std::min(w / float(columns), h);
    uint32_t       i = 0;
    for (float y = h - e; i < p->count; y -= e)
        for (uint32_t c = 0; c < columns && i < p->count; ++c, ++i)
            FrameSetRect(FrameGetChild(p->frame, i), {float(c) * e, y}, {e, e});
}

// The swatch's chrome: the button beneath, no face or insets of its own.
uint32_t SwatchChromeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlBtnProc; break;
    // Answered here, so neither message travels on to CtlBtnProc beneath.
    case FRAME_MSG_PAINT_LAYER:
    case FRAME_MSG_INSETS_QUERY: return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Null for a frame of another class, while creation is still under way, and once destruction has
// begun; callers test for it.
Swatch* SwatchOf(FrameId f) {
    return FrameHasHandler(f, GmCtlColorSwatchProc) ? reinterpret_cast<Swatch*>(FrameGetUserData(f)) : nullptr;
}

// Besides drawing, this is where hover, focus and the checked state are read and turned into the
// target scale, so a state change has no effect on size until the next paint.
void PaintSwatch(Swatch* s, const FrameContentRecord* c) {
    const FrameId frame = s->frame;
    const bool    on = CtlGet72(frame) != 0 || CtlGet73(frame) != 0;
    const FrameId marker = FrameGetChild(frame, 0);
    uint32_t      cell;
    if (on) {
        if (marker) FrameEnable(marker, true);
        cell = 2;
        s->highlighted = true;
    } else {
        if (marker) FrameEnable(marker, false);
        s->highlighted = FrameIsMouseOver(frame) || FrameHasFocus(frame);
        cell = s->highlighted ? 2 : 0;
    }
    // The drawn rectangle keeps its centre while it scales: a client 40 wide at scale 0.85 is
    // drawn 34 wide, with 3 left free on either side.
    s->scale.target = s->highlighted ? 1.0f : kRest;
    FrameSetLayer(frame, s->highlighted ? 1 : 0);
    const float w = c->client[2] - c->client[0], h = c->client[3] - c->client[1];
    const float sw = w * s->scale.current, sh = h * s->scale.current;
    const float cx = (c->client[0] + c->client[2]) / 2, cy = (c->client[1] + c->client[3]) / 2;
    const FrameRect r{cx - sw / 2, cy - sh / 2, cx + sw / 2, cy + sh / 2};
    // Both the pointer and the handle behind it may be null: the first before SET_LISTS, the
    // second when the list could not be made or is already closed.
    if (s->shared && *s->shared) FrameAddImageListCell(frame, r, *s->shared, cell, 1, nullptr);
    if (s->own && *s->own && !s->noColour && s->cell >= 0) FrameAddImageListCell(frame, r, *s->own, uint32_t(s->cell), 0, nullptr);
}

}  // namespace

// k approximates exp(-x) as 1 / (1 + x + x²/2 + x³/6), which stays bounded for long steps. From
// rest at 0.85 towards 1 with smoothing 0.075 and dt 0.0375, x is 1 and k is 0.375; change and
// temp are both -0.15, so current becomes 1 - 0.3 * 0.375 = 0.8875 and velocity 1.5. A dt of 0
// changes nothing. The smoothing time must not be 0, since it divides.
void GmColorSwatchSmooth(GmColorSwatchScale* s, float smoothing, float dt) {
    const float omega = 2.0f / smoothing;
    const float x = omega * dt;
    const float k = 1.0f / (((x * 0.16666667f + 0.5f) * x + 1.0f) * x + 1.0f);
    const float change = s->current - s->target;
    const float temp = (s->velocity + omega * change) * dt;
    s->current = s->target + (change + temp) * k;
    s->velocity = (s->velocity - omega * temp) * k;
}

uint32_t GmCtlColorSwatchProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->style |= CTL_BTN_RADIO | CTL_BTN_PRESS | CTL_BTN_NO_MARK;
        *info->baseProc = SwatchChromeProc;
        break;
    }
    default: break;
    }
    // The class query is dealt with above because it must work without a frame; from here on there
    // has to be one to look up.
    if (!frame) return FrameCallNext(rec, w, l);
    Swatch* s = SwatchOf(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        s = new Swatch{frame};
        // Zero until the swatch is complete: messages raised while the marker is being made then
        // find no Swatch and skip the parts that need one.
        FrameSetUserData(frame, 0);
        const FrameId marker = UiCtlAnimSelection(frame, 0, 0);
        if (marker) {
            FrameEnable(marker, false);
            FrameSetLayer(marker, 2);
            FrameSetMouseMask(marker, 0, 0xFFFFFFFFu);
        }
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(s));
        FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        return r;
    }
    case FRAME_MSG_DESTROY:
        // Cleared before the delete, so SwatchOf gives null to anything that asks while the button
        // beneath handles its own destruction.
        FrameSetUserData(frame, 0);
        delete s;
        break;
    case FRAME_MSG_PAINT:
        if (s && (reinterpret_cast<const FrameContentRecord*>(w)->layers & 1u))
            PaintSwatch(s, reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId marker = FrameGetChild(frame, 0)) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            FrameSetRect(marker, {0, 0}, {info->width, info->height});
        }
        break;
    case FRAME_MSG_TIME_ADVANCED:
        if (s) {
            const auto* t = reinterpret_cast<const FrameTimeRecord*>(w);
            // A missing time record counts as a step of 0. The repaint on each tick shows the new
            // scale and also lets PaintSwatch notice a changed hover or focus.
            GmColorSwatchSmooth(&s->scale, s->smoothing, t ? t->rawSeconds : 0.0f);
            FrameInvalidate(frame);
        }
        break;
    case GM_COLOR_SWATCH_MSG_SET_CELL:
        if (s) s->cell = int32_t(w);
        return 0;
    case GM_COLOR_SWATCH_MSG_SET_LISTS:
        if (s && w) {
            const auto* lists = reinterpret_cast<const SwatchLists*>(w);
            s->shared = lists->shared;
            s->own = lists->own;
            s->noColour = lists->noColour;
            FrameInvalidate(frame);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// On failure the output is left untouched. A swatch without a cell reports its -1 as 0xFFFFFFFF.
bool GmCtlColorSwatchGet(FrameId swatch, GmColorSwatchState* out) {
    const Swatch* s = SwatchOf(swatch);
    if (!s) return false;
    *out = {s->scale, uint32_t(s->cell), s->noColour, s->highlighted};
    return true;
}

uint32_t GmCtlColorPickProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT(g_shared == nullptr);
        char16_t name[4];
        FileNameFromId(GM_COLOR_PICK_FILE, name);
        g_shared = FrameImageListCreateNamed(kFormat, kOp, kArg, 32, 32, 128, 32, name, 4);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        if (g_shared) HandleClose(g_shared);
        g_shared = nullptr;
        break;
    default: break;
    }
    if (!frame) return FrameCallNext(rec, w, l);
    Picker* p = PickerOf(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* params = reinterpret_cast<const GmCtlColorPickParams*>(w);
        ASSERT(params && (params->colours || !params->count));
        p = new Picker{frame};
        // Stored before the children are made, so a message that reaches the picker during their
        // creation already finds its Picker.
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(p));
        p->mode = params->mode;
        p->noColourFirst = params->noColourFirst;
        p->count = params->count;
        p->rows = params->rows;
        p->list = FrameImageListCreate(kFormat, kOp, kArg, 32, 32);
        for (uint32_t i = 0; i < p->count; ++i) {
            const uint32_t cell = p->list ? FrameImageListAllocCell(p->list) : 0;
            // The button beneath reads a creation value as its label: the
            // swatch learns its cell right after.
            const FrameId swatch = FrameCreate(frame, 0, i, GmCtlColorSwatchProc, 0, nullptr);
            FrameSendMessage(swatch, GM_COLOR_SWATCH_MSG_SET_CELL, cell, 0);
        }
        // Comes last because it looks up the children and asks each for its cell.
        BuildColours(p, params->colours, params->selected);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        FrameSetUserData(frame, 0);
        if (p && p->list) HandleClose(p->list);
        delete p;
        return 0;
    default: break;
    }
    if (!p) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Other codes from the children end here and do not reach the picker's parent.
        if (n->code != 6) return 0;
        // Radio buttons of one picker: the one picked is the only one checked.
        if (p->selected >= 0 && uint32_t(p->selected) != n->childId)
            if (const FrameId old = FrameGetChild(frame, uint32_t(p->selected))) FrameSendMessage(old, CTL_BTN_SET_CHECKED, 0, 0);
        p->selected = int32_t(n->childId);
        // The index is stored first, so a parent that asks for the selection from its handler gets
        // the new one. The parent may also destroy the picker there, and so p is not touched
        // afterwards.
        FrameNotifyParent(frame, GM_COLOR_PICK_NOTIFY_CHOSEN, n->childId, 0);
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        Layout(p, info->width, info->height);
        return 0;
    }
    case GM_COLOR_PICK_MSG_GET_SELECTED: *reinterpret_cast<int32_t*>(w) = p->selected; return 0;
    case GM_COLOR_PICK_MSG_SELECT: {
        const uint32_t index = uint32_t(w);
        ASSERT(index < p->count);
        // Goes through the button as a pick would, which can run the parent's handler. If that
        // destroys the picker, p is gone, hence the validity test before the write.
        FrameSendMessage(FrameGetChild(frame, index), CTL_BTN_ACTIVATE, 0, 0);
        if (FrameIsValid(frame)) p->selected = int32_t(index);
        return 0;
    }
    case GM_COLOR_PICK_MSG_SET_COLOURS: {
        const auto* c = reinterpret_cast<const GmCtlColorPickColours*>(w);
        ASSERT(c != nullptr);
        BuildColours(p, c->colours, c->select);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

int32_t GmCtlColorPickGetSelected(FrameId frame) {
    const Picker* p = PickerOf(frame);
    return p ? p->selected : -1;
}
