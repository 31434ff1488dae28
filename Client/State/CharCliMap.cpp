// The explored map: its band stream decoder, the marks the server adds
// around the player, and messages 138 to 140.
#include "Client/State/CharCliMap.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/ChCliMsg.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Keeps a one-bit-per-cell bitmap, filled either by a whole run-length coded stream or by small
// marks. Message 139 announces a stream and sizes its buffer, message 138 appends chunks in
// arrival order, and the last byte makes Finish pass the buffer to the decoder. The announced size
// waits in newWidth and newHeight, so the old bitmap stays readable until the decoder replaces it.
// Message 140 sets a 3 x 3 block directly in the current bitmap and broadcasts the change.
CharCliExploredMap& Map() { return *CharCliGet()->explored; }

// Sets the half-open bit range [from, to), one word per turn. For 30 to 70 it sets the top 2 bits
// of word 0, all of word 1 and the low 6 bits of word 2. There is no bounds check, so callers must
// keep `to` within the bitmap.
void SetRange(std::vector<uint32_t>& bits, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to;) {
        uint64_t w = i / 32;
        uint32_t b = (uint32_t)(i % 32);
        uint32_t n = (uint32_t)std::min<uint64_t>(32 - b, to - i);
        // Shifting a 32-bit value by 32 is undefined, so a full word takes its own case.
        uint32_t mask = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1) << b;
        bits[w] |= mask;
        i += n;
    }
}

// A half-open span of 1 bits counted from the start of its band, not of the map.
struct Run {
    uint64_t from, to;
};

}  // namespace

bool CharCliExploredMapDecode(const uint8_t* stream, uint32_t size, uint32_t width, uint32_t height) {
    if (width % 32 != 0 || width > CHARCLI_MAP_MAX_WIDTH || height > CHARCLI_MAP_MAX_HEIGHT) {
        LogMsgA(LOG_LEVEL_ERROR,
                "Explored map %u x %u refused: the width must be a multiple of 32 and the size within %u x %u", width,
                height, CHARCLI_MAP_MAX_WIDTH, CHARCLI_MAP_MAX_HEIGHT);
        return false;
    }
    CharCliExploredMap& m = Map();
    m.width = width;
    m.height = height;
    // The width is a multiple of 32, so this division is exact. Zeroing every word makes bands
    // that the stream leaves out read as unexplored.
    m.bits.assign((size_t)width * height / 32, 0);
    if (size < 2) return true;
    const uint64_t bandBits = (uint64_t)width * 16;
    std::vector<Run> ones;
    uint32_t pos = 0;
    for (uint32_t band = 0; band < height / 16; ++band) {
        // Each band starts with its byte length, low byte first: 05 01 means 261.
        uint32_t length = pos + 2 <= size ? (uint32_t)stream[pos] | (uint32_t)stream[pos + 1] << 8 : 0;
        uint32_t at = std::min(pos + 2, size);
        // A length that runs past the stream is cut to what is there, so the loop below can't read
        // beyond it.
        uint32_t end = (uint32_t)std::min<uint64_t>((uint64_t)at + length, size);
        // Runs alternate 0 and 1 bits from the band's start; only words the
        // runs complete are stored, and nothing past the band's end.
        uint64_t cursor = 0;
        bool value = false, first = true;
        ones.clear();
        while (at < end) {
            uint64_t run = 0;
            uint8_t byte;
            do {
                // A byte of 255 means that the run goes on: 255, 45 is 300, and exactly 255 needs
                // 255, 0.
                byte = stream[at++];
                run += byte;
            } while (byte == 255 && at < end);
            // Later runs are stored as length minus one, since they can't be empty. The first can
            // be 0, which lets a band begin with a 1 bit.
            if (!first) run += 1;
            first = false;
            uint64_t to = std::min(cursor + run, bandBits);
            if (value && to > cursor) ones.push_back({cursor, to});
            cursor = to;
            value = !value;
        }
        // Bytes 10, 19, 1 give 10 zeros, 20 ones and 2 zeros, so the cursor is 32 and one word is
        // stored. Without the last byte it stops at 30 and nothing is.
        const uint64_t stored = cursor / 32 * 32, base = bandBits * band;
        for (const Run& r : ones)
            if (r.from < stored) SetRange(m.bits, base + r.from, base + std::min(r.to, stored));
        pos = end;
        if (size - end < 2) break;
    }
    return true;
}

