// The meter skin and the regeneration arrows the progress skins share.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/UiCtlProgress.h"

namespace {

constexpr uint32_t kCells = 18, kCellSize = 16;
constexpr uint32_t kTextureFlags = 0x30, kTeamTextureFlags = 0x70;
constexpr float    kFadeSeconds = 0.2f;
constexpr uint8_t  kDimAlpha = 60;
constexpr uint32_t kLayerFill = 4, kLayerSecond = 5, kLayerBorder = 6, kLayerText = 8, kLayerHighlight = 9;
// Each mask is 1 shifted left by its layer's number: layer 4 gives 0x10, layer 9 gives 0x200.
constexpr uint32_t kMaskFill = 0x10, kMaskSecond = 0x20, kMaskBorder = 0x40, kMaskText = 0x100,
                   kMaskHighlight = 0x200;
constexpr uint32_t kTextColour = 0xFFF0F0F0u, kTextLayoutFlags = 21, kTextFontFlags = 16;
// These index different lists: kSecondCell the meter's colour table, kArrowCell the shared arrow
// list.
constexpr uint32_t kSecondCell = 7, kArrowCell = 8;
// The arrow cells a skin may ask for (0..9).
constexpr uint32_t kArrowCells = 10;

// ------------------------------------------------------------ the arrows
struct Arrows {
    // Created with the first reference and closed with the last.
    HFrameImageList list = nullptr;
    uint32_t        refs = 0;
} g_arrows;

// ------------------------------------------------------ the colour table
HFrameImageList g_meterList = nullptr;
// Indexed by the same cell numbers as g_meterList. Each entry holds a material handle of its own,
// which ReleaseMeterTable closes.
UiProgressColor g_meterColors[kCells];

// Returns null after logging when the image cannot be opened; otherwise the caller closes the
// handle.
HGrTexture OpenFile(uint32_t id, uint32_t flags) {
    char16_t name[4];
    FileNameFromId(id, name);
    HGrTexture t = GrTextureCreateFromFile(name, flags);
    if (!t) LogMsgA(LOG_LEVEL_ERROR, "Meter: image %u is missing; its cell stays empty", id);
    return t;
}

// Fills the cells in order: 0 to 8 from consecutive files, 9 from a file of its own, 10 to 17 from
// one image tinted for teams 0 to 7. A missing image still uses up its cell and gets coordinates,
// so the numbers after it do not shift.
void BuildMeterTable() {
    ASSERT(g_meterList == nullptr);
    g_meterList = FrameImageListCreate(0, 7, 18, kCellSize, kCellSize);
    for (uint32_t cell = 0; cell < kCells; ++cell) {
        const uint32_t got = FrameImageListAllocCell(g_meterList);
        // The list has to hand out cells in loop order, because the same number later picks the
        // entry in g_meterColors.
        ASSERT(got == cell);
        HGrTexture t = nullptr;
        if (cell < 9) {
            t = OpenFile(UI_METER_CELL_FILE_FIRST + cell, kTextureFlags);
        } else if (cell == 9) {
            t = OpenFile(UI_METER_CELL9_FILE, kTextureFlags);
        } else {
            // Team colours: one image tinted per team; team 0 takes team 7's tint.
            t = OpenFile(UI_METER_TEAM_FILE, kTeamTextureFlags);
            const uint32_t       team = cell - 10;
            // Cell 10 is team 0 and so gets the same tint as cell 17. When no tint is found the
            // image goes in unchanged.
            const ConstColorTint* tint = ConstColorGetTeamTint(team == 0 ? 7 : team);
            if (t && tint)
                GrTextureAdjustColors(t, tint->brightness, tint->contrast, tint->hue, tint->saturation, tint->value);
        }
        if (t) {
            FrameImageListBlit(g_meterList, cell, t, 0, 0, 0, 0);
            HandleClose(t);
        }
        FrameCellCoords coords{};
        UiProgressColor& c = g_meterColors[cell];
        c.material = FrameImageListGetCell(g_meterList, cell, &coords);
        c.u0 = coords.origin.x;
        c.v0 = coords.origin.y;
        c.u1 = coords.origin.x + coords.extent.x;
        c.v1 = coords.origin.y + coords.extent.y;
        c.cellWidth = c.cellHeight = kCellSize;
        c.start = UI_METER_EDGE_START;
        c.end = UI_METER_EDGE_END;
    }
}

void ReleaseMeterTable() {
    // Resetting each entry and the list pointer lets BuildMeterTable run again, which asserts that
    // no list exists.
    for (UiProgressColor& c : g_meterColors) {
        if (c.material) HandleClose(c.material);
        c = UiProgressColor{};
    }
    if (g_meterList) HandleClose(g_meterList);
    g_meterList = nullptr;
}

// ------------------------------------------------------------- the meter
struct Meter {
    explicit Meter(FrameId f) : frame(f) {}
    FrameId       frame;
    // Seconds left of the cross-fade from previousCell to cell; 0 when none runs.
    float         fadeLeft = 0;
    uint32_t      previousCell = UI_PROGRESS_CELL_PLAIN;
    // The old cell's fill during a fade, held with its own reference so that Advance can change
    // its alpha between paints.
    HandleRecord* fadeModel = nullptr;
    uint32_t      cell = UI_PROGRESS_CELL_PLAIN;
    // The second value, or -1 for none. 64 bits wide so that -1 stays apart from the unsigned
    // 32-bit values.
    int64_t       second = -1;
    // The sign gives the direction (positive points right), the size how many are asked for; 0
    // draws none.
    int32_t       arrows = 0;
    uint32_t      colorType = UI_PROGRESS_COLOR_NONE;
    uint32_t      team = UI_PROGRESS_TEAM_NONE;
    // Only grows, so the gap left for the text between the arrows does not jitter as the digits
    // change.
    float         widestText = 0;
    // Bit 0 is set by UI_METER_MSG_HIGHLIGHT, bit 1 by UI_METER_MSG_HIGHLIGHT2; together they
    // choose one of three border images.
    uint32_t      highlight = 0;
    UiProgressKeptFill fill;  // the textured fill, rewritten in place for a new value
};

// For messages of a live frame, where an empty slot is an error; Find is the lookup that may fail.
Meter* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<Meter*>(*rec->userData);
}
Meter* Find(FrameId frame);

