// Prop ray casts and picks against Embree over the same placed boxes: the
// nearest hit along random segments through a field of props of three
// models, found by the props layer (its visible list, then the map's pick
// over every prop) and by the outside ray tracer over the boxes' triangles.
#include <gtest/gtest.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsProgress.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

namespace {

// An axis-aligned box with lo not above hi on each axis. As up is -z, lo[2] is the top and hi[2]
// the bottom.
struct Box {
    float lo[3], hi[3];
};

// Model boxes (model units; up is -z) with a bounding cylinder that holds them.
struct ModelDef {
    const char* file;
    Box box;
    // e0 is the box's half diagonal in x and y, rounded up: for the hut, 60 and 40 give 72.1, so
    // 73. e1 and e2 are the z range with its sign turned, as the slab's 30 and 10 show. Bounds
    // smaller than the box would make the pick, which tests them first, miss real hits.
    float e0, e1, e2;
};
const ModelDef kModels[] = {
    {"hut", {{-60, -40, -120}, {60, 40, 0}}, 73, 120, 0},
    {"pole", {{-8, -8, -400}, {8, 8, 0}}, 12, 400, 0},
    {"slab", {{-150, -150, -30}, {150, 150, -10}}, 213, 30, 10},
};

// The reference answer: all boxes in one Embree triangle mesh, in the order given, so that a
// triangle's number leads back to its box. The device is declared before the scene because members
// are initialised in that order and the scene is made from it.
struct Scene {
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene  scene = rtcNewScene(device);
    explicit Scene(const std::vector<Box>& boxes) {
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 8 * boxes.size()));
        auto* idx = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(uint32_t), 12 * boxes.size()));
        // Corner numbers are three bits, x, y and z from the lowest, and each side of the box
        // takes two triangles. {0, 1, 3} and {0, 3, 2} have no bit 2 and so form the side at
        // lo[2].
        static const uint32_t kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                               {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        for (size_t b = 0; b < boxes.size(); ++b) {
            for (uint32_t c = 0; c < 8; ++c) {
                float* p = v + 3 * (8 * b + c);
                // A set bit picks hi: corner 5, binary 101, is (hi x, lo y, hi z).
                p[0] = (c & 1) ? boxes[b].hi[0] : boxes[b].lo[0];
                p[1] = (c & 2) ? boxes[b].hi[1] : boxes[b].lo[1];
                p[2] = (c & 4) ? boxes[b].hi[2] : boxes[b].lo[2];
            }
            for (uint32_t f = 0; f < 12; ++f)
                for (uint32_t k = 0; k < 3; ++k) idx[3 * (12 * b + f) + k] = uint32_t(8 * b + kFaces[f][k]);
        }
        // Embree needs the geometry committed after its buffers are filled, and the scene after
        // the geometry is attached; rays see only what was committed.
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // The attached scene keeps its own reference, so this one can be dropped here.
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    ~Scene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // The nearest hit along origin + t dir, t in [0, length]; the box hit.
    bool Hit(const Vec3& o, const Vec3& d, float length, float* t, uint32_t* box) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        rh.ray.org_x = o.x, rh.ray.org_y = o.y, rh.ray.org_z = o.z;
        rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
        rh.ray.tnear = 0, rh.ray.tfar = length, rh.ray.mask = ~0u;
        // Embree leaves geomID as it was on a miss, so it must start invalid for the test after
        // the call to work.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        *t = rh.ray.tfar;
        *box = rh.hit.primID / 12;
        return true;
    }
};

