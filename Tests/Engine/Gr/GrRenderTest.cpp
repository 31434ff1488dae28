// Models and the render queues: enqueue rules, drawing order against an
// independent model of the comparators, draw batches, light masks and the
// records' copies of the parts' keyed values; and a whole scene.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrStage.h"
#include "GrSceneTestUtil.h"
#include "GrTestUtil.h"

namespace {

using grtest::LogCapture;

struct Draw {
    uint32_t op, model, part, geometry, vertexData, view, materialFlags, colour, key, lights;
    std::vector<GrModelKeyed> constants;
};
struct Nested {
    uint32_t op;
    uint32_t a, b;  // 25: program, flags; 22: set, priority bits
    Draw draw;
};
using Batch = std::vector<Nested>;

// Batches as the back end saw them (decoded while the buffer executed, so
// that the constants' addresses resolve against the buffer's table).
std::vector<Batch>& Seen() {
    static std::vector<Batch> b;
    return b;
}

uint32_t BatchHandler(DxDevice*, const DdiCommand* cmd) {
    const auto* batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    EXPECT_EQ(batch->ambient, 0u);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cmd) + sizeof(DdiCmdDrawBatch);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(cmd) + batch->length;
    Batch out;
    while (p < end) {
        const auto* h = reinterpret_cast<const DdiCommand*>(p);
        Nested n{h->opcode, 0, 0, {}};
        if (h->opcode == DDI_DRAW_PROGRAM) {
            const auto* r = reinterpret_cast<const DdiCmdDrawProgram*>(p);
            n.a = r->programId;
            n.b = r->programFlags;
        } else if (h->opcode == DDI_DRAW_TEXTURES) {
            const auto* r = reinterpret_cast<const DdiCmdDrawTextures*>(p);
            n.a = r->textureSetId;
            memcpy(&n.b, &r->priority, 4);
        } else {
            EXPECT_TRUE(h->opcode == DDI_DRAW_GEOSET || h->opcode == DDI_DRAW_DYNAMIC);
            const auto* r = reinterpret_cast<const DdiCmdDraw*>(p);
            n.draw = {h->opcode,  r->modelId,       r->part,  r->geometryId, r->vertexDataId,
                      r->viewId,  r->materialFlags, r->color, r->groupKey,   r->lightMask, {}};
            if (r->constantCount) {
                const auto* k = DdiAddrAs<GrModelKeyed>(r->constants);
                n.draw.constants.assign(k, k + r->constantCount);
            }
        }
        out.push_back(n);
        p += h->size;
    }
    EXPECT_EQ(p, end);
    Seen().push_back(out);
    return 0;
}

std::vector<Draw> Draws(const std::vector<Batch>& batches) {
    std::vector<Draw> d;
    for (const Batch& b : batches)
        for (const Nested& n : b)
            if (n.op == DDI_DRAW_GEOSET || n.op == DDI_DRAW_DYNAMIC) d.push_back(n.draw);
    return d;
}

class GrRenderTest : public ::testing::Test {
protected:
    grtest::TestDevice device;
    std::vector<Handle> handles;
    GrRenderTest() {
        DxDdiTestSetHandler(DDI_DRAW_BATCH, BatchHandler);
        Seen().clear();
        GrLightResetAll();
        grtest::Camera();
    }
    ~GrRenderTest() override {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
        GrLightResetAll();
        GrMaterialFileCacheReset();
    }
    Handle Keep(Handle h) {
        EXPECT_NE(h, nullptr);
        handles.push_back(h);
        return h;
    }
    // A one-part model of a triangle at (x, y, z) with a material, bound to the current view.
    Handle Model(float x, float y, float z, Handle material) {
        Handle g = Keep(grtest::Triangle(x, y, z));
        Handle m = Keep(GrModelCreate(1, &g, &material, nullptr, nullptr));
        GrModelSetView(m);
        return m;
    }
    std::vector<Batch> Frame(const std::vector<Handle>& models, uint32_t flags = 0) {
        Seen().clear();
        GrDeviceRender(device.handle, uint32_t(models.size()), models.data(), flags);
        GrDeviceEndFrame(device.handle);
        return Seen();
    }
};

// ------------------------------------------------------------------ models

