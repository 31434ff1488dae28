#include "Ui/Guild/GuildContext.h"

#include "Base/rtl/Assert.h"

namespace {
GuildWindowState* s_state = nullptr;
}  // namespace

void GuildWindowStateCreate() {
    ASSERT(!s_state);
    s_state = new GuildWindowState{};
}
void GuildWindowStateReset() {
    if (s_state) *s_state = GuildWindowState{};
}
void GuildWindowStateDestroy() {
    delete s_state;
    s_state = nullptr;
}
GuildWindowState* GuildWindowStateGet() {
    ASSERT(s_state);
    return s_state;
}

int GuildWindowStateExists() { return s_state != nullptr; }

void GuildContextCreate() { GuildWindowStateCreate(); }

void GuildBindGameWindows(GuildErrorBoxFn errorBox) { GuildRequestSetErrorBox(errorBox); }
