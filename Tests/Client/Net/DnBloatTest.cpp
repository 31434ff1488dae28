// Expansion of downloaded resources: the type of the received bytes, the
// refusals, and a texture whose mip chain is rebuilt step by step and read
// back level by level by ImageMagick.
#include "Client/Net/DnBloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Support/TestScratch.h"

namespace {

std::vector<uint8_t> Chunked(uint8_t type) {
    std::vector<uint8_t> v = {'f', 'f', 'c', 'v', type};
    return v;
}

// The terminating zero is left out, so Text("ATE") is three bytes, one short of a four-byte mark.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

TEST(DnBloat, TypesFromTheFirstBytes) {
    struct Case {
        std::vector<uint8_t> data;
        uint32_t type, flags;
    };
    const Case cases[] = {
        {Text("ATE"), DN_TYPE_NONE, 0},          {Text("ATEX...."), DN_TYPE_TEXTURE, 0},
        {Text("ATTX...."), DN_TYPE_TERRAIN_TEXTURE, 0}, {Text("plain text"), DN_TYPE_NONE, 0},
        {Chunked(1), DN_TYPE_SERVER_MAP, 0},     {Chunked(2), DN_TYPE_MODEL, 0},
        {Chunked(3), DN_TYPE_MODEL2, 0},         {Chunked(4), DN_TYPE_INVALID, 0},
        {Chunked(5), DN_TYPE_MAP, 3},            {Chunked(6), DN_TYPE_INVALID, 0},
        {Chunked(7), DN_TYPE_INVALID, 0},        {Chunked(8), DN_TYPE_PLAIN_CHUNKED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()));
        EXPECT_EQ(DnBloatGetType((uint32_t)c.data.size(), c.data.data()), c.type);
        EXPECT_EQ(DnBloatGetFlags((uint32_t)c.data.size(), c.data.data()), c.flags);
    }
}

TEST(DnBloat, UnexpectedKindsAreRefusedAndPlainOnesKept) {
    struct Case {
        std::vector<uint8_t> data;
        uint32_t failed;
    };
    // Being recognised is not enough to be accepted: type 5 counts as a map in the test above, yet
    // these five bytes are refused here.
    const Case cases[] = {
        {Chunked(1), 1}, {Chunked(4), 1}, {Chunked(6), 1}, {Chunked(7), 1},
        {Chunked(8), 0}, {Text("ATE"), 0}, {Chunked(5), 1}, {Chunked(2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()));
        Array<uint8_t> out;
        // Neither expected value is 9, so a call that leaves the result unwritten fails every row.
        uint32_t failed = 9;
        void* slot = nullptr;
        DnBloatFile(0x2000, (uint32_t)c.data.size(), c.data.data(), &failed, &out, &slot);
        EXPECT_EQ(failed, c.failed);
        // An accepted file that needs no expansion also leaves the output empty; only the failed
        // value tells it from a refusal.
        EXPECT_EQ(out.count, 0u);
        EXPECT_EQ(slot, nullptr);
    }
}

