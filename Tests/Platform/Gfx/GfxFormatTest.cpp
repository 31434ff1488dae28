// Surface layouts against the image library's level arithmetic and against
// DDS files made by outside tools (nvcompress, ImageMagick): the memory of a
// texture, filled level by level through its locks, must be the DDS body
// byte for byte.
#include "GfxTestUtil.h"

#include "Engine/Img/ImgCalc.h"
#include "Tests/Support/TestScratch.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Ties a Direct3D format to the image library's format for the same pixel layout, so that sizes
// worked out by two independent pieces of code can be compared.
struct FormatPair {
    D3DFORMAT d3d;
    ImgFormat img;
};

// LevelsMatchTheImageLibrary runs each row at all of its sizes. A new row needs an entry that
// GfxFormatFind knows and the same bits per pixel on both sides.
const FormatPair s_pairs[] = {
    {D3DFMT_A8R8G8B8, IMG_FMT_ARGB8888}, {D3DFMT_X8R8G8B8, IMG_FMT_XRGB8888}, {D3DFMT_A4R4G4B4, IMG_FMT_ARGB4444},
    {D3DFMT_A1R5G5B5, IMG_FMT_ARGB1555}, {D3DFMT_R8G8B8, IMG_FMT_RGB888},     {D3DFMT_R5G6B5, IMG_FMT_RGB565},
    {D3DFMT_X1R5G5B5, IMG_FMT_RGB555},   {D3DFMT_R32F, IMG_FMT_R32F},         {D3DFMT_A8L8, IMG_FMT_AL88},
    {D3DFMT_A4L4, IMG_FMT_AL44},         {D3DFMT_L8, IMG_FMT_L8},             {D3DFMT_A8, IMG_FMT_A8},
    {D3DFMT_V8U8, IMG_FMT_VU88},         {D3DFMT_DXT1, IMG_FMT_DXT1},         {D3DFMT_DXT2, IMG_FMT_DXT2},
    {D3DFMT_DXT3, IMG_FMT_DXT3},         {D3DFMT_DXT4, IMG_FMT_DXT4},         {D3DFMT_DXT5, IMG_FMT_DXT5},
};

// A file that cannot be opened gives an empty vector, not an error; the size assertion in CheckDds
// turns that into a failure.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Copies the bytes out, so the offset needs no alignment. The caller must make sure that four
// bytes exist at that offset; CheckDds does so by asking for more than 128 bytes first.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v;
    memcpy(&v, &d[at], 4);
    return v;
}

}  // namespace

class GfxFormatTest : public GfxTest {};

// Every level of every format the back ends use, at sizes that end in
// partial blocks and odd rows: the bytes a lock exposes (pitch x rows) are
// the image library's level size, and the levels lie back to back.
TEST_F(GfxFormatTest, LevelsMatchTheImageLibrary) {
    GfxDevice* dev = Device9();
    // 12 x 20 halves to 6 x 10, which takes 2 x 3 blocks in a DXT format, and then to 3 x 5. At 8
    // x 1024 the width is already 1 at level 3 while the height goes on halving to level 10.
    const uint32_t sizes[][2] = {{64, 64}, {256, 32}, {12, 20}, {4, 4}, {8, 1024}};
    for (const FormatPair& p : s_pairs) {
        const GfxFormatInfo* f = GfxFormatFind(p.d3d);
        ASSERT_NE(f, nullptr) << p.d3d;
        EXPECT_EQ(f->bitsPerPixel, ImgFmtGetBitsPerPixel(p.img)) << f->name;
        for (const auto& s : sizes) {
            GfxTexture* t = nullptr;
            // A level count of 0 asks for the full chain, down to 1 x 1.
            ASSERT_EQ(dev->CreateTexture(s[0], s[1], 0, 0, p.d3d, D3DPOOL_SCRATCH, &t, nullptr), D3D_OK) << f->name;
            ASSERT_EQ(t->GetLevelCount(), GfxFullLevelCount(s[0], s[1]));
            // Sum of the sizes of the levels already visited, and so the place where the next one
            // must start. For DXT1 at 12 x 20, level 0 is 5 block rows of 24 bytes, so level 1
            // must start at byte 120.
            uint64_t offset = 0;
            for (uint32_t l = 0; l < t->GetLevelCount(); ++l) {
                D3DLOCKED_RECT lr{};
                ASSERT_EQ(t->LockRect(l, &lr, nullptr, 0), D3D_OK);
                const ImgSize size{s[0], s[1]};
                // For block formats a row is a row of 4 x 4 blocks, and the pitch is the bytes of
                // one such row.
                const uint32_t rows = GfxFormatRows(*f, GfxLevelDim(s[1], l));
                EXPECT_EQ(uint64_t(lr.Pitch) * rows, ImgCalcLevelBytes(p.img, size, l))
                    << f->name << " " << s[0] << "x" << s[1] << " level " << l;
                EXPECT_EQ(static_cast<uint8_t*>(lr.pBits), t->Memory() + offset) << f->name << " level " << l;
                offset += uint64_t(lr.Pitch) * rows;
                ASSERT_EQ(t->UnlockRect(l), D3D_OK);
            }
            // No bytes may be left over after the last level either.
            EXPECT_EQ(offset, t->MemoryBytes());
            t->Release();
        }
    }
}

