// The outside pathfinding library binding: loading the library from the
// configured path, handing it the mesh, and translating between the map's
// floating-point points and the library's whole-unit positions.
#include "Engine/Path/PeApi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/Os/OsReg.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Platform/Portal/PlatPortal.h"
#include "Platform/Posix/PosixText.h"

namespace {

// Loads a pathfinding library and answers altitude, route and walking queries through its function
// tables. PeWorldCreate resolves the path, checks and loads the file and asks for the root object;
// PeWorldImport adds the mesh, without which queries give no result. A failed load leaves a world
// without a root, not a null one. Map points are rounded to whole units on the way in, and results
// come back as floats with plane and trapezoid 0.
constexpr const char* kSrc = "PeApi";

// The agent shape: six vertices around the agent's position.
constexpr int32_t kShape[12] = {0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3};
constexpr int32_t kThirdInput = 50000;
// Positions stay inside the range the rounding helpers accept.
constexpr double kLimit = 2097151.0;

constexpr uint32_t kSettingUnits = 1024;

// The override of PeSetLibraryPath: none (the registry value decides), a
// path, or refused (the binding is off).
enum class Override { None, Path, Refused };
Override s_override = Override::None;
char     s_path[4096];     // the override's path, or the last registry value taken
uint32_t s_owner = 0;      // who must own the library file and its folder

// ---------------------------------------------------------------- error handler
void HandlerDestroy(PeLibErrorHandler* self, uint32_t flags) {
    // Only a call with bit 0 set frees the handler. The world's pointer is cleared first, so if
    // the library destroys the handler itself, Unload does not do it a second time.
    if (!(flags & 1)) return;
    auto* h = static_cast<PeErrorHandler*>(self);
    if (h->world && h->world->handler == h) h->world->handler = nullptr;
    delete h;
}

int32_t HandlerError(PeLibErrorHandler*, const char* type, const char* description, const void*) {
    LogMsg(LOG_LEVEL_ERROR, u"Path error (%S): %S", type ? type : "", description ? description : "");
    return 0;
}

constexpr PeLibErrorHandlerOps kHandlerOps = {&HandlerDestroy, &HandlerError};

// ---------------------------------------------------------------- library objects
bool RootUsable(const PeLibRoot* r) {
    // A table is usable only if it has each function this binding calls, so the calls themselves
    // need no null checks. The mesh, path and collision tests below follow the same rule.
    return r && r->ops && r->ops->createShape && r->ops->loadMesh && r->ops->release;
}
bool MeshUsable(const PeLibMesh* m) {
    const PeLibMeshOps* o = m ? m->ops : nullptr;
    return o && o->positionFor && o->heightAt && o->prepareCollision && o->preparePathfinding &&
           o->firstCollision && o->shortestPath && o->smoothedPath;
}
bool PathUsable(const PeLibPath* p) { return p && p->ops && p->ops->destroy && p->ops->size && p->ops->points; }
bool CollisionUsable(const PeLibCollision* c) { return c && c->ops && c->ops->destroy && c->ops->wallLine; }

// Gives back everything the world holds of the library and unloads it.
void Unload(PeWorld* w) {
    // The root goes first, while the library's code is still loaded. The handler is read after
    // that, since the release may have destroyed it and cleared the pointer. The module comes
    // last.
    if (w->root) w->root->ops->release(w->root);
    if (w->handler) {
        PeErrorHandler* h = w->handler;
        h->ops->destroy(h, 1);
    }
    if (w->module && !PlatLibFree(w->module))
        LogMsg(LOG_LEVEL_ERROR, u"Path library '%S' not unloaded: %S", s_path, PlatLibLastError());
    *w = PeWorld();
}

int32_t RoundClamped(double v) {
    // Clamping before the cast keeps the value within int32_t. Halves follow the current rounding
    // mode, by default to even, so 2.5 becomes 2.
    if (v > kLimit) v = kLimit;
    if (v < -kLimit) v = -kLimit;
    return int32_t(std::nearbyint(v));
}

int32_t TruncClamped(double v) {
    if (v > kLimit) v = kLimit;
    if (v < -kLimit) v = -kLimit;
    return int32_t(v);
}

// The library's position for a whole-unit point; false off the mesh.
bool PositionOf(const PeWorld* w, int32_t x, int32_t y, PeLibPosition* out) {
    const PeLibPoint point = {x, y, kThirdInput};
    *out = {x, y, -1};
    // cell starts at -1, so a call that fills nothing in reads as off the mesh.
    w->mesh->ops->positionFor(w->mesh, out, &point);
    return out->cell >= 0;
}

bool PositionOfMapPoint(const PeWorld* w, float x, float y, PeLibPosition* out) {
    *out = {0, 0, -1};
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const float fx = float(x > kLimit ? kLimit : x < -kLimit ? -kLimit : x);
    const float fy = float(y > kLimit ? kLimit : y < -kLimit ? -kLimit : y);
    return PositionOf(w, MathRoundToInt(fx), MathRoundToInt(fy), out);
}

// The sign of (a - x0)(y1 - y0) - (x1 - x0)(b - y0).
int Side(int64_t a, int64_t b, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // Differences can reach 4194302 and their products about 1.8e13, hence 64 bits. For a wall
    // from (0, 0) to (10, 0), the point (5, -1) gives 10, so the positive side is right of the
    // wall's direction.
    const int64_t v = (a - x0) * (y1 - y0) - (x1 - x0) * (b - y0);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// One unit off the positive side of the wall.
void Nudge(int32_t lx, int32_t ly, int32_t* dx, int32_t* dy) {
    *dx = *dy = 0;
    // Steps along the axis in which the wall runs less, towards its negative side. The wall (10,
    // 0) gives (0, 1), which takes (5, -1) to (5, 0).
    if (std::abs(int64_t(lx)) < std::abs(int64_t(ly))) *dx = ly <= 0 ? 1 : -1;
    else *dy = lx < 0 ? -1 : 1;
}

void Put(PathPoint* out, uint32_t n, uint32_t* count, int32_t x, int32_t y) {
    if (*count < n) out[(*count)++] = {float(x), float(y), 0, 0};
}

}  // namespace

namespace {

// Copies an acceptable library path into s_path; false (logged) otherwise.
bool TakePath(const char* path, const char* from) {
    // Emptied first, so a refused path leaves nothing behind to load. path must not point into
    // s_path.
    s_path[0] = 0;
    if (path[0] != '/') {
        LogMsg(LOG_LEVEL_ERROR, u"Path library %S '%S' refused: not an absolute path", from, path);
        return false;
    }
    if (std::strlen(path) >= sizeof s_path) {
        LogMsg(LOG_LEVEL_ERROR, u"Path library %S refused: the path is too long", from);
        return false;
    }
    std::snprintf(s_path, sizeof s_path, "%s", path);
    return true;
}

// The machine-wide registry value, or null when there is none (or it is
// refused).
const char* SettingPath() {
    char16_t value[kSettingUnits] = {};
    if (OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, PE_SETTING_KEY, KEY_READ)) {
        OsRegReadString(key, PE_SETTING_VALUE, kSettingUnits, value);
        OsRegCloseKey(key);
    }
    if (!value[0]) return nullptr;
    const std::string path = PlatPathToNative(value);
    if (path.empty()) {
        LogMsg(LOG_LEVEL_ERROR, u"Path library setting refused: not a file name");
        return nullptr;
    }
    return TakePath(path.c_str(), "setting") ? s_path : nullptr;
}

}  // namespace

