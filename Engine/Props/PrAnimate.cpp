// The fade of props that stand between the camera and the point it looks
// at: after 1.5 s in the way a prop fades at 2 per second down to 0.2; once
// the view clears it waits 0.5 s and comes back at 4 per second.
#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/Props.h"

namespace {
constexpr float kFadeMinHeight = 36.0f;
constexpr float kLowest = 0.2f;
}  // namespace

void Props::UpdateOpacity(IProps::Prop* prop, float dt) {
    ASSERT_AT(prop && prop->model, "PrAnimate", __LINE__);
    bool occluding = false;
    const PropModelFile* file = prop->file;
    if (!fadeOff && !(file->flags & PROP_FILE_NO_FADE) && file->e1 > kFadeMinHeight) {
        const float u2 = Vec3LengthSq(view);
        if (!viewValid || u2 < 0.8f || u2 > 1.2f) {
            // No usable view vector this frame (an eye on its target): the
            // fade test is skipped and the opacities stay as they are.
            if (!viewLogged) {
                LogMsgA(LOG_LEVEL_ERROR, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", view.x, view.y, view.z,
                        eye.x, eye.y, eye.z, distance);
                viewLogged = true;
            }
            return;
        }
        float t1 = 0, t2 = 0;
        const Circle c{prop->position.x, prop->position.y, file->e0};
        if (Vec2RayCircleIntersect(c, Vec2{eye.x, eye.y}, Vec2{toTarget.x, toTarget.y}, &t1, &t2)) {
            for (uint32_t i = 0; i < prop->objectCount && !occluding; ++i) {
                float length = distance;
                // Only a hit ahead of the eye counts (the graphics test may
                // answer a plane met behind it).
                occluding = GrModelIntersectRay(objects.data[prop->firstObject + i], eye, view, 0.0f, &length, 0) &&
                            length >= 0.0f;
            }
        }
    }
    const float before = prop->opacity;
    float& o = prop->opacity;
    float& t = prop->fadeDelay;
    if (occluding) {
        if (t != 0.0f) {
            t = std::max(t - dt, 0.0f);
        } else {
            o -= 2.0f * dt;
            if (o <= kLowest) o = kLowest;
        }
    } else if (t < 0.5f) {
        t = std::min(t + dt, 0.5f);
    } else {
        o += 4.0f * dt;
        if (o >= 1.0f) o = 1.0f, t = 1.5f;
    }
    if (o != before) ModelSetOpacity(prop->model, MathRoundToUnsigned(o * 255.0f));
}
