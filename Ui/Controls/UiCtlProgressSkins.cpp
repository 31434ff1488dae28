// The progress bar, mission progress and recharge bar skins over the engine
// progress bar.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/UiCtlProgress.h"

namespace {

// Each mask is the bit of one content layer, 1 shifted left by its number: fill 4 gives 0x10,
// second fill 5 gives 0x20, then 6, 8 and 9. The same bits select the layers to invalidate and
// tell a paint which ones to rebuild.
constexpr uint32_t kMaskFill = 0x10, kMaskSecond = 0x20, kMaskLayer6 = 0x40, kMaskLayer8 = 0x100,
                   kMaskLayer9 = 0x200;
constexpr uint32_t kTextColour = 0xFFF0F0F0u, kTextLayoutFlags = 21;
constexpr uint32_t kBorderMaterialFlags = 26;

// Clamped before scaling, so a factor outside 0..1 cannot wrap the byte; 0.5 becomes 127.5 and
// rounds to 128.
uint8_t AlphaOf(float a) { return uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255)); }

// Borders, text and arrows are placed in `real`, fills in `drawn`; mixing them up puts a vertical
// bar's fill outside its frame.
struct Geometry {
    FrameRect real, drawn;  // the client rectangle and the one fills are computed in
    bool      vertical;
};
// The client array runs left, bottom, right, top. A bar is vertical when narrower than high, so a
// square counts as horizontal. For a client of (10, 20)-(14, 120), `drawn` becomes left 20, bottom
// -14, right 120, top -10; turning a point (x, y) back to (-y, x) lands it in the client again,
// with the fill's start at the bottom edge.
Geometry Rects(const CtlProgressPaint& p) {
    const float* c = p.content.client;
    ASSERT(c[0] <= c[2] && c[1] <= c[3]);
    const FrameRect real{c[0], c[1], c[2], c[3]};
    const bool      vertical = (c[2] - c[0]) < (c[3] - c[1]);
    return {real, vertical ? FrameRect{c[1], -c[2], c[3], -c[0]} : real, vertical};
}

// Draws the border outside `r` by the given margins (left, bottom, right, top). The model comes
// back with a reference the caller has to close, and can be null.
HandleRecord* Border(FrameId frame, const FrameRect& r, float l, float b, float rt, float t, uint32_t file,
                     FrameImageSize size, int32_t op, uint32_t layer) {
    char16_t name[4];
    FileNameFromId(file, name);
    HandleRecord* model = nullptr;
    FrameAddBorderImageThirds(frame, {r.left - l, r.bottom - b, r.right + rt, r.top + t}, name, size, op,
                              kBorderMaterialFlags, layer, &model);
    return model;
}

// For messages between create and destroy: the frame's user slot must hold the T that Adopt stored
// there. The cast is unchecked, so T has to match the proc.
template <class T>
T* Ctl(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<T*>(*rec->userData);
}

// One list per control type, holding the objects between Adopt and Drop. The state getters search
// it by frame id, so they need no access to the frame's user data.
template <class T>
std::vector<T*>& LiveOf() {
    static std::vector<T*> v;
    return v;
}
template <class T>
T* FindLive(FrameId f) {
    for (T* p : LiveOf<T>())
        if (p->frame == f) return p;
    return nullptr;
}
// Hands ownership of `p` to the frame's user slot, which must be empty; Drop deletes it.
template <class T>
void Adopt(FrameMsgRecord* rec, T* p) {
    ASSERT(*rec->userData == 0);
    *rec->userData = reinterpret_cast<uintptr_t>(p);
    LiveOf<T>().push_back(p);
}
// Undoes Adopt. It deletes the object without closing the handles it holds, as these are raw
// pointers with no destructor behind them, so each proc releases those first.
template <class T>
void Drop(FrameMsgRecord* rec) {
    if (!rec->userData || !*rec->userData) return;
    T* p = Ctl<T>(rec);
    // The object must still be in the list: find would otherwise return end, which erase may not
    // be given.
    LiveOf<T>().erase(std::find(LiveOf<T>().begin(), LiveOf<T>().end(), p));
    delete p;
    *rec->userData = 0;
}

// Takes the pointer by reference to null it, so closing twice or closing a model that was not made
// does nothing.
void Close(HandleRecord*& h) {
    if (h) HandleClose(h);
    h = nullptr;
}
void CloseAll(std::vector<HandleRecord*>& v) {
    for (HandleRecord* h : v) HandleClose(h);
    v.clear();
}

