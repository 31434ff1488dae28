// Feeds one server message (an unpacked record, code first) to the guild
// client's handler, as the game channel would after decoding it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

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

// A guild record {id, name, status level, standing, scores, territory, flags}.
inline charclitest::R GuCliGuildRecord(uint32_t id, const std::u16string& name, uint32_t level = 0,
                                       uint32_t standing = 0, uint32_t score1 = 0, uint32_t score2 = 0,
                                       uint32_t territory = GUCLI_TERRITORY_NONE, uint32_t flags = 0) {
    charclitest::R r(GUCLI_MSG_GUILD);
    r.U(id).S(name, GUCLI_GUILD_NAME_UNITS).U(level).U(standing).U(score1).U(score2).U(territory).U(flags);
    return r;
}

// A guild member record {key, names, detail, note, minutes, join date, rank, online}.
inline charclitest::R GuCliMemberRecord(uint32_t key, const std::u16string& name, uint32_t rank, uint32_t online,
                                        uint32_t minutes = 0, const std::u16string& shown = u"",
                                        const std::u16string& note = u"") {
    charclitest::R r(GUCLI_MSG_MEMBER);
    r.U(key)
        .S(name, GUCLI_NAME_UNITS)
        .S(shown, GUCLI_NAME_UNITS)
        .S(u"Detail", GUCLI_NAME_UNITS)
        .S(note, GUCLI_NOTE_UNITS)
        .U(minutes)
        .U(29000000)
        .U(rank)
        .U(online);
    return r;
}
