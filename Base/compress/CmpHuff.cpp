// Canonical prefix codes: building, table writing and reading, decode tables.
#include "Base/compress/CmpHuff.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Mem.h"

namespace {

// The lengths of the code-length code: every symbol not listed has 16.
struct LengthRow {
    // Code length shared by the row's symbols, 3 to 15.
    uint8_t        length;
    uint8_t        count;
    const uint8_t* symbols;
};
// A symbol e in these rows stands for a code length and a run, e = length + 32 * (run - 1). So 8
// is one symbol of length 8, 41 is two of length 9, and 224 is eight unused symbols in a row.
// Moving a symbol to another row changes the codes, and stored streams no longer decode.
constexpr uint8_t kRow3[]  = {8, 9, 10};
constexpr uint8_t kRow4[]  = {0, 7, 11, 12};
constexpr uint8_t kRow5[]  = {6, 41, 42, 224};
constexpr uint8_t kRow6[]  = {4, 5, 32, 40, 43, 44, 64, 74};
constexpr uint8_t kRow7[]  = {3, 13, 37, 38, 39, 72, 73};
constexpr uint8_t kRow8[]  = {36, 71, 75, 76, 105, 106};
constexpr uint8_t kRow9[]  = {35, 70, 96, 99, 103, 104, 136, 137, 160, 232};
constexpr uint8_t kRow10[] = {1, 2, 45, 67, 68, 69, 101, 102, 128, 135, 138, 168, 169, 192, 201, 233};
constexpr uint8_t kRow11[] = {14, 77, 100, 107, 108, 132, 133, 139, 164, 165, 170, 200, 229};
constexpr uint8_t kRow12[] = {131, 134, 166, 167, 199, 202, 231};
constexpr uint8_t kRow13[] = {34, 46, 140, 196, 228, 230};
constexpr uint8_t kRow14[] = {78, 109, 198, 236};
constexpr uint8_t kRow15[] = {15, 16, 17, 141, 171, 172, 204, 234};
#define ROW(l, r) LengthRow{l, uint8_t(sizeof(r)), r}
constexpr LengthRow kRows[] = {ROW(3, kRow3),   ROW(4, kRow4),   ROW(5, kRow5),   ROW(6, kRow6),
                               ROW(7, kRow7),   ROW(8, kRow8),   ROW(9, kRow9),   ROW(10, kRow10),
                               ROW(11, kRow11), ROW(12, kRow12), ROW(13, kRow13), ROW(14, kRow14),
                               ROW(15, kRow15)};
#undef ROW

// Applies the header's counter rule at compile time. The counter is 7 on reaching length 3, so
// symbols 8, 9 and 10 get codes 7, 6 and 5, and length 4 starts at 2 * 4 + 1 = 9. The rows hold 96
// symbols; the other 160 take the 16-bit codes 159 to 0, which fills the code space exactly.
constexpr CmpCodeLengthCode MakeCodeLengthCode() {
    CmpCodeLengthCode c{};
    for (auto& l : c.lengths) l = 16;
    for (const LengthRow& row : kRows)
        for (uint32_t i = 0; i < row.count; ++i) c.lengths[row.symbols[i]] = row.length;
    // Canonical codes, and the symbol list by length then symbol.
    int64_t  counter = 0;
    uint32_t listed  = 0;
    for (uint32_t len = 0; len <= 16; ++len) {
        uint32_t first = listed;
        for (uint32_t s = 0; s < 256; ++s) {
            if (c.lengths[s] != len) continue;
            c.codes[s]          = uint32_t(counter--);
            c.symbols[listed++] = s;
        }
        // Lengths below 3 have no symbols and would index before records[0]. The record keeps the
        // smallest code of the length, shifted to the top of a 32-bit window: for length 3 that is
        // 5 << 29 with index 2.
        if (len >= 3 && listed > first) {
            uint32_t last         = listed - 1;
            c.records[len - 3] = {c.codes[c.symbols[last]] << (32 - len), last, len};
        }
        counter = 2 * counter + 1;
    }
    return c;
}

// Tree node of the sorted-list construction.
struct TreeNode {
    uint64_t frequency;
    uint32_t parent;
    bool     leaf;
};

// A Huffman tree of depth d needs a frequency total of at least the Fibonacci number F(d + 2).
// Totals below 2^32 therefore stay within depth 45, and the assertion in CmpHuffLengthCounts
// guards this limit.
constexpr uint32_t kMaxTreeDepth = 47;

}  // namespace

