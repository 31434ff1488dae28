// The login layer's connections against the loopback test server: key
// agreement, messages both ways on a test channel, every injected fault met
// with a logged reason while the client runs on, and reconnection. The whole
// session runs in one child process with its own main event context.
#include "Client/Net/GcConn.h"
#include "Client/Net/GcSrv.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/rtl/Log.h"
#include "Shell/Evt.h"
#include "Tools/Servers/TestServer/TestServer.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kChannel = 0x21;
const uint32_t kPing[] = {1, MsgField(MSG_FIELD_U32, 0)};
const uint32_t kList[] = {2, MsgField(MSG_FIELD_COUNT, 4), MsgField(MSG_FIELD_VAR, 0)};

// One scenario: the server's script for one login connection and what the
// client must see.
struct Scenario {
    const char* name;
    const char* script;
    const char* reason;  // expected in the client's log when the link is lost, or ""
};

// Client message: ping with the scenario number; the server answers 42 and
// the client 43.
const Scenario kScenarios[] = {
    {"exchange", "handshake 0102030405060708090a0b0c0d0e0f1011121314\n"
                 "expect 0100 00000000\nsend 0100 2a000000\nexpect 0100 2b000000\nclose\n", ""},
    {"control message 1 one byte at a time", "handshake-trickle\nexpect 0100 01000000\n"
                 "send 0100 2a000000\nexpect 0100 2b000000\nclose\n", ""},
    {"close mid-message", "handshake\nexpect 0100 02000000\nsend 0100 2a\nclose\n", ""},
    {"control message 1 of 21 bytes", "read-public\nsend-raw 0115 00000000000000000000000000000000000000\n"
                 "expect-close\n", "control message of type 1 with length 21 refused"},
    {"server refusal", "read-public\nsend-raw 0206 07000000\nexpect-close\n",
                 "the server refused the connection (status 7)"},
    {"unknown code", "handshake\nexpect 0100 05000000\nsend 5500\nexpect-close\n", "unknown message code"},
    {"count above its maximum", "handshake\nexpect 0100 06000000\nsend 0200 0500 0102030405\nexpect-close\n",
                 "count above its maximum"},
    {"unknown control type", "read-public\nsend-raw 0902\nexpect-close\n", "control message of type 9"},
    {"second connection, peer that never reads", "handshake\nstall\n", ""},
    {"everything one byte at a time", "handshake-trickle\nexpect 0100 09000000\ntrickle 0100 2a000000\n"
                 "expect 0100 2b000000\nclose\n", ""},
    {"reconnect", "handshake\nexpect 0100 0a000000\nsend 0100 2a000000\nexpect 0100 2b000000\nclose\n", ""},
};
constexpr uint32_t kCount = sizeof kScenarios / sizeof kScenarios[0];
constexpr uint32_t kStallScenario = 8;

struct Outcome {
    int         established = 0;
    int         pong = 0;
    uint32_t    status = 0;
    std::string gameEvents;
    std::string authEvents;  // command events in order, repeated data events folded
    int         reasonLogged = 0;
    int         keyInEvent = 0;  // key bytes seen in a posted connected record
};

ts::TestServer* g_server;
uint16_t g_port;
uint32_t g_current;
Outcome g_out[kCount];
LogReader* g_logs;
MsgConn* g_conn;
std::vector<std::vector<uint8_t>> g_keys;  // the key material each connection was given
SocketRecord* g_socket;

void ScanLogs() {
    int32_t level;
    while (const char16_t* t = LogReaderNext(g_logs, &level)) {
        std::string s(t, t + std::char_traits<char16_t>::length(t));
        const char* want = kScenarios[g_current].reason;
        if (*want && s.find(want) != std::string::npos) g_out[g_current].reasonLogged = 1;
    }
}

void SendPing(uint32_t v) {
    const uint32_t rec[] = {1, v};
    MsgConnSend(g_conn, 8, rec);
    MsgConnFlush(g_conn);
}

