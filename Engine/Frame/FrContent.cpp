// Frame content layers: the models a frame shows, in ten layers, repainted
// only when a layer is out of date. The content pass of the per-frame cycle
// asks the dirty frames to fill their layers (messages 1 and 8), destroys
// the frames whose fade asked for it, blinks the caret layer of the focused
// frame, runs the fades and ages the backdrops of modal frames. Opacity is
// the product of a frame's own and its ancestors' up to the first popup or
// overlay.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

using namespace IFrame;

namespace {

// Being between 4 and 8 it counts as an inner layer, so its models take the inner transform in
// ApplyTransforms.
constexpr uint32_t kCaretLayer = 7;

// The three lists are threaded through link members inside each CContent, found by the offsets
// given here. A frame can therefore be in each list once at most, and FrContentOnDestroy must
// unlink it before its content goes away.
struct ContentState {
    List dirty{static_cast<uint32_t>(offsetof(CContent, dirtyLink))};
    List fades{static_cast<uint32_t>(offsetof(CContent, fadeLink))};
    List backdrops{static_cast<uint32_t>(offsetof(CContent, backdropLink))};
    // Holds ids, not pointers, because the frames wait here from step 4 of one content pass to
    // step 2 of the next.
    std::vector<FrameId> destroyAfterFade;
    // The layers being repainted. It is nonzero only while Paint runs, and AddModels asserts
    // against it, so models can be added only in answer to a paint message.
    uint32_t paintMask = 0;
    FrameId  caret = 0;
    bool     caretOn = true;
    float    caretClock = 0;
    // Counts the modal frames alive, including those whose backdrop has finished ageing; at zero
    // the shared material is closed.
    uint32_t liveBackdrops = 0;
    HandleRecord* backdropMaterial = nullptr;  // shared by every backdrop model
};
ContentState& C() {
    static ContentState c;
    return c;
}

bool InnerLayer(uint32_t layer) { return layer >= 4 && layer <= 8; }

// Rises from 0 to 51 over the first quarter of a second.
uint8_t BackdropAlpha(float age) {
    // x falls from 1 to 0 in a quarter of a second and is squared, so the rise is fast at first
    // and then levels off. At age 0.125 x is 0.5 and the result is 255 * 0.15, rounded to 38. Past
    // 0.25 the max holds x at 0 and the alpha at 51.
    const float x = std::max(0.0f, (0.25f - age) * 4);
    return uint8_t(std::lround(255 * (0.2f - 0.2f * x * x)));
}

// Made on first use and kept in the shared state. Callers borrow the handle and must not close it;
// FrContentOnDestroy does that with the last modal frame.
HandleRecord* BackdropMaterial() {
    ContentState& c = C();
    if (!c.backdropMaterial) {
        const ImgSize size{4, 4};  // the engine's smallest texture
        ImgLevels*    bits = GrImageAllocBits(IMG_FMT_ARGB8888, size, 1, nullptr);
        const uint8_t black[4] = {0, 0, 0, 255};
        for (uint32_t i = 0; i < 16; ++i) memcpy(bits[0] + 4 * i, black, 4);
        HGrTexture t = GrTextureCreate(bits, IMG_FMT_ARGB8888, size, 1, FRAME_MODEL_TEXTURE_FLAGS);
        GrImageFreeBits(bits);
        const int32_t  op = 7;
        // Texture alpha modulated by the part colour (stage flags 0x12),
        // which carries the backdrop's rising alpha.
        const uint32_t stageFlags = 0x12;
        c.backdropMaterial =
            GrMaterialCreate(1, &t, &op, &stageFlags, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 10);
        ASSERT(c.backdropMaterial);
        HandleClose(t);
    }
    return c.backdropMaterial;
}

// The backdrop model covers the root's outer rectangle in the root's local
// coordinates, drawn with the root's inner transform.
void RebuildBackdrop(CFrame* f) {
    CContent& k = f->content;
    // Closes the previous model first, so a repaint never leaves two; without a root frame the
    // backdrop then stays absent.
    if (k.backdropModel) HandleClose(k.backdropModel);
    k.backdropModel = nullptr;
    CFrame* root = FrRootOrNull();
    if (!root) return;
    const float* A = root->rect.client;
    const float* B = root->rect.outer;
    // Outer edges relative to the client origin: with the client's left at 10 and the outer left
    // at 0, the quad starts at -10.
    const FrameModelRect r{B[0] - A[0], B[1] - A[1], B[2] - A[0], B[3] - A[1]};
    k.backdropModel = FrameModelQuad(r, 0, 0, 1, 1, BackdropMaterial());
    FrRectApplyDrawingTransform(root, true, k.backdropModel);
    // The alpha comes from the current age, so a repaint in the middle of the rise carries on from
    // there instead of starting again.
    GrModelSetAlpha(k.backdropModel, BackdropAlpha(k.backdropAge));
}

// The bits add up until the next Paint takes them all. A frame that is already linked is unlinked
// before it is inserted, which keeps it in the list once. Nothing is released or painted here.
void Mark(CFrame* f, uint32_t mask) {
    ASSERT(mask != 0);
    FrNoteChange();
    f->content.dirty |= mask;
    if (ListLinkIsLinked(&f->content.dirtyLink)) ListUnlink(&C().dirty, &f->content);
    ListInsert(&C().dirty, &f->content, LIST_BEFORE, nullptr);
}

// Covers everything in the created list, popups and overlays included, unlike ApplyOpacity, which
// stops at them.
void MarkSubtree(CFrame* f) {
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.created)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.created, c)))
        MarkSubtree(c->self);
    Mark(f, 0xFFFFFFFFu);
}

