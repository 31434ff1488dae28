// The skill icon's overlays: each indicator is a child frame of the icon
// with a procedure of its own that draws into its content rectangle and
// receives its values through messages 70 and 71. The image lists of a
// procedure are made at its start (message 5) and closed at its end (6);
// the per-frame objects live from message 9 to 11.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The overlays' own messages (70 and 71, each procedure's meaning below).
enum GmSkImgMsg : uint32_t {
    GM_SK_CHARGE_MSG_FRACTION  = 70,  // wParam const float*
    GM_SK_CHARGE_MSG_COUNTDOWN = 71,  // wParam const float*
    GM_SK_PROGRESS_MSG_COLOUR  = 70,  // wParam const uint32_t*
    GM_SK_PROGRESS_MSG_TIMES   = 71,  // wParam const GmSkImageTimes*
    GM_SK_KEY_MSG_CODE         = 70,  // wParam the key code
    GM_SK_CLOCK_MSG_TIMES      = 70,  // wParam const GmSkImageTimes*
    GM_SK_STATE_MSG_BLOCKED    = 70,  // wParam uint32_t* out
    GM_SK_STATE_MSG_SET        = 71,  // wParam GmSkStateCodes*, lParam the changed flag out
};

// Plain image overlays.
uint32_t GmSkImgOverlay0Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay4Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay5Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay8Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay10Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay11Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkImgOverlay14Proc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Charge fill: 70 the fraction (const float*), 71 the countdown (const float*).
uint32_t GmSkImgChargeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Activation bar: 70 the colour (const uint32_t*), 71 {remaining, total}.
uint32_t GmSkImgProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Key label: 70 the key code.
uint32_t GmSkImgKeyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Download placeholder: creation value the icon's file id.
uint32_t GmSkImgLoadingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Animated loop.
uint32_t GmSkImgLoopProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Recharge sweep: 70 {remaining, total}; notifies its parent with code 6 when done.
uint32_t GmSkImgClockProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// State markers: 70 answers the blocked flag (uint32_t* out), 71 sets
// {kind, condition, weapon, blocked} (GmSkStateCodes*) with a changed flag out.
uint32_t GmSkImgStateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

struct GmSkStateCodes {
    uint32_t kind, condition, weapon, blocked;
};
constexpr uint32_t GM_SK_KIND_NONE = 6;
constexpr uint32_t GM_SK_CONDITION_NONE = 6;
constexpr uint32_t GM_SK_WEAPON_NONE = 9;

// A skill icon's file id that never arrives: the download placeholder then
// marks an icon whose skill or icon file is unknown, and does not poll.
constexpr uint32_t GM_SK_FILE_UNKNOWN = 0xFFFFFFFFu;

// The rules the overlays draw by.
uint32_t GmSkImgKeyCell(uint32_t key);  // 0xFFFFFFFF: no label
float    GmSkImgClampFraction(float fraction);

// Inspection of overlay frames (false for frames of other procedures).
struct GmSkChargeInfo {
    float    fraction, countdown, nextToggle;
    uint32_t cell;
    bool     hidden;
};
bool GmSkImgChargeGetInfo(FrameId frame, GmSkChargeInfo* out);
bool GmSkImgKeyGetCode(FrameId frame, uint32_t* key);
bool GmSkImgStateGetCodes(FrameId frame, GmSkStateCodes* out);
