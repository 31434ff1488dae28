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
#include "Tests/Ui/Controls/SkinHarness.h"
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
    // A square picture of one colour as archive file `id` of the test's data.
    static void PutPicture(uint32_t id, uint32_t side, uint32_t rgb) {
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        const std::vector<uint8_t> tga = skintest::SolidTga(side, side, rgb);
        FileWrite(f, tga.data(), uint32_t(tga.size()));
        HandleClose(f);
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
