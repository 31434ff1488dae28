// The record size a sender passes for a message: its fields, a group's
// fields once per repetition. Shared by the catalogue tests and the login
// decoder's fuzz target, which encode decoded records again.
#pragma once
#include "Net/Msg/MsgChannel.h"

#include <cstdint>

inline uint32_t GcMsgSenderSize(const MsgSendEntry& e) {
    uint32_t size = 4, group = 0, reps = 0, reserved = 0;
    for (uint32_t i = 1; i < e.words; ++i) {
        const uint32_t w = e.desc[i];
        uint32_t bytes = 4;
        switch (MsgFieldType(w)) {
        case MSG_FIELD_FIXED: case MSG_FIELD_FIXEDB: bytes = MsgFieldSize(w); break;
        case MSG_FIELD_STRING: bytes = 2 * MsgFieldSize(w); break;
        case MSG_FIELD_COUNT: reserved = MsgFieldSize(w) << MsgFieldShift(w); break;
        case MSG_FIELD_VAR: bytes = reserved; break;
        case MSG_FIELD_GROUP: reps = MsgFieldSize(w); size += 4; continue;
        }
        if (reps) group += bytes;
        else size += bytes;
    }
    return size + group * reps;
}
