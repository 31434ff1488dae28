// The portal binding. Loaded once at GcInit, unloaded at GcShutdown; its
// notifications arrive on the main event context's thread.
#include "Client/Net/GcPortal.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcCred.h"
#include "Client/Net/GcReq.h"
#include "Client/Net/GcTrans.h"
#include "Base/Crypt/CptSha.h"
#include "Base/Exe/ExeAddr.h"
#include "Base/Os/OsSysInfo.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Portal/PlatPortal.h"
#include "Platform/Portal/PortalApi.h"
#include "Shell/Options.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Declared outside the unnamed namespace so that it refers to the definition with external
// linkage; inside, it would name a separate array private to this file.
extern const char kGcPortalDefaultDigest[];

namespace {

constexpr const char kLibraryName[] = "VyLoginClient";
constexpr const char16_t kKind[] = u"Vy1";
constexpr const char kInitKind[] = "vy1";

// Filled by GcPortalInit as a plain array of 12 pointers, so member n must match kExportNames[n].
// The static_assert below checks the size only: two members swapped would still build and call the
// wrong function.
struct Exports {
    PortalInitializeProc           initialize;
    PortalInitializeWithParamsProc initializeWithParams;
    PortalStartCleanupProc         startCleanup;
    PortalDestroyProc              destroy;
    PortalRegisterNotifyProc       registerNotify;
    PortalLoginProc                login;
    PortalLoginSecondaryAuthProc   loginSecondaryAuth;
    PortalGetUserIdProc            getUserId;
    PortalListGameAccountsProc     listGameAccounts;
    PortalRequestGameTokenProc     requestGameToken;
    PortalCancelLoginProc          cancelLogin;
    PortalGetGameAccountListProc   getGameAccountList;
};
const char* const kExportNames[12] = {
    "PortalInitialize",       "PortalInitializeWithParams", "PortalStartCleanup",   "PortalDestroy",
    "PortalRegisterNotify",   "PortalLogin",                "PortalLoginSecondaryAuth", "PortalGetUserId",
    "PortalListGameAccounts", "PortalRequestGameToken",     "PortalCancelLogin",    "PortalGetGameAccountList",
};
static_assert(sizeof(Exports) == 12 * sizeof(void*));

void*   s_library;
Exports s_x;
int     s_loaded;
char    s_path[4096];
// 64 hex digits and the null. Empty means that no digest has been set.
char    s_digest[65];

// Ends a portal login with a GC_APP_LOGIN message. The first 8 bytes of the record travel as
// portalError, which stays zero when r is null. The e-mail is the one typed for the portal unless
// withEmail selects the cache's other one.
void Post14(uint32_t result, const PortalNotifyRecord* r, bool withEmail = false) {
    GcAccountData d{};
    d.result = result;
    if (r) std::memcpy(d.portalError, r, 8);
    GcTextCopy(d.email, 64, withEmail ? GcApiCache()->email : GcApiCache()->portalEmail);
    GcAppPost(GC_APP_LOGIN, &d, sizeof d);
}

// Writes two lower-case digits per byte, high half first: 0x3f becomes "3f". The 32 bytes fill 64
// characters and the null takes the last place.
bool HexDigest(const uint8_t* data, uint32_t size, char out[65]) {
    CptSha256State s;
    CptSha256Init(&s);
    CptSha256Update(&s, data, size);
    uint8_t d[32];
    CptSha256Final(&s, d);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = kHex[d[i] >> 4];
        out[2 * i + 1] = kHex[d[i] & 15];
    }
    out[64] = 0;
    return true;
}

// A digest set with GcPortalSetDigest comes first, then a non-empty environment variable, then the
// built-in one.
const char* ExpectedDigest() {
    if (s_digest[0]) return s_digest;
    const char* env = std::getenv("VELMORA_PORTAL_SHA256");
    return env && *env ? env : kGcPortalDefaultDigest;
}

}  // namespace

// True from version 5.1 on: 5.0 fails, while 5.1 and 6.0 pass.
int GcPortalVersionOk(uint32_t major, uint32_t minor) { return major > 5 || (major == 5 && minor >= 1); }

