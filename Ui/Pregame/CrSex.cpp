/*
 * Draws one character preview per sex into textures that serve as the pictures of a two-card
 * selector, and writes the player's choice to the creation context. CrSexProc keeps a CrSexStep in
 * the frame's user data; its Create builds targets, previews and cards, and Refresh dresses the
 * previews from the context. The before-render broadcast leads through CrSexRenderPreviews to
 * Render for each sex. The targets are tied to the device's reset count and are remade when it
 * changes.
 */
#include "Ui/Pregame/CrSex.h"

#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCharModel.h"
#include "Ui/Pregame/CrChapter.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

constexpr uint32_t kRenderTargetCaps = 0x80000;  // of device property 19
constexpr uint32_t kTargetMaterialFlags = 0x180, kFallbackMaterialFlags = 0x1C0;
constexpr uint32_t kCaptions[2] = {421, 420};
constexpr uint32_t kPictures[2] = {CR_SEX_PICTURE_0, CR_SEX_PICTURE_1};
constexpr uint32_t kCardsStyle = 0x80, kCardsTextStyle = 9;
constexpr int32_t  kCardsLayer = -1;
constexpr float    kEyeBack = 67.06707f, kEyeUp = 1.401402f, kLookUp = 0.700701f;
constexpr float    kFov = 0.3126070f, kFar = 1000.0f;
// The step's own query: lparam CrSexStep** receiving its state.
constexpr uint32_t kMsgGetStep = FRAME_MSG_FIRST_USER + 9;

HGrMaterial Material(HGrTexture texture, uint32_t flags) {
    const int32_t op = 0;
    return GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, flags, 0);
}

}  // namespace

// State of one step frame, allocated on create and deleted after the chained destroy. The index
// into each array is the sex, and the cards are added in the same order, so a card's index is the
// sex too.
struct CrSexStep {
    FrameId     frame = 0;
    CrContext*  context = nullptr;
    HGrMaterial fallback[2] = {};
    HGrTexture  targets[2] = {};
    HGrMaterial targetMaterials[2] = {};
    bool        supported = false;  // the device has render targets
    uint32_t    resets = 0;         // the device's reset count the targets were made at
    CUiChModel* previews[2] = {};
    // Reused for both previews and emptied before each one gathers its models, so the second
    // picture does not include the first one's models.
    Array<HandleRecord*> list{64};

    FrameId Cards() const { return FrameGetChild(frame, CR_STEP_CHILD_CARDS); }
    bool    HasTargets() const { return targets[0] && targets[1]; }

    // Nulls each handle after closing it, so a failed MakeTargets, a device reset and Destroy can
    // all call this without closing anything twice.
    void FreeTargets() {
        for (uint32_t s = 0; s < 2; ++s) {
            if (targetMaterials[s]) HandleClose(targetMaterials[s]);
            if (targets[s]) HandleClose(targets[s]);
            targetMaterials[s] = nullptr;
            targets[s] = nullptr;
        }
    }
    // Both targets and their materials, or neither: a device that cannot
    // make or prepare one keeps the fixed pictures.
    void MakeTargets() {
        // Recorded before the attempt, so a failed attempt is not repeated until the device has
        // been reset again.
        resets = GrDeviceGetResetCount(nullptr);
        bool made = true;
        for (uint32_t s = 0; s < 2 && made; ++s) {
            targets[s] = GrTextureCreateRenderTarget(ImgSize{CR_SEX_TARGET_WIDTH, CR_SEX_TARGET_HEIGHT}, 0);
            if (targets[s]) targetMaterials[s] = Material(targets[s], kTargetMaterialFlags);
            // If the second texture fails, its material stays null, made turns false and
            // FreeTargets drops the first pair as well.
            made = targetMaterials[s] && GrDevicePrepareMaterial(nullptr, targetMaterials[s]);
        }
        if (!made) {
            FreeTargets();
            LogMsgA(LOG_LEVEL_NOTICE, "Ui: no render targets for the sex previews; the cards show fixed pictures");
        }
    }
    HGrMaterial CardMaterial(uint32_t s) const { return HasTargets() ? targetMaterials[s] : fallback[s]; }

