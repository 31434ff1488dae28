// The mission client's road into a map: login-layer requests through its
// hook table, the answers of the login layer, the game server's instance
// head and player agent on a loopback game connection, and the
// notifications the screens get.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/State/LoopbackConn.h"

namespace {

using charclitest::R;
using charclitest::Wire;

constexpr uint32_t kChan = 93;

struct Note {
    uint32_t             msg;
    std::vector<uint8_t> data;
    std::u16string       mapFile;  // of a map-load record
};

struct Calls {
    std::vector<std::vector<uint32_t>> transfers;  // map, second, third, region, further
    std::vector<std::u16string>        characters;
    std::vector<std::vector<uint8_t>>  keys;
    std::vector<std::vector<uint8_t>>  connects;  // the address
    int                                cancels = 0, steps = 0, listens = 0;
    MsgConn*                           conn = nullptr;
    std::vector<Note>                  notes;
    uint32_t                           loadResult = 0;
} g;

void Transfer(uint32_t map, uint32_t second, uint32_t third, int32_t region, const char16_t* character,
              const uint8_t id[16], const uint8_t key[16], uint32_t further) {
    g.transfers.push_back({map, second, third, uint32_t(region), further});
    g.characters.emplace_back(character);
    g.keys.emplace_back(key, key + 16);
    (void)id;
}
void Connect(uint32_t, uint32_t, const uint8_t addr[24], uint32_t, uint32_t, uint32_t) {
    g.connects.emplace_back(addr, addr + 24);
}
void Cancel() { ++g.cancels; }
int  Step() { return ++g.steps, 1; }
MsgConn* Conn() { return g.conn; }
void Listen(void (*)(uint32_t, const void*, uint32_t)) { ++g.listens; }
const MsCliLoginHooks kHooks = {Transfer, Connect, Cancel, Step, Conn, Listen};

void Take(uint32_t msg, const void* data, uint32_t size) {
    Note n{msg, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), {}};
    if (msg == MSCLI_UI_MAP_LOAD) {
        const auto* load = static_cast<const MsCliMapLoad*>(data);
        n.mapFile = load->mapFileName;
        *load->result = g.loadResult;
    }
    g.notes.push_back(n);
}

std::vector<uint8_t> EnterMapAnswer(uint32_t result, uint8_t addrByte) {
    std::vector<uint8_t> a(84, 0);
    std::memcpy(a.data(), &result, 4);
    const uint32_t mapWord = 33;
    std::memcpy(a.data() + 4, &mapWord, 4);
    for (int i = 0; i < 24; ++i) a[56 + i] = uint8_t(addrByte + i);
    return a;
}

uint32_t Word(const Note& n, size_t at) {
    uint32_t v;
    std::memcpy(&v, n.data.data() + at, 4);
    return v;
}

MsgChannel* Channel() {
    static MsgChannel* c = [] {
        MsCliMsgRegister(kChan);
        uint32_t largest;
        return MsgChannelAcquire(kChan, 0, &largest);
    }();
    return c;
}

class MsCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = Calls{};
        MsCliReset();
        MsCliSetLoginHooks(&kHooks);
        MsCliSetNotify(Take);
        MsCliSetCharacterName(u"Aria Fenwick");
        const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        MsCliSetCharacterId(id);
    }
    void TearDown() override {
        MsCliSetNotify(nullptr);
        MsCliSetLoginHooks(nullptr);
        MsCliReset();
    }
    // Travel to map 33 up to the connected game link.
    void Connected() {
        MsCliTravelToMap(14, 33, 2, 1, 3);
        const std::vector<uint8_t> a = EnterMapAnswer(0, 0x40);
        MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
        const uint32_t ok = 0;
        MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
        g.notes.clear();
    }
    static R Head(uint32_t map, uint32_t file, uint32_t flags) {
        return std::move(R(460).U(map).U(file).U(4).U(2).U(3).U(flags).F(1.5f).F(-2.0f).F(0.25f));
    }
};

