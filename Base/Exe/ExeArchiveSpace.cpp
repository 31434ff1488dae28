// Archive space allocation; see ExeArchiveSpace.h.
#include "Base/Exe/ExeArchiveSpace.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxSpare = 16;

// Regions of equal size are ordered by offset, which keeps them distinct in the tree and puts the
// lowest one first.
int CompareBySize(const void* a, const void* b) {
    auto* x = static_cast<const FreeRegion*>(a);
    auto* y = static_cast<const FreeRegion*>(b);
    int32_t d = int32_t(x->size - y->size);
    if (d) return d < 0 ? -1 : 1;
    return x->offset < y->offset ? -1 : x->offset > y->offset ? 1 : 0;
}

int CompareByOffset(const void* a, const void* b) {
    auto* x = static_cast<const FreeRegion*>(a);
    auto* y = static_cast<const FreeRegion*>(b);
    if (x->offset != y->offset) return x->offset < y->offset ? -1 : 1;
    return x->size < y->size ? -1 : x->size > y->size ? 1 : 0;
}

// The mask works only when block is a power of two. With 512-byte blocks, 0 stays 0, 512 stays 512
// and 513 becomes 1024.
uint64_t RoundUp(uint64_t v, uint32_t block) { return (v + block - 1) & ~uint64_t(block - 1); }

// Best fit: never reports equality, so the descent reaches a leaf while the
// candidate (smallest size at least n, lowest offset among equals) is kept.
struct BestFit {
    uint32_t          n;
    const FreeRegion* candidate;
};
int BestFitCompare(const void*, const void* record, void* user) {
    auto* fit = static_cast<BestFit*>(user);
    auto* r = static_cast<const FreeRegion*>(record);
    if (r->size < fit->n) return 1;
    // An exact fit replaces the candidate even on a tie: the search then goes on to smaller
    // records only, so the last exact fit met has the lowest offset.
    if (r->size == fit->n || !fit->candidate || r->size < fit->candidate->size) fit->candidate = r;
    return -1;
}

// Can search the tree ordered by offset because free regions don't overlap, so their ends rise in
// the same order as their offsets.
int EndsAtCompare(const void* key, const void* record, void*) {
    uint64_t at = *static_cast<const uint64_t*>(key);
    auto* r = static_cast<const FreeRegion*>(record);
    uint64_t end = r->offset + r->size;
    return end == at ? 0 : end < at ? 1 : -1;
}

int StartsAtCompare(const void* key, const void* record, void*) {
    uint64_t at = *static_cast<const uint64_t*>(key);
    auto* r = static_cast<const FreeRegion*>(record);
    return r->offset == at ? 0 : r->offset < at ? 1 : -1;
}

// Treats regions as half-open, so neighbours that merely touch, such as 0 to 512 and 512 to 1024,
// don't count as overlapping.
int OverlapCompare(const void* key, const void* record, void*) {
    auto* k = static_cast<const FreeRegion*>(key);
    auto* r = static_cast<const FreeRegion*>(record);
    if (r->offset + r->size <= k->offset) return 1;
    if (r->offset >= k->offset + k->size) return -1;
    return 0;
}

// Both trees must hold the same regions, so they are changed only in pairs, here and in
// RemoveFree.
void InsertFree(ArchiveSpace* space, const FreeRegion& region) {
    BTreeInsert(&space->bySize, &region);
    BTreeInsert(&space->byOffset, &region);
}

// Offset and size must both match the stored record, since both orderings compare the two fields.
// A region that is to grow or shrink is therefore removed first and inserted again with its new
// values.
void RemoveFree(ArchiveSpace* space, FreeRegion region) {
    BTreeRemove(&space->bySize, &region);
    BTreeRemove(&space->byOffset, &region);
}

void Append(ArchiveSpaceList* list, ArchiveSpaceNode* node) {
    node->next = nullptr;
    if (list->last) list->last->next = node;
    else list->first = node;
    list->last = node;
}

void RecycleNode(ArchiveSpace* space, ArchiveSpaceNode* node) {
    if (space->spareCount < kMaxSpare) {
        node->next = space->spare;
        space->spare = node;
        ++space->spareCount;
    } else {
        MemFree(node);
    }
}

void FreeList(ArchiveSpaceList* list) {
    for (ArchiveSpaceNode* n = list->first; n;) {
        ArchiveSpaceNode* next = n->next;
        MemFree(n);
        n = next;
    }
    list->first = list->last = nullptr;
}

