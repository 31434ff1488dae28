// The fireworks show: launch timers, launchers, particle motion and expiry,
// the flash light and the billboards of the four particle arrays.
#include "Engine/Env/EnvFireworks.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Rand.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvSound.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr float    kPi = 3.14159265358979f;
// The dynasets are created with this format and filled with EnvSkyVertex records, so the constant
// and that struct have to change together.
constexpr uint32_t kFvf = 0x109;
constexpr float    kFlightTime = 1.0f;
// With a flight of 1 second, 40 puffs make a trail interval of 0.025 seconds.
constexpr uint32_t kTrailPerFlight = 40;
constexpr float    kFlashIntensity = 2.0f;
constexpr uint32_t kMaterialFlags = 448;

// The two ends of a launch interval in seconds: a is taken at a draw of 0 and b is approached as
// the draw nears 1.
struct LaunchRow {
    float a, b;
};
// The row number doubles as the launcher kind given to EnvFireworksNewLauncher, so the rows must
// keep the order of its cases.
constexpr LaunchRow kLaunch[3] = {{5.0f, 1.0f}, {3.0f, 0.25f}, {3.0f, 0.5f}};

constexpr uint32_t kPaletteA[6] = {0xFF21875Au, 0xFF07FFE6u, 0xFF4CC83Fu, 0xFF298906u, 0xFF2CB983u, 0xFFA36990u};
constexpr uint32_t kPaletteB[6] = {0xFF10F7FFu, 0xFF0096E9u, 0xFF00D3FFu, 0xFFEE4500u, 0xFFC82900u, 0xFFF79E00u};

// Counts the launchers of every show in the process, not of one show, so the live limit is shared
// between shows.
uint32_t gLive = 0;
// One generator serves all draws. Adding, removing or reordering a draw changes everything that
// follows it in a seeded show.
RandLcg  gRand = {LcgDefaultSeed, LcgDefaultSeed};

// The C runtime's range 0 to 32767, and floats in [0, 1).
uint32_t Rand15() { return RandLcgNext(&gRand) & 0x7FFF; }
float    RandUnit() { return RandLcgNextFloat(&gRand); }
float    RandIn(float lo, float hi) { return lo + RandUnit() * (hi - lo); }

// Picks a point on a half circle of the sky radius where y is zero or negative, then lifts it by
// the sine of an elevation between 11.25 and 72 degrees. Up is negative z: the heights run from
// about 2738 to 13349 units. The horizontal distance does not shrink with the elevation, so the
// points lie on an upright cylinder.
Vec3 SkyPoint() {
    const float a = RandIn(-kPi, 0), e = RandIn(kPi / 16, 2 * kPi / 5);
    return Vec3{std::cos(a) * kEnvFireworksSkyRadius, std::sin(a) * kEnvFireworksSkyRadius,
                -std::sin(e) * kEnvFireworksSkyRadius};
}

// The result is not of unit length: each component is drawn from -1 to 1, and callers normalise
// it. A vector shorter than 0.1 is replaced by straight up, which keeps the inverse square root in
// the callers away from zero.
Vec3 RandomDirection() {
    Vec3 d;
    d.z = float(Rand15()) / 32767.0f * 2 - 1;
    d.y = float(Rand15()) / 32767.0f * 2 - 1;
    d.x = float(Rand15()) / 32767.0f * 2 - 1;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f) d = Vec3{0, 0, -1};
    return d;
}

