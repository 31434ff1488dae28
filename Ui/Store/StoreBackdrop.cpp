/*
 * Turns a store state and a selected item into a colour and a model, and draws the result as a
 * moving scene. ApplyPreset sets spring targets only; UpdateAnimation moves the current values
 * towards them, and Render reads those current values through ClearColour and ModelAlpha.
 * LoadModels and BuildQuad supply what Render draws, and Render skips a model or quad that is not
 * there. The object owns its model, material and quad handles and closes them in the destructor.
 */
#include "Ui/Store/StoreBackdrop.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Store/StoreFile.h"

namespace {
// The order matters: the model number in a preset is an index into this table.
constexpr uint32_t kModelFiles[STORE_BACKDROP_MODELS] = {193159, 193156, 296983, 272066, 200569};
constexpr uint32_t kModelFlags = 130, kMusicMode = 4, kStartPage = 8;
constexpr uint32_t kBackdropImage = 200556;
constexpr float    kColourPeriod = 1.0f, kOpacityPeriod = 0.25f, kCatalogueBand = 105.0f;

// By store state.
constexpr StoreBackdropPreset kStatePresets[STORE_STATE_COUNT] = {
    {0, 4, 16, 97},  {4, 95, 66, 22}, {0, 42, 41, 71}, {0, 4, 16, 97},  {0, 0, 51, 153}, {0, 37, 75, 43},
    {0, 0, 51, 153}, {2, 60, 25, 39}, {0, 77, 37, 26}, {1, 95, 66, 22}, {4, 37, 75, 43},
};

struct ItemPreset {
    StoreBackdropPreset preset;
    uint32_t            music;
};
// Indexed by the result of ItemPresetOf, so the rows and the numbers returned there must change
// together.
constexpr ItemPreset kItemPresets[4] = {
    {{0, 4, 16, 97}, 0xA916DEDA},
    {{1, 95, 66, 22}, 0x41BDBC26},
    {{3, 113, 63, 106}, 0x6838B489},
    {{2, 60, 25, 39}, 0xF1145736},
};
// The item preset of each store item, -1 for none.
int ItemPresetOf(uint32_t item) {
    // Items in no group fall through to -1; item 28 gives preset 1, for example, while item 30 has
    // none.
    if (item <= 6 || item == 27 || (item >= 31 && item <= 36) || (item >= 43 && item <= 48)) return 0;
    if ((item >= 7 && item <= 13) || item == 28) return 1;
    if (item == 14 || item == 15 || item == 29) return 2;
    if (item == 16 || item == 17) return 3;
    return -1;
}
}  // namespace

const uint16_t StoreBackdropQuadIndices[6] = {0, 3, 1, 0, 2, 3};

const StoreBackdropPreset* StoreBackdropStatePreset(uint32_t state) {
    ASSERT(state < STORE_STATE_COUNT);
    return &kStatePresets[state];
}

// The track is written only when the item has a preset, so a caller's variable keeps its value
// otherwise. A caller that does not want the track may pass null.
const StoreBackdropPreset* StoreBackdropItemPreset(uint32_t item, uint32_t* musicTrack) {
    const int p = ItemPresetOf(item);
    if (p < 0) return nullptr;
    if (musicTrack) *musicTrack = kItemPresets[p].music;
    return &kItemPresets[p].preset;
}

// Leaves the output untouched when it returns false. The y axis points up, so the free band lowers
// the upper edge: at height 600 in state 9 it lies at 1 - 105 / 600 = 0.825. A height of 0 skips
// the division and fills the whole square.
bool StoreBackdropQuad(uint32_t state, float height, StoreBackdropVertex out[4]) {
    if (state == 7 || state == 8) return false;
    const float band = state == 9 || state == 10 ? kCatalogueBand : 0.0f;
    const float top  = height > 0.0f ? 1.0f - band / height : 1.0f;
    out[0] = {0, 0, 0, 1};
    out[1] = {0, top, 0, 0};
    out[2] = {1, 0, 1, 1};
    out[3] = {1, top, 1, 0};
    return true;
}

// Everything starts at 0, so the scene begins black with invisible models and glides to the first
// preset.
CStoreBackdrop::CStoreBackdrop() {
    for (UiSpring& c : m_colour) c = UiSpring{kColourPeriod, 0, 0, 0};
    for (UiSpring& o : m_opacity) o = UiSpring{kOpacityPeriod, 0, 0, 0};
}

CStoreBackdrop::~CStoreBackdrop() {
    for (HandleRecord** h : {&m_quadModel, &m_quadMaterial}) {
        if (*h) HandleClose(*h);
        *h = nullptr;
    }
    for (HModelRec*& m : m_models) {
        if (m) ModelClose(m);
        m = nullptr;
    }
}

void CStoreBackdrop::LoadModels() {
    for (uint32_t i = 0; i < STORE_BACKDROP_MODELS; ++i) {
        // Models already loaded are kept, so the call can be repeated; a slot that is still null
        // is tried again.
        if (m_models[i]) continue;
        char16_t name[4];
        FileNameFromId(kModelFiles[i], name);
        m_models[i] = ModelCreate(name, Vec3{0, 0, 0}, kModelFlags);
    }
}

