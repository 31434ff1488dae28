// The agent world's game-channel messages, fed through a loopback message
// connection: what each does to both tables, the refusal of bad fields, and
// the client clock's pacing against an independent model of it.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Tests/Net/Msg/NetFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rec = std::vector<uint32_t>;

uint32_t B(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
const uint32_t kInf = B(AG_INF);
const uint32_t kNaN = B(std::nanf(""));

std::vector<AgEvent> g_events;
void Listener(const AgEvent& e) { g_events.push_back(e); }
void Create(AgentId, AgClientKey key, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = Listener;
    *record = key;
}

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back((char)*text);
    if (level == 2) g_log.push_back(s);
}

int Owner(void*, uint32_t) { return 1; }
void Capture(void* user, const void* data, uint32_t n) {
    auto* b = static_cast<Bytes*>(user);
    b->insert(b->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

// Message 33 with a standing agent at (x, y); fields by their offsets.
Rec Add(AgentId id, float x, float y, uint32_t kind = AG_CLIENT_CHARACTER) {
    Rec r(29, 0);
    r[0] = 33;
    r[1] = id;
    r[2] = 100 + id;  // client key
    r[3] = kind;
    r[4] = AGF_SOLID;
    r[5] = B(x), r[6] = B(y);
    r[8] = B(1), r[9] = B(0);  // facing
    r[11] = B(200);            // base speed
    r[12] = B(1);              // speed factor
    r[13] = B(20);             // radius
    r[15] = B(10);             // inner radius
    r[22] = r[23] = r[26] = r[27] = kInf;  // final and leg destination unset
    return r;
}

class AgMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = [] {
            AgMsgRegister(0);
            return true;
        }();
        (void)registered;
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, Create);
        float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        g_events.clear();
        g_log.clear();
        LogAddSink(Sink);
        Connect();
    }
    void TearDown() override {
        AgSetConnection(nullptr);
        if (conn_) MsgConnDestroy(conn_, 0, 0);
        LogRemoveSink(Sink);
        AgRemoveAllAgents(1);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
    }

    // A connection on the game channel whose server side is this test.
    void Connect() {
        NetFixture f;
        for (const NetFixture& d : LoadNetFixtures("dh"))
            if (Hex(d.fields[0]) != Bytes(20, 0)) f = d;
        ASSERT_FALSE(f.fields.empty());
        Bytes key = Hex(f.fields[0]), secret = Hex(f.fields[2]);
        uint32_t size;
        const void* params = MsgGetDhParams(&size);
        conn_ = MsgConnCreate(nullptr, 0, Owner, size, params, 20, key.data());
        ASSERT_NE(conn_, nullptr);
        MsgConnSetRawOutput(conn_, Capture, &wire_);
        Bytes seed(20, 0x3C), k(20);
        for (int i = 0; i < 20; ++i) k[i] = seed[i] ^ secret[i];
        MsgCipherInit(&toClient_, 20, k.data());
        fromClient_ = toClient_;
        Bytes hello(22);
        hello[0] = 1;
        hello[1] = 22;
        std::copy(seed.begin(), seed.end(), hello.begin() + 2);
        ASSERT_EQ(MsgConnFeed(conn_, hello.data(), uint32_t(hello.size()), nullptr), 1);
        ASSERT_EQ(MsgConnGetState(conn_), uint32_t(MSG_CONN_ESTABLISHED));
        wire_.clear();
        AgSetConnection(conn_);
    }

    // Encodes a server message with its own descriptor and feeds it in.
    void Send(const Rec& r) {
        const MsgRecvEntry* e = nullptr;
        for (uint32_t i = 0; i < AG_MSG_RECV_COUNT; ++i)
            if (AgMsgRecvTable()[i].desc[0] == r[0]) e = &AgMsgRecvTable()[i];
        ASSERT_NE(e, nullptr);
        MsgSendEntry se{e->desc, e->words};
        Bytes plain;
        MsgOut out{&plain, Capture};
        MsgEncodeRecord(&se, uint32_t(r.size() * 4), r.data(), &out);
        Bytes c(plain.size());
        MsgCipherApply(&toClient_, uint32_t(plain.size()), plain.data(), c.data());
        ASSERT_EQ(MsgConnFeed(conn_, c.data(), uint32_t(c.size()), nullptr), 1);
    }

    // The codes the client has sent since the last call.
    std::vector<uint32_t> Sent() {
        MsgConnFlush(conn_);
        Bytes plain(wire_.size());
        MsgCipherApply(&fromClient_, uint32_t(wire_.size()), wire_.data(), plain.data());
        wire_.clear();
        std::vector<uint32_t> codes;
        for (size_t i = 0; i + 1 < plain.size(); i += 2) codes.push_back(plain[i] | plain[i + 1] << 8);
        return codes;
    }

    static uint32_t ClientClock() { return AgWorldGet()->tables[AG_TABLE_CLIENT].timer.clock; }

    MsgConn*  conn_ = nullptr;
    Bytes     wire_;
    MsgCipher toClient_{}, fromClient_{};
};