TEST_F(GrRenderTest, BonesNeverSetHandTheBackEndsIdentities) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    // A plain model, and a skin of a one-bone and a two-bone slot whose
    // bone 1 alone is set: its average with the unset bone 0 is taken.
    Handle plain = Model(0, 0, 10, mat);
    struct V {
        float x, y, z;
        uint32_t slot;
    };
    const V sv[6] = {{-1, 0, 14, 0}, {1, 0, 14, 0}, {0, 1, 14, 0}, {-1, 0, 16, 1}, {1, 0, 16, 1}, {0, 1, 16, 1}};
    const uint16_t si[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t slotBones[2] = {1, 2}, boneList[3] = {0, 0, 1};
    Handle skinGeo = Keep(GrGeosetCreateEx(6, FvfPosition | FvfMatrixIndex, sv, 6, si, 0, 2, slotBones, 3, boneList));
    Handle skin = Keep(GrModelCreate(1, &skinGeo, &mat, nullptr, nullptr));
    GrTransLoad(GR_STACK_MODEL, {{{1, 0, 0, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0});
    GrModelSetTransform(skin, 1);
    const GrTransMatrix* m = DdiTransGetPartMatrices(GrModelFromHandle(plain)->id, 0);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(m->m[r][c], r == c ? 1.0f : 0.0f) << r << " " << c;
    EXPECT_EQ(m->flags, 0u);
    uint32_t count = 0;
    const GrTransMatrix* slots = GrModelGetPartMatrices(GrModelFromHandle(skin), 0, &count);
    ASSERT_EQ(count, 2u);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(slots[0].m[r][c], r == c ? 1.0f : 0.0f) << "bone 0, " << r << " " << c;
            EXPECT_EQ(slots[1].m[r][c], r == c ? 1.0f : (r == 0 && c == 3) ? 2.0f : 0.0f) << "slot 1, " << r << " " << c;
        }
}

TEST_F(GrRenderTest, ModelDefaultsAndSetters) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle g[2] = {Keep(grtest::Triangle(0, 0, 10)), Keep(grtest::Triangle(1, 0, 10))};
    Handle mats[2] = {mat, mat};
    Handle h = Keep(GrModelCreate(2, g, mats, nullptr, nullptr));
    GrModel* m = GrModelFromHandle(h);
    for (GrModelPart* p : m->parts) {
        EXPECT_EQ(p->colour, 0xFFFFFFFFu);
        EXPECT_EQ(p->visible, 1);
        EXPECT_EQ(p->viewId, -1);
    }
    const uint32_t c = 0x80102030u;
    GrModelSetPartColor(h, 1, &c);
    GrModelSetAlpha(h, 0x44);
    EXPECT_EQ(m->parts.data[0]->colour, 0x44FFFFFFu);
    EXPECT_EQ(m->parts.data[1]->colour, 0x44102030u);
    GrModelSetTag(h, 0x66726D65);
    GrModelSetLayer(h, 5);
    Handle clone = Keep(GrModelClone(h));
    EXPECT_EQ(GrModelFromHandle(clone)->tag, 0u);
    EXPECT_EQ(GrModelFromHandle(clone)->layer, 0u);
    EXPECT_EQ(GrModelFromHandle(clone)->parts.data[1]->colour, 0x44102030u);
    EXPECT_EQ(DdiModelGetTag(m->id), 0x66726D65u);
    // Keyed values stay sorted by key; a key set again replaces its values.
    const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    GrModelSetPartValue(h, 0, 30, a);
    GrModelSetPartValue(h, 0, 10, b);
    GrModelSetPartValue(h, 0, 20, a);
    GrModelSetPartValue(h, 0, 10, a);
    const auto& kv = m->parts.data[0]->keyedValues;
    ASSERT_EQ(kv.count, 3u);
    EXPECT_EQ(kv.data[0].key, 10u);
    EXPECT_EQ(kv.data[0].v[0], 1.0f);
    EXPECT_EQ(kv.data[2].key, 30u);
}

