#include "Client/State/PlaceholderPartyHeroes.h"

#include "Client/State/PlaceholderGameInput.h"

namespace {
std::vector<PyCliHeroEntry>& Heroes() {
    static std::vector<PyCliHeroEntry> heroes;
    return heroes;
}
}  // namespace

const PyCliHeroEntry* PyCliGetHero(uint32_t party, uint32_t index) {
    const bool own = party == 0 || party == PyCliGetMyPartyId();
    return own && index < Heroes().size() ? &Heroes()[index] : nullptr;
}

void PyCliPlaceholderSetHeroes(const std::vector<PyCliHeroEntry>& heroes) { Heroes() = heroes; }
