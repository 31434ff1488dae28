/*
 * Picks a background picture for a character from the map in its summary, and runs the frame that
 * shows the characters as cards. The frame keeps one entry per card of its child control, and the
 * two lists must stay in step, since messages and notifications between them go by index. Before
 * each render it draws the models of the cards on track into a ring of small render targets and
 * hands each card the material over its target. Cards without a preview show the plain slot
 * picture. Card selections are passed on to the parent with the character's name.
 */
#include "Ui/Pregame/UiChSelector.h"

#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

// File ids indexed by region, so their order must follow the region numbering. Regions may share a
// picture: 13 and 22 both use 256674.
constexpr uint32_t kRegionPicture[UI_CH_REGION_LAST + 1] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};

}  // namespace

uint32_t UiChRegionPicture(uint32_t region) {
    return kRegionPicture[region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region];
}

// A summary that is too long, does not decode, or names a map or region outside the tables gets
// the default region, so the result can always index the picture table. The size is checked before
// decoding because dataSize is part of the summary itself.
uint32_t UiChSelectorRegion(const GcCharacterSummary& summary) {
    if (summary.dataSize > sizeof summary.data) return UI_CH_REGION_DEFAULT;
    CUiChSummary decoded;
    if (!UiChSummaryDecode(&decoded, summary.dataSize, summary.data, nullptr)) return UI_CH_REGION_DEFAULT;
    // Map ids from 877 up (877 itself means "no map") are not in the table.
    if (decoded.mapId >= MISSION_MAP_COUNT) return UI_CH_REGION_DEFAULT;
    const uint32_t region = ConstMissionGet(decoded.mapId)->region;
    return region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region;
}

// ---------------------------------------------------------------- the selector frame

#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChModel.h"

namespace {

constexpr uint32_t kBackdropPicture = 200570, kBackdropTextureFlags = 48, kBackdropMaterialFlags = 992;
constexpr uint32_t kSlotTextureFlags = 32, kSlotMaterialFlags = 384, kRegionMaterialFlags = 448;

bool SameName(const char16_t* a, const char16_t* b) {
    for (uint32_t i = 0; i < 20; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// The caller owns the material returned and must close it; the texture handle is closed here
// because only the material needs it from then on.
HGrMaterial FileMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t materialFlags) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture t = GrTextureCreateFromFile(name, textureFlags);
    ASSERT(t != nullptr);
    const int32_t op = 0;
    HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(t);
    return m;
}

}  // namespace

namespace {

constexpr uint32_t kPreviewTargets = 8, kPreviewSize = 128, kFocusLink = 39456;
constexpr uint32_t kRenderToTextureCaps = 0x80000;  // bit 19 of device property 19

// A quad over (-1, -1) to (1, 1) with the picture, bound to a view of its
// own (identity view, orthographic projection of that square) so that it
// fills whatever target it is drawn into.
HGrModel BackgroundModel(HGrMaterial material) {
    struct Vertex {
        float x, y, z, u, v;
    };
    static const Vertex kQuad[4] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    static const uint16_t kIndices[6] = {0, 2, 3, 0, 3, 1};
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    // The composed vertex format must describe exactly the five floats of Vertex, or the quad
    // would be read with the wrong stride.
    ASSERT(size == sizeof(Vertex));
    HGrGeoset geoset = GrGeosetCreate(4, fvf, kQuad, 6, kIndices, 0);
    ASSERT(geoset != nullptr);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    // The view is set on the model while the identity and orthographic matrices are on top of the
    // stacks; the pops then give the caller its own matrices back.
    GrTransPush(GR_STACK_PROJECTION);
    GrTransPush(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{-1, -1, 1, 1}, 1.0f);
    GrModelSetView(model);
    GrTransPop(GR_STACK_VIEW, 1);
    GrTransPop(GR_STACK_PROJECTION, 1);
    return model;
}

}  // namespace

// Three quads side by side over four columns of vertices: column k has vertex 2k at y = h and
// vertex 2k + 1 at y = h - 256, and each quad's indices are the previous quad's plus 2.
const uint16_t UiChSelectorBackdropIndices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};

