// Id objects: the id allocator, handle checks, and the per-device records
// behind release and request commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Base/rtl/Log.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

using namespace grtest;

namespace {

class Geoset : public GrIdObject {
public:
    Geoset() : GrIdObject(GR_ID_GEOSET) {}
};
class Dynaset : public GrIdObject {
public:
    Dynaset() : GrIdObject(GR_ID_DYNAMIC) {}
};

TEST(GrId, FreedIdsComeBackMostRecentFirst) {
    DrainedIds drained(GR_ID_GEOSET);
    const uint32_t first = drained.Next();
    std::vector<Geoset*> g;
    for (int i = 0; i < 5; ++i) g.push_back(new Geoset());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i]->id, first + uint32_t(i));
    delete g[2];  // id first + 2
    delete g[4];  // id first + 4
    auto* a = new Geoset();
    auto* b = new Geoset();
    EXPECT_EQ(a->id, first + 4);
    EXPECT_EQ(b->id, first + 2);
    EXPECT_EQ(GrIdLookup(GR_ID_GEOSET, first + 2), b);
    EXPECT_EQ(GrIdLookup(GR_ID_GEOSET, 0), nullptr);
    for (auto* o : {g[0], g[1], g[3], a, b}) delete o;
    EXPECT_EQ(GrIdPeek(GR_ID_GEOSET, first), nullptr);
}

// A randomized create/release workload against a model: the live set and a
// stack of freed ids (the most recently freed id is handed out first).
TEST(GrId, RandomWorkloadMatchesTheModel) {
    DrainedIds                                    drained(GR_ID_GEOSET);
    std::mt19937                                  rng(20261227);
    std::vector<std::unique_ptr<Geoset>>          live;
    std::vector<uint32_t>                         freeStack;
    uint32_t                                      next = drained.Next();
    std::set<uint32_t>                            liveIds;
    for (int step = 0; step < 20000; ++step) {
        const bool create = live.empty() || rng() % 100 < (step < 10000 ? 60u : 40u);
        if (create) {
            uint32_t expected;
            if (!freeStack.empty()) {
                expected = freeStack.back();
                freeStack.pop_back();
            } else {
                expected = next++;
            }
            live.push_back(std::make_unique<Geoset>());
            ASSERT_EQ(live.back()->id, expected) << step;
            ASSERT_TRUE(liveIds.insert(expected).second);
        } else {
            const size_t i = rng() % live.size();
            const uint32_t id = live[i]->id;
            live.erase(live.begin() + long(i));
            freeStack.push_back(id);
            liveIds.erase(id);
            ASSERT_EQ(GrIdPeek(GR_ID_GEOSET, id), nullptr);
        }
        if (step % 997 == 0) {
            // Every live id resolves to its object; the table never grew
            // beyond the highest id handed out.
            for (auto& o : live) ASSERT_EQ(GrIdLookup(GR_ID_GEOSET, o->id), o.get());
            ASSERT_EQ(GrIdTableCount(GR_ID_GEOSET), next);
        }
    }
}

TEST(GrId, RegisteringTwiceOrLookingUpAnEmptySlotIsFatal) {
    DrainedIds drained(GR_ID_GEOSET);  // g gets the table's last id
    auto* g = new Geoset();
    EXPECT_DEATH(GrIdRegister(g, GR_ID_GEOSET), "Assertion: object->kind == GrIdKindUnregistered && object->id == GR_ID_INVALID");
    EXPECT_DEATH(GrIdLookup(GR_ID_GEOSET, g->id + 1), "Assertion: (object|id < IdMgrCount\\(t\\))");  // beyond the table
    const uint32_t id = g->id;
    auto* other = new Geoset();
    delete g;
    EXPECT_DEATH(GrIdLookup(GR_ID_GEOSET, id), "Assertion: object");  // an empty slot
    // An id beyond the model table (geoset ids are no model ids).
    const uint32_t noModel = std::max(other->id, GrIdTableCount(GR_ID_MODEL));
    EXPECT_DEATH(GrIdLookup(GR_ID_MODEL, noModel), "Assertion: id < IdMgrCount\\(t\\)");
    EXPECT_DEATH(GrIdRegister(new GrIdObject(), 12), "Assertion: kind < GR_ID_KIND_COUNT");
    delete other;
}

void StderrSink(int32_t, const char16_t* text) {
    std::string s;
    for (const char16_t* p = text; *p; ++p) s += char(*p);
    fputs(s.c_str(), stderr);
}

TEST(GrId, HandleOfAnotherKindNamesBothKinds) {
    Handle dyn = HandleCreate(new Dynaset(), "HGrDynaset", GR_KEY_GEOMETRY);
    EXPECT_EQ(GrIdObjectFromHandle(GR_ID_DYNAMIC, dyn)->kind, uint32_t(GR_ID_DYNAMIC));
    EXPECT_DEATH(
        {
            LogAddSink(StderrSink);
            GrIdObjectFromHandle(GR_ID_GEOSET, dyn);
        },
        "Unexpected type on id object.  Expected 4, got 2.");
    // A handle with another key is refused by the handle manager itself.
    Handle tex = NewTexture();
    EXPECT_DEATH(GrIdObjectFromHandle(GR_ID_GEOSET, tex), "Assertion: accessKey \\(0x6772676d\\) != rec->accessKey \\(0x67727478\\)");
    HandleClose(tex);
    HandleClose(dyn);
}

