// Projectiles: their arcs against the Python model's fixture
// (Tools/Refs/Engine/AgentView/projectile-arc-model), flights over open ground followed at 1 ms
// steps, the refused launches, the streak and the impact sound.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Checks projectile arcs and live flights against stored numbers. Each test runs on a fixture that
// writes a small text model into a fresh archive, makes that archive the default and hooks the
// error log and the sound player. The callbacks append to two globals, which SetUp clears for each
// test. The arc tests call the arc functions directly, while the others launch through the fixture
// and then step time by hand with AvProjectileUpdate. Projectiles stay active between steps, so a
// test that counts them depends on what it launched earlier.
std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}
std::vector<std::u16string> g_sounds;
void Heard(const char16_t* file, uint32_t, const Vec3&) { g_sounds.emplace_back(file); }

// The buffer is read back as a zero-terminated string, so a file name takes at most three units
// plus the terminator.
std::u16string Name(uint32_t id) {
    char16_t n[4];
    FileNameFromId(id, n);
    return n;
}

class ProjectileTest : public ::testing::Test {
protected:
    TestScratch scratch{"projectile"};
    HArchive    archive = nullptr;
    static constexpr uint32_t kModel = 7001, kImpact = 7002;
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        // The FileOpen calls name no archive, so the default must be set before the model is
        // written or launched.
        FileSetDefaultArchive(archive);
        // The flying model: its flight sequence, its impact sound and the
        // two points a streak is spanned between.
        const std::string model = "seq 0 0xF60D3909 1.0\nsound 0x300F0AA8 7002\n"
                                  "link 0x5D820664 0 0 -2\nlink 0x5D820664 0 0 2\n";
        HFile f = FileOpen(Name(kModel).c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, model.data(), uint32_t(model.size()));
        HandleClose(f);
        // Cleared only after the model is written, and before the hooks go in, so a test starts
        // counting from zero.
        g_errors.clear();
        g_sounds.clear();
        LogAddSink(Sink);
        AvSoundSetObserver(Heard);
    }
    // Also runs when an ASSERT in SetUp has failed, hence the null check on the archive. The hooks
    // come off first, so nothing logged or played during shutdown is recorded, and the archive
    // closes last, once streaks and projectiles are gone.
    void TearDown() override {
        AvSoundSetObserver(nullptr);
        LogRemoveSink(Sink);
        AvStreakShutdown();
        AvProjectileShutdown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    AvProjectile* Launch(const Vec3& s, const Vec3& e, float T, uint32_t flags = 0) {
        return AvProjectileLaunch(Name(kModel).c_str(), s, e, T, flags);
    }
};

// One line of the fixture: a launch, the ground profile under it and the model's answer. The curve
// a is the factor of t squared in the height, 720 when no ground bends the arc. Samples pair a
// millisecond with a position.
struct ArcCase {
    Vec3 start, end;
    float T;
    std::vector<Vec3> profile;
    int valid;
    double a, vz, vx, vy;
    std::vector<std::pair<int, Vec3>> samples;
};

// A file that can't be opened gives an empty list rather than a failure, so callers must check how
// many cases they got.
std::vector<ArcCase> ReadArcs() {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/AgentView/projectile-arcs.txt");
    std::vector<ArcCase> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Bars only separate the groups for a human reader; as blanks they let one stream read the
        // whole line.
        for (char& c : line)
            if (c == '|') c = ' ';
        std::istringstream s(line);
        ArcCase c;
        size_t n;
        s >> c.start.x >> c.start.y >> c.start.z >> c.end.x >> c.end.y >> c.end.z >> c.T >> n;
        c.profile.resize(n);
        for (Vec3& p : c.profile) s >> p.x >> p.y >> p.z;
        s >> c.valid >> c.a >> c.vz >> c.vx >> c.vy;
        int ms;
        Vec3 p;
        while (s >> ms >> p.x >> p.y >> p.z) c.samples.push_back({ms, p});
        out.push_back(c);
    }
    return out;
}

