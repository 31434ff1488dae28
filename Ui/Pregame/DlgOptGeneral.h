// The general options page, the first page of the options window: the text
// and spoken languages (changed through the language service, which may
// refuse with an error box), the chat filter, the clock, three sliders
// (floating-number size, camera field of view, camera rotation speed) and
// twenty-one switches. Every change is stored at once. UI thread only.
//
// The language lists show each language's name also in its own language;
// those eleven native names are decoded when the page opens, each with the
// text service switched to its language, and the lists appear once all of
// them have arrived.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum DlgOptGeneralChild : uint32_t {
    DLG_OPT_GENERAL_LANGUAGES_TEXT = 0, DLG_OPT_GENERAL_AUDIO_TEXT = 1, DLG_OPT_GENERAL_FILTER_TEXT = 2,
    DLG_OPT_GENERAL_CLOCK_TEXT = 3, DLG_OPT_GENERAL_CLOCK = 4,
    DLG_OPT_GENERAL_KOREAN_RATINGS = 9,
    DLG_OPT_GENERAL_FLOATER_LABEL = 26, DLG_OPT_GENERAL_FOV_LABEL = 27, DLG_OPT_GENERAL_ROTATE_LABEL = 28,
    DLG_OPT_GENERAL_HEADER = 29,
    DLG_OPT_GENERAL_LANGUAGES = 30, DLG_OPT_GENERAL_AUDIO = 31, DLG_OPT_GENERAL_FILTER = 32,
    DLG_OPT_GENERAL_FLOATER = 33, DLG_OPT_GENERAL_FOV = 34, DLG_OPT_GENERAL_ROTATE = 35,
};

// The audio list's first item: the spoken language follows the text one.
constexpr uint32_t DLG_OPT_GENERAL_AUDIO_MATCH = 0xFFFF;
// Broadcast after a chat filter change; wparam points at the new mode.
constexpr uint32_t DLG_OPT_GENERAL_MSG_CHAT_FILTER = 0x1000013C;
// The child id of the error box a refused language change opens on the root.
constexpr uint32_t DLG_OPT_GENERAL_ERROR_BOX = 71;
// The languages 0..10 whose native names the lists show.
constexpr uint32_t DLG_OPT_GENERAL_NATIVE_NAMES = 11;

// The page's creation record: a non-zero first word hides the chat filter.
struct DlgOptGeneralParam {
    uint32_t hideChatFilter;
};

// The page procedure the options window installs for its first page; the
// creation parameter is a DlgOptGeneralParam* or 0.
uint32_t DlgOptGeneralProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The error text for a refused language change by the refusal reason of the
// language service; 0 for reasons that show nothing.
uint32_t DlgOptGeneralRefusalText(uint32_t reason);
