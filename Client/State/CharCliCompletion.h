// The request of the completion notifications 0x1000014F..0x10000153 that
// the character client broadcasts when a quest or mission is finished: a
// title (plain text, null for none), the reward records (kind, three
// amounts and four words of the sender's), and for 0x10000151 a rank, for
// 0x10000152 a rank word and a flags word.
#pragma once
#include <cstdint>

enum : uint32_t {
    CHARCLI_COMPLETE_QUEST = 0x1000014Fu,
    CHARCLI_COMPLETE_REWARD = 0x10000150u,
    CHARCLI_COMPLETE_RANKED = 0x10000151u,
    CHARCLI_COMPLETE_FLAGGED = 0x10000152u,
    CHARCLI_COMPLETE_BIT = 0x10000153u,
};
constexpr uint32_t CHARCLI_REWARD_WORDS = 8;
constexpr uint32_t CHARCLI_REWARD_SUMMARY = 4;  // a kind-4 record stands alone

struct CharCliCompletion {
    const char16_t* title;
    uint32_t        count;
    const uint32_t* rewards;  // count records of CHARCLI_REWARD_WORDS words
    uint32_t        rank;
    uint32_t        flags;
};
