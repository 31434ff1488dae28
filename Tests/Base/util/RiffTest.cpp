/*
 * Checks the reader and writer of chunked files: which headers are accepted, how damaged chunk
 * lists are cut short, and what is written back after edits. Input and expected output are both
 * built with Bytes, so each comparison is byte for byte. A chunk is used between paired calls, get
 * with release and begin with end, and the last test shows that breaking the pairing is fatal.
 */
#include "Base/util/Riff.h"
#include "Base/rtl/Array.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Hand-built chunked files: header, then {id, size, data} little-endian.
struct Bytes {
    std::vector<uint8_t> v;
    // The header is five bytes: four fixed letters and the file type.
    explicit Bytes(uint8_t type) : v{'f', 'f', 'c', 'v', type} {}
    Bytes& U32(uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
        return *this;
    }
    Bytes& Chunk(uint32_t id, const std::string& data) {
        // The size counts the data alone, without the eight bytes of id and size before it.
        U32(id).U32(uint32_t(data.size()));
        v.insert(v.end(), data.begin(), data.end());
        return *this;
    }
};

std::string ChunkText(Handle h, uint32_t id) {
    uint32_t size;
    const void* p = RiffGetChunk(h, id, &size);
    if (!p) return "<none>";
    // The bytes are copied before the release, and every successful get is released here. A reader
    // left behind would make a later RiffBeginChunk on that chunk fatal.
    std::string s(static_cast<const char*>(p), size);
    RiffReleaseChunk(h, id);
    return s;
}

std::vector<uint8_t> Written(Handle h) {
    Array<uint8_t> out;
    RiffWrite(h, &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace

TEST(Riff, TypeCheck) {
    // Only a full five-byte header with the right letters and a type from 1 to 8 gives a type;
    // other input gives 0.
    struct Case { std::vector<uint8_t> bytes; uint32_t type; } cases[] = {
        {{'f', 'f', 'c', 'v'}, 0},
        {{'f', 'f', 'c', 'w', 2}, 0},
        {{'f', 'f', 'c', 'v', 9}, 0},
        {{'f', 'f', 'c', 'v', 0}, 0},
        {{'f', 'f', 'c', 'v', 8}, 8},
        {{'f', 'f', 'c', 'v', 2, 1, 2, 3}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(RiffGetType(uint32_t(c.bytes.size()), c.bytes.data()), c.type);
}

TEST(Riff, ParseDropsEmptyAndRepeatedChunksAndWritesBack) {
    Bytes in(5);
    in.Chunk(10, "first").Chunk(11, "").Chunk(12, "twelve").Chunk(10, "again");
    Handle h = RiffOpen(1, uint32_t(in.v.size()), in.v.data());
    EXPECT_EQ(ChunkText(h, 10), "again");  // the last occurrence wins
    EXPECT_EQ(ChunkText(h, 11), "<none>");
    EXPECT_EQ(ChunkText(h, 12), "twelve");
    EXPECT_EQ(ChunkText(h, 99), "<none>");

    Bytes want(5);
    want.Chunk(10, "again").Chunk(12, "twelve");  // first-seen order, minus empty and earlier copies
    EXPECT_EQ(Written(h), want.v);
    HandleClose(h);
}

TEST(Riff, TruncatedAndWrappingSizesStopTheParse) {
    // Chunks before the damage must stay readable. In the second row the data would start at
    // offset 23, and 23 + 0xFFFFFFFB wraps to 18, which looks as if it lay within the file. A
    // check on the plain sum would let it pass.
    struct Case { Bytes file; std::vector<uint32_t> present; } cases[] = {
        {Bytes(2).Chunk(1, "ok").U32(2).U32(100).U32(0), {1}},        // declares more than remains
        {Bytes(2).Chunk(1, "ok").U32(2).U32(0xFFFFFFFB), {1}},         // a size that would wrap the offset
        {Bytes(2).Chunk(1, "ok").U32(3), {1}},                         // half a chunk header
        {Bytes(2), {}},
    };
    for (auto& c : cases) {
        Handle h = RiffOpen(0, uint32_t(c.file.v.size()), c.file.v.data());
        for (uint32_t id : {1u, 2u, 3u}) {
            const bool want = std::find(c.present.begin(), c.present.end(), id) != c.present.end();
            EXPECT_EQ(ChunkText(h, id) != "<none>", want) << id;
        }
        HandleClose(h);
    }
}

TEST(Riff, ReplacingKeepsPositionAndAddingAppends) {
    Bytes in(7);
    in.Chunk(1, "one").Chunk(2, "two");
    Handle h = RiffOpen(3, uint32_t(in.v.size()), in.v.data());
    // Beginning an existing chunk hands out an empty buffer: the result is "ONE!" and not
    // "oneONE!".
    Array<uint8_t>* b = RiffBeginChunk(h, 1);
    for (char ch : std::string("ONE!")) ArrayAdd(b, uint8_t(ch));
    RiffEndChunk(h, 1);
    // Id 3 is not in the file yet, so the chunk is added after the existing ones.
    b = RiffBeginChunk(h, 3);
    for (char ch : std::string("three")) ArrayAdd(b, uint8_t(ch));
    RiffEndChunk(h, 3);
    RiffBeginChunk(h, 2);  // ended empty: treated as absent
    RiffEndChunk(h, 2);
    Bytes want(7);
    want.Chunk(1, "ONE!").Chunk(3, "three");
    EXPECT_EQ(Written(h), want.v);
    HandleClose(h);

    // A created file starts with no chunks, so the output is the header and the one chunk added
    // here.
    Handle created = RiffCreate(4);
    b = RiffBeginChunk(created, 0x20);
    ArrayAdd(b, uint8_t('x'));
    RiffEndChunk(created, 0x20);
    Bytes made(4);
    made.Chunk(0x20, "x");
    EXPECT_EQ(Written(created), made.v);
    HandleClose(created);
}

TEST(RiffDeathTest, ProtocolMisuseIsFatal) {
    Bytes in(2);
    in.Chunk(1, "one");
    Handle ro = RiffOpen(0, uint32_t(in.v.size()), in.v.data());
    EXPECT_EXIT(RiffBeginChunk(ro, 1), ::testing::ExitedWithCode(1), "Assertion: f->mode & \\(RIFF_MODE_WRITE \\| RIFF_MODE_ADD_ONLY\\)");  // read-only object
    Handle rw = RiffOpen(2, uint32_t(in.v.size()), in.v.data());
    uint32_t size;
    // The chunk is deliberately not released yet: the open reader is what makes the next call
    // fatal.
    RiffGetChunk(rw, 1, &size);
    EXPECT_EXIT(RiffBeginChunk(rw, 1), ::testing::ExitedWithCode(1), "Assertion: !\\(c->flags & 1\\) && c->readers == 0");  // has a reader
    EXPECT_EXIT(RiffEndChunk(rw, 5), ::testing::ExitedWithCode(1), "Assertion: c && \\(c->flags & 1\\)");    // not open
    // The type 1 is valid, so the wrong fourth letter alone causes the failure.
    const uint8_t bad[5] = {'f', 'f', 'c', 'x', 1};
    EXPECT_EXIT(RiffOpen(0, 5, bad), ::testing::ExitedWithCode(1), "Assertion: size >= kHeaderSize && std::memcmp\\(f->data, kMagic, 4\\) == 0 && f->data\\[4\\] <= 8");
    // The death tests ran in child processes, so this process still holds its reader and gives it
    // back before closing.
    RiffReleaseChunk(rw, 1);
    HandleClose(ro);
    HandleClose(rw);
}
