// The start menu's slot icon (see GmStartMenuIcon.h).
#include "Ui/Game/GmStartMenuIcon.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDragModel.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmStartMenu.h"
#include "Ui/Game/GmStartMenuBase.h"

namespace {

// Draws a slot's picture as a button face and turns a long enough left drag into a move or removal
// that the parent carries out. A press records its point, pointer moves measure the distance from
// it, and BeginDrag then hands over to the drag messages, which end in a notification to the
// parent. Each icon frame has an Icon record found through GmLive, from its create message to its
// destroy message. All icons share one image sheet, counted by reference: the first icon loads it
// and the last one closes it.
constexpr const char* kSource = "GmStartMenuIcon";
constexpr uint32_t    kIconClassStyle = 0x20000;
constexpr uint32_t    kIconLayer = 5;
constexpr uint32_t    kDragColour = 0x80808080u;

HFrameImageList g_sheet = nullptr;
uint32_t        g_sheetRefs = 0;

// Only the step from 0 to 1 loads the sheet. Each call must be paired with one ReleaseSheet, which
// the create and destroy messages see to.
void TakeSheet() {
    if (g_sheetRefs++ > 0) return;
    ASSERT_AT(!g_sheet, kSource, __LINE__);
    char16_t name[4];
    FileNameFromId(GM_START_MENU_ICON_FILE, name);
    g_sheet = FrameImageListCreateNamed(0, 7, 0, 24, 24, 256, 256, name, GM_START_MENU_ICON_CELLS);
}

void ReleaseSheet() {
    ASSERT_AT(g_sheetRefs > 0, kSource, __LINE__);
    if (--g_sheetRefs > 0) return;
    if (g_sheet) HandleClose(g_sheet);
    g_sheet = nullptr;
}

// Per-frame state. The press point is meaningful only after a left press, and the dragging flag
// keeps one press from starting a second drag.
struct Icon {
    FrameId    frame = 0;
    FramePoint press{0, 0};
    uint32_t   firstCell = 0;
    uint32_t   slot = GM_START_MENU_NO_SLOT;
    bool       highlight = false;
    bool       dragging = false;
};

// Asks the frame through its own procedure, which does not handle this message itself and passes
// it to the base button.
bool Pressed(FrameId frame) {
    uintptr_t pressed = 0;
    FrameSendMessage(frame, CTL_BTN_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
    return pressed != 0;
}

// A slot owns four consecutive cells: at rest, hot, pressed, and pressed while hot. Slot 0 has
// icon cell 2, so its first cell is 8 and it draws 8, 9, 10 or 11.
uint32_t Cell(const Icon* ic) {
    const bool hot = FrameIsMouseOver(ic->frame) || FrameHasFocus(ic->frame) || ic->highlight;
    return ic->firstCell + (Pressed(ic->frame) ? 2 : 0) + (hot ? 1 : 0);
}

void SetCursor(FrameId frame, uint32_t file, int32_t x, int32_t y) {
    char16_t name[4];
    FileNameFromId(file, name);
    FrameSetCursorFile(frame, name, x, y);
}

void BeginDrag(Icon* ic, uint32_t button) {
    const FrameRect rect{0, 0, GM_START_MENU_ICON_SIZE, GM_START_MENU_ICON_SIZE};
    HandleRecord* model = GmStartMenuIconMakeDragModel(ic->firstCell, rect);
    FrameAttachCursorFrame(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&model), GM_START_MENU_ICON_SIZE,
                           GM_START_MENU_ICON_SIZE, GM_START_MENU_ICON_SIZE / 2, GM_START_MENU_ICON_SIZE / 2);
    // This closes the function's own handle straight after the attach, so the cursor frame cannot
    // depend on this reference.
    if (model) HandleClose(model);
    // Set before the drag begins, so that a pointer move arriving meanwhile does not start
    // another.
    ic->dragging = true;
    const uint32_t slot = ic->slot;
    FrameBeginDrag(ic->frame, button, 0, GM_START_MENU_DRAG_ICON, &slot, sizeof slot);
}

}  // namespace

