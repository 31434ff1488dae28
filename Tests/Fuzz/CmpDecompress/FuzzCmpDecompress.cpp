// Fuzz target of the decompressor. Input layout:
//   bytes 0-2: the uncompressed size (little-endian, at most 256 KiB is used);
//   byte 3:    reference size in units of 64 bytes (0 = no reference);
//   the rest:  the stream; the reference is the last bytes of the input
//              (they also stay part of the stream, whose reader stops once
//              the output is full).
// Seeds are written by Test_Base_compress --gtest_also_run_disabled_tests
// --gtest_filter=CmpFuzzSeeds.* with VY_WRITE_SEEDS=<folder>; the "found-"
// inputs are what `Tools/run-fuzz CmpDecompress 300` grew from them, reduced
// with libFuzzer's -merge=1 and kept below 2 KiB.
// Whatever the bytes, CmpDecompress must return 0 or 1 without touching
// memory outside its buffers. Small inputs also go through a compression
// round trip, which must give the bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/compress/CmpIo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t outSize = (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16) & 0x3FFFF;
    uint32_t refSize = uint32_t(data[3]) * 64;
    const uint8_t* stream = data + 4;
    uint32_t streamSize = uint32_t(size - 4);
    if (refSize > streamSize) refSize = streamSize;

    // Exact-size heap buffers, so that the sanitizer sees any overrun.
    std::vector<uint8_t> out(outSize);
    const uint8_t* ref = refSize ? data + size - refSize : nullptr;
    int ok = CmpDecompress(out.data(), outSize, stream, streamSize, ref, refSize);
    if (ok != 0 && ok != 1) std::abort();

    if (streamSize <= 4096) {
        std::vector<uint8_t> packed(streamSize), back(streamSize);
        uint32_t packedSize = 0;
        CmpCompress(packed.data(), &packedSize, stream, streamSize, ref, refSize, 0);
        if (packedSize > streamSize) std::abort();
        if (!CmpDecompress(back.data(), streamSize, packed.data(), packedSize, ref, refSize))
            std::abort();
        if (streamSize && std::memcmp(back.data(), stream, streamSize) != 0) std::abort();
    }
    return 0;
}
