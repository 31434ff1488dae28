/*
 * Maps hero slots to agents and back, and runs the quest highlight, a frame that destroys itself
 * once its age passes one second. Both slot lookups count through the same hero enumeration, so
 * they agree as long as the active heroes do not change in between. The highlight's state is
 * allocated on the create message and kept in the frame's user data; each render message advances
 * its age, spring and angles, then places both rings again.
 */
#include "Ui/Game/Compass/CompassInt.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Game/Compass/CompassGr.h"

namespace {
constexpr const char* kSource = "CompassInt";
constexpr uint32_t    kQuestTexture = 111831;
constexpr float       kSmoothing = 0.5f;
}  // namespace

bool CompassHeroSlotAvailable(uint32_t slot) {
    if (MsCliGetInstanceType() == 0) return false;
    const uint32_t active = CharCliHeroGetActiveCount();
    if (slot >= 1 && slot <= 7) return active >= slot;
    if (slot != 0) return false;
    if (active >= 1) return true;
    // Reached only for slot 0 with no hero active.
    const uint32_t party = PyCliGetMyPartyId();
    return PyCliIsLeader() && (PyCliGetHenchmanCount(party) || PyCliGetHeroCount(party));
}

uint32_t CompassHeroAgentId(uint32_t slot) {
    ASSERT_AT(slot >= 1 && slot < 8, kSource, 40);
    uint32_t cursor = 0;
    for (uint32_t n = 1; const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor); ++n)
        if (n == slot) return h->agent;
    ASSERT_AT(false, kSource, 44);  // callers pass available slots only
    return 0;
}

uint32_t CompassHeroSlotOfAgent(uint32_t agent) {
    if (agent == 0) return 0;
    uint32_t cursor = 0;
    // Counting stops after slot 7, so an eighth active hero's agent would give 8.
    for (uint32_t n = 1; n < 8; ++n) {
        const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor);
        if (!h) break;
        if (h->agent == agent) return n;
    }
    return 8;
}

Handle CompassIntBuildQuestGeometry() {
    struct Vertex {
        float x, y, z, u, v;
    };
    Vertex v[8];
    for (uint32_t ring = 0; ring < 2; ++ring) {
        const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
        for (uint32_t i = 0; i < 4; ++i)
            v[4 * ring + i] = {corners[i][0], corners[i][1], 0, corners[i][2], corners[i][3]};
    }
    const uint16_t idx[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    return GrGeosetCreate(8, FvfPosition | FvfTexSet, v, 12, idx, 0);
}

// Decay approximates exp(-x) by the inverse of its cubic series, which stays between 0 and 1 for
// any dt from 0 up, so a long frame cannot make the spring blow up. From value 0 at rest towards 1
// with dt 0.1: x is 0.4, decay about 0.671, and the value becomes about 0.061 with velocity 1.07.
// A dt of 0 changes nothing.
void CompassSpring(float* value, float* velocity, float target, float dt) {
    const float omega = 2.0f / kSmoothing;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + x * x / 2 + x * x * x / 6);
    const float change = *value - target;
    const float temp = (*velocity + omega * change) * dt;
    *velocity = (*velocity - omega * temp) * decay;
    *value = target + (change + temp) * decay;
}

void CompassQuestEffectStep(CompassQuestStep* s, float t) {
    s->age += t;
    float target, b;
    if (s->age >= 1) {
        target = 0.0001f;
        b = 1;
    } else {
        // The rings grow for the first half second and shrink for the second, to a tiny scale
        // rather than exactly zero.
        target = s->age >= 0.5f ? 0.0001f : 1.0f;
        b = s->age;
    }
    CompassSpring(&s->value, &s->velocity, target, t);
    // Fades in over the first tenth and out over the last: b 0.05 gives 0.5 and alpha 108, the
    // plateau gives 216.
    float g = b <= 0.1f ? b * 10 : b <= 0.9f ? 1.0f : 1 - (b - 0.9f) * 10;
    g = std::clamp(g, 0.0f, 1.0f);
    s->fade = g;
    s->alpha = uint32_t(std::floor(g * 0.85f * 255));
    s->angle0 = -2.8274336f * b;
    s->angle1 = 4.712389f * b;
}