// Null or an empty string hands the choice back to the registry. A refused path does not; it
// switches the binding off.
void PeSetLibraryPath(const char* path) {
    s_path[0] = 0;
    if (!path || !path[0]) {
        s_override = Override::None;
        return;
    }
    s_override = TakePath(path, "path") ? Override::Path : Override::Refused;
}

// The result points into s_path and holds until the path is next set or read. Without an override,
// the registry is read again on each call.
const char* PeLibraryPath() {
    switch (s_override) {
    case Override::Path: return s_path;
    case Override::Refused: return nullptr;
    case Override::None: break;
    }
    return SettingPath();
}

void PeSetTrustedOwnerForTests(uint32_t uid) { s_owner = uid; }

PeWorld* PeWorldCreate() {
    auto* w = new PeWorld();
    if (!PeLibraryPath()) return w;  // the binding is off
    const char* why = nullptr;
    // PeLibraryPath has just filled s_path. The file check must come before the load, because
    // loading a library already runs its initialisation code.
    if (!PlatLibFileTrusted(s_path, s_owner, &why)) {
        LogMsg(LOG_LEVEL_ERROR, u"Path library '%S' not loaded: %S", s_path, why);
        return w;
    }
    w->module = PlatLibLoad(s_path);
    if (!w->module) {
        LogMsg(LOG_LEVEL_NOTICE, u"Path library '%S' not loaded: %S", s_path, PlatLibLastError());
        return w;
    }
    w->entry = reinterpret_cast<PeLibEntryFn>(PlatLibSymbol(w->module, PE_LIB_ENTRY_NAME));
    if (!w->entry) {
        LogMsg(LOG_LEVEL_NOTICE, u"Path library '%S' has no entry %S", s_path, PE_LIB_ENTRY_NAME);
        Unload(w);
        return w;
    }
    w->handler = new PeErrorHandler{{&kHandlerOps}, w};
    PeLibRoot* root = w->entry(kPeLibVersion, w->handler);
    if (!RootUsable(root)) {
        LogMsg(LOG_LEVEL_ERROR, u"Path library '%S' gave no usable root for version %u", s_path, kPeLibVersion);
        Unload(w);
        return w;
    }
    w->root = root;
    w->shape = root->ops->createShape(root, 6, kShape);
    if (!w->shape) {
        LogMsg(LOG_LEVEL_ERROR, u"Path library '%S' made no agent shape", s_path);
        Unload(w);
    }
    return w;
}