void CStoreBackdrop::ApplyPreset(uint32_t state, uint32_t selectedItem) {
    const StoreBackdropPreset* p = StoreBackdropStatePreset(state);
    // On the start page the selected item is ignored, for the colours as well as the music.
    // Elsewhere it overrides the state: state 9 with item 14 gives model 3 and colour 113, 63, 106
    // instead of the state's own row.
    if (state != kStartPage) {
        uint32_t music = 0;
        if (const StoreBackdropPreset* item = StoreBackdropItemPreset(selectedItem, &music)) {
            p = item;
            SndSetMusic(kMusicMode, music);
        }
    }
    m_colour[0].target = p->red;
    m_colour[1].target = p->green;
    m_colour[2].target = p->blue;
    // One target is 1 and the others are 0, which makes the old model fade out while the new one
    // fades in.
    for (uint32_t i = 0; i < STORE_BACKDROP_MODELS; ++i) m_opacity[i].target = i == p->model ? 1.0f : 0.0f;
}

void CStoreBackdrop::UpdateAnimation(float seconds) {
    for (UiSpring& c : m_colour) UiSpringStep(&c, seconds);
    for (UiSpring& o : m_opacity) UiSpringStep(&o, seconds);
}

// The result runs from 0 to 102, so even a fully faded-in model stays translucent; an opacity of
// 0.5 gives 51. The limits also catch a spring that swings past its ends.
uint32_t CStoreBackdrop::ModelAlpha(uint32_t i) const {
    const float a = m_opacity[i].current * 102.0f;
    return a <= 0.0f ? 0 : a >= 102.0f ? 102 : uint32_t(a);
}

HandleRecord* CStoreBackdrop::Material() {
    char16_t name[4];
    FileNameFromId(kBackdropImage, name);
    return StoreMaterialFromImageStaged(name, 0);
}

void CStoreBackdrop::BuildQuad(uint32_t state, float height) {
    if (m_quadModel) HandleClose(m_quadModel);
    m_quadModel = nullptr;
    // Set from the geometry alone, so HasQuad can be true while QuadModel is null.
    m_hasQuad = StoreBackdropQuad(state, height, m_quad);
    if (!m_hasQuad) return;
    // The material is made once and kept over rebuilds; if that failed, the next rebuild tries
    // again.
    if (!m_quadMaterial) m_quadMaterial = Material();
    if (!m_quadMaterial) return;
    struct Vertex {
        float x, y, z, u, v;
    };
    Vertex v[4];
    for (uint32_t i = 0; i < 4; ++i) v[i] = {m_quad[i].x, m_quad[i].y, 0.0f, m_quad[i].u, m_quad[i].v};
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    // The composed vertex format must match the local struct of five floats, or the geoset would
    // read the array with the wrong stride.
    ASSERT(size == sizeof(Vertex));
    HGrGeoset geoset = GrGeosetCreate(4, fvf, v, 6, StoreBackdropQuadIndices, 0);
    if (!geoset) return;
    m_quadModel = GrModelCreate(1, &geoset, &m_quadMaterial, nullptr, nullptr);
    // The local geoset handle is given up whether or not the model could be made, so the early
    // return below leaks nothing.
    HandleClose(geoset);
    if (!m_quadModel) return;
    // The transform is set under an identity matrix pushed for this purpose, so that whatever the
    // model stack held before does not move the quad.
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(m_quadModel, 0);
    GrTransPop(GR_STACK_MODEL, 1);
}

uint32_t CStoreBackdrop::ClearColour() const {
    // The limits come before the cast because converting a negative float to unsigned is
    // undefined. A colour at rest on 95, 66, 22 gives 0xFF5F4216.
    auto part = [](float v) { return v <= 0.0f ? 0u : v >= 255.0f ? 255u : uint32_t(v); };
    return 0xFF000000u | part(m_colour[0].current) << 16 | part(m_colour[1].current) << 8 | part(m_colour[2].current);
}

void CStoreBackdrop::Render(float width, float height) {
    constexpr float kFieldOfView = 1.3089969f, kFar = 1000.0f;
    // Both stacks are pushed here and popped at the end, so the caller's projection and view
    // survive the call.
    GrTransPush(GR_STACK_PROJECTION);
    GrTransPush(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_PROJECTION);
    // The aspect ratio falls back to 1 for an empty frame, which avoids a division by zero.
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, kFieldOfView, kFar,
                       width > 0.0f && height > 0.0f ? width / height : 1.0f);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, Vec3{-60, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, -1});
    GrDeviceClear(nullptr, 3, ClearColour());
    for (uint32_t i = 0; i < STORE_BACKDROP_MODELS; ++i) {
        if (!m_models[i]) continue;
        // One list serves all the models. It is emptied before each, and the scene is ended after
        // each, so a model's parts are drawn before the list is filled again.
        ArrayTruncate(&m_drawList, 0);
        ModelDraw(m_models[i], &m_drawList, 0.0f);
        if (!m_drawList.count) continue;
        const uint8_t alpha = uint8_t(ModelAlpha(i));
        for (uint32_t k = 0; k < m_drawList.count; ++k) GrModelSetAlpha(m_drawList.data[k], alpha);
        GrModelSetViewMulti(m_drawList.count, m_drawList.data);
        GrDeviceRender(nullptr, m_drawList.count, m_drawList.data, 0);
        GrDeviceEndScene(nullptr);
    }
    if (m_quadModel) {
        // The unit square onto the whole cache.
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, 1, 1}, 1.0f);
        GrTransIdentity(GR_STACK_VIEW);
        GrModelSetView(m_quadModel);
        GrDeviceRender(nullptr, 1, &m_quadModel, 0);
        // Ending the scene draws the queue, so that a rebuild may close the
        // quad before the next frame.
        GrDeviceEndScene(nullptr);
    }
    GrTransPop(GR_STACK_VIEW, 1);
    GrTransPop(GR_STACK_PROJECTION, 1);
}
