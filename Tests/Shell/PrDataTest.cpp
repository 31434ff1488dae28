// Preference blobs: round trips of both kinds, the byte forms of values and
// windows, the upgrades of older versions, and damaged blobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Client/Const/Const.h"
#include "Shell/PlaceholderPrValueLists.h"
#include "Tests/Shell/PrTestStore.h"

namespace {

using PrBlobTest = prtest::Store;
using Bytes = std::vector<uint8_t>;

// Everything a kind's blob carries, for comparing two stores.
struct Snapshot {
    std::vector<uint32_t> flags, values, codes, keys, windowFlags;
    std::vector<int32_t> numbers;
    std::vector<std::u16string> strings;
    bool operator==(const Snapshot& o) const {
        return flags == o.flags && values == o.values && codes == o.codes && keys == o.keys &&
               windowFlags == o.windowFlags && numbers == o.numbers && strings == o.strings;
    }
};

Snapshot Take(uint32_t kind) {
    Snapshot s;
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i)
        if (kPrFlagDefs[i].group == kind) s.flags.push_back(PrGetFlag(i) != 0);
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i)
        if (kPrValueDefs[i].group == kind) s.values.push_back(PrGetValue(i)), s.codes.push_back(PrGetValueCode(i));
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i)
        if (kPrStringDefs[i].group == kind) s.strings.push_back(PrGetString(i));
    for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
        if (kPrWindowDefs[i].group != kind) continue;
        PrWindowRecord r;
        PrGetWindow(i, &r);
        // Record bit 1 does not travel; an open window at its default record
        // is not written at all.
        s.windowFlags.push_back(r.flags & ~PR_WINDOW_PLACED);
        for (float n : r.number) s.numbers.push_back((int32_t)n);
    }
    if (kind == PR_GROUP_ACCOUNT) s.keys.assign(PrGetKeyBindings(), PrGetKeyBindings() + PR_KEY_COUNT);
    return s;
}

void Reload() {
    PrResetForTest();
    PrLoad();
}

// A non-default setting of every entry a kind holds.
void ChangeEverything(uint32_t kind) {
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i)
        if (kPrFlagDefs[i].group == kind) PrSetFlag(i, !PrGetFlag(i));
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i) {
        if (kPrValueDefs[i].group != kind) continue;
        if (kPrValueDefs[i].list) PrSetValue(i, i == 0 ? 0 : 3);
        else if (i == 40) PrSetValue(i, 2);
        else PrSetValue(i, 0x9000u * i + 5);
    }
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i)
        if (kPrStringDefs[i].group == kind) PrSetString(i, u"3,1,2,\"0\"");
    for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
        if (kPrWindowDefs[i].group != kind) continue;
        // Every anchor combination, and both pair forms: an anchored edge
        // keeps the other one on its far side, so the distance is positive.
        const uint32_t anchors[] = {0, 0x04, 0x10, 0x08, 0x20, 0x24, 0x18};
        const uint32_t f = (i & 1) | anchors[i % 7];
        const float small = (float)(i % 100), large = (float)(1000 + i);
        PrWindowRecord r = {f, {small, small + 3, large, large + 5}};
        if (f & PR_WINDOW_ANCHOR_H_SECOND) std::swap(r.number[0], r.number[2]);
        if (f & PR_WINDOW_ANCHOR_V_SECOND) std::swap(r.number[1], r.number[3]);
        PrSetWindow(i, &r);
    }
    if (kind == PR_GROUP_ACCOUNT) {
        uint32_t keys[PR_KEY_COUNT];
        std::memcpy(keys, PrGetKeyBindings(), sizeof keys);
        keys[0] = 0xFFFF, keys[5] = 7, keys[116] = 300;
        PrSetKeyBindings(PR_KEY_COUNT, keys);
    }
}

