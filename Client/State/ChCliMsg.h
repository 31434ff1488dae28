// What the character client's message handlers share: the field kinds of
// their descriptors, a reader of the unpacked record, the broadcast of UI
// notifications and the handler entry that logs and drops a refused message.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgDesc.h"

namespace chcli {

constexpr uint32_t I32 = MsgField(MSG_FIELD_SMALL, 4);
constexpr uint32_t I16 = MsgField(MSG_FIELD_SMALL, 2);
constexpr uint32_t I8 = MsgField(MSG_FIELD_SMALL, 1);
constexpr uint32_t T(uint32_t n) { return MsgField(MSG_FIELD_STRING, n, 1); }
constexpr uint32_t kNote = 0x10000000;

// Reads the unpacked record field by field.
struct Rd {
    const uint8_t* p;
    uint32_t U() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    int32_t  I() { return (int32_t)U(); }
    uint32_t U16() { return U() & 0xFFFF; }
    int32_t  I16() { return (int16_t)(U() & 0xFFFF); }
    int32_t  S8() { return (int8_t)(U() & 0xFF); }
    float    F() {
        uint32_t v = U();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::u16string S(uint32_t n) {
        std::u16string s;
        for (uint32_t i = 0; i < n; ++i) {
            char16_t c;
            std::memcpy(&c, p + 2 * i, 2);
            if (!c) break;
            s.push_back(c);
        }
        p += 2 * n;
        return s;
    }
    // A counted list of at most n words.
    std::vector<uint32_t> L(uint32_t n) {
        uint32_t count = U();
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < count && i < n; ++i) {
            uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            v.push_back(w);
        }
        p += 4 * n;
        return v;
    }
};

using Why = const char*;

inline void Broadcast(uint32_t n, uintptr_t wparam) { FrameBroadcast(kNote + n, wparam, 0); }
template <class P>
void Broadcast(uint32_t n, const P& payload) {
    FrameBroadcast(kNote + n, reinterpret_cast<uintptr_t>(&payload), 0);
}

template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd r{static_cast<const uint8_t*>(record)};
    uint32_t code = r.U();
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Character message %u dropped: %s", code, why);
    return 1;
}

inline float Bits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
inline uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

}  // namespace chcli

#define CHCLI_LIST(n) MsgField(MSG_FIELD_COUNT, n, 2), MsgField(MSG_FIELD_VAR, 0)
#define CHCLI_ENTRY(code, fn) {k##code, (uint32_t)(sizeof(k##code) / 4), chcli::Handle<fn>}