void CharCliExploredMapMark(uint32_t row, uint32_t column, uint32_t count) {
    CharCliExploredMap& m = Map();
    // The 64-bit sum keeps a huge column from wrapping round to a small value that passes.
    ASSERT(count != 0 && row < m.height && (uint64_t)column + count <= m.width);
    uint64_t from = (uint64_t)row * m.width + column;
    SetRange(m.bits, from, from + count);
}

int CharCliExploredMapGet(uint32_t x, uint32_t y) {
    CharCliExploredMap& m = Map();
    if (x >= m.width || y >= m.height) return 0;
    uint64_t i = (uint64_t)y * m.width + x;
    return (int)(m.bits[i / 32] >> (i % 32) & 1);
}

namespace {

void Finish(CharCliExploredMap& m) {
    std::vector<uint8_t> stream;
    stream.swap(m.stream);
    // The size is read before the fields are reset, because the decoder still needs it.
    uint32_t size = m.expected;
    m.receiving = false;
    m.expected = m.received = 0;
    CharCliExploredMapDecode(stream.data(), size, m.newWidth, m.newHeight);
}

Why Msg139(Rd& r) {
    int32_t w = r.I(), h = r.I(), s = r.I();
    CharCliExploredMap& m = Map();
    if (w < 0 || h < 0 || s < 0 || w % 32 != 0 || (uint32_t)w > CHARCLI_MAP_MAX_WIDTH ||
        (uint32_t)h > CHARCLI_MAP_MAX_HEIGHT || (uint32_t)s > CHARCLI_MAP_MAX_STREAM) {
        LogMsgA(LOG_LEVEL_ERROR, "Explored map transfer refused: width %d, height %d, size %d out of range", w, h, s);
        // A transfer in progress ends: its chunks would be taken for this one's.
        m.stream.clear();
        m.stream.shrink_to_fit();
        m.receiving = false;
        m.expected = m.received = 0;
        return nullptr;
    }
    m.newWidth = (uint32_t)w;
    m.newHeight = (uint32_t)h;
    m.expected = (uint32_t)s;
    m.received = 0;
    m.stream.assign((size_t)s, 0);
    m.receiving = true;
    // No chunk would ever complete an empty stream, so it finishes here and leaves a blank map of
    // the new size.
    if (s == 0) Finish(m);
    return nullptr;
}

Why Msg138(Rd& r) {
    std::vector<uint32_t> words = r.L(64);
    CharCliExploredMap& m = Map();
    if (!m.receiving || m.received >= m.expected) return "explored map data without a transfer in progress";
    // Chunks come in whole words but the stream may end inside one: with 10 bytes expected, 3
    // words supply 12 and the last 2 are dropped.
    uint32_t n = std::min<uint32_t>((uint32_t)words.size() * 4, m.expected - m.received);
    if (n) std::memcpy(m.stream.data() + m.received, words.data(), n);  // an empty list has no data
    m.received += n;
    if (m.received == m.expected) Finish(m);
    return nullptr;
}

Why Msg140(Rd& r) {
    int32_t x = r.I(), y = r.I();
    CharCliExploredMap& m = Map();
    // With no map the mark is ignored without an error. This also keeps width - 1 and height - 1
    // below from wrapping.
    if (m.bits.empty()) return nullptr;
    if (x < 0 || y < 0 || (uint32_t)x >= m.width || (uint32_t)y >= m.height) return "mark outside the explored map";
    // The block is clipped at the edges: x = 0 in a map 64 wide gives columns 0 to 1.
    uint32_t c0 = (uint32_t)std::max(x - 1, 0), c1 = std::min((uint32_t)x + 1, m.width - 1);
    uint32_t r0 = (uint32_t)std::max(y - 1, 0), r1 = std::min((uint32_t)y + 1, m.height - 1);
    for (uint32_t row = r0; row <= r1; ++row) CharCliExploredMapMark(row, c0, c1 - c0 + 1);
    Broadcast(0x8d, (uintptr_t)0);
    return nullptr;
}

const uint32_t k138[] = {138, CHCLI_LIST(64)};
const uint32_t k139[] = {139, I32, I32, I32};
const uint32_t k140[] = {140, I32, I32};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(138, Msg138), CHCLI_ENTRY(139, Msg139), CHCLI_ENTRY(140, Msg140)};

}  // namespace

void CharCliMapMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