TEST_F(PrBlobTest, EveryEntryOfBothKindsRoundTrips) {
    for (uint32_t kind : {PR_GROUP_ACCOUNT, PR_GROUP_CHARACTER}) {
        Reload();
        const Snapshot defaults = Take(kind);
        ChangeEverything(kind);
        const Snapshot changed = Take(kind);
        ASSERT_FALSE(changed == defaults) << kind;
        const Bytes blob = prtest::Encode(kind);
        EXPECT_LE(blob.size(), 2048u);
        Reload();
        if (kind == PR_GROUP_ACCOUNT) PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
        else PrApplyCharacterBlob((uint32_t)blob.size(), blob.data());
        EXPECT_TRUE(Take(kind) == changed) << "kind " << kind;
        // Applying marks nothing dirty, and writing again gives the same bytes.
        for (const PrGroupSave& s : g_pr.save) EXPECT_EQ(s.dirty, 0u);
        EXPECT_EQ(prtest::Encode(kind), blob);
    }
}

// The values record of a blob, decoded: id -> {width code, stored code}.
std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> DecodeValues(const Bytes& payload) {
    std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> out;
    const uint32_t n = payload.at(0);
    size_t bit = 8 * (1 + n);
    auto read = [&](uint32_t width) {
        uint32_t v = 0;
        for (uint32_t b = 0; b < width; ++b, ++bit) v |= (uint32_t)((payload.at(bit / 8) >> (bit % 8)) & 1) << b;
        return v;
    };
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (!(payload[1 + id / 8] >> (id % 8) & 1)) continue;
        const uint32_t c = read(2);
        out.push_back({id, {c, read(4u << c)}});
    }
    EXPECT_EQ((bit + 7) / 8, payload.size()) << "the record ends with the stream's last byte";
    return out;
}

TEST_F(PrBlobTest, ValueCodesTakeTheNarrowestWidthThatLeavesABitSpare) {
    struct Case { uint32_t code, width; } cases[] = {
        {0, 0}, {7, 0}, {8, 1}, {15, 1}, {127, 1}, {128, 2}, {255, 2}, {32767, 2}, {32768, 3},
        {0x7FFFFFFF, 3}, {0x80000000u, 3}, {0xFFFFFFFFu, 3}};
    const uint32_t vote = 29, voteId = kPrValueDefs[vote].id;
    for (const Case& c : cases) {
        PrSetValue(vote, c.code);
        const auto values = DecodeValues(prtest::Record(prtest::Encode(PR_GROUP_ACCOUNT), 'v'));
        bool found = false;
        for (const auto& [id, field] : values) {
            if (id != voteId) continue;
            found = true;
            EXPECT_EQ(field.first, c.width) << c.code;
            EXPECT_EQ(field.second, c.code);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(PrBlobTest, ValueListsTravelByTheirStoredCode) {
    // The skill list's settings get a list whose codes differ from its values.
    PrSetValueListSource([](uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
        static const PrValueCodePair kList[] = {{10, 1}, {20, 2}, {30, 30}};
        if (row == 0) return PrValueListProvider(row, pairs, count);
        *pairs = kList;
        *count = 3;
    });
    PrSetValue(16, 10);
    PrSetValue(17, 20);
    PrSetValue(18, 30);  // code equals value: no pair is kept
    EXPECT_EQ(PrGetValueCode(17), 2u);
    EXPECT_EQ(g_pr.codeMap.count, 2u);
    const Bytes blob = prtest::Encode(PR_GROUP_ACCOUNT);
    std::vector<uint32_t> codes;
    for (const auto& [id, field] : DecodeValues(prtest::Record(blob, 'v')))
        if (id >= 24 && id <= 26) codes.push_back(field.second);
    EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2, 30}));

    PrSetValue(16, 30);
    PrSetValue(17, 10);
    PrSetValue(18, 20);
    PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
    EXPECT_EQ(PrGetValue(16), 10u);
    EXPECT_EQ(PrGetValue(17), 20u);
    EXPECT_EQ(PrGetValue(18), 30u);
    ASSERT_EQ(g_pr.codeMap.count, 2u);
    EXPECT_LT(g_pr.codeMap.data[0].value, g_pr.codeMap.data[1].value);  // kept sorted by id
    // A code the list does not hold reads as its first value.
    PrStoreValueCode(17, 99);
    EXPECT_EQ(PrGetValue(17), 10u);
    EXPECT_EQ(PrGetValueCode(17), 1u);
}

