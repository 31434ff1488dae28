// Texture files: pixels of files made by outside tools as the back ends get
// them, sharing by path, refused files, the per-frame pump and its limits,
// content files that arrive later, discarded pixels coming back.
#include <chrono>
#include <cstring>
#include <thread>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexInternal.h"
#include "GrTexTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace grtex;

CIGrTexture2dData* Obj(HGrTexture h) { return static_cast<CIGrTexture2dData*>(GrTextureFromHandle(h)); }

void Size(uint32_t id, uint32_t* w, uint32_t* h, uint32_t* levels) {
    uint32_t size[2], flags;
    DdiTextureGetLevelInfo(id, size, levels, &flags);
    *w = size[0];
    *h = size[1];
}

// Every file of the image library's fixtures whose size a texture accepts,
// made by ImageMagick, NVIDIA Texture Tools, netpbm and Pillow (see
// Tests/Engine/Img/Fixtures/README.md), with the tools' decoding of level 0.
struct FixtureCase {
    const char* file;
    uint32_t    width, height, levels;
    int         tolerance;  // decoders round DXT palettes differently
};
const FixtureCase kFixtures[] = {
    {"im_rgba.tga", 8, 8, 4, 0},   {"im_argb.bmp", 8, 8, 4, 0},     {"im_rgba.psd", 8, 8, 4, 0},
    {"im_grey.psd", 16, 8, 5, 0},  {"im_rle8.bmp", 16, 8, 5, 0},    {"im_8.pcx", 16, 8, 5, 0},
    {"nb_cmap.tga", 16, 8, 5, 0},  {"nb_grey.tga", 16, 8, 5, 0},    {"pil_rgba.tga", 8, 8, 4, 0},
    {"im_argb_mip.dds", 8, 8, 4, 0}, {"im_dxt1.dds", 8, 8, 4, 2},   {"im_dxt5_mip.dds", 8, 8, 4, 2},
    {"nv_dxt1.dds", 8, 8, 4, 2},   {"nv_dxt3.dds", 8, 8, 4, 2},     {"nv_dxt5.dds", 8, 8, 4, 2},
    {"nv_rgba.dds", 8, 8, 4, 0},
};

TEST(GrTexFile, BackEndsGetTheFilesPixelsInEveryFormatTheyAskFor) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const std::u16string path = Wide(ImgFixturePath(c.file));
        HGrTexture           t = GrTextureCreateFromFile(path.c_str(), 0);
        const uint32_t       id = GrTextureGetId(t);
        uint32_t             w, h, levels;
        Size(id, &w, &h, &levels);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(levels, c.levels);
        const ImgSize size{w, h};
        const std::vector<uint32_t> tool = RgbaToArgb(ReadFile(ImgFixturePath(std::string(c.file) + ".rgba")));
        // Level 0 as "ARGB 8888" (offered by every texture format) against the tool.
        std::vector<uint32_t> argb(w * h);
        const DdiTextureLevel full{IMG_FMT_ARGB8888, 0, 0};
        DdiTextureBlt(id, argb.data(), &full);
        EXPECT_LE(MaxChannelDiff(argb, tool), c.tolerance);
        // Every alternative the back end may settle on carries those pixels.
        uint32_t format, bits, offered = 0;
        for (uint32_t n = 0; DdiTextureGetFormat(id, n, &format, &bits); ++n, ++offered) {
            SCOPED_TRACE(format);
            EXPECT_EQ(bits, ImgFmtGetBits(format));
            std::vector<uint8_t> got(ImgCalcLevelBytes(format, size, 0));
            const DdiTextureLevel target{format, 0, 0};
            DdiTextureBlt(id, got.data(), &target);
            if (ImgFmtGetFlags(format) & IMG_FMT_FLAG_BLOCKS) {
                // Block formats: the same texels, decoded.
                EXPECT_EQ(ToArgb(got.data(), format, size), argb);
            } else {
                EXPECT_EQ(got, FromArgb(argb, format, size));
            }
        }
        EXPECT_GE(offered, 2u);
        HandleClose(t);
    }
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrTexFile, SharedByPathAndSingleLevelFlag) {
    const std::u16string path = Wide(ImgFixturePath("nv_dxt5.dds"));
    HGrTexture a = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture b = GrTextureCreateFromFile(path.c_str(), 0);
    EXPECT_EQ(GrTextureRefFromHandle(a), GrTextureRefFromHandle(b));
    HGrTexture e = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_EDITABLE);
    EXPECT_NE(GrTextureRefFromHandle(e), GrTextureRefFromHandle(a));
    EXPECT_EQ(GrTextureFromHandle(e), GrTextureFromHandle(a));
    HGrTexture single = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    EXPECT_NE(GrTextureFromHandle(single), GrTextureFromHandle(a));
    uint32_t w, h, levels;
    Size(GrTextureGetId(single), &w, &h, &levels);
    EXPECT_EQ(levels, 1u);
    // Letter case changes the hash: normally a second texture.
    std::u16string upper = path;
    upper.replace(upper.size() - 3, 3, u"DDS");
    TestScratch dir("grtexfile");
    HGrTexture  other = GrTextureCreateFromFile(upper.c_str(), 0);
    EXPECT_NE(GrTextureFromHandle(other), GrTextureFromHandle(a));
    for (HGrTexture x : {a, b, e, single, other}) HandleClose(x);
    EXPECT_EQ(GrTextureLiveCount(), 0u);
    // The registry forgot them: a new load is a new object.
    HGrTexture again = GrTextureCreateFromFile(path.c_str(), 0);
    EXPECT_EQ(GrTextureLiveCount(), 1u);
    HandleClose(again);
}

