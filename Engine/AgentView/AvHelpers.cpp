/*
 * Serves the agent views with independent helpers. Sequence ids come from a fixed table, reached
 * through a hash index built on first use, and AvSeqRegister passes ids derived from it to the
 * models. The index from AvSeqPick feeds AvSeqDuration and AvSeqEventTime, which accept its -1.
 * The attach-point calls share one scratch array that each must leave empty, so they cannot be
 * nested. The rest wraps angles, tests rays against upright cylinders, logs text and broadcasts
 * small records.
 */
#include "Engine/AgentView/AvHelpers.h"

#include <algorithm>

#include "Engine/Frame/Frame.h"

#include <cmath>
#include <cstdarg>
#include <limits>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Str.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {
constexpr uint32_t N = AV_SEQ_NONE;
constexpr uint32_t R = 0x9F04883Fu;
}  // namespace

// A last column of N keeps a row out of AvSeqRegister, while AvSeqVariant still finds it. A row
// removed without lowering AV_SEQ_ALT_COUNT would leave a zero-filled one, which would be
// registered under base 0.
const AvSeqAlternative g_avSeqAlternatives[AV_SEQ_ALT_COUNT] = {
    {0x337C96C1, 0x3712868A, N, R},          {0x34D2901F, 0x337C96C1, 0x3712868A, R},
    {0x30213BC4, 0x3001EFF5, N, R},          {0x3001DCFE, 0x337C96C1, 0x3712868A, R},
    {0x33E47BF0, N, N, N},                   {0x3001EFF5, 0x338019B5, N, R},
    {0x37128598, 0x3712868A, 0x33E46F23, N}, {0x33E46E31, 0x33E46F23, N, N},
    {0x370D234D, 0x33E48D3C, N, N},          {0x372F7BDC, 0x33E48DF5, N, N},
    {0x30022D0D, 0x3001CE8E, N, N},          {0x3001CE8E, 0x3001EFF5, N, R},
    {0x3011E7B1, 0x337C96C1, N, R},          {0x35B1C59C, 0x33E46F23, N, N},
    {0x365BD0E4, 0x365BEA51, 0x365BE353, R}, {0x37136D6F, 0x371386DC, 0x365BEA51, R},
    {0x372D0C35, 0x372D25A2, 0x365BEA51, R}, {0x35A3BF31, 0x365BE353, 0x365BEA51, R},
    {0x365BEA51, 0x37316AC3, 0x365BE353, R}, {0x371386DC, 0x365BEA51, 0x365BE353, R},
    {0x372D25A2, 0x365BEA51, 0x365BE353, R}, {0x304ED229, 0x365BEA51, 0x365BE353, R},
    {0x304FEF53, 0x365BEA51, 0x365BE353, R}, {0x37316AC3, 0x365BEA51, 0x365BE353, R},
    {0x300025FB, 0x33E46F23, N, N},          {0x33E48D3C, 0x33E46F23, N, N},
    {0x305EA15B, 0x30321B82, 0x3158BD67, R}, {0x34249693, 0x35731EB7, 0x305009BE, R},
    {0x30398267, 0x305009BE, 0x337C96C1, R}, {0x3160244C, 0x30398267, 0x305009BE, R},
    {0x305009BE, 0x3176ABA3, 0x337C96C1, R}, {0x3176ABA3, 0x305009BE, 0x337C96C1, R},
    {0x3869A0D8, 0x3712868A, N, N},          {0x37306E37, 0x305009BE, 0x337C96C1, R},
    {0x30500FF1, 0x37306E37, 0x337C96C1, R}, {0x35621277, 0x35731EB7, 0x305009BE, R},
    {0x30321B82, 0x3158BD67, 0x3712868A, R}, {0x3158BD67, 0x30321B82, 0x3712868A, R},
    {0x36557AF2, 0x30321B82, 0x3158BD67, R}, {0x3719E6E0, 0x30321B82, 0x33E46F23, R},
    {0x300F0B66, 0x3712868A, N, N},          {0x3712868A, 0x33E46F23, N, N},
    {0x33D7112B, 0x300F0B66, 0x3712868A, N}, {0x33E46F23, 0x3712868A, N, N},
    {0x370D243F, 0x33D7112B, N, N},          {0x372F7CCE, 0x370D243F, N, N},
    {0x338019B5, N, N, N},                   {0x36FF1A97, 0x304FEF10, 0x33E46F23, R},
    {0x304FEF10, 0x36FF1A97, 0x33E46F23, R}, {0x33E48DF5, 0x33E48D3C, 0x33E46F23, N},
    {0x36738A6D, 0x338019B5, N, N},          {0x31B7057B, 0x300025FB, 0x33E46F23, N},
    {0x33BBD495, 0x300F0B66, 0x305009BE, R}, {0x337428C9, 0x365BE353, N, R},
    {0x3712C1C2, 0x365BE353, N, R},          {0x372C6088, 0x365BE353, N, R},
    {0x365BE353, 0x365BEA51, 0x337428C9, R},
};