Vec3 Scaled(const Vec3& v, float k) { return Vec3{v.x * k, v.y * k, v.z * k}; }
Vec3 Plus(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 FastUnit(const Vec3& v) { return Scaled(v, MathFastInvSqrtOf(Dot(v, v))); }
Vec3 Unit(const Vec3& v) {
    Vec3 out;
    Vec3Normalize(&out, v);
    return out;
}

// Velocity, acceleration, age and the flash mark start at zero. A launcher sets the velocity
// afterwards when the particle has to move.
EnvParticle Particle(const Vec3& at, float lifetime, float size0, float size1, uint32_t colour, float fadeIn,
                     float hold) {
    EnvParticle p{};
    p.position = at;
    p.lifetime = lifetime;
    p.sizeStart = size0, p.sizeEnd = size1;
    p.colour = colour;
    p.fadeIn = fadeIn, p.hold = hold;
    return p;
}

// Scheme 1 selects the first palette and every other value the second. The entry is drawn once per
// burst, so all coloured sparks of a burst share it.
uint32_t PaletteEntry(const EnvFireworks* fw) {
    const uint32_t i = Rand15() % 6;
    return fw->scheme == 1 ? kPaletteA[i] : kPaletteB[i];
}

class FlashLauncher final : public EnvLauncher {
public:
    explicit FlashLauncher(EnvFireworks* fw) : fw_(fw) {}
    // Adds one flash to array 0 and answers false at once, so the launcher is deleted in the
    // update that first runs it.
    bool Update(float) override {
        EnvFireworksAddParticle(fw_, 0, Particle(SkyPoint(), 0.6f, 250, 5000, 0xFFFFFFFFu, 0.1f, 0), true);
        return false;
    }

private:
    EnvFireworks* fw_;
};

// Flies straight up from z = 0 below the burst point, leaving trail puffs in array 2. The derived
// class supplies the burst, which runs once because the same update answers false.
class Rocket : public EnvLauncher {
public:
    explicit Rocket(EnvFireworks* fw) : fw_(fw), burst_(SkyPoint()) { start_ = Vec3{burst_.x, burst_.y, 0}; }
    bool Update(float t) override {
        elapsed_ += t;
        // Capped at 1 so that a long frame cannot carry the rocket past its burst point.
        const float f = std::min(elapsed_ / kFlightTime, 1.0f);
        const Vec3 at{start_.x + (burst_.x - start_.x) * f, start_.y + (burst_.y - start_.y) * f,
                      start_.z + (burst_.z - start_.z) * f};
        trail_ += t;
        if (trail_ > kFlightTime / kTrailPerFlight) {
            // The remainder is dropped, so one update leaves at most one puff. With frames of 1/60
            // second the sum passes 0.025 at every second frame, giving a puff each 0.033 seconds.
            trail_ = 0;
            EnvFireworksAddParticle(fw_, 2, Particle(at, 2.0f, 100, 2000, 0x30FFFFFFu, 0.1f, 0.4f), false);
        }
        // Bursting at the full flight time too: the rocket is deleted in the frame
        // it reaches it, and would go without a burst.
        if (elapsed_ >= kFlightTime) Burst();
        return elapsed_ < kFlightTime;
    }

protected:
    virtual void Burst() = 0;
    EnvFireworks* fw_;
    Vec3  start_{}, burst_;
    float elapsed_ = 0, trail_ = 0;
};

class SphereRocket final : public Rocket {
public:
    using Rocket::Rocket;

private:
    void Burst() override {
        const uint32_t colour = PaletteEntry(fw_);
        for (uint32_t i = 0; i < 100; ++i) {
            // The hundredth particle has no size and no velocity. It stays unseen at the centre
            // and is the burst's candidate for the flash light, which therefore shines from the
            // burst point and not from a moving spark.
            const bool last = i == 99;
            EnvParticle p = Particle(burst_, 2.0f, last ? 0 : 100, last ? 0 : 1000, colour, 0.1f, 0.3f);
            p.velocity = last ? Vec3{0, 0, 0} : Scaled(FastUnit(RandomDirection()), 2000);
            EnvFireworksAddParticle(fw_, 1, p, last);
        }
    }
};

class RingRocket final : public Rocket {
public:
    using Rocket::Rocket;

private:
    void Burst() override {
        // One draw sets both the speed of the ring and the final size of its core: 0 gives 1200
        // and 4000, and values near 1 approach 2500 and 7500.
        const float r = RandUnit();
        const float speed = 1200 + (2500 - 1200) * r;
        const Vec3 axis = Unit(RandomDirection());
        EnvParticle core = Particle(burst_, 0.6f, 250, 0.8f * 5000 + (1.5f * 5000 - 0.8f * 5000) * r, 0xFFFFFFFFu,
                                    0, 0);
        core.fadeIn = RandIn(0.05f, 0.15f);
        // Fade-in and hold together stay below 0.75 of the lifetime, which leaves at least a
        // quarter of it for fading out.
        core.hold = RandIn(0, 0.6f);
        EnvFireworksAddParticle(fw_, 0, core, false);
        const uint32_t colour = PaletteEntry(fw_);
        for (uint32_t i = 0; i < 60; ++i) {
            const bool last = i == 59;
            EnvParticle p = Particle(burst_, 2.0f, last ? 0 : 100, last ? 0 : 500, colour, 0.1f, 0.3f);
            Vec3 d = Unit(RandomDirection());
            // A direction almost along the axis would leave a very short remainder after the
            // projection, so it is drawn again, once.
            if (Dot(d, axis) >= 0.95f) d = Unit(RandomDirection());
            const float along = Dot(d, axis);
            // Removing the part along the axis puts the direction in the plane across it. Scaled
            // to one common speed, the sparks then spread as a flat ring.
            d = Vec3{d.x - axis.x * along, d.y - axis.y * along, d.z - axis.z * along};
            // A direction along the axis leaves nothing to spread: the spark stays put.
            const float len2 = Dot(d, d);
            p.velocity = last || !(len2 > 0) ? Vec3{0, 0, 0} : Scaled(d, MathFastInvSqrtOf(len2) * speed);
            EnvFireworksAddParticle(fw_, 0, p, last);
        }
    }
};

void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

}  // namespace

