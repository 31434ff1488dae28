// Path maps: the world and its map set, the import of the expanded Path
// chunk, the plane-to-prop table and the per-plane switches.
#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathObstacle.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"

namespace {

const char kSource[] = "PathMap";
PathMapIdFn gMapId = nullptr;
PathIsPlaybackFn gIsPlayback = nullptr;

// The three constants split one 32-bit child reference: 5 is line node 5, 0x40000002 is point node
// 2, 0x80000003 is leaf 3 and all bits set is no child. kNone has the leaf bit set too, so it must
// be tested before the bit.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kLeafBit = 0x80000000;
constexpr uint32_t kPointBase = 0x40000000;

// The numbers are the ids found in the sub-chunk headers, not their order in the payload.
// ReadPlane expects counts, seeds, vertices, trapezoids, root, lines, points, leaves, list and
// portals, in that order, for each plane.
enum : uint8_t {
    SUB_COUNTS = 0, SUB_VERTICES = 1, SUB_TRAPEZOIDS = 2, SUB_ROOT = 3, SUB_LINES = 4, SUB_POINTS = 5,
    SUB_LEAVES = 6, SUB_WORLD_SEEDS = 7, SUB_MAPS = 8, SUB_PORTALS = 9, SUB_LIST = 10, SUB_SEEDS = 11,
    SUB_PROPS = 12, SUB_OBSTACLES = 13, SUB_CHECKSUM = 14, SUB_END = 255,
};

// A read cursor over the payload; every read is bounded by `end`.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    // Compares the distance left with n instead of forming at + n, so a huge n cannot move a
    // pointer past the buffer. The U8 to F32 readers do not check by themselves: a caller must
    // first have the bytes confirmed by Has or Sub.
    bool Has(uint64_t n) const { return uint64_t(end - at) >= n; }
    uint8_t U8() { return *at++; }
    uint16_t U16() {
        uint16_t v;
        // The payload gives no alignment guarantee, so multi-byte values are copied out and never
        // read through a cast pointer.
        std::memcpy(&v, at, 2);
        at += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    float F32() {
        float v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
};

// Refuses the chunk with what was wrong; always false.
bool Corrupt(const char* what, uint32_t plane, uint64_t index) {
    LogMsgA(LOG_LEVEL_ERROR, "PathDataImport: %s (plane %u, index %llu)", what, plane,
            static_cast<unsigned long long>(index));
    return false;
}

// Reads a sub-chunk header with `id` whose data holds at least `bytes`.
bool Sub(Reader* r, uint8_t id, uint64_t bytes, uint32_t plane, uint32_t* sizeOut = nullptr) {
    uint32_t size = 0;
    const uint8_t* at = r->at;
    if (!MsChunkRead(MAP_STAGE_BLOATED, &at, r->end, id, &size)) return Corrupt("sub-chunk missing or cut short", plane, id);
    if (size < bytes) return Corrupt("sub-chunk smaller than its records", plane, id);
    r->at = at;
    if (sizeOut) *sizeOut = size;
    return true;
}

// All arrays of a plane lie in the one storage block, so this single release ends every trapezoid,
// node, list, portal and seed pointer into it. The reset leaves no stale pointers or counts
// behind.
void FreeMap(PathMap* m) {
    MemFree(m->storage);
    *m = PathMap{};
}

void FreeSet(PathMapSet* set) {
    for (PathMap& m : set->maps) FreeMap(&m);
    if (set->obstacles) PathObstacleGridDestroy(set->obstacles);
    delete set;
}

// A lookup child reference: none, a leaf, a point node or a line node.
bool Child(PathMap* m, uint32_t ref, uint32_t plane, PathLookupNode** out) {
    if (ref == kNone) {
        *out = nullptr;
    } else if (ref & kLeafBit) {
        if (ref - kLeafBit >= m->leafCount) return Corrupt("leaf reference out of range", plane, ref);
        *out = &m->leaves[ref - kLeafBit];
    } else if (ref >= kPointBase) {
        if (ref - kPointBase >= m->pointCount) return Corrupt("point node reference out of range", plane, ref);
        *out = &m->points[ref - kPointBase];
    } else {
        if (ref >= m->lineCount) return Corrupt("line node reference out of range", plane, ref);
        *out = &m->lines[ref];
    }
    return true;
}

// Hands out the next n elements of the block and moves on, without padding or a bounds check. The
// total size computed by the caller must therefore cover exactly the same arrays.
template <class T>
T* Carve(uint8_t** at, uint32_t n) {
    T* p = reinterpret_cast<T*>(*at);
    *at += sizeof(T) * n;
    return p;
}

// One instance runs through all planes of an import, so ids are unique across the whole map set.
// Trapezoid ids start at 0 and index the world's tables; node ids are incremented first and start
// at 1.
struct Counters {
    uint32_t node = 0;
    uint32_t trapezoid = 0;
};

// Reads the ten sub-chunks of plane p and turns their indices into pointers. It may return false
// halfway and frees nothing itself: the storage already belongs to the set, which PathWorldImport
// destroys on failure.
bool ReadPlane(Reader* r, PathMapSet* set, uint32_t p, Counters* counters,
               std::unordered_map<uint32_t, PathPortal*>* pairs) {
    PathMap* m = &set->maps[p];
    if (!Sub(r, SUB_COUNTS, 32, p)) return false;
    // In order: seeds, vertices, trapezoids, line nodes, point nodes, leaves, portals and list
    // entries.
    uint32_t c[8];
    for (uint32_t& v : c) v = r->U32();
    // Every record takes at least 1 byte, so no count can exceed the payload;
    // this bounds the allocation before anything is read.
    const uint64_t left = uint64_t(r->end - r->at);
    for (uint32_t i = 0; i < 8; ++i)
        if (c[i] > left) return Corrupt("count larger than the payload", p, i);
    // Portal numbers are 16 bits wide in the trapezoid records. With at most 65535 portals the
    // highest index is 65534.
    if (c[6] > 0xFFFF) return Corrupt("more portals than portal numbers", p, c[6]);

    // Summed in 64 bits so that large counts cannot wrap before the limit below is tested and the
    // size is narrowed to 32 bits for the allocation.
    const uint64_t bytes = sizeof(PathSeed) * uint64_t(c[0]) + sizeof(PathTrapezoid) * uint64_t(c[2]) +
                           sizeof(PathLookupNode) * (uint64_t(c[3]) + c[4] + c[5]) +
                           sizeof(PathTrapezoid*) * uint64_t(c[7]) + sizeof(PathPortal) * uint64_t(c[6]);
    if (bytes > 0x7FFFFFFF) return Corrupt("plane too large", p, bytes);
    m->storage = bytes ? MemAlloc(static_cast<uint32_t>(bytes), 0, kSource, __LINE__) : nullptr;
    uint8_t* block = static_cast<uint8_t*>(m->storage);
    // The arrays that hold pointers come first and the seeds last. Since Carve adds no padding, a
    // new or moved array must keep its neighbours aligned and must also be added to the sum above.
    m->trapezoids = Carve<PathTrapezoid>(&block, c[2]);
    m->lines = Carve<PathLookupNode>(&block, c[3]);
    m->points = Carve<PathLookupNode>(&block, c[4]);
    m->leaves = Carve<PathLookupNode>(&block, c[5]);
    m->list = Carve<PathTrapezoid*>(&block, c[7]);
    m->portals = Carve<PathPortal>(&block, c[6]);
    m->seeds = Carve<PathSeed>(&block, c[0]);
    // The counts are set before any record is read because Child checks references against them.
    m->seedCount = c[0];
    m->trapezoidCount = c[2];
    m->lineCount = c[3];
    m->pointCount = c[4];
    m->leafCount = c[5];
    m->portalCount = c[6];
    m->listCount = c[7];

    // Seed points: the header declares twice what the records take.
    if (!Sub(r, SUB_SEEDS, 8 * uint64_t(c[0]), p)) return false;
    for (uint32_t i = 0; i < c[0]; ++i) {
        m->seeds[i].x = r->F32();
        m->seeds[i].y = r->F32();
    }

    if (!Sub(r, SUB_VERTICES, 8 * uint64_t(c[1]), p)) return false;
    // Only needed during the import: the line and point nodes below copy the coordinates they use,
    // so nothing points into this vector once it is gone.
    std::vector<PathSeed> vertices(c[1]);
    for (PathSeed& v : vertices) {
        v.x = r->F32();
        v.y = r->F32();
    }

    // A record is four links of 4 bytes, two portal numbers of 2 and six floats, 44 bytes in all.
    if (!Sub(r, SUB_TRAPEZOIDS, 44 * uint64_t(c[2]), p)) return false;
    for (uint32_t i = 0; i < c[2]; ++i) {
        PathTrapezoid* t = &m->trapezoids[i];
        t->id = counters->trapezoid++;
        // The order of this array is the order of the links in the record. A link may name a later
        // trapezoid of the same plane, since the whole array already has its place.
        PathTrapezoid** links[4] = {&t->top[0], &t->top[1], &t->bottom[0], &t->bottom[1]};
        for (PathTrapezoid** link : links) {
            const uint32_t index = r->U32();
            if (index == kNone) {
                *link = nullptr;
            } else if (index >= c[2]) {
                return Corrupt("trapezoid link out of range", p, index);
            } else {
                *link = &m->trapezoids[index];
            }
        }
        t->leftPortal = r->U16();
        t->rightPortal = r->U16();
        if (t->leftPortal != kPathNoPortal && t->leftPortal >= c[6])
            return Corrupt("left portal number out of range", p, t->leftPortal);
        if (t->rightPortal != kPathNoPortal && t->rightPortal >= c[6])
            return Corrupt("right portal number out of range", p, t->rightPortal);
        t->topY = r->F32();
        t->bottomY = r->F32();
        t->topLeftX = r->F32();
        t->topRightX = r->F32();
        t->bottomLeftX = r->F32();
        t->bottomRightX = r->F32();
    }

    if (!Sub(r, SUB_ROOT, 1, p)) return false;
    const uint8_t rootKind = r->U8();

    if (!Sub(r, SUB_LINES, 16 * uint64_t(c[3]), p)) return false;
    for (uint32_t i = 0; i < c[3]; ++i) {
        PathLookupNode* n = &m->lines[i];
        *n = PathLookupNode{};
        n->kind = PATH_NODE_LINE;
        n->id = ++counters->node;
        const uint32_t va = r->U32(), vb = r->U32();
        if (va >= c[1]) return Corrupt("line node vertex out of range", p, va);
        if (vb >= c[1]) return Corrupt("line node vertex out of range", p, vb);
        n->x = vertices[va].x;
        n->y = vertices[va].y;
        // A line node keeps its first vertex and the difference to the second, so swapping the two
        // vertices would reverse its direction.
        n->dx = vertices[vb].x - vertices[va].x;
        n->dy = vertices[vb].y - vertices[va].y;
        // The operator also fixes the read order: the reference for a is consumed before the one
        // for b.
        if (!Child(m, r->U32(), p, &n->a) || !Child(m, r->U32(), p, &n->b)) return false;
    }
    if (!Sub(r, SUB_POINTS, 12 * uint64_t(c[4]), p)) return false;
    for (uint32_t i = 0; i < c[4]; ++i) {
        PathLookupNode* n = &m->points[i];
        *n = PathLookupNode{};
        n->kind = PATH_NODE_POINT;
        n->id = ++counters->node;
        const uint32_t v = r->U32();
        if (v >= c[1]) return Corrupt("point node vertex out of range", p, v);
        n->x = vertices[v].x;
        n->y = vertices[v].y;
        if (!Child(m, r->U32(), p, &n->a) || !Child(m, r->U32(), p, &n->b)) return false;
    }
    if (!Sub(r, SUB_LEAVES, 4 * uint64_t(c[5]), p)) return false;
    for (uint32_t i = 0; i < c[5]; ++i) {
        PathLookupNode* n = &m->leaves[i];
        *n = PathLookupNode{};
        n->kind = PATH_NODE_LEAF;
        n->id = ++counters->node;
        const uint32_t t = r->U32();
        if (t >= c[2]) return Corrupt("leaf trapezoid out of range", p, t);
        n->trapezoid = &m->trapezoids[t];
    }
    const uint32_t rootCounts[3] = {c[3], c[4], c[5]};
    // Must come before the next line, which uses rootKind as an index into the three counts.
    if (rootKind > 2) return Corrupt("root kind above 2", p, rootKind);
    if (rootCounts[rootKind] == 0) return Corrupt("root names an empty node table", p, rootKind);
    // The root is the first entry of the table named by the kind: 0 for lines, 1 for points, 2 for
    // leaves. A plane whose named table is empty has been refused, so the root is never null here.
    m->root = rootKind == 0 ? &m->lines[0] : rootKind == 1 ? &m->points[0] : &m->leaves[0];

    if (!Sub(r, SUB_LIST, 4 * uint64_t(c[7]), p)) return false;
    for (uint32_t i = 0; i < c[7]; ++i) {
        const uint32_t t = r->U32();
        if (t >= c[2]) return Corrupt("trapezoid list entry out of range", p, t);
        m->list[i] = &m->trapezoids[t];
    }

    // Four 16-bit fields and one byte of flags make 9 bytes a record.
    if (!Sub(r, SUB_PORTALS, 9 * uint64_t(c[6]), p)) return false;
    for (uint32_t i = 0; i < c[6]; ++i) {
        PathPortal* portal = &m->portals[i];
        portal->ownerPlane = static_cast<uint16_t>(p);
        portal->trapezoidCount = r->U16();
        portal->firstTrapezoid = r->U16();
        portal->targetPlane = r->U16();
        const uint16_t id = r->U16();
        portal->flags = r->U8();
        portal->linked = nullptr;
        // The run is a slice of the plane's list, so it is checked against the list's length and
        // not the trapezoid count. Added in more than 16 bits, 65535 + 10 stays 65545 and does not
        // wrap to 9.
        if (uint32_t(portal->firstTrapezoid) + portal->trapezoidCount > c[7])
            return Corrupt("portal run past the trapezoid list", p, i);
        if (portal->targetPlane >= set->maps.size()) return Corrupt("portal target plane out of range", p, i);
        // The two sides of a portal share an id and meet through this map. Portal 5 of plane 2
        // towards plane 7 finds nothing under (7, 5) and files itself under (2, 5); when plane 7
        // reads its portal 5 towards plane 2, it looks up (2, 5) and links both. The lookup comes
        // before the filing so that a portal cannot match itself. One whose partner never appears
        // keeps a null link.
        auto match = pairs->find((uint32_t(portal->targetPlane) << 16) | id);
        if (match != pairs->end()) {
            if (match->second->linked) return Corrupt("portal pair linked twice", p, i);
            match->second->linked = portal;
            portal->linked = match->second;
        }
        (*pairs)[(p << 16) | id] = portal;
    }
    return true;
}

bool ReadMaps(Reader* r, PathMapSet* set) {
    if (!Sub(r, SUB_MAPS, 4, 0)) return false;
    const uint32_t count = r->U32();
    // Every plane takes at least its ten sub-chunk headers.
    if (count > 0xFFFF || uint64_t(count) * 50 > uint64_t(r->end - r->at))
        return Corrupt("map count larger than the payload", 0, count);
    // The list gets its full length before the first plane is read, because a portal may target a
    // plane that comes later and is checked against this size.
    set->maps.assign(count, PathMap{});
    Counters counters;
    std::unordered_map<uint32_t, PathPortal*> pairs;
    for (uint32_t p = 0; p < count; ++p)
        if (!ReadPlane(r, set, p, &counters, &pairs)) return false;
    set->totalTrapezoids = counters.trapezoid;
    return true;
}

// Fills the table in both directions: the plane's own prop and sub-map numbers, and the map from
// that pair back to the plane.
bool ReadProps(Reader* r, PathMapSet* set) {
    if (!Sub(r, SUB_PROPS, 2, 0)) return false;
    const uint32_t n = r->U16();
    if (set->maps.empty()) return Corrupt("prop table without planes", 0, n);
    if (n > set->maps.size()) return Corrupt("prop table longer than the map list", 0, n);
    if (!r->Has(2 * uint64_t(n))) return Corrupt("prop table cut short", 0, n);
    set->maps[0].propIndex = -1;
    set->maps[0].subMapIndex = -1;
    int32_t previous = -1, sub = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t prop = r->U16();
        if (i == 0) continue;  // plane 0 is the ground
        // Sub-map numbers count along a run of equal props. The table 0, 12, 12, 30 gives plane 1
        // prop 12 sub 0, plane 2 prop 12 sub 1 and plane 3 prop 30 sub 0. Planes of one prop must
        // be adjacent: a prop that returns later starts again at 0 and replaces the earlier entry
        // in the map.
        sub = prop == previous ? sub + 1 : 0;
        previous = prop;
        set->maps[i].propIndex = prop;
        set->maps[i].subMapIndex = sub;
        set->props[(uint32_t(prop) << 16) | uint32_t(sub)] = i;
    }
    return true;
}

// The world starts as the single owner of a new set with an empty obstacle grid. PathWorldDestroy
// can take it from this point on, even when the import stops halfway.
PathWorld* NewWorld(const uint32_t guid[4]) {
    auto* world = new PathWorld;
    world->set = new PathMapSet;
    world->set->refs = 1;
    world->set->obstacles = PathObstacleGridCreate();
    std::memcpy(world->set->guid, guid, 16);
    return world;
}

// Sizes the per-world tables, so it must run after the set is complete. Ids were given out without
// gaps from 0 to total - 1, so the loop fills every slot of byId; the pointers lead into the
// planes' storage and live as long as the set.
void FinishWorld(PathWorld* world) {
    world->mapFlags.assign(world->set->maps.size(), 0);
    const uint32_t total = world->set->totalTrapezoids;
    world->nodeTable.assign(total, nullptr);
    world->walkMarks.assign(total, 0);
    world->byId.assign(total, nullptr);
    for (PathMap& m : world->set->maps)
        for (uint32_t i = 0; i < m.trapezoidCount; ++i) world->byId[m.trapezoids[i].id] = &m.trapezoids[i];
    world->visited.reserve(512);
}

// Pushes a step of the given weight and closes it at once, which reports work already done. The
// import's two calls add up to 1; a null progress is allowed.
void Advance(MsProgress* progress, float weight) {
    if (!progress || weight == 0) return;
    MsProgressPush(progress, weight);
    MsProgressPop(progress);
}

}  // namespace

