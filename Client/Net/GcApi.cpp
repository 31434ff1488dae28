// The login layer's start-up and shutdown, its account cache and the
// operations that need no transaction. Main event context only.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcAuthFiles.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcPortal.h"
#include "Client/Net/GcSrv.h"
#include "Client/Net/GcTrans.h"
#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Net/Msg/MsgConn.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"

#include <cstring>

namespace {

// Brings the login layer up and down in a fixed order and answers for its state from file-level
// variables. GcInit creates the flush list, whose pointer then marks the layer as running until
// GcShutdown clears it. The cache record is shared with other modules through GcApiCache, while
// preferences and stored messages are changed through functions here. Small requests check the
// auth link first and send a word array only when its status is 0. The four status fields start at
// -1 to stand apart from a real 0.
GcCache s_cache = [] {
    GcCache c{};
    c.prefsStatus = -1;
    c.loginStatus = -1;
    c.helloSeen = -1;
    c.chatFilterStatus = -1;
    return c;
}();
// Non-null from GcInit to GcShutdown; GcFlushSends and GcShutdown do nothing without it.
MsgFlushList*           s_flush;
Array<uint8_t>          s_prefs{256};
Array<GcStoredMessage>  s_stored{1};
uint32_t                s_portalLoaded;
bool                    s_storedRefused;

}  // namespace

GcCache* GcApiCache() { return &s_cache; }

// The bytes in s_prefs stay, but prefsStatus goes back to -1, which GcGetStoredPrefs asserts
// against. Character summaries and masks are not touched either; GcLogout handles those itself.
void GcApiClearAccountData() {
    GcAccountSetFeatures(nullptr, 0);
    ArrayDestroy(&s_stored);
    s_storedRefused = false;
    s_cache.prefsStatus = -1;
    GcAccountSetCurrentCharacter(u"");
    std::memset(s_cache.characterId, 0, 16);
    s_cache.value17 = 0;
}

// This leaves prefsStatus alone, so it must be set separately through GcApiCache before
// GcGetStoredPrefs may be called.
void GcApiSetStoredPrefs(uint32_t size, const uint8_t* data) {
    ArrayAdjustSizeChunked(&s_prefs, size, size);
    if (size) std::memcpy(s_prefs.data, data, size);
}

// The list holds at most GC_STORED_MESSAGE_MAX records; a server that sends
// more has the rest refused, logged once per list. The array doubles as it
// grows, so a long list is not copied once per record.
int GcApiAddStoredMessage(const GcStoredMessage& m) {
    if (s_stored.count >= GC_STORED_MESSAGE_MAX) {
        if (!s_storedRefused)
            LogMsg(LOG_LEVEL_ERROR, u"Login server stored message refused: the list holds %u already",
                   uint32_t(GC_STORED_MESSAGE_MAX));
        // Stays set until GcApiClearAccountData empties the list, which keeps the log to one line.
        s_storedRefused = true;
        return 0;
    }
    if (s_stored.count == s_stored.capacity) {
        const uint32_t twice = 2 * s_stored.capacity;
        // The requested capacities run 8, 16, 32, 64, 128, 256 and then 500, since 512 would pass
        // the limit.
        ArrayReserve(&s_stored, twice < 8 ? 8 : twice < GC_STORED_MESSAGE_MAX ? twice : GC_STORED_MESSAGE_MAX);
    }
    ArrayAdd(&s_stored, m);
    return 1;
}
uint32_t GcApiStoredMessageCount() { return s_stored.count; }

void GcApiResetForTest() {
    GcApiClearAccountData();
    std::memset(&s_cache, 0, sizeof s_cache);
    // The memset has just wiped the -1 values, so all four are set again.
    s_cache.prefsStatus = -1;
    s_cache.loginStatus = -1;
    s_cache.helloSeen = -1;
    s_cache.chatFilterStatus = -1;
    ArrayDestroy(&s_prefs);
    GcAccountResetForTest();
}

