// The fireworks show: its launch timers and launcher limit, the rockets'
// bursts, the one particle that drives the flash light, the particles'
// fade, the billboards the dynasets get, and its sound.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Env/EnvFireworks.h"
#include "Engine/Env/EnvSound.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Env/EnvApi.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

struct SoundCall {
    std::string    name;
    std::u16string file;
    uint32_t       flags;
};
std::vector<SoundCall> gSounds;
HandleRecord* const kSound = reinterpret_cast<HandleRecord*>(0x5eed);

class EnvFireworksTest : public ::testing::Test {
protected:
    EnvFireworksTest() {
        gSounds.clear();
        EnvSound().play = [](const char16_t* f, uint32_t flags) {
            gSounds.push_back({"play", f, flags});
            return kSound;
        };
        EnvSound().stop = [](HandleRecord* s, uint32_t fadeMs) {
            gSounds.push_back({"stop", s == kSound ? u"ours" : u"", fadeMs});
        };
        EnvSound().close = [](HandleRecord* s) { gSounds.push_back({"close", s == kSound ? u"ours" : u"", 0}); };
        EnvFireworksSeed(12345);
        const char16_t* const tex[4] = {u"spark.dds", u"star.dds", u"trail.dds", u"flash.dds"};
        fw = EnvFireworksCreate(tex, u"fireworks.wav", 1);
    }
    ~EnvFireworksTest() override {
        if (fw) EnvFireworksDestroy(fw);
        EXPECT_EQ(EnvLauncherCount(), 0u);
        EnvSoundRestoreDefaults();
    }
    uint32_t Listed() const {
        uint32_t n = 0;
        for (EnvLauncher* l = fw->launchers; l; l = l->next) ++n;
        return n;
    }
    GrLight* Flash() const { return GrLightFromHandle(fw->flashLight); }
    grtest::TestDevice device;
    EnvFireworks* fw = nullptr;
};

}  // namespace

