// A frame system of its own for each test: the root at set-up, everything
// destroyed and every id freed at tear-down. Test procedures log what they
// receive and run the hooks a test sets per frame and message.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace frtest {

using Hook = std::function<uint32_t(FrameMsgRecord*, uintptr_t, uintptr_t)>;

struct State {
    std::vector<std::string>                     log;
    std::map<FrameId, std::string>               names;
    std::map<std::pair<FrameId, uint32_t>, Hook> hooks;
    std::map<int, FrameProc>                     bases;       // class chain: base of proc N
    std::map<int, uint32_t>                      baseFlags;
    std::map<int, uint32_t>                      styleOr;     // style bits proc N turns on in message 4
    std::string                                  nextName;    // name of the frame being created
    bool                                         quiet = false;  // log only 46/47 and user messages
};
inline State& S() {
    static State s;
    return s;
}

inline std::string NameOf(FrameId id) {
    auto it = S().names.find(id);
    if (it != S().names.end()) return it->second;
    return id ? "#" + std::to_string(id) : "-";
}

template <int N>
uint32_t Proc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    State& s = S();
    if (r->frame && !s.names.count(r->frame) && !s.nextName.empty()) s.names[r->frame] = s.nextName;
    std::string line = "P" + std::to_string(N) + " " + NameOf(r->frame) + " " + std::to_string(r->msg);
    if (r->msg == FRAME_MSG_NOTIFY || r->msg == FRAME_MSG_NOTIFY_LEAVING) {
        auto* n = reinterpret_cast<FrameNotifyRecord*>(w);
        line += " " + NameOf(n->frame) + " code " + std::to_string(n->code);
    } else if (r->msg == FRAME_MSG_POPUP_ACTIVATE) {
        line += " " + std::to_string(w);
    }
    const bool system = r->msg < FRAME_MSG_FIRST_USER;
    if (!s.quiet || !system || r->msg == FRAME_MSG_NOTIFY || r->msg == FRAME_MSG_NOTIFY_LEAVING ||
        r->msg == FRAME_MSG_DESTROY || r->msg == FRAME_MSG_CLOSE_QUERY) {
        s.log.push_back(line);
    }
    if (r->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        if (s.bases.count(N)) *info->baseProc = s.bases[N];
        if (s.baseFlags.count(N)) *info->baseFlags = s.baseFlags[N];
        if (s.styleOr.count(N)) *info->style |= s.styleOr[N];
        return 0;
    }
    auto it = s.hooks.find({r->frame, r->msg});
    if (it != s.hooks.end()) {
        Hook h = it->second;  // the hook may replace itself
        return h(r, w, l);
    }
    return FrameCallNext(r, w, l);
}

// Creates a named frame with the test procedure N (or none for N < 0).
inline FrameId Make(const std::string& name, FrameId parent, int proc = 0, uint32_t style = 0,
                    uint32_t childId = 0, const char16_t* frameName = nullptr) {
    FrameProc p = nullptr;
    switch (proc) {
    case 0: p = Proc<0>; break;
    case 1: p = Proc<1>; break;
    case 2: p = Proc<2>; break;
    case 3: p = Proc<3>; break;
    default: break;
    }
    S().nextName = name;
    FrameId id = FrameCreate(parent, style, childId, p, 0, frameName);
    S().names[id] = name;
    S().nextName.clear();
    return id;
}

inline void On(FrameId f, uint32_t msg, Hook h) { S().hooks[{f, msg}] = std::move(h); }

inline std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(S().log);
    return out;
}

// The messages of the log that are among `msgs`, as "<frame> <msg>" lines.
inline std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<uint32_t> msgs = {48, 51}) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        // "P<n> <frame> <msg>..."
        const size_t a = line.find(' '), b = line.find(' ', a + 1);
        const size_t c = line.find(' ', b + 1);
        const uint32_t msg = uint32_t(std::stoul(line.substr(b + 1, c == std::string::npos ? c : c - b - 1)));
        for (uint32_t m : msgs)
            if (m == msg) out.push_back(line.substr(a + 1));
    }
    return out;
}

class FrameTest : public ::testing::Test {
protected:
    FrameId root = 0;
    void SetUp() override {
        S() = State{};
        root = FrameRootCreate();
        S().names[root] = "root";
    }
    void TearDown() override {
        S().hooks.clear();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        FrameResetRouting();
        S() = State{};
    }
};

}  // namespace frtest
