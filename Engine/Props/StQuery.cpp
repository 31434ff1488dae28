// Sight traces: down the kd tree along the segment, each blocker listed on
// the way tested once per query (its stamp), its counting parts clipped
// against the segment in its model space.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Engine/Props/Sight.h"

namespace {

struct Query {
    Sight*   layer;
    Vec3     from, to;  // the whole segment, in world space
    uint32_t mask;
    float    radius;
    float    fraction;
};

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float Float(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

Vec3 ToModel(const SightBlocker& b, const Vec3& p) {
    Vec3 q;
    float* out[3] = {&q.x, &q.y, &q.z};
    for (int r = 0; r < 3; ++r) *out[r] = b.m[r][0] * p.x + b.m[r][1] * p.y + b.m[r][2] * p.z + b.m[r][3];
    return q;
}

float Axis(const Vec3& p, uint32_t axis) { return axis == 0 ? p.x : p.y; }

Vec3 Lerp(const Vec3& a, const Vec3& b, float w) {
    return {a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)};
}

void TestNode(Query* q, const uint8_t* node) {
    Sight* layer = q->layer;
    const SightData& d = *layer->data;
    const uint32_t n = Word(node + 12);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = Word(node + 16 + 4 * i);
        ASSERT(index < d.blockers.size());  // checked at import
        if (layer->stamps[index] == layer->queries) continue;
        layer->stamps[index] = layer->queries;
        const SightBlocker& b = d.blockers[index];
        const Vec3 a = ToModel(b, q->from), e = ToModel(b, q->to);
        const uint8_t* list = d.shapes.data() + b.shapes;
        const uint32_t parts = Word(list);
        const uint32_t state = layer->states[index];
        for (uint32_t k = 0; k < parts; ++k) {
            const uint8_t* part = d.shapes.data() + Word(list + 4 + 4 * k);
            const uint32_t flags = Word(part);
            if (!(flags & q->mask & 0xC)) continue;
            if ((flags & SIGHT_PART_STATE1) && state != 1) continue;
            if ((flags & SIGHT_PART_STATE2) && state != 2) continue;
            float planes[4 * 64];
            const uint32_t count = Word(part + 4);
            std::vector<float> many;
            const float* p = planes;
            if (count <= 64) {
                std::memcpy(planes, part + 8, 16 * size_t(count));
            } else {
                many.resize(4 * size_t(count));
                std::memcpy(many.data(), part + 8, 16 * size_t(count));
                p = many.data();
            }
            float hit;
            const bool blocked = q->radius != 0.0f ? StSphereConvex(p, count, a, e, q->radius, &hit)
                                                   : StSegmentConvex(p, count, a, e, &hit);
            if (blocked) q->fraction = std::min(q->fraction, hit);
        }
    }
}

// Tests the blockers of the node at `at` and answers its split and children.
struct Split {
    float    at;
    uint32_t child0, child1;
};
Split Visit(Query* q, uint32_t at) {
    const uint8_t* node = q->layer->data->tree.data() + at;
    TestNode(q, node);
    return {Float(node + 8), Word(node), Word(node + 4)};
}

void TraceRay(Query* q, uint32_t at, Vec3 a, Vec3 b, uint32_t axis) {
    for (;;) {
        const auto [split, child0, child1] = Visit(q, at);
        const float u = Axis(a, axis) - split, v = Axis(b, axis) - split;
        const uint32_t next = axis ^ 1;
        if (u > 0 && v > 0) {
            if (!child1) return;
            at = child1;
        } else if (u <= 0 && v <= 0) {
            if (!child0) return;
            at = child0;
        } else {
            const Vec3 m = Lerp(a, b, u / (u - v));
            if (u >= v) {
                if (child0) TraceRay(q, child0, m, b, next);
                if (!child1) return;
                at = child1;
                b = m;
            } else {
                if (child0) TraceRay(q, child0, a, m, next);
                if (!child1) return;
                at = child1;
                a = m;
            }
        }
        axis = next;
    }
}