// ------------------------------------------------------------ session
uint32_t GcInit(uint32_t serverPort) {
    // Set before anything else starts, because GcAppPost drops messages while there is no target.
    GcAppSetTarget(EvtGetContext());
    s_flush = MsgFlushListCreate(0);
    uint32_t stop = 0;
    s_portalLoaded = uint32_t(GcPortalInit(ParamGetString(PARAM_PORTAL), &stop));
    // The target and flush list already exist here, so GcShutdown still runs in full after a 0
    // return.
    if (stop) return 0;
    LogMsg(LOG_LEVEL_NOTICE, u"Portal initialized = %u", s_portalLoaded);
    // PARAM_NOFQDN wins, and PARAM_FQDN is overwritten in both cases, whatever it held before.
    if (ParamGetFlag(PARAM_NOFQDN)) ParamSetFlag(PARAM_FQDN, 0);
    else ParamSetFlag(PARAM_FQDN, 1);
    GcConnSetFqdn(uint32_t(ParamGetFlag(PARAM_FQDN)));
    GcAuthRegister();
    GcGameRegister();
    GcSrvSetPump(GcPumpTransactions);
    GcConnInit(serverPort);
    GcSrvInit();
    uint8_t good[24];
    GcAuthLoadGoodAddress(good);
    SockAddr a;
    // Copying avoids reading the byte buffer through a SockAddr pointer; SockAddr must not be
    // larger than the 24 bytes.
    std::memcpy(&a, good, sizeof a);
    GcConnStartAuth(0, &a);
    return 1;
}

void GcShutdown() {
    // The pointer is cleared at the end, so a second call, or one without GcInit, returns here.
    if (!s_flush) return;
    GcTransDestroyAll();
    // The list has to run before the sockets are shut down on the next line.
    MsgFlushListRun(s_flush);
    GcSrvShutdownSockets();
    GcConnShutdown();
    if (s_portalLoaded) GcPortalStartCleanup();
    GcSrvDestroyAll();
    GcConnWaitIdle();
    GcAuthUnregister();
    GcGameUnregister();
    // Cleanup was started earlier, but the unload waits until connections are idle and the
    // handlers are unregistered.
    if (s_portalLoaded) GcPortalUnload();
    s_portalLoaded = 0;
    MsgFlushListDestroy(s_flush);
    s_flush = nullptr;
    // Cleared last, so messages posted during the steps above still have a target.
    GcAppSetTarget(nullptr);
}

void GcSetAuthServer(const char16_t* address) { GcConnSetAuthServer(address); }

// Joins the connection to the list that GcFlushSends runs, so call it between GcInit and
// GcShutdown.
void GcAttachConnection(MsgConn* conn) {
    MsgConnSetFlushList(conn, s_flush);
    MsgConnSetRateLimit(conn, 3000, 12);
}

void GcFlushSends() {
    // A positive due value puts the run off to a later call, so this is meant to be called
    // repeatedly.
    if (!s_flush || MsgFlushListDue(s_flush) > 0) return;
    MsgFlushListRun(s_flush);
}

void GcCancelRequest(uint32_t kind) {
    // A play or a delete that is on the wire is carried out by the server
    // whatever the client does (the protocol has no word for a cancel): it
    // waits for its result, so that the client holds what the server did.
    if ((kind & 0xFFFF) == GC_KIND_PLAY_CHAR || (kind & 0xFFFF) == GC_KIND_DELETE_CHAR) {
        if (GcCancelUnsentTransactions(kind & 0xFFFF))
            LogMsgA(LOG_LEVEL_NOTICE, "GcApi: request kind %u is with the server already; its result is awaited",
                    kind & 0xFFFF);
        GcPumpTransactions();
        return;
    }
    GcCancelTransactions(kind & 0xFFFF);
    if (kind == 1) GcPortalCancel();
    GcPumpTransactions();
}

void GcLogout() {
    // Passed directly, because GcCancelRequest would cut the value to 0xFFFF.
    GcCancelTransactions(0xFFFFFFFFu);
    GcPumpTransactions();
    GcAuthLogout(0);
    GcApiClearAccountData();
    // The current character was cleared just above, so GcIsAuthConnected yields 0 here; posting
    // earlier could report 1.
    GcAppPostU32(GC_APP_AUTH_CONNECTED, uint32_t(GcIsAuthConnected()));
    GcAccountFreeCharacters();
    // The account type is kept and the grant is applied to the zero masks, so the effective masks
    // need not be zero. The serial moves on too.
    GcAccountSetMasks(0, 0, GcGetAccountType());
}

