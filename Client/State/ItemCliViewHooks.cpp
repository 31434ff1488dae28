/*
 * Holds one hook table whose null members are replaced with do-nothing functions, so callers need
 * no null checks.
 */
#include "Client/State/ItemCliViewHooks.h"

namespace {

void NoOwner(uint32_t, uint32_t) {}
void NoCreate(uint32_t, uint32_t) {}
void NoDestroy(uint32_t) {}

constexpr ItemCliViewHooks kUnbound{NoOwner, NoCreate, NoDestroy};
ItemCliViewHooks g_hooks = kUnbound;

}  // namespace

void ItemCliSetViewHooks(const ItemCliViewHooks* hooks) {
    // Copied by value, so later edits to the caller's table take effect only through another
    // install.
    g_hooks = hooks ? *hooks : kUnbound;
    if (!g_hooks.AvItemSetOwner) g_hooks.AvItemSetOwner = kUnbound.AvItemSetOwner;
    if (!g_hooks.AvItemCreate) g_hooks.AvItemCreate = kUnbound.AvItemCreate;
    if (!g_hooks.AvItemDestroy) g_hooks.AvItemDestroy = kUnbound.AvItemDestroy;
}

const ItemCliViewHooks& ItemCliViews() { return g_hooks; }
