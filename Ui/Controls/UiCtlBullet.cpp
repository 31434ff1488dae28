// The bullet and the bubble edit box (see UiCtlBullet.h).
#include "Ui/Controls/UiCtlBullet.h"

#include <utility>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Frame/FrImgList.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlPage.h"

namespace {

// The program-wide bullet pictures, from the first bullet to the last.
HFrameImageList g_bullets;

constexpr uint32_t kBulletFormat = 2, kBulletArg = 18, kBulletCellsInFile = 2;
constexpr int32_t  kBulletOp = 7;

}  // namespace

// The picture list is shared by all bullets, while each frame's cell is kept by the image-list
// control beneath. The class messages manage the list; creation and value messages only point the
// control at it.
uint32_t UiCtlBulletProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlImageListProc; break;
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT(g_bullets == nullptr);
        const UiCtlArtName name(UI_ART_BULLET);
        g_bullets = FrameImageListCreateNamed(kBulletFormat, kBulletOp, kBulletArg, 13, 13, 32, 16, name,
                                              kBulletCellsInFile);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        // The global is cleared as the handle is closed, so a later first use passes its assertion
        // and loads the pictures again.
        if (g_bullets) HandleClose(std::exchange(g_bullets, nullptr));
        break;
    case FRAME_MSG_CREATED:
        if (g_bullets) {
            // A new bullet starts on cell 0, the picture for nonzero values, until a value message
            // arrives.
            const CtlImageListCell cell{g_bullets, 0};
            FrameSendMessage(frame, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
        }
        break;
    case FRAME_MSG_INSETS_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (w) uichrome::SetInsets(w, 0, 0, 2, 0);
        return r;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        // The size is fixed at 10 by 10 and the query ends here, so the 13 by 13 cells do not
        // affect the layout.
        if (q && q->answer) q->answer[0] = UI_BULLET_SIZE, q->answer[1] = UI_BULLET_SIZE;
        return 0;
    }
    // The value is inverted into a cell: 0 gives cell 1, while 1 or 5 gives cell 0.
    case UI_BULLET_SET_VALUE:
        // The cell control needs a list to show a cell.
        if (g_bullets) FrameSendMessage(frame, CTL_IMAGELIST_MSG_SET_CELL, w == 0 ? 1 : 0, 0);
        break;
    default: break;
    }
    // Messages without a frame still go on; only a frame that has ceased to exist stops here.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlBubbleEditProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlEditAutoCompleteProc; break;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // The skin is added after the edit control has handled creation, and only if the frame
        // survived it.
        if (rec->frame && FrameIsValid(rec->frame)) FrameAddHandler(rec->frame, UiCtlEditSkinProc, 0);
        return r;
    }
    case CTL_AUTO_OPTIONS:
        // Supplies the procedures for the suggestion items and for their view, which is how the
        // bubble skin gets onto the list.
        if (w)
            *reinterpret_cast<CtlAutoOptions*>(w) =
                CtlAutoOptions{UiCtlImeCandItemProc, UiCtlBubbleViewProc, 1.0f, -1.0f, 0.0f, 0.0f, 100.0f};
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Compares vertical centres with y growing upwards. A list from 0 to 40 has its centre at 20,
// below the 50 of a parent from 0 to 100, so it is mirrored. Equal centres are not.
bool UiCtlBubbleIsMirrored(FrameId list) {
    const FrameId parent = FrameGetParent(list);
    if (!list || !parent) return false;
    // Both rectangles in screen units.
    const FrameRect a = FrameGetOuterRect(list), b = FrameGetOuterRect(parent);
    return (a.bottom + a.top) / 2 < (b.bottom + b.top) / 2;
}

uint32_t UiCtlBubbleViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlViewSkinProc; break;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // Requests layer 0 over the outer rectangle, so the bubble also covers the area the insets
        // keep free.
        if (c && (c->layers & uichrome::Bit(0))) FramePaint(frame, uichrome::Outer(c), 0, nullptr);
        break;
    }
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (!p || p->layer != 0) break;
        FrameRect r{p->left, p->bottom, p->right, p->top};
        // Mirrored vertically, so that the tail points up at the box.
        if (UiCtlBubbleIsMirrored(frame)) std::swap(r.bottom, r.top);
        uichrome::AddBorder(frame, r, UI_ART_BUBBLE, {32, 32}, 0);
        return 0;
    }
    case FRAME_MSG_INSETS_QUERY: {
        // The skin beneath answers first and its insets are then replaced. The 4 and the 2 change
        // places along with the mirrored picture, so their sum stays 6.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (!w) return r;
        if (UiCtlBubbleIsMirrored(frame)) uichrome::SetInsets(w, 4, 4, 4, 2);
        else uichrome::SetInsets(w, 4, 2, 4, 4);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