// Makes one region available, merging it with its free neighbours or, when it is the last used
// space, pulling the end back. With end at 4096 and 1024 to 2048 free, releasing 2048 to 3072
// leaves one free region from 1024 to 3072. Releasing 3072 to 4096 next moves end to 3072, then
// absorbs that region and moves end to 1024.
void ReleaseOne(ArchiveSpace* space, FreeRegion region) {
    if (region.offset + region.size < space->end) {
        ASSERT(region.size % space->blockSize == 0);
        ASSERT(!BTreeSearch(&space->byOffset, &region, OverlapCompare, nullptr));
        // Free regions never touch each other, so at most one can end here and one lookup on each
        // side is enough.
        auto* below = static_cast<FreeRegion*>(BTreeSearch(&space->byOffset, &region.offset, EndsAtCompare, nullptr));
        if (below) {
            FreeRegion b = *below;
            RemoveFree(space, b);
            region.size += b.size;
            region.offset = b.offset;
        }
        uint64_t end = region.offset + region.size;
        auto* above = static_cast<FreeRegion*>(BTreeSearch(&space->byOffset, &end, StartsAtCompare, nullptr));
        if (above) {
            FreeRegion a = *above;
            RemoveFree(space, a);
            region.size += a.size;
        }
        InsertFree(space, region);
        return;
    }
    space->end = region.offset;
    BTreeWalk walk{};
    auto* highest = static_cast<FreeRegion*>(BTreeWalkFirst(&walk, &space->byOffset));
    FreeRegion h{};
    // Space below the new end may already be free. It must not stay in the trees, or the same
    // bytes could be handed out both as a free region and by extending the end.
    bool merge = highest && highest->offset + highest->size == space->end;
    if (highest) h = *highest;
    BTreeWalkEnd(&walk);
    if (merge) {
        RemoveFree(space, h);
        space->end = h.offset;
    }
}

}  // namespace

void ArchiveSpaceInit(ArchiveSpace* space) {
    *space = ArchiveSpace{};
    BTreeInit(&space->bySize, CompareBySize, sizeof(FreeRegion));
    BTreeInit(&space->byOffset, CompareByOffset, sizeof(FreeRegion));
}

void ArchiveSpaceDestroy(ArchiveSpace* space) {
    ArchiveSpaceReset(space);
    BTreeDestroy(&space->bySize);
    BTreeDestroy(&space->byOffset);
}

// Returns the offset of a block-aligned run of at least size bytes. Freed regions still on the
// current or waiting list are not considered. For 700 bytes in 512-byte blocks n is 1024; a free
// region of 1536 bytes at 4096 yields offset 4096 and leaves 512 bytes free at 5120.
uint64_t ArchiveSpaceAllocate(ArchiveSpace* space, uint32_t size) {
    ASSERT(size != 0);
    ASSERT(space->blockSize != 0);
    uint64_t rounded = RoundUp(size, space->blockSize);
    // A size just under 4 GB can round up to exactly 4 GB, which would become 0 in the 32-bit n.
    ASSERT(rounded <= 0xFFFFFFFFu);
    uint32_t n = uint32_t(rounded);
    BestFit fit{n, nullptr};
    BTreeSearch(&space->bySize, nullptr, BestFitCompare, &fit);
    if (!fit.candidate) {
        uint64_t offset = space->end;
        space->end += n;
        return offset;
    }
    // Copied because the candidate points at a record inside the tree, which the removal takes
    // out.
    FreeRegion c = *fit.candidate;
    RemoveFree(space, c);
    if (c.size > n) {
        FreeRegion rest{c.offset + n, c.size - n, 0};
        ASSERT(rest.size % space->blockSize == 0);
        InsertFree(space, rest);
    }
    return c.offset;
}

// Only queues the region; the trees and the end stay as they are until it has passed through
// ArchiveSpaceCloseBatch and ArchiveSpaceReleaseWaiting. The size is rounded as in
// ArchiveSpaceAllocate, so callers pass the byte count they allocated with.
void ArchiveSpaceFree(ArchiveSpace* space, uint64_t offset, uint32_t size) {
    ArchiveSpaceNode* node = space->spare;
    if (node) {
        space->spare = node->next;
        --space->spareCount;
    } else {
        node = static_cast<ArchiveSpaceNode*>(MemAlloc(sizeof(ArchiveSpaceNode), 0, __FILE__, __LINE__));
    }
    uint64_t rounded = RoundUp(size, space->blockSize);
    ASSERT(rounded <= 0xFFFFFFFFu);
    node->region = {offset, uint32_t(rounded), 0};
    Append(&space->current, node);
}

