// A stand-in pathfinding library for the binding's tests: it implements the
// binding's tables over a toy mesh of our own text form and records every
// call it gets, so that the tests see what the binding passes.
//
// Mesh text, one statement a line:
//   area X0 Y0 X1 Y1      positions inside (edges included) are on cell i,
//                         the i-th area; every other position is cell -1
//   height H              what the height query answers
//   wall X0 Y0 X1 Y1      a wall line; a move that crosses it collides
//   hitall X0 Y0 X1 Y1    every move collides with this wall line
//   via X Y               the shortest path runs start, via..., goal
//   nopath                the shortest path query finds none
//   nosmooth              the smoothing query gives none
//   complain TYPE TEXT    reports an error through the handler when loaded
//   refuse                the mesh is not loaded
//   drophandler           frees the binding's error handler when loaded
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Path/PeLibrary.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Wall {
    int32_t x0, y0, x1, y1;
};
struct Area {
    int32_t x0, y0, x1, y1;
};

struct Root : PeLibRoot {
    PeLibErrorHandler* handler = nullptr;
};
struct Shape {
    std::vector<int32_t> coordinates;
};
struct Mesh : PeLibMesh {
    Root*              root = nullptr;
    std::vector<Area>  areas;
    std::vector<Wall>  walls;
    std::vector<Wall>  hitAll;
    std::vector<PeLibPosition> vias;
    float              height = 0;
    bool               noPath = false, noSmooth = false;
};
struct Collision : PeLibCollision {
    Wall wall;
};
struct Path : PeLibPath {
    std::vector<PeLibPosition> points;
};

// Everything the library made and still holds, freed when it is unloaded.
struct Registry {
    std::set<Root*>      roots;
    std::set<Shape*>     shapes;
    std::set<Mesh*>      meshes;
    std::set<Collision*> collisions;
    std::set<Path*>      paths;
    std::string          log;
    uint32_t             version = kPeLibVersion;
    ~Registry() {
        for (auto* p : paths) delete p;
        for (auto* c : collisions) delete c;
        for (auto* m : meshes) delete m;
        for (auto* s : shapes) delete s;
        for (auto* r : roots) delete r;
    }
};
Registry g;

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
    if (g.log.size() > (1u << 20)) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g.log += line;
    g.log += '\n';
}

// ---------------------------------------------------------------- paths
void PathDestroy(PeLibPath* self, uint32_t flags) {
    auto* p = static_cast<Path*>(self);
    Note("path delete %u", flags);
    if (flags & 1) {
        g.paths.erase(p);
        delete p;
    }
}
uint32_t PathSize(PeLibPath* self) { return uint32_t(static_cast<Path*>(self)->points.size()); }
const PeLibPosition* PathPoints(PeLibPath* self) { return static_cast<Path*>(self)->points.data(); }
const PeLibPathOps kPathOps = {&PathDestroy, &PathSize, &PathPoints};

Path* NewPath(std::vector<PeLibPosition> points) {
    auto* p = new Path();
    p->ops = &kPathOps;
    p->points = std::move(points);
    g.paths.insert(p);
    return p;
}

// ---------------------------------------------------------------- collisions
void CollisionDestroy(PeLibCollision* self, uint32_t flags) {
    auto* c = static_cast<Collision*>(self);
    Note("collision delete %u", flags);
    if (flags & 1) {
        g.collisions.erase(c);
        delete c;
    }
}
void CollisionWall(PeLibCollision* self, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    const Wall& w = static_cast<Collision*>(self)->wall;
    *x0 = w.x0, *y0 = w.y0, *x1 = w.x1, *y1 = w.y1;
}
const PeLibCollisionOps kCollisionOps = {&CollisionDestroy, &CollisionWall};

// ---------------------------------------------------------------- meshes
int32_t CellOf(const Mesh* m, int32_t x, int32_t y) {
    for (size_t i = 0; i < m->areas.size(); ++i) {
        const Area& a = m->areas[i];
        if (x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1) return int32_t(i);
    }
    return -1;
}

void MeshPosition(PeLibMesh* self, PeLibPosition* out, const PeLibPoint* p) {
    Note("position %d %d %d", p->x, p->y, p->z);
    *out = {p->x, p->y, CellOf(static_cast<Mesh*>(self), p->x, p->y)};
}
float MeshHeight(PeLibMesh* self, const PeLibPosition* p) {
    Note("height %d %d %d", p->x, p->y, p->cell);
    return static_cast<Mesh*>(self)->height;
}
void MeshPrepareCollision(PeLibMesh*, PeLibShape* shape, const void* options) {
    Note("prepare collision %s %s", shape ? "shape" : "none", options ? "options" : "none");
}
void MeshPreparePathfinding(PeLibMesh*, PeLibShape* shape, const void* options) {
    Note("prepare pathfinding %s %s", shape ? "shape" : "none", options ? "options" : "none");
}

PeLibCollision* MeshFirstCollision(PeLibMesh* self, PeLibShape*, const void* context, const PeLibPosition* from,
                                   int32_t tx, int32_t ty, int32_t* cell) {
    auto* m = static_cast<Mesh*>(self);
    Note("collide %d %d -> %d %d cell %d%s", from->x, from->y, tx, ty, *cell, context ? " context" : "");
    // The first wall the segment crosses, by the segment's parameter.
    const double px = from->x, py = from->y, dx = double(tx) - px, dy = double(ty) - py;
    double best = 2;
    const Wall* hit = nullptr;
    for (const Wall& w : m->walls) {
        const double ex = double(w.x1) - w.x0, ey = double(w.y1) - w.y0;
        const double den = dx * ey - dy * ex;
        if (den == 0) continue;
        const double t = ((w.x0 - px) * ey - (w.y0 - py) * ex) / den;
        const double u = ((w.x0 - px) * dy - (w.y0 - py) * dx) / den;
        if (t > 1e-9 && t <= 1 && u >= 0 && u <= 1 && t < best) best = t, hit = &w;
    }
    if (!m->hitAll.empty()) hit = &m->hitAll.front();
    if (!hit) return nullptr;
    auto* c = new Collision();
    c->ops = &kCollisionOps;
    c->wall = *hit;
    // A wall is reported with the mover on its negative side.
    const int64_t side = (int64_t(from->x) - hit->x0) * (int64_t(hit->y1) - hit->y0) -
                         (int64_t(hit->x1) - hit->x0) * (int64_t(from->y) - hit->y0);
    if (side > 0) c->wall = {hit->x1, hit->y1, hit->x0, hit->y0};
    g.collisions.insert(c);
    return c;
}

