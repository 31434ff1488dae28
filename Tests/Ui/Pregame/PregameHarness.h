// What the pre-game tests share: their text as code units, a look through
// the log lines, and a
// frame-cycle fixture with the text stub bound (optionally over an empty
// data archive of the test's own, for frames that name archive files) that
// records what a dialog tells its owner.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"

namespace pregametest {

// An encoded text's code units up to its terminator.
inline std::u16string Words(const TextWord* t) {
    std::u16string s;
    for (; *t; ++t) s.push_back(char16_t(*t));
    return s;
}

// Reads every line `logs` holds; true when one of them contains `text`.
inline bool LogsShow(LogReader* logs, const std::string& text) {
    int32_t level;
    bool    found = false;
    while (const char16_t* t = LogReaderNext(logs, &level)) {
        const std::u16string w(t);
        found |= std::string(w.begin(), w.end()).find(text) != std::string::npos;
    }
    return found;
}

class DialogTest : public frtest::CycleTest {
protected:
    // With `archiveTag`: the default archive is an empty one in a scratch
    // folder of that tag, open from before the set-up to after the tear-down.
    explicit DialogTest(const char* archiveTag = nullptr) {
        if (archiveTag) scratch.emplace(archiveTag);
    }
    void SetUp() override {
        if (scratch) {
            uint32_t error = 0;
            archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error,
                                      nullptr);
            ASSERT_NE(archive, nullptr) << error;
            FileSetDefaultArchive(archive);
        }
        frtest::CycleTest::SetUp();
        frtest::S().quiet = true;
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        frtest::TextStub::Unbind();
        FrameFontsReset();
        frtest::CycleTest::TearDown();
        if (archive) HandleClose(archive);
    }
    // The user notifications `owner`'s child `childId` sends it, into `told`.
    void RecordNotifications(FrameId owner, uint32_t childId) {
        frtest::On(owner, FRAME_MSG_NOTIFY, [this, childId](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == childId && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    std::vector<uint32_t>      told;
    std::optional<TestScratch> scratch;
    HArchive                   archive = nullptr;
};

}  // namespace pregametest
