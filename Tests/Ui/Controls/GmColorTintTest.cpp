// The colour picker's tints applied to a picture by the texture adjustment
// (GrTextureAdjustColors) against the same adjustment done by Pillow from
// the colour-matrix rule (Tools/Refs/Ui/Controls/color-tint-reference, run by CTest first;
// VY_COLOR_TINTS names its folder): mean error under 2 per channel.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Client/State/PlaceholderChNames.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"

using namespace icontest;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which the
// callers' size checks then turn into a failure.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class GmColorTintTest : public IconTest {};

TEST_F(GmColorTintTest, CTEST_TintsMatchPillowsAdjustment) {
    const char* dir = std::getenv("VY_COLOR_TINTS");
    ASSERT_NE(dir, nullptr);
    const std::vector<uint8_t> input = Bytes(std::string(dir) + "/input.rgb");
    ASSERT_EQ(input.size(), 32u * 32u * 3u);
    std::ifstream cases(std::string(dir) + "/cases.txt");
    GrTextureSetThrottle(0);
    uint32_t count = 0;
    for (std::string line; std::getline(cases, line); ++count) {
        std::istringstream in(line);
        std::string kind, file;
        uint32_t word = 0;
        float b, c, h, s, v;
        in >> kind >> word >> b >> c >> h >> s >> v >> file;
        // Tested once after all eight extractions, because a failed one leaves the stream failed
        // for the rest. A blank or short line therefore stops the test.
        ASSERT_TRUE(in) << line;
        SCOPED_TRACE(line);
        // The words are the picker's own tints of that colour.
        const ConstTint t = kind == "dye" ? ConstColorGetDyeTint(word) : ConstItemColorGetTint(word, 0x20000000u);
        // These three are compared with a few units of rounding allowed, while brightness and
        // contrast below must match exactly.
        EXPECT_FLOAT_EQ(t.hue, h);
        EXPECT_FLOAT_EQ(t.saturation, s);
        EXPECT_FLOAT_EQ(t.value, v);
        EXPECT_EQ(t.brightness, b);
        EXPECT_EQ(t.contrast, c);
        // The texture is created with GR_TEXTURE_ADOPT, and the test never frees this memory
        // itself.
        ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, ImgSize{32, 32}, 1, nullptr);
        auto* px = reinterpret_cast<uint32_t*>(img[0]);
        for (uint32_t i = 0; i < 32 * 32; ++i)
            px[i] = 0xFF000000u | uint32_t(input[3 * i]) << 16 | uint32_t(input[3 * i + 1]) << 8 | input[3 * i + 2];
        HGrTexture tex = GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{32, 32}, 1, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
        GrTextureAdjustColors(tex, t.brightness, t.contrast, t.hue, t.saturation, t.value);
        // The adjusted pixels are read from the texture's own storage, not through img.
        const auto* o = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(tex));
        ASSERT_NE(o->storage, nullptr);
        const auto* out = reinterpret_cast<const uint32_t*>(o->storage[0]);
        const std::vector<uint8_t> want = Bytes(std::string(dir) + "/" + file);
        ASSERT_EQ(want.size(), input.size());
        double error[3] = {0, 0, 0};
        // Channel 0 is red (shift 16), 1 green (shift 8), 2 blue (shift 0), matching the byte
        // order of the reference file. The casts to int keep a negative difference from wrapping.
        for (uint32_t i = 0; i < 32 * 32; ++i)
            for (uint32_t ch = 0; ch < 3; ++ch)
                error[ch] += std::abs(int((out[i] >> (16 - 8 * ch)) & 0xFF) - int(want[3 * i + ch]));
        // A mean under 2 over 1024 pixels means a summed difference under 2048 per channel.
        for (uint32_t ch = 0; ch < 3; ++ch) EXPECT_LT(error[ch] / (32 * 32), 2.0) << "channel " << ch;
        HandleClose(tex);
    }
    GrTextureSetThrottle(1);
    // A missing or empty cases.txt would run the loop no times and pass without this count.
    EXPECT_EQ(count, 12u);
}

}  // namespace
