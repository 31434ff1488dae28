// The character doll (see GmDoll.h).
#include "Ui/Game/GmDoll.h"

#include <cmath>
#include <limits>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSmooth = 0.25f, kZoomSmooth = 0.5f;
constexpr float kFar = 250.0f, kGlowFar = 48000.0f;
constexpr float kTurnPerUnit = 0.002f, kZoomPerUnit = 0.001f;
// A private message that carries a GmDollView pointer: GmDollGetView sends it and Fill answers it.
constexpr uint32_t kQueryView = FRAME_MSG_FIRST_USER + 31;
constexpr uint32_t kCursorFile = 122693;
// An exclusive limit: 3802 is the highest composite item accepted.
constexpr uint32_t kMaxCompositeItem = 3803;
constexpr float kGlowRadius = 131.26253f, kGlowHeight = 184.36874f;
constexpr uint32_t kGlowSegments = 32;
constexpr float kBaseDistance = 34.0f, kBaseUnscaled = 34.0f * 1.18f;

// Indexed by preset number, so the rows must keep the order of the preset constants. A field of
// view of kInf is a marker: Target then computes the angle from the model's size.
const GmDollCameraPreset kPresets[GM_DOLL_PRESET_COUNT] = {
    {36543, 8.7f, 0.22f, 0, false},
    {36543, -13.5f, 0.51f, 0, true},
    {39456, -9.5f, 0.53f, 0, false},
    {39456, 0.1f, kInf, 0, false},
    {39456, 0, 0.09f, 0, false},
    {39456, 0.1f, 0.18f, -27.7f, false},
    {0x2483CC, 34, 0.90757126f, 0, false},
    {0x5F19EA9B, 3.7f, 0.42f, 0, false},
    {0x932B878, 3.7f, 0.42f, 0, false},
    {36543, 0, 0.33f, 0, false},
    {36543, -20, 0.5f, 0, false},
    {39456, 0, 0.22f, 0, false},
    {0x932A411, 12, 0.4f, 0, false},
    {0x932B878, 0, 0.25f, 0, false},
};

// The two lights: {diffuse, intensity, ambient, intensity, turn, tilt}.
struct LightRow {
    uint32_t diffuse;
    float    diffuseIntensity;
    uint32_t ambient;
    float    ambientIntensity, turn, tilt;
};
// The second light has no ambient part, and with turn and tilt 0 it shines along the horizontal
// view direction.
constexpr LightRow kLights[2] = {
    {0xFFD1A486, 0.347f, 0xFF626270, 1.0f, 0.2538660f, 0.5077320f},
    {0xFF7DCDFF, 0.3232320f, 0, 0, 0, 0},
};

void Rgb(uint32_t argb, uint8_t out[3]) {
    // The narrowing casts keep the low byte and the alpha is dropped: 0xFFD1A486 gives 0xD1, 0xA4,
    // 0x86.
    out[0] = uint8_t(argb >> 16), out[1] = uint8_t(argb >> 8), out[2] = uint8_t(argb);
}

// A point whose three coordinates are springs of their own, used for the camera's look-at point.
struct Spring3 {
    UiSpring c[3];
    Vec3 Current() const { return Vec3{c[0].current, c[1].current, c[2].current}; }
    Vec3 Target() const { return Vec3{c[0].target, c[1].target, c[2].target}; }
    void SetTarget(const Vec3& v) { c[0].target = v.x, c[1].target = v.y, c[2].target = v.z; }
    // Moves the point without touching the velocities, unlike Snap, which also stops the motion.
    void SetBoth(const Vec3& v) {
        SetTarget(v);
        c[0].current = v.x, c[1].current = v.y, c[2].current = v.z;
    }
    void Snap() {
        for (UiSpring& s : c) s.current = s.target, s.velocity = 0;
    }
    void Step(float dt) {
        for (UiSpring& s : c) UiSpringStep(&s, dt);
    }
};

// What Target works out for one preset. AimAt and FocusCamera decide how much of it reaches the
// springs.
struct PresetTarget {
    float fov;
    float yaw;
    bool  turn;
    Vec3  lookAt;
    float eyeHeight;
};

// Shows one composite, either its own (own_) or a duplicate of a caller's (outside_), with shown_
// as a plain alias of the one in use. Messages mostly store state and apply it at once if a
// composite exists; otherwise it is applied when one is built. The viewport message drives Update,
// which builds the composite if needed, steps the springs, settles the camera and renders.
class CGmDoll : public CCtlDialog {
public:
    ~CGmDoll() override { Release(); }

    static void StyleQuery(FrameClassInfo* info) { *info->style |= FRAME_STYLE_CLIP_CHILDREN; }