TEST(GrTexFile, RefusedFilesLogAndKeepThePlaceholder) {
    TestScratch dir("grtexfile");
    // A 2 x 2 image, a truncated DDS file and bytes no reader knows.
    uint32_t   px[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    ImgLevels* tiny = ImgMemAlloc(IMG_FMT_ARGB8888, ImgSize{2, 2}, 1, nullptr);
    memcpy(tiny[0], px, sizeof(px));
    const std::string tinyPath = dir.Dir() + "/tiny.tga";
    ASSERT_EQ(GrImageSave(Wide(tinyPath).c_str(), tiny, nullptr, IMG_FMT_ARGB8888, ImgSize{2, 2}, 1), 1u);
    ImgMemFree(tiny);
    std::vector<uint8_t> dds = ReadFile(ImgFixturePath("nv_dxt5.dds"));
    dds.resize(100);
    WriteFile(dir.Dir() + "/cut.dds", dds);
    WriteFile(dir.Dir() + "/junk.tex", std::vector<uint8_t>(64, 0xEE));
    struct Case {
        std::string path, message;
    };
    const Case kCases[] = {
        {dir.Dir() + "/missing.tga", "Texture '" + dir.Dir() + "/missing.tga' file not found"},
        {tinyPath, "Texture '" + tinyPath + "' dimensions too small"},
        {ImgFixturePath("nb_rgb.tga"), "Texture '" + ImgFixturePath("nb_rgb.tga") + "' dimensions not a power of two"},
        {dir.Dir() + "/cut.dds", "Texture '" + dir.Dir() + "/cut.dds' format unrecognized"},
        {dir.Dir() + "/junk.tex", "Texture '" + dir.Dir() + "/junk.tex' format unrecognized"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        Capture        cap;
        HGrTexture     t = GrTextureCreateFromFile(Wide(c.path).c_str(), GR_TEXTURE_EDITABLE);
        const uint32_t id = GrTextureGetId(t);
        uint32_t       w, h, levels;
        Size(id, &w, &h, &levels);
        EXPECT_TRUE(cap.Logged(c.message));
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 4u);
        uint32_t format, bits;
        DdiTextureGetFormat(id, 0, &format, &bits);
        EXPECT_EQ(format, IMG_FMT_DXT1);
        EXPECT_EQ(Obj(t)->contentValid, 0u);
        // Edits of a failed texture do nothing.
        GrTextureAdjustColors(t, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f);
        HandleClose(t);
    }
}

// A content file that is not there yet: placeholder, no message, retried
// every 10 frames of the pump, and filled in once it has arrived.
TEST(GrTexFile, ContentFilesArriveLater) {
    TestScratch dir("grtexfile");
    HArchive    a = FileOpenArchive(Wide(dir.Dir() + "/data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                    nullptr);
    ASSERT_NE(a, nullptr);
    FileSetDefaultArchive(a);
    char16_t name[4];
    FileNameFromId(77, name);
    Capture        cap;
    HGrTexture     t = GrTextureCreateFromFile(name, 0);
    const uint32_t id = GrTextureGetId(t);
    uint32_t       w, h, levels;
    Size(id, &w, &h, &levels);
    EXPECT_EQ(w, 4u);
    EXPECT_TRUE(cap.logs.empty());
    // The file arrives; the pump looks again only 10 frames after the first try.
    const std::vector<uint8_t> bytes = ReadFile(ImgFixturePath("nv_dxt5.dds"));
    HFile                      wr = FileOpen(name, FILE_FLAG_WRITE, nullptr);
    ASSERT_NE(wr, nullptr);
    FileWrite(wr, bytes.data(), uint32_t(bytes.size()));
    HandleClose(wr);
    CIGrTexture2dData* obj = Obj(t);
    ASSERT_NE(obj->request, nullptr);
    for (int f = 1; f < 10; ++f) {
        GrTextureUpdate();
        EXPECT_EQ(obj->request->file, nullptr) << f;
        EXPECT_EQ(obj->present, 0u);
    }
    GrTextureUpdate();
    EXPECT_TRUE(obj->request->file || obj->present);
    Size(id, &w, &h, &levels);  // a device's fetch finishes an open read
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(levels, 4u);
    EXPECT_TRUE(cap.logs.empty());
    HandleClose(t);
    FileSetDefaultArchive(nullptr);
    HandleClose(a);
}

// Discarded pixels come back through the pump, which reads at most 65536
// bytes of files per frame (finishing the read that crosses the limit).
TEST(GrTexFile, DiscardedPixelsReloadWithinTheFrameBudget) {
    TestScratch   dir("grtexfile");
    const ImgSize size{128, 64};
    ImgLevels*    img = PatternImage(IMG_FMT_ARGB8888, size, 0);
    Array<uint8_t> file(256);
    ASSERT_EQ(GrImageEncode(&file, u"dds", img, nullptr, IMG_FMT_ARGB8888, size, 0), 1u);
    ImgMemFree(img);
    ASSERT_GT(file.count, 40000u);
    ASSERT_LT(file.count, 65536u);
    HGrTexture t[3];
    for (int i = 0; i < 3; ++i) {
        const std::string p = dir.Dir() + "/t" + std::to_string(i) + ".dds";
        WriteFile(p, std::vector<uint8_t>(file.data, file.data + file.count));
        t[i] = GrTextureCreateFromFile(Wide(p).c_str(), GR_TEXTURE_DISCARDABLE);
    }
    uint32_t id[3], w, h, levels;
    for (int i = 0; i < 3; ++i) {
        id[i] = GrTextureGetId(t[i]);
        Size(id[i], &w, &h, &levels);
        ASSERT_EQ(w, 128u);
        DdiTextureDiscardPixels(id[i]);  // the back end uploaded it
        EXPECT_EQ(Obj(t[i])->storage, nullptr);
    }
    // The next fetch asks for the pixels again and shows the placeholder meanwhile.
    for (int i = 0; i < 3; ++i) {
        Size(id[i], &w, &h, &levels);
        EXPECT_EQ(w, 4u);
    }
    auto loaded = [&] {
        int n = 0;
        for (auto* x : t) n += Obj(x)->storage != nullptr;
        return n;
    };
    auto opened = [&] {
        int n = 0;
        for (auto* x : t) n += Obj(x)->request->file != nullptr;
        return n;
    };
    // The first look (10 frames on) opens the files; a file whose read has
    // not finished is read at the next look. Wait for the reads' state, then
    // the frame that reads stops after the two files that pass 65536 bytes.
    int frames = 0;
    while (loaded() == 0 && opened() < 3 && frames++ < 20) GrTextureUpdate();
    if (loaded() == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (auto* x : t) {
            while (!FileIsAvailable(Obj(x)->request->file) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        for (int f = 0; f < 10 && loaded() == 0; ++f) GrTextureUpdate();
    }
    EXPECT_EQ(loaded(), 2);
    GrTextureUpdate();
    EXPECT_EQ(loaded(), 3);
    Size(id[2], &w, &h, &levels);
    EXPECT_EQ(w, 128u);
    for (auto* x : t) HandleClose(x);
}

}  // namespace
