/*
 * Paints and sizes a checkbox-style button without any object per button: the toggle state is read
 * with CtlGet72 and the hover state from the frame each time something is drawn. The two image
 * lists are shared by the buttons, made on first use and closed with the last frame. Messages not
 * answered here go on to FrameCallNext.
 */
#include "Ui/Party/PtCommanderButton.h"

#include <initializer_list>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrText.h"

namespace {
constexpr const char* kSource = "PtCommanderButton";
constexpr uint32_t    kColourGrey = 0xFFA0A0A0u, kColourHover = 0xFFFFFF00u, kColourNormal = 0xFFFFFFFFu;

HFrameImageList s_face = nullptr, s_hover = nullptr;

HFrameImageList Named(uint32_t fileId, uint32_t format, int32_t op, uint32_t arg, uint32_t cell, uint32_t sheetW,
                      uint32_t sheetH, uint32_t cells) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(format, op, arg, cell, cell, sheetW, sheetH, name, cells);
}

void Paint(FrameId frame, const FramePaintRecord* p) {
    if (p->layer != CTL_BTN_ELEMENT_FACE) return;
    const FrameRect r{p->left, p->bottom, p->right, p->top};
    if (s_face) FrameAddImageListCell(frame, r, s_face, PtCommanderButtonFaceCell(frame), 0, nullptr);
    // Drawn after the face so that the hover picture lies over it.
    if (s_hover && FrameIsMouseOver(frame)) FrameAddImageListCell(frame, r, s_hover, 0, 2, nullptr);
}

void DrawLabel(FrameId frame, const FrameTextDrawRecord* r) {
    FrameRect rect = r->rect;
    // Both edges drop by one, so the label moves down one unit and keeps its height.
    rect.bottom -= 1;
    rect.top -= 1;
    // The flash-off state wins over hover: such a label stays grey under the mouse.
    const uint32_t colour = (r->callerValue & CTL_BTN_DRAW_FLASH_OFF) ? kColourGrey
                            : FrameIsMouseOver(frame)                 ? kColourHover
                                                                      : kColourNormal;
    FrameAddText(frame, r->text, r->count, rect, r->layoutFlags, -1, r->fontFlags, colour, r->results, r->models, 6);
}
}  // namespace

uint32_t PtCommanderButtonFaceCell(FrameId button) { return CtlGet72(button) ? 1 : 0; }
HFrameImageList PtCommanderButtonFaceList() { return s_face; }
HFrameImageList PtCommanderButtonHoverList() { return s_hover; }

uint32_t PtCommanderButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        CtlBtnSetChrome(info);
        *info->style |= CTL_BTN_CHECKBOX;
        return 0;
    }
    case FRAME_MSG_PROC_FIRST_USE:
        // Both handles must be empty, or the lists they hold would be lost unclosed.
        ASSERT_AT(!s_face && !s_hover, kSource, 40);
        s_face = Named(PT_COMMANDER_FACE_FILE, 17, 7, 18, 20, 64, 32, 2);
        s_hover = Named(PT_COMMANDER_HOVER_FILE, 21, 14, 0x100000, 32, 32, 32, 1);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        // Walks the addresses, not the handles, so that each variable is also nulled and a new
        // first use can follow.
        for (HFrameImageList* h : {&s_face, &s_hover}) {
            if (*h) HandleClose(*h);
            *h = nullptr;
        }
        return 0;
    case FRAME_MSG_INSETS_QUERY: return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = PT_COMMANDER_BUTTON_SIZE;
        q->answer[1] = PT_COMMANDER_BUTTON_SIZE;
        return 0;
    }
    case FRAME_MSG_HOVER:
        // Label colour and hover picture depend on the mouse, so a hover change needs a repaint;
        // the message still goes on to the next handler.
        if (rec->frame) FrameInvalidate(rec->frame);
        break;
    case FRAME_MSG_PAINT_LAYER:
        if (rec->frame && w) Paint(rec->frame, reinterpret_cast<const FramePaintRecord*>(w));
        return 0;
    // Answered without FrameCallNext, so the next handler does not get to draw the label too.
    case CTL_BTN_TEXT_DRAW:
        if (rec->frame && w) DrawLabel(rec->frame, reinterpret_cast<const FrameTextDrawRecord*>(w));
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
