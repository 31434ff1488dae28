// Placeholder for the sound system's calls that the map makes: each call is
// recorded, while a test asks for it, and nothing plays. The sound system
// replaces this file.
#pragma once
#include <cstdint>
#include <vector>

struct PlaceholderSndCall {
    char     what;    // 'A' SndStopAll
    uint32_t fadeMs;
};

void SndStopAll(uint32_t fadeMs);

// Recording for tests: bounded, off until started.
void PlaceholderSndRecordStart();
void PlaceholderSndRecordStop();
const std::vector<PlaceholderSndCall>& PlaceholderSndRecordCalls();
