// Record writer, record parser and the record file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Base/rtl/Path.h"
#include "Shell/EvtRec.h"

namespace {

// The chunks form a ring whose head sits in the writer itself, so the walk ends when it is back at
// that address, not at null. An empty writer gives an empty vector.
std::vector<uint8_t> Flatten(EvtRecWriter* w) {
    std::vector<uint8_t> out;
    for (EvtLink* l = w->chunks.next; l != &w->chunks; l = l->next) {
        // This repeats the writer's chunk layout by hand. The link must stay the first member,
        // because the cast below takes the link's address as the chunk's, and any change to the
        // writer's layout has to be made here too.
        struct Chunk { EvtLink link; uint32_t used, capacity; uint8_t data[]; };
        auto* c = reinterpret_cast<Chunk*>(l);
        out.insert(out.end(), c->data, c->data + c->used);
    }
    return out;
}

// The process id keeps test runs that share a directory from using the same file. An unset or
// empty TMPDIR falls back to /tmp.
std::string TempPath(const char* name) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + std::to_string(getpid());
}

// Turns each byte into one UTF-16 unit without decoding, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A file that cannot be opened and an empty file both give an empty vector, so callers must check
// the size before they index into it.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    int ch;
    while ((ch = fgetc(f)) != EOF) out.push_back((uint8_t)ch);
    fclose(f);
    return out;
}

TEST(EvtRec, RecordsAreTypeByteOptionalSizeAndPayload) {
    EvtRecWriter w;
    EvtRecInit(&w);
    uint32_t ms = 0x01020304;
    uint8_t app[14] = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xEE, 0xFF};
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_TIME, 4, &ms, 1));
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_APP_MSG, 14, app, 0));
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_QUIT, 0, nullptr, 1));
    // The top bit of the type byte carries the input flag: EVT_TIME is 1, so 0x81 with input set,
    // and EVT_QUIT is 6, so 0x86. Type 35 was written with input 0 and stays plain. It is followed
    // by its size as two bytes, low byte first (14, 0), while the other two have a size fixed by
    // their type and store none.
    std::vector<uint8_t> expect = {0x81, 4, 3, 2, 1, 35, 14, 0};
    expect.insert(expect.end(), app, app + 14);
    expect.push_back(0x86);
    EXPECT_EQ(expect, Flatten(&w));
    EXPECT_EQ(expect.size(), w.total);

    // The parser reads them back and stops at the end.
    const uint8_t* cur = expect.data();
    const uint8_t* end = cur + expect.size();
    uint32_t type, size, input;
    const void* p = EvtRecParse(&cur, end, &type, &size, &input);
    ASSERT_TRUE(p);
    EXPECT_EQ(EVT_TIME, type);
    EXPECT_EQ(1u, input);
    uint32_t got;
    memcpy(&got, p, 4);  // record payloads are not aligned
    EXPECT_EQ(0x01020304u, got);
    p = EvtRecParse(&cur, end, &type, &size, &input);
    ASSERT_TRUE(p);
    EXPECT_EQ(14u, size);
    // A record without payload must still return a non-null pointer, since null is how the parser
    // reports the end or a bad record.
    ASSERT_TRUE(EvtRecParse(&cur, end, &type, &size, &input));
    EXPECT_EQ(EVT_QUIT, type);
    EXPECT_FALSE(EvtRecParse(&cur, end, &type, &size, &input));
    EvtRecClose(&w);
    EXPECT_EQ(0u, w.total);
}

TEST(EvtRec, ParseRefusesCutAndInvalidRecordsWithoutMovingTheCursor) {
    // Each case is a single record that must be refused. In {35, 5, 0, 1, 2}, for example, the
    // size field says 5 but only two payload bytes follow.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* what;
    } cases[] = {
        {{25, 1, 2, 3}, "fixed payload cut short"},
        {{35}, "size field missing"},
        {{35, 5}, "size field cut"},
        {{35, 5, 0, 1, 2}, "variable payload cut"},
        {{42, 0, 0, 0, 0}, "type 42"},
        {{0x7F}, "type 127"},
    };
    for (const Case& c : cases) {
        const uint8_t* cur = c.bytes.data();
        uint32_t type, size, input;
        EXPECT_FALSE(EvtRecParse(&cur, cur + c.bytes.size(), &type, &size, &input)) << c.what;
        EXPECT_EQ(c.bytes.data(), cur) << c.what;
    }
}

