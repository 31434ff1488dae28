// The props layer: its payload in both stages built byte by byte here, the
// collision outlines of small model files written to a scratch folder, and
// the per-frame gathering, drawing and fade of props over box models.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsProgress.h"
#include "Base/rtl/File.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

const float kRect[4] = {0, 0, 12288, 12288};

struct Bytes {
    std::vector<uint8_t> b;
    template <class T>
    Bytes& Put(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& Sub(uint8_t id, const Bytes& body, bool stripped = false) {
        Put(id);
        if (!stripped) Put(uint32_t(body.b.size()));
        b.insert(b.end(), body.b.begin(), body.b.end());
        return *this;
    }
};

struct Rec {
    uint16_t name;
    float x, y, z;
    float scale = 1.0f, radius = 0.0f;
    uint8_t flags = 0;
    std::vector<PropPoint> points = {};
};

Bytes Record(const Rec& r) {
    Bytes o;
    o.Put(r.name).Put(r.x).Put(r.y).Put(r.z);
    for (float f : {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f}) o.Put(f);
    o.Put(r.scale).Put(r.radius).Put(r.flags).Put(uint8_t(r.points.size()));
    for (const PropPoint& p : r.points) o.Put(p);
    return o;
}

// A bloated payload; each part can be replaced to damage it.
struct Bloated {
    uint32_t signature = kPropsSignature;
    uint8_t version = 17;
    std::vector<Rec> records;
    std::vector<PropIdEntry> ids;
    std::vector<std::array<uint16_t, 2>> textures;
    bool withTextures = false;
    uint8_t texturesFirst = 0;
    bool end = true;
    std::vector<uint8_t> Build() const {
        Bytes o;
        o.Put(signature).Put(version);
        Bytes s0;
        s0.Put(uint16_t(records.size()));
        for (const Rec& r : records) {
            Bytes one = Record(r);
            s0.b.insert(s0.b.end(), one.b.begin(), one.b.end());
        }
        o.Sub(0, s0);
        for (uint8_t id : {1, 2, 3}) o.Sub(id, Bytes{}.Put(uint32_t(0)));
        Bytes s4;
        s4.Put(uint16_t(ids.size()));
        for (const PropIdEntry& e : ids) s4.Put(e);
        o.Sub(4, s4);
        if (withTextures) {
            Bytes s6;
            s6.Put(texturesFirst).Put(uint16_t(textures.size()));
            for (auto& t : textures) s6.Put(t[0]).Put(t[1]);
            o.Sub(6, s6);
        }
        if (end) o.Sub(255, Bytes{});
        return o.b;
    }
};

std::u16string Names(const std::vector<std::u16string>& names) {
    std::u16string out;
    for (const auto& n : names) out += n + u'\0';
    return out + u'\0';
}

const std::u16string kTwoNames = Names({u"tree.mdl", u"rock.mdl"});

Props* Import(const Bloated& p, const std::u16string& names = kTwoNames, bool keep = false) {
    std::vector<uint8_t> bytes = p.Build();
    return PropsImport(kRect, uint32_t(bytes.size()), bytes.data(), names.c_str(), keep);
}

TEST(PropsImport, DamagedPayloadsAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(Bloated*);
    } cases[] = {
        {"version 16", [](Bloated* p) { p->version = 16; }},
        {"version 19", [](Bloated* p) { p->version = 19; }},
        {"another signature", [](Bloated* p) { p->signature ^= 1; }},
        {"no end", [](Bloated* p) { p->end = false; }},
        {"a name index past the list", [](Bloated* p) { p->records[0].name = 2; }},
        {"an id naming no prop", [](Bloated* p) { p->ids.push_back({9, 2}); }},
        {"a texture naming no prop", [](Bloated* p) {
             p->withTextures = true;
             p->textures.push_back({5, 0});
         }},
        {"a texture list not led by 0", [](Bloated* p) {
             p->withTextures = true;
             p->texturesFirst = 1;
         }},
        {"a scale of 0", [](Bloated* p) { p->records[1].scale = 0; }},
        {"a position that is not a number", [](Bloated* p) { p->records[0].x = NAN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bloated p;
        p.records = {{0, 100, 100, 0}, {1, 200, 200, 0}};
        Props* good = Import(p);
        ASSERT_NE(good, nullptr);
        PropsDestroy(good);
        c.damage(&p);
        EXPECT_EQ(Import(p), nullptr);
    }
    // Every cut of a good payload is refused too.
    Bloated p;
    p.records = {{0, 100, 100, 0, 1, 0, 0, {{1, 2}, {3, 4}}}};
    p.ids = {{7, 0}};
    p.withTextures = true;
    p.textures = {{0, 1}};
    const std::vector<uint8_t> bytes = p.Build();
    for (size_t n = 1; n < bytes.size(); ++n)
        EXPECT_EQ(PropsImport(kRect, uint32_t(n), bytes.data(), kTwoNames.c_str(), false), nullptr) << n;
}

TEST(PropsImport, PropsTheirFilesIdsAndPlaces) {
    Bloated p;
    p.version = 18;  // read like 17
    p.records = {{0, 1000, 1000, -5, 2.0f, 0, 0, {{1, 2}, {3, 4}}},
                 {1, 5000, 5000, 0, 1.0f, 0, PROP_ID_NO_FLAG},
                 {0, 9000, 9000, 0, 1.0f, 700, PROP_ALWAYS}};
    p.ids = {{41, 1}, {42, 0}};
    p.withTextures = true;
    p.textures = {{0, 1}, {2, 9}};
    const std::u16string names = Names({u"tree.mdl", u"TREE.MDL"});
    p.records[1].name = 1;
    Props* props = Import(p, names);
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(PropsGetCount(props), 3u);
    IProps::Prop* const* all = props->props.data;
    // One model file entry for names that differ only in letter case.
    EXPECT_EQ(all[0]->file, all[1]->file);
    EXPECT_EQ(HashCount(&props->files), 1u);
    EXPECT_EQ(PropsFindById(props, 42), 0);
    EXPECT_EQ(PropsFindById(props, 41), 1);
    EXPECT_EQ(PropsFindById(props, 43), -1);
    EXPECT_EQ(all[0]->flags, PROP_HAS_ID);
    EXPECT_EQ(all[1]->flags, PROP_ID_NO_FLAG);  // an id without the flag
    // No radius and no extents yet: filed with 200 around (1000, 1000).
    PartitionCellRect expect = PartitionRectToCells(&props->partition, std::array<float, 4>{800, 800, 1200, 1200}.data());
    EXPECT_EQ(all[0]->entry.cells, expect);
    EXPECT_FALSE(all[2]->entry.Filed());
    ASSERT_EQ(props->always.count, 1u);
    EXPECT_EQ(props->always.data[0], all[2]);
    EXPECT_EQ(all[0]->pointCount, 2u);
    EXPECT_EQ(props->pointStore.points.data[all[0]->firstPoint + 1].x, 3.0f);
    EXPECT_EQ(std::u16string(all[0]->textureName), u"TREE.MDL");
    EXPECT_EQ(all[2]->textureName, nullptr);  // an invalid name index gives none
    PropsDestroy(props);
    // An empty layer still reads its ids and textures.
    Bloated empty;
    empty.withTextures = true;
    Props* none = Import(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(PropsGetCount(none), 0u);
    PropsDestroy(none);
}

// ---------------------------------------------------------------- model files

struct ModelFiles {
    TestScratch scratch{"props"};
    HArchive archive = nullptr;
    ModelFiles() {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        FileSetDefaultArchive(archive);
    }
    ~ModelFiles() {
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    static std::u16string Archived(uint32_t id) {
        char16_t n[4];
        FileNameFromId(id, n);
        return n;
    }
    // The bytes as a file of that name (a disk path or an archive name).
    static void Store(const std::u16string& name, const std::vector<uint8_t>& bytes) {
        HFile f = FileOpen(name.c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // A chunked model file: the collision elements, the radius records, the
    // flags word and a description of boxes.
    std::u16string Write(const char* name, const std::vector<ModelCollElement>& elements, float radius,
                         uint32_t flags, const std::string& description) {
        Bytes f;
        f.b = {'f', 'f', 'c', 'v', 8};
        auto chunk = [&](uint32_t id, const Bytes& body) {
            f.Put(id).Put(uint32_t(body.b.size()));
            f.b.insert(f.b.end(), body.b.begin(), body.b.end());
        };
        Bytes e;
        e.Put(uint32_t(2)).Put(uint32_t(elements.size()));
        for (const ModelCollElement& el : elements) e.Put(el);
        chunk(4004, e);
        chunk(4007, Bytes{}.Put(uint32_t(1)).Put(uint32_t(1)).Put(ModelInfoRecord{0, radius, 0, 0}));
        chunk(4012, Bytes{}.Put(uint32_t(1)).Put(flags).Put(uint32_t(0)));
        Bytes d;
        d.b.assign(description.begin(), description.end());
        chunk(kModelDescriptionChunk, d);
        const std::u16string path = name[0] == '#' ? Archived(uint32_t(std::stoul(name + 1, nullptr, 16)))
                                                    : scratch.WPath(name);
        Store(path, f.b);
        return path;
    }
};

struct Stripped {
    uint16_t name;
    float x, y, z;
    uint8_t a = 0, b = 0, c = 0, scale = 0, flags = 0;
    std::vector<std::array<int16_t, 2>> points = {};
};

std::vector<uint8_t> StrippedPayload(const std::vector<Stripped>& records, bool withTextures = false) {
    Bytes o;
    o.Put(kPropsSignature).Put(uint8_t(18));
    Bytes s0;
    s0.Put(uint16_t(records.size()));
    for (const Stripped& r : records) {
        s0.Put(r.name).Put(r.x).Put(r.y).Put(r.z).Put(r.a).Put(r.b).Put(r.c).Put(r.scale).Put(r.flags);
        s0.Put(uint8_t(r.points.size()));
        for (auto& p : r.points) s0.Put(p[0]).Put(p[1]);
    }
    o.Sub(0, s0, true);
    o.Sub(4, Bytes{}.Put(uint16_t(1)).Put(PropIdEntry{5, 0}), true);
    if (withTextures) o.Sub(6, Bytes{}.Put(uint8_t(0)).Put(uint16_t(1)).Put(uint16_t(0)).Put(uint16_t(0)), true);
    o.Sub(255, Bytes{}, true);
    return o.b;
}

std::vector<float> gProgress;

// The bloated payload imported back with its path inputs; the progress
// values reported on the way in gProgress.
Props* Bloat(const std::vector<uint8_t>& stripped, const std::u16string& names, bool* ok) {
    Array<uint8_t> out(256);
    MsProgress progress;
    gProgress.clear();
    MsProgressInit(&progress, [](uint32_t, uintptr_t, float v) { gProgress.push_back(v); }, 0);
    MsProgressPush(&progress, 0.5f);
    *ok = PropsBloat(uint32_t(stripped.size()), stripped.data(), names.c_str(), &progress, &out);
    if (!*ok) return nullptr;
    return PropsImport(kRect, out.count, out.data, names.c_str(), true);
}

TEST(PropsBloat, RecordsOrientationScaleAndPoints) {
    ModelFiles files;
    const std::u16string tree = files.Write("tree", {}, 30.0f, 0, "box -1 -1 -100 1 1 0 0xFF00FF00\n");
    std::vector<Stripped> records = {{0, 1000, 2000, -7, 0, 0, 0, 128, 0, {{10, -20}}}, {0, 3000, 3000, 0, 64, 32, 200, 0, 0}};
    bool ok = false;
    Props* props = Bloat(StrippedPayload(records, true), Names({tree}), &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(props, nullptr);
    const IProps::Prop* a = props->props.data[0];
    const IProps::Prop* b = props->props.data[1];
    EXPECT_EQ(a->scale, 1.00390625f);
    EXPECT_EQ(b->scale, 0.0078125f);
    EXPECT_EQ(a->forward.x, 0.0f);
    EXPECT_EQ(a->forward.y, 1.0f);
    EXPECT_EQ(a->up.z, -1.0f);
    // Angles of 64, 32 and 200 steps of 2 pi / 256, in double precision here.
    const double step = 2 * M_PI / 256, fa = 64 * step, fb = 32 * step, fc = 200 * step;
    const double forward[3] = {std::sin(fc) * std::cos(fb) - std::sin(fa) * std::sin(fb) * std::cos(fc),
                               std::cos(fa) * std::cos(fc),
                               -std::sin(fb) * std::sin(fc) - std::sin(fa) * std::cos(fb) * std::cos(fc)};
    const double up[3] = {-std::cos(fa) * std::sin(fb), -std::sin(fa), -std::cos(fa) * std::cos(fb)};
    EXPECT_NEAR(b->forward.x, forward[0], 1e-5);
    EXPECT_NEAR(b->forward.y, forward[1], 1e-5);
    EXPECT_NEAR(b->forward.z, forward[2], 1e-5);
    EXPECT_NEAR(b->up.x, up[0], 1e-5);
    EXPECT_NEAR(b->up.y, up[1], 1e-5);
    EXPECT_NEAR(b->up.z, up[2], 1e-5);
    // The point is the prop's x and y plus its offsets; the radius is the
    // model's times the scale, filed with it.
    const PropPoint& p = props->pointStore.points.data[a->firstPoint];
    EXPECT_EQ(p.x, 1010.0f);
    EXPECT_EQ(p.y, 1980.0f);
    const float r = 30.0f * 1.00390625f;
    EXPECT_EQ(a->entry.cells,
              PartitionRectToCells(&props->partition, std::array<float, 4>{1000 - r, 2000 - r, 1000 + r, 2000 + r}.data()));
    EXPECT_EQ(PropsFindById(props, 5), 0);
    EXPECT_NE(a->textureName, nullptr);
    // The plain points of the polygon end their chain.
    ASSERT_EQ(props->outline.count, 1u);
    EXPECT_EQ(props->outline.data[0].flags, 2u);
    // No model has regions: the owner table is region 0's entry alone, the
    // one plane of the open map that the path build makes.
    uint32_t owners = 0;
    const uint16_t* owner = PropsGetPathOwners(props, &owners);
    ASSERT_EQ(owners, 1u);
    EXPECT_EQ(owner[0], 0u);
    PropsDestroy(props);
}

TEST(PropsBloat, CollisionOutlinesRegionsAndMerges) {
    ModelFiles files;
    // Regions 1 and 2, each a chain; region 2's first point links to region 1.
    const std::u16string rooms = files.Write(
        "rooms", {{1, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 100, 0, 0}, {2, 0, 1, 1, 0, 100, 0}, {2, 2, 0, 0, 100, 100, 0}}, 50, 0,
        "");
    // A wall of five points: the three middle ones within 2 of the line from
    // the first to the last are dropped, except (20, 5) well off it; then a
    // point twice (the same integer point) and a chain end.
    const std::u16string wall = files.Write("wall",
                                            {{0, 0, 0, 0, 0, 0, 0},
                                             {0, 0, 0, 0, 10, 1.5f, 0},
                                             {0, 0, 0, 0, 20, 5, 0},
                                             {0, 0, 0, 0, 30, 0.5f, 0},
                                             {0, 0, 0, 0, 40, 0, 0},
                                             {0, 1, 0, 0, 50, 0.2f, 0},
                                             {0, 2, 0, 0, 50, 0, 0}},
                                            20, 0, "");
    const std::u16string names = Names({rooms, wall});
    std::vector<Stripped> records = {{0, 1000, 1000, 0, 0, 0, 0, 127, 0},
                                     {0, 2000, 1000, 0, 0, 0, 0, 127, 0},
                                     {1, 3000, 1000, 0, 0, 0, 0, 0, PROP_NO_OUTLINE, {{0, 0}, {5, 5}}},
                                     {1, 4000, 1000, 0, 0, 0, 0, 0, 0}};
    bool ok = false;
    Props* props = Bloat(StrippedPayload(records), names, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(props, nullptr);
    // A quarter of the step's share after each of the four records.
    ASSERT_EQ(gProgress.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gProgress[i], 0.125f * float(i + 1));
    uint32_t n = 0;
    const uint16_t* owners = PropsGetPathOwners(props, &n);
    EXPECT_EQ(std::vector<uint16_t>(owners, owners + n), (std::vector<uint16_t>{0, 0, 0, 1, 1}));
    Array<PropOutlinePoint> outline(16);
    Array<PropPoint> links(16);
    PropsGetPathInputs(props, &outline, &links);
    // Plain points first: the polygon of the prop with flag 0x01 (its
    // radius and points kept, no model outline), then the walls.
    ASSERT_GE(outline.count, 2u);
    EXPECT_EQ(outline.data[0].x, 3000.0f);
    EXPECT_EQ(outline.data[1].x, 3005.0f);
    EXPECT_EQ(outline.data[1].flags, 2u);
    EXPECT_EQ(props->props.data[2]->pointCount, 2u);
    // Region ids and links of the rooms, and the owner of each region.
    std::vector<PropOutlinePoint> regions;
    for (const PropOutlinePoint& p : outline)
        if (p.region) regions.push_back(p);
    ASSERT_EQ(regions.size(), 8u);
    EXPECT_EQ(regions[0].region, 1u);
    EXPECT_EQ(regions[2].region, 2u);
    EXPECT_EQ(regions[2].link, 1u);
    EXPECT_EQ(regions[2].region2, 1u);
    EXPECT_EQ(regions[2].flags, 4u);  // a link adds 4
    EXPECT_EQ(regions[4].region, 3u);
    EXPECT_EQ(regions[6].region, 4u);
    EXPECT_EQ(regions[6].link, 2u);
    EXPECT_EQ(regions[6].region2, 3u);
    PropsDestroy(props);
}

TEST(PropsBloat, ThinWallsMergeAndRepeatedPointsCollapse) {
    ModelFiles files;
    const std::vector<ModelCollElement> elements = {
        {0, 0, 0, 0, 0, 0, 0},        // e0
        {0, 0, 0, 0, 100, 1, 0},      // 1 off the line e0-e2: dropped
        {0, 0, 0, 0, 200, 0, 0},      // 1 off the line e0-e3: dropped
        {0, 0, 0, 0, 300, 1.5f, 0},   // e3: 20 off the line e0-e4, kept
        {0, 0, 0, 0, 400, 30, 0},     // e4
        {0, 2, 0, 0, 500, 30, 0},     // e5 ends the chain
        {0, 0, 0, 0, 600, 0, 0},      // e6
        {0, 0, 0, 0, 600, 0, 0},      // on the line e6-e8: dropped
        {0, 2, 0, 0, 700, 0, 0},      // e8, the last of a run is never dropped
        {0, 1, 0, 0, 800, 0, 0},      // e9, a seed
        {0, 1, 0, 0, 800.2f, 0.1f, 0},  // the same integer point as e9: collapsed
        {0, 2, 0, 0, 900, 0, 0},      // e11
        {0, 2, 0, 0, 900, 0, 0},      // the same point after a chain end: kept
    };
    const std::u16string wall = files.Write("wall", elements, 20, 0, "");
    // Scale code 127 (about 0.996) and forward (0, 1): a model point (x, y)
    // lands at (x s, y s) from the prop, rounded.
    bool ok = false;
    Props* props = Bloat(StrippedPayload({{0, 1000, 1000, 0, 0, 0, 0, 127, 0}}), Names({wall}), &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(props, nullptr);
    const float s = 127 * 0.007781982421875f + 0.0078125f;
    struct P {
        float x, y;
        uint32_t flags;
        bool operator==(const P&) const = default;
    };
    auto at = [&](float x, float y, uint32_t flags) {
        return P{std::nearbyint(1000 + x * s), std::nearbyint(1000 + y * s), flags};
    };
    std::vector<P> got;
    for (const PropOutlinePoint& p : props->outline) got.push_back({p.x, p.y, p.flags});
    const std::vector<P> want = {at(0, 0, 0),   at(300, 1.5f, 0), at(400, 30, 0), at(500, 30, 2), at(600, 0, 0),
                                 at(700, 0, 2), at(800, 0, 1),    at(900, 0, 2),  at(900, 0, 2)};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].flags, want[i].flags) << i;
    }
    PropsDestroy(props);
}

TEST(PropsBloat, AModelMissingFromTheArchiveFailsTheBloat) {
    // A map downloaded before one of its models: not bloated, tried again
    // on the next load. A model in the archive is read like one on disk.
    ModelFiles files;
    const std::u16string there = files.Write("#70001", {}, 40.0f, 0, "");
    const std::u16string missing = ModelFiles::Archived(0x70000);
    std::vector<Stripped> records = {{0, 1000, 1000, 0}, {1, 2000, 1000, 0}};
    maptest::LogLines log;
    bool ok = true;
    EXPECT_EQ(Bloat(StrippedPayload(records), Names({there, missing}), &ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.Count("Prop FileExists: 00070000"), 1);
    records.pop_back();
    Props* props = Bloat(StrippedPayload(records), Names({there, missing}), &ok);
    ASSERT_TRUE(ok);
    const float r = 40.0f * 0.0078125f;
    EXPECT_EQ(props->props.data[0]->entry.cells,
              PartitionRectToCells(&props->partition, std::array<float, 4>{1000 - r, 1000 - r, 1000 + r, 1000 + r}.data()));
    PropsDestroy(props);
}

}  // namespace

// ---------------------------------------------------------------- the generator's payloads

namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Props/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::u16string FixtureNames() {
    const std::vector<uint8_t> text = ReadFile("props-names.txt");
    std::u16string names;
    for (uint8_t c : text) names += c == '\n' ? u'\0' : char16_t(c);
    return names + u'\0';
}

TEST(PropsFixture, TheExpansionGivesTheGeneratorsPayload) {
    const std::vector<uint8_t> stripped = ReadFile("props-stripped.chunk");
    const std::vector<uint8_t> expected = ReadFile("props-bloated.chunk");
    ASSERT_FALSE(stripped.empty());
    ASSERT_FALSE(expected.empty());
    const std::u16string names = FixtureNames();
    Array<uint8_t> out(4096);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    ASSERT_TRUE(PropsBloat(uint32_t(stripped.size()), stripped.data(), names.c_str(), &progress, &out));
    ASSERT_EQ(out.count, expected.size());
    // Byte for byte but for the orientation vectors, whose last bits the
    // generator's double-precision sines may round otherwise.
    Props* ours = PropsImport(kRect, out.count, out.data, names.c_str(), true);
    Props* theirs = PropsImport(kRect, uint32_t(expected.size()), expected.data(), names.c_str(), true);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(PropsGetCount(ours), PropsGetCount(theirs));
    ASSERT_EQ(PropsGetCount(ours), 40u);
    for (uint32_t i = 0; i < PropsGetCount(ours); ++i) {
        SCOPED_TRACE(i);
        const IProps::Prop* a = ours->props.data[i];
        const IProps::Prop* b = theirs->props.data[i];
        EXPECT_EQ(std::memcmp(&a->position, &b->position, sizeof a->position), 0);
        EXPECT_EQ(a->scale, b->scale);
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(a->pointCount, b->pointCount);
        EXPECT_EQ(a->idRecord ? a->idRecord->id : 0, b->idRecord ? b->idRecord->id : 0);
        EXPECT_EQ(a->textureName == nullptr, b->textureName == nullptr);
        EXPECT_EQ(std::u16string(a->file->name), std::u16string(b->file->name));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((&a->forward.x)[k], (&b->forward.x)[k], 1e-6);
            EXPECT_NEAR((&a->up.x)[k], (&b->up.x)[k], 1e-6);
        }
    }
    ASSERT_EQ(ours->pointStore.points.count, theirs->pointStore.points.count);
    EXPECT_EQ(std::memcmp(ours->pointStore.points.data, theirs->pointStore.points.data,
                          ours->pointStore.points.count * sizeof(PropPoint)),
              0);
    ASSERT_EQ(ours->outline.count, theirs->outline.count);
    EXPECT_EQ(std::memcmp(ours->outline.data, theirs->outline.data, ours->outline.count * sizeof(PropOutlinePoint)), 0);
    // Outside the records the bytes are the same: the header and sub-chunk
    // 0's header, then everything after sub-chunk 0.
    EXPECT_EQ(std::memcmp(out.data, expected.data(), 10), 0);
    uint32_t size0 = 0;
    std::memcpy(&size0, expected.data() + 6, 4);
    const size_t tail = 10 + size0;
    ASSERT_LT(tail, expected.size());
    EXPECT_EQ(std::memcmp(out.data + tail, expected.data() + tail, expected.size() - tail), 0);
    PropsDestroy(ours);
    PropsDestroy(theirs);
}

}  // namespace