int OnPing(const void* record, void*) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + 4, 4);
    g_out[g_current].pong = int(v);
    SendPing(v + 1);
    return 1;
}
int OnList(const void*, void*) { return 1; }

void StartGame();

int Owner(void*, uint32_t status) {
    if (status) {
        g_out[g_current].status = status;
        return 0;
    }
    g_out[g_current].established = 1;
    MsgConnSetNagle(g_conn, 0);
    SendPing(g_current);
    if (g_current == kStallScenario) {
        // A second connection while this one is current, then far more
        // bytes than the peer will ever read, then this side hangs up.
        StartGame();
        for (uint32_t k = 0; k < 20000; ++k) {
            const uint32_t rec[] = {1, k};
            MsgConnSend(g_conn, 8, rec);
        }
        MsgConnFlush(g_conn);
    }
    return 1;
}

void StartGame() {
    uint8_t pre[64] = {0, 5, 12, 0};
    SockAddr a{};
    a.family = SOCK_ADDR_FAMILY_INET;
    a.addr = htonl(0x7F000001);
    GcConnStartGame(GC_KIND_GAME, &a, pre, sizeof pre);
}

int GameCommand(uint32_t event, SocketRecord*, uint32_t, const void*, uintptr_t*) {
    g_out[g_current].gameEvents += char('0' + event);
    if (event == GC_CMD_CONNECTED) return g_conn ? 0 : 1;  // one connection at a time
    if (event == GC_CMD_DESTROY && g_current == kStallScenario && g_socket) ExeSocketShutdown(g_socket, 1);
    return 1;
}

void Next() {
    if (++g_current == kCount) {
        GcConnShutdown();
        EvtQuitContext();
        return;
    }
    GcConnStartAuth(0, nullptr);
}

int AuthCommand(uint32_t event, SocketRecord* socket, uint32_t length, const void* data, uintptr_t*) {
    std::string& seen = g_out[g_current].authEvents;
    if (seen.empty() || seen.back() != char('0' + event) || event != GC_CMD_BYTES) seen += char('0' + event);
    switch (event) {
    case GC_CMD_CONNECTED: {
        GcConnected c;
        std::memcpy(&c, data, sizeof c);
        uint32_t size;
        const void* params = MsgGetDhParams(&size);
        g_socket = socket;
        g_keys.emplace_back(c.key, c.key + 20);
        g_conn = MsgConnCreate(socket, kChannel, Owner, size, params, 20, c.key);
        return g_conn != nullptr;
    }
    case GC_CMD_BYTES: return MsgConnFeed(g_conn, data, length, nullptr);
    case GC_CMD_LOST: ScanLogs(); return 1;
    case GC_CMD_DESTROY:
        if (g_conn) MsgConnDestroy(g_conn, 0, 0);
        g_conn = nullptr;
        g_socket = nullptr;
        ScanLogs();
        Next();
        return 1;
    case GC_CMD_CONNECT_FAILED:
        g_current = kCount - 1;
        Next();
        return 1;
    }
    return 1;
}

// Looks at every connected record as it was posted (and could be written to
// an event record): its key field must be blank.
void Inspect(const EvtDispatchInfo* info, const void* payload) {
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.code != GC_MSG_CONNECTED || info->size < sizeof h + sizeof(GcConnected)) return;
    GcConnected c;
    std::memcpy(&c, static_cast<const uint8_t*>(payload) + sizeof h, sizeof c);
    for (uint8_t b : c.key) g_out[g_current].keyInEvent |= b != 0;
}

void Init(const EvtDispatchInfo*, const void*) {
    // Frames at a modest pace, so that the event record stays far below its
    // size limit however long a loaded machine takes.
    EvtSetFrameRate(20);
    const MsgSendEntry send[] = {{kPing, 2}};
    const MsgRecvEntry recv[] = {{kPing, 2, OnPing}, {kList, 3, OnList}};
    MsgChannelRegister(kChannel, 0, send, 1, recv, 2);
    g_logs = LogReaderOpen(0);
    EvtAddHandler(EVT_APP_MSG, Inspect, 100);
    GcSrvInit();
    GcSrvSetCommand(GC_KIND_AUTH, AuthCommand);
    GcSrvSetCommand(GC_KIND_GAME, GameCommand);
    GcConnInit(g_port);
    char16_t addr[32];
    std::string a = "127.0.0.1:" + std::to_string(g_port);
    for (size_t i = 0; i <= a.size(); ++i) addr[i] = char16_t(i < a.size() ? a[i] : 0);
    GcConnSetAuthServer(addr);
    GcConnStartAuth(0, nullptr);
}

