// POSIX binding of host-name resolution: getaddrinfo, with an override table
// that tests fill so that names resolve without a name server.
#pragma once
#include <cstdint>

enum : uint32_t { PLAT_LOOKUP_MAX_ADDRS = 32 };

// Resolves name to IPv4 addresses (network byte order, at most max). Returns
// 0 with *count set, or a Windows socket error (11001 host not found ...).
uint32_t PlatResolveHost(const char* name, uint32_t* addrs, uint32_t max, uint32_t* count);

// An override answers for name (compared ignoring case) with count addresses
// (0 = the name does not resolve), after delayMs.
void PlatLookupSetOverride(const char* name, const uint32_t* addrs, uint32_t count, uint32_t delayMs);
void PlatLookupClearOverrides();