uint8_t FadeAlpha(float left) {
    // The smooth step's input is the part of the fade already done: 0 with 0.2 s left, 0.75 with
    // 0.05 s left, 1 at the end. The old fill's alpha falls as that step rises.
    return uint8_t(std::lround((1 - UiProgressSmoothStep(1 - left / kFadeSeconds)) * 255));
}

void ReleaseFade(Meter* m) {
    if (m->fadeModel) HandleClose(m->fadeModel);
    m->fadeModel = nullptr;
}

// Picks the cell from colour type and team and starts a fade from the old one. There is no fade
// from or to the plain fill, which has no textured cell, nor on a dim meter, where Paint gives the
// models it makes one fixed alpha.
void UpdateCell(Meter* m) {
    const uint32_t cell = UiProgressMeterCell(m->colorType, m->team);
    m->previousCell = m->cell;
    m->cell = cell;
    if (m->previousCell != UI_PROGRESS_CELL_PLAIN && cell != UI_PROGRESS_CELL_PLAIN &&
        !FrameTestStyle(m->frame, UI_METER_STYLE_DIM)) {
        m->fadeLeft = kFadeSeconds;
        FrameRegisterBroadcast(m->frame, FRAME_MSG_TIME_ADVANCED);
    } else {
        m->fadeLeft = 0;
    }
    FrameInvalidateLayers(m->frame, kMaskFill | kMaskSecond);
}

void Advance(Meter* m, float elapsed) {
    if (m->fadeLeft <= 0) return;
    m->fadeLeft = std::max(0.0f, m->fadeLeft - elapsed);
    if (m->fadeLeft > 0) {
        // There is no model before the first paint of the fade, or while the second value occupies
        // the layer; the time runs on regardless.
        if (m->fadeModel) GrModelSetAlpha(m->fadeModel, FadeAlpha(m->fadeLeft));
        return;
    }
    FrameUnregisterBroadcast(m->frame, FRAME_MSG_TIME_ADVANCED);
    // The repaint of the second layer is what releases the old fill's model, as fadeLeft is now 0.
    FrameInvalidateLayers(m->frame, kMaskFill | kMaskSecond);
}