// constinit demands a compile-time value, so the table is ready before any dynamic initializer
// runs.
constinit const CmpCodeLengthCode kCmpCodeLengthCode = MakeCodeLengthCode();

// The tie break on the symbol number makes the order total. std::sort is not stable, so without it
// equal frequencies could yield different lengths, and so different output, from one library to
// another.
uint32_t CmpHuffSortSymbols(uint32_t n, const uint32_t* frequencies, uint32_t* order) {
    for (uint32_t s = 0; s < n; ++s) order[s] = s;
    std::sort(order, order + n, [frequencies](uint32_t a, uint32_t b) {
        if (frequencies[a] != frequencies[b]) return frequencies[a] > frequencies[b];
        return a < b;
    });
    uint32_t m = 0;
    while (m < n && frequencies[order[m]] != 0) ++m;
    return m;
}

// Builds a Huffman tree but returns just how many leaves lie at each depth; CmpHuffBuildCode hands
// the lengths out to symbols afterwards. With frequencies 5, 2 and 1, the leaves 1 and 2 merge to
// 3, which merges with 5, giving counts[1] = 1 and counts[2] = 2.
void CmpHuffLengthCounts(uint32_t m, const uint32_t* order, const uint32_t* frequencies,
                         uint32_t counts[CMP_HUFF_MAX_LENGTH + 1]) {
    std::memset(counts, 0, sizeof(uint32_t) * (CMP_HUFF_MAX_LENGTH + 1));
    // No tree is needed here: one used symbol gets the empty code, and no used symbol leaves the
    // counts at zero.
    if (m < 2) {
        counts[0] = m;
        return;
    }
    // Leaves in increasing frequency are the sorted order read backwards.
    // Each new node is either the next leaf or the parent of the two oldest
    // unmerged nodes; since merges always take the two oldest, the unmerged
    // nodes are exactly nodes[front .. created).
    uint32_t  total = 2 * m - 1;
    TreeNode  local[2 * 320];
    TreeNode* nodes = total <= 2 * 320 ? local : static_cast<TreeNode*>(MEM_ALLOC(total * sizeof(TreeNode)));
    uint32_t  created = 0, front = 0, nextLeaf = 0;
    while (created < total) {
        bool merge = false;
        if (created - front >= 2) {
            // The sum is 64 bits wide because two 32-bit frequencies can overflow 32 bits, which
            // would break the increasing order of the nodes.
            uint64_t sum = nodes[front].frequency + nodes[front + 1].frequency;
            // Merging needs a sum strictly below the next leaf; on a tie the leaf goes first.
            // Either way the smaller value is appended, so nodes stay in increasing frequency and
            // the two oldest unmerged ones are the two smallest.
            merge = nextLeaf == m || sum < frequencies[order[m - 1 - nextLeaf]];
        }
        TreeNode& node = nodes[created];
        node.parent    = 0;
        if (merge) {
            node.frequency = nodes[front].frequency + nodes[front + 1].frequency;
            node.leaf      = false;
            nodes[front].parent = nodes[front + 1].parent = created;
            front += 2;
        } else {
            node.frequency = frequencies[order[m - 1 - nextLeaf]];
            node.leaf      = true;
            ++nextLeaf;
        }
        ++created;
    }
    // Depths from the root down (parents are created after their children).
    uint32_t depthCounts[kMaxTreeDepth + 2] = {};
    uint8_t  localDepth[2 * 320];
    uint8_t* depth = total <= 2 * 320 ? localDepth : static_cast<uint8_t*>(MEM_ALLOC(total));
    depth[total - 1] = 0;
    // The last node created is the root. Going down by index, a node's parent already has its
    // depth.
    for (uint32_t j = total - 1; j-- > 0;) {
        uint32_t d = depth[nodes[j].parent] + 1u;
        ASSERT(d <= kMaxTreeDepth);
        depth[j] = uint8_t(d);
        if (nodes[j].leaf) ++depthCounts[d];
    }
    if (depth != localDepth) MemFree(depth);
    if (nodes != local) MemFree(nodes);

    // Limit the lengths to 31, keeping the code complete.
    for (uint32_t len = kMaxTreeDepth + 1; len > CMP_HUFF_MAX_LENGTH; --len) {
        // Each step takes two codes of length len. One moves up to len - 1, in place of the pair;
        // the other joins a code of length j, and both become length j + 1. The number of codes
        // and the code space used are unchanged: 2 * 2^-len = 2^-(len - 1) and 2^-j = 2 * 2^-(j +
        // 1).
        while (depthCounts[len] > 0) {
            uint32_t j = len - 2;
            while (j > 0 && depthCounts[j] == 0) --j;
            ASSERT(j > 0);
            depthCounts[len] -= 2;
            depthCounts[len - 1] += 1;
            depthCounts[j] -= 1;
            depthCounts[j + 1] += 2;
        }
    }
    ASSERT(depthCounts[0] == 0);
    for (uint32_t len = 1; len <= CMP_HUFF_MAX_LENGTH; ++len) counts[len] = depthCounts[len];
}