void DropOwnTransform(CContent& k, HandleRecord* m) {
    auto& own = k.ownTransforms;
    // Runs backwards so that an erase shifts only entries already looked at.
    for (size_t i = own.size(); i-- > 0;)
        if (own[i].model == m) own.erase(own.begin() + ptrdiff_t(i));
}

// The result points into the ownTransforms vector, so it holds only until an entry is added or
// erased. Null means the model has no transform of its own.
const float (*OwnRows(const CContent& k, HandleRecord* m))[4] {
    for (const CContent::OwnTransform& t : k.ownTransforms)
        if (t.model == m) return t.rows;
    return nullptr;
}

// Closes the layer's handles. The command list keeps plain copies of them, so it has to be dropped
// as well; an empty layer returns early and leaves the list standing.
void ReleaseLayer(CFrame* f, uint32_t layer) {
    auto& models = f->content.layers[layer];
    if (models.empty()) return;
    while (!models.empty()) {  // newest first
        HandleRecord* m = models.back();
        models.pop_back();
        // Entries are found by handle value, so one left behind could be applied to a later model
        // that happens to get the same value.
        if (!f->content.ownTransforms.empty()) DropOwnTransform(f->content, m);
        HandleClose(m);
    }
    FrCacheDropCommands();
}

void ReleaseLayers(CFrame* f, uint32_t mask) {
    // The layer vector grows only as far as the highest layer used, so mask bits beyond its size
    // are simply ignored.
    for (uint32_t n = 0; n < f->content.layers.size(); ++n)
        if (mask & (1u << n)) ReleaseLayer(f, n);
}

// Repositions the existing models without repainting. Each keeps its own transform, if it has one,
// through OwnRows.
void ApplyTransforms(CFrame* f, uint32_t mask) {
    for (uint32_t n = 0; n < f->content.layers.size(); ++n) {
        if (!(mask & (1u << n))) continue;
        for (HandleRecord* m : f->content.layers[n])
            FrRectApplyDrawingTransform(f, InnerLayer(n), m, OwnRows(f->content, m));
    }
}

float Effective(const CFrame* f) {
    float a = 1.0f;
    for (; f; f = f->relation.parent) {
        // Multiplied in before the popup test, so a popup's own opacity counts but its parent's
        // does not. A frame at 0.5 in a popup at 0.8 gets 0.4, whatever lies above the popup.
        a *= f->content.opacity;
        if (f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) break;
    }
    return std::fmin(std::fmax(a, 0.0f), 1.0f);
}

// Rounds to nearest, so a small positive opacity can become 0: 0.001 * 255 is 0.255. ApplyOpacity
// then treats the frame as transparent.
uint8_t AlphaByte(float a) { return uint8_t(std::lround(a * 255.0f)); }

void ShowCaretLayer(CFrame* f, bool show) {
    if (f->content.layers.size() <= kCaretLayer) return;
    for (HandleRecord* m : f->content.layers[kCaretLayer]) GrModelSetVisible(m, show ? 1 : 0);
}

