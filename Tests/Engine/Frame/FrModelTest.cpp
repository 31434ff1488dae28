// Frame models: their vertices, texture coordinates and materials, the
// image-file texture cache, the content layers' model-building adds and the
// backdrop of modal frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// MeshOf copies raw vertex bytes straight over this struct, so the five packed floats have to keep
// the order and 20-byte stride of the vertex format it checks for. An added or reordered field
// would shift each value read after it.
struct V {
    float x, y, z, u, v;
};

// A copy of a model's geometry, so it stays readable after the model's handle is closed.
struct Mesh {
    std::vector<V>        vertices;
    std::vector<uint16_t> indices;
};

// Follows the model's single part to its geoset, then uses the geoset's two ids to fetch the
// device-side arrays: one id for the vertices, the other for the indices. The format is checked
// because the copy below does no conversion.
Mesh MeshOf(HGrModel m) {
    GrModel* gm = GrModelFromHandle(m);
    EXPECT_EQ(gm->parts.count, 1u);
    uint32_t gid = 0, vid = 0;
    GrGeosetGetIds(gm->parts[0]->geoset, &gid, &vid);
    uint32_t vcount = 0, icount = 0;
    const uint8_t* bytes = nullptr;
    Fvf fvf = 0;
    DdiGeosetGetVertices(vid, &vcount, &bytes, &fvf);
    EXPECT_EQ(fvf, 0x101u);
    Mesh out;
    out.vertices.resize(vcount);
    std::memcpy(out.vertices.data(), bytes, vcount * sizeof(V));
    const uint16_t* ip = nullptr;
    // This call writes vcount again, so the vertices must already have been sized and copied by
    // now.
    DdiGeosetGetIndices(gid, &icount, &ip, &vcount);
    out.indices.assign(ip, ip + icount);
    return out;
}

// Gives the first texture of the first part. The tests compare these pointers for identity, which
// shows whether two models share one texture.
CIGrTextureRef* TextureOf(HGrModel m) { return GrModelFromHandle(m)->parts[0]->material->set->textures[0]; }

void ExpectVertex(const V& v, float x, float y, float u, float vv) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, 0);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, vv);
}

// The frame system's engine state comes from a started frame system.
class FrModel : public CycleTest {
protected:
    // Built after the base SetUp, because materials need the started engine, and closed before the
    // base TearDown for the same reason.
    HGrMaterial red = nullptr;
    void SetUp() override {
        CycleTest::SetUp();
        red = GrBuildColorMaterial(0xFFFF0000u, 0x3E0, 0);
    }
    void TearDown() override {
        HandleClose(red);
        CycleTest::TearDown();
    }
};

