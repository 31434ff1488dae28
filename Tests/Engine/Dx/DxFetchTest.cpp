// The geometry fetchers of the draw records: static geoset data converted
// once and reused, skinning by the shader or by the processor, depth-sorted
// indices, dynamic geometry, and writes that throw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Base/rtl/Log.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxDrawItems.h"
#include "Engine/Dx/DxFvf.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

namespace {

// One geoset's source data: vertex words in its engine format, indices.
struct Source {
    // AddSource() overwrites this default, so it holds just for an entry that a callback creates
    // by looking up an unknown id.
    Fvf                   fvf = FvfPosition | FvfTexSet;
    uint32_t              count = 0;
    std::vector<uint8_t>  bytes;
    std::vector<uint16_t> indices;
};

// What the test and the stub callbacks share: the test fills in the sources and switches, and the
// callbacks count their calls and note their arguments here for the checks.
struct Fetch {
    std::map<uint32_t, Source> sources;  // by vertex-data id; indices by geoset id
    // The stubs pass on the address of these bytes without reading them, so zeros are enough; the
    // alignment is there for the cast to the matrix type below.
    alignas(8) uint8_t         paletteBytes[104] = {};  // two matrices of the engine
    const GrTransMatrix*       palette = reinterpret_cast<const GrTransMatrix*>(paletteBytes);
    uint32_t                   converts = 0;
    const GrTransMatrix*       lastPalette = nullptr;
    Fvf                        lastDst = 0;
    bool                       throwOnWrite = false;
    uint32_t                   dynOutputs = 0, dynWorld = 0, dynIndexCount = 0;
    std::vector<std::u16string> logs;
};
// The callbacks are plain functions without a context argument, so they reach the running test
// through this pointer. SetUp() sets it and TearDown() clears it.
Fetch* g_fetch = nullptr;

// The result points into the stored vector, so it holds until AddSource() replaces that id. An
// unknown id yields an empty entry with zero counts, because the map's operator[] creates it.
void GetIndices(uint32_t geoset, uint32_t* n, const uint16_t** idx, uint32_t* vertexCount) {
    const Source& s = g_fetch->sources[geoset];
    *n = uint32_t(s.indices.size());
    *idx = s.indices.data();
    *vertexCount = s.count;
}
void GetVertices(uint32_t id, uint32_t* n, const uint8_t** bytes, uint32_t* fvf) {
    const Source& s = g_fetch->sources[id];
    *n = s.count;
    *bytes = s.bytes.data();
    *fvf = s.fvf;
}
// Both the shader path and the processor path end here, and the palette argument tells them apart:
// null for the shader, the engine's matrices for skinning by the processor. The source bytes are
// ignored.
void Convert(void* dst, uint32_t dstFvf, const void*, uint32_t, uint32_t count, const GrTransMatrix* palette) {
    ++g_fetch->converts;
    g_fetch->lastPalette = palette;
    g_fetch->lastDst = dstFvf;
    // Throws after the counters are updated, so a failed conversion still counts; the test of
    // throwing writes relies on that when it expects two.
    if (g_fetch->throwOnWrite) throw std::runtime_error("bad write");
    // Fills exactly count vertices of the output format, so the destination must have room for the
    // format asked for, not for the source's.
    std::memset(dst, 0xAB, size_t(count) * DdiFvfSize(dstFvf));
}
const GrTransMatrix* PartMatrices(uint32_t, uint32_t) { return g_fetch->palette; }
// The row is static because the caller receives a pointer that has to outlive this call.
const float* DepthRows(uint32_t, uint32_t, uint32_t) {
    static const float rows[4] = {1, 0, 0, 0};
    return rows;
}
// Depth of a vertex: its first float (x).
void Project(float* out, const void* vertices, uint32_t fvf, uint32_t count, const Plane*) {
    const auto* p = static_cast<const uint8_t*>(vertices);
    // Steps by the full vertex size, so the stub works for any format whose position comes first.
    // The plane argument is ignored.
    for (uint32_t i = 0; i < count; ++i) std::memcpy(&out[i], p + size_t(i) * DdiFvfSize(fvf), 4);
}
uint32_t DynFormat(uint32_t) { return FvfPosition | FvfColor; }
uint32_t DynVertices(uint32_t) { return 6; }
// Id 1 is the indexed geometry with three triangles; any other id reports no indices and so covers
// the draw without an index buffer.
uint32_t DynIndices(uint32_t id) { return id == 1 ? 9 : 0; }
// Indices wrap around the vertex count: with 9 indices and 6 vertices they are 0 to 5, then 0, 1,
// 2, so they stay in range.
void DynOutput(uint32_t vertexCount, void* v, uint32_t fvf, uint32_t indexCount, uint16_t* idx, uint32_t, uint32_t,
               const GrTransMatrix*, uint32_t* world, uint32_t) {
    ++g_fetch->dynOutputs;
    g_fetch->dynIndexCount = indexCount;
    // Throws before a vertex, an index or the world flag is written; the call has already been
    // counted.
    if (g_fetch->throwOnWrite) throw std::runtime_error("bad write");
    std::memset(v, 0, size_t(vertexCount) * DdiFvfSize(fvf));
    for (uint32_t i = 0; i < indexCount; ++i) idx[i] = uint16_t(i % vertexCount);
    *world = g_fetch->dynWorld;
}
// The null test keeps a message logged outside a running test from touching a fixture that is
// gone.
void Sink(int32_t, const char16_t* text) {
    if (g_fetch) g_fetch->logs.emplace_back(text);
}

// Builds vertex bytes that are zero except for x and, if the format has one, the matrix index. For
// four vertices and lastMatrixIndex 7 the matrix indices are 0, 0, 0, 7.
std::vector<uint8_t> Vertices(Fvf fvf, std::initializer_list<float> xs, uint32_t lastMatrixIndex = 0) {
    const uint32_t       size = DdiFvfSize(fvf);
    std::vector<uint8_t> b(size * xs.size());
    uint32_t             i = 0;
    for (float x : xs) {
        std::memcpy(&b[size * i], &x, 4);
        if (fvf & FvfMatrixIndex) {
            const uint32_t m = (i + 1 == xs.size()) ? lastMatrixIndex : 0;
            // The matrix index follows the position, whose three floats take the first 12 bytes.
            std::memcpy(&b[size * i + 12], &m, 4);
        }
        ++i;
    }
    return b;
}

// Puts the stub callbacks and the log sink around a device from the base fixture. The tests
// describe geometry with AddSource(), make a record with Draw() and pass it to the fetchers.
class DxFetch : public DxDeviceFixture {
protected:
    void SetUp() override {
        DxDeviceFixture::SetUp();
        // Has to be set before the callbacks can run, since they all work through this pointer or
        // return fixed values; they are installed before Ready() gives the device.
        g_fetch = &fetch;
        callbacks.GeosetGetIndices = GetIndices;
        callbacks.GeosetGetVertices = GetVertices;
        callbacks.ConvertFvf = Convert;
        callbacks.TransGetPartMatrices = PartMatrices;
        callbacks.TransGetDepthRows = DepthRows;
        callbacks.FvfProjectPositions = Project;
        callbacks.DynasetGetFormat = DynFormat;
        callbacks.DynasetGetVertexCount = DynVertices;
        callbacks.DynasetGetIndexCount = DynIndices;
        callbacks.DynasetOutputVertices = DynOutput;
        d = Ready();
        // A write failure is logged just the first time, and that memory outlasts a test. Without
        // the reset a failure in an earlier test would swallow the message a later one waits for.
        DxBufferResetWriteFailureLog();
        LogAddSink(Sink);
    }
    void TearDown() override {
        // The sink goes first, then the pointer it uses; the base fixture takes the device down
        // last.
        LogRemoveSink(Sink);
        g_fetch = nullptr;
        DxDeviceFixture::TearDown();
    }
    // Registers vertices and indices under one id, which is why the tests pass the same number to
    // Draw() as geoset and as vertex data. Calling it again with that id replaces the old data.
    void AddSource(uint32_t id, Fvf fvf, std::initializer_list<float> xs, std::vector<uint16_t> indices,
                   uint32_t lastMatrixIndex = 0) {
        Source& s = fetch.sources[id];
        s.fvf = fvf;
        s.count = uint32_t(xs.size());
        s.bytes = Vertices(fvf, xs, lastMatrixIndex);
        s.indices = std::move(indices);
    }
    // Makes a geoset record with all other fields zero; a test for another kind of draw changes
    // the opcode afterwards.
    static DdiCmdDraw Draw(uint32_t geoset, uint32_t vertexData, uint32_t flags = 0) {
        DdiCmdDraw r{};
        r.hdr = {sizeof r, DDI_DRAW_GEOSET};
        r.modelId = 3;
        r.geometryId = geoset;
        r.vertexDataId = vertexData;
        r.viewId = 1;
        r.materialFlags = flags;
        return r;
    }
    // Copies the indices out while the buffer is locked, as the pointer is good only until the
    // unlock. The size is in bytes, hence the division by 2 for 16-bit indices.
    std::vector<uint16_t> IndicesOf(DxBufferAllocation* x) {
        const auto* p = reinterpret_cast<const uint16_t*>(DxBufferLock(d->bufferAlloc, d, x));
        std::vector<uint16_t> v(p, p + x->size / 2);
        DxBufferUnlock(x);
        return v;
    }
    Fetch     fetch;
    DxDevice* d = nullptr;
};

TEST_F(DxFetch, StaticGeosetIsConvertedOnceThenReusedFromTheCaches) {
    AddSource(7, FvfPosition | FvfTangent | FvfTexSet, {0, 1, 2}, {0, 1, 2});
    const DdiCmdDraw r = Draw(7, 7);
    DxFetchResult    first, again;
    const uint32_t   format = DxBufferOutputGeoset(d, 0, &r, &first);
    // The tangent is dropped on the way to the device.
    EXPECT_EQ(fetch.lastDst, uint32_t(FvfPosition | FvfTexSet));
    EXPECT_EQ(format, DxFvfFromFvf(FvfPosition | FvfTexSet));
    ASSERT_NE(first.vertexAlloc, nullptr);
    ASSERT_NE(first.indexAlloc, nullptr);
    EXPECT_EQ(first.vertexCount, 3u);
    EXPECT_EQ(first.preTransformed, 0u);
    // 20 bytes are 12 for the position and 8 for one texture-coordinate pair; a tangent left in
    // would make the stride larger.
    EXPECT_EQ(first.vertexAlloc->stride, 20u);
    // Kind 5 stands for vertices and kind 4 for indices: the depth-sort test stores only 5, the
    // throwing test only 4. Here both are stored, vertices first.
    EXPECT_EQ(engine.loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 7}, {4, 7}}));

    EXPECT_EQ(DxBufferOutputGeoset(d, 0, &r, &again), format);
    // Still one conversion after two draws: the second took the same allocations, as the pointer
    // checks below confirm.
    EXPECT_EQ(fetch.converts, 1u);
    EXPECT_EQ(again.vertexAlloc, first.vertexAlloc);
    EXPECT_EQ(again.indexAlloc, first.indexAlloc);
    EXPECT_EQ(again.vertexCount, 3u);
    EXPECT_EQ(engine.counters[14], 6u);
    EXPECT_EQ(engine.counters[15], 0u);

    // A buffer idle for more than 600 frames goes; its stale pieces are
    // uploaded again on the next draw.
    for (int i = 0; i < 602; ++i) DxBufferEndFrame(d);
    DxFetchResult later;
    DxBufferOutputGeoset(d, 0, &r, &later);
    // The first draw after the idle frames converts once more, and both allocations must again be
    // backed by a buffer.
    EXPECT_EQ(fetch.converts, 2u);
    ASSERT_NE(later.vertexAlloc, nullptr);
    EXPECT_NE(later.vertexAlloc->buffer, nullptr);
    EXPECT_NE(later.indexAlloc->buffer, nullptr);
}

