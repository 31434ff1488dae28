// The DirectSound device over the mixer of Platform/Audio. Buffers are
// mixer voices; the primary buffer's 3D listener is the mixer's listener.
// "Hardware" buffers and channels answer from the mixer's own limits, and
// no environment (EAX) level is offered.
#pragma once
#include <cstdint>

// The buffer description every buffer is made with: 36 bytes, or 20 after
// a creation that failed with 36 (no 3D algorithm then).
struct DsBufferDesc {
    uint32_t size;
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t reserved;
    uint32_t formatIndex;     // the format travels beside the record here
    uint8_t  algorithm[16];
};
static_assert(sizeof(DsBufferDesc) == 36);

// Buffer flags.
enum : uint32_t {
    DSBCAPS_PRIMARYBUFFER     = 0x1,
    DSBCAPS_LOCHARDWARE       = 0x4,
    DSBCAPS_LOCSOFTWARE       = 0x8,
    DSBCAPS_CTRL3D            = 0x10,
    DSBCAPS_CTRLFREQUENCY     = 0x20,
    DSBCAPS_CTRLPAN           = 0x40,
    DSBCAPS_CTRLVOLUME        = 0x80,
    DSBCAPS_CTRLPOSITIONNOTIFY = 0x100,
    DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
    DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000,
    DSBCAPS_GLOBALFOCUS       = 0x8000,
};

uint32_t SndDsGetDescriptionSize();
uint32_t SndDsGetHardwareBufferLimit();
// Tests: the next `count` buffer creations fail as the 36-byte description
// is refused by an old driver.
void     SndDsFailNextCreations(uint32_t count);
