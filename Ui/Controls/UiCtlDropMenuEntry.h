// The drop menu's rows: the default entry (an optional icon and a text,
// highlighted under the pointer, chosen on a left-button release), the entry
// label (a text with space above and below), and the titled footer panel of
// the bag windows. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiCtlDropMenuEntryChild : uint32_t { UI_DROPMENU_ENTRY_CHILD_ICON = 0, UI_DROPMENU_ENTRY_CHILD_TEXT = 1 };
// What an entry tells its list when it is chosen.
constexpr uint32_t UI_DROPMENU_ENTRY_ACTIVATED = 6;
// Text colours of the entry: hidden, under the pointer, otherwise.
constexpr uint32_t UI_DROPMENU_ENTRY_GREY = 0xFFA0A0A0u, UI_DROPMENU_ENTRY_HOVER = 0xFFFFEAB8u,
                   UI_DROPMENU_ENTRY_NORMAL = 0xFFF0F0F0u;
// The label's style flag for half a line of space above and below.
constexpr uint32_t UI_DROPMENU_LABEL_SPACED = 0x20000;
// The footer panel's image and its title colour.
constexpr uint32_t UI_FOOTER_PANEL_ART = 134732, UI_FOOTER_PANEL_TITLE_COLOUR = 0xFFDCDCDCu;

// Creation data: const UiCtlDropMenuEntryData* (UiCtlDropMenu.h), mandatory.
uint32_t UiCtlDropMenuEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlDropMenuLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlFooterPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The text colour the entry shows now.
uint32_t UiCtlDropMenuEntryColour(FrameId entry);
