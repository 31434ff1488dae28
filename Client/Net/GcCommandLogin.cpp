#include "Client/Net/GcCommandLogin.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcPortal.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/Evt.h"

#include <cstdio>
#include <cstring>

namespace {

bool s_active;

void Say(const char* what) { std::fprintf(stderr, "Vy: %s\n", what); }

void Stop(const char* step, uint32_t result) {
    char line[160];
    std::snprintf(line, sizeof line, "sign-in stopped at %s (code %u)", step, result);
    Say(line);
    LogMsg(2, u"Command-line sign-in stopped at %S (code %u)", step, result);
    s_active = false;
}

void OnAppMessage(const EvtDispatchInfo* info, const void* payload) {
    if (!s_active || info->size < sizeof(EvtAppMsgHeader)) return;
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    const auto* data = static_cast<const uint8_t*>(payload) + sizeof h;
    if (h.size > info->size - sizeof h || (h.size < 4 && h.code != GC_APP_GAME_LOST)) return;
    uint32_t result = 0;
    if (h.size >= 4) std::memcpy(&result, data, 4);
    char line[200];
    switch (h.code) {
    case GC_APP_LOGIN: {
        if (result) return Stop("the sign-in", result);
        std::snprintf(line, sizeof line, "signed in: %u characters", GcAccountCharacterCount());
        Say(line);
        char name[64];
        StrToUtf8(name, sizeof name, GcAccountCurrentCharacter());
        std::snprintf(line, sizeof line, "playing %s", name);
        Say(line);
        GcPlayCharacter(GcAccountCurrentCharacter());
        break;
    }
    case GC_APP_PLAY_CHARACTER:
        if (result) return Stop("playing the character", result);
        GcRequestMapEntry();
        break;
    case GC_APP_ENTER_MAP: {
        if (h.size < sizeof(GcEnterMapResult)) return;
        GcEnterMapResult m;
        std::memcpy(&m, data, sizeof m);
        if (m.result) return Stop("the map entry", m.result);
        GcConnectGameServer(m.mapWord, m.value2, m.serverAddr, 0, 0, 0);
        break;
    }
    case GC_APP_GAME_CONNECT:
        if (result) return Stop("the game server", result);
        Say("game server reached: the connection is handed to the agent world");
        s_active = false;
        break;
    default: break;
    }
}

}  // namespace

int GcCommandLoginStart(const char16_t* email, const char16_t* password, const char16_t* character) {
    if (!email || !email[0] || !password || !password[0]) return 0;
    s_active = true;
    EvtAddHandler(EVT_APP_MSG, OnAppMessage, 0);
    Say("signing in through the portal");
    GcPortalLogin(email, password, character && character[0] ? character : nullptr, u"");
    return 1;
}
