/*
 * Checks how tagged records are read, skipped and written in a byte buffer. Stages 0 and 2 put an
 * id byte and a four-byte size before the data, while stage 1 keeps the id byte alone. Readers
 * move a caller's cursor towards a fixed end and report failure by returning false; misuse of the
 * interface ends the process instead. Writing takes three steps in order: the header, the data,
 * then the call that fills in the size.
 */
#include "Engine/Services/MsChunk.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"

namespace {

// The size goes low byte first: Header(3, 0x102) gives 3, 2, 1, 0, 0.
std::vector<uint8_t> Header(uint8_t id, uint32_t size) {
    return {id, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
}

}  // namespace

// Reads over payloads that end at, before or after a record's bounds. The
// cursor offset after the call shows whether the header was consumed.
TEST(MsChunk, ReadChecksBoundsAndConsumesTheHeaderFirst) {
    struct Case {
        const char* what;
        uint32_t stage;
        std::vector<uint8_t> payload;
        uint32_t expectedId;
        bool ok;
        // 5 means a full header was consumed, 1 a stripped one, and 0 that too few bytes were left
        // and the cursor stayed put. A failed read can thus still move the cursor.
        uint32_t cursorAfter;
        uint32_t size;
    } cases[] = {
        {"empty record ending the payload", 0, Header(7, 0), 7, true, 5, 0},
        {"header one byte short", 0, {7, 0, 0, 0}, 7, false, 0, 0},
        {"data ending exactly at the end", 2, [] { auto h = Header(3, 2); h.push_back(1); h.push_back(2); return h; }(), 3, true, 5, 2},
        {"size one byte past the end", 2, [] { auto h = Header(3, 3); h.push_back(1); h.push_back(2); return h; }(), 3, false, 5, 3},
        {"wrong id still consumes the header", 2, Header(4, 0), 3, false, 5, 0},
        {"huge size does not wrap", 2, Header(1, 0xFFFFFFFF), 1, false, 5, 0xFFFFFFFF},
        {"stripped header is one byte", 1, {9, 0xAA}, 9, true, 1, 0},
        {"stripped wrong id consumes its byte", 1, {9}, 8, false, 1, 0},
        {"stripped empty payload", 1, {}, 9, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.payload;
        bytes.push_back(0xEE);  // a guard byte that lies past `end`
        // Taken only after the guard byte is added, since push_back may move the buffer.
        const uint8_t* begin = bytes.data();
        const uint8_t* end = begin + c.payload.size();
        const uint8_t* cur = begin;
        uint32_t size = 0x12345678;
        // Stage 1 stores no size, and asking for one there is fatal, so null is passed.
        bool ok = MsChunkRead(c.stage, &cur, end, c.expectedId, c.stage == 1 ? nullptr : &size);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(uint32_t(cur - begin), c.cursorAfter);
        // The size is reported even when the record is refused for running past the end: a
        // declared 3 with two bytes left returns false and still gives 3. The cursor test comes
        // first, so an empty payload is not indexed.
        if (c.stage != 1 && c.cursorAfter == 5 && c.expectedId == c.payload[0]) {
            EXPECT_EQ(size, c.size);
        }

        // ReadNext takes any id and applies the same bounds.
        cur = begin;
        uint32_t id = 0;
        ok = MsChunkReadNext(c.stage, &cur, end, &id, nullptr);
        EXPECT_EQ(uint32_t(cur - begin), c.cursorAfter);
        if (c.cursorAfter) {
            EXPECT_EQ(id, c.payload[0]);
        }
    }
}

TEST(MsChunk, SkipStepsOverWholeRecordsAndStopsAtTheEnd) {
    std::vector<uint8_t> bytes = Header(1, 2);
    bytes.insert(bytes.end(), {0xA, 0xB});
    auto second = Header(2, 0);
    bytes.insert(bytes.end(), second.begin(), second.end());
    auto third = Header(3, 10);  // runs past the end
    bytes.insert(bytes.end(), third.begin(), third.end());
    bytes.push_back(0xC);
    const uint8_t* end = bytes.data() + bytes.size();
    const uint8_t* cur = bytes.data();
    // Five header bytes and two of data bring the cursor to 7; the empty second record adds five
    // more, to 12.
    ASSERT_TRUE(MsChunkSkip(2, &cur, end));
    EXPECT_EQ(cur - bytes.data(), 7);
    ASSERT_TRUE(MsChunkSkip(0, &cur, end));
    EXPECT_EQ(cur - bytes.data(), 12);
    // The third record declares 10 bytes but has one. The skip fails and leaves the cursor at the
    // end, so a loop over records cannot meet it again.
    EXPECT_FALSE(MsChunkSkip(2, &cur, end));
    EXPECT_EQ(cur, end);
    // Nothing left: fails without moving.
    EXPECT_FALSE(MsChunkSkip(2, &cur, end));
    EXPECT_EQ(cur, end);
}

// What a writer appends reads back through the readers, in both header forms.
TEST(MsChunk, WrittenRecordsReadBack) {
    for (uint32_t stage : {0u, 1u, 2u}) {
        SCOPED_TRACE(stage);
        Array<uint8_t> out;
        *ArrayAppend(&out, 1) = 0x55;  // bytes before the record
        uint32_t pos = 0;
        MsChunkWrite(stage, 200, 0, stage == 1 ? nullptr : &pos, &out);
        EXPECT_EQ(out.count, stage == 1 ? 2u : 6u);
        const uint8_t data[] = {1, 2, 3};
        std::memcpy(ArrayAppend(&out, 3), data, 3);
        if (stage != 1) {
            // The prefix byte is at 0 and the id at 1, so the size field starts at 2.
            EXPECT_EQ(pos, 2u);
            // Must come after the data, because the size is worked out from the array's length: 9
            // bytes less the 6 up to the end of the header leaves 3.
            MsChunkEnd(stage, pos, &out);
        }
        // Read from the array only now, as each append may move its storage.
        const uint8_t* cur = out.data + 1;
        uint32_t size = 0;
        ASSERT_TRUE(MsChunkRead(stage, &cur, out.data + out.count, 200, stage == 1 ? nullptr : &size));
        if (stage != 1) {
            EXPECT_EQ(size, 3u);
        }
        EXPECT_EQ(std::vector<uint8_t>(cur, static_cast<const uint8_t*>(out.data + out.count)), std::vector<uint8_t>(data, data + 3));
    }
    // The size value given to the writer is stored as it is.
    Array<uint8_t> out;
    // With a null position there is no field to fill in later, so the size must be known up front.
    MsChunkWrite(2, 1, 0xA1B2C3D4, nullptr, &out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), Header(1, 0xA1B2C3D4));
}

// An id must fit in one byte, and whatever needs a size field is refused in stage 1. Each call
// dies in a child process, so the shared locals stay unchanged between checks.
TEST(MsChunkDeathTest, MisuseIsFatal) {
    Array<uint8_t> out;
    uint8_t bytes[8] = {};
    const uint8_t* cur = bytes;
    uint32_t size;
    EXPECT_DEATH(MsChunkWrite(2, 256, 0, nullptr, &out), "MsChunk");
    EXPECT_DEATH(MsChunkRead(1, &cur, bytes + 8, 1, &size), "MsChunk");
    EXPECT_DEATH(MsChunkSkip(1, &cur, bytes + 8), "MsChunk");
    EXPECT_DEATH(MsChunkEnd(1, 0, &out), "MsChunk");
}