namespace {

// The texture a DDS file describes, filled through its locks from the
// file's body; then its memory is compared with that body.
void CheckDds(GfxDevice* dev, const std::string& path) {
    // Adds the path to every failure below. The assertions do not name the file, and several files
    // go through here in one test.
    SCOPED_TRACE(path);
    const std::vector<uint8_t> d = ReadFile(path);
    // The body starts at byte 128, after the 4-byte magic and the 124-byte header. This check also
    // covers all header reads below.
    ASSERT_GT(d.size(), 128u);
    ASSERT_EQ(memcmp(d.data(), "DDS ", 4), 0);
    // A mip count of 0 in the header means one level.
    const uint32_t height = U32(d, 12), width = U32(d, 16), mips = std::max(1u, U32(d, 28));
    const uint32_t pfFlags = U32(d, 80), fourCc = U32(d, 84), bits = U32(d, 88), alphaMask = U32(d, 104);
    const bool cube = U32(d, 112) & 0x200;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // The D3DFORMAT values of the DXT formats are their FourCC codes, so a cast is enough.
    // Uncompressed files are told apart by bit count and alpha mask; whatever matches no branch
    // stays D3DFMT_UNKNOWN for the assertion below to stop.
    if (pfFlags & 4)
        format = D3DFORMAT(fourCc);
    else if (bits == 32)
        format = alphaMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    else if (bits == 24)
        format = D3DFMT_R8G8B8;
    ASSERT_NE(GfxFormatFind(format), nullptr);
    GfxBaseTexture* base = nullptr;
    GfxTexture* tex = nullptr;
    GfxCubeTexture* cubeTex = nullptr;
    if (cube) {
        // The width alone gives the edge of a cube, while the row count below uses the height, so
        // the faces must be square.
        ASSERT_EQ(dev->CreateCubeTexture(width, mips, 0, format, D3DPOOL_SCRATCH, &cubeTex, nullptr), D3D_OK);
        base = cubeTex;
    } else {
        ASSERT_EQ(dev->CreateTexture(width, height, mips, 0, format, D3DPOOL_SCRATCH, &tex, nullptr), D3D_OK);
        base = tex;
    }
    // Checked before anything is copied: a wrong level count, face count or format shows here as a
    // plain size difference.
    ASSERT_EQ(base->MemoryBytes(), d.size() - 128);
    size_t at = 128;
    // A DDS file stores the whole mip chain of one face before the next face, so the faces are the
    // outer loop.
    for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face)
        for (uint32_t l = 0; l < mips; ++l) {
            D3DLOCKED_RECT lr{};
            const HRESULT r = cube ? cubeTex->LockRect(D3DCUBEMAP_FACES(face), l, &lr, nullptr, 0)
                                   : tex->LockRect(l, &lr, nullptr, 0);
            ASSERT_EQ(r, D3D_OK);
            const uint32_t rows = GfxFormatRows(*GfxFormatFind(format), GfxLevelDim(height, l));
            // The pitch comes from the device, not from the file, so the read is bounded before
            // the copy.
            ASSERT_LE(at + size_t(lr.Pitch) * rows, d.size());
            for (uint32_t y = 0; y < rows; ++y)
                memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, &d[at + size_t(y) * lr.Pitch], lr.Pitch);
            at += size_t(lr.Pitch) * rows;
            ASSERT_EQ(cube ? cubeTex->UnlockRect(D3DCUBEMAP_FACES(face), l) : tex->UnlockRect(l), D3D_OK);
        }
    EXPECT_EQ(at, d.size());
    // Reads the texture's memory as one piece, so levels or faces in the wrong place show even
    // though each was filled through its own lock.
    EXPECT_EQ(memcmp(base->Memory(), d.data() + 128, d.size() - 128), 0);
    base->Release();
}

}  // namespace

