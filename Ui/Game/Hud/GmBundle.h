// The bundle pane: the game view's "Bundle" frame, a button shown while the
// controlled character carries a bundle item, which drops the bundle when
// clicked. It follows the character client's pick-up and drop
// notifications. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_BUNDLE_CHILD_ID = 11,      // the game view's child
    GM_BUNDLE_TITLE = 734,
    GM_BUNDLE_LABEL = 762,        // the button's text
    GM_BUNDLE_CHILD_BUTTON = 0,
    GM_BUNDLE_BUTTON_STYLE = 0x20380,
};
constexpr float GM_BUNDLE_FADE_SECONDS = 0.15f;

uint32_t GmBundleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The bundle item the pane shows, 0 while hidden (0 for a frame that is no
// bundle pane).
uint32_t GmBundleGetShown(FrameId pane);
// Creates the pane as the game view's child 11.
void GmViewCreateBundle(FrameId view);
