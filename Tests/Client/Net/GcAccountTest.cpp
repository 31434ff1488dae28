// The account cache: feature look-ups after an unsorted list, effective
// masks by account type, summaries found or appended by exact name, and the
// ping history's limit and averages.
#include "Client/Net/GcAccount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The cache is reached through free functions and outlives a single test, so it is reset before
// each one; otherwise masks, names and pings of an earlier test would show up here.
class GcAccount : public ::testing::Test {
protected:
    void SetUp() override { GcAccountResetForTest(); }
};

// Packs one list entry with the id in the low 16 bits and the value in the high 16: F(9, 4) is
// 0x00040009.
uint32_t F(uint16_t id, uint16_t value) { return uint32_t(value) << 16 | id; }

TEST_F(GcAccount, FeatureLookupAfterAnyOrder) {
    std::vector<uint32_t> list;
    // Ids are the multiples of 7 from 7 to 350 with values 101 to 150, so there are gaps between
    // neighbours to probe.
    for (uint16_t id = 1; id <= 50; ++id) list.push_back(F(id * 7, id + 100));
    std::mt19937 rng(3);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(list.begin(), list.end(), rng);
        GcAccountSetFeatures(list.data(), uint32_t(list.size()));
        for (uint16_t id = 1; id <= 50; ++id) EXPECT_EQ(GcGetAccountFeature(id * 7), id + 100u);
        // 0 and 1 lie below the smallest id, 8 falls between 7 and 14, 351 is just past the last
        // one and 0xFFFF is the largest 16-bit id. An absent id answers 0.
        for (uint32_t missing : {0u, 1u, 8u, 351u, 0xFFFFu}) EXPECT_EQ(GcGetAccountFeature(missing), 0u) << missing;
    }
    // A null list with count 0 replaces the old one: id 7 had a value a moment ago and now reads
    // 0.
    GcAccountSetFeatures(nullptr, 0);
    EXPECT_EQ(GcGetAccountFeature(7), 0u);
    const uint32_t one = F(9, 4);
    GcAccountSetFeatures(&one, 1);
    EXPECT_EQ(GcGetAccountFeature(9), 4u);
}

TEST_F(GcAccount, EffectiveMasksByAccountType) {
    const uint64_t bundle = uint64_t(1) << 62;  // bit 30 of the content mask's high word
    // The extra bits depend on both the bundle bit and the type. Types 10 and 12 gain 0x2D in the
    // content mask, type 3 gains 0x3F and two feature bits, and type 3 without the bundle bit
    // gains nothing.
    const struct {
        uint64_t content;
        uint32_t type;
        uint64_t effContent, effFeature;
    } cases[] = {
        {bundle, 12, bundle | 0x2D, 0},
        {bundle, 10, bundle | 0x2D, 0},
        {bundle, 3, bundle | 0x3F, (uint64_t(1) << 32) | 0x20000},
        {0x40, 3, 0x40, 0},
    };
    for (const auto& c : cases) {
        GcAccountSetMasks(c.content, 0, c.type);
        // Argument 0 reads back the masks as they were set, 1 the effective ones, so the additions
        // must not overwrite the stored values.
        EXPECT_EQ(GcGetContentMask(0), c.content);
        EXPECT_EQ(GcGetFeatureMask(0), 0u);
        EXPECT_EQ(GcGetContentMask(1), c.effContent) << c.type;
        EXPECT_EQ(GcGetFeatureMask(1), c.effFeature) << c.type;
    }
}

TEST_F(GcAccount, SummariesByExactName) {
    GcAccountAddCharacter(u"Aria")->value = 1;
    GcAccountAddCharacter(u"aria")->value = 2;          // names compare exactly
    GcAccountAddCharacter(u"Aria")->dataSize = 5;       // found, not appended
    GcAccountAddCharacter(std::u16string(25, u'z').c_str())->value = 3;  // kept to 19 characters
    GcAccountAddCharacter(std::u16string(19, u'z').c_str())->value = 4;  // the same name
    ASSERT_EQ(GcAccountCharacterCount(), 3u);
    GcCharacterSummary s;
    ASSERT_EQ(GcGetCharacter(0, &s), 1);
    EXPECT_EQ(std::u16string(s.name), u"Aria");
    EXPECT_EQ(s.value, 1u);
    EXPECT_EQ(s.dataSize, 5u);
    // Both long names shorten to the same 19 characters, so the second call found the first one's
    // record at index 2 and replaced its 3 with 4.
    ASSERT_EQ(GcGetCharacter(2, &s), 1);
    EXPECT_EQ(s.value, 4u);
    // The fill proves that a failing call clears the record itself. Index 3 equals the count and
    // is the first one out of range.
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(GcGetCharacter(3, &s), 0);
    EXPECT_EQ(s.value, 0u);
    EXPECT_EQ(s.name[0], 0);

    GcFindCharacter(u"aria", &s);
    EXPECT_EQ(s.value, 2u);
    GcFindCharacter(u"Nobody", &s);
    EXPECT_EQ(s.name[0], 0);
    GcAccountSetCurrentCharacter(u"Aria");
    // A null name stands for the current character, which the line before sets.
    GcFindCharacter(nullptr, &s);
    EXPECT_EQ(s.value, 1u);
}

TEST_F(GcAccount, PingHistory) {
    uint32_t latest = 9, average = 9;
    EXPECT_EQ(GcGetPingStats(&latest, &average), 0u);
    EXPECT_EQ(latest, 0u);
    EXPECT_EQ(average, 0u);
    GcAccountAddPing(50);
    GcAccountAddPing(30);
    EXPECT_EQ(GcGetPingStats(&latest, &average), 40u);
    EXPECT_EQ(latest, 30u);
    GcAccountAddPing(5001);  // ignored
    GcAccountAddPing(5000);
    // 5080 / 3 gives 1693 in whole numbers. Had 5001 been counted, the divisor would be 4. The
    // average's pointer may be null.
    EXPECT_EQ(GcGetPingStats(&latest, nullptr), (5000u + 30 + 50) / 3);
    EXPECT_EQ(latest, 5000u);
    // Twelve pings overfill the ten slots, so an average of exactly 10 shows that 50, 30 and 5000
    // are gone.
    for (int k = 0; k < 12; ++k) GcAccountAddPing(10);  // older values fall off the tenth slot
    EXPECT_EQ(GcGetPingStats(&latest, &average), 10u);
}

}  // namespace
