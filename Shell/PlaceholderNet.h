// Operations of the network sessions and content delivery the client main
// calls. Their own subsystem replaces these declarations and
// Shell/PlaceholderNet.cpp.
#pragma once
#include <cstdint>

uint32_t FcGetServerPort();
void     DnSetEnabled(uint32_t enabled);
uint32_t DnStartup();
uint32_t DnStartUpdate(uint32_t notInstalledCopy, uint32_t image, uint32_t updateOrRepair,
                       uint32_t reserved, uint32_t fqdn);
uint32_t DnRunInstallPrompt(const char16_t* installPath, uint32_t uninstall, const char16_t* arguments);
void     DnReleaseSplash();
void     DnShutdown();
