// Feeds one server message (an unpacked record, code first) to the guild
// client's handler, as the game channel would after decoding it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Client/State/GuCli.h"
#include "Net/Msg/MsgDesc.h"
#include "Tests/Client/State/CharCliRecord.h"

inline void GuCliFeed(const charclitest::R& r) {
    uint32_t            n = 0;
    const MsgRecvEntry* e = GuCliMsgRecvTable(&n);
    uint32_t            code;
    std::memcpy(&code, r.b.data(), 4);
    for (uint32_t i = 0; i < n; ++i)
        if (e[i].desc[0] == code) {
            e[i].handler(r.b.data(), nullptr);
            return;
        }
    ADD_FAILURE() << "no guild client handler for " << code;
}
