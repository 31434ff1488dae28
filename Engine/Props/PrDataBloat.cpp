// Expanding a distributed "Props" payload into the working one: records get
// their orientation vectors, scale and world points, the collision build
// adds the outlines, owners and link points, and the ids and textures are
// copied. The output is appended only as a whole payload is produced.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Props/PrInternal.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsPathPack.h"

namespace {
// One cursor walks the stripped payload through sub-chunks 0, 4, an optional 6 and 255, while the
// output gains 1, 2 and 3 between 0 and 4. Those three come from PrCollisionBuild, which reads the
// expanded records back out of the output, so the props have to be written before anything else
// can follow. Everything goes into a scratch array first; a failure at any step drops it and
// leaves the caller's array as it was.
const char kSource[] = "PrDataBloat";
constexpr uint32_t kStage = MAP_STAGE_STRIPPED;
constexpr uint32_t kOut = MAP_STAGE_BLOATED;


template <class T>
void Put(Array<uint8_t>* out, const T& v) {
    std::memcpy(ArrayAppend(out, sizeof(T)), &v, sizeof(T));
}

bool Sub(PrCursor* c, uint32_t id) { return c->at < c->end && MsChunkRead(kStage, &c->at, c->end, id, nullptr); }

// Forward and up vectors from three angle bytes (steps of 2 pi / 256).
void OrientFromAngles(uint8_t a, uint8_t b, uint8_t c, float forward[3], float up[3]) {
    const float step = 0.02454369328916073f;
    const float fa = float(a) * step, fb = float(b) * step, fc = float(c) * step;
    const float sa = std::sin(fa), ca = std::cos(fa), sb = std::sin(fb), cb = std::cos(fb);
    const float sc = std::sin(fc), cc = std::cos(fc);
    // With all angles 0 this gives forward (0,1,0) and up (0,0,-1). A value of 64 is a quarter
    // turn: c = 64 alone swings forward to (1,0,0), and a = 64 alone tips it to (0,0,-1).
    forward[0] = sc * cb - sa * sb * cc;
    forward[1] = ca * cc;
    forward[2] = -sb * sc - sa * cb * cc;
    up[0] = -ca * sb;
    up[1] = -sa;
    up[2] = -ca * cb;
}

bool BloatProps(PrCursor* c, const char16_t* names, MsProgress* progress, Array<uint8_t>* out,
                PrCollisionResult* paths) {
    if (!Sub(c, 0)) return false;
    uint32_t sizePos = 0;
    MsChunkWrite(kOut, 0, 0, &sizePos, out);
    uint16_t n = 0;
    if (!c->Read(&n)) return false;
    Put(out, n);
    // Without props the build does not run, and sub-chunks 1 to 3 are still written, from the
    // untouched result.
    if (n) {
        const uint32_t first = out->count;
        for (uint32_t i = 0; i < n; ++i) {
            PropRecordStripped s;
            if (!c->Read(&s)) return false;
            // Each point takes two 16-bit numbers. This check covers them all, which is why the
            // reads in the loop below ignore their result.
            if (!c->Has(uint64_t(s.points) * 4)) return false;
            PropRecord r{};
            r.name = s.name;
            std::memcpy(r.position, s.position, sizeof r.position);
            // The offset keeps a stored 0 above zero, at 0.0078125, as the importer refuses a
            // scale of 0; a stored 128 gives 1.00390625.
            r.scale = float(s.scale) * 0.007781982421875f + 0.0078125f;
            float forward[3], up[3];
            OrientFromAngles(s.a, s.b, s.c, forward, up);
            std::memcpy(r.forward, forward, sizeof forward);  // packed fields
            std::memcpy(r.up, up, sizeof up);
            r.flags = s.flags;
            r.points = s.points;
            Put(out, r);
            for (uint32_t k = 0; k < s.points; ++k) {
                int16_t d[2];
                c->Read(&d);
                // Points are stored as offsets from the prop: x = 1000 with an offset of -20
                // becomes 980 in the world.
                Put(out, PropPoint{s.position[0] + float(d[0]), s.position[1] + float(d[1])});
            }
        }
        // The build writes the radius fields of the records just written.
        if (!PrCollisionBuild(n, out->count - first, out->data + first, names, progress, paths)) return false;
    }
    MsChunkEnd(kOut, sizePos, out);
    return true;
}

// Writes a 32-bit count and then the elements as they lie in memory, the layout ImportArray reads
// back, so a change to an element type also changes the payload format.
template <class T>
void WriteArray(Array<uint8_t>* out, uint32_t id, const T* data, uint32_t count) {
    uint32_t sizePos = 0;
    MsChunkWrite(kOut, id, 0, &sizePos, out);
    Put(out, count);
    if (count) std::memcpy(ArrayAppend(out, count * sizeof(T)), data, count * sizeof(T));
    MsChunkEnd(kOut, sizePos, out);
}

bool BloatIds(PrCursor* c, Array<uint8_t>* out) {
    if (!Sub(c, 4)) return false;
    uint16_t count = 0;
    if (!c->Read(&count) || !c->Has(uint64_t(count) * sizeof(PropIdEntry))) return false;
    uint32_t sizePos = 0;
    MsChunkWrite(kOut, 4, 0, &sizePos, out);
    Put(out, count);
    // The entries are copied unchanged; whether each names an existing prop is checked by
    // ImportIds.
    if (count) std::memcpy(ArrayAppend(out, count * 4u), c->at, count * 4u);
    c->at += count * 4u;
    MsChunkEnd(kOut, sizePos, out);
    return true;
}

bool BloatTextures(PrCursor* c, Array<uint8_t>* out) {
    // This sub-chunk may be absent. The cursor is put back then, so that the caller can read the
    // end marker from the same place, and the output gets no sub-chunk 6 either.
    PrCursor back = *c;
    if (!Sub(c, 6)) {
        *c = back;
        return true;
    }
    uint8_t zero = 1;
    uint16_t count = 0;
    if (!c->Read(&zero) || zero != 0 || !c->Read(&count) || !c->Has(uint64_t(count) * 4)) return false;
    uint32_t sizePos = 0;
    MsChunkWrite(kOut, 6, 0, &sizePos, out);
    Put(out, zero);
    Put(out, count);
    if (count) std::memcpy(ArrayAppend(out, count * 4u), c->at, count * 4u);
    c->at += count * 4u;
    MsChunkEnd(kOut, sizePos, out);
    return true;
}

bool BloatPayload(PrCursor* c, const char16_t* names, MsProgress* progress, Array<uint8_t>* out) {
    uint32_t signature = 0;
    uint8_t version = 0;
    if (!c->Read(&signature) || !c->Read(&version)) return false;
    if (signature != kPropsSignature || (version != kPropsVersion && version != kPropsVersionAlso)) return false;
    Put(out, kPropsSignature);
    // Either accepted input version is written out as kPropsVersion.
    Put(out, kPropsVersion);
    PrCollisionResult paths;
    if (!BloatProps(c, names, progress, out, &paths)) return false;
    WriteArray(out, 1, paths.outline.data, paths.outline.count);
    WriteArray(out, 2, paths.owners.data, paths.owners.count);
    Array<PropPoint> links(32);
    // The build gives link points with a height; the payload keeps only x and y.
    for (const Vec3& p : paths.links) ArrayAdd(&links, PropPoint{p.x, p.y});
    WriteArray(out, 3, links.data, links.count);
    if (!BloatIds(c, out) || !BloatTextures(c, out) || !Sub(c, 255)) return false;
    MsChunkWrite(kOut, 255, 0, nullptr, out);
    return true;
}
}  // namespace

bool PropsBloat(uint32_t size, const void* payload, const char16_t* names, MsProgress* progress,
                Array<uint8_t>* out) {
    ASSERT_AT(out, kSource, __LINE__);
    if (!payload || !size) return false;
    PrCursor c{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    Array<uint8_t> result(4096);
    if (!BloatPayload(&c, names, progress, &result)) return false;
    std::memcpy(ArrayAppend(out, result.count), result.data, result.count);
    return true;
}
