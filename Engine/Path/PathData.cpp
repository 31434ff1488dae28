// The Path chunk's expansion (see PathData.h).
#include "Engine/Path/PathData.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathFlood.h"
#include "Engine/Path/PathObstacle.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MapStage.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"

namespace {

const char kSource[] = "PathData";

// Outline point flags.
constexpr uint32_t kOutlineSeed = 0x01;
// Ends a chain at this point: Convert starts no wall here, so the next point begins a new chain.
constexpr uint32_t kOutlineChainEnd = 0x02;
// Read from the point a wall starts at, so it describes the wall from that point to the next one.
constexpr uint32_t kOutlinePortal = 0x04;
// The two side flags are relative to the direction the outline runs; Convert turns them into sides
// relative to the upper-to-lower direction.
constexpr uint32_t kOutlineSideA = 0x08;
constexpr uint32_t kOutlineSideB = 0x10;

// The result is false in every case, so a caller can log and fail in one return statement.
bool Refuse(const char* what) {
    LogMsgA(LOG_LEVEL_ERROR, "PathData: %s", what);
    return false;
}

// A read cursor over the stripped payload; every read is bounded by `end`.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    // Compares against the bytes left instead of advancing `at` by n, so a large n cannot form a
    // pointer past the buffer. It relies on `at` never passing `end`.
    bool Has(uint32_t n) const { return uint64_t(end - at) >= n; }
    template <class T>
    T Get() {
        // Copied bytewise because fields are packed: the header's stamp follows a single byte and
        // is unaligned. Get makes no range test itself, so callers call Has for the bytes first.
        T v;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return v;
    }
    // Passes the cursor's address, so after a successful call the next reads start at the
    // sub-chunk's payload.
    bool Sub(uint8_t id) { return MsChunkRead(MAP_STAGE_STRIPPED, &at, end, id, nullptr); }
};

template <class T>
void Put(Array<uint8_t>* out, T v) {
    // The type of the argument decides how many bytes are written, which is why callers cast
    // counts to the exact width.
    std::memcpy(ArrayAppend(out, sizeof v), &v, sizeof v);
}

// Runs `fn` inside a progress share.
template <class F>
bool Share(MsProgress* progress, float fraction, F fn) {
    if (progress) MsProgressPush(progress, fraction);
    const bool ok = fn();
    // Popped on failure too, so pushes and pops stay balanced whatever fn returns.
    if (progress) MsProgressPop(progress);
    return ok;
}

// Seed records sit on multiples of 4 units: rounded, then truncated towards
// zero.
double SeedCoordinate(float v) { return double((MathRoundToInt(v) / 4) * 4); }