TEST_F(GfxFormatTest, CommittedDdsFilesOfOutsideTools) {
    GfxDevice* dev = Device9();
    const std::string root = VY_SOURCE_DIR;
    // A failed ASSERT in CheckDds leaves only that function, so the files after it are still
    // checked.
    for (const char* f : {"/Tests/Fuzz/ImgDds/corpus/nv_dxt1.dds", "/Tests/Fuzz/ImgDds/corpus/nv_dxt3.dds",
                          "/Tests/Fuzz/ImgDds/corpus/nv_dxt5.dds", "/Tests/Fuzz/ImgDds/corpus/nv_rgba.dds",
                          "/Tests/Fuzz/ImgDds/corpus/nv_cube_dxt5.dds", "/Tests/Engine/Img/Fixtures/im_rgb.dds",
                          "/Tests/Engine/Img/Fixtures/im_dxt1.dds", "/Tests/Engine/Img/Fixtures/im_dxt5_mip.dds",
                          "/Tests/Engine/Img/Fixtures/im_argb_mip.dds",
                          "/Tests/Engine/Img/fixtures/dxt/rosea-nv-bc2.dds"})
        CheckDds(dev, root + f);
}

// Sizes the committed files do not have (not square, not powers of two,
// partial blocks at every level), made by nvcompress in the test.
TEST_F(GfxFormatTest, NvcompressAtOddSizes) {
    GfxDevice* dev = Device9();
    TestScratch scratch("gfxdds");
    const uint32_t sizes[][2] = {{12, 20}, {36, 8}, {100, 28}};
    for (const auto& s : sizes)
        for (const char* mode : {"-bc1", "-bc2", "-bc3", "-rgb"}) {
            // Both names are used again for each mode and size, so out.dds may still hold the
            // result of the turn before.
            const std::string tga = scratch.Path("in.tga"), dds = scratch.Path("out.dds");
            // A TGA file: an 18-byte header, then 4 bytes for each pixel.
            std::vector<uint8_t> file(18 + size_t(s[0]) * s[1] * 4);
            // Type 2 is uncompressed true colour. Width and height follow as 16-bit little-endian
            // values, then 32 bits per pixel with 8 of them alpha.
            file[2] = 2;
            file[12] = uint8_t(s[0]), file[13] = uint8_t(s[0] >> 8), file[14] = uint8_t(s[1]), file[15] = uint8_t(s[1] >> 8);
            file[16] = 32, file[17] = 8;
            for (size_t i = 18; i < file.size(); ++i)
                file[i] = uint8_t(i * 7);
            FILE* out = fopen(tga.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            fwrite(file.data(), 1, file.size(), out);
            // Closed before the tool runs, so that the buffered bytes are in the file when it is
            // read.
            fclose(out);
            const std::string cmd = std::string("nvcompress -alpha -nocuda ") + mode + " '" + tga + "' '" + dds + "' >/dev/null 2>&1";
            // A missing nvcompress also gives a status other than 0 and fails the test; it is not
            // skipped.
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            CheckDds(dev, dds);
        }
}
