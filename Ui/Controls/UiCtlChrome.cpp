// Helpers of the client's skins and chrome.
#include "Ui/Controls/UiCtlChrome.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Img/ImgFmt.h"
#include "Ui/Controls/UiCtlArt.h"

namespace uichrome {

// A colour of 0 means no tint: the model is requested only for a nonzero colour, so fully
// transparent black cannot be applied.
void AddBorder(FrameId frame, const FrameRect& rect, uint32_t artId, FrameImageSize size, uint32_t layer,
               uint32_t colour, int32_t op, uint32_t flags) {
    const UiCtlArtName name(artId);
    HandleRecord* model = nullptr;
    FrameAddBorderImageThirds(frame, rect, name, size, op, flags, layer, colour ? &model : nullptr);
    if (model) {
        GrModelSetColor(model, &colour);
        HandleClose(model);  // the layer keeps its own reference
    }
}

// The material is made for this one call, and its local reference is closed once the image is
// added.
void AddSolid(FrameId frame, const FrameRect& rect, uint32_t argb, uint32_t layer) {
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(frame, rect, material, {1, 1}, {0, 0}, layer, nullptr);
    HandleClose(material);
}

// Must be paired with Release: a second Create while a list is held fails the assertion.
void SharedList::Create(uint32_t artId, uint32_t cellW, uint32_t cellH, uint32_t sheetW, uint32_t sheetH,
                        uint32_t cells) {
    ASSERT(list == nullptr);
    const UiCtlArtName name(artId);
    list = FrameImageListCreateNamed(IMG_FMT_ARGB8888, kImageOp, 0, cellW, cellH, sheetW, sheetH, name, cells);
}

// Clearing the handle makes a repeated release do nothing and lets Create run again.
void SharedList::Release() {
    if (list) HandleClose(list);
    list = nullptr;
}

}  // namespace uichrome