// Lengths must not exceed 31, since they index the counters unchecked. Lengths {1, 2, 2} give
// codes 1, 01 and 00.
int CmpHuffAssignCodes(uint32_t n, const uint8_t* lengths, uint32_t* codes) {
    uint32_t counts[CMP_HUFF_MAX_LENGTH + 1] = {};
    for (uint32_t s = 0; s < n; ++s) ++counts[lengths[s]];
    // next[l]: the code of the next symbol of length l. A symbol of length 0
    // is absent, or the one symbol of a single-symbol code; either way its
    // code is 0 and it takes no code space.
    int64_t next[CMP_HUFF_MAX_LENGTH + 1] = {};
    // This is the header's counter after length 0, 2 * 0 + 1, with the symbols of length 0 left
    // out.
    int64_t counter = 1;
    for (uint32_t len = 1; len <= CMP_HUFF_MAX_LENGTH; ++len) {
        next[len] = counter;
        // The last code of this length would be negative, meaning there are more codes than room:
        // three of length 1 give 1 - 3 + 1 = -1. After a full code the counter is -1 and stays
        // there, so a further length fails too. The signed type is needed for this.
        if (counts[len] && counter - int64_t(counts[len]) + 1 < 0) return 0;
        counter = 2 * (counter - int64_t(counts[len])) + 1;
    }
    for (uint32_t s = 0; s < n; ++s) codes[s] = lengths[s] ? uint32_t(next[lengths[s]]--) : 0;
    return 1;
}

// Writes the lengths from the highest symbol down, in runs of up to 8 equal ones; n = 0 writes
// just the 16-bit count. Four symbols of length 5 become the one code-length symbol 5 + 32 * 3 =
// 101.
void CmpHuffWriteTable(CmpBitWriter* writer, uint32_t n, const uint8_t* lengths) {
    ASSERT(n <= CMP_HUFF_MAX_SYMBOLS);
    CmpBitWriterPut(writer, n, 16);
    uint32_t s = n;
    while (s > 0) {
        uint8_t  len = lengths[s - 1];
        uint32_t run = 1;
        while (run < 8 && s - run > 0 && lengths[s - 1 - run] == len) ++run;
        uint32_t e = len + 32u * (run - 1);
        CmpBitWriterPut(writer, kCmpCodeLengthCode.codes[e], kCmpCodeLengthCode.lengths[e]);
        s -= run;
    }
}

// Leaves an empty code that CmpHuffBuildCode can fill again.
void CmpHuffFreeCode(CmpHuffCode* code) {
    if (code->entries) MemFree(code->entries);
    code->entries  = nullptr;
    code->count    = 0;
    code->capacity = 0;
}

// Overwrites the structure without freeing entries, so it is meant for fresh storage. To rebuild
// an existing code, call CmpHuffBuildCode, which reuses its entries.
void CmpHuffInitCode(CmpHuffCode* code, uint32_t alphabetSize, const uint32_t* frequencies,
                     CmpBitWriter* writer) {
    *code = CmpHuffCode{};
    CmpHuffBuildCode(code, alphabetSize, frequencies, writer);
}