// Walks the outline once, pairing each point with its successor. Results are appended in outline
// order, and PathBloatWriteMaps later needs them grouped by ascending plane.
void Convert(const PathBloatSources& s, Array<PathBuildSegment>* segments, Array<PathBuildPortal>* portals,
             Array<PathSeedRecord>* seeds) {
    uint32_t region = 0xFFFFFFFF, planeFirstPortal = 0;
    for (uint32_t i = 0; i < s.outlineCount; ++i) {
        const PropOutlinePoint& p = s.outline[i];
        if (p.region != region) {
            region = p.region;
            planeFirstPortal = portals->count;
        }
        // Tested before the chain flags, so a seed point never starts a wall. The successor's
        // flags are not examined, so the chain before a seed must carry the end flag on its last
        // point.
        if (p.flags & kOutlineSeed) {
            ArrayAdd(seeds, PathSeedRecord{p.x, p.y, uint16_t(p.region)});
            continue;
        }
        // The last point has no successor: its chain ends there.
        if ((p.flags & kOutlineChainEnd) || i + 1 == s.outlineCount) continue;
        const PropOutlinePoint& n = s.outline[i + 1];
        // The upper end has the greater y, or the greater x when level, as CheckInput demands.
        // From (0, 0) to (10, 0), p is not further right, so reversed is true and the upper end is
        // (10, 0).
        const bool reversed = !(p.y > n.y || (p.y == n.y && p.x > n.x));  // p is the lower end
        const PropOutlinePoint& up = reversed ? n : p;
        const PropOutlinePoint& lo = reversed ? p : n;
        // CheckInput rejects a whole plane for one zero-length wall, so such a wall is dropped
        // here. This comes before the portal is added, so portal numbers keep no gaps.
        if (p.x == n.x && p.y == n.y) {
            LogMsgA(LOG_LEVEL_DEBUG, "Degenerate pathing segment at (%g, %g)", double(up.x), double(up.y));
            continue;
        }
        PathBuildSegment seg{};
        seg.ux = up.x, seg.uy = up.y, seg.lx = lo.x, seg.ly = lo.y;
        // Widened before subtracting because CheckInput compares the direction with lower minus
        // upper exactly; a difference rounded to float could fail that test.
        seg.dx = double(lo.x) - double(up.x), seg.dy = double(lo.y) - double(up.y);
        seg.plane = uint16_t(p.region);
        seg.portal = -1;
        if (p.flags & kOutlinePortal) {
            // Portal numbers restart at 0 in each region. With 5 portals before the region and 7
            // so far, this one gets 2. It must be taken before ArrayAdd raises the count.
            seg.portal = int16_t(portals->count - planeFirstPortal);
            // Bits 1 and 2 trade places when the ends were swapped. Side A alone gives 1 on a wall
            // kept as it was and 2 on a reversed one.
            const uint8_t sides = uint8_t(((p.flags & kOutlineSideA) ? (reversed ? 2 : 1) : 0) |
                                          ((p.flags & kOutlineSideB) ? (reversed ? 1 : 2) : 0));
            ArrayAdd(portals, PathBuildPortal{uint16_t(p.region), p.region2, p.link, sides, 0.0f, 0.0f});
        }
        ArrayAdd(segments, seg);
    }
}

// The length of the run of records of `plane` from `first`.
template <class T>
uint32_t Run(const Array<T>& a, uint32_t first, uint32_t plane) {
    // Gives 0 when `first` is at the end or on another plane's record, so a plane without portals
    // or seeds simply gets an empty run.
    uint32_t n = 0;
    while (first + n < a.count && a[first + n].plane == plane) ++n;
    return n;
}

}  // namespace

uint32_t PathChecksumAdd(uint32_t accumulator, const uint8_t* bytes, uint32_t size) {
    // Each block's CRC starts from 0 and is XORed in, so blocks may be added in any order, but
    // adding the same block twice cancels it.
    return accumulator ^ CrcCompute(0, bytes, size);
}

bool PathBloatGather(uint32_t buildWord, const float rect[4], uint32_t seedCount, const Vec2* seeds,
                     const PathBloatSources& s, MsProgress* progress, Array<PathBuildSegment>* segments,
                     Array<PathBuildPortal>* portals, Array<PathSeedRecord>* seedRecords, Array<uint16_t>* props) {
    ASSERT_AT(rect && segments && portals && seedRecords && props, kSource, __LINE__);
    (void)progress;
    // Downloaded seeds: one too far out (or not a number) is refused.
    for (uint32_t i = 0; i < seedCount; ++i)
        if (!(std::fabs(seeds[i].x) < kPathSeedLimit && std::fabs(seeds[i].y) < kPathSeedLimit))
            return Refuse("seed point beyond 131071 units");
    const uint32_t size[2] = {s.across, s.down};
    // The flood runs before Convert because its walls must come first in the array, ahead of those
    // from the outline. It receives the seeds unrounded.
    if (!PathFloodRun(buildWord, size, s.heights, Vec2{rect[0], rect[3]}, seedCount, seeds, s.linkCount, s.links,
                      segments))
        return Refuse("the terrain flood failed");
    if (segments->count == 0) return Refuse("the terrain flood gave no walls");
    // These plane 0 seeds go in before Convert adds the outline's, since Run only finds records
    // that are in plane order. A coordinate of 10.6 becomes 11, then 8; -7 becomes -4.
    for (uint32_t i = 0; i < seedCount; ++i)
        ArrayAdd(seedRecords, PathSeedRecord{SeedCoordinate(seeds[i].x), SeedCoordinate(seeds[i].y), 0});
    Convert(s, segments, portals, seedRecords);
    if (s.ownerCount) std::memcpy(ArrayAppend(props, s.ownerCount), s.owners, s.ownerCount * sizeof(uint16_t));
    return true;
}

