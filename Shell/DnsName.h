// Host names of the login and file servers: prefix, server number, an
// optional variant and the service's network domain.
#pragma once
#include <cstdint>

enum : uint32_t {
    DNS_FLAG_FQDN = 1,  // end with a dot (the fully-qualified form)
};

void DnsBuildHostName(uint32_t entry, const char16_t* prefix, uint32_t number, uint32_t variant, uint32_t size,
                      char16_t* out, uint32_t flags);