TEST_F(FrModel, AQuadHasItsCornersTexturedWithVGrowingDownwards) {
    // The rectangle is given as low x, low y, high x, high y, and the texture edges as u, v of the
    // upper left, then u, v of the lower right. Vertices run along the low edge first, then the
    // high edge; the two triangles share the diagonal 1-2 and turn the same way.
    HGrModel m = FrameModelQuad({10, 20, 30, 60}, 0.25f, 0.5f, 0.75f, 1.0f, red);
    const Mesh s = MeshOf(m);
    ASSERT_EQ(s.vertices.size(), 4u);
    ExpectVertex(s.vertices[0], 10, 20, 0.25f, 1.0f);  // low y takes the lower texture edge
    ExpectVertex(s.vertices[1], 30, 20, 0.75f, 1.0f);
    ExpectVertex(s.vertices[2], 10, 60, 0.25f, 0.5f);
    ExpectVertex(s.vertices[3], 30, 60, 0.75f, 0.5f);
    EXPECT_EQ(s.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    GrModel* gm = GrModelFromHandle(m);
    EXPECT_EQ(gm->tag, 0x66726D65u);  // 'frme'
    EXPECT_EQ(gm->layer, 6u);
    HandleClose(m);
}

TEST_F(FrModel, AnImageFileQuadIsInsetByHalfATexel) {
    struct Case {
        uint32_t w, h, sx, sy, sw, sh;
        float    u0, v0, u1, v1;
    };
    // The second row takes texels 16 to 32 of 64 across: (16 + 0.5) / 64 = 33/128 and (32 - 0.5) /
    // 64 = 63/128. Down the image, 8 to 16 of 32 gives 17/64 and 31/64. Ending at texel centres
    // keeps linear filtering from blending in texels outside the source rectangle.
    const Case cases[] = {
        {64, 32, 0, 0, 64, 32, 1.0f / 128, 1.0f / 64, 127.0f / 128, 63.0f / 64},
        {64, 32, 16, 8, 16, 8, 33.0f / 128, 17.0f / 64, 63.0f / 128, 31.0f / 64},
    };
    for (const Case& c : cases) {
        // The expected coordinates follow from the image size passed in, and the 8 x 4 target only
        // sets the positions.
        HGrModel m = FrameModelImageFile({0, 0, 8, 4}, u"Data/missing-skin.tga", c.w, c.h, c.sx, c.sy, c.sw, c.sh,
                                         0, 0);
        const Mesh s = MeshOf(m);
        ASSERT_EQ(s.vertices.size(), 4u);
        ExpectVertex(s.vertices[0], 0, 0, c.u0, c.v1);
        ExpectVertex(s.vertices[3], 8, 4, c.u1, c.v0);
        HandleClose(m);
    }
}

TEST_F(FrModel, NineSliceColumnsFollowTheBordersAndSplitWhenTheyOverlap) {
    // One axis of a nine-slice: p0 and p1 are its ends, lo and hi the border widths at those ends,
    // and size the image's texels along it. The four results are the outer and inner edges in
    // order from p0 to p1.
    struct Case {
        float    p0, p1, lo, hi;
        uint32_t size;
        float    pos[4], tex[4];
    };
    const float h = 0.5f / 32;
    // In the narrow case 6 units are shared 8 : 4, so the low border gets 6 * 8 / 12 = 4 and the
    // high one 2. The inner edges meet at 4, leaving the middle no width, and each border shows
    // only its outer 4 or 2 texels instead of squeezing the whole border in.
    const Case cases[] = {
        // Room for both borders.
        {0, 100, 8, 4, 32, {0, 8, 96, 100}, {h, h + (1 - 2 * h) * 8 / 32, h + (1 - 2 * h) * (1 - 4.0f / 32), 1 - h}},
        // Narrower than the borders: both inner columns at the split, 8 : 4.
        {0, 6, 8, 4, 32, {0, 4, 4, 6}, {h, 4.0f / 32, 1 - 2.0f / 32, 1 - h}},
        // Mirrored: the borders grow inwards from the other side.
        {100, 0, 8, 4, 32, {100, 92, 4, 0}, {h, h + (1 - 2 * h) * 8 / 32, h + (1 - 2 * h) * (1 - 4.0f / 32), 1 - h}},
    };
    for (const Case& c : cases) {
        float pos[4], tex[4];
        FrameModelNineSliceAxis(c.p0, c.p1, c.lo, c.hi, c.size, pos, tex);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(pos[i], c.pos[i]) << c.p1 << " edge " << i;
            EXPECT_FLOAT_EQ(tex[i], c.tex[i]) << c.p1 << " edge " << i;
        }
    }
}