// ------------------------------------------------------ the progress bar
constexpr uint32_t kBarColours = 4, kBarNone = 4;
// A pulse rises for 0.2 s and falls for one second, which is why it ends at 1.2: the fall's
// argument 1 - (time - 0.2) reaches 0 just there. Changing one of the two means changing the fall
// in BarUpdate too.
constexpr float    kFlashSeconds = 0.3f, kPulseRise = 0.2f, kPulseEnd = 1.2f;
// Shared by every progress bar: built at the proc's first use and released when the last frame is
// gone.
HFrameImageList    g_barList = nullptr;
UiProgressColor    g_barColors[kBarColours];

// Fills one colour record per image. The records borrow nothing from the bars, and each holds a
// material reference that ReleaseBarTable closes.
void BuildBarTable() {
    ASSERT(g_barList == nullptr);
    g_barList = FrameImageListCreate(0, 7, 18, 256, 16);
    for (uint32_t n = 0; n < kBarColours; ++n) {
        const uint32_t cell = FrameImageListAllocCell(g_barList);
        char16_t       name[4];
        FileNameFromId(UI_PROGRESS_BAR_FILE_FIRST + n, name);
        // A missing image is logged and its cell left unblitted, but the record is still filled
        // in, so indexing the table by colour stays valid.
        if (HGrTexture t = GrTextureCreateFromFile(name, 0x30)) {
            FrameImageListBlit(g_barList, cell, t, 0, 0, 0, 0);
            HandleClose(t);
        } else {
            LogMsgA(LOG_LEVEL_ERROR, "Progress bar: image %u is missing; its colour stays empty",
                    UI_PROGRESS_BAR_FILE_FIRST + n);
        }
        FrameCellCoords co{};
        UiProgressColor& c = g_barColors[n];
        c.material = FrameImageListGetCell(g_barList, cell, &co);
        c.u0 = co.origin.x, c.v0 = co.origin.y, c.u1 = co.origin.x + co.extent.x, c.v1 = co.origin.y + co.extent.y;
        // The leading edge is columns 180 to 186 of 256. Half full over 0..200, it lands at 0.5 *
        // (200 - 6) = 97, so the cell would span -83..173: the bar shows it from column 83 on up
        // to x 173, and stretches the last column over 173..200.
        c.cellWidth = 256, c.cellHeight = 16, c.start = 180, c.end = 186;
    }
}
// Resets the records and the list pointer as well as closing them, since BuildBarTable asserts a
// null list when the proc is used again.
void ReleaseBarTable() {
    for (UiProgressColor& c : g_barColors) {
        if (c.material) HandleClose(c.material);
        c = UiProgressColor{};
    }
    if (g_barList) HandleClose(g_barList);
    g_barList = nullptr;
}

// State of one progress bar. Its model pointers are references of its own, kept so that opacity
// and animation can change alphas without repainting a layer.
struct Bar {
    explicit Bar(FrameId f) : frame(f) {}
    FrameId                    frame;
    std::vector<HandleRecord*> kept[3];  // layers 4, 6 and 8
    float                      opacity = 1, flashLeft = 0;
    // The colour the flash is drawn in: the one shown before the last colour message.
    uint32_t                   previous = kBarNone;
    HandleRecord*              flash = nullptr;
    uint32_t                   colour = kBarNone;
    float                      pulseTime = 0;
    HandleRecord*              pulse = nullptr;
    float                      pulseFactor = 0;
    // 0 and 1 pick the pulse image, 2 means no pulse runs.
    uint32_t                   pulseMode = 2;
    UiProgressKeptFill         fill;  // the textured fill, rewritten in place for a new value
};

// Sets the alpha of every model the bar holds from its opacity and animation state. The flash
// starts opaque and fades out: with 0.15 of 0.3 s left the smooth step gives 0.5, and at opacity
// 0.5 the alpha is 0.25, or 64. It must run after each paint too, because new models do not know
// these factors yet.
void ApplyBarAlphas(Bar* b) {
    if (b->flash) GrModelSetAlpha(b->flash, AlphaOf((1 - UiProgressSmoothStep(1 - b->flashLeft / kFlashSeconds)) * b->opacity));
    if (b->pulse) GrModelSetAlpha(b->pulse, AlphaOf(b->pulseFactor * b->opacity));
    for (auto& list : b->kept)
        for (HandleRecord* m : list) GrModelSetAlpha(m, AlphaOf(b->opacity));
}

// Adds a fill in the given colour and appends its models to `out`, which then owns a reference to
// each: up to two for the plain fill, at most one for a textured one.
void BarFill(Bar* b, uint32_t colour, const CtlProgressPaint& p, const Geometry& g, uint32_t layer,
             std::vector<HandleRecord*>& out) {
    if (colour == kBarNone) {
        HandleRecord* two[2] = {nullptr, nullptr};
        UiProgressPlainFill(b->frame, float(p.value), float(p.maximum), g.drawn, layer, two, g.vertical);
        for (HandleRecord* h : two)
            if (h) out.push_back(h);
        return;
    }
    HandleRecord* m = nullptr;
    UiProgressTexturedFill(b->frame, g_barColors[colour], float(p.value), float(p.maximum), g.drawn, layer, &m,
                           g.vertical);
    if (m) out.push_back(m);
}

