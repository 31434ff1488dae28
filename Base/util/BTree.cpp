// B-tree of fixed-size records; see BTree.h.
#include "Base/util/BTree.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

const char kNodeSource[]  = "BTree";
const char kSpareSource[] = "BTreeSpare";

// ---- nodes -----------------------------------------------------------------

BTreeNode* NewNode() {
    return static_cast<BTreeNode*>(MemAlloc(sizeof(BTreeNode), MEM_FLAG_ZERO, kNodeSource, __LINE__));
}

// One test is enough because a node has either all its children, 0 to count, or none.
bool IsLeaf(const BTreeNode* node) { return node->children[0] == nullptr; }

// Position of key in node: 0 when key sorts before record 1, else the last i
// (scanning from the end) whose record compares at or below key.
template <class Cmp>
uint32_t Position(const BTreeNode* node, Cmp cmp, bool* found) {
    // The result doubles as the index of the child to descend into, because child i holds what
    // sorts between records i and i + 1. With records 10, 20, 30 and key 25 the scan rejects 30,
    // stops at 20 and returns 2. The node must hold at least one record.
    const int first = cmp(node->records[1]);
    if (first < 0) {
        *found = false;
        return 0;
    }
    uint32_t i = node->count;
    int c = first;
    while (i > 1) {
        c = cmp(node->records[i]);
        if (c >= 0) break;
        --i;
    }
    // Record 1 is not compared a second time; its saved result replaces the one left over from
    // record 2.
    if (i == 1) c = first;
    *found = c == 0;
    return i;
}

// What a split hands to the parent: the middle record and the new node that belongs to its right.
struct Split {
    void*      record;
    BTreeNode* right;
};

// Places (x, y) at position p of node (p from 1 to count + 1). Returns true
// when the node split, with the record going up and the new right node.
bool Place(BTreeNode* node, uint32_t p, void* x, BTreeNode* y, Split* up) {
    if (node->count < BTREE_MAX_RECORDS) {
        // Runs from the end so that no entry is overwritten before it has moved. Child 0 stays
        // put, as p is at least 1.
        for (uint32_t i = node->count; i >= p; --i) {
            node->records[i + 1] = node->records[i];
            node->children[i + 1] = node->children[i];
        }
        node->records[p] = x;
        node->children[p] = y;
        ++node->count;
        return false;
    }
    // Room for the 17 records and 18 children that exist for a moment when a full node takes one
    // more; record index 0 is unused.
    void* records[BTREE_MAX_RECORDS + 2];
    BTreeNode* children[BTREE_MAX_RECORDS + 2];
    children[0] = node->children[0];
    for (uint32_t i = 1, j = 1; i <= BTREE_MAX_RECORDS + 1; ++i) {
        if (i == p) {
            records[i] = x;
            children[i] = y;
        } else {
            records[i] = node->records[j];
            children[i] = node->children[j];
            ++j;
        }
    }
    BTreeNode* right = NewNode();
    // Of the 17 records, 1 to 8 stay here, 9 goes up and 10 to 17 move right, so both halves start
    // with exactly BTREE_MIN_RECORDS.
    node->count = 8;
    for (uint32_t i = 1; i <= 8; ++i) {
        node->records[i] = records[i];
        node->children[i] = children[i];
    }
    for (uint32_t i = 9; i <= BTREE_MAX_RECORDS; ++i) {
        node->records[i] = nullptr;
        node->children[i] = nullptr;
    }
    right->count = 8;
    // The child to the right of the rising record holds keys below record 10, so it becomes the
    // leftmost child of the new node.
    right->children[0] = children[9];
    for (uint32_t i = 1; i <= 8; ++i) {
        right->records[i] = records[9 + i];
        right->children[i] = children[9 + i];
    }
    up->record = records[9];
    up->right = right;
    return true;
}

// Goes down to a leaf, places the element there and carries splits back up; true means that this
// node split too and the caller must place *up. Position picks the last record at or below the
// element, so an equal record is kept and the new one goes in after it.
bool InsertInto(BTree* tree, BTreeNode* node, void* element, Split* up) {
    bool found;
    uint32_t p = Position(node, [&](const void* r) { return tree->compare(element, r); }, &found);
    BTreeNode* child = node->children[p];
    if (!child) return Place(node, p + 1, element, nullptr, up);
    Split below;
    if (!InsertInto(tree, child, element, &below)) return false;
    // Child p was split in two, so the risen record goes directly after position p with the new
    // node as its right child.
    return Place(node, p + 1, below.record, below.right, up);
}

// Child p - 1 survives, so whatever child p held must already have been moved or saved by the
// caller.
void RemoveAt(BTreeNode* node, uint32_t p) {
    // Removes record p and the child to its right.
    for (uint32_t i = p; i < node->count; ++i) {
        node->records[i] = node->records[i + 1];
        node->children[i] = node->children[i + 1];
    }
    node->records[node->count] = nullptr;
    node->children[node->count] = nullptr;
    --node->count;
}