TEST_F(PrBlobTest, WindowEntriesInLongAndShortForm) {
    // Window 8 (id 77) is an account window.
    const uint32_t index = 8, id = kPrWindowDefs[index].id;
    PrWindowRecord r = {0, {10, 20, 300, 400}};
    PrSetWindow(index, &r);
    const Bytes w = prtest::Record(prtest::Encode(PR_GROUP_ACCOUNT), 'w');
    ASSERT_GE(w.size(), 1u + 16u);
    ASSERT_EQ(w[0], 16);
    ASSERT_TRUE(w[1 + id / 8] >> (id % 8) & 1);
    // The entries before window 8's: every present id below it.
    size_t at = 1 + 16;
    for (uint32_t other = 0; other < id; ++other) {
        if (!(w[1 + other / 8] >> (other % 8) & 1)) continue;
        const uint8_t fb = w[at];
        at += 1 + (fb & 0x20 ? 2 : 4) + (fb & 0x40 ? 2 : 4);
    }
    const Bytes entry(w.begin() + at, w.begin() + at + 9);
    // Flags 0, then (10, 310) and (20, 420), both long.
    EXPECT_EQ(entry, (Bytes{0x00, 10, 0, 0x36, 0x01, 20, 0, 0xA4, 0x01}));

    struct Case { PrWindowRecord record; uint8_t flagsByte; } cases[] = {
        {{0x04, {-5, 6, 200, 7}}, 0x62},      // anchored first: Q = C - A = 205 (short)
        {{0x10, {30, 40, 10, 50}}, 0x68},     // anchored second: Q = A - C = 20 (short)
        {{0x29, {-300, 10, 500, 50}}, 0x55},  // open, both vertical anchors, long horizontal
    };
    for (const Case& c : cases) {
        PrSetWindow(index, &c.record);
        const Bytes blob = prtest::Encode(PR_GROUP_ACCOUNT);
        const Bytes again = prtest::Record(blob, 'w');
        EXPECT_EQ(again[at], c.flagsByte) << c.record.flags;
        PrResetWindow(index);
        PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
        PrWindowRecord back;
        PrGetWindow(index, &back);
        EXPECT_TRUE(PrWindowRecordEqual(&back, &c.record)) << c.record.flags << " -> " << back.flags;
    }
}

TEST_F(PrBlobTest, OpenDefaultWindowsAreLeftOutAndClosedOnesReadBackUnplaced) {
    const uint32_t open = 3, closed = 60;  // account windows, open and closed by default
    const Bytes w = prtest::Record(prtest::Encode(PR_GROUP_ACCOUNT), 'w');
    auto present = [&w](uint32_t index) {
        const uint32_t id = kPrWindowDefs[index].id;
        return (w[1 + id / 8] >> (id % 8) & 1) != 0;
    };
    EXPECT_FALSE(present(open));
    EXPECT_TRUE(present(closed));
    const Bytes blob = prtest::Encode(PR_GROUP_ACCOUNT);
    PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
    PrWindowRecord r;
    PrGetWindow(closed, &r);
    EXPECT_EQ(r.flags, 0u);
    PrGetWindow(open, &r);
    EXPECT_EQ(r.flags, 3u);
}