// The frame system leaves a frame undrawn while the picture change count
// stands still, and the screens set their models' transforms, views and
// zones again every frame: a setter given the value the model already has
// counts no change, a new value does.
TEST_F(GrRenderTest, SettersCountAPictureChangeOnlyForANewValue) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle model = Model(0, 0, 10, mat);
    Handle zoneA = Keep(GrLightZoneCreate(0)), zoneB = Keep(GrLightZoneCreate(0));
    auto transform = [&](float x) {
        GrTransLoad(GR_STACK_MODEL, {{{1, 0, 0, x}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0});
        GrModelSetTransform(model, 0);
    };
    auto texture = [&](float x) {
        GrTransPush(GR_STACK_TEXTURE);
        GrTransIdentity(GR_STACK_TEXTURE);
        GrTransTranslate(GR_STACK_TEXTURE, {x, 0, 0});
        GrModelSetTexTransform(model, 0);
        GrTransPop(GR_STACK_TEXTURE, 1);
    };
    // Each camera is a fresh snapshot of the view, as every frame takes one.
    auto view = [&](float x, bool multi) {
        grtest::Camera(x);
        if (multi) GrModelSetViewMulti(1, &model);
        else GrModelSetView(model);
    };
    auto zone = [&](float which) { GrModelSetLightZone(1, &model, which == 0 ? zoneA : zoneB); };
    struct Case {
        const char*                 setter;
        std::function<void(float)> set;
    };
    const Case cases[] = {
        {"transform", transform},
        {"texture transform", texture},
        {"view", [&](float x) { view(x, false); }},
        {"view of many", [&](float x) { view(x, true); }},
        {"light zone", zone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        c.set(0);
        const uint64_t before = GrPictureChangeCount();
        c.set(0);
        EXPECT_EQ(GrPictureChangeCount(), before) << "the same value counted as a change";
        c.set(1);
        EXPECT_NE(GrPictureChangeCount(), before) << "a new value counted no change";
    }
    GrModelClearLightZone(1, &model);
}

TEST_F(GrRenderTest, BadBoneTransformsBecomeIdentities) {
    LogCapture log;
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle model = Model(0, 0, 10, mat);
    GrModelSetTag(model, 0x1234);
    GrTransTranslate(GR_STACK_MODEL, {0, 0, 1e6f});
    GrModelSetTransform(model, 0);
    EXPECT_TRUE(log.Has("Bad transform (index 0) set on model 0x1234."));
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    EXPECT_EQ(memcmp(GrModelGetBoneMatrix(GrModelFromHandle(model), 0)->m, id.m, sizeof id.m), 0);
    // Eight reports per process, then silence (the replacement goes on).
    for (int i = 0; i < 10; ++i) GrModelSetTransform(model, 0);
    EXPECT_EQ(log.Count("Bad transform"), 8u);
    EXPECT_EQ(memcmp(GrModelGetBoneMatrix(GrModelFromHandle(model), 0)->m, id.m, sizeof id.m), 0);
}

TEST_F(GrRenderTest, LayerMaskAndSortOrderSixteen) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle top = Keep(grtest::OneStage(tex, 3, 16));
    Handle a = Model(0, 0, 10, mat), b = Model(0, 0, 12, top);
    GrModelSetLayer(a, 6);
    GrModel* ma = GrModelFromHandle(a);
    GrRenderQueueArray queues[17];
    float tri[9] = {};
    GrModelEnqueue(device.id, ma, tri, 0x40, 0, queues);
    EXPECT_EQ(queues[2].count, 1u);
    GrModelEnqueue(device.id, ma, tri, 0x20, 0, queues);
    EXPECT_EQ(queues[2].count, 1u);
    EXPECT_EQ(ma->queueCount, 2u);
    EXPECT_EQ(tri[6], 1.0f);
    EXPECT_DEATH(HandleClose(a), "");
    GrModelReleaseQueue(device.id);
    EXPECT_EQ(ma->queueCount, 0u);
    // Flags 2 draws only sort order 16, flags 0 everything else.
    EXPECT_EQ(Draws(Frame({a, b}, 2)).size(), 1u);
    const auto all = Draws(Frame({a, b}, 0));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].model, ma->id);
}

TEST_F(GrRenderTest, RayTestsSkipDynamicParts) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle dyn = Keep(GrDynasetCreate(0x1, 0));
    auto* v = static_cast<float*>(GrDynasetLockVertices(dyn, 3));
    const float tri[9] = {-1, -1, 5, 1, -1, 5, 0, 1, 5};
    memcpy(v, tri, sizeof tri);
    const float lo[3] = {-1, -1, 5}, hi[3] = {1, 1, 5};
    GrDynasetUnlock(dyn, lo, hi);
    const float gv[9] = {-1, -1, 20, 0, 1, 20, 1, -1, 20};
    const uint16_t gi[3] = {0, 1, 2};
    Handle g = Keep(GrGeosetCreate(3, FvfPosition, gv, 3, gi, 0));
    Handle parts[2] = {dyn, g};
    Handle mats[2] = {mat, mat};
    Handle model = Keep(GrModelCreate(2, parts, mats, nullptr, nullptr));
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    GrModelSetTransform(model, 0);
    float best = 1000.0f;
    EXPECT_EQ(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1}, 0.0f, &best, 0), 1);
    EXPECT_NEAR(best, 20.0f, 1e-3f);  // the geoset, behind the nearer dynamic triangle
    EXPECT_DEATH(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 2}, 0.0f, &best, 0), "");
}

// ------------------------------------------------------------ render queues

TEST_F(GrRenderTest, NoModelsStillBeginsTheSceneAndCounts) {
    const uint32_t calls = GrPerfCounters[0];
    GrDeviceRender(device.handle, 0, nullptr, 0);
    EXPECT_EQ(GrPerfCounters[0], calls + 1);
    EXPECT_TRUE(GrDeviceInScene(device.handle));
    GrDeviceEndScene(device.handle);
    EXPECT_TRUE(Seen().empty());
}