namespace {
struct QuestEffect {
    float            size;
    FrameId          frame;
    Handle           rings[2];  // the two squares of the geometry, each turned on its own
    CompassQuestStep step{0.0001f, 0, 0, 0, 0, 0, 0};
};

void Place(QuestEffect* q) {
    const FrameRect r = FrameGetClientRect(q->frame);
    const float cx = (r.right - r.left) / 2, cy = (r.top - r.bottom) / 2;
    // The squares reach from -1 to 1, so these are half widths: at spring value 1 and size 65, 65
    // and 107.25 frame units.
    const float scales[2] = {q->step.value * q->size, q->step.value * 1.65f * q->size};
    const float angles[2] = {q->step.angle0, q->step.angle1};
    for (uint32_t part = 0; part < 2; ++part) {
        CompassPlace(q->frame, q->rings[part], cx, cy, scales[part], angles[part]);
        CompassColor(q->rings[part], q->step.alpha << 24 | 0xFF8019u);
    }
}

void MakeRings(QuestEffect* q) {
    Handle m = CompassMaterial(kQuestTexture, 0, 4, 410, COMPASS_MATERIAL_FLAGS, 0);
    Handle g = m ? CompassIntBuildQuestGeometry() : nullptr;
    for (uint32_t part = 0; part < 2 && g; ++part) {
        const uint16_t idx[6] = {uint16_t(4 * part), uint16_t(4 * part + 1), uint16_t(4 * part + 2),
                                 uint16_t(4 * part + 2), uint16_t(4 * part + 1), uint16_t(4 * part + 3)};
        Handle sub = GrGeosetCreateSubset(g, 6, idx, 0);
        // A failed part leaves its ring null, which painting, placing and releasing all tolerate.
        if (!sub) continue;
        q->rings[part] = GrModelCreate(1, &sub, &m, nullptr, nullptr);
        HandleClose(sub);
        if (q->rings[part]) {
            GrModelSetTag(q->rings[part], FRAME_MODEL_TAG);
            GrModelSetLayer(q->rings[part], FRAME_MODEL_LAYER);
        }
    }
    if (g) HandleClose(g);
    if (m) HandleClose(m);
}
}  // namespace

uint32_t CompassQuestEffectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    (void)l;
    if (!rec->frame || !rec->userData) return 0;  // the class messages 4, 5 and 6
    auto* q = reinterpret_cast<QuestEffect*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!q, kSource, 150);
        // The size is read only here, so the caller's float need not outlive creation.
        const float size = w ? *reinterpret_cast<const float*>(w) : 65.0f;
        q = new QuestEffect{size, rec->frame, {nullptr, nullptr}};
        *rec->userData = reinterpret_cast<uintptr_t>(q);
        MakeRings(q);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        return 0;
    }
    case FRAME_MSG_PAINT:
        if (!q) return 0;
        // The rings must join the content before Place runs, since CompassPlace skips models the
        // frame does not hold.
        for (Handle ring : q->rings)
            if (ring) FrameAddModels(rec->frame, 1, &ring, 4);
        Place(q);
        return 0;
    case FRAME_MSG_DESTROY:
        if (q) {
            for (Handle& ring : q->rings) CompassRelease(&ring);
            delete q;
            *rec->userData = 0;
        }
        return 0;
    case FRAME_MSG_BEFORE_RENDER:
        if (!q) return 0;
        CompassQuestEffectStep(&q->step, w ? reinterpret_cast<const FrameRenderRecord*>(w)->frameTime : 0);
        Place(q);
        // Kept last because the destroy message deletes q.
        if (q->step.age > 1) FrameDestroy(rec->frame);
        return 0;
    default:
        return 0;
    }
}
