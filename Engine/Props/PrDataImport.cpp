// Reading a "Props" payload of the bloated stage into a props layer. Every
// count, name index and prop index is checked against what is there; a
// payload that fails a check is refused whole.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Props/PrInternal.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsPathPack.h"

namespace {
// Fills a fresh layer from one cursor that passes through the sub-chunks in fixed order, with only
// the textures optional. The props come first because the ids and textures refer to them by index.
// The helpers do not undo their work when they fail: the false travels up to PropsImport, which
// destroys the half-filled layer and returns null.
const char kSource[] = "PrDataImport";


bool Sub(PrCursor* c, uint32_t id) { return MsChunkRead(MAP_STAGE_BLOATED, &c->at, c->end, id, nullptr); }

bool Finite(const float* v, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A record the layer can place and draw: finite numbers and a scale the
// models take (0 < scale < 10000).
bool Sound(const PropRecord& r) {
    // The record is packed: its fields are copied out before use.
    float v[9];
    std::memcpy(v, r.position, 12);
    std::memcpy(v + 3, r.up, 12);
    std::memcpy(v + 6, r.forward, 12);
    // A scale that is not a number fails both comparisons, so it needs no finite test of its own.
    return Finite(v, 9) && std::isfinite(r.radius) &&
           r.radius >= 0.0f && r.scale > 0.0f && r.scale < 10000.0f;
}

bool ImportProps(Props* props, PrCursor* c, const char16_t* names) {
    if (!Sub(c, 0)) return false;
    uint16_t n = 0;
    if (!c->Read(&n)) return false;
    // An empty list returns before the names are looked at.
    if (n == 0) return true;
    Array<uint32_t> offsets(64);
    MsPathPackOffsets(names, &offsets);
    ArrayReserve(&props->props, n);
    for (uint32_t i = 0; i < n; ++i) {
        PropRecord r;
        if (!c->Read(&r)) return false;
        const char16_t* name = MsPathPackName(names, offsets, r.name);
        // A model name that cannot be resolved refuses the payload, unlike a texture name, which
        // ImportTextures lets pass.
        if (!name || !*name || !Sound(r)) return false;
        IProps::Prop* prop = PropsAddProp(props, i, name, r);
        if (r.points) {
            if (!c->Has(uint64_t(r.points) * sizeof(PropPoint))) return false;
            PropPoint points[255];
            std::memcpy(points, c->at, r.points * sizeof(PropPoint));
            c->at += r.points * sizeof(PropPoint);
            prop->pointCount = r.points;
            // The points go into a store shared by the layer; the prop keeps their number and
            // where they begin.
            prop->firstPoint = PropPointStoreAdd(&props->pointStore, r.points, points);
        }
    }
    return true;
}

// Sub-chunks 1 to 3: a uint32 count of fixed-size elements, kept or skipped.
template <class T>
bool ImportArray(PrCursor* c, uint32_t id, Array<T>* keep) {
    if (!Sub(c, id)) return false;
    uint32_t count = 0;
    // The product is taken in 64 bits: 0x20000001 elements of 8 bytes would wrap to 8 in 32 bits
    // and pass the check.
    if (!c->Read(&count) || !c->Has(uint64_t(count) * sizeof(T))) return false;
    if (keep) {
        ArrayTruncate(keep, 0);
        if (count) std::memcpy(ArrayAppend(keep, count), c->at, count * sizeof(T));
    }
    // The cursor moves on even when nothing is kept, since the next sub-chunk starts behind these
    // elements.
    c->at += uint64_t(count) * sizeof(T);
    return true;
}

bool ImportIds(Props* props, PrCursor* c) {
    if (!Sub(c, 4)) return false;
    uint16_t count = 0;
    if (!c->Read(&count)) return false;
    if (count == 0) return true;
    if (!c->Has(uint64_t(count) * sizeof(PropIdEntry))) return false;
    // The records hold the hash links: the array is sized once.
    ASSERT_AT(props->idRecords.empty(), kSource, __LINE__);
    props->idRecords.resize(count);
    PropIdRecord* records = props->idRecords.data();
    for (uint32_t i = 0; i < count; ++i) {
        PropIdEntry e;
        c->Read(&e);
        // An entry naming no prop is a damaged map: refused, not fatal.
        if (e.prop >= props->props.count) return false;
        PropIdRecord* r = &records[i];
        r->id = e.id;
        r->index = e.prop;
        // PropsFindById searches this table, whose links lie inside the records, so idRecords must
        // not be resized from here on.
        HashAdd(&props->ids, r, HashU32(r->id));
        IProps::Prop* prop = props->props.data[e.prop];
        // If two entries name the same prop, it points at the later record, while both records
        // stay in the table and lead to it.
        prop->idRecord = r;
        if (!(prop->flags & PROP_ID_NO_FLAG)) prop->flags |= PROP_HAS_ID;
    }
    return true;
}

bool ImportTextures(Props* props, PrCursor* c, const char16_t* names) {
    PrCursor back = *c;
    if (!Sub(c, 6)) {
        *c = back;
        return true;
    }
    uint8_t zero = 1;
    uint16_t count = 0;
    if (!c->Read(&zero) || zero != 0 || !c->Read(&count)) return false;
    if (!c->Has(uint64_t(count) * 4)) return false;
    Array<uint32_t> offsets(64);
    MsPathPackOffsets(names, &offsets);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t entry[2];
        c->Read(&entry);
        // The first number is the prop, the second the texture's name index.
        if (entry[0] >= props->props.count) return false;
        IProps::Prop* prop = props->props.data[entry[0]];
        // A prop may be listed more than once; freeing the earlier name first lets the last entry
        // win without a leak.
        MemFree(prop->textureName);
        prop->textureName = nullptr;
        // An index without a name leaves the prop with no texture name and the import goes on.
        if (const char16_t* name = MsPathPackName(names, offsets, entry[1])) {
            const uint32_t n = StrLen(name) + 1;
            prop->textureName = static_cast<char16_t*>(MemAlloc(n * sizeof(char16_t), 0, kSource, __LINE__));
            std::memcpy(prop->textureName, name, n * sizeof(char16_t));
        }
    }
    return true;
}

bool ImportPayload(Props* props, PrCursor* c, const char16_t* names, bool keep) {
    uint32_t signature = 0;
    uint8_t version = 0;
    if (!c->Has(5) || !c->Read(&signature) || !c->Read(&version)) return false;
    if (signature != kPropsSignature || (version != kPropsVersion && version != kPropsVersionAlso)) return false;
    // The chain stops at the first failure and its order is the order of the payload, so the calls
    // cannot be rearranged.
    return ImportProps(props, c, names) && ImportArray(c, 1, keep ? &props->outline : nullptr) &&
           ImportArray(c, 2, keep ? &props->owners : nullptr) && ImportArray(c, 3, keep ? &props->links : nullptr) &&
           ImportIds(props, c) && ImportTextures(props, c, names) && Sub(c, 255);
}
}  // namespace

Props* PropsImport(const float rect[4], uint32_t size, const void* payload, const char16_t* names,
                   bool keepPathInputs) {
    // An empty payload is a caller's error here, whereas PropsBloat answers it with false. The
    // layer returned belongs to the caller, who ends it with PropsDestroy.
    ASSERT_AT(payload && size, kSource, __LINE__);
    Props* props = PropsCreateEmpty(rect);
    PrCursor c{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    if (ImportPayload(props, &c, names, keepPathInputs)) return props;
    PropsDestroy(props);
    return nullptr;
}
