// The environment object: binding to the map, the per-frame blend of the
// parameter sets around the look-at point, fading tagged sets, the
// fireworks' night values and the readers of the applied set.
#include "Engine/Env/EnvApi.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Model/PlaceholderModelWind.h"

namespace {

// The sky dome and the water plane share this radius: EnvBind gives it to the sky, and EnvUpdate
// passes it on with the water parameters.
constexpr float kDomeRadius = 33941.0f;
constexpr float kPi = 3.14159265358979f;

// Shared by every environment; each one keeps the scale it last sent in appliedFogScale, and
// EnvUpdate compares the two to notice a change.
float gFogScale = 1.0f;
// Advances in EnvUpdate on frames that recompute the wind, so it stands still while the wind is
// steady and without gusts.
float gWindClock = 0.0f;

// Handed to PartitionConstruct so that the partition can reach the entry embedded in each area.
// The pointer must be an EnvArea, as the cast is unchecked.
PartitionEntry* EntryOf(void* object) { return &static_cast<EnvArea*>(object)->partition; }

// Packs the first channel into the lowest byte: 128, 128, 96 with alpha 255 gives 0xFF608080.
// Alpha must fit in eight bits, as higher bits are shifted out.
uint32_t ColourWord(const uint8_t c[3], uint32_t alpha) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | alpha << 24;
}

// A blended colour byte: the average rounded to the nearest integer.
uint8_t RoundColour(float v) {
    // The test is negated so that a NaN fails it too. From 255.5 upwards the rounding would reach
    // 256, which a byte cannot hold; 255.4 still gives 255.
    if (!(v < 255.5f)) EdFatal("EnvApi", __LINE__, "Environment colour blend out of range (%f)", double(v));
    return uint8_t(v + 0.5f);
}

// Run on each group after the division, before any value reaches a set, so one NaN or infinite
// field stops here instead of spreading to the device.
void RequireFinite(const float* values, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) EdFatal("EnvApi", __LINE__, "Environment blend is not finite");
}

// The blended fields of each group, as numbers.
constexpr uint32_t kPostN = 6, kFogN = 7, kLightN = 8, kSkyN = 6, kWaterN = 17, kWindN = 4;