    void Init(uintptr_t) {
        style_ = 0;
        // The style bits are copied once here and later code reads style_, so a style change after
        // creation has no effect on these choices.
        for (uint32_t bit : {GM_DOLL_STYLE_GLOW, GM_DOLL_STYLE_CPS_FLAG, GM_DOLL_STYLE_SCALED, GM_DOLL_STYLE_OPAQUE,
                             GM_DOLL_STYLE_KIND7, GM_DOLL_STYLE_NO_SLOTS})
            if (FrameTestStyle(frame, bit)) style_ |= bit;
        lookAt_.SetBoth(Vec3{0, 0, -34});
        // SetBoth fills current and target but not the smoothing time, which would otherwise stay
        // 0.
        for (UiSpring& s : lookAt_.c) s.smoothTime = kSmooth;
        fov_ = UiSpring{kSmooth, GM_DOLL_FOV_DEFAULT, GM_DOLL_FOV_DEFAULT, 0};
        zoom_ = UiSpring{kZoomSmooth, 0, 0, 0};
        yaw_ = UiSpring{kSmooth, kPi / 2, kPi / 2, 0};
        zone_ = GrLightZoneCreate(1);
        const uint8_t black[3] = {0, 0, 0};
        for (HGrLight& l : lights_) {
            l = GrLightCreateInZone(zone_, 0, black, 0);
            // The lights stay disabled between frames; Render turns them on around its own
            // drawing.
            if (l) GrLightDisable(l);
        }
        if (style_ & GM_DOLL_STYLE_GLOW) {
            hasGlow_ = true;
            glow_.shader = (style_ & GM_DOLL_STYLE_OPAQUE) != 0;
            for (UiSpring& s : glow_.colour) s = UiSpring{GM_DOLL_GLOW_SMOOTH, 0, 0, 0};
        }
        SetMouseMask();
    }

    // Returns true with a result of 0 for the doll's own messages. Mouse and viewport messages
    // return false even when they were acted on, so their normal handling continues.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // Buttons above 2 are not captured, nor is any button while rotation is off.
            if (m && rotation_ && m->button <= 2) FrameCaptureMouseButton(m->button);
            FrameNotifyParent(frame, GM_DOLL_NOTIFY_MOUSE_DOWN, w, 0);
            return false;
        }
        case FRAME_MSG_HOVER: FrameNotifyParent(frame, GM_DOLL_NOTIFY_HOVER, w, 0); return false;
        case FRAME_MSG_MOUSE_DELTA:
            if (w) Drag(*reinterpret_cast<const FrameMouseRecord*>(w));
            return false;
        case FRAME_MSG_MOUSE_WHEEL:
            // The wheel record carries its amount in the button field. It is read as signed so
            // that a backward turn stays negative; an amount of 120 becomes 0.12, which Zoom
            // doubles to 0.24.
            if (w && focusPreset_ != GM_DOLL_PRESET_NONE)
                Zoom(float(int32_t(reinterpret_cast<const FrameMouseRecord*>(w)->button)) * kZoomPerUnit);
            return false;
        case FRAME_MSG_VIEWPORT:
            if (w) Update(reinterpret_cast<const FrameViewportRecord*>(w)->frameTime);
            return false;
        case kQueryView: Fill(reinterpret_cast<GmDollView*>(w)); break;
        default:
            if (rec->msg >= GM_DOLL_MSG_PAUSE && rec->msg <= GM_DOLL_MSG_LAST) {
                User(rec->msg, w);
                break;
            }
            return false;
        }
        *result = 0;
        return true;
    }

