// The 3D model view (see Ctl3dModel.h).
#include "Ui/Controls/Ctl3dModel.h"

#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr uint32_t kModelFlags = 50;
// Private question behind Ctl3dModelGetState; its wparam points to the Ctl3dModelState to fill. At
// 31 above the first user message it stays clear of the public messages, which use offsets 0 to 5.
constexpr uint32_t kQueryState = FRAME_MSG_FIRST_USER + 31;
// The field of view is in radians: 0.5236 is 30 degrees.
constexpr float    kFieldOfView = 0.5236f, kFar = 1000;
constexpr uint32_t kClearDepth = 2;

// Holds what the owner's messages set, in whatever order they come, and draws on each viewport
// message once model, light and camera direction are all there. The object owns the model, light
// and zone handles: each is closed when replaced and at destruction.
class C3dModel : public CCtlDialog {
public:
    ~C3dModel() override { Release(); }

    // The frame system tells the frames of this style (message 49) when
    // their viewport is current in the 3D pass.
    static void StyleQuery(FrameClassInfo* info) { *info->style |= FRAME_STYLE_CLIP_CHILDREN; }

    // True means the message was answered and *result is 0. False leaves *result alone, and the
    // viewport message returns false even after drawing.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_VIEWPORT:
            if (w) Render(reinterpret_cast<const FrameViewportRecord*>(w)->frameTime);
            return false;
        case CTL_3D_MODEL_SET_EYE: Copy(w, eye_); break;
        case CTL_3D_MODEL_SET_TARGET: Copy(w, target_); break;
        case CTL_3D_MODEL_SET_LIGHT:
            if (w) SetLight(*reinterpret_cast<const Ctl3dModelLight*>(w));
            break;
        case CTL_3D_MODEL_LOAD: Load(reinterpret_cast<const char16_t*>(w)); break;
        case CTL_3D_MODEL_PLAY:
            // The record is {flags, sequence id} while the call takes the id first, hence v[1]
            // before v[0]. A request that comes before a model is loaded is dropped, not kept for
            // later.
            if (w && model_) {
                const auto* v = reinterpret_cast<const uint32_t*>(w);
                ModelPlaySequenceId(model_, v[1], v[0]);
            }
            break;
        case kQueryState: {
            auto* out = reinterpret_cast<Ctl3dModelState*>(w);
            *out = Ctl3dModelState{model_ != nullptr, light_ != nullptr, false, nullptr, 0, 0, rendered_, drawn_};
            if (light_) out->lightOn = GrLightFromHandle(light_)->enabled != 0;
            if (model_) {
                out->fileName = ModelGetFileNameText(model_);
                out->sequence = ModelGetSequenceId(model_, &out->sequenceFlags);
            }
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    static void Copy(uintptr_t w, Vec3& out) {
        if (!w) return;
        const auto* f = reinterpret_cast<const float*>(w);
        out = Vec3{f[0], f[1], f[2]};
    }

    // The old model is closed before the name is looked at, so a null or empty name simply
    // unloads. If creation fails model_ stays null and Render goes back to waiting.
    void Load(const char16_t* name) {
        if (model_) ModelClose(model_);
        model_ = nullptr;
        if (!name || !*name) return;
        model_ = ModelCreate(name, Vec3{0, 0, 0}, kModelFlags);
        if (!model_) return;
        GrTransIdentity(GR_STACK_MODEL);
        ArrayTruncate(&list_, 0);
        ModelDraw(model_, &list_, 0);
        // A model whose file is still on its way draws nothing yet; it gets
        // its place once it is ready.
        if (list_.count) GrModelSetTransform(list_.data[0], 0);
    }

    // Ctl3dModelMakeLight nulls both handles when it makes nothing, so its result needs no check
    // here: a light of no intensity leaves the view without one, and Render stops drawing.
    void SetLight(const Ctl3dModelLight& l) {
        ReleaseLight();
        Ctl3dModelMakeLight(l, &zone_, &light_);
    }

    void Render(float seconds) {
        // An owner that has not given both yet (or a model file that did not
        // load) shows nothing; the view waits for them.
        if (!model_ || !light_) {
            // warned_ is shared by both notices and is not cleared again, so a view logs at most
            // one of them in its lifetime instead of one per frame.
            if (!warned_) LogMsgA(LOG_LEVEL_NOTICE, "Ctl3dModel: frame %u has no %s yet; nothing is drawn", frame,
                                  model_ ? "light" : "model");
            warned_ = true;
            return;
        }
        // Eye and target start equal, and a camera looking nowhere has no
        // view to draw with.
        const float dx = target_.x - eye_.x, dy = target_.y - eye_.y, dz = target_.z - eye_.z;
        const float length = dx * dx + dy * dy + dz * dz;
        // This is the squared length, enough for a zero test: eye (0,0,0) and target (3,4,0) give
        // 25 and pass, equal points give 0. Writing !(length > 0) also catches NaN, and isfinite
        // catches a square that overflowed.
        if (!(length > 0) || !std::isfinite(length)) {
            if (!warned_) LogMsgA(LOG_LEVEL_NOTICE, "Ctl3dModel: frame %u has no camera direction; nothing is drawn",
                                  frame);
            warned_ = true;
            return;
        }
        if (GrDeviceGetDefaultId() == GR_ID_INVALID) return;
        const Ctl3dModelCamera camera{{eye_.x, eye_.y, eye_.z}, {target_.x, target_.y, target_.z}, kFieldOfView, kFar};
        drawn_ = Ctl3dModelRender(frame, model_, zone_, light_, camera, seconds, &list_);
        // Counts passes that reached the drawing steps, including those where drawn_ came back 0.
        ++rendered_;
    }

    void ReleaseLight() {
        if (light_) HandleClose(light_);
        if (zone_) HandleClose(zone_);
        light_ = nullptr;
        zone_ = nullptr;
    }
    void Release() {
        ReleaseLight();
        if (model_) ModelClose(model_);
        model_ = nullptr;
    }

    Vec3                 eye_{0, 0, 0}, target_{0, 0, 0};
    HGrLight             light_ = nullptr;
    HGrLightZone         zone_ = nullptr;
    HModel               model_ = nullptr;
    Array<HandleRecord*> list_{64};
    uint32_t             rendered_ = 0, drawn_ = 0;
    bool                 warned_ = false;
};

}  // namespace

