// The path debug model: the ground plane's walls and the obstacle circles
// drawn as solid-colour geometry standing on the map.
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathObstacle.h"

namespace {

// The name that the ASSERT_AT checks below give as their source.
const char kSource[] = "PathDebug";
constexpr uint32_t kFvf = 0x0105;           // GrBuildVertex
// Indices are 16 bits wide, so a geoset must close before its vertices outgrow them. A quad adds 6
// indices and 4 vertices: the 10001st makes 60006 indices and closes the geoset at 40004 vertices,
// still well inside the 16-bit range.
constexpr uint32_t kGeosetIndexLimit = 60000;  // a geoset is closed past this many indices
constexpr float    kWallHalfHeight = 100;
constexpr float    kAltitudeRadius = 10;
constexpr uint32_t kCylinderSides = 16;

// Shared by every debug model. While no hook is set, all geometry stands at altitude 0.
PathAltitudeFn s_altitude = nullptr;

float Altitude(float x, float y) { return s_altitude ? s_altitude(x, y, kAltitudeRadius) : 0.0f; }

// Drops segments of no length, such as the top edge of a trapezoid that ends in a point.
void Add(std::vector<PathWallSegment>* out, float x0, float y0, float x1, float y1) {
    if (x0 == x1 && y0 == y1) return;
    out->push_back({x0, y0, x1, y1});
}

// The parts of [lo, hi] at height y that the neighbours' edges (their
// [left, right] at that height) leave uncovered.
void AddUncovered(std::vector<PathWallSegment>* out, float y, float lo, float hi,
                  std::vector<std::pair<float, float>> covered) {
    // Sorting by left edge lets one sweep find the gaps. With lo 0, hi 10 and covered {6,8},
    // {2,4}, the sweep emits 0..2, 4..6 and, after the loop, 8..10.
    std::sort(covered.begin(), covered.end());
    float at = lo;
    for (const auto& [left, right] : covered) {
        // A neighbour may begin beyond hi, so the gap is cut there.
        if (left > at) Add(out, at, y, std::min(left, hi), y);
        // The max keeps the sweep from moving back when one interval lies inside another or ends
        // left of lo.
        at = std::max(at, right);
        if (at >= hi) return;
    }
    if (at < hi) Add(out, at, y, hi, y);
}

// Builds the geosets of the walls and the obstacles.
class Builder {
public:
    void Quad(const PathWallSegment& s) {
        const float a0 = Altitude(s.x0, s.y0), a1 = Altitude(s.x1, s.y1);
        // Taken before the four vertices go in, so that it is the index of the first of them.
        const auto base = uint16_t(vertices_.size());
        vertices_.push_back({s.x0, s.y0, a0 + kWallHalfHeight, 0, 0, -1, 0, 0});
        vertices_.push_back({s.x0, s.y0, a0 - kWallHalfHeight, 0, 0, -1, 0, 1});
        vertices_.push_back({s.x1, s.y1, a1 + kWallHalfHeight, 0, 0, -1, 1, 0});
        vertices_.push_back({s.x1, s.y1, a1 - kWallHalfHeight, 0, 0, -1, 1, 1});
        for (uint16_t i : {0, 1, 2, 2, 1, 3}) indices_.push_back(uint16_t(base + i));
        if (indices_.size() > kGeosetIndexLimit) Close();
    }
    void Cylinder(const PathObstacleEntry& e) {
        const float a = Altitude(e.x, e.y);
        // z grows downward: the cylinder reaches from the ground up to a - 100.
        geosets_.push_back(GrBuildCylinder(Vec2{e.x, e.y}, Vec2{a, a - kWallHalfHeight}, e.radius, kCylinderSides));
    }
    // Flushes the last, partly filled geoset. The reference is to the builder's own list, so the
    // builder must outlive its use, and the caller closes the handles.
    std::vector<Handle>& Finish() {
        Close();
        return geosets_;
    }

private:
    void Close() {
        // Keeps an empty geoset from being made when there are no walls or when the last quad has
        // just closed one.
        if (indices_.empty()) return;
        const Handle g = GrGeosetCreate(uint32_t(vertices_.size()), kFvf, vertices_.data(), uint32_t(indices_.size()),
                                        indices_.data(), 0);
        ASSERT_AT(g, kSource, __LINE__);
        geosets_.push_back(g);
        vertices_.clear();
        indices_.clear();
    }
    std::vector<GrBuildVertex> vertices_;
    std::vector<uint16_t>      indices_;
    std::vector<Handle>        geosets_;
};

}  // namespace

