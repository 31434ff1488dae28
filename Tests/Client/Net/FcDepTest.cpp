// Dependency table: lists packed by Tools/Data/MkFileFixtures/mk_dep_cases.py
// (Python struct) with expansions from that script's own reference.
#include "Client/Net/FcDep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The code is the value FcDepParse must return for the bytes: 0 for a list that loads, otherwise
// the refusal code.
struct ListCase {
    int code;
    std::vector<uint8_t> bytes;
};

// The asked ids are base ids only; the wanted pairs carry file id and base id in the exact order
// the expansion must give them.
struct ExpandCase {
    std::string list;
    bool single;
    std::vector<uint32_t> asked;
    std::vector<FcPair> want;
};

struct Cases {
    std::map<std::string, ListCase> lists;
    std::vector<ExpandCase> expands;
};

// Two hex digits make one byte, so "0a10" gives 0x0A, 0x10. A lone "-" stands for a list of no
// bytes, since an empty field could not be read back with >>. A digit left over at the end is
// dropped.
std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> out;
    if (s == "-") return out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back((uint8_t)std::stoul(s.substr(i, 2), nullptr, 16));
    return out;
}

// Parses the data file on the first call and hands the same table to every later one. Lines read
// "list name code hex" or "expand name mode ids = file:base ...", and lines of another kind are
// skipped. If the file can't be opened the table stays empty, which the tests catch with their
// minimum counts.
const Cases& Load() {
    static Cases c = [] {
        Cases c;
        std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/dep-cases.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string kind, name;
            ls >> kind >> name;
            if (kind == "list") {
                ListCase lc;
                std::string hex;
                ls >> lc.code >> hex;
                lc.bytes = Hex(hex);
                c.lists[name] = lc;
            } else if (kind == "expand") {
                ExpandCase e;
                e.list = name;
                std::string mode, tok;
                ls >> mode;
                e.single = mode == "single";
                while (ls >> tok && tok != "=") e.asked.push_back((uint32_t)std::stoul(tok, nullptr, 16));
                // The loop before this one has eaten the "=", so what is left on the line is the
                // wanted pairs. None at all is valid and means an empty expansion.
                while (ls >> tok) {
                    auto colon = tok.find(':');
                    e.want.push_back({(uint32_t)std::stoul(tok.substr(0, colon), nullptr, 16),
                                      (uint32_t)std::stoul(tok.substr(colon + 1), nullptr, 16)});
                }
                c.expands.push_back(e);
            }
        }
        return c;
    }();
    return c;
}

// Both sides of a comparison become text, so a failure prints the pairs themselves. The longest
// entry, "0xffffffff:0xffffffff ", has 22 characters and fits the buffer with its end mark.
std::string Show(const Array<FcPair>& a) {
    std::string s;
    char buf[32];
    for (const FcPair& p : a) {
        std::snprintf(buf, sizeof buf, "%#x:%#x ", p.fileId, p.baseId);
        s += buf;
    }
    return s;
}

// Goes through the Array form so that wanted and actual pairs share one format and can't differ by
// spelling alone.
std::string Show(const std::vector<FcPair>& v) {
    Array<FcPair> a;
    for (const FcPair& p : v) ArrayAdd(&a, p);
    return Show(a);
}

// The size is in bytes, not words. An empty list goes in as size 0 with a null pointer.
int Parse(const std::vector<uint8_t>& b) { return FcDepParse((uint32_t)b.size(), b.empty() ? nullptr : b.data()); }

// The dependency table is shared by the whole program, so it is emptied on both sides of each
// test.
class FcDep : public ::testing::Test {
protected:
    void SetUp() override { FcDepReset(); }
    void TearDown() override { FcDepReset(); }
};

