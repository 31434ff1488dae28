#include "Client/State/ItemCliViewHooks.h"

namespace {

void NoOwner(uint32_t, uint32_t) {}

constexpr ItemCliViewHooks kUnbound{NoOwner};
ItemCliViewHooks g_hooks = kUnbound;

}  // namespace

void ItemCliSetViewHooks(const ItemCliViewHooks* hooks) {
    g_hooks = hooks ? *hooks : kUnbound;
    if (!g_hooks.AvItemSetOwner) g_hooks.AvItemSetOwner = kUnbound.AvItemSetOwner;
}

const ItemCliViewHooks& ItemCliViews() { return g_hooks; }
