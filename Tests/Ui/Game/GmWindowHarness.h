// The game window tests: a started frame system on the recording device
// with the tests' text service, the preference store loaded afresh, the
// game view (child 6 of the root) and readers of what a window shows (its
// decoded title and hotkey label).
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmStartMenuBase.h"

namespace gmwindowtest {

// The text a stub-decoded encoded text shows: each word as a character.
inline std::u16string Shown(const uint16_t* encoded) {
    std::u16string s;
    for (; encoded && *encoded; ++encoded) s.push_back(char16_t(*encoded));
    return s;
}
inline std::u16string Str(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

class WindowTest : public frtest::CycleTest {
protected:
    FrameId view = 0;
    // The default archive: an empty one in a scratch folder, open from
    // before the set-up to after the tear-down (the preference store keeps
    // its profile there).
    std::optional<TestScratch> scratch;
    HArchive archive = nullptr;
    void SetUp() override {
        scratch.emplace("gmwindow");
        uint32_t error = 0;
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        frtest::CycleTest::SetUp();
        frtest::S().quiet = true;
        frtest::TextStub::Bind();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        frtest::WindowSized(1024, 768);
        frtest::Tick();
        view = NewView();
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        frtest::TextStub::Unbind();
        frtest::CycleTest::TearDown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    // The game view as the UI root makes it: child 6 of the root, filling it
    // (its creation starts the child availability afresh).
    FrameId NewView() {
        const FrameId v = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        FrameSetLayer(v, GM_VIEW_LAYER);
        return v;
    }
    // The key table with `key` bound to `action` (every other key to itself).
    static void Bind(uint32_t key, uint32_t action) {
        uint32_t table[FRAME_KEY_COUNT];
        FrameGetKeyTable(FRAME_KEY_COUNT, table);
        table[key] = action;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
    }
    static void ResetKeys() {
        uint32_t table[FRAME_KEY_COUNT];
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
    }
};

}  // namespace gmwindowtest