TEST_F(FcDep, ListsLoadOrAreRefusedWithTheirCode) {
    const Cases& c = Load();
    // Without this minimum a missing data file would let the loop below run zero times and the
    // test pass.
    ASSERT_GE(c.lists.size(), 15u);
    for (const auto& [name, lc] : c.lists) {
        SCOPED_TRACE(name);
        // Parsing adds to the table. Without the reset, ids from the case before could count as
        // duplicates in this one.
        FcDepReset();
        EXPECT_EQ(Parse(lc.bytes), lc.code);
        if (lc.code != 0) {
            EXPECT_EQ(FcDepCount(), 0u) << "a refused list leaves nothing behind";
        }
        // The pairs-only reader applies the structural checks alone.
        Array<FcPair> pairs;
        int e2 = FcDep2((uint32_t)lc.bytes.size(), lc.bytes.empty() ? nullptr : lc.bytes.data(), &pairs);
        // Codes up to FCDEP_UNTERMINATED are the structural ones, which both readers report alike.
        // For a higher code FcDepParse refuses the list while FcDep2 still returns 0.
        EXPECT_EQ(e2, lc.code <= FCDEP_UNTERMINATED ? lc.code : 0);
        if (e2) {
            EXPECT_EQ(pairs.count, 0u);
        }
    }
}

TEST_F(FcDep, ExpansionMatchesTheReference) {
    const Cases& c = Load();
    ASSERT_GE(c.expands.size(), 10u);
    // Reuse is part of the test: anything an expansion left behind in the work would show up in
    // the result of the next.
    FcDepWork work;  // one work reused across every expansion
    for (const ExpandCase& e : c.expands) {
        FcDepReset();
        ASSERT_EQ(Parse(c.lists.at(e.list).bytes), 0);
        Array<FcPair> pairs;
        // The file id goes in as 0, because the expansion looks records up by base id and fills in
        // the file id itself.
        for (uint32_t b : e.asked) ArrayAdd(&pairs, FcPair{0, b});
        std::string asked;
        for (uint32_t b : e.asked) asked += std::to_string(b) + " ";
        SCOPED_TRACE(e.list + (e.single ? " single " : " all ") + asked);
        EXPECT_EQ(FcDepExpand(&pairs, &work, e.single), 0);
        EXPECT_EQ(Show(pairs), Show(e.want));
        // Without a work of the caller's the result is the same.
        Array<FcPair> again;
        for (uint32_t b : e.asked) ArrayAdd(&again, FcPair{0, b});
        EXPECT_EQ(FcDepExpand(&again, nullptr, e.single), 0);
        EXPECT_EQ(Show(again), Show(e.want));
    }
}

TEST_F(FcDep, RefusedSecondListLeavesTheFirstAsItWas) {
    const Cases& c = Load();
    ASSERT_EQ(Parse(c.lists.at("abc").bytes), 0);
    Array<FcPair> before;
    // The snapshot covers file ids, base ids and their order, so a change to any of them shows in
    // the comparison below.
    FcDepAllPairs(&before);
    // Each of these fails after records of its own were already taken in.
    for (const char* bad : {"example", "cycle", "missing-record", "no-closing-zero"}) {
        SCOPED_TRACE(bad);
        // A copy, since the "example" case appends to it and the loaded table is shared by all
        // tests.
        std::vector<uint8_t> b = c.lists.at(bad).bytes;
        if (std::string(bad) == "example") {
            // example, then abc's 0x3100 again: a duplicate against the table.
            const uint32_t tail[] = {0x3999, 0x3100, 0};
            // The cast binds before the addition, so the end lies sizeof tail = 12 bytes on, not
            // 12 words. The three words form one record: file id, base id, then the zero that ends
            // an empty list of needs.
            b.insert(b.end(), (const uint8_t*)tail, (const uint8_t*)tail + sizeof tail);
        }
        EXPECT_NE(Parse(b), 0);
        Array<FcPair> after;
        FcDepAllPairs(&after);
        EXPECT_EQ(Show(after), Show(before));
    }
    // The table still expands as before.
    Array<FcPair> pairs;
    ArrayAdd(&pairs, FcPair{0, 0x3000});
    EXPECT_EQ(FcDepExpand(&pairs, nullptr, false), 0);
    // Needs come before what needs them and the asked base comes last: 0x3200, then 0x3100 with
    // file 0x3105, then 0x3000 with file 0x3001.
    EXPECT_EQ(Show(pairs), "0x3200:0x3200 0x3105:0x3100 0x3001:0x3000 ");
}