// The hooks are shared by all worlds. Either may be null: the map id then reads as 0 and playback
// as false.
void PathSetHooks(PathMapIdFn mapId, PathIsPlaybackFn isPlayback) {
    gMapId = mapId;
    gIsPlayback = isPlayback;
}
uint32_t PathCurrentMapId() { return gMapId ? gMapId() : 0; }
bool PathIsPlayback() { return gIsPlayback && gIsPlayback(); }

// Builds a world with seeds but no planes. Its trapezoid tables are empty, so PathTrapezoidOf
// gives null for every handle and PathFindMapByProp gives 0.
PathWorld* PathWorldCreate(const uint32_t guid[4], uint32_t seedCount, const PathSeed* seeds) {
    ASSERT_AT(seedCount == 0 || seeds, kSource, __LINE__);
    PathWorld* world = NewWorld(guid);
    world->set->seeds.assign(seeds, seeds + seedCount);
    FinishWorld(world);
    return world;
}

// Walks the payload strictly in order: header, world seeds, planes, props, obstacles, checksum,
// end. Each failure is logged where it is found and breaks out to the one cleanup below, which
// destroys the partly filled world and returns null. The caller gets a complete world or none.
PathWorld* PathWorldImport(const uint32_t guid[4], uint32_t size, const void* payload, MsProgress* progress) {
    ASSERT_AT(size == 0 || payload, kSource, __LINE__);
    PathWorld* world = NewWorld(guid);
    const auto* begin = static_cast<const uint8_t*>(payload);
    Reader r{begin, begin + size};
    bool ok = false;
    do {
        if (!r.Has(12)) {
            Corrupt("header cut short", 0, size);
            break;
        }
        const uint32_t signature = r.U32(), version = r.U32(), stamp = r.U32();
        if (signature != kPathSignature) {
            LogMsgA(LOG_LEVEL_ERROR, "PathDataImport: Invalid signature (expected %x, found %x)", kPathSignature,
                    signature);
            break;
        }
        if (version != kPathVersion) {
            LogMsgA(LOG_LEVEL_ERROR, "PathDataImport: Invalid version (found %u, expected %u)", version,
                    kPathVersion);
            break;
        }
        if (stamp == 0xFFFFFFFF) {
            Corrupt("stamp of 0xFFFFFFFF", 0, stamp);
            break;
        }
        uint32_t id = 0, skip = 0;
        // The id is looked at through a copy of the cursor; only when it is the expected one does
        // the skip move the real cursor. The seeds themselves are passed over, not stored.
        const uint8_t* peek = r.at;
        if (!MsChunkReadNext(MAP_STAGE_BLOATED, &peek, r.end, &id, &skip) || id != SUB_WORLD_SEEDS ||
            !MsChunkSkip(MAP_STAGE_BLOATED, &r.at, r.end)) {
            Corrupt("seed point sub-chunk missing or cut short", 0, SUB_WORLD_SEEDS);
            break;
        }
        if (!ReadMaps(&r, world->set)) break;
        Advance(progress, 0.9f);
        if (!ReadProps(&r, world->set)) break;
        Advance(progress, 0.1f);
        uint32_t obstacleSize = 0;
        if (!Sub(&r, SUB_OBSTACLES, 0, 0, &obstacleSize)) break;
        // The grid gets a reader that ends with its own sub-chunk, so it cannot run into the next
        // one. Afterwards the main cursor moves by the declared size, however much the grid reader
        // used.
        Reader grid{r.at, r.at + obstacleSize};
        if (!PathObstacleRead(world->set->obstacles, &grid.at, grid.end)) {
            Corrupt("obstacle grid cut short", 0, SUB_OBSTACLES);
            break;
        }
        r.at += obstacleSize;
        if (!Sub(&r, SUB_CHECKSUM, 5, 0)) break;
        // Read only to step over the 4 bytes; the byte after them decides. A set flag does not
        // fail the import, it is kept for PathIsDataInSync.
        r.U32();
        world->set->checksumMismatch = r.U8() != 0;
        if (!Sub(&r, SUB_END, 0, 0)) break;
        ok = true;
    } while (false);
    if (!ok) {
        PathWorldDestroy(world);
        return nullptr;
    }
    FinishWorld(world);
    return world;
}

