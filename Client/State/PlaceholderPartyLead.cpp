#include "Client/State/PlaceholderPartyLead.h"

#include "Client/State/PlaceholderGameInput.h"

namespace {
struct Lead {
    int      leader = 0;
    uint32_t henchmen = 0, heroes = 0;
} g_lead;
bool Own(uint32_t party) { return party != 0 && party == PyCliGetMyPartyId(); }
}  // namespace

int      PyCliIsLeader() { return g_lead.leader; }
uint32_t PyCliGetHenchmanCount(uint32_t party) { return Own(party) ? g_lead.henchmen : 0; }
uint32_t PyCliGetHeroCount(uint32_t party) { return Own(party) ? g_lead.heroes : 0; }
void     PyCliPlaceholderSetLead(int leader, uint32_t henchmen, uint32_t heroes) {
    g_lead = Lead{leader ? 1 : 0, henchmen, heroes};
}
