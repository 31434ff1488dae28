// Operations of the install layer the client main calls. The install
// layer's own code replaces these declarations and Shell/PlaceholderInstall.cpp.
#pragma once
#include <cstdint>

void     InInit(const char* const strings[15], const uint8_t* guid);
void     InGetInstallPath(uint32_t n, char16_t* out);
void     InGetUserDir(char16_t* out, uint32_t n);
uint32_t InVerifyGameAccess();
uint32_t InCheckElevation();
void     InUninstall();
int32_t  InGetTerritory();
void     InSetTerritory(int32_t territory);
void     InRelaunchElevated();
void     OsRunMediaCenterShell();
