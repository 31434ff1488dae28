/*
 * Hands each message on to FrameCallNext and returns its result.
 */
#include "Ui/Loading/PlaceholderUiArtFrame.h"

uint32_t UiArtFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return FrameCallNext(rec, wparam, lparam);
}