// Applies effective opacity a to the frame and its children.
void ApplyOpacity(CFrame* f, float a) {
    const FrameId id = f->messages.id;
    const uint8_t b = AlphaByte(a);
    if (b == 0) FrStateChange(f, FRAME_STATE_TRANSPARENT, 0, 0);
    else FrStateChange(f, 0, FRAME_STATE_TRANSPARENT, 0);
    // The state change can end with the frame destroyed, so the saved id is tested before f is
    // touched again. The same holds after the dispatch below.
    if (!FrameIsValid(id)) return;
    // Such a frame is told the value and its models are left alone; AddModels makes the same
    // exception for models added later.
    if (f->state & FRAME_STATE_OWN_OPACITY) {
        FrameOpacityRecord rec{a};
        FrDispatch(f, FRAME_MSG_OPACITY, reinterpret_cast<uintptr_t>(&rec), 0);
        if (!FrameIsValid(id)) return;
    } else {
        for (auto& layer : f->content.layers)
            for (HandleRecord* m : layer) GrModelSetAlpha(m, b);
    }
    // Ids are gathered before recursing, because the messages sent on the way down may destroy
    // children or change the list being walked.
    std::vector<FrameId> children;
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.created)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.created, c)))
        if (!(c->self->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))) children.push_back(c->self->messages.id);
    for (FrameId cid : children) {
        CFrame* c = FrameFromIdOrNull(cid);
        if (c) ApplyOpacity(c, a * c->content.opacity);
    }
}

void Paint(CFrame* f) {
    const FrameId id = f->messages.id;
    const float* A = f->rect.client;
    const float* B = f->rect.outer;
    const float local[4] = {B[0] - A[0], B[1] - A[1], B[2] - A[0], B[3] - A[1]};
    ASSERT(local[0] <= local[2] && local[1] <= local[3]);
    // A frame that can't be seen or has no area gives up all its models and gets no paint message.
    // Its dirty bits stay set, so they are part of the mask when a later Mark brings it back here.
    if (!(FrIsInteractiveInTree(f) && local[2] > local[0] && local[3] > local[1])) {
        ReleaseLayers(f, 0xFFFFFFFFu);
        return;
    }
    const uint32_t mask = f->content.dirty;
    ReleaseLayers(f, mask);
    ContentState& c = C();
    c.paintMask = mask;
    // Cleared before the messages go out, so bits found set afterwards came from the handlers.
    // Clearing later would lose those requests.
    f->content.dirty = 0;
    // Layer 0 is asked for by a message of its own, and the modal backdrop is rebuilt along with
    // it. The general paint message follows with the whole mask, bit 0 included.
    if (mask & 1) {
        if (f->content.backdrop) RebuildBackdrop(f);
        FramePaintRecord rec{0, local[0], local[1], local[2], local[3], nullptr};
        FrDispatch(f, FRAME_MSG_PAINT_LAYER, reinterpret_cast<uintptr_t>(&rec), 0);
    }
    if (FrameIsValid(id)) {
        FrameContentRecord rec{mask, A[2] - A[0], A[3] - A[1], {0, 0, A[2] - A[0], A[3] - A[1]},
                               {local[0], local[1], local[2], local[3]}, {0, 0}};
        FrDispatch(f, FRAME_MSG_PAINT, reinterpret_cast<uintptr_t>(&rec), 0);
    }
    if (FrameIsValid(id)) {
        // Has to follow both messages: AddModels stores the new models without placing them, and
        // this gives them their drawing transform.
        ApplyTransforms(f, mask);
        // The frame was marked during its own painting. Mark has linked it again, so the pass will
        // return to it.
        if (f->content.dirty)
            LogMsg(LOG_LEVEL_NOTICE, u"Frame: Cyclical model invalidation detected (layers:%u)", f->content.dirty);
    }
    c.paintMask = 0;
}

// Takes over the handles passed in; ReleaseLayer closes them later. Callers that want to keep a
// model must pass a duplicate.
void AddModels(CFrame* f, uint32_t layer, uint32_t count, HandleRecord* const* models) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    ASSERT(C().paintMask & (1u << layer));
    auto& layers = f->content.layers;
    // Adding to layer 5 of a frame without layers creates 0 to 5, with the lower ones empty.
    // FrameContentCollectLayer reports those as 0 and layer 6 upwards as -1.
    if (layers.size() <= layer) layers.resize(layer + 1);
    const bool own = (f->state & FRAME_STATE_OWN_OPACITY) != 0;
    const uint8_t b = AlphaByte(Effective(f));
    for (uint32_t i = 0; i < count; ++i) {
        layers[layer].push_back(models[i]);
        if (!own && b < 255) GrModelSetAlpha(models[i], b);
    }
    FrCacheDropCommands();
    // A repaint while the caret is in its off half, or in a frame without focus, must not make it
    // appear.
    if (layer == kCaretLayer && !(C().caret == f->messages.id && C().caretOn)) ShowCaretLayer(f, false);
}

}  // namespace

