// The skill trainer page of the vendor frame (vendor kind 10): the skills
// an NPC teaches, each for one point of stat 13 and a gold price that grows
// with the points already spent (stat 14 - stat 13). Accepting sends one
// answer to the character client and waits for the skill's unlock notice or
// a failure notice. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Vendor/VnFrame.h"

// The service record of kind 10: {skill id, flag} pairs.
struct VnLearnSkillRecord {
    VendorRecord    head;
    uint32_t        count;
    const uint32_t* pairs;
};

enum : uint32_t {
    VN_LEARN_CHILD_ACCEPT = 0,
    VN_LEARN_CHILD_CANCEL = 1,
    VN_LEARN_CHILD_ERROR = 2,
    VN_LEARN_CHILD_LIST = 3,
    VN_LEARN_CHILD_COST = 4,
    VN_LEARN_TEXT_ACCEPT = 1039,
    VN_LEARN_TEXT_COST = 1047,          // {segment: the cost line}
    VN_LEARN_TEXT_CAPTION_TWO = 58900,  // {primary name, secondary name}
    VN_LEARN_TEXT_CAPTION_ONE = 58901,  // {primary name}
    VN_LEARN_ANSWER_FLAG = 0x0A000000u, // the dialogue answer of a skill bought
    VN_LEARN_STAT_TOTAL = 14,
    VN_LEARN_ROW_OWNED = 3,             // row flags of a skill already unlocked
    VN_LEARN_ROW_FLAGGED = 4,           // the entry's flag word is set
};

uint32_t VnLearnSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The price of the next skill: the trainer table at stat 14 - stat 13.
uint32_t VnLearnSkillPrice();
// The skill a trainer lists for a skill: its PvP variant on maps that use
// them (map flag 0x40000 or map type 4), unless the skill keeps its own id
// there (definition flag 0x400000).
uint32_t VnLearnSkillListed(uint32_t skill);
