/*
 * Runs the row of creation steps as two cooperating frame procedures, one for the bar and one for
 * each step in it. The context owns the current state: Update reads it, sends it to every step,
 * asks for a new layout and picks the scene camera. Clicks and the two broadcasts all end in
 * Update. A step remembers only the last state it was sent and draws and measures itself from
 * that. All steps share one icon list, which lives from the step procedure's first use until its
 * last frame is gone.
 */
#include "Ui/Pregame/CrState.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// Maps a position in the row, which is also the child id, to a context state. The two are equal at
// present, but kLabels is indexed by state, and StepContent finds passed steps by comparing
// states, so both matter if the order changes.
constexpr uint32_t kOrder[CR_STATE_STEPS] = {0, 1, 2, 3, 4, 5};
constexpr uint32_t kLabels[CR_STATE_STEPS] = {348, 349, 351, 346, 347, 350};
constexpr uint32_t kStepStyle = 0x100, kStepTextStyle = 8, kLabelStyle = 0x20300, kLabelTextStyle = 7;
constexpr uint32_t kStepKind = 1, kMaxKind = 2;
constexpr float    kStepSize = 32, kCapWidth = 16, kLabelRaise = 9;
constexpr uint32_t kRibbonTextureFlags = 48, kRibbonMaterialFlags = 0x3E0;
// Far more room than a label needs, so that it reports its natural size.
constexpr FrameSize kMeasureRoom{4096, 4096};
// The bar's own query: lparam Bar** receiving its object.
constexpr uint32_t kMsgGetBar = FRAME_MSG_FIRST_USER + 9;

// The icon list every step shares, from the procedure's first use to its
// last frame.
HFrameImageList g_icons = nullptr;

struct Bar {
    CrContext* context;
    FrameId    frame;
    float      width = 0, height = 0;
    // Set on the first appearance step and never cleared, so it holds for the life of the bar.
    bool       appearanceReached = false;
};

struct Step {
    FrameId  frame;
    uint32_t position, ownState, kind;
    // Holds CR_STATE_NONE until the bar sends the first state; meanwhile the step shows its plain
    // icon without a check.
    uint32_t current = CR_STATE_NONE;
};

template <class T>
T* Object(const FrameMsgRecord* rec) {
    // Null both when the frame has no data slot and when its object has not been stored yet.
    return rec->userData ? reinterpret_cast<T*>(*rec->userData) : nullptr;
}

void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// The caller owns the returned handle and must close it, as AddRibbon does.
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

FrameSize LabelSize(FrameId step) {
    const FrameId label = FrameGetChild(step, CR_STEP_CHILD_LABEL);
    return label ? FrameMeasure(label, kMeasureRoom) : FrameSize{0, 0};
}

// The ribbon behind the current step's label: a left cap, a stretch under
// the label and the mirrored cap on the right.
void AddRibbon(FrameId frame, float labelWidth, float width, float height) {
    struct Vertex {
        float x, y, z, u, v;
    };
    // A label 80 wide makes the step 112 wide, giving edges at 0, 16, 96 and 112: two caps of 16
    // and the stretch between them. This relies on the step's size answer adding 32 to the label
    // width.
    const float xs[4] = {0, kCapWidth, labelWidth + kCapWidth, width};
    // The left cap runs from 1/64 to the middle of the texture, the stretch repeats that middle
    // column, and the right cap runs back towards 0, which mirrors it.
    const float us[4] = {1.0f / 64, 0.5f, 0.5f, 0.0f};
    Vertex vertices[8];
    for (uint32_t c = 0; c < 4; ++c) {
        // Column c owns vertex 2c at y = height and vertex 2c+1 at y = 0; the index table depends
        // on this pairing.
        vertices[2 * c]     = {xs[c], height, 0, us[c], 1.0f / 64};
        vertices[2 * c + 1] = {xs[c], 0, 0, us[c], 63.0f / 64};
    }
    // Three quads of two triangles each. The first joins columns 0 and 1 through vertices 0 to 3,
    // and each later quad adds 2 to every index.
    static const uint16_t kIndices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    // The composed format must cover exactly the five floats of Vertex, 20 bytes; changing only
    // one of the two trips this.
    ASSERT(size == sizeof(Vertex));
    HGrGeoset geoset = GrGeosetCreate(8, fvf, vertices, 18, kIndices, 0);
    ASSERT(geoset != nullptr);
    HGrMaterial material = FileMaterial(CR_STATE_RIBBON, kRibbonTextureFlags, kRibbonMaterialFlags);
    HGrModel    model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    ASSERT(model != nullptr);
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(model, 0);
    FrameAddModels(frame, 1, &model, 0);
    HandleClose(model);
}

