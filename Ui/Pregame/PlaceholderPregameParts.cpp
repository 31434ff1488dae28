/*
 * Holds the wind and the accumulated clock in file statics shared by all callers; the music key is
 * ignored.
 */
#include "Ui/Pregame/PlaceholderPregameParts.h"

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

void SndSetMapMusicKey(uint32_t) {}