// The slot order here and in the five functions below is a contract with EnvUpdate, which unpacks
// the sums by the same indexes. A new field needs a slot here, a larger group count and a matching
// read there.
void PostValues(const EnvSet& s, float* v) {
    v[0] = s.bloomBase, v[1] = s.tintSaturation, v[2] = s.tintAmount;
    for (int i = 0; i < 3; ++i) v[3 + i] = s.tintColour[i];
}
void FogValues(const EnvSet& s, float* v) {
    for (int i = 0; i < 3; ++i) v[i] = s.fogColour[i];
    v[3] = s.fogStart, v[4] = s.fogEnd, v[5] = s.hazeStart, v[6] = s.hazeEnd;
}
void LightValues(const EnvSet& s, float* v) {
    for (int i = 0; i < 3; ++i) v[i] = s.ambientColour[i];
    v[3] = s.ambientIntensity;
    for (int i = 0; i < 3; ++i) v[4 + i] = s.diffuseColour[i];
    v[7] = s.diffuseIntensity;
}
void SkyValues(const EnvSet& s, float* v) {
    v[0] = s.cloudDomeSize, v[1] = s.hazeOffset, v[2] = s.hazeHeight;
    v[3] = s.cloudScroll1, v[4] = s.cloudScroll2, v[5] = s.sunSize;
}
// Fills 17 slots: nine numbers in the order of the wp array in EnvUpdate, then four bytes for each
// of the two packed colours.
void WaterValues(const EnvSet& s, float* v) {
    const float p[9] = {s.waveHeight, s.detailScale, s.bumpScale, s.detailSpeed, s.baseScale,
                        s.baseSpeed,  s.fresnel,     s.specular,  s.glowSize};
    for (int i = 0; i < 9; ++i) v[i] = p[i];
    // The packed colours are split into bytes so that each channel is averaged alone; averaging
    // whole words would let one channel carry into the next.
    for (int i = 0; i < 4; ++i) v[9 + i] = float((s.absorptionColour >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) v[13 + i] = float((s.patternColour >> (8 * i)) & 0xFF);
}
void WindValues(const EnvSet& s, float* v) {
    v[0] = s.windAzimuth, v[1] = s.windElevation, v[2] = s.gustiness, v[3] = s.windStrength;
}

// Running sums of value times weight, with the sum of the weights in total. Everything must start
// at zero, and the sums mean nothing until they are divided by the total.
struct Accumulators {
    float total = 0;
    float post[kPostN] = {}, fog[kFogN] = {}, light[kLightN] = {}, sky[kSkyN] = {}, water[kWaterN] = {},
          wind[kWindN] = {};
};

void AddScaled(float* sum, const float* v, uint32_t n, float w) {
    for (uint32_t i = 0; i < n; ++i) sum[i] += v[i] * w;
}

// An area that lacks a group still adds its full weight, but with the fallback's values. This
// keeps one common total valid for all six groups.
void AddGroup(float* sum, uint32_t n, void (*values)(const EnvSet&, float*), const EnvSet& own,
              const EnvSet& fallback, bool overrides, float w) {
    // Sized for water, the largest group; a group with more fields than that would overrun it.
    float v[kWaterN];
    values(overrides ? own : fallback, v);
    AddScaled(sum, v, n, w);
}

// Adds a weight under an area index: to its entry when the list has one.
void BlendAdd(EnvBlendList* list, int32_t area, float weight) {
    // Keeping one entry per index lets several areas without a group merge their weights under -1,
    // the index of the default set.
    for (uint32_t i = 0; i < list->count; ++i) {
        if ((*list)[i].area == area) {
            (*list)[i].weight += weight;
            return;
        }
    }
    ArrayAdd(list, EnvBlendEntry{area, weight});
}

void BlendScale(EnvBlendList* list, float factor) {
    for (uint32_t i = 0; i < list->count; ++i) (*list)[i].weight *= factor;
}

// Written in place: a block built aside from narrow stores and then copied
// whole stalls its reader, and the agent shadows ask once a shadow a frame.
void FillLightBlock(const EnvSet& s, EnvLightBlock* b) {
    *b = EnvLightBlock{};
    std::memcpy(b->ambientColour, s.ambientColour, 3);
    b->ambientIntensity = s.ambientIntensity;
    std::memcpy(b->diffuseColour, s.diffuseColour, 3);
    b->diffuseIntensity = s.diffuseIntensity;
    b->sunAngle = s.sunAngle;
}

// The by-value form, for calls that take whole light blocks such as EnvLightCreate and
// EnvLightUpdate.
EnvLightBlock LightBlockOf(const EnvSet& s) {
    EnvLightBlock b;
    FillLightBlock(s, &b);
    return b;
}

// The scale stretches the far end alone: a fog from 5000 to 15000 at scale 2 is sent as 5000 to
// 30000. Without a device nothing is sent.
void SendFog(const EnvSet& s, float scale) {
    if (!GrDeviceIsCreated()) return;
    GrDeviceSetFog(nullptr, ColourWord(s.fogColour, 255), s.fogStart, s.fogEnd * scale);
}
// The device takes the distances with the opposite sign, so the built-in -1000 is sent as 1000.
void SendHaze(const EnvSet& s) {
    if (!GrDeviceIsCreated()) return;
    GrDeviceSetHaze(nullptr, -s.hazeStart, -s.hazeEnd);
}

// Compares sixteen raw bytes from windAzimuth on, so the four wind fields must stay adjacent
// floats in EnvSet. Being bytewise, it also counts 0 and -0 as different.
bool WindDiffers(const EnvSet& a, const EnvSet& b) {
    return std::memcmp(&a.windAzimuth, &b.windAzimuth, 4 * sizeof(float)) != 0;
}

// Names are released while the set still exists; then the destructor is run by hand, because
// MemFree returns the memory without running it.
void FreeAreas(Environment* env) {
    for (uint32_t i = 0; i < env->areas.count; ++i) {
        EnvArea* a = env->areas[i];
        EnvSetReleaseNames(&a->set);
        a->~EnvArea();
        MemFree(a);
    }
    ArrayDestroy(&env->areas);
}

void FreeTags(Environment* env) {
    // Takes the first tag until none is left. The hash link lies inside the tag, so the tag has to
    // leave the table before its memory is freed.
    while (void* e = HashFirst(&env->tags)) {
        HashRemove(&env->tags, e);
        MemFree(e);
    }
    HashDestroy(&env->tags);
}

}  // namespace

// ---------------------------------------------------------------- sets

