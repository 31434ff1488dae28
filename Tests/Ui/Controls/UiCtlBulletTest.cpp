// The bullet's picture by its value, its size and insets; the bubble edit
// box's suggestion list drawn as a bubble, mirrored with its insets
// exchanged when the list hangs below the box.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlImageList.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlBullet.h"
#include "Ui/Controls/UiCtlEditSkin.h"

using namespace skintest;

namespace {

class Bullets : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        art->Put(UI_ART_BULLET, SolidTga(32, 16, 0x40C040));
        art->Put(UI_ART_BUBBLE, SolidTga(32, 32, 0xF0F0E0));
    }
    static uint32_t Cell(FrameId f) {
        uintptr_t cell = 99;
        FrameSendMessage(f, CTL_IMAGELIST_MSG_GET_CELL, 0, reinterpret_cast<uintptr_t>(&cell));
        return uint32_t(cell);
    }
};

TEST_F(Bullets, ValueZeroShowsPictureOneAndAnyOtherPictureZero) {
    const FrameId b = FrameCreate(root, 0, 1, UiCtlBulletProc, 0, nullptr);
    FrameSetRect(b, {20, 20}, {10, 10});
    struct Case {
        uintptr_t value;
        uint32_t  cell;
    } const cases[] = {{0, 1}, {1, 0}, {0, 1}, {0xFFFFFFFFu, 0}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FrameSendMessage(b, UI_BULLET_SET_VALUE, c.value, 0);
        EXPECT_EQ(Cell(b), c.cell);
        Repaint(b);
        const std::vector<HandleRecord*> shown = Models(b, 5);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(CellOf(shown[0], 13, 13, 32, 16), c.cell);
    }
    EXPECT_EQ(Query(b).width, UI_BULLET_SIZE);
    EXPECT_EQ(Query(b).height, UI_BULLET_SIZE);
    const FrameRect in = Insets(b);
    EXPECT_EQ(in.right, 2.0f);
    EXPECT_EQ(in.left + in.top + in.bottom, 0.0f);
    // The shared picture list goes with the last bullet and is made again
    // for the next.
    const FrameId b2 = FrameCreate(root, 0, 2, UiCtlBulletProc, 0, nullptr);
    FrameDestroy(b);
    FrameDestroy(b2);
    const FrameId b3 = FrameCreate(root, 0, 3, UiCtlBulletProc, 0, nullptr);  // the list made again
    FrameSendMessage(b3, UI_BULLET_SET_VALUE, 0, 0);
    EXPECT_EQ(Cell(b3), 1u);
}

class Bubble : public Bullets {
protected:
    FrameId box = 0;
    FrameId Open(float y) {
        box = FrameCreate(root, 0, 1, UiCtlBubbleEditProc, 0, nullptr);
        FrameSetRect(box, {10, y}, {200, 24});
        const std::u16string words(u"apple\0avocado\0banana\0", 21);
        CtlAutoCompleteSetWords(box, words.c_str(), uint32_t(words.size()));
        FrameSetFocus(box);
        const uint32_t rec[3] = {u'a', 0, 0};
        FrameDispatch(box, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        Tick();
        return FrameGetChild(box, CTL_AUTO_CHILD_LIST);
    }
    // Whether the top edge of the bubble shows the image's bottom row.
    static bool DrawnUpsideDown(FrameId view) {
        const std::vector<HandleRecord*> ms = Models(view, 0);
        EXPECT_FALSE(ms.empty());
        float topY = -1e9f, topV = 0, bottomY = 1e9f, bottomV = 0;
        for (HandleRecord* m : ms)
            for (const Vertex& v : VerticesOf(m)) {
                if (v.y > topY) topY = v.y, topV = v.v;
                if (v.y < bottomY) bottomY = v.y, bottomV = v.v;
            }
        return topV > bottomV;
    }
};

TEST_F(Bubble, TheSuggestionBubblePointsAtTheBoxFromBelowOrAbove) {
    struct Case {
        float y;
        bool  mirrored;
    } const cases[] = {{500, true}, {5, false}};  // a box high up drops its list below
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const FrameId view = Open(c.y);
        ASSERT_NE(view, 0u);
        EXPECT_TRUE(FrameHasHandler(box, UiCtlEditSkinProc));
        EXPECT_TRUE(FrameHasHandler(view, UiCtlBubbleViewProc));
        const FrameRect v = FrameGetOuterRect(view), b = FrameGetClientRect(box);
        EXPECT_EQ(v.top <= b.bottom + 0.01f, c.mirrored);
        EXPECT_EQ(v.bottom >= b.top - 0.01f, !c.mirrored);
        // The list takes the bubble's place record: 1 in from the left and
        // as wide as the box less 1.
        EXPECT_NEAR(v.left, b.left + 1, 0.01f);
        EXPECT_NEAR(v.right - v.left, (b.right - b.left) - 2, 0.01f);
        EXPECT_EQ(UiCtlBubbleIsMirrored(view), c.mirrored);
        const FrameRect in = Insets(view);
        EXPECT_EQ(in.left, 4.0f);
        EXPECT_EQ(in.right, 4.0f);
        EXPECT_EQ(in.top, c.mirrored ? 2.0f : 4.0f);
        EXPECT_EQ(in.bottom, c.mirrored ? 4.0f : 2.0f);
        Repaint(view);
        CIGrTextureRef* bubble = GrTextureRefFromHandle(FrameImageFileCache(UiCtlArtName(UI_ART_BUBBLE)));
        for (HandleRecord* m : Models(view, 0)) EXPECT_EQ(TextureOf(m), bubble);
        EXPECT_EQ(DrawnUpsideDown(view), c.mirrored);
        FrameDestroy(box);
    }
}

}  // namespace
