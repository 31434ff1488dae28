#include "Client/State/CharCliViewHooks.h"

namespace {

// What an agent without a view gets: nothing happens, queries answer 0, and
// work that waits for the views' queues runs at once (there are none).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace unbound {
#define CHARCLI_VIEW_HOOK_DEFAULT(ret, name, params, args) \
    ret name params { return ret(); }
CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_HOOK_DEFAULT)
#undef CHARCLI_VIEW_HOOK_DEFAULT
}  // namespace unbound
#pragma GCC diagnostic pop

constexpr CharCliViewHooks kUnbound{
#define CHARCLI_VIEW_HOOK_ENTRY(ret, name, params, args) unbound::name,
    CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_HOOK_ENTRY)
#undef CHARCLI_VIEW_HOOK_ENTRY
};

void RunAtOnce(void (*callback)()) {
    if (callback) callback();
}

CharCliViewHooks Defaults() {
    CharCliViewHooks t = kUnbound;
    t.AvCharRunWhenIdle = RunAtOnce;
    return t;
}

CharCliViewHooks g_hooks = Defaults();
bool             g_bound = false;

}  // namespace

void CharCliSetViewHooks(const CharCliViewHooks* hooks) {
    const CharCliViewHooks d = Defaults();
    g_bound = hooks != nullptr;
    if (!hooks) {
        g_hooks = d;
        return;
    }
    g_hooks = *hooks;
#define CHARCLI_VIEW_HOOK_FILL(ret, name, params, args) \
    if (!g_hooks.name) g_hooks.name = d.name;
    CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_HOOK_FILL)
#undef CHARCLI_VIEW_HOOK_FILL
}

const CharCliViewHooks& CharCliViewHooksGet() { return g_hooks; }
int                     CharCliViewHooksBound() { return g_bound ? 1 : 0; }
