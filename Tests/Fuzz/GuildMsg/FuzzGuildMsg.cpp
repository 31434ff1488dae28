// Fuzz target of the guild client's server messages, decoded on one channel
// from a reset guild client each run. The first byte sets the piece length.
// Nothing in a stream may stop the process, and what the client keeps stays
// within its bounds: a rank of 0 to 5 (0 only without a guild), at most 64
// invitations, none of an index twice, each of kind 0 to 2 with a guild
// name; the own guild's territory 0 to 7 and the faction 0 to 4; at most
// 512 history events, none without a text, and no author without a
// message of the day; at most 1024 members, only in a guild, each of a key
// of its own (not 0) with a name, a rank of 1 to 5 and an online state of 0
// to 3; at most 64 alliance guilds, only in a guild, each of an id of its
// own (not 0) and a role of 1 to 3. Seeds in
// corpus/: a guild's state with invitations, a rank change, results and a
// removal; guild records, factions and the hall record; the message of the
// day and history events; members added, changed, refused and removed
// across a change of guild; alliance guilds added, changed, refused,
// removed and cleared; and refused messages (before the state, bad
// ranks, kinds and indices, an empty event, history without a guild).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/GuCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {
constexpr uint32_t kChan = 0x37;
MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        GuCliMsgRegister(kChan);
        GuCliSetNotify([](uint32_t, const void*, uint32_t) {});
        return MsgChannelAcquire(kChan, 0, nullptr);
    }();
    MsgChannelRelease(MsgChannelAcquire(kChan, 0, largest));
    return c;
}

void Check() {
    const uint32_t rank = GuCliGetMyRank();
    if (rank > GUCLI_RANK_LEADER || (rank == 0) != (GuCliGetMyGuildId() == 0)) abort();
    if (GuCliGetGuildTerritory(0) > GUCLI_TERRITORY_NONE || GuCliGetAllianceFaction().faction > GUCLI_FACTION_NONE)
        abort();
    std::set<uint32_t> seen;
    uint32_t           it = 0, count = 0;
    while (const GuCliInvitation* inv = GuCliInvitationIterNext(&it)) {
        if (++count > GUCLI_INVITATIONS_MAX) abort();
        if (!seen.insert(inv->index).second || inv->kind > 2 || !inv->guildName[0]) abort();
        if (GuCliGetInvitation(inv->index) != inv) abort();
    }
    if (!GuCliGetMotd()[0] && GuCliGetMotdAuthor()[0]) abort();
    uint32_t events = 0;
    for (; const GuCliEvent* e = GuCliGetEvent(events); ++events)
        if (!e->text[0]) abort();
    if (events > GUCLI_EVENTS_MAX) abort();
    std::set<uint32_t> keys;
    it = 0;
    while (const GuCliMember* m = GuCliMemberIterNext(&it)) {
        if (!GuCliGetMyGuildId() || keys.size() >= GUCLI_MEMBERS_MAX) abort();
        if (!m->key || !keys.insert(m->key).second || !m->name[0] || !m->shownName[0]) abort();
        if (m->rank < GUCLI_RANK_INVITEE || m->rank > GUCLI_RANK_LEADER || m->online > 3) abort();
        if (GuCliGetMember(m->key) != m) abort();
    }
    std::set<uint32_t> allies;
    it = 0;
    while (const GuCliAllianceEntry* a = GuCliNextAllianceGuild(&it)) {
        if (!GuCliGetMyGuildId() || allies.size() >= GUCLI_ALLIES_MAX) abort();
        if (!a->guild || !allies.insert(a->guild).second || a->role < 1 || a->role > 3) abort();
        if (GuCliGetAllianceEntry(a->guild) != a || !GuCliGetAllyHallTravel(a->guild)) abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t    largest = 0;
    MsgChannel* c = Channel(&largest);
    PropBlock*  block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    GuCliReset();
    const uint32_t       cut = data[0] % 32 + 1;
    std::vector<uint8_t> buffer(largest);
    MsgDecoder           d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    FuzzFeedDecoder(&d, data + 1, size - 1, [&] { return cut; }, [] { Check(); });
    GuCliReset();
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