namespace {

// Open-addressing index of the table by base number: 128 slots (57 + 1
// rounded up to a power of two, doubled), linear probing, base -1 free.
constexpr uint32_t kSlots = 128;
// The 57 rows leave free slots among the 128, and Find relies on that: a probe for an unknown base
// ends only at a null slot. Probing wraps from slot 127 to 0. Of two rows with the same base, the
// earlier would be found.
struct SeqIndex {
    const AvSeqAlternative* slot[kSlots] = {};
    SeqIndex() {
        for (const AvSeqAlternative& r : g_avSeqAlternatives) {
            uint32_t i = HashU32(r.base) & (kSlots - 1);
            while (slot[i]) i = (i + 1) & (kSlots - 1);
            slot[i] = &r;
        }
    }
    const AvSeqAlternative* Find(uint32_t base) const {
        for (uint32_t i = HashU32(base) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            if (!slot[i]) return nullptr;
            if (slot[i]->base == base) return slot[i];
        }
    }
};
const SeqIndex& Index() {
    static const SeqIndex index;
    return index;
}

// Attach-point scratch, grown in chunks of 21 points; empty between calls.
Array<Vec3>& Scratch() {
    static Array<Vec3> scratch{21};
    return scratch;
}

// Gives 0 to 22, the range the factor 23 in AvSeqStanceId leaves room for. Some letters share a
// code and thus an id: k with j (9), v with q (15), z with x (21).
uint32_t StanceCode(char letter) {
    ASSERT(letter >= 'a' && letter <= 'z');
    switch (letter) {
        case 'k': return 9;
        case 'v': return 15;
        case 'w': return 20;
        case 'x': return 21;
        case 'y': return 22;
        case 'z': return 21;
        default: break;
    }
    if (letter <= 'j') return uint32_t(letter - 'a');
    return uint32_t(letter - 'l') + 10;  // l..u
}

}  // namespace

// Each base owns 23 consecutive ids, in unsigned arithmetic that wraps at 32 bits. Base 0x300025FB
// with 'b' (code 1): the product wraps to 0x5003698D, plus 1 less 0x20000000 gives 0x3003698E.
uint32_t AvSeqStanceId(uint32_t base, char letter) { return 23u * base + StanceCode(letter) - 0x20000000u; }

uint32_t AvSeqVariant(uint32_t base, uint32_t variant) {
    ASSERT(variant <= 2);
    if (variant == 0) return base;
    const AvSeqAlternative* r = Index().Find(base);
    if (!r) return AV_SEQ_NONE;
    return variant == 1 ? r->alt1 : r->alt2;
}

// The 37 rows with flags, in eight stances each, make 296 pairs, handed over in one call.
void AvSeqRegister() {
    static const char kStances[] = {'b', 'h', 'w', 's', 'u', 't', 'p', 'd'};
    Array<ModelSeqFlags> pairs;
    for (const AvSeqAlternative& r : g_avSeqAlternatives) {
        if (r.flags == AV_SEQ_NONE) continue;
        for (char l : kStances) ArrayAdd(&pairs, ModelSeqFlags{AvSeqStanceId(r.base, l), r.flags});
    }
    ModelSetSequenceFlags(pairs.count, pairs.data);
}

// A key's sequences form a run of `count` indices from `first`. A nonzero variant picks a fixed
// one: first 4, count 3, variant 5 gives 4 + 4 % 3 = 5. Variant 0 picks at random, and only then
// is a random number drawn.
int32_t AvSeqPick(HModel model, uint32_t key, uint32_t variant) {
    int32_t first;
    uint32_t count;
    ModelFindSequences(model, key, &first, &count);
    if (count == 0) return -1;
    if (count == 1) return first;
    if (variant != 0) return first + int32_t((variant - 1) % count);
    return first + int32_t(RandGet() % count);
}

float AvSeqDuration(HModel model, int32_t index) {
    if (index == -1) return 1.0f;
    ModelSequenceInfo info;
    ModelGetSequence(model, uint32_t(index), &info);
    return info.duration;
}

// The first event with the key counts. Infinity for a missing one means that a comparison with
// elapsed time never finds it due.
float AvSeqEventTime(HModel model, int32_t index, uint32_t eventKey) {
    if (index == -1) return std::numeric_limits<float>::infinity();
    uint32_t n;
    const ModelSequenceEvent* ev = ModelGetSequenceEvents(model, uint32_t(index), &n);
    for (uint32_t i = 0; i < n; ++i)
        if (ev[i].key == eventKey) return ev[i].time;
    return std::numeric_limits<float>::infinity();
}

