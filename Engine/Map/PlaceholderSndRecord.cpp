/*
 * Turns each sound call into one record appended to a shared list, but only between start and
 * stop; no call plays anything.
 */
#include "Engine/Map/PlaceholderSndRecord.h"

#include <cstddef>

#include "Base/rtl/RtlMath.h"

namespace {
constexpr size_t kMaxCalls = 1024;
bool gRecording = false;
std::vector<PlaceholderSndCall> gCalls;

void Record(PlaceholderSndCall call) {
    // The 1025th call and later ones are dropped, so the list keeps the oldest calls.
    if (gRecording && gCalls.size() < kMaxCalls) gCalls.push_back(call);
}
}  // namespace

HSound SndPlay(const char16_t*, uint32_t flags) {
    Record({'P', flags, 0, {}, {}});
    return nullptr;
}
void SndSetVolume(HSound, float volume) { Record({'V', 0, volume, {}, {}}); }
void SndStopAll(uint32_t fadeMs) { Record({'A', fadeMs, 0, {}, {}}); }
void SndSetListener(const Vec3& position, const Vec3& forward) {
    Record({'L', 0, 0, {position.x, position.y, position.z}, {forward.x, forward.y, forward.z}});
}
void SndUpdate() { Record({'U', 0, 0, {}, {}}); }

void PlaceholderSndRecordStart() {
    gCalls.clear();
    gRecording = true;
}
// Stopping also empties the list, so read it before.
void PlaceholderSndRecordStop() {
    gRecording = false;
    gCalls.clear();
}
const std::vector<PlaceholderSndCall>& PlaceholderSndRecordCalls() { return gCalls; }
