// The skill icon on a headless device: its built-in materials draw the icon
// under its border cell, and dimmed as the desaturated icon under grey,
// against pictures Tools/Refs/Ui/Controls/skill-icon-shots paints with numpy from the
// control's geometry and the materials' colour rules; the recharge sweep's
// radial clock at four times.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkImageEffect.h"

using namespace controlshot;

namespace {

constexpr float    kRechargeSeconds = 100000;

uint32_t ShotIconFile(uint32_t skill) { return skill == 1 ? 700001 : 0; }

class SkImageShot : public ControlShot {
protected:
    std::vector<uint8_t> shot;  // the picture of the last step

    SkImageShot() : ControlShot("skimageshot", "VY_SKILL_ICON_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id : {265556u, 265559u, 700001u, 143772u}) PutArt(refs, id);
    }
    void StartServices() override {
        GmCtlSkImageSetIconFileProc(ShotIconFile);
        EnterContext();
    }
    void StopServices() override { GmCtlSkImageSetIconFileProc(nullptr); }
    // `gone`, when not negative, is the share of a long recharge that has
    // passed: the sweep's clock shades the rest of the turn.
    ShotResult Shot(const std::string& step, bool dimmed, float charge = -1, float gone = -1) {
        const FrameId icon = FrameCreate(root, 0, 1, GmCtlSkImageProc, 0, nullptr);
        FrameSetRect(icon, FramePoint{16, 16}, FrameSize{64, 64});
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, 1, 0);
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_DIMMED, dimmed ? 1 : 0, 0);
        if (charge >= 0) {
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_CHARGE, 0, 0);
            const GmSkImageCharge some{1, 2};
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_CHARGE, reinterpret_cast<uintptr_t>(&some), 0);
            // The fraction as the fill takes it (the icon's message sends
            // current / required, below 1).
            FrameSendMessage(FrameGetChild(icon, GM_SK_CHILD_CHARGE), 70, reinterpret_cast<uintptr_t>(&charge), 0);
        }
        if (gone >= 0) {
            // A recharge long enough that the frames drawn move its hand by
            // far less than a pixel at the icon's rim.
            const GmSkImageTimes times{kRechargeSeconds * (1 - gone), kRechargeSeconds};
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_RECHARGE, reinterpret_cast<uintptr_t>(&times), 0);
        }
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty()) << step << ": no frame drawn";
        shot = picture;
        const ShotResult r = charge >= 0 ? ShotResult{} : CompareShot(refs, step, kScreenW, kScreenH, picture);
        FrameDestroy(icon);
        Tick();
        return r;
    }
};

// The dimmed look is its material's pixel shader on Direct3D 9; the Direct3D 8
// face draws the file's stage list, where the grey lies over the icon itself
// (texture stages cannot desaturate). Both faces blend the border by its
// alpha: the border's clear middle has a colour of its own, which a stage
// that took the border's colour would show.
TEST_P(SkImageShot, CTEST_TheIconDrawsUnderItsBorderAndDimmedUnderGrey) {
    const bool stages = GetParam() != DDI_BACKEND_DX9;
    for (const auto& [step, dimmed] : {std::pair<const char*, bool>{"normal", false}, {"dimmed", true}}) {
        const ShotResult r = Shot(dimmed && stages ? "dimmed-stages" : step, dimmed);
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << step;
    }
}

// The charge fill at 0.25, 0.5 and 1.2 (drawn as 1) over the icon: the
// pixels it covers against the coverage Tools/Refs/Ui/Controls/skill-icon-shots draws from
// its geometry. The fill and the band above it are told apart by colour: each
// pixel must be near the fill's colour (the icon's bottom middle) where the
// fill lies and near the band's (its top middle) where the band does, in
// the icon's middle (its border shows through the fill's stage).
TEST_P(SkImageShot, CTEST_TheChargeFillCoversItsFraction) {
    for (const auto& [step, fraction] : {std::pair<const char*, float>{"charge25", 0.25f}, {"charge50", 0.5f},
                                         {"charge120", 1.2f}}) {
        SCOPED_TRACE(step);
        Shot(step, false, fraction);
        const Picture cover = ReadPnm(refs + "/" + step + ".cover.pgm");
        ASSERT_EQ(cover.width, kScreenW);
        ASSERT_EQ(shot.size(), size_t(kScreenW) * kScreenH * 3);
        auto at = [&](uint32_t x, uint32_t y) { return &shot[(size_t(y) * kScreenW + x) * 3]; };
        const uint32_t top = kScreenH - 16 - 64;
        const uint8_t* fill = at(16 + 32, top + 51);  // 12 pixels above the bottom
        const uint8_t* band = at(16 + 32, top + 12);
        auto dist = [](const uint8_t* a, const uint8_t* b) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
            return d;
        };
        if (fraction < 1) {
            EXPECT_GT(dist(fill, band), 60) << "the fill and the band look alike: " << int(fill[0]) << " " << int(fill[1]) << " " << int(fill[2]) << " / " << int(band[0]) << " " << int(band[1]) << " " << int(band[2]);
        }
        uint64_t checked = 0, wrong = 0;
        std::string first;
        for (uint32_t y = 0; y < kScreenH; ++y)
            for (uint32_t x = 0; x < kScreenW; ++x) {
                const uint8_t m = cover.bytes[size_t(y) * kScreenW + x];
                if (m == 128) continue;
                ++checked;
                const uint8_t* want = m == 255 ? fill : band;
                if (dist(at(x, y), want) > 8) {
                    if (!wrong++) first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        EXPECT_EQ(wrong, 0u) << "first at " << first;
        EXPECT_GT(checked, 40u * 43u) << "the icon's middle but the edge's row";
    }
}

// The recharge sweep is the radial clock over the whole icon: at four times
// (one on each edge the sweep's end can reach) the part of the turn still
// to run lies dark over the icon and its border, the part gone shows them
// as they are.
TEST_P(SkImageShot, CTEST_TheRechargeClockShadesTheTurnStillToRun) {
    for (const auto& [step, gone] : {std::pair<const char*, float>{"sweep10", 0.1f}, {"sweep38", 0.375f},
                                     {"sweep62", 0.625f}, {"sweep90", 0.9f}}) {
        const ShotResult r = Shot(step, false, -1, gone);
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SkImageShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