TEST_F(DxFetch, NormalIsAddedForLightingWithoutColourOrWhenAsked) {
    // Flag 0x80000 adds a normal if the source has no colour, while 0x100000 adds it despite the
    // colour. The last case keeps its own normal but loses the binormal and the packed frame.
    struct Case {
        Fvf      source;
        uint32_t programFlags;
        Fvf      output;
    } cases[] = {
        {FvfPosition, 0, FvfPosition},
        {FvfPosition, 0x80000, FvfPosition | FvfNormal},
        {FvfPosition | FvfColor, 0x80000, FvfPosition | FvfColor},
        {FvfPosition | FvfColor, 0x100000, FvfPosition | FvfNormal | FvfColor},
        {FvfPosition | FvfNormal | FvfBinormal | FvfPackedFrame, 0x80000, FvfPosition | FvfNormal},
    };
    // A new id per case keeps vertices cached for an earlier case from serving this one, which
    // would skip the conversion and leave lastDst stale.
    uint32_t id = 1;
    for (const Case& c : cases) {
        AddSource(id, c.source, {0, 1, 2}, {0, 1, 2});
        const DdiCmdDraw r = Draw(id, id);
        DxFetchResult    out;
        EXPECT_EQ(DxBufferOutputGeoset(d, c.programFlags, &r, &out), DxFvfFromFvf(c.output)) << id;
        EXPECT_EQ(fetch.lastDst, c.output) << id;
        ++id;
    }
}