// Builds a textured quad centred on the origin, whatever the position of the rectangle. Returns
// null without a sheet or a material, and otherwise a model whose handle the caller must close.
HandleRecord* GmStartMenuIconMakeDragModel(uint32_t cell, const FrameRect& rect) {
    if (!g_sheet) return nullptr;
    FrameCellCoords c{};
    Handle material = FrameImageListGetCell(g_sheet, cell, &c);
    if (!material) return nullptr;
    // The cell's texture rectangle shrunk to 7/8 about its centre.
    const float cu = c.origin.x + c.extent.x / 2, cv = c.origin.y + c.extent.y / 2;
    // Half of 7/8 of the extent is 7/16. A cell from 0.5 with width 0.25 has its centre at 0.625
    // and reaches 0.109375 to either side, which trims a sixteenth of the cell from each edge.
    const float hu = c.extent.x * 7 / 16, hv = c.extent.y * 7 / 16;
    const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
    const float l = rect.left - cx, r = rect.right - cx, b = rect.bottom - cy, t = rect.top - cy;
    // The bottom corners take the larger v, since the texture's v runs downwards while y runs
    // upwards.
    const GrBuildVertex v[4] = {{l, b, 0, 0, 0, -1, cu - hu, cv + hv},
                                {l, t, 0, 0, 0, -1, cu - hu, cv - hv},
                                {r, b, 0, 0, 0, -1, cu + hu, cv + hv},
                                {r, t, 0, 0, 0, -1, cu + hu, cv - hv}};
    // Both triangles run in the same direction round the quad, so they face the same way.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    HandleRecord* model = GrBuildModelFromVertices(4, v, 6, kIndices, material);
    HandleClose(material);
    if (model) GrModelSetColor(model, &kDragColour);
    return model;
}

uint32_t GmStartMenuIconSheetRefs() { return g_sheetRefs; }

// Answers 0 for a frame without an Icon record, which is also the resting cell of slot 1, so 0
// alone does not prove there is no icon.
uint32_t GmStartMenuIconDrawnCell(FrameId icon) {
    const Icon* ic = GmLive<Icon>::Find(icon);
    return ic ? Cell(ic) : 0;
}

