// The broadcast registry against its model (Tools/Refs/Engine/Frame/frame-broadcast-model):
// random scripts of subscriptions, unsubscriptions, deaths and broadcasts,
// also from inside deliveries, with the delivery log the model gave.
#include <fstream>
#include <sstream>

#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

// For "bcast", a is the message id and b the tag; for "sub" and "unsub", a is a frame index and b
// the message id; "kill" uses a alone.
struct Op {
    std::string kind;
    uint32_t    a = 0, b = 0;
};
// A reaction's key is frame index, message id and tag; its ops run inside that delivery.
struct Script {
    int                                            n = 0;
    uint32_t                                       frames = 0;
    std::vector<Op>                                ops;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<Op>> reactions;
    std::vector<std::string>                       log;
};

Op ParseOp(const std::string& text) {
    std::istringstream in(text);
    Op op;
    in >> op.kind >> op.a;
    if (op.kind != "kill") in >> op.b;
    return op;
}

// A script is stored only at its "end" line, and a file that cannot be opened gives an empty list.
std::vector<Script> ReadScripts(const std::string& path) {
    std::ifstream in(path);
    std::vector<Script> out;
    Script cur;
    bool inLog = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("script ", 0) == 0) {
            cur = Script{};
            cur.n = std::stoi(line.substr(7));
            inLog = false;
        } else if (line.rfind("frames ", 0) == 0) {
            cur.frames = std::stoul(line.substr(7));
        } else if (line == "log") {
            inLog = true;
        } else if (line == "end") {
            out.push_back(cur);
        } else if (inLog) {
            // Tested before the "on " and op branches, so lines after "log" are kept verbatim and
            // never parsed.
            cur.log.push_back(line);
        } else if (line.rfind("on ", 0) == 0) {
            // "on 2 1 7: kill 0; bcast 3 9" gives the key {2, 1, 7} and a body of two ops.
            const size_t colon = line.find(':');
            std::istringstream head(line.substr(3, colon - 3));
            uint32_t f, id, tag;
            head >> f >> id >> tag;
            std::vector<Op> body;
            std::string rest = line.substr(colon + 1), part;
            std::istringstream parts(rest);
            while (std::getline(parts, part, ';')) {
                if (part.find_first_not_of(' ') != std::string::npos) body.push_back(ParseOp(part));
            }
            cur.reactions[{f, id, tag}] = body;
        } else {
            cur.ops.push_back(ParseOp(line));
        }
    }
    return out;
}

uint32_t Msg(uint32_t id) { return FRAME_MSG_UI_NOTIFY + id; }

class FrBroadcastScripts : public FrameTest {
protected:
    Script                   script;
    std::vector<FrameId>     frames;
    std::vector<std::string> log;

    void Run(const Op& op) {
        // Handled before the frame lookup, because here op.a is a message id and not an index into
        // frames.
        if (op.kind == "bcast") {
            FrameBroadcast(Msg(op.a), op.b, 0);
            return;
        }
        const FrameId f = frames[op.a];
        // Killed frames keep their place in frames, so later ops that name them are skipped here.
        if (!FrameIsValid(f)) return;
        if (op.kind == "sub") FrameRegisterBroadcast(f, Msg(op.b));
        else if (op.kind == "unsub") FrameUnregisterBroadcast(f, Msg(op.b));
        else if (op.kind == "kill") FrameDestroy(f);
    }

    void Play(const Script& s) {
        // Deliveries erase reactions, so they work on a copy and leave the caller's script intact.
        script = s;
        frames.clear();
        log.clear();
        for (uint32_t i = 0; i < s.frames; ++i) frames.push_back(Make("f" + std::to_string(i), 0));
        for (uint32_t i = 0; i < s.frames; ++i) {
            for (uint32_t id = 1; id < 4; ++id) {
                On(frames[i], Msg(id), [this, i, id](FrameMsgRecord*, uintptr_t w, uintptr_t) {
                    const uint32_t tag = uint32_t(w);
                    // Logged before the reaction runs, so nested deliveries appear after the one
                    // that caused them.
                    log.push_back(std::to_string(i) + " " + std::to_string(id) + " " + std::to_string(tag));
                    auto it = script.reactions.find({i, id, tag});
                    if (it != script.reactions.end()) {
                        // The body is copied because the erase destroys it, and erased before
                        // running so that a nested broadcast with the same id and tag cannot start
                        // it again.
                        const std::vector<Op> body = it->second;
                        script.reactions.erase(it);
                        for (const Op& op : body) Run(op);
                    }
                    return 0u;
                });
            }
        }
        for (const Op& op : s.ops) Run(op);
        // All scripts share one fixture, so frames left alive could still receive the next
        // script's broadcasts.
        for (FrameId f : frames) FrameDestroy(f);
        FrameReleaseDeadIds();
    }
};

TEST_F(FrBroadcastScripts, DeliveryLogsEqualTheModels) {
    const std::vector<Script> scripts = ReadScripts(VY_SOURCE_DIR "/Tests/Engine/Frame/broadcast-scripts.txt");
    // Without this check, an unreadable file would leave the loop with nothing to compare.
    ASSERT_EQ(scripts.size(), 200u);
    size_t nonEmpty = 0;
    for (const Script& s : scripts) {
        SCOPED_TRACE("script " + std::to_string(s.n));
        Play(s);
        EXPECT_EQ(log, s.log);
        nonEmpty += !s.log.empty();
    }
    // Two empty logs compare equal, so enough scripts must expect deliveries for the comparison to
    // mean something.
    EXPECT_GT(nonEmpty, 150u);
}

}  // namespace