// Turns frequencies into counts per length, then lengths per symbol, then codes. Frequencies {5,
// 0, 2, 1} give order 0, 2, 3, lengths {1, 0, 2, 2} and codes 1 for symbol 0, 01 for symbol 2 and
// 00 for symbol 3. When no frequency is set, n is 0 and the code has no entries.
void CmpHuffBuildCode(CmpHuffCode* code, uint32_t alphabetSize, const uint32_t* frequencies,
                      CmpBitWriter* writer) {
    // Trim the alphabet after its highest used symbol.
    uint32_t n = alphabetSize;
    while (n > 0 && frequencies[n - 1] == 0) --n;
    ASSERT(n <= CMP_HUFF_MAX_SYMBOLS);

    uint32_t  localOrder[512];
    uint8_t   localLengths[512];
    uint32_t  localCodes[512];
    bool      small   = n <= 512;
    uint32_t* order   = small ? localOrder : static_cast<uint32_t*>(MEM_ALLOC(n * 4));
    uint8_t*  lengths = small ? localLengths : static_cast<uint8_t*>(MEM_ALLOC(n));
    uint32_t* codes   = small ? localCodes : static_cast<uint32_t*>(MEM_ALLOC(n * 4));

    uint32_t m = CmpHuffSortSymbols(n, frequencies, order);
    uint32_t counts[CMP_HUFF_MAX_LENGTH + 1];
    CmpHuffLengthCounts(m, order, frequencies, counts);

    // The most frequent symbols get the shortest lengths.
    std::memset(lengths, 0, n);
    uint32_t k = 0;
    // Starts at length 0 so that a single used symbol, counted in counts[0], is also taken from
    // the order.
    for (uint32_t len = 0; len <= CMP_HUFF_MAX_LENGTH; ++len)
        for (uint32_t c = 0; c < counts[len]; ++c) lengths[order[k++]] = uint8_t(len);
    ASSERT(k == m);

    // Just the lengths go into the stream; CmpHuffReadTable derives the same codes from them, so
    // both sides must follow the same counter rule.
    if (writer) CmpHuffWriteTable(writer, n, lengths);

    int ok = CmpHuffAssignCodes(n, lengths, codes);
    ASSERT(ok);

    // The entries grow but never shrink here, so a code rebuilt for several blocks reallocates
    // only when a larger alphabet comes up.
    if (code->capacity < n) {
        code->entries  = static_cast<CmpHuffEntry*>(MEM_REALLOC(code->entries, n * sizeof(CmpHuffEntry)));
        code->capacity = n;
    }
    code->count = n;
    for (uint32_t s = 0; s < n; ++s) {
        code->entries[s].length = lengths[s];
        code->entries[s].code   = lengths[s] ? codes[s] : 0;
        ASSERT(lengths[s] == 0 || (uint64_t(codes[s]) >> lengths[s]) == 0);
    }

    if (!small) {
        MemFree(order);
        MemFree(lengths);
        MemFree(codes);
    }
}

// Frees longSymbols when it is not null, so a new decoder must be zeroed before its first call
// here or to CmpHuffReadTable. Zeroed primary entries have length 0, which CmpHuffLookup takes as
// no match while single is false.
void CmpHuffClear(CmpHuffDecoder* d) {
    std::memset(d->primary, 0, sizeof(d->primary));
    std::memset(d->records, 0, sizeof(d->records));
    d->recordCount = 0;
    if (d->longSymbols) MemFree(d->longSymbols);
    d->longSymbols = nullptr;
    d->longCount   = 0;
    d->single      = false;
}

// Decodes one code-length symbol with the fixed code's records.
static uint32_t ReadCodeLengthSymbol(CmpBitReader* reader) {
    uint32_t w = CmpBitReaderWindow(reader);
    for (const CmpHuffLongRecord& r : kCmpCodeLengthCode.records) {
        // Left-aligned smallest codes decrease as lengths grow, so the first record at or below
        // the window has the right length. A window starting with bits 110 exceeds 5 << 29 by one
        // code, so index 2 - 1 selects symbol 9.
        if (r.length != 0 && w >= r.code) {
            CmpBitReaderConsume(reader, r.length);
            return kCmpCodeLengthCode.symbols[r.index - ((w - r.code) >> (32 - r.length))];
        }
    }
    // The code is complete: every window matches a code.
    ASSERT(!"code-length code incomplete");
    return 0;
}