void EnvSetBuiltInDefault(EnvSet* s) {
    *s = EnvSet{};
    // All group bits are set, since the default set stands in for any group an area leaves out.
    s->present = 0xFFFFFFFFu;
    s->cloudOpacity = 1, s->cloudFadeBand = 0, s->cloudAltitude = 1600, s->cloudTiling = 4, s->cloudScroll = 0.5f;
    s->bloomBase = 0, s->tintSaturation = 1, s->tintAmount = 0;
    s->tintColour[0] = s->tintColour[1] = s->tintColour[2] = 255;
    s->fogColour[0] = 128, s->fogColour[1] = 128, s->fogColour[2] = 96;
    s->fogStart = 5000, s->fogEnd = 15000, s->hazeStart = -1000, s->hazeEnd = -1000;
    s->ambientColour[0] = 255, s->ambientColour[1] = 200, s->ambientColour[2] = 200;
    s->ambientIntensity = 0.7f;
    s->diffuseColour[0] = 128, s->diffuseColour[1] = 255, s->diffuseColour[2] = 255;
    s->diffuseIntensity = 0.8f;
    s->sunAngle = kPi / 4;
    s->cloudDomeSize = 1, s->hazeOffset = 0, s->hazeHeight = 0;
    s->cloudScroll1 = s->cloudScroll2 = s->sunSize = 0;
    s->waterKind = 1, s->reflectFlags = 7, s->waterLevel = 0;
    s->waveHeight = s->detailScale = s->bumpScale = s->detailSpeed = s->baseScale = s->baseSpeed = 1;
    s->fresnel = 0.5f, s->specular = 0, s->glowSize = 0.5f;
    s->absorptionColour = 0xC080B0D0u;  // bytes 208, 176, 128, 192
    s->patternColour = 0x60808080u;     // bytes 128, 128, 128, 96
}

// Negative indexes mean the default set, matching the -1 entries of the blend lists. Other indexes
// must lie inside the area array.
const EnvSet* EnvSetOfIndex(const Environment* env, int32_t index) {
    if (index < 0) return &env->defaultArea.set;
    ASSERT(uint32_t(index) < env->areas.count);
    return &env->areas.data[index]->set;
}

// ---------------------------------------------------------------- object

Environment* EnvAllocate() {
    // The object is constructed in place in MemAlloc memory, so both ways of freeing it call the
    // destructor explicitly and then MemFree. The result still needs EnvBind before it can be
    // updated.
    auto* env = new (MemAlloc(sizeof(Environment), 0, "EnvApi", __LINE__)) Environment{};
    EnvCloudInit(&env->cloud, env);
    EnvSkyInit(&env->sky);
    EnvLightInit(&env->light);
    PartitionConstruct(&env->partition, EntryOf);
    HashInit(&env->tags, offsetof(EnvTag, link), 16);
    return env;
}

// For an environment that has not been through EnvBind: unlike EnvDestroy it does not clear the
// partition, reset the device's fog and haze or touch the post-processing base.
void EnvFreeUnbound(Environment* env) {
    EnvSetReleaseNames(&env->defaultArea.set);
    FreeAreas(env);
    FreeTags(env);
    EnvSkyDestroy(&env->sky);
    EnvLightFree(&env->light);
    EnvCloudFree(&env->cloud);
    env->~Environment();
    MemFree(env);
}

Environment* EnvCreateDefault(const float extents[4]) {
    Environment* env = EnvAllocate();
    // The set must be filled before EnvBind, which copies it into currentSet and sends its fog,
    // haze and light.
    EnvSetBuiltInDefault(&env->defaultArea.set);
    EnvBind(env, extents, nullptr, nullptr);
    return env;
}

void EnvBind(Environment* env, const float extents[4], Terrain* terrain, MapWater* water) {
    const EnvSet& def = env->defaultArea.set;
    // The first EnvUpdate compares its blend with this copy, so it has to match the fog and haze
    // sent at the end of this function.
    env->currentSet = def;
    env->windBase = Vec3{1, 0, 0};
    env->waterNeedsReflection = 0;
    env->appliedFogScale = gFogScale;

    EnvLightCreate(&env->light, extents, LightBlockOf(def));

    // The sky keeps a plain pointer back to the environment, so the object must stay at its
    // address.
    env->sky.environment = env;
    env->sky.domeRadius = kDomeRadius;

    for (int i = 0; i < 4; ++i) env->cloud.extents[i] = extents[i];
    if (terrain) EnvCloudBuildAlpha(&env->cloud, terrain);

    PartitionInit(&env->partition, extents, 16);
    for (uint32_t i = 0; i < env->areas.count; ++i) {
        EnvArea* a = env->areas[i];
        // The index is the position in the array, and EnvSetOfIndex uses it to get back to the
        // set, so the areas must not be reordered after binding.
        a->index = int32_t(i);
        // Polygon areas are placed by their circle too. EnvUpdate weighs just the areas the
        // partition returns, so the circle has to enclose the whole polygon.
        PartitionPlaceCircle(&env->partition, a, a->set.centreX, a->set.centreY,
                             MathFastSqrtOf(a->set.outerRadiusSq));
    }

    if (water) {
        if (def.waterTexture) WaterSetTextureName(water, def.waterTexture);
        if (def.waterBump) WaterSetBumpName(water, def.waterBump);
    }

    SendFog(def, gFogScale);
    SendHaze(def);
    env->bound = true;
}

