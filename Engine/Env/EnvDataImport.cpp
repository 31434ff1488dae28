// The reader of the map's Environment chunk: row tables per parameter group,
// the default set and the areas as index blocks into them, the tags and the
// optional polygons. A payload that does not hold together is refused whole:
// everything built so far is freed and the reader returns none.
#include "Engine/Env/EnvDataImport.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr uint32_t kMagic = 0x92991030u;
constexpr uint32_t kVersion = 16;
constexpr float    kTwoPi = 6.28318530717959f;
constexpr float    kHalfPi = 1.57079632679490f;
// Water values are copied bit for bit; beyond this size a blend of many
// overlapping areas could leave the float range.
constexpr float    kWaterValueLimit = 1e30f;
// Corners further out than this would square beyond the float range.
constexpr float    kCornerLimit = 1e15f;

// The order is part of the format: the values are the sub-chunk ids of the row tables, the
// positions of the row indices in an index block, and the subscripts of the two tables below.
enum Group { CLOUD, POST, FOG, LIGHT, EXTRA, SKY, WATER, WIND, GROUPS };
// Bytes per row. The sky entry is the short form; ReadAll uses 16 when the upper half of the
// version word is set.
constexpr uint32_t kRowSize[GROUPS] = {10, 6, 19, 8, 2, 15, 57, 4};
// A table is needed because the bits are not 1 << group: bit 4 is unused, so EXTRA, group 4, has
// bit 5.
constexpr uint32_t kPresentBit[GROUPS] = {ENV_GROUP_CLOUD, ENV_GROUP_POST, ENV_GROUP_FOG,   ENV_GROUP_LIGHT,
                                          ENV_GROUP_EXTRA, ENV_GROUP_SKY,  ENV_GROUP_WATER, ENV_GROUP_WIND};

// Points into the payload and owns nothing.
struct Table {
    const uint8_t* rows = nullptr;
    uint32_t       count = 0;
    uint32_t       rowSize = 0;
};

