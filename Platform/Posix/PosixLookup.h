// POSIX binding of host-name resolution: getaddrinfo on a detached thread per
// resolution, so that a look-up in flight neither blocks the look-up thread
// nor delays a cancel or the process exit, with an override table that tests
// fill so that names resolve without a name server.
#pragma once
#include <cstdint>

enum : uint32_t { PLAT_LOOKUP_MAX_ADDRS = 32 };

// One resolution of a name to IPv4 addresses. Used by one thread at a time.
struct PlatLookup;

PlatLookup* PlatLookupStart(const char* name);
// True when finished; then *error is 0 with *count addresses (network byte
// order, at most max) or a Windows socket error (11001 host not found ...).
bool PlatLookupPoll(PlatLookup* lookup, uint32_t* error, uint32_t* addrs, uint32_t max, uint32_t* count);
// Waits until one of the lookups may have finished, at most maxMs.
void PlatLookupWait(PlatLookup* const* lookups, uint32_t n, uint32_t maxMs);
// Ends the caller's interest: a resolution still running is left to finish
// by itself and is freed afterwards.
void PlatLookupFree(PlatLookup* lookup);

// An override answers for name (compared ignoring case) with count addresses
// (0 = the name does not resolve), after delayMs.
void PlatLookupSetOverride(const char* name, const uint32_t* addrs, uint32_t count, uint32_t delayMs);
void PlatLookupClearOverrides();
// Waits until at least n look-ups of an override's name have started (since
// the override was set), at most timeoutMs; false on the time-out. Lets a
// test know that a look-up is in flight.
bool PlatLookupWaitStarted(const char* name, uint32_t n, uint32_t timeoutMs);
