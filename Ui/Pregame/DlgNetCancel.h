// The two small dialogs over the message box that the account screens,
// character select and creation and the option pages share:
//
// - the network-wait dialog: a waiting box with one cancel button while a
//   login-layer request runs. It stays disabled and unfocused for its first
//   three seconds (at once with the PARAM_NET_CANCEL option) so that a quick
//   answer never flashes a usable button; its owner hears
//   DLG_MSG_RESULT_BUTTON2 when the player cancels and destroys it when the
//   request ends. A request that cannot be taken back waits in the same
//   dialog with its button hidden.
// - the countdown dialog: a two-button question whose message shows the
//   seconds left, counted on the frame timers; when the count runs out it
//   answers by itself as if button 4 had been pressed.
//
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// Style bits the network-wait dialog adds: keep open, button 2, disabled.
constexpr uint32_t DLG_NET_CANCEL_STYLE = 0x101001;
constexpr float DLG_NET_CANCEL_DELAY = 3.0f;
// Style bits the countdown dialog adds: buttons 6 and 4.
constexpr uint32_t DLG_TIMEOUT_STYLE = 0x14000;

// Results of the countdown dialog to its owner: button 6, and button 4 or
// the count running out.
enum DlgTimeoutResult : uint32_t {
    DLG_TIMEOUT_RESULT_KEEP = 11,
    DLG_TIMEOUT_RESULT_EXPIRED = 9,
};

uint32_t DlgNetCancelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
FrameId  DlgNetCancel(FrameId parent, uint32_t style, uint32_t childId);
// The network-wait dialog without its cancel button, for a request the
// server carries out once it has it (the login protocol has no cancel).
FrameId  DlgNetWait(FrameId parent, uint32_t style, uint32_t childId);

// The creation parameter is the encoded message; the count starts with a
// frame timer whose id is the number of seconds (DlgTimeout does both).
uint32_t DlgTimeoutProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
FrameId  DlgTimeout(FrameId parent, uint32_t style, uint32_t childId, const TextWord* message, uint32_t seconds);