// Rebuilds just the layers whose bits are set; the models of the others stay in place, with their
// references. Each branch closes the old references before taking new ones.
void BarPaint(Bar* b, const CtlProgressPaint& p) {
    const Geometry g = Rects(p);
    const uint32_t L = p.content.layers;
    if (L & kMaskFill) {
        CloseAll(b->kept[0]);
        if (b->colour == kBarNone) {
            // The plain fill has no kept geometry. Letting go of it here also drops the old
            // colour's material check, so a later textured colour starts with a new model.
            UiProgressKeptFillRelease(b->fill);
            BarFill(b, b->colour, p, g, 4, b->kept[0]);
        } else if (HandleRecord* m = UiProgressKeptFillPaint(b->frame, b->fill, g_barColors[b->colour],
                                                             float(p.value), float(p.maximum), g.drawn, 4,
                                                             g.vertical)) {
            // The returned model belongs to the kept fill, which closes its own reference, so the
            // list needs a second one to close.
            b->kept[0].push_back(HandleDuplicate(m));
        }
    }
    if (L & kMaskSecond) {
        Close(b->flash);
        // The previous colour is laid over the new one and fades away, which makes the crossfade.
        // With no time left the layer is painted empty, and that removes the finished flash.
        if (b->flashLeft > 0) {
            std::vector<HandleRecord*> f;
            BarFill(b, b->previous, p, g, 5, f);
            // One model is enough: a flash runs only between two textured colours, so `previous`
            // is not the plain fill here.
            if (!f.empty()) b->flash = HandleDuplicate(f[0]);
            // Gives back the references BarFill appended; the flash keeps the duplicate.
            CloseAll(f);
        }
    }
    if (L & kMaskLayer6) {
        CloseAll(b->kept[1]);
        const float font = FrameGetFontHeight(b->frame);
        // Text needs a horizontal bar at least 0.85 of the font height high: with a font of 16,
        // from 13.6 up.
        if (p.text && !g.vertical && g.real.top - g.real.bottom >= 0.85f * font) {
            FrameModelList list{};
            FrameAddText(b->frame, p.text, uint32_t(-1),
                         {g.real.left, g.real.bottom + 1, g.real.right, g.real.top + 1}, kTextLayoutFlags, 0, 64,
                         kTextColour, nullptr, &list, 6);
            // The list takes references of its own, as later alpha changes reach these models long
            // after the paint.
            for (uint32_t i = 0; i < list.count; ++i) b->kept[1].push_back(HandleDuplicate(list.data[i]));
        }
    }
    if (L & kMaskLayer8) {
        CloseAll(b->kept[2]);
        if (HandleRecord* m = Border(b->frame, g.real, 3, 2, 4, 3, UI_PROGRESS_BAR_BORDER_FILE, {32, 32}, 7, 8))
            b->kept[2].push_back(m);
    }
    if (L & kMaskLayer9) {
        Close(b->pulse);
        // In mode 2 the layer stays empty, which is how a finished pulse disappears.
        if (b->pulseMode != 2)
            b->pulse = Border(b->frame, g.real, 3, 2, 4, 3,
                              b->pulseMode == 0 ? UI_PROGRESS_BAR_PULSE0_FILE : UI_PROGRESS_BAR_PULSE1_FILE, {32, 32},
                              4, 9);
    }
    ApplyBarAlphas(b);
}

// Advances the flash and the pulse by `t` seconds. Only alphas change from step to step; a layer
// is invalidated just when an animation ends and its model has to go.
void BarUpdate(Bar* b, float t) {
    bool changed = false;
    if (b->flashLeft > 0) {
        // Held at exactly 0, so the comparison below is true once, on the step that ends the
        // flash.
        b->flashLeft = std::max(0.0f, b->flashLeft - t);
        if (b->flashLeft == 0) FrameInvalidateLayers(b->frame, kMaskFill | kMaskSecond);
        changed = true;
    }
    if (b->pulseMode == 0 || b->pulseMode == 1) {
        b->pulseTime += t;
        if (b->pulseTime < kPulseRise) {
            b->pulseFactor = UiProgressSmoothStep(b->pulseTime / kPulseRise);
        } else if (b->pulseTime >= kPulseEnd) {
            // The mode is set to idle before the repaint, so the painted layer no longer holds the
            // pulse image.
            b->pulseMode = 2;
            b->pulseFactor = 0;
            FrameInvalidateLayers(b->frame, kMaskLayer9);
        } else {
            // Falls over one second: at time 0.7 the argument is 0.5, and so is the factor.
            b->pulseFactor = UiProgressSmoothStep(1 - (b->pulseTime - kPulseRise));
        }
        changed = true;
    } else {
        ASSERT(b->pulseMode == 2);
    }
    if (changed) ApplyBarAlphas(b);
}