// Returns a world without a mesh when there is no payload or no library, but null when a mesh was
// given and refused; that world is already destroyed.
PeWorld* PeWorldImport(uint32_t size, const void* payload) {
    ASSERT_AT(size == 0 || payload, kSrc, 10);
    PeWorld* w = PeWorldCreate();
    if (size == 0 || !w->root) return w;  // no mesh: the map's own path maps answer
    if (size > kPeMeshPayloadLimit) {
        LogMsg(LOG_LEVEL_ERROR, u"PathEngine mesh of %u bytes refused: more than %u", size, kPeMeshPayloadLimit);
        PeWorldDestroy(w);
        return nullptr;
    }
    if (w->mesh) {
        w->root->ops->release(w->root);
        w->mesh = nullptr;
    }
    PeLibMesh* mesh = w->root->ops->loadMesh(w->root, "tok", static_cast<const char*>(payload), size, nullptr);
    if (!mesh) {
        LogMsg(LOG_LEVEL_ERROR, u"PathEngine mesh refused by the path library");
        PeWorldDestroy(w);
        return nullptr;
    }
    if (!MeshUsable(mesh)) {
        LogMsg(LOG_LEVEL_ERROR, u"PathEngine mesh unusable: the path library gave it no complete table");
        PeWorldDestroy(w);
        return nullptr;
    }
    mesh->ops->prepareCollision(mesh, w->shape, nullptr);
    mesh->ops->preparePathfinding(mesh, w->shape, nullptr);
    // Set last, because PeIsActive takes a mesh as the sign that queries can run, and both
    // preparations must be done by then.
    w->mesh = mesh;
    return w;
}

void PeWorldDestroy(PeWorld* world) {
    ASSERT_AT(world, kSrc, 20);
    Unload(world);
    delete world;
}

bool PeIsActive(const PeWorld* world) { return world && world->mesh; }

// The library's height has the opposite sign: its 120 is returned as -120. On failure the altitude
// is 0.
bool PeQueryAltitude(const PeWorld* world, float x, float y, float* altitude) {
    ASSERT_AT(altitude, kSrc, 30);
    *altitude = 0.0f;
    PeLibPosition p;
    if (!PeIsActive(world) || !PositionOfMapPoint(world, x, y, &p)) return false;
    *altitude = -world->mesh->ops->heightAt(world->mesh, &p);
    return true;
}