private:
    // ---------------------------------------------------------- messages
    void User(uint32_t msg, uintptr_t w) {
        switch (msg) {
        case GM_DOLL_MSG_PAUSE: pause_ = GmDollFloatOf(w); break;
        case GM_DOLL_MSG_APPEARANCE:
            ++appearanceSets_;
            SetAppearance(uint32_t(w));
            break;
        case GM_DOLL_MSG_GLOW: {
            // Only a doll made with the glow background has a glow to colour.
            ASSERT(style_ & GM_DOLL_STYLE_GLOW);
            if (!w) break;
            const auto* g = reinterpret_cast<const GmDollGlowRecord*>(w);
            glow_.SetTarget(g->argb, g->snap != 0);
            break;
        }
        case GM_DOLL_MSG_HIDE_PARTS:
            // The mask is kept even without an own composite, and BuildOwn applies it later.
            hidden_ = uint32_t(w);
            if (own_) ApplyPartMasks();
            break;
        case GM_DOLL_MSG_SHOW:
        case GM_DOLL_MSG_SHOW_FIXED:
            ShowOutside(reinterpret_cast<const HCompositePlayer*>(w), msg == GM_DOLL_MSG_SHOW_FIXED);
            break;
        case GM_DOLL_MSG_SLOT: {
            if (style_ & GM_DOLL_STYLE_NO_SLOTS || !w) break;
            const auto* s = reinterpret_cast<const GmDollSlotRecord*>(w);
            if (s->slot >= GM_DOLL_SLOTS) {
                LogMsgA(LOG_LEVEL_ERROR, "GmDoll: frame %u refuses equipment slot %u", frame, s->slot);
                break;
            }
            // Stored before the test for a shown composite, so equipment set early is put on by
            // EquipmentStep once there is one.
            items_[s->slot] = s->item;
            dyes_[s->slot] = s->dye;
            if (shown_) SetSlot(s->slot);
            break;
        }
        case GM_DOLL_MSG_INTERACT: {
            if (!w) break;
            const auto* r = reinterpret_cast<const GmDollInteractRecord*>(w);
            rotation_ = r->rotation != 0;
            cursor_ = r->cursor != 0;
            // A preset outside the table turns the focus off, and with it wheel and drag zoom.
            focusPreset_ = r->focusPreset < GM_DOLL_PRESET_COUNT ? r->focusPreset : GM_DOLL_PRESET_NONE;
            SetMouseMask();
            break;
        }
        case GM_DOLL_MSG_OPACITY: {
            float o = GmDollFloatOf(w);
            // A value that is not finite counts as fully opaque. An opacity of 0.5 gives
            // floor(127.5) = 127 for the model, while the glow keeps the fraction.
            o = std::isfinite(o) ? std::fmin(std::fmax(o, 0.0f), 1.0f) : 1.0f;
            opacity_ = uint32_t(std::floor(o * 255.0f));
            glow_.opacity = o;
            if (model_) ModelSetOpacity(model_, opacity_);
            break;
        }
        case GM_DOLL_MSG_EMBLEM:
            hasEmblem_ = w != 0;
            // The record is copied, so the sender's need not outlive the message. Clearing leaves
            // the old bytes in emblem_, and hasEmblem_ decides whether they count.
            if (w) std::memcpy(&emblem_, reinterpret_cast<const void*>(w), sizeof emblem_);
            EmblemStep();
            break;
        case GM_DOLL_MSG_TEAM_EMBLEM:
            team_ = uint32_t(w);
            EmblemStep();
            break;
        case GM_DOLL_MSG_OPTIONS: {
            if (!w) break;
            const auto* o = reinterpret_cast<const GmDollOptionsRecord*>(w);
            const uint32_t before = options_;
            // Clearing comes before setting, so a bit in both masks ends up set: options 3 with
            // clear 3 and set 1 gives 1.
            options_ = o->setMask | (options_ & ~o->clearMask);
            // The exclusive-or leaves the bits that really changed, so the emblem and the
            // equipment are redone when their own options change and not otherwise.
            if ((before ^ options_) & GM_DOLL_OPT_HIDE_EMBLEM) EmblemStep();
            if ((before ^ options_) & ~GM_DOLL_OPT_HIDE_EMBLEM && shown_) EquipmentStep();
            break;
        }
        case GM_DOLL_MSG_PRESET: {
            if (!w) break;
            const auto* p = reinterpret_cast<const GmDollPresetRecord*>(w);
            if (p->preset < GM_DOLL_PRESET_COUNT) AimAt(p->preset, p->snap != 0);
            break;
        }
        case GM_DOLL_MSG_COMPOSITE_ITEM: {
            // Goes straight to the own composite and is not remembered, so a composite built later
            // does not have it.
            if (!w || !own_) break;
            const auto* r = reinterpret_cast<const GmDollItemRecord*>(w);
            if (r->compositeItem >= kMaxCompositeItem) break;
            uint32_t dye = 0;
            // A null dye pointer means dye 0.
            if (r->dye) std::memcpy(&dye, r->dye, sizeof dye);
            CpsPlayerSetItem(own_, r->compositeItem, dye, r->scheme);
            break;
        }
        default: break;
        }
    }

    // ---------------------------------------------------------- composites
    uint32_t Appearance() const { return appearance_ ? appearance_ : CharCliAppearanceMakeField(3, 1); }

    void SetAppearance(uint32_t word) {
        // Compared through Appearance(), so the default word that stands in for 0 counts as the
        // old look.
        const uint32_t before = Appearance();
        appearance_ = word;
        if (!own_) return;
        if (CpsPlayerUpdateAppearance(own_, Appearance(), nullptr)) return;
        // Only a change of the fields (5, -1) moves the body the camera frames.
        const uint32_t body = CharCliAppearanceMakeField(5, uint32_t(-1));
        const bool refit = ((before ^ Appearance()) & body) != 0;
        if (refit && model_ && ModelIsReady(model_)) {
            // The draw is wanted for its effect on the model, at no elapsed time. The list is just
            // scratch space, emptied before and after.
            ArrayTruncate(&list_, 0);
            ModelDraw(model_, &list_, 0);
            ArrayTruncate(&list_, 0);
            if (focusPreset_ != GM_DOLL_PRESET_NONE) FocusCamera();
            // The camera jumps to the new body instead of gliding there.
            fov_.current = fov_.target, fov_.velocity = 0;
            lookAt_.Snap();
        }
    }

    // Runs at the start of each Update, so the composite is built on the first frame that needs it
    // and a failed build is tried again on the next. It does nothing while either kind of
    // composite exists.
    void BuildOwn() {
        if (own_ || outside_) return;
        HModel model = nullptr;
        own_ = CpsCreatePlayer(style_ & GM_DOLL_STYLE_KIND7 ? 7 : 6, style_ & GM_DOLL_STYLE_CPS_FLAG ? 1 : 0,
                               Appearance(), Vec3{0, 0, 0}, &model, nullptr);
        if (!own_) {
            LogMsgA(LOG_LEVEL_ERROR, "GmDoll: frame %u could not build its composite", frame);
            // The call can fail and still have handed out a model, which has no owner yet and is
            // closed here.
            if (model) ModelClose(model);
            return;
        }
        SetModel(model);
        EmblemStep();
        if (hidden_) ApplyPartMasks();
        // Must be set before EquipmentStep, which returns at once when nothing is shown.
        shown_ = own_;
        EquipmentStep();
    }

    // Takes over the handle it is given and closes the one before; null just drops the old model.
    // Clearing fitted_ lets Update apply a waiting preset once the new model is posed, and the
    // opacity is set again because it belongs to the model.
    void SetModel(HModel model) {
        if (model_) ModelClose(model_);
        model_ = model;
        fitted_ = false;
        if (model_) ModelSetOpacity(model_, opacity_);
    }

    void ShowOutside(const HCompositePlayer* handle, bool fixed) {
        const bool wasOutside = outside_ != nullptr;
        // The own composite goes even when the handle is null. If no outside one was shown before,
        // the next Update builds a new one.
        DropComposites();
        // Nothing sets this back, so a later plain show keeps the fixed view.
        if (fixed) fixed_ = true;
        if (handle && *handle) {
            // The doll holds a handle of its own, which DropComposites closes.
            outside_ = HandleDuplicate(*handle);
            shown_ = outside_;
            SetModel(CpsGetModel(outside_));
            EquipmentStep();
        } else if (wasOutside) {
            BuildOwn();
        }
    }

    void DropComposites() {
        if (own_) HandleClose(own_);
        if (outside_) HandleClose(outside_);
        // shown_ is an alias and is not closed, but it must be cleared with the others or it would
        // point at a closed composite.
        own_ = outside_ = shown_ = nullptr;
        SetModel(nullptr);
    }

    void ApplyPartMasks() {
        // The parts are given as bits to hide and passed on as bits to show, in the low 16 bits:
        // hiding 0x0005 passes 0xFFFA.
        const uint16_t m = uint16_t(~hidden_);
        CpsPlayerSetPartMasks(own_, m, 0xFFFF, m, 0xFFFF);
    }

    // Picks one of three results: the full emblem if there is one, together with the team; else
    // the team emblem alone; else a rebuild with no emblem applied. The hide option goes straight
    // to the rebuild. Outside composites are left alone.
    void EmblemStep() {
        if (!own_) return;
        if (!(options_ & GM_DOLL_OPT_HIDE_EMBLEM)) {
            if (hasEmblem_) {
                CpsPlayerApplyEmblem(own_, &emblem_, team_);
                return;
            }
            if (team_) {
                CpsPlayerApplyTeamEmblem(own_, team_);
                return;
            }
        }
        CpsPlayerRebuild(own_);
    }

    // The item a slot shows: none when it is gone from the item client, or
    // hidden by the display options.
    uint32_t SlotItem(uint32_t slot) {
        // The stored id is cleared for good once the item is gone, whereas the display options
        // below hide the item and keep its id, so it returns when the option is turned off.
        if (items_[slot] && !ItemCliItemExists(items_[slot])) items_[slot] = 0;
        if ((slot == 4 && options_ & GM_DOLL_OPT_HIDE_HELM) || (slot == 7 && options_ & GM_DOLL_OPT_HIDE_COSTUME1) ||
            (slot == 8 && options_ & GM_DOLL_OPT_HIDE_COSTUME2))
            return 0;
        return items_[slot];
    }
    void SetSlot(uint32_t slot) {
        // An outside composite wears its own armour: only weapons go on it.
        if (outside_ && slot > 1) return;
        CpsSetComponent(shown_, slot, SlotItem(slot), dyes_[slot]);
    }

    void EquipmentStep() {
        if (!shown_) return;
        for (uint32_t s = 0; s < GM_DOLL_SLOTS; ++s) SetSlot(s);
        if (style_ & GM_DOLL_STYLE_SCALED && model_) {
            float b[3];
            ModelGetBounds(model_, fixed_ ? 1 : 0, b);
            const float height = std::fabs(b[1] - b[2]);
            // Brings the model to a height of 72: a measured height of 60 at a scale of 1.5 gives
            // 72 / 60 * 1.5 = 1.8. A height of zero, or one that is not finite, leaves the scale
            // as it is.
            if (height > 0 && std::isfinite(height)) ModelSetScale(model_, 72.0f / height * ModelGetScale(model_));
        }
        SetSlot(0);
    }

    // ---------------------------------------------------------- camera
    float BaseDistance() const { return style_ & GM_DOLL_STYLE_SCALED ? kBaseDistance : kBaseUnscaled; }

    // Loading alone is not enough, since the camera reads bounds and points from the posed model.
    // An unposed model therefore gets a draw at time 0 whose list is thrown away.
    bool Ready() {
        if (!model_ || !ModelIsReady(model_)) return false;
        if (!ModelIsPosed(model_)) {
            ArrayTruncate(&list_, 0);
            ModelDraw(model_, &list_, 0);
            ArrayTruncate(&list_, 0);
        }
        return true;
    }

    // Works out a preset's camera from the model as it is now. On false nothing has been written
    // to out, and FocusCamera relies on that. For a row with turn set it also wraps yaw_.current
    // into one turn.
    bool Target(uint32_t p, PresetTarget* out) {
        if (!Ready()) return false;
        const GmDollCameraPreset& row = kPresets[p];
        out->fov = row.fieldOfView;
        out->turn = row.turn;
        out->yaw = yaw_.current;
        out->lookAt = lookAt_.Target();
        Vec3  centre{0, 0, 0};
        float radius = 0;
        const bool marker = ModelGetCenterMarker(model_, 2, &centre, &radius);
        Vec3 link{0, 0, 0}, direction{0, 1, 0};
        if (!marker || row.turn) {
            const Vec3* points = nullptr;
            uint32_t    n = 0;
            ModelGetLinkPoints(model_, row.linkKey, &points, &n);
            if (n && points) link = points[0];
        }
        const float scale = ModelGetScale(model_);
        // The centre marker wins over the link point and is used as it comes. The link point is
        // multiplied by the model's scale, while heightDrop is added unscaled.
        if (marker) out->lookAt = centre;
        else out->lookAt = Vec3{link.x * scale, link.y * scale, link.z * scale + row.heightDrop};
        if (row.turn) {
            const float current = std::fmod(yaw_.current, 2 * kPi);
            // The two loops below shift this angle by whole turns until it is within half a turn
            // of the present yaw. With a present yaw of 3.0, -1.571 becomes 4.712, a turn of 1.712
            // instead of -4.571.
            float       yaw = std::atan2(-direction.y, -direction.x);
            while (yaw - current > kPi) yaw -= 2 * kPi;
            while (current - yaw > kPi) yaw += 2 * kPi;
            yaw_.current = current;
            out->yaw = yaw;
        }
        if (std::isinf(row.fieldOfView)) {
            float h;
            if (marker) {
                h = scale * radius;
            } else {
                float b[3];
                ModelGetBounds(model_, 1, b);
                h = 0.7f * std::fabs(-(scale * b[1]) - link.z * scale);
            }
            // h is half the height to be seen, so the full angle is twice the angle it covers from
            // the eye distance. A very small model is held at GM_DOLL_FOV_MIN.
            out->fov = std::fmax(2 * std::atan2(h, GM_DOLL_EYE_DISTANCE), GM_DOLL_FOV_MIN);
        }
        out->eyeHeight = row.eyeHeight;
        return true;
    }

    void AimAt(uint32_t p, bool snap) {
        PresetTarget t;
        // Without a ready model the request is kept, replacing an earlier one, and Update repeats
        // it once the model is posed.
        if (!Target(p, &t)) {
            pendingPreset_ = p;
            pendingSnap_ = snap;
            return;
        }
        eyeHeight_ = t.eyeHeight;
        const float fov = fixed_ ? GM_DOLL_FOV_MIN : t.fov;
        currentPreset_ = p;
        pendingPreset_ = GM_DOLL_PRESET_NONE;
        // False in one case: the wide preset is asked for while another preset has the focus.
        // FocusCamera then sets the view on every frame, so it is enough to let the zoom run back
        // to 0, which is the wide view.
        if (p == focusPreset_ || p != GM_DOLL_PRESET_WIDE || focusPreset_ == GM_DOLL_PRESET_NONE) {
            zoom_.target = p == focusPreset_ ? 1.0f : 0.0f;
            fov_.target = fov;
            lookAt_.SetTarget(t.lookAt);
            // The yaw goes to its place at once, even without snap.
            if (t.turn) yaw_.current = yaw_.target = t.yaw;
        } else if (zoom_.target > 0.9f) {
            zoom_.target = 0;
        }
        if (snap) {
            fov_.current = fov_.target, fov_.velocity = 0;
            yaw_.current = yaw_.target, yaw_.velocity = 0;
            zoom_.current = zoom_.target, zoom_.velocity = 0;
            lookAt_.Snap();
        }
    }

    // Sets the field of view and the look-at point from the focus preset and the present zoom. It
    // writes current and target alike, so these springs have nothing left to pull towards and the
    // zoom spring alone makes the motion.
    void FocusCamera() {
        // Filled with the present camera first, so that the blend still has sensible input when
        // Target fails.
        PresetTarget t{fov_.current, yaw_.current, false, lookAt_.Current(), eyeHeight_};
        Target(focusPreset_, &t);
        const float fov = GmDollFocusFov(t.fov, zoom_.current);
        const Vec3  at = GmDollFocusPoint(t.lookAt, zoom_.current, BaseDistance());
        fov_.current = fov_.target = fov;
        lookAt_.SetBoth(at);
    }

    void Zoom(float x) {
        const float z = std::fmin(std::fmax(zoom_.current + 2 * x, 0.0f), 1.0f);
        // Both are set, or the spring would draw the zoom back to its old target.
        zoom_.current = zoom_.target = z;
        FocusCamera();
    }

    void Drag(const FrameMouseRecord& m) {
        if (!(m.modifiers & 2)) {
            // Current and target move by the same amount, so a turn still under way keeps its
            // remaining distance. A drag of 100 units turns the doll by 0.2 radians.
            yaw_.current -= m.x * kTurnPerUnit;
            yaw_.target -= m.x * kTurnPerUnit;
        }
        // Vertical movement zooms: 100 units give 0.1, doubled in Zoom to 0.2 of the full range.
        if (focusPreset_ != GM_DOLL_PRESET_NONE) Zoom(m.y * kZoomPerUnit);
    }

    void SetMouseMask() {
        uint32_t mask = 17;
        if (rotation_) mask |= 4;
        if (focusPreset_ != GM_DOLL_PRESET_NONE) mask |= 0x22;
        // The complement clears every other bit, so switching rotation or focus off takes its bits
        // away again. With both on the mask is 17 | 4 | 0x22 = 0x37.
        FrameSetMouseMask(frame, mask, ~mask);
        if (cursor_) {
            char16_t name[4];
            FileNameFromId(kCursorFile, name);
            FrameSetCursorFile(frame, name, 16, 16);
            cursorSet_ = true;
        } else if (cursorSet_) {
            // Done only if the doll set a cursor itself, so one that it never changed is not
            // reset.
            FrameResetCursor(frame);
            cursorSet_ = false;
        }
    }

    // ---------------------------------------------------------- update and render
    void Update(float dt) {
        // The negated test also catches NaN, which fails every comparison.
        if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
        lastStep_ = dt;
        BuildOwn();
        if (!model_) return;
        UiSpringStep(&fov_, dt);
        UiSpringStep(&yaw_, dt);
        UiSpringStep(&zoom_, dt);
        lookAt_.Step(dt);
        if (hasGlow_) glow_.Step(dt);
        if (!fitted_ && ModelIsReady(model_) && ModelIsPosed(model_)) {
            fitted_ = true;
            // A request that came before the model was ready is applied here, once for each new
            // model.
            if (pendingPreset_ != GM_DOLL_PRESET_NONE) AimAt(pendingPreset_, pendingSnap_);
        }
        if (focusPreset_ != GM_DOLL_PRESET_NONE) {
            FocusCamera();
        } else if (currentPreset_ == GM_DOLL_PRESET_BODY) {
            PresetTarget t;
            // The body preset follows the model: the look-at point is taken afresh on each frame,
            // without smoothing.
            if (Target(GM_DOLL_PRESET_BODY, &t)) lookAt_.SetBoth(t.lookAt);
        }
        const Vec3 p = lookAt_.Current();
        eye_ = GmDollEye(p, yaw_.current, zoom_.current, eyeHeight_);
        Render(dt, p);
    }

    void SetLights() {
        const float half = ModelGetPreviewMode() ? 0.5f : 1.0f;
        for (uint32_t i = 0; i < 2; ++i) {
            if (!lights_[i]) continue;
            uint8_t d[3], a[3];
            Rgb(kLights[i].diffuse, d);
            Rgb(kLights[i].ambient, a);
            GrLightSetDiffuse(lights_[i], d, kLights[i].diffuseIntensity * 1.5f * half);
            GrLightSetAmbient(lights_[i], a, kLights[i].ambientIntensity * half);
            GrLightSetDirection(lights_[i], GmDollLightDirection(yaw_.current, kLights[i].turn, kLights[i].tilt), 0);
        }
    }

    void Render(float dt, const Vec3& p) {
        // Counted before the device test, so the count grows even where nothing can be drawn.
        ++renders_;
        if (GrDeviceGetDefaultId() == GR_ID_INVALID) return;
        SetLights();
        GrTransPush(GR_STACK_PROJECTION);
        GrTransPush(GR_STACK_VIEW);
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransIdentity(GR_STACK_VIEW);
        // Up is -z, which is why heights above the ground are negative throughout the doll's
        // camera.
        GrTransLookAt(GR_STACK_VIEW, eye_, p, Vec3{0, 0, -1});
        FrameSetPerspective(frame, 0, fov_.current, kFar);
        ArrayTruncate(&list_, 0);
        ModelPushView();
        ModelViewChanged(eye_, Vec3Sub(p, eye_));
        // With all 32 bits hidden the model is not drawn at all, and a pause does not run down
        // either.
        if (hidden_ != 0xFFFFFFFFu) {
            float t = dt;
            if (pause_ > 0) {
                // The model stands still while the pause runs out, including the frame that ends
                // it. With a pause of 0.05 and steps of 0.03, two frames draw at time 0 and the
                // third moves again.
                pause_ = std::fmax(pause_ - dt, 0.0f);
                t = 0;
            }
            ModelDraw(model_, &list_, t);
        }
        ModelPopView();
        if (list_.count) {
            GrModelSetViewMulti(list_.count, list_.data);
            GrModelSetLightZone(list_.count, list_.data, zone_);
        }
        for (HGrLight l : lights_)
            if (l) GrLightEnable(l);
        // The doll is drawn without fog or haze; the pop at the end gives back the fog state
        // pushed here.
        GrDevicePushFog(nullptr);
        GrDeviceSetFog(nullptr, 0, 0, 0);
        GrDeviceSetHaze(nullptr, 0, 0);
        GrDeviceClear(nullptr, 3, 0xFF000000u);
        // GlowModel comes last in the test, so the cylinder is not built until a frame really
        // shows the glow.
        const bool glow = hasGlow_ && GrDeviceGetDebugMode(nullptr) == 0 && GlowModel();
        if (glow && style_ & GM_DOLL_STYLE_OPAQUE) {
            RenderGlow();
            if (list_.count) GrDeviceRender(nullptr, list_.count, list_.data, 0);
        } else {
            if (glow) RenderGlow();
            if (list_.count) GrDeviceRender(nullptr, list_.count, list_.data, 0);
        }
        drawn_ = list_.count;
        // The lights live as long as the doll, so they must be turned off again after its own
        // drawing.
        for (HGrLight l : lights_)
            if (l) GrLightDisable(l);
        GrDevicePopFog(nullptr);
        GrTransPop(GR_STACK_VIEW, 1);
        GrTransPop(GR_STACK_PROJECTION, 1);
    }

    // Built at first use and kept until Release. A failed build leaves the pointer null, so the
    // next frame tries again and this one goes without a glow.
    bool GlowModel() {
        if (glowModel_) return true;
        // The cylinder's material is a plain white one that the glow colour
        // tints: the engine has no loader of archive textures yet.
        HGrMaterial material = GrBuildColorMaterialDefault(0xFFFFFFFFu);
        glowModel_ = GrBuildCylinderModel(Vec2{0, 0}, Vec2{-kGlowHeight / 2, kGlowHeight / 2}, kGlowRadius,
                                          kGlowSegments, material);
        // The local handle to the material is given up whether or not the model was built.
        if (material) HandleClose(material);
        return glowModel_ != nullptr;
    }

    void RenderGlow() {
        ++glowDrawn_;
        const uint32_t c = glow_.ModelColour();
        GrModelSetColor(glowModel_, &c);
        GrTransPush(GR_STACK_VIEW);
        GrTransIdentity(GR_STACK_VIEW);
        // A fixed camera that looks at the middle of the cylinder, so the background does not turn
        // or zoom with the doll.
        GrTransLookAt(GR_STACK_VIEW, Vec3{0, 220.22021f, 0}, Vec3{0, 0, 0}, Vec3{0, 0, -1});
        FrameSetPerspective(frame, 0, GM_DOLL_FOV_DEFAULT, kGlowFar);
        GrModelSetViewMulti(1, &glowModel_);
        GrDeviceRender(nullptr, 1, &glowModel_, 0);
        GrTransPop(GR_STACK_VIEW, 1);
        // The perspective is not covered by the view push and pop, so the doll's own must be put
        // back here before the doll is drawn.
        FrameSetPerspective(frame, 0, fov_.current, kFar);
    }

    void Fill(GmDollView* v) {
        if (!v) return;
        *v = GmDollView{};
        v->appearance = appearance_;
        v->appearanceSets = appearanceSets_;
        v->hiddenParts = hidden_;
        for (uint32_t s = 0; s < GM_DOLL_SLOTS; ++s) v->slotItem[s] = items_[s], v->slotDye[s] = dyes_[s];
        v->options = options_;
        v->teamEmblem = team_;
        v->hasEmblem = hasEmblem_;
        v->emblem = emblem_;
        v->currentPreset = currentPreset_;
        v->pendingPreset = pendingPreset_;
        v->focusPreset = focusPreset_;
        v->pendingSnap = pendingSnap_;
        v->fitted = fitted_;
        v->fixedView = fixed_;
        v->rotation = rotation_;
        v->ownComposite = own_ != nullptr;
        v->fov = fov_;
        v->yaw = yaw_;
        v->zoom = zoom_;
        v->lookAt = lookAt_.Current();
        v->lookAtTarget = lookAt_.Target();
        v->eyeHeight = eyeHeight_;
        v->pause = pause_;
        v->modelOpacity = opacity_;
        v->hasGlow = hasGlow_;
        v->glow = glow_;
        v->renders = renders_;
        v->drawn = drawn_;
        v->glowDrawn = glowDrawn_;
        v->eye = eye_;
        v->lastStep = lastStep_;
        // Passed on without a duplicate, so the handle is good only while the doll keeps this
        // composite.
        v->composite = shown_;
    }

    // Closes what the doll holds and clears each pointer, so a second call finds nothing to close.
    void Release() {
        DropComposites();
        for (HGrLight& l : lights_) {
            if (l) HandleClose(l);
            l = nullptr;
        }
        if (zone_) HandleClose(zone_);
        zone_ = nullptr;
        if (glowModel_) HandleClose(glowModel_);
        glowModel_ = nullptr;
    }

    uint32_t         style_ = 0;
    uint32_t         appearance_ = 0, appearanceSets_ = 0;
    bool             hasGlow_ = false;
    GmDollGlow       glow_{};
    Spring3          lookAt_{};
    HCompositePlayer own_ = nullptr, outside_ = nullptr, shown_ = nullptr;
    uint32_t         hidden_ = 0;
    UiSpring         fov_{}, zoom_{}, yaw_{};
    uint32_t         items_[GM_DOLL_SLOTS] = {}, dyes_[GM_DOLL_SLOTS] = {};
    HGrLight         lights_[2] = {};
    HGrLightZone     zone_ = nullptr;
    HModel           model_ = nullptr;
    bool             fitted_ = false, rotation_ = true, cursor_ = false, cursorSet_ = false;
    uint32_t         focusPreset_ = GM_DOLL_PRESET_NONE;
    // A scratch list shared by Render and the zero-time draws, so its contents do not last beyond
    // one use.
    Array<HandleRecord*> list_{64};
    float            pause_ = 0;
    GmDollEmblem     emblem_{};
    bool             hasEmblem_ = false;
    uint32_t         team_ = 0, options_ = 0;
    float            eyeHeight_ = 0;
    // pendingPreset_ differs from GM_DOLL_PRESET_NONE just while a request waits for the model;
    // AimAt clears it when it applies a preset.
    uint32_t         currentPreset_ = GM_DOLL_PRESET_NONE, pendingPreset_ = GM_DOLL_PRESET_NONE;
    bool             pendingSnap_ = false, fixed_ = false;
    uint32_t         opacity_ = 255;
    HGrModel         glowModel_ = nullptr;
    uint32_t         renders_ = 0, drawn_ = 0, glowDrawn_ = 0;
    Vec3             eye_{0, 0, 0};
    float            lastStep_ = 0;
};

}  // namespace