// Starts a pulse from zero, also in the middle of another one, whichever image that had.
void BarPulse(Bar* b, uint32_t mode) {
    b->pulseMode = mode;
    b->pulseTime = 0;
    b->pulseFactor = 0;
    // Creation does not register a progress bar for the time broadcast, so whatever starts an
    // animation has to; without it the pulse would stay at factor 0.
    FrameRegisterBroadcast(b->frame, FRAME_MSG_TIME_ADVANCED);
    FrameInvalidateLayers(b->frame, kMaskLayer9);
}

// A new value or maximum: the kept textured fill takes it in place, and the
// flash layer is painted again only while a flash shows. `values` is what
// the engine bar sent with the redraw (asked for when it sent none). Returns
// the layers that still need painting.
uint32_t BarInPlace(Bar* b, uint32_t mask, const CtlProgressValues* values) {
    // The plain fill is built of images at each paint and cannot be rewritten, so its layers are
    // painted again.
    if (b->colour == kBarNone) return mask;
    CtlProgressValues asked{0, 0};
    // Both start at 0, which reads as an empty bar should a query go unanswered.
    if (!values) {
        FrameSendMessage(b->frame, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&asked.value));
        FrameSendMessage(b->frame, CTL_PROGRESS_MSG_GET_MAXIMUM, 0, reinterpret_cast<uintptr_t>(&asked.maximum));
        values = &asked;
    }
    // Fails when nothing was painted yet or the last paint was empty; then both layers stay in the
    // mask and the paint makes the fill.
    if (!UiProgressKeptFillSetValue(b->fill, float(values->value), float(values->maximum))) return mask;
    mask &= ~kMaskFill;
    // Both are tested because the flash model outlives its time until the layer is painted again,
    // and that paint must not be dropped.
    if (b->flashLeft <= 0 && !b->flash) mask &= ~kMaskSecond;
    return mask;
}

// Closes every handle of the bar; it has to come before Drop. The fill's model can be held both by
// the list and by the kept fill, each closing its own reference.
void BarRelease(Bar* b) {
    for (auto& l : b->kept) CloseAll(l);
    UiProgressKeptFillRelease(b->fill);
    Close(b->flash);
    Close(b->pulse);
}

// --------------------------------------------------- the mission progress
UiProgressColor g_missionFill, g_missionFlash;
// Tells whether the two records are built, so that a second first use without a release between is
// caught.
bool            g_missionBuilt = false;

// Makes a colour record from a whole texture of its own, hence texture coordinates 0..1. A missing
// image is logged and the material is still created, with a null texture.
UiProgressColor MissionRecord(uint32_t file) {
    UiProgressColor c;
    char16_t        name[4];
    FileNameFromId(file, name);
    HGrTexture t = GrTextureCreateFromFile(name, 0x30);
    if (!t) LogMsgA(LOG_LEVEL_ERROR, "Mission progress: image %u is missing", file);
    const int32_t  op = 7, arrays = 0, transforms = 0;
    const uint32_t stage = 410;
    c.material = GrMaterialCreate(1, &t, &op, &stage, &arrays, &transforms, 992, 0);
    if (t) HandleClose(t);
    c.u0 = 0, c.v0 = 0, c.u1 = 1, c.v1 = 1;
    // An end before the start gives an edge of width -1, which the strip code swaps into order.
    // Full over 0..100, the edge lands at 101 and runs back to 100, so the cell spans 94..112: the
    // first column is stretched over 0..94 and the rest is clipped at 100.
    c.cellWidth = 16, c.cellHeight = 16, c.start = 6, c.end = 5;
    return c;
}

// State of one mission bar. The fill and border models are kept for their glides; the flash
// layer's model is not, as its colour does not change.
struct Mission {
    explicit Mission(FrameId f) : frame(f) {}
    FrameId         frame;
    int32_t         arrows = 0;
    HandleRecord*   border = nullptr;
    UiProgressGlide borderGlide;
    HandleRecord*   fill = nullptr;
    UiProgressGlide fillGlide;
};

// Tints a model with the glide's present colour. A null model is normal, before the first paint or
// when nothing was drawn: the glide runs on, and the next paint picks up the colour it has
// reached.
void Colour(HandleRecord* m, const UiProgressGlide& g) {
    if (!m) return;
    const uint32_t c = UiProgressGlideColor(g);
    GrModelSetColor(m, &c);
}

