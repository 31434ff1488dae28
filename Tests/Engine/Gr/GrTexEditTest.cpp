// Texture editing: immediate and queued edits in call order, the work
// budget, copy-on-write between handle objects, dirty rectangles, level
// removal, alpha sampling.
#include <cstring>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgUnpack.h"
#include "GrTestBackend.h"
#include "GrTexTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace grtex;

// Look the object up again after an edit instead of keeping the pointer: copy-on-write can put
// another object behind the same handle. The cast is unchecked, so the handle must be that of a 2D
// texture.
CIGrTexture2dData* Obj(HGrTexture h) { return static_cast<CIGrTexture2dData*>(GrTextureFromHandle(h)); }

// An "ARGB 8888" texture of one colour (editable unless told otherwise).
HGrTexture Solid(uint32_t w, uint32_t h, uint32_t colour, uint32_t flags = GR_TEXTURE_EDITABLE) {
    // GR_TEXTURE_ADOPT is added whatever flags the caller passes, so the texture takes over the
    // image memory and nothing is freed here.
    const ImgSize size{w, h};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < w * h; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, flags | GR_TEXTURE_ADOPT);
}
// Reads the stored pixels without a fetch, so edits that are still queued do not show. The tests
// rely on this to tell waiting edits from finished ones. The whole level is converted, then
// indexed row by row with the width of that level.
uint32_t Texel(HGrTexture t, uint32_t x, uint32_t y, uint32_t level = 0) {
    CIGrTexture2dData* o = Obj(t);
    const ImgSize      s = ImgCalcLevelSize(ImgSize{o->width, o->height}, level);
    return ToArgb(o->storage[level], o->format, s)[y * s.width + x];
}

// What a device's fetch does: finishes the file read and the queued edits.
void Fetch(HGrTexture t) {
    // The answers are thrown away; the call is made for its side effect alone.
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(GrTextureGetId(t), size, &levels, &flags);
}

// The throttle and the work counter are shared by all textures, so they are reset on both sides of
// a test. The destructor also runs when an ASSERT leaves the test early.
struct Fresh {
    Fresh() {
        GrTextureSetThrottle(1);
        GrTextureResetWork();
    }
    ~Fresh() {
        GrTextureSetThrottle(1);
        GrTextureResetWork();
    }
};

TEST(GrTexEdit, BltClipsToBothTexturesAndStartsFromZero) {
    Fresh          f;
    HGrTexture     src = Solid(256, 256, 0xFF102030, 0);
    HGrTexture     dst = GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{64, 64}, 0, 0);
    // Only 64 - 32 = 32 texels fit each way, so the 256 x 256 source is cut to the lower right
    // quarter of the target.
    GrTextureBlt(dst, ImgPoint{32, 32}, src, 0);
    EXPECT_EQ(Texel(dst, 31, 31), 0u);
    EXPECT_EQ(Texel(dst, 32, 32), 0xFF102030u);
    EXPECT_EQ(Texel(dst, 63, 63), 0xFF102030u);
    EXPECT_EQ(Texel(dst, 10, 50), 0u);
    // Level 2 is 16 x 16, so its texel (8, 8) covers the block that starts at (32, 32) in level 0.
    EXPECT_EQ(Texel(dst, 8, 8, 2), 0xFF102030u);  // carried down the chain
    EXPECT_EQ(GrTextureGetWork(), 0u);           // unblended copies cost nothing
    {
        Capture cap;
        // The rectangle starts at x = 300, past the source's width of 256, so clipping leaves
        // nothing to copy.
        GrTextureBltRect(dst, ImgPoint{0, 0}, src, ImgRect{300, 0, 400, 10}, 0, 0);
        EXPECT_TRUE(cap.Logged("ProcessBlt(): Rectangle entirely outside bounds"));
        // A side of 256 halves down to 1 over levels 0 to 8, so level 9 lies beyond even a full
        // chain.
        GrTextureBltRect(dst, ImgPoint{0, 0}, src, ImgRect{0, 0, 4, 4}, 9, 0);
        EXPECT_TRUE(cap.Logged("ProcessBlt(): Level offset beyond available level data"));
    }
    HandleClose(src);
    HandleClose(dst);
}

