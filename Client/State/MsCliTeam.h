// The teams of the current match, as the game server names them: each
// with its key (the agents of the team carry it), colour index, optional
// cape, display name, rank, rating and territory. The character client
// joins agents to them, the gadget views colour and cape the team's
// gadgets, and the match-up display shows them. Main event context only;
// no lock.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// A team's cape: the emblem words the composites draw.
struct MsCliTeamCape {
    uint32_t words[4];
};

enum : int32_t { MSCLI_TEAM_NO_TERRITORY = 7 };

// A team as the server gives it (the name is encoded and copied; a null
// cape is none).
struct MsCliTeamInfo {
    uint32_t             key;
    uint32_t             colour;       // colour index 1..7, 0 unknown
    const MsCliTeamCape* cape;
    const uint16_t*      name;         // null or empty: none
    uint32_t             rank;         // 0: none
    uint32_t             ratingValue;  // 0: none
    int32_t              territory;    // MSCLI_TEAM_NO_TERRITORY: none
};

// Adds a team (several teams may share a key). A name that is no
// well-formed encoded text is refused with a log line (0 returned).
int  MsCliTeamAdd(const MsCliTeamInfo& team);
// The match's teams go (a new instance, logout and tests).
void MsCliTeamsClear();
// Appends the key of every team of the match, in the order they came.
void     MsCliEnumTeams(Array<uint32_t>* keys);
uint32_t MsCliGetTeamCount();

// The index-th team (0 first) of that key, null when absent. (Declared in
// MsCli.h as well, for the character client.)
void* MsCliFindTeam(uint32_t teamKey, uint32_t index);
// Queries of a team that MsCliFindTeam returned (a null team is a caller
// error).
const uint16_t*      MsCliTeamGetName(void* team);  // null when none
uint32_t             MsCliTeamGetColor(void* team);
uint32_t             MsCliTeamGetRating(void* team);  // the rank word
uint32_t             MsCliTeamGetRatingValue(void* team);
const MsCliTeamCape* MsCliTeamGetCape(void* team);
int32_t              MsCliTeamGetTerritory(void* team);
