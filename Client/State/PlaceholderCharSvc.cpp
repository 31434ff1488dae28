#include "Client/State/PlaceholderCharSvc.h"

#include <map>

namespace {
std::vector<std::u16string> s_ignored;
uint32_t s_instanceType = 0;
void Call(const char* what, uint32_t a, int64_t b = -1, int64_t c = -1) {
    std::string line = std::string(what) + " " + std::to_string(a);
    if (b >= 0) line += " " + std::to_string(b);
    if (c >= 0) line += " " + std::to_string(c);
    AvPlaceholderCalls().push_back(line);
}
}  // namespace

uint32_t MsCliGetInstanceType() { return s_instanceType; }
void     MsCliPlaceholderSetInstanceType(uint32_t type) { s_instanceType = type; }
uint32_t MsCliGetChapterMask() { return 0xFFFFFFFF; }
uint32_t MsCliGetPvpChapterMask() { return 0xFFFFFFFF; }
void*    MsCliFindTeam(uint32_t, uint32_t) { return nullptr; }
void     PyCliAddTeamAgent(void*, uint32_t) {}
void     PyCliRemoveTeamAgent(void*, uint32_t) {}

int FriendIsIgnored(const char16_t* name) {
    for (const std::u16string& n : s_ignored)
        if (n == name) return 1;
    return 0;
}
void FriendPlaceholderSetIgnored(const std::vector<std::u16string>& names) { s_ignored = names; }

std::vector<std::string>& AvPlaceholderCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void AvCharDropPending(uint32_t agent) { Call("DropPending", agent); }
void AvCharSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary) {
    Call("SetProfessions", agent, primary, secondary);
}
void AvCharSetAction3(uint32_t agent, uint32_t value) { Call("SetAction3", agent, value); }
void AvCharSetNpcOverride(uint32_t agent, uint32_t characterId) { Call("SetNpcOverride", agent, characterId); }
void AvCharClearNpcOverride(uint32_t agent) { Call("ClearNpcOverride", agent); }
void AvCharRefreshLook(uint32_t agent) { Call("RefreshLook", agent); }
void AvCharAddPlayer(uint32_t agent, uint32_t characterId, uint32_t playerNumber) {
    Call("AddPlayer", agent, characterId, playerNumber);
}
void AvCharAddNpc(uint32_t agent, uint32_t characterId) { Call("AddNpc", agent, characterId); }
void AvCharSetRelation(uint32_t agent, uint32_t relation) { Call("SetRelation", agent, relation); }
void AvCharDestroy(uint32_t agent) { Call("Destroy", agent); }
int  AvCharTakeFacing(uint32_t) { return 0; }
void AvCharSetPoolValue(uint32_t agent, uint32_t pool, float, float) { Call("SetPoolValue", agent, pool); }
void AvCharSetStateFlags(uint32_t agent, uint32_t flags) { Call("SetStateFlags", agent, flags); }
void AvCharSetStateFlags2(uint32_t agent, uint32_t flags) { Call("SetStateFlags2", agent, flags); }
void AvRunDeferred(void (*callback)()) { callback(); }
uint32_t CharCliAgentGetRelation(uint32_t) { return 0; }
void CharCliTextSetGender(uint32_t female) { Call("TextGender", female); }

namespace {
uint32_t                     s_attribProf[51];
uint32_t                     s_profChapter[16];
std::map<uint32_t, uint32_t> s_adrenaline;
bool                         s_constInit = [] {
    ConstPlaceholderReset();
    return true;
}();
}  // namespace

void ConstPlaceholderReset() {
    for (uint32_t& p : s_attribProf) p = 11;
    for (uint32_t& c : s_profChapter) c = 0;
    s_adrenaline.clear();
}
uint32_t ConstAttribGetProfession(uint32_t a) { return a < 51 ? s_attribProf[a] : 11; }
int      ConstAttribIsPrimaryOnly(uint32_t a) {
    for (uint32_t p : {0u, 6u, 12u, 16u, 17u, 23u, 35u, 36u, 40u, 44u})
        if (a == p) return 1;
    return 0;
}
uint32_t ConstProfessionNextAttrib(uint32_t profession, uint32_t* cursor) {
    while (*cursor < 51) {
        uint32_t a = (*cursor)++;
        if (s_attribProf[a] == profession) return a;
    }
    return 51;
}
uint32_t ConstCharGetProfessionChapter(uint32_t p) { return p < 16 ? s_profChapter[p] : 0; }
uint32_t ConstSkillGetAdrenaline(uint32_t skill) {
    auto it = s_adrenaline.find(skill);
    return it == s_adrenaline.end() ? 0 : it->second;
}
void ConstPlaceholderSetAttribProfession(uint32_t a, uint32_t p) {
    if (a < 51) s_attribProf[a] = p;
}
void ConstPlaceholderSetProfessionChapter(uint32_t p, uint32_t c) {
    if (p < 16) s_profChapter[p] = c;
}
void ConstPlaceholderSetSkillAdrenaline(uint32_t skill, uint32_t cost) { s_adrenaline[skill] = cost; }
void CharCliPreloadSkillEffects(uint32_t skill) { Call("Preload", skill); }
