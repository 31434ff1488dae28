// The set-up of the HUD widgets' and the loading screen's tests: a started
// frame system on the recording device, an empty scratch data archive as
// the default one, an event context (its clock started) and the tests'
// text service, whose decodes complete only when a test says so.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/PrTestStore.h"

namespace hudtest {

class HudTest : public frtest::CycleTest {
protected:
    prtest::ScratchArchive archive;
    struct Context {
        PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
        Context() {
            ExeSetContext(block);
            TimeSet(0x10000, 1);
        }
        ~Context() {
            ExeSetContext(nullptr);
            PropDestroy(block);
        }
    } context;
    void SetUp() override {
        frtest::CycleTest::SetUp();
        frtest::TextStub::Bind();
    }
};

// An encoded text as a string of its words, to compare texts whole.
inline std::u16string Words(const uint16_t* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(char16_t(*t));
    return s;
}

// The encoded source text a text control was given (empty when none).
inline std::u16string SourceOf(FrameId text) {
    Array<char16_t> out;
    CtlTextGetSource(text, &out);
    if (!out.data || !out.count) return std::u16string();
    return std::u16string(out.data, out.data[out.count - 1] == 0 ? out.count - 1 : out.count);
}

}  // namespace hudtest