TEST_F(FrModel, ABorderImageIsAFourByFourGridOfNineQuads) {
    // The second border value is the bottom and the fourth the top: the inner edges lie at y = 4
    // and y = 50 - 12 = 38.
    HGrModel m = FrameModelBorderImage({0, 0, 100, 50}, {8, 4, 8, 12}, u"Data/missing-border.tga", 32, 32, 0, 0);
    const Mesh s = MeshOf(m);
    ASSERT_EQ(s.vertices.size(), 16u);
    ASSERT_EQ(s.indices.size(), 54u);
    const float h = 0.5f / 32;
    // Vertices go row by row from the bottom, so column i of row j is vertex j * 4 + i, and 15 is
    // the far corner.
    ExpectVertex(s.vertices[0], 0, 0, h, 1 - h);         // bottom-left corner: the image's lower edge
    ExpectVertex(s.vertices[15], 100, 50, 1 - h, h);     // top-right
    EXPECT_FLOAT_EQ(s.vertices[4].y, 4);                 // the bottom border's inner edge
    EXPECT_FLOAT_EQ(s.vertices[8].y, 38);                // the top border's inner edge
    EXPECT_FLOAT_EQ(s.vertices[5].x, 8);
    EXPECT_FLOAT_EQ(s.vertices[6].x, 92);
    // Every quad of the grid, wound as a single quad is.
    for (uint16_t j = 0; j < 3; ++j)
        for (uint16_t i = 0; i < 3; ++i) {
            // p is the quad's low corner, p + 1 its neighbour along x and p + 4 the one above. The
            // middle quad (i = j = 1) has p = 5 and starts at index 24: 5, 9, 6, 6, 9, 10.
            const uint16_t p = uint16_t(j * 4 + i);
            const std::vector<uint16_t> q(s.indices.begin() + (j * 3 + i) * 6, s.indices.begin() + (j * 3 + i) * 6 + 6);
            EXPECT_EQ(q, (std::vector<uint16_t>{p, uint16_t(p + 4), uint16_t(p + 1), uint16_t(p + 1),
                                                uint16_t(p + 4), uint16_t(p + 5)}));
        }
    HandleClose(m);
}

TEST_F(FrModel, APatternTextureRepeatsItsBitsInEveryRow) {
    // Pattern bits map to columns from the lowest bit up. Each 0xFC byte has its two lowest bits
    // clear, so columns 0 and 1 of every eight are fully transparent and the other six take the
    // colour.
    HGrTexture t = FrameModelPatternTexture(0xFCFCFCFCu, 0xFF00FF00u);
    auto* data = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
    ASSERT_NE(data->storage, nullptr);
    const auto* px = reinterpret_cast<const uint32_t*>(data->storage[0]);
    for (uint32_t row : {0u, 17u, 31u})
        for (uint32_t i = 0; i < 32; ++i)
            EXPECT_EQ(px[row * 32 + i], (i % 8) < 2 ? 0u : 0xFF00FF00u) << "row " << row << " column " << i;
    HandleClose(t);
}

TEST_F(FrModel, AnOutlineIsFourDegenerateEdgesWithThePatternRepeatingEvery32Units) {
    // Each edge has two vertices of its own, so u can restart from 0 at each corner: 64 / 32 = 2
    // along the bottom, then 16 / 32 = 0.5 up the right side. Each triangle repeats its last
    // vertex and has no area; it shows only as a line, in wireframe.
    HGrModel m = FrameModelOutline({0, 0, 64, 16}, 0xFFFFFFFFu, 0xF0F0F0F0u);
    const Mesh s = MeshOf(m);
    ASSERT_EQ(s.vertices.size(), 8u);
    EXPECT_EQ(s.indices, (std::vector<uint16_t>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}));
    ExpectVertex(s.vertices[0], 0, 0, 0, 0);
    ExpectVertex(s.vertices[1], 64, 0, 2, 0);      // bottom: two pattern lengths
    ExpectVertex(s.vertices[3], 64, 16, 0.5f, 0);  // right: half of one
    ExpectVertex(s.vertices[5], 0, 16, 2, 0);
    ExpectVertex(s.vertices[7], 0, 0, 0.5f, 0);
    HandleClose(m);
}

