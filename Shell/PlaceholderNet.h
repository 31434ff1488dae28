// Operations of the network sessions and content delivery the client main
// calls. Their own subsystem replaces these declarations and
// Shell/PlaceholderNet.cpp.
#pragma once
#include <cstdint>

template <class T> struct Array;

void     GcSetAuthServer(const char16_t* address);
uint32_t GcInit(uint32_t fileServerPort);
void     GcShutdown();
uint32_t FcGetServerPort();
void     DnSetEnabled(uint32_t enabled);
uint32_t DnStartup();
uint32_t DnStartUpdate(uint32_t notInstalledCopy, uint32_t image, uint32_t updateOrRepair,
                       uint32_t reserved, uint32_t fqdn);
uint32_t DnRunInstallPrompt(const char16_t* installPath, uint32_t uninstall, const char16_t* arguments);
void     DnReleaseSplash();
void     DnShutdown();
// Sends an account preference blob (at most 2048 bytes) to the login server
// unless it equals the copy last stored.
void     GcUploadPrefs(uint32_t size, const uint8_t* bytes);
// The account's territory (0-6) from the login account data.
int32_t  GcGetTerritory();
// The account's stored preference blob: the copy last received or sent.
void     GcGetStoredPrefs(Array<uint8_t>* out);
