// A text service of the tests: decodes by turning each word into the
// character of the same code, and completes only when the test says so.
// Cancelled requests are remembered, so a test can also complete them the
// way a late service would.
#pragma once
#include <string>
#include <vector>

#include "Engine/Frame/FrSystem.h"

namespace frtest {

struct TextStub {
    struct Pending {
        FrameTextDoneProc done;
        uintptr_t         user;
        std::u16string    text;
        bool              cancelled;
    };
    std::vector<Pending> pending;

    static TextStub& Get() {
        static TextStub s;
        return s;
    }
    static void* Decode(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
        std::u16string t;
        for (; *encoded; ++encoded) t.push_back(char16_t(*encoded));
        Get().pending.push_back({done, user, t, false});
        return &Get().pending.back();
    }
    static void Cancel(FrameTextDoneProc done, uintptr_t user) {
        for (Pending& p : Get().pending)
            if (p.done == done && p.user == user) p.cancelled = true;
    }
    static void Bind() {
        Get().pending.clear();
        static const FrameTextServices s{Decode, Cancel};
        FrameSetTextServices(&s);
    }
    static void Unbind() {
        FrameSetTextServices(nullptr);
        Get().pending.clear();
    }
    // Completes every request (cancelled ones too when asked), oldest first.
    static void CompleteAll(bool evenCancelled = false) {
        std::vector<Pending> now;
        now.swap(Get().pending);
        for (const Pending& p : now)
            if (!p.cancelled || evenCancelled) p.done(p.user, p.text.c_str());
    }
    // Completes requests until none is left (a completed text may ask for
    // more, as a window does when its text arrives), at most `rounds` times.
    static void CompleteRounds(int rounds = 8) {
        for (int round = 0; round < rounds && !Get().pending.empty(); ++round) CompleteAll();
    }
    static size_t Live() {
        size_t n = 0;
        for (const Pending& p : Get().pending) n += !p.cancelled;
        return n;
    }
};

}  // namespace frtest
