// The scene the options pages' pictures share with Tools/options-shots: the
// message-box scene's device per back end, 12-unit font and backdrop, an
// archive of the test's own holding the skin images the painter writes
// (art-<id>.tga, one colour each), a fresh preference store and sound
// settings, and texts that come out as letters (one a word of their encoded
// form) so that each has glyphs to draw, as nothing for the texts a page
// names as blank, or as the text a page gives for it.
#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Controls/UiCtlArt.h"

namespace optshot {

using namespace msgboxshot;

class OptionsShotTest : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    OptionsShotTest(const char* tag, uint32_t w, uint32_t h, std::vector<uint32_t> artIds)
        : tag_(tag), w_(w), h_(h), art_(std::move(artIds)) {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(w_, h_);
        return real->handle;
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences("VY_OPTIONS_SHOTS")) GTEST_SKIP() << "VY_OPTIONS_SHOTS names no reference directory";
        scratch.emplace(tag_);
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                  nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : art_) {
            std::ifstream in(refs + "/art-" + std::to_string(id) + ".tga", std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(bytes.empty()) << "no image " << id << " in " << refs;
            HFile f = FileOpen(UiCtlArtName(id), FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            FileWrite(f, bytes.data(), uint32_t(bytes.size()));
            HandleClose(f);
        }
        PrResetForTest();
        PrLoad();
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        PrResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    // The texts of these ids come out empty.
    void Blank(std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) {
            std::u16string words;
            for (const TextWord* t = TextEncodeId(id); *t; ++t) words.push_back(char16_t(*t));
            blank_.push_back(words);
        }
    }
    // The encoded text `encoded` comes out as `shown`.
    void Rename(const uint16_t* encoded, std::u16string shown) {
        std::u16string words;
        for (const uint16_t* t = encoded; *t; ++t) words.push_back(char16_t(*t));
        renamed_.emplace_back(std::move(words), std::move(shown));
    }
    void CompleteTexts() {
        for (TextStub::Pending& p : TextStub::Get().pending) {
            if (std::find(blank_.begin(), blank_.end(), p.text) != blank_.end()) {
                p.text.clear();
                continue;
            }
            const auto named = std::find_if(renamed_.begin(), renamed_.end(),
                                            [&](const auto& r) { return r.first == p.text; });
            if (named != renamed_.end()) {
                p.text = named->second;
                continue;
            }
            for (char16_t& c : p.text) c = char16_t(u'A' + c % 26);
        }
        TextStub::CompleteAll();
    }
    // The picture of `step`, once the texts asked for have come (or, with
    // `texts` false, before any has).
    ShotResult Shoot(const char* step, bool texts = true) {
        for (int i = 0; i < 3; ++i) {
            if (texts) CompleteTexts();
            Tick();
        }
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, w_, h_, picture, nullptr);
    }
    std::optional<TestScratch> scratch;
    HArchive archive = nullptr;

private:
    const char*                 tag_;
    uint32_t                    w_, h_;
    std::vector<uint32_t>       art_;
    std::vector<std::u16string> blank_;
    std::vector<std::pair<std::u16string, std::u16string>> renamed_;
};

}  // namespace optshot
