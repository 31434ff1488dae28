// The loading screen: a full-screen frame over the game window while the
// client moves to another map. It shows a background picture (chosen by the
// type of the map being entered, or a snapshot of the map being left), the
// mission's name, a progress bar with two lines of download progress polled
// from the downloader, and the game server's address once it is known.
// Created by the game state as child 0 of its root with a LdFrameRecord*
// (copied); message 70 says loading is over: the screen fades out over
// 1.5 s and goes. At most one lives at a time. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct LdFrameRecord {
    uint32_t mapId;        // the map being entered
    uint32_t snapshot;     // non-zero: a snapshot of the current map as background
    uint32_t downloadSet;  // non-zero: the display waits for the map's first counted request
};

uint32_t LdFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The record the live loading screen was created with (zeros for any other
// frame).
LdFrameRecord LdFrameGetRecord(FrameId frame);
// True once the screen was told the map is in (message 70) and fades out.
bool          LdFrameIsFinishing(FrameId frame);

// Children of the screen frame.
enum : uint32_t {
    LD_FRAME_CHILD_BANNER = 0,
    LD_FRAME_CHILD_SERVER_IP = 1,
    LD_FRAME_CHILD_PROGRESS = 2,
    LD_FRAME_CHILD_MISSION = 3,
    LD_FRAME_CHILD_PROGRESS_TEXT = 4,
    LD_FRAME_CHILD_FILES_TEXT = 5,
    LD_FRAME_CHILD_BACKGROUND = 6,
    LD_FRAME_CHILD_ART = 8,
};

// Archive files: the banner and the pictures by mission type (types above
// 26 use type 0's).
constexpr uint32_t LD_FRAME_BANNER_FILE = 205453;
constexpr uint32_t LD_FRAME_PICTURE_TYPES = 27;
uint32_t LdFramePictureFile(uint32_t missionType);

// Texts: the address line, the progress states, the files left.
enum : uint32_t {
    LD_TEXT_ADDRESS = 8,
    LD_TEXT_IDLE = 680,
    LD_TEXT_KB = 681,
    LD_TEXT_MB = 682,
    LD_TEXT_STATE3 = 683,
    LD_TEXT_STATE4 = 684,
    LD_TEXT_STATE5 = 685,
    LD_TEXT_FILES_LEFT = 686,
};

// The downloader's figures one poll gives.
struct LdFrameProgress {
    uint32_t token, percent, state, bytes, rate;
    int32_t  filesLeft;  // -1: not known
};

// What the screen uses of the downloader and the clock; tests put their own.
struct LdFrameServices {
    void (*cancelPending)();
    void (*requestManifest)();
    void (*trackBegin)(uint32_t waitForFirst, uint32_t noBackground);
    void (*trackEnd)();
    void (*poll)(LdFrameProgress* out);
    uint32_t (*nowMs)();
};
// Null puts the real services back.
void LdFrameSetServices(const LdFrameServices* services);

// The progress line's text for one poll: text id and its numbers (count of
// them in *argc, at most 3); false for a state the downloader never reports
// (the line is left as it is).
bool LdFrameProgressText(const LdFrameProgress& p, uint32_t* textId, uint32_t args[3], uint32_t* argc);
