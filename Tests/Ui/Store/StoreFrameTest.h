// A frame system with a device of the test back end, the text stub and an
// empty data archive of the test's own: what the store's controls need.
#pragma once
#include <gtest/gtest.h>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"

namespace storetest {

class StoreFrameTest : public frtest::CycleTest {
protected:
    TestScratch scratch{"store"};
    HArchive    archive = nullptr;
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        CycleTest::SetUp();
        frtest::S().quiet = true;
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        frtest::TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        TextFreeTempBuffers();
    }
};

}  // namespace storetest
