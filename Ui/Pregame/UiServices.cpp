#include "Ui/Pregame/UiServices.h"

#include "Engine/Frame/Frame.h"

uint32_t UiQueryScreen() {
    uint32_t reply = UI_SCREEN_NONE;
    FrameBroadcast(UI_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}
