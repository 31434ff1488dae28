// The client skins of edit boxes (with the input-method indicator), drop
// lists and their drop-down bodies, lists, scroll bars, and the input
// method's reading and candidate windows. Each answers the style query by
// installing the engine control beneath it, paints the elements the control
// asks for, answers insets and metrics and passes everything else on.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The client's edit box: the engine's edit control with the edit skin pushed on it.
uint32_t UiCtlEditBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlEditSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlDropListSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlListItemSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlListSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlScrollSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeReadingSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The candidate window and its parts.
uint32_t UiCtlImeCandSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeCandNextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeCandPrevProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeCandEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeCandItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeCandLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The indicator cell for an input-method mode and status (-1: none). The
// mode is the one the input method reports to the edit box (its message 25);
// the status is the event layer's input-method state word.
int32_t UiCtlEditImeCell(uint32_t mode, uint32_t status);
// The scroll arrows' cells for the part the bar reports pressed.
uint32_t UiCtlScrollArrowCell(uint32_t element, uint32_t pressedPart);
// The colour of a candidate line's text.
uint32_t UiCtlImeCandTextColour(bool active, bool selected);
