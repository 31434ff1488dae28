// A hostile login server against the client's login layer, over the
// loopback interface: each case runs in a child process of its own with its
// own main event context, opens the login link that start-up opens (no
// sign-in), and meets one flood or one refused feed. Every flood is bounded
// in bytes and time and ends on a state the client reaches (an application
// message, the link's teardown), so the cases run in a second or two; they
// show that the client caps what it keeps, queues what a message needs,
// logs a refusal once and stops reading a server it cannot keep up with.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcSrv.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

MsgWord Ptr(const void* p) { return reinterpret_cast<MsgWord>(p); }
Bytes Login(std::initializer_list<MsgWord> words) { return ts::Encode(GC_CHANNEL_LOGIN, words); }
void Put(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

// One case: what the server sends after its hello, and what the client's
// main context does with the application messages and frames it sees.
struct Case {
    const char* name;
    std::function<std::string(ts::Conn&)> serve;
    // Each returns true when the case is over.
    std::function<bool(uint32_t code, const uint8_t* data, uint32_t size)> onApp;
    std::function<bool()> onFrame;
};

std::vector<std::string> g_events;
LogReader*               g_logs;
const Case*              g_case;
uint16_t                 g_port;
bool                     g_finished;

void Note(const std::string& s) { g_events.push_back(s); }

std::string Narrow(const char16_t* s) {
    char b[512];
    StrToUtf8(b, sizeof b, s);
    return b;
}

// The login layer's refusals, in order.
void ScanLogs() {
    int32_t level;
    while (const char16_t* t = LogReaderNext(g_logs, &level)) {
        const std::string s = Narrow(t);
        if (s.find("refused") != std::string::npos || s.find("unhandled") != std::string::npos) Note("log: " + s);
    }
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    ScanLogs();
    GcShutdown();
    EvtQuitContext();
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    if (app.code >= GC_MSG_CONNECT_FAILED && app.code <= GC_MSG_LOOKUP_DONE) return;
    if (g_case->onApp && g_case->onApp(app.code, app.data, app.size)) Finish();
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (!g_finished && g_case->onFrame && g_case->onFrame()) Finish();
}

void Init(const EvtDispatchInfo*, const void*) {
    g_logs = LogReaderOpen(0);
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        EvtQuitContext();
    }
}

int RunChild(const Case& c, const std::string& dir, const std::string& out) {
    alarm(60);
    g_case = &c;
    if (!loginloop::OpenHome(dir)) return 10;
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, [&c](ts::Conn& conn) -> std::string {
        std::string why;
        if (!conn.Handshake(nullptr, false, 5000, &why)) return why;
        const Bytes hello = Login({1, 0x5EED1234, 0, 0, 0});
        if (!conn.Write(hello.data(), hello.size())) return "cannot send the hello";
        why = c.serve(conn);
        if (!why.empty()) return why;
        conn.WaitClosed(20000, true);
        return "";
    });
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    size_t logins = 0;
    for (size_t i = 0; i < server.ConnectionCount(); ++i) logins += server.Record(i).kind == ts::Kind::Login;
    o << "login connections " << logins << "\n";
    return 0;
}

std::vector<std::string> RunCase(const Case& c) {
    const loginloop::ChildRun run = loginloop::RunInChild(
        "/tmp/loginflood.XXXXXX", [&c](const std::string& dir, const std::string& out) { return RunChild(c, dir, out); });
    EXPECT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.name;
    return run.lines;
}

// The chat-filter file in chunks of at most 4096 bytes, then the empty chunk.
Bytes FileTransfer(const Bytes& file) {
    Bytes out;
    for (size_t at = 0; at < file.size(); at += 4096) {
        const size_t n = std::min<size_t>(4096, file.size() - at);
        Put(out, Login({23, n, Ptr(file.data() + at)}));
    }
    const uint8_t none[1] = {};
    Put(out, Login({23, 0, Ptr(none)}));
    return out;
}

Bytes Head(uint32_t size, uint32_t crc) {
    Bytes b(8);
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &crc, 4);
    return b;
}

}  // namespace

