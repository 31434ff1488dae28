// Unpacked character-client records built field by field for the tests,
// and the wire writer they are encoded through.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"

namespace charclitest {

inline void Append(void* user, const void* data, uint32_t n) {
    auto* b = static_cast<std::vector<uint8_t>*>(user);
    b->insert(b->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

// An unpacked record under construction.
struct R {
    std::vector<uint8_t> b;
    explicit R(uint32_t code) { U(code); }
    R& U(uint32_t v) {
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        return *this;
    }
    R& F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U(v);
    }
    R& S(const std::u16string& s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            char16_t c = i < s.size() ? s[i] : 0;
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
    template <class Words>
    R& W(const Words& w, uint32_t n) {
        return S(std::u16string(w.begin(), w.end()), n);
    }
    R& L(const std::vector<uint32_t>& v, uint32_t n) {
        U((uint32_t)v.size());
        for (uint32_t i = 0; i < n; ++i) U(i < v.size() ? v[i] : 0);
        return *this;
    }
};

// Encodes an unpacked record (any type holding its bytes in b) by the
// channel's receive layout for its code and runs it through the decoder, as
// if it had arrived on the connection.
template <class Record>
void DecodeRecord(MsgChannel* channel, MsgDecoder* d, const Record& r) {
    uint32_t code;
    std::memcpy(&code, r.b.data(), 4);
    const MsgRecvEntry* e = MsgChannelRecvEntry(channel, code);
    ASSERT_NE(e, nullptr) << code;
    MsgSendEntry se{e->desc, e->words};
    std::vector<uint8_t> wire;
    MsgOut out{&wire, Append};
    MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
    d->reader.cursor = wire.data();
    d->reader.end = wire.data() + wire.size();
    uint32_t why = 0;
    ASSERT_EQ(MsgDecoderRun(d, nullptr, &why), 1) << MsgDecodeReason(why);
}

}  // namespace charclitest
