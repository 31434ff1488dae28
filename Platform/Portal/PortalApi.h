// The twelve exports of the portal sign-in library, with our own names for
// its types. The library answers through the notification callback, on the
// thread that called it.
#pragma once
#include <cstdint>

extern "C" {

// Notification record. Pointer-sized data (the game-account names of
// notification 4) travel in `names`, since a 32-bit word cannot hold them.
struct PortalNotifyRecord {
    uint16_t error;       // 0 = success
    uint16_t detail[3];
    uint32_t value[4];    // bytes 8, 12, 16, 20
    const char16_t* const* names;
};

// The game-account list: names and their count (the first two words are the
// library's own).
struct PortalAccountList {
    uint32_t reserved[2];
    const char16_t* const* names;
    uint32_t count;
};

static_assert(sizeof(PortalNotifyRecord) == 32 && sizeof(PortalAccountList) == 24);

typedef void (*PortalNotifyProc)(uint32_t code, uintptr_t user, const PortalNotifyRecord* record);

enum : uint32_t {
    PORTAL_NOTIFY_SIGNED_IN  = 0,
    PORTAL_NOTIFY_STEP       = 1,
    PORTAL_NOTIFY_GAME_TOKEN = 2,
    PORTAL_NOTIFY_ACCOUNTS   = 4,
    PORTAL_NOTIFY_PRESENCE   = 6,
};

typedef int (*PortalInitializeProc)(uint32_t port);
typedef int (*PortalInitializeWithParamsProc)(uint32_t a, uint32_t b, uint32_t address, uint32_t port,
                                              const char* kind);
typedef void (*PortalStartCleanupProc)();
typedef void (*PortalDestroyProc)();
typedef void (*PortalRegisterNotifyProc)(PortalNotifyProc proc, uintptr_t user);
typedef int (*PortalLoginProc)(const char16_t* email, const char16_t* password, const char* language);
typedef int (*PortalLoginSecondaryAuthProc)(const char16_t* code, uint32_t flag);
typedef const uint8_t* (*PortalGetUserIdProc)();
typedef int (*PortalListGameAccountsProc)(const char16_t* kind);
typedef int (*PortalRequestGameTokenProc)(const char16_t* kind, const char16_t* account);
typedef void (*PortalCancelLoginProc)();
typedef int (*PortalGetGameAccountListProc)(PortalAccountList* list);

}  // extern "C"

// The stand-in's account table and token secret are settings read from the
// environment: the file named by VELMORA_PORTAL_ACCOUNTS holds one account a
// line, "<e-mail> <password digest hex> <game accounts|-> <characters|-> [error]";
// VELMORA_PORTAL_SECRET overrides the shared test secret. A game token is
// the first 16 bytes of SHA-1(secret, portal user id, game-account name in
// UTF-16); the portal user id the first 16 bytes of SHA-1("portal-user:",
// the lower-cased e-mail in UTF-16). The loopback login server derives the
// same values.
constexpr const char* kPortalAccountsEnv = "VELMORA_PORTAL_ACCOUNTS";
constexpr const char* kPortalSecretEnv = "VELMORA_PORTAL_SECRET";
constexpr const char* kPortalDefaultSecret = "velmora-loopback-portal-secret";