// Chunks past the size a transfer announced (or an announced size past the
// largest file) are refused as they arrive: nothing past the cap is kept,
// and a file of the largest size, stored unpacked in nine chunks, is taken.
TEST(LoginFlood, ChatFilterChunksStopAtTheAnnouncedSize) {
    Bytes largest(0x8000);
    for (size_t i = 0; i < largest.size(); ++i) largest[i] = uint8_t(i * 7 + (i >> 9));
    static Bytes stored;
    stored = largest;
    Case c;
    c.name = "chat filter";
    c.serve = [largest](ts::Conn& conn) -> std::string {
        Bytes past = Head(5000, 0), tooBig = Head(0x8001, 0), good = Head(0x8000, CrcCompute(0, largest.data(), 0x8000));
        past.resize(8 + 5000 + 3 * 4096, 0x41);
        tooBig.resize(4096, 0x42);
        good.insert(good.end(), largest.begin(), largest.end());
        Bytes all = FileTransfer(past);
        Put(all, FileTransfer(tooBig));
        Put(all, FileTransfer(good));
        return conn.Write(all.data(), all.size()) ? "" : "cannot send";
    };
    static int handled;
    handled = 0;
    c.onApp = [](uint32_t code, const uint8_t*, uint32_t) {
        if (code != GC_APP_CHAT_FILTER || ++handled < 3) return false;
        ScanLogs();
        uint32_t error = 0, size = 0;
        HFile f = FileOpenStream(nullptr, GC_AUTH_CHAT_FILTER_ID, 0, FILE_FLAG_READ, &error);
        void* data = f ? FileReadAll(f, &size) : nullptr;
        Note("stored " + std::to_string(size) + " bytes" +
             (data && size == stored.size() && std::memcmp(data, stored.data(), size) == 0 ? ", the file sent" : ""));
        if (data) FileFreeData(f, data);
        if (f) HandleClose(f);
        return true;
    };
    const std::vector<std::string> want = {
        "log: Login server chat filter refused: more than the 5008 bytes it may hold",
        "log: Login server chat filter refused: 32769 bytes unpacked",
        "stored 32768 bytes, the file sent",
        "login connections 1",
    };
    EXPECT_EQ(RunCase(c), want);
}

// Stored messages past the list's cap are refused with one log line; the
// list keeps the first ones.
TEST(LoginFlood, StoredMessagesStopAtTheCap) {
    Case c;
    c.name = "stored messages";
    c.serve = [](ts::Conn& conn) -> std::string {
        Bytes all;
        for (uint32_t i = 0; i < GC_STORED_MESSAGE_MAX + 100; ++i) {
            uint8_t key[16] = {};
            std::memcpy(key, &i, 4);
            Put(all, Login({16, i, 0, Ptr(key), Ptr(u"Bea"), Ptr(u"Ada"), Ptr(u"a stored message")}));
        }
        Put(all, Login({19, 0}));
        return conn.Write(all.data(), all.size()) ? "" : "cannot send";
    };
    c.onApp = [](uint32_t code, const uint8_t* data, uint32_t size) {
        if (code != GC_APP_STORED_COUNT || size != 4) return false;
        uint32_t n;
        std::memcpy(&n, data, 4);
        GcStoredMessage m;
        uint8_t key[16] = {};
        const uint32_t last = GC_STORED_MESSAGE_MAX - 1, past = GC_STORED_MESSAGE_MAX;
        std::memcpy(key, &last, 4);
        const int lastFound = GcGetStoredMessage(key, &m);
        std::memcpy(key, &past, 4);
        Note("stored " + std::to_string(n) + ", the last kept " + std::to_string(lastFound) + ", the next " +
             std::to_string(GcGetStoredMessage(key, &m)));
        ScanLogs();
        return true;
    };
    const std::vector<std::string> want = {
        "stored 500, the last kept 1, the next 0",
        "log: Login server stored message refused: the list holds 500 already",
        "login connections 1",
    };
    EXPECT_EQ(RunCase(c), want);
}