// The count rises on construction, before the launcher is linked into a show, and
// EnvFireworksAddLauncher relies on that.
EnvLauncher::EnvLauncher() { ++gLive; }
EnvLauncher::~EnvLauncher() { --gLive; }
uint32_t EnvLauncherCount() { return gLive; }

void EnvFireworksSeed(uint32_t seed) { RandLcgSeed(&gRand, seed); }

float EnvFireworksFade(float f, float fadeIn, float hold) {
    if (fadeIn != 0 && f < fadeIn) return f / fadeIn;
    if (f < fadeIn + hold) return 1;
    const float rest = 1 - fadeIn - hold;
    return rest > 0 ? 1 - (f - fadeIn - hold) / rest : 0;
}

void EnvFireworksAddParticle(EnvFireworks* fw, uint32_t k, const EnvParticle& p, bool candidate) {
    ASSERT(k < 4);
    EnvParticle& added = *static_cast<EnvParticle*>(ArrayAppend(&fw->particles[k], 1));
    added = p;
    // The mark passed in by the caller is ignored. It is granted here alone, together with
    // flashActive, so that one particle at a time drives the light.
    added.flash = 0;
    if (candidate && !fw->flashActive) {
        fw->flashActive = true;
        added.flash = 1;
    }
}

// Takes ownership either way. The launcher may already be deleted on return, so the caller must
// not use it again.
void EnvFireworksAddLauncher(EnvFireworks* fw, EnvLauncher* launcher) {
    if (gLive < kEnvFireworksLiveLimit) {
        launcher->next = fw->launchers;
        fw->launchers = launcher;
    } else {
        delete launcher;
    }
}

EnvLauncher* EnvFireworksNewLauncher(EnvFireworks* fw, uint32_t kind) {
    switch (kind) {
    case 0: return new FlashLauncher(fw);
    case 1: return new RingRocket(fw);
    default: return new SphereRocket(fw);
    }
}

EnvFireworks* EnvFireworksCreate(const char16_t* const textures[4], const char16_t* sound, uint32_t scheme) {
    // The memory comes from MemAlloc and the object from placement new, hence the explicit
    // destructor call and MemFree in EnvFireworksDestroy.
    auto* fw = new (MemAlloc(sizeof(EnvFireworks), 0, "EnvFireworks", __LINE__)) EnvFireworks{};
    fw->scheme = scheme;
    static const int32_t  kOps[4] = {4, 4, 7, 4};
    static const uint32_t kSort[4] = {10, 10, 9, 10};
    Handle materials[4];
    for (uint32_t k = 0; k < 4; ++k) {
        fw->dynasets[k] = GrDynasetCreate(kFvf, 0);
        Handle texture = textures && textures[k] ? GrTextureCreateFromFile(textures[k], 0) : nullptr;
        const uint32_t arg = 0x1E2;
        materials[k] = GrMaterialCreate(1, &texture, &kOps[k], &arg, nullptr, nullptr, kMaterialFlags, kSort[k]);
        if (texture) HandleClose(texture);
    }
    // The show keeps its dynaset handles because each update refills them, while its references to
    // the materials are given up once the model is built.
    fw->model = GrModelCreate(4, fw->dynasets, materials, nullptr, nullptr);
    for (Handle m : materials) HandleClose(m);
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(fw->model, 0);
    GrTransPop(GR_STACK_MODEL, 1);
    const uint8_t black[3] = {0, 0, 0};
    // The light starts black with no intensity and stays so until a particle holding the flash
    // mark is drawn.
    fw->flashLight = GrLightCreate(0, black, 0);
    GrLightSetDirection(fw->flashLight, Vec3{0, 0, 1}, 0);
    if (sound) fw->sound = EnvSound().play(sound, 1);
    return fw;
}