TEST_F(AgMsgTest, AddMovesBothTablesOnTheirOwnClocks) {
    Send({32, 1000});
    Send({31, 400});  // server 1400, client 1000
    Rec add = Add(7, 100, 0);
    add[14] = 0x6E6F6E63;  // allegiance
    add[16] = 1900;        // move end, server clock
    add[18] = 1400;        // time base
    add[20] = B(200), add[21] = B(0);
    add[22] = B(200), add[23] = B(0), add[24] = 0;
    add[26] = B(200), add[27] = B(0), add[28] = 0;
    Send(add);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ADDED);
    EXPECT_EQ(g_events[0].recordA, 107u);  // the client key reached the create callback
    AgAgent* s = AgGet(AG_TABLE_SERVER, 7);
    AgAgent* c = AgGet(AG_TABLE_CLIENT, 7);
    EXPECT_EQ(s->moveEndTime, 1900u);
    EXPECT_EQ(c->moveEndTime, 1500u);  // shifted by client - server
    EXPECT_FALSE(c->flags & AGF_LEG);
    EXPECT_EQ(AgGetAgentAllegiance(7), 0x6E6F6E63u);

    // Server moves reach the client copy through the history. While the
    // move lies more than 250 ms ahead of the client clock the copy waits
    // where the move starts; within the window it steers towards where the
    // server agent is heading.
    Send({42, 7, B(-300), B(50), 0, 0});
    EXPECT_EQ(s->legDest.x, -300.0f);
    EXPECT_EQ(c->legDest.x, 200.0f);
    Send({31, 100});
    AgWorldAdvance(300);
    EXPECT_EQ(c->moveEndTime, 0u);
    EXPECT_EQ(c->start.x, 100.0f);
    AgWorldAdvance(16);
    EXPECT_EQ(c->finalDest.x, -300.0f);
    EXPECT_EQ(c->finalDest.y, 50.0f);

    // 35 forwards a value; for an unknown agent it does nothing.
    g_events.clear();
    Send({35, 7, 55});
    Send({35, 9, 56});
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_SERVER_VALUE);
    EXPECT_EQ(g_events[0].idB, 7u);
    EXPECT_EQ(g_events[0].value, 55u);

    // 34 removes both objects once the listener has seen the removal.
    Send({34, 7});
    EXPECT_EQ(g_events.back().kind, AG_NOTIFY_REMOVED);
    EXPECT_EQ(AgFind(AG_TABLE_SERVER, 7), nullptr);
    EXPECT_EQ(AgFind(AG_TABLE_CLIENT, 7), nullptr);
}

