#include "Client/State/PlaceholderCharSvc.h"

namespace {
std::vector<std::u16string> s_ignored;
void Call(const char* what, uint32_t a, int64_t b = -1, int64_t c = -1) {
    std::string line = std::string(what) + " " + std::to_string(a);
    if (b >= 0) line += " " + std::to_string(b);
    if (c >= 0) line += " " + std::to_string(c);
    AvPlaceholderCalls().push_back(line);
}
}  // namespace

uint32_t MsCliGetInstanceType() { return 0; }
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