// One fill of `cell` on `layer`; the model is returned with a reference
// when `out` is given.
void Fill(FrameId frame, uint32_t cell, float value, float maximum, const FrameRect& r, bool vertical,
          uint32_t layer, std::vector<HandleRecord*>& made, HandleRecord** out) {
    // A plain fill can consist of two models. Both go to `made`, but only the first is handed back
    // through `out`.
    if (cell == UI_PROGRESS_CELL_PLAIN) {
        HandleRecord* two[2] = {nullptr, nullptr};
        UiProgressPlainFill(frame, value, maximum, r, layer, two, vertical);
        for (HandleRecord* h : two)
            if (h) made.push_back(h);
        if (out) *out = two[0] ? HandleDuplicate(two[0]) : nullptr;
        return;
    }
    HandleRecord* model = nullptr;
    UiProgressTexturedFill(frame, g_meterColors[cell], value, maximum, r, layer, &model, vertical);
    if (!model) return;
    made.push_back(model);
    if (out) *out = HandleDuplicate(model);
}

void AddBorder(FrameId frame, const FrameRect& r, float l, float b, float rt, float t, uint32_t file,
               FrameImageSize size, uint32_t layer, std::vector<HandleRecord*>& made) {
    // Draws the border image around `r` enlarged by the four margins, so the border lies outside
    // the fill.
    char16_t name[4];
    FileNameFromId(file, name);
    HandleRecord* model = nullptr;
    FrameAddBorderImageThirds(frame, {r.left - l, r.bottom - b, r.right + rt, r.top + t}, name, size, 7, 0, layer,
                              &model);
    if (model) made.push_back(model);
}