TEST(GrTexEdit, WorkBudgetQueuesEditsUntilTheFramePump) {
    Fresh      f;
    // Both sources hold 4096 texels and both are read through a 4 x 4 rectangle, so the charges of
    // 10 and 1 below come from neither of those counts.
    HGrTexture wide = Solid(128, 32, 0xFF0000FF), small = Solid(64, 64, 0xFF00FF00);
    HGrTexture dst = Solid(128, 128, 0xFF000000);
    GrTextureBltRect(dst, ImgPoint{0, 0}, wide, ImgRect{0, 0, 4, 4}, 0, 1);
    EXPECT_EQ(GrTextureGetWork(), 10u);
    GrTextureBltRect(dst, ImgPoint{0, 0}, small, ImgRect{0, 0, 4, 4}, 0, 1);
    EXPECT_EQ(GrTextureGetWork(), 11u);
    GrTextureBltRect(dst, ImgPoint{0, 0}, wide, ImgRect{0, 0, 4, 4}, 0, 0);
    EXPECT_EQ(GrTextureGetWork(), 11u);
    // Five more blended copies at 10 each bring the counter from 11 to 61.
    for (int i = 0; i < 5; ++i) GrTextureBltRect(dst, ImgPoint{0, 0}, wide, ImgRect{0, 0, 4, 4}, 0, 1);
    EXPECT_EQ(GrTextureGetWork(), 61u);
    // Over budget: the next edits wait, in call order, for the end of the frame.
    GrTextureBltRect(dst, ImgPoint{8, 0}, small, ImgRect{0, 0, 4, 4}, 0, 0);
    GrTextureAdjustColors(dst, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    // The copy is unblended and would cost nothing, yet it waits too: once the budget is spent,
    // free edits queue as well.
    EXPECT_EQ(Texel(dst, 8, 0), 0xFF000000u);
    EXPECT_FALSE(GrTextureRefIsReady(GrTextureRefFromHandle(dst)));
    GrTextureResetWork();
    GrTextureUpdate();
    EXPECT_TRUE(GrTextureRefIsReady(GrTextureRefFromHandle(dst)));
    const uint32_t halfGreen = Texel(dst, 8, 0);
    EXPECT_EQ(halfGreen >> 24, 0xFFu);
    EXPECT_GT((halfGreen >> 8) & 0xFF, 0x20u);  // blitted, then darkened
    // The upper bound checks the order. Had the copy run last, green would still be 0xFF.
    EXPECT_LT((halfGreen >> 8) & 0xFF, 0xF0u);
    // The counter was cleared before the pump, so this is the price of the two queued edits:
    // nothing for the unblended copy and 1 for the colour change.
    EXPECT_EQ(GrTextureGetWork(), 1u);
    // Without throttling nothing waits.
    GrTextureSetThrottle(0);
    // At 10 each these copies would come to 200, far past the 61 that made edits wait above.
    for (int i = 0; i < 20; ++i) GrTextureBltRect(dst, ImgPoint{0, 0}, wide, ImgRect{0, 0, 4, 4}, 0, 1);
    EXPECT_TRUE(GrTextureRefIsReady(GrTextureRefFromHandle(dst)));
    for (HGrTexture h : {wide, small, dst}) HandleClose(h);
}

// Uses up the frame's budget so that the next edits queue.
void SpendBudget() {
    // The copies must be blended (last argument 1): unblended ones cost nothing and the loop below
    // would never end. It watches the counter, so it does not depend on the price of one copy.
    HGrTexture a = Solid(128, 4, 0xFF000000), b = Solid(4, 4, 0);
    while (GrTextureGetWork() < 60) GrTextureBltRect(b, ImgPoint{0, 0}, a, ImgRect{0, 0, 4, 4}, 0, 1);
    HandleClose(a);
    HandleClose(b);
}

TEST(GrTexEdit, AnEditOfTheSourceWaitsForTheCopyThatReadsIt) {
    Fresh      f;
    HGrTexture a = Solid(16, 16, 0xFFC0C0C0), b = Solid(16, 16, 0xFF000000);
    SpendBudget();
    GrTextureBlt(b, ImgPoint{0, 0}, a, 0);                       // queued on b and a
    GrTextureRemoveLevel(a, 1);                                  // no budget test, but a is busy: queued
    GrTextureAdjustColors(a, -0.5f, 1.0f, 0.0f, 1.0f, 1.0f);     // queued after it
    // The stored size is unchanged, which shows that the level removal has not run yet.
    EXPECT_EQ(Obj(a)->width, 16u);
    // The device fetching b forces b's queue, which runs a's after the copy.
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(GrTextureGetId(b), size, &levels, &flags);
    // Texel (5, 5) exists in the 8 x 8 level too and the colour is solid, so an early level
    // removal would not show here. An early darkening would, as a value below 0xC0.
    EXPECT_EQ(Texel(b, 5, 5), 0xFFC0C0C0u);  // a as it was when the copy was asked for
    EXPECT_EQ(Obj(a)->width, 8u);            // then a lost its top level
    EXPECT_EQ(Obj(a)->firstOp, nullptr);     // and was darkened
    EXPECT_LT(Texel(a, 1, 1) & 0xFF, 0xC0u);
    HandleClose(a);
    HandleClose(b);
}

TEST(GrTexEdit, QueuedBltsIntoALoadingTextureRunAfterTheLoadInOrder) {
    Fresh       f;
    TestScratch dir("grtexedit");
    HArchive    ar = FileOpenArchive(Wide(dir.Dir() + "/d.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                     nullptr);
    ASSERT_NE(ar, nullptr);
    // The short name made from an id is looked up in the default archive, so this must be set
    // before the texture is created.
    FileSetDefaultArchive(ar);
    char16_t name[4];
    FileNameFromId(31, name);
    // The archive does not hold this file yet, so the texture has no pixels to edit and the copies
    // below must queue although the budget is unspent.
    HGrTexture t = GrTextureCreateFromFile(name, GR_TEXTURE_EDITABLE);
    HGrTexture red = Solid(4, 4, 0xFFFF0000, 0), green = Solid(4, 4, 0xFF00FF00, 0);
    GrTextureBlt(t, ImgPoint{0, 0}, red, 0);
    // Green goes to the same place as red, so the colour found at (1, 1) tells which copy ran
    // last.
    GrTextureBlt(t, ImgPoint{0, 0}, green, 0);
    GrTextureBlt(t, ImgPoint{4, 0}, red, 0);
    EXPECT_NE(Obj(t)->firstOp, nullptr);
    const std::vector<uint8_t> bytes = ReadFile(ImgFixturePath("nv_rgba.dds"));
    HFile                      w = FileOpen(name, FILE_FLAG_WRITE, nullptr);
    FileWrite(w, bytes.data(), uint32_t(bytes.size()));
    HandleClose(w);
    // A missing content file is looked for again only every 10 frames, so fewer pumps might not
    // find it. The fetch after the loop finishes whatever read is still open.
    for (int i = 0; i < 10; ++i) GrTextureUpdate();
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(GrTextureGetId(t), size, &levels, &flags);
    EXPECT_EQ(size[0], 8u);
    EXPECT_EQ(Texel(t, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(Texel(t, 5, 1), 0xFFFF0000u);
    const std::vector<uint32_t> file = RgbaToArgb(ReadFile(ImgFixturePath("nv_rgba.dds.rgba")));
    // Row 6 lies below the 4-texel-high copies, so the file's own pixel must survive there, at
    // index 6 * 8 + 2 = 50.
    EXPECT_EQ(Texel(t, 2, 6), file[6 * 8 + 2]);
    for (HGrTexture h : {t, red, green}) HandleClose(h);
    // The default is cleared before the archive is closed, so that no later test looks up names in
    // a closed archive.
    FileSetDefaultArchive(nullptr);
    HandleClose(ar);
}

TEST(GrTexEdit, CopyOnWriteBetweenHandleObjects) {
    Fresh                f;
    const std::u16string path = Wide(ImgFixturePath("nv_rgba.dds"));
    HGrTexture           red = Solid(4, 4, 0xFFFF0000, 0);
    // The only handle object: edited in place and taken out of the registry.
    HGrTexture only = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_EDITABLE);
    // Finishing the load first lets the copy below run at once instead of queueing behind the
    // read.
    Fetch(only);
    CIGrTexture* before = GrTextureFromHandle(only);
    const uint32_t clones = GrTextureGetCloneCount();
    GrTextureBlt(only, ImgPoint{0, 0}, red, 0);
    EXPECT_EQ(GrTextureFromHandle(only), before);
    EXPECT_EQ(GrTextureGetCloneCount(), clones);
    HGrTexture later = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_EDITABLE);
    Fetch(later);
    // The first handle is still open, so its object is alive and its address cannot have been
    // reused. A different pointer therefore means a fresh load.
    EXPECT_NE(GrTextureFromHandle(later), before);
    // Two handle objects on one texture: the editing one gets a clone.
    HGrTexture second = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_EDITABLE);
    // The clone test means something only if both handles really share one object, hence ASSERT.
    ASSERT_EQ(GrTextureFromHandle(second), GrTextureFromHandle(later));
    const uint32_t original = Texel(later, 1, 1);
    GrTextureBlt(second, ImgPoint{0, 0}, red, 0);
    EXPECT_NE(GrTextureFromHandle(second), GrTextureFromHandle(later));
    EXPECT_EQ(GrTextureGetCloneCount(), clones + 1);
    EXPECT_EQ(Texel(second, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(Texel(later, 1, 1), original);
    // Texel (6, 6) is outside the 4 x 4 copy, so equality shows that the clone took over the rest
    // of the pixels.
    EXPECT_EQ(Texel(second, 6, 6), Texel(later, 6, 6));
    for (HGrTexture h : {red, only, later, second}) HandleClose(h);
    // The count covers every live texture, so a clone left behind, or a handle an earlier test did
    // not close, shows up here.
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrTexEdit, PartialEditsTravelAsOneDirtyRectangle) {
    Fresh              f;
    grtest::TestDevice dev;
    HGrTexture         t = Solid(64, 64, 0xFF000000), red = Solid(8, 8, 0xFFFF0000, 0);
    const uint32_t     id = GrTextureGetId(t);
    uint32_t           size[2], levels, flags;
    DdiTextureGetLevelInfo(id, size, &levels, &flags);  // fetched: changed flag cleared
    // The test back end only records commands and uploads nothing, so the test itself marks the
    // texture as held by the device.
    DdiIdSetLoaded(dev.id, GR_ID_TEXTURE, id);
    GrTextureBlt(t, ImgPoint{8, 4}, red, 0);
    GrTextureBlt(t, ImgPoint{40, 20}, red, 0);
    // The copies cover (8, 4) to (16, 12) and (40, 20) to (48, 28). The union is kept as left,
    // top, right, bottom, with the last two exclusive.
    const uint32_t want[4] = {8, 4, 48, 28};
    EXPECT_EQ(memcmp(Obj(t)->dirty, want, sizeof(want)), 0);
    // Remembering the count limits the search below to runs handed over by this flush.
    const size_t from = grtest::runs.size();
    GrDeviceFlushCommands(GrDeviceGet(dev.handle));
    bool sent = false;
    for (size_t i = from; i < grtest::runs.size(); ++i) {
        const grtest::RunRec& r = grtest::runs[i];
        // Word(4) is the opcode of a run's first command, so the rectangle is found only if it
        // leads its run. The id follows at byte 8 and the four edges at 12 to 24.
        if (r.buffer == 1 && r.Word(4) == DDI_TEXTURE_RECT)
            sent = r.Word(8) == id && r.Word(12) == 8 && r.Word(16) == 4 && r.Word(20) == 48 && r.Word(24) == 28;
    }
    EXPECT_TRUE(sent);
    EXPECT_EQ(GrIdIsLoaded(dev.id, GR_ID_TEXTURE, id), 1u);
    // A whole-texture change releases the device's copy instead.
    GrTextureRemoveLevel(t, 1);
    EXPECT_EQ(GrIdIsLoaded(dev.id, GR_ID_TEXTURE, id), 0u);
    HandleClose(t);
    HandleClose(red);
}

TEST(GrTexEdit, RemoveLevelDownToOneBlock) {
    Fresh      f;
    ImgLevels* img = ImgMemAlloc(IMG_FMT_DXT1, ImgSize{8, 8}, 0, nullptr);
    memset(img[0], 0x55, ImgCalcLevelBytes(IMG_FMT_DXT1, ImgSize{8, 8}, 0));
    HGrTexture t = GrTextureCreate(img, IMG_FMT_DXT1, ImgSize{8, 8}, 1, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
    // One level is passed in, yet the texture counts the full chain of 8, 4, 2 and 1.
    EXPECT_EQ(Obj(t)->levelCount, 4u);
    GrTextureRemoveLevel(t, 1);
    EXPECT_EQ(Obj(t)->width, 4u);
    EXPECT_EQ(Obj(t)->levelCount, 3u);
    Capture cap;
    GrTextureRemoveLevel(t, 1);
    // A DXT1 block covers 4 x 4 texels, so the top level is now a single block and cannot shrink
    // further. The refusal must leave the size alone.
    EXPECT_TRUE(cap.Logged("ProcessRemoveLevel(): Attempted to remove last level"));
    EXPECT_EQ(Obj(t)->width, 4u);
    HandleClose(t);
}

TEST(GrTexEdit, UnpackAndSampleAlpha) {
    Fresh         f;
    const ImgSize size{8, 8};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_DXT5, size, 0, nullptr);
    const uint32_t full = ImgCalcLevelCount(size);
    for (uint32_t l = 0; l < full; ++l) {
        // A DXT5 block is 16 bytes, 8 of alpha and then 8 of colour. Level 0 has four blocks, of
        // which number 3 is the lower right one; each smaller level has one block, with alpha 90
        // plus its level number.
        const uint32_t blocks = ImgCalcLevelBytes(IMG_FMT_DXT5, size, l) / 16;
        for (uint32_t b = 0; b < blocks; ++b) {
            ImgDxtSolidAlphaBlock(img[l] + b * 16, l == 0 ? (b == 3 ? 200 : 60) : 90 + l);
            ImgDxtSolidColorBlock(img[l] + b * 16 + 8, 0x808080, 1);
        }
    }
    // The copy is taken before the texture adopts the image, because unpacking changes the
    // texture's own blocks. It later goes through ImgUnpackLevels() to give the expected bytes.
    ImgLevels* copy = ImgMemAlloc(IMG_FMT_DXT5, size, 0, nullptr);
    for (uint32_t l = 0; l < full; ++l) memcpy(copy[l], img[l], ImgCalcLevelBytes(IMG_FMT_DXT5, size, l));
    HGrTexture t = GrTextureCreate(img, IMG_FMT_DXT5, size, full, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
    // The coordinate 1.0 lands in the last block and does not wrap round to the first, which would
    // give 60.
    EXPECT_EQ(GrTextureSampleAlpha(t, 1.0f, 1.0f, 0), 200u);
    EXPECT_EQ(GrTextureSampleAlpha(t, 0.0f, 0.0f, 0), 60u);
    // Level 99 is clamped to the end of the chain: 8 x 8 has 4 levels, so the answer is 90 + 3 =
    // 93.
    EXPECT_EQ(GrTextureSampleAlpha(t, 0.5f, 0.5f, 99), 90u + full - 1);  // the last level
    GrTextureUnpack(t, 1);
    ImgUnpackLevels(copy, IMG_FMT_DXT5, size, full, 1);
    for (uint32_t l = 0; l < full; ++l)
        EXPECT_EQ(memcmp(Obj(t)->storage[l], copy[l], ImgCalcLevelBytes(IMG_FMT_DXT5, size, l)), 0) << l;
    ImgMemFree(copy);
    HandleClose(t);
    // Textures of other formats, or without pixels, have no alpha to sample.
    HGrTexture plain = Solid(8, 8, 0x10FFFFFF), empty = GrTextureCreateEmpty(IMG_FMT_DXT5, size, 0, 0);
    // The pixels hold alpha 0x10, so 255 shows that they are not read and the texture counts as
    // opaque.
    EXPECT_EQ(GrTextureSampleAlpha(plain, 0.5f, 0.5f, 0), 255u);
    EXPECT_EQ(GrTextureSampleAlpha(empty, 0.5f, 0.5f, 0), 255u);
    HandleClose(plain);
    HandleClose(empty);
}

}  // namespace
