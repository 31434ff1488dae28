/*
 * Keeps one set of seed, profession and skill entries, which the add and reset calls change and
 * the two queries read. ConstSealedDeckContains treats seed 0 as a deck with everything, while
 * ConstSealedDeckBuild lists only entries that were added.
 */
#include "Client/Const/PlaceholderConstSealedDeck.h"

#include <cstddef>
#include <set>
#include <tuple>

#include "Base/rtl/Assert.h"

namespace {
std::set<std::tuple<uint32_t, uint32_t, uint32_t>>& Decks() {
    static std::set<std::tuple<uint32_t, uint32_t, uint32_t>> s;
    return s;
}
constexpr size_t kMaxEntries = 4096;
}  // namespace

int ConstSealedDeckContains(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t) {
    // Tested before the seed, so even seed 0 offers nothing to such a profession.
    if (profession > 10) return 0;  // no deck holds a profession the table lacks
    return !seed || Decks().count({seed, profession, skill}) ? 1 : 0;
}

void ConstSealedDeckPlaceholderAdd(uint32_t seed, uint32_t profession, uint32_t skill) {
    ASSERT(Decks().size() < kMaxEntries);
    Decks().insert({seed, profession, skill});
}

void ConstSealedDeckPlaceholderReset() { Decks().clear(); }

void ConstSealedDeckBuild(std::vector<uint32_t>* out, uint32_t seed, uint32_t count, const uint32_t*, uint32_t profession,
                          const void*) {
    out->clear();
    // A second set puts the skills in id order and merges one that several professions share, so
    // count limits distinct skills.
    std::set<uint32_t> skills;
    for (const auto& [s, p, skill] : Decks())
        if (s == seed && (profession == 11 || p == profession)) skills.insert(skill);
    for (uint32_t skill : skills) {
        if (count && out->size() == count) break;
        out->push_back(skill);
    }
}