// Repaints the layers named in the request's mask. Models made here are collected in `made` and
// closed at the end; the kept fill and the fade model outlive the call, the one held in `fill`,
// the other by a duplicated handle.
void Paint(Meter* m, const CtlProgressPaint& p) {
    const FrameId frame = m->frame;
    const float*  c = p.content.client;
    ASSERT(c[0] <= c[2] && c[1] <= c[3]);
    const FrameRect real{c[0], c[1], c[2], c[3]};
    const bool      vertical = (c[2] - c[0]) < (c[3] - c[1]);
    // A bar taller than wide is filled as if lying on its side: x takes the old y and y the
    // negated x. A client area of (0, 0, 10, 100) becomes (0, -10, 100, 0), 100 long and 10 high.
    // Borders, text and arrows use the real rectangle.
    const FrameRect r = vertical ? FrameRect{c[1], -c[2], c[3], -c[0]} : real;
    const float     v = float(p.value), max = float(p.maximum);
    const uint32_t  layers = p.content.layers;
    std::vector<HandleRecord*> made;

    const bool dim = FrameTestStyle(frame, UI_METER_STYLE_DIM) != 0;
    if (layers & kMaskFill) {
        if (m->cell == UI_PROGRESS_CELL_PLAIN) {
            // The plain fill is built anew for each paint, so a textured fill kept from an earlier
            // cell has to go first.
            UiProgressKeptFillRelease(m->fill);
            Fill(frame, m->cell, v, max, r, vertical, kLayerFill, made, nullptr);
        } else if (HandleRecord* kept = UiProgressKeptFillPaint(frame, m->fill, g_meterColors[m->cell], v, max, r,
                                                                kLayerFill, vertical)) {
            // The kept model is not in `made`, so the loop at the end does not dim it; its alpha
            // is set here, back to 255 as well.
            GrModelSetAlpha(kept, dim ? kDimAlpha : 255);
        }
    }
    if (layers & kMaskSecond) {
        // Dropped before either branch, so a fade that has ended or given way to the second value
        // leaves no model behind.
        ReleaseFade(m);
        // The second value has precedence over a fade on this layer. At or above the maximum it is
        // not drawn.
        if (m->second >= 0 && float(m->second) < max) {
            Fill(frame, kSecondCell, float(m->second), max, r, vertical, kLayerSecond, made, nullptr);
        } else if (m->fadeLeft > 0) {
            Fill(frame, m->previousCell, v, max, r, vertical, kLayerSecond, made, &m->fadeModel);
            if (m->fadeModel) GrModelSetAlpha(m->fadeModel, FadeAlpha(m->fadeLeft));
        }
    }
    if (layers & kMaskBorder) {
        if (FrameTestStyle(frame, UI_METER_STYLE_WIDE_BORDER))
            AddBorder(frame, real, 7, 2, 7, 2, UI_METER_BORDER_WIDE_FILE, {32, 32}, kLayerBorder, made);
        else
            AddBorder(frame, real, 2, 2, 2, 2, UI_METER_BORDER_FILE, {16, 16}, kLayerBorder, made);
    }
    if (layers & kMaskText) {
        const float font = FrameGetFontHeight(frame);
        const bool  always = FrameTestStyle(frame, UI_METER_STYLE_TEXT_ALWAYS) != 0;
        bool        drawn = false;
        // Unless the style forces it, text appears only on a horizontal bar whose height is at
        // least 0.85 of the font height: a font of 20 needs about 17.
        if (p.text && (always || (!vertical && 0.85f * font <= real.top - real.bottom))) {
            FrameRect t{real.left, real.bottom + 1, real.right, real.top + 1};
            // Room for text longer than the bar; widening both sides equally keeps the rectangle's
            // middle in place.
            if (always) t.left -= 5000, t.right += 5000;
            FrameTextResults res{};
            FrameAddText(frame, p.text, uint32_t(-1), t, kTextLayoutFlags, 0, kTextFontFlags, kTextColour, &res,
                         nullptr, kLayerText);
            m->widestText = std::max(m->widestText, res.bounds.right - res.bounds.left);
            drawn = true;
        }
        // The arrows share the text layer because their spacing depends on the text's width;
        // without text the spacing is 0.
        if (m->arrows != 0 && UiProgressArrows() && font > 0)
            UiProgressDrawArrows(frame, kArrowCell, real, m->arrows, font, drawn ? m->widestText : 0, kLayerText,
                                 &made);
    }
    if ((layers & kMaskHighlight) && (m->highlight & 3)) {
        const uint32_t file = (m->highlight & 3) == 3 ? UI_METER_HIGHLIGHT_BOTH_FILE
                              : (m->highlight & 2) ? UI_METER_HIGHLIGHT1_FILE
                                                   : UI_METER_HIGHLIGHT0_FILE;
        AddBorder(frame, real, 2, 2, 2, 2, file, {16, 16}, kLayerHighlight, made);
    }
    // The dimming comes last and covers fills, borders and arrows alike. Closing gives up only
    // this function's handles; the fade model survives through its duplicate.
    for (HandleRecord* h : made) {
        if (dim) GrModelSetAlpha(h, kDimAlpha);
        HandleClose(h);
    }
}

// A new value or maximum: the kept textured fill takes it in place, and the
// second layer is painted again only when it shows something (the second
// value's fill or a fade, which follow the value). `values` is what the
// engine bar sent with the redraw (asked for when it sent none). Returns the
// layers that still need painting.
uint32_t InPlace(Meter* m, uint32_t mask, const CtlProgressValues* values) {
    // The plain fill has no kept model to rewrite, so the whole mask is painted.
    if (m->cell == UI_PROGRESS_CELL_PLAIN) return mask;
    CtlProgressValues asked{0, 0};
    if (!values) {
        FrameSendMessage(m->frame, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&asked.value));
        FrameSendMessage(m->frame, CTL_PROGRESS_MSG_GET_MAXIMUM, 0, reinterpret_cast<uintptr_t>(&asked.maximum));
        values = &asked;
    }
    // When the kept fill cannot take the value, the mask stays as it was and Paint builds the
    // fill.
    if (!UiProgressKeptFillSetValue(m->fill, float(values->value), float(values->maximum))) return mask;
    mask &= ~kMaskFill;
    // A leftover fade model keeps the layer in the mask too, since only a paint of that layer
    // releases it before the frame goes.
    if (m->second < 0 && m->fadeLeft <= 0 && !m->fadeModel) mask &= ~kMaskSecond;
    return mask;
}