const char* GcPortalLanguageCode(uint32_t language) {
    static const char* const kCodes[] = {"en", "ko", "fr", "de", "it", "es", "zh-Hant", "zh-Hans", "ja", "pl", "ru"};
    return language < 11 ? kCodes[language] : nullptr;
}

// The table starts at code 5, so code 7 reads entry 2. Code 6 has a null entry and gets the
// unknown name, like codes outside 5 to 16.
const char* GcPortalNotifyName(uint32_t code) {
    static const char* const kNames[] = {
        "PORTAL_NOTIFY_MIGRATE_ACCOUNT",       nullptr,
        "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE", "PORTAL_NOTIFY_AUTH_DISASSOCIATE_DEVICE",
        "PORTAL_NOTIFY_AUTH_PORTAL_ID",        "PORTAL_NOTIFY_REGISTER_PHONE",
        "PORTAL_NOTIFY_AUTHZ_REQUEST",         "PORTAL_NOTIFY_GRANT_AUTHZ",
        "PORTAL_NOTIFY_DENY_AUTHZ",            "PORTAL_NOTIFY_WHITELIST_IP",
        "PORTAL_NOTIFY_PRESENCE_WHISPER",      "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK",
    };
    if (code >= 5 && code <= 16 && kNames[code - 5]) return kNames[code - 5];
    return "PORTAL_NOTIFY_UNKNOWN_CODE";
}

void GcPortalSetDigest(const char* hex) {
    if (hex) StrCopyA(s_digest, hex, sizeof s_digest);
    else s_digest[0] = 0;
}

const char* GcPortalLibraryPath() { return s_path; }
int GcPortalIsLoaded() { return s_loaded; }

// Reads the library from the archive, checks its digest, writes it to the private folder, loads it
// from there, resolves the 12 functions and initialises it. Returns 1 when all of that worked; the
// failure paths return 0 with s_loaded untouched. A non-empty option names the portal server to
// use.
int GcPortalInit(const char16_t* option, uint32_t* stop) {
    *stop = 0;
    SysInfoRecord info;
    OsSysInfoGather(&info);
    if (!GcPortalVersionOk(info.osMajor, info.osMinor)) {
        LogMsg(LOG_LEVEL_ERROR, u"Portal not supported on this version of Windows (%u)", uint32_t(info.osMajor));
        return 0;
    }
    uint32_t error = 0;
    HFile f = FileOpenArchiveId(GC_PORTAL_FILE_ID, FILE_FLAG_READ, &error);
    if (!f) return 0;
    uint32_t size = 0;
    void* image = FileReadAll(f, &size);
    if (!image) {
        HandleClose(f);
        return 0;
    }
    char digest[65];
    HexDigest(static_cast<const uint8_t*>(image), size, digest);
    const char* expected = ExpectedDigest();
    // The digest is checked before anything is written or loaded, because loading a library can
    // already run its code. The length 65 includes the null, so an expected string with extra
    // characters does not match. From here on ok carries a failure down to the common release of
    // image and file.
    bool ok = StrCompareNIA(digest, expected, 65) == 0;
    if (!ok)
        LogMsg(LOG_LEVEL_ERROR, u"Portal library refused: its SHA-256 digest %S is not the expected %S", digest,
               expected);
    char dir[4000];
    if (ok && !PlatPortalPrivateDir(dir, sizeof dir)) {
        LogMsg(LOG_LEVEL_ERROR, u"Portal library not written: no private folder of the user's can be used");
        ok = false;
    }
    if (ok) {
        // Named by its digest: a library of other bytes never takes the
        // place of one this process has loaded (a loaded one stays mapped).
        std::snprintf(s_path, sizeof s_path, "%s/%s-%.16s.so", dir, kLibraryName, digest);
        // A file that already holds exactly these bytes is used as it is; otherwise it is written.
        if (!PlatPortalFileEquals(s_path, image, size) && !PlatPortalWriteFile(s_path, image, size)) {
            LogMsg(LOG_LEVEL_ERROR, u"Portal library not written to '%S' err=%u", s_path, uint32_t(errno));
            ok = false;
        }
    }
    // The image is released through its file handle, so this comes before the close.
    FileFreeData(f, image);
    HandleClose(f);
    if (!ok) return 0;
    s_library = PlatLibLoad(s_path);
    if (!s_library) {
        LogMsg(LOG_LEVEL_ERROR, u"Failed to load Portal .dll '%S' err=%S", s_path, PlatLibLastError());
        return 0;
    }
    void** slots = reinterpret_cast<void**>(&s_x);
    for (int i = 0; i < 12; ++i) {
        slots[i] = PlatLibSymbol(s_library, kExportNames[i]);
        // One missing function undoes the load. The table is zeroed so that no pointer into the
        // freed library remains.
        if (!slots[i]) {
            LogMsg(LOG_LEVEL_ERROR, u"Portal function %S not found in DLL", kExportNames[i]);
            PlatLibFree(s_library);
            s_library = nullptr;
            std::memset(&s_x, 0, sizeof s_x);
            return 0;
        }
    }
    const uint32_t number = ParamGetNumber(PARAM_PORTAL_NUM);
    if (option && option[0]) {
        LogMsg(LOG_LEVEL_NOTICE, u"Using Portal DLL %S with %u, %u, %s", s_path, 1u, 0u, option);
        SockAddr a{};
        // A number from the options replaces the default port. An address that cannot be parsed
        // does not stop the start: the library is initialised with an all-zero one.
        if (!ExeAddrParse(&a, option, number ? number : GC_PORTAL_PARAM_PORT)) {
            LogMsg(LOG_LEVEL_ERROR, u"Portal server address '%s' refused: not a numeric address", option);
            std::memset(&a, 0, sizeof a);
        }
        s_x.initializeWithParams(1, 0, a.addr, ExeAddrGetPort(&a), kInitKind);
    } else {
        s_x.initialize(number ? number : GC_PORTAL_PORT);
    }
    // Set last, because the other entry points take it as leave to call through s_x.
    s_loaded = 1;
    return 1;
}