TEST_F(EnvFireworksTest, TheShowStartsItsSoundAndAllThreeTimersFireAtOnce) {
    ASSERT_EQ(gSounds.size(), 1u);
    EXPECT_EQ(gSounds[0].file, u"fireworks.wav");
    EXPECT_EQ(gSounds[0].flags, 1u);  // sound type 1
    EnvFireworksUpdate(fw, 0.01f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    // The flash launcher left one flash particle and went; the two rockets fly.
    EXPECT_EQ(Listed(), 2u);
    EXPECT_EQ(EnvLauncherCount(), 2u);
    ASSERT_EQ(fw->particles[0].count, 1u);
    EXPECT_EQ(fw->particles[0][0].flash, 1);
    EXPECT_TRUE(fw->flashActive);
    const float r = std::hypot(fw->particles[0][0].position.x, fw->particles[0][0].position.y);
    const float z = fw->particles[0][0].position.z;
    // A sky point: 14036 out, on the half of angles -pi to 0, at an elevation of pi/16 to 2 pi/5.
    EXPECT_NEAR(r, kEnvFireworksSkyRadius, 0.5f);
    EXPECT_LE(fw->particles[0][0].position.y, 0.0f);
    EXPECT_LE(z, -std::sin(3.14159265f / 16) * kEnvFireworksSkyRadius + 0.5f);
    EXPECT_GE(z, -std::sin(2 * 3.14159265f / 5) * kEnvFireworksSkyRadius - 0.5f);
    for (float t : fw->timers) EXPECT_GT(t, 0.0f);
    EnvFireworksDestroy(fw);
    fw = nullptr;
    // The show's sound is stopped, then its handle closed.
    ASSERT_EQ(gSounds.size(), 3u);
    EXPECT_EQ(gSounds[1].name, "stop");
    EXPECT_EQ(gSounds[1].file, u"ours");
    EXPECT_EQ(gSounds[2].name, "close");
    EXPECT_EQ(gSounds[2].file, u"ours");
}

TEST_F(EnvFireworksTest, TheTwentiethLiveLauncherIsDropped) {
    for (int i = 0; i < 19; ++i) EnvFireworksAddLauncher(fw, EnvFireworksNewLauncher(fw, 2));
    EXPECT_EQ(Listed(), 19u);
    EnvFireworksAddLauncher(fw, EnvFireworksNewLauncher(fw, 1));
    EXPECT_EQ(Listed(), 19u);
    EXPECT_EQ(EnvLauncherCount(), 19u);
}

TEST_F(EnvFireworksTest, ASphereRocketBurstsWhenItsFlightEndsAndGoes) {
    // Exactly one second of flight in two steps bursts too.
    for (const float steps : {2.0f, 3.0f}) {
        SCOPED_TRACE(steps);
        for (auto& a : fw->particles) ArrayTruncate(&a, 0);
        fw->flashActive = false;
        EnvFireworksAddLauncher(fw, EnvFireworksNewLauncher(fw, 2));
        EnvLauncher* rocket = fw->launchers;
        const float dt = 1.0f / steps;
        for (int i = 0; i + 1 < int(steps); ++i) {
            EXPECT_TRUE(rocket->Update(dt));
            EXPECT_EQ(fw->particles[1].count, 0u);
        }
        fw->launchers = rocket->next;
        EXPECT_FALSE(rocket->Update(dt + (steps == 3 ? 0.01f : 0.0f)));
        delete rocket;
        ASSERT_EQ(fw->particles[1].count, 100u);
        // Sparks at 2000 units a second, all of one palette colour; the last drives the flash.
        const EnvParticle& spark = fw->particles[1][0];
        EXPECT_NEAR(std::sqrt(spark.velocity.x * spark.velocity.x + spark.velocity.y * spark.velocity.y +
                              spark.velocity.z * spark.velocity.z), 2000, 10);
        const EnvParticle& last = fw->particles[1][99];
        EXPECT_EQ(last.velocity.x + last.velocity.y + last.velocity.z, 0.0f);
        EXPECT_EQ(last.sizeEnd, 0.0f);
        EXPECT_EQ(last.flash, 1);
        EXPECT_EQ(spark.colour, last.colour);
        // A trail particle every fortieth of the flight.
        EXPECT_GE(fw->particles[2].count, 1u);
    }
}

TEST_F(EnvFireworksTest, OneParticleAtATimeDrivesTheFlashLight) {
    EnvParticle p{};
    p.lifetime = 0.5f, p.sizeStart = 100, p.sizeEnd = 100, p.colour = 0xFF2040C0u, p.hold = 1;
    p.position = Vec3{0, 0, -1000};
    EnvFireworksAddParticle(fw, 0, p, true);
    p.lifetime = 5;
    EnvFireworksAddParticle(fw, 3, p, true);
    EXPECT_EQ(fw->particles[0][0].flash, 1);
    EXPECT_EQ(fw->particles[3][0].flash, 0);
    fw->timers[0] = fw->timers[1] = fw->timers[2] = 100;  // no launches
    EnvFireworksUpdate(fw, 0.1f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    // Lit by the particle's colour (red, green, blue) at twice its fade.
    EXPECT_NEAR(Flash()->diffuse[0], 0xC0 / 255.0f * 2, 1e-3f);
    EXPECT_NEAR(Flash()->diffuse[2], 0x20 / 255.0f * 2, 1e-3f);
    EnvFireworksUpdate(fw, 0.5f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    EXPECT_FALSE(fw->flashActive);
    EXPECT_EQ(Flash()->diffuse[0] + Flash()->diffuse[1] + Flash()->diffuse[2], 0.0f);
    EXPECT_EQ(fw->particles[0].count, 0u);
    EXPECT_EQ(fw->particles[3].count, 1u);
}

TEST_F(EnvFireworksTest, AParticleFadesInHoldsAndFadesOut) {
    const struct {
        float f, fade;
    } cases[] = {{0, 0}, {0.05f, 0.5f}, {0.1f, 1}, {0.25f, 1}, {0.399f, 1}, {0.7f, 0.5f}, {1, 0}};
    for (const auto& c : cases) EXPECT_NEAR(EnvFireworksFade(c.f, 0.1f, 0.3f), c.fade, 1e-5f) << c.f;
    EXPECT_EQ(EnvFireworksFade(0, 0, 0.5f), 1.0f);  // no fade-in: opaque from the start
}

TEST_F(EnvFireworksTest, TheBillboardsFaceTheViewWithTheFadedAlpha) {
    fw->timers[0] = fw->timers[1] = fw->timers[2] = 100;
    EnvParticle p{};
    p.position = Vec3{100, 200, -300};
    p.lifetime = 1, p.sizeStart = 10, p.sizeEnd = 30, p.colour = 0x80FFFFFFu, p.fadeIn = 0.1f, p.hold = 0.3f;
    p.age = 0.6f;  // after the step 0.7: half-way down the fade, size 24
    EnvFireworksAddParticle(fw, 2, p, false);
    EnvFireworksUpdate(fw, 0.1f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    CIGrDynaset* d = GrDynasetFromHandle(fw->dynasets[2]);
    ASSERT_EQ(d->vertexCount, 4u);
    ASSERT_EQ(d->indices.count, 6u);
    const auto* v = reinterpret_cast<const EnvSkyVertex*>(d->vertices.data);
    // Looking along +y: right is +x and up is -z, both halved; the size 24 gives 12.
    const float want[4][3] = {{88, 200, -288}, {112, 200, -288}, {112, 200, -312}, {88, 200, -312}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x, want[i][0], 0.05f) << i;
        EXPECT_NEAR(v[i].y, want[i][1], 0.05f) << i;
        EXPECT_NEAR(v[i].z, want[i][2], 0.05f) << i;
        EXPECT_EQ(v[i].colour >> 24, uint32_t(std::floor(128 * std::floor(0.5f * 255) / 255))) << i;
    }
    const uint16_t idx[6] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->indices[i], idx[i]);
}

TEST_F(EnvFireworksTest, ASeedRepeatsTheShow) {
    auto run = [&] {
        EnvFireworksDestroy(fw);
        EnvFireworksSeed(777);
        const char16_t* const tex[4] = {u"a", u"b", u"c", u"d"};
        fw = EnvFireworksCreate(tex, nullptr, 0);
        std::vector<float> xs;
        for (int i = 0; i < 120; ++i) EnvFireworksUpdate(fw, 1 / 30.0f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
        for (auto& a : fw->particles)
            for (uint32_t i = 0; i < a.count; ++i) xs.push_back(a[i].position.x);
        return xs;
    };
    const std::vector<float> first = run();
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(run(), first);
}
