/*
 * Draws small pieces of pre-game art in three ways: helpers that add images to a frame, frame
 * procedures that answer messages, and builders that return a model. File art goes by an id, which
 * FileNameFromId turns into the short name the frame system takes. The procedures handle a few
 * messages themselves and hand the others to FrameCallNext. The small button's frames share one
 * image list, which lives from the first-use message to the last-frame-gone message.
 */
#include "Ui/Pregame/UiArt.h"

#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlChrome.h"

namespace {

constexpr float kSelectionGrow = 2, kBannerHeight = 64, kMarkerSize = 16, kMarkerBelow = 4;
constexpr int32_t kStageOp = 7;
constexpr uint32_t kBannerMaterial = 18;
constexpr int32_t kMarkerStageOp = 4;
constexpr uint32_t kTextNoticeButton4 = 26, kTextNoticeButton6 = 25;
constexpr float kSmallButtonWidth = 32, kSmallButtonHeight = 16;

// Shared by all frames of UiArtSmallButtonProc, so no single frame may release it.
uichrome::SharedList g_smallButton;

// The vertex of the model builders: position and one texture coordinate.
struct ArtVertex {
    float x, y, z, u, v;
};
// Describes ArtVertex to GrGeosetCreate, which gets the vertices as raw memory; the struct and
// this word have to change together.
constexpr uint32_t kArtFvf = 0x101;
// Stage flags of the line model: drawn in wireframe (its degenerate
// triangles become the segments), the texture alpha modulated by the part
// colour.
constexpr uint32_t kLineStageFlags = 0x400312;

// Builds a one-geoset model tagged and layered for the frame system. The geoset handle is closed
// here, but the material stays the caller's to close.
HandleRecord* BuildArtModel(const std::vector<ArtVertex>& vertices, const std::vector<uint16_t>& indices,
                            HGrMaterial material) {
    const Handle geoset = GrGeosetCreate(uint32_t(vertices.size()), kArtFvf, vertices.data(),
                                         uint32_t(indices.size()), indices.data(), 0);
    ASSERT(geoset);
    HGrModel m = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(m);
    HandleClose(geoset);
    GrModelSetTag(m, FRAME_MODEL_TAG);
    GrModelSetLayer(m, FRAME_MODEL_LAYER);
    // Resets the model stack so that no matrix left by earlier drawing is current when the
    // transform is set. The old matrix is not put back.
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(m, 0);
    return m;
}

}  // namespace

// The test for both flags comes first, since either single test would also match that case. 0
// means no selection art.
uint32_t UiArtSelectionFile(uint32_t first, uint32_t second) {
    if (first && second) return UI_ART_SELECTION_2;
    if (first) return UI_ART_SELECTION_1;
    if (second) return UI_ART_SELECTION_0;
    return 0;
}

void UiArtDrawSelection(FrameId frame, const FrameRect& rect, uint32_t layer, uint32_t first, uint32_t second,
                        HandleRecord** model) {
    // Cleared before the early return, so a caller that passes a pointer reads null when nothing
    // is selected.
    if (model) *model = nullptr;
    const uint32_t file = UiArtSelectionFile(first, second);
    if (!file) return;
    char16_t name[4];
    FileNameFromId(file, name);
    // Vertical coordinates grow upward, so growing lowers the bottom and raises the top: 10..50
    // becomes 8..52 on both axes.
    const FrameRect grown{rect.left - kSelectionGrow, rect.bottom - kSelectionGrow, rect.right + kSelectionGrow,
                          rect.top + kSelectionGrow};
    FrameAddBorderImageThirds(frame, grown, name, {16, 16}, kStageOp, 0, layer, model);
}