void ArchiveSpaceCloseBatch(ArchiveSpace* space) {
    // Without this return, an empty batch would set waiting.last to null while regions may still
    // be waiting.
    if (!space->current.first) return;
    if (space->waiting.last) space->waiting.last->next = space->current.first;
    else space->waiting.first = space->current.first;
    space->waiting.last = space->current.last;
    space->current.first = space->current.last = nullptr;
}

// Call only once the commit that stopped using these regions is on disk; from here on they can be
// overwritten.
void ArchiveSpaceReleaseWaiting(ArchiveSpace* space) {
    ArchiveSpaceNode* n = space->waiting.first;
    space->waiting.first = space->waiting.last = nullptr;
    while (n) {
        // Read first, because RecycleNode either frees the node or links it into the spare list.
        ArchiveSpaceNode* next = n->next;
        ReleaseOne(space, n->region);
        RecycleNode(space, n);
        n = next;
    }
}

// Derives the free space from the gaps between the entries in use. With 512-byte blocks, entries
// of 32 bytes at 0 and 100 bytes at 1024 give a free region from 512 to 1024 and an end of 1536.
// On failure nothing is free and the end is 0.
int ArchiveSpaceRebuild(ArchiveSpace* space, uint32_t blockSize, uint32_t count, const void* offsets,
                        const void* sizes, uint32_t stride, uint64_t fileSize) {
    ArchiveSpaceReset(space);
    ASSERT(blockSize != 0 && (blockSize & (blockSize - 1)) == 0);
    space->end = 0;
    space->blockSize = blockSize;
    auto* o = static_cast<const uint8_t*>(offsets);
    auto* s = static_cast<const uint8_t*>(sizes);
    for (uint32_t i = 0; i < count; ++i, o += stride, s += stride) {
        uint64_t offset;
        uint32_t size;
        // Copied bytewise, so the records need not be aligned for a 64-bit read.
        std::memcpy(&offset, o, 8);
        std::memcpy(&size, s, 4);
        if (size == 0) continue;
        // The end is already rounded up to a block, so an entry that starts inside the previous
        // entry's last block is rejected too. Subtracting from fileSize, after offset is known not
        // to exceed it, avoids an overflow in offset + size.
        if (offset < space->end || offset > fileSize || size > fileSize - offset) {
            ArchiveSpaceReset(space);
            space->end = 0;
            return 0;
        }
        uint64_t start = offset & ~uint64_t(blockSize - 1);
        uint64_t end = RoundUp(offset + size, blockSize);
        if (start > space->end) {
            uint64_t gap = start - space->end;
            ASSERT(gap % blockSize == 0);
            // Gaps above 4 GB are split so each region fits its 32-bit size.
            uint64_t at = space->end;
            while (gap) {
                uint32_t piece = gap > 0x80000000u ? 0x80000000u : uint32_t(gap);
                ArchiveSpaceFree(space, at, piece);
                at += piece;
                gap -= piece;
            }
        }
        space->end = end;
    }
    // No commit has to be awaited for these gaps, so they are released at once, but only after the
    // loop: ReleaseOne compares with the final end. Released earlier, a gap would lie at or past
    // the end and move it instead of becoming a free region.
    ArchiveSpaceCloseBatch(space);
    ArchiveSpaceReleaseWaiting(space);
    return 1;
}

// Leaves blockSize and end untouched; ArchiveSpaceRebuild sets the end itself after calling this.
void ArchiveSpaceReset(ArchiveSpace* space) {
    BTreeClear(&space->bySize);
    BTreeClear(&space->byOffset);
    FreeList(&space->current);
    FreeList(&space->waiting);
    for (ArchiveSpaceNode* n = space->spare; n;) {
        ArchiveSpaceNode* next = n->next;
        MemFree(n);
        n = next;
    }
    space->spare = nullptr;
    space->spareCount = 0;
}

uint64_t ArchiveSpaceEnd(const ArchiveSpace* space) { return space->end; }