TEST(EvtRec, HeaderCheck) {
    uint32_t good[3] = {EVT_REC_MAGIC, 36859, 0};
    // The buffer is 12 bytes but the header takes 8, so the cursor must stop at the third word,
    // where the records would begin.
    const uint8_t* cur = reinterpret_cast<const uint8_t*>(good);
    uint32_t build = 1;
    EXPECT_EQ(1u, EvtRecCheckHeader(&cur, cur + 12, &build));
    EXPECT_EQ(36859u, build);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(good) + 8, cur);
    EXPECT_EQ(0, memcmp(good, "rtve", 4));  // the magic reads "rtve" in the file

    uint32_t bad[2] = {0x12345678, 36859};
    cur = reinterpret_cast<const uint8_t*>(bad);
    // The build still holds 36859 from the good header, so reading 0 afterwards proves that a
    // failed check clears it.
    EXPECT_EQ(0u, EvtRecCheckHeader(&cur, cur + 8, &build));
    EXPECT_EQ(0u, build);
    cur = reinterpret_cast<const uint8_t*>(good);
    // Seven bytes are one short of a header, so even the right magic is refused.
    EXPECT_EQ(0u, EvtRecCheckHeader(&cur, cur + 7, &build));
    EXPECT_EQ(0u, build);
}

TEST(EvtRec, SizeLimitRefusesTheRecordThatWouldPassIt) {
    EvtRecWriter w;
    EvtRecInit(&w);
    w.limit = 11;
    uint32_t v = 0;
    EXPECT_EQ(1u, EvtRecWrite(&w, EVT_TIME, 4, &v, 0));  // 5
    EXPECT_EQ(1u, EvtRecWrite(&w, EVT_TIME, 4, &v, 0));  // 10
    EXPECT_EQ(1u, EvtRecWrite(&w, EVT_QUIT, 0, nullptr, 0));  // 11, exactly the limit
    EXPECT_EQ(0u, EvtRecWrite(&w, EVT_QUIT, 0, nullptr, 0));
    // The refused record adds nothing to the total.
    EXPECT_EQ(11u, w.total);
    EvtRecClose(&w);
}

TEST(EvtRec, LongRecordsGetTheirOwnChunk) {
    EvtRecWriter w;
    EvtRecInit(&w);
    // 20000 bytes still fit the two-byte size field.
    std::vector<uint8_t> big(20000, 3);
    uint32_t v = 1;
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_TIME, 4, &v, 0));
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_APP_MSG, (uint32_t)big.size(), big.data(), 0));
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_TIME, 4, &v, 0));
    std::vector<uint8_t> all = Flatten(&w);
    // Type byte and payload make 5 bytes for each time record, and the long one adds 3 bytes
    // before its payload. The records therefore start at 0, 5 and 20008, which also shows that the
    // order of writing survives the change of chunk.
    ASSERT_EQ(5u + 3 + 20000 + 5, all.size());
    EXPECT_EQ(1u, all[0]);
    EXPECT_EQ(35u, all[5]);
    EXPECT_EQ(1u, all[5 + 3 + 20000]);
    EvtRecClose(&w);
}