TEST_F(FcDep, RecordsAddedOneByOneAreCheckedWhenExpanded) {
    const uint32_t b[] = {0x2100}, a[] = {0x2000};
    // FcDepAdd takes the base id first and the file id second, the reverse of their order in a
    // list. It succeeds although 0x2100 has no record yet, because needs are looked up only at
    // expansion.
    ASSERT_EQ(FcDepAdd(0x2000, 0x2001, 1, b), 0);
    // The base id is the key: a second record for 0x2000 is refused even though its file id
    // differs.
    EXPECT_EQ(FcDepAdd(0x2000, 0x2002, 0, nullptr), FCDEP_DUPLICATE);
    Array<FcPair> pairs;
    ArrayAdd(&pairs, FcPair{0, 0x2000});
    EXPECT_EQ(FcDepExpand(&pairs, nullptr, false), FCDEP_MISSING);
    // A failed expansion empties the caller's array, the asked pair included, so the next step can
    // add to it from scratch.
    EXPECT_EQ(pairs.count, 0u);
    // With the loop closed the expansion ends and says so.
    ASSERT_EQ(FcDepAdd(0x2100, 0x2100, 1, a), 0);
    ArrayAdd(&pairs, FcPair{0, 0x2100});
    EXPECT_EQ(FcDepExpand(&pairs, nullptr, false), FCDEP_CYCLE);
    EXPECT_EQ(pairs.count, 0u);
    // Single needs no dependencies.
    ArrayAdd(&pairs, FcPair{0, 0x2100});
    // The loop 0x2000 to 0x2100 and back is still in the table, but a single expansion returns
    // only the asked file and never follows it.
    EXPECT_EQ(FcDepExpand(&pairs, nullptr, true), 0);
    EXPECT_EQ(Show(pairs), "0x2100:0x2100 ");
}

TEST_F(FcDep, AllPairsInLoadOrderAndAWideListExpandsWhole) {
    // 3000 records, each needing the two before it: a deep chain with shared
    // needs, expanded whole through one work.
    std::vector<uint32_t> words{0};
    const uint32_t n = 3000;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t base = 0x10000 + i;
        // File ids lie 0x100000 above their base ids, so the two ranges can't overlap. The record
        // for i = 2 reads 0x110002, 0x10002, 0x10001, 0x10000, 0.
        words.push_back(base + 0x100000);
        words.push_back(base);
        if (i >= 1) words.push_back(base - 1);
        if (i >= 2) words.push_back(base - 2);
        words.push_back(0);
    }
    ASSERT_EQ(FcDepParse((uint32_t)(words.size() * 4), words.data()), 0);
    Array<FcPair> all;
    FcDepAllPairs(&all);
    ASSERT_EQ(all.count, n);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(all[i].baseId, 0x10000 + i);
    Array<FcPair> pairs;
    // Only the last base, 0x10BB7, is asked for; the other 2999 have to come in through its needs.
    ArrayAdd(&pairs, FcPair{0, 0x10000 + n - 1});
    ASSERT_EQ(FcDepExpand(&pairs, nullptr, false), 0);
    // Most bases are needed by two later records, yet each must appear once. A walk that forgot
    // what it had visited would repeat them and grow out of hand.
    ASSERT_EQ(pairs.count, n);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(pairs[i].baseId, 0x10000 + i);
        EXPECT_EQ(pairs[i].fileId, 0x110000 + i);
    }
}

}  // namespace