namespace IFrame {

void FrContentOnCreate(CFrame* f) {
    f->content.owner = f;
    ListInsert(&C().dirty, &f->content, LIST_BEFORE, nullptr);
    if (f->style & FRAME_STYLE_MODAL) {
        f->content.backdrop = true;
        ListInsert(&C().backdrops, &f->content, LIST_BEFORE, nullptr);
        ++C().liveBackdrops;
    }
}

void FrContentOnDestroy(CFrame* f) {
    ReleaseLayers(f, 0xFFFFFFFFu);
    CContent& c = f->content;
    if (ListLinkIsLinked(&c.dirtyLink)) ListUnlink(&C().dirty, &c);
    if (ListLinkIsLinked(&c.fadeLink)) ListUnlink(&C().fades, &c);
    if (ListLinkIsLinked(&c.backdropLink)) ListUnlink(&C().backdrops, &c);
    // Tests the flag and not the list link, since a backdrop leaves the list once it has aged but
    // still has its model and its share in the count.
    if (c.backdrop) {
        if (c.backdropModel) HandleClose(c.backdropModel);
        c.backdropModel = nullptr;
        ContentState& g = C();
        ASSERT(g.liveBackdrops > 0);
        if (--g.liveBackdrops == 0 && g.backdropMaterial) {
            HandleClose(g.backdropMaterial);
            g.backdropMaterial = nullptr;
        }
    }
    if (C().caret == f->messages.id) C().caret = 0;
}

}  // namespace IFrame

void FrameContentOnRect(FrameId frame, uint32_t mode) {
    ASSERT(mode < 5);
    CFrame* f = FrameFromId(frame);
    // Modes 0 and 2 need new models, 1 and 3 only move the present ones, and mode 4 changes
    // nothing here.
    if (mode == 0 || mode == 2) Mark(f, 0xFFFFFFFFu);
    else if (mode == 1 || mode == 3) ApplyTransforms(f, 0xFFFFFFFFu);
}

void FrameContentOnState(FrameId frame, uint32_t state, uint32_t changed) {
    CFrame* f = FrameFromId(frame);
    if (changed & FRAME_STATE_FOCUSED) {
        const bool focused = (state & FRAME_STATE_FOCUSED) != 0;
        ShowCaretLayer(f, focused);
        C().caretOn = true;
        // Restarting the clock with the caret on gives a newly focused frame a full half second of
        // visible caret.
        C().caretClock = 0;
        if (focused) C().caret = frame;
        else if (C().caret == frame) C().caret = 0;
    }
    const uint32_t old = state ^ changed;
    // Compares whether the frame was and is interactive. The whole subtree is marked because Paint
    // asks about interactivity through the tree, so descendants gain or lose their models too.
    if (((old & FRAME_STATE_NOT_INTERACTIVE) == 0) != ((state & FRAME_STATE_NOT_INTERACTIVE) == 0)) MarkSubtree(f);
}