TEST(EvtRec, SavedFileIsOwnerOnlyAndHoldsNoPassword) {
    // A start-up block travels as the init data of the first time sync.
    std::vector<uint8_t> sync(EVT_TIME_SYNC_HEADER + EVT_STARTUP_BLOCK_SIZE, 0x11);
    EvtTimeSync head = {0x01D0000000000000ull, 1234, EVT_STARTUP_BLOCK_SIZE};
    memcpy(sync.data(), &head, sizeof head);
    const char16_t password[] = u"hunter2";
    memcpy(sync.data() + 16 + EVT_STARTUP_PASSWORD_AT, password, sizeof password);
    EvtRecWriter w;
    EvtRecInit(&w);
    ASSERT_EQ(1u, EvtRecWrite(&w, EVT_TIME_SYNC, (uint32_t)sync.size(), sync.data(), 1));

    std::string path = TempPath("evtrec");
    // Removing a leftover file makes the first save create it, so the mode checked below is that
    // of a new file.
    unlink(path.c_str());
    mode_t old = umask(0);  // even a permissive umask gives an owner-only file
    ASSERT_EQ(1u, EvtRecSave(&w, Wide(path).c_str()));
    umask(old);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    std::vector<uint8_t> file = ReadFile(path);
    // Eight bytes of file header, then the type byte and two size bytes, then the payload.
    ASSERT_EQ(8u + 3 + sync.size(), file.size());
    uint32_t header[2];
    memcpy(header, file.data(), 8);
    EXPECT_EQ(EVT_REC_MAGIC, header[0]);
    EXPECT_EQ(GetBuildId(), header[1]);
    const uint8_t* blk = file.data() + 8 + 3 + 16;
    // Covers the whole field, not just the part the short password fills. The two checks after the
    // loop look at the bytes on either side, so clearing too much fails as well.
    for (uint32_t i = 0; i < EVT_STARTUP_PASSWORD_BYTES; ++i)
        ASSERT_EQ(0, blk[EVT_STARTUP_PASSWORD_AT + i]) << "password byte " << i;
    EXPECT_EQ(0x11, blk[EVT_STARTUP_PASSWORD_AT - 1]);  // the rest is kept
    EXPECT_EQ(0x11, blk[EVT_STARTUP_PASSWORD_AT + EVT_STARTUP_PASSWORD_BYTES]);
    // The caller's block is untouched.
    EXPECT_EQ(0, memcmp(sync.data() + 16 + EVT_STARTUP_PASSWORD_AT, password, sizeof password));

    // A file that existed with wider access is narrowed on save.
    chmod(path.c_str(), 0666);
    // Saving leaves the records in the writer, so the same writer can be saved again.
    ASSERT_EQ(1u, EvtRecSave(&w, Wide(path).c_str()));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    unlink(path.c_str());
    EvtRecClose(&w);
}

TEST(EvtRec, SaveFailsWhenTheFileCannotBeCreated) {
    EvtRecWriter w;
    EvtRecInit(&w);
    EXPECT_EQ(0u, EvtRecSave(&w, u"/nonexistent-dir/x.rtve"));
}

TEST(EvtRec, ReplayedPayloadLayoutsAreChecked) {
    // A payload is built from the words followed by extraBytes zero bytes. In the variable layouts
    // the last word counts the bytes that follow: EVT_APP_MSG {7, 1, 2} with 2 extra bytes is
    // valid, while {7, 1, 9} claims more than is there. EVT_KEY_DOWN has no such tail.
    struct Case {
        uint32_t type;
        std::vector<uint32_t> words;
        uint32_t extraBytes;
        uint32_t valid;
    } cases[] = {
        {EVT_TIME_SYNC, {1, 0, 0, 4}, 4, 1},
        {EVT_TIME_SYNC, {1, 0, 0, 5}, 4, 0},
        {EVT_TIME_SYNC, {1, 0}, 0, 0},
        {EVT_APP_MSG, {7, 1, 2}, 2, 1},
        {EVT_APP_MSG, {7, 1, 9}, 2, 0},
        {EVT_APP_MSG, {}, 0, 0},
        {EVT_IME_RECORD_A, {0, 0, 0, 0, 0, 0, 0, 3}, 3, 1},
        {EVT_IME_RECORD_B, {0, 0, 0, 0, 0, 0, 0, 3}, 2, 0},
        {EVT_IME_RECORD_C, {0, 0, 0, 1}, 1, 1},
        {EVT_IME_RECORD_E, {0, 0, 0, 0, 0, 0, 1, 1, 2}, 2, 1},
        {EVT_IME_RECORD_E, {0, 0, 0, 0, 0, 0, 1, 1, 7}, 2, 0},
        {EVT_KEY_DOWN, {1, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.words.size() * 4 + c.extraBytes, 0);
        // The vector of an empty case may have a null data pointer, which memcpy must not be given
        // even for zero bytes.
        if (!c.words.empty()) memcpy(bytes.data(), c.words.data(), c.words.size() * 4);
        EXPECT_EQ(c.valid, EvtRecPayloadValid(c.type, (uint32_t)bytes.size(), bytes.data()))
            << "type " << c.type << " size " << bytes.size();
    }
}

}  // namespace