void EnvDestroy(Environment* env) {
    if (!env) return;
    // Ending the fireworks first moves the saved default set and its name references back into
    // defaultArea, where the release below finds them.
    EnvEndFireworks(env);
    FreeTags(env);
    // The partition entries live inside the areas, so it is cleared before FreeAreas returns their
    // memory.
    PartitionClear(&env->partition);
    EnvSetReleaseNames(&env->defaultArea.set);
    FreeAreas(env);
    EnvSkyDestroy(&env->sky);
    EnvLightFree(&env->light);
    EnvCloudFree(&env->cloud);
    env->~Environment();
    MemFree(env);
    if (GrDeviceIsCreated()) {
        GrDeviceSetFog(nullptr, 0, 0, 0);
        GrDeviceSetHaze(nullptr, 0, 0);
    }
    PostProcManagerResetBase();
}

// ---------------------------------------------------------------- weights

bool EnvAreaWeight(const EnvArea* area, float x, float y, float* weight) {
    // Returns false for a point outside the area and then leaves the weight unwritten. An area
    // without polygon corners is a circle.
    const EnvSet& s = area->set;
    const uint32_t corners = area->polygon.count;
    if (!corners) {
        const float dx = x - s.centreX, dy = y - s.centreY;
        const float d2 = dx * dx + dy * dy;
        if (d2 > s.outerRadiusSq) return false;
        // The fade is linear in the squared distance. With radii 100 and 200, a point 150 from the
        // centre gets (40000 - 22500) / 30000, about 0.58, rather than one half.
        if (d2 < s.innerRadiusSq) *weight = 1;
        // Equal radii leave no fade band: the point lies exactly on the circle.
        else if (s.outerRadiusSq <= s.innerRadiusSq) *weight = 0;
        else *weight = (s.outerRadiusSq - d2) / (s.outerRadiusSq - s.innerRadiusSq);
        return true;
    }
    const Vec2  p{x, y};
    const Vec2* poly = area->polygon.data;
    if (!PartitionPointInPolygon(p, poly, corners)) return false;
    // For a polygon innerRadiusSq is the squared width of the fade inside the edge. Zero means
    // full weight right up to the edge, and leaving here avoids a division by zero.
    if (s.innerRadiusSq == 0) {
        *weight = 1;
        return true;
    }
    float m = INFINITY;
    for (uint32_t i = 0; i < corners; ++i) {
        // The last corner pairs with the first to close the outline. With a fade width of 100, a
        // point 50 from the nearest edge gets 2500 / 10000, a weight of 0.25.
        const float d = Vec2SegmentDistSq(p, poly[i], poly[i + 1 < corners ? i + 1 : 0]);
        if (d < m) m = d;
    }
    const float w = m / s.innerRadiusSq;
    *weight = w < 1 ? w : 1;
    return true;
}

// Returns null for an unknown tag, which EnvFade checks for.
EnvTag* EnvFindTag(const Environment* env, uint32_t tag) {
    return static_cast<EnvTag*>(HashFindKey4(&env->tags, tag));
}

// ---------------------------------------------------------------- per frame

