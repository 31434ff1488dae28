// The scene the offer dialogs' pictures share with Tools/offer-shots (the
// skill text offer, the upgrade offer, the re-authentication prompt and the
// mission picture): the message-box scene's device per back end, 12-unit
// font and backdrop, an archive of the test's own holding the images the
// painter writes (art-<id>.tga: the skins one colour each, the pictures in
// bands), a fresh preference store, and texts that come out as letters (one
// a word of their encoded form) so that each has glyphs to draw.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Client/Net/DnApi.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"

namespace offershot {

using namespace msgboxshot;

class OfferShotTest : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    OfferShotTest(const char* tag, std::vector<uint32_t> artIds) : tag_(tag), art_(std::move(artIds)) {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences("VY_OFFER_SHOTS")) GTEST_SKIP() << "VY_OFFER_SHOTS names no reference directory";
        scratch.emplace(tag_);
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                  nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : art_) PutArt(refs, id);
        PrResetForTest();
        PrLoad();
        DnSetEnabled(0);  // the pictures are in the archive already
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
        StartServices();
    }
    void TearDown() override {
        CycleTest::TearDown();
        StopServices();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
        PrResetForTest();
        DnSetEnabled(1);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    // Every text asked for comes, as capital letters.
    void CompleteTexts() {
        for (TextStub::Pending& p : TextStub::Get().pending) {
            Shape(p.text);
            for (char16_t& c : p.text)
                if (c != u'\n') c = char16_t(u'A' + c % 26);
        }
        TextStub::CompleteAll();
    }
    // A scene's own services: started once the frame system runs, stopped
    // once it has stopped (before the archive goes).
    virtual void StartServices() {}
    virtual void StopServices() {}
    // A scene may give a text (still its encoded words) line breaks.
    virtual void Shape(std::u16string&) {}
    // The picture of `step` once the texts asked for have come, the images
    // have loaded and a modal frame's backdrop has darkened fully (a few
    // frames over more than its quarter second, then one more).
    ShotResult Shoot(const std::string& step) {
        for (int i = 0; i < 4; ++i) {
            CompleteTexts();
            Tick(100);
        }
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
    }
    // The picture matches the reference of `step` and most of the screen is
    // compared; each text of the step (STEP.texts.txt: "left top right
    // bottom name", pixels) shows ink of its own inside its area (a
    // letter's worth at least).
    void Expect(const ShotResult& r, const std::string& step, uint64_t comparedAtLeast) {
        EXPECT_EQ(r.wrong, 0u) << GetParam().name << " " << step << ": " << r.wrong << " of " << r.compared
                               << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, comparedAtLeast) << step;
        std::ifstream in(refs + "/" + step + ".texts.txt");
        const Picture want = ReadPnm(refs + "/" + step + ".ppm");
        ASSERT_EQ(want.bytes.size(), picture.size()) << step;
        int left, top, right, bottom, areas = 0;
        std::string name;
        for (; in >> left >> top >> right >> bottom >> name; ++areas) {
            uint32_t inked = 0;
            for (int y = std::max(top, 0); y < std::min(bottom, int(kScreenH)); ++y)
                for (int x = std::max(left, 0); x < std::min(right, int(kScreenW)); ++x) {
                    const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
                    int far = 0;
                    for (int k = 0; k < 3; ++k)
                        far = std::max(far, std::abs(int(picture[i + k]) - int(want.bytes[i + k])));
                    inked += far > 32;
                }
            EXPECT_GT(inked, 4u) << GetParam().name << " " << step << ": the " << name << " shows no text";
        }
        EXPECT_GT(areas, 0) << "no text areas for " << step;
    }
    std::optional<TestScratch> scratch;
    HArchive archive = nullptr;

private:
    const char*           tag_;
    std::vector<uint32_t> art_;
};

}  // namespace offershot
