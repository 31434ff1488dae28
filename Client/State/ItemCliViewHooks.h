// The agent views as the item client reaches them: the views sit above the
// client in the library graph, so they install this table while they run
// (and take it away when they stop). The members carry the names of the
// item view facade's operations. While no table is installed every call
// does what an agent without an item view gets: nothing.
#pragma once
#include <cstdint>

struct ItemCliViewHooks {
    // Re-owns the item lying in the world as that agent (0 = anyone).
    void (*AvItemSetOwner)(uint32_t agent, uint32_t ownerAgent);
    // An item agent came into the world (its key is the item id) or left it.
    void (*AvItemCreate)(uint32_t agent, uint32_t item);
    void (*AvItemDestroy)(uint32_t agent);
};

// Installs a table; its null members (and every member, for a null table)
// do nothing.
void ItemCliSetViewHooks(const ItemCliViewHooks* hooks);
// What the client calls: ItemCliViews().AvItemSetOwner(agent, owner).
const ItemCliViewHooks& ItemCliViews();
