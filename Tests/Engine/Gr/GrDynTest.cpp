// Dynamic geometry and dynasets.
#include <cmath>
#include <cstring>

#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "GrSceneTestUtil.h"

namespace {

TEST(GrDynaset, VertexSizes) {
    struct Case {
        Fvf fvf;
        uint32_t size;
    };
    for (const Case& c : {Case{0x109, 24}, Case{0x135, 56}, Case{0x101, 20}, Case{0x301, 28}, Case{0x9, 16},
                          Case{0x3, 16}, Case{0x41, 24}, Case{0x8001, 76}}) {
        EXPECT_EQ(GrDynasetVertexSize(c.fvf), c.size) << std::hex << c.fvf;
        // Contiguous texture sets from bit 8: the vertex-format size rule agrees.
        if (c.fvf != 0x8001) {
            EXPECT_EQ(GrDynasetVertexSize(c.fvf), GrFvfGetSize(c.fvf));
        }
    }
}

TEST(GrDynaset, LocksCountsAndOutput) {
    Handle h = GrDynasetCreate(0x109, 0);
    CIGrDynaset* d = GrDynasetFromHandle(h);
    EXPECT_EQ(DdiDynasetGetVertexCount(d->id), 0u);
    EXPECT_EQ(DdiDynasetGetIndexCount(d->id), 0u);
    EXPECT_EQ(DdiDynasetGetFormat(d->id), 0x109u);
    auto* v = static_cast<uint8_t*>(GrDynasetLockVertices(h, 10));
    for (uint32_t i = 0; i < 240; ++i) v[i] = uint8_t(i);
    const float lo[3] = {-1, -2, -3}, hi[3] = {3, 2, 1};
    GrDynasetUnlock(h, lo, hi);
    EXPECT_FLOAT_EQ(d->bounds.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(d->bounds.centre.z, -1.0f);
    EXPECT_DEATH(GrDynasetUnlock(h, lo, hi), "");
    // Fewer vertices keep the first ones written.
    GrDynasetLockVertices(h, 4);
    GrDynasetUnlock(h, lo, hi);
    uint16_t* ix = GrDynasetLockIndices(h, 3);
    ix[0] = 0, ix[1] = 1, ix[2] = 3;
    GrDynasetUnlockIndices(h);
    EXPECT_EQ(DdiDynasetGetVertexCount(d->id), 4u);
    EXPECT_EQ(DdiDynasetGetIndexCount(d->id), 3u);

    grtest::TestDevice device;
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 100.0f, 1.0f);
    GrView* view = GrTransGetView();
    uint8_t out[4 * 24 + 8];
    memset(out, 0xEE, sizeof out);
    uint16_t oi[4] = {9, 9, 9, 0xEEEE};
    uint32_t world = 7;
    DdiDynasetOutputVertices(4, out, 0x109, 3, oi, d->id, view->id, nullptr, &world, 0);
    for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(out[i], uint8_t(i));
    EXPECT_EQ(out[96], 0xEE);
    EXPECT_EQ(oi[2], 3);
    EXPECT_EQ(oi[3], 0xEEEE);
    EXPECT_EQ(world, 0u);
    EXPECT_DEATH(DdiDynasetOutputVertices(5, out, 0x109, 3, oi, d->id, view->id, nullptr, &world, 0), "");
    GrDynasetSetIndices(h, 0, nullptr);
    EXPECT_EQ(DdiDynasetGetIndexCount(d->id), 0u);
    const uint32_t id = d->id;
    HandleClose(h);
    EXPECT_EQ(GrIdPeek(GR_ID_DYNAMIC, id), nullptr);
}

// Two dynasets of one format written from the same 12 vertices of 20
// bytes (byte i is mul * i + add), closed at the end of the test.
struct DynasetPair {
    Handle       first = GrDynasetCreate(0x101, 0), second = GrDynasetCreate(0x101, 0);
    CIGrDynaset* a = GrDynasetFromHandle(first);
    CIGrDynaset* b = GrDynasetFromHandle(second);
    uint8_t      bytes[12 * 20];
    DynasetPair(uint32_t mul, uint32_t add) {
        for (uint32_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(mul * i + add);
    }
    ~DynasetPair() {
        HandleClose(first);
        HandleClose(second);
    }
};
// A vertex count and the x range of the bounds written with it.
struct BoundsCase {
    uint32_t count;
    float    lo, hi;
};

// The one-call write leaves a dynaset as the lock, copy and unlock do: the
// same vertex count, bytes and bounds (cleared too), growing and shrinking,
// and it is refused while the vertices are locked.
TEST(GrDynaset, SetVerticesMatchesLockCopyUnlock) {
    DynasetPair  pair(3, 1);
    const Handle locked = pair.first, set = pair.second;
    CIGrDynaset *a = pair.a, *b = pair.b;
    const uint8_t* bytes = pair.bytes;
    for (const BoundsCase& c : {BoundsCase{12, -4, 9}, BoundsCase{4, 1, 2}, BoundsCase{8, -2e6f, 0},
                                BoundsCase{0, 0, 0}, BoundsCase{12, 5, 6}}) {
        const float lo[3] = {c.lo, 0, -1}, hi[3] = {c.hi, 3, 1};
        memcpy(GrDynasetLockVertices(locked, c.count), bytes, c.count * 20);
        GrDynasetUnlock(locked, lo, hi);
        GrDynasetSetVertices(set, c.count, bytes, lo, hi);
        EXPECT_EQ(DdiDynasetGetVertexCount(b->id), DdiDynasetGetVertexCount(a->id)) << c.count;
        EXPECT_EQ(b->verticesLocked, 0u);
        ASSERT_EQ(b->vertices.count, a->vertices.count) << c.count;
        EXPECT_EQ(memcmp(b->vertices.data, a->vertices.data, a->vertices.count), 0) << c.count;
        EXPECT_EQ(memcmp(&b->bounds, &a->bounds, sizeof a->bounds), 0) << c.count;
    }
    GrDynasetLockVertices(set, 1);
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    EXPECT_DEATH(GrDynasetSetVertices(set, 1, bytes, lo, hi), "");
    GrDynasetUnlock(set, lo, hi);
}

// A rewrite copies the vertices as the one-call write does, growing and
// shrinking, but leaves the bounds the last write set (cleared ones too);
// it is refused while the vertices are locked.
TEST(GrDynaset, RewriteVerticesKeepsTheBoundsOfTheLastWrite) {
    DynasetPair  pair(5, 2);
    const Handle written = pair.first, rewritten = pair.second;
    CIGrDynaset *a = pair.a, *b = pair.b;
    const uint8_t* bytes = pair.bytes;
    for (const BoundsCase& c : {BoundsCase{4, -4, 9}, BoundsCase{12, 1, 2}, BoundsCase{8, -2e6f, 0}, BoundsCase{0, 3, 4}}) {
        SCOPED_TRACE(c.count);
        const float lo[3] = {c.lo, 0, -1}, hi[3] = {c.hi, 3, 1};
        GrDynasetSetVertices(rewritten, 4, bytes + 40, lo, hi);
        const GrBounds before = b->bounds;
        GrDynasetRewriteVertices(rewritten, c.count, bytes);
        const float other[3] = {7, 7, 7};
        GrDynasetSetVertices(written, c.count, bytes, other, other);
        EXPECT_EQ(DdiDynasetGetVertexCount(b->id), c.count);
        EXPECT_EQ(b->verticesLocked, 0u);
        ASSERT_EQ(b->vertices.count, a->vertices.count);
        EXPECT_EQ(memcmp(b->vertices.data, a->vertices.data, a->vertices.count), 0);
        EXPECT_EQ(memcmp(&b->bounds, &before, sizeof before), 0);
    }
    GrDynasetLockVertices(rewritten, 1);
    EXPECT_DEATH(GrDynasetRewriteVertices(rewritten, 1, bytes), "");
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    GrDynasetUnlock(rewritten, lo, hi);
}

TEST(GrDynaset, BoundsOutsideTheWorldAreCleared) {
    Handle h = GrDynasetCreate(0x1, 0);
    CIGrDynaset* d = GrDynasetFromHandle(h);
    struct Case {
        float lo, hi;
        bool cleared;
    };
    for (const Case& c : {Case{-1000001.0f, 0.0f, true}, Case{0.0f, 1000001.0f, true}, Case{-1e6f, 1e6f, false},
                          Case{std::nanf(""), 1.0f, true}}) {
        const float lo[3] = {0, c.lo, 0}, hi[3] = {1, c.hi, 1};
        GrDynasetLockVertices(h, 0);
        GrDynasetUnlock(h, lo, hi);
        EXPECT_EQ(d->bounds.radius == 0.0f && d->bounds.centre.x == 0.0f, c.cleared) << c.lo << " " << c.hi;
    }
    HandleClose(h);
}

// A model over a dynaset is combined at every enqueue, but a combine
// finds nothing to do while the dynaset keeps its bounds and the model its
// transform: its part bounds and slot sphere follow every new write and
// every new transform (a cleared box too), each asked for three times
// (after a transform the first combine is a dirty one).
TEST(GrDynaset, AModelsBoundsFollowEachNewWriteAndTransform) {
    grtest::TestDevice device;
    grtest::Camera();
    Handle      h = GrDynasetCreate(FvfPosition, 0);
    HGrTexture  t = GrTexCreateSolid(0xFFFFFFFFu);
    HGrMaterial mt = grtest::OneStage(t, 0, 1);
    HGrModel    model = GrModelCreate(1, &h, &mt, nullptr, nullptr);
    GrModelSetView(model);
    GrModel* m = GrModelFromHandle(model);
    float    moved = -1;  // the transform last set (none yet)
    struct Step {
        const char* what;
        float       lo, hi;  // the box written (x, y and z alike), none when equal, cleared when lo > hi
        float       move;    // the model's transform along x
        float       centre;  // the part's centre along x then
    };
    for (const Step& k : {Step{"first write", 0, 2, 0, 1}, Step{"nothing new", 1, 1, 0, 1},
                          Step{"a new box", 4, 8, 0, 6}, Step{"the same box again", 4, 8, 0, 6},
                          Step{"a move", 1, 1, 10, 16}, Step{"a box after the move", -2, 0, 10, 9},
                          Step{"nothing new after it", 1, 1, 10, 9}, Step{"back", 1, 1, 0, -1},
                          Step{"a box too large, cleared", -2e6f, 2e6f, 0, 0}, Step{"a box", 4, 8, 0, 6},
                          Step{"the bounds cleared", 1, 0, 0, 0},
                          Step{"nothing new after the clearing", 1, 1, 0, 0}, Step{"a box again", 4, 8, 0, 6}}) {
        SCOPED_TRACE(k.what);
        if (k.lo > k.hi) {
            GrGeometryClearBounds(GrDynasetFromHandle(h));
        } else if (k.lo != k.hi) {
            GrDynasetLockVertices(h, 0);
            const float lo[3] = {k.lo, k.lo, k.lo}, hi[3] = {k.hi, k.hi, k.hi};
            GrDynasetUnlock(h, lo, hi);
        }
        if (k.move != moved) {
            GrTransPush(GR_STACK_MODEL);
            GrTransIdentity(GR_STACK_MODEL);
            GrTransTranslate(GR_STACK_MODEL, {k.move, 0, 0});
            GrModelSetTransform(model, 0);
            GrTransPop(GR_STACK_MODEL, 1);
            moved = k.move;
        }
        for (int pass = 0; pass < 3; ++pass) {
            uint32_t        n = 0;
            const GrSphere* spheres = GrModelGetSlotSpheres(m, &n);
            ASSERT_EQ(n, 1u);
            EXPECT_FLOAT_EQ(spheres[0].x, k.centre) << pass;
            EXPECT_FLOAT_EQ(m->parts.data[0]->bounds.centre.x, k.centre) << pass;
        }
    }
    HandleClose(model);
    HandleClose(mt);
    HandleClose(t);
    HandleClose(h);
}

TEST(GrDynaset, GroupsFromLists) {
    struct Geometry : CIGrGeometry {
        using CIGrGeometry::CIGrGeometry;
        Fvf GetVertexFormat() override { return 0x1; }
        void OutputVertices(uint32_t, void*, Fvf, uint32_t, uint16_t*, const GrTransMatrix*, const void*, uint32_t*,
                            uint32_t) override {}
        uint32_t GetVertexCount() override { return 0; }
    };
    auto* a = new Geometry(0, nullptr, 0, nullptr);
    EXPECT_EQ(a->groupCount, 1u);
    EXPECT_EQ(a->bones.count, 1u);
    EXPECT_EQ(a->boneSpan, 1u);
    const uint32_t counts[2] = {2, 1}, bones[3] = {4, 1, 2};
    auto* b = new Geometry(2, counts, 3, bones);
    EXPECT_EQ(b->bones.count, 3u);
    EXPECT_EQ(b->boneSpan, 5u);
    auto* c = new Geometry(3, nullptr, 1, nullptr);
    EXPECT_EQ(c->bones.count, 3u);
    EXPECT_EQ(c->boneSpan, 1u);
    delete a;
    delete b;
    delete c;
}

}  // namespace