// The readers assemble values byte by byte, low byte first, because fields lie at odd offsets in
// the packed rows.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t  S32(const uint8_t* p) { return int32_t(U32(p)); }
float    F32(const uint8_t* p) {
    const uint32_t w = U32(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// A cursor over the payload plus what has been read so far. Tables and names point into the
// caller's buffers, so both must outlive the reader.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    std::vector<const char16_t*> names;
    Table tables[GROUPS];
    const char* fault = nullptr;

    // Keeps the first reason given and returns false, so that a check can report and leave in one
    // statement.
    bool Fail(const char* why) {
        if (!fault) fault = why;
        return false;
    }
    // Takes 64 bits so that a count times a row size cannot wrap and slip past the check.
    bool Fits(uint64_t n) const { return uint64_t(end - at) >= n; }

    // 0xFFFF means no name and gives null. Other values index the dependency list; the pointer is
    // not pooled yet and carries no reference.
    bool Name(const uint8_t* p, const char16_t** out) {
        const uint16_t i = U16(p);
        if (i == 0xFFFF) {
            *out = nullptr;
            return true;
        }
        if (i >= names.size()) return Fail("name index beyond the dependency list");
        *out = names[i];
        return true;
    }

    bool SubChunk(uint32_t id) {
        if (!MsChunkRead(MAP_STAGE_STRIPPED, &at, end, id, nullptr)) return Fail("sub-chunk missing or out of order");
        return true;
    }

    // Checks that the whole table fits before storing it, so FillGroup can read a row of a valid
    // index without further bounds checks.
    bool ReadTable(uint32_t group, uint32_t rowSize) {
        if (!SubChunk(group)) return false;
        if (!Fits(2)) return Fail("truncated row table");
        Table& t = tables[group];
        t.count = U16(at);
        t.rowSize = rowSize;
        at += 2;
        if (!Fits(uint64_t(t.count) * rowSize)) return Fail("truncated row table");
        t.rows = at;
        at += uint64_t(t.count) * rowSize;
        return true;
    }

    // Decodes one row into the fields of its group. Fractions are bytes over 256, so 128 gives 0.5
    // and 255 stays just below 1.
    bool FillGroup(uint32_t g, const uint8_t* r, EnvSet* s) {
        switch (g) {
        case CLOUD:
            s->cloudOpacity = r[0] / 256.0f;
            s->cloudFadeBand = r[1] / 256.0f;
            s->cloudAltitude = float(U32(r + 2));
            // The factor is 15 / 256: byte 0 gives a tiling of 1, byte 128 gives 8.5.
            s->cloudTiling = r[6] * 0.05859375f + 1;
            s->cloudScroll = r[7] / 256.0f;
            return Name(r + 8, &s->cloudTexture);
        case POST:
            s->bloomBase = r[0] / 256.0f;
            s->tintSaturation = r[1] / 256.0f;
            s->tintAmount = r[2] / 256.0f;
            std::memcpy(s->tintColour, r + 3, 3);
            return true;
        case FOG:
            std::memcpy(s->fogColour, r, 3);
            s->fogStart = float(U32(r + 3));
            s->fogEnd = float(U32(r + 7));
            s->hazeStart = float(S32(r + 11));
            s->hazeEnd = float(S32(r + 15));
            return true;
        case LIGHT:
            std::memcpy(s->ambientColour, r, 3);
            s->ambientIntensity = r[3] / 256.0f;
            std::memcpy(s->diffuseColour, r + 4, 3);
            s->diffuseIntensity = r[7] / 256.0f;
            return true;
        case EXTRA: return Name(r, &s->extraName);
        case SKY:
            s->cloudDomeSize = r[0] / 256.0f;
            s->hazeHeight = r[9] / 256.0f;
            // Maps 0 to -1 and 32768 to 0, so the scroll can run either way.
            s->cloudScroll1 = U16(r + 10) / 32768.0f - 1;
            s->cloudScroll2 = U16(r + 12) / 32768.0f - 1;
            s->sunSize = r[14] / 256.0f;
            // The long sky row carries the haze offset as its last byte; for the short one it is 0
            // and byte 15 would belong to the next row.
            s->hazeOffset = tables[SKY].rowSize == 16 ? r[15] / 256.0f : 0.0f;
            return Name(r + 1, &s->skyTexture1) && Name(r + 3, &s->skyTexture2) && Name(r + 5, &s->skyTexture3) &&
                   Name(r + 7, &s->sunTexture);
        case WATER: {
            if (r[0] > 3) return Fail("water kind above 3");
            s->waterKind = r[0];
            s->reflectFlags = U32(r + 1) & 7;
            // The ten floats follow each other in the row in exactly this order, starting at byte
            // 5.
            float* f[10] = {&s->waterLevel, &s->waveHeight, &s->detailScale, &s->bumpScale, &s->detailSpeed,
                            &s->baseScale,  &s->baseSpeed,  &s->fresnel,     &s->specular,  &s->glowSize};
            for (int i = 0; i < 10; ++i) {
                *f[i] = F32(r + 5 + 4 * i);
                // Written as a negated comparison so that NaN, which fails every ordered
                // comparison, is refused along with values that are too large.
                if (!(std::fabs(*f[i]) <= kWaterValueLimit)) return Fail("water value out of range");
            }
            s->absorptionColour = U32(r + 45);
            s->patternColour = U32(r + 49);
            return Name(r + 53, &s->waterTexture) && Name(r + 55, &s->waterBump);
        }
        case WIND: {
            s->windAzimuth = r[0] * kTwoPi / 256.0f;
            float e = r[1] * kTwoPi / 256.0f;
            // Angles past a quarter turn count as negative: byte 64 stays at +90 degrees, while
            // byte 224 is 315 degrees and becomes -45.
            if (e > kHalfPi) e -= kTwoPi;
            s->windElevation = e;
            s->gustiness = r[2] / 256.0f;
            s->windStrength = r[3] * 3.90625f;
            return true;
        }
        }
        return false;
    }

    // Fills every group of a set from an index block; the present word gets
    // the groups whose index is not 0. Names are the dependency list's.
    bool Fill(const uint8_t* block, EnvSet* s) {
        s->present = 0;
        for (uint32_t g = 0; g < GROUPS; ++g) {
            const uint16_t row = U16(block + 2 * g);
            const Table&   t = tables[g];
            // Row 0 is checked and loaded like the others although it sets no present bit, so
            // every table needs at least one row.
            if (row >= t.count) return Fail("row index beyond its table");
            if (!FillGroup(g, t.rows + uint64_t(row) * t.rowSize, s)) return false;
            if (row) s->present |= kPresentBit[g];
        }
        return true;
    }
};

// The list is a run of zero-terminated strings closed by an empty one. The pointers refer to the
// caller's text; a null list gives no names, and then any index but 0xFFFF is refused.
void SplitNames(const char16_t* deps, std::vector<const char16_t*>* out) {
    if (!deps) return;
    while (*deps) {
        out->push_back(deps);
        while (*deps) ++deps;
        ++deps;
    }
}

// Reads the sub-chunks in their fixed order. On failure the environment is left partly filled but
// consistent, so that EnvFreeUnbound can release it.
bool ReadAll(Reader& r, Environment* env) {
    if (!r.Fits(8)) return r.Fail("truncated header");
    if (U32(r.at) != kMagic) return r.Fail("wrong signature");
    const uint32_t version = U32(r.at + 4);
    // The low half must match exactly; the high half is not checked here and selects the sky row
    // size below.
    if ((version & 0xFFFF) != kVersion) return r.Fail("wrong version");
    r.at += 8;
    for (uint32_t g = 0; g < GROUPS; ++g) {
        const uint32_t size = g == SKY && (version >> 16) ? 16 : kRowSize[g];
        if (!r.ReadTable(g, size)) return false;
    }

    // The default set.
    if (!r.SubChunk(8)) return false;
    // Eight 16-bit row indices and one byte for the sun angle.
    if (!r.Fits(17)) return r.Fail("truncated default set");
    EnvSet& def = env->defaultArea.set;
    EnvSetReleaseNames(&def);
    // The block is decoded into a copy that is stored after its names are pooled. If Fill fails
    // halfway, the environment does not hold names that EnvFreeUnbound would release without a
    // reference.
    EnvSet filled = def;
    filled.sunAngle = r.at[16] * kTwoPi / 256.0f;
    if (!r.Fill(r.at, &filled)) return false;
    EnvSetInternNames(&filled);
    // Replaces the bits from Fill: the default set is the fallback for every group, so it counts
    // as supplying them all.
    filled.present = 0xFFFFFFFFu;
    def = filled;
    r.at += 17;

    // The areas.
    if (!r.SubChunk(9)) return false;
    if (!r.Fits(2)) return r.Fail("truncated area list");
    const uint32_t n = U16(r.at);
    r.at += 2;
    // An area record is 16 bytes of row indices, then centre x and y, inner and outer radius at 4
    // bytes each.
    if (!r.Fits(uint64_t(n) * 32)) return r.Fail("truncated area list");
    const uint32_t want = 2 * env->areas.count + n;
    ArrayReserve(&env->areas, want > env->areas.capacity ? want : env->areas.capacity);
    for (uint32_t i = 0; i < n; ++i, r.at += 32) {
        // Starting from the default supplies the sun angle, which Fill does not touch. Fill then
        // overwrites all eight names, so none of the default's references is shared, and interning
        // takes the area's own.
        EnvSet s = def;
        s.centreX = float(S32(r.at + 16));
        s.centreY = float(S32(r.at + 20));
        const float inner = float(U32(r.at + 24)), outer = float(U32(r.at + 28));
        // Radii are kept squared. For an area that gets a polygon, the centre and the outer value
        // are replaced further down, and the inner one stays as the width of its fade band.
        s.innerRadiusSq = inner * inner;
        s.outerRadiusSq = outer * outer;
        if (!r.Fill(r.at, &s)) return false;
        EnvSetInternNames(&s);
        // Allocated after the set has decoded, so a refused record leaves no area behind.
        // Placement new is needed to construct the members in raw memory.
        auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvDataImport", __LINE__)) EnvArea{};
        a->set = s;
        ArrayAdd(&env->areas, a);
    }

    // The tags.
    if (!r.SubChunk(11)) return false;
    if (!r.Fits(2)) return r.Fail("truncated tag list");
    const uint32_t tags = U16(r.at);
    r.at += 2;
    if (tags) {
        if (!r.Fits(uint64_t(tags) * 5)) return r.Fail("truncated tag list");
        // Each record is a 16-bit tag, a 16-bit area index and a flag byte. The areas must be read
        // before this, because the index is checked against them and the area gets a pointer back
        // to its tag.
        for (uint32_t i = 0; i < tags; ++i, r.at += 5) {
            const uint16_t area = U16(r.at + 2);
            if (area != 0xFFFF && area >= env->areas.count) return r.Fail("tag of a missing area");
            auto* t = new (MemAlloc(sizeof(EnvTag), 0, "EnvDataImport", __LINE__)) EnvTag{};
            t->tag = U16(r.at);
            t->area = area == 0xFFFF ? -1 : int32_t(area);
            t->disabled = r.at[4] & 1;
            HashAdd(&env->tags, t, HashU32(t->tag));
            EnvArea* bound = area == 0xFFFF ? &env->defaultArea : env->areas[area];
            // When several tags name the same area, all stay in the table and the area points to
            // the last one.
            bound->tag = t;
        }
    }

    // The polygons, when there are some.
    const uint8_t* mark = r.at;
    // The id is peeked at directly because this sub-chunk may be absent, which SubChunk would
    // report as a fault.
    if (r.Fits(1) && *r.at == 12) {
        r.at += 1;
        if (!r.Fits(2)) return r.Fail("truncated polygon list");
        const uint32_t polys = U16(r.at);
        r.at += 2;
        // Several polygon records may name one area and their corners are appended, so the
        // bounding circles wait until all records are in. A repeated index just computes the same
        // circle again.
        std::vector<uint32_t> touched;
        for (uint32_t i = 0; i < polys; ++i) {
            if (!r.Fits(3)) return r.Fail("truncated polygon");
            const uint32_t corners = r.at[0];
            const uint16_t area = U16(r.at + 1);
            r.at += 3;
            if (!corners) return r.Fail("polygon without corners");
            if (area >= env->areas.count) return r.Fail("polygon of a missing area");
            if (!r.Fits(uint64_t(corners) * 8)) return r.Fail("truncated polygon");
            EnvArea* a = env->areas[area];
            for (uint32_t c = 0; c < corners; ++c, r.at += 8) {
                const Vec2 p{F32(r.at), F32(r.at + 4)};
                // The negated form refuses NaN as well.
                if (!(std::fabs(p.x) <= kCornerLimit && std::fabs(p.y) <= kCornerLimit))
                    return r.Fail("polygon corner out of range");
                ArrayAdd(&a->polygon, p);
            }
            touched.push_back(area);
        }
        for (uint32_t area : touched) {
            EnvArea* a = env->areas[area];
            Vec2 centre;
            // The circle gives the area its centre and the squared distance of its farthest
            // corner.
            PartitionBoundingCircle(a->polygon.data, a->polygon.count, &centre, &a->set.outerRadiusSq);
            a->set.centreX = centre.x;
            a->set.centreY = centre.y;
        }
    } else {
        r.at = mark;
    }

    // A circle's fade band runs from the inner to the outer radius.
    for (uint32_t i = 0; i < env->areas.count; ++i) {
        const EnvArea* a = env->areas[i];
        // Polygons are exempt because their inner value is a band width, not a radius. Equal radii
        // are accepted.
        if (!a->polygon.count && a->set.innerRadiusSq > a->set.outerRadiusSq)
            return r.Fail("area inner radius above its outer radius");
    }

    // The marker is checked but not consumed, and bytes after it are not looked at.
    if (!r.Fits(1) || *r.at != 255) return r.Fail("end marker missing");
    return true;
}

}  // namespace

// The result is unbound and needs EnvBind before use. Names are pooled and corners copied, so
// payload and deps may go once this returns. A null payload counts as empty and is refused as a
// truncated header.
Environment* EnvDataRead(uint32_t size, const void* payload, const char16_t* deps) {
    Environment* env = EnvAllocate();
    Reader r{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + (payload ? size : 0), {}, {}};
    SplitNames(deps, &r.names);
    if (!ReadAll(r, env)) {
        LogMsgA(LOG_LEVEL_ERROR, "Environment chunk refused: %s", r.fault ? r.fault : "corrupt");
        EnvFreeUnbound(env);
        return nullptr;
    }
    return env;
}

// Reads and binds in one step. A refused chunk gives null and nothing is bound, so the caller has
// to provide a replacement environment or do without.
Environment* EnvLoad(const float extents[4], uint32_t size, const void* payload, const char16_t* deps,
                     Terrain* terrain, MapWater* water) {
    Environment* env = EnvDataRead(size, payload, deps);
    if (env) EnvBind(env, extents, terrain, water);
    return env;
}