uint32_t GmStartMenuIconProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Answered ahead of the frame test because it concerns the class and needs no Icon record. The
    // style bit is added to those already set.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = UiCtlBtnProc;
        *info->baseParam = 0;
        *info->style |= kIconClassStyle;
        return 0;
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Icon* ic = GmLive<Icon>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!ic && w < GM_START_MENU_SLOTS, kSource, __LINE__);
            // The record is registered before the base button handles creation, so messages that
            // reach this procedure meanwhile can find it.
            ic = GmLive<Icon>::Add(new Icon);
            ic->frame = rec->frame;
            ic->slot = uint32_t(w);
            ic->firstCell = GmStartMenuSlotFirstCell(ic->slot);
            // The base gets 0 in place of the slot number, which has a meaning only for this
            // class.
            const uint32_t r = FrameCallNext(rec, 0, l);
            TakeSheet();
            FrameInvalidate(rec->frame);
            if (!(rec->style & GM_START_MENU_ICON_NO_TIP)) UiTipSetText(rec->frame, 0, GmStartMenuSlotText(ic->slot));
            return r;
        }
        case FRAME_MSG_DESTROY:
            // The sheet is released only where a record existed, which keeps the count matched
            // with the create message.
            if (ic) {
                GmLive<Icon>::Remove(ic);
                ReleaseSheet();
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (!ic || !c || !g_sheet) return 0;
            FramePoint pos{0, 0};
            FrameSize size{0, 0};
            FrameGetGeometry(rec->frame, &pos, &size, nullptr, nullptr);
            // The picture starts at the client's left edge, is widened to 8/7 of the frame's width
            // and is shifted up by 3 with its height unchanged. A 28 by 28 frame whose client has
            // left 0 and top 28 draws from 0 to 32 across and from 3 to 31 upwards.
            const float top = c->client[3] + 3;
            const FrameRect r{c->client[0], top - size.height, c->client[0] + size.width * 8 / 7, top};
            FrameAddImageListCell(rec->frame, r, g_sheet, Cell(ic), kIconLayer, nullptr);
            return 0;
        }
        case FRAME_MSG_PAINT_LAYER: return 0;  // the picture is the whole face
        case FRAME_MSG_INSETS_QUERY:
            if (w) std::fill_n(reinterpret_cast<float*>(w), 4, 0.0f);
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (auto* q = reinterpret_cast<FrameSizeQuery*>(w)) {
                q->answer[0] = GM_START_MENU_ICON_SIZE;
                q->answer[1] = GM_START_MENU_ICON_SIZE;
            }
            return 0;
        case FRAME_MSG_MOVED: {
            const uint32_t r = FrameCallNext(rec, w, l);
            const auto* m = reinterpret_cast<const FrameMoveInfo*>(w);
            if (!m) return r;
            // The tooltip opens away from the nearer edges.
            const uint32_t h = m->x < m->parentWidth / 2 ? 2 : 4;
            const bool upper = m->y + m->height > m->parentHeight / 2;
            FrameSetTooltipPlacement(rec->frame, h | (upper ? 8 : 1), h | (upper ? 1 : 8), {0, 0});
            return r;
        }
        case GM_START_MENU_ICON_MSG_HIGHLIGHT:
            if (ic) {
                ic->highlight = w != 0;
                FrameInvalidate(rec->frame);
            }
            return 0;
        case GM_START_MENU_ICON_MSG_DRAG_MODEL:
            // The caller supplies the rectangle and receives the model through the second pointer,
            // along with the duty to close it. A null model is written too, so the caller must
            // test for it.
            if (ic && w && l)
                *reinterpret_cast<HandleRecord**>(l) =
                    GmStartMenuIconMakeDragModel(ic->firstCell, *reinterpret_cast<const FrameRect*>(w));
            return 0;
        case FRAME_MSG_HOVER:
            if (rec->style & GM_START_MENU_ICON_HOVER_CURSOR) {
                if (w) SetCursor(rec->frame, GM_START_MENU_CURSOR_HOVER, 7, 14);
                else SetCursor(rec->frame, GM_START_MENU_CURSOR_REFUSE, 0, 0);
            }
            FrameNotifyParent(rec->frame, GM_START_MENU_ICON_NOTIFY_HOVER, w ? 1 : 0, 0);
            // The drawn cell depends on whether the mouse is over the icon, so it has to be
            // repainted on entering and on leaving.
            FrameInvalidate(rec->frame);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (ic && m && m->button == FRAME_BUTTON_LEFT) {
                ic->press = {m->x, m->y};
                ic->dragging = false;
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            const float d = GM_START_MENU_ICON_DRAG_DISTANCE;
            const float dx = m ? m->x - (ic ? ic->press.x : 0) : 0, dy = m ? m->y - (ic ? ic->press.y : 0) : 0;
            // Inside an entry the icon takes no press: the entry drags.
            if (ic && m && (m->held & FRAME_MOUSE_LEFT) && !ic->dragging && dx * dx + dy * dy >= d * d) {
                BeginDrag(ic, FRAME_BUTTON_LEFT);
                return 0;
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DRAG_MOVE: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (ic && d && d->value == GM_START_MENU_DRAG_ICON) GmStartMenuDragCursor(rec->frame, uint32_t(d->result));
            return 0;
        }
        case FRAME_MSG_DROP_QUERY: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            // Icons accept icon drags themselves, so a short move that ends over an icon, even the
            // dragged one, can still be taken. Slot drags from the list get no answer here.
            if (d && d->value == GM_START_MENU_DRAG_ICON) GmStartMenuDropAnswer(d, GM_START_MENU_DRAG_ICON);
            return 0;
        }
        case FRAME_MSG_DRAG_END: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (!ic || !d || d->value != GM_START_MENU_DRAG_ICON) return 0;
            // The cursor and the drag flag are restored whatever the result, so a refused drop
            // leaves the icon in place and ready for another drag. This comes before the
            // notifications because the parent may destroy this icon while handling them, after
            // which the record must not be touched.
            FrameResetCursor(rec->frame);
            FrameDetachCursorFrame();
            ic->dragging = false;
            if (d->result == GM_START_MENU_DRAG_ICON) {
                // Steps from the pointer to the icon's top-left corner, left and up by 12, then
                // converts to the parent's coordinates, which GmStartMenuPlaceIcon expects. A
                // pointer at (100, 200) gives (88, 212) before the conversion.
                const FramePoint at = FrameMapPoint(rec->frame, {d->x - 12, d->y + 12}, FrameGetParent(rec->frame));
                FrameNotifyParent(rec->frame, GM_START_MENU_ICON_NOTIFY_MOVED, reinterpret_cast<uintptr_t>(&at), 0);
            } else if (d->result == GM_START_MENU_DRAG_SLOT) {
                FrameNotifyParent(rec->frame, GM_START_MENU_ICON_NOTIFY_REMOVE, 0, 0);
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}
