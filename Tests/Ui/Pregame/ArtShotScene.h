// The message-box scene on an archive of the test's own holding the images
// its painter writes (art-<id>.tga), with a fresh preference store and texts
// that come out as letters (one a word of their encoded form) so that each
// has glyphs to draw, as nothing for the texts a scene names as blank, or as
// the text a scene gives for it. The options pages' and the offer dialogs'
// pictures run in it.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"

namespace msgboxshot {

class ArtShotTest : public MsgBoxShotTest {
protected:
    ArtShotTest(const char* variable, const char* tag, std::vector<uint32_t> artIds, uint32_t w = kScreenW,
                uint32_t h = kScreenH)
        : MsgBoxShotTest(variable, tag, w, h), art_(std::move(artIds)) {}
    void PutFiles() override {
        for (uint32_t id : art_) {
            PutArt(refs, id);
            if (HasFatalFailure()) return;
        }
    }
    void BeforeFrames() override {
        PrResetForTest();
        PrLoad();
    }
    void AfterFrames() override { PrResetForTest(); }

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
    // A scene may give a text (still its encoded words) line breaks.
    virtual void Shape(std::u16string&) {}
    // Every text asked for comes: blank, renamed, or as capital letters.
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
            Shape(p.text);
            for (char16_t& c : p.text)
                if (c != u'\n') c = char16_t(u'A' + c % 26);
        }
        TextStub::CompleteAll();
    }
    // The picture of `step` after `settleFrames` frames of `settleMs` each,
    // completing the texts asked for before each (or, with `texts` false,
    // before any has come), then one more.
    ShotResult Shoot(const std::string& step, bool texts = true) {
        for (int i = 0; i < settleFrames; ++i) {
            if (texts) CompleteTexts();
            Tick(settleMs);
        }
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, screenW, screenH, picture, nullptr);
    }

    int      settleFrames = 3;
    uint32_t settleMs = 16;

private:
    std::vector<uint32_t>       art_;
    std::vector<std::u16string> blank_;
    std::vector<std::pair<std::u16string, std::u16string>> renamed_;
};

}  // namespace msgboxshot