std::string Hex(const std::vector<uint8_t>& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

// The child: server, main context, and one result line per scenario and
// per server connection.
int RunSession(const std::string& out, const std::string& record) {
    alarm(120);  // a hung session fails instead of blocking the suite
    ts::TestServer server;
    g_server = &server;
    if (!server.Start()) return 10;
    g_port = server.Port();
    for (const Scenario& s : kScenarios) {
        ts::Script script;
        std::string error;
        if (!ts::ParseScript(s.script, &script, &error)) return 11;
        script.stepTimeoutMs = 10000;
        server.QueueScript(ts::Kind::Login, script);
    }
    ts::Script game;
    ts::ParseScript("expect-close\n", &game, nullptr);
    server.QueueScript(ts::Kind::Game, game);
    const std::u16string recordPath(record.begin(), record.end());
    if (!EvtCreateMainContext(Init, 0, nullptr, recordPath.c_str())) return 12;
    ExeWaitForExit();
    GcConnWaitIdle();
    std::ofstream f(out);
    // The event record of the session: it holds the received bytes (the
    // first seed, as sent in clear), but no connection's key material.
    std::ifstream rf(record, std::ios::binary);
    const std::string rec((std::istreambuf_iterator<char>(rf)), std::istreambuf_iterator<char>());
    const std::string seed("\x01\x16\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14", 22);
    int keysFound = 0;
    for (const auto& k : g_keys) keysFound += rec.find(std::string(k.begin(), k.end())) != std::string::npos;
    f << "record bytes=" << rec.size() << " seed=" << (rec.find(seed) != std::string::npos) << " keys=" << g_keys.size()
      << " found=" << keysFound << "\n";
    for (uint32_t i = 0; i < kCount; ++i) {
        const Outcome& o = g_out[i];
        f << "client " << i << " est=" << o.established << " pong=" << o.pong << " status=" << o.status
          << " game=" << (o.gameEvents.empty() ? "-" : o.gameEvents) << " reason=" << o.reasonLogged
          << " key=" << o.keyInEvent << " auth=" << o.authEvents << "\n";
    }
    for (size_t i = 0; i < server.ConnectionCount(); ++i) {
        server.WaitDone(i, 10000);
        ts::ConnRecord r = server.Record(i);
        f << "server " << i << " " << ts::KindName(r.kind) << " " << (r.result == "ok" ? "ok" : "failed")
          << " preamble=" << Hex(r.preamble) << " c0=" << Hex(r.control0) << " c1=" << Hex(r.control1)
          << " in=" << Hex(std::vector<uint8_t>(r.plainIn.begin(), r.plainIn.begin() + std::min<size_t>(r.plainIn.size(), 90)))
          << " why=" << (r.result == "ok" ? "-" : r.result) << "\n";
    }
    f.close();
    server.Stop();
    return 0;
}

std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> m;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        if (auto eq = w.find('='); eq != std::string::npos) m[w.substr(0, eq)] = w.substr(eq + 1);
    return m;
}

}  // namespace