void EnvUpdate(Environment* env, MapWater* water, float dt, const Vec3& p, const Vec3& viewDirection) {
    if (env->fireworks) EnvFireworksUpdate(env->fireworks, dt, p, viewDirection);

    const EnvSet& def = env->defaultArea.set;
    EnvBlendList* cloudList = &env->cloud.blend;
    EnvBlendList* skyList = &env->sky.blend;
    // The blend lists describe a single frame, so they are emptied before the areas add their
    // weights.
    ArrayTruncate(cloudList, 0);
    ArrayTruncate(skyList, 0);
    const EnvArea* strongestSky = &env->defaultArea;
    const EnvArea* strongestWater = &env->defaultArea;
    // Starting at -1 lets even an area of weight 0 replace the default set as the strongest. On
    // equal weights the first area found stays.
    float skyWeight = -1, waterWeight = -1;
    Accumulators acc;

    // The small rectangle just selects partition cells; the weights are computed from the exact
    // point.
    const float rect[4] = {p.x, p.y, p.x + 16, p.y + 16};
    Partition* part = &env->partition;
    PartitionQueryRect(part, PartitionRectToCells(part, rect));
    const uint32_t stamp = ++part->queryStamp;
    for (uint32_t c = 0; c < part->result.count; ++c) {
        const PartitionCell* cell = part->result[c];
        for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            auto* a = static_cast<EnvArea*>(t->object);
            // An area can lie in several cells. The new stamp marks it on first sight, so its
            // weight is counted once per update.
            if (a->partition.stampA == stamp) continue;
            a->partition.stampA = stamp;
            float w;
            if (!EnvAreaWeight(a, p.x, p.y, &w)) continue;
            // A disabled area adds nothing to the total, so other areas or the default set take
            // over its share.
            if (a->tag && (a->tag->disabled & 1)) continue;
            const EnvSet& s = a->set;
            const uint32_t present = s.present;
            // Names, kinds and flags cannot be averaged, so they are later taken from the area
            // with the largest weight that has the group.
            if ((present & ENV_GROUP_SKY) && w > skyWeight) strongestSky = a, skyWeight = w;
            if ((present & ENV_GROUP_WATER) && w > waterWeight) strongestWater = a, waterWeight = w;
            BlendAdd(cloudList, (present & ENV_GROUP_CLOUD) ? a->index : -1, w);
            BlendAdd(skyList, (present & ENV_GROUP_SKY) ? a->index : -1, w);
            acc.total += w;
            AddGroup(acc.post, kPostN, PostValues, s, def, present & ENV_GROUP_POST, w);
            AddGroup(acc.fog, kFogN, FogValues, s, def, present & ENV_GROUP_FOG, w);
            AddGroup(acc.light, kLightN, LightValues, s, def, present & ENV_GROUP_LIGHT, w);
            AddGroup(acc.sky, kSkyN, SkyValues, s, def, present & ENV_GROUP_SKY, w);
            AddGroup(acc.water, kWaterN, WaterValues, s, def, present & ENV_GROUP_WATER, w);
            AddGroup(acc.wind, kWindN, WindValues, s, def, present & ENV_GROUP_WIND, w);
        }
    }

    const float W = acc.total;
    // Both lists end with weights that sum to 1. Weights 1 and 0.5 scale to 0.67 and 0.33, while a
    // lone 0.25 leaves 0.75 to the default set.
    if (W >= 1) {
        BlendScale(cloudList, 1 / W);
        BlendScale(skyList, 1 / W);
    } else {
        BlendAdd(cloudList, -1, 1 - W);
        BlendAdd(skyList, -1, 1 - W);
    }

    // Each group resolves to the weighted mean, the default set filling up to a total of 1.
    float total = W;
    if (total < 1) {
        // An area of weight 0.25 with a fog end of 7000 over a default of 15000 gives 1750 + 11250
        // = 13000. The fill also keeps the divisor below from being zero where no area applies.
        const float fill = 1 - total;
        float v[kWaterN];
        PostValues(def, v), AddScaled(acc.post, v, kPostN, fill);
        FogValues(def, v), AddScaled(acc.fog, v, kFogN, fill);
        LightValues(def, v), AddScaled(acc.light, v, kLightN, fill);
        SkyValues(def, v), AddScaled(acc.sky, v, kSkyN, fill);
        WaterValues(def, v), AddScaled(acc.water, v, kWaterN, fill);
        WindValues(def, v), AddScaled(acc.wind, v, kWindN, fill);
        total += fill;
    }
    float* groups[6] = {acc.post, acc.fog, acc.light, acc.sky, acc.water, acc.wind};
    const uint32_t counts[6] = {kPostN, kFogN, kLightN, kSkyN, kWaterN, kWindN};
    for (int g = 0; g < 6; ++g) {
        for (uint32_t i = 0; i < counts[g]; ++i) groups[g][i] /= total;
        RequireFinite(groups[g], counts[g]);
    }

    // Fields outside the six groups, such as sunAngle, keep their default value. Name pointers are
    // copied without taking references, so the names of this set must not be released through it.
    EnvSet n = def;
    n.bloomBase = acc.post[0], n.tintSaturation = acc.post[1], n.tintAmount = acc.post[2];
    for (int i = 0; i < 3; ++i) n.tintColour[i] = RoundColour(acc.post[3 + i]);
    for (int i = 0; i < 3; ++i) n.fogColour[i] = RoundColour(acc.fog[i]);
    n.fogStart = acc.fog[3], n.fogEnd = acc.fog[4], n.hazeStart = acc.fog[5], n.hazeEnd = acc.fog[6];
    for (int i = 0; i < 3; ++i) n.ambientColour[i] = RoundColour(acc.light[i]);
    n.ambientIntensity = acc.light[3];
    for (int i = 0; i < 3; ++i) n.diffuseColour[i] = RoundColour(acc.light[4 + i]);
    n.diffuseIntensity = acc.light[7];
    n.windAzimuth = acc.wind[0], n.windElevation = acc.wind[1], n.gustiness = acc.wind[2],
    n.windStrength = acc.wind[3];
    n.cloudDomeSize = acc.sky[0], n.hazeOffset = acc.sky[1], n.hazeHeight = acc.sky[2];
    n.cloudScroll1 = acc.sky[3], n.cloudScroll2 = acc.sky[4], n.sunSize = acc.sky[5];
    n.sunTexture = strongestSky->set.sunTexture;
    // Must list the fields in the order of WaterValues. It is read again below to fill the water
    // parameters.
    float* wp[9] = {&n.waveHeight, &n.detailScale, &n.bumpScale, &n.detailSpeed, &n.baseScale,
                    &n.baseSpeed,  &n.fresnel,     &n.specular,  &n.glowSize};
    for (int i = 0; i < 9; ++i) *wp[i] = acc.water[i];
    // The copied default colours have to be cleared first, because the bytes are merged in with
    // OR.
    n.absorptionColour = n.patternColour = 0;
    for (int i = 0; i < 4; ++i) n.absorptionColour |= uint32_t(RoundColour(acc.water[9 + i])) << (8 * i);
    for (int i = 0; i < 4; ++i) n.patternColour |= uint32_t(RoundColour(acc.water[13 + i])) << (8 * i);
    const EnvSet& sw = strongestWater->set;
    n.waterKind = sw.waterKind, n.reflectFlags = sw.reflectFlags, n.waterLevel = sw.waterLevel;
    n.waterTexture = sw.waterTexture, n.waterBump = sw.waterBump;

    // Post-processing.
    PostProcManagerSetBase(0, n.bloomBase);
    PostProcManagerSetBaseTint(ColourWord(n.tintColour, 255), n.tintAmount, n.tintSaturation);
    PostProcManagerUpdate(dt);

    // Fog and haze, when they changed.
    const EnvSet& cur = env->currentSet;
    if (gFogScale != env->appliedFogScale || std::memcmp(n.fogColour, cur.fogColour, 3) ||
        n.fogStart != cur.fogStart || n.fogEnd != cur.fogEnd)
        SendFog(n, gFogScale);
    if (n.hazeStart != cur.hazeStart || n.hazeEnd != cur.hazeEnd) SendHaze(n);

    // Wind.
    if (n.gustiness > 0 || WindDiffers(n, cur)) {
        // With no gusts and unchanged wind this block is skipped, and the wind last given to the
        // models stays in force.
        gWindClock += dt;
        const float c = gWindClock;
        // Two sines of different speed make the gust direction wander. The phase offset keeps the
        // vector from being zero at clock 0, where its length could not be inverted.
        Vec3 g{std::sin(2.223f * c), std::sin(3.223f * c + 0.1243123f), 0};
        const float gi = MathFastInvSqrtOf(g.x * g.x + g.y * g.y);
        g.x *= gi, g.y *= gi;
        const float ce = std::cos(n.windElevation);
        // Turns the two angles into a unit vector; azimuth 0 and elevation 0 give (1, 0, 0), the
        // value set in EnvBind.
        env->windBase = Vec3{std::cos(n.windAzimuth) * ce, std::sin(n.windAzimuth) * ce, std::sin(n.windElevation)};
        const Vec3& b = env->windBase;
        Vec3 w{b.x + (g.x - b.x) * n.gustiness, b.y + (g.y - b.y) * n.gustiness, b.z + (g.z - b.z) * n.gustiness};
        // Gustiness has moved the direction from the base (0) towards the gust (1). Restoring unit
        // length and applying the strength in one factor makes gusts turn the wind without
        // changing its strength.
        const float wi = MathFastInvSqrtOf(w.x * w.x + w.y * w.y + w.z * w.z) * n.windStrength;
        w.x *= wi, w.y *= wi, w.z *= wi;
        ModelSetWind(w);
    }

    // Clouds, like the water below, follow the base wind, so gusts reach the models alone.
    EnvCloudUpdate(&env->cloud, dt, env->windBase);
    EnvLightUpdate(&env->light, viewDirection, LightBlockOf(cur), LightBlockOf(n));
    EnvSkyUpdate(&env->sky, dt, env, n);

    if (water) {
        // The water takes a horizontal direction, so x and y are brought back to unit length
        // without z.
        const float di = MathFastInvSqrtOf(env->windBase.x * env->windBase.x + env->windBase.y * env->windBase.y);
        if (n.waterTexture != cur.waterTexture) WaterSetTextureName(water, n.waterTexture ? n.waterTexture : u"");
        if (n.waterBump != cur.waterBump) WaterSetBumpName(water, n.waterBump ? n.waterBump : u"");
        EnvWaterParams params{};
        params.waterLevel = n.waterLevel;
        params.radius = kDomeRadius;
        for (int i = 0; i < 9; ++i) params.params[i] = *wp[i];
        params.windX = env->windBase.x * di;
        params.windY = env->windBase.y * di;
        params.absorptionColour = n.absorptionColour;
        params.patternColour = n.patternColour;
        uint8_t lightColour[3];
        // The product must stay below 255.5 or RoundColour stops the program. The built-in 128 at
        // intensity 0.8 gives 102.4, stored as 102.
        for (int i = 0; i < 3; ++i) lightColour[i] = RoundColour(float(n.diffuseColour[i]) * n.diffuseIntensity);
        env->waterNeedsReflection =
            WaterUpdate(water, p, dt, EnvLightGetDirection(&env->light), lightColour, params);
    } else {
        env->waterNeedsReflection = 0;
    }

    // Stored last, so that the next frame compares with what was really applied in this one.
    env->currentSet = n;
    env->appliedFogScale = gFogScale;
}