// The right part mirrors the left, and from a width of 1004 on a middle strip with constant u
// stretches to fill the gap. At w = 1024 the columns are at 0, 502, 522 and 1024, with a strip 20
// wide. At w = 800, c is 400 and u about 0.797; both inner columns fall on 400 and the middle quad
// has no width.
void UiChSelectorBackdrop(float w, float h, UiChBackdropVertex out[8]) {
    const bool  wide = w - 502.0f >= 502.0f;
    const float c = wide ? 502.0f : w / 2;
    const float u = wide ? 0.98046875f : c * 0.001992032f;
    const float u0 = 1.0f / 1024, vBottom = 1.0f / 512, vTop = 0.998046875f;
    const float xs[4] = {0, c, w - c, w}, us[4] = {u0, u, u, 0};
    for (uint32_t k = 0; k < 4; ++k) {
        out[2 * k] = {xs[k], h, us[k], vBottom};
        out[2 * k + 1] = {xs[k], h - 256.0f, us[k], vTop};
    }
}

// What the selector keeps for a card that holds a character. It owns its background handles and
// one reference to the model, and has its own copy of the summary, so the sender's record need not
// outlive the add message.
struct UiChSelectorEntry {
    HGrModel           backgroundModel = nullptr;
    HGrMaterial        background = nullptr;  // the region picture
    CUiChModel*        model = nullptr;       // one reference
    GcCharacterSummary summary{};
    uint32_t           region = UI_CH_REGION_DEFAULT;

    // The steps depend on each other: the region comes from the summary, the picture from the
    // region, and the quad is built over the picture's material. A null model is allowed; such a
    // card is never drawn as a preview.
    UiChSelectorEntry(const GcCharacterSummary& s, CUiChModel* m) : model(m), summary(s) {
        if (model) HandleObjectAddRef(model);
        region = UiChSelectorRegion(summary);
        background = FileMaterial(UiChRegionPicture(region), 0, kRegionMaterialFlags);
        backgroundModel = BackgroundModel(background);
    }
    ~UiChSelectorEntry() {
        if (backgroundModel) HandleClose(backgroundModel);
        if (model) HandleObjectRelease(model);
        if (background) HandleClose(background);
    }
    // A copy would close the same handles and release the same model reference a second time.
    UiChSelectorEntry(const UiChSelectorEntry&) = delete;
    UiChSelectorEntry& operator=(const UiChSelectorEntry&) = delete;
};

namespace {

class CUiChSelector : public CUiFrame {
public:
    CUiChSelector() {
        // Without a device, or without the capability bit, no targets are made and `previews`
        // stays 0; the slot picture is loaded either way.
        if (GrDeviceIsCreated() && (GrDeviceGetActiveProp(nullptr, 19) & kRenderToTextureCaps)) MakeTargets();
        slotPicture = FileMaterial(UI_CH_SLOT_PICTURE, kSlotTextureFlags, kSlotMaterialFlags);
    }
    ~CUiChSelector() override {
        // OnDestroy may have emptied the entries already; clearing an empty list does nothing.
        Clear();
        FreeTargets();
        if (slotPicture) HandleClose(slotPicture);
    }