TEST_F(ProjectileTest, ArcsFollowThePythonModelOverFlatGroundAndHills) {
    const std::vector<ArcCase> cases = ReadArcs();
    // Without this count a missing fixture file would run no cases and pass.
    ASSERT_EQ(cases.size(), 160u);
    uint32_t bent = 0, refused = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const ArcCase& c = cases[k];
        AvProjectileArc arc{};
        const bool valid = AvProjectileArcFromProfile(c.start, c.end, c.T, c.profile.data(),
                                                      uint32_t(c.profile.size()), &arc);
        EXPECT_EQ(valid, c.valid != 0) << "case " << k;
        // Relative tolerance with a fixed floor: for a curve of 720 it is 0.072 + 0.01 = 0.082.
        // Refused cases are compared too, so the arc must be filled in even when the function
        // returns false.
        const double scale = 1e-4 * std::max(1.0, std::fabs(c.a));
        EXPECT_NEAR(arc.curve, c.a, scale + 0.01) << "case " << k;
        EXPECT_NEAR(arc.velocity.z, c.vz, 1e-4 * std::max(1.0, std::fabs(c.vz)) + 0.01) << "case " << k;
        EXPECT_NEAR(arc.velocity.x, c.vx, 1e-4 * std::max(1.0, std::fabs(c.vx)) + 0.01) << "case " << k;
        EXPECT_NEAR(arc.velocity.y, c.vy, 1e-4 * std::max(1.0, std::fabs(c.vy)) + 0.01) << "case " << k;
        bent += c.a != 720.0;
        refused += !c.valid;
    }
    // Guards the fixture itself: it must hold enough bent arcs and at least one refused one for
    // the comparisons to cover those paths.
    EXPECT_GT(bent, 40u);
    EXPECT_GT(refused, 0u);
}

TEST_F(ProjectileTest, FlightsOverOpenGroundPassThroughTheModelsPositionsAtEachMillisecond) {
    uint32_t flown = 0;
    for (const ArcCase& c : ReadArcs()) {
        // The fixture installs no map, so hilly profiles would have no ground to match; only valid
        // cases with a two-point profile are flown.
        if (c.profile.size() != 2 || !c.valid) continue;
        AvProjectile* p = Launch(c.start, c.end, c.T);
        ASSERT_NE(p, nullptr);
        // An own reference keeps the model readable should the projectile end during an update;
        // ModelClose below gives it back.
        HModel m = ModelAddRef(AvProjectileModel(p));
        size_t next = 0;
        const int steps = int(std::floor(double(c.T) * 1000.0 + 1e-6));
        for (int ms = 1; ms <= steps && next < c.samples.size(); ++ms) {
            AvProjectileUpdate(nullptr, 0.001f);
            // Samples are consumed in a single pass, so their milliseconds must ascend; one out of
            // order would block all later ones.
            if (c.samples[next].first != ms) continue;
            // A step that lands exactly on the flight time may pass it by a
            // rounding of the summed steps: the flight is then over.
            if (double(ms) > double(c.T) * 1000.0 - 0.01) break;
            Vec3 at, forward, up;
            ModelGetPlacement(m, &at, &forward, &up);
            const Vec3& want = c.samples[next].second;
            EXPECT_NEAR(at.x, want.x, 0.05) << ms;
            EXPECT_NEAR(at.y, want.y, 0.05) << ms;
            EXPECT_NEAR(at.z, want.z, 0.05) << ms;
            // Forward along the flight, up perpendicular to it.
            EXPECT_NEAR(forward.x * up.x + forward.y * up.y + forward.z * up.z, 0.0, 1e-4);
            ++next;
        }
        // Up to two samples may go unread, which leaves room for one at the very end of the
        // flight, where the loop breaks off.
        EXPECT_GE(next + 2, c.samples.size());
        ModelClose(m);
        // Empties the list so that the next case's updates move one projectile only.
        AvProjectileShutdown();
        ++flown;
    }
    EXPECT_GT(flown, 60u);
}

TEST_F(ProjectileTest, InvalidLaunchesMakeNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    // The first four rows bracket the accepted distance: 12 and 5000 units fly, 11 and 5001 do
    // not. Only a NaN logs an error; the other refusals, infinity included, are silent.
    struct Case {
        const char* what;
        Vec3 start, end;
        float T;
        bool made;
        size_t logged;
    } cases[] = {
        {"12 units", {0, 0, -10}, {12, 0, -10}, 0.5f, true, 0},
        {"11 units", {0, 0, -10}, {11, 0, -10}, 0.5f, false, 0},
        {"5000 units", {0, 0, -10}, {5000, 0, -10}, 1.0f, true, 0},
        {"5001 units", {0, 0, -10}, {5001, 0, -10}, 1.0f, false, 0},
        {"no time", {0, 0, -10}, {500, 0, -10}, 0.0f, false, 0},
        {"no position", {inf, 0, 0}, {500, 0, -10}, 0.5f, false, 0},
        {"not a number", {0, nan, -10}, {500, 0, -10}, 0.5f, false, 1},
        {"not a number at the end", {0, 0, -10}, {500, 0, nan}, 0.5f, false, 1},
    };
    for (const Case& c : cases) {
        g_errors.clear();
        AvProjectile* p = Launch(c.start, c.end, c.T);
        EXPECT_EQ(p != nullptr, c.made) << c.what;
        EXPECT_EQ(g_errors.size(), c.logged) << c.what;
    }
    // Nothing is updated or shut down in the loop, so the 12 and 5000 unit launches are both still
    // active.
    EXPECT_EQ(AvProjectileActiveCount(), 2u);
    // A model file that is not there yet.
    EXPECT_EQ(AvProjectileLaunch(Name(7999).c_str(), {0, 0, -10}, {500, 0, -10}, 0.5f, 0), nullptr);
    EXPECT_EQ(AvProjectileActiveCount(), 2u);
}