TEST(NetLoopback, KeyAgreementMessagesFaultsAndReconnect) {
    const char* tmp = getenv("TMPDIR");
    const std::string out = std::string(tmp && *tmp ? tmp : "/tmp") + "/net-loopback." + std::to_string(getpid());
    fflush(nullptr);
    pid_t pid = fork();
    const std::string record = out + ".rec";
    if (pid == 0) _exit(RunSession(out, record));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::vector<std::string> client, server, recordLine;
    for (std::string l; std::getline(in, l);)
        (l.rfind("client", 0) == 0 ? client : l.rfind("record", 0) == 0 ? recordLine : server).push_back(l);
    unlink(out.c_str());
    unlink(record.c_str());
    ASSERT_EQ(recordLine.size(), 1u);
    {
        auto f = Fields(recordLine[0]);
        EXPECT_EQ(f["seed"], "1") << recordLine[0];  // the record holds the session's bytes
        EXPECT_EQ(f["keys"], std::to_string(kCount)) << recordLine[0];  // every connection got key material
        EXPECT_EQ(f["found"], "0") << "key material in the event record: " << recordLine[0];
    }
    ASSERT_EQ(client.size(), kCount);

    // What the client saw, scenario by scenario.
    struct Want { int established, pong; uint32_t status; const char* game; } want[kCount] = {
        {1, 42, 0, "-"}, {1, 42, 0, "-"}, {1, 0, 0, "-"}, {0, 0, 0, "-"}, {0, 0, 7, "-"}, {1, 0, 0, "-"},
        {1, 0, 0, "-"},  {0, 0, 0, "-"},  {1, 0, 0, "123"}, {1, 42, 0, "-"}, {1, 42, 0, "-"},
    };
    for (uint32_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(kScenarios[i].name);
        auto f = Fields(client[i]);
        EXPECT_EQ(f["est"], std::to_string(want[i].established)) << client[i];
        EXPECT_EQ(f["pong"], std::to_string(want[i].pong)) << client[i];
        EXPECT_EQ(f["status"], std::to_string(want[i].status)) << client[i];
        EXPECT_EQ(f["game"], want[i].game) << client[i];
        if (*kScenarios[i].reason) {
            EXPECT_EQ(f["reason"], "1") << client[i];
        }
        EXPECT_EQ(f["key"], "0") << "key material in a posted connected record";
        // Connected, the server's bytes, then lost and destroyed: data that
        // arrived before the close reaches the link before it hears of the close.
        EXPECT_EQ(f["auth"], "1423") << client[i];
    }

    // The server's side: every script ran to its end; the wire layout of the
    // preamble and the control messages, byte for byte.
    ASSERT_EQ(server.size(), kCount + 1);
    int logins = 0, games = 0;
    for (const std::string& l : server) {
        SCOPED_TRACE(l);
        std::istringstream s(l);
        std::string tag, index, kind, result;
        s >> tag >> index >> kind >> result;
        EXPECT_EQ(result, "ok");
        auto f = Fields(l);
        if (kind == "game") {
            ++games;
            EXPECT_EQ(f["preamble"].substr(0, 8), "00050c00");
            continue;
        }
        ASSERT_EQ(kind, "login");
        ++logins;
        // 00 04 0C 00, build 36859, 1, 4.
        EXPECT_EQ(f["preamble"], "00040c00fb8f00000100000004000000");
        const std::string& c0 = f["c0"];
        ASSERT_GE(c0.size(), 4u);
        EXPECT_EQ(c0.substr(0, 2), "00");
        EXPECT_EQ(std::stoul(c0.substr(2, 2), nullptr, 16), c0.size() / 2);
        EXPECT_LE(c0.size() / 2, 66u);
        if (!f["c1"].empty()) {
            EXPECT_EQ(f["c1"].substr(0, 4), "0116");
        }
        // What the server read: the preamble, control message 0, then (once
        // established) the client's first message, deciphered.
        EXPECT_EQ(f["in"].substr(0, 32 + c0.size()), f["preamble"] + c0);
        if (!f["c1"].empty() && f["in"].size() >= 32 + c0.size() + 12) {
            EXPECT_EQ(f["in"].substr(32 + c0.size(), 4), "0100");
        }
    }
    EXPECT_EQ(logins, int(kCount));
    EXPECT_EQ(games, 1);
    // The first scenario's seed went out as given.
    EXPECT_NE(server[0].find("c1=0116" "0102030405060708090a0b0c0d0e0f1011121314"), std::string::npos);
}