namespace {
// Fills the scratch array with the model's points of a kind.
void GatherPoints(HModel model, uint32_t kind) {
    Array<Vec3>& s = Scratch();
    ASSERT(s.count == 0);
    const Vec3* pts;
    uint32_t n;
    ModelGetLinkPoints(model, kind, &pts, &n);
    for (uint32_t i = 0; i < n; ++i) ArrayAdd(&s, pts[i]);
}
}  // namespace

int AvGetAttachPoint(HModel model, uint32_t kind, Vec3* out) {
    GatherPoints(model, kind);
    Array<Vec3>& s = Scratch();
    int found = s.count > 0;
    *out = found ? s.data[0] : Vec3{0, 0, 0};
    ArrayTruncate(&s, 0);
    return found;
}

// All or nothing: with fewer than `count` points `out` stays untouched, unlike AvGetAttachPoint,
// which writes a zero vector when it finds none.
int AvGetAttachPoints(HModel model, uint32_t kind, uint32_t count, Vec3* out) {
    GatherPoints(model, kind);
    Array<Vec3>& s = Scratch();
    int found = s.count >= count;
    if (found)
        for (uint32_t i = 0; i < count; ++i) out[i] = s.data[i];
    ArrayTruncate(&s, 0);
    return found;
}

void AvHelpersShutdown() {
    ASSERT(Scratch().count == 0);
    ArrayDestroy(&Scratch());
}

// Takes off or adds one turn at most, so the input must lie within three pi of 0: 4.0 becomes
// about -2.283, but 10.0 only 3.717.
void AvWrapAngle(float* angle) {
    constexpr float kPi = 3.14159265358979f;
    if (*angle > kPi)
        *angle -= 2.0f * kPi;
    else if (*angle < -kPi)
        *angle += 2.0f * kPi;
}

// On a hit `distance` shrinks or stays, never grows, so one record passed over several cylinders
// narrows to the nearest; a miss leaves it alone. The parameter reported is the smaller circle
// crossing, even where the ray comes in through a cap.
int AvIntersectCylinder(const Vec2& centre, const Vec3& origin, AvCylinderRay* ray) {
    const Vec3& d = ray->dir;
    float s1, s2;
    if (d.x == 0.0f && d.y == 0.0f) {
        // A ray without a horizontal component: inside the circle it meets
        // the cylinder where it crosses the z range (its caps).
        float dx = origin.x - centre.x, dy = origin.y - centre.y;
        if (d.z == 0.0f || dx * dx + dy * dy > ray->radius * ray->radius) return 0;
        // For origin z -500, dir z 2 and a range of -100 to 0, the crossings are 200 and 250; fmin
        // and fmax order them for a ray going either way.
        float a = (ray->zLow - origin.z) / d.z, b = (ray->zHigh - origin.z) / d.z;
        s1 = std::fmin(a, b);
        s2 = std::fmax(a, b);
    } else if (!Vec2RayCircleIntersectB(Circle{centre.x, centre.y, ray->radius}, Vec2{origin.x, origin.y},
                                        Vec2{d.x, d.y}, &s1, &s2)) {
        return 0;
    }
    if (s1 > ray->distance && s2 > ray->distance) return 0;
    float z1 = origin.z + s1 * d.z, z2 = origin.z + s2 * d.z;
    // Both crossings on the same side of the range mean a miss, and so does merely touching its
    // edge.
    if (z1 <= ray->zLow && z2 <= ray->zLow) return 0;
    if (z1 >= ray->zHigh && z2 >= ray->zHigh) return 0;
    ray->distance = std::fmin(s1, s2);
    return 1;
}

void AvLogf(int32_t level, const char16_t* format, ...) {
    char16_t buf[256];
    va_list ap;
    va_start(ap, format);
    StrPrintfV(buf, 256, format, ap);
    va_end(ap);
    // Passed through "%s" so that a percent sign in the finished text is not read as a format
    // again.
    LogMsg(level, u"%s", buf);
}

namespace {
void LogDecoded(uintptr_t level, const char16_t* text) { LogMsg(int32_t(level), u"%s", text); }
}  // namespace

void AvLogTextf(int32_t level, const TextWord* text, const char16_t* format, ...) {
    char16_t buf[256];
    va_list ap;
    va_start(ap, format);
    StrPrintfV(buf, 256, format, ap);
    va_end(ap);
    const TextWord* encoded = TextEncodeIdArgs(1864, TEXT_PARAM_SEG1, text, TEXT_PARAM_STR1, buf, TEXT_PARAM_END);
    // The level travels as an unsigned word and LogDecoded casts it back, so -1 survives the trip.
    TextDecodeAsync(encoded, LogDecoded, uintptr_t(uint32_t(level)));
}

void AvBroadcastWords(uint32_t msg, std::initializer_list<uint32_t> words) {
    uint32_t record[6] = {};
    // Words beyond the sixth are dropped. The record lives on this stack frame, so a receiver that
    // wants the words later must copy them.
    std::copy(words.begin(), words.begin() + std::min<size_t>(words.size(), 6), record);
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(record), 0);
}
