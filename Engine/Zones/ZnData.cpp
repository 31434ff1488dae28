// The Zones chunk: import of the stored stage into a new layer, and the
// expansion of the raw stage (names dropped, each zone's placement mask
// built) into the stored one. Every read is bounded by the payload; a
// malformed payload is refused whole and nothing of the partial layer stays.
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Rtl.h"
#include "Engine/Services/MapStage.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Zones/ZnInternal.h"

namespace {

// Turns a zones payload into a live layer, or a raw payload into a stored one. Both run a Reader
// over the bytes; its ok flag drops at the first failed read and stays down, so a step may read
// several fields and test it once. ZnDataRead takes definitions, level-0 models, zones, masks and
// the end record in that order, because models refer to definition names by index and zones to
// definitions by id. ZnDataExpand walks the raw records, builds temporary zones to compute their
// masks, and appends the stored form to an output array.
constexpr uint32_t kStored = 2;
constexpr uint32_t kRaw = 1;

struct Reader {
    const uint8_t* cur;
    const uint8_t* end;
    bool           ok = true;

    // n is 64-bit so that a caller's product can't wrap: 0x40000000 four-byte items make
    // 0x100000000 bytes, which is refused here instead of being cut to 0 by the cast. The result
    // points into the payload at whatever alignment it has, hence the memcpy in the readers below.
    const uint8_t* Take(uint64_t n) {
        if (!ok || n > 0xFFFFFFFFu) return Fail();
        const uint8_t* p = BufReadTake(&cur, end, uint32_t(n));
        if (!p) ok = false;
        return p;
    }
    const uint8_t* Fail() {
        ok = false;
        return nullptr;
    }
    // A failed read gives 0, the same as a stored 0, so ok must be tested before the value is
    // relied on.
    uint32_t D() {
        const uint8_t* p = Take(4);
        uint32_t v = 0;
        if (p) memcpy(&v, p, 4);
        return v;
    }
    float F() {
        const uint8_t* p = Take(4);
        float v = 0;
        if (p) memcpy(&v, p, 4);
        return v;
    }
    uint32_t B() {
        const uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    template <class T>
    bool Run(std::vector<T>* out, uint64_t n) {
        // Taking the bytes before the resize means a huge count in a short payload fails before
        // memory is allocated for it.
        const uint8_t* p = Take(n * sizeof(T));
        if (!p) return false;
        out->resize(size_t(n));
        if (n) memcpy(out->data(), p, size_t(n) * sizeof(T));
        return true;
    }
    bool Chunk(uint32_t stage, uint32_t id, uint32_t* size) {
        if (!ok) return false;
        // A header that MsChunkRead turns down clears ok as well, so nothing after it can be read
        // by mistake.
        if (!MsChunkRead(stage, &cur, end, id, size)) ok = false;
        return ok;
    }
};

bool Refuse(const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Zones: %s", why);
    return false;
}

// The next dependency name, or null when the list has ended (an empty name).
const char16_t* NextName(const char16_t** cursor) {
    // Names lie end to end: "a", "b", "" gives a, then b, then null on this and later calls, as
    // the cursor stays on the empty name. The result points into the list and is no copy.
    if (!*cursor || !**cursor) return nullptr;
    const char16_t* s = *cursor;
    while (**cursor) ++*cursor;
    ++*cursor;
    return s;
}

// Model names are drawn from the dependency list in payload order and also appended to names,
// repeats included. ReadClusterModels picks from that flat list by index, so its order must not
// change.
bool ReadDefinitions(ZnZones* zn, Reader* r, const char16_t** deps, std::vector<const char16_t*>* names) {
    if (!r->Chunk(kStored, 1, nullptr)) return false;
    const uint32_t count = r->D();
    for (uint32_t d = 0; d < count && r->ok; ++d) {
        const uint32_t id = r->D(), E = r->D(), M = r->D();
        std::vector<uint32_t> band, perEntry, flags;
        std::vector<float> rs, rl, dens, scale, weights;
        std::vector<uint8_t> noise8;
        if (!r->Run(&band, E) || !r->Run(&rs, E) || !r->Run(&rl, E) || !r->Run(&dens, E) || !r->Run(&scale, E) ||
            !r->Run(&noise8, E) || !r->Run(&perEntry, E) || !r->Run(&weights, M) || !r->Run(&flags, M))
            return false;
        // The sum is 64-bit so that large counts can't wrap round to M. ZnDefAdd walks weights,
        // flags and names by these counts, so equality keeps it inside the arrays: counts 2 and 3
        // need M = 5.
        uint64_t sum = 0;
        for (uint32_t c : perEntry) sum += c;
        if (sum != M) return Refuse("a definition's model counts do not add up");
        // ZnDefAdd takes id 0 as a request to pick an id itself, and zones could then not refer to
        // the definition by its stored id.
        if (id == 0 || id > kZnDefMaxId) return Refuse("a definition id is out of range");
        std::vector<const char16_t*> own(M);
        for (uint32_t m = 0; m < M; ++m) {
            own[m] = NextName(deps);
            if (!own[m]) return Refuse("the dependency list holds too few model names");
            names->push_back(own[m]);
        }
        std::vector<uint32_t> noise(noise8.begin(), noise8.end());
        const ZnDefInput in{E,           band.data(),     rs.data(),      rl.data(),    dens.data(), scale.data(),
                            noise.data(), perEntry.data(), weights.data(), flags.data(), own.data()};
        if (!ZnDefAdd(&zn->defs, id, nullptr, in)) return false;
    }
    return r->ok;
}

bool ReadClusterModels(ZnZones* zn, Reader* r, const std::vector<const char16_t*>& names) {
    if (!r->Chunk(kStored, 2, nullptr)) return false;
    const uint32_t n = r->B();
    if (!r->ok) return false;
    // No level-0 models is a valid state. ok was tested first because a failed read gives 0 too.
    if (n == 0) return true;
    std::vector<uint32_t> index;
    std::vector<uint8_t> codes;
    if (!r->Run(&index, n) || !r->Run(&codes, (n + 1) / 2)) return false;
    std::vector<const char16_t*> list(n);
    std::vector<uint8_t> sizes(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (index[i] >= names.size()) return Refuse("a level-0 model index is past the model names");
        list[i] = names[index[i]];
        // Two size codes share a byte, low half first. With n = 3 there are 2 bytes: model 0 has
        // the low half of byte 0, model 1 its high half, model 2 the low half of byte 1.
        sizes[i] = uint8_t((codes[i / 2] >> (4 * (i & 1))) & 15);
    }
    ZnClusterModelsRegister(&zn->models, n, list.data(), sizes.data());
    return true;
}

bool ReadZones(ZnZones* zn, Reader* r) {
    if (!r->Chunk(kStored, 3, nullptr)) return false;
    const uint32_t count = r->D();
    for (uint32_t z = 0; z < count && r->ok; ++z) {
        const uint32_t defId = r->D(), seed = r->B();
        const float water = r->F();
        const uint32_t n = r->D();
        std::vector<Vec2> v;
        if (!r->Run(&v, n)) return false;
        const uint32_t offset = r->D();
        int32_t rect[4];
        for (int32_t& c : rect) c = int32_t(r->D());
        if (!r->ok) return false;
        // Such a zone is skipped, not refused. The test waits until the mask offset and rectangle
        // are read, so that the reader already stands at the next zone.
        if (n > kZnMaxVertices) {
            LogMsgA(LOG_LEVEL_ERROR, "Zone vertex count exceeded 100");
            continue;
        }
        if (n < 3) return Refuse("a zone has fewer than 3 vertices");
        if (!std::isfinite(water) || std::fabs(water) > 1.0e7f) return Refuse("a zone's water height is out of range");
        for (const Vec2& p : v)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1.0e7f || std::fabs(p.y) > 1.0e7f)
                return Refuse("a zone vertex is out of range");
        // The water height is rounded to a whole number here. The offset and rectangle refer to
        // the mask pool, which ReadMasks fills only afterwards.
        IZones::Zone* zone = ZnZoneCreate(&zn->set, &zn->defs, defId, n, v.data(), seed, std::nearbyint(water),
                                          offset, rect);
        if (!zone) return Refuse("a zone names a missing definition");
        ZnZoneAddToPartition(&zn->set, zone);
    }
    ZnZoneSetCompact(&zn->set);
    return r->ok;
}

bool ReadMasks(ZnZones* zn, Reader* r) {
    uint32_t size = 0;
    if (!r->Chunk(kStored, 4, &size)) return false;
    const uint8_t* p = r->Take(size);
    if (!p) return false;
    ZnZoneSetSetMask(&zn->set, p, size);
    return true;
}

bool ReadEnd(Reader* r) {
    uint32_t size = 0;
    if (!r->Chunk(kStored, 255, &size)) return false;
    // The end record's content is stepped over without being interpreted, but it has to be there
    // in full.
    return r->Take(size) != nullptr;
}

void PutD(Array<uint8_t>* out, uint32_t v) { memcpy(ArrayAppend(out, 4), &v, 4); }
void PutB(Array<uint8_t>* out, uint32_t v) { *ArrayAppend(out, 1) = uint8_t(v); }
void PutBytes(Array<uint8_t>* out, const void* p, uint32_t n) {
    // The data pointer of an empty vector may be null, which memcpy must not be given even for 0
    // bytes.
    if (n) memcpy(ArrayAppend(out, n), p, n);
}

// Copies {B id, D size} and its bytes unchanged.
bool CopyRecord(Reader* r, Array<uint8_t>* out) {
    const uint8_t* head = r->Take(5);
    if (!head) return false;
    uint32_t size;
    memcpy(&size, head + 1, 4);
    const uint8_t* body = r->Take(size);
    if (!body) return false;
    PutBytes(out, head, 5);
    PutBytes(out, body, size);
    return true;
}

bool ExpandDefinitions(Reader* r, Array<uint8_t>* out) {
    if (!r->Chunk(kRaw, 1, nullptr)) return false;
    uint32_t pos = 0;
    // The size is not known yet, so the header goes out with 0 and pos is kept for MsChunkEnd,
    // called once the definitions are written.
    MsChunkWrite(kStored, 1, 0, &pos, out);
    const uint32_t count = r->D();
    PutD(out, count);
    for (uint32_t d = 0; d < count && r->ok; ++d) {
        PutD(out, r->D());
        for (;;) {  // the name, a zero-terminated UTF-16 string
            // Characters are read and not written, which is how the name drops out. A name with no
            // terminator runs into a failed Take.
            const uint8_t* c = r->Take(2);
            if (!c) return false;
            if (c[0] == 0 && c[1] == 0) break;
        }
        const uint32_t E = r->D(), M = r->D();
        PutD(out, E);
        PutD(out, M);
        // An entry has six 4-byte fields and one noise byte, 25 in all; a model has a weight and
        // flags, 8. E = 2 and M = 3 give 50 + 24 = 74 bytes. Take refuses totals above 32 bits, so
        // the cast below loses nothing.
        const uint8_t* arrays = r->Take(uint64_t(E) * 25 + uint64_t(M) * 8);
        if (!arrays) return false;
        if (r->cur >= r->end) return Refuse("a raw definition ends the payload");
        PutBytes(out, arrays, uint32_t(uint64_t(E) * 25 + uint64_t(M) * 8));
    }
    if (!r->ok) return false;
    MsChunkEnd(kStored, pos, out);
    return true;
}

// Works in two passes: the first reads the zones and builds their masks in tmp, the second writes
// them out. The split is needed because a zone without a mask is written with the pool's final
// size as its offset, known only after the last mask.
bool ExpandZones(ZnZones* tmp, Reader* r, Array<uint8_t>* out) {
    if (!r->Chunk(kRaw, 3, nullptr)) return false;
    uint32_t pos = 0;
    MsChunkWrite(kStored, 3, 0, &pos, out);
    const uint32_t count = r->D();
    PutD(out, count);
    struct Raw {
        uint32_t defId, seed;
        float water;
        IZones::Zone* zone;  // null for a zone of more than 100 vertices, written without a mask
        std::vector<Vec2> v;
    };
    std::vector<Raw> zones;
    for (uint32_t z = 0; z < count && r->ok; ++z) {
        Raw raw{};
        raw.defId = r->D();
        raw.seed = r->B();
        const uint8_t* code = r->Take(2);
        const uint32_t n = r->D();
        if (!code || !r->Run(&raw.v, n)) return false;
        uint16_t c;
        memcpy(&c, code, 2);
        // Maps the 16-bit code onto a range of 50000 centred on 0: code 0 gives -25000, 32768
        // gives 0 and 65535 about 24999.24.
        raw.water = float(c) * 0.762939453125f - 25000.0f;
        if (n < 3) return Refuse("a raw zone has fewer than 3 vertices");
        for (const Vec2& p : raw.v)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1.0e7f || std::fabs(p.y) > 1.0e7f)
                return Refuse("a raw zone vertex is out of range");
        if (n <= kZnMaxVertices)
            raw.zone = ZnZoneCreate(&tmp->set, &tmp->defs, 0, n, raw.v.data(), raw.seed, raw.water, kZnComputeMask,
                                    nullptr);
        zones.push_back(std::move(raw));
    }
    if (!r->ok) return false;
    ZnZoneSetCompact(&tmp->set);
    MsChunkEnd(kStored, pos, out);
    for (const Raw& z : zones) {
        PutD(out, z.defId);
        PutB(out, z.seed);
        PutBytes(out, &z.water, 4);
        PutD(out, uint32_t(z.v.size()));
        PutBytes(out, z.v.data(), uint32_t(z.v.size() * sizeof(Vec2)));
        const IZones::Zone* zone = z.zone;
        // The pool's end and an empty rectangle fill the fields of a zone without a mask, keeping
        // the record layout the same.
        PutD(out, zone ? zone->maskOffset : tmp->set.masks.count);
        const int32_t rect[4] = {zone ? zone->maskX0 : 0, zone ? zone->maskY0 : 0, zone ? zone->maskX1 : 0,
                                 zone ? zone->maskY1 : 0};
        PutBytes(out, rect, 16);
    }
    return true;
}
}  // namespace

