// The character client's test set-up: the client state on its own test
// channel, a frame that records every broadcast, the error log and the
// words the client sends; and the catalogue sender bound to a loopback
// game connection. Each source that includes it gets its own copy (internal
// linkage) of everything but the channel's registration.
#pragma once
#include "Tests/Engine/Agent/AgOpenPlane.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliMap.h"
#include "Client/State/CharCliObserver.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliValue.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Shell/ClientStateBind.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/Text.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Client/State/CharCliViewRecorder.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Net/Msg/NetFixtures.h"

namespace charclitest {
// The fixture's channel gets the client's catalogues once per process: a
// channel's entries are registered once, and every source that includes
// this fixture shares it (an inline function's state is one for all).
inline void RegisterFixtureChannel(uint32_t channel) {
    static const bool once = [channel] {
        AgMsgRegister(channel);
        CharCliMsgRegister(channel);
        return true;
    }();
    (void)once;
}
}  // namespace charclitest

namespace {

using charclitest::Append;
using charclitest::R;

constexpr uint32_t kChan = 0x31;
constexpr float    kInf = __builtin_inff();

struct Note {
    uint32_t             code;  // without 0x10000000
    uintptr_t            wparam;
    std::vector<uint32_t> words;  // the payload's first words, where the test reads them
};
std::vector<Note> g_notes;
// Reads a payload while it is valid (during the broadcast).
std::function<void(uint32_t code, uintptr_t payload)> g_deep;
struct DeepGuard {
    explicit DeepGuard(std::function<void(uint32_t, uintptr_t)> f) { g_deep = std::move(f); }
    ~DeepGuard() { g_deep = nullptr; }
};
inline std::vector<uint32_t> WordsAt(const uint32_t* p, uint32_t n) { return p ? std::vector<uint32_t>(p, p + n) : std::vector<uint32_t>{}; }
// Payload words copied for the codes whose payload is a record.
uint32_t PayloadWords(uint32_t n) {
    switch (n) {
    case 0x2d: case 0x2e: case 0x2f: case 0x47: case 0x49: case 0x4b: case 0x4c: case 0x4d: case 0x63: return 2;
    case 0x4e: case 0x56: case 0x5a: return 3;
    case 0x51: return 3;
    case 0x60: return 2;
    case 0x5b: case 0x5c: return 4;
    case 0x5d: return 5;
    case 0x159: return 1;
    case 0x38: case 0x3b: return 2;
    case 0x9d: return 3;
    case 0x148: case 0x149: case 0x14b: case 0x14d: case 0x14e: return 7;
    case 0x9e: return 4;
    case 0xbf: return 2;
    case 0x145: return 3;
    }
    return 0;
}
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    Note n{r->msg - 0x10000000, w, {}};
    if (g_deep) g_deep(n.code, w);
    for (uint32_t i = 0; i < PayloadWords(n.code); ++i) {
        uint32_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(w) + 4 * i, 4);
        n.words.push_back(v);
    }
    g_notes.push_back(n);
    return 0;
}

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back((char)*text);
    if (level == 2) g_log.push_back(s);
}

std::vector<std::vector<uint32_t>> g_sent;
void Capture(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }

inline uint32_t B(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

class CharCliStores : public ::testing::Test {
protected:
    void SetUp() override {
        charclitest::RegisterFixtureChannel(kChan);
        CharCliBindTextSystem();
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        CharCliGet();
        agtest::InstallOpenPlaneMap();
        float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        root_ = FrameRootCreate();
        FrameId f = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        for (uint32_t n = 0; n < 0x160; ++n) FrameRegisterBroadcast(f, 0x10000000 + n);
        channel_ = MsgChannelAcquire(kChan, 0, &largest_);
        buffer_.assign(largest_, 0);
        MsgDecoderInit(&d_, channel_, buffer_.data(), largest_);
        g_notes.clear();
        g_log.clear();
        g_sent.clear();
        AvPlaceholderRecord(true);
        views_.emplace(&AvPlaceholderCalls());
        ConstPlaceholderReset();
        MsCliTestSetInstanceType(0);
        CharCliSetSender(Capture);
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        views_.reset();
        AvPlaceholderRecord(false);
        CharCliSetSender(nullptr);
        MsgChannelRelease(channel_);
        AgRemoveAllAgents(1);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        TimeUseRealClock();
        MapInstall(nullptr);
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    void Send(const R& r) { charclitest::DecodeRecord(channel_, &d_, r); }
    void AddAgent(AgentId id, uint32_t characterId, float x = 0, float y = 0, uint32_t allegiance = 0) {
        R r(33);
        r.U(id).U(characterId).U(AG_CLIENT_CHARACTER).U(AGF_SOLID).F(x).F(y).U(0).F(1).F(0).U(0).F(100).F(1)
            .F(20).U(allegiance).F(10).U(0).U(0).U(0).U(0).F(0).F(0);
        r.F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0);
        Send(r);
    }
    // The player's character (player 7) as agent `id`, facing +x.
    CharCliAgentState* AddControlled(AgentId id = 5, float x = 0, float y = 0) {
        CharCliContext* c = CharCliGet();
        c->playerNumber = 7;
        AddAgent(id, CHARCLI_PLAYER_ID_BASE + 7, x, y);
        c->allegiance = AgGetAgentAllegiance(id);
        AgDeliverEvents();
        return c->controlled;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code);
        return c;
    }
    const Note* Last(uint32_t code) const {
        for (size_t i = g_notes.size(); i-- > 0;)
            if (g_notes[i].code == code) return &g_notes[i];
        return nullptr;
    }

    PropBlock*           block_ = nullptr;
    FrameId              root_ = 0;
    MsgChannel*          channel_ = nullptr;
    uint32_t             largest_ = 0;
    // The client's view calls, as lines of the placeholders' call list.
    std::optional<charclitest::ViewRecorder> views_;
    std::vector<uint8_t> buffer_;
    MsgDecoder           d_{};
};

// The catalogue sender bound to a loopback connection on the test channel,
// as the start-up binds it to the game connection.
struct CharLoopback : charclitest::Loopback {
    explicit CharLoopback(MsgChannel* c) : Loopback(kChan, c) {
        CharCliSetConnection(conn);
        CharCliSetSender(CharCliCatalogueSend);
    }
    ~CharLoopback() {
        CharCliSetSender(nullptr);
        CharCliSetConnection(nullptr);
    }
};

}  // namespace