TEST_F(MsCliTest, TravelReachesTheMapThroughTheLoginLayerAndTheGameServer) {
    MsCliTravelToMap(14, 33, 2, 1, 3);
    ASSERT_EQ(g.transfers.size(), 1u);
    EXPECT_EQ(g.transfers[0], (std::vector<uint32_t>{33, 1, 3, 2, 14}));
    EXPECT_EQ(g.characters[0], u"Aria Fenwick");
    EXPECT_EQ(g.keys[0], std::vector<uint8_t>(16, 0));
    EXPECT_EQ(g.listens, 1);
    EXPECT_EQ(MsCliIsEntering(), 1);
    EXPECT_EQ(MsCliIsGameConnected(), 0);

    const std::vector<uint8_t> a = EnterMapAnswer(0, 0x40);
    MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
    ASSERT_EQ(g.connects.size(), 1u);
    EXPECT_EQ(g.connects[0], std::vector<uint8_t>(a.begin() + 56, a.end() - 4));
    EXPECT_TRUE(g.notes.empty());

    const uint32_t ok = 0;
    MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_TRAVEL_RESULT);
    EXPECT_EQ(Word(g.notes[0], 0), 0u);
    EXPECT_EQ(std::vector<uint8_t>(g.notes[0].data.begin() + 4, g.notes[0].data.begin() + 28), g.connects[0]);
    EXPECT_EQ(MsCliIsEntering(), 0);
    EXPECT_EQ(MsCliIsGameConnected(), 1);

    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    g.notes.clear();
    g.loadResult = 0;
    lb.Send(Head(33, 65281 + 5, 0));
    ASSERT_EQ(g.notes.size(), 2u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_LOAD_SCREEN);
    EXPECT_EQ(Word(g.notes[0], 0), 33u);
    EXPECT_EQ(g.notes[1].msg, MSCLI_UI_MAP_LOAD);
    // File id 65286: unit 0 = 65285 mod 65280 + 256, unit 1 = 1 + 256.
    EXPECT_EQ(g.notes[1].mapFile, (std::u16string{char16_t(261), char16_t(257)}));
    MsCliMapLoad load;
    std::memcpy(&load, g.notes[1].data.data(), sizeof load);
    EXPECT_EQ(load.mapId, 33u);
    EXPECT_EQ(load.camera[0], 1.5f);
    EXPECT_EQ(load.camera[1], -2.0f);
    EXPECT_EQ(load.cameraThird, 0.25f);
    EXPECT_EQ(MsCliGetMapId(), 33u);
    EXPECT_EQ(MsCliGetDistrict(), 4u);
    EXPECT_EQ(MsCliGetDistrictRegion(), 3);
    EXPECT_EQ(lb.Sent(), Wire(462).W32(33).W32(0).b);

    g.notes.clear();
    lb.Send(std::move(R(461).U(77).U(5)));
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_FIRST_AGENT_DATA);
    EXPECT_EQ(Word(g.notes[0], 0), 77u);
    EXPECT_EQ(MsCliGetPlayerAgent(), 77u);
    EXPECT_EQ(MsCliGetPlayerNumber(), 5u);

    // The link goes: the screens hear of it once, and the map is gone.
    g.notes.clear();
    const uint32_t lost = 7;
    MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &lost, 4);
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_GAME_ENDED);
    EXPECT_EQ(Word(g.notes[0], 0), 7u);
    EXPECT_EQ(MsCliGetMapId(), MSCLI_NO_MAP);
    EXPECT_EQ(MsCliIsGameConnected(), 0);
    g.conn = nullptr;
}

