#include "Ui/Pregame/PlaceholderPregameParts.h"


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

}  // namespace

void StoreSetActive(bool active) { s_storeActive = active; }
bool StoreIsActive() { return s_storeActive; }
void SndSetMapMusicKey(uint32_t) {}
