// Placeholders of what the character client uses of the mission, party and
// friends clients and of the agent views, until those exist. Each does the
// least the character client can rely on; the agent-view operations and the
// ignore list keep what they were given so that the callers can be checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Mission client: instance type 0 (outpost) unless a test sets another, no
// teams, every chapter open.
uint32_t MsCliGetInstanceType();
void     MsCliPlaceholderSetInstanceType(uint32_t type);
uint32_t MsCliGetChapterMask();
uint32_t MsCliGetPvpChapterMask();
void*    MsCliFindTeam(uint32_t teamKey, uint32_t index);
// Party client.
void     PyCliAddTeamAgent(void* team, uint32_t agent);
void     PyCliRemoveTeamAgent(void* team, uint32_t agent);
// Friends client: 1 when the name is on the ignore list.
int      FriendIsIgnored(const char16_t* name);
void     FriendPlaceholderSetIgnored(const std::vector<std::u16string>& names);

// Agent views.
void AvCharDropPending(uint32_t agent);
void AvCharSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary);
void AvCharSetAction3(uint32_t agent, uint32_t value);
void AvCharSetNpcOverride(uint32_t agent, uint32_t characterId);
void AvCharClearNpcOverride(uint32_t agent);
void AvCharRefreshLook(uint32_t agent);
void AvCharAddPlayer(uint32_t agent, uint32_t characterId, uint32_t playerNumber);
void AvCharAddNpc(uint32_t agent, uint32_t characterId);
void AvCharSetRelation(uint32_t agent, uint32_t relation);
void AvCharDestroy(uint32_t agent);
// 1 when the agent views take over the character's facing (never here).
int  AvCharTakeFacing(uint32_t agent);
void AvCharSetPoolValue(uint32_t agent, uint32_t pool, float value, float rate);
void AvCharSetStateFlags(uint32_t agent, uint32_t flags);
void AvCharSetStateFlags2(uint32_t agent, uint32_t flags);
// Runs the callback after the agent views' pending work: at once here.
void AvRunDeferred(void (*callback)());

// Character client queries: the relation of an agent to the player (0 here).
uint32_t CharCliAgentGetRelation(uint32_t agent);
// Text system: the gender of the current character's texts.
void CharCliTextSetGender(uint32_t female);

// Constant tables: attributes belong to no profession (11) until a test
// gives them one; professions open with chapter 0; skills cost no
// adrenaline unless set; effects have no models.
uint32_t ConstAttribGetProfession(uint32_t attribute);
int      ConstAttribIsPrimaryOnly(uint32_t attribute);
uint32_t ConstProfessionNextAttrib(uint32_t profession, uint32_t* cursor);
uint32_t ConstCharGetProfessionChapter(uint32_t profession);
uint32_t ConstSkillGetAdrenaline(uint32_t skill);
void     ConstPlaceholderSetAttribProfession(uint32_t attribute, uint32_t profession);
void     ConstPlaceholderSetProfessionChapter(uint32_t profession, uint32_t chapter);
void     ConstPlaceholderSetSkillAdrenaline(uint32_t skill, uint32_t cost);
void     ConstPlaceholderReset();
// Models: preloading a skill's visual effects (recorded as "Preload <skill>").
void     CharCliPreloadSkillEffects(uint32_t skill);

// The calls made so far, one line each ("DropPending 5"), for checks.
std::vector<std::string>& AvPlaceholderCalls();
