// The material stack index (see VnElementCache.h).
#include "Ui/Game/Vendor/VnElementCache.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"

namespace {

// Holds material stacks as singly linked lists, one per material type, whose nodes live in one
// shared vector and link by index instead of by pointer. Add, update and remove relink a node and
// correct its list's running total in the same step, so a total can be read without a walk. Freed
// nodes go to a free list and are reused. The functions that read or change the index assert that
// it exists, so creation has to come first.
constexpr const char* kSource = "VnElementCache";
constexpr uint32_t kInitialNodes = 18;
constexpr uint32_t kFreeStep = 64;

struct Node {
    uint32_t item = 0, quantity = 0, next = 0;
};
struct Head {
    uint32_t total = 0, first = 0;
};

// Index 0 stands for "no node" in first, next and before, which is why the constructor fills slot
// 0 before any stack can take it.
struct Cache {
    Head                  heads[VN_MATERIAL_TYPE_COUNT];
    std::vector<Node>     nodes;  // node 0 ends every walk
    std::vector<uint32_t> free;
    Cache() {
        nodes.reserve(kInitialNodes);
        nodes.emplace_back();
        free.reserve(kFreeStep);
    }
};

Cache* s_cache = nullptr;

Cache& Must(int line) {
    ASSERT_AT(s_cache != nullptr, kSource, line);
    return *s_cache;
}

bool MaterialOf(uint32_t item, uint32_t* type) {
    if (!ItemCliItemExists(item)) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    if (!info || info->type != VN_ITEM_INFO_MATERIAL) return false;
    *type = ItemCliItemGetMaterialType(item);
    if (*type < VN_MATERIAL_TYPE_COUNT) return true;
    // The item client's data names the type: one past the table is data
    // this index cannot hold, not a caller's error.
    LogMsgA(LOG_LEVEL_ERROR, "VnElementCache: material item %u has material type %u (above 40); left out", item,
            *type);
    return false;
}

// The node of an item in its type's list and the node before it (0 none).
uint32_t Find(const Cache& c, uint32_t type, uint32_t item, uint32_t* before) {
    uint32_t prev = 0;
    for (uint32_t n = c.heads[type].first; n; prev = n, n = c.nodes[n].next) {
        if (c.nodes[n].item == item) {
            if (before) *before = prev;
            return n;
        }
    }
    return 0;
}

// Links node n after every node of a quantity not greater than its own.
void Insert(Cache& c, uint32_t type, uint32_t n) {
    Head& h = c.heads[type];
    // Stopping at the first larger quantity puts equal stacks in order of arrival: in 5, 10, 20 a
    // new 10 lands between the old 10 and 20.
    uint32_t prev = 0, at = h.first;
    while (at && c.nodes[at].quantity <= c.nodes[n].quantity) prev = at, at = c.nodes[at].next;
    c.nodes[n].next = at;
    if (prev) c.nodes[prev].next = n;
    else h.first = n;
    h.total += c.nodes[n].quantity;
}

// Subtracts the quantity stored in the node, so that field must still hold the old value here. The
// before argument must come from a Find on the same list.
void Unlink(Cache& c, uint32_t type, uint32_t n, uint32_t before) {
    Head& h = c.heads[type];
    if (before) c.nodes[before].next = c.nodes[n].next;
    else h.first = c.nodes[n].next;
    c.nodes[n].next = 0;
    h.total -= c.nodes[n].quantity;
}

}  // namespace

void VnElementCacheCreate() {
    ASSERT_AT(s_cache == nullptr, kSource, __LINE__);
    // Set before the fill, because VnElementCacheAddItem reaches the index through s_cache.
    s_cache = new Cache();
    uint32_t ids[VN_ELEMENT_LIST_LIMIT] = {}, count = 0;
    ItemCliAgentCollectItems(ItemCliGetInventoryAgent(), VN_ELEMENT_LIST_LIMIT, ids, &count);
    for (uint32_t i = 0; i < count && i < VN_ELEMENT_LIST_LIMIT; ++i) VnElementCacheAddItem(ids[i]);
}

void VnElementCacheDestroy() {
    delete s_cache;
    s_cache = nullptr;
}

bool VnElementCacheExists() { return s_cache != nullptr; }

uint32_t VnElementCacheGetTotal(uint32_t type) {
    const Cache& c = Must(__LINE__);
    return type < VN_MATERIAL_TYPE_COUNT ? c.heads[type].total : 0;
}

// Does not look for an existing node, so an item must not be in the index yet; a stack already
// held goes through VnElementCacheUpdateItem.
int VnElementCacheAddItem(uint32_t item) {
    Cache& c = Must(__LINE__);
    uint32_t type = 0;
    if (!MaterialOf(item, &type)) return 0;
    uint32_t n;
    if (!c.free.empty()) {
        n = c.free.back();
        c.free.pop_back();
    } else {
        n = uint32_t(c.nodes.size());
        c.nodes.emplace_back();
    }
    c.nodes[n] = Node{item, ItemCliItemGetQuantity(item), 0};
    Insert(c, type, n);
    return 1;
}

int VnElementCacheUpdateItem(uint32_t item) {
    Cache& c = Must(__LINE__);
    uint32_t type = 0, before = 0;
    if (!MaterialOf(item, &type) || !ItemCliItemIsPlaced(item)) return 0;
    const uint32_t n = Find(c, type, item, &before);
    if (!n) return 0;
    const uint32_t quantity = ItemCliItemGetQuantity(item);
    if (quantity == c.nodes[n].quantity) return 0;
    // The order keeps the total right: with a total of 30 and a stack going from 10 to 4,
    // unlinking leaves 20 and inserting gives 24.
    Unlink(c, type, n, before);
    c.nodes[n].quantity = quantity;
    Insert(c, type, n);
    return 1;
}

int VnElementCacheRemoveItem(uint32_t item) {
    Cache& c = Must(__LINE__);
    // The item client may have forgotten the item already: its stack is
    // looked for under every type.
    for (uint32_t type = 0; type < VN_MATERIAL_TYPE_COUNT; ++type) {
        uint32_t before = 0;
        const uint32_t n = Find(c, type, item, &before);
        if (!n) continue;
        Unlink(c, type, n, before);
        // A cleared node reads as item 0 with no successor, so a cursor still naming it ends the
        // walk.
        c.nodes[n] = Node{};
        c.free.push_back(n);
        return 1;
    }
    return 0;
}

uint32_t VnElementCacheNextItem(uint32_t type, int32_t* cursor) {
    const Cache& c = Must(__LINE__);
    ASSERT_AT(cursor != nullptr, kSource, __LINE__);
    if (*cursor < 0 || type >= VN_MATERIAL_TYPE_COUNT) return 0;
    // A positive cursor is the node to return next. For a list of nodes 3 then 1, the calls return
    // node 3's item (cursor 1), node 1's item (cursor -1), then 0. The stack just returned may be
    // removed before the next call, as the cursor has already moved past it.
    const uint32_t n = *cursor == 0 ? c.heads[type].first : uint32_t(*cursor);
    if (n == 0 || n >= c.nodes.size()) {
        *cursor = -1;
        return 0;
    }
    const uint32_t next = c.nodes[n].next;
    *cursor = next ? int32_t(next) : -1;
    return c.nodes[n].item;
}