    uint32_t PreviewsAvailable() const { return previews; }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result);
    void OnCreate(uintptr_t w) override;
    void OnDestroy() override;
    void OnChildNotify(uintptr_t w) override;
    void OnEnable(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;
    void OnContent(uintptr_t w) override;

private:
    struct Target {
        HGrMaterial material = nullptr;
        HGrTexture  texture = nullptr;
    };
    void MakeTargets();
    void FreeTargets();
    void RenderCard(UiChSelectorEntry* e, const Target& t);

    FrameId Cards() const { return FrameGetChild(frame, 0); }
    // Index of the first entry with this name, or -1. Null entries are passed over, so free slots
    // and removed characters are never found.
    int32_t Find(const char16_t* name) const {
        for (uint32_t i = 0; i < entries.count; ++i)
            if (entries[i] && SameName(entries[i]->summary.name, name)) return int32_t(i);
        return -1;
    }
    void Clear() {
        for (uint32_t i = 0; i < entries.count; ++i) delete entries[i];
        ArrayTruncate(&entries, 0);
    }

    // Same index as the cards; null for a free slot or a removed character.
    Array<UiChSelectorEntry*> entries{64};
    HGrMaterial               slotPicture = nullptr;
    uint32_t                  next = 0;  // the target taken next
    Target                    targets[kPreviewTargets];
    uint32_t                  previews = 0;
    uint32_t                  resets = 0;  // the device's reset count the targets were made at
    // Scratch list for RenderCard, a member so that its storage can be reused from card to card;
    // empty between calls.
    Array<HGrModel>           drawList{64};
    // A member because the card control is given its address as creation parameter.
    UiCardSelectParams        params{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};
};

void CUiChSelector::OnCreate(uintptr_t) {
    // Child 0, which is where Cards() looks for it and what OnChildNotify accepts notifications
    // from.
    FrameCreate(frame, 0x80, 0, UiCardSelectProc, reinterpret_cast<uintptr_t>(&params), nullptr);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
}

void CUiChSelector::OnDestroy() {
    FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    Clear();
}

// Eight 128 x 128 render targets, each checked by ending a scene drawn into
// it; when one cannot be drawn into, none is kept and every card shows the
// slot picture.
void CUiChSelector::MakeTargets() {
    if (GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
    // Noted while the targets are made, so that OnMessage67 can tell a later reset by a changed
    // count.
    resets = GrDeviceGetResetCount(nullptr);
    previews = 1;
    for (uint32_t i = 0; i < kPreviewTargets; ++i) {
        Target& t = targets[i];
        t.texture = GrTextureCreateRenderTarget(ImgSize{kPreviewSize, kPreviewSize}, 0);
        if (!t.texture || !GrDeviceSetRenderTarget(nullptr, t.texture, 1) || !GrDeviceEndScene(nullptr)) {
            previews = 0;
            break;
        }
        const int32_t op = 0;
        t.material = GrMaterialCreate(1, &t.texture, &op, nullptr, nullptr, nullptr, kSlotMaterialFlags, 0);
    }
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    GrDeviceEndScene(nullptr);
    if (!previews) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: the device cannot draw the character previews; cards show the slot picture");
        // Also frees the targets made before the failing one, and that one's texture, which has no
        // material yet.
        FreeTargets();
    }
}

void CUiChSelector::FreeTargets() {
    for (Target& t : targets) {
        if (t.material) HandleClose(t.material);
        if (t.texture) HandleClose(t.texture);
        // Emptying each target lets this run again, from the destructor or before the targets are
        // remade, without closing a handle twice.
        t = Target{};
    }
    previews = 0;
    next = 0;
}

// Runs on the broadcast before each render, so the previews are redrawn every time while the frame
// is enabled. Nothing is drawn for a disabled frame.
void CUiChSelector::OnMessage67(uintptr_t) {
    if (!GrDeviceIsCreated() || !FrameIsEnabledInTree(frame)) return;
    // A reset may have taken what the targets held on the device: they are
    // made again, and the cards drawn into the new ones.
    if (previews && GrDeviceGetResetCount(nullptr) != resets) {
        FreeTargets();
        MakeTargets();
    }
    if (!previews || !entries.count) return;
    for (uint32_t i = 0; i < entries.count; ++i) {
        UiChSelectorEntry* e = entries[i];
        if (!e || !e->model) continue;
        // The card control answers through the pointer; 0 stands if it writes nothing, and the
        // card is then skipped.
        uint32_t onTrack = 0;
        FrameSendMessage(Cards(), UI_CARD_MSG_ON_TRACK, i, reinterpret_cast<uintptr_t>(&onTrack));
        if (!onTrack) continue;
        const Target& t = targets[next];
        // Targets are handed out in turn, 0 to 7 and then 0 again. A ninth card drawn takes over
        // the target of the first, so no more than eight cards can show pictures of their own.
        next = (next + 1) % kPreviewTargets;
        RenderCard(e, t);
        const UiCardPictureRecord p{i, t.material};
        FrameSendMessage(Cards(), UI_CARD_MSG_SET_PICTURE, reinterpret_cast<uintptr_t>(&p), 0);
    }
}

// Draws one character over its region picture into the target. The camera looks at the model's
// first focus link point, or at (0, 0, -60) when it has none, from a fixed offset: in the fallback
// case from (0, 77.07708, -32.272272). Up is negative z, so the eye sits below the focus and looks
// up at it by about 20 degrees.
void CUiChSelector::RenderCard(UiChSelectorEntry* e, const Target& t) {
    const Vec3* points = nullptr;
    uint32_t    count = 0;
    UiChModelGetLinkPoints(e->model, kFocusLink, &points, &count);
    const Vec3 f = count ? points[0] : Vec3{0, 0, -60};
    const Vec3 eye{f.x, f.y + 77.07708f, f.z + 27.727728f};
    GrTransPush(GR_STACK_PROJECTION);
    GrTransPush(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, eye, f, Vec3{0, 0, -1});
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 0.21055f, 1000.0f, 1.0f);
    const Vec3  d{f.x - eye.x, f.y - eye.y, f.z - eye.z};
    // The offset is fixed, so the length is about 81.9 for any focus and the division below cannot
    // be by zero.
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ModelViewChanged(eye, Vec3{d.x / l, d.y / l, d.z / l});
    Array<HandleRecord*> graphics(64);
    UiChModelGetGraphics(e->model, &graphics);
    ArrayTruncate(&drawList, 0);
    for (uint32_t k = 0; k < graphics.count; ++k) ArrayAdd(&drawList, static_cast<HGrModel>(graphics[k]));
    // Gives the camera view to the character's models only. The background model joins the list
    // afterwards, so it keeps the orthographic view BackgroundModel gave it; added earlier, it
    // would lose that view and no longer fill the target.
    if (drawList.count) GrModelSetViewMulti(drawList.count, drawList.data);
    ArrayAdd(&drawList, e->backgroundModel);
    GrTransPop(GR_STACK_VIEW, 1);
    GrTransPop(GR_STACK_PROJECTION, 1);