// An agent that arrives moving or turning goes on from where the server has
// it, on either table's clock: the client copy, whose clock is behind, does
// not jump back along its path, and a turn under way ends facing as the
// message says.
TEST_F(AgMsgTest, AnArrivingAgentGoesOnFromWhereTheServerHasIt) {
    Send({32, 1000});
    Send({31, 400});  // server 1400, client 1000
    Rec add = Add(7, 100, 0);
    add[16] = 1900;  // move end, server clock
    add[18] = 1400;  // time base: the position is the one at 1400
    add[20] = B(200), add[21] = B(0);
    add[22] = B(200), add[23] = B(0), add[24] = 0;
    add[26] = B(200), add[27] = B(0), add[28] = 0;
    Send(add);
    AgAgent* s = AgGet(AG_TABLE_SERVER, 7);
    AgAgent* c = AgGet(AG_TABLE_CLIENT, 7);
    const uint32_t server = AgWorldGet()->tables[AG_TABLE_SERVER].timer.clock;
    for (auto [agent, at, x] : {std::tuple{s, server, 100.0f}, std::tuple{c, ClientClock(), 100.0f},
                                std::tuple{s, server + 250, 150.0f}, std::tuple{c, ClientClock() + 250, 150.0f}}) {
        const PathPoint p = AgSamplePosition(agent, at);
        EXPECT_FLOAT_EQ(p.x, x) << "table " << agent->table << " at " << at;
        EXPECT_FLOAT_EQ(p.y, 0.0f);
    }

    // Facing +y, turning until 1500 on the server clock (1100 on the
    // client's): the turn ends facing +y on both tables.
    Rec turn = Add(8, 0, 0);
    turn[8] = B(0), turn[9] = B(1);
    turn[17] = 1500;
    turn[18] = 1400;
    Send(turn);
    AgAgent* st = AgGet(AG_TABLE_SERVER, 8);
    AgAgent* ct = AgGet(AG_TABLE_CLIENT, 8);
    EXPECT_EQ(ct->rotationEndTime, 1100u);
    Send({31, 200});
    AgWorldAdvance(200);
    ASSERT_GT(ClientClock(), 1100u);
    for (AgAgent* a : {st, ct}) {
        EXPECT_EQ(a->rotationEndTime, 0u) << "table " << a->table;
        EXPECT_NEAR(a->facingX, 0.0f, 1e-6f) << "table " << a->table;
        EXPECT_NEAR(a->facingY, 1.0f, 1e-6f) << "table " << a->table;
        EXPECT_NEAR(AgSampleHeading(a, AgTableClock(a)), AG_PI / 2, 1e-6f) << "table " << a->table;
    }
}

TEST_F(AgMsgTest, EndTimesTheClientClockHasPassedFallDueAtOnce) {
    Send({32, 1000});
    Send({31, 900});  // server 1900, client 1000
    Rec add = Add(3, 0, 0);
    add[16] = 1950;   // 50 ms ahead of the server: 950 behind the client... shifted to 1050
    add[17] = 1500;   // rotation end: already past on the client clock once shifted (600)
    add[18] = 1900;
    add[20] = B(100), add[22] = B(5), add[23] = B(0), add[26] = B(5), add[27] = B(0);
    Send(add);
    AgAgent* c = AgGet(AG_TABLE_CLIENT, 3);
    EXPECT_EQ(c->moveEndTime, 1050u);
    EXPECT_EQ(c->rotationEndTime, 1001u);
    AgWorldAdvance(1);
    EXPECT_EQ(c->rotationEndTime, 0u);
    // Near the top of the clock the shift can land on 0, which means unset.
    Send({32, 0xFFFFFF00u});
    Rec wrap = Add(4, 0, 0);
    wrap[17] = 0x100;   // 512 ms ahead of the server clock
    wrap[18] = 0xFFFFFF00u;
    Send({31, 0x80});   // server 0xFFFFFF80, client 0xFFFFFF00
    wrap[17] = 0x80;    // shifted: 0x80 - 0x80 = 0, taken as 1
    Send(wrap);
    EXPECT_EQ(AgGet(AG_TABLE_CLIENT, 4)->rotationEndTime, 1u);
}