TEST_F(DxFetch, SkinnedGeosetGoesToTheShaderOnlyWhenItCanHoldTheBones) {
    // Matrix index 6 is the seventh bone and still fits; 7 would need an eighth. The last two
    // cases use bone 0 alone, so there the missing capability or the compatibility flag decides.
    struct Case {
        bool     vertexShaders;
        bool     noShaderSkinning;
        uint32_t lastMatrixIndex;
        bool     byShader;
    } cases[] = {
        {true, false, 6, true},
        {true, false, 7, false},  // the shader holds 7 bone matrices
        {false, false, 0, false},
        {true, true, 0, false},
    };
    const Fvf source = FvfPosition | FvfMatrixIndex | FvfNormal;
    uint32_t  id = 1;
    for (const Case& c : cases) {
        // Changes just the vertex-shader bit and keeps the adapter's other capabilities. Both flag
        // words are written in every case because the cases share one device.
        d->adapter.capFlags = c.vertexShaders ? (d->adapter.capFlags | DX_CAP_VERTEX_SHADERS)
                                              : (d->adapter.capFlags & ~uint32_t(DX_CAP_VERTEX_SHADERS));
        d->adapter.compatFlags = c.noShaderSkinning ? uint32_t(DX_COMPAT_NO_SHADER_SKINNING) : 0u;
        // The triangle uses vertices 0 to 2, while the largest matrix index sits in vertex 3. The
        // bone limit is thus expected to look at the vertices, not at the ones the triangles refer
        // to.
        AddSource(id, source, {0, 1, 2, 3}, {0, 1, 2}, c.lastMatrixIndex);
        fetch.sources[id].count = 4;
        const DdiCmdDraw r = Draw(id, id);
        DxFetchResult    out, again;
        // The counter runs on across the cases, so the check below compares the difference.
        const uint32_t   converts = fetch.converts;
        const uint32_t   format = DxBufferOutputGeoset(d, 0, &r, &out);
        ASSERT_NE(out.vertexAlloc, nullptr) << id;
        EXPECT_EQ(out.useShader, c.byShader ? 1u : 0u) << id;
        EXPECT_EQ(out.preTransformed, c.byShader ? 0u : 1u) << id;
        // This bit says that the last blend weight holds matrix indices as four bytes. It belongs
        // in the format only if the shader is to read them.
        EXPECT_EQ((format & D3DFVF_LASTBETA_UBYTE4) != 0, c.byShader) << id;
        // A null palette means the vertices were converted without being skinned; otherwise the
        // engine's matrices must arrive unchanged.
        EXPECT_EQ(fetch.lastPalette, c.byShader ? nullptr : fetch.palette) << id;
        EXPECT_EQ(out.vertexAlloc->dynamic, c.byShader ? 0u : 1u) << id;
        // Skinned by the processor: written anew at every draw.
        DxBufferOutputGeoset(d, 0, &r, &again);
        // Two draws cost one conversion if the shader skins, as the vertices do not depend on the
        // pose, and two if the processor does.
        EXPECT_EQ(fetch.converts - converts, c.byShader ? 1u : 2u) << id;
        EXPECT_EQ(again.useShader, out.useShader) << id;
        ++id;
    }
}

