/*
 * Imports path chunks from the fixture directory and checks the world that results: numbering
 * across planes, portal links, prop lookups and the checksum verdict. Each test holds its world in
 * a WorldPtr, so a failed ASSERT that returns early still destroys it. Where a log message is
 * expected, a reader is opened before the call under test and searched afterwards, because it must
 * be in place when the message is written. Damaged chunks must give both a null world and a
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/rtl/Log.h"
#include "Engine/Path/Path.h"
#include "PathFixture.h"

using pathtest::Import;

namespace {

struct WorldDeleter {
    void operator()(PathWorld* w) const {
        if (w) PathWorldDestroy(w);
    }
};
using WorldPtr = std::unique_ptr<PathWorld, WorldDeleter>;

// Whether a message containing `needle` was logged since `reader` opened.
bool Logged(LogReader* reader, const char16_t* needle) {
    const std::u16string want(needle);
    int32_t level;
    bool found = false;
    // The loop reads on after a match, so the reader is used up to its end. A second search with
    // the same reader would see only what was logged later.
    while (const char16_t* text = LogReaderNext(reader, &level))
        if (std::u16string(text).find(want) != std::u16string::npos) found = true;
    return found;
}

TEST(PathImport, PlanesTrapezoidsAndNodeIdsAcrossPlanes) {
    WorldPtr w(Import("portal"));
    ASSERT_TRUE(w);
    const PathMapSet* set = w->set;
    // Plane 0 holds two trapezoids and the other three one each, which gives the ids 0-1, 2, 3 and
    // 4 and the total of 5.
    ASSERT_EQ(set->maps.size(), 4u);
    EXPECT_EQ(set->totalTrapezoids, 5u);
    // Trapezoid ids run from 0 over every plane in reading order.
    EXPECT_EQ(set->maps[0].trapezoids[0].id, 0u);
    EXPECT_EQ(set->maps[0].trapezoids[1].id, 1u);
    EXPECT_EQ(set->maps[1].trapezoids[0].id, 2u);
    EXPECT_EQ(set->maps[3].trapezoids[0].id, 4u);
    // Node ids start at 1 (lines, points, leaves) and continue on the next plane.
    const PathMap& m0 = set->maps[0];
    uint32_t nodes0 = m0.lineCount + m0.pointCount + m0.leafCount;
    EXPECT_EQ(m0.lineCount ? m0.lines[0].id : m0.points[0].id, 1u);
    // With ids counted from 1, the last leaf's id equals the plane's node count, so the next plane
    // starts one above it.
    EXPECT_EQ(m0.leaves[m0.leafCount - 1].id, nodes0);
    EXPECT_EQ(set->maps[1].lines[0].id, nodes0 + 1);
    EXPECT_EQ(w->mapFlags.size(), 4u);
    EXPECT_EQ(w->nodeTable.size(), 5u);
    // Portals are linked both ways, whichever plane is read first.
    const PathPortal& a = set->maps[0].portals[0];
    const PathPortal& c = set->maps[1].portals[0];
    EXPECT_EQ(a.linked, &c);
    EXPECT_EQ(c.linked, &a);
    EXPECT_EQ(set->maps[0].portals[1].linked, &set->maps[1].portals[1]);
    EXPECT_EQ(a.ownerPlane, 0);
    EXPECT_EQ(a.targetPlane, 1);
    EXPECT_TRUE(PathIsDataInSync(w.get()));
}

TEST(PathImport, PropTableAndPlaneSwitches) {
    WorldPtr w(Import("portal"));
    ASSERT_TRUE(w);
    struct Case {
        int32_t prop, sub;
        uint32_t plane;
    } cases[] = {{7, 0, 1}, {7, 1, 2}, {9, 0, 3}, {9, 1, 0}, {8, 0, 0}, {-1, -1, 0}};
    // The last three pairs have no plane of their own and answer 0, the ground. A 0 can thus mean
    // "not found" as well as plane 0.
    for (const Case& c : cases) EXPECT_EQ(PathFindMapByProp(w.get(), c.prop, c.sub), c.plane) << c.prop << "/" << c.sub;
    // Starting from 5 shows that both outputs are really written, even for a plane without a prop.
    int32_t prop = 5, sub = 5;
    PathGetProp(w.get(), 0, &prop, &sub);
    EXPECT_EQ(prop, -1);
    EXPECT_EQ(sub, -1);
    PathGetProp(w.get(), 2, &prop, &sub);
    EXPECT_EQ(prop, 7);
    EXPECT_EQ(sub, 1);
    LogReader* reader = LogReaderOpen(0);
    PathGetProp(w.get(), 4, &prop, &sub);  // past the planes: logged, answered as the ground
    EXPECT_TRUE(Logged(reader, u"PathGetProp: Map=4 (guid=00000001-00000002-00000003-00000004)"));
    LogReaderClose(reader);
    EXPECT_EQ(prop, -1);

    PathMapDisable(w.get(), 1);
    EXPECT_EQ(w->mapFlags[1], 1u);
    EXPECT_TRUE(PathMapIsDisabled(w.get(), 1));
    PathMapEnable(w.get(), 1);
    // The second enable must leave the flag at 0, so enabling has to clear the bit and not toggle
    // it.
    PathMapEnable(w.get(), 1);
    EXPECT_EQ(w->mapFlags[1], 0u);
}

TEST(PathImport, ChecksumMismatchIsOutOfSync) {
    WorldPtr w(Import("walls-mismatch"));
    // A checksum mismatch doesn't refuse the import: the world still loads, and only the sync
    // query reports it.
    ASSERT_TRUE(w);
    EXPECT_FALSE(PathIsDataInSync(w.get()));
}

TEST(PathImport, DefaultWorldHasNoPlanes) {
    const PathSeed seed{0, 0};
    WorldPtr w(PathWorldCreate(pathtest::kGuid, 1, &seed));
    ASSERT_EQ(w->set->seeds.size(), 1u);
    EXPECT_TRUE(w->set->maps.empty());
    // The lookup answers 0 although this world has no plane 0, so check that maps isn't empty
    // before using the result as an index.
    EXPECT_EQ(PathFindMapByProp(w.get(), 0, 0), 0u);
    PathPoint out;
    EXPECT_EQ(PathLocatePoint(w.get(), PathPoint{0, 0, 0, 0}, &out), nullptr);
    EXPECT_FALSE(PathIsOnMap(w.get(), PathPoint{0, 0, 0, 0}));
}

// Damaged chunks are refused with a log naming the import, never fatal.
TEST(PathImport, CorruptChunksAreRefused) {
    const char* variants[] = {
        "bad-signature", "bad-version", "stamp-all-ones", "cut-header", "cut-short", "child-out-of-range",
        "leaf-child-out-of-range", "point-child-out-of-range", "trapezoid-link-out-of-range",
        "vertex-out-of-range", "leaf-trapezoid-out-of-range", "root-kind-3", "root-empty-kind",
        "props-longer-than-maps", "portal-linked-twice", "portal-number-out-of-range",
        "list-entry-out-of-range", "portal-run-past-list", "portal-target-out-of-range", "map-count-huge",
        "wrong-sub-chunk-id",
    };
    for (const char* name : variants) {
        // Import also returns null for an absent file, so the fixture's presence is checked first.
        ASSERT_FALSE(pathtest::ReadFixture(name).empty()) << name;
        // A fresh reader for each variant keeps the message of an earlier one from satisfying this
        // check.
        LogReader* reader = LogReaderOpen(0);
        WorldPtr w(Import(name));
        EXPECT_FALSE(w) << name;
        EXPECT_TRUE(Logged(reader, u"PathDataImport: ")) << name;
        LogReaderClose(reader);
    }
    // The undamaged originals load.
    for (const char* name : {"open", "walls", "portal"}) EXPECT_TRUE(WorldPtr(Import(name))) << name;
}

}  // namespace