TEST(DnBloat, TextureGetsItsFullChainInSteps) {
    const ImgSize size{64, 32};
    // DXT1 keeps 4 x 4 pixels in 8 bytes: 16 * 8 blocks * 8 = 1024 bytes.
    const uint32_t level0 = (64 / 4) * (32 / 4) * 8;  // DXT1 blocks
    ImgLevels* levels = ImgMemAlloc(IMG_FMT_DXT1, size, 1, nullptr);
    auto* px = reinterpret_cast<uint8_t*>(levels[0]);
    // The product wraps at 32 bits before the shift, which gives scattered but repeatable bytes: i
    // = 0 gives 0, i = 1 gives 324027, cut to 187.
    for (uint32_t i = 0; i < level0; ++i) px[i] = uint8_t(i * 2654435761u >> 13);
    Array<uint8_t> file;
    // Count 1 writes the top level alone, so the six smaller levels found later must come from the
    // expansion.
    ASSERT_TRUE(ImgFileEncode(&file, u"atex", levels, nullptr, IMG_FMT_DXT1, size, 1));
    ASSERT_EQ(DnBloatGetType(file.count, file.data), DN_TYPE_TEXTURE);
    Array<uint8_t> out;
    void* slot = nullptr;
    uint32_t failed = 0, steps = 0;
    // The slot carries unfinished work from call to call, with the same file and output passed
    // each time; null means done. The cap of 100 turns an expansion that never ends into a failed
    // check instead of a hang.
    do {
        DnBloatFile(0x3000, file.count, file.data, &failed, &out, &slot);
        ++steps;
    } while (slot && steps < 100);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(failed, 0u);
    EXPECT_GT(steps, 2u) << "one step per call";
    ImgFormat format;
    ImgSize got;
    uint32_t count = 0;
    ImgLevels* back = ImgFileDecode(out.data, out.count, nullptr, &format, &got, &count);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(count, 7u);  // 64x32 down to 1x1
    EXPECT_EQ(got.width, 64u);
    EXPECT_EQ(format, IMG_FMT_DXT1);
    EXPECT_EQ(std::memcmp(back[0], levels[0], level0), 0);
    // ImageMagick reads every rebuilt level (each written as a one-level DDS
    // by the image library): the right size, and a box-filtered level keeps
    // the mean colour of the level above it.
    std::string dir = TestScratchForProcess("dnbloat");
    double meanAbove[3] = {0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Each side stops at 1: level 5 is 2 x 1, and level 6 would be 1 x 0 without the clamp.
        ImgSize ls{std::max(64u >> i, 1u), std::max(32u >> i, 1u)};
        Array<uint8_t> dds;
        ASSERT_TRUE(ImgFileEncode(&dds, u"dds", &back[i], nullptr, IMG_FMT_DXT1, ls, 1));
        std::string in = dir + "/level" + std::to_string(i) + ".dds", out = in + ".rgba";
        FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dds.data, 1, dds.count, f);
        std::fclose(f);
        ASSERT_EQ(std::system(("convert '" + in + "' -depth 8 'rgba:" + out + "' 2>/dev/null").c_str()), 0);
        std::ifstream rd(out, std::ios::binary);
        std::vector<uint8_t> rgba((std::istreambuf_iterator<char>(rd)), std::istreambuf_iterator<char>());
        // Raw RGBA has no header, so the file size follows from the dimensions: 64 * 32 * 4 = 8192
        // bytes for level 0.
        ASSERT_EQ(rgba.size(), size_t(ls.width) * ls.height * 4);
        double mean[3] = {0, 0, 0};
        for (size_t p = 0; p < rgba.size(); p += 4)
            for (int c = 0; c < 3; ++c) mean[c] += rgba[p + c];
        for (double& m : mean) m /= double(ls.width) * ls.height;
        // Levels with a side under one 4 x 4 block are left out, so levels 1 to 3 (32 x 16, 16 x
        // 8, 8 x 4) are compared. The margin of 24 leaves room for lossy block compression.
        if (i > 0 && ls.width >= 4 && ls.height >= 4) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(mean[c], meanAbove[c], 24.0) << "channel " << c;
            }
        }
        std::memcpy(meanAbove, mean, sizeof mean);
    }
    ImgMemFree(back);
    ImgMemFree(levels);
    // Damaged texture data fails the expansion.
    std::vector<uint8_t> junk = Text("ATEX");
    // The mark is right but the 36 bytes after it are filler, so the failure has to come from the
    // content. The failed value is still 0 from the loop above, so the 1 must be written by this
    // call.
    junk.resize(40, 0x55);
    Array<uint8_t> none;
    DnBloatFile(0x3001, (uint32_t)junk.size(), junk.data(), &failed, &none, nullptr);
    EXPECT_EQ(failed, 1u);
}

}  // namespace

namespace {

// A 256 x 256 DXT3 terrain texture as a one-level "attx" file, or text
// behind the "ATTX" bytes.
std::vector<uint8_t> TerrainTexture(bool picture) {
    if (!picture) return Text("ATTX not a picture");
    const ImgSize size{256, 256};
    ImgLevels* levels = ImgMemAlloc(IMG_FMT_DXT3, size, 1, nullptr);
    for (uint32_t i = 0; i < 64 * 64 * 16; ++i) levels[0][i] = uint8_t(i * 2654435761u >> 11);
    Array<uint8_t> file;
    EXPECT_TRUE(ImgFileEncode(&file, u"attx", levels, nullptr, IMG_FMT_DXT3, size, 1));
    ImgMemFree(levels);
    return std::vector<uint8_t>(file.data, file.data + file.count);
}

// Captures log lines for as long as it lives. The sink is a plain function without an object, so
// the lines sit in one shared list; each constructor empties it, so two live counters would
// disturb each other.
struct LogCount {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        // Units outside ASCII become '?', one for each UTF-16 unit, so searches must use ASCII
        // text.
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        Lines().push_back(s);
    }
    LogCount() {
        Lines().clear();
        LogAddSink(&Sink);
    }
    ~LogCount() { LogRemoveSink(&Sink); }
    int Count(const char* text) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST(DnBloat, TerrainTexturesAreExpandedBehindWhatArrived) {
    struct Case {
        const char* name;
        bool        picture;
        bool        expanded;
    };
    const Case cases[] = {{"a 256 x 256 DXT3 picture", true, true}, {"not a picture: kept as it came", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> in = TerrainTexture(c.picture);
        ASSERT_EQ(DnBloatGetType(uint32_t(in.size()), in.data()), DN_TYPE_TERRAIN_TEXTURE);
        // Made before the call to catch its lines, and destroyed at the end of each case, also on
        // the continue.
        LogCount log;
        Array<uint8_t> out;
        uint32_t failed = 9;
        DnBloatFile(0x3202, uint32_t(in.size()), in.data(), &failed, &out, nullptr);
        EXPECT_EQ(failed, 0u);
        EXPECT_EQ(log.Count("Bloating mismatch"), 0);
        if (!c.expanded) {
            EXPECT_EQ(out.count, 0u);
            EXPECT_EQ(log.Count("is not a 256 x 256 DXT3 picture; kept as it is"), 1);
            continue;
        }
        // Ends the test if the output is short, since the two comparisons below would then read
        // past its end. The received file stays in front, and the addition ends in the mark
        // spelled backwards.
        ASSERT_GT(out.count, in.size() + 12);
        EXPECT_EQ(std::memcmp(out.data, in.data(), in.size()), 0);
        EXPECT_EQ(std::memcmp(out.data + out.count - 4, "XTTA", 4), 0);
    }
}
