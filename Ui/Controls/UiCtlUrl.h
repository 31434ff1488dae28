// The web link button: a text button whose label and target come from a
// fixed table of 26 link kinds (creation value: the kind). Activating it
// opens the kind's web link through the UI root's link opener; user message
// 81 (wParam: a kind) changes the kind and its label. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_CTL_URL_KINDS = 26;
constexpr uint32_t UI_CTL_URL_SET_KIND = 81;

struct UiCtlUrlLink {
    uint32_t linkId;  // web link id, 1 to 51
    uint32_t textId;  // the label
};
extern const UiCtlUrlLink kUiCtlUrlLinks[UI_CTL_URL_KINDS];

uint32_t UiCtlUrlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The link opener the buttons call (the UI root's, which turns a link id into
// its address); without one an activation opens nothing and is logged.
using UiCtlUrlOpenFn = void (*)(uint32_t linkId);
void UiCtlUrlSetOpener(UiCtlUrlOpenFn open);