TEST_F(DxFetch, DepthSortedIndicesAreWrittenFarthestFirstEveryDraw) {
    // Depth = x: triangle {0,1,2} is near, {3,4,5} far, {6,7,8} in between.
    AddSource(2, FvfPosition, {1, 1, 1, 9, 9, 9, 5, 5, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Material flag 0x40000 asks for sorting by depth.
    const DdiCmdDraw r = Draw(2, 2, 0x40000);
    DxFetchResult    out;
    DxBufferOutputGeoset(d, 0, &r, &out);
    ASSERT_NE(out.indexAlloc, nullptr);
    EXPECT_EQ(out.indexAlloc->dynamic, 1u);
    // The triangles' depths are 1, 9 and 5, so the second is written first, then the third, then
    // the first. The order inside a triangle is kept.
    EXPECT_EQ(IndicesOf(out.indexAlloc), (std::vector<uint16_t>{3, 4, 5, 6, 7, 8, 0, 1, 2}));
    // The sorted indices are not kept; the vertices are.
    EXPECT_EQ(engine.loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 2}}));
    DxFetchResult again;
    DxBufferOutputGeoset(d, 0, &r, &again);
    // The second draw sorts into a new allocation, since the order may change with the view, while
    // the vertices come from the cache.
    EXPECT_NE(again.indexAlloc, out.indexAlloc);
    EXPECT_EQ(again.vertexAlloc, out.vertexAlloc);
}

