// The party client on a loopback game connection of its own channel, for
// the tests that read what it sends and feed it the server's messages: made
// in a test's set-up, gone (and the connection with it) in its tear-down.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/State/LoopbackConn.h"

class PartyLink {
public:
    explicit PartyLink(uint32_t chan) {
        static std::set<uint32_t> registered;
        if (registered.insert(chan).second) PyCliMsgRegister(chan);
        uint32_t largest = 0;
        channel_ = MsgChannelAcquire(chan, 0, &largest);
        lb_ = std::make_unique<charclitest::Loopback>(chan, channel_);
        PyCliSetConnection(lb_->conn);
    }
    ~PartyLink() {
        PyCliSetConnection(nullptr);
        lb_.reset();
        MsgChannelRelease(channel_);
    }
    PartyLink(const PartyLink&) = delete;
    PartyLink& operator=(const PartyLink&) = delete;

    // What the party client sent since the last call.
    std::vector<uint8_t> Sent() { return lb_->Sent(); }
    // A server message to the party client.
    void Send(const charclitest::R& r) { lb_->Send(r); }

private:
    MsgChannel*                            channel_ = nullptr;
    std::unique_ptr<charclitest::Loopback> lb_;
};
