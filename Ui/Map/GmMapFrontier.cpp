/*
 * Builds the bands drawn along the borders between territory owners. Changing a source, the field
 * parameters, the step or the fade marks the listed owners dirty, and nothing is computed then.
 * MapFrontierGetModel does the work when a band is asked for: MapFrontierTrace samples the field
 * on a grid and links its sign changes into chains, MapFrontierBuildBand turns the chains into
 * triangles, and the model is kept until the next change. A MapFrontierHolder goes through
 * MapFrontierInit, then any number of MapFrontierCollectModels calls, then MapFrontierRelease.
 */
#include "Ui/Map/GmMapFrontier.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Rand.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {
// An owner's border depends on the other owners' sources too, so one change makes all bands stale.
// Assigning the list instead of appending keeps each owner in it once, which the single erase in
// MapFrontierGetModel relies on.
void MarkAll(CMapFrontier* f) { f->dirtyOwners = f->owners; }
bool Near(float a, float b, float e) { return std::fabs(a - b) <= e; }

// The pointer is into the sources vector and goes stale when a source is added or removed.
MapFrontierSource* Find(CMapFrontier* f, uint32_t key) {
    for (MapFrontierSource& s : f->sources)
        if (s.key == key) return &s;
    return nullptr;
}

// Links two nodes both ways, each in its first free slot. Two slots are enough: a node lies on one
// grid edge, at most two cells share that edge, and a cell joins a node at most once.
void Join(std::vector<MapFrontierNode>* nodes, int32_t a, int32_t b) {
    MapFrontierNode& na = (*nodes)[size_t(a)];
    MapFrontierNode& nb = (*nodes)[size_t(b)];
    na.link[na.link[0] < 0 ? 0 : 1] = b;
    nb.link[nb.link[0] < 0 ? 0 : 1] = a;
}
}  // namespace

// Overwrites the struct without closing the handles in its records, so a used frontier must go
// through MapFrontierReleaseAll first.
void MapFrontierInitDefaults(CMapFrontier* f) {
    *f = CMapFrontier{};
    f->k = 0;  // forces the first parameters in
    // The struct's own defaults equal these values. With k left at 1 this call would return early,
    // slope and intercept would stay 0, and no source would have any influence.
    MapFrontierSetParams(f, 1, 0, 1000, 0);
}

void MapFrontierAddOwner(CMapFrontier* f, uint32_t owner) {
    if (std::find(f->owners.begin(), f->owners.end(), owner) != f->owners.end()) return;
    f->owners.push_back(owner);
    f->dirtyOwners.push_back(owner);  // a new owner's band is built on first use
}

// Influence falls as 1 / (k * d + 1) up to inner, then in a straight line to 0 at outer. For x 20,
// inner 500 and outer 1000, k is 0.05, innerValue 1 / 26 or about 0.0385, slope about 0.000077 and
// intercept about 0.077, so both parts give 0.0385 at distance 500.
void MapFrontierSetParams(CMapFrontier* f, float x, float inner, float outer, float offset) {
    ASSERT(inner < outer);
    const float k = 1 / x;
    if (Near(k, f->k, 0.01f) && Near(inner, f->inner, 0.01f) && Near(outer, f->outer, 0.01f) &&
        Near(offset, f->offset, 0.0001f))
        return;
    f->k = k;
    f->inner = inner;
    f->outer = outer;
    f->offset = offset;
    f->innerValue = 1 / (inner * k + 1);
    f->outerSquared = outer * outer;
    f->slope = f->innerValue / (outer - inner);
    f->intercept = outer * f->slope;
    MarkAll(f);
}

void MapFrontierSetStep(CMapFrontier* f, float step) {
    if (Near(step, f->step, 0.01f)) return;
    f->step = step;
    MarkAll(f);
}

void MapFrontierSetFade(CMapFrontier* f, float low, float high) {
    if (Near(low, f->fadeLow, 0.01f) && Near(high, f->fadeHigh, 0.01f)) return;
    f->fadeLow = low;
    f->fadeHigh = high;
    MarkAll(f);
}

// Sources are unique by key: a known key is moved or changes owner in place. The owner is not
// registered here; its sources count in the other owners' fields at once, but it needs
// MapFrontierAddOwner or a record to get a band.
void MapFrontierSetSource(CMapFrontier* f, uint32_t key, uint32_t owner, float x, float y) {
    MapFrontierSource* s = Find(f, key);
    if (s && s->owner == owner && Near(s->x, x, 0.001f) && Near(s->y, y, 0.001f)) return;
    if (s)
        *s = {key, owner, x, y};
    else
        f->sources.push_back({key, owner, x, y});
    MarkAll(f);
}

