/*
 * Lets the player set the character's height with a vertical slider that stands beside the figure
 * in the scene. Before each render the panel asks the scene where the figure's top lies on screen
 * at the smallest and largest size, and moves slider, marker and label when that has changed
 * enough. Slider notifications write the height field of the context, and context broadcasts set
 * the slider from it. The slider paints its own track and hands the parent panel a second
 * reference to that model, through which the panel sways the track's texture every frame.
 */
#include "Ui/Pregame/CrBodyScale.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr const char16_t* kForm = u"CharCreate-AppearanceBodyScale";
constexpr uint32_t kHeightField = 5;
constexpr uint32_t kLabelStyle = 0x24000, kLabelText = 418, kLabelTextStyle = 8, kLabelColor = 0xFFFFEAB8;
constexpr uint32_t kLabelFont = 16;
constexpr uint32_t kSliderStyle = 0, kMarkerStyle = 0;
constexpr uint32_t kImageFlags = 48, kMaterialFlags = 0x3E0;
constexpr int32_t  kTrackStageOp = 7;
constexpr uint32_t kTrackStageFlags = 2048;
constexpr uint32_t kTrackLayer = 4;  // the slider's track layer
constexpr float    kFade = 1.0f;
constexpr uint32_t kFadeFromStart = 4;  // fade flag: start from the start value at once
constexpr float    kFollowRatio = 0.1f, kHiddenAlpha = 0.2f;
constexpr float    kSwayRate = 5.737337f, kSwayReach = 0.011021f;
constexpr float    kEdgeWidth = 16, kEdgeBottomV = 0.693359375f;
constexpr float    kTrackThickness = 16, kThumbHeight = 32;

// Has to match the format that BuildModel composes: position and one pair of texture coordinates,
// without padding.
struct Vertex {
    float x, y, z, u, v;
};

// One per panel, allocated at create and reached through the frame's user data. Here low and high
// are the values the controls were last placed with, not the scene's latest answer.
struct Body {
    CrContext*    context;
    FrameId       frame;
    float         low = 1, high = 1;  // the figure's top on screen at the smallest and largest size
    float         width = 0;
    HandleRecord* track = nullptr;  // the slider's track model (own reference)
    // Sum of the capped frame times in seconds, the input of the track's sway.
    float         time = 0;
};

void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// Builds a material with a single texture from an archive image. The caller owns the result and
// closes it; the texture handle is closed here once the material is made.
HGrMaterial ImageMaterial(uint32_t fileId, int32_t op, const uint32_t* stageFlags) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture t = GrTextureCreateFromFile(name, kImageFlags);
    ASSERT(t != nullptr);
    HGrMaterial m = GrMaterialCreate(1, &t, &op, stageFlags, nullptr, nullptr, kMaterialFlags, 0);
    HandleClose(t);
    ASSERT(m != nullptr);
    return m;
}

// Makes a frame model from one geoset. The returned model is the caller's to close, and so is the
// material passed in; only the geoset handle is released here.
HGrModel BuildModel(const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                    HGrMaterial material) {
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    // Five floats, 20 bytes. A field added to Vertex without a matching change to the compose call
    // stops here instead of drawing garbage.
    ASSERT(size == sizeof(Vertex));
    HGrGeoset geoset = GrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, 0);
    ASSERT(geoset != nullptr);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    ASSERT(model != nullptr);
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    // An identity transform leaves the vertices in the frame coordinates they were given in.
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(model, 0);
    return model;
}