int CmpHuffReadTable(CmpHuffDecoder* d, CmpBitReader* reader) {
    CmpHuffClear(d);
    uint32_t n = CmpBitReaderGet(reader, 16);
    // An empty alphabet is valid: the decoder stays cleared and lookups return -1.
    if (n == 0) return 1;

    uint8_t  localLengths[512];
    uint8_t  localPresent[512];
    bool     small   = n <= 512;
    uint8_t* lengths = small ? localLengths : static_cast<uint8_t*>(MEM_ALLOC(n));
    uint8_t* present = small ? localPresent : static_cast<uint8_t*>(MEM_ALLOC(n));
    int      ok      = 1;

    bool     any = false;
    uint32_t b   = n;  // symbols b - 1 down to 0 remain
    while (b > 0) {
        uint32_t e   = ReadCodeLengthSymbol(reader);
        uint32_t len = e & 31, k = e >> 5;
        // The run would go below symbol 0. Checking before the loop keeps the writes inside both
        // arrays.
        if (k > b - 1) {
            ok = 0;
            break;
        }
        // Length 0 normally marks an unused symbol. In a table of one symbol it can only be the
        // empty code, so that symbol counts as present.
        bool isPresent = len != 0 || n < 2;
        for (uint32_t i = 0; i <= k; ++i) {
            lengths[b - 1 - i] = isPresent ? uint8_t(len) : 0;
            present[b - 1 - i] = isPresent;
        }
        any |= isPresent;
        b -= k + 1;
    }

    if (ok) {
        // Single-symbol case: the writer trims after its one used symbol.
        if (!any) {
            lengths[n - 1] = 0;
            present[n - 1] = 1;
        }
        uint32_t counts[CMP_HUFF_MAX_LENGTH + 1] = {};
        for (uint32_t s = 0; s < n; ++s)
            if (present[s]) ++counts[lengths[s]];
        d->single = counts[0] == 1;
        if (counts[0] > 1) ok = 0;  // several empty codes cannot be told apart
        // Canonical assignment over the present symbols.
        int64_t next[CMP_HUFF_MAX_LENGTH + 1];
        int64_t counter = 0;
        for (uint32_t len = 0; ok && len <= CMP_HUFF_MAX_LENGTH; ++len) {
            next[len] = counter;
            // Rejects over-full lengths but accepts those that leave code space unused; windows
            // falling in that gap decode to -1.
            if (counts[len] && counter - int64_t(counts[len]) + 1 < 0) ok = 0;
            counter = 2 * (counter - int64_t(counts[len])) + 1;
        }
        if (ok) {
            uint32_t longTotal = 0, listStart[CMP_HUFF_MAX_LENGTH + 1] = {};
            constexpr uint32_t P = CMP_HUFF_PRIMARY_BITS;
            for (uint32_t len = P + 1; len <= CMP_HUFF_MAX_LENGTH; ++len) {
                listStart[len] = longTotal;
                longTotal += counts[len];
            }
            if (longTotal) d->longSymbols = static_cast<uint32_t*>(MEM_ALLOC(longTotal * 4));
            d->longCount = longTotal;
            uint32_t fill[CMP_HUFF_MAX_LENGTH + 1];
            // fill advances as symbols are listed, while listStart keeps the starts for the
            // records below.
            std::memcpy(fill, listStart, sizeof(fill));
            for (uint32_t s = 0; s < n; ++s) {
                if (!present[s]) continue;
                uint32_t len  = lengths[s];
                uint32_t code = uint32_t(next[len]--);
                if (len <= P) {
                    // A short code fills each entry whose top bits equal it: code 5 of length 3
                    // fills 1280 to 1535. The empty code fills the whole table with length 0,
                    // which is why single is needed to tell it from unset entries.
                    uint32_t first = code << (P - len), span = 1u << (P - len);
                    for (uint32_t i = 0; i < span; ++i) d->primary[first + i] = {int16_t(len), uint16_t(s)};
                } else {
                    d->longSymbols[fill[len]++] = s;
                }
            }
            // Records by increasing length; each long primary entry names the
            // record of the shortest length with a code under it (codes of
            // one length are contiguous, so walking the lengths in order
            // marks an entry first with its shortest length).
            for (uint32_t len = P + 1; len <= CMP_HUFF_MAX_LENGTH; ++len) {
                if (!counts[len]) continue;
                uint32_t last  = listStart[len] + counts[len] - 1;
                // The loop above decremented next[len] once per symbol, so it now lies one below
                // the smallest code of this length.
                uint32_t low   = uint32_t(next[len] + 1);  // the last code given
                uint32_t high  = low + counts[len] - 1;    // the first
                uint32_t index = d->recordCount++;
                d->records[index] = {low << (32 - len), last, len};
                // Two lengths can share an entry: 12-bit code 7 and 13-bit codes 13 and 12 all
                // fall under entry 3. Keeping the first mark makes CmpHuffLookup start at the
                // 12-bit record and move on to the 13-bit one.
                for (uint32_t p = low >> (len - P); p <= (high >> (len - P)); ++p)
                    if (d->primary[p].length != -1) d->primary[p] = {-1, uint16_t(index)};
            }
        }
    }

    if (!small) {
        MemFree(lengths);
        MemFree(present);
    }
    if (!ok) CmpHuffClear(d);
    return ok;
}