// The height is fixed at 64 while the whole 256-wide picture is stretched to the width: at 512 it
// is drawn twice as wide.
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
            // The marker sits at the right edge and hangs 4 units below the base: with right 200
            // and base 10 it covers 184..200 across and 6..22 up.
            const float right = c->client[2], base = c->client[1];
            FrameAddImageFile(rec->frame, {right - kMarkerSize, base - kMarkerBelow, right, base + kMarkerSize - kMarkerBelow},
                              name, {16, 16}, source, kMarkerStageOp, 0, 0, nullptr);
        }
    }
    // Painting the marker doesn't consume the message; the next procedure still gets it.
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
    // The messages sent during creation can run other code, so the frame is checked again before
    // it is passed on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// Hidden wins over every other state: a hidden button under the pointer still gives 2. Pointer
// over, checked and pressed share cell 1.
uint32_t UiArtSmallButtonCell(bool hidden, bool pointerOver, bool checked, bool pressed) {
    if (hidden) return 2;
    if (pointerOver || checked) return 1;
    return pressed ? 1 : 0;
}

uint32_t UiArtSmallButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlBtnProc; break;
    // The three 32 x 16 cells match the indexes 0 to 2 that UiArtSmallButtonCell returns.
    case FRAME_MSG_PROC_FIRST_USE: g_smallButton.Create(UI_ART_SMALL_BUTTON, 32, 16, 64, 32, 3); break;
    case FRAME_MSG_LAST_FRAME_GONE: g_smallButton.Release(); break;
    case FRAME_MSG_PAINT_LAYER: {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(wparam);
        if (p->layer == CTL_BTN_ELEMENT_FACE && g_smallButton.list) {
            const uint32_t cell = UiArtSmallButtonCell(!FrameIsVisible(frame), FrameIsMouseOver(frame),
                                                       CtlGet72(frame) != 0, CtlGet73(frame) != 0);
            FrameAddImageListCell(frame, {p->left, p->bottom, p->right, p->top}, g_smallButton.list, cell, 0,
                                  nullptr);
        }
        return 0;  // the image stands for every element
    }
    // The size is fixed and the base button isn't asked, so a caption can't widen it.
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = kSmallButtonWidth;
        q->answer[1] = kSmallButtonHeight;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

HandleRecord* UiArtGradientModel(FrameSize size) {
    // Written as a negated test so that a NaN size is refused along with zero and negative ones.
    if (!(size.width > 0 && size.height > 0)) return nullptr;
    char16_t name[4];
    FileNameFromId(UI_ART_GRADIENT, name);
    HGrMaterial material = FrameModelFileMaterial(name, kStageOp, 0x180);
    HandleRecord* m = FrameModelQuad({0, 0, size.width, size.height}, 0, 0, 1, 1, material);
    HandleClose(material);
    return m;
}

HandleRecord* UiArtPointsModel(const FramePoint* points, uint32_t count, uint32_t argb) {
    // The indices below are 16-bit, so raising this limit must keep every point number within
    // 65535.
    ASSERT(count <= UI_ART_POINTS_MAX);
    if (!points || count < 2) return nullptr;
    // Each segment is a degenerate triangle (a, b, b), which the wireframe
    // pass draws as the segment; the texture coordinate runs along the line
    // in 32-unit steps like the frame system's outlines.
    std::vector<ArtVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(count);
    float along = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The running length keeps the pattern continuous across corners: points (0,0), (64,0),
        // (64,32) get 0, 2 and 3.
        if (i) along += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y) / 32;
        vertices.push_back({points[i].x, points[i].y, 0, along, 0});
    }
    // Three points give the indices 0,1,1 and 1,2,2. The line is left open; a closed outline needs
    // its first point repeated at the end.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        indices.push_back(uint16_t(i));
        indices.push_back(uint16_t(i + 1));
        indices.push_back(uint16_t(i + 1));
    }
    HGrTexture texture = FrameModelPatternTexture(0xFFFFFFFFu, argb);
    const int32_t op = kStageOp;
    const uint32_t stageFlags = kLineStageFlags;
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 0);
    ASSERT(material);
    HandleClose(texture);
    HandleRecord* m = BuildArtModel(vertices, indices, material);
    HandleClose(material);
    return m;
}