TEST_F(MsCliTest, FailedOrMalformedAnswersEndTheTravelWithAResult) {
    const struct {
        const char*          what;
        uint32_t             code;
        std::vector<uint8_t> answer;
        bool                 connectFirst;
        uint32_t             result;
    } kCases[] = {
        {"map entry refused", MSCLI_APP_ENTER_MAP, EnterMapAnswer(106, 0), false, 106},
        {"map entry answer cut short", MSCLI_APP_ENTER_MAP, std::vector<uint8_t>(10, 0), false, 5},
        {"game server unreachable", MSCLI_APP_GAME_CONNECT, {5, 0, 0, 0}, true, 5},
        {"game connect answer empty", MSCLI_APP_GAME_CONNECT, {}, true, 5},
    };
    for (const auto& c : kCases) {
        g.notes.clear();
        MsCliTravelToMap(1, 12, -3, 0, -1);
        if (c.connectFirst) {
            const std::vector<uint8_t> a = EnterMapAnswer(0, 1);
            MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
        }
        MsCliOnLoginResult(c.code, c.answer.data(), (uint32_t)c.answer.size());
        ASSERT_EQ(g.notes.size(), 1u) << c.what;
        EXPECT_EQ(g.notes[0].msg, MSCLI_UI_TRAVEL_RESULT) << c.what;
        EXPECT_EQ(Word(g.notes[0], 0), c.result) << c.what;
        EXPECT_EQ(MsCliIsEntering(), 0) << c.what;
        EXPECT_EQ(MsCliIsGameConnected(), 0) << c.what;
    }
}

TEST_F(MsCliTest, AnswersNobodyWaitsForAreIgnored) {
    // Before any request, and after the request was cancelled.
    const std::vector<uint8_t> a = EnterMapAnswer(0, 1);
    MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
    MsCliTravelToMap(1, 12, -3, 0, -1);
    MsCliCancelPendingRequests();
    MsCliCancelPendingRequests();
    EXPECT_EQ(g.cancels, 1);
    MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
    const uint32_t ok = 0;
    MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
    EXPECT_TRUE(g.connects.empty());
    EXPECT_TRUE(g.notes.empty());
    // A lost link that never came up tells nobody.
    const uint32_t lost = 7;
    MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &lost, 4);
    EXPECT_TRUE(g.notes.empty());
}

// A travel that leaves a connected instance: the end of the link it left
// comes while it waits for its map entry or for its new link, and the
// travel still reaches its game server.
TEST_F(MsCliTest, TheEndOfTheLinkATravelLeftDoesNotEndTheTravel) {
    const uint32_t lost = 7, ok = 0;
    for (const bool whileConnecting : {false, true}) {
        SCOPED_TRACE(whileConnecting ? "lost while connecting" : "lost while waiting for the map entry");
        MsCliReset();
        MsCliSetCharacterName(u"Aria Fenwick");
        Connected();
        g.connects.clear();
        MsCliEndInstance();
        MsCliTravelToMap(1, 12, -3, 0, -1);
        const std::vector<uint8_t> a = EnterMapAnswer(0, 0x50);
        if (whileConnecting) MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
        MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &lost, 4);
        EXPECT_TRUE(g.notes.empty());
        EXPECT_EQ(MsCliIsEntering(), 1);
        if (!whileConnecting) MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
        ASSERT_EQ(g.connects.size(), 1u);
        MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
        ASSERT_EQ(g.notes.size(), 1u);
        EXPECT_EQ(g.notes[0].msg, MSCLI_UI_TRAVEL_RESULT);
        EXPECT_EQ(Word(g.notes[0], 0), 0u);
        EXPECT_EQ(MsCliIsGameConnected(), 1);
    }
}

TEST_F(MsCliTest, InstanceHeadWithoutLoadScreenOrWithABadMapIsHandledAsTheFlagsSay) {
    Connected();
    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    g.loadResult = 3;
    lb.Send(Head(12, 9, MSCLI_CONNECT_NO_LOAD_SCREEN));
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_MAP_LOAD);
    // The load's result goes back to the server.
    EXPECT_EQ(lb.Sent(), Wire(462).W32(12).W32(3).b);
    EXPECT_EQ(MsCliGetConnectFlags(), MSCLI_CONNECT_NO_LOAD_SCREEN);
    g.conn = nullptr;

    // A head naming no map is refused: the connection stops and the link
    // is told to end.
    MsCliReset();
    Connected();
    uint32_t n;
    const MsgRecvEntry* recv = MsCliMsgRecvTable(&n);
    const R bad = Head(877, 9, 0);
    EXPECT_EQ(recv[0].handler(bad.b.data(), nullptr), 0);
    EXPECT_TRUE(g.notes.empty());
    EXPECT_EQ(g.steps, 1);
    EXPECT_EQ(MsCliGetMapId(), MSCLI_NO_MAP);
    // A player agent before any map load is ignored.
    const R agent = std::move(R(461).U(5).U(1));
    EXPECT_EQ(recv[1].handler(agent.b.data(), nullptr), 1);
    EXPECT_TRUE(g.notes.empty());
    EXPECT_EQ(MsCliGetPlayerAgent(), 0u);
}

