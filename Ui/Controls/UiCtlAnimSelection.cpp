/*
 * Draws a square ring of texture that runs around a frame's edge. The create message allocates an
 * animator, keeps it in the frame's user data and builds a two-part model for it on a unit square.
 * Timer 0 then moves the texture offset on and invalidates the frame, and painting adds the model
 * and stretches it over the client rectangle. Destruction closes the model and frees the animator,
 * so the user data is the owning pointer, while the live list only serves lookups by frame.
 */
#include "Ui/Controls/UiCtlAnimSelection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

// Two triangles per side between the outer and the inner ring.
const uint16_t kIndices[24] = {0, 1, 5, 1, 6, 5, 1, 2, 6, 2, 7, 6, 2, 3, 7, 3, 8, 7, 3, 4, 8, 4, 9, 8};
constexpr uint32_t kFvf = 0x101;  // position and one texture coordinate pair

// Builds both parts of the ring over one shared texture and returns a model handle that the caller
// must close; the animator does so on destruction.
Handle BuildModel(float band) {
    char16_t name[4];
    FileNameFromId(UI_ANIM_SELECTION_TEXTURE, name);
    Handle texture = GrTextureCreateFromFile(name, 0x20);
    ASSERT(texture != nullptr);
    const int32_t  op           = 4;
    const uint32_t stageFlags[] = {794, 794 | 0x800};
    const int32_t  extra        = 0;
    Handle         materials[2] = {
        GrMaterialCreate(1, &texture, &op, &stageFlags[0], nullptr, nullptr, 480, 15),
        GrMaterialCreate(1, &texture, &op, &stageFlags[1], nullptr, &extra, 480, 15),
    };
    Handle geosets[2];
    for (uint32_t k = 0; k < 2; ++k) {
        float v[10][5];
        UiCtlAnimSelectionVertices(band, k, v);
        geosets[k] = GrGeosetCreate(10, kFvf, v, 24, kIndices, 0);
        ASSERT(geosets[k] != nullptr && materials[k] != nullptr);
    }
    Handle model = GrModelCreate(2, geosets, materials, nullptr, nullptr);
    ASSERT(model != nullptr);
    // The frame system draws only the models of its own layer.
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    // The model has been built from these, so the local references are closed here and only the
    // model's handle leaves the function.
    for (uint32_t k = 0; k < 2; ++k) {
        HandleClose(geosets[k]);
        HandleClose(materials[k]);
    }
    HandleClose(texture);
    return model;
}

// Live animators, for inspection.
std::vector<UiCtlAnimSelectionAnimator*>& Live() {
    // Holds plain pointers: creation adds an animator and destruction removes it before deleting
    // it, so no entry outlives its animator.
    static std::vector<UiCtlAnimSelectionAnimator*> v;
    return v;
}

UiCtlAnimSelectionAnimator* Of(FrameMsgRecord* rec) {
    return reinterpret_cast<UiCtlAnimSelectionAnimator*>(*rec->userData);
}

}  // namespace

// In texture lengths a second: at 0.5 the texture takes two seconds for a full turn, at 0.2 five
// seconds.
float UiCtlAnimSelectionSpeed(uint32_t style) { return (style & UI_ANIM_SELECTION_NARROW) ? 0.2f : 0.5f; }

float UiCtlAnimSelectionBandWidth(uint32_t style) {
    return (style & UI_ANIM_SELECTION_NARROW) ? 4.0f / 77.0f : 10.0f / 77.0f;
}

