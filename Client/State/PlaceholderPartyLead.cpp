#include "Client/State/PlaceholderPartyLead.h"

#include "Client/State/PlaceholderGameInput.h"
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
uint32_t PyCliGetHenchmanCount(uint32_t party) { return Own(party) ? g_lead.henchmen : 0; }
uint32_t PyCliGetHeroCount(uint32_t party) { return Own(party) ? g_lead.heroes : 0; }
void     PyCliPlaceholderSetLead(int leader, uint32_t henchmen, uint32_t heroes) {
    g_lead = Lead{leader ? 1 : 0, henchmen, heroes};
}

int  PyCliTestFlag40() { return g_lead.flag40; }
int  PyCliHasPendingRequest() { return g_lead.pendingRequest; }
void PyCliPlaceholderSetStatus(int flag40, int pendingRequest) {
    g_lead.flag40 = flag40 ? 1 : 0;
    g_lead.pendingRequest = pendingRequest ? 1 : 0;
}

uint32_t PyCliGetPlayer(uint32_t party, uint32_t index) {
    if (party == 0) party = PyCliGetMyPartyId();
    PyCliMember m;
    uint32_t    seen = 0;
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i)
        if (m.kind == PY_CLI_MEMBER_PLAYER && seen++ == index) return m.id;
    return 0;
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
