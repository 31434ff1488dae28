// The mission picture (see UiMissionImage.h).
#include "Ui/Controls/UiMissionImage.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPanel.h"

namespace {

constexpr uint32_t kPictureStyle = 0x80, kCaptionStyle = 0xA4080, kCaptionText = 691, kCaptionTextStyle = 8;
constexpr uint32_t kCaptionColour = 0xFFE6E6E6u;
constexpr uint32_t kMaterialFlags = 992, kMagenta = 0xFFFF00FFu;
constexpr int32_t  kStageOp = 7;
constexpr uint32_t kStageFlags = 0x192;
// The downloader's flags word for a picture a window waits for.
constexpr uint32_t kRequestFlags = 16;
constexpr float    kPictureSize = 256;

// The material of image file f: the picture (requested from the downloader
// first), or plain magenta for a mission without one.
HGrMaterial PictureMaterial(uint32_t f) {
    // File id 0 stands for a mission without a picture, so neither the downloader nor the archive
    // is asked.
    if (f == 0) return GrBuildColorMaterial(kMagenta, kMaterialFlags, 0);
    DnRequestFiles(1, &f, kRequestFlags);
    char16_t name[4];
    FileNameFromId(f, name);
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    if (!texture) {
        LogMsgA(LOG_LEVEL_NOTICE, "Mission picture: image file %u cannot be read; nothing is shown", f);
        // Show hands this null on to the image control, so an unreadable file replaces the earlier
        // picture instead of leaving it up.
        return nullptr;
    }
    HGrMaterial material = GrMaterialCreate(1, &texture, &kStageOp, &kStageFlags, nullptr, nullptr, kMaterialFlags, 0);
    // The local texture reference ends here; the caller receives the material and has to close it.
    HandleClose(texture);
    return material;
}

class CMissionImage : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        // The picture child has to exist before Show runs at the end of creation, because Show
        // finds it by child id and returns quietly when it is missing.
        const FrameId picture = FrameCreate(frame, kPictureStyle, UI_MISSION_IMAGE_CHILD_PICTURE, CtlImgProc, 0, nullptr);
        FrameSetLayer(picture, 1);
        if (!FrameTestStyle(frame, UI_MISSION_IMAGE_STYLE_NO_BOX)) FrameAddHandler(picture, UiCtlBoxProc, 1);
        if (!FrameTestStyle(frame, UI_MISSION_IMAGE_STYLE_NO_CAPTION)) {
            const FrameId caption = FrameCreate(frame, kCaptionStyle, UI_MISSION_IMAGE_CHILD_CAPTION, CtlTextProc, 0, nullptr);
            FrameSetTextStyle(caption, kCaptionTextStyle);
            // The colour travels as a pointer; the constant has static storage, so the address
            // stays good after this call.
            FrameSendMessage(caption, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kCaptionColour), 0);
            CtlTextSetText(caption, TextEncodeId(kCaptionText));
        }
        // The "none" id is tested only here. Message 70 passes its id straight to Show, which also
        // accepts 0 for the default picture.
        if (uint32_t(w) != UI_MISSION_IMAGE_NONE) Show(uint32_t(w));
    }

    void OnQuerySize(uintptr_t w) override {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        // The shorter side decides, so the picture stays square: 300 x 200 available gives 200 x
        // 200.
        const float side = q->availWidth < q->availHeight ? q->availWidth : q->availHeight;
        q->answer[0] = q->answer[1] = side;
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg == UI_MISSION_IMAGE_SHOW) Show(uint32_t(w));
        return false;
    }

private:
    // Resolves the mission to a file, builds a fresh material and puts it in the picture child.
    // Nothing is cached, so showing the same mission again repeats the request and the texture
    // load.
    void Show(uint32_t mission) {
        const FrameId picture = FrameGetChild(frame, UI_MISSION_IMAGE_CHILD_PICTURE);
        if (!picture) return;
        HGrMaterial material = PictureMaterial(UiMissionImageFileId(mission));
        CtlImgSetImage(picture, material, {kPictureSize, kPictureSize}, {1, 1}, {0, 0});
        // Show owns the reference PictureMaterial returned and drops it once the control has been
        // given the material; null means there is nothing to close.
        if (material) HandleClose(material);
    }
};

}  // namespace

uint32_t UiMissionImageFileId(uint32_t mission) {
    if (mission == 0) return UI_MISSION_IMAGE_DEFAULT_FILE;
    // Keeps ids past the end from reaching the table lookup below. Mission 0 was answered above
    // and so never uses its own table entry.
    if (mission >= MISSION_MAP_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission picture: mission %u is not in the mission table; the default picture is shown",
                mission);
        return UI_MISSION_IMAGE_DEFAULT_FILE;
    }
    return ConstMissionGet(mission)->imageFileId;
}

uint32_t UiMissionImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CMissionImage>::Proc(rec, wparam, lparam);
}