// In a debug view mode every part is drawn with the debug object's
// replacement for it; the parts' own draw information is kept for normal
// mode.
TEST_F(GrRenderTest, DebugViewsDrawPartsWithTheirReplacements) {
    Handle tex = Keep(grtest::NewTexture());
    Handle opaque = Keep(grtest::OneStage(tex, 0, 2, 0x8));
    Handle translucent = Keep(grtest::OneStage(tex, 3, 4));
    const std::vector<Handle> models = {Model(0, 0, 5, opaque), Model(0, 0, 10, translucent)};
    const Batch normal = Frame(models).at(0);
    GrDeviceSetDebugMode(device.handle, 5);
    const GrDebug* debug = static_cast<const GrDebug*>(GrDeviceGet(device.handle)->debugView);
    ASSERT_NE(debug, nullptr);
    const std::vector<Batch> shown = Frame(models);
    std::vector<uint32_t> programs, sets, flags;
    for (const Batch& b : shown)
        for (const Nested& n : b) {
            if (n.op == DDI_DRAW_PROGRAM) programs.push_back(n.a);
            if (n.op == DDI_DRAW_TEXTURES) sets.push_back(n.a);
            if (n.op == DDI_DRAW_GEOSET) flags.push_back(n.draw.materialFlags);
        }
    // Single-sided opaque: entry 0; translucent: entry 2.
    const GrDebugEntry& e0 = debug->entries[0];
    const GrDebugEntry& e2 = debug->entries[2];
    // A program record starts each run of equal programs.
    std::vector<uint32_t> expect = {uint32_t(e0.stageProgramId)};
    if (e2.stageProgramId != e0.stageProgramId) expect.push_back(uint32_t(e2.stageProgramId));
    EXPECT_EQ(programs, expect);
    EXPECT_EQ(sets, (std::vector<uint32_t>{uint32_t(e0.textureSetId), uint32_t(e2.textureSetId)}));
    EXPECT_EQ(flags, (std::vector<uint32_t>{e0.materialFlags, e2.materialFlags}));
    GrDeviceSetDebugMode(device.handle, 0);
    const Batch back = Frame(models).at(0);
    ASSERT_EQ(back.size(), normal.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].op, normal[i].op);
        EXPECT_EQ(back[i].a, normal[i].a);
    }
}

TEST_F(GrRenderTest, OpaqueGroupsNearestFirstTranslucentBackToFront) {
    Handle tex = Keep(grtest::NewTexture());
    Handle p1 = Keep(grtest::OneStage(tex, 0, 2, 0x8)), p2 = Keep(grtest::OneStage(tex, 0, 2, 0x10));
    Handle t4 = Keep(grtest::OneStage(tex, 3, 4));
    std::vector<Handle> models = {Model(0, 0, 5, p1), Model(0, 0, 3, p2), Model(0, 0, 10, t4), Model(0, 0, 30, t4),
                                  Model(0, 0, 20, t4)};
    const auto d = Draws(Frame(models));
    ASSERT_EQ(d.size(), 5u);
    auto id = [&](size_t i) { return GrModelFromHandle(models[i])->id; };
    EXPECT_EQ(d[0].model, id(1));  // program 2's nearest part (3) is nearer than program 1's (5)
    EXPECT_EQ(d[1].model, id(0));
    EXPECT_EQ(d[2].model, id(3));
    EXPECT_EQ(d[3].model, id(4));
    EXPECT_EQ(d[4].model, id(2));
    EXPECT_EQ(d[0].key, 1u);
    EXPECT_EQ(d[1].key, 1u);
    EXPECT_EQ(d[2].key, 2u);
    EXPECT_EQ(d[3].key, 3u);
    EXPECT_EQ(d[4].key, 4u);
}

