// The "Sight" chunk of stage 2: the header, the tree, blocker and shape
// sub-chunks, the end. Everything a trace will follow is checked here once:
// the tree's nodes and children (each node reached once, no deeper than
// kSightMaxDepth), the blocker indexes they list, and every shape list and
// part offset with its planes.
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Props/Sight.h"

namespace {

// Loads a sight layer from a byte payload. StImport walks the payload once with Cursor, copies the
// three blobs into a new layer's data, then runs ValidTree and ValidShapes over the copies and
// drops the layer if either fails. Tree and shape links are byte offsets into those blobs, and
// traces rely on the checks made here when they follow them. Blocker ids are filed last, for
// lookup by StSetBlockerState.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    bool Take(void* out, size_t n) {
        if (size_t(end - p) < n) return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    }
    // A stage-2 sub-chunk {u8 id, u32 size} with its data inside the payload.
    bool Sub(uint8_t id, const uint8_t** data, uint32_t* size) {
        uint8_t got;
        // The id and size header takes 5 bytes; a failure can leave the cursor past part of it, so
        // the caller gives up there.
        if (!Take(&got, 1) || got != id || !Take(size, 4) || size_t(end - p) < *size) return false;
        *data = p;
        p += *size;
        return true;
    }
};

// Copied out because a byte offset may be unaligned; the caller checks beforehand that 4 bytes
// remain.
uint32_t Word(const std::vector<uint8_t>& blob, size_t at) {
    uint32_t v;
    std::memcpy(&v, blob.data() + at, 4);
    return v;
}

bool ValidShapes(const SightData& d) {
    const std::vector<uint8_t>& s = d.shapes;
    for (const SightBlocker& b : d.blockers) {
        const size_t list = b.shapes;
        if (list > s.size() || s.size() - list < 4) return false;
        const uint32_t parts = Word(s, list);
        // Dividing the room left avoids the overflow of multiplying the count: 20 bytes with the
        // list at 12 leave room for (20 - 12 - 4) / 4 = 1 part offset.
        if ((s.size() - list - 4) / 4 < parts) return false;
        for (uint32_t k = 0; k < parts; ++k) {
            const size_t part = Word(s, list + 4 + 4 * size_t(k));
            if (part > s.size() || s.size() - part < 8) return false;
            // A part is 8 bytes of header, then 16 per plane.
            if ((s.size() - part - 8) / 16 < Word(s, part + 4)) return false;
        }
    }
    return true;
}

bool ValidTree(const SightData& d) {
    const std::vector<uint8_t>& t = d.tree;
    if (t.empty()) return true;
    std::vector<bool> seen(t.size(), false);
    struct Item {
        size_t   at;
        uint32_t depth;
    };
    std::vector<Item> todo{{0, 0}};
    while (!todo.empty()) {
        const Item it = todo.back();
        todo.pop_back();
        // A second visit to an offset means a loop or a shared child; refusing it also bounds the
        // walk.
        if (it.depth >= kSightMaxDepth || it.at > t.size() || t.size() - it.at < 16 || seen[it.at]) return false;
        seen[it.at] = true;
        const uint32_t n = Word(t, it.at + 12);
        if ((t.size() - it.at - 16) / 4 < n) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (Word(t, it.at + 16 + 4 * size_t(i)) >= d.blockers.size()) return false;
        // Offset 0 is the root, so a child of 0 means none.
        for (int c = 0; c < 2; ++c)
            if (const uint32_t child = Word(t, it.at + 4 * size_t(c))) todo.push_back({child, it.depth + 1});
    }
    return true;
}

}  // namespace

Sight* StImport(const uint32_t guid[4], const float rect[4], uint32_t size, const void* payload) {
    ASSERT(size == 0 || payload);
    if (size && !payload) return nullptr;
    Cursor c{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    uint32_t header[2];
    if (!c.Take(header, 8) || header[0] != kSightSignature || header[1] != kSightVersion) return nullptr;
    const uint8_t *tree, *blockers, *shapes, *none;
    uint32_t treeSize, blockerSize, shapeSize, endSize;
    // The sub-chunks must come in the order 0, 1, 2, 255.
    if (!c.Sub(0, &tree, &treeSize) || !c.Sub(1, &blockers, &blockerSize) || blockerSize % kSightBlockerSize ||
        !c.Sub(2, &shapes, &shapeSize) || !c.Sub(255, &none, &endSize))
        return nullptr;
    Sight* layer = StCreateEmpty(guid, rect);
    SightData& d = *layer->data;
    d.tree.assign(tree, tree + treeSize);
    d.blockers.resize(blockerSize / kSightBlockerSize);
    if (blockerSize) std::memcpy(d.blockers.data(), blockers, blockerSize);
    d.shapes.assign(shapes, shapes + shapeSize);
    if (!ValidTree(d) || !ValidShapes(d)) {
        StDestroy(layer);
        return nullptr;
    }
    // The id table holds stable entries: sized once, then filed.
    uint32_t withId = 0;
    for (const SightBlocker& b : d.blockers) withId += b.id != -1;
    // A reallocation would move entries whose addresses the hash table holds.
    d.idEntries.reserve(withId);
    for (uint32_t i = 0; i < d.blockers.size(); ++i) {
        if (d.blockers[i].id == -1) continue;
        d.idEntries.push_back({d.blockers[i].id, i, {}});
        HashAdd(&d.ids, &d.idEntries.back(), HashU32(uint32_t(d.blockers[i].id)));
    }
    layer->stamps.assign(d.blockers.size(), 0);
    // In state 0, parts flagged for state 1 or 2 do not block.
    layer->states.assign(d.blockers.size(), 0);
    return layer;
}
