/*
 * Counts context creations and logs resets and teardowns as letters, which a reader takes and
 * thereby empties.
 */
#include "Ui/Pregame/PlaceholderWindows.h"

#include <string>

#include "Ui/Game/GmContext.h"
#include "Ui/Guild/GuildContext.h"

namespace {
WindowContextCounts s_counts{};
std::string         s_calls, s_taken;

void Note(char c) {
    // Calls beyond 256 letters are dropped until the log is taken.
    if (s_calls.size() < 256) s_calls += c;
}
const GmContextNeighbours kNeighbours{
    [] { Note('T'); },
    [] {
        // The guild entries also act on the real guild window state, here and in the teardown.
        Note('G');
        GuildWindowStateReset();
    },
    [] { Note('H'); }, [] { Note('O'); }, [] { Note('P'); }, [] { Note('S'); },
    [] { Note('t'); },
    [] {
        Note('g');
        GuildWindowStateDestroy();
    },
    [] { Note('h'); }, [] { Note('o'); }, [] { Note('p'); },
};
}  // namespace

void GmHelpGuideContextCreate() { ++s_counts.helpGuide; }
void AtnContextCreate() { ++s_counts.tournament; }
void ObContextCreate() { ++s_counts.observer; }
WindowContextCounts WindowContextsCreated() { return s_counts; }
const GmContextNeighbours* WindowContextsForGame() { return &kNeighbours; }
const char* WindowContextsTakeCalls() {
    // The swap keeps the returned text alive in s_taken until the next call, while s_calls starts
    // again empty.
    s_taken.swap(s_calls);
    s_calls.clear();
    return s_taken.c_str();
}