// Sets the texture offset to x outright, so offsets from successive frames do not add up. The push
// and pop leave the texture stack as it was found.
void SetSway(HGrModel model, float x) {
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{x, 0, 0});
    GrModelSetTexTransform(model, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

// The track image over the track rectangle: a stretch and, 87 units from
// the right, the lit end.
HGrModel TrackModel(const FramePaintRecord& p) {
    const float x0 = p.left, x1 = p.right, w = x1 - x0;
    const float xs[3] = {x0, w - 87, x1};
    // The outer coordinates lie half a unit of the track's width inside the image: for a track 400
    // wide, 0.00125 and 0.99875.
    const float us[3] = {0.5f / w, 0.830078125f, 1 - 0.5f / w};
    Vertex      vertices[6];
    for (uint32_t c = 0; c < 3; ++c) {
        // Each column gives a bottom vertex with an even index and a top vertex with an odd one; v
        // stays 1/64 away from both edges of the image.
        vertices[2 * c]     = {xs[c], p.bottom, 0, us[c], 1.0f / 64};
        vertices[2 * c + 1] = {xs[c], p.top, 0, us[c], 63.0f / 64};
    }
    // Two quads of two triangles each. They share the middle column, vertices 2 and 3, so stretch
    // and lit end meet without a seam.
    static const uint16_t kIndices[12] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
    HGrMaterial material = ImageMaterial(CR_BODY_TRACK_IMAGE, kTrackStageOp, &kTrackStageFlags);
    HGrModel    model = BuildModel(vertices, 6, kIndices, 12, material);
    HandleClose(material);
    // Starts with no offset; the panel's next pre-render sets the current one.
    SetSway(model, 0);
    return model;
}

// Only the size is wanted; the other values are there because the call fills them all.
FrameSize RootSize() {
    FramePoint pos{};
    FrameSize  size{}, parent{};
    uint32_t   anchors = 0;
    FrameGetGeometry(FrameGetRoot(), &pos, &size, &parent, &anchors);
    return size;
}

void SetSliderFromContext(const Body* b) {
    if (const FrameId slider = FrameGetChild(b->frame, CR_BODY_CHILD_SLIDER))
        FrameSendMessage(slider, CTL_SLIDER_SET_VALUE,
                         uintptr_t(intptr_t(CrBodyHeightOf(b->context->GetAppearanceField(kHeightField)))), 0);
}

// Both zero is what PreRender starts with, so it also covers a missing scene or one that gave no
// answer. Otherwise the range must lie on screen: 0.2 to 0.6 passes, 0.5 to 1.2 does not.
bool Valid(float low, float high) { return !(low == 0 && high == 0) && high <= 1 && low >= -1; }

// Stands the slider, marker and label beside the figure, or fades the
// slider out while the scene cannot tell where the figure is.
void Follow(Body* b, bool valid) {
    const FrameId slider = FrameGetChild(b->frame, CR_BODY_CHILD_SLIDER);
    if (!slider) return;
    if (!valid) {
        FrameFade(slider, 1.0f, 0.0f, kFade, 0);
        return;
    }
    // Fades in only when not already fully visible, so moving a visible slider does not restart
    // the fade.
    if (FrameGetAlpha(slider) != 1.0f) FrameFade(slider, 0.0f, 1.0f, kFade, 0);
    // B and T are the local heights of the figure's top at the smallest and the largest size, so
    // the controls span the range the slider covers.
    const float B = FrameNormalizedToLocal(b->frame, {0, b->low}).y;
    const float T = FrameNormalizedToLocal(b->frame, {0, b->high}).y;
    const float half = b->width / 2;
    // With width 400, B 300 and T 380, the slider runs from y 252 to 364 across x 0 to 200, the
    // marker from 268 to 348 across x 168 to 200, and the label stands at 56, 382.
    FrameSetRect(slider, {0, B - 48}, {half, T - B + 32});
    if (const FrameId marker = FrameGetChild(b->frame, CR_BODY_CHILD_MARKER))
        FrameSetRect(marker, {half - 32, B - 32}, {32, T - B});
    if (const FrameId label = FrameGetChild(b->frame, CR_BODY_CHILD_LABEL)) FrameSetPos(label, {half - 144, B + 82});
}

// Places the controls only when needed, then advances the sway. The time and the sway go on even
// while the figure cannot be located.
void PreRender(Body* b, float t) {
    float y[2] = {0, 0};
    if (const FrameId scene = b->context->GetSceneFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_CREATION_SCREEN_Y, reinterpret_cast<uintptr_t>(y), 0);
    if (Valid(y[0], y[1])) {
        // Change of the upper value relative to the one last used. From 0.5, an answer of 0.54
        // gives 0.08 and is ignored, while 0.56 gives 0.12 and moves the controls.
        const float   r = (y[1] - b->high) / b->high;
        const FrameId slider = FrameGetChild(b->frame, CR_BODY_CHILD_SLIDER);
        // A slider that is nearly invisible is placed whatever the distance, which also starts its
        // fade back in after the scene could not locate the figure.
        if (r > kFollowRatio || r < -kFollowRatio || (slider && FrameGetAlpha(slider) < kHiddenAlpha)) {
            b->low  = y[0];
            b->high = y[1];
            Follow(b, true);
        }
    } else {
        // While the figure cannot be located, the slider is kept at the context's value, frame by
        // frame.
        SetSliderFromContext(b);
        Follow(b, false);
    }
    b->time += t;
    if (b->track) SetSway(b->track, CrBodyTrackSway(b->time));
}

// The strip along the frame's right edge.
void AddEdge(FrameId frame, const FrameContentRecord* c) {
    const float x0 = c->width - kEdgeWidth, x1 = c->width, y0 = 0, y1 = c->height;
    // The strip is 16 wide and as high as the content. v is 0 at y = height and kEdgeBottomV at y
    // = 0, so only that part of the image's height is used.
    const Vertex vertices[4] = {
        {x0, y1, 0, 0, 0}, {x0, y0, 0, 0, kEdgeBottomV}, {x1, y1, 0, 1, 0}, {x1, y0, 0, 1, kEdgeBottomV}};
    static const uint16_t kIndices[6] = {0, 2, 3, 0, 3, 1};
    HGrMaterial material = ImageMaterial(CR_BODY_EDGE_IMAGE, 0, nullptr);
    HGrModel    model = BuildModel(vertices, 4, kIndices, 6, material);
    HandleClose(material);
    FrameAddModels(frame, 1, &model, 0);
    // Drops the handle from BuildModel after the frame has been given the model; otherwise every
    // repaint would leak one.
    HandleClose(model);
}

// Builds the children in their starting state. It runs after the create message has been passed on
// and only if the frame is still valid.
void Create(Body* b) {
    const FrameId frame = b->frame;
    const FrameId label = FrameCreate(frame, kLabelStyle, CR_BODY_CHILD_LABEL, CtlTextProc, 0, u"Label");
    FrameSetTextStyle(label, kLabelTextStyle);
    FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kLabelColor), 0);
    FrameSendMessage(label, CTL_TEXT_SET_STYLE, kLabelFont, 0);
    CtlTextSetText(label, TextEncodeId(kLabelText));
    FrameSetMouseMask(label, 0, 0xFFFFFFFFu);
    static const CtlSliderRange kRange{CR_BODY_HEIGHT_MIN, CR_BODY_HEIGHT_MAX};
    FrameCreate(frame, kSliderStyle, CR_BODY_CHILD_SLIDER, CrHeightSliderProc, reinterpret_cast<uintptr_t>(&kRange),
                u"ScaleSlider");
    const FrameId marker = FrameCreate(frame, kMarkerStyle, CR_BODY_CHILD_MARKER, CrSliderMarkerProc, 0, u"SliderMarker");
    FrameSetMouseMask(marker, 0, 0xFFFFFFFFu);
    SetSliderFromContext(b);
    FrameApplyForm(frame, kForm);
    // This broadcast drives PreRender; the three after it only bring the slider back in line with
    // the context.
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    FrameRegisterBroadcast(frame, CR_MSG_FIELD_CHANGED);
    FrameRegisterBroadcast(frame, CR_MSG_SEX_CHANGED);
    FrameRegisterBroadcast(frame, CR_MSG_PROFESSION_CHANGED);
}

}  // namespace

