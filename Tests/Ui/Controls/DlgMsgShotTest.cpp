// The message box in each button set on a headless device: a message dialog
// above the box paints its backdrop and gives the buttons a skin of solid
// faces, the message is one line of markup text. The picture of each set is
// compared with the reference Tools/Refs/Ui/msgbox-shots paints with numpy from the
// box's layout rules; the text is checked by its line box. The device comes
// from a factory per back end, so another back end runs the same pictures.
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Controls/UiCtlInstance.h"

using namespace msgboxshot;

namespace {

constexpr char16_t kMessage[] = u"Save the changes to this character?";

struct Step {
    const char* name;
    uint32_t    style;
};
const Step kSteps[] = {
    {"button2", 0x1000}, {"button5", 0x8000}, {"buttons52", 0x9000}, {"buttons64", 0x14000}, {"buttons642", 0x15000},
};

// The message dialog over the box: the backdrop and the button skin.
uint32_t ShotDialogProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgMsgProc; return 0;
    case DLG_MSG_SKIN: reinterpret_cast<DlgMsgSkin*>(w)->button = MsgBoxFaceProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgMsgShot : public MsgBoxShotTest {
protected:
    // The message's line in pixels (one unit a pixel, y down): the markup
    // text's own rectangle, one line, checked against the reference's row.
    std::vector<LineBox> Lines(FrameId box, const std::string& step) {
        const FrameId text = CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
        const FrameRect r = FrameGetOuterRect(text);
        const float hu = FrameGetScreenSize().height;
        const LineBox b{r.left, hu - r.top, r.right, hu - r.bottom};
        const auto rows = ReadLineRows(refs, step);
        EXPECT_EQ(rows.size(), 1u) << step;
        if (!rows.empty()) {
            EXPECT_NEAR(b.top, rows[0].first, 1e-2) << step;
            EXPECT_NEAR(b.bottom, rows[0].second, 1e-2) << step;
        }
        return {b};
    }
    ShotResult Shot(const Step& s, bool dropButtonSkin = false) {
        const std::vector<uint16_t> message(kMessage, kMessage + sizeof kMessage / sizeof kMessage[0]);
        const FrameId box = FrameCreate(root, s.style, 9, ShotDialogProc, reinterpret_cast<uintptr_t>(message.data()),
                                        nullptr);
        FrameSetRect(box, kBoxAt, kBoxSize);
        if (dropButtonSkin) FrameDestroy(FrameGetChild(box, 2));
        TextStub::CompleteAll();
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty()) << s.name << ": no frame drawn";
        const std::vector<LineBox> lines = Lines(box, s.name);
        const ShotResult r = CompareShot(refs, s.name, kScreenW, kScreenH, picture, &lines);
        FrameDestroy(box);
        Tick();
        return r;
    }
};

TEST_P(DlgMsgShot, CTEST_EachButtonSetDrawsItsReferencePicture) {
    for (const Step& s : kSteps) {
        const ShotResult r = Shot(s);
        EXPECT_EQ(r.wrong, 0u) << s.name << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << s.name;
        EXPECT_GT(r.textInked, 50u) << s.name;
        EXPECT_EQ(r.offColour, 0u) << s.name;
        EXPECT_TRUE(r.lineFaults.empty()) << s.name << ": " << (r.lineFaults.empty() ? "" : r.lineFaults[0]);
    }
}

// The pictures are strict enough to see a set drawn with another set's
// reference, and a missing button.
TEST_P(DlgMsgShot, CTEST_AnotherSetsPictureOrAMissingButtonDiffers) {
    ShotResult swapped = Shot({"buttons64", 0x15000});
    EXPECT_GT(swapped.wrong, 1000u);
    ShotResult missing = Shot({"button2", 0x1000}, true);
    EXPECT_GT(missing.wrong, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgMsgShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
