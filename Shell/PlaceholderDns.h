// Server host names, until the web-link and host-name module is built; its
// own code replaces this declaration and Shell/PlaceholderDns.cpp.
#pragma once
#include <cstdint>

// "<prefix><number><.variant>.<domain>.<top level>", with a trailing dot
// when flag bit 0 (fully qualified) is set; cut to size units.
void DnsBuildHostName(uint32_t entry, const char16_t* prefix, uint32_t number, uint32_t variant, uint32_t size,
                      char16_t* out, uint32_t flags);
