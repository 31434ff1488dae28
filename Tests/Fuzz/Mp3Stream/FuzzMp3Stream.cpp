// Fuzz target of the MPEG audio decoder through Mp3Open and Mp3Read. The
// input is a whole stream, decoded from an exact-size heap copy into an
// exact-size output buffer (so the sanitizer sees any access past either),
// every few frames first offered one byte too little room. Each frame that
// gives PCM gives exactly one frame of the locked format, a refused frame
// consumes nothing, and the loop ends.
// Seeds in corpus/ come from Tools/Data/mk-mp3-corpus: short lame streams of
// each version, channel mode and rate family, with CRC, free format, VBR,
// no reservoir, a channel-mode switch, a rate switch, a cut inside the
// reservoir, garbage before the first header, truncation, and side
// information with single fields set to their largest values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "Mp3Stream: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int init = Mp3Init();
    (void)init;
    if (size > (1u << 22)) return 0;
    std::vector<uint8_t>      copy(data, data + size);
    std::unique_ptr<Mp3State> st(new Mp3State);
    SndWaveFormat             fmt;
    if (!Mp3Open(st.get(), copy.data(), (uint32_t)copy.size(), &fmt)) return 0;
    Check(fmt.channels == 1 || fmt.channels == 2, "channels");
    Check(fmt.blockAlign == fmt.channels * 2, "block align");
    const uint32_t frameBytes = Mp3GetFrameBytes(fmt.samplesPerSec, fmt.channels, 2);
    std::vector<uint8_t> out(frameBytes);
    size_t               calls = 0;
    for (;;) {
        Check(++calls <= 2 * size + 4, "the frame loop does not end");
        const bool tight = calls % 5 == 0;
        uint8_t*   p = out.data();
        uint32_t   room = tight ? frameBytes - 1 : frameBytes;
        const int  r = Mp3Read(st.get(), &p, &room);
        if (r == MP3_READ_END) break;
        if (r == MP3_READ_NO_ROOM) {
            Check(tight && p == out.data() && room == frameBytes - 1, "no room with room, or something consumed");
            p = out.data();
            room = frameBytes;
            const int again = Mp3Read(st.get(), &p, &room);
            Check(again != MP3_READ_NO_ROOM, "no room twice");
            if (again == MP3_READ_END) break;
            continue;
        }
        if (r == MP3_READ_SKIPPED) {
            Check(p == out.data() && room == (tight ? frameBytes - 1 : frameBytes), "a skipped frame wrote");
            continue;
        }
        Check(r == MP3_READ_PCM, "unknown result");
        Check(p == out.data() + frameBytes && room == (tight ? frameBytes - 1 : frameBytes) - frameBytes, "frame size");
    }
    return 0;
}