void SetFlag(Meter* m, uint32_t bit, bool on) {
    const uint32_t next = on ? (m->highlight | bit) : (m->highlight & ~bit);
    if (next == m->highlight) return;
    m->highlight = next;
    FrameInvalidateLayers(m->frame, kMaskHighlight);
}

// The meters that exist now, in order of creation. The list does not own them: a meter is added at
// create and must be erased before it is deleted, or Find would read freed memory.
std::vector<Meter*>& Live() {
    static std::vector<Meter*> v;
    return v;
}
Meter* Find(FrameId frame) {
    for (Meter* m : Live())
        if (m->frame == frame) return m;
    return nullptr;
}

}  // namespace

// Each call needs one UiProgressArrowsRelease; only the first creates the list.
void UiProgressArrowsAcquire() {
    if (g_arrows.refs++ == 0) {
        char16_t name[4];
        FileNameFromId(UI_PROGRESS_ARROWS_FILE, name);
        g_arrows.list = FrameImageListCreateNamed(17, 7, 18, 10, 16, 32, 16, name, kArrowCells);
    }
}

void UiProgressArrowsRelease() {
    ASSERT(g_arrows.refs > 0);
    if (--g_arrows.refs == 0) {
        if (g_arrows.list) HandleClose(g_arrows.list);
        g_arrows.list = nullptr;
    }
}

// Null while nobody holds a reference, so callers check it before drawing.
HFrameImageList UiProgressArrows() { return g_arrows.list; }

// Draws arrows `h` high, centred vertically in `rect`, their width following the cell's
// proportions. A rectangle from 0 to 30 with `h` 20 puts the bottom at 5. Models are added to
// `models` when it is given, and the caller then closes them.
void UiProgressDrawArrows(FrameId frame, uint32_t cell, const FrameRect& rect, int32_t count, float h,
                          float spacing, uint32_t layer, std::vector<HandleRecord*>* models) {
    ASSERT(cell < 10 && count != 0 && h > 0 && spacing >= 0);
    if (!g_arrows.list) return;
    const FrameSize size = FrameImageListGetCellSize(g_arrows.list);
    const float     w = size.width / size.height * h;
    float           lefts[64];
    // `lefts` holds 64 positions, and that limit is passed along; `n` is the number to draw, which
    // need not equal the count asked for.
    const uint32_t  n = UiProgressArrowLefts(rect.left, rect.right, count, w, spacing, lefts, 64);
    const float     bottom = (rect.bottom + rect.top - h) / 2;
    for (uint32_t i = 0; i < n; ++i) {
        // A right-pointing arrow is the stored (left-pointing) one mirrored.
        const FrameRect r = count > 0 ? FrameRect{lefts[i] + w, bottom, lefts[i], bottom + h}
                                      : FrameRect{lefts[i], bottom, lefts[i] + w, bottom + h};
        HandleRecord* model = nullptr;
        FrameAddImageListCell(frame, r, g_arrows.list, cell, layer, models ? &model : nullptr);
        if (models && model) models->push_back(model);
    }
}

// Returns false and leaves `out` untouched when the frame has no meter.
bool UiMeterGetState(FrameId frame, UiMeterState* out) {
    const Meter* m = Find(frame);
    if (!m) return false;
    *out = {m->cell, m->previousCell, m->fadeLeft, m->fadeModel, m->widestText};
    return true;
}

