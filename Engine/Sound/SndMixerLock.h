// What both devices over the mixer share: the check of a sound format the
// mixer plays, the mixer configuration from the sound settings, and the
// write access to a voice's data as one or two parts (the second when the
// range wraps), kept in a scratch block of the device sound until unlock.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"

inline bool SndMixerFormatOk(const SndWaveFormat* f) {
    return f && f->formatTag == 1 && f->bitsPerSample == 16 && (f->channels == 1 || f->channels == 2) &&
           f->samplesPerSec > 0 && f->samplesPerSec <= 192000;
}

inline PlatAudioConfig SndMixerConfig() {
    PlatAudioConfig c{};
    c.sink = PlatAudioSink(SndGetMixerSink());
    c.wavPath = SndGetMixerWavPath();
    c.rate = 44100;
    return c;
}

// Renders the mixer's output (WAV and silence sinks) up to the sound
// system's frame time, so that what is written follows the frame clock: at
// most one second per update.
struct SndMixerClock {
    uint32_t last = 0;
    uint64_t carry = 0;  // frame-milliseconds not yet a whole frame

    void Start(uint32_t now) {
        last = now;
        carry = 0;
    }
    void Render(uint32_t now) {
        const uint64_t rate = PlatAudioGetRate();
        uint64_t due = uint64_t(now - last) * rate + carry;
        last = now;
        uint64_t frames = due / 1000;
        carry = due % 1000;
        if (frames > rate) {
            frames = rate;
            carry = 0;
        }
        if (frames) PlatAudioRender(uint32_t(frames));
    }
};

struct SndMixerLock {
    bool                 open = false;
    uint32_t             offset = 0;
    uint32_t             bytes1 = 0, bytes2 = 0;
    std::vector<uint8_t> part1, part2;

    // Opens the lock over `bytes` bytes at `offset` of a buffer of `size`.
    bool Lock(uint32_t size, uint32_t at, uint32_t bytes, void** p1, uint32_t* b1, void** p2, uint32_t* b2) {
        if (open || !size || bytes > size) return false;
        at %= size;
        offset = at;
        bytes1 = std::min(bytes, size - at);
        bytes2 = bytes - bytes1;
        part1.assign(bytes1, 0);
        part2.assign(bytes2, 0);
        *p1 = part1.data();
        *b1 = bytes1;
        if (p2) *p2 = bytes2 ? part2.data() : nullptr;
        if (b2) *b2 = bytes2;
        if (!p2 && bytes2) return false;
        open = true;
        return true;
    }

    // Writes what was locked into the voice and closes the lock.
    bool Unlock(PlatAudioVoice* voice, const void* p1) {
        if (!open || p1 != part1.data()) return false;
        PlatAudioVoiceWrite(voice, offset, part1.data(), bytes1);
        if (bytes2) PlatAudioVoiceWrite(voice, 0, part2.data(), bytes2);
        open = false;
        return true;
    }
};
