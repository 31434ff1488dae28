// Download progress for a display: a smooth fraction (0..4096) that never
// runs backwards, a transfer rate, a phase, the files still to come and a
// change signature. While a tracking runs the archive commits relaxed, and
// the relaxed mode is applied again every 5 seconds.
#pragma once
#include <cstdint>

struct FcProgress;

enum : uint32_t {
    DN_TRACK_WAITING       = 1,  // the display stays put until the first counting request
    DN_TRACK_NO_BACKGROUND = 2,  // background requests are refused
};

void     DnTrackBegin(uint32_t waitForFirst, uint32_t noBackground);
void     DnTrackEnd();
void     DnTrackClearWaiting();
uint32_t DnIsForegroundTracking();
uint32_t DnTrackMode();
uint32_t DnTrackBytes(uint32_t state, const FcProgress& progress);
void     DnTrackGet(uint32_t state, const FcProgress& progress, uint32_t* outSignature, uint32_t* outPercent,
                    uint32_t* outFraction, uint32_t* outPhase, uint32_t* outBytes, uint32_t* outRate,
                    int32_t* outRemaining);