const GmDollCameraPreset& GmDollPresetRow(uint32_t preset) {
    ASSERT(preset < GM_DOLL_PRESET_COUNT);
    return kPresets[preset];
}

void GmDollGlow::SetTarget(uint32_t argb, bool snap) {
    // Channel 0 is alpha, followed by red, green and blue: 0x80FF4020 sets the targets 128, 255,
    // 64 and 32.
    const float c[4] = {float(argb >> 24), float((argb >> 16) & 0xFF), float((argb >> 8) & 0xFF),
                        float(argb & 0xFF)};
    for (uint32_t i = 0; i < 4; ++i) {
        colour[i].target = c[i];
        if (snap) colour[i].current = c[i], colour[i].velocity = 0;
    }
}

void GmDollGlow::Step(float dt) {
    for (UiSpring& c : colour) UiSpringStep(&c, dt);
    // Wrapped at 4096 so that the float keeps enough precision for small steps however long the
    // doll is open.
    phase = std::fmod(phase + 0.1f * dt, 4096.0f);
}

uint32_t GmDollGlow::ModelColour() const {
    // The clamp keeps a value outside 0..255 from spilling into the next channel when the bytes
    // are joined.
    auto channel = [](float v) { return uint32_t(std::fmin(std::fmax(std::floor(v), 0.0f), 255.0f)); };
    const float    o = std::fmin(std::fmax(opacity, 0.0f), 1.0f);
    // The alpha comes from the opacity and not from colour[0]; an opacity of 0.5 gives 0x7F.
    return (uint32_t(o * 255.0f) << 24) | (channel(colour[1].current) << 16) | (channel(colour[2].current) << 8) |
           channel(colour[3].current);
}