    void Create() {
        UiCharModelAcquireLights();
        // Decided once for the life of the step. The device test comes first so that the property
        // is not queried without a device.
        supported = GrDeviceIsCreated() && (GrDeviceGetActiveProp(nullptr, 19) & kRenderTargetCaps);
        if (supported) MakeTargets();
        for (uint32_t s = 0; s < 2; ++s) {
            char16_t name[4];
            FileNameFromId(kPictures[s], name);
            HGrTexture t = GrTextureCreateFromFile(name, 0);
            ASSERT(t != nullptr);
            fallback[s] = Material(t, kFallbackMaterialFlags);
            // Only the material of a fixed picture is kept, so the texture handle ends here; a
            // target's handle is stored because Render draws into it.
            HandleClose(t);
            ASSERT(fallback[s] != nullptr);
            previews[s] = UiChModelCreate();
        }
        static const UiCardSelectParams kParams{0.4f, 0.8f, -0.2f, 0.0f, 1.0f, 4};
        const FrameId cards = FrameCreate(frame, kCardsStyle, CR_STEP_CHILD_CARDS, UiCardSelectProc,
                                          reinterpret_cast<uintptr_t>(&kParams), nullptr);
        FrameSetLayer(cards, kCardsLayer);
        FrameSetTextStyle(cards, kCardsTextStyle);
        // Each card is added before its caption is set, because the caption names the card by
        // index.
        for (uint32_t s = 0; s < 2; ++s) {
            const UiCardAddRecord add{1, CardMaterial(s), 0.0f, 0.0f, 1.0f, 1.0f};
            FrameSendMessage(cards, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&add), 0);
            const UiCardCaptionRecord c{s, 0, uint32_t(frame), TextEncodeId(kCaptions[s])};
            FrameSendMessage(cards, UI_CARD_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(&c), 0);
        }
        FrameSendMessage(cards, UI_CARD_MSG_SELECT, context->GetSex(), 0);
        // Dresses the previews for the first time; after this only the profession broadcast does
        // it.
        Refresh();
        FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        FrameRegisterBroadcast(frame, CR_MSG_PROFESSION_CHANGED);
    }
    void Destroy() {
        // Drawing is switched off first, since a before-render message after this point would use
        // closed targets and released previews.
        FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        FreeTargets();
        for (uint32_t s = 0; s < 2; ++s) {
            if (fallback[s]) HandleClose(fallback[s]);
            if (previews[s]) HandleObjectRelease(previews[s]);
            fallback[s] = nullptr;
            previews[s] = nullptr;
        }
        UiCharModelReleaseLights();
    }
    // Reads everything afresh from the context. The outfit set and the dye are shared by both
    // previews; only the appearance is asked for per sex.
    void Refresh() {
        const uint32_t set = CrSexOutfitSet(context->IsPvp(), context->GetChapter(), context->GetChapterSlot());
        for (uint32_t s = 0; s < 2; ++s) {
            UiChModelSetAppearance(previews[s], context->GetAppearanceForSex(s));
            UiChModelDressDefault(previews[s], set, context->GetSlotDye(0));
            if (const FrameId cards = Cards()) FrameSendMessage(cards, UI_CARD_MSG_ENABLE, s, 0);
        }
    }
    // Aims a camera at the model's anchor point, updates the model under that view and then draws
    // it into its sex's target.
    void Render(uint32_t s, float dt) {
        CUiChModel* m = previews[s];
        const Vec3* points = nullptr;
        uint32_t    count = 0;
        UiChModelGetLinkPoints(m, UI_PREGAME_LINK_ANCHOR, &points, &count);
        // Without an anchor point this falls back to the origin, which the centred test below
        // takes as not ready: the model is still updated, but the target is left untouched.
        const Vec3 c = count ? points[0] : Vec3{0, 0, 0};
        // An anchor at (10, 0, 50) puts the eye at (10, 67.06707, 51.401402) and the look point at
        // (10, 0, 50.700701), so the camera faces along negative y.
        const Vec3 eye{c.x, c.y + kEyeBack, c.z + kEyeUp};
        const Vec3 at{c.x, c.y, c.z + kLookUp};
        GrTransPush(GR_STACK_PROJECTION);
        GrTransPush(GR_STACK_VIEW);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, eye, at, Vec3{0, 0, -1});
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, kFov, kFar,
                           float(CR_SEX_TARGET_WIDTH) / float(CR_SEX_TARGET_HEIGHT));
        // Eye and look point differ by constants, which makes the length about 67.07 wherever the
        // anchor is and keeps the division away from zero.
        const Vec3  d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ModelViewChanged(eye, Vec3{d.x / l, d.y / l, d.z / l});
        ArrayTruncate(&list, 0);
        UiChModelUpdate(m, dt, &list);
        const bool centred = !(c.x == 0 && c.y == 0 && c.z == 0);
        if (list.count && centred) {
            // This call is handed no matrices, so it has to come before the pops below.
            GrModelSetViewMulti(list.count, reinterpret_cast<const HGrModel*>(list.data));
            UiCharModelApplyLights(&list);
        }
        // Popped ahead of the early return, so both stacks are balanced on either path.
        GrTransPop(GR_STACK_VIEW, 1);
        GrTransPop(GR_STACK_PROJECTION, 1);
        if (!list.count || !centred) return;
        // A scene already in progress is ended before the render target is switched; afterwards
        // the target is set back to null for whatever draws next.
        if (GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
        GrDeviceSetRenderTarget(nullptr, targets[s], 1);
        GrDeviceClear(nullptr, 2, 0);
        GrDeviceRender(nullptr, list.count, reinterpret_cast<const HGrModel*>(list.data), 0);
        GrDeviceSetRenderTarget(nullptr, nullptr, 1);
        GrDeviceEndScene(nullptr);
    }
};