void MapFrontierRemoveSource(CMapFrontier* f, uint32_t key) {
    auto it = std::find_if(f->sources.begin(), f->sources.end(), [key](const auto& s) { return s.key == key; });
    if (it == f->sources.end()) return;
    f->sources.erase(it);
    MarkAll(f);
}

bool MapFrontierIsDirty(const CMapFrontier* f, uint32_t owner) {
    return std::find(f->dirtyOwners.begin(), f->dirtyOwners.end(), owner) != f->dirtyOwners.end();
}

// Sums the influence of the owner's sources in a and of all others in b, then squashes each sum to
// below 1. With a 0.25, b 1 and offset 0 the value is 0.2 - 0.5 = -0.3, a point on the others'
// side.
MapFrontierSample MapFrontierSampleAt(const CMapFrontier* f, uint32_t owner, float px, float py) {
    float a = 0, b = 0, wa[2] = {0, 0}, wb[2] = {0, 0};
    for (const MapFrontierSource& s : f->sources) {
        const float dx = px - s.x, dy = py - s.y, d2 = dx * dx + dy * dy;
        // Past outer the straight line would go negative, so such sources are left out.
        if (!(d2 < f->outerSquared)) continue;
        const float d = std::sqrt(d2);
        float       v, push;
        if (d >= f->inner) {
            v = f->intercept - d * f->slope;
            // Steepness divided by d: multiplied by (dx, dy) it gives a vector away from the
            // source, as long as the field is steep there.
            push = f->slope / d;
        } else {
            const float q = f->k * d + 1;
            v = 1 / q;
            // At the source itself there is no direction, and dividing by d would fail.
            push = d > 0 ? f->k / (q * q) / d : 0;
        }
        float* w = s.owner == owner ? wa : wb;
        (s.owner == owner ? a : b) += v;
        w[0] += push * dx;
        w[1] += push * dy;
    }
    const float fa = a / (a + 1), fb = b / (b + 1);
    // The push of the owner's sources minus that of the others points across the border, away from
    // the owner. MapFrontierBuildBand uses its direction and not its length.
    return {fa - fb - f->offset, {wa[0] / (a + 1) - wb[0] / (b + 1), wa[1] / (a + 1) - wb[1] / (b + 1)}, b};
}

