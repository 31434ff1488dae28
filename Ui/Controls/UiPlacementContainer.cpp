/*
 * Turns the container's own position into anchor bits and lays its children out by them. A move
 * recomputes the bits, stores them in the frame's user data word and invalidates the layout; the
 * client rectangle message then places the children with the stored bits. The two helper functions
 * at the end wrap the create and get messages, so callers need not pack the parameters themselves.
 */
#include "Ui/Controls/UiPlacementContainer.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "UiPlacementContainer.cpp";

// One axis of the anchor choice: `low` for the nearer low edge (or a tie),
// `high` for the high edge, 0 when centred.
uint32_t ChooseAxis(float pos, float size, float extent, bool keepEdges, uint32_t low, uint32_t high) {
    const float dLow = std::fabs(pos);
    const float dHigh = std::fabs(pos + size - extent);
    // Compares distances of centres and edges. With size 100 in extent 800, pos 10 gives edge
    // distances 10 and 690 and centre distance 340, so `low`; pos 350 gives 350, 350 and 0, so 0.
    // With keepEdges the second case is a tie and becomes `low`.
    if (!keepEdges && std::fabs(pos + size / 2 - extent / 2) < std::fmin(dLow, dHigh)) return 0;
    return dHigh >= dLow ? low : high;
}

// Every child is placed against the same edges on its own, so children overlap rather than stack.
// In a width of 200, a child 50 wide gets x 0, 150 or 75 for left, right or centred.
void Layout(FrameId container, const FrameClientInfo& client, uint32_t anchors) {
    const float W = client.width, H = client.height;
    for (FrameId child = FrameEnumChild(container, FRAME_REL_FIRST, 0); child;
         child = FrameEnumChild(container, FRAME_REL_NEXT, child)) {
        const FrameSize s = FrameMeasure(child, {W, H});
        // The next sibling is looked up from this child, so the walk cannot go on once it is gone.
        if (!FrameIsValid(child)) break;  // the child may go in its size query
        float x = W / 2 - s.width / 2, y = H / 2 - s.height / 2;
        if (anchors & UI_PLACE_LEFT) x = 0;
        else if (anchors & UI_PLACE_RIGHT) x = W - s.width;
        if (anchors & UI_PLACE_BOTTOM) y = 0;
        else if (anchors & UI_PLACE_TOP) y = H - s.height;
        FrameSetRect(child, {x, y}, s);
    }
}

}  // namespace

// The two axes use separate bits, so they combine by OR: left and top give 0x2 | 0x10 = 0x12,
// centred on both gives 0.
uint32_t UiPlaceChooseAnchor(FramePoint origin, FrameSize size, FrameSize container, uint32_t keepEdges) {
    return ChooseAxis(origin.x, size.width, container.width, keepEdges != 0, UI_PLACE_LEFT, UI_PLACE_RIGHT) |
           ChooseAxis(origin.y, size.height, container.height, keepEdges != 0, UI_PLACE_BOTTOM, UI_PLACE_TOP);
}

uint32_t UiPlacementContainerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: FrameSetMouseMask(frame, 0, 0xFFFFFFFFu); break;
    case FRAME_MSG_MOVED: {
        const auto* m = reinterpret_cast<const FrameMoveInfo*>(wparam);
        const uint32_t anchors =
            UiPlaceChooseAnchor({m->x, m->y}, {m->width, m->height}, {m->parentWidth, m->parentHeight}, 0);
        // Only a changed anchor asks for a new layout; moves that keep the same nearest edges cost
        // no child measuring.
        if (anchors != *rec->userData) {
            *rec->userData = anchors;
            FrameInvalidateLayout(frame);
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT:
        Layout(frame, *reinterpret_cast<const FrameClientInfo*>(wparam), uint32_t(*rec->userData));
        break;
    case FRAME_MSG_SIZE_QUERY: {
        // Takes all the space offered, whatever the children need; their sizes matter only in
        // Layout.
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        q->answer[1] = q->availHeight;
        break;
    }
    case UI_PLACEMENT_CREATE_CHILD: {
        const auto* c = reinterpret_cast<const UiPlacementChild*>(wparam);
        const FrameId child =
            FrameCreate(frame, c->style | UI_PLACEMENT_CHILD_STYLE, c->childId, c->proc, c->userData, nullptr);
        if (lparam) *reinterpret_cast<FrameId*>(lparam) = child;
        break;
    }
    case UI_PLACEMENT_DESTROY_CHILD: {
        const FrameId child = FrameGetChild(frame, uint32_t(wparam));
        // Destroying an id that has no child is a caller error, unlike the get message, which
        // passes on whatever the lookup returns.
        ASSERT_AT(child != 0, kSource, 67);
        FrameDestroy(child);
        break;
    }
    case UI_PLACEMENT_GET_CHILD:
        ASSERT_AT(lparam != 0, kSource, 79);
        *reinterpret_cast<FrameId*>(lparam) = FrameGetChild(frame, uint32_t(wparam));
        break;
    default: break;
    }
    return 0;
}

FrameId UiPlacementContainerAddChild(FrameId container, uint32_t style, uint32_t childId, FrameProc proc,
                                     uintptr_t userData) {
    // The request and the result both live on this stack frame, so the message must be handled
    // before FrameSendMessage returns. The result starts at 0 and stays so if nothing writes it.
    const UiPlacementChild c{style, childId, proc, userData};
    FrameId child = 0;
    FrameSendMessage(container, UI_PLACEMENT_CREATE_CHILD, reinterpret_cast<uintptr_t>(&c),
                     reinterpret_cast<uintptr_t>(&child));
    return child;
}

FrameId UiPlacementContainerGetChild(FrameId container, uint32_t childId) {
    FrameId child = 0;
    FrameSendMessage(container, UI_PLACEMENT_GET_CHILD, childId, reinterpret_cast<uintptr_t>(&child));
    return child;
}
