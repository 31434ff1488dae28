// Ray and segment questions against props: the bounding cylinder, the
// graphics objects a prop drew in the last visible pass, a ray cast over the
// visible props, and the altitude of one part of a prop's model.
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/Props.h"

namespace {
const char kSource[] = "PrIntersect";
}

int PropsIntersectBounds(const Props* props, uint32_t index, const Vec3& origin, const Vec3& dir, float* length) {
    ASSERT_AT(props && index < props->props.count && length, kSource, __LINE__);
    if (*length < 0.1f) return 0;
    const IProps::Prop* prop = props->props.data[index];
    const PropModelFile* file = prop->file;
    const float top = prop->position.z - file->e1 * prop->scale;
    const float bottom = prop->position.z - file->e2 * prop->scale;
    const Vec3 d{dir.x * *length, dir.y * *length, dir.z * *length};
    float t1 = 0, t2 = 0;
    const Circle c{prop->position.x, prop->position.y, file->e0 * prop->scale};
    if (!Vec2RayCircleIntersect(c, Vec2{origin.x, origin.y}, Vec2{d.x, d.y}, &t1, &t2)) return 0;
    const float z1 = origin.z + d.z * t1, z2 = origin.z + d.z * t2;
    if ((z1 <= top && z2 <= top) || (z1 >= bottom && z2 >= bottom)) return 0;
    const float dx = d.x * t1, dy = d.y * t1;
    const float squared = dx * dx + dy * dy;
    *length = squared > 0.0f ? MathFastSqrtOf(squared) : 0.0f;
    return 1;
}

int PropsIntersectModel(const Props* props, uint32_t index, const Vec3& origin, const Vec3& dir, float* length) {
    ASSERT_AT(props && index < props->props.count && length, kSource, __LINE__);
    const IProps::Prop* prop = props->props.data[index];
    if (!prop->model || !prop->objectCount || prop->drawStamp != props->drawStamp) return 0;
    ASSERT_AT(prop->firstObject + prop->objectCount <= props->objects.count, kSource, __LINE__);
    int hit = 0;
    for (uint32_t i = 0; i < prop->objectCount; ++i) {
        // The graphics test may answer a triangle plane met behind the
        // origin; only hits on the segment count.
        float l = *length;
        if (GrModelIntersectRay(props->objects.data[prop->firstObject + i], origin, dir, 0.0f, &l, 0) && l >= 0.0f) {
            *length = l;
            hit = 1;
        }
    }
    return hit;
}

int PropsRayCast(const Props* props, const Vec3& origin, const Vec3& dir, float* length, uint32_t* record,
                 uint32_t* part) {
    ASSERT_AT(props && length && record && part, kSource, __LINE__);
    *record = 0;
    *part = 0;
    int hit = 0;
    for (const IProps::Prop* prop : props->visible) {
        uint32_t p = 0;
        // A cast made before the frame's visible pass may meet a prop
        // without its model yet; it cannot be hit before it is drawn.
        if (prop->model && ModelIntersectRay(prop->model, origin, dir, 0.0f, length, &p)) {
            *record = prop->recordIndex;
            *part = p;
            hit = 1;
        }
    }
    return hit;
}

int PropsQueryAltitude(const Props* props, uint32_t index, uint32_t part, const Vec3& point, uint32_t flags,
                       float* result) {
    ASSERT_AT(props && result && index < props->props.count, kSource, __LINE__);
    *result = 0;
    const IProps::Prop* prop = props->props.data[index];
    return prop->model ? ModelQueryPartAltitude(prop->model, point, part + 1, flags, result) : 0;
}
