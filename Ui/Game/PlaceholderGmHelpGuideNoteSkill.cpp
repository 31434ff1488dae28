/*
 * Appends skill ids to one list while recording is on and hands that list out by reference.
 */
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"

#include <cstddef>

namespace {
constexpr size_t kKept = 256;
bool                   s_recording = false;
std::vector<uint32_t>& Notes() {
    static std::vector<uint32_t> notes;
    return notes;
}
}  // namespace

void GmHelpGuideNoteSkill(uint32_t skill) {
    // Duplicates are kept; once the list is full, later skills are dropped.
    if (s_recording && Notes().size() < kKept) Notes().push_back(skill);
}

void GmHelpGuidePlaceholderRecord(bool on) {
    s_recording = on;
    if (!on) Notes().clear();
}

const std::vector<uint32_t>& GmHelpGuidePlaceholderNotes() { return Notes(); }