uint32_t CrSexOutfitSet(bool pvp, uint32_t chapter, uint32_t chapterSlot) {
    // PvP outranks the chapter: slot 0 with chapter 3 gives 1 for a PvP character and 3 for any
    // other.
    if (pvp) return chapterSlot + 1;
    return chapter ? chapter : 1;
}

CrSexStep* CrSexGet(FrameId step) {
    // Stays null when nothing answers the query, for instance before the step has its state.
    CrSexStep* s = nullptr;
    FrameSendMessage(step, kMsgGetStep, 0, reinterpret_cast<uintptr_t>(&s));
    return s;
}
CUiChModel* CrSexPreview(const CrSexStep* step, uint32_t sex) {
    ASSERT(step && sex < 2);
    // The pointer is borrowed: the step releases the preview in Destroy.
    return step->previews[sex];
}

void CrSexRenderPreviews(CrSexStep* step, float dt) {
    if (!step->supported || !GrDeviceIsCreated() || !FrameIsEnabledInTree(step->frame)) return;
    if (GrDeviceGetResetCount(nullptr) != step->resets) {
        // A reset may have taken what the targets held: they are made again
        // and the cards given the new materials.
        step->FreeTargets();
        step->MakeTargets();
        for (uint32_t s = 0; s < 2; ++s) {
            // If the remake failed, CardMaterial gives both cards their fixed pictures, so they
            // are not left on materials whose handles have just been closed.
            const UiCardPictureRecord p{s, step->CardMaterial(s)};
            if (const FrameId cards = step->Cards()) FrameSendMessage(cards, UI_CARD_MSG_SET_PICTURE, reinterpret_cast<uintptr_t>(&p), 0);
        }
        if (!step->HasTargets()) return;
    }
    for (uint32_t s = 0; s < 2; ++s) step->Render(s, dt);
}

uint32_t CrSexProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<CrSexStep*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr && wparam != 0);
        s = new CrSexStep;
        s->frame = frame;
        s->context = reinterpret_cast<CrContext*>(wparam);
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        // Runs after the chained create and only on a frame that survived it, because it creates
        // children and registers broadcasts.
        if (FrameIsValid(frame)) s->Create();
        return result;
    }
    case FRAME_MSG_DESTROY: {
        // Graphics objects go before the chained handlers run, the state itself after them.
        if (s) s->Destroy();
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case kMsgGetStep: *reinterpret_cast<CrSexStep**>(lparam) = s; return 0;
    case FRAME_MSG_ENABLED:
        if (wparam)
            if (const FrameId cards = s->Cards()) FrameSendMessage(cards, UI_CARD_MSG_RESTART, 0, 0);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (!n || n->childId != CR_STEP_CHILD_CARDS || n->code != UI_CARD_NOTIFY_SELECT) break;
        const auto* r = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
        ASSERT(r && r->index < 2);
        // The choice is stored before the parent is told to go on, so the parent already finds the
        // new sex in the context.
        s->context->SetSex(r->index);
        if (r->flag) FrameNotifyParent(frame, CR_STEP_NOTIFY_NEXT, 0, 0);
        break;
    }
    case FRAME_MSG_BEFORE_RENDER:
        // A frame time of 2.5 is cut to 1.0 while 0.016 passes unchanged, so a long stall does not
        // make the animation leap.
        if (wparam) CrSexRenderPreviews(s, std::fmin(reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime, 1.0f));
        break;
    case CR_MSG_PROFESSION_CHANGED: s->Refresh(); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