// Rotates one record through the parent, which keeps the order across all three nodes. With 9 last
// in left, 10 in the parent and 11 first in child, 10 moves down to the front of child and 9 moves
// up.
void BorrowLeft(BTreeNode* parent, uint32_t p) {
    BTreeNode* child = parent->children[p];
    BTreeNode* left = parent->children[p - 1];
    for (uint32_t i = child->count; i >= 1; --i) {
        child->records[i + 1] = child->records[i];
        child->children[i + 1] = child->children[i];
    }
    child->children[1] = child->children[0];
    child->records[1] = parent->records[p];
    // The last child of left sorts between the record going up and the one coming down, so it
    // becomes the leftmost child here.
    child->children[0] = left->children[left->count];
    ++child->count;
    parent->records[p] = left->records[left->count];
    left->records[left->count] = nullptr;
    left->children[left->count] = nullptr;
    --left->count;
}

void BorrowRight(BTreeNode* parent, uint32_t p) {
    BTreeNode* child = parent->children[p];
    BTreeNode* right = parent->children[p + 1];
    ++child->count;
    child->records[child->count] = parent->records[p + 1];
    child->children[child->count] = right->children[0];
    parent->records[p + 1] = right->records[1];
    // RemoveAt drops child 1 along with record 1, so that child must first be saved in place 0,
    // whose old occupant has just moved to the left node.
    right->children[0] = right->children[1];
    RemoveAt(right, 1);
}

// Joins children q and q + 1 around the parent record between them. Rebalance comes here when one
// side has fallen to 7 and the neighbour has no record to spare, so 7 + 1 + 8 = 16 just fits.
void Merge(BTreeNode* parent, uint32_t q) {
    BTreeNode* left = parent->children[q];
    BTreeNode* right = parent->children[q + 1];
    ASSERT(left->count + 1 + right->count <= BTREE_MAX_RECORDS);
    ++left->count;
    left->records[left->count] = parent->records[q + 1];
    left->children[left->count] = right->children[0];
    for (uint32_t i = 1; i <= right->count; ++i) {
        ++left->count;
        left->records[left->count] = right->records[i];
        left->children[left->count] = right->children[i];
    }
    // Takes the separator and the pointer to right out of the parent before the node is freed.
    RemoveAt(parent, q + 1);
    MemFree(right);
}

// Repairs child p after a removal beneath it: borrow from the left, else from the right, else
// merge. A merge takes a record from the parent, which may now be short itself; the next level up
// repairs that, and BTreeRemove deals with the root.
void Rebalance(BTreeNode* parent, uint32_t p) {
    if (parent->children[p]->count >= BTREE_MIN_RECORDS) return;
    if (p > 0 && p < parent->count) {
        if (parent->children[p - 1]->count > BTREE_MIN_RECORDS) BorrowLeft(parent, p);
        else if (parent->children[p + 1]->count > BTREE_MIN_RECORDS) BorrowRight(parent, p);
        else Merge(parent, p - 1);
    } else if (p == parent->count) {
        if (parent->children[p - 1]->count > BTREE_MIN_RECORDS) BorrowLeft(parent, p);
        else Merge(parent, p - 1);
    } else {
        if (parent->children[1]->count > BTREE_MIN_RECORDS) BorrowRight(parent, 0);
        else Merge(parent, 0);
    }
}

// Removes one record equal to key below node; returns its element or null.
void* RemoveFrom(BTree* tree, BTreeNode* node, const void* key) {
    bool found;
    uint32_t p = Position(node, [&](const void* r) { return tree->compare(key, r); }, &found);
    void* removed;
    if (found) {
        if (IsLeaf(node)) {
            removed = node->records[p];
            node->records[p] = nullptr;
            for (uint32_t i = p; i < node->count; ++i) node->records[i] = node->records[i + 1];
            node->records[node->count] = nullptr;
            --node->count;
            return removed;
        }
        // Swap with the successor, the first record of child p's leftmost leaf.
        BTreeNode* leaf = node->children[p];
        while (!IsLeaf(leaf)) leaf = leaf->children[0];
        // Records are taken out of leaves only. If 20 is removed and its successor is 23, then 23
        // moves up and 20 waits at the front of the leaf, where it still sorts below the rest of
        // the subtree, so the descent with the same key can find it.
        void* t = node->records[p];
        node->records[p] = leaf->records[1];
        leaf->records[1] = t;
    }
    BTreeNode* child = node->children[p];
    // A leaf without a match: nothing has been changed, and the null result skips rebalancing on
    // the way up.
    if (!child) return nullptr;
    removed = RemoveFrom(tree, child, key);
    if (removed) Rebalance(node, p);
    return removed;
}