// The set is reference counted and goes only with its last world; the debug model and the
// per-world tables go with this one.
void PathWorldDestroy(PathWorld* world) {
    ASSERT_AT(world, kSource, __LINE__);
    if (world->debugModel) HandleClose(world->debugModel);
    if (world->set && --world->set->refs == 0) FreeSet(world->set);
    delete world;
}

// Copies four floats. Neither PathWorldCreate nor PathWorldImport sets the rectangle, so this is a
// separate call for the owner.
void PathWorldSetExtents(PathWorld* world, const float rect[4]) { std::memcpy(world->rect, rect, 16); }

// 0 stands for both the ground and an unknown pair, as plane 0 is never filed in the map. The -1,
// -1 that PathGetProp gives for the ground therefore leads back to 0.
uint32_t PathFindMapByProp(const PathWorld* world, int32_t prop, int32_t subMap) {
    auto found = world->set->props.find((uint32_t(prop) << 16) | uint32_t(subMap));
    return found == world->set->props.end() ? 0 : found->second;
}

void PathGetProp(const PathWorld* world, uint32_t plane, int32_t* prop, int32_t* subMap) {
    ASSERT_AT(prop && subMap, kSource, __LINE__);
    const PathMapSet* set = world->set;
    if (plane >= set->maps.size()) {
        LogMsgA(LOG_LEVEL_NOTICE, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", int(plane), set->guid[0],
                set->guid[1], set->guid[2], set->guid[3]);
        LogMsgA(LOG_LEVEL_NOTICE, "PathGetProp: mission=%d map=%d", int(PathCurrentMapId()), int(plane));
        // Not a prop plane: answered like the ground.
        *prop = -1;
        *subMap = -1;
        return;
    }
    *prop = set->maps[plane].propIndex;
    *subMap = set->maps[plane].subMapIndex;
}

