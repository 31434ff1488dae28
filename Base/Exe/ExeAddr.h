// IPv4 socket addresses as text, and host-name look-ups that report on the
// "ExeLookup" thread.
#pragma once
#include <cstddef>
#include <cstdint>

// The program's 24-byte form of an IPv4 address.
struct SockAddr {
    uint16_t family;   // 2
    uint16_t port;     // network byte order
    uint32_t addr;     // network byte order
    uint8_t  zero[16];
};
static_assert(sizeof(SockAddr) == 24, "socket address layout");
static_assert(offsetof(SockAddr, port) == 2 && offsetof(SockAddr, addr) == 4, "socket address layout");

enum : uint16_t { SOCK_ADDR_FAMILY_INET = 2 };

int      ExeAddrParse(SockAddr* out, const char16_t* text, uint32_t defaultPort);
// form 0: dotted address; form 1: address and port.
void     ExeAddrFormat(const SockAddr* addr, char16_t* out, uint32_t size, uint32_t form);
int      ExeAddrCompare(const SockAddr* a, const SockAddr* b);
int      ExeAddrEqualIp(const SockAddr* a, const SockAddr* b);
uint32_t ExeAddrGetPort(const SockAddr* addr);
void     ExeAddrSetPort(SockAddr* addr, uint32_t port);

// Called once per look-up on the "ExeLookup" thread. On failure or
// cancellation count is 0 and addrs null; addrs is valid only during the call.
typedef void (*ExeAddrLookupProc)(uintptr_t userData, const char16_t* host,
                                  uint32_t count, const SockAddr* addrs);

// text: a host name with an optional ":port". The key (odd, never 0) names
// the look-up for ExeAddrCancel.
void ExeAddrLookupAsync(uint32_t* outKey, ExeAddrLookupProc callback, const char16_t* text,
                        uint32_t defaultPort, uintptr_t userData);
// key 0 cancels every pending look-up of that callback.
void ExeAddrCancel(ExeAddrLookupProc callback, uint32_t key);
void ExeAddrShutdown(uint32_t timeoutMs);