TEST_F(AgMsgTest, BadFieldsAreLoggedWithTheCodeAndDropped) {
    Send(Add(1, 0, 0));
    Rec moving = Add(2, 1000, 0);
    Send(moving);
    Send({42, 2, B(2000), B(0), 0, 0});
    g_events.clear();
    Rec unpositioned = Add(5, 0, 0);
    unpositioned[5] = unpositioned[6] = kInf;
    Rec outside = Add(5, 9000, 0);
    Rec nanRadius = Add(5, 0, 0);
    nanRadius[13] = kNaN;
    Rec type16 = Add(5, 0, 0);
    type16[10] = 16;
    Rec factor0 = Add(5, 0, 0);
    factor0[12] = B(0);
    Rec slow = Add(5, 0, 0);
    slow[11] = B(-1);
    Rec strayLeg = Add(5, 0, 0);
    strayLeg[16] = 500;
    strayLeg[26] = B(1e9f), strayLeg[27] = B(0);
    struct Case {
        const char* what;
        Rec         rec;
        const char* reason;
    } cases[] = {
        {"negative tick", {31, 0xFFFFFFFFu}, "negative tick"},
        {"second add of an id", Add(1, 5, 5), "already in use"},
        {"unpositioned add", unpositioned, "no position"},
        {"add outside the bounds", outside, "outside the world bounds"},
        {"NaN radius", nanRadius, "radius"},
        {"movement type 16 in an add", type16, "movement type above 15"},
        {"speed factor 0 in an add", factor0, "speed factor"},
        {"negative base speed in an add", slow, "base speed"},
        {"leg destination outside", strayLeg, "destination outside"},
        {"remove of an unknown agent", {34, 9}, "unknown agent"},
        {"position check of an unknown agent", {36, 9, 0}, "unknown agent"},
        {"key of an unknown agent", {37, 9, 1}, "unknown agent"},
        {"face with NaN", {38, 1, kNaN, B(1), 1}, "direction not finite"},
        {"face with type 16", {38, 1, B(1), B(0), 16}, "movement type above 15"},
        {"passable while moving", {39, 2, AGF_SOLID | AGF_PASSABLE}, "passable flag changed while moving"},
        {"negative base speed", {40, 1, B(-5)}, "base speed"},
        {"infinite base speed", {40, 1, kInf}, "base speed"},
        {"stop of an unknown agent", {41, 9}, "unknown agent"},
        {"move outside the bounds", {42, 1, B(0), B(7000), 0, 0}, "point outside"},
        {"move to NaN", {43, 1, kNaN, B(0), 0, 0, 2}, "point outside"},
        {"speed factor 0.001", {44, 1, B(0.001f), 1}, "speed factor"},
        {"speed factor 1.5", {44, 1, B(1.5f), 1}, "speed factor"},
        {"movement type 16", {44, 1, B(0.5f), 16}, "movement type above 15"},
        {"place outside the bounds", {45, 1, B(-8000), B(0), 0}, "point outside"},
        {"rotation of an unknown agent", {46, 9}, "unknown agent"},
        {"rotation to NaN", {47, 1, kNaN, B(1)}, "target heading"},
        {"rotation at an infinite rate", {47, 1, B(1), kInf}, "turn rate"},
        {"allegiance of an unknown agent", {48, 9, 1}, "unknown agent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        uint32_t server = AgGetServerTime();
        PathPoint p1 = AgGetAgentPosition(1);
        Send(c.rec);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find("Agent message " + std::to_string(c.rec[0])), std::string::npos) << g_log[0];
        EXPECT_NE(g_log[0].find(c.reason), std::string::npos) << g_log[0];
        EXPECT_EQ(AgGetServerTime(), server);
        EXPECT_EQ(AgGetAgentPosition(1).x, p1.x);
        EXPECT_EQ(AgGet(AG_TABLE_SERVER, 2)->legDest.x, 2000.0f);
        EXPECT_EQ(AgFind(AG_TABLE_SERVER, 5), nullptr);
        EXPECT_TRUE(g_events.empty());
    }
}

