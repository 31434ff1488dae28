#include "Ui/Pregame/PlaceholderPregameParts.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrRender.h"

namespace {
uint32_t Plain(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
}  // namespace

uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }

namespace {
Vec3 s_wind{0, 0, 0};
}
void ModelSetWind(const Vec3& wind) { s_wind = wind; }
Vec3 ModelGetWind() { return s_wind; }
namespace {
float s_modelClock = 0;
}  // namespace
void  ModelAdvanceClock(float seconds) { s_modelClock += seconds; }
float ModelGetClock() { return s_modelClock; }


namespace {
bool s_storeActive = false;

constexpr uint32_t kClearColourAndDepth = 3;
constexpr uint32_t kClearBlack = 0xFF000000u;

struct LdState {
    LdFrameRecord record;
};
}  // namespace

uint32_t LdFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Messages of the procedure itself (first use, last frame gone) name no frame.
    auto* st = rec->frame ? reinterpret_cast<LdState*>(FrameGetUserData(rec->frame)) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(wparam)->style |= FRAME_STYLE_CLIP_CHILDREN;
            break;
        case FRAME_MSG_VIEWPORT:
            if (GrDeviceGetDefaultId() != GR_ID_INVALID) GrDeviceClear(nullptr, kClearColourAndDepth, kClearBlack);
            break;
        case FRAME_MSG_CREATE: {
            st = new LdState{};
            if (const auto* r = reinterpret_cast<const LdFrameRecord*>(wparam)) st->record = *r;
            FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(st));
            // Its black clear never changes by itself: while nothing else
            // on the screen changes, its frames are left undrawn.
            FrameSetStillNotice(rec->frame, true);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete st;
            FrameSetUserData(rec->frame, 0);
            break;
        case FRAME_MSG_FIRST_USER:
            // The world is up: the load screen goes.
            FrameDestroy(rec->frame);
            return 0;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

LdFrameRecord LdFrameGetRecord(FrameId frame) {
    const auto* st = reinterpret_cast<const LdState*>(FrameGetUserData(frame));
    return st ? st->record : LdFrameRecord{};
}

void StoreSetActive(bool active) { s_storeActive = active; }
bool StoreIsActive() { return s_storeActive; }
void SndSetMapMusicKey(uint32_t) {}
