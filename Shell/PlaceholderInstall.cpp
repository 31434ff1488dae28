// Placeholder of the install layer, until it is built; its own code replaces
// this file. No installation is recorded, so the client runs where it is;
// the user's files go to the documents folder joined with the product name.
#include "Shell/PlaceholderInstall.h"

#include "Base/Os/OsPath.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

void InInit(const char* const*, const uint8_t*) {}

void InGetInstallPath(uint32_t n, char16_t* out) {
    if (n) out[0] = 0;
}

void InGetUserDir(char16_t* out, uint32_t n) {
    char16_t documents[OS_PATH_MAX];
    GetPersonalDir(documents, OS_PATH_MAX);
    if (!documents[0]) {
        if (n) out[0] = 0;
        return;
    }
    PathJoin(out, n, documents, GetProductName());
}

uint32_t InVerifyGameAccess() { return 1; }
uint32_t InCheckElevation() { return 1; }
void InUninstall() {}
int32_t InGetTerritory() { return -1; }
void InSetTerritory(int32_t) {}
void InRelaunchElevated() {}
void OsRunMediaCenterShell() {}