TEST_F(AgMsgTest, ServerStatesTheOperationsCouldNotTakeAreSurvived) {
    Send(Add(1, 0, 0));
    Send(Add(2, 500, 0));
    // Our own stop raised an event nobody delivered yet; setting the clocks
    // delivers it first.
    AgStopAgent(1, 3);
    Send({32, 4000});
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().kind, AG_NOTIFY_MOVE_ENDED);
    EXPECT_EQ(AgGetServerTime(), 4000u);
    // A speed factor and type with no move after them: the agent's next
    // event step goes on and logs it.
    Send({44, 2, B(0.5f), 2});
    g_log.clear();
    Send({31, 100});
    EXPECT_FALSE(AgGet(AG_TABLE_SERVER, 2)->flags & AGF_TYPE_PENDING);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("without a move"), std::string::npos);
    // A rotation while moving without turn-while-moving is ignored.
    Send({42, 1, B(-1000), B(0), 0, 0});
    Send({47, 1, B(1.0f), B(1.0f)});
    EXPECT_EQ(AgGet(AG_TABLE_SERVER, 1)->rotationEndTime, 0u);
    // The position check: logged on a mismatch, silent once the path data
    // are known not to match.
    AgAgent* s = AgGet(AG_TABLE_SERVER, 2);
    uint32_t sum = B(s->start.x) ^ B(s->start.y) ^ s->start.plane ^ B(s->velX) ^ B(s->velY);
    g_log.clear();
    Send({36, 2, sum});
    Send({36, 2, sum ^ 1});
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "Agent 2 position out of sync with server");
    AgSetPathDataMismatch();
    Send({36, 2, sum ^ 1});
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(AgMsgTest, SettingTheClocksCarriesMotionUnderWayOver) {
    Send({32, 1000});
    Send(Add(1, 0, 0));
    Send(Add(2, 1000, 0));
    Send({47, 1, B(1.0f), B(1.0f)});           // turns for 1000 ms
    Send({42, 2, B(1100), B(0), 0, 0});         // 100 units at 200 u/s: 500 ms
    Send({31, 100});
    // What is left of each motion on each table's own clock stays.
    auto left = [] {
        return std::vector<uint32_t>{AgGet(AG_TABLE_SERVER, 1)->rotationEndTime - AgGetServerTime(),
                                     AgGet(AG_TABLE_CLIENT, 1)->rotationEndTime - ClientClock(),
                                     AgGet(AG_TABLE_SERVER, 2)->moveEndTime - AgGetServerTime()};
    };
    EXPECT_EQ(left(), (std::vector<uint32_t>{900, 1000, 400}));
    for (uint32_t t : {50000u, 2000u}) {        // forward, then back
        SCOPED_TRACE(t);
        Send({32, t});
        EXPECT_EQ(left(), (std::vector<uint32_t>{900, 1000, 400}));
    }
    Send({31, 1000});
    AgWorldAdvance(1000);
    EXPECT_EQ(AgGet(AG_TABLE_SERVER, 1)->rotationEndTime, 0u);
    EXPECT_EQ(AgGet(AG_TABLE_SERVER, 2)->start.x, 1100.0f);
    EXPECT_EQ(AgGet(AG_TABLE_CLIENT, 1)->rotationEndTime, 0u);
}

TEST_F(AgMsgTest, ClockPacingMatchesTheModelAndStallMessagesGoOutWhereItSendsThem) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Agent/clock-model.txt");
    ASSERT_TRUE(in);
    std::string script;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        ++line;
        std::istringstream ls(text);
        std::string name, op;
        uint32_t arg, server, client;
        int32_t offset;
        ls >> name >> op >> arg >> server >> client >> offset;
        std::vector<uint32_t> sent;
        for (uint32_t c; ls >> c;) sent.push_back(c);
        if (name != script) {
            // Each script starts from a fresh world.
            TearDown();
            SetUp();
            script = name;
        }
        if (op == "tick") Send({31, arg});
        else if (op == "set") Send({32, arg});
        else AgWorldAdvance((int32_t)arg);
        SCOPED_TRACE(text);
        ASSERT_EQ(AgGetServerTime(), server);
        ASSERT_EQ(ClientClock(), client);
        ASSERT_EQ(AgWorldGet()->clockOffset, offset);
        ASSERT_EQ(Sent(), sent);
    }
    EXPECT_GT(line, 1000);
}

TEST_F(AgMsgTest, AClientClockFarAheadFiresEveryPendingClientEvent) {
    Send({32, 0});
    Send(Add(1, 0, 0));
    Send({47, 1, B(3.0f), B(0.001f)});  // 3000 s to turn
    AgAgent* c = AgGet(AG_TABLE_CLIENT, 1);
    ASSERT_NE(c->rotationEndTime, 0u);
    Send({31, 1000});
    g_events.clear();
    Send({31, 0x7FFFFFFF});  // the difference wraps: the client is "ahead"
    EXPECT_EQ(c->rotationEndTime, 0u);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().kind, AG_NOTIFY_ROTATION_DONE);
    EXPECT_EQ(AgWorldGet()->clockOffset, 0);
}

}  // namespace