// The drawing order of a scripted scene (every sort order, ties in depth,
// program, texture set and view, opaque and translucent parts) against the
// independent model in Tools/Refs/Engine/Gr/gr-queue-model.
TEST_F(GrRenderTest, DrawingOrderMatchesTheComparatorModel) {
    std::mt19937 rng(7);
    Handle tex[3] = {Keep(grtest::NewTexture()), Keep(grtest::NewTexture()), Keep(grtest::NewTexture())};
    const uint32_t flagChoices[3] = {0, 0x8, 0x40};
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Handle> materials;
    auto material = [&](uint32_t sort, uint32_t f, uint32_t t) {
        auto key = std::make_tuple(sort, f, t);
        if (!materials.count(key)) {
            const bool opaque = sort <= 3 || (sort >= 12 && sort <= 14);
            materials[key] = Keep(grtest::OneStage(tex[t], opaque ? 0 : 3, sort, flagChoices[f]));
        }
        return materials[key];
    };
    std::vector<Handle> models;
    const float depths[4] = {10, 20, 20, 40};
    for (int view = 0; view < 2; ++view) {
        grtest::Camera(view ? 0.5f : 0.0f);  // a second view id, same depths
        for (int i = 0; i < 60; ++i) {
            const uint32_t sort = 1 + rng() % 15;
            models.push_back(Model(float(rng() % 3) - 1.0f, 0, depths[rng() % 4],
                                   material(sort, rng() % 3, rng() % 3)));
        }
    }
    GrDeviceRender(device.handle, uint32_t(models.size()), models.data(), 0);
    // What the model needs: every enqueued part's keys, in enqueue order.
    std::ostringstream scene;
    std::map<uint32_t, size_t> index;
    for (size_t i = 0; i < models.size(); ++i) {
        const GrModelPart* p = GrModelFromHandle(models[i])->parts.data[0];
        index[p->modelId] = i;
        char line[128];
        snprintf(line, sizeof line, "%zu %u %.9g %u %u %d\n", i, p->sortOrder, double(p->sortDepth),
                 p->stageProgramId, p->textureSetId, p->viewId);
        scene << line;
    }
    GrDeviceEndScene(device.handle);
    const auto d = Draws(Seen());
    ASSERT_EQ(d.size(), models.size());
    const std::string in = "/tmp/gr-queue-scene-" + std::to_string(getpid()) + ".txt";
    FILE* f = fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(scene.str().c_str(), f);
    fclose(f);
    FILE* out = popen(("python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/Gr/gr-queue-model < " + in).c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<std::pair<size_t, uint32_t>> want;
    size_t i;
    uint32_t key;
    while (fscanf(out, "%zu %u", &i, &key) == 2) want.push_back({i, key});
    EXPECT_EQ(pclose(out), 0);
    remove(in.c_str());
    ASSERT_EQ(want.size(), d.size());
    for (size_t k = 0; k < d.size(); ++k) {
        EXPECT_EQ(index[d[k].model], want[k].first) << "position " << k;
        EXPECT_EQ(d[k].key, want[k].second) << "position " << k;
    }
}

TEST_F(GrRenderTest, EqualKeysDrawInTheSameOrderEveryFrame) {
    // Many parts that compare equal: the order must not depend on what the
    // sort met before (the model order stays the order of the call).
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 13));
    std::vector<Handle> models;
    for (int i = 0; i < 40; ++i) models.push_back(Model(float(i % 5) - 2.0f, 0, 10, mat));
    const auto first = Draws(Frame(models));
    ASSERT_EQ(first.size(), 40u);
    for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(first[k].model, GrModelFromHandle(models[k])->id);
    std::reverse(models.begin(), models.end());
    const auto second = Draws(Frame(models));
    for (size_t k = 0; k < second.size(); ++k) EXPECT_EQ(second[k].model, GrModelFromHandle(models[k])->id);
}

TEST_F(GrRenderTest, RecordsCarryCopiesOfTheKeyedValues) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle model = Model(0, 0, 10, mat);
    const float a[4] = {1, 2, 3, 4};
    GrModelSetPartValue(model, 0, 7, a);
    GrDeviceRender(device.handle, 1, &model, 0);
    // Values may change at any time, also between the render call and the
    // flush: growing the array moves it and frees the old storage.
    for (uint32_t k = 100; k < 164; ++k) {
        const float b[4] = {float(k), 0, 0, 0};
        GrModelSetPartValue(model, 0, k, b);
    }
    GrDeviceEndScene(device.handle);
    const auto d = Draws(Seen());
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].constants.size(), 1u);
    EXPECT_EQ(d[0].constants[0].key, 7u);
    EXPECT_EQ(d[0].constants[0].v[3], 4.0f);
}

TEST_F(GrRenderTest, KeptDepthsSendEarlierPriorities) {
    Handle tex[2] = {Keep(grtest::NewTexture()), Keep(grtest::NewTexture())};
    Handle m0 = Keep(grtest::OneStage(tex[0], 0, 2)), m1 = Keep(grtest::OneStage(tex[1], 0, 2));
    Handle a = Model(0, 0, 10, m0);
    Frame({a});
    const float depth = GrModelFromHandle(a)->parts.data[0]->sortDepth;
    Handle b = Model(0, 0, 20, m1);
    // What the table holds for the second set: +inf when an earlier call
    // already reached its id, 0 when it was never seen.
    const float held = GrRenderTextureSetDepth(GrModelFromHandle(b)->parts.data[0]->textureSetId);
    const auto batches = Frame({a, b}, GR_RENDER_KEEP_DEPTHS);
    ASSERT_EQ(batches.size(), 1u);
    std::map<uint32_t, float> priority;
    for (const Nested& n : batches[0])
        if (n.op == DDI_DRAW_TEXTURES) memcpy(&priority[n.a], &n.b, 4);
    ASSERT_EQ(priority.size(), 2u);
    EXPECT_EQ(priority[GrModelFromHandle(a)->parts.data[0]->textureSetId], depth);  // from the earlier call
    EXPECT_EQ(priority[GrModelFromHandle(b)->parts.data[0]->textureSetId], held);
}