bool PathIsDataInSync(const PathWorld* world) { return !world->set->checksumMismatch; }

// Uses bit 0 of the plane's flags and leaves the other bits alone. The flags belong to the world
// and not to the set, so worlds sharing a set switch planes independently.
void PathMapDisable(PathWorld* world, uint32_t plane) {
    ASSERT_AT(plane < world->mapFlags.size(), kSource, __LINE__);
    world->mapFlags[plane] |= 1;
}

void PathMapEnable(PathWorld* world, uint32_t plane) {
    ASSERT_AT(plane < world->mapFlags.size(), kSource, __LINE__);
    world->mapFlags[plane] &= ~1u;
}

// Unlike the two switches, this accepts a plane out of range and reports it as not disabled.
bool PathMapIsDisabled(const PathWorld* world, uint32_t plane) {
    return plane < world->mapFlags.size() && (world->mapFlags[plane] & 1);
}

// A handle is the trapezoid's id plus one, which leaves 0 free for none. With 10 trapezoids the
// valid handles are 1 to 10, and 10 gives byId[9].
PathTrapezoid* PathTrapezoidOf(const PathWorld* world, uint32_t handle) {
    if (!world || handle == 0 || handle > world->byId.size()) return nullptr;
    return world->byId[handle - 1];
}