// Draws from currentSet, so EnvUpdate should have run for the frame first. Clouds, sky and
// fireworks are added to the list in that order.
void EnvDraw(Environment* env, const Vec3& eye, Array<Handle>* list) {
    EnvCloudDraw(&env->cloud, eye, list);
    EnvSkyDraw(&env->sky, env->currentSet, list);
    if (env->fireworks) EnvFireworksAddModel(env->fireworks, list);
}

// ---------------------------------------------------------------- fading

void EnvFade(Environment* env, uint32_t fromTag, uint32_t toTag, float seconds) {
    (void)seconds;  // the new values take effect at once and blend through the area weights
    EnvTag* from = EnvFindTag(env, fromTag);
    EnvTag* to = EnvFindTag(env, toTag);
    if (!to) {
        LogMsgA(LOG_LEVEL_ERROR, "EnvFade() could not find tagged environment %u", toTag);
        return;
    }
    if (from != to) {
        // A missing from tag, or one whose area index is out of range, makes the default set the
        // target.
        EnvSet* target = (from && from->area >= 0 && uint32_t(from->area) < env->areas.count)
                             ? &env->areas[from->area]->set
                             : &env->defaultArea.set;
        if (to->area < 0 || uint32_t(to->area) >= env->areas.count) {
            // A to tag bound to the default set names no area to take values from.
            LogMsgA(LOG_LEVEL_ERROR, "EnvFade() tagged environment %u is not an area", toTag);
        } else {
            const EnvSet* source = &env->areas[to->area]->set;
            if (source != target) {
                EnvSet copy = *source;
                // The copy takes its own name references before the target's are released, so a
                // name used by both sets survives. The byte copy then hands them to the target,
                // which is why the copy is not released. Fields outside the group range stay the
                // target's own.
                EnvSetInternNames(&copy);
                EnvSetReleaseNames(target);
                std::memcpy(reinterpret_cast<uint8_t*>(target) + kEnvSetGroupsBegin,
                            reinterpret_cast<const uint8_t*>(&copy) + kEnvSetGroupsBegin,
                            kEnvSetGroupsEnd - kEnvSetGroupsBegin);
            }
        }
    }
    // The contents of a set can change while its area index stays the same, so the keys are
    // overwritten by hand. An unknown to tag returns before this point.
    env->cloud.comboKey = -2;
    env->sky.comboKey = -2;
}