// A render without kept depths starts every id at "no part" (+inf), whether
// an earlier render gave the id a depth or a keep-depths render added it.
TEST_F(GrRenderTest, DepthTablesStartOverAtEachRender) {
    // The three sets get ids no render has reached yet (c's the highest).
    grtest::DrainedIds freshSets(GR_ID_TEXTURE_SET);
    Handle tex[3] = {Keep(grtest::NewTexture()), Keep(grtest::NewTexture()), Keep(grtest::NewTexture())};
    Handle m[3] = {Keep(grtest::OneStage(tex[0], 0, 2)), Keep(grtest::OneStage(tex[1], 0, 2)),
                   Keep(grtest::OneStage(tex[2], 0, 2))};
    Handle a = Model(0, 0, 10, m[0]), b = Model(0, 0, 20, m[1]), c = Model(0, 0, 30, m[2]);
    auto set = [](Handle h) { return GrModelFromHandle(h)->parts.data[0]->textureSetId; };
    auto program = [](Handle h) { return GrModelFromHandle(h)->parts.data[0]->stageProgramId; };
    const float inf = std::numeric_limits<float>::infinity();

    Frame({a, b});
    EXPECT_EQ(GrRenderTextureSetDepth(set(a)), GrModelFromHandle(a)->parts.data[0]->sortDepth);
    Frame({b});
    EXPECT_EQ(GrRenderTextureSetDepth(set(a)), inf);  // given a depth by the render before
    EXPECT_EQ(GrRenderTextureSetDepth(set(b)), GrModelFromHandle(b)->parts.data[0]->sortDepth);

    Frame({c}, GR_RENDER_KEEP_DEPTHS);  // reaches c's ids first with kept depths: filled with 0
    EXPECT_EQ(GrRenderTextureSetDepth(set(c)), 0.0f);
    Frame({a});
    EXPECT_EQ(GrRenderTextureSetDepth(set(b)), inf);
    EXPECT_EQ(GrRenderTextureSetDepth(set(c)), inf);
    EXPECT_EQ(GrRenderProgramDepth(program(c)), program(c) == program(a) ? GrRenderProgramDepth(program(a)) : inf);
}

TEST_F(GrRenderTest, ALightSelectionThatFailsStartsANewBatch) {
    Handle tex = Keep(grtest::NewTexture());
    // Stage flags 0x1 | 0x20: add the diffuse colour, so the program is lit (0x80000).
    Handle mat = Keep(grtest::OneStage(tex, 0, 13, 0, 0x1 | 0x20));
    ASSERT_TRUE(GrMaterialFromHandle(mat)->program->flags & GR_PROGRAM_DIFFUSE);
    Handle zoneA = Keep(GrLightZoneCreate(1)), zoneB = Keep(GrLightZoneCreate(1));
    const uint8_t white[3] = {255, 255, 255};
    for (int i = 0; i < 20; ++i) {
        Keep(GrLightCreateInZone(zoneA, 0, white, 1.0f));
        Keep(GrLightCreateInZone(zoneB, 0, white, 1.0f));
    }
    Handle a = Model(0, 0, 10, mat), b = Model(0, 0, 10, mat);
    GrModelSetLightZone(1, &a, zoneA);
    GrModelSetLightZone(1, &b, zoneB);
    const auto batches = Frame({a, b});
    ASSERT_EQ(batches.size(), 2u);  // 40 lights do not fit 32 slots in one batch
    for (const Batch& batch : batches) {
        ASSERT_EQ(batch.size(), 3u);  // program, textures, draw: repeated at the head of the second
        EXPECT_EQ(batch[0].op, uint32_t(DDI_DRAW_PROGRAM));
        EXPECT_EQ(batch[1].op, uint32_t(DDI_DRAW_TEXTURES));
        EXPECT_EQ(__builtin_popcount(batch[2].draw.lights), 20);
    }
}

// ------------------------------------------------------------- a whole scene