// A head opens an explorable instance when its map's record has the
// explorable type, a town or outpost otherwise; the next head decides anew.
TEST_F(MsCliTest, TheInstanceTypeFollowsTheMapTypeOfEachHead) {
    const struct {
        uint32_t map, type;
    } heads[] = {{12, 0}, {MISSION_MAP_LOOPBACK_EXPLORABLE, 1}, {12, 0}};
    for (const auto& h : heads) {
        SCOPED_TRACE(h.map);
        MsCliReset();
        Connected();
        uint32_t n;
        const MsgRecvEntry* recv = MsCliMsgRecvTable(&n);
        const R head = Head(h.map, 9, MSCLI_CONNECT_NO_LOAD_SCREEN);
        EXPECT_EQ(recv[0].handler(head.b.data(), nullptr), 1);
        EXPECT_EQ(MsCliGetInstanceType(), h.type);
    }
}

TEST_F(MsCliTest, InstanceHeadBeforeTheConnectAnswerIsTaken) {
    // The link is up before the login layer's connect answer is delivered:
    // the server's first message may come first.
    MsCliTravelToMap(1, 33, -3, 0, -1);
    const std::vector<uint8_t> a = EnterMapAnswer(0, 0x40);
    MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    lb.Send(Head(33, 9, 0));
    ASSERT_EQ(g.notes.size(), 2u);
    EXPECT_EQ(g.notes[1].msg, MSCLI_UI_MAP_LOAD);
    EXPECT_EQ(lb.Sent(), Wire(462).W32(33).W32(0).b);
    const uint32_t ok = 0;
    MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
    ASSERT_EQ(g.notes.size(), 3u);
    EXPECT_EQ(g.notes[2].msg, MSCLI_UI_TRAVEL_RESULT);
    EXPECT_EQ(Word(g.notes[2], 0), 0u);
    // A second answer is not a second result.
    MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
    EXPECT_EQ(g.notes.size(), 3u);
    lb.Send(std::move(R(461).U(8).U(2)));
    EXPECT_EQ(MsCliGetPlayerAgent(), 8u);
    EXPECT_EQ(MsCliIsGameConnected(), 1);
    g.conn = nullptr;
}

// Ending the instance closes the game link; the world has ended when the
// link has gone, and the screens hear of it then, once. Ended before the
// link was up, nothing is told.
TEST_F(MsCliTest, EndingTheInstanceTellsTheScreensWhenTheLinkHasGone) {
    const uint32_t ended = 1;
    struct Case {
        const char* what;
        bool        inMap;  // the instance head and player agent came
    } const kCases[] = {{"connected", false}, {"in the map", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MsCliReset();
        Connected();
        charclitest::Loopback lb(kChan, Channel());
        g.conn = lb.conn;
        if (c.inMap) {
            lb.Send(Head(33, 9, 0));
            lb.Send(std::move(R(461).U(77).U(5)));
        }
        g.notes.clear();
        g.steps = 0;
        MsCliEndInstance();
        EXPECT_EQ(g.steps, 1);
        EXPECT_EQ(MsCliIsGameConnected(), 0);
        EXPECT_EQ(MsCliIsEntering(), 0);
        EXPECT_EQ(MsCliGetMapId(), MSCLI_NO_MAP);
        EXPECT_EQ(MsCliGetPlayerAgent(), 0u);
        EXPECT_TRUE(g.notes.empty());
        MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &ended, 4);
        ASSERT_EQ(g.notes.size(), 1u);
        EXPECT_EQ(g.notes[0].msg, MSCLI_UI_GAME_ENDED);
        EXPECT_EQ(Word(g.notes[0], 0), ended);
        MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &ended, 4);
        EXPECT_EQ(g.notes.size(), 1u);
        g.conn = nullptr;
    }
    // Ended while the travel still waits for its map entry: no link to end.
    MsCliReset();
    MsCliTravelToMap(1, 12, -3, 0, -1);
    g.notes.clear();
    g.steps = 0;
    MsCliEndInstance();
    EXPECT_EQ(g.steps, 0);
    MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &ended, 4);
    EXPECT_TRUE(g.notes.empty());
}

