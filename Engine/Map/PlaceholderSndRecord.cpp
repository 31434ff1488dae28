#include "Engine/Map/PlaceholderSndRecord.h"

#include <cstddef>

namespace {
constexpr size_t kMaxCalls = 1024;
bool gRecording = false;
std::vector<PlaceholderSndCall> gCalls;

void Record(PlaceholderSndCall call) {
    if (gRecording && gCalls.size() < kMaxCalls) gCalls.push_back(call);
}
}  // namespace

void SndStopAll(uint32_t fadeMs) { Record({'A', fadeMs}); }

void PlaceholderSndRecordStart() {
    gCalls.clear();
    gRecording = true;
}
void PlaceholderSndRecordStop() {
    gRecording = false;
    gCalls.clear();
}
const std::vector<PlaceholderSndCall>& PlaceholderSndRecordCalls() { return gCalls; }