void MissionPaint(Mission* m, const CtlProgressPaint& p) {
    const Geometry g = Rects(p);
    const uint32_t L = p.content.layers;
    const float    v = float(p.value), max = float(p.maximum);
    if (L & kMaskFill) {
        Close(m->fill);
        UiProgressTexturedFill(m->frame, g_missionFill, v, max, g.drawn, 4, &m->fill, g.vertical);
        // A new model has to be given the glide's colour at once, or it would show untinted until
        // the next step, and for good when no glide runs.
        Colour(m->fill, m->fillGlide);
    }
    // No model is asked for, so the layer holds the sole reference.
    if (L & kMaskSecond) UiProgressTexturedFill(m->frame, g_missionFlash, v, max, g.drawn, 5, nullptr, g.vertical);
    // With a count of 0 the layer is painted empty, which clears earlier arrows. They go into the
    // real rectangle, not the turned one.
    if ((L & kMaskLayer6) && m->arrows != 0) {
        const float font = FrameGetFontHeight(m->frame);
        if (font > 0) UiProgressDrawArrows(m->frame, 6, g.real, m->arrows, font, 0, 6, nullptr);
    }
    if (L & kMaskLayer8) {
        Close(m->border);
        m->border = Border(m->frame, g.real, 3, 3, 3, 3, UI_MISSION_BORDER_FILE, {16, 16}, 7, 8);
        Colour(m->border, m->borderGlide);
    }
}

// Moves both glides on and recolours their models in place, without repainting a layer.
void MissionUpdate(Mission* m, float t) {
    const auto step = [t](UiProgressGlide& g, HandleRecord* model) {
        if (g.timeLeft <= 0) return;
        // Stopping at exactly 0 makes the last step give the target colour itself; after that the
        // glide is skipped.
        g.timeLeft = std::max(0.0f, g.timeLeft - t);
        Colour(model, g);
    };
    step(m->fillGlide, m->fill);
    step(m->borderGlide, m->border);
}

// ------------------------------------------------------ the recharge bar
HandleRecord*  g_rechargeMaterial = nullptr;  // white, tinted by each model's colour
// Settling time of the flash spring; UiRechargeSpring turns it into the rate 2 / 0.5 = 4 per
// second.
constexpr float kSpringTime = 0.5f;
constexpr Fvf   kQuadFvf = 265;  // position, colour, one texture pair

struct QuadVertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates: Place writes these straight into
// the locked vertices, so padding would shift every field after it.
static_assert(sizeof(QuadVertex) == 24);

// One quad of the bar: its rewritable vertices and the model over them.
struct Quad {
    HandleRecord* geometry = nullptr;
    HandleRecord* model = nullptr;
};

// State of one recharge bar. `position` is how far the fill is blended to white: 1 at a flash, 0
// at rest.
struct Recharge {
    explicit Recharge(FrameId f) : frame(f) {}
    FrameId       frame;
    float         spring = kSpringTime, position = 0, target = 0, velocity = 0, opacity = 1;
    Quad          back, front;  // the black frame and the fill
    uint32_t      colour = 0xFFFFFFFFu;
};

// Needs the shared white material, so the proc's first use must have run. The quad has no vertices
// until Place writes them, which is why creation ends with a layout.
Quad MakeQuad() {
    Quad q;
    q.geometry = GrDynasetCreate(kQuadFvf, 0);
    Handle      geometry = q.geometry;
    HGrMaterial material = g_rechargeMaterial;
    q.model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    ASSERT(q.model != nullptr);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(q.model, 0);
    return q;
}
void CloseQuad(Quad& q) {
    Close(q.model);
    Close(q.geometry);
}

// Works out both tints. The opacity is squared, so 0.5 gives 0.25 and alpha 64. The frame behind
// is black with that alpha; the alpha byte of the bar's own colour is not used.
void RechargeColours(Recharge* r) {
    const uint32_t a = AlphaOf(r->opacity * r->opacity);
    const uint32_t back = a << 24;
    uint32_t       fill = a << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const float c = float((r->colour >> shift) & 0xFF);
        // Each channel moves toward 255: 100 at position 0.5 becomes 177.5, rounded to 178. The
        // clamp keeps a position outside 0..1 from spilling into the next channel.
        fill |= uint32_t(std::clamp(std::lround(c + (255 - c) * r->position), 0L, 255L)) << shift;
    }
    GrModelSetColor(r->back.model, &back);
    GrModelSetColor(r->front.model, &fill);
}