void PathSetAltitudeHook(PathAltitudeFn altitude) { s_altitude = altitude; }

void PathDebugCollectWalls(const PathWorld* world, std::vector<PathWallSegment>* out) {
    ASSERT_AT(world && world->set && out, kSource, __LINE__);
    out->clear();
    if (world->set->maps.empty()) return;
    // Only plane 0 is drawn; walls of the other planes are not collected.
    const PathMap& map = world->set->maps[0];
    for (uint32_t i = 0; i < map.trapezoidCount; ++i) {
        const PathTrapezoid& t = map.trapezoids[i];
        // The portal number alone decides here: a side that names a portal gets no wall, whether
        // or not that portal is linked.
        if (t.leftPortal == kPathNoPortal) Add(out, t.bottomLeftX, t.bottomY, t.topLeftX, t.topY);
        if (t.rightPortal == kPathNoPortal) Add(out, t.bottomRightX, t.bottomY, t.topRightX, t.topY);
        std::vector<std::pair<float, float>> above, below;
        for (const PathTrapezoid* n : t.top)
            if (n) above.emplace_back(n->bottomLeftX, n->bottomRightX);
        for (const PathTrapezoid* n : t.bottom)
            if (n) below.emplace_back(n->topLeftX, n->topRightX);
        // A neighbour above touches this trapezoid with its bottom edge and one below with its top
        // edge, hence the swapped corners in the two lists.
        AddUncovered(out, t.topY, t.topLeftX, t.topRightX, std::move(above));
        AddUncovered(out, t.bottomY, t.bottomLeftX, t.bottomRightX, std::move(below));
    }
}

void PathDebugToggle(PathWorld* world, bool on, uint32_t colour) {
    ASSERT_AT(world, kSource, __LINE__);
    if (!on) {
        if (world->debugModel) HandleClose(world->debugModel);
        world->debugModel = nullptr;
        return;
    }
    const HGrMaterial material = GrBuildColorMaterialDefault(colour);
    ASSERT_AT(material, kSource, __LINE__);
    // An existing model is only recoloured. Its geometry stays as it was built, so changed
    // obstacles show up only after switching off and on again.
    if (world->debugModel) {
        GrModelSetMaterialAll(world->debugModel, material);
        HandleClose(material);
        return;
    }
    ASSERT_AT(world->set, kSource, __LINE__);
    std::vector<PathWallSegment> walls;
    PathDebugCollectWalls(world, &walls);
    Builder builder;
    for (const PathWallSegment& s : walls) builder.Quad(s);
    if (const PathObstacleGrid* grid = world->set->obstacles) {
        // A circle is stored in every cell it reaches: one cylinder each.
        std::set<std::tuple<float, float, float>> seen;
        for (const PathObstacleEntry& e : grid->entries)
            if (seen.insert({e.x, e.y, e.radius}).second) builder.Cylinder(e);
    }
    std::vector<Handle>& geosets = builder.Finish();
    // With no walls and no obstacles, debugModel stays null, which PathDebugAddToDrawList skips.
    if (!geosets.empty()) {
        const std::vector<HGrMaterial> materials(geosets.size(), material);
        world->debugModel = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
        ASSERT_AT(world->debugModel, kSource, __LINE__);
        // The vertices already hold map coordinates, so the model gets the identity transform.
        GrTransIdentity(GR_STACK_MODEL);
        GrModelSetTransform(world->debugModel, 0);
    }
    // The local handles are closed only here, after GrModelCreate has read them, and also when no
    // model was made.
    for (Handle g : geosets) HandleClose(g);
    HandleClose(material);
}

void PathDebugAddToDrawList(const PathWorld* world, Array<Handle>* list) {
    ASSERT_AT(world && list, kSource, __LINE__);
    if (world->debugModel) ArrayAdd(list, world->debugModel);
}
