// The frame queue: placement containers whose children are shown one at a
// time across the whole interface. Every queue container shares one global
// queue; the oldest waiting child of the highest priority is the one shown
// (the current frame). The queue installs UiPlacementContainerProc as its
// base, so children are placed as in a placement container. UI thread only.
//
// Create a queue container with FrameCreate(parent, style, id,
// UiFrameQueueProc, (uintptr_t)&priority, name); style UI_QUEUE_STYLE_AUTO_DESTROY
// makes it destroy itself when its last child goes.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiPlacementContainer.h"

constexpr uint32_t UI_QUEUE_STYLE_AUTO_DESTROY = 0x1000;

// Messages of the queue container.
enum UiFrameQueueMsg : uint32_t {
    UI_QUEUE_DESTROY_CHILDREN = 73,
    UI_QUEUE_CLOSE_CHILD      = 74,  // wparam: child id
    UI_QUEUE_ADD_CHILD        = 75,  // wparam: const UiPlacementChild*; lparam: FrameId* or null
    UI_QUEUE_GET_CHILD        = 77,  // wparam: child id; lparam: FrameId* (mandatory)
};

// Notification codes a queued child sends its container (FrameNotifyParent);
// the result word of the two queries is the notification's wparam
// (uint32_t*, mandatory).
enum UiFrameQueueCode : uint32_t {
    UI_QUEUE_DONE_HIDE    = 6,   // dequeue and hide
    UI_QUEUE_DONE_KEEP    = 7,   // dequeue, stay enabled
    UI_QUEUE_HIDE_CURRENT = 8,   // hide, but stay current
    UI_QUEUE_REQUEUE      = 9,
    UI_QUEUE_IS_CURRENT   = 10,
    UI_QUEUE_LATER_WAITING = 11, // a later sibling is waiting
};

// Messages the queue sends its children.
enum UiFrameQueueChildMsg : uint32_t {
    UI_QUEUE_CHILD_SHOWN   = 70,  // the child became current
    UI_QUEUE_CHILD_CLOSING = 71,  // wparam: uint32_t* preset to 1; clear it to stay enabled
    UI_QUEUE_CHILD_ANOTHER = 72,  // another child was added to the container meanwhile
};

// Broadcast with wparam 1 when a child becomes current, 0 when one is hidden.
constexpr uint32_t UI_MSG_QUEUE_SHOWN = 0x10000099;

// The child user value of a child that is not waiting.
constexpr uintptr_t UI_QUEUE_NOT_WAITING = 0xFFFFFFFFu;

uint32_t UiFrameQueueProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The one queued frame that is shown, 0 when none.
FrameId UiFrameQueueCurrent();