Bytes Blob(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

TEST_F(PrBlobTest, UnknownRecordsAreSkippedByTheirLength) {
    ChangeEverything(PR_GROUP_ACCOUNT);
    const Snapshot before = Take(PR_GROUP_ACCOUNT);
    const Bytes unknown = Blob({8, 0, 'Z', 3, 0, 1, 2, 3});
    PrApplyAccountBlob((uint32_t)unknown.size(), unknown.data());
    EXPECT_TRUE(Take(PR_GROUP_ACCOUNT) == before);
    // An unknown record, then flags: the flags are read.
    const uint32_t id = kPrFlagDefs[0].id;  // 72
    Bytes mixed = {8, 0, 'Z', 2, 0, 9, 9, 'f', 0, 0, 16};
    for (int i = 0; i < 32; ++i) mixed.push_back(0);
    mixed[11 + id / 8] |= (uint8_t)(1 << (id % 8));  // present, value 0
    PrSetFlag(0, 1);
    PrApplyAccountBlob((uint32_t)mixed.size(), mixed.data());
    EXPECT_EQ(PrGetFlag(0), 0u);
}

TEST_F(PrBlobTest, DamagedBlobsApplyUpToTheFirstBadRecord) {
    ChangeEverything(PR_GROUP_ACCOUNT);
    const Bytes blob = prtest::Encode(PR_GROUP_ACCOUNT);
    const Snapshot changed = Take(PR_GROUP_ACCOUNT);
    const size_t flagsEnd = 2 + 3 + prtest::Record(blob, 'f').size();
    for (size_t cut = 0; cut < blob.size(); ++cut) {
        Reload();
        const Snapshot defaults = Take(PR_GROUP_ACCOUNT);
        Bytes part(blob.begin(), blob.begin() + cut);
        PrApplyAccountBlob((uint32_t)part.size(), part.empty() ? nullptr : part.data());
        const Snapshot got = Take(PR_GROUP_ACCOUNT);
        // Whole records before the cut stay applied.
        EXPECT_EQ(got.flags, cut >= flagsEnd ? changed.flags : defaults.flags) << cut;
        EXPECT_FALSE(got == changed) << "a cut blob cannot carry everything: " << cut;
    }
    // A key pair with an index beyond the table fails its record: the table
    // is not touched, and the records after it are not read.
    Reload();
    const Bytes badKey = {8, 0, 'K', 9, 0, 2, 0, 1, 0, 5, 0, 117, 0, 5, 0, 'f', 0, 0, 16};
    PrApplyAccountBlob((uint32_t)badKey.size(), badKey.data());
    EXPECT_EQ(std::memcmp(PrGetKeyBindings(), ConstKeyGetDefaultMap(), PR_KEY_COUNT * 4), 0);
}

TEST_F(PrBlobTest, VersionsTheReaderRefuses) {
    ChangeEverything(PR_GROUP_CHARACTER);
    ChangeEverything(PR_GROUP_ACCOUNT);
    const Snapshot account = Take(PR_GROUP_ACCOUNT), character = Take(PR_GROUP_CHARACTER);
    const Bytes refused[] = {
        {9, 0, 'f', 5, 0, 1, 0xFF, 0xFF},  // newer than 8
        {0, 0, 'f', 0, 0},                 // version 0 has no upgrade
        {1, 0, 'q', 1, 2},                 // a record version 1 does not know
        {3, 0},                            // nothing but the version
        {8},                               // too short
    };
    for (const Bytes& b : refused) PrApplyAccountBlob((uint32_t)b.size(), b.data());
    EXPECT_TRUE(Take(PR_GROUP_ACCOUNT) == account);
    const Bytes refusedCharacter[] = {
        {1, 0, 'f', 0xFF, 0xFF},           // version 1 has no upgrade
        {6, 0, 'f', 3, 0, 1, 0xFF, 0xFF},  // newer than 5
        {4, 0, 'f', 0xFF},                 // cut inside its only record
    };
    for (const Bytes& b : refusedCharacter) PrApplyCharacterBlob((uint32_t)b.size(), b.data());
    // Only window 93's open bit, cleared before every character blob, moved.
    Snapshot now = Take(PR_GROUP_CHARACTER);
    now.windowFlags = character.windowFlags;
    EXPECT_TRUE(now == character);
}

TEST_F(PrBlobTest, CharacterFlagsSurviveTheUpgradeFromVersionFour) {
    // Version 4: 'f' {present word, value word}, 'k' and 'w' with no record
    // lengths. Character flags 13 (id 10), 14 (11), 15 (12), 16 (13), 48 (6)
    // and 49 (7), each set against its default.
    const uint16_t present = 1 << 6 | 1 << 7 | 1 << 10 | 1 << 11 | 1 << 12 | 1 << 13;
    const uint16_t values = 1 << 7 | 1 << 12;  // 49 and 15 on, the others off
    const Bytes v4 = {4, 0,
                      'f', (uint8_t)present, (uint8_t)(present >> 8), (uint8_t)values, (uint8_t)(values >> 8),
                      'k', 2, 1, 40, 2, 41,
                      'w', 2, 94, 0x60, 1, 2, 3, 4, 10, 0x00, 1, 0, 2, 0, 3, 0, 4, 0};
    PrApplyCharacterBlob((uint32_t)v4.size(), v4.data());
    struct Case { uint32_t index, value; } cases[] = {{13, 0}, {14, 0}, {15, 1}, {16, 0}, {48, 0}, {49, 1}};
    for (const Case& c : cases) EXPECT_EQ(PrGetFlag(c.index), c.value) << "flag " << c.index;
    // Version 3 ('f' {one word}) reaches version 5 by way of 4.
    Reload();
    const Bytes v3 = {3, 0, 'f', (uint8_t)present, (uint8_t)(present >> 8)};
    PrApplyCharacterBlob((uint32_t)v3.size(), v3.data());
    for (uint32_t index : {13u, 14u, 15u, 16u, 48u, 49u}) EXPECT_EQ(PrGetFlag(index), 1u) << "flag " << index;
}

TEST_F(PrBlobTest, AccountUpgradesFromVersionOne) {
    // Version 1: 'f' {word}: bits 3-5 stand for flags with ids 3-5
    // (flags 23, 47 and 22); 'k' {count, pairs of bytes}.
    struct Case { uint16_t word; uint32_t f23, f47, f22; } cases[] = {
        {0x08, 1, 0, 0}, {0x30, 0, 1, 1}, {0x00, 0, 0, 0}, {0xFFFF, 1, 1, 1}};
    for (const Case& c : cases) {
        Reload();
        const Bytes v1 = {1, 0, 'f', (uint8_t)c.word, (uint8_t)(c.word >> 8), 'k', 2, 5, 9, 116, 200};
        PrApplyAccountBlob((uint32_t)v1.size(), v1.data());
        EXPECT_EQ(PrGetFlag(23), c.f23) << c.word;
        EXPECT_EQ(PrGetFlag(47), c.f47) << c.word;
        EXPECT_EQ(PrGetFlag(22), c.f22) << c.word;
        EXPECT_EQ(PrGetKeyBindings()[5], 9u);
        EXPECT_EQ(PrGetKeyBindings()[116], 200u);
    }
}

TEST_F(PrBlobTest, AccountUpgradeFromVersionThreeClosesTheMiddleWindows) {
    // Version 3 'w': windows 10 (id 7) and 50 (id 27), both open, short pairs.
    Bytes v3 = {3, 0, 'w', 4, 0x80, 0, 0, 0x08, 0x61, 1, 2, 3, 4, 0x61, 5, 6, 7, 8};
    for (uint32_t index : {10u, 50u}) PrSetWindowVisible(index, 0);
    PrApplyAccountBlob((uint32_t)v3.size(), v3.data());
    EXPECT_EQ(PrGetWindowVisible(10), 1u);
    EXPECT_EQ(PrGetWindowVisible(50), 0u);  // index 44-72: closed by the upgrade
    PrWindowRecord r;
    PrGetWindow(50, &r);
    EXPECT_EQ(r.number[0], 5.0f);
    EXPECT_EQ(r.number[2], 1.0f);  // C = Q - P
}

TEST_F(PrBlobTest, AccountVersionsFourToSevenResetTheirWindows) {
    struct Case { uint8_t version; std::vector<uint32_t> windows; } cases[] = {
        {4, {18, 56}}, {5, {7}}, {6, {73}}, {7, {55}}, {8, {}}};
    const uint32_t all[] = {7, 18, 55, 56, 73};
    for (const Case& c : cases) {
        Reload();
        for (uint32_t index : all) PrSetWindowVisible(index, !PrGetWindowVisible(index));
        const Bytes blob = {c.version, 0, 'f', 1, 0, 0};
        PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
        for (uint32_t index : all) {
            const bool reset = std::find(c.windows.begin(), c.windows.end(), index) != c.windows.end();
            EXPECT_EQ(PrIsWindowDefault(index) != 0, reset) << "version " << int(c.version) << " window " << index;
        }
    }
}

TEST_F(PrBlobTest, LongStringsAreCutWhereTheCountByteEnds) {
    const std::u16string longText(255, u'y');
    PrSetString(PR_STRING_SLOT_ORDER, longText.c_str());
    const Bytes s = prtest::Record(prtest::Encode(PR_GROUP_ACCOUNT), 's');
    ASSERT_EQ(s.size(), 1u + 2 * 255);
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(s[s.size() - 1], 0);
    EXPECT_EQ(s[s.size() - 2], 0);
    const Bytes blob = prtest::Encode(PR_GROUP_ACCOUNT);
    Reload();
    PrApplyAccountBlob((uint32_t)blob.size(), blob.data());
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_SLOT_ORDER)), std::u16string(254, u'y'));
}

}  // namespace
