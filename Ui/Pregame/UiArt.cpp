#include "Ui/Pregame/UiArt.h"

#include "Base/rtl/File.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"

namespace {

constexpr float kSelectionGrow = 2, kBannerHeight = 64, kMarkerSize = 16, kMarkerBelow = 4;
constexpr int32_t kStageOp = 7;
constexpr uint32_t kBannerMaterial = 18;
constexpr int32_t kMarkerStageOp = 4;
constexpr uint32_t kTextNoticeButton4 = 26, kTextNoticeButton6 = 25;

}  // namespace

uint32_t UiArtSelectionFile(uint32_t first, uint32_t second) {
    if (first && second) return UI_ART_SELECTION_2;
    if (first) return UI_ART_SELECTION_1;
    if (second) return UI_ART_SELECTION_0;
    return 0;
}

void UiArtDrawSelection(FrameId frame, const FrameRect& rect, uint32_t layer, uint32_t first, uint32_t second,
                        HandleRecord** model) {
    if (model) *model = nullptr;
    const uint32_t file = UiArtSelectionFile(first, second);
    if (!file) return;
    char16_t name[4];
    FileNameFromId(file, name);
    const FrameRect grown{rect.left - kSelectionGrow, rect.bottom - kSelectionGrow, rect.right + kSelectionGrow,
                          rect.top + kSelectionGrow};
    FrameAddBorderImageThirds(frame, grown, name, {16, 16}, kStageOp, 0, layer, model);
}

void UiArtAddBanner(FrameId frame, float width, uint32_t layer) {
    char16_t name[4];
    FileNameFromId(UI_ART_BANNER, name);
    const uint32_t source[4] = {0, 0, 256, 64};
    FrameAddImageFile(frame, {0, 0, width, kBannerHeight}, name, {256, 64}, source, kStageOp, kBannerMaterial, layer,
                      nullptr);
}

uint32_t UiArtMarkerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PAINT && rec->frame) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1) {
            char16_t name[4];
            FileNameFromId(UI_ART_MARKER, name);
            const uint32_t source[4] = {0, 0, 16, 16};
            const float right = c->client[2], base = c->client[1];
            FrameAddImageFile(rec->frame, {right - kMarkerSize, base - kMarkerBelow, right, base + kMarkerSize - kMarkerBelow},
                              name, {16, 16}, source, kMarkerStageOp, 0, 0, nullptr);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiArtNoticeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: DlgMsgDerive(wparam, UI_ART_NOTICE_STYLE); return 0;
    case FRAME_MSG_CREATE:
        DlgMsgSetTextId(frame, DLG_MSG_SET_BUTTON4, kTextNoticeButton4);
        DlgMsgSetTextId(frame, DLG_MSG_SET_BUTTON6, kTextNoticeButton6);
        if (wparam) FrameSendMessage(frame, DLG_MSG_SET_TEXT, wparam, 0);
        break;
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