void StepContent(const Step* s, const FrameContentRecord* c) {
    if (!(c->layers & 1)) return;
    // The current step shows the ribbon in place of its icon, so nothing further is added for it.
    if (s->current == s->ownState) {
        AddRibbon(s->frame, LabelSize(s->frame).width, c->width, c->height);
        return;
    }
    if (!g_icons) return;
    // Centres the icon: in a step of 32x40 the square runs from (0, 4) to (32, 36).
    const float     x = (c->width - kStepSize) / 2, y = (c->height - kStepSize) / 2;
    const FrameRect square{x, y, x + kStepSize, y + kStepSize};
    FrameAddImageListCell(s->frame, square, g_icons, CR_STEP_CELL_ICON, 0, nullptr);
    // A step already passed carries the check over its icon.
    if (s->current != CR_STATE_NONE && s->ownState < s->current)
        FrameAddImageListCell(s->frame, square, g_icons, CR_STEP_CELL_CHECK, 1, nullptr);
}

// Works in two passes, because the left edge of a centred row is known only once all widths are
// summed. With a bar 600 wide and a current label of 80, five steps of 32 and one of 112 make 272,
// so the row starts at 164.
void PlaceSteps(Bar* b) {
    FrameSize sizes[CR_STATE_STEPS] = {};
    float     sum = 0;
    for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
        const FrameId step = FrameGetChild(b->frame, p);
        // Skipping a missing step leaves no hole in the row and lets a layout pass run before the
        // steps exist.
        if (!step) continue;
        sizes[p] = FrameMeasure(step, {b->width, b->height});
        sum += sizes[p].width;
    }
    // Turns negative when the steps are wider than the bar; the row then sticks out equally on
    // both sides.
    float x = (b->width - sum) / 2;
    for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
        const FrameId step = FrameGetChild(b->frame, p);
        if (!step) continue;
        FrameSetRect(step, {x, 0}, sizes[p]);
        x += sizes[p].width;
    }
}

void Update(Bar* b) {
    const uint32_t state = b->context->GetState();
    uint32_t       position = CR_STATE_STEPS;
    for (uint32_t p = 0; p < CR_STATE_STEPS; ++p)
        if (kOrder[p] == state) position = p;
    // The position serves only to show that the state is one of the steps. Any other state changes
    // neither the steps nor the camera.
    if (position == CR_STATE_STEPS) return;
    for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
        const FrameId step = FrameGetChild(b->frame, p);
        ASSERT(step != 0);
        FrameSendMessage(step, CR_STEP_MSG_STATE, state, 0);
    }
    // The widths have changed: the new current step grows by its label and the previous one
    // shrinks back to its icon.
    FrameInvalidateLayout(b->frame);
    uint32_t camera;
    switch (state) {
    case 5: camera = CR_CAMERA_FIGURE; b->appearanceReached = true; break;
    case 3: camera = CR_CAMERA_FACE; b->appearanceReached = true; break;
    case 4: camera = CR_CAMERA_BODY; b->appearanceReached = true; break;
    // Starting at state 0 gives the scene camera, state 3 then gives the face, and going back to
    // state 1 gives the figure because the flag is now set.
    default: camera = b->appearanceReached ? CR_CAMERA_FIGURE : CR_CAMERA_SCENE; break;
    }
    if (const FrameId scene = b->context->GetSceneFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_CAMERA_MODE, camera, 0);
}

}  // namespace

uint32_t CrStepLabelText(uint32_t state) {
    ASSERT(state < CR_STATE_STEPS);
    return kLabels[state];
}

void CrStateUpdate(FrameId bar) {
    Bar* b = nullptr;
    FrameSendMessage(bar, kMsgGetBar, 0, reinterpret_cast<uintptr_t>(&b));
    // Fails for a frame that does not answer the query, so the caller must pass a bar that has
    // been created.
    ASSERT(b != nullptr);
    Update(b);
}

