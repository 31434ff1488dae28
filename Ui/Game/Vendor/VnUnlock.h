// The unlock pages of the vendor frame, where the player unlocks PvP skills
// (vendor kind 16) for the whole account, paid by a free unlock of the
// matching category or by reward points (stat 11); and the profession icon
// button that filters the offer (also used by the trader). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

enum : uint32_t {
    VN_KIND_UNLOCK_ITEM = 15,
    VN_KIND_UNLOCK_SKILL = 16,
    // Icon buttons: the profession (or item type) they stand for.
    VN_ICON_MSG_GET = 81,
    VN_ICON_MSG_SET = 82,
    VN_PROFESSION_NONE = 11,
    VN_PROFESSION_FILE = 152638,  // 22 cells of 32 by 32, normal and pushed by profession
    VN_PROFESSION_HOVER_FILE = 152639,
    VN_ICON_CHECKED_FILE = 152641,      // both classes' checked overlay
    VN_ITEM_TYPE_NONE = 46,
    VN_ITEM_TYPE_FILE = 152635,         // 24 cells, normal and pushed by item type
    VN_ITEM_TYPE_HOVER_FILE = 152636,
    VN_UNLOCK_ITEM_TYPES = 12,
    VN_TEXT_UPGRADES_OF = 54505,        // {name}
    VN_TEXT_UPGRADES_BOTH = 54506,      // {first, second}

    VN_UNLOCK_CHILD_SUMMARY = 0,
    VN_UNLOCK_CHILD_UNLOCK = 1,
    VN_UNLOCK_CHILD_CANCEL = 2,
    VN_UNLOCK_CHILD_ERROR = 3,
    VN_UNLOCK_SKILL_CHILD_LIST = 4,
    VN_UNLOCK_SKILL_CHILD_BALANCE = 5,
    VN_UNLOCK_SKILL_CHILD_PRICE = 6,
    VN_UNLOCK_SKILL_CHILD_INFO = 7,
    VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION = 8,  // 8 + i shows kVnUnlockProfessions[i]
    VN_UNLOCK_SKILL_PROFESSIONS = 10,
    VN_UNLOCK_SKILL_TEXT_UNLOCK = 1078,
    VN_UNLOCK_SKILL_TEXT_INFO = 1079,
    VN_UNLOCK_SKILL_TEXT_CAPTION = 58902,  // {profession name}
    VN_UNLOCK_SKILL_PRICE = 1000,
    VN_UNLOCK_SKILL_PRICE_ELITE = 3000,
    VN_UNLOCK_ANSWER = 0x10000000u,         // + the skill; | profession << 16 asks for its offer
    VN_UNLOCK_ROW_NEW = 5,                  // row flags of a skill just unlocked
    VN_NOTE_SKILL_OFFER = 0x100000B7u,      // {kind, count, list, count, list}
    VN_NOTE_ACCOUNT_SKILL = 0x100000C0u,    // {skill}
};

// The professions of the skill page's buttons, children 8 to 17.
extern const uint32_t kVnUnlockProfessions[VN_UNLOCK_SKILL_PROFESSIONS];

// The icon cell of a profession (before the pushed offset); a profession
// above 11 is fatal.
uint32_t VnProfessionCell(uint32_t profession);
uint32_t VnProfessionButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The item-type button of the item unlock page: its icon cell (before the
// pushed offset; ~0 for a type without one) and its tooltip (null for a
// type whose upgrades have no name).
uint32_t VnUnlockTypeCell(uint32_t type);
const TextWord* VnUnlockTypeTooltip(uint32_t type);
uint32_t VnUnlockTypeButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the two unlock pages share: their Unlock and Cancel buttons, telling
// the summary and the price display what the player considers (kind 4, none,
// disables the price), and the top and bottom of their layout: the info
// text and the balance along the top, the row of filter buttons below them
// (then rowGap units), the buttons at the bottom right and the price above
// them (then 5 units); r is left the rest.
void VnUnlockButtons(FrameId page, uint32_t unlockTextId);
void VnUnlockConsider(FrameId page, uint32_t priceId, uint32_t kind, uint32_t price);
struct VnUnlockFrameIds {
    uint32_t info, balance, firstButton, buttonCount;
    float    rowGap;
    uint32_t price;
};
void VnUnlockLayoutFrame(FrameId page, const VnUnlockFrameIds& ids, FrameRect* r);
// The placements of the pages' layout.
enum : uint32_t {
    VN_PLACE_TOP_EDGE = 0x114,
    VN_PLACE_TOP_RIGHT = 0x118,
    VN_PLACE_ROW_LEFT = 0x94,
    VN_PLACE_BOTTOM_RIGHT = 0x89,
    VN_PLACE_BOTTOM_RIGHT_TALL = 0x109,
    VN_PLACE_BOTTOM_ACROSS = 0x121,
    VN_PLACE_FILL = 0x60,
    VN_TRIM_BOTTOM = 0x1,
    VN_TRIM_LEFT = 0x4,
    VN_TRIM_TOP = 0x10,
};

// The skill unlock page (vendor kind 16; the record is a VendorRecord).
uint32_t VnUnlockSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
