// The outside path library binding over the stand-in library of
// Tests/Engine/Path/PeDouble, which records what the binding passes: off by
// default and silent without a library, the mesh handed over and prepared,
// altitude, routes and straight moves with their wall contacts and slides.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Tests/Support/LogLines.h"
#include "Base/Os/OsReg.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PeApi.h"
#include "Platform/Os/PlatReg.h"
#include "Platform/Portal/PlatPortal.h"
#include "Tests/Support/TestScratch.h"

namespace {

using Lines = LogLines;

// The stand-in's own exports, for looking at what it was given.
struct Double {
    // Members initialize in declaration order, so the handle has to come first: each function
    // pointer below it is looked up through lib. SetUp checks lib before it calls any of them.
    void* lib = PlatLibLoad(VY_PATH_DOUBLE);
    const char* (*log)() = reinterpret_cast<const char* (*)()>(PlatLibSymbol(lib, "VyPathDoubleLog"));
    void (*reset)() = reinterpret_cast<void (*)()>(PlatLibSymbol(lib, "VyPathDoubleReset"));
    int (*live)() = reinterpret_cast<int (*)()>(PlatLibSymbol(lib, "VyPathDoubleLive"));
    void (*setVersion)(uint32_t) = reinterpret_cast<void (*)(uint32_t)>(PlatLibSymbol(lib, "VyPathDoubleSetVersion"));
    // The exports are called through this handle, so it is held for the whole test, TearDown's
    // live() check included.
    ~Double() { PlatLibFree(lib); }
    std::string Log() const { return log(); }
    // Counts whole lines only. The newline put in front lets the first line match too, and the
    // search resumes one character after a hit, so the newline that ends one match can begin the
    // next: in "\na\na\n" the line "a" is found at 0 and at 2, giving 2.
    int Count(const std::string& line) const {
        const std::string text = "\n" + Log();
        int n = 0;
        for (size_t at = text.find("\n" + line + "\n"); at != std::string::npos; at = text.find("\n" + line + "\n", at + 1))
            ++n;
        return n;
    }
    // Gives a position for order checks. An absent line gives npos, the largest size_t, which
    // would pass as the right-hand side of EXPECT_LT, so callers establish with Count that the
    // line exists before they compare.
    size_t Where(const std::string& line) const { return ("\n" + Log()).find("\n" + line + "\n"); }
};

// Gives each test its own registry hives, an emptied call log and the double as the chosen
// library. The binding's settings are process-wide, so whatever SetUp changes TearDown puts back,
// or the next test would inherit it.
class PeApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be the first statement: reset() on the next line is a pointer obtained from this
        // library.
        ASSERT_TRUE(d.lib) << PlatLibLastError();
        d.reset();
        // Registry hives of the test's own: no machine value unless a test writes one.
        PlatRegSetHiveFile(PLAT_REG_USER, (scratch.Dir() + "/user-registry").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, (scratch.Dir() + "/machine-registry").c_str(), false);
        // Files the tests create belong to the user running them, so that uid is made the required
        // owner in place of the default.
        PeSetTrustedOwnerForTests(getuid());
        PeSetLibraryPath(VY_PATH_DOUBLE);
    }
    void TearDown() override {
        PeSetLibraryPath(nullptr);
        PeSetTrustedOwnerForTests(0);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, false);
        // Read after the test body has destroyed its worlds, so a nonzero count means that some
        // path, collision or world object was never given back.
        EXPECT_EQ(d.live(), 0) << "objects the binding left with the library";
    }
    // Passes the bytes with their exact length, without the terminating zero. The caller owns the
    // returned world and must destroy it; a refused mesh gives nullptr.
    PeWorld* Import(const std::string& mesh) { return PeWorldImport(uint32_t(mesh.size()), mesh.data()); }

    TestScratch scratch{"peapi"};
    Double d;
};

// A square from -1000 to 1000 on both axes at height 25, which the binding reports as altitude
// -25. The text ends in a newline because tests append further statements to it.
const std::string kMesh = "area -1000 -1000 1000 1000\nheight 25\n";

