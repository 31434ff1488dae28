// The builder of one plane's path map, shared by its three phases:
// insertion of the walls into the trapezoidal map (PathBuildTrap.cpp),
// pruning to the walkable area (PathBuildPrune.cpp), portal resolution
// (PathBuildPortal.cpp) and writing (PathBuildWrite.cpp).
//
// Coordinates are doubles; top means larger y, left smaller x. Trapezoids
// and lookup nodes that the build frees are kept, marked dead, until the
// builder goes, so that no link ever names released memory even when
// degenerate walls leave the map inconsistent; the writer refuses a link to
// a dead trapezoid.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Engine/Path/PathBsp.h"
#include "Engine/Path/PathBuild.h"

struct MsProgress;

constexpr double kPathBuildTol = 0.01;

namespace IPath {
namespace IBuild {
struct QueryNodeContainer;

struct Trapezoid {
    uint32_t                id;
    uint32_t                index;
    Trapezoid*              upper[2];
    Trapezoid*              lower[2];
    uint16_t                leftPortal, rightPortal;
    const PathBuildSegment* left;
    const PathBuildSegment* right;
    double                  topLeftX, topRightX;
    double                  topX, topY;
    double                  bottomLeftX, bottomRightX;
    double                  bottomX, bottomY;
    QueryNodeContainer*     leaf;
    Trapezoid*              prev;
    Trapezoid*              next;
    bool                    live;
};

enum : uint8_t { NODE_LINE = 0, NODE_POINT = 1, NODE_LEAF = 2 };
enum : uint8_t {
    NODE_REACHED = 1,
    NODE_DEAD = 2,
    NODE_FLAT_SEEN = 4,
    NODE_NUMBERED = 8,
    NODE_WALKED = 16,
    NODE_ALIVE = 32,  // settled as not dead by the dead-marking walk
};

struct QueryNodeContainer {
    uint8_t             kind;
    uint8_t             flags;
    uint32_t            number;
    Trapezoid*          trapezoid;  // leaf
    double              x, y;       // point split
    PathBuildSegment    segment;    // line split
    QueryNodeContainer* a;          // above (point) or left (line)
    QueryNodeContainer* b;          // below (point) or right (line)
};

struct TrapezoidTag {
    TrapezoidTag* next;
    Trapezoid*    trapezoid;
};
}  // namespace IBuild

struct CVertex {
    HashLink link;
    double   x, y;  // quantised
    uint32_t index;
};
}  // namespace IPath

struct PathBuildSide {
    uint32_t               count;
    uint32_t               first;  // index into the run list once resolved
    IPath::IBuild::TrapezoidTag* tags;
};

struct PathBuildPortalRecord {
    uint16_t      target;
    uint16_t      id;
    uint8_t       sides;
    PathBuildSide side[2];
};

struct PathThreadRecord {
    IPath::IBuild::Trapezoid* t;
    IPath::IBuild::Trapezoid* l;
    IPath::IBuild::Trapezoid* r;
};

struct PathBuilder {
    using Trap = IPath::IBuild::Trapezoid;
    using Node = IPath::IBuild::QueryNodeContainer;

    PathBspTree*                  bsp = nullptr;
    uint32_t                      failed = 0;
    uint32_t                      insertFailed = 0;  // the walls' insertion failed (before pruning)
    Array<PathSeedRecord>         seeds{16};
    uint32_t                      plane = 0;
    uint32_t                      nodeCount = 0, nodeIds = 0;
    Array<PathBuildPortalRecord>  portals{10};
    Array<Trap*>                  runList{64};
    Array<Node*>                  scratch{65536};
    Array<Node*>                  stack{65536};
    Node*                         root = nullptr;
    Array<PathBspSplit>           splits{16};
    Array<double>                 points{16};  // x, y pairs
    PathPool<Node>                nodePool;
    PathPool<Trap>                trapPool;
    PathPool<IPath::IBuild::TrapezoidTag> tagPool;
    Array<PathThreadRecord>       thread{21};
    PathPortalRegistry*           registry = nullptr;
    PathPool<PathBuildSegment>    pieces;  // grows as needed; pieces never move
    uint32_t                      trapCount = 0, trapIds = 0;
    Trap*                         first = nullptr;
    Trap*                         last = nullptr;
    uint32_t                      vertexCount = 0;
    Hash                          vertices;
    PathPool<IPath::CVertex>      vertexPool;
};

// Shared by the phases.
double PathBuildEdgeX(const PathBuildSegment& s, double y);
double PathBuildSideOf(const PathBuildSegment& s, double px, double py);
void PathBuildVertexKey(double x, double y, double* xq, double* yq, uint32_t* hash);
IPath::CVertex* PathBuildFindVertex(const PathBuilder* b, double x, double y);
IPath::CVertex* PathBuildAddVertex(PathBuilder* b, double x, double y);
void PathBuildFail(PathBuilder* b, const char* format, ...) __attribute__((format(printf, 2, 3)));

IPath::IBuild::Trapezoid* PathBuildLocate(const PathBuilder* b, double x, double y);
// Splits T at q into an upper and a lower part; *upper / *lower receive them.
void PathBuildSplitAtPoint(PathBuilder* b, IPath::IBuild::Trapezoid* t, double qx, double qy,
                           IPath::IBuild::Trapezoid** upper, IPath::IBuild::Trapezoid** lower);
void PathBuildFreeTrapezoid(PathBuilder* b, IPath::IBuild::Trapezoid* t);
void PathBuildFreeNode(PathBuilder* b, IPath::IBuild::QueryNodeContainer* n);
void PathBuildNormalise(IPath::IBuild::Trapezoid** pair);
// In `t`'s pair `pair`, the link naming `from` names `to`; normalised.
void PathBuildRelink(IPath::IBuild::Trapezoid** pair, const IPath::IBuild::Trapezoid* from,
                     IPath::IBuild::Trapezoid* to);

PathBuilder* PathBuilderInit(uint32_t plane, PathPortalRegistry* registry);
void PathBuilderDestroy(PathBuilder* b);
bool PathBuilderRun(PathBuilder* b, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, MsProgress* progress, PathPortalRegistry* registry);
void PathBuildInsertAll(PathBuilder* b, uint32_t count, const PathBuildSegment* segments, MsProgress* progress);
void PathBuildInsertSegment(PathBuilder* b, const PathBuildSegment& s);
void PathBuildPrune(PathBuilder* b, uint32_t seedCount, const PathSeedRecord* seeds);
bool PathBuildRemoveFlat(PathBuilder* b);
void PathBuildFlood(PathBuilder* b);
bool PathBuildMarkDead(PathBuilder* b, IPath::IBuild::QueryNodeContainer* node);
void PathBuildDropDead(PathBuilder* b);
void PathBuildPortals(PathBuilder* b, uint32_t portalCount, const PathBuildPortal* portals);
bool PathBuildWrite(PathBuilder* b, Array<uint8_t>* out, uint32_t stage);