void GcPortalStartCleanup() {
    if (s_loaded) s_x.startCleanup();
}

void GcPortalUnload() {
    if (!s_loaded) return;
    // The library's own shutdown must run while its code is still mapped, so it comes before
    // PlatLibFree.
    s_x.destroy();
    if (!PlatLibFree(s_library))
        LogMsg(LOG_LEVEL_ERROR, u"Failed to unload Portal .dll '%S' err=%S", s_path, PlatLibLastError());
    s_library = nullptr;
    std::memset(&s_x, 0, sizeof s_x);
    s_loaded = 0;
}

void GcPortalCancel() {
    if (s_loaded) s_x.cancelLogin();
}

// With an e-mail and a password this starts a full portal sign-in; without either it asks at once
// for a game token for the account kept in portalAccount. Results come later through
// GcPortalNotify, while the failures found here are posted directly.
void GcPortalLogin(const char16_t* email, const char16_t* password, const char16_t* character,
                   const char16_t* secondName) {
    GcCache* c = GcApiCache();
    GcCancelTransactions(0xDFFFFFFFu);
    if (!s_loaded) {
        Post14(GC_LOGIN_PORTAL_NOT_LOADED, nullptr);
        return;
    }
    if (!character || !character[0]) {
        // The flag records that the name stored below is only the current character and was not
        // asked for. GcReqStartLogin receives both once the token arrives.
        c->noCharacterRequested = 1;
        character = GcAccountCurrentCharacter();
    } else {
        c->noCharacterRequested = 0;
    }
    GcTextCopy(c->requestedCharacter, 20, character);
    if (!email || !password) {
        s_x.requestGameToken(kKind, c->portalAccount);
        return;
    }
    if (!GcPasswordWithinLimit(password)) {
        // The account could not have been made with it: refused, never cut.
        LogMsgA(LOG_LEVEL_ERROR, "GcApi: a password over %u characters is refused, not sent", GC_PASSWORD_MAX);
        Post14(GC_RESULT_PASSWORD_TOO_LONG, nullptr);
        return;
    }
    GcTextCopy(c->portalEmail, 64, email);
    GcAccountSetCurrentCharacter(c->requestedCharacter);
    GcTextCopy(c->secondName, 20, secondName);
    // Registered before the login call so that its answers have somewhere to go.
    s_x.registerNotify(GcPortalNotify, 0);
    s_x.login(email, password, GcPortalLanguageCode(GcAuthGetLanguage()));
}

