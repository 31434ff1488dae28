/*
 * Passes every message on unchanged, adding no behaviour of its own.
 */
#include "Ui/Pregame/PlaceholderStoreFrame.h"

uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
