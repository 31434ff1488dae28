// Services every pre-game screen and many game windows share: UI sounds
// (UiSoundPlay, in Ui/Controls/UiSound.h so the game's windows reach it too),
// web-link requests, the icon file of a skill, the name text of a
// territory, the anchor choice of a placed window (UiPlaceChooseAnchor, in
// Ui/Controls/UiPlacementContainer.h so the client controls reach it too),
// the start-up block, the screen query and the road's progress lines.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Ui/Controls/UiPlacementContainer.h"
#include "Ui/Controls/UiTerritory.h"
#include "Ui/Controls/UiSound.h"


enum : uint32_t {
    UI_MSG_QUERY_SCREEN = 0x1000016F,  // broadcast; wparam: uint32_t* reply
    UI_MSG_OPEN_URL = 0x1000017A,      // broadcast; wparam: const char* UTF-8 address
    UI_SCREEN_LOGIN = 1,
    UI_SCREEN_STORE = 6,
    UI_SCREEN_NONE = 10,
};

// Territory name texts.
constexpr uint32_t UI_TEXT_NONE = 100298;
static_assert(UI_TEXT_NONE == UI_TERRITORY_TEXT_NONE);
// The longest web address UiOpenUrlW converts, in UTF-8 bytes with the
// terminator; a longer one is refused.
constexpr uint32_t UI_URL_MAX_UTF8 = 1024;


// Asks for a web link to be opened: the root frame hears UI_MSG_OPEN_URL and
// decides whether to warn first. Link ids 1..51; null or empty addresses are
// caller errors.
void     UiOpenUrlById(uint32_t linkId);
void     UiOpenUrl(const char* address);
// As UiOpenUrl for a wide address; one longer than UI_URL_MAX_UTF8 bytes in
// UTF-8 is refused with a log line. 1 when it was passed on.
uint32_t UiOpenUrlW(const char16_t* address);
// 1 when the address contains "wiki.".
uint32_t UiUrlIsWiki(const char* address);

// Which top-level screen is up: broadcasts UI_MSG_QUERY_SCREEN with a reply
// word preset to UI_SCREEN_NONE, which the screen that is up overwrites,
// and returns the reply.
uint32_t UiQueryScreen();

// One line of the player's road on standard error ("Vy: " and the text):
// the login, the character list, the travel, the load screen and the map
// entered, so that a player at a terminal and the road's tests see where the
// client is.
void UiSay(const char* format, ...) __attribute__((format(printf, 1, 2)));
