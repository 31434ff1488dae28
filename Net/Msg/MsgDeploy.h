// Values of this deployment that client and servers must agree on. The
// test server (Tools/Servers/TestServer) takes them from here, so both sides change
// together.
#pragma once
#include <cstdint>

enum : uint32_t { MSG_DH_PARAMS_SIZE = 136, MSG_DH_PARAMS_VERSION = 1 };

// Layout of the key-agreement parameter block; numbers least significant
// byte first.
struct MsgDhParams {
    uint32_t version;
    uint32_t generator;
    uint8_t  prime[64];
    uint8_t  serverPublic[64];
};
static_assert(sizeof(MsgDhParams) == MSG_DH_PARAMS_SIZE, "parameter block layout");

// The built-in block: the default of the key-agreement setting.
void MsgDeployDefaultDhParams(uint8_t out[MSG_DH_PARAMS_SIZE]);

// The constants of the cipher key's premixing round.
extern const uint32_t kMsgPremixConstants[5];

// Host names: "<prefix><number>.<domain>.<top level>".
extern const char16_t kNetDomain[];
extern const char16_t kNetTopLevel[];
extern const char16_t kNetLoginHostPrefix[];
