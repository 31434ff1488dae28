// Vertex formats: engine words to back-end words, declarations of the words
// with extra bits, and the device's declaration cache across a reset.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include "Engine/Dx9/Dx9Fvf.h"
#include "Platform/Gfx/GfxVertex.h"

namespace {

TEST(Dx9FvfConvert, EngineWordsBecomeBackEndWords) {
    struct Case {
        uint32_t engine, word, size;
    };
    // Each row gives an engine word, its back-end word and the stride as a sum of parts. In the
    // first, 0x1 is a 12-byte position, 0x4 a 12-byte normal and 0x200 two 8-byte coordinate
    // pairs, 40 bytes in all. The packed frame takes 12 bytes, against 36 for three full vectors.
    const Case cases[] = {
        {0x1 | 0x4 | 0x200, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 12 + 12 + 16},
        {0x1 | 0x2 | 0x10, 0x8006 | DX9_FVF_TANGENT, 12 + 4 + 12},
        {0x1 | 0x8 | 0x100, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 12 + 4 + 8},
        {0x1 | 0x40 | 0x8000, D3DFVF_XYZ | DX9_FVF_PACKED_FRAME | (8u << 8), 12 + 12 + 64},
        {0x1 | 0x4 | 0x10 | 0x20 | 0x300, D3DFVF_XYZ | D3DFVF_NORMAL | DX9_FVF_TANGENT | DX9_FVF_BINORMAL | D3DFVF_TEX2,
         12 * 4 + 16},
        {0x1, D3DFVF_XYZ, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dx9FvfConvert(c.engine), c.word) << std::hex << c.engine;
        EXPECT_EQ(Dx9FvfVertexSize(c.engine), c.size) << std::hex << c.engine;
        // The device reads vertices of the word with the same stride (a
        // skinned word carries one beta: its matrix indices).
        if (!(c.word & DX9_FVF_EXTRA)) {
            EXPECT_EQ(GfxFvfSize(c.word), c.size) << std::hex << c.word;
        }
    }
    // The skinned word in the table carries a tangent too, so this one stands in without it: 36
    // bytes, 4 of them the matrix indices.
    EXPECT_EQ(GfxFvfSize(D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL | D3DFVF_TEX1), 12u + 4 + 12 + 8);
}

TEST(Dx9FvfConvert, WordsNoEntryTakesAreFatal) {
    // This style runs each death statement in a freshly started process, not a bare fork, which
    // matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 0x44 lacks 0x1, the position bit that every word in the table above has.
    EXPECT_DEATH(Dx9FvfConvert(0x44), "");
    EXPECT_DEATH(Dx9FvfConvert(0x1 | 0x80), "");
    EXPECT_DEATH(Dx9FvfBuildDeclaration(DX9_FVF_PACKED_FRAME | D3DFVF_NORMAL, nullptr), "");
}

TEST(Dx9FvfDeclaration, ElementsFollowTheWord) {
    D3DVERTEXELEMENT9 e[16];
    // The count leaves out the end marker, so the array needs one entry more than the number
    // returned.
    ASSERT_EQ(Dx9FvfBuildDeclaration(0x8006 | DX9_FVF_TANGENT, e), 3u);
    EXPECT_EQ(e[1].Usage, D3DDECLUSAGE_BLENDINDICES);
    EXPECT_EQ(e[1].Offset, 12u);
    EXPECT_EQ(e[1].Type, D3DDECLTYPE_D3DCOLOR);
    EXPECT_EQ(e[2].Usage, D3DDECLUSAGE_TANGENT);
    EXPECT_EQ(e[2].Offset, 16u);
    EXPECT_EQ(e[3].Stream, 0xFFu);  // end marker
    ASSERT_EQ(Dx9FvfBuildDeclaration(D3DFVF_XYZ | D3DFVF_DIFFUSE | DX9_FVF_PACKED_FRAME | D3DFVF_TEX2, e), 7u);
    const uint8_t usages[7] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TANGENT,
                               D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD};
    // Colour and the three packed vectors take 4 bytes each, so the coordinates start at 12 + 4 +
    // 3 * 4 = 28 and the second pair at 36.
    const uint16_t offsets[7] = {0, 12, 16, 20, 24, 28, 36};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(e[i].Usage, usages[i]) << i;
        EXPECT_EQ(e[i].Offset, offsets[i]) << i;
    }
    // Both coordinate elements share one usage; the index alone tells them apart.
    EXPECT_EQ(e[6].UsageIndex, 1u);
}

TEST_F(Dx9DeviceTest, PlainWordsUseSetFvfOthersACachedDeclaration) {
    ASSERT_EQ(Create(), 0u);
    uint32_t mark = GfxLog().Size();
    Dx9FvfSet(dev, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    EXPECT_EQ(Methods(mark), std::vector<GfxMethod>{GfxMethod::SetFVF});
    mark = GfxLog().Size();
    Dx9FvfSet(dev, 0x8006 | DX9_FVF_TANGENT);
    Dx9FvfSet(dev, 0x8006 | DX9_FVF_TANGENT);
    // The second set binds the declaration again but creates none.
    EXPECT_EQ(Methods(mark), (std::vector<GfxMethod>{GfxMethod::CreateVertexDeclaration, GfxMethod::SetVertexDeclaration,
                                                     GfxMethod::SetVertexDeclaration}));
    EXPECT_EQ(Dx9FvfDeclarationCount(dev), 1u);
    Exec(Dx9Rec(DDI_RESET));
    // The reset empties the cache, so the next set of the same word has to build its declaration
    // anew.
    EXPECT_EQ(Dx9FvfDeclarationCount(dev), 0u);
    mark = GfxLog().Size();
    Dx9FvfSet(dev, 0x8006 | DX9_FVF_TANGENT);
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateVertexDeclaration) > 0, true);
    // Searching from the mark keeps the creation before the reset from counting here.
    EXPECT_GE(GfxLog().Find(GfxMethod::CreateVertexDeclaration, mark), 0);
}

}  // namespace
