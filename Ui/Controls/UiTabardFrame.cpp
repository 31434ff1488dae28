// The tabard frame (see UiTabard.h): shows a registry id's material, built
// on the first draw of a key from the emblem blitter's texture.
#include <algorithm>
#include <cstring>
#include <utility>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTabard.h"

namespace {

constexpr int32_t  kEmblemOp = 7, kOverlayOp = 13;
constexpr uint32_t kStageArg = 0x800, kMaterialFlags = 0x3E0, kOverlayTextureFlags = 0x10;
constexpr uint32_t kTexStack = 3;
// UiTabardPreferredSize keeps a 1:2 shape, so this cap makes 64 by 128 the largest size it
// returns.
constexpr float    kMaxWidth = 64;

// The material of an id's key: the emblem drawn into the composite emblem
// texture, with the overlay for keys of frames with style 0x4000.
HandleRecord* BuildMaterial(uint32_t id) {
    ASSERT(id != 0);
    const UiTabardKey& key = UiTabardGetKey(id);
    const uint32_t flags = key.words[1];
    // Keys with style 0x2000 use level 0, the others level 1. The texture and the blit below must
    // get the same level.
    const uint32_t level = (flags & UI_TABARD_KEY_STYLE_2000) ? 0 : 1;
    HandleRecord* emblem = CpsEmblemTextureCreate(level);
    if (!emblem) return nullptr;
    // A default key passes null in place of a design. Otherwise the design starts at words[2],
    // where Show copied it.
    CpsBlitEmblem(emblem, level, (flags & UI_TABARD_KEY_DEFAULT) ? nullptr : &key.words[2], key.words[0]);
    GrTextureUnpack(emblem, 1);
    HandleRecord* material = nullptr;
    if (!(flags & UI_TABARD_KEY_STYLE_4000)) {
        const int32_t  op = kEmblemOp;
        const uint32_t arg = kStageArg;
        material = GrMaterialCreate(1, &emblem, &op, &arg, nullptr, nullptr, kMaterialFlags, 0);
    } else {
        HandleRecord* overlay = GrTextureCreateFromFile(UiCtlArtName(UI_ART_TABARD_OVERLAY), kOverlayTextureFlags);
        const HGrTexture textures[2] = {emblem, overlay};
        const int32_t    blend[1] = {kEmblemOp};
        const uint32_t   counts[1] = {2};
        const int32_t    args[2] = {0x3, 0x3};  // colour and alpha of each texture
        const int32_t    colour[2] = {kEmblemOp, kOverlayOp};
        const int32_t    alpha[2] = {0, kOverlayOp};
        const uint32_t   stageFlags[2] = {kStageArg, kStageArg};
        if (overlay) {
            material = GrMaterialCreateFromProgramData(1, blend, counts, 2, args, textures, colour, alpha, stageFlags,
                                                       nullptr, nullptr, kMaterialFlags, 0);
            // The content pass may run inside the scene the world keeps open
            // for the interface; the device prepares a program only outside one.
            if (material && GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
            // Closing the material and clearing the pointer sends a failed preparation into the
            // fallback below, which needs no prepared program.
            if (material && !GrDevicePrepareMaterial(nullptr, material)) {
                HandleClose(material);
                material = nullptr;
            }
        }
        // Reached when the overlay gave no texture, the program material was not created or its
        // preparation failed. With an overlay both textures are still used, one per stage; without
        // one the emblem is shown alone.
        if (!material) {
            const int32_t  ops[2] = {kEmblemOp, kOverlayOp};
            const uint32_t stage[2] = {kStageArg, kStageArg};
            material = overlay ? GrMaterialCreate(2, textures, ops, stage, nullptr, nullptr, kMaterialFlags, 0)
                               : GrMaterialCreate(1, &emblem, ops, stage, nullptr, nullptr, kMaterialFlags, 0);
        }
        if (overlay) HandleClose(overlay);
    }
    // A failed build stores nothing, so a later content pass can try again. The returned handle is
    // the caller's to close.
    if (material) UiTabardSetMaterial(id, material);
    HandleClose(emblem);
    return material;
}

// Holds one registry id and lets messages change it. Creation, UI_TABARD_SET and the guild
// broadcast all end in Show, which swaps the id and invalidates the frame; the content pass then
// draws whatever id is held.
class CUiTabard : public CUiFrame {
public:
    void OnCreate(uintptr_t param) override {
        // With this style the create parameter is ignored, since the design comes from the guild
        // state. Without it, a null parameter leaves id_ at 0 and nothing is drawn until
        // UI_TABARD_SET arrives.
        if (FrameTestStyle(frame, UI_TABARD_STYLE_OWN_GUILD)) {
            FrameRegisterBroadcast(frame, UI_TABARD_MSG_OWN_GUILD_CHANGED);
            ShowOwnGuild();
        } else if (param) {
            Show(*reinterpret_cast<const UiTabardRequest*>(param));
        }
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    }

    // The id goes back to the registry once: a second destroy message (a
    // window that lost its guild data and tears its rows down again) finds
    // nothing held.
    void OnDestroy() override {
        if (id_) UiTabardRelease(std::exchange(id_, 0u));
    }

    void OnContent(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (!id_ || !c || !(c->layers & (1u << UI_TABARD_LAYER))) return;
        HandleRecord* material = UiTabardGetMaterial(id_);
        if (!material) {
            material = BuildMaterial(id_);
            if (!material) return;
        }
        HandleRecord* model = nullptr;
        FrameAddImage(frame, UiTabardPictureRect(c->width, c->height), material, {1, 1}, {0, 0}, UI_TABARD_LAYER,
                      &model);
        // Closed whether it came from the registry or was just built, and before the model check,
        // so the early return leaves no handle open.
        HandleClose(material);
        if (!model) return;
        // A quarter turn of the texture coordinates.
        static constexpr float r0[4] = {0, -1, 0, 0}, r1[4] = {1, 0, 0, 0}, r2[4] = {0, 0, 1, 0};
        // The identity must come first: the multiply works on what the stack already holds, and an
        // earlier user's matrix would mix into the turn.
        GrTransIdentity(kTexStack);
        GrTransMultiplyRows(kTexStack, r0, r1, r2);
        GrModelSetTexTransform(model, 0);
        HandleClose(model);
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameSize s = UiTabardPreferredSize(q->availWidth, q->availHeight);
        q->answer[0] = s.width;
        q->answer[1] = s.height;
    }

    // UI_TABARD_SET reports itself handled. The broadcast does its work but returns false, like
    // any message not known here.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case UI_TABARD_SET:
            ASSERT(w != 0);
            Show(*reinterpret_cast<const UiTabardRequest*>(w));
            return true;
        case UI_TABARD_MSG_OWN_GUILD_CHANGED: ShowOwnGuild(); return false;
        default: return false;
        }
    }