// Texture offset in parts of the image width. It swings between -0.011021 and 0.011021, one full
// swing taking 2 pi / 5.737337, about 1.095 seconds.
float CrBodyTrackSway(float seconds) { return std::sin(seconds * kSwayRate) * kSwayReach; }

// Reads the low four bits as a signed number and drops the rest: 7 stays 7, 8 becomes -8 and 15
// becomes -1. It undoes the masking with 0xF done when the slider's value is stored.
int32_t CrBodyHeightOf(uint32_t field) { return int32_t(field << 28) >> 28; }

uint32_t CrBodyScaleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    // Messages without a frame or a user data slot cannot be tied to a Body and are passed on
    // untouched.
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* b = reinterpret_cast<Body*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(b == nullptr && wparam != 0);
        b = new Body{reinterpret_cast<CrContext*>(wparam), frame};
        *rec->userData = reinterpret_cast<uintptr_t>(b);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(frame)) Create(b);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        // Passed on while the Body still exists. Clearing the slot afterwards makes any later
        // message take the path for a null Body.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (b && b->track) HandleClose(b->track);
        delete b;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!b) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        // Paints only when bit 0 of the content layers is asked for.
        if (c && (c->layers & 1)) AddEdge(frame, c);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n && n->childId == CR_BODY_CHILD_SLIDER && (n->code == CTL_SLIDER_CHANGED || n->code == CTL_SLIDER_RELEASED)) {
            const int32_t value = int32_t(intptr_t(n->wparam));
            // Values outside the slider's range are ignored, without a sound.
            if (value >= CR_BODY_HEIGHT_MIN && value <= CR_BODY_HEIGHT_MAX) {
                // Stored as four bits in two's complement: -3 would become 13, and CrBodyHeightOf
                // turns 13 back into -3.
                b->context->SetAppearanceField(kHeightField, uint32_t(value) & 0xF);
                PlaySound(CR_BODY_SOUND);
            }
        }
        break;
    }
    case FRAME_MSG_ENABLED:
        if (wparam) {
            FrameFade(frame, 0.0f, 1.0f, kFade, kFadeFromStart);
            SetSliderFromContext(b);
        }
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const FrameSize root = RootSize();
        // The panel takes the right half of the root frame at full height.
        FrameSetRect(frame, {root.width / 2, 0}, {root.width / 2, root.height});
        b->width = reinterpret_cast<const FrameClientInfo*>(wparam)->width;
        // Forgets the last placement. With high at 1, a scene answer of 0.6 gives a change of
        // -0.4, well past the limit, so the next pre-render places the controls for the new size.
        b->low = b->high = 1;
        SetSliderFromContext(b);
        break;
    }
    case FRAME_MSG_BEFORE_RENDER:
        // A frame longer than one second counts as one second.
        if (wparam) PreRender(b, std::fmin(reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime, 1.0f));
        break;
    case CR_BODY_MSG_TRACK_MODEL:
        // The panel takes over the reference in wparam. Each repaint of the track sends a new
        // model, so the previous one is released first.
        if (b->track) HandleClose(b->track);
        b->track = reinterpret_cast<HandleRecord*>(wparam);
        return 0;
    case CR_MSG_FIELD_CHANGED:
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED: SetSliderFromContext(b); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// A vertical slider built on the standard one: it sets its own metrics, paints the track itself
// and leaves the thumb undrawn.
uint32_t CrHeightSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = CtlSliderProc;
        *info->style |= CTL_SLIDER_VERTICAL;
        return FrameCallNext(rec, wparam, lparam);
    }
    case CTL_SLIDER_METRICS: {
        auto* m = reinterpret_cast<CtlSliderMetrics*>(lparam);
        m->trackThickness = kTrackThickness;
        m->thumbHeight    = kThumbHeight;
        // As wide as the panel, which also takes half of the root's width.
        m->thumbWidth     = RootSize().width / 2;
        return 0;
    }
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(wparam);
        if (p->layer == CTL_SLIDER_ELEM_THUMB) {
            p->model = nullptr;  // the marker beside the track shows the value
            return 0;
        }
        if (p->layer != CTL_SLIDER_ELEM_TRACK) break;
        HGrModel model = TrackModel(*p);
        FrameAddModels(rec->frame, 1, &model, kTrackLayer);
        // The duplicate belongs to the parent from here on, so closing the local handle below does
        // not end the parent's access to the model.
        FrameSendMessage(FrameGetParent(rec->frame), CR_BODY_MSG_TRACK_MODEL,
                         reinterpret_cast<uintptr_t>(HandleDuplicate(model)), 0);
        if (p->model) p->model = model;
        HandleClose(model);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CrSliderMarkerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(wparam);  // {left, bottom, right, top}
        in[0] = 1, in[1] = 3, in[2] = 1, in[3] = 3;
        return 0;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (rec->frame && c && (c->layers & 1)) {
            char16_t name[4];
            FileNameFromId(CR_BODY_MARKER_IMAGE, name);
            // The border follows the outer rectangle, not the area left inside the insets above.
            const FrameRect r{c->outer[0], c->outer[1], c->outer[2], c->outer[3]};
            FrameAddBorderImageThirds(rec->frame, r, name, FrameImageSize{32, 32}, 0, 0, 0, nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
