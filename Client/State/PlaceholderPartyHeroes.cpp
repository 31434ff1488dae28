/*
 * Holds one hero list that a set replaces whole, so a pointer handed out earlier must not be kept
 * across a set.
 */
#include "Client/State/PlaceholderPartyHeroes.h"

namespace {
std::vector<PyCliHeroEntry>& Heroes() {
    static std::vector<PyCliHeroEntry> heroes;
    return heroes;
}
}  // namespace

const PyCliHeroEntry* PyCliPlaceholderGetOwnHero(uint32_t index) {
    return index < Heroes().size() ? &Heroes()[index] : nullptr;
}

void PyCliPlaceholderSetHeroes(const std::vector<PyCliHeroEntry>& heroes) { Heroes() = heroes; }