bool PathBloatWriteMaps(uint32_t stage, uint32_t propCount, const Array<PathBuildSegment>& segments,
                        const Array<PathBuildPortal>& portals, const Array<PathSeedRecord>& seeds,
                        MsProgress* progress, Array<uint8_t>* out) {
    ASSERT_AT(out, kSource, __LINE__);
    // Kept as an offset, not a pointer, because later appends can move the array's data.
    const uint32_t countAt = out->count;
    Put(out, uint32_t(0));
    PathPortalRegistry* registry = PathPortalRegistryCreate();
    uint32_t built = 0, seg = 0, portal = 0, seed = 0;
    bool ok = true;
    // The walls drive the loop; portals and seeds follow with their own cursors. Walls on planes
    // 0, 1 and 3 fail at plane 2, where the next wall says 3.
    for (uint32_t plane = 0; ok && seg < segments.count; ++plane) {
        // Planes come in order, plane 0 first, without gaps.
        if (segments[seg].plane != plane) {
            ok = Refuse("path planes out of order");
            break;
        }
        const uint32_t ns = Run(segments, seg, plane), np = Run(portals, portal, plane), nd = Run(seeds, seed, plane);
        // Plane 0 takes the entire progress share and the others take none.
        ok = Share(progress, plane == 0 ? 1.0f : 0.0f, [&] {
            // One registry serves all planes, so it must outlive the loop.
            return PathBuildPlane(stage, plane, ns, segments.data + seg, np, portals.data + portal, nd,
                                  seeds.data + seed, progress, registry, out);
        });
        if (!ok) {
            LogMsgA(LOG_LEVEL_ERROR, "Failed to build path map for map index %d", int(plane));
            break;
        }
        seg += ns, portal += np, seed += nd;
        ++built;
    }
    std::memcpy(out->data + countAt, &built, 4);
    if (ok && built < propCount) {
        LogMsgA(LOG_LEVEL_ERROR,
                "This map has %u pathable props but only %u pathing maps were built. This can happen when there are "
                "props that have nothing but degenerate pathing segments. Check for props that have been placed in "
                "ways that would invalidate their pathing.  For example a horizontal walkable plane that has been "
                "rotated making it vertical would cause this error.Check DadEdiv.log for the locations of the "
                "degenerate pathing data.",
                propCount, built);
        ok = false;
    }
    // Failures leave the loop by break instead of returning, so the registry is released on each
    // path.
    PathPortalRegistryDestroy(registry);
    return ok;
}