// A notice of two short texts queues a few bytes, not the 2056-byte record,
// and reads back into that record whole.
TEST(LoginFlood, TwoTextNoticesQueueWhatTheyCarry) {
    Case c;
    c.name = "two texts";
    c.serve = [](ts::Conn& conn) -> std::string {
        Bytes all = Login({13, 7, 8, Ptr(u"a"), Ptr(u"bc")});
        for (uint32_t i = 0; i < 2000; ++i) Put(all, Login({13, 100 + i, 0, Ptr(u""), Ptr(u"")}));
        Put(all, Login({19, 9}));  // the end: a notice of 9, 0 and two empty texts
        return conn.Write(all.data(), all.size()) ? "" : "cannot send";
    };
    static uint32_t count, largest;
    count = largest = 0;
    c.onApp = [](uint32_t code, const uint8_t* data, uint32_t size) {
        if (code != GC_APP_TWO_TEXTS) return false;
        ++count;
        if (size > largest) largest = size;
        GcTwoTexts t;
        const int ok = GcAppReadTwoTexts(data, size, &t);
        if (count == 1)
            Note("first " + std::to_string(ok) + ": " + std::to_string(t.value1) + " " + std::to_string(t.value2) + " '" +
                 Narrow(t.text1) + "' '" + Narrow(t.text2) + "' in " + std::to_string(size) + " bytes");
        if (!(ok && t.value1 == 9 && t.value2 == 0)) return false;
        Note(std::to_string(count) + " notices, the largest " + std::to_string(largest) + " bytes");
        return true;
    };
    const std::vector<std::string> want = {
        "first 1: 7 8 'a' 'bc' in 18 bytes",
        "2002 notices, the largest 18 bytes",
        "login connections 1",
    };
    EXPECT_EQ(RunCase(c), want);
}

// Data refused by the connection: the refusal is logged once, however many
// received pieces were already queued behind the one refused.
TEST(LoginFlood, ARefusedFeedIsLoggedOnce) {
    Case c;
    c.name = "refused feed";
    c.serve = [](ts::Conn& conn) -> std::string {
        Bytes all = {99, 0};  // no such message
        const Bytes keepAlive = Login({0, 1});
        while (all.size() < (256u << 10)) Put(all, keepAlive);
        conn.Write(all.data(), all.size());
        return "";
    };
    static bool current;
    current = false;
    c.onApp = [](uint32_t code, const uint8_t*, uint32_t) {
        current |= code == GC_APP_AUTH_STATUS;
        return false;
    };
    // Over once the connection's record is gone: every piece queued before
    // the close has been handled by then.
    c.onFrame = [] { return current && GcSrvCount() == 0; };
    const std::vector<std::string> want = {
        "log: MsgConn: channel 3 message 99 refused: unknown message code",
        "log: Login server connection closed: the server's data were refused",
        "login connections 1",
    };
    EXPECT_EQ(RunCase(c), want);
}

// The main context busy while the server sends as fast as it can: the
// client stops reading once its unhandled bytes reach their bound, so the
// server meets a full pipe long before its 32 MB are out; once the main
// context goes on, everything sent is handled and the link still works.
TEST(LoginFlood, AServerFasterThanTheClientMeetsAFullPipe) {
    static std::mutex lock;
    static std::condition_variable changed;
    static bool reported;
    static bool stalled;
    static uint64_t sent;
    reported = stalled = false;
    sent = 0;
    Case c;
    c.name = "full pipe";
    c.serve = [](ts::Conn& conn) -> std::string {
        Bytes block;
        const Bytes keepAlive = Login({0, 1});
        while (block.size() + keepAlive.size() <= ts::TS_FLOOD_BLOCK_MAX) Put(block, keepAlive);
        bool full = false;
        const uint64_t n = conn.Flood(block, 32u << 20, 1000, &full);
        {
            std::lock_guard<std::mutex> g(lock);
            reported = true;
            stalled = full;
            sent = n;
            changed.notify_all();
        }
        const Bytes end = Login({19, 5});
        return conn.Write(end.data(), end.size()) ? "" : "cannot send the end";
    };
    c.onApp = [](uint32_t code, const uint8_t* data, uint32_t size) {
        if (code == GC_APP_AUTH_STATUS) {
            // The hello: hold the main context until the server stops.
            std::unique_lock<std::mutex> g(lock);
            changed.wait_for(g, std::chrono::seconds(30), [] { return reported; });
            Note(std::string("the server ") + (stalled ? "met a full pipe" : "sent everything") +
                 (sent < (16u << 20) ? " before 16 MB" : " after 16 MB or more"));
            return false;
        }
        GcTwoTexts t;
        if (code != GC_APP_TWO_TEXTS || !GcAppReadTwoTexts(data, size, &t) || t.value1 != 5) return false;
        Note("the end arrived");
        return true;
    };
    const std::vector<std::string> want = {
        "the server met a full pipe before 16 MB",
        "the end arrived",
        "login connections 1",
    };
    EXPECT_EQ(RunCase(c), want);
}