PeLibPath* MeshShortestPath(PeLibMesh* self, PeLibShape*, const void* context, const PeLibPosition* from,
                            const PeLibPosition* to) {
    auto* m = static_cast<Mesh*>(self);
    Note("shortest %d %d -> %d %d%s", from->x, from->y, to->x, to->y, context ? " context" : "");
    if (m->noPath) return nullptr;
    std::vector<PeLibPosition> points{*from};
    for (const auto& v : m->vias) points.push_back(v);
    points.push_back(*to);
    return NewPath(points);
}

PeLibPath* MeshSmoothedPath(PeLibMesh* self, PeLibShape*, PeLibPath* path, const void* context, int32_t a,
                            int32_t b, int32_t c, float d, float e) {
    auto* m = static_cast<Mesh*>(self);
    Note("smoothed %d %d %d %.2f %.2f%s", a, b, c, double(d), double(e), context ? " context" : "");
    if (m->noSmooth) return nullptr;
    const auto& in = static_cast<Path*>(path)->points;
    return NewPath({in.front(), in.back()});
}

const PeLibMeshOps kMeshOps = {&MeshPosition,       &MeshHeight,       &MeshPrepareCollision, &MeshPreparePathfinding,
                               &MeshFirstCollision, &MeshShortestPath, &MeshSmoothedPath};

// ---------------------------------------------------------------- root
PeLibShape* RootCreateShape(PeLibRoot*, int32_t count, const int32_t* coordinates) {
    std::string text = "shape " + std::to_string(count);
    for (int32_t i = 0; i < 2 * count; ++i) text += (i ? "," : " ") + std::to_string(coordinates[i]);
    Note("%s", text.c_str());
    auto* s = new Shape();
    s->coordinates.assign(coordinates, coordinates + 2 * count);
    g.shapes.insert(s);
    return reinterpret_cast<PeLibShape*>(s);
}

PeLibMesh* RootLoadMesh(PeLibRoot* self, const char* format, const char* data, uint32_t size, const void* options) {
    auto* root = static_cast<Root*>(self);
    Note("load %s %u %s", format, size, options ? "options" : "none");
    auto* m = new Mesh();
    m->ops = &kMeshOps;
    m->root = root;
    std::istringstream in(std::string(data, size));
    std::string line;
    bool refuse = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string op;
        words >> op;
        if (op == "area") {
            Area a{};
            words >> a.x0 >> a.y0 >> a.x1 >> a.y1;
            m->areas.push_back(a);
        } else if (op == "wall") {
            Wall w{};
            words >> w.x0 >> w.y0 >> w.x1 >> w.y1;
            m->walls.push_back(w);
        } else if (op == "hitall") {
            Wall w{};
            words >> w.x0 >> w.y0 >> w.x1 >> w.y1;
            m->hitAll.push_back(w);
        } else if (op == "height") {
            words >> m->height;
        } else if (op == "via") {
            PeLibPosition p{0, 0, 0};
            words >> p.x >> p.y;
            m->vias.push_back(p);
        } else if (op == "nopath") {
            m->noPath = true;
        } else if (op == "nosmooth") {
            m->noSmooth = true;
        } else if (op == "complain") {
            std::string type, text;
            words >> type;
            std::getline(words >> std::ws, text);
            root->handler->ops->handleError(root->handler, type.c_str(), text.c_str(), nullptr);
        } else if (op == "drophandler") {
            root->handler->ops->destroy(root->handler, 1);
            root->handler = nullptr;
        } else if (op == "refuse") {
            refuse = true;
        }
    }
    if (refuse) {
        delete m;
        return nullptr;
    }
    g.meshes.insert(m);
    return m;
}

void RootRelease(PeLibRoot* self) {
    Note("release");
    for (auto it = g.meshes.begin(); it != g.meshes.end();) {
        if ((*it)->root == self) {
            delete *it;
            it = g.meshes.erase(it);
        } else {
            ++it;
        }
    }
}

const PeLibRootOps kRootOps = {&RootCreateShape, &RootLoadMesh, &RootRelease};

}  // namespace

EXPORT PeLibRoot* VyPathLibraryEntry(uint32_t version, PeLibErrorHandler* handler) {
    Note("entry %u %s", version, handler ? "handler" : "none");
    if (version != g.version) return nullptr;
    auto* r = new Root();
    r->ops = &kRootOps;
    r->handler = handler;
    g.roots.insert(r);
    return r;
}

// ---------------------------------------------------------------- for the tests
EXPORT const char* VyPathDoubleLog() { return g.log.c_str(); }
EXPORT void VyPathDoubleReset() {
    g.log.clear();
    g.version = kPeLibVersion;
}
// Meshes, collision objects and path objects still held.
EXPORT int VyPathDoubleLive() { return int(g.meshes.size() + g.collisions.size() + g.paths.size()); }
// The only table version the entry accepts from now on.
EXPORT void VyPathDoubleSetVersion(uint32_t version) { g.version = version; }