uint32_t Ctl3dModelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<C3dModel>::Proc(rec, wparam, lparam);
}

Ctl3dModelState Ctl3dModelGetState(FrameId frame) {
    // Starts out empty, so a frame that does not answer the question yields no model, no light and
    // zero counts.
    Ctl3dModelState s{false, false, false, nullptr, 0, 0, 0, 0};
    FrameSendMessage(frame, kQueryState, reinterpret_cast<uintptr_t>(&s), 0);
    return s;
}

bool Ctl3dModelMakeLight(const Ctl3dModelLight& l, HandleRecord** zone, HandleRecord** made) {
    *zone = nullptr;
    *made = nullptr;
    // One intensity is enough: ambient light alone, with intensity 0, still makes a light.
    if (l.intensity == 0 && l.ambientIntensity == 0) return false;
    HGrLightZone z = GrLightZoneCreate(1);
    HGrLight light = GrLightCreateInZone(z, 0, l.colour, l.intensity);
    if (!light) {
        if (z) HandleClose(z);
        return false;
    }
    GrLightSetDirection(light, Vec3{l.direction[0], l.direction[1], l.direction[2]}, 0);
    GrLightSetAmbient(light, l.ambient, l.ambientIntensity);
    // Left off so that it lights nothing until Ctl3dModelRender enables it around its own draw
    // call.
    GrLightDisable(light);
    *zone = z;
    *made = light;
    return true;
}

uint32_t Ctl3dModelRender(FrameId frame, HModelRec* model, HandleRecord* zone, HandleRecord* light,
                          const Ctl3dModelCamera& c, float seconds, Array<HandleRecord*>* list) {
    // The list is reused between frames; without emptying it, the models of earlier frames would
    // be drawn again.
    ArrayTruncate(list, 0);
    ModelDraw(model, list, seconds);
    GrTransPush(GR_STACK_PROJECTION);
    GrTransPush(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, Vec3{c.eye[0], c.eye[1], c.eye[2]}, Vec3{c.target[0], c.target[1], c.target[2]},
                  Vec3{0, 0, -1});
    FrameSetPerspective(frame, 0, c.fieldOfView, c.farPlane);
    // ModelDraw may add nothing. The model calls are then skipped, but the clear and the paired
    // state changes still run, and 0 is returned.
    if (list->count) {
        GrModelSetViewMulti(list->count, list->data);
        GrModelSetLightZone(list->count, list->data, zone);
    }
    GrDeviceClear(nullptr, kClearDepth, 0);
    GrLightEnable(light);
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0, 0, 0);
    GrDeviceSetHaze(nullptr, 0, 0);
    if (list->count) GrDeviceRender(nullptr, list->count, list->data, 0);
    const uint32_t drawn = list->count;
    // From here the changes are undone. There is no return between the pushes and these pops; an
    // early exit added in between would leave the stacks, the fog and the light changed for
    // whatever draws next.
    GrLightDisable(light);
    GrDevicePopFog(nullptr);
    GrTransPop(GR_STACK_VIEW, 1);
    GrTransPop(GR_STACK_PROJECTION, 1);
    return drawn;
}
