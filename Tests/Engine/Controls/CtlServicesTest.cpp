// The controls' table of shell services: the shell binds its own text and
// preference calls; unbound entries are stand-ins that do nothing.
#include <gtest/gtest.h>

#include "Engine/Controls/CtlServices.h"
#include "Shell/ControlBinding.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"

namespace {

// Unbinds the table on every way out of a test, including an early return, so one test's bindings
// don't reach the next.
struct Restore {
    ~Restore() { CtlSetServices(nullptr); }
};

void Done(uintptr_t, const char16_t*) {}

TEST(CtlServices, TheShellBindsItsOwnTextAndPreferenceCalls) {
    Restore restore;
    ShellBindControlServices();
    const CtlServices& s = CtlGetServices();
    EXPECT_EQ(s.textDecodeAsync, &TextDecodeAsync);
    EXPECT_EQ(s.textCancelDecode, &TextCancelDecode);
    EXPECT_EQ(s.textEncodeIdArgs, &TextEncodeIdArgs);
    EXPECT_EQ(s.prGetValue, &PrGetValue);
    EXPECT_EQ(s.prSetValue, &PrSetValue);
    EXPECT_EQ(s.prGetFlag, &PrGetFlag);
}

TEST(CtlServices, UnboundEntriesAreStandInsThatDoNothing) {
    Restore restore;
    uint32_t stored = 0;
    // The lambda below must convert to a plain function pointer, so it can't capture; it reaches
    // the test's local through this static, which has to be set before prSetValue is called.
    static uint32_t* s_stored;
    s_stored = &stored;
    // A partial binding: only the preference write.
    const CtlServices partial{nullptr, nullptr, nullptr, nullptr, [](uint32_t, uint32_t v) { *s_stored = v; }, nullptr,
                              nullptr};
    CtlSetServices(&partial);
    const CtlServices& s = CtlGetServices();
    const uint16_t encoded[] = {0x101, 0};
    EXPECT_EQ(s.textDecodeAsync(encoded, Done, 7), nullptr);
    s.textCancelDecode(Done, 7);
    EXPECT_EQ(s.textEncodeIdArgs(12, 1, 2), nullptr);
    EXPECT_EQ(s.prGetValue(3), 0u);
    EXPECT_EQ(s.prGetFlag(69), 0u);
    s.prSetValue(3, 9);
    EXPECT_EQ(stored, 9u);
    CtlSetServices(nullptr);
    CtlGetServices().prSetValue(3, 11);
    EXPECT_EQ(stored, 9u);
}

}  // namespace
