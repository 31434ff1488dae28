// The login server's private value, the other half of the public value in
// the deployment's parameter block (Net/Msg/MsgDeploy.cpp). It belongs to
// the test server only; the client never holds it.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Net/Msg/MsgDeploy.h"
#include "Base/Crypt/BigNum.h"

#include <cstring>

namespace ts {

namespace {

// y with g^y mod p = the server public value of the default block, least
// significant byte first.
const uint8_t kServerPrivate[64] = {
    0x4C, 0x65, 0x39, 0x8E, 0x54, 0x44, 0x4D, 0x62, 0x1B, 0x8D, 0xDA, 0x79, 0xAA, 0x26, 0xCD, 0x6E,
    0xF7, 0x9D, 0x03, 0x85, 0xC0, 0x9C, 0x0A, 0x12, 0xC3, 0x53, 0x66, 0x1F, 0x8C, 0xB5, 0x67, 0x49,
    0x2B, 0x60, 0x0C, 0x02, 0x96, 0x88, 0x4E, 0x8B, 0x3F, 0x3A, 0x3C, 0x05, 0xA5, 0x0E, 0xE9, 0x94,
    0xB7, 0x72, 0xDE, 0xAB, 0xED, 0xAD, 0x40, 0x8B, 0x3E, 0xF0, 0xD3, 0x49, 0xFD, 0xE6, 0x6D, 0x47,
};

}  // namespace

bool ServerSecret(const uint8_t* clientPublic, uint32_t length, uint8_t secret[20]) {
    if (length == 0 || length > 64) return false;
    uint8_t block[MSG_DH_PARAMS_SIZE];
    MsgDeployDefaultDhParams(block);
    MsgDhParams params;
    std::memcpy(&params, block, sizeof params);
    BigNumScratch<20> p, a, y, s;
    BigNumSetBytes(&p, 64, params.prime);
    BigNumSetBytes(&a, length, clientPublic);
    BigNumSetBytes(&y, 64, kServerPrivate);
    // 0, 1, p - 1 and p or more would make the secret one of at most two
    // values.
    if (!BigNumIsKeyAgreementValue(&a, &p)) return false;
    BigNumModExp(&s, &a, &y, &p);
    uint32_t size = 0;
    const uint8_t* bytes = BigNumGetBytes(&s, &size);
    std::memset(secret, 0, 20);
    std::memcpy(secret, bytes, size < 20 ? size : 20);
    return true;
}

}  // namespace ts
