/*
 * Drives geosets, blocks of vertices with triangle indices, through creation, sharing, conversion
 * and destruction. Vertices from one builder go into the create calls, and the handles that come
 * back are resolved to objects so that slots, bones and stored bytes can be read. Vertex data is
 * an object of its own with its own id, so the order in which handles are closed decides when that
 * id is freed. Refused input is followed through the log and through the caller's memory, which
 * stays the caller's to free.
 */
#include "Engine/Gr/GrGeoset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// Matches vertex format 0x0107 byte for byte: 12 bytes of position, 4 of slot number, 12 of normal
// and 8 of texture coordinates make 36. Format 0x0105, used further down, has no slot word.
struct SkinVertex {
    float p[3];
    uint32_t slot;
    float n[3];
    float uv[2];
};
static_assert(sizeof(SkinVertex) == 36);

class GrGeosetTestBase : public ::testing::Test {
protected:
    grtest::TestDevice device;  // holds the ids the release notices are for
};

// Vertices come in slot order, 0, 0, 1, 2, 2, which creation demands. Their x values give the
// bounds checked later: slot 0 spans 0 to 1, centre 0.5, and slot 2 spans -3 to -1, centre -2.
std::vector<SkinVertex> FiveSkinned() {
    return {{{0, 0, 0}, 0, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, 0, {0, 0, 1}, {1, 0}}, {{5, 5, 5}, 1, {0, 0, 1}, {0, 1}},
            {{-1, 2, 3}, 2, {0, 0, 1}, {1, 1}}, {{-3, 2, 1}, 2, {0, 0, 1}, {0.5f, 0.5f}}};
}