    // Whatever scene is open ends before the target changes, and the preview's own scene ends
    // after the switch back, so neither runs into the other.
    GrDeviceEndScene(nullptr);
    GrDeviceSetRenderTarget(nullptr, t.texture, 1);
    GrDeviceClear(nullptr, 2, 0);
    GrDeviceRender(nullptr, drawList.count, drawList.data, 0);
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    GrDeviceEndScene(nullptr);
    ArrayTruncate(&drawList, 0);
}

void CUiChSelector::OnContent(uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    // Builds the backdrop only when layer bit 1 is among those asked for.
    if (!(c->layers & (1u << 1))) return;
    struct Vertex {
        float x, y, z, u, v;
    };
    UiChBackdropVertex band[8];
    UiChSelectorBackdrop(c->width, c->height, band);
    Vertex vertices[8];
    for (uint32_t k = 0; k < 8; ++k) vertices[k] = {band[k].x, band[k].y, 0, band[k].u, band[k].v};
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    ASSERT(size == sizeof(Vertex));
    HGrGeoset geoset = GrGeosetCreate(8, fvf, vertices, 18, UiChSelectorBackdropIndices, 0);
    ASSERT(geoset != nullptr);
    HGrMaterial material = FileMaterial(kBackdropPicture, kBackdropTextureFlags, kBackdropMaterialFlags);
    HGrModel    model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // The model is made from the geoset and material, so the local handles are closed here; the
    // model's own handle is closed once the frame has been given it.
    HandleClose(geoset);
    HandleClose(material);
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(model, 0);
    FrameAddModels(frame, 1, &model, 1);
    HandleClose(model);
}

