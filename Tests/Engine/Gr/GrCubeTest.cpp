// Cube textures: faces of files made by NVIDIA Texture Tools as the back
// ends get them, refused files, sharing, adoption, the placeholder.
#include <cstring>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrTexInternal.h"
#include "GrTexTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace grtex;

struct Info {
    uint32_t w, h, levels, flags;
};
Info LevelInfo(uint32_t id) {
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(id, size, &levels, &flags);
    return {size[0], size[1], levels, flags};
}
// Reads one level of one face through the back end's own entry point. The buffer holds exactly
// that level's bytes and the pitch is 0, so rows must come tightly packed.
std::vector<uint8_t> Face(uint32_t id, uint32_t face, ImgFormat format, uint32_t level, const ImgSize& size) {
    std::vector<uint8_t> px(ImgCalcLevelBytes(format, size, level));
    const DdiTextureCubeLevel target{px.data(), format, 0, level};
    DdiTextureCubeBlt(id, face, &target);
    return px;
}

TEST(GrCube, FacesOfAToolsFileInEveryFormatTheBackEndAsks) {
    HGrTextureCube t = GrTextureCubeCreateFromFile(Wide(GrFixturePath("nv_cube_rgba.dds")).c_str(), 0);
    const uint32_t id = GrTextureGetId(t);
    EXPECT_EQ(DdiTextureGetKind(id), 2u);
    const Info i = LevelInfo(id);
    ASSERT_EQ(i.w, 8u);
    EXPECT_EQ(i.h, 8u);
    // The full chain of an 8 x 8 face: 8, 4, 2, 1.
    EXPECT_EQ(i.levels, 4u);
    const ImgSize size{8, 8};
    for (uint32_t f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        // The reference faces are stored as RGBA bytes and have to be reordered before they can be
        // compared with ARGB words.
        const std::vector<uint32_t> tool =
            RgbaToArgb(ReadFile(ImgFixturePath("nv_cube_face" + std::to_string(f) + ".rgba")));
        const std::vector<uint8_t> argb = Face(id, f, IMG_FMT_ARGB8888, 0, size);
        const std::vector<uint32_t> got(reinterpret_cast<const uint32_t*>(argb.data()),
                                        reinterpret_cast<const uint32_t*>(argb.data()) + 64);
        EXPECT_EQ(got, tool);
        uint32_t format, bits;
        // Walks the offered formats until DdiTextureGetFormat returns 0. Each is checked against a
        // conversion of the ARGB face, which was itself just compared with the tool's output.
        for (uint32_t n = 0; DdiTextureGetFormat(id, n, &format, &bits); ++n)
            EXPECT_EQ(Face(id, f, format, 0, size), FromArgb(got, format, size)) << format;
    }
    HandleClose(t);
    EXPECT_EQ(GrTextureCubeLiveCount(), 0u);
}

TEST(GrCube, CompressedFacesAreHandedOutAsStored) {
    const std::vector<uint8_t> bytes = ReadFile(ImgFixturePath("nv_cube_dxt5.dds"));
    ImgLevels**                faces;
    ImgFormat                  format;
    ImgSize                    size;
    uint32_t                   levels;
    // The file is decoded separately to get the stored blocks as a reference; the texture must
    // return the same bytes, with no decompression and recompression in between.
    ASSERT_EQ(GrImageDecodeCube(uint32_t(bytes.size()), bytes.data(), &faces, &format, &size, &levels), 1u);
    HGrTextureCube a = GrTextureCubeCreateFromFile(Wide(ImgFixturePath("nv_cube_dxt5.dds")).c_str(), 0);
    HGrTextureCube b = GrTextureCubeCreateFromFile(Wide(ImgFixturePath("nv_cube_dxt5.dds")).c_str(), 0);
    // Opening the same path twice gives two handles to one texture. Each handle still has to be
    // closed.
    EXPECT_EQ(GrTextureRefFromHandle(a), GrTextureRefFromHandle(b));
    const uint32_t id = GrTextureGetId(a);
    ASSERT_EQ(LevelInfo(id).levels, levels);
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t l = 0; l < levels; ++l)
            EXPECT_EQ(Face(id, f, IMG_FMT_DXT5, l, size),
                      std::vector<uint8_t>(faces[f][l], faces[f][l] + ImgCalcLevelBytes(format, size, l)))
                << f << " " << l;
    ImgMemFree(faces);
    HandleClose(a);
    HandleClose(b);
}

