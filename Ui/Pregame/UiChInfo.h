// The character info panel ("Info" of the character select screen): what is
// known about the selected character from its summary (name, campaign,
// level, professions, map, PvP-only), and its answers about that character
// for the screen's restriction check. A summary that does not decode, that
// was carried forward from an older version, or a name the account does
// not list shows only the name and the no-information line. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// Children (text controls).
enum UiChInfoChild : uint32_t {
    UI_CH_INFO_CAMPAIGN = 0,
    UI_CH_INFO_LEVEL = 1,
    UI_CH_INFO_LOCATION = 2,
    UI_CH_INFO_NAME = 3,
    UI_CH_INFO_PROFESSIONS = 4,
    UI_CH_INFO_NO_INFO = 5,
    UI_CH_INFO_KIND = 6,
};

// Questions and the fill command (user messages; the answer is the result).
enum UiChInfoMsg : uint32_t {
    UI_CH_INFO_MSG_CAMPAIGN = 70,   // -1 when none is known
    UI_CH_INFO_MSG_PVP = 71,
    UI_CH_INFO_MSG_PRIMARY = 72,    // 11 for none
    UI_CH_INFO_MSG_SECONDARY = 73,  // 11 for none
    UI_CH_INFO_MSG_VALID = 74,
    UI_CH_INFO_MSG_SET_NAME = 75,   // wParam const char16_t* name
};
constexpr uint32_t UI_CH_INFO_NO_PROFESSION = 11;

// Creation parameter: the character's name (const char16_t*).
uint32_t UiChInfoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Fills the panel for that character.
void UiChInfoSetName(FrameId panel, const char16_t* name);

// A character's professions as text: the primary's name alone when the
// secondary is 0 or not a profession (text 3 when neither is), else text
// 767 with both names. Short names with `shortNames`.
const TextWord* UiChProfessionText(uint32_t primary, uint32_t secondary, bool shortNames);