int GcPortalGetAccountList(uintptr_t list[2]) {
    // Zeroed first: with no library loaded the caller gets a null list, a count of 0 and status 1.
    PortalAccountList l{};
    const int status = s_loaded ? s_x.getGameAccountList(&l) : 1;
    list[0] = reinterpret_cast<uintptr_t>(l.names);
    list[1] = l.count;
    return status;
}

void GcPortalSelectAccount(const char16_t* name) {
    // Stored even when no library is loaded; a later GcPortalLogin without a password uses this
    // name.
    GcTextCopy(GcApiCache()->portalAccount, 64, name);
    if (s_loaded) s_x.requestGameToken(kKind, GcApiCache()->portalAccount);
}

int GcPortalSecondaryAuth(const char16_t* code, uint32_t flag) {
    // Room for 16 units and the null.
    char16_t field[17];
    GcTextCopy(field, 17, code);
    const int result = s_loaded ? s_x.loginSecondaryAuth(field, flag) : 1;
    explicit_bzero(field, sizeof field);  // the answer is a secret
    return result;
}

// Drives the sign-in from one answer to the next: signed in leads to the account list, a single
// account to a token request, and the token to GcReqStartLogin. An error along the way ends the
// login through Post14. Apart from presence and unknown codes, the record is read without a null
// check, so those notifications must bring one.
void GcPortalNotify(uint32_t code, uintptr_t, const PortalNotifyRecord* r) {
    GcCache* c = GcApiCache();
    switch (code) {
    case PORTAL_NOTIFY_SIGNED_IN:
        if (r->error == 0) s_x.listGameAccounts(kKind);
        else Post14(r->error == 42 ? uint32_t(GC_LOGIN_PORTAL_42) : r->error, r);
        break;
    case PORTAL_NOTIFY_STEP:
        if (r->error == 0) GcAppPostU32(GC_APP_PORTAL_STEP, r->value[0]);
        else Post14(r->error, r);
        break;
    case PORTAL_NOTIFY_GAME_TOKEN:
        if (r->error == 0) {
            uint8_t token[16];
            std::memcpy(token, r->value, 16);
            LogMsg(LOG_LEVEL_NOTICE, u"Portal login success");
            GcReqStartLogin(s_x.getUserId(), token, c->noCharacterRequested, c->requestedCharacter);
            // The local copy of the token is wiped once the login request has been given it;
            // explicit_bzero is a call the compiler may not drop.
            explicit_bzero(token, sizeof token);
        } else {
            Post14(r->error == 42 ? uint32_t(GC_LOGIN_PORTAL_42) : r->error, r);
            LogMsg(LOG_LEVEL_NOTICE, u"Portal login failure");
        }
        break;
    case PORTAL_NOTIFY_ACCOUNTS: {
        // Only a single named account goes on by itself: 0 accounts end in one of two no-account
        // results, depending on error, and 2 end in the too-many result.
        const uint32_t count = r->value[1];
        if (count == 0) {
            LogMsg(LOG_LEVEL_ERROR, u"No Vy1 account associated with this portal account");
            Post14(r->error ? GC_LOGIN_NO_ACCOUNT_AND_ERROR : GC_LOGIN_NO_GAME_ACCOUNT, r, true);
        } else if (count == 1 && r->names && r->names[0]) {
            GcTextCopy(c->portalAccount, 64, r->names[0]);
            s_x.requestGameToken(kKind, c->portalAccount);
        } else {
            LogMsg(LOG_LEVEL_ERROR, u"Too many Vy1 accounts associated with this portal account (n=%u)", count);
            Post14(GC_LOGIN_TOO_MANY_ACCOUNTS, r);
        }
        break;
    }
    // Has its own case because the default branch would report a failed login.
    case PORTAL_NOTIFY_PRESENCE: break;
    default:
        LogMsg(LOG_LEVEL_ERROR, u"Unknown PortalNotify code = %S", GcPortalNotifyName(code));
        Post14(GC_LOGIN_PORTAL_UNKNOWN, r);
        break;
    }
    // Reached after every code, including the failed ones.
    GcPumpTransactions();
}
