// The summary readers of model files: chunks packed here by hand, field by
// field, and read back through an open file; malformed chunks are refused
// and logged, never fatal.
#include "Engine/Model/PlaceholderModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Packs fields back to back with no padding, in the host's byte order. The calls chain on a
// reference to the same object, so a chain begun on a temporary has to be copied within its
// expression, as the returns below do.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& F(float v) { return Raw(&v, 4); }
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& Raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

// A chunked file ("ffcv", type 2) of {id, bytes} chunks.
std::vector<uint8_t> ModelFile(const std::vector<std::pair<uint32_t, Bytes>>& chunks) {
    Bytes f;
    // The header is 5 bytes, so chunk fields are not aligned in the file. The size is taken from
    // the body, which keeps the chunk framing right even when a test shortens the body.
    f.Raw("ffcv", 4).U8(2);
    for (const auto& [id, body] : chunks) f.U32(id).U32(uint32_t(body.b.size())).Raw(body.b.data(), body.b.size());
    return f.b;
}

Bytes Info() { return Bytes().U32(1).U32(0x40).U32(77); }
// Two leading words, then two elements of 16 bytes (four single bytes and three floats): 40 bytes
// in all.
Bytes Elements() {
    return Bytes().U32(2).U32(2).U8(1).U8(2).U8(3).U8(4).F(1).F(2).F(3).U8(5).U8(6).U8(7).U8(8).F(4).F(5).F(6);
}
Bytes Records() { return Bytes().U32(1).U32(1).U32(1).F(10).F(20).F(0); }
// Two volumes: one of type 0 with a single plane (0, 0, -1, 5), then one of the given type with no
// planes.
Bytes Sight(uint32_t type = 2) {
    return Bytes().U32(1).U32(2).U32(0).U32(1).F(0).F(0).F(-1).F(5).U32(type).U32(0);
}

class ModelFileTest : public ::testing::Test {
protected:
    // Even malformed contents must open here, since refusing them is left to the readers. The
    // caller closes the handle.
    HandleRecord* Open(const std::vector<uint8_t>& bytes) {
        // The counter gives each file of a test its own name.
        const std::string path = scratch.Path("m" + std::to_string(n++) + ".mdl");
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const std::u16string wide(path.begin(), path.end());
        HandleRecord* file = ModelOpenBloatedFile(wide.c_str(), nullptr);
        EXPECT_TRUE(file);
        return file;
    }
    TestScratch scratch{"models"};
    int n = 0;
};

}  // namespace

TEST_F(ModelFileTest, SummaryChunksReadBack) {
    HandleRecord* file = Open(ModelFile({{4012, Info()}, {4004, Elements()}, {4007, Records()}, {4011, Sight()}}));
    uint32_t first = 0, second = 0;
    Array<ModelCollElement> elements;
    Array<ModelInfoRecord> records;
    ASSERT_TRUE(ModelFileReadInfo(file, &first, &second, &elements, &records));
    // The two words come back in the opposite order to the file: 77 is stored last and read as the
    // first.
    EXPECT_EQ(first, 77u);
    EXPECT_EQ(second, 0x40u);
    ASSERT_EQ(elements.count, 2u);
    // The link is the third of the element's four bytes 5, 6, 7, 8.
    EXPECT_EQ(elements[1].link, 7);
    EXPECT_EQ(elements[1].z, 6.0f);
    ASSERT_EQ(records.count, 1u);
    EXPECT_EQ(records[0].kind, 1u);
    EXPECT_EQ(records[0].b, 20.0f);

    Array<uint32_t> flags, counts;
    Array<ModelSightPlane> planes;
    ASSERT_TRUE(ModelFileReadSight(file, &flags, &counts, &planes));
    ASSERT_EQ(flags.count, 2u);
    // Type 0 reads back as 0xC and type 2 as 0xE.
    EXPECT_EQ(flags[0], 0xCu);
    EXPECT_EQ(flags[1], 0xEu);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 0u);
    ASSERT_EQ(planes.count, 1u);
    EXPECT_EQ(planes[0].d, 5.0f);
    HandleClose(file);

    // A missing file has no handle.
    EXPECT_EQ(ModelOpenBloatedFile(u"/nonexistent/model.mdl", nullptr), nullptr);
}

// Each case spoils at most one chunk, so the reader that does not use it must still succeed. A
// chunk that is absent is no error for either reader.
TEST_F(ModelFileTest, MalformedChunksAreRefused) {
    auto cut = [](Bytes b, size_t n) {
        b.b.resize(b.b.size() - n);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, Bytes>> chunks;
        bool info, sight;
    } cases[] = {
        {"summary version 2", {{4012, Bytes().U32(2).U32(0).U32(0)}}, false, true},
        {"element count past the chunk", {{4004, cut(Elements(), 1)}}, false, true},
        {"no extent records", {{4007, Bytes().U32(1).U32(0)}}, false, true},
        {"sight volume type 5", {{4011, Sight(5)}}, true, false},
        {"sight planes past the chunk", {{4011, cut(Sight(), 20)}}, true, false},
        {"nothing of either", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandleRecord* file = Open(ModelFile(c.chunks));
        Array<ModelCollElement> elements;
        Array<ModelInfoRecord> records;
        EXPECT_EQ(ModelFileReadInfo(file, nullptr, nullptr, &elements, &records), c.info);
        Array<uint32_t> flags, counts;
        Array<ModelSightPlane> planes;
        EXPECT_EQ(ModelFileReadSight(file, &flags, &counts, &planes), c.sight);
        // The first volume of the type 5 case is valid, yet nothing of it may remain after the
        // refusal.
        if (!c.sight) {
            EXPECT_EQ(flags.count + counts.count + planes.count, 0u);
        }
        HandleClose(file);
    }
    // Without the "ffcv" tag the reader fails, unlike a proper file that merely has no chunks.
    HandleRecord* text = Open(std::vector<uint8_t>{'t', 'e', 'x', 't', '!', '!'});
    Array<uint32_t> flags, counts;
    Array<ModelSightPlane> planes;
    EXPECT_FALSE(ModelFileReadSight(text, &flags, &counts, &planes));
    HandleClose(text);
}
