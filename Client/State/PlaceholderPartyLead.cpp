#include "Client/State/PlaceholderPartyLead.h"

#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Engine/Frame/Frame.h"

namespace {
struct Lead {
    int      leader = 0;
    uint32_t henchmen = 0, heroes = 0;
    int      flag40 = 0, pendingRequest = 0;
    uint32_t startRequests = 0;
    bool     startPending = false;
} g_lead;
constexpr uint32_t kNoteRefused = 0x10000116u;
constexpr uint32_t kStartPending = 42;
bool Own(uint32_t party) { return party != 0 && party == PyCliGetMyPartyId(); }
}  // namespace

int      PyCliIsLeader() { return g_lead.leader; }
// A party on an invitation list is counted from the party client's record.
uint32_t PyCliGetHenchmanCount(uint32_t party) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) return uint32_t(listed->henchmen.size());
    return Own(party) ? g_lead.henchmen : 0;
}
uint32_t PyCliGetHeroCount(uint32_t party) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) return uint32_t(listed->heroes.size());
    return Own(party) ? g_lead.heroes : 0;
}
void     PyCliPlaceholderSetLead(int leader, uint32_t henchmen, uint32_t heroes) {
    g_lead = Lead{leader ? 1 : 0, henchmen, heroes};
}

int  PyCliTestFlag40() { return g_lead.flag40; }
int  PyCliHasPendingRequest() { return g_lead.pendingRequest; }
void PyCliPlaceholderSetStatus(int flag40, int pendingRequest) {
    g_lead.flag40 = flag40 ? 1 : 0;
    g_lead.pendingRequest = pendingRequest ? 1 : 0;
}

void PyCliRequestStart() {
    if (g_lead.startPending) {
        const uint32_t code[1] = {kStartPending};
        FrameBroadcast(kNoteRefused, reinterpret_cast<uintptr_t>(code), sizeof code);
        return;
    }
    g_lead.startPending = true;
    ++g_lead.startRequests;
}
uint32_t PyCliPlaceholderStartRequests() { return g_lead.startRequests; }
void     PyCliPlaceholderStartAnswered() { g_lead.startPending = false; }