TEST_F(DxFetch, AThrowingWriteIsLoggedOnceAndNotCached) {
    AddSource(4, FvfPosition, {0, 1, 2}, {0, 1, 2});
    fetch.throwOnWrite = true;
    const DdiCmdDraw r = Draw(4, 4);
    DxFetchResult    out;
    DxBufferOutputGeoset(d, 0, &r, &out);
    // Still drawn this once.
    EXPECT_NE(out.vertexAlloc, nullptr);
    EXPECT_TRUE(DxBufferWriteFailureLogged());
    ASSERT_EQ(fetch.logs.size(), 1u);
    EXPECT_EQ(fetch.logs[0].rfind(u"Exception while outputting static geoset vertices to 0x", 0), 0u);
    // The size is in bytes: three vertices with a 12-byte position make 36. The address before it
    // varies, so the text is checked at its start and at its end.
    EXPECT_NE(fetch.logs[0].find(u" size 36.\n"), std::u16string::npos);
    // Only the indices were stored. The vertices of the failed write must not be, or later draws
    // would reuse them.
    EXPECT_EQ(engine.loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 4}}));
    DxBufferOutputGeoset(d, 0, &r, &out);
    // With nothing cached the second draw converts again and throws again, but adds no message.
    EXPECT_EQ(fetch.converts, 2u);
    EXPECT_EQ(fetch.logs.size(), 1u);  // the first failure only
}