TEST(PropsEmbree, RayCastsAndPicksFindTheNearestBox) {
    grtest::TestDevice device;
    TestScratch scratch{"propsembree"};
    std::u16string names;
    for (const ModelDef& m : kModels) {
        char text[256];
        std::snprintf(text, sizeof text, "bounds 0 %g %g %g\nbox %g %g %g %g %g %g 0xFF808080\n", m.e0, m.e1, m.e2,
                      m.box.lo[0], m.box.lo[1], m.box.lo[2], m.box.hi[0], m.box.hi[1], m.box.hi[2]);
        HFile f = FileOpen(scratch.WPath(m.file).c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, text, uint32_t(std::strlen(text)));
        HandleClose(f);
        // The names form one list, each ended by a zero and the whole by one more. A record names
        // its model by its place in this list, so the order must be that of kModels.
        names += scratch.WPath(m.file) + u'\0';
    }
    names += u'\0';
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 6144, 6144, &progress));
    MapObject* map = MapGetInstalled();
    const float rect[4] = {map->params.x0, map->params.y0, map->params.x1, map->params.y1};
    // 120 props over the 6144-unit map, each a model at a scale.
    std::mt19937 rng(66);
    // The margins keep whole boxes on the map: the slab reaches 150 from its centre, thus 300 at
    // the largest scale of 2.
    std::uniform_real_distribution<float> ax(rect[0] + 300, rect[0] + 5800), ay(rect[1] + 300, rect[1] + 5800);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f), z(-50, 0);
    std::vector<uint8_t> payload;
    auto put = [&](const void* p, size_t n) { payload.insert(payload.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    const uint32_t sig = kPropsSignature;
    const uint8_t ver = 17;
    // The payload is the signature and a version byte, then sections of a one-byte id, a 4-byte
    // length and a body.
    put(&sig, 4), put(&ver, 1);
    std::vector<uint8_t> s0;
    const uint16_t count = 120;
    s0.resize(2);
    std::memcpy(s0.data(), &count, 2);
    std::vector<Box> boxes;
    for (uint32_t i = 0; i < count; ++i) {
        PropRecord r{};
        r.name = uint16_t(i % 3);
        r.position[0] = ax(rng), r.position[1] = ay(rng), r.position[2] = z(rng);
        // Upright and facing +y, the props are not turned, so their boxes stay axis-aligned and a
        // scale and a shift give the world box.
        r.up[2] = -1, r.forward[1] = 1;
        r.scale = scale(rng);
        const Box& m = kModels[r.name].box;
        Box w;
        for (int k = 0; k < 3; ++k) {
            // A hut at z = -50 and scale 2 spans z from -50 - 240 = -290 to -50.
            w.lo[k] = r.position[k] + m.lo[k] * r.scale;
            w.hi[k] = r.position[k] + m.hi[k] * r.scale;
        }
        // Box i belongs to record i; the check at the end compares the indices directly.
        boxes.push_back(w);
        const auto* q = reinterpret_cast<const uint8_t*>(&r);
        s0.insert(s0.end(), q, q + sizeof r);
    }
    auto sub = [&](uint8_t id, const std::vector<uint8_t>& body) {
        const uint32_t n = uint32_t(body.size());
        put(&id, 1), put(&n, 4), put(body.data(), n);
    };
    sub(0, s0);
    for (uint8_t id : {1, 2, 3}) sub(id, std::vector<uint8_t>(4, 0));
    sub(4, std::vector<uint8_t>(2, 0));
    sub(255, {});

    // The layer that came with the map is freed before its pointer is overwritten.
    PropsDestroy(map->props);
    map->props = PropsImport(rect, uint32_t(payload.size()), payload.data(), names.c_str(), false);
    ASSERT_NE(map->props, nullptr);
    Props* props = map->props;
    // One frame from the middle: every prop is drawn and has its model.
    const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
    PropsUpdate(props, {cx, cy, -2000}, {cx + 100, cy + 100, 0}, 1e9f, nullptr, nullptr);
    Array<Handle> list(256);
    PropsDraw(props, 0, 0.0f, 1, &list, nullptr);
    // The ray cast sees only the visible list, so a prop left out here would later look like a
    // missed hit.
    ASSERT_EQ(props->visible.count, uint32_t(count));

    Scene scene(boxes);
    std::uniform_real_distribution<float> height(-600, -1), turn(0, 6.2831853f), tilt(-0.4f, 0.4f);
    uint32_t agree = 0, hits = 0, rays = 4000;
    for (uint32_t i = 0; i < rays; ++i) {
        const Vec3 o{ax(rng), ay(rng), height(rng)};
        // From outside every box: the first hit is a face turned to the ray.
        bool inside = false;
        for (const Box& w : boxes)
            inside = inside || (o.x >= w.lo[0] && o.x <= w.hi[0] && o.y >= w.lo[1] && o.y <= w.hi[1] &&
                                o.z >= w.lo[2] && o.z <= w.hi[2]);
        if (inside) {
            // Draws this ray again, so rejected origins don't eat into the 4000. At i = 0 the
            // unsigned value wraps, and the loop's ++i brings it back to 0.
            --i;
            continue;
        }
        const float a = turn(rng), e = tilt(rng);
        // A unit vector, so t is a distance in map units for both tracers.
        const Vec3 d{std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
        const float reach = 3000;
        float te = 0;
        uint32_t box = 0;
        const bool he = scene.Hit(o, d, reach, &te, &box);
        // The ray cast over the visible props.
        float tc = reach;
        uint32_t record = 0, part = 0;
        const bool hc = PropsRayCast(props, o, d, &tc, &record, &part) != 0;
        // The pick over every prop, bounds first.
        const Vec3 b{o.x + d.x * reach, o.y + d.y * reach, o.z + d.z * reach};
        // The pick measures along the segment from o to b, with 1 as its end, so the result times
        // reach is comparable to te.
        float fraction = 1.0f;
        int32_t picked = -1;
        const bool hp = MapPickProp(o, b, &fraction, &picked);
        // All three must agree on hit or miss; when all miss, the ray counts as agreeing with
        // nothing more to compare.
        bool ok = he == hc && he == hp;
        if (ok && he) {
            ++hits;
            ok = std::fabs(tc - te) < 0.05f && std::fabs(fraction * reach - te) < 0.05f && record == box &&
                 uint32_t(picked) == box && part == 1;
        }
        agree += ok;
    }
    MapInstall(nullptr);
    // Rays grazing an edge may be counted either way by the two.
    EXPECT_GE(agree, rays - rays / 500) << hits << " hits";
    // More than 400 rays must really hit, or the agreement would rest mostly on shared misses.
    EXPECT_GT(hits, rays / 10);
}

}  // namespace