void FrameContentPass(float t) {
    ContentState& c = C();
    // 1. Paint the dirty frames; one marked again while painting is painted
    // again in this pass.
    while (auto* e = static_cast<CContent*>(ListHead(&c.dirty))) {
        FrNoteChange();
        // Unlinked before painting, so that a Mark made by a handler links the frame anew and the
        // loop sees it. The loop ends once painting marks nothing more.
        ListUnlink(&c.dirty, e);
        Paint(e->owner);
    }
    // 2.
    std::vector<FrameId> doomed;
    // Swapped out first, so destroying frames can't disturb the vector being walked; ids added
    // meanwhile wait for the next pass.
    doomed.swap(c.destroyAfterFade);
    if (!doomed.empty()) FrNoteChange();
    for (FrameId id : doomed) FrameDestroy(id);
    // 3. The caret blinks: half a second on, half a second off.
    c.caretClock += t;
    // The caret lies inside its frame's clip region: only that changes.
    if (c.caretClock > 0.5f) {
        c.caretOn = !c.caretOn;
        if (CFrame* f = FrameFromIdOrNull(c.caret)) {
            const uint64_t before = GrPictureChangeCount();
            ShowCaretLayer(f, c.caretOn);
            FrameNoteChangeIn(c.caret, before);
        } else if (c.caret) {
            FrNoteChange();
        }
        // The excess over half a second is discarded, so with long frames the blink slows down and
        // doesn't try to catch up.
        c.caretClock = 0;
    }
    // 4. Fades.
    if (ListHead(&c.fades) || ListHead(&c.backdrops)) FrNoteChange();
    // Works on a copy of ids because ApplyOpacity and FrameSetFocus may destroy frames or change
    // the fade list; each frame is looked up again and checked to be still fading.
    std::vector<FrameId> fading;
    for (auto* e = static_cast<CContent*>(ListHead(&c.fades)); e; e = static_cast<CContent*>(ListNext(&c.fades, e)))
        fading.push_back(e->owner->messages.id);
    for (FrameId id : fading) {
        CFrame* f = FrameFromIdOrNull(id);
        if (!f || !ListLinkIsLinked(&f->content.fadeLink)) continue;
        CContent& k = f->content;
        k.fadeElapsed += t;
        // Linear between the two ends: from 1 to 0 over 2 seconds, 0.5 seconds in gives 0.75. A
        // zero duration takes the end value at once and avoids dividing by zero.
        k.opacity = k.fadeDuration == 0 ? k.fadeEnd
                                         : k.fadeStart + std::fmin(k.fadeElapsed / k.fadeDuration, 1.0f) * (k.fadeEnd - k.fadeStart);
        ApplyOpacity(f, Effective(f));
        f = FrameFromIdOrNull(id);
        if (!f || f->content.fadeElapsed < f->content.fadeDuration) continue;
        // Unlinked before the focus changes, so a fade started from a focus handler is linked as a
        // new one and not removed here.
        ListUnlink(&c.fades, &f->content);
        if (f->content.fadeFlags & 2) FrameSetFocus(id);
        if ((f->content.fadeFlags & 1) && FrameIsValid(id)) c.destroyAfterFade.push_back(id);
    }
    // 5. Backdrops age over a quarter of a second.
    for (auto* e = static_cast<CContent*>(ListHead(&c.backdrops)); e;) {
        // Read before the entry may be unlinked below, after which its link no longer leads on.
        auto* next = static_cast<CContent*>(ListNext(&c.backdrops, e));
        e->backdropAge += t;
        if (e->backdropModel) GrModelSetAlpha(e->backdropModel, BackdropAlpha(e->backdropAge));
        // Only the ageing stops; the model stays at its final alpha until the frame is repainted
        // or destroyed.
        if (e->backdropAge >= 0.25f) ListUnlink(&c.backdrops, e);
        e = next;
    }
}

// Returns the number of models, or -1 when neither this layer nor a higher one exists, which lets
// the command walk stop early. An existing but empty layer gives 0. With null models it only
// counts, so the caller can size its buffer first. The handles written remain the frame's.
int32_t FrameContentCollectLayer(FrameId frame, uint32_t layer, HandleRecord** models, uint32_t room) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    CFrame* f = FrameFromId(frame);
    if (!models) {  // count only
        // A backdrop makes layer 0 count even in a frame without layers: layer 0 then gives 1 and
        // layer 1 gives -1.
        const int32_t backdrop = layer == 0 && f->content.backdropModel ? 1 : 0;
        if (layer >= f->content.layers.size()) return backdrop ? backdrop : -1;
        return backdrop + int32_t(f->content.layers[layer].size());
    }
    uint32_t n = 0;
    // The backdrop goes first, ahead of the frame's own layer 0 models.
    if (layer == 0 && f->content.backdropModel && room > 0) models[n++] = f->content.backdropModel;
    if (layer >= f->content.layers.size()) return n ? int32_t(n) : -1;
    const auto& l = f->content.layers[layer];
    for (size_t i = 0; i < l.size() && n < room; ++i) models[n++] = l[i];
    return int32_t(n);
}