void CUiChSelector::OnEnable(uintptr_t w) {
    // Restarts the cards only when the frame becomes enabled (nonzero w), not when it is disabled.
    if (w && Cards()) FrameSendMessage(Cards(), UI_CARD_MSG_RESTART, 0, 0);
}

void CUiChSelector::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (n->childId != 0 || n->code != UI_CARD_NOTIFY_SELECT) return;
    const auto* card = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
    ASSERT(card->index < entries.count);
    const UiChSelectorEntry* e = entries[card->index];
    // The name points into the entry, or is null for a free slot, and the record is on the stack:
    // the parent must copy what it wants to keep past the call.
    UiChSelectorNotifyRecord out{e ? e->summary.name : nullptr, card->flag, card->index};
    FrameNotifyParent(frame, UI_CH_SELECTOR_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&out), 0);
}

// Returns true for the messages it takes and false for the rest; the result is 0 unless a message
// sets it.
bool CUiChSelector::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
        case UI_CH_SELECTOR_MSG_ADD: {
            const auto* a = reinterpret_cast<const UiChSelectorAddRecord*>(w);
            *ArrayAppend(&entries, 1) = a && a->summary ? new UiChSelectorEntry(*a->summary, a->model) : nullptr;
            // Every card starts with the slot picture, even one with a model; OnMessage67 replaces
            // it once the card is on track. A null record or summary adds a free slot, which still
            // needs its card to keep the indices equal.
            const UiCardAddRecord card{1, slotPicture, 0, 0, 1, 1};
            FrameSendMessage(Cards(), UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&card), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_CLEAR:
            FrameSendMessage(Cards(), UI_CARD_MSG_CLEAR, 0, 0);
            Clear();
            return true;
        case UI_CH_SELECTOR_MSG_SELECT: {
            const auto* name = reinterpret_cast<const char16_t*>(w);
            const int32_t index = name ? Find(name) : -1;
            // A null name sends index -1 to the cards, while a name that is not found leaves the
            // selection alone.
            if (!name || index >= 0) FrameSendMessage(Cards(), UI_CARD_MSG_SELECT, uintptr_t(index), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_GET_INDEX: {
            // Stays -1 if the card control writes no answer; as the unsigned result that is
            // 0xFFFFFFFF.
            int32_t selected = -1;
            FrameSendMessage(Cards(), UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&selected));
            if (auto* out = reinterpret_cast<int32_t*>(w)) *out = selected;
            *result = uint32_t(selected);
            return true;
        }
        case UI_CH_SELECTOR_MSG_REMOVE: {
            ASSERT(w != 0);
            const int32_t index = Find(reinterpret_cast<const char16_t*>(w));
            if (index < 0) return true;
            delete entries[uint32_t(index)];
            // The entry becomes null rather than being taken out, so later cards keep their
            // indices. Its card gets the slot picture back, as the render pass skips null entries
            // and would leave the last preview showing.
            entries[uint32_t(index)] = nullptr;
            const UiCardPictureRecord p{uint32_t(index), slotPicture};
            FrameSendMessage(Cards(), UI_CARD_MSG_SET_PICTURE, reinterpret_cast<uintptr_t>(&p), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_RENAME: {
            const auto* r = reinterpret_cast<const UiChSelectorRenameRecord*>(w);
            ASSERT(r != nullptr);
            const int32_t index = Find(r->oldName);
            // Later searches and selection notifications use the new name; the model, region and
            // background stay as they are.
            if (index >= 0) std::memcpy(entries[uint32_t(index)]->summary.name, r->newName, sizeof r->newName);
            return true;
        }
        case UI_CH_SELECTOR_MSG_PREVIEWS: *result = previews; return true;
        default: return false;
    }
}

}  // namespace

uint32_t UiChSelectorPreviewsAvailable(FrameId selector) {
    return FrameSendMessage(selector, UI_CH_SELECTOR_MSG_PREVIEWS, 0, 0);
}

uint32_t UiChSelectorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiChSelector>::Proc(rec, wparam, lparam);
}
