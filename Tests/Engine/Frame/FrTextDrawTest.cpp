// Text drawn into content layers: one glyph model per line in the layer
// given (FrameAddText), and the text-draw record a control sends its
// handler (FrameSendTextDraw, FrameAddTextRecord on layer 6).
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

class FrTextDraw : public CycleTest {
protected:
    void SetUp() override {
        CycleTest::SetUp();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF20C040u, u"Body");
    }
    void TearDown() override {
        CycleTest::TearDown();
        FrameFontsReset();
    }
    static int32_t Count(FrameId f, uint32_t layer) {
        HandleRecord* models[32];
        return FrameContentCollectLayer(f, layer, models, 32);
    }
};

TEST_F(FrTextDraw, EachLineBecomesOneModelOfItsLayer) {
    const FrameId f = Box("f", 0, 0, 0, 300, 200);
    FrameModelList kept(4);
    const uint32_t kDraw = FRAME_MSG_FIRST_USER + 3;
    FrameTextDrawRecord seen{};
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        FrameCallNext(r, w, l);
        // Three lines into layer 2, the caller keeping its references.
        FrameAddText(r->frame, u"one\ntwo\nthree", 13, {0, 0, 300, 200}, 0, -1, 0, 0, nullptr, &kept, 2);
        // One line through the text-draw record into layer 6.
        FrameSendTextDraw(r->frame, kDraw, u"label", 5, {0, 0, 300, 30}, 0, 0, 77, nullptr, nullptr);
        return 0;
    });
    On(f, kDraw, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
        seen = *reinterpret_cast<FrameTextDrawRecord*>(w);
        FrameAddTextRecord(r->frame, seen);
        return 0;
    });
    Tick();
    EXPECT_EQ(kept.count, 3u);
    EXPECT_EQ(Count(f, 2), 3);
    EXPECT_EQ(Count(f, 6), 1);
    EXPECT_EQ(seen.callerValue, 77u);
    EXPECT_EQ(seen.count, 5u);
    for (uint32_t i = 0; i < kept.count; ++i) HandleClose(kept.data[i]);
    ArrayDestroy(&kept);
}

}  // namespace