ZnZones* ZnDataRead(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, const char16_t* deps) {
    ZnZones* zn = ZnZonesNew(rect, mapFlags, true);
    Reader r{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    // Holds pointers into deps, so deps must stay in place for the whole call.
    std::vector<const char16_t*> names;
    const char16_t* cursor = deps;
    bool ok = r.D() == kZnMagic;
    ok = ok && r.D() == kZnVersion && r.ok;
    ok = ok && ReadDefinitions(zn, &r, &cursor, &names);
    ok = ok && ReadClusterModels(zn, &r, names);
    ok = ok && ReadZones(zn, &r);
    ok = ok && ReadMasks(zn, &r);
    ok = ok && ReadEnd(&r);
    if (!ok) {
        ZnZonesFree(zn);
        return nullptr;
    }
    // The atlas comes before the grid is filled, since level-0 models have no cluster-table entry
    // until it is built.
    ZnClusterBuildAtlas(zn);
    ZnGridRepopulate(zn);
    return zn;
}

bool ZnDataExpand(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, Array<uint8_t>* out) {
    ZnZones* tmp = ZnZonesNew(rect, mapFlags, false);
    Reader r{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    bool ok = r.D() == kZnMagic;
    // The raw form has its version in one byte and the stored form in four, so the header is
    // written anew, not copied.
    ok = ok && r.B() == kZnVersion && r.ok;
    if (ok) {
        PutD(out, kZnMagic);
        PutD(out, kZnVersion);
    }
    ok = ok && ExpandDefinitions(&r, out);
    // The level-0 model record passes through as it is; its indices still fit, as the definitions
    // keep their order and model counts.
    ok = ok && CopyRecord(&r, out);
    ok = ok && ExpandZones(tmp, &r, out);
    if (ok) {
        uint32_t pos = 0;
        // The mask chunk has no raw counterpart. It can be written only now, from the pool that
        // ExpandZones filled.
        MsChunkWrite(kStored, 4, 0, &pos, out);
        PutBytes(out, tmp->set.masks.data, tmp->set.masks.count);
        MsChunkEnd(kStored, pos, out);
    }
    ok = ok && CopyRecord(&r, out);
    ZnZonesFree(tmp);
    // Output is appended as the steps go, so after false out may hold a partial result that the
    // caller must drop.
    return ok;
}