void EnvFireworksUpdate(EnvFireworks* fw, float t, const Vec3& lookAt, const Vec3& d) {
    (void)lookAt;
    for (uint32_t row = 0; row < 3; ++row) {
        // Timers start at zero, so the first update launches one of each kind. A row launches at
        // most once per update, however long the frame was.
        fw->timers[row] -= t;
        if (fw->timers[row] <= 0) {
            const float r1 = RandUnit(), r2 = RandUnit();
            // The first draw picks a value between the two ends of the row and the second scales
            // it down. In row 0, two draws of 0.5 give 3 and then 1.5 seconds.
            fw->timers[row] = r2 * (kLaunch[row].a + r1 * (kLaunch[row].b - kLaunch[row].a));
            EnvFireworksAddLauncher(fw, EnvFireworksNewLauncher(fw, row));
        }
    }

    Vec3 right{d.y, -d.x, 0};
    right = Scaled(right, MathFastInvSqrtOf(right.x * right.x + right.y * right.y));
    Vec3 up{d.y * right.z - d.z * right.y, d.z * right.x - d.x * right.z, d.x * right.y - d.y * right.x};
    // A view straight up or down has no horizontal right: the billboards take the x axis.
    if (!std::isfinite(right.x) || !std::isfinite(right.y)) right = Vec3{1, 0, 0}, up = Vec3{0, 1, 0};
    // Halved because the corners lie on both sides of the centre: a particle of size 100 is drawn
    // 100 units wide.
    right = Scaled(right, 0.5f), up = Scaled(up, 0.5f);

    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    const uint8_t black[3] = {0, 0, 0};
    for (auto& array : fw->particles) {
        // Walks backwards because a dead particle is overwritten by the last one. That one has
        // already been aged and moved in this pass, so none is skipped or advanced twice.
        for (uint32_t i = array.count; i-- > 0;) {
            EnvParticle& p = array[i];
            p.age += t;
            if (p.age > p.lifetime) {
                // Must come before the overwrite below, which loses the mark. Clearing flashActive
                // lets a later candidate take the light.
                if (p.flash) {
                    GrLightSetDiffuse(fw->flashLight, black, 0);
                    fw->flashActive = false;
                }
                p = array[array.count - 1];
                ArrayTruncate(&array, array.count - 1);
                continue;
            }
            // The half step of acceleration makes the move exact for a constant acceleration,
            // provided the velocity is still the old one. That is why the velocity is advanced
            // afterwards.
            p.position = Plus(p.position, Scaled(Plus(p.velocity, Scaled(p.acceleration, t / 2)), t));
            p.velocity = Plus(p.velocity, Scaled(p.acceleration, t));
            const float at[3] = {p.position.x, p.position.y, p.position.z};
            for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], at[c]), hi[c] = std::max(hi[c], at[c]);
        }
    }
    // Without particles the limits are still infinite and inverted, so the box collapses to the
    // origin.
    if (!(lo[0] <= hi[0])) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;

    // Launchers run after the ageing pass, so the particles they add are drawn in this frame at
    // age 0, and no array grows while it is being walked.
    EnvLauncher** link = &fw->launchers;
    // The link points at the pointer that leads to the current launcher, so the first one is
    // unlinked in the same way as the others.
    while (EnvLauncher* l = *link) {
        if (l->Update(t)) {
            link = &l->next;
        } else {
            *link = l->next;
            delete l;
        }
    }

    for (uint32_t k = 0; k < 4; ++k) {
        const auto& array = fw->particles[k];
        auto* v = static_cast<EnvSkyVertex*>(GrDynasetLockVertices(fw->dynasets[k], 4 * array.count));
        uint16_t* idx = GrDynasetLockIndices(fw->dynasets[k], 6 * array.count);
        for (uint32_t i = 0; i < array.count; ++i) {
            const EnvParticle& p = array[i];
            // A particle with no lifetime counts as finished instead of dividing by zero.
            const float f = std::clamp(p.lifetime > 0 ? p.age / p.lifetime : 1.0f, 0.0f, 1.0f);
            const float size = p.sizeStart + (p.sizeEnd - p.sizeStart) * f;
            const float fade = EnvFireworksFade(f, p.fadeIn, p.hold);
            // Scales the particle's own alpha by the fade, rounding down twice: alpha 48 at a fade
            // of 0.5 gives 48 * 127 / 255, which is 23.
            const uint32_t a = uint32_t(std::floor(float(p.colour >> 24) * std::floor(fade * 255) / 255));
            const uint32_t colour = (p.colour & 0x00FFFFFFu) | (a & 0xFF) << 24;
            const Vec3 r = Scaled(right, size), u = Scaled(up, size);
            const Vec3 c[4] = {Plus(Plus(p.position, Scaled(r, -1)), Scaled(u, -1)),
                               Plus(Plus(p.position, r), Scaled(u, -1)), Plus(Plus(p.position, r), u),
                               Plus(Plus(p.position, Scaled(r, -1)), u)};
            static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int n = 0; n < 4; ++n) v[4 * i + n] = EnvSkyVertex{c[n].x, c[n].y, c[n].z, colour, kUv[n][0], kUv[n][1]};
            // The 16-bit index can address the corners of up to 16384 particles in one array.
            const uint16_t P = uint16_t(4 * i);
            const uint16_t six[6] = {P, uint16_t(P + 1), uint16_t(P + 3), uint16_t(P + 3), uint16_t(P + 1),
                                     uint16_t(P + 2)};
            for (int n = 0; n < 6; ++n) idx[6 * i + n] = six[n];
            if (p.flash) {
                const float len2 = Dot(p.position, p.position);
                // The light shines from the particle towards the origin. A particle exactly at the
                // origin has no direction and keeps the previous one.
                if (len2 > 0) GrLightSetDirection(fw->flashLight, Scaled(p.position, -1 / std::sqrt(len2)), 0);
                // Lowest byte first, the order in which the colour is stored: 0xFFEE4500 becomes
                // 0x00, 0x45, 0xEE.
                const uint8_t rgb[3] = {uint8_t(p.colour), uint8_t(p.colour >> 8), uint8_t(p.colour >> 16)};
                GrLightSetDiffuse(fw->flashLight, rgb, fade * kFlashIntensity);
            }
        }
        // All four dynasets receive the same box, taken over the particles of all arrays.
        GrDynasetUnlock(fw->dynasets[k], lo, hi);
        GrDynasetUnlockIndices(fw->dynasets[k]);
    }
}

void EnvFireworksAddModel(EnvFireworks* fw, Array<Handle>* list) { ArrayAdd(list, fw->model); }

void EnvFireworksDestroy(EnvFireworks* fw) {
    // Deleting the launchers also lowers the process-wide count, which would otherwise use up the
    // limit of later shows.
    while (EnvLauncher* l = fw->launchers) {
        fw->launchers = l->next;
        delete l;
    }
    Close(&fw->model);
    for (Handle& d : fw->dynasets) Close(&d);
    Close(&fw->flashLight);
    // Closing a handle lets its sound play on to the end of the file: the
    // show's sound ends with the show.
    if (fw->sound) {
        EnvSound().stop(fw->sound, 0);
        EnvSound().close(fw->sound);
    }
    fw->sound = nullptr;
    for (auto& a : fw->particles) ArrayDestroy(&a);
    fw->~EnvFireworks();
    MemFree(fw);
}
