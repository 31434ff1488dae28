// Placeholders of the party window's three panes until they are built: the
// own party's roster (the party roster window code of this library builds
// it next), the outpost formation pane (built after the roster) and the
// observe pane (a later issue's observer windows build it). Each is an
// empty pane that answers its height queries with 0, so the window around
// it chooses, titles, tints and sizes itself as it will with the real panes.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t PtPlaceholderRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtPlaceholderFormationProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtPlaceholderObserveProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
