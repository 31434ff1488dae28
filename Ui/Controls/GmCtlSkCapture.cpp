/*
 * Plays a timed effect with one model of three quads, each tied to its own transform slot.
 * Creation builds the model and registers for the before-render broadcast; each broadcast runs
 * Step, which adds the frame time, recolours the model and rewrites the three slots, while paint
 * only adds the model to the frame. Once the time is over Step destroys the frame, and the destroy
 * message closes the model and frees the record. Live() lists the records so that the elapsed time
 * can be looked up by frame.
 */
#include "Ui/Controls/GmCtlSkCapture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

struct Capture {
    FrameId       frame;
    HandleRecord* model;
    float         elapsed;
};

std::vector<Capture*>& Live() {
    static std::vector<Capture*> v;
    return v;
}

// Position, one transform-slot index, one texture pair.
constexpr Fvf kFvf = 0x103;
struct Vertex {
    float    x, y, z;
    uint32_t slot;
    float    u, v;
};
// The geoset learns the vertex layout only from kFvf, so the struct must stay at 12 + 4 + 8 bytes
// without padding.
static_assert(sizeof(Vertex) == 24);

// The caller owns the returned model and must close it. The local texture, geoset and material
// references are closed once the object built from them exists.
HandleRecord* BuildModel() {
    // {umin, vmin, umax, vmax} of each quad: two rings and the centre piece.
    static const float kTex[3][4] = {{-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
                                     {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
                                     {0.390625f, 0.375f, 1.015625f, 1.0f}};
    Vertex   vertices[12];
    uint16_t indices[18];
    for (uint32_t k = 0; k < 3; ++k) {
        const float* t = kTex[k];
        vertices[4 * k + 0] = {-1, 1, 0, k, t[0], t[3]};
        vertices[4 * k + 1] = {1, 1, 0, k, t[2], t[3]};
        vertices[4 * k + 2] = {1, -1, 0, k, t[2], t[1]};
        vertices[4 * k + 3] = {-1, -1, 0, k, t[0], t[1]};
        const uint16_t base = uint16_t(4 * k);
        // Two triangles share the diagonal from corner 0 to corner 2. For k = 1 the base is 4 and
        // the indices become 4, 6, 5, 4, 7, 6.
        const uint16_t tri[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t i = 0; i < 6; ++i) indices[6 * k + i] = uint16_t(base + tri[i]);
    }
    // One bone per slot, so the slot number k in a quad's vertices matches the part index that
    // Step gives to GrModelSetTransform.
    const uint32_t slotBones[3] = {1, 1, 1}, bones[3] = {0, 1, 2};
    HGrGeoset      geoset = GrGeosetCreateEx(12, kFvf, vertices, 18, indices, 0, 3, slotBones, 3, bones);
    char16_t       name[4];
    FileNameFromId(GM_SK_FILE_CAPTURE, name);
    HGrTexture     texture = GrTextureCreateFromFile(name, 0);
    const int32_t  op = 4;
    const uint32_t stageFlags = 410;
    HGrMaterial    material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, 992, 0);
    HandleClose(texture);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    GrModelSetLayer(model, 6);
    return model;
}

// A trapezoid over progress: 0.05 gives 0.5, 0.1 to 0.9 gives 1, 0.95 gives 0.5. Over three
// seconds that is 0.3 s of fading in, 2.4 s of holding and 0.3 s of fading out.
float Envelope(float x) {
    if (x <= 0.1f) return 10.0f * x;
    if (x <= 0.9f) return 1.0f;
    return 1.0f - 10.0f * (x - 0.9f);
}

// Capped at 1, since a long last frame can overshoot the end; beyond 1 the envelope would turn
// negative and the quads would keep shrinking.
float Progress(float elapsed) { return std::min(elapsed * 0.33333334f, 1.0f); }

void Step(Capture* c, float dt) {
    c->elapsed += dt;
    const float    p = Progress(c->elapsed);
    const uint32_t level = GmCtlSkCaptureLevel(c->elapsed);
    // Copies the level into all four bytes: 127 (0x7F) becomes 0x7F7F7F7F.
    const uint32_t colour = level * 0x01010101u;
    GrModelSetColor(c->model, &colour);
    FramePoint pos{};
    FrameSize  size{}, parent{};
    uint32_t   anchors = 0;
    FrameGetGeometry(c->frame, &pos, &size, &parent, &anchors);
    const float   base = (size.width + size.height) * 0.5f * 0.8f;
    // A frame without size yet has no quads to place (a zero scale is no transform).
    if (!(base > 0.0f)) {
        // Time runs on without a size, so an unsized frame still ends on schedule.
        if (c->elapsed > GM_SK_CAPTURE_SECONDS) FrameDestroy(c->frame);
        return;
    }
    // The frame system places content by the frame's client origin on the
    // screen (snapped to pixels) in slot 0; every slot carries it here.
    const FrameRect client = FrameGetClientRect(c->frame);
    const float     px = FrameGetPixelSize();
    const Vec3      origin = px > 0 ? Vec3{std::round(client.left / px) * px, std::round(client.bottom / px) * px, 0.0f}
                                    : Vec3{client.left, client.bottom, 0.0f};
    // Factors of base for the two rings (1 down to 0.75) and the centre piece (1.5 down to 0.75).
    // A 64 by 64 frame has base 51.2, so the centre piece goes from 76.8 to 38.4; as the quads
    // span -1 to 1, these are half widths.
    const float   k[3] = {1.0f - 0.25f * p, 1.0f - 0.25f * p, (2.0f - p) * 0.75f};
    // Over the whole run the parts turn by 180, -108 and 90 degrees, so the second ring turns
    // against the others.
    const float   a[3] = {p * 3.1415927f, p * -1.8849556f, p * 1.5707964f};
    for (uint32_t part = 0; part < 3; ++part) {
        const float s = base * k[part];
        // The stack is shared by the three parts; without the reset each would inherit the
        // transform of the one before.
        GrTransIdentity(GR_STACK_MODEL);
        GrTransTranslate(GR_STACK_MODEL, origin);
        GrTransScaleTranslate(GR_STACK_MODEL, Vec3{s, s, s}, Vec3{size.width * 0.5f, size.height * 0.5f, 0.0f});
        GrTransRotate(GR_STACK_MODEL, Vec3{0, 0, -1}, a[part]);
        GrModelSetTransform(c->model, part);
    }
    // Must stay the last use of c, because the destroy message deletes the record.
    if (c->elapsed > GM_SK_CAPTURE_SECONDS) FrameDestroy(c->frame);
}

}  // namespace

