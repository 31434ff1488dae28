// The scene the options pages' pictures share with Tools/Refs/Ui/Pregame/options-shots: the
// art scene (the skin images the painter writes, one colour each, a fresh
// preference store, texts as letters) on a screen of the page's size, with
// fresh sound settings.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Sound/Snd.h"
#include "Tests/Ui/Pregame/ArtShotScene.h"
#include "Ui/Controls/UiCtlArt.h"

namespace optshot {

using namespace msgboxshot;

class OptionsShotTest : public ArtShotTest {
protected:
    OptionsShotTest(const char* tag, uint32_t w, uint32_t h, std::vector<uint32_t> artIds)
        : ArtShotTest("VY_OPTIONS_SHOTS", tag, std::move(artIds), w, h) {}
    void BeforeFrames() override {
        ArtShotTest::BeforeFrames();
        SndResetSettings();
        SndSetMasterVolume(1.0f);
    }
    void AfterFrames() override {
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        ArtShotTest::AfterFrames();
    }
};

}  // namespace optshot