class GrIdDevices : public ::testing::Test {
protected:
    void SetUp() override {
        Install();
        a = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        b = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        ASSERT_TRUE(a && b);
        GrDeviceValidate(a);
        GrDeviceValidate(b);
        runs.clear();
    }
    void TearDown() override {
        HandleClose(b);
        HandleClose(a);
        Uninstall();
    }
    std::vector<uint32_t> ReleaseRecord(const RunRec& r) {
        return {r.Word(0), r.Word(4), r.Word(8), r.Word(12)};
    }
    HGrDevice a = nullptr, b = nullptr;
};

TEST_F(GrIdDevices, ReleasesGoToEveryDeviceThatHoldsTheId) {
    const uint32_t da = GrDeviceGetId(a), db = GrDeviceGetId(b);
    Handle never = NewTexture();
    HandleClose(never);  // no device ever loaded a texture: nothing appended
    GrDeviceValidate(a);
    GrDeviceDisableCaps(a, 0x8000);
    GrDeviceDisableCaps(b, 0x8000);
    for (const RunRec& r : runs) EXPECT_NE(r.buffer, 0u);

    Handle t = NewTexture();
    const uint32_t id = IdOf(t);
    DdiIdSetLoaded(da, GR_ID_TEXTURE, id);
    DdiIdSetLoaded(db, GR_ID_TEXTURE, id);
    HandleClose(t);
    runs.clear();
    GrDeviceDisableCaps(a, 0x8000);
    GrDeviceDisableCaps(b, 0x8000);
    ASSERT_EQ(runs.size(), 4u);  // per device: buffer 0, then buffer 2
    EXPECT_EQ(runs[0].device, da);
    EXPECT_EQ(runs[0].buffer, 0u);
    EXPECT_EQ(ReleaseRecord(runs[0]), (std::vector<uint32_t>{16, DDI_RELEASE_ID, GR_ID_TEXTURE, id}));
    EXPECT_EQ(runs[2].device, db);
    EXPECT_EQ(runs[2].buffer, 0u);
    EXPECT_EQ(ReleaseRecord(runs[2]), (std::vector<uint32_t>{16, DDI_RELEASE_ID, GR_ID_TEXTURE, id}));

    // A new texture reusing the id appends nothing until a device loads it.
    Handle again = NewTexture();
    EXPECT_EQ(IdOf(again), id);
    HandleClose(again);
    runs.clear();
    GrDeviceDisableCaps(a, 0x8000);
    GrDeviceDisableCaps(b, 0x8000);
    for (const RunRec& r : runs) EXPECT_NE(r.buffer, 0u);
}

TEST_F(GrIdDevices, RequestsGoOutOnEveryFlushOnceMade) {
    const uint32_t da = GrDeviceGetId(a);
    GrDeviceDisableCaps(a, 0x8000);
    for (const RunRec& r : runs) EXPECT_NE(r.buffer, 1u);  // no request ever made
    runs.clear();

    // Ids 3 and 40 requested with a mask selecting entries 0 and 2 only;
    // -1 entries are skipped.
    const uint32_t ids[4] = {3, 5, 40, GR_ID_INVALID};
    GrIdRequest(da, 4, ids, 0x5 | 0x8);
    GrDeviceDisableCaps(a, 0x8000);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].buffer, 1u);
    const std::vector<uint32_t> first = {20, DDI_TEXTURE_REQUESTS, 2, 1u << 3, 1u << 8};
    std::vector<uint32_t> got(runs[0].bytes.size() / 4);
    memcpy(got.data(), runs[0].bytes.data(), runs[0].bytes.size());
    EXPECT_EQ(got, first);

    runs.clear();
    GrDeviceDisableCaps(a, 0x8000);
    ASSERT_EQ(runs.size(), 2u);
    memcpy(got.data(), runs[0].bytes.data(), runs[0].bytes.size());
    EXPECT_EQ(got, (std::vector<uint32_t>{20, DDI_TEXTURE_REQUESTS, 2, 0, 0}));
    // More than 31 entries: every one is taken whatever the mask.
    std::vector<uint32_t> many(32);
    for (uint32_t i = 0; i < 32; ++i) many[i] = i;
    GrIdRequest(da, 32, many.data(), 0);
    runs.clear();
    GrDeviceDisableCaps(a, 0x8000);
    EXPECT_EQ(runs[0].Word(12), 0xFFFFFFFFu);
}

TEST_F(GrIdDevices, TextureRectanglesReachTheDevicesHoldingTheTexture) {
    const uint32_t db = GrDeviceGetId(b);
    const uint32_t rect[4] = {1, 2, 30, 40};
    GrIdNotifyTextureRect(9, rect);  // nobody holds a texture yet
    DdiIdSetLoaded(db, GR_ID_TEXTURE, 9);
    GrIdNotifyTextureRect(9, rect);
    runs.clear();
    GrDeviceDisableCaps(a, 0x8000);
    GrDeviceDisableCaps(b, 0x8000);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].device, db);
    EXPECT_EQ(runs[1].buffer, 1u);
    std::vector<uint32_t> got(7);
    ASSERT_EQ(runs[1].bytes.size(), 28u);
    memcpy(got.data(), runs[1].bytes.data(), 28);
    EXPECT_EQ(got, (std::vector<uint32_t>{28, DDI_TEXTURE_RECT, 9, 1, 2, 30, 40}));
}

}  // namespace