TEST_F(GrGeosetTestBase, SlotsFromMatrixIndices) {
    const auto v = FiveSkinned();
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 4};
    HGrGeoset h = GrGeosetCreateEx(5, 0x0107, v.data(), 6, idx, 0, 3, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    GrGeoset* g = GrGeosetFromHandle(h);
    EXPECT_EQ(g->slotVertexCounts, (std::vector<uint32_t>{2, 1, 2}));
    // No bone tables were passed, so each slot gets one bone, number 0. The span is one more than
    // the highest bone number, here 1.
    EXPECT_EQ(g->bones, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(g->boneSpan, 1u);
    EXPECT_EQ(g->stride, 36u);
    EXPECT_EQ(g->kind, 4u);
    EXPECT_EQ(g->vertexData->kind, 5u);
    GrBounds b[3];
    EXPECT_EQ(GrGeosetSlotBounds(g, b), 3u);
    EXPECT_EQ(b[0].centre.x, 0.5f);
    EXPECT_EQ(b[1].centre.z, 5.0f);
    EXPECT_EQ(b[2].centre.x, -2.0f);
    // Bone tables given by the caller.
    const uint32_t boneCounts[3] = {1, 2, 1}, bones[4] = {0, 3, 4, 1};
    // The counts 1, 2, 1 cut the flat bone list into {0}, {3, 4} and {1}. The highest bone is 4,
    // hence the span of 5.
    HGrGeoset h2 = GrGeosetCreateEx(5, 0x0107, v.data(), 6, idx, 0, 3, boneCounts, 4, bones);
    const uint32_t *gotCounts, *gotBones;
    GrGeosetGetBones(GrGeosetFromHandle(h2), &gotCounts, &gotBones);
    EXPECT_EQ(gotCounts[1], 2u);
    EXPECT_EQ(gotBones[2], 4u);
    EXPECT_EQ(GrGeosetFromHandle(h2)->boneSpan, 5u);
    HandleClose(h2);

    // Slot count 0 is 1; without matrix indices slot 0 holds every vertex.
    struct V {
        float p[3], n[3], uv[2];
    } flat[4] = {};
    HGrGeoset f = GrGeosetCreateEx(4, 0x0105, flat, 0, nullptr, 0, 0, nullptr, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GrGeosetFromHandle(f)->slotCount, 1u);
    EXPECT_EQ(GrGeosetFromHandle(f)->slotVertexCounts, (std::vector<uint32_t>{4}));
    EXPECT_EQ(GrGeosetSetIndices(f, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(GrGeosetFromHandle(f)->slotCount, 1u);
    HandleClose(f);

    // Fewer used vertices drop the slots past them.
    const uint16_t first[3] = {0, 1, 0};
    // Marked as loaded first, or the check for 0 after the index change would pass without
    // anything having been dropped.
    DdiIdSetLoaded(device.id, GR_ID_GEOSET, g->id);
    EXPECT_EQ(GrGeosetSetIndices(h, 3, first, 2, 0), 1);
    EXPECT_EQ(GrIdIsLoaded(device.id, GR_ID_GEOSET, g->id), 0u);  // the device drops its copy
    EXPECT_EQ(g->slotCount, 2u);
    EXPECT_EQ(g->vertexCount, 2u);
    HandleClose(h);
}

TEST_F(GrGeosetTestBase, SubsetSharesVerticesAndOutlivesItsSource) {
    const auto v = FiveSkinned();
    const uint16_t idx[3] = {0, 1, 2};
    HGrGeoset h = GrGeosetCreateEx(5, 0x0107, v.data(), 3, idx, 0, 3, nullptr, 0, nullptr);
    const uint16_t sub[3] = {2, 3, 4};
    // The subset brings its own indices, 2, 3, 4, but points at the source's vertex data; the
    // equal data ids below show this.
    HGrGeoset s = GrGeosetCreateSubset(h, 3, sub, 0);
    ASSERT_NE(s, nullptr);
    GrGeoset* gs = GrGeosetFromHandle(s);
    const uint32_t dataId = GrGeosetGetVertexDataId(gs);
    EXPECT_EQ(dataId, GrGeosetGetVertexDataId(GrGeosetFromHandle(h)));
    HandleClose(h);
    EXPECT_NE(GrIdPeek(GR_ID_GEOSET_DATA, dataId), nullptr);  // still held by the subset
    uint32_t count, vcount;
    const uint8_t* bytes;
    Fvf fvf;
    DdiGeosetGetVertices(dataId, &vcount, &bytes, &fvf);
    EXPECT_EQ(vcount, 5u);
    EXPECT_EQ(fvf, 0x0107u);
    EXPECT_EQ(0, std::memcmp(bytes, v.data(), 5 * sizeof(SkinVertex)));
    const uint16_t* ip;
    DdiGeosetGetIndices(gs->id, &count, &ip, &vcount);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ip[0], 2u);
    HandleClose(s);
    EXPECT_EQ(GrIdPeek(GR_ID_GEOSET_DATA, dataId), nullptr);
    // GrIdPeek answers null for the freed id, while this getter treats it as fatal, so a geoset
    // using the data must still exist when it is called.
    EXPECT_DEATH(DdiGeosetGetVertices(dataId, &vcount, &bytes, &fvf), "");
}

TEST_F(GrGeosetTestBase, AdoptsHeapBlocks) {
    const auto v = FiveSkinned();
    // Blocks to be adopted come from MemAlloc, because the geoset takes over freeing them. Flag
    // value 3 in the create call hands over both, and the equal pointers afterwards show that
    // neither was copied.
    auto* vb = static_cast<uint8_t*>(MemAlloc(5 * sizeof(SkinVertex), 0, __FILE__, __LINE__));
    std::memcpy(vb, v.data(), 5 * sizeof(SkinVertex));
    auto* ib = static_cast<uint16_t*>(MemAlloc(6, 0, __FILE__, __LINE__));
    ib[0] = 0, ib[1] = 1, ib[2] = 2;
    HGrGeoset h = GrGeosetCreateEx(5, 0x0107, vb, 3, ib, 3, 3, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GrGeosetFromHandle(h)->vertexData->bytes, vb);
    EXPECT_EQ(GrGeosetFromHandle(h)->indices, ib);
    HandleClose(h);  // frees both blocks (the leak check of the sanitizer build would see them)
}

TEST_F(GrGeosetTestBase, OutputAppendsConvertedVerticesAndOffsetIndices) {
    struct V {
        float p[3], n[3], uv[2];
    } src[3] = {{{1, 2, 3}, {0, 0, 1}, {0.5f, 0.25f}}, {{4, 5, 6}, {0, 1, 0}, {1, 1}}, {{7, 8, 9}, {1, 0, 0}, {0, 0}}};
    const uint16_t idx[3] = {0, 1, 2};
    GrGeoset* g = GrGeosetCreateObject(3, 0x0105, src, 3, idx, 0);
    ASSERT_NE(g, nullptr);
    std::vector<V> dst(16);
    std::vector<uint16_t> di(8, 0xFFFF);
    // On entry the counters say how much of the destination is already used. Output starts at
    // vertex 10 and index 2 and adds 10 to the source indices 0, 1, 2, giving 10, 11, 12; the
    // counters then read 13 and 5. The 0xFFFF filling shows that di[5] was left alone.
    uint32_t vc = 10, ic = 2;
    GrTransMatrix tex;
    GrMatrixIdentity(&tex);
    tex.m[0][3] = 0.5f;
    EXPECT_EQ(GrGeosetOutput(g, dst.data(), 0x0105, di.data(), &vc, &ic, nullptr, &tex), 2u);
    EXPECT_EQ(vc, 13u);
    EXPECT_EQ(ic, 5u);
    EXPECT_EQ(di[2], 10u);
    EXPECT_EQ(di[3], 11u);
    EXPECT_EQ(di[4], 12u);
    EXPECT_EQ(di[5], 0xFFFFu);
    EXPECT_EQ(dst[11].p[1], 5.0f);
    EXPECT_EQ(dst[10].uv[0], 1.0f);  // texture matrix translation applied
    // Texture set 1 of a wider destination filled or cleared for the geoset's vertices.
    struct W {
        float p[3], n[3], uv0[2], uv1[2];
    } wide[3] = {};
    GrGeosetFillTexSet(g, wide, 0x0305, sizeof(W), 0.75f, 0.5f, 1);
    EXPECT_EQ(wide[2].uv1[0], 0.75f);
    GrGeosetClearTexSet(g, wide, 0x0305, sizeof(W), 1);
    EXPECT_EQ(wide[2].uv1[0], 0.0f);
    GrGeosetFillTexSet(g, wide, 0x0305, sizeof(W), 9.0f, 9.0f, 0);  // the geoset has set 0: untouched
    EXPECT_EQ(wide[0].uv0[0], 0.0f);
    // The destination format has sets 0 and 1, so set 2 is out of range and fatal. A death test
    // runs its statement in a child process, so g can still be released afterwards.
    EXPECT_DEATH(GrGeosetFillTexSet(g, wide, 0x0305, sizeof(W), 1, 1, 2), "");
    HandleObjectRelease(g);

    uint8_t* vp;
    Fvf f;
    uint16_t* ip;
    // Reserves 4 vertices with 2 texture sets, and 6 indices. The stride is 12 + 12 + 2 * 8 = 40,
    // so there are 160 bytes and byte 159, written below, is the last.
    GrGeoset* r = GrGeosetCreateReserved(4, 2, 6, &vp, &f, &ip);
    EXPECT_EQ(f, 0x0305u);
    EXPECT_EQ(r->indexCount, 6u);
    EXPECT_EQ(r->stride, 40u);
    ip[5] = 3;
    vp[4 * 40 - 1] = 1;  // the whole reserved storage is the caller's to fill
    HandleObjectRelease(r);
}

// Geosets from files and the network: every malformed input is refused with
// a logged error and nothing is taken over.
TEST_F(GrGeosetTestBase, RefusesMalformedGeosets) {
    const auto v = FiveSkinned();
    const uint16_t good[3] = {0, 1, 2}, far[3] = {0, 1, 5}, two[2] = {0, 1};
    auto wrongSlot = v;
    wrongSlot[4].slot = 3;
    auto unordered = v;
    unordered[0].slot = 1;
    const uint32_t zeroBones[3] = {1, 0, 1};
    auto notFinite = v;
    notFinite[3].p[1] = NAN;
    auto huge = v;
    huge[1].p[0] = -3e38f;
    // Holds 16 bytes where five vertices need 180. Flag 2 in its table row offers just this block
    // for adoption, as the index array is on the stack.
    auto* small = static_cast<uint8_t*>(MemAlloc(16, 0, __FILE__, __LINE__));
    // One fault per row, with a piece of the message it must log. In the last row 0x10000000 * 36
    // is 0x240000000, which would wrap to 0x40000000 in 32 bits.
    struct Case {
        const char* what;
        uint32_t n;
        Fvf f;
        const void* verts;
        uint32_t ni;
        const uint16_t* idx;
        uint32_t adopt, slots;
        const uint32_t* boneCounts;
        const char* log;
    } cases[] = {
        {"no position", 5, 0x0106, v.data(), 3, good, 0, 1, nullptr, "no position"},
        {"texture gap", 5, 0x0207, v.data(), 3, good, 0, 3, nullptr, "gaps"},
        {"slots without indices", 5, 0x0105, v.data(), 3, good, 0, 3, nullptr, "several slots"},
        {"slot number", 5, 0x0107, wrongSlot.data(), 3, good, 0, 3, nullptr, "slot number"},
        {"slot order", 5, 0x0107, unordered.data(), 3, good, 0, 3, nullptr, "ordered"},
        {"index past vertices", 5, 0x0107, v.data(), 3, far, 0, 3, nullptr, "index beyond"},
        {"partial triangle", 5, 0x0107, v.data(), 2, two, 0, 3, nullptr, "multiple of three"},
        {"zero bones", 5, 0x0107, v.data(), 3, good, 0, 3, zeroBones, "without bones"},
        {"position not a number", 5, 0x0107, notFinite.data(), 3, good, 0, 3, nullptr, "out of range"},
        {"position too large", 5, 0x0107, huge.data(), 3, good, 0, 3, nullptr, "out of range"},
        {"small adopted block", 5, 0x0107, small, 3, good, 2, 3, nullptr, "smaller"},
        {"huge count", 0x10000000, 0x0107, v.data(), 3, good, 0, 3, nullptr, "too many vertices"},
    };
    for (const auto& c : cases) {
        LogReader* r = LogReaderOpen(0);
        EXPECT_EQ(GrGeosetCreateEx(c.n, c.f, c.verts, c.ni, c.idx, c.adopt, c.slots, c.boneCounts, 0, nullptr),
                  nullptr)
            << c.what;
        int32_t level;
        std::string text;
        while (const char16_t* t = LogReaderNext(r, &level))
            for (; *t; ++t) text += char(*t);
        LogReaderClose(r);
        EXPECT_NE(text.find(c.log), std::string::npos) << c.what << ": " << text;
    }
    MemFree(small);  // not adopted by the refused geoset

    HGrGeoset h = GrGeosetCreateEx(5, 0x0107, v.data(), 3, good, 0, 3, nullptr, 0, nullptr);
    EXPECT_EQ(GrGeosetSetIndices(h, 3, far, 5, 0), 0);
    EXPECT_EQ(GrGeosetSetIndices(h, 3, good, 6, 0), 0);
    EXPECT_EQ(GrGeosetSetIndices(h, 3, good, 2, 0), 0);  // index 2 beyond 2 used vertices
    EXPECT_EQ(GrGeosetFromHandle(h)->indexCount, 3u);
    EXPECT_EQ(GrGeosetCreateSubset(h, 3, far, 0), nullptr);
    HandleClose(h);
}

class OtherKind : public GrIdObject {};

TEST_F(GrGeosetTestBase, HandleOfAnotherKindStops) {
    auto* o = new OtherKind;
    o->kind = 2;
    // The key is the one geosets use, so the key check passes and the kind check has to stop the
    // call.
    HGrGeoset h = HandleCreate(o, "HGrDynaset", HandleKey("grgm"));
    EXPECT_DEATH(GrGeosetFromHandle(h), "");
    // The kind was set by hand and no id was registered, so it goes back to unregistered before
    // the handle is closed.
    o->kind = GrIdKindUnregistered;
    HandleClose(h);
}

}  // namespace