TEST_F(DxFetch, DynamicGeometryIsWrittenEveryDraw) {
    struct Case {
        uint32_t id;
        uint32_t world;
        bool     indexed;
    } cases[] = {{1, 0, true}, {2, 1, false}};
    for (const Case& c : cases) {
        fetch.dynWorld = c.world;
        DdiCmdDraw r = Draw(c.id, 0xFFFFFFFF);
        // Draw() writes the geoset opcode, which is replaced for dynamic geometry.
        r.hdr.opcode = DDI_DRAW_DYNAMIC;
        DxFetchResult  out;
        const uint32_t before = fetch.dynOutputs;
        EXPECT_EQ(DxBufferOutputDynamic(d, &r, &out), DxFvfFromFvf(FvfPosition | FvfColor)) << c.id;
        EXPECT_EQ(fetch.dynOutputs, before + 1) << c.id;
        ASSERT_NE(out.vertexAlloc, nullptr) << c.id;
        EXPECT_EQ(out.vertexAlloc->dynamic, 1u);
        EXPECT_EQ(out.vertexCount, 6u);
        // A writer that reports world space must make the draw skip the world transform, so its
        // flag is carried over as it is.
        EXPECT_EQ(out.preTransformed, c.world) << c.id;
        EXPECT_EQ(out.indexAlloc != nullptr, c.indexed) << c.id;
        if (c.indexed) {
            EXPECT_EQ(IndicesOf(out.indexAlloc).size(), 9u);
        }
    }
    // A throwing writer leaves the draw without geometry.
    fetch.throwOnWrite = true;
    DdiCmdDraw r = Draw(1, 0xFFFFFFFF);
    DxFetchResult out;
    // Unlike a failed static geoset, which is still drawn once, a failed dynamic write returns
    // format 0 and no vertices.
    EXPECT_EQ(DxBufferOutputDynamic(d, &r, &out), 0u);
    EXPECT_EQ(out.vertexAlloc, nullptr);
    ASSERT_EQ(fetch.logs.size(), 1u);
    EXPECT_EQ(fetch.logs[0].rfind(u"Exception while outputting dynamic dynaset vertices", 0), 0u);
}

// A draw batch in memory: the batch record, then its nested records.
class Batch {
public:
    // The batch record goes in first, through Put() like the others, so that its length field lies
    // at a fixed place and is right from the start.
    Batch() { Put(DdiCmdDrawBatch{{sizeof(DdiCmdDrawBatch), DDI_DRAW_BATCH}, 0, 0}); }
    template <class R>
    Batch& Put(const R& r) {
        // R must be plain data whose size is a multiple of 4, since the buffer grows in whole
        // words. Growing may move the buffer, so a pointer from Get() is good only until the next
        // Put().
        const size_t at = m_words.size();
        m_words.resize(at + sizeof(R) / 4);
        std::memcpy(&m_words[at], &r, sizeof(R));
        // Word 3 is the second field after the two-word header. It is rewritten at each Put() and
        // counts the batch record itself.
        m_words[2 + 1] = uint32_t(4 * m_words.size());  // the batch's length
        return *this;
    }
    Batch& Program(uint32_t id, uint32_t flags) {
        return Put(DdiCmdDrawProgram{{sizeof(DdiCmdDrawProgram), DDI_DRAW_PROGRAM}, id, flags});
    }
    const DdiCmdDrawBatch* Get() const { return reinterpret_cast<const DdiCmdDrawBatch*>(m_words.data()); }

private:
    std::vector<uint32_t> m_words;
};

// The vertex-data ids of the items in drawing order.
std::vector<uint32_t> DrawOrder() {
    std::vector<uint32_t> ids;
    // Drawing order is given by the links, not by the position in the array; a negative index ends
    // it. The items point at the draw records, so the batch must still exist here.
    for (int32_t i = DxDrawFirstItem(); i >= 0; i = DxDrawItems()[size_t(i)].next)
        ids.push_back(DxDrawItems()[size_t(i)].draw->vertexDataId);
    return ids;
}