TEST_F(ProjectileTest, TheImpactSoundPlaysUnlessTheFrameStallsASecondPastTheEnd) {
    // The two updates add up to 0.6 s plus the overshoot, so each flight ends that far past its
    // time. An overshoot of 1.5 totals 2.1 s and is silent, 0.5 totals 1.1 s and still sounds;
    // 0.001 keeps float rounding from leaving the flight unfinished.
    struct Case {
        float overshoot;
        size_t sounds;
    } cases[] = {{0.5f, 1}, {1.5f, 0}, {0.001f, 1}};
    for (const Case& c : cases) {
        g_sounds.clear();
        ASSERT_NE(Launch({0, 0, -10}, {400, 0, -10}, 0.6f), nullptr);
        AvProjectileUpdate(nullptr, 0.3f);
        EXPECT_TRUE(g_sounds.empty());
        AvProjectileUpdate(nullptr, 0.3f + c.overshoot);
        EXPECT_EQ(AvProjectileActiveCount(), 0u);
        // Must be an ASSERT, because the first entry is indexed next.
        ASSERT_EQ(g_sounds.size(), c.sounds) << c.overshoot;
        if (c.sounds) {
            EXPECT_EQ(g_sounds[0], Name(kImpact));
        }
    }
}

TEST_F(ProjectileTest, AStreakStartsOnTheFirstFrameForTheRestOfTheFlight) {
    AvProjectile* p = Launch({0, 0, -10}, {400, 0, -10}, 0.75f);
    ASSERT_NE(p, nullptr);
    AvProjectileSetStreak(p, 12);  // refused
    EXPECT_EQ(g_errors.size(), 1u);
    AvProjectileSetStreak(p, 3);
    // The first frame leaves 0.75 - 0.25 = 0.5 s for the streak. The second must neither add
    // another nor restart it: with only 0.25 s to grow in, it would reach 128 segments instead of
    // 64.
    AvProjectileUpdate(nullptr, 0.25f);
    AvProjectileUpdate(nullptr, 0.25f);
    // One streak, owned by the list, growing for the 0.5 s left: 128
    // segments in 0.5 s are 64 after a quarter of a second.
    ASSERT_EQ(AvStreakActiveCount(), 1u);
    AvStreakDraw(nullptr, 0.25f);
    AvStreakInfo info{};
    ASSERT_TRUE(AvStreakGetListed(0, &info));
    EXPECT_EQ(info.segments, 64u);
}

TEST_F(ProjectileTest, ATargetBelowTheGroundEndsTheFlightOnTheGroundAndTheApexIsWhereTheModelSaysIt) {
    AvProjectileArc arc{};
    const Vec3 start{0, 0, -40}, end{300, 0, 60};  // 60 below flat ground at 0
    // The launch is accepted although its target is underground; the arc is solved to meet z = 0
    // at 0.8 s, not z = 60.
    ASSERT_TRUE(AvProjectileComputeArc(start, end, 0.8f, &arc));
    EXPECT_NEAR(AvProjectileArcPosition(start, arc, 0.8f).z, 0.0f, 1e-3);
    // Over flat ground the highest point (smallest z) is at -vz / (2 x 720).
    const float apex = -arc.velocity.z / (2 * 720.0f);
    ASSERT_GT(apex, 0.0f);
    ASSERT_LT(apex, 0.8f);
    const float top = AvProjectileArcPosition(start, arc, apex).z;
    // A step of 0.01 s off the apex changes z by 720 x 0.0001 = 0.072, well clear of float
    // rounding.
    for (float t : {apex - 0.01f, apex + 0.01f}) EXPECT_GT(AvProjectileArcPosition(start, arc, t).z, top);
}

}  // namespace
