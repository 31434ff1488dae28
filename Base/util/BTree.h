// In-memory B-tree of fixed-size records. Nodes hold up to 16 records and
// 17 children; records are copies kept in the tree's own element pool.
// Besides exact search the tree offers a search driven by a caller-supplied
// comparison (to find, say, the smallest record not below a value) and a
// walk in descending order.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"

// key sorts before (< 0), equal to (0) or after (> 0) record.
using BTreeCompare       = int (*)(const void* key, const void* record);
using BTreeSearchCompare = int (*)(const void* key, const void* record, void* user);

enum : uint32_t {
    BTREE_MAX_RECORDS = 16,
    BTREE_MIN_RECORDS = 8,
    BTREE_MAX_DEPTH   = 32,
};

struct BTreeNode {
    uint32_t   count;                              // 1 to 16
    BTreeNode* children[BTREE_MAX_RECORDS + 1];    // 0 to count; all null in a leaf
    void*      records[BTREE_MAX_RECORDS + 1];     // 1 to count, ascending; [0] unused
};

struct BTree {
    BTreeNode*   root;
    BTreeCompare compare;
    Pool         pool;  // the records
    uint32_t     recordSize;
    uint32_t     activeWalks;
};

struct BTreeWalkFrame {
    BTreeNode* node;
    uint32_t   position;  // next record of this node to return (0 = none left)
};

// Zero-initialise before first use (BTreeWalk walk{}).
struct BTreeWalk {
    BTree*         tree;  // null when no walk is open
    uint32_t       depth;
    BTreeWalkFrame stack[BTREE_MAX_DEPTH];
};

void  BTreeInit(BTree* tree, BTreeCompare compare, uint32_t recordSize);
void  BTreeInsert(BTree* tree, const void* record);
void  BTreeRemove(BTree* tree, const void* key);
void* BTreeSearch(BTree* tree, const void* key, BTreeSearchCompare compare, void* user);
void  BTreeClear(BTree* tree);
void  BTreeDestroy(BTree* tree);

void* BTreeWalkFirst(BTreeWalk* walk, BTree* tree);
void* BTreeWalkNext(BTreeWalk* walk);
void  BTreeWalkEnd(BTreeWalk* walk);