void PeFindPath(const PeWorld* world, const PathPoint& start, const PathPoint& goal, bool smooth, float,
                uint32_t n, uint32_t* count, PathPoint* out) {
    ASSERT_AT(count && (n == 0 || out), kSrc, 40);
    *count = 0;
    if (!PeIsActive(world)) return;
    PeLibMesh* mesh = world->mesh;
    PeLibPosition from, to;
    if (!PositionOfMapPoint(world, start.x, start.y, &from) || !PositionOfMapPoint(world, goal.x, goal.y, &to))
        return;
    PeLibPath* path = mesh->ops->shortestPath(mesh, world->shape, nullptr, &from, &to);
    if (!PathUsable(path)) return;
    if (smooth) {
        PeLibPath* smoothed = mesh->ops->smoothedPath(mesh, world->shape, path, nullptr, 0, 0, 20, 0.3f, 0.4f);
        // The smoothed path is built from the first one, which is given back only once the new one
        // proves usable; otherwise the plain path is kept.
        if (PathUsable(smoothed)) {
            path->ops->destroy(path, 1);
            path = smoothed;
        }
    }
    const uint32_t size = path->ops->size(path);
    const PeLibPosition* points = path->ops->points(path);
    // Points beyond n are cut silently, and a null array gives none. They are copied before the
    // path that supplied them is destroyed.
    const uint32_t m = points ? (size < n ? size : n) : 0;
    for (uint32_t i = 0; i < m; ++i) out[i] = {float(points[i].x), float(points[i].y), 0, 0};
    *count = m;
    path->ops->destroy(path, 1);
}

void PeWalkDirection(const PeWorld* world, const PathPoint& start, const float motion[2], bool stopAtWall,
                     uint32_t n, uint32_t* count, PathPoint* out) {
    ASSERT_AT(count && motion && (n == 0 || out), kSrc, 50);
    *count = 0;
    if (!PeIsActive(world)) return;
    PeLibMesh* mesh = world->mesh;
    PeLibPosition pos;
    if (!PositionOfMapPoint(world, start.x, start.y, &pos)) return;
    double dx = motion[0], dy = motion[1];
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // The first pass goes up to the wall and the second slides along it, so at most two points
    // result. From (0, 0) with motion (10, 10) and a wall from (5, -20) to (5, 20), the contact is
    // (5, 5), and the slide ends at (5, 15) if nothing else is hit.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t tx = RoundClamped(pos.x + dx), ty = RoundClamped(pos.y + dy);
        int32_t cell = -1;
        PeLibCollision* hit = mesh->ops->firstCollision(mesh, world->shape, nullptr, &pos, tx, ty, &cell);
        if (!CollisionUsable(hit)) {
            Put(out, n, count, tx, ty);
            return;
        }
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        hit->ops->wallLine(hit, &x0, &y0, &x1, &y1);
        hit->ops->destroy(hit, 1);
        // Where the move meets the wall's line.
        const double mx = double(tx) - pos.x, my = double(ty) - pos.y;
        const double lx = double(x1) - x0, ly = double(y1) - y0;
        // Zero when move and wall are parallel; the contact then stays at the current position. In
        // the example cross is -400 and e is -250 / -400 = 0.625, the contact's place along the
        // wall.
        const double cross = lx * my - ly * mx;
        int32_t cx = pos.x, cy = pos.y;
        if (cross != 0.0) {
            const double e = (mx * (double(y0) - pos.y) - (double(x0) - pos.x) * my) / cross;
            cx = TruncClamped(x0 + lx * e);
            cy = TruncClamped(y0 + ly * e);
        }
        int32_t ndx = 0, ndy = 0;
        Nudge(x1 - x0, y1 - y0, &ndx, &ndy);
        // Dropping the fraction can leave the contact on the wall's positive side, so it is moved
        // back by one unit.
        if (Side(cx, cy, x0, y0, x1, y1) > 0) cx += ndx, cy += ndy;
        Put(out, n, count, cx, cy);
        if (stopAtWall) return;
        // A wall without length gives no direction to slide along, and a
        // contact off the mesh no place to slide from.
        if (lx == 0.0 && ly == 0.0) return;
        if (!PositionOf(world, cx, cy, &pos)) return;
        // Projects the full motion onto the wall, not just the part left after the contact: g =
        // 400 / 1600 = 0.25, and 0.25 * (0, 40) gives (0, 10).
        const double g = (lx * dx + ly * dy) / (lx * lx + ly * ly);
        dx = g * lx;
        dy = g * ly;
        const int32_t ex = RoundClamped(pos.x + dx), ey = RoundClamped(pos.y + dy);
        // The rounded end can also fall on the positive side, so the same one-unit step is added
        // to the motion.
        if (Side(ex, ey, x0, y0, x1, y1) > 0) dx += ndx, dy += ndy;
    }
}