TEST_F(DxFetch, ItemsOfOneGroupFollowEachOtherByVertexFormat) {
    // Formats A, B, A, C, D, E (ids 1-6): three chains keep A, B, C; D and E share the fourth.
    const Fvf formats[] = {FvfPosition, FvfPosition | FvfColor, FvfPosition, FvfPosition | FvfNormal,
                           FvfPosition | FvfTexSet, FvfPosition | FvfNormal | FvfColor};
    for (uint32_t i = 0; i < 6; ++i) AddSource(i + 1, formats[i], {0, 1, 2}, {0, 1, 2});
    // In one group, draw 3 moves up behind draw 1, which has the same format. A change of key
    // closes the group: in "group returns", draws 5 and 6 come after 4 although their key was seen
    // before.
    struct Case {
        const char*           name;
        std::vector<uint32_t> groupKeys;  // per draw
        std::vector<uint32_t> order;
    } cases[] = {
        {"one group", {0, 0, 0, 0, 0, 0}, {1, 3, 2, 4, 5, 6}},
        {"two groups", {0, 0, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 6}},
        {"a group per draw", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"group returns", {0, 0, 0, 7, 0, 0}, {1, 3, 2, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        Batch b;
        b.Program(9, 0);
        for (uint32_t i = 0; i < 6; ++i) {
            DdiCmdDraw r = Draw(i + 1, i + 1);
            r.groupKey = c.groupKeys[i];
            b.Put(r);
        }
        DxDrawBuildItems(d, b.Get());
        EXPECT_EQ(DrawOrder(), c.order) << c.name;
        ASSERT_EQ(DxDrawItems().size(), 6u);
        EXPECT_EQ(DxDrawItems()[0].format, DxFvfFromFvf(FvfPosition)) << c.name;
        EXPECT_EQ(DxDrawItems()[0].program->programId, 9u) << c.name;
    }
}

TEST_F(DxFetch, ItemsCarryTheRecordsInForceAndWhenTheShaderIsNeeded) {
    AddSource(1, FvfPosition, {0, 1, 2}, {0, 1, 2});
    Batch b;
    b.Program(1, 0).Put(DdiCmdDrawTextures{{sizeof(DdiCmdDrawTextures), DDI_DRAW_TEXTURES}, 40, 0.5f});
    DdiCmdDraw plain = Draw(1, 1), noFog = Draw(1, 1, 0x100);
    // The three draws are a plain one and one with material flag 0x100 under program 1, then a
    // plain one under program 2, whose own flag is 0x20000000.
    b.Put(plain).Put(noFog).Program(2, 0x20000000).Put(plain);
    // Without haze only the third draw needs the shader, because of its program's flag. Haze adds
    // the first draw, but not the second, whose material flag exempts it.
    struct Case {
        uint32_t haze;
        uint32_t useShader[3];
    } cases[] = {{0, {0, 0, 1}}, {1, {1, 0, 1}}};
    for (const Case& c : cases) {
        d->hazeOn = c.haze;
        DxDrawBuildItems(d, b.Get());
        ASSERT_EQ(DxDrawItems().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(DxDrawItems()[i].useShader, c.useShader[i]) << c.haze << " " << i;
            // The texture record stays in force across the change of program, so the third item
            // has it too.
            EXPECT_EQ(DxDrawItems()[i].textures->textureSetId, 40u);
        }
        EXPECT_EQ(DxDrawItems()[1].program->programId, 1u);
        EXPECT_EQ(DxDrawItems()[2].program->programId, 2u);
    }
    // Only program and texture records: nothing to draw.
    Batch none;
    none.Program(1, 0).Put(DdiCmdDrawTextures{{sizeof(DdiCmdDrawTextures), DDI_DRAW_TEXTURES}, 40, 0.5f}).Program(2, 0);
    // The statement runs in a child process, so its end leaves this test's own items alone.
    EXPECT_DEATH(DxDrawBuildItems(d, none.Get()), "");  // a program record must be followed by a record
    Batch empty;
    // A batch with nothing but its own record is valid and must also clear the items left from the
    // builds above.
    DxDrawBuildItems(d, empty.Get());
    EXPECT_TRUE(DxDrawItems().empty());
    EXPECT_EQ(DxDrawFirstItem(), -1);
}

}  // namespace