// Marching squares over the sources' bounding box widened by outer, the reach of a source. Nodes
// are made first, then linked cell by cell, and chains are walked last because a walk needs
// complete links. Without sources both lists come back empty.
void MapFrontierTrace(const CMapFrontier* f, uint32_t owner, std::vector<MapFrontierNode>* nodes,
                      std::vector<MapFrontierChain>* chains) {
    nodes->clear();
    chains->clear();
    if (f->sources.empty()) return;
    float minX = f->sources[0].x, maxX = minX, minY = f->sources[0].y, maxY = minY;
    for (const MapFrontierSource& s : f->sources) {
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    minX -= f->outer, minY -= f->outer, maxX += f->outer, maxY += f->outer;
    // One source with outer 1000 and step 100 gives 20 columns, sampled from 900 left of it to
    // 1000 right of it.
    const uint32_t columns = uint32_t(std::ceil((maxX - minX) / f->step));
    const uint32_t rows = uint32_t(std::ceil((maxY - minY) / f->step));
    // Samples (i, j) for i, j >= 1; index 0 is the zero border that makes no
    // crossing.
    const size_t                   stride = columns + 1;
    std::vector<MapFrontierSample> grid(stride * (rows + 1), MapFrontierSample{0, {0, 0}, 0});
    for (uint32_t j = 1; j <= rows; ++j)
        for (uint32_t i = 1; i <= columns; ++i)
            grid[j * stride + i] = MapFrontierSampleAt(f, owner, minX + float(i) * f->step, minY + float(j) * f->step);
    // Crossing node of the edge from sample `o` to sample `t` (positions
    // po, pt), -1 when the values do not change sign.
    auto crossing = [&](size_t o, size_t t, float ox, float oy, float tx, float ty) -> int32_t {
        const MapFrontierSample &so = grid[o], &st = grid[t];
        // The signs must be strictly opposite. Where nobody has influence and offset is 0 the
        // value is exactly 0, so a territory that merely fades out makes no border there.
        if (!(so.value * st.value < 0)) return -1;
        // Linear interpolation to the zero: values 0.2 and -0.6 give u = 0.25, a quarter of the
        // way from o to t.
        const float u = -so.value / (st.value - so.value);
        nodes->push_back({ox + u * (tx - ox), oy + u * (ty - oy),
                          {so.dir[0] + u * (st.dir[0] - so.dir[0]), so.dir[1] + u * (st.dir[1] - so.dir[1])},
                          so.strength + u * (st.strength - so.strength),
                          {-1, -1}});
        return int32_t(nodes->size() - 1);
    };
    // Horizontal edges (i - 1, j) -> (i, j) and vertical (i, j - 1) -> (i, j).
    std::vector<int32_t> across(stride * (rows + 1), -1), down(stride * (rows + 1), -1);
    // Each edge keeps the index of its one node, so the two cells sharing the edge link the same
    // node and their pieces connect.
    for (uint32_t j = 1; j <= rows; ++j)
        for (uint32_t i = 1; i <= columns; ++i) {
            const float x = minX + float(i) * f->step, y = minY + float(j) * f->step;
            if (i > 1) across[j * stride + i] = crossing(j * stride + i - 1, j * stride + i, x - f->step, y, x, y);
            if (j > 1) down[j * stride + i] = crossing((j - 1) * stride + i, j * stride + i, x, y - f->step, x, y);
        }
    // Cells with corners (i - 1, j - 1) .. (i, j).
    for (uint32_t j = 2; j <= rows; ++j)
        for (uint32_t i = 2; i <= columns; ++i) {
            // A cell normally has no, two or four crossings. A corner of exactly 0 makes none on
            // its edges and can leave one or three; the odd node is not joined in this cell.
            const int32_t top = across[(j - 1) * stride + i], bottom = across[j * stride + i];
            const int32_t left = down[j * stride + i - 1], right = down[j * stride + i];
            if (top >= 0 && left >= 0) {
                Join(nodes, top, left);
                // Four crossings are a saddle, which could be paired in two ways. This fixed
                // choice gives two lines that do not cross.
                if (right >= 0 && bottom >= 0) Join(nodes, right, bottom);
            } else if (top >= 0 || left >= 0) {
                const int32_t e = top >= 0 ? top : left, other = right >= 0 ? right : bottom;
                if (other >= 0) Join(nodes, e, other);
            } else if (right >= 0 && bottom >= 0) {
                Join(nodes, right, bottom);
            }
        }
    // Chains: open ones from an end, then the closed loops left.
    std::vector<bool> seen(nodes->size(), false);
    // Follows the link that does not lead back, until there is none or the node was seen. A closed
    // chain holds its first node only once; MapFrontierBuildBand repeats it.
    auto walk = [&](uint32_t start, bool closed) {
        MapFrontierChain c{{}, closed};
        int32_t          prev = -1, at = int32_t(start);
        while (at >= 0 && !seen[size_t(at)]) {
            seen[size_t(at)] = true;
            c.nodes.push_back(uint32_t(at));
            const MapFrontierNode& n = (*nodes)[size_t(at)];
            const int32_t          next = n.link[0] != prev ? n.link[0] : n.link[1];
            prev = at;
            at = next;
        }
        chains->push_back(std::move(c));
    };
    // A node with a free link is an end. Ends go first because a walk begun in the middle of an
    // open chain would cover only one side of it; the nodes then left lie on loops.
    for (uint32_t n = 0; n < nodes->size(); ++n)
        if (!seen[n] && ((*nodes)[n].link[0] < 0 || (*nodes)[n].link[1] < 0)) walk(n, false);
    for (uint32_t n = 0; n < nodes->size(); ++n)
        if (!seen[n]) walk(n, true);
}

// With fadeLow equal to fadeHigh the two tests settle the result before the division by their
// difference. For a fade of 0.17 to 0.18 a strength of 0.175 gives 127.
uint32_t MapFrontierAlpha(const CMapFrontier* f, float strength) {
    if (strength <= f->fadeLow) return 0;
    if (strength >= f->fadeHigh) return 255;
    return uint32_t(std::floor((strength - f->fadeLow) / (f->fadeHigh - f->fadeLow) * 255));
}

namespace {
constexpr float    kBand = 32, kStripLength = 1000;
constexpr uint32_t kOwnerTextures[2] = {265588, 265590};

// The owner's record, made (and the owner added) when missing.
MapFrontierOwner* Record(CMapFrontier* f, uint32_t owner) {
    // The pointer returned is into the records vector and holds only until another record is
    // added.
    MapFrontierAddOwner(f, owner);
    for (MapFrontierOwner& o : f->records)
        if (o.id == owner) return &o;
    f->records.push_back({});
    f->records.back().id = owner;
    return &f->records.back();
}

// Owner's texture as a program material, or a plain one when the device
// cannot prepare it.
Handle OwnerMaterial(uint32_t owner) {
    ASSERT(owner < 2);
    char16_t name[4];
    FileNameFromId(kOwnerTextures[owner], name);
    const Handle   texture = GrTextureCreateFromFile(name, 16);
    const int32_t  blend[1] = {7};
    const uint32_t counts[1] = {2};
    const int32_t  args[2] = {0x23, 8};
    const Handle   textures[2] = {texture, nullptr};
    const int32_t  colour[2] = {0, 0x10};
    const int32_t  alpha[2] = {13, 13};
    const uint32_t stageFlags[2] = {0x100, 0};
    const int32_t  sets[2] = {0, -1};
    Handle m = GrMaterialCreateFromProgramData(1, blend, counts, 2, args, textures, colour, alpha, stageFlags, sets,
                                               nullptr, 0x10003E0, 0);
    // Without a device nothing can be prepared: the plain material stands.
    if (m && GrDeviceGetDefaultId() == 0xFFFFFFFFu) {
        HandleClose(m);
        m = nullptr;
    }
    if (m && GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
    if (m && !GrDevicePrepareMaterial(nullptr, m)) {
        HandleClose(m);
        m = nullptr;
    }
    // Null stands for a failed creation, no device or a refused preparation alike; the plain
    // material uses the same texture.
    if (!m) {
        const int32_t  op = 7;
        const uint32_t arg = 322;
        m = GrMaterialCreate(1, &texture, &op, &arg, nullptr, nullptr, 0x3E0, 0);
    }
    if (texture) HandleClose(texture);
    return m;
}
}  // namespace

void MapFrontierBuildBand(const CMapFrontier* f, const std::vector<MapFrontierNode>& nodes,
                          const std::vector<MapFrontierChain>& chains, float textureScale,
                          std::vector<MapFrontierVertex>* vertices, std::vector<uint16_t>* indices) {
    vertices->clear();
    indices->clear();
    // The minus sign turns the direction back onto the owner's side, with a length of 32. A zero
    // direction gives no offset, so the band has no width there.
    auto normal = [](const MapFrontierNode& n, float out[2]) {
        const float len = std::sqrt(n.dir[0] * n.dir[0] + n.dir[1] * n.dir[1]);
        const float s = len > 0 ? -kBand / len : 0;
        out[0] = n.dir[0] * s;
        out[1] = n.dir[1] * s;
    };
    auto emit = [&](const MapFrontierNode& n, float u) {
        float          o[2];
        normal(n, o);
        const uint32_t colour = 0x00FFFFFFu | (MapFrontierAlpha(f, n.strength) << 24);
        // Each node gives a pair: the band's far edge with v 1, then the border itself with v 0.
        vertices->push_back({n.x + o[0], n.y + o[1], 0, colour, u, 1});
        vertices->push_back({n.x, n.y, 0, colour, u, 0});
    };
    for (const MapFrontierChain& c : chains) {
        std::vector<uint32_t> walk = c.nodes;
        if (c.closed && !walk.empty()) walk.push_back(walk.front());
        bool  started = false;
        float u = 0;
        for (size_t s = 1; s < walk.size(); ++s) {
            const MapFrontierNode &p0 = nodes[walk[s - 1]], &p1 = nodes[walk[s]];
            float                  n0[2], n1[2];
            normal(p0, n0);
            normal(p1, n1);
            // Length along the band's middle line over the band's width.
            const float mx = (p1.x + n1[0] / 2) - (p0.x + n0[0] / 2), my = (p1.y + n1[1] / 2) - (p0.y + n0[1] / 2);
            const float wx = (n0[0] + n1[0]) / 2, wy = (n0[1] + n1[1]) / 2;
            const float width = std::sqrt(wx * wx + wy * wy);
            // Dividing by the width keeps the texture's proportions: a straight piece 64 units
            // long and 32 wide at texture scale 0.5 advances u by 1.
            float       u1 = u + (width > 0 ? std::sqrt(mx * mx + my * my) / width : 0) * textureScale;
            bool        restart = false;
            if (u1 > kStripLength || u1 < -kStripLength) {
                // Shifting by a whole number keeps the fraction of u: 999.5 to 1000.5 becomes -0.5
                // to 0.5. The start node is then emitted again, since its earlier vertices carry
                // the unshifted u.
                const float shift = u1 > 0 ? kStripLength : -kStripLength;
                u -= shift;
                u1 -= shift;
                restart = true;
            }
            // Only a piece invisible at both ends is dropped; with one visible end it fades along
            // its length. u still advances, so the pattern does not depend on what was skipped.
            if (!MapFrontierAlpha(f, p0.strength) && !MapFrontierAlpha(f, p1.strength)) {
                started = false;
                u = u1;
                continue;
            }
            if (!started || restart) {
                emit(p0, u);
                started = true;
            }
            emit(p1, u1);
            // The last four vertices are the pairs of p0 and p1, whether p0's was emitted just now
            // or by the previous piece. The cast wraps past 65535 vertices, but
            // MapFrontierGetModel makes no model from such a band.
            const uint16_t v = uint16_t(vertices->size());
            for (uint16_t i : {uint16_t(v - 4), uint16_t(v - 3), uint16_t(v - 2), uint16_t(v - 2), uint16_t(v - 3),
                               uint16_t(v - 1)})
                indices->push_back(i);
            u = u1;
        }
    }
}

// Takes over the caller's reference to the material and closes the one held before.
void MapFrontierSetOwnerMaterial(CMapFrontier* f, uint32_t owner, Handle material, float value) {
    MapFrontierOwner* o = Record(f, owner);
    if (o->material) HandleClose(o->material);
    o->material = material;
    o->textureScale = 1 / value;
    if (o->model && material) GrModelSetMaterialAll(o->model, material);
}

// The caller closes the returned reference; the record keeps its own. A band that is empty or has
// more than 65535 vertices leaves the model null, and it is not traced again until the owner is
// next marked dirty.
Handle MapFrontierGetModel(CMapFrontier* f, uint32_t owner) {
    MapFrontierOwner* o = Record(f, owner);
    if (MapFrontierIsDirty(f, owner)) {
        f->dirtyOwners.erase(std::find(f->dirtyOwners.begin(), f->dirtyOwners.end(), owner));
        if (o->model) HandleClose(o->model);
        o->model = nullptr;
        std::vector<MapFrontierNode>   nodes;
        std::vector<MapFrontierChain>  chains;
        std::vector<MapFrontierVertex> vertices;
        std::vector<uint16_t>          indices;
        MapFrontierTrace(f, owner, &nodes, &chains);
        MapFrontierBuildBand(f, nodes, chains, o->textureScale, &vertices, &indices);
        // 16-bit indices: a band beyond them is cut.
        if (!vertices.empty() && vertices.size() <= 0xFFFF) {
            // The random colour is made once and kept in the record, so later rebuilds use the
            // same one.
            if (!o->material)
                o->material = GrBuildColorMaterial(0x80000000u | (RandGet() & 0xFFFFFFu), 0x3E0, 0);
            const Handle geoset = GrGeosetCreate(uint32_t(vertices.size()), MAP_FRONTIER_FVF, vertices.data(),
                                                 uint32_t(indices.size()), indices.data(), 0);
            o->model = GrModelCreate(1, &geoset, &o->material, nullptr, nullptr);
            HandleClose(geoset);
            if (o->model) {
                GrTransIdentity(GR_STACK_MODEL);
                GrModelSetTransform(o->model, 0);
            }
        }
    }
    return o->model ? HandleDuplicate(o->model) : nullptr;
}

// The reset leaves slope and intercept at 0, so MapFrontierInitDefaults must run before the
// frontier is used again.
void MapFrontierReleaseAll(CMapFrontier* f) {
    for (MapFrontierOwner& o : f->records) {
        if (o.model) HandleClose(o.model);
        if (o.material) HandleClose(o.material);
    }
    *f = CMapFrontier{};
}

void MapFrontierInit(MapFrontierHolder* h, uint32_t row) {
    h->row = row;
    MapFrontierInitDefaults(&h->frontier);
    // Other rows keep a frontier without owners, so MapFrontierCollectModels adds nothing for
    // them.
    if (row != 2) return;
    // Setting the material also registers the owner, through Record.
    for (uint32_t owner : {0u, 1u}) MapFrontierSetOwnerMaterial(&h->frontier, owner, OwnerMaterial(owner), 2.0f);
    MapFrontierSetParams(&h->frontier, 20, 500, 1000, 0);
    MapFrontierSetStep(&h->frontier, 25);
    MapFrontierSetFade(&h->frontier, 0.17f, 0.18f);
}

void MapFrontierCollectModels(MapFrontierHolder* h, std::vector<Handle>* models) {
    ASSERT(models->empty());
    // The owners are already listed, so MapFrontierGetModel does not grow this vector during the
    // loop. Each handle added is a reference the caller must close.
    for (uint32_t owner : h->frontier.owners)
        if (Handle m = MapFrontierGetModel(&h->frontier, owner)) models->push_back(m);
}

void MapFrontierRelease(MapFrontierHolder* h) {
    MapFrontierReleaseAll(&h->frontier);
    h->row = 0;
}