// Vertices 0 to 4 walk the outer square and 5 to 9 the inner one, which is the order the index
// table relies on. The fifth corner repeats the first position so that u can end at 1 instead of
// jumping back to 0. Both parts cover the same area: part 0 takes v from 0.5 to 1, part 1 from 0
// to 0.5.
void UiCtlAnimSelectionVertices(float band, uint32_t part, float out[10][5]) {
    ASSERT(part < 2);
    const float outer[5][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const float inner[5][2] = {{band, 1 - band}, {1 - band, 1 - band}, {1 - band, band}, {band, band}, {band, 1 - band}};
    const float vOuter = part == 0 ? 0.5f : 0.0f, vInner = part == 0 ? 1.0f : 0.5f;
    for (uint32_t i = 0; i < 5; ++i) {
        const float u = 0.25f * float(i);
        float*      o = out[i];
        float*      n = out[5 + i];
        o[0] = outer[i][0], o[1] = outer[i][1], o[2] = 0, o[3] = u, o[4] = vOuter;
        n[0] = inner[i][0], n[1] = inner[i][1], n[2] = 0, n[3] = u, n[4] = vInner;
    }
}

void UiCtlAnimSelectionAdvance(UiCtlAnimSelectionAnimator* a, float seconds) {
    // Only the fraction of a turn moves the texture, so a long pause cannot
    // lose the offset's precision.
    double step = double(seconds) * double(a->speed);
    // Rounding down keeps the step in 0 to 1 even for negative time. With offset 0.9, speed 0.5
    // and half a second, the step is 0.25 and the sum 1.15, which wraps to 0.15.
    step -= std::floor(step);
    double offset = double(a->offset) + step;
    offset -= std::floor(offset);
    a->offset = float(offset);
    // A double just under 1 can round up to 1.0f, which would break the offset's range.
    if (a->offset >= 1.0f || a->offset < 0.0f) a->offset = 0.0f;
    // The offset has moved on by now, so an animator without a model still keeps its time.
    if (!a->model) return;
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{-a->offset, 0, 0});
    GrModelSetTexTransform(a->model, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

uint32_t UiCtlAnimSelectionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    UiCtlAnimSelectionAnimator* a = Of(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(a == nullptr);
        a        = new UiCtlAnimSelectionAnimator;
        a->frame = frame;
        a->speed = UiCtlAnimSelectionSpeed(rec->style);
        a->model = BuildModel(UiCtlAnimSelectionBandWidth(rec->style));
        *rec->userData = reinterpret_cast<uintptr_t>(a);
        Live().push_back(a);
        // The ring lies over the item it marks and over the edges of its
        // neighbours: the pointer goes through it to them.
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        FrameSetTimer(frame, 0, UI_ANIM_SELECTION_PERIOD);
        // Zero seconds leaves the offset at 0 but gives the model its texture transform before the
        // first tick.
        UiCtlAnimSelectionAdvance(a, 0);
        break;
    }
    case FRAME_MSG_TIMER:
        if (a && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == 0) {
            // Each tick sets the timer again; without this call the procedure would make no
            // further request for one.
            FrameSetTimer(frame, 0, UI_ANIM_SELECTION_PERIOD);
            UiCtlAnimSelectionAdvance(a, reinterpret_cast<const FrameTimerInfo*>(wparam)->seconds);
            FrameInvalidate(frame);
        }
        break;
    case FRAME_MSG_PAINT:
        if (a) {
            const FrameRect r = FrameGetClientRect(frame);
            GrTransPush(GR_STACK_MODEL);
            GrTransIdentity(GR_STACK_MODEL);
            GrTransScale3(GR_STACK_MODEL, Vec3{r.right - r.left, r.top - r.bottom, 1});
            GrModelSetTransform(a->model, 0);
            GrTransPop(GR_STACK_MODEL, 1);
            FrameAddModels(frame, 1, &a->model, UI_ANIM_SELECTION_LAYER);
            // The frame system places a content model itself, replacing
            // its transform: the ring's unit square is stretched over the
            // frame through the frame's own rows for the model.
            const float rows[3][4] = {{r.right - r.left, 0, 0, 0}, {0, r.top - r.bottom, 0, 0}, {0, 0, 1, 0}};
            // Width and height scale separately, so the band follows the frame's shape: at 10/77 a
            // frame of 154 by 77 gets sides 20 units wide and top and bottom edges 10 units high.
            FrameSetModelTransform(frame, a->model, rows);
        }
        break;
    case FRAME_MSG_DESTROY: {
        // The remaining handlers see the message first, while the animator still exists. The
        // result is returned directly, so the message is not passed on twice.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (a) {
            HandleClose(a->model);
            Live().erase(std::find(Live().begin(), Live().end(), a));
            delete a;
            *rec->userData = 0;
        }
        return result;
    }
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

FrameId UiCtlAnimSelection(FrameId parent, uint32_t style, uint32_t childId) {
    return FrameCreate(parent, style, childId, UiCtlAnimSelectionProc, 0, nullptr);
}

// Searches the live list instead of reading user data, so a frame of another kind gives null. The
// pointer holds only until that frame is destroyed.
const UiCtlAnimSelectionAnimator* UiCtlAnimSelectionGet(FrameId frame) {
    for (const UiCtlAnimSelectionAnimator* a : Live())
        if (a->frame == frame) return a;
    return nullptr;
}