TEST_F(GrRenderTest, SceneOfModelsRendersFrames) {
    // Textures and materials: two from material files, one in memory, one by ops.
    Handle tex[3] = {Keep(grtest::NewTexture()), Keep(grtest::NewTexture()), Keep(grtest::NewTexture())};
    const std::string dir = std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/amat/";
    const int32_t xf[1] = {0};
    Handle fileMat = Keep(GrMaterialCreateFromFile(grtest::Wide(dir + "full.amat").c_str(), 2, tex, 1, xf, 0));
    Handle file2 = Keep(GrMaterialCreateFromFile(grtest::Wide(dir + "sort12.amat").c_str(), 0, nullptr, 0, nullptr, 0));
    const std::vector<uint8_t> bytes = grtest::ReadFile(dir + "texarray8.amat");
    Handle memMat = Keep(GrMaterialCreateFromData(uint32_t(bytes.size()), bytes.data(), 0, nullptr, 0, nullptr, 0x2000));
    Handle damaged = Keep(GrMaterialCreateFromFile(grtest::Wide(dir + "overrun.amat").c_str(), 0, nullptr, 0, nullptr, 0));
    Handle lit = Keep(grtest::OneStage(tex[2], 0, 2, 0, 0x1 | 0x20));

    // Lights in two zones.
    const uint8_t white[3] = {255, 255, 255};
    Handle zone = Keep(GrLightZoneCreate(0));
    Keep(GrLightCreate(0, white, 1.0f));               // default zone
    Handle point = Keep(GrLightCreateInZone(zone, 1, white, 1.0f));
    GrLightSetPosition(point, {0, 0, 15}, 0);
    GrLightSetRange(point, 1.0f, 6.0f);

    // A skinned model: one geoset of two slots of one and two bones.
    struct V {
        float x, y, z;
        uint32_t slot;
    };
    const V sv[6] = {{-1, 0, 14, 0}, {1, 0, 14, 0}, {0, 1, 14, 0}, {-1, 0, 16, 1}, {1, 0, 16, 1}, {0, 1, 16, 1}};
    const uint16_t si[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t slotBones[2] = {1, 2}, boneList[3] = {0, 0, 1};
    Handle skinGeo = Keep(GrGeosetCreateEx(6, FvfPosition | FvfMatrixIndex, sv, 6, si, 0, 2, slotBones, 3, boneList));
    Handle skin = Keep(GrModelCreate(1, &skinGeo, &lit, nullptr, nullptr));
    GrModelSetView(skin);
    GrModelSetLightZone(1, &skin, zone);
    // Random rolls about the view axis, so the skin stays in view.
    GrTransMatrix bones[2];
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (auto& b : bones) {
        const float a = angle(rng), c = std::cos(a), s = std::sin(a);
        b = {{{c, -s, 0, 0.1f}, {s, c, 0, -0.2f}, {0, 0, 1, 0.5f}}, GR_MATRIX_ROTATED};
    }
    for (uint32_t i = 0; i < 2; ++i) {
        GrTransLoad(GR_STACK_MODEL, bones[i]);
        GrModelSetTransform(skin, i);
    }
    uint32_t count = 0;
    const GrTransMatrix* slots = GrModelGetPartMatrices(GrModelFromHandle(skin), 0, &count);
    ASSERT_EQ(count, 2u);
    for (uint32_t e = 0; e < 12; ++e) {
        EXPECT_EQ((&slots[0].m[0][0])[e], (&bones[0].m[0][0])[e]);
        EXPECT_NEAR((&slots[1].m[0][0])[e], 0.5f * ((&bones[0].m[0][0])[e] + (&bones[1].m[0][0])[e]), 1e-6f);
    }
    // The back ends ask for the same matrices by model id.
    EXPECT_EQ(DdiTransGetPartMatrices(GrModelFromHandle(skin)->id, 0), slots);

    // A dynamic part with normals (lit) and geoset parts.
    Handle dyn = Keep(GrDynasetCreate(FvfPosition | FvfNormal, 0));
    auto* dv = static_cast<float*>(GrDynasetLockVertices(dyn, 3));
    const float dtri[18] = {-1, -1, 30, 0, 0, -1, 1, -1, 30, 0, 0, -1, 0, 1, 30, 0, 0, -1};
    memcpy(dv, dtri, sizeof dtri);
    const float lo[3] = {-1, -1, 30}, hi[3] = {1, 1, 30};
    GrDynasetUnlock(dyn, lo, hi);
    Handle g1 = Keep(grtest::Triangle(0, 0, 20)), g2 = Keep(grtest::Triangle(1, 0, 25)), g3 = Keep(grtest::Triangle(0, 1, 26));
    Handle g4 = Keep(grtest::Triangle(-1, 0, 27));
    Handle parts[5] = {g1, dyn, g2, g3, g4};
    // Part 2's material is held by the model alone.
    Handle solo = grtest::OneStage(tex[1], 0, 3, 0x20);
    const uint32_t soloProgram = GrMaterialFromHandle(solo)->program->id;
    Handle pm[5] = {fileMat, lit, solo, memMat, damaged};
    Handle world = Keep(GrModelCreate(5, parts, pm, nullptr, nullptr));
    HandleClose(solo);
    EXPECT_EQ(GrMaterialFromHandle(file2)->sortOrder, 2);
    GrModelSetView(world);
    const float kv[4] = {0.5f, 0.25f, 0, 1};
    GrModelSetPartValue(world, 0, 3, kv);
    const uint32_t colour = 0xFF80C0E0u;
    GrModelSetPartColor(world, 3, &colour);

    GrModel* w = GrModelFromHandle(world);
    std::vector<Handle> models = {world, skin};
    for (int frame = 0; frame < 3; ++frame) {
        grtest::runs.clear();
        const auto batches = Frame(models);
        ASSERT_EQ(batches.size(), 1u) << frame;
        const auto d = Draws(batches);
        // The damaged file's material is not drawable: four world parts and the skin.
        ASSERT_EQ(d.size(), 5u);
        std::map<uint32_t, Draw> byPart;
        for (const Draw& x : d)
            if (x.model == w->id) byPart[x.part] = x;
        ASSERT_EQ(byPart.size(), 4u);
        EXPECT_EQ(byPart.count(4), 0u);
        EXPECT_EQ(byPart[1].op, uint32_t(DDI_DRAW_DYNAMIC));
        EXPECT_EQ(byPart[1].vertexData, GR_ID_INVALID);
        EXPECT_EQ(byPart[0].op, uint32_t(DDI_DRAW_GEOSET));
        ASSERT_EQ(byPart[0].constants.size(), 1u);
        EXPECT_EQ(byPart[0].constants[0].v[1], 0.25f);
        EXPECT_EQ(byPart[3].colour, (colour >> 1) & 0x7F7F7F7Fu);  // material flag 0x2000 halves it
        // Lit parts: the default zone's directional light; the skin also the point light it reaches.
        EXPECT_EQ(__builtin_popcount(byPart[1].lights), 1);
        EXPECT_EQ(byPart[0].lights, 0u);  // a file material without diffuse arguments
        for (const Draw& x : d) {
            if (x.model == GrModelFromHandle(skin)->id) {
                EXPECT_EQ(__builtin_popcount(x.lights), 2);
            }
        }
        // Light records went to buffer 2 before the batch, once per frame each.
        size_t lights = 0;
        for (const auto& r : grtest::runs)
            if (r.buffer == 2)
                for (uint32_t op : r.Opcodes()) lights += op == DDI_LIGHT;
        EXPECT_EQ(lights, 2u) << frame;
        // The back end built the solo material's program.
        DdiIdSetLoaded(device.id, GR_ID_STAGE_PROGRAM, soloProgram);
    }
    // Changing the material lets the old one go, and with it its program:
    // the device gets the release (buffer 0) before anything else.
    grtest::runs.clear();
    grtest::released.clear();
    GrModelSetMaterial(world, 2, lit);
    GrDeviceEndScene(device.handle);
    ASSERT_FALSE(grtest::runs.empty());
    EXPECT_EQ(grtest::runs[0].buffer, 0u);
    // The release records of buffer 0 (stage program releases reach the
    // back end's program module, not the placeholder's hook).
    std::vector<std::pair<uint32_t, uint32_t>> released;
    for (const auto& r : grtest::runs)
        if (r.buffer == 0)
            for (size_t at = 0; at + 16 <= r.bytes.size(); at += r.Word(at))
                if (r.Word(at + 4) == DDI_RELEASE_ID) released.push_back({r.Word(at + 8), r.Word(at + 12)});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, uint32_t(GR_ID_STAGE_PROGRAM));
    EXPECT_EQ(released[0].second, soloProgram);
    const auto after = Draws(Frame(models));
    EXPECT_EQ(after.size(), 5u);
}

}  // namespace