// ---------------------------------------------------------------- fireworks

void EnvBeginFireworks(Environment* env, const char16_t* const particles[4], const char16_t* skyTexture,
                       const char16_t* sound, uint32_t scheme) {
    // A second call while fireworks are running is ignored; otherwise the night values would be
    // saved over the real default set.
    if (env->fireworks) return;
    env->fireworks = EnvFireworksCreate(particles, sound, scheme);
    EnvSet& d = env->defaultArea.set;
    env->savedDefault = d;
    // The saved set takes its own name references, so the releases further down cannot free names
    // it needs when it is restored.
    EnvSetInternNames(&env->savedDefault);
    d.ambientColour[0] = 118, d.ambientColour[1] = 116, d.ambientColour[2] = 105;
    d.ambientIntensity = 0.2f;
    d.diffuseColour[0] = 255, d.diffuseColour[1] = 127, d.diffuseColour[2] = 118;
    uint32_t bits = 0x3F65666Bu;
    // The intensity is given as a bit pattern, and copying the bytes sets the float exactly
    // without a pointer cast between types.
    std::memcpy(&d.diffuseIntensity, &bits, 4);
    d.sunSize = 0;
    d.hazeHeight = 1;
    d.bloomBase = 0.6f;
    d.fogColour[0] = d.fogColour[1] = d.fogColour[2] = 0;
    EnvNameRelease(d.skyTexture2);
    EnvNameRelease(d.skyTexture3);
    d.skyTexture2 = d.skyTexture3 = nullptr;
    env->sky.comboKey = -2;
    if (skyTexture) EnvSkyLoadTexture(&env->sky, skyTexture);
}