// A travel from a world up (as a created character leaves the creation
// instance) ends that world's link; the world's screens go only when the
// next map's load screen comes, and their stop request must not end the
// link the travel made. Once the new world is up, a stop ends its link.
TEST_F(MsCliTest, TheStopRequestOfTheWorldATravelLeftLeavesTheNewLink) {
    enum Stage { kMapEntry, kConnecting, kHead, kLoading };
    const struct {
        const char* what;
        Stage       at;  // where the old world's stop request comes
    } kCases[] = {{"waiting for the map entry", kMapEntry},
                  {"connecting", kConnecting},
                  {"waiting for the instance head", kHead},
                  {"loading the map", kLoading}};
    const uint32_t ok = 0, ended = 1;
    // Connected to map 33 on `lb`, its head taken (and its agent, for a world up).
    const auto mapLink = [this](charclitest::Loopback& lb, bool agent) {
        MsCliReset();
        g = Calls{};
        Connected();
        g.conn = lb.conn;
        lb.Send(Head(33, 9, 0));
        if (agent) lb.Send(std::move(R(461).U(77).U(5)));
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        charclitest::Loopback lb(kChan, Channel());
        mapLink(lb, true);
        g.steps = 0;
        MsCliEndInstance();
        MsCliTravelToMap(1, 12, -3, 0, -1);
        ASSERT_EQ(g.steps, 1);
        const auto stopHere = [&](Stage s) {
            if (c.at == s) MsCliStopEnterRequest();
        };
        stopHere(kMapEntry);
        // The old link goes while the travel waits.
        MsCliOnLoginResult(MSCLI_APP_GAME_LOST, &ended, 4);
        const std::vector<uint8_t> a = EnterMapAnswer(0, 0x50);
        MsCliOnLoginResult(MSCLI_APP_ENTER_MAP, a.data(), (uint32_t)a.size());
        stopHere(kConnecting);
        MsCliOnLoginResult(MSCLI_APP_GAME_CONNECT, &ok, 4);
        stopHere(kHead);
        lb.Send(Head(12, 9, 0));
        stopHere(kLoading);
        EXPECT_EQ(g.steps, 1) << "the new link was ended";
        EXPECT_EQ(g.cancels, 0);
        EXPECT_EQ(MsCliIsGameConnected(), 1);
        lb.Send(std::move(R(461).U(78).U(6)));
        EXPECT_EQ(MsCliGetPlayerAgent(), 78u);
        EXPECT_EQ(MsCliGetMapId(), 12u);
        // In the new world a stop request ends its link again.
        MsCliStopEnterRequest();
        EXPECT_EQ(g.steps, 2);
        g.conn = nullptr;
    }
    // A travel that left no world (from the pre-game screens): a stop while
    // the map loads ends the link, as before.
    charclitest::Loopback lb(kChan, Channel());
    mapLink(lb, false);
    MsCliStopEnterRequest();
    EXPECT_EQ(g.steps, 1);
    g.conn = nullptr;
}