namespace {

TEST_F(GrRenderTest, PlacedModelMergesItsGeosets) {
    Handle tex = Keep(grtest::NewTexture());
    Handle mat = Keep(grtest::OneStage(tex, 0, 2));
    Handle g[2] = {Keep(grtest::Triangle(0, 0, 10)), Keep(grtest::Triangle(0, 0, 10))};
    const float r0[2][4] = {{1, 0, 0, 10}, {1, 0, 0, 0}}, r1[2][4] = {{0, 1, 0, 0}, {0, 1, 0, 5}},
                r2[2][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    const float ta[2][3] = {{1, 0, 0}, {1, 0, 0}}, tb[2][3] = {{0, 1, 0}, {0, 1, 0}};
    // Set 0 is missing from the sources: entry 1 fills it with the placement's (tx, ty).
    Handle h = Keep(GrModelCreatePlaced(2, g, mat, r0, r1, r2, ta, tb, 0x1));
    GrModel* m = GrModelFromHandle(h);
    ASSERT_EQ(m->parts.count, 1u);
    const GrGeoset* merged = m->parts.data[0]->geoset;
    ASSERT_EQ(merged->vertexCount, 6u);
    ASSERT_EQ(merged->indexCount, 6u);
    EXPECT_EQ(merged->indices[3], 3);
    EXPECT_EQ(merged->indices[5], 5);
    const Fvf fvf = merged->vertexData->fvf;
    ASSERT_GE(GrFvfTexSetCount(fvf), 1u);
    const uint32_t stride = GrFvfGetSize(fvf), texAt = GrFvfGetSize(fvf & ~uint32_t(FvfTexMask));
    auto at = [&](uint32_t v, uint32_t offset) {
        float f;
        memcpy(&f, merged->vertexData->bytes + v * stride + offset, 4);
        return f;
    };
    EXPECT_FLOAT_EQ(at(0, 0), 10.0f - 0.25f);  // x of the first source's first vertex, moved by 10
    EXPECT_FLOAT_EQ(at(3, 4), 5.0f - 0.25f);   // y of the second source's first vertex, moved by 5
    EXPECT_FLOAT_EQ(at(1, texAt), 10.0f);
    EXPECT_FLOAT_EQ(at(1, texAt + 4), 0.0f);
    EXPECT_FLOAT_EQ(at(4, texAt), 0.0f);
    EXPECT_FLOAT_EQ(at(4, texAt + 4), 5.0f);
}

}  // namespace