void EnvEndFireworks(Environment* env) {
    // Doing nothing when no fireworks run is what lets EnvDestroy call this unconditionally.
    if (!env->fireworks) return;
    EnvFireworksDestroy(env->fireworks);
    env->fireworks = nullptr;
    EnvSetReleaseNames(&env->defaultArea.set);
    // The saved references move with the plain copy, and clearing savedDefault leaves them with a
    // single owner. Changes made to the default set during the fireworks are lost here.
    env->defaultArea.set = env->savedDefault;
    env->savedDefault = EnvSet{};
    env->sky.comboKey = -2;
}

// ---------------------------------------------------------------- readers

void EnvSetFogScale(float scale) { gFogScale = scale < 0.1f ? 0.1f : scale; }
// Gives the requested scale, which EnvSetFogScale keeps from falling below 0.1; appliedFogScale
// catches up at the next EnvUpdate.
float EnvGetFogScale() { return gFogScale; }

float EnvGetFogDistance(const Environment* env) {
    const float s = env->appliedFogScale, e = env->currentSet.fogEnd;
    // Above scale 1 the distance gets a margin of half the fog end: 15000 at scale 2 gives 37500,
    // though the fog itself ends at 30000. At scale 0.5 it is 7500.
    return s > 1 ? e * (s + 0.5f) : e * s;
}

void EnvGetFogColor(const Environment* env, uint8_t colour[3]) { std::memcpy(colour, env->currentSet.fogColour, 3); }
void EnvGetLight(const Environment* env, EnvLightBlock* light) { FillLightBlock(env->currentSet, light); }
// Ignores the areas and the blend; while fireworks run it returns their night values, since those
// are written into the default set.
void EnvGetDefaultLight(const Environment* env, EnvLightBlock* light) { FillLightBlock(env->defaultArea.set, light); }
Vec3 EnvGetLightDirection(const Environment* env) { return EnvLightGetDirection(&env->light); }
// Water level, kind and flags are those of the strongest water area at the last update, so they
// switch at once rather than blend.
float EnvGetWaterLevel(const Environment* env) { return env->currentSet.waterLevel; }
uint32_t EnvGetWaterKind(const Environment* env) { return env->currentSet.waterKind; }
uint32_t EnvGetWaterFlags(const Environment* env) { return env->currentSet.reflectFlags; }
// Holds the answer of the last WaterUpdate, or 0 when the last update had no water.
int32_t EnvNeedsWaterReflection(const Environment* env) { return env->waterNeedsReflection; }
// A wind strength of 400 gives a sway of 0.5; gusts are not included.
float EnvGetWindSway(const Environment* env) { return env->currentSet.windStrength * 0.00125f; }
HGrLightZone EnvSelectLightZone(Environment* env, uint32_t zone) { return EnvLightSelectZone(&env->light, zone); }

// Restarts the gust pattern for all environments, as they share the clock.
void EnvResetWindClock() { gWindClock = 0; }