TEST_F(FrModel, ImageFilesShareOneCachedTextureUntilTheCacheIsFlushed) {
    // Empties what earlier work may have cached, so the counts below start from zero.
    FrameFlushImageCache();
    HGrModel a = FrameModelImageFile({0, 0, 4, 4}, u"Data/Skin.tga", 4, 4, 0, 0, 4, 4, 0, 0);
    HGrModel b = FrameModelBorderImage({0, 0, 4, 4}, {1, 1, 1, 1}, u"DATA/skin.TGA", 4, 4, 0, 0);
    EXPECT_EQ(FrameImageFileCacheCount(), 1u);  // letter case does not matter
    EXPECT_EQ(TextureOf(a), TextureOf(b));
    EXPECT_EQ(TextureOf(a), GrTextureRefFromHandle(FrameImageFileCache(u"data/skin.tga")));
    FrameFlushImageCache();
    EXPECT_EQ(FrameImageFileCacheCount(), 0u);
    FrameImageFileCache(u"Data/Skin.tga");
    EXPECT_EQ(FrameImageFileCacheCount(), 1u);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(FrModel, AnImageThatCannotBeLoadedIsLoggedAndStillGivesAModel) {
    FrameFlushImageCache();
    char dir[] = "/tmp/frmodel-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string damaged = std::string(dir) + "/damaged.tga";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // image is loaded.
    std::ofstream(damaged) << "not an image at all";
    struct Case {
        std::string path, line;
    };
    const Case cases[] = {
        {"Data/not-there.tga", "Data/not-there.tga' file not found"},
        {damaged, "damaged.tga' format unrecognized"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::u16string path(c.path.begin(), c.path.end());
        HGrModel m = FrameModelImageFile({0, 0, 4, 4}, path.c_str(), 4, 4, 0, 0, 4, 4, 0, 0);
        GrTextureRefPrepare(TextureOf(m));  // the load a back end asks for before drawing
        EXPECT_TRUE(LogCapture::Has(c.line)) << c.path;
        auto* t = static_cast<CIGrTexture2dData*>(GrTextureRefGetTexture(TextureOf(m)));
        ASSERT_NE(t->storage, nullptr);  // a plain stand-in: the UI goes on
        EXPECT_EQ(0, std::memcmp(t->storage[0], kGrTexturePlaceholder, sizeof kGrTexturePlaceholder)) << c.path;
        HandleClose(m);
    }
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(damaged.c_str());
    rmdir(dir);
    LogCapture log;
    HGrModel empty = FrameModelImageFile({0, 0, 4, 4}, u"", 4, 4, 0, 0, 4, 4, 0, 0);
    // Here the message is expected from building the model alone, with no GrTextureRefPrepare call
    // before it.
    EXPECT_TRUE(LogCapture::Has("Frame: image file cannot be loaded"));
    auto* data = static_cast<CIGrTexture2dData*>(GrTextureRefGetTexture(TextureOf(empty)));
    ASSERT_NE(data->storage, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(data->storage[0])[0], 0xFF808080u);
    HandleClose(empty);
}

// The content adds, from a frame's paint handler.
class FrModelAdds : public FrModel {
protected:
    // Lists up to 16 models of one layer in their stored order; a negative count becomes an empty
    // list.
    std::vector<HandleRecord*> Layer(FrameId f, uint32_t layer) {
        HandleRecord* m[16];
        const int32_t n = FrameContentCollectLayer(f, layer, m, 16);
        return n < 0 ? std::vector<HandleRecord*>{} : std::vector<HandleRecord*>(m, m + n);
    }
};

TEST_F(FrModelAdds, AddsSnapTheirRectangleAndShareTheModelOnlyWhenAskedFor) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    HandleRecord* returned = nullptr;
    // Starts as a non-null dummy, so finding nullptr later proves that the add wrote to it.
    HandleRecord* nullFile = reinterpret_cast<HandleRecord*>(1);
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        // Bit n asks for layer n: 0x4 is layer 2, 0x8 layer 3 and 0x10 layer 4. Testing the bits
        // keeps a repaint of one layer from adding models to the others.
        const uint32_t mask = reinterpret_cast<FrameContentRecord*>(w)->layers;
        if (mask & 0x4) FrameAddImage(f, {0.3f, 0.3f, 20.2f, 10.6f}, red, {1, 1}, {0, 0}, 2, nullptr);
        if (mask & 0x8) FrameAddOutline(f, {0, 0, 20, 10}, 0xFFFFFFFFu, 0xFFFFFFFFu, 3, &returned);
        const uint32_t src[4] = {0, 0, 4, 4};
        if (mask & 0x10) FrameAddImageFile(f, {5, 5, 5, 9}, u"Data/a.tga", {4, 4}, src, 0, 0, 4, &nullFile);
        return 0;
    });
    Tick();
    const std::vector<HandleRecord*> images = Layer(f, 2);
    ASSERT_EQ(images.size(), 1u);
    const float P = FrameGetPixelSize();
    // Edges round up to whole pixels, low edges included, with a hundredth of a pixel of tolerance
    // for rounding error. With P = 1, 0.3 becomes 1 and 20.2 becomes 21, while 5.005 stays 5.
    const auto snap = [P](float c) { return std::ceil(c / P - 0.01f) * P; };
    const Mesh s = MeshOf(images[0]);
    EXPECT_FLOAT_EQ(s.vertices[0].x, snap(0.3f));
    EXPECT_FLOAT_EQ(s.vertices[0].y, snap(0.3f));
    EXPECT_FLOAT_EQ(s.vertices[3].x, snap(20.2f));
    EXPECT_FLOAT_EQ(s.vertices[3].y, snap(10.6f));
    const std::vector<HandleRecord*> outlines = Layer(f, 3);
    ASSERT_EQ(outlines.size(), 1u);
    ASSERT_NE(returned, nullptr);
    EXPECT_NE(outlines[0], returned);                  // the layer's own reference
    EXPECT_EQ(outlines[0]->object, returned->object);  // of the same model
    EXPECT_EQ(nullFile, nullptr);  // no width: no model
    EXPECT_TRUE(Layer(f, 4).empty());
    // The layer lets its reference go on a repaint; ours stays good.
    HandleRecord* ours = returned;
    // Only layer 3 is repainted. The handler then stores a new handle in `returned`, which is why
    // the first was saved: both belong to the test and are closed at the end.
    FrameInvalidateLayers(f, 0x8);
    Tick();
    EXPECT_EQ(MeshOf(ours).vertices.size(), 8u);
    EXPECT_NE(Layer(f, 3)[0]->object, ours->object);
    HandleClose(ours);
    HandleClose(returned);
}