void FramePaint(FrameId frame, const FrameRect& r, uint32_t layer, void** model) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    FramePaintRecord rec{layer, r.left, r.bottom, r.right, r.top, nullptr};
    FrDispatch(FrameFromId(frame), FRAME_MSG_PAINT_LAYER, reinterpret_cast<uintptr_t>(&rec), 0);
    // Stays null unless the handler filled in the record.
    if (model) *model = rec.model;
}

void FrameSetModelTransform(FrameId frame, HandleRecord* model, const float rows[3][4]) {
    CFrame* f = FrameFromId(frame);
    ASSERT(model != nullptr);
    // The layer holds a handle of its own on the model.
    const GrModel* object = GrModelFromHandle(model);
    uint32_t       layer = 0;
    HandleRecord*  held = nullptr;
    for (; layer < f->content.layers.size() && !held; ++layer)
        for (HandleRecord* m : f->content.layers[layer])
            if (GrModelFromHandle(m) == object) held = m;
    ASSERT(held != nullptr);  // a model of one of the frame's layers
    // The loop steps once more before it sees that held is set: a model found in layer 2 leaves
    // layer at 3.
    --layer;
    model = held;
    // Removing the old entry keeps one per model at most; with null rows nothing replaces it and
    // the model returns to the frame's plain transform.
    DropOwnTransform(f->content, model);
    if (rows) {
        CContent::OwnTransform t{model, {}};
        std::memcpy(t.rows, rows, sizeof t.rows);
        f->content.ownTransforms.push_back(t);
    }
    FrRectApplyDrawingTransform(f, InnerLayer(layer), model, OwnRows(f->content, model));
    FrCacheDropCommands();
}

void FrameAddModels(FrameId frame, uint32_t count, HandleRecord* const* models, uint32_t layer) {
    CFrame* f = FrameFromId(frame);
    ASSERT(count > 0 && models != nullptr);
    std::vector<HandleRecord*> own(count);
    for (uint32_t i = 0; i < count; ++i) own[i] = HandleDuplicate(models[i]);  // the caller keeps its handles
    AddModels(f, layer, count, own.data());
}

namespace {

FrameModelRect Snapped(const FrameRect& r) {
    // Each edge is snapped separately, so a very thin rectangle can end up with no width or
    // height.
    return {FrameSnapToPixel(r.left), FrameSnapToPixel(r.bottom), FrameSnapToPixel(r.right), FrameSnapToPixel(r.top)};
}

// Hands a new model to the layer: a second reference when the caller wants
// the model back, else the builder's own.
void AddBuilt(FrameId frame, HandleRecord* built, uint32_t layer, HandleRecord** model) {
    CFrame* f = FrameFromId(frame);
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    // AddModels consumes one handle. When the caller asks for the model, the layer gets the
    // duplicate and the caller has to close the one returned.
    HandleRecord* kept = model ? HandleDuplicate(built) : built;
    AddModels(f, layer, 1, &kept);
    if (model) *model = built;
}

void CheckImageSize(FrameImageSize s) {
    // A power of two has a single bit set, so n & (n - 1) is 0. For 48 it is 32, which fails; 0 is
    // ruled out first. Together with the width test, 64 by 32 passes and 32 by 64 does not.
    const auto pow2 = [](uint32_t n) { return n && !(n & (n - 1)); };
    ASSERT(pow2(s.width) && pow2(s.height) && s.width >= s.height);
}

}  // namespace

void FrameAddImage(FrameId frame, const FrameRect& rect, HandleRecord* material, FramePoint size, FramePoint origin,
                   uint32_t layer, HandleRecord** model) {
    FrameFromId(frame);
    ASSERT(layer < FRAME_CONTENT_LAYERS && material);
    HandleRecord* m =
        FrameModelQuad(Snapped(rect), origin.x, origin.y, origin.x + size.x, origin.y + size.y, material);
    AddBuilt(frame, m, layer, model);
}

void FrameAddOutline(FrameId frame, const FrameRect& rect, uint32_t argb, uint32_t pattern, uint32_t layer,
                     HandleRecord** model) {
    FrameFromId(frame);
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    AddBuilt(frame, FrameModelOutline(Snapped(rect), argb, pattern), layer, model);
}

