// Placeholder of the party client's hero lists, which the posse roster
// walks, until the party client exists (the party window's issue builds it
// and deletes this file): a party has no heroes unless a test gives the
// own party some. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

// A party hero entry (24 bytes): the hero's agent, the player number of its
// owner, the hero id.
struct PyCliHeroEntry {
    uint32_t agent, owner, heroId;
    uint32_t reserved[3];
};
static_assert(sizeof(PyCliHeroEntry) == 24);

// The hero entry at an index of a party's list (party 0: the own party),
// null past the end.
const PyCliHeroEntry* PyCliGetHero(uint32_t party, uint32_t index);

// Test seam: the own party's heroes in order (empty: none).
void PyCliPlaceholderSetHeroes(const std::vector<PyCliHeroEntry>& heroes);