int GcIsAuthConnected() { return GcAccountCurrentCharacter()[0] && GcAuthIsLoggedIn() ? 1 : 0; }

// With the link down, the link state is returned and out is -1. Otherwise out is the login status
// and the return value is helloSeen, which is -1 until it has been set.
int GcGetAuthStatus(int32_t* out) {
    uint32_t serial;
    const int32_t state = GcAuthLinkStatus(&serial);
    if (state != 0) {
        *out = -1;
        return state;
    }
    *out = s_cache.loginStatus;
    return s_cache.helloSeen;
}

int GcGetAuthLinkError() {
    uint32_t serial;
    return GcAuthLinkStatus(&serial);
}

void GcGetMachineId(uint8_t out[16]) {
    ASSERT(out != nullptr);
    std::memcpy(out, GcLoadMachineId(), 16);
}

void GcGetEmail(char16_t* out, uint32_t chars) {
    ASSERT(out != nullptr);
    // With chars 0 there is no room even for a terminator, so nothing is written.
    if (chars) GcTextCopy(out, chars, s_cache.email);
}

int GcGetChatFilterStatus() { return s_cache.chatFilterStatus; }

void GcSetServerLanguage(uint32_t language) {
    if (language > 10 || language == GcAuthGetLanguage()) return;
    // Stored even when the link is down; only the message depends on the link.
    GcAuthSetLanguage(language);
    uint32_t serial;
    if (GcAuthLinkStatus(&serial) == 0) {
        const MsgWord w[] = {22, language};
        GcAuthSend(w, 2);
    }
}

int GcSetOnlineStatus(uint32_t status) {
    uint32_t serial;
    const int32_t state = GcAuthLinkStatus(&serial);
    if (state != 0) return state;
    const MsgWord w[] = {14, status};
    GcAuthSend(w, 2);
    return 0;
}

// The text is dropped without a result when the link is down, and cut to 255 units otherwise. The
// field lives on this stack frame, so GcAuthSend must finish with it before returning.
void GcSendCommText(const char16_t* text) {
    uint32_t serial;
    if (GcAuthLinkStatus(&serial) != 0) return;
    char16_t field[256];
    GcTextCopy(field, 256, text);
    const MsgWord w[] = {17, reinterpret_cast<MsgWord>(field)};
    GcAuthSend(w, 2);
}

int GcSendLoginChoice(uint32_t value) {
    uint32_t serial;
    const int32_t state = GcAuthLinkStatus(&serial);
    if (state != 0) return state;
    // Only the low byte goes out: 0x101 is sent as 1.
    const MsgWord w[] = {38, value & 0xFF};
    GcAuthSend(w, 2);
    return 0;
}

// The first record with the key wins; out is left unchanged when none matches.
int GcGetStoredMessage(const uint8_t key[16], GcStoredMessage* out) {
    ASSERT(out != nullptr);
    for (const GcStoredMessage& m : s_stored)
        if (std::memcmp(m.key, key, 16) == 0) {
            *out = m;
            return 1;
        }
    return 0;
}

void GcSetLegacyLoginValue(uint32_t value) { s_cache.legacyLoginValue = value; }

void GcGetStoredPrefs(Array<uint8_t>* out) {
    ASSERT(out != nullptr);
    ASSERT(s_cache.prefsStatus != -1);
    ArrayAdjustSizeChunked(out, s_prefs.count, s_prefs.count);
    if (s_prefs.count) std::memcpy(out->data, s_prefs.data, s_prefs.count);
}

uint32_t GcGetRenamesUsed() { return s_cache.paidRenames; }
void GcAddRenameUsed() { ++s_cache.paidRenames; }

int32_t GcGetTerritory() { return s_cache.territory; }
int32_t GcGetDistrictRegion() { return s_cache.districtRegion; }
void GcSetDistrictRegion(int32_t region) {
    if (region != -3) s_cache.districtRegion = region;
}
// Gives sixteen zero bytes after GcApiClearAccountData until a new id is stored in the cache.
void GcGetCurrentCharacterId(uint8_t out[16]) { std::memcpy(out, s_cache.characterId, 16); }

void GcSetServerCpuLoad(float load) { s_cache.serverCpuLoad = load; }
void GcGetServerCpuLoad(float* out) { *out = s_cache.serverCpuLoad; }