// Output is appended as the input is read and is not rolled back, so after a false result `out`
// may hold a partial chunk.
bool PathWorldBloat(uint32_t buildWord, const float rect[4], uint32_t size, const void* data,
                    const PathBloatSources& sources, MsProgress* progress, Array<uint8_t>* out) {
    ASSERT_AT(size == 0 || data, kSource, __LINE__);
    ASSERT_AT(out && rect, kSource, __LINE__);
    const auto* begin = static_cast<const uint8_t*>(data);
    Reader r{begin, begin + size};
    uint32_t checksum = 0;

    // 1. Header.
    if (!r.Has(kPathStrippedHeaderSize)) return Refuse("header cut short");
    const uint32_t signature = r.Get<uint32_t>();
    const uint8_t version = r.Get<uint8_t>();
    const uint32_t stamp = r.Get<uint32_t>();
    if (signature != kPathSignature) return Refuse("invalid signature");
    if (version != kPathVersion) return Refuse("invalid version");
    Put(out, kPathSignature);
    Put(out, kPathVersion);
    Put(out, stamp);

    // 2. Seed points.
    if (!r.Sub(PATH_SUB_SEEDS) || !r.Has(2)) return Refuse("seed points missing or cut short");
    const uint16_t seedCount = r.Get<uint16_t>();
    // Checked before anything is allocated or copied. The count has 16 bits, so the product is at
    // most 524280 and cannot overflow.
    if (!r.Has(8u * seedCount)) return Refuse("seed points cut short");
    Array<Vec2> seeds(16);
    Vec2* s = ArrayAppend(&seeds, seedCount);
    if (seedCount) std::memcpy(s, r.at, 8u * seedCount);
    r.at += 8u * seedCount;
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_SEEDS, 2 + 8u * seedCount, nullptr, out);
    Put(out, seedCount);
    // The seeds are passed on as read; only the records used for building are rounded to multiples
    // of 4.
    if (seedCount) std::memcpy(ArrayAppend(out, 8u * seedCount), s, 8u * seedCount);

    // 3. Path maps.
    Array<PathBuildSegment> segments(1024);
    Array<PathBuildPortal> portals(16);
    Array<PathSeedRecord> seedRecords(16);
    Array<uint16_t> props(16);
    if (!Share(progress, 0.2f, [&] {
            return PathBloatGather(buildWord, rect, seedCount, seeds.data, sources, progress, &segments, &portals,
                                   &seedRecords, &props);
        }))
        return false;
    uint32_t mapsAt = 0;
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_MAPS, 0, &mapsAt, out);
    if (!Share(progress, 0.8f, [&] {
            return PathBloatWriteMaps(MAP_STAGE_BLOATED, props.count, segments, portals, seedRecords, progress, out);
        }))
        return false;
    MsChunkEnd(MAP_STAGE_BLOATED, mapsAt, out);
    // mapsAt is the position of the 4-byte size field, which is skipped so that only the payload
    // is summed. out->data is read afresh because the writes may have moved it.
    checksum = PathChecksumAdd(checksum, out->data + mapsAt + 4, out->count - mapsAt - 4);

    // 4. Prop table.
    if (props.count > 0xFFFF) return Refuse("prop table too long");
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_PROPS, 2 + 2 * props.count, nullptr, out);
    Put(out, uint16_t(props.count));
    for (uint16_t p : props) Put(out, p);

    // 5. Obstacles.
    PathObstacleGrid* grid = PathObstacleGridCreate();
    PathObstacleBuild(rect, sources.obstacleCount, sources.obstacles, grid);
    uint32_t gridAt = 0;
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_OBSTACLES, 0, &gridAt, out);
    PathObstacleWrite(grid, out);
    MsChunkEnd(MAP_STAGE_BLOATED, gridAt, out);
    // Nothing between creation and this call returns early; a new exit there would have to release
    // the grid as well.
    PathObstacleGridDestroy(grid);
    checksum = PathChecksumAdd(checksum, out->data + gridAt + 4, out->count - gridAt - 4);

    // 6. Checksum.
    if (!r.Sub(PATH_SUB_CHECKSUM) || !r.Has(5)) return Refuse("checksum missing or cut short");
    const uint32_t expected = r.Get<uint32_t>();
    // Read only to move the cursor to the next sub-chunk; the output gets its own flag byte
    // instead.
    r.Get<uint8_t>();
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_CHECKSUM, 5, nullptr, out);
    Put(out, expected);
    // A mismatch is recorded as 1 and does not fail the expansion. The value written before it is
    // the expected checksum, not the computed one.
    Put(out, uint8_t(checksum != expected ? 1 : 0));

    // 7. End.
    if (!r.Sub(PATH_SUB_END)) return Refuse("end missing");
    MsChunkWrite(MAP_STAGE_BLOATED, PATH_SUB_END, 0, nullptr, out);
    return true;
}
