// The network status widget ("DnStat", game-view child 77 and child 3 of the
// pre-game root): a 16 x 16 icon coloured by the latest ping, a tooltip with
// the frame rate, the ping, the game server's address and what was
// downloaded in the background, and an activity icon (child 0) that lights
// while background downloads run and for 3 seconds after the downloaded
// amount last changed. The background-download flag (StoreSetActive) says
// whether it may track downloads at all. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The background-download flag (process-wide, starts set). Clearing it
// while a network status widget tracks downloads ends that tracking.
void StoreSetActive(bool active);
bool StoreIsActive();
// Whether a network status widget started the download tracking.
bool DnStatIsTracking();

uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

constexpr uint32_t DN_STAT_CHILD_ACTIVITY = 0;
constexpr uint32_t DN_STAT_PING_FILE = 277147, DN_STAT_ACTIVITY_FILE = 8976;
enum : uint32_t {
    DN_STAT_TEXT_LINE_BREAK = 2,
    DN_STAT_TEXT_KB = 47336,
    DN_STAT_TEXT_MB = 47337,
    DN_STAT_TEXT_ADDRESS = 47338,
    DN_STAT_TEXT_PING = 47339,
    DN_STAT_TEXT_FRAME_RATE = 47357,
};
constexpr uint32_t DN_STAT_CELL_NONE = 3;

// The ping image's cell for a latest and an average ping (ms): 0 below 250,
// 1 below 750, else 2; none (3) without any ping.
uint32_t DnStatPingCell(uint32_t latest, uint32_t average);

// The tooltip's encoded text for the figures it shows (null when empty).
struct DnStatFigures {
    uint32_t frameRate, latestPing, averagePing, downloadedBytes;
    const uint8_t* serverAddress;  // 24-byte socket address, first byte 0 when none
};
const uint16_t* DnStatTooltipText(const DnStatFigures& f);

// What the widget uses of the downloader and the login layer; tests put
// their own.
struct DnStatServices {
    uint32_t (*isDownloading)();
    uint32_t (*bytesDone)();
    void (*trackBegin)(uint32_t waitForFirst, uint32_t noBackground);
    void (*trackEnd)();
    void (*pingStats)(uint32_t* latest, uint32_t* average);
};
// Null puts the real services back.
void DnStatSetServices(const DnStatServices* services);

// Inspection for tests: the ping cell and whether the activity icon shows.
bool DnStatGetState(FrameId frame, uint32_t* pingCell, bool* iconShown);

// The game view's status widgets: the network status widget (child 77,
// title 57883) and the clock (child 15, style 2048, layer 9, title 78872).
void GmViewCreateStatusWidgets(FrameId view);
constexpr uint32_t GM_VIEW_CHILD_CLOCK = 15, GM_VIEW_CHILD_NET_STATUS = 77;
constexpr uint32_t GM_VIEW_CLOCK_TITLE = 78872, GM_VIEW_NET_STATUS_TITLE = 57883;
