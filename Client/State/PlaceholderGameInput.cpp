// Placeholders of the queries of the game view's input actions (see
// PlaceholderGameInput.h).
#include "Client/State/PlaceholderGameInput.h"

#include "Client/State/CharCliQuery.h"

namespace {

struct Party {
    uint32_t                 id = 0;
    std::vector<PyCliMember> members;
    uint32_t                 newest = 0;
};
Party          g_party;
int            g_chapter5 = 0;

}  // namespace

uint32_t PyCliGetMyPartyId() { return g_party.id; }

int PyCliGetMember(uint32_t party, uint32_t index, PyCliMember* out) {
    if (!party || party != g_party.id || index >= g_party.members.size()) return 0;
    *out = g_party.members[index];
    out->index = index;
    return 1;
}

uint32_t PyCliGetMemberCount(uint32_t party) {
    return party && party == g_party.id ? uint32_t(g_party.members.size()) : 0;
}

uint32_t PyCliFindMemberIndex(uint32_t party, uint32_t agent) {
    const uint32_t count = PyCliGetMemberCount(party);
    for (uint32_t i = 0; i < count && agent; ++i) {
        const PyCliMember& m = g_party.members[i];
        const uint32_t a = m.kind == PY_CLI_MEMBER_PLAYER ? CharCliPlayerGetAgent(m.id) : m.id;
        if (a == agent) return i;
    }
    return count;
}

uint32_t PyCliGetNewestMemberAgent() { return g_party.newest; }

void PyCliPlaceholderSetParty(uint32_t party, const std::vector<PyCliMember>& members, uint32_t newestAgent) {
    g_party = Party{party, party ? members : std::vector<PyCliMember>{}, newestAgent};
}

int  MsCliIsChapter5Map() { return g_chapter5; }
void MsCliPlaceholderSetChapter5Map(int on) { g_chapter5 = on ? 1 : 0; }

void GameInputPlaceholderReset() {
    g_party = Party{};
    g_chapter5 = 0;
}
