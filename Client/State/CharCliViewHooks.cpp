#include "Client/State/CharCliViewHooks.h"

namespace {
CharCliViewHooks g_hooks{};
}  // namespace

void CharCliSetViewHooks(const CharCliViewHooks* hooks) { g_hooks = hooks ? *hooks : CharCliViewHooks{}; }
const CharCliViewHooks& CharCliViewHooksGet() { return g_hooks; }