TEST_F(FrModelAdds, ImageSizesMustBePowersOfTwoAtLeastAsWideAsHigh) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    // The first width is not a power of two; the second size has two powers of two but is higher
    // than wide.
    for (FrameImageSize bad : {FrameImageSize{48, 16}, FrameImageSize{16, 32}}) {
        On(f, FRAME_MSG_PAINT, [f, bad](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
            FrameAddBorderImageThirds(f, {0, 0, 10, 10}, u"Data/b.tga", bad, 0, 0, 1, nullptr);
            return 0;
        });
        FrameInvalidate(f);
        // The death test runs Tick in a child process, so this one survives to try the next size.
        // "width" must match the child's error output.
        EXPECT_DEATH(Tick(), "width") << bad.width << "x" << bad.height;
    }
}

TEST_F(FrModelAdds, AModalFramesBackdropDarkensTheScreenOverAQuarterSecond) {
    const FrameId dlg = Box("dlg", 0, 100, 100, 200, 100, FRAME_STYLE_MODAL);
    Tick();
    const std::vector<HandleRecord*> first = Layer(dlg, 0);
    ASSERT_FALSE(first.empty());
    HandleRecord* backdrop = first[0];  // before the layer's own models
    EXPECT_EQ(MeshOf(backdrop).vertices.size(), 4u);
    std::vector<int32_t> alpha;
    // Six steps of 50 ms make 300 ms, past the quarter second, so the sample taken after the loop
    // sees the finished fade. The same model is read throughout, as its part colour changes in
    // place.
    for (int i = 0; i < 6; ++i) {
        alpha.push_back(int32_t(GrModelFromHandle(backdrop)->parts.data[0]->colour >> 24));
        Tick(50);
    }
    alpha.push_back(int32_t(GrModelFromHandle(backdrop)->parts.data[0]->colour >> 24));
    EXPECT_LT(alpha.front(), 20);  // one short frame old
    // Equal neighbours are allowed, because the alpha holds at 51 once the fade is over.
    for (size_t i = 1; i < alpha.size(); ++i) EXPECT_GE(alpha[i], alpha[i - 1]);
    EXPECT_EQ(alpha.back(), 51);
}

}  // namespace