TEST_F(MsCliTest, CreateCharacterSendsMessage145WithTheNameCut) {
    EXPECT_EQ(MsCliSendCreateCharacter(u"Nobody", 1, 2), 0);
    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    ASSERT_EQ(MsCliSendCreateCharacter(u"Quillon Ashgrove Brightwater", 0x12345678, 9), 1);
    EXPECT_EQ(lb.Sent(), Wire(145).Str(u"Quillon Ashgrove Bri").W32(0x12345678).W32(9).b);
    g.conn = nullptr;
}

TEST_F(MsCliTest, WithoutALoginLayerTravelFailsAtOnce) {
    MsCliSetLoginHooks(nullptr);
    MsCliTravelToMap(1, 12, -3, 0, -1);
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(Word(g.notes[0], 0), 1u);
    EXPECT_EQ(MsCliIsEntering(), 0);
}

TEST_F(MsCliTest, RetryRepeatsTheLastRequestAndEnterStopsOnce) {
    MsCliTravelToMap(2, 40, 1, 3, 0);
    MsCliRetryTravel();
    ASSERT_EQ(g.transfers.size(), 2u);
    EXPECT_EQ(g.transfers[0], g.transfers[1]);
    MsCliEnterGame(1);
    EXPECT_EQ(MsCliIsEntering(), 1);
    MsCliStopEnterRequest();
    MsCliStopEnterRequest();
    EXPECT_EQ(g.cancels, 1);
    EXPECT_EQ(g.steps, 2);
    EXPECT_EQ(MsCliIsEntering(), 0);
}

}  // namespace

namespace {

// The server's answers to message 145 reach the screens: the created record
// as the creation screen reads it (128 bytes, the summary data in place),
// and the refusal's code.
TEST_F(MsCliTest, CreationAnswersReachTheScreensAsRecords) {
    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    R created(463);
    for (uint8_t i = 0; i < 16; ++i) created.b.push_back(uint8_t(0xC0 + i));
    created.S(u"Quillon Ash", 20).U(148).U(3);
    for (uint8_t i = 0; i < 64; ++i) created.b.push_back(i < 3 ? uint8_t(7 + i) : 0);
    lb.Send(created);
    lb.Send(std::move(R(464).U(104)));
    ASSERT_EQ(g.notes.size(), 2u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_CREATED);
    ASSERT_EQ(g.notes[0].data.size(), 128u);
    EXPECT_EQ(g.notes[0].data, std::vector<uint8_t>(created.b.begin() + 4, created.b.end()));
    EXPECT_EQ(Word(g.notes[0], 56), 148u);
    EXPECT_EQ(Word(g.notes[0], 60), 3u);
    EXPECT_EQ(g.notes[1].msg, MSCLI_UI_CREATE_FAILED);
    EXPECT_EQ(Word(g.notes[1], 0), 104u);
    g.conn = nullptr;
}

}  // namespace

// The server asks for character creation once the player's agent stands in
// the creation instance: the screens hear it with that agent. An ask before
// the agent, or for another agent, opens nothing.
TEST_F(MsCliTest, CreationAskReachesTheScreensOnlyForThePlayersAgent) {
    Connected();
    charclitest::Loopback lb(kChan, Channel());
    g.conn = lb.conn;
    const auto asks = [] {
        uint32_t n = 0;
        for (const Note& note : g.notes) n += note.msg == MSCLI_UI_CREATE_ASKED;
        return n;
    };
    lb.Send(std::move(R(465).U(77)));
    EXPECT_EQ(asks(), 0u) << "before the instance head";
    lb.Send(Head(33, 65281 + 5, MSCLI_CONNECT_NO_LOAD_SCREEN));
    lb.Send(std::move(R(465).U(77)));
    EXPECT_EQ(asks(), 0u) << "before the player agent";
    lb.Send(std::move(R(461).U(77).U(5)));
    lb.Send(std::move(R(465).U(78)));
    EXPECT_EQ(asks(), 0u) << "for another agent";
    g.notes.clear();
    lb.Send(std::move(R(465).U(77)));
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].msg, MSCLI_UI_CREATE_ASKED);
    EXPECT_EQ(Word(g.notes[0], 0), 77u);
    g.conn = nullptr;
}
