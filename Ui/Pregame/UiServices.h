// Services every pre-game screen shares. Here so far: the screen query.
#pragma once
#include <cstdint>

enum : uint32_t {
    UI_MSG_QUERY_SCREEN = 0x1000016F,  // broadcast; wparam: uint32_t* reply
    UI_SCREEN_LOGIN = 1,
    UI_SCREEN_STORE = 6,
    UI_SCREEN_NONE = 10,
};

// Which top-level screen is up: broadcasts UI_MSG_QUERY_SCREEN with a reply
// word preset to UI_SCREEN_NONE, which the screen that is up overwrites,
// and returns the reply.
uint32_t UiQueryScreen();
