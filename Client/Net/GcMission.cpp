/*
 * Connects the mission client to the login layer through one constant table of functions. Listen
 * keeps a single callback, and OnAppMessage hands it the payload of three kinds of application
 * message, dropping the rest.
 */
#include "Client/Net/GcMission.h"

#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcTrans.h"
#include "Client/State/MsCli.h"
#include "Shell/Evt.h"

#include <cstring>

namespace {

void (*s_onResult)(uint32_t, const void*, uint32_t);

void OnAppMessage(const EvtDispatchInfo* info, const void* payload) {
    if (!s_onResult || info->size < sizeof(EvtAppMsgHeader)) return;
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.code != GC_APP_ENTER_MAP && h.code != GC_APP_GAME_CONNECT && h.code != GC_APP_GAME_LOST) return;
    // The size test above keeps this subtraction from wrapping. A header that claims more payload
    // than the event carries is dropped.
    if (h.size > info->size - sizeof h) return;
    s_onResult(h.code, static_cast<const uint8_t*>(payload) + sizeof h, h.size);
}

void Listen(void (*onResult)(uint32_t, const void*, uint32_t)) {
    // Replacing a callback that is already set must not add the event handler a second time.
    if (!s_onResult) EvtAddHandler(EVT_APP_MSG, OnAppMessage, 0);
    s_onResult = onResult;
}

void CancelMapRequests() {
    GcCancelRequest(GC_KIND_ENTER_MAP);
    GcCancelRequest(GC_KIND_GAME_CONNECT);
}

// Codes are passed on unchanged, so both enumerations must agree.
static_assert(uint32_t(GC_APP_ENTER_MAP) == uint32_t(MSCLI_APP_ENTER_MAP) &&
              uint32_t(GC_APP_GAME_CONNECT) == uint32_t(MSCLI_APP_GAME_CONNECT) &&
              uint32_t(GC_APP_GAME_LOST) == uint32_t(MSCLI_APP_GAME_LOST));
static_assert(sizeof(GcEnterMapResult) == 84 && offsetof(GcEnterMapResult, serverAddr) == 56);

const MsCliLoginHooks kHooks = {GcRequestMapTransfer, GcConnectGameServer, CancelMapRequests,
                                GcGameLinkTick,       GcGetGameConn,       Listen};

}  // namespace

const MsCliLoginHooks* GcMissionHooks() { return &kHooks; }