TEST_F(PeApiTest, WithoutTheSettingOrTheLibraryEveryWorldStaysInactive) {
    // The cases fail one step later each time: no path, a path refused by its form, a file that is
    // not there, a file without the entry function, and an entry that yields no root for the
    // binding's table version.
    struct Case {
        const char* what;
        const char* path;
        uint32_t version;  // the stand-in's accepted table version
        const char* logged;
    } cases[] = {
        {"no setting", nullptr, kPeLibVersion, nullptr},
        {"a relative path", "libVyPathDouble.so", kPeLibVersion, "not an absolute path"},
        {"no such file", "/nonexistent/libVyPathDouble.so", kPeLibVersion, "not loaded"},
        {"a library without the entry", "/lib/x86_64-linux-gnu/libm.so.6", kPeLibVersion, "has no entry"},
        {"a library of another table version", VY_PATH_DOUBLE, kPeLibVersion + 1, "no usable root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts capturing before the path is set, so a message counts whether it is written by
        // PeSetLibraryPath or by the import.
        Lines lines;
        d.setVersion(c.version);
        PeSetLibraryPath(c.path);
        PeWorld* w = Import(kMesh);
        // Being inactive is not an import failure: the caller still gets a world, and every query
        // on it answers with nothing.
        ASSERT_TRUE(w);
        EXPECT_FALSE(PeIsActive(w));
        // The 7 here and the 9 in count are deliberately wrong starting values: the checks for 0
        // pass only if the binding writes its outputs even while inactive.
        float altitude = 7;
        EXPECT_FALSE(PeQueryAltitude(w, 0, 0, &altitude));
        EXPECT_EQ(altitude, 0);
        PathPoint out[4];
        uint32_t count = 9;
        PeFindPath(w, {0, 0, 0, 0}, {10, 10, 0, 0}, false, 1000, 4, &count, out);
        EXPECT_EQ(count, 0u);
        const float motion[2] = {10, 0};
        count = 9;
        PeWalkDirection(w, {0, 0, 0, 0}, motion, false, 4, &count, out);
        EXPECT_EQ(count, 0u);
        PeWorldDestroy(w);
        EXPECT_EQ(d.Count("load tok " + std::to_string(kMesh.size()) + " none"), 0);
        if (c.logged) EXPECT_EQ(lines.Count(c.logged), 1);
        else EXPECT_TRUE(lines.All().empty());
    }
    // A refused setting leaves the binding off, whatever was set before.
    PeSetLibraryPath(VY_PATH_DOUBLE);
    PeSetLibraryPath("libVyPathDouble.so");
    // The refused relative path also clears the valid one set just before it, instead of leaving
    // that in force.
    EXPECT_EQ(PeLibraryPath(), nullptr);
}

// The library file comes from the machine-wide registry value (unless a path
// was given), and only a file and folder nobody else can change is loaded.
TEST_F(PeApiTest, TheMachineSettingNamesTheLibraryAndOnlyATrustedFileIsLoaded) {
    // Both folders get the same library with mode 0755 and differ only in the folder's own mode,
    // so a refusal under open can come only from the folder.
    const std::string good = scratch.Dir() + "/good", open = scratch.Dir() + "/open";
    for (const std::string& dir : {good, open}) {
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(VY_PATH_DOUBLE, dir + "/libVyPathDouble.so");
        chmod((dir + "/libVyPathDouble.so").c_str(), 0755);
    }
    // Modes are set explicitly because those of newly created folders depend on the umask of
    // whoever runs the test.
    chmod(good.c_str(), 0755);
    chmod(open.c_str(), 0777);
    // Lies in the folder with the accepted mode, so only the file's own 0666 can cause the
    // refusal.
    const std::string writable = good + "/writable.so";
    std::filesystem::copy_file(VY_PATH_DOUBLE, writable);
    chmod(writable.c_str(), 0666);
    // Widens the path byte by byte, which is right for ASCII only. The ASSERT leaves just this
    // lambda, not the test that calls it.
    const auto setting = [](OsRegKey root, const std::string& value) {
        OsRegKey key = OsRegCreateKey(root, PE_SETTING_KEY, KEY_ALL_ACCESS);
        ASSERT_NE(key, nullptr);
        const std::u16string wide(value.begin(), value.end());
        OsRegWriteString(key, PE_SETTING_VALUE, wide.c_str());
        OsRegCloseKey(key);
    };
    struct Case {
        const char* what;
        OsRegKey    root;       // where the value is written, or none
        std::string value;
        bool        active;
        const char* logged;
    } cases[] = {
        {"no value anywhere", nullptr, "", false, nullptr},
        {"the machine value names a trusted file", HKEY_LOCAL_MACHINE, good + "/libVyPathDouble.so", true, nullptr},
        {"a user value is not read", HKEY_CURRENT_USER, good + "/libVyPathDouble.so", false, nullptr},
        {"a relative machine value", HKEY_LOCAL_MACHINE, "libVyPathDouble.so", false, "not an absolute path"},
        {"a folder others may write", HKEY_LOCAL_MACHINE, open + "/libVyPathDouble.so", false,
         "its folder may be changed by another user"},
        {"a file others may write", HKEY_LOCAL_MACHINE, writable, false, "the file may be changed by another user"},
        {"no such file", HKEY_LOCAL_MACHINE, good + "/missing.so", false, "it does not exist"},
    };
    // Drops the path SetUp gave in code; it would take precedence, and the registry value would
    // never be consulted.
    PeSetLibraryPath(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both hives before each case, so a value written for the previous case cannot
        // decide this one.
        PlatRegValueDelete(PLAT_REG_USER, PE_SETTING_KEY, PE_SETTING_VALUE);
        PlatRegValueDelete(PLAT_REG_MACHINE, PE_SETTING_KEY, PE_SETTING_VALUE);
        if (c.root) setting(c.root, c.value);
        Lines lines;
        PeWorld* w = Import(kMesh);
        ASSERT_TRUE(w);
        // Only a loaded library takes the mesh (the copies keep their own records).
        EXPECT_EQ(PeIsActive(w), c.active);
        PeWorldDestroy(w);
        if (c.logged) EXPECT_EQ(lines.Count(c.logged), 1);
        else EXPECT_TRUE(lines.All().empty());
    }
    // A path given in code comes before the machine value; none goes back to it.
    setting(HKEY_LOCAL_MACHINE, good + "/libVyPathDouble.so");
    PeSetLibraryPath("/nonexistent/libVyPathDouble.so");
    // The path is returned although no such file exists: setting it checks the form, and the file
    // itself matters only when a world is imported.
    EXPECT_STREQ(PeLibraryPath(), "/nonexistent/libVyPathDouble.so");
    PeSetLibraryPath(nullptr);
    EXPECT_EQ(PeLibraryPath(), good + "/libVyPathDouble.so");
    // Another owner than the one required: refused.
    PeSetTrustedOwnerForTests(getuid() + 1);
    Lines lines;
    PeWorld* w = Import(kMesh);
    EXPECT_FALSE(PeIsActive(w));
    PeWorldDestroy(w);
    // The file and its modes are the ones accepted earlier; only the required uid differs, so
    // ownership alone is enough for a refusal.
    EXPECT_EQ(lines.Count("the file may be changed by another user"), 1);
}

TEST_F(PeApiTest, ImportHandsTheMeshOverAndPreparesItForTheAgentShapeOnce) {
    PeWorld* w = Import(kMesh);
    ASSERT_TRUE(w);
    EXPECT_TRUE(PeIsActive(w));
    EXPECT_EQ(d.Count("entry 1 handler"), 1);
    // Six corners as x,y pairs: (0,10), (10,3), (10,-3), (0,-10), (-10,-3), (-10,3), a hexagon
    // around the origin, 20 units across on each axis.
    EXPECT_EQ(d.Count("shape 6 0,10,10,3,10,-3,0,-10,-10,-3,-10,3"), 1);
    EXPECT_EQ(d.Count("load tok " + std::to_string(kMesh.size()) + " none"), 1);
    EXPECT_EQ(d.Count("prepare collision shape none"), 1);
    EXPECT_EQ(d.Count("prepare pathfinding shape none"), 1);
    // The calls must come as entry, shape, load, collision, pathfinding: both preparations name
    // the shape and work on the loaded mesh. The counts above have already shown that each line
    // exists, so comparing positions is meaningful.
    EXPECT_LT(d.Where("entry 1 handler"), d.Where("shape 6 0,10,10,3,10,-3,0,-10,-10,-3,-10,3"));
    const std::string load = "load tok " + std::to_string(kMesh.size()) + " none";
    EXPECT_LT(d.Where("shape 6 0,10,10,3,10,-3,0,-10,-10,-3,-10,3"), d.Where(load));
    EXPECT_LT(d.Where(load), d.Where("prepare collision shape none"));
    EXPECT_LT(d.Where("prepare collision shape none"), d.Where("prepare pathfinding shape none"));
    // The library's objects live as long as the world; the single release comes with
    // PeWorldDestroy.
    EXPECT_EQ(d.Count("release"), 0);
    PeWorldDestroy(w);
    EXPECT_EQ(d.Count("release"), 1);

    // Without a payload there is nothing to load: a world without a mesh.
    d.reset();
    w = PeWorldImport(0, nullptr);
    ASSERT_TRUE(w);
    EXPECT_FALSE(PeIsActive(w));
    // The library is still entered for an empty payload; only the load is left out.
    EXPECT_EQ(d.Count("entry 1 handler"), 1);
    EXPECT_EQ(d.Log().find("load"), std::string::npos);
    PeWorldDestroy(w);
    w = PeWorldCreate();
    EXPECT_FALSE(PeIsActive(w));
    PeWorldDestroy(w);
}

TEST_F(PeApiTest, AMeshTheLibraryRefusesOrThatIsTooLargeMakesTheChunkCorrupt) {
    Lines lines;
    EXPECT_EQ(Import("area 0 0 10 10\nrefuse\n"), nullptr);
    EXPECT_EQ(lines.Count("refused by the path library"), 1);
    EXPECT_EQ(d.Count("release"), 1);  // the world went with its library objects

    // The binding never reads the payload; it refuses one too large before
    // the library sees it.
    const char byte = 0;
    d.reset();
    // One byte over the limit, the smallest size that must be refused. The buffer really holds a
    // single byte, so the size has to be judged before anything reads the data.
    EXPECT_EQ(PeWorldImport(kPeMeshPayloadLimit + 1, &byte), nullptr);
    EXPECT_EQ(lines.Count("refused: more than"), 1);
    EXPECT_EQ(d.Log().find("load"), std::string::npos);
}

TEST_F(PeApiTest, ErrorsTheLibraryReportsAreLoggedThroughTheHandler) {
    Lines lines;
    PeWorld* w = Import(kMesh + "complain Mesh the third ring is open\n");
    ASSERT_TRUE(w);
    // The first word after "complain" becomes the category in parentheses and the rest becomes the
    // message.
    EXPECT_EQ(lines.Count("Path error (Mesh): the third ring is open"), 1);
    PeWorldDestroy(w);

    // A handler the library frees itself is not freed again.
    w = Import(kMesh + "drophandler\n");
    ASSERT_TRUE(w);
    // The world must have dropped its pointer by now, before PeWorldDestroy runs, or the handler
    // would be freed twice.
    EXPECT_EQ(w->handler, nullptr);
    PeWorldDestroy(w);
}

TEST_F(PeApiTest, AltitudeIsTheNegatedHeightOnTheMeshAndZeroOffIt) {
    PeWorld* w = Import(kMesh);
    ASSERT_TRUE(w);
    // Coordinates are rounded before the mesh is asked, and that decides the border: 1000.4
    // becomes 1000 and is still on the area, while 1000.6 becomes 1001 and is off it. NAN has no
    // integer to round to, so the library is not called at all.
    struct Case {
        float x, y;
        bool on;
        const char* asked;  // the position query the stand-in saw, or none
    } cases[] = {
        {10.6f, -3.4f, true, "position 11 -3 50000"},
        {2.5f, -2.5f, true, "position 2 -2 50000"},  // ties to even
        {1000.4f, 0, true, "position 1000 0 50000"},
        {1000.6f, 0, false, "position 1001 0 50000"},
        {3e9f, -3e9f, false, "position 2097151 -2097151 50000"},  // clamped, no assertion
        {NAN, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Empties the log after the import, so it holds this query's calls alone.
        d.reset();
        float altitude = 7;
        EXPECT_EQ(PeQueryAltitude(w, c.x, c.y, &altitude), c.on);
        EXPECT_EQ(altitude, c.on ? -25.0f : 0.0f);
        if (c.asked) EXPECT_EQ(d.Count(c.asked), 1) << d.Log();
        else EXPECT_EQ(d.Log(), "");
        // Each point on the mesh logs exactly one of these three lines, so the sum is 1 there. Off
        // the mesh no height may be requested, since the position query found nothing.
        EXPECT_EQ(d.Count("height 11 -3 0") + d.Count("height 2 -2 0") + d.Count("height 1000 0 0"), c.on ? 1 : 0);
    }
    PeWorldDestroy(w);
}

// Also checks that plane and trapezoid are 0 in each point, as this binding has neither. The
// coordinates are whole numbers, so the pairs can be compared exactly.
std::vector<std::pair<float, float>> Points(const PathPoint* out, uint32_t count) {
    std::vector<std::pair<float, float>> v;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(out[i].plane, 0u);
        EXPECT_EQ(out[i].trapezoid, 0u);
        v.push_back({out[i].x, out[i].y});
    }
    return v;
}

TEST_F(PeApiTest, RoutesComeFromTheLibrarysShortestPathSmoothedWhenAsked) {
    using P = std::vector<std::pair<float, float>>;
    // The start (0.3, -0.2) rounds to (0, 0) and is itself the first point of a route, so it uses
    // up budget: with n = 2 only the start and the first via point remain. Smoothing yields a
    // second path object, hence 2 deletes; when it fails, the found path is used and 1 is deleted.
    struct Case {
        const char* what;
        std::string extra;  // mesh statements
        PathPoint goal;
        bool smooth;
        uint32_t n;
        P points;
        int deletes;  // path objects the binding deletes
    } cases[] = {
        {"as found", "via 100 200\n", {300.2f, 0, 0, 0}, false, 8, {{0, 0}, {100, 200}, {300, 0}}, 1},
        {"smoothed", "via 100 200\n", {300.2f, 0, 0, 0}, true, 8, {{0, 0}, {300, 0}}, 2},
        {"smoothing fails: as found", "via 100 200\nnosmooth\n", {300, 0, 0, 0}, true, 8,
         {{0, 0}, {100, 200}, {300, 0}}, 1},
        {"cut to the budget", "via 100 200\nvia 150 250\n", {300, 0, 0, 0}, false, 2, {{0, 0}, {100, 200}}, 1},
        {"no route", "nopath\n", {300, 0, 0, 0}, false, 8, {}, 0},
        {"goal off the mesh", "", {3000, 0, 0, 0}, false, 8, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeWorld* w = Import(kMesh + c.extra);
        ASSERT_TRUE(w);
        // Comes after the import so that the counts below cover only this search.
        d.reset();
        PathPoint out[8];
        uint32_t count = 99;
        PeFindPath(w, {0.3f, -0.2f, 0, 0}, c.goal, c.smooth, 5000, c.n, &count, out);
        EXPECT_EQ(Points(out, count), c.points);
        EXPECT_EQ(d.Count("path delete 1"), c.deletes);
        // Expected whenever smoothing was requested, also in the case where the library then fails
        // to do it.
        EXPECT_EQ(d.Count("smoothed 0 0 20 0.30 0.40"), c.smooth ? 1 : 0);
        // A goal that has no position on the mesh ends the search before a shortest path is
        // requested.
        if (c.goal.x > 1000) {
            EXPECT_EQ(d.Log().find("shortest"), std::string::npos);
        }
        PeWorldDestroy(w);
    }
}

TEST_F(PeApiTest, StraightMovesStopAtTheFirstWallOrSlideAlongIt) {
    using P = std::vector<std::pair<float, float>>;
    // The slide is the whole motion projected onto the wall, added to the contact. For the wall at
    // x = 100, the motion (200, 100) touches at (100, 50); its part along the wall is (0, 100), so
    // the slide ends at (100, 150).
    struct Case {
        const char* what;
        std::string mesh;
        PathPoint start;
        // Holds direction and length together: the move aims at start plus motion, with no
        // separate distance.
        float motion[2];
        bool stopAtWall;
        uint32_t n;
        P points;
    } cases[] = {
        {"no wall: the rounded end", kMesh, {0, 0, 0, 0}, {-50.4f, 20.6f}, false, 4, {{-50, 21}}},
        {"a wall at an angle: contact, then along the wall", kMesh + "wall 100 -500 100 500\n", {0, 0, 0, 0},
         {200, 100}, false, 4, {{100, 50}, {100, 150}}},
        {"the same, stopping at the wall", kMesh + "wall 100 -500 100 500\n", {0, 0, 0, 0}, {200, 100}, true, 4,
         {{100, 50}}},
        {"the same with room for one point", kMesh + "wall 100 -500 100 500\n", {0, 0, 0, 0}, {200, 100}, false, 1,
         {{100, 50}}},
        // The contact (-100.12, 2.34) truncates to (-100, 2), on the wall's
        // far side: nudged one unit back; the slide's end stays this side.
        {"a contact rounded past the wall is nudged back", kMesh + "wall -50 -1000 -150 1000\n", {-300, 7, 0, 0},
         {300, -7}, false, 4, {{-101, 2}, {-100, -20}}},
        {"a contact off the mesh ends the move", "area -1000 -1000 99 1000\nwall 100 -500 100 500\n", {0, 0, 0, 0},
         {200, 100}, false, 4, {{100, 50}}},
        {"a wall without length: the contact is the start, no slide", kMesh + "hitall 100 50 100 50\n", {0, 0, 0, 0},
         {200, 100}, false, 4, {{0, 0}}},
        {"start off the mesh", kMesh, {5000, 0, 0, 0}, {10, 0}, false, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeWorld* w = Import(c.mesh);
        ASSERT_TRUE(w);
        d.reset();
        PathPoint out[4];
        uint32_t count = 99;
        PeWalkDirection(w, c.start, c.motion, c.stopAtWall, c.n, &count, out);
        // An exact comparison, so it also fixes the rounding: the free move to (-50.4, 20.6) must
        // end at (-50, 21).
        EXPECT_EQ(Points(out, count), c.points) << d.Log();
        EXPECT_EQ(d.Log().find("context"), std::string::npos);
        PeWorldDestroy(w);
    }
    // Each collision query starts with cell -1 and its object is deleted.
    PeWorld* w = Import(kMesh + "wall 100 -500 100 500\n");
    d.reset();
    PathPoint out[4];
    uint32_t count = 0;
    const float motion[2] = {200, 100};
    PeWalkDirection(w, {0, 0, 0, 0}, motion, false, 4, &count, out);
    EXPECT_EQ(d.Count("collide 0 0 -> 200 100 cell -1"), 1);
    // The slide is a second query that begins at the contact, so a further wall along the way
    // would be noticed too.
    EXPECT_EQ(d.Count("collide 100 50 -> 100 150 cell -1"), 1);
    // One delete for two queries: the first met the wall, while the slide reached its full end at
    // (100, 150).
    EXPECT_EQ(d.Count("collision delete 1"), 1);
    PeWorldDestroy(w);
}

}  // namespace