uint32_t UiCtlMeterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlProgressProc; break;
    // The colour table is shared by all meters: built before the first one and released after the
    // last.
    case FRAME_MSG_PROC_FIRST_USE:
        BuildMeterTable();
        UiProgressArrowsAcquire();
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        ReleaseMeterTable();
        UiProgressArrowsRelease();
        break;
    case FRAME_MSG_CREATE: {
        // The slot owns the meter from here until FRAME_MSG_DESTROY.
        ASSERT(*rec->userData == 0);
        Meter* m = new Meter(rec->frame);
        *rec->userData = reinterpret_cast<uintptr_t>(m);
        Live().push_back(m);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            Meter* m = Get(rec);
            ReleaseFade(m);
            UiProgressKeptFillRelease(m->fill);
            Live().erase(std::find(Live().begin(), Live().end(), m));
            delete m;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float*      in = reinterpret_cast<float*>(wparam);
        // The inset of 2 on each side matches the margin by which Paint draws the normal border
        // outside the client area.
        const float d = FrameTestStyle(rec->frame, UI_METER_STYLE_WIDE_BORDER) ? 0.0f : 2.0f;
        std::fill(in, in + 4, d);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        // Takes all the width offered and one text line's height plus 2.
        q->answer[1] = FrameGetFontHeight(rec->frame) + 2;
        return 0;
    }
    case FRAME_MSG_TIME_ADVANCED:
        Advance(Get(rec), reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;  // the engine bar moves its value too
    case CTL_PROGRESS_MSG_PAINT: Paint(Get(rec), *reinterpret_cast<const CtlProgressPaint*>(wparam)); return 0;
    case CTL_PROGRESS_MSG_SET_VALUE:
        // The engine bar answers a new value with a redraw, which rewrites
        // the kept fill.
        UiProgressKeptFillPrefetch(Get(rec)->fill);
        break;
    case UI_METER_MSG_REDRAW: {
        // Bit 1 asks for both fill layers, bit 0 for the fill alone, and bit 1 wins when both are
        // set.
        uint32_t mask = (wparam & 2) ? (kMaskFill | kMaskSecond) : (wparam & 1) ? kMaskFill : 0;
        if (mask & kMaskFill) mask = InPlace(Get(rec), mask, reinterpret_cast<const CtlProgressValues*>(lparam));
        // The bits from 2 up are moved to bit 8 and cut down to the text layer. A wParam of 6
        // gives 0x30 and 0x100; a wParam of 8 gives 0x200, which the limit turns into 0x1FF and
        // the mask into 0x100. This comes after InPlace, so the text is repainted even when the
        // fill needed no paint.
        mask |= std::min<uint32_t>(uint32_t((wparam >> 2) << 8), 0x1FF) & ~0xFFu;
        if (mask) FrameInvalidateLayers(rec->frame, mask);
        return 0;
    }
    case UI_METER_MSG_HIGHLIGHT: SetFlag(Get(rec), 1, wparam != 0); return 0;
    case UI_METER_MSG_HIGHLIGHT2: SetFlag(Get(rec), 2, wparam != 0); return 0;
    case UI_METER_MSG_SECOND_VALUE: {
        Meter*        m = Get(rec);
        // 0xFFFFFFFF means no second value; 0 is a real one.
        const int64_t s = uint32_t(wparam) == 0xFFFFFFFFu ? -1 : int64_t(uint32_t(wparam));
        if (s != m->second) {
            m->second = s;
            FrameInvalidateLayers(rec->frame, kMaskSecond);
        }
        return 0;
    }
    case UI_METER_MSG_ARROWS: {
        Meter*        m = Get(rec);
        // The cast brings back the sign: 0xFFFFFFFE is -2, two arrows pointing left.
        const int32_t n = int32_t(uint32_t(wparam));
        if (n != m->arrows) {
            m->arrows = n;
            FrameInvalidateLayers(rec->frame, 0x100);
        }
        return 0;
    }
    case UI_METER_MSG_COLOR_TYPE: {
        Meter* m = Get(rec);
        ASSERT(wparam < UI_PROGRESS_COLOR_TYPES);
        // An unchanged type must not reach UpdateCell, which would make previousCell the current
        // cell and restart the fade.
        if (uint32_t(wparam) != m->colorType) {
            m->colorType = uint32_t(wparam);
            UpdateCell(m);
        }
        return 0;
    }
    case UI_METER_MSG_TEAM: {
        Meter* m = Get(rec);
        ASSERT(wparam < UI_PROGRESS_TEAMS);
        if (uint32_t(wparam) != m->team) {
            m->team = uint32_t(wparam);
            UpdateCell(m);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
