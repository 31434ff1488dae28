/*
 * Flies a picture from where it was picked to its end point, shrinking or growing it into a square
 * on the way. Creation copies the flight record, and each before-render broadcast then steps a
 * spring whose value is the fraction of the flight done, from which the frame's rectangle is
 * computed again. Once the spring is nearly home the frame fades out and stops listening.
 */
#include <cmath>

#include "Base/rtl/File.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Controls/UiSpring.h"

namespace {

constexpr float kPeriod = 0.25f, kDone = 0.98f, kFadeSeconds = 0.25f, kTwoPi = 6.2831853f;

struct CStoreFlyImage {
    FrameId          frame = 0;
    char16_t         name[4] = {};
    UiSpring      progress{kPeriod, 0.0f, 1.0f, 0.0f};
    StoreFlyInRecord flight{};
    bool             flying = false;

    void OnCreate(FrameId f, const StoreFlyInRecord& r) {
        frame  = f;
        flight = r;
        FileNameFromId(r.fileId, name);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        flying = true;
        Place();
    }
    void OnContent(const FrameContentRecord& c) {
        if (!(c.layers & 1) || !name[0]) return;
        const uint32_t source[4] = {0, 0, 256, 256};
        FrameAddImageFile(frame, {c.client[0], c.client[1], c.client[2], c.client[3]}, name, {256, 256}, source, 7,
                          18, 1, nullptr);
    }
    void Animate(float dt) {
        if (!flying) return;
        UiSpringStep(&progress, dt);
        Place();
        // A spring only creeps up on its target, so 0.98 counts as arrived. Clearing the flag and
        // dropping the broadcast keep the fade from being started a second time.
        if (progress.current > kDone) {
            flying = false;
            FrameFade(frame, 1.0f, 0.0f, kFadeSeconds, 1);
            FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        }
    }
    void Place() {
        FramePoint pos;
        FrameSize  size;
        StoreFlyImagePlace(flight, progress.current, &pos, &size);
        FrameSetRect(frame, pos, size);
    }
};

}  // namespace

// A straight line plus one turn of an ellipse half the start size in radius. The turn adds nothing
// at t = 0, 0.5 and 1, so both ends are exact; at t = 0.25 it moves x by -startWidth / 2 and y by
// +startHeight / 2. Both sides run to endHeight: a width of 100 and an endHeight of 40 give 70 at
// t = 0.5.
void StoreFlyImagePlace(const StoreFlyInRecord& r, float t, FramePoint* pos, FrameSize* size) {
    const float endSide = r.endHeight;
    size->width  = r.startWidth + (endSide - r.startWidth) * t;
    size->height = r.startHeight + (endSide - r.startHeight) * t;
    pos->x = r.startX + (r.endX - r.startX) * t + std::cos(kTwoPi * t + kTwoPi / 4) * r.startWidth / 2;
    pos->y = r.startY + (r.endY - r.startY) * t + std::sin(kTwoPi * t) * r.startHeight / 2;
}

uint32_t StoreFlyImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    auto* self = reinterpret_cast<CStoreFlyImage*>(rec->userData ? *rec->userData : 0);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (!rec->userData) return r;
        self            = new CStoreFlyImage;
        *rec->userData  = reinterpret_cast<uintptr_t>(self);
        StoreFlyInRecord flight{};
        if (wparam) flight = *reinterpret_cast<const StoreFlyInRecord*>(wparam);
        self->OnCreate(rec->frame, flight);
        return r;
    }
    case FRAME_MSG_DESTROY:
        delete self;
        if (rec->userData) *rec->userData = 0;
        return FrameCallNext(rec, wparam, lparam);
    case FRAME_MSG_PAINT:
        if (self && wparam) self->OnContent(*reinterpret_cast<const FrameContentRecord*>(wparam));
        return FrameCallNext(rec, wparam, lparam);
    case FRAME_MSG_BEFORE_RENDER:
        if (self && wparam) self->Animate(reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime);
        return FrameCallNext(rec, wparam, lparam);
    default: return FrameCallNext(rec, wparam, lparam);
    }
}
