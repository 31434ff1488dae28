// The scene the offer dialogs' pictures share with Tools/Refs/Ui/Pregame/offer-shots (the
// skill text offer, the upgrade offer, the re-authentication prompt and the
// mission picture): the art scene (the skins one colour each, the pictures
// in bands, a fresh preference store, texts as letters) with the
// downloader off, since the pictures are in the archive already.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Client/Net/DnApi.h"
#include "Tests/Ui/Pregame/ArtShotScene.h"

namespace offershot {

using namespace msgboxshot;

class OfferShotTest : public ArtShotTest {
protected:
    // A modal frame's backdrop darkens fully over a few frames of more than
    // its quarter second.
    OfferShotTest(const char* tag, std::vector<uint32_t> artIds)
        : ArtShotTest("VY_OFFER_SHOTS", tag, std::move(artIds)) {
        settleFrames = 4;
        settleMs = 100;
    }
    void BeforeFrames() override {
        ArtShotTest::BeforeFrames();
        DnSetEnabled(0);
    }
    void AfterFrames() override {
        ArtShotTest::AfterFrames();
        DnSetEnabled(1);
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
};

}  // namespace offershot