// Blends between two eye positions on the same bearing from p: the near one at zoom 0 and the one
// at GM_DOLL_EYE_DISTANCE, raised or lowered by eyeHeight, at zoom 1. With a yaw of pi / 2 the eye
// lies on the +y side of p.
Vec3 GmDollEye(const Vec3& p, float yaw, float zoom, float eyeHeight) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    const Vec3  level{p.x + GM_DOLL_EYE_DISTANCE * c, p.y + GM_DOLL_EYE_DISTANCE * s, p.z + eyeHeight};
    const Vec3  low{p.x + 109.18008f * c, p.y + 109.18008f * s, p.z - 13.405627f};
    return Vec3{low.x + (level.x - low.x) * zoom, low.y + (level.y - low.y) * zoom, low.z + (level.z - low.z) * zoom};
}

Vec3 GmDollLightDirection(float yaw, float turn, float tilt) {
    // About (0, 0, -1) by `turn`: a turn about +z by -turn.
    const float vx = -std::cos(yaw), vy = -std::sin(yaw);
    const float ct = std::cos(-turn), st = std::sin(-turn);
    const Vec3  v{vx * ct - vy * st, vx * st + vy * ct, 0};
    // About the horizontal axis across it, h = v x (0, 0, -1): v turns
    // toward h x v, which is the vertical.
    const Vec3 h{-v.y, v.x, 0};
    // At yaw 0 and turn 0, v is (-1, 0, 0), h is (0, -1, 0) and this product is (0, 0, -1), so a
    // positive tilt bends the direction towards -z. Both vectors have unit length and are at right
    // angles, so the result has unit length too.
    const Vec3 up = Vec3Cross(h, v);
    const float cp = std::cos(tilt), sp = std::sin(tilt);
    return Vec3{v.x * cp + up.x * sp, v.y * cp + up.y * sp, v.z * cp + up.z * sp};
}

