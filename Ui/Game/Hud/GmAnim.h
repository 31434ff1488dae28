// The animation monitor and the screen flash, two small children of the
// game view. The monitor (child 0 "AnimMonitor") lists one row per agent:
// its number, name, and the sequence and animation its model plays, from
// the reports 0x10000015 (add or update a row) and 0x10000016 (remove one);
// it is enabled only while it has rows. Nothing in the client sends these
// reports yet; the view and the monitor answer them whenever one comes.
// The flash (child 9, GmOverlay) covers the view with one colour that fades
// from 0.5 to nothing in a quarter of a second, on 0x1000001F. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The report of 0x10000015 (encoded texts).
struct GmAnimReport {
    uintptr_t       agent;
    const uint16_t* name;
    const uint16_t* sequence;
    const uint16_t* animation;
};
static_assert(sizeof(GmAnimReport) == 4 * sizeof(uintptr_t), "the animation report");

enum : uint32_t {
    GM_ANIM_MSG_REPORT = 0x10000015u,  // {GmAnimReport}
    GM_ANIM_MSG_REMOVE = 0x10000016u,  // agent id
    GM_FLASH_MSG       = 0x1000001Fu,  // {colour word, ...}
    GM_VIEW_CHILD_FLASH = 9,
    GM_ANIM_CHILD_LIST = 5,
    GM_ANIM_CHROME_FLAGS = 25,
};
constexpr uint32_t GM_ANIM_HEADING_COLOUR = 0xFF80FFFFu;
constexpr float GM_FLASH_OPACITY = 0.5f;
constexpr float GM_FLASH_SECONDS = 0.25f;

uint32_t GmAnimProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAnimRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmOverlayProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The row columns of a width w: x positions and widths.
void GmAnimColumns(float w, float x[4], float width[4]);

// The game view's side: the monitor made on the first report (when child 0
// is free), and the flash.
void GmViewAnimReport(FrameId view, uintptr_t value);
void GmViewFlash(FrameId view, uintptr_t value);