void TraceSphere(Query* q, uint32_t at, Vec3 a, Vec3 b, uint32_t axis) {
    const float r = q->radius;
    for (;;) {
        const auto [split, child0, child1] = Visit(q, at);
        const float u = Axis(a, axis) - split, v = Axis(b, axis) - split;
        const uint32_t next = axis ^ 1;
        if (u > r && v > r) {
            if (!child1) return;
            at = child1;
        } else if (u <= -r && v <= -r) {
            if (!child0) return;
            at = child0;
        } else {
            // Near or across the split: both sides, by the segment from here on.
            // A segment parallel to the split line is searched whole on both.
            const Vec3 m = u != v ? Lerp(a, b, u / (u - v)) : b;
            if (u >= v) {
                if (child0) TraceRay(q, child0, u != v ? m : a, b, next);
                if (child1) TraceRay(q, child1, a, m, next);
            } else {
                if (child0) TraceRay(q, child0, a, m, next);
                if (child1) TraceRay(q, child1, u != v ? m : a, b, next);
            }
            return;
        }
        axis = next;
    }
}

}  // namespace

bool StSegmentConvex(const float* planes, uint32_t count, const Vec3& a, const Vec3& b, float* fraction) {
    float entry = -1.0f, exit = 1.0f;
    bool startOutside = false, endOutside = false;
    for (uint32_t i = 0; i < count; ++i) {
        const float* n = planes + 4 * i;
        const float f = n[0] * a.x + n[1] * a.y + n[2] * a.z + n[3];
        const float e = n[0] * b.x + n[1] * b.y + n[2] * b.z + n[3];
        if (f > 0 && e > 0) return false;
        if (f > 0) startOutside = true;
        if (f >= 0 || e >= 0) {
            if (f <= e)
                exit = std::min(exit, (f + 1e-8f) / (f - e));
            else
                entry = std::max(entry, (f - 1e-8f) / (f - e));
        }
        if (e > 0) endOutside = true;
    }
    if (!startOutside || (entry >= exit && endOutside) || !(entry > -1.0f)) return false;
    *fraction = std::max(entry, 0.0f);
    return true;
}

// The part grown by the radius (every plane moved out by r). The planes the
// segment moves into bound the entry and the ones it moves out of bound the
// exit, as for a segment: with the exit left at the segment's end, a sphere
// swept past a corner of a part would count as blocked however far it
// passed.
bool StSphereConvex(const float* planes, uint32_t count, const Vec3& a, const Vec3& b, float r, float* fraction) {
    float entry = -1.0f, exit = 1.0f;
    bool startOutside = false, endOutside = false;
    for (uint32_t i = 0; i < count; ++i) {
        const float* n = planes + 4 * i;
        const float d = n[3] - r;
        const float f = n[0] * a.x + n[1] * a.y + n[2] * a.z + d;
        const float e = n[0] * b.x + n[1] * b.y + n[2] * b.z + d;
        if (f > 0 && e > 0) return false;
        if (f > 0) startOutside = true;
        if (f >= 0 || e >= 0) {
            if (f <= e)
                exit = std::min(exit, (f + 1e-8f) / (f - e));
            else
                entry = std::max(entry, (f - 1e-8f) / (f - e));
        }
        if (e > 0) endOutside = true;
    }
    if (count == 0 || !startOutside) {
        *fraction = 0.0f;
        return true;
    }
    if ((entry >= exit && endOutside) || !(entry > -1.0f)) return false;
    *fraction = std::max(entry, 0.0f);
    return true;
}

uint32_t StTrace(Sight* layer, const Vec3& from, const Vec3& to, uint32_t mask, float* fraction, float radius) {
    ASSERT(layer);
    if (layer->data->tree.empty()) return 0;
    Query q{layer, from, to, mask ? mask : 8u, radius, 1.0f};
    // A query stamp of 0 is what every blocker starts with: skip it.
    if (++layer->queries == 0) {
        std::fill(layer->stamps.begin(), layer->stamps.end(), 0u);
        layer->queries = 1;
    }
    if (radius > 0)
        TraceSphere(&q, 0, from, to, 0);
    else
        TraceRay(&q, 0, from, to, 0);
    *fraction = q.fraction;
    return q.fraction < 1.0f ? 1 : 0;
}