float GmDollFocusFov(float focusFov, float zoom) {
    // Zoom 0 gives the default angle and zoom 1 the focus preset's own.
    return (focusFov - GM_DOLL_FOV_DEFAULT) * zoom + GM_DOLL_FOV_DEFAULT;
}

Vec3 GmDollFocusPoint(const Vec3& focus, float zoom, float base) {
    // At zoom 0 the view rests on this point above the origin. With a base of 34, a focus z of -60
    // and a zoom of 0.5, the result has z = -47.
    const Vec3 b{0, 0, -base};
    return Vec3{b.x + (focus.x - b.x) * zoom, b.y + (focus.y - b.y) * zoom, b.z + (focus.z - b.z) * zoom};
}

uint32_t GmDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<CGmDoll>::Proc(rec, wparam, lparam);
}

bool GmDollGetView(FrameId frame, GmDollView* out) {
    *out = GmDollView{};
    out->currentPreset = GM_DOLL_PRESET_COUNT + 1;  // no doll answered
    FrameSendMessage(frame, kQueryView, reinterpret_cast<uintptr_t>(out), 0);
    // A doll overwrites the marker with a real preset number or GM_DOLL_PRESET_NONE, so a marker
    // that is still there means the frame is not a doll.
    return out->currentPreset <= GM_DOLL_PRESET_NONE;
}

uint32_t GmDollAimedPreset(const GmDollView& v) {
    // An applied preset wins over a waiting one; the waiting one is reported when none has been
    // applied.
    return v.currentPreset != GM_DOLL_PRESET_NONE ? v.currentPreset : v.pendingPreset;
}

uint32_t GmDollGlowTarget(const GmDollView& v) {
    uint32_t argb = 0;
    // Shifts the channels in from alpha down to blue, the reverse of SetTarget: 128, 255, 64, 32
    // gives 0x80FF4020. It reads the targets, so the result does not depend on how far the fade
    // has come.
    for (const UiSpring& c : v.glow.colour) argb = (argb << 8) | (uint32_t(c.target) & 0xFF);
    return argb;
}