void FrameAddImageFile(FrameId frame, const FrameRect& rect, const char16_t* path, FrameImageSize size,
                       const uint32_t source[4], int32_t stageOp, uint32_t materialFlags, uint32_t layer,
                       HandleRecord** model) {
    FrameFromId(frame);
    ASSERT(layer < FRAME_CONTENT_LAYERS && path && source);
    CheckImageSize(size);
    const FrameModelRect r = Snapped(rect);
    // Checked after snapping, where a thin rectangle may have collapsed. Nothing is added then,
    // and the caller gets null for the model.
    if (!(r.x1 > r.x0 && r.y1 > r.y0)) {
        if (model) *model = nullptr;
        return;
    }
    AddBuilt(frame,
             FrameModelImageFile(r, path, size.width, size.height, source[0], source[1], source[2], source[3],
                                 stageOp, materialFlags),
             layer, model);
}

void FrameAddBorderImage(FrameId frame, const FrameRect& rect, const float borders[4], const char16_t* path,
                         FrameImageSize size, int32_t stageOp, uint32_t materialFlags, uint32_t layer,
                         HandleRecord** model) {
    FrameFromId(frame);
    ASSERT(layer < FRAME_CONTENT_LAYERS && path && borders);
    CheckImageSize(size);
    const FrameModelBorders b{borders[0], borders[1], borders[2], borders[3]};
    AddBuilt(frame, FrameModelBorderImage(Snapped(rect), b, path, size.width, size.height, stageOp, materialFlags),
             layer, model);
}

void FrameAddBorderImageThirds(FrameId frame, const FrameRect& rect, const char16_t* path, FrameImageSize size,
                               int32_t stageOp, uint32_t materialFlags, uint32_t layer, HandleRecord** model) {
    // Divided as floats, so borders may be fractions of a pixel: a width of 64 gives 21.33.
    const float w3 = float(size.width) / 3, h3 = float(size.height) / 3;
    const float borders[4] = {w3, h3, w3, h3};
    FrameAddBorderImage(frame, rect, borders, path, size, stageOp, materialFlags, layer, model);
}

void FrameInvalidate(FrameId frame) { Mark(FrameFromId(frame), 0xFFFFFFFFu); }

void FrameInvalidateLayers(FrameId frame, uint32_t mask) {
    // Bit n stands for layer n. The old models stay in place until the content pass repaints the
    // frame.
    ASSERT(mask != 0);
    Mark(FrameFromId(frame), mask);
}

// The frame's own opacity, without its ancestors'.
float FrameGetAlpha(FrameId frame) { return FrameFromId(frame)->content.opacity; }

static void ResumeFade(CContent& k) {
    // The inverse of the interpolation in FrameContentPass: it finds the elapsed time at which the
    // fade would have the current opacity. From 0 to 1 over 2 seconds, an opacity of 0.25 gives
    // 0.5. An opacity short of the start gives a negative time, so the fade takes longer at the
    // same slope. Equal ends or no duration count as finished, and the next pass completes the
    // fade.
    k.fadeElapsed = (k.fadeDuration > 0 && k.fadeStart != k.fadeEnd)
                        ? k.fadeDuration * (k.opacity - k.fadeStart) / (k.fadeEnd - k.fadeStart)
                        : k.fadeDuration;
}

void FrameSetAlpha(FrameId frame, float v) {
    CFrame* f = FrameFromId(frame);
    ASSERT(v >= 0 && v <= 1);
    if (v == f->content.opacity) return;
    f->content.opacity = v;
    // A running fade is not cancelled; it goes on from the new value towards its old end.
    if (ListLinkIsLinked(&f->content.fadeLink)) ResumeFade(f->content);
    ApplyOpacity(f, Effective(f));
}

void FrameFade(FrameId frame, float start, float end, float seconds, uint32_t flags) {
    CFrame* f = FrameFromId(frame);
    ASSERT(start >= 0 && start <= 1 && end >= 0 && end <= 1);
    ASSERT(seconds >= 0);
    CContent& k = f->content;
    // With flag 4 the opacity jumps to the start value; otherwise the fade picks up from the
    // current one. Flags 1 and 2 act when it finishes: destroy the frame in the next pass, and
    // give it the focus.
    if (flags & 4) k.opacity = start;
    k.fadeDuration = seconds;
    k.fadeFlags = flags;
    k.fadeStart = start;
    k.fadeEnd = end;
    ResumeFade(k);
    // A frame already fading stays linked and just takes the new values. The models change only
    // when the content pass next runs.
    if (!ListLinkIsLinked(&k.fadeLink)) ListInsert(&C().fades, &k, LIST_BEFORE, nullptr);
}
