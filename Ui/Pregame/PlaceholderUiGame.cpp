#include "Ui/Pregame/PlaceholderUiGame.h"

// Without a screen of its own the frame leaves the screen query's preset
// answer in place, so every message goes on to the next handler.
uint32_t UiGameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return FrameCallNext(rec, wparam, lparam);
}
