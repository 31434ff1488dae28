/*
 * Holds the teams in the order they came, each as a heap object of its own, and hands them out as
 * opaque pointers. A caller finds a team by key and index, then passes the pointer to the getters.
 * MsCliTeamsClear destroys the teams, which ends those pointers and also the name and cape
 * pointers got through them.
 */
#include "Client/State/MsCliTeam.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"

namespace {

struct Team {
    uint32_t                     key = 0, colour = 0, rank = 0, ratingValue = 0;
    int32_t                      territory = MSCLI_TEAM_NO_TERRITORY;
    std::optional<MsCliTeamCape> cape;
    std::u16string               name;
};

// Teams keep their addresses while they live (callers hold them).
std::vector<std::unique_ptr<Team>>& Teams() {
    static std::vector<std::unique_ptr<Team>> teams;
    return teams;
}

constexpr size_t kLongestName = 256;

// Catches null only; the pointer must come from MsCliFindTeam, with no clear since.
Team* Of(void* team) {
    ASSERT(team != nullptr);
    return static_cast<Team*>(team);
}

}  // namespace

int MsCliTeamAdd(const MsCliTeamInfo& info) {
    auto t = std::make_unique<Team>();
    for (size_t i = 0; info.name && info.name[i]; ++i) {
        // A name of 256 words passes and a longer one refuses the team. It has not joined the list
        // yet, so nothing has to be undone.
        if (i == kLongestName) {
            LogMsgA(LOG_LEVEL_ERROR, "MsCli: the name of team %u is longer than %zu words; the team is refused",
                    info.key, kLongestName);
            return 0;
        }
        t->name.push_back(char16_t(info.name[i]));
    }
    t->key = info.key;
    t->colour = info.colour;
    t->rank = info.rank;
    t->ratingValue = info.ratingValue;
    t->territory = info.territory;
    if (info.cape) t->cape = *info.cape;
    Teams().push_back(std::move(t));
    return 1;
}

void MsCliTeamsClear() { Teams().clear(); }

void MsCliEnumTeams(Array<uint32_t>* keys) {
    for (const auto& t : Teams()) *ArrayAppend(keys, 1) = t->key;
}

uint32_t MsCliGetTeamCount() { return uint32_t(Teams().size()); }

void* MsCliFindTeam(uint32_t teamKey, uint32_t index) {
    // The key is tested first, so the index drops only on matching teams. With keys 5, 9, 5, a
    // search for key 5 and index 1 passes the first team, skips the second and returns the third.
    for (auto& t : Teams())
        if (t->key == teamKey && index-- == 0) return t.get();
    return nullptr;
}

const uint16_t* MsCliTeamGetName(void* team) {
    const Team* t = Of(team);
    return t->name.empty() ? nullptr : reinterpret_cast<const uint16_t*>(t->name.c_str());
}
uint32_t MsCliTeamGetColor(void* team) { return Of(team)->colour; }
uint32_t MsCliTeamGetRating(void* team) { return Of(team)->rank; }
uint32_t MsCliTeamGetRatingValue(void* team) { return Of(team)->ratingValue; }
const MsCliTeamCape* MsCliTeamGetCape(void* team) {
    const Team* t = Of(team);
    return t->cape ? &*t->cape : nullptr;
}
int32_t MsCliTeamGetTerritory(void* team) { return Of(team)->territory; }
