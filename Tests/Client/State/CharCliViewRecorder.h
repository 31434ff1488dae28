// A recording table of the character client's view calls: each call becomes
// one line ("SetLevel 9 14": the operation's name without "AvChar" or "Av",
// then its arguments; floats as their bits, texts as their units, points as
// x and y bits, plane and trapezoid, negative optional words left out) in a
// sink, and then goes on to the table that was installed before (the views'
// own while they run, else the unbound one). A deferred callback is not
// recorded; it runs as the table before runs it, or is held while the
// recorder holds callbacks. Only the newest 4096 lines are kept.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Client/State/CharCliViewHooks.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/PathPoint.h"

namespace charclitest {

struct ViewRecorderState {
    CharCliViewHooks          previous{};
    bool                      previousBound = false;
    std::vector<std::string>* sink = nullptr;
    bool                      hold = false;
    std::vector<void (*)()>   held;
};
inline ViewRecorderState g_viewRecorder;

inline std::string ViewArg(uint32_t v) { return " " + std::to_string(v); }
inline std::string ViewArg(int32_t v) { return " " + std::to_string(v); }
inline std::string ViewArg(int64_t v) { return v < 0 ? std::string() : " " + std::to_string(v); }
inline std::string ViewArg(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return " " + std::to_string(v);
}
inline std::string ViewArg(const PathPoint& p) {
    return ViewArg(p.x) + ViewArg(p.y) + ViewArg(p.plane) + ViewArg(p.trapezoid);
}
template <class Unit>
std::string ViewText(const Unit* text) {
    std::string s;
    for (; text && *text; ++text) s += " " + std::to_string(uint32_t(*text));
    return s;
}
inline std::string ViewArg(const char16_t* text) { return ViewText(text); }
inline std::string ViewArg(const uint16_t* text) { return ViewText(text); }
inline std::string ViewArg(void (*)()) { return {}; }
inline std::string ViewArg(const Vec3& v) { return ViewArg(v.x) + ViewArg(v.y) + ViewArg(v.z); }
inline std::string ViewArg(const Vec2& v) { return ViewArg(v.x) + ViewArg(v.y); }
// The mannequins' lists of five words.
inline std::string ViewArg(const uint32_t* five) {
    std::string s;
    for (int i = 0; i < 5; ++i) s += ViewArg(five[i]);
    return s;
}

inline void ViewLine(std::string line) {
    std::vector<std::string>* sink = g_viewRecorder.sink;
    if (!sink) return;
    // The value kinds are named with their number, as the client names them.
    if (line.rfind("ValueKind ", 0) == 0) line.erase(9, 1);
    if (sink->size() >= 4096) sink->erase(sink->begin());
    sink->push_back(std::move(line));
}

template <class... A>
std::string ViewArgs(const A&... args) {
    std::string s;
    ((s += ViewArg(args)), ...);
    return s;
}

inline std::string ViewName(const char* name) {
    std::string n = name;
    if (n.rfind("AvChar", 0) == 0) return n.substr(6);
    if (n.rfind("Av", 0) == 0) return n.substr(2);
    return n;
}

namespace recorded {
#define CHARCLI_VIEW_RECORDER(ret, name, params, args)                   \
    inline ret name params {                                           \
        ViewLine(ViewName(#name) + ViewArgs args);                      \
        return g_viewRecorder.previous.name args;                       \
    }
CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_RECORDER)
#undef CHARCLI_VIEW_RECORDER
// Not recorded: the callback runs, or waits while the recorder holds.
inline void RunWhenIdle(void (*callback)()) {
    if (g_viewRecorder.hold) g_viewRecorder.held.push_back(callback);
    else g_viewRecorder.previous.AvCharRunWhenIdle(callback);
}
}  // namespace recorded

// Records into `sink` while it lives; one at a time.
class ViewRecorder {
public:
    explicit ViewRecorder(std::vector<std::string>* sink) {
        g_viewRecorder.previous = CharCliViewHooksGet();
        g_viewRecorder.previousBound = CharCliViewHooksBound() != 0;
        g_viewRecorder.sink = sink;
        g_viewRecorder.hold = false;
        g_viewRecorder.held.clear();
        CharCliViewHooks t{
#define CHARCLI_VIEW_RECORDER_ENTRY(ret, name, params, args) recorded::name,
            CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_RECORDER_ENTRY)
#undef CHARCLI_VIEW_RECORDER_ENTRY
        };
        t.AvCharRunWhenIdle = recorded::RunWhenIdle;
        CharCliSetViewHooks(&t);
    }
    ~ViewRecorder() {
        CharCliSetViewHooks(g_viewRecorder.previousBound ? &g_viewRecorder.previous : nullptr);
        g_viewRecorder.sink = nullptr;
        g_viewRecorder.held.clear();
    }
    ViewRecorder(const ViewRecorder&) = delete;
    ViewRecorder& operator=(const ViewRecorder&) = delete;

    // Deferred callbacks wait while held and run, in order, on release.
    static void Hold(bool hold) {
        g_viewRecorder.hold = hold;
        if (hold) return;
        std::vector<void (*)()> run;
        run.swap(g_viewRecorder.held);
        for (auto* f : run) g_viewRecorder.previous.AvCharRunWhenIdle(f);
    }
};

}  // namespace charclitest
