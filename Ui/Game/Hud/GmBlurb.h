// The blurb pane: the short lines the server sends the character, as a
// bulleted list in a tooltip box that fades in when a line comes, stays 21
// seconds and fades out. It is the item of the game view's frame queue
// "Blurb" (child 94), which lets it show when no other queued item does.
// A lone line has no bullet; a highlighted line has none either and is
// drawn in gold. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_BLURB_QUEUE_CHILD_ID = 94,
    GM_BLURB_QUEUE_TITLE = 733,
    GM_BLURB_QUEUE_PRIORITY = 0,
    GM_BLURB_SOUND = 144773,
    GM_BLURB_NOTE_ADDED = 0x10000146,    // {text, flags}
    GM_BLURB_NOTE_CLEARED = 0x10000147,
    GM_BLURB_FLAG_HIGHLIGHT = 0x1,       // line flags
    GM_BLURB_FLAG_NEW_LIST = 0x2,
    GM_BLURB_HIGHLIGHT_COLOUR = 0xFFFFEAB8u,
    GM_BLURB_LINE_MSG_BULLET = 70,       // to a line: show its bullet (bool)
};
constexpr float GM_BLURB_SHOW_SECONDS = 21, GM_BLURB_FADE_SECONDS = 1, GM_BLURB_WIDEST = 500;

uint32_t GmBlurbPane(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmBlurbLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's queue "Blurb", primed with the pane.
void GmViewCreateBlurbQueue(FrameId view);

// Inspection for tests: the lines of a pane's list, whether each shows its
// bullet, and how often the pane played its sound.
struct GmBlurbLineState {
    bool highlighted, bullet;
};
uint32_t GmBlurbGetLines(FrameId pane, GmBlurbLineState* out, uint32_t capacity);
uint32_t GmBlurbSoundsPlayed();
