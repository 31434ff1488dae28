// Loopback addresses of a test run's own for the loopback servers: the
// process id, a salt of the test and the address's last byte keep runs and
// tests that share the machine apart on port 6112.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Tools/Servers/TestServer/TestServer.h"

namespace loopback {

// Starts `server` on port 6112 of the first free address of the run's own;
// 0 when none of the 64 tried was free.
inline uint32_t StartOnOwnAddress(ts::TestServer& server, uint32_t salt, uint32_t lastByte) {
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t h = 0x7F000000u | ((uint32_t(getpid()) * 64 + i + salt) % 0xFFFE + 2) << 8 | lastByte;
        if (server.Start(6112, h)) return h;
    }
    return 0;
}

// "a.b.c.d", and with ":6112" for the client's -authsrv.
inline std::string HostText(uint32_t host) {
    return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
           std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
}
inline std::string Address(uint32_t host) { return HostText(host) + ":6112"; }

}  // namespace loopback
