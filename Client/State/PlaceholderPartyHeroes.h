// Placeholder of the party client's hero lists, which the posse roster
// walks, until the party client exists (the party window's issue builds it
// and deletes this file): a party has no heroes unless a test gives the
// own party some. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/PyCli.h"

// The own party's hero entry at an index, null past the end (the party
// client's PyCliGetHero answers the own party with it).
const PyCliHeroEntry* PyCliPlaceholderGetOwnHero(uint32_t index);

// Test seam: the own party's heroes in order (empty: none).
void PyCliPlaceholderSetHeroes(const std::vector<PyCliHeroEntry>& heroes);