// The quad's vertices rewritten over (x0, y0)-(x1, y1) in the frame's own
// coordinates: the frame system places a content model by its transform
// slot 0 (the frame's origin), so the quad's size lives in its vertices. A
// frame not yet sized (or thinner than its two border pixels) gets a
// vanishing quad.
void Place(const Quad& q, float x0, float y0, float x1, float y1) {
    constexpr float kVanishing = 1e-6f;
    // Keeps the high corner from falling below the low one, as when the inner height H - p of a
    // flat frame is less than p; the bounds given at the unlock rely on that order.
    x1 = std::max(x1, x0 + kVanishing), y1 = std::max(y1, y0 + kVanishing);
    auto* v = static_cast<QuadVertex*>(GrDynasetLockVertices(q.geometry, 6));
    const float corners[6][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    // Six vertices make two triangles without indices. They are white and sample the middle of the
    // solid texture, so the model's colour alone decides what shows.
    for (const auto& c : corners) *v++ = QuadVertex{c[0], c[1], 0, 0xFFFFFFFFu, 0.5f, 0.5f};
    const float lo[3] = {x0, y0, 0}, hi[3] = {x1, y1, 0};
    GrDynasetUnlock(q.geometry, lo, hi);
}

// Sizes both quads from the client rectangle and the engine bar's value. It rewrites vertices in
// place, so neither a resize nor a new value needs a layer painted.
void RechargeLayout(Recharge* r) {
    const FrameRect rect = FrameGetClientRect(r->frame);
    const float p = FrameGetPixelSize();
    // Rounded to whole screen pixels so the edges stay sharp: with a pixel size of 0.5, a width of
    // 10.3 is 20.6 pixels, so 21, or 10.5.
    const float W = std::round((rect.right - rect.left) / p) * p, H = std::round((rect.top - rect.bottom) / p) * p;
    uint32_t    value = 0, maximum = 0;
    FrameSendMessage(r->frame, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
    FrameSendMessage(r->frame, CTL_PROGRESS_MSG_GET_MAXIMUM, 0, reinterpret_cast<uintptr_t>(&maximum));
    const float f = UiProgressFraction(float(value), float(maximum));
    Place(r->back, 0, 0, W, H);
    // The fill is measured inside the one-pixel frame, in whole pixels: a third of a bar 102
    // pixels wide gives 33 of the inner 100. An empty bar still gets a thousandth of a pixel, so
    // its quad keeps a width.
    const float width = p * std::max(0.001f, std::round(f * (W - 2 * p) / p));
    Place(r->front, p, p, p + width, H - p);
}

}  // namespace

// Exact motion of a critically damped spring, with e^-x replaced by one over its cubic series, so
// a long step still settles instead of blowing up. From position 1 at rest with t = 0.25: x = 1, k
// = 0.375 and q = 1, giving velocity -1.5 and position 0.75.
void UiRechargeSpring(float* position, float* velocity, float t) {
    const float w = 2 / kSpringTime, x = w * t;
    const float k = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float d = *position - 0;
    const float q = (*velocity + w * d) * t;
    *velocity = (*velocity - w * q) * k;
    *position = 0 + (d + q) * k;
}

// Cases that return answer the message here; those that break hand it on to the engine bar through
// FrameCallNext. Moving a case from one to the other changes what the base control gets to see.
uint32_t UiCtlProgressBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlProgressProc; break;
    // The table and the arrow list are taken and released in pairs, once for all progress bars.
    case FRAME_MSG_PROC_FIRST_USE: BuildBarTable(); UiProgressArrowsAcquire(); break;
    case FRAME_MSG_LAST_FRAME_GONE: ReleaseBarTable(); UiProgressArrowsRelease(); break;
    case FRAME_MSG_CREATE:
        Adopt(rec, new Bar(rec->frame));
        // The opacity then has to be applied by the bar itself, which ApplyBarAlphas does for each
        // model.
        FrameSetOwnOpacity(rec->frame, true);
        break;
    case FRAME_MSG_DESTROY:
        // The handles go first, while the object still exists; an empty slot is left alone by both
        // steps.
        if (rec->userData && *rec->userData) BarRelease(Ctl<Bar>(rec));
        Drop<Bar>(rec);
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(wparam);
        in[0] = 4, in[1] = 2, in[2] = 4, in[3] = 2;
        return 0;
    }
    case FRAME_MSG_OPACITY: {
        Bar* b = Ctl<Bar>(rec);
        const float o = reinterpret_cast<const FrameOpacityRecord*>(wparam)->opacity;
        if (o != b->opacity) {
            b->opacity = o;
            ApplyBarAlphas(b);
        }
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        // Takes the whole width on offer and the font height plus 2, so a font of 14 asks for 16
        // and leaves the text enough height to be drawn.
        q->answer[1] = FrameGetFontHeight(rec->frame) + 2;
        return 0;
    }
    case FRAME_MSG_TIME_ADVANCED:
        BarUpdate(Ctl<Bar>(rec), reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;
    case CTL_PROGRESS_MSG_PAINT: BarPaint(Ctl<Bar>(rec), *reinterpret_cast<const CtlProgressPaint*>(wparam)); return 0;
    case CTL_PROGRESS_MSG_SET_VALUE:
        // The engine bar answers a new value with a redraw, which rewrites
        // the kept fill.
        UiProgressKeptFillPrefetch(Ctl<Bar>(rec)->fill);
        break;
    case CTL_PROGRESS_MSG_REDRAW: {
        // Bits 0 and 1 mean a new value or maximum, bit 2 a new text. A value the kept fill took
        // in place leaves an empty mask, and then nothing is invalidated.
        uint32_t mask = (wparam & 3) ? BarInPlace(Ctl<Bar>(rec), kMaskFill | kMaskSecond,
                                                  reinterpret_cast<const CtlProgressValues*>(lparam))
                                     : 0;
        if (wparam & 4) mask |= kMaskLayer6;
        if (mask) FrameInvalidateLayers(rec->frame, mask);
        return 0;
    }
    case UI_PROGRESS_BAR_MSG_PULSE: BarPulse(Ctl<Bar>(rec), 0); return 0;
    case UI_PROGRESS_BAR_MSG_PULSE2: BarPulse(Ctl<Bar>(rec), 1); return 0;
    case UI_PROGRESS_BAR_MSG_COLOR: {
        Bar* b = Ctl<Bar>(rec);
        ASSERT(wparam <= kBarNone);
        // Saved before the new colour replaces it, since the flash is drawn in the old one.
        b->previous = b->colour;
        b->colour = uint32_t(wparam);
        // A change to or from the plain fill has no crossfade; clearing the time also ends a flash
        // still running, which the repaint below removes.
        if (b->previous == kBarNone || b->colour == kBarNone) {
            b->flashLeft = 0;
        } else {
            b->flashLeft = kFlashSeconds;
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        }
        FrameInvalidateLayers(rec->frame, kMaskFill | kMaskSecond);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiCtlMissionProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlProgressProc; break;
    case FRAME_MSG_PROC_FIRST_USE:
        // First use and last frame gone must alternate; building twice would lose the first
        // materials.
        ASSERT(!g_missionBuilt);
        g_missionFill = MissionRecord(UI_MISSION_FILL_FILE);
        g_missionFlash = MissionRecord(UI_MISSION_FLASH_FILE);
        g_missionBuilt = true;
        UiProgressArrowsAcquire();
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (UiProgressColor* c : {&g_missionFill, &g_missionFlash}) {
            if (c->material) HandleClose(c->material);
            *c = UiProgressColor{};
        }
        g_missionBuilt = false;
        UiProgressArrowsRelease();
        break;
    case FRAME_MSG_CREATE:
        Adopt(rec, new Mission(rec->frame));
        // Registered for its whole life, so the colour messages can start a glide without
        // registering.
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        break;
    case FRAME_MSG_DESTROY:
        // Both models are closed here because Drop deletes just the struct.
        if (rec->userData && *rec->userData) {
            Mission* m = Ctl<Mission>(rec);
            Close(m->fill);
            Close(m->border);
        }
        Drop<Mission>(rec);
        break;
    case FRAME_MSG_INSETS_QUERY: std::fill_n(reinterpret_cast<float*>(wparam), 4, 2.0f); return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        q->answer[1] = FrameGetFontHeight(rec->frame) + 2;
        return 0;
    }
    case FRAME_MSG_TIME_ADVANCED:
        MissionUpdate(Ctl<Mission>(rec), reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;
    case CTL_PROGRESS_MSG_PAINT:
        MissionPaint(Ctl<Mission>(rec), *reinterpret_cast<const CtlProgressPaint*>(wparam));
        return 0;
    case CTL_PROGRESS_MSG_REDRAW:
        // There is no kept fill here: a new value repaints the fill and the flash. The text bit is
        // ignored, as this bar draws no text.
        if (wparam & 3) FrameInvalidateLayers(rec->frame, kMaskFill | kMaskSecond);
        return 0;
    case UI_MISSION_MSG_FILL_COLOR:
    case UI_MISSION_MSG_BORDER_COLOR: {
        Mission* m = Ctl<Mission>(rec);
        ASSERT(wparam != 0);
        const uint32_t c = *reinterpret_cast<const uint32_t*>(wparam);
        // The glide starts from the colour now shown, even halfway through another, so nothing
        // jumps and no model is touched before the next time step.
        UiProgressGlideStart(rec->msg == UI_MISSION_MSG_FILL_COLOR ? m->fillGlide : m->borderGlide, c);
        return 0;
    }
    case UI_MISSION_MSG_ARROWS: {
        Mission*      m = Ctl<Mission>(rec);
        // Cut to 32 bits before the sign is read, so 0xFFFFFFFF is -1 even when wparam is 64 bits
        // wide.
        const int32_t n = int32_t(uint32_t(wparam));
        if (n != m->arrows) {
            m->arrows = n;
            FrameInvalidateLayers(rec->frame, kMaskLayer6);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiCtlRechargeBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlProgressProc; break;
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT(g_rechargeMaterial == nullptr);
        HGrTexture     white = GrTexCreateSolid(0xFFFFFFFFu);
        const int32_t  op = 7, arrays = 0, transforms = 0;
        const uint32_t stage = 26;
        g_rechargeMaterial = GrMaterialCreate(1, &white, &op, &stage, &arrays, &transforms, 992, 0);
        HandleClose(white);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        ASSERT(g_rechargeMaterial != nullptr);
        // Close also nulls the pointer, which the assertion at the next first use depends on.
        Close(g_rechargeMaterial);
        break;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);  // the engine bar first: the layout reads it
        Recharge* p = new Recharge(rec->frame);
        Adopt(rec, p);
        FrameSetOwnOpacity(rec->frame, true);
        // The quads come before the colours and the layout, which write to their models and
        // vertices.
        p->back = MakeQuad();
        p->front = MakeQuad();
        RechargeColours(p);
        RechargeLayout(p);
        return r;
    }
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            Recharge* p = Ctl<Recharge>(rec);
            ASSERT(p->back.model && p->front.model);
            CloseQuad(p->back);
            CloseQuad(p->front);
        }
        Drop<Recharge>(rec);
        break;
    case FRAME_MSG_INSETS_QUERY: std::fill_n(reinterpret_cast<float*>(wparam), 4, 0.0f); return 0;
    case FRAME_MSG_OPACITY: {
        Recharge*   p = Ctl<Recharge>(rec);
        const float o = reinterpret_cast<const FrameOpacityRecord*>(wparam)->opacity;
        if (o != p->opacity) {
            p->opacity = o;
            RechargeColours(p);
        }
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        // The engine bar handles the new rectangle first, then the quads are laid out to it.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        RechargeLayout(Ctl<Recharge>(rec));
        return r;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        // Three screen pixels: one of fill between the two border pixels.
        q->answer[1] = 3 * FrameGetPixelSize();
        return 0;
    }
    case FRAME_MSG_TIME_ADVANCED: {
        Recharge* p = Ctl<Recharge>(rec);
        UiRechargeSpring(&p->position, &p->velocity, reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        // Recolours on every step received; no layer is painted for it.
        RechargeColours(p);
        break;
    }
    case CTL_PROGRESS_MSG_PAINT: {
        Recharge* p = Ctl<Recharge>(rec);
        const uint32_t L = reinterpret_cast<const CtlProgressPaint*>(wparam)->content.layers;
        // The models are added to layers 0 and 1, the frame behind the fill. They live as long as
        // the bar, so a paint just adds them again and creates nothing.
        if (L & 1) FrameAddModels(rec->frame, 1, &p->back.model, 0);
        if (L & 2) FrameAddModels(rec->frame, 1, &p->front.model, 1);
        return 0;
    }
    case CTL_PROGRESS_MSG_REDRAW:
        if (wparam & 3) RechargeLayout(Ctl<Recharge>(rec));
        return 0;
    case UI_RECHARGE_MSG_FLASH: {
        Recharge* p = Ctl<Recharge>(rec);
        // The velocity is left as it is, so a flash during the fade starts with the speed already
        // reached.
        p->position = 1;
        RechargeColours(p);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        return 0;
    }
    case UI_RECHARGE_MSG_COLOR: {
        Recharge* p = Ctl<Recharge>(rec);
        ASSERT(wparam != 0);
        const auto*    b = reinterpret_cast<const uint8_t*>(wparam);
        // Assembled byte by byte, lowest first, so the pointer needs no alignment: 10 20 30 FF in
        // hex gives 0xFF302010.
        const uint32_t c = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        if (c != p->colour) {
            p->colour = c;
            RechargeColours(p);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Returns false and leaves `out` untouched when the frame has no live bar. The handles are
// borrowed, without a reference, and can be closed by the next paint.
bool UiProgressBarGetState(FrameId frame, UiProgressBarState* out) {
    const Bar* b = FindLive<Bar>(frame);
    if (!b) return false;
    *out = {b->colour, b->previous, b->pulseMode, b->flashLeft, b->pulseFactor, b->opacity, b->flash, b->pulse};
    return true;
}
bool UiMissionGetState(FrameId frame, UiMissionState* out) {
    const Mission* m = FindLive<Mission>(frame);
    if (!m) return false;
    *out = {m->fillGlide, m->borderGlide, m->fill, m->border};
    return true;
}
// The two models are borrowed as well, but these stay the same until the bar is destroyed.
bool UiRechargeGetState(FrameId frame, UiRechargeState* out) {
    const Recharge* r = FindLive<Recharge>(frame);
    if (!r) return false;
    *out = {r->position, r->velocity, r->opacity, r->colour, r->back.model, r->front.model};
    return true;
}
