// Fuzz target of the terrain codecs on their own, without the chunk around
// them. The first byte chooses the codec:
//   even  the height stream; the next byte gives the grid (bit 0: two tiles
//         across, bit 1: two tiles down), the rest is the stream
//   odd   the shadow run-length form; then u16 width - 1 (up to 2048 bits),
//         u16 rows - 1 (up to 512), one byte of extra stride (0..3), the rest
//         is the coded form
// Inputs lie in exact-size heap buffers so that a read past them is seen.
// Besides not crashing, each codec keeps its contract:
//   - the height decode grows the output by the whole grid, leaves the cursor
//     where it was on failure and inside the input on success;
//   - the shadow decode never writes the bytes between rows, and a bitmap it
//     decodes codes back to a form that decodes to the same bitmap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnCodecShadow.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Height(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const TrnCodecHeightSize grid{32u * (1 + (data[0] & 1)), 32u * (1 + ((data[0] >> 1) & 1))};
    const std::vector<uint8_t> stream(data + 1, data + size);
    const uint8_t* begin = stream.data();
    const uint8_t* end = begin + stream.size();
    const uint8_t* cursor = begin;
    Array<uint8_t> out;
    const uint32_t ok = TrnCodecHeightDecode(grid, &cursor, end, &out);
    Check(out.count == grid.width * grid.height * 4);
    if (ok) Check(cursor > begin && cursor <= end);
    else Check(cursor == begin);
}

constexpr uint8_t kGap = 0xA5;

void Shadow(const uint8_t* data, size_t size) {
    if (size < 5) return;
    uint16_t w, r;
    std::memcpy(&w, data, 2);
    std::memcpy(&r, data + 2, 2);
    const uint32_t width = 1 + w % 2048, rows = 1 + r % 512, used = (width + 7) / 8, stride = used + (data[4] & 3);
    const std::vector<uint8_t> coded(data + 5, data + size);
    std::vector<uint8_t> bitmap(size_t(rows) * stride, kGap);
    const uint32_t ok = TrnCodecShadowDecode(coded.data(), uint32_t(coded.size()), bitmap.data(), width, stride, rows);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t k = used; k < stride; ++k) Check(bitmap[size_t(y) * stride + k] == kGap);
    if (!ok) return;
    // Every run byte codes at least one bit but for the flips, so a bitmap's
    // coding is at most a row's width plus one per row.
    std::vector<uint8_t> again(size_t(rows) * (width + 1));
    uint32_t written = 0;
    TrnCodecShadowEncode(bitmap.data(), width, stride, rows, again.data(), uint32_t(again.size()), &written);
    Check(written <= again.size());
    std::vector<uint8_t> back(bitmap.size(), kGap);
    Check(TrnCodecShadowDecode(again.data(), written, back.data(), width, stride, rows) == 1);
    Check(back == bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    if (input[0] % 2 == 0) Height(input + 1, length - 1);
    else Shadow(input + 1, length - 1);
    return 0;
}