    // 0 means no key is held. Any other value is one acquisition that this frame owes back,
    // through Show or OnDestroy.
    uint32_t id_ = 0;

private:
    void ShowOwnGuild() {
        const GuildTabard* own = GuildCliGetTabard(0);
        if (!own) return;  // no guild: the picture stays as it is
        // The guild's own design is shown with colour scheme 0.
        Show({0, own->bytes});
    }

    void Show(const UiTabardRequest& request) {
        // Words[0] is the colour scheme, words[1] the flags, and the design starts at words[2].
        // Zeroing the key first makes equal requests give identical keys. A null design on a frame
        // with style 0x4000 sets words[1] to UI_TABARD_KEY_DEFAULT | UI_TABARD_KEY_STYLE_4000 and
        // leaves the design words zero.
        UiTabardKey key{};
        key.words[0] = request.colourScheme;
        if (request.design) std::memcpy(&key.words[2], request.design, UI_TABARD_DESIGN_SIZE);
        else key.words[1] |= UI_TABARD_KEY_DEFAULT;
        if (FrameTestStyle(frame, UI_TABARD_STYLE_4000)) key.words[1] |= UI_TABARD_KEY_STYLE_4000;
        if (FrameTestStyle(frame, UI_TABARD_STYLE_2000)) key.words[1] |= UI_TABARD_KEY_STYLE_2000;
        // The new id is acquired before the old one is released, so a request that repeats the
        // current key keeps it held throughout the swap.
        const uint32_t id = UiTabardAcquire(key);
        if (id_) UiTabardRelease(id_);
        id_ = id;
        FrameInvalidate(frame);
    }
};

constexpr uint32_t kMsgGetId = FRAME_MSG_FIRST_USER + 0x100;

}  // namespace

uint32_t UiTabardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Answered here only while the frame has its object. Otherwise the message goes on to the
    // normal procedure, and the 0 that UiTabardFrameId starts from stands.
    if (rec->msg == kMsgGetId && rec->userData && *rec->userData) {
        *reinterpret_cast<uint32_t*>(wparam) = reinterpret_cast<CUiTabard*>(*rec->userData)->id_;
        return 0;
    }
    return UiCtlInstance<CUiTabard>::Proc(rec, wparam, lparam);
}

uint32_t UiTabardFrameId(FrameId frame) {
    uint32_t id = 0;
    if (frame && FrameIsValid(frame)) FrameSendMessage(frame, kMsgGetId, reinterpret_cast<uintptr_t>(&id), 0);
    return id;
}

// Finds the largest 1:2 rectangle centred in the area. 100 by 100 is too wide, so the picture
// spans x 25 to 75 at full height; 100 by 300 is too tall, so it spans y 50 to 250 at full width.
// A height of 0 skips the division and takes the second branch.
FrameRect UiTabardPictureRect(float width, float height) {
    if (height > 0 && width / height > 0.5f) {
        const float w = height / 2;
        return {(width - w) / 2, 0, (width + w) / 2, height};
    }
    const float h = 2 * width;
    return {0, (height - h) / 2, width, (height + h) / 2};
}

// Takes twice the width as height, then shrinks both if that is too tall. 40 by 60 first gives 40
// by 80, and the factor 0.75 makes it 30 by 60. The test for a positive s.height keeps a zero
// width from dividing by zero.
FrameSize UiTabardPreferredSize(float width, float height) {
    FrameSize s = width < kMaxWidth ? FrameSize{width, 2 * width} : FrameSize{kMaxWidth, 2 * kMaxWidth};
    if (s.height > height && s.height > 0) {
        const float f = height / s.height;
        s = {s.width * f, height};
    }
    return s;
}