TEST(GrCube, RefusedFilesKeepThePlaceholder) {
    TestScratch          dir("grcube");
    std::vector<uint8_t> narrow = ReadFile(GrFixturePath("nv_cube_rgba.dds"));
    // Byte 12 is the low byte of the height in a DDS header. The width stays 8.
    narrow[12] = 4;  // height 4: faces of 8 x 4
    WriteFile(dir.Dir() + "/narrow.dds", narrow);
    struct Case {
        std::string path, message;
    };
    // One case for each reason to refuse: a file that is not a cube, a path that was never
    // written, and the altered file from above.
    const Case kCases[] = {
        {ImgFixturePath("nv_dxt1.dds"), "Cube texture '" + ImgFixturePath("nv_dxt1.dds") + "' format unrecognized"},
        {dir.Dir() + "/none.dds", "Cube texture '" + dir.Dir() + "/none.dds' file not found"},
        {dir.Dir() + "/narrow.dds", "Cube texture '" + dir.Dir() + "/narrow.dds' faces not square"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        // Capturing starts before the texture is created and lasts through the queries, so the
        // message is caught whichever of them loads the file.
        Capture        cap;
        HGrTextureCube t = GrTextureCubeCreateFromFile(Wide(c.path).c_str(), 0);
        const uint32_t id = GrTextureGetId(t);
        // A refused file still gives a usable handle; its width of 4 is the placeholder's, not the
        // file's 8.
        EXPECT_EQ(LevelInfo(id).w, 4u);
        EXPECT_TRUE(cap.Logged(c.message));
        uint32_t format, bits;
        DdiTextureGetFormat(id, 0, &format, &bits);
        EXPECT_EQ(format, IMG_FMT_DXT1);
        // Level 2 of the placeholder is one transparent texel.
        uint32_t                  px[2] = {0xDEADBEEF, 0xDEADBEEF};
        // Level 2 of a 4 x 4 face is 4 >> 2 = 1 texel, hence a pitch of 4 bytes. The second word
        // is a guard against writing too far. The fill has a nonzero top byte, so a blit that
        // writes nothing fails the alpha check.
        const DdiTextureCubeLevel target{px, IMG_FMT_ARGB8888, 4, 2};
        DdiTextureCubeBlt(id, 5, &target);
        EXPECT_EQ(px[0] >> 24, 0u);
        EXPECT_EQ(px[1], 0xDEADBEEFu);
        HandleClose(t);
    }
}

TEST(GrCube, CreationAdoptsOrCopiesTheFaces) {
    Capture       cap;
    const ImgSize size{8, 8};
    // The full chain in the library's layout is taken as it is.
    ImgLevels** own = ImgMemAllocCube(IMG_FMT_RGB565, size, 0);
    // Level 0 takes 8 x 8 x 2 = 128 bytes. Steps of 40 give each face its own value and stay
    // within a byte, 200 at most.
    for (uint32_t f = 0; f < 6; ++f) memset(own[f][0], int(f * 40), 128);
    // With GR_TEXTURE_ADOPT the faces belong to the texture from here on, whether kept or copied
    // and freed, so the test frees neither block.
    HGrTextureCube a = GrTextureCubeCreate(own, IMG_FMT_RGB565, size, 1, GR_TEXTURE_ADOPT);
    // A rejected transfer leaves a trace, so silence means the block was adopted.
    EXPECT_TRUE(cap.traces.empty());
    // Two levels only: not the layout of the chain, so copied and freed.
    ImgLevels** part = ImgMemAllocCube(IMG_FMT_RGB565, size, 2);
    for (uint32_t f = 0; f < 6; ++f) {
        // Levels 0 and 1 get different values, so the checks below can tell a copied level 1 from
        // one computed out of level 0.
        memset(part[f][0], int(f * 40 + 1), 128);
        memset(part[f][1], int(f * 40 + 2), 32);
    }
    HGrTextureCube b = GrTextureCubeCreate(part, IMG_FMT_RGB565, size, 2, GR_TEXTURE_ADOPT);
    EXPECT_TRUE(cap.Traced("GrTextureCubeCreate(): Transfer of cube texture ownership rejected (8x8, 2 levels)"));
    const uint32_t id = GrTextureGetId(b);
    // Two levels were supplied, yet the texture has the full four.
    EXPECT_EQ(LevelInfo(id).levels, 4u);
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(Face(id, f, IMG_FMT_RGB565, 1, size), std::vector<uint8_t>(32, uint8_t(f * 40 + 2)));
        EXPECT_EQ(Face(id, f, IMG_FMT_RGB565, 0, size), std::vector<uint8_t>(128, uint8_t(f * 40 + 1)));
    }
    // Face 3 was filled with 3 x 40 = 120; the adopted texture must be unaffected by the second
    // one.
    EXPECT_EQ(Face(GrTextureGetId(a), 3, IMG_FMT_RGB565, 0, size), std::vector<uint8_t>(128, uint8_t(120)));
    HandleClose(a);
    HandleClose(b);
    EXPECT_EQ(GrTextureCubeLiveCount(), 0u);
}

}  // namespace
