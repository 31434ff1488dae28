/*
 * Drives the sign-in as a chain of application messages, where each successful reply makes the
 * handler send the next request. GcCommandLoginStart registers OnAppMessage and starts the portal
 * login; the handler then goes on to the character, the map entry and the game server. A nonzero
 * result at one of these steps goes to Stop, which records the step and code, and then to End,
 * which reports them and requests the quit. s_active gates the handler: it is set at the start and
 * cleared on failure or once the game server is reached.
 */
#include "Client/Net/GcCommandLogin.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcPortal.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/Evt.h"

#include <cstdio>
#include <cstring>

namespace {

bool                s_active;
GcCommandLoginWords s_words;
// The step and code live in statics because End receives only the text and may run after Stop has
// returned.
char                s_step[64];
uint32_t            s_result;

void Say(const char* what) { std::fprintf(stderr, "Vy: %s\n", what); }

// The road's own words for the codes a sign-in from the command line meets,
// for game data without the text of a code.
const char* OwnWords(uint32_t code) {
    switch (code) {
    case 1: return "the request was cancelled";
    case 3: return "the portal refused the e-mail address or the password";
    case 4: return "the portal has no signed-in account";
    case 5: return "the login server refused the sign-in";
    case 7: return "the connection to the login server was lost";
    case 26: return "no address of the login server is known";
    case 58: return "the login server could not be reached";
    case 242: return "the portal reported an error";
    case 243: return "the portal answered with an unknown notice";
    case 244: return "no game account belongs to this portal account";
    case 245: return "more than one game account belongs to this portal account";
    case 249: return "the portal could not list the game accounts";
    default: return "the server refused the request";
    }
}

// The road's last line, then the end of the client with a failure status.
void End(const char16_t* words) {
    char reason[512];
    // Null or empty words both leave `reason` empty, which selects the built-in text for the code
    // below.
    StrToUtf8(reason, sizeof reason, words ? words : u"");
    ExeReportFailure("sign-in stopped at %s: %s (code %u)", s_step, reason[0] ? reason : OwnWords(s_result),
                     s_result);
    EvtRequestQuit();
}

void Stop(const char* step, uint32_t result) {
    // Cleared first, so messages that arrive while the words are being fetched cannot continue the
    // road or report a second failure.
    s_active = false;
    std::snprintf(s_step, sizeof s_step, "%s", step);
    s_result = result;
    if (s_words) s_words(result, End);
    else End(nullptr);
}

void OnAppMessage(const EvtDispatchInfo* info, const void* payload) {
    // This size check comes first because it keeps the later subtraction of the header size from
    // wrapping below zero.
    if (!s_active || info->size < sizeof(EvtAppMsgHeader)) return;
    EvtAppMsgHeader h;
    // Copied out rather than cast, so the payload needs no particular alignment.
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
        // The whole record must be present before it is copied; the four bytes checked above are
        // not enough.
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
        // Success ends the road without a quit request, and later messages are ignored.
        s_active = false;
        break;
    default: break;
    }
}

}  // namespace

int GcCommandLoginStart(const char16_t* email, const char16_t* password, const char16_t* character,
                        GcCommandLoginWords words) {
    if (!email || !email[0] || !password || !password[0]) return 0;
    s_active = true;
    s_words = words;
    // Registered before the login request, so that no reply can come ahead of the handler.
    EvtAddHandler(EVT_APP_MSG, OnAppMessage, 0);
    Say("signing in through the portal");
    GcPortalLogin(email, password, character && character[0] ? character : nullptr, u"");
    return 1;
}
