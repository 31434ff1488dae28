// Space inside the data archive file: whole blocks handed out best-fit from
// the free regions or by extending the used part of the file. Space freed
// while a batch of changes is open is not handed out again before the commit
// that stopped using it has reached the disk.
#pragma once
#include "Base/util/BTree.h"

#include <cstdint>

struct FreeRegion {
    uint64_t offset;
    uint32_t size;
    uint32_t spare;  // 0
};
static_assert(sizeof(FreeRegion) == 16);

struct ArchiveSpaceNode {
    FreeRegion        region;
    ArchiveSpaceNode* next;
};

struct ArchiveSpaceList {
    ArchiveSpaceNode* first;
    ArchiveSpaceNode* last;
};

struct ArchiveSpace {
    uint32_t          blockSize;
    uint64_t          end;       // first byte after the last block in use
    BTree             bySize;    // free regions by size, then offset
    BTree             byOffset;  // the same regions by offset, then size
    ArchiveSpaceList  current;   // freed since the last commit started
    ArchiveSpaceList  waiting;   // freed by the batch of the running commit
    ArchiveSpaceNode* spare;     // at most 16 recycled nodes
    uint32_t          spareCount;
};

void     ArchiveSpaceInit(ArchiveSpace* space);
void     ArchiveSpaceDestroy(ArchiveSpace* space);
uint64_t ArchiveSpaceAllocate(ArchiveSpace* space, uint32_t size);
void     ArchiveSpaceFree(ArchiveSpace* space, uint64_t offset, uint32_t size);
void     ArchiveSpaceCloseBatch(ArchiveSpace* space);
void     ArchiveSpaceReleaseWaiting(ArchiveSpace* space);
// Entries are given as parallel sequences with a common stride in bytes:
// 64-bit offsets and 32-bit sizes, sorted by offset. Returns 0 when they
// overlap or reach beyond fileSize.
int      ArchiveSpaceRebuild(ArchiveSpace* space, uint32_t blockSize, uint32_t count, const void* offsets,
                             const void* sizes, uint32_t stride, uint64_t fileSize);
void     ArchiveSpaceReset(ArchiveSpace* space);
uint64_t ArchiveSpaceEnd(const ArchiveSpace* space);
