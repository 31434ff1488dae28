// The environment's lights: the sun, its copy in zone B and the fill light
// in zone A that follows the camera.
#include "Engine/Env/EnvLight.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Engine/Gr/GrLight.h"

namespace {
const uint8_t kWhite[3] = {255, 255, 255};
// The fill light follows the sun's diffuse intensity: 2.0 gives it 0.7.
constexpr float kFillShare = 0.35f;

// The sun moves in the plane y = 0. Angle 0 shines along x, and a quarter turn shines along
// positive z, which is straight down.
Vec3 SunDirection(float angle) { return Vec3{std::cos(angle), 0, std::sin(angle)}; }

void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}
}  // namespace

void EnvLightInit(EnvLight* light) { *light = EnvLight{}; }

// The fill light gets no direction here, since none is known without a camera. The first
// EnvLightUpdate sets it.
void EnvLightCreate(EnvLight* light, const float extents[4], const EnvLightBlock& b) {
    light->sunDirection = SunDirection(b.sunAngle);
    light->sunLight = GrLightCreate(0, b.diffuseColour, b.diffuseIntensity);
    GrLightSetDirection(light->sunLight, light->sunDirection, 0);
    GrLightSetAmbient(light->sunLight, b.ambientColour, b.ambientIntensity);

    light->zoneA = GrLightZoneCreate(0);
    light->fillLight = GrLightCreateInZone(light->zoneA, 0, kWhite, b.diffuseIntensity * kFillShare);

    light->zoneB = GrLightZoneCreate(1);
    light->zoneLight = GrLightCreateInZone(light->zoneB, 0, b.diffuseColour, b.diffuseIntensity);
    GrLightSetDirection(light->zoneLight, light->sunDirection, 0);
    GrLightSetAmbient(light->zoneLight, b.ambientColour, b.ambientIntensity);

    GrLightZoneSetBounds(nullptr, extents, 32);
}

Vec3 EnvLightFillDirection(const Vec3& d) {
    const float h = d.y * d.y + d.x * d.x;
    const Vec3  v{-d.x, -d.y, -d.z};
    // Looking straight up or down leaves no horizontal axis: the fill light
    // then shines against the view.
    if (!(h > 0)) return v;
    const float inv = MathFastInvSqrtOf(h);
    const Vec3  a{d.y * inv, -d.x * inv, 0};
    const float c = std::cos(1.0471976f), s = std::sin(1.0471976f);
    // The rotation formula with the cross product taken as view by axis. Looking along x, the
    // reversed view (-1, 0, 0) becomes (-0.5, 0, 0.866), which shines back at the viewer and
    // downwards.
    const Vec3  cross{v.y * a.z - v.z * a.y, v.z * a.x - v.x * a.z, v.x * a.y - v.y * a.x};
    const float dot = a.x * v.x + a.y * v.y + a.z * v.z;
    const float k = dot * (1 - c);
    return Vec3{v.x * c + cross.x * s + a.x * k, v.y * c + cross.y * s + a.y * k, v.z * c + cross.z * s + a.z * k};
}

// Sends the lights just the groups that differ between the two blocks. The previous block must
// therefore hold the values last sent, or a change is missed.
void EnvLightUpdate(EnvLight* light, const Vec3& viewDirection, const EnvLightBlock& p, const EnvLightBlock& n) {
    // Stored even when the angle is unchanged, because EnvLightGetDirection answers from this
    // field.
    light->sunDirection = SunDirection(n.sunAngle);
    // Compares the three colour bytes alone, which leaves out the padding byte behind them in the
    // block.
    if (std::memcmp(n.diffuseColour, p.diffuseColour, 3) || n.diffuseIntensity != p.diffuseIntensity) {
        GrLightSetDiffuse(light->sunLight, n.diffuseColour, n.diffuseIntensity);
        GrLightSetDiffuse(light->zoneLight, n.diffuseColour, n.diffuseIntensity);
        GrLightSetDiffuse(light->fillLight, kWhite, n.diffuseIntensity * kFillShare);
    }
    if (std::memcmp(n.ambientColour, p.ambientColour, 3) || n.ambientIntensity != p.ambientIntensity) {
        GrLightSetAmbient(light->sunLight, n.ambientColour, n.ambientIntensity);
        GrLightSetAmbient(light->zoneLight, n.ambientColour, n.ambientIntensity);
    }
    if (n.sunAngle != p.sunAngle) {
        GrLightSetDirection(light->sunLight, light->sunDirection, 0);
        GrLightSetDirection(light->zoneLight, light->sunDirection, 0);
    }
    // Set at every call, since the camera can turn while the parameters stay the same.
    GrLightSetDirection(light->fillLight, EnvLightFillDirection(viewDirection), 0);
}

Vec3 EnvLightGetDirection(const EnvLight* light) { return light->sunDirection; }

HGrLightZone EnvLightSelectZone(EnvLight* light, uint32_t zone) {
    switch (zone) {
    case 0: return GrLightZoneSelectDefault();
    case 1: GrLightZoneSelect(light->zoneA); return light->zoneA;
    case 2: GrLightZoneSelect(light->zoneB); return light->zoneB;
    // No value is returned here, so this case relies on EdFatal not coming back.
    default: EdFatal("EnvLight", __LINE__, "Invalid light zone %u", zone);
    }
}

// Each zone's light is closed before its zone. Close also clears the handle, so a second call
// finds nothing to close.
void EnvLightFree(EnvLight* light) {
    Close(&light->fillLight);
    Close(&light->zoneA);
    Close(&light->sunLight);
    Close(&light->zoneLight);
    Close(&light->zoneB);
}