uint32_t GmCtlSkCaptureLevel(float elapsed) {
    // The clamp absorbs rounding at the ends of the envelope. The floor then makes 0.5 into 127,
    // and 255 needs a full 1.
    const float e = std::clamp(Envelope(Progress(elapsed)), 0.0f, 1.0f);
    return uint32_t(std::floor(e * 255.0f));
}

uint32_t GmCtlSkCaptureProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (!rec->frame) return 0;
    Capture* c = reinterpret_cast<Capture*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(c == nullptr);
        c = new Capture{rec->frame, BuildModel(), 0.0f};
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        Live().push_back(c);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
        return 0;
    case FRAME_MSG_DESTROY:
        ASSERT(c != nullptr);
        Live().erase(std::remove(Live().begin(), Live().end(), c), Live().end());
        HandleClose(c->model);
        delete c;
        *rec->userData = 0;
        return 0;
    case FRAME_MSG_BEFORE_RENDER:
        ASSERT(c != nullptr);
        Step(c, reinterpret_cast<const FrameRenderRecord*>(w)->frameTime);
        return 0;
    case FRAME_MSG_PAINT:
        ASSERT(c != nullptr);
        FrameAddModels(rec->frame, 1, &c->model, 4);
        return 0;
    default: return 0;
    }
}

// When no live record has this frame, *elapsed is left unwritten.
bool GmCtlSkCaptureGetElapsed(FrameId frame, float* elapsed) {
    for (const Capture* c : Live())
        if (c->frame == frame) {
            *elapsed = c->elapsed;
            return true;
        }
    return false;
}
