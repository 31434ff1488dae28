// The one-time offer of concise skill descriptions: one example skill in
// its concise and its full form, with a button for each. Either answer is
// stored (preference flag 50: 1 concise, 0 full), the offer's flag 37 is
// cleared so that it is not made again, the parent is told (6 concise, 7
// full) and the dialog goes. The game frame opens it at a login while flag
// 37 is set. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    ACT_SKILL_OFFER_CHILD_CONCISE = 0,  // the buttons
    ACT_SKILL_OFFER_CHILD_FULL = 1,
    ACT_SKILL_OFFER_CHILD_QUESTION = 2,
    ACT_SKILL_OFFER_CHILD_CONCISE_TEXT = 3,
    ACT_SKILL_OFFER_CHILD_FULL_TEXT = 4,
    ACT_SKILL_OFFER_SKILL = 345,        // the example skill
    ACT_SKILL_OFFER_PREF_OFFER = 37,    // the offer is still to be made
    ACT_SKILL_OFFER_PREF_CONCISE = 50,  // skill descriptions in their concise form
    ACT_SKILL_OFFER_CHOSE_CONCISE = 6,  // notifications to the parent
    ACT_SKILL_OFFER_CHOSE_FULL = 7,
    ACT_SKILL_OFFER_MIN_TEXT_WIDTH = 400,
};

uint32_t ActDlgConciseSkillTextOfferProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
