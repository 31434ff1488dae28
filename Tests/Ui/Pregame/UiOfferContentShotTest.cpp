// The upgrade offer's content in a dialog of the test's own on a headless
// device of each back end, against the references Tools/Refs/Ui/Pregame/offer-shots paints:
// the picture the offer and the kind flags choose, its region only, at the
// client's top left on the dialog's layer 1 over the backdrop, and the
// title, the body (only when the offer has one) and the button where the
// dialog places them. Offer 87 with kind 0x4 shows a tall region of the
// 512-texel picture; the default offer with no kind a region of a 256-texel
// one without its inset columns.
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Tests/Ui/Pregame/OfferShotScene.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Pregame/UiOfferContent.h"

using namespace offershot;

namespace {

CUiOfferContent g_content;

// The scene's dialog: the backdrop, then the offer's picture.
uint32_t ShotOfferPaint(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        MsgBoxBackdrop(rec, w);
        UiOfferPicture(&g_content, reinterpret_cast<const FrameContentRecord*>(w));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class OfferContentShot : public OfferShotTest {
protected:
    OfferContentShot()
        : OfferShotTest("offershot", {UI_ART_BTN_NORMAL, UI_ART_BTN_HIGHLIGHT, UI_ART_BTN_CHECK, 347724, 344384}) {}
    void StopServices() override {
        GcAccountSetMasks(0, 0, 0);
        GcAccountSetFeatures(nullptr, 0);
        g_content = CUiOfferContent{};
    }
};

TEST_P(OfferContentShot, CTEST_ThePictureTheOfferChoosesStandsAtTheTopLeftUnderItsTexts) {
    struct Case {
        const char* step;
        uint64_t    content, feature;
        std::vector<uint32_t> features;
        uint32_t    offer, kind;
    };
    const Case cases[] = {
        {"offer-87", 0x7, 0x20000, {}, 87, 0x4},
        {"offer-default", 0x7, 0x20000 | uint64_t(1) << 33,
         {91 | 2u << 16, 90 | 2u << 16, 93 | 1u << 16, 1 | 5u << 16, 28 | 1u << 16, 29 | 1u << 16, 30 | 1u << 16,
          31 | 1u << 16, 32 | 1u << 16},
         UI_OFFER_DEFAULT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        GcAccountSetMasks(c.content, c.feature, 0);
        GcAccountSetFeatures(c.features.data(), uint32_t(c.features.size()));
        g_content = CUiOfferContent{};
        const FrameId dialog = Box("offer", root, 112, 134, 800, 500);
        FrameAddHandler(dialog, ShotOfferPaint, 0);
        UiOfferTexts(&g_content, dialog);
        ASSERT_EQ(g_content.offer, c.offer);
        g_content.kindFlags = c.kind;
        const FrameId button = FrameGetChild(dialog, UI_OFFER_CHILD_BUTTON);
        FrameSetRect(FrameGetChild(dialog, UI_OFFER_CHILD_TITLE), {300, 464}, {488, 12});
        FrameSetRect(FrameGetChild(dialog, UI_OFFER_CHILD_BODY), {300, 428}, {488, 12});
        FrameSetRect(button, {300, 12}, FrameMeasure(button, {488, 100}));
        FrameInvalidateLayers(dialog, 0xFFFFFFFFu);
        Expect(Shoot(c.step), c.step, uint64_t(kScreenW) * kScreenH * 9 / 10);
        FrameDestroy(dialog);
        Tick();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OfferContentShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
