// The portal sign-in library binding: the library travels in the data
// archive, is written into a private folder of the user's, checked against
// the digest setting, loaded, and the portal operations of the login layer
// are forwarded to its twelve exports. Its notifications become
// application messages or the login transaction.
#pragma once
#include <cstdint>

struct PortalNotifyRecord;

enum : uint32_t {
    GC_PORTAL_FILE_ID   = 376457,
    GC_PORTAL_PORT      = 6112,
    GC_PORTAL_PARAM_PORT = 6600,
};

int  GcPortalInit(const char16_t* option, uint32_t* stop);
void GcPortalStartCleanup();
void GcPortalUnload();
void GcPortalCancel();
int  GcPortalIsLoaded();

void GcPortalLogin(const char16_t* email, const char16_t* password, const char16_t* character,
                   const char16_t* secondName);
// list[0] the address of the array of name pointers, list[1] the count.
int  GcPortalGetAccountList(uintptr_t list[2]);
void GcPortalSelectAccount(const char16_t* name);
int  GcPortalSecondaryAuth(const char16_t* code, uint32_t flag);
void GcPortalNotify(uint32_t code, uintptr_t user, const PortalNotifyRecord* record);

// The library's expected SHA-256 digest (64 hex digits); null restores the
// build's own. Also read from the environment variable VELMORA_PORTAL_SHA256.
void GcPortalSetDigest(const char* hex);
// The emulated system version gate: 1 when the portal may run.
int  GcPortalVersionOk(uint32_t major, uint32_t minor);
// The language code passed to the portal for a server language.
const char* GcPortalLanguageCode(uint32_t language);
const char* GcPortalNotifyName(uint32_t code);
// The file the library is written to (empty until GcPortalInit ran).
const char* GcPortalLibraryPath();