// Frees the nodes only; the records belong to the pool.
void FreeNodes(BTreeNode* node) {
    if (!node) return;
    for (uint32_t i = 0; i <= node->count; ++i) FreeNodes(node->children[i]);
    MemFree(node);
}

// Stacks node and its chain of rightmost children, each with all its records still to return, so
// the largest record of the subtree ends up on top.
void PushPath(BTreeWalk* walk, BTreeNode* node) {
    while (node) {
        ASSERT(walk->depth < BTREE_MAX_DEPTH);
        walk->stack[walk->depth++] = {node, node->count};
        node = node->children[node->count];
    }
}

}  // namespace

// Frees nothing, so a tree that already holds records must be cleared before it is initialised
// again.
void BTreeInit(BTree* tree, BTreeCompare compare, uint32_t recordSize) {
    ASSERT(tree && compare);
    ASSERT(recordSize >= sizeof(void*));
    tree->root = nullptr;
    tree->compare = compare;
    tree->pool = Pool{};
    tree->recordSize = recordSize;
    tree->activeWalks = 0;
}

void BTreeInsert(BTree* tree, const void* record) {
    // Open walks keep node pointers and positions that an insertion could make stale. A walk left
    // before its end must be closed with BTreeWalkEnd first.
    ASSERT(tree->activeWalks == 0);
    void* element = PoolAlloc(&tree->pool, tree->recordSize, kSpareSource);
    std::memcpy(element, record, tree->recordSize);
    if (!tree->root) {
        tree->root = NewNode();
        tree->root->count = 1;
        tree->root->records[1] = element;
        return;
    }
    Split up;
    if (InsertInto(tree, tree->root, element, &up)) {
        // The root itself split, and only here does the tree grow in height. The new root starts
        // with one record; the minimum does not apply to it.
        BTreeNode* root = NewNode();
        root->count = 1;
        root->records[1] = up.record;
        root->children[0] = tree->root;
        root->children[1] = up.right;
        tree->root = root;
    }
}

void BTreeRemove(BTree* tree, const void* key) {
    ASSERT(tree->activeWalks == 0);
    if (!tree->root) return;
    void* removed = RemoveFrom(tree, tree->root, key);
    if (!removed) return;
    PoolFree(&tree->pool, removed);
    // A merge of the root's last two children leaves the merged node in child 0, which becomes the
    // root. For an emptied leaf child 0 is null, and so the tree is empty.
    if (tree->root->count == 0) {
        BTreeNode* old = tree->root;
        tree->root = old->children[0];
        MemFree(old);
    }
}

// The comparison must agree with the tree's order. To find the smallest record not below a value,
// it can return below zero for such records, above zero for the others, and note each of the
// former in user. For 15 among 10, 20, 30 it notes 30, then 20; the last one noted is the answer,
// although the search returns null.
void* BTreeSearch(BTree* tree, const void* key, BTreeSearchCompare compare, void* user) {
    BTreeNode* node = tree->root;
    while (node) {
        bool found;
        uint32_t p = Position(node, [&](const void* r) { return compare(key, r, user); }, &found);
        if (found) return node->records[p];
        node = node->children[p];
    }
    return nullptr;
}

void BTreeClear(BTree* tree) {
    ASSERT(tree->activeWalks == 0);
    FreeNodes(tree->root);
    tree->root = nullptr;
    PoolDestroy(&tree->pool);
}

void BTreeDestroy(BTree* tree) { BTreeClear(tree); }

void* BTreeWalkFirst(BTreeWalk* walk, BTree* tree) {
    // Closes a walk still open in this object, so that its tree's count is not left raised. This
    // reads walk->tree, hence the need for zero-initialisation.
    BTreeWalkEnd(walk);
    if (!tree->root) return nullptr;
    walk->tree = tree;
    walk->depth = 0;
    ++tree->activeWalks;
    PushPath(walk, tree->root);
    return BTreeWalkNext(walk);
}

void* BTreeWalkNext(BTreeWalk* walk) {
    if (!walk->tree) return nullptr;
    while (walk->depth) {
        BTreeWalkFrame* top = &walk->stack[walk->depth - 1];
        if (top->position == 0) {
            --walk->depth;
            continue;
        }
        uint32_t i = top->position--;
        void* record = top->node->records[i];
        // The child left of record i holds what sorts just below it, so it is stacked to come
        // before record i - 1. With records 10 and 20 and a 15 between them, the order is 20, 15,
        // 10.
        PushPath(walk, top->node->children[i - 1]);
        return record;
    }
    // A walk that runs to its end closes itself, and further calls return null.
    BTreeWalkEnd(walk);
    return nullptr;
}

void BTreeWalkEnd(BTreeWalk* walk) {
    if (!walk->tree) return;
    ASSERT(walk->tree->activeWalks > 0);
    --walk->tree->activeWalks;
    walk->tree = nullptr;
    walk->depth = 0;
}
