// Placeholder of the help guide's list of recently seen skills, which the
// effect, damage and target skill monitors feed. The help guide of the
// "Text bubbles, help guide, friends list" work builds the real list and
// removes this file. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

// Notes a skill as recently seen.
void GmHelpGuideNoteSkill(uint32_t skill);

// Test seams: recording on or off (off clears), and the skills noted since
// recording started (at most 256 are kept).
void GmHelpGuidePlaceholderRecord(bool on);
const std::vector<uint32_t>& GmHelpGuidePlaceholderNotes();