uint32_t CrStateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    Bar* b = Object<Bar>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(b == nullptr && wparam != 0);
        b = new Bar{reinterpret_cast<CrContext*>(wparam), frame};
        *rec->userData = reinterpret_cast<uintptr_t>(b);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return result;
        for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
            // A local is enough here, since the step copies the fields while it handles its create
            // message.
            const CrStepInit init{p, kOrder[p], kStepKind};
            const FrameId    step =
                FrameCreate(frame, kStepStyle, p, CrStepItemProc, reinterpret_cast<uintptr_t>(&init), nullptr);
            FrameSetTextStyle(step, kStepTextStyle);
        }
        // Update asserts that every step exists, so it must follow the loop; the broadcasts that
        // call it are registered later still.
        Update(b);
        FrameRegisterBroadcast(frame, CR_MSG_STATE_CHANGED);
        FrameRegisterBroadcast(frame, CR_MSG_PROFESSION_CHANGED);
        FrameSetLayer(frame, 1);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete b;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!b) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case kMsgGetBar: *reinterpret_cast<Bar**>(lparam) = b; return 0;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c && (c->layers & 1)) UiArtAddBanner(frame, c->width, 0);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // The child id is bounded here because it indexes kOrder below.
        if (n && n->code == FRAME_NOTIFY_MOUSE && n->wparam && n->childId < CR_STATE_STEPS &&
            reinterpret_cast<const FrameMouseRecord*>(n->wparam)->button == FRAME_BUTTON_LEFT) {
            b->context->SetState(kOrder[n->childId]);
            // SetState may reach code that destroys this frame, and b would then be gone, so
            // neither b nor the chained handlers are touched.
            if (!FrameIsValid(frame)) return 0;
            // Called directly, so the bar does not depend on a broadcast coming back. A click on
            // the current step also gets here and plays the sound.
            Update(b);
            PlaySound(CR_STATE_SOUND);
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        b->width  = info->width;
        b->height = info->height;
        PlaceSteps(b);
        break;
    }
    case CR_MSG_STATE_CHANGED:
    case CR_MSG_PROFESSION_CHANGED: Update(b); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CrStepItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // These three messages concern the procedure as a whole, so they are handled before any frame
    // or user data is looked at.
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        // A base procedure that has already been chosen is kept.
        if (!*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT(g_icons == nullptr);
        char16_t name[4];
        FileNameFromId(CR_STATE_ICONS, name);
        g_icons = FrameImageListCreateNamed(17, 7, 0, 32, 32, 64, 64, name, 4);
        return FrameCallNext(rec, wparam, lparam);
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        if (g_icons) HandleClose(g_icons);
        g_icons = nullptr;
        return FrameCallNext(rec, wparam, lparam);
    default: break;
    }
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    Step* s = Object<Step>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr && wparam != 0);
        const auto* init = reinterpret_cast<const CrStepInit*>(wparam);
        // The state later indexes the label table, so it is checked before the step is allocated.
        ASSERT(init->state < CR_STATE_STEPS && init->kind <= kMaxKind);
        s = new Step{frame, init->position, init->state, init->kind};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return result;
        const FrameId label = FrameCreate(frame, kLabelStyle, CR_STEP_CHILD_LABEL, CtlTextProc, 0, nullptr);
        FrameSetTextStyle(label, kLabelTextStyle);
        CtlTextSetText(label, TextEncodeId(CrStepLabelText(init->state)));
        // Disabled until the bar's state message names this step as the current one.
        FrameEnable(label, false);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case CR_STEP_MSG_STATE:
        if (const FrameId label = FrameGetChild(frame, CR_STEP_CHILD_LABEL))
            FrameEnable(label, wparam == s->ownState);
        s->current = uint32_t(wparam);
        // Only the drawing is renewed here; the bar asks for the layout once, after it has told
        // all the steps.
        FrameInvalidate(frame);
        return 0;
    case FRAME_MSG_PAINT:
        if (wparam) StepContent(s, reinterpret_cast<const FrameContentRecord*>(wparam));
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (const FrameId label = FrameGetChild(frame, CR_STEP_CHILD_LABEL)) {
            const FrameSize size = FrameMeasure(label, kMeasureRoom);
            // In a step of 112x32 a label of 80x14 lands at (16, 9), which puts it exactly over
            // the ribbon's stretch.
            FrameSetRect(label, {(info->width - size.width) / 2, (info->height - kStepSize) / 2 + kLabelRaise},
                         size);
        }
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        // The fixed 32 is the icon's size on other steps and the ribbon's two caps of 16 on the
        // current one.
        q->answer[0] = kStepSize + (s->current == s->ownState ? LabelSize(frame).width : 0);
        q->answer[1] = kStepSize;
        // Returns without chaining, so the answer stands as written.
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
