// The shared art helpers in a started frame system: which selection art the
// flags choose (none for neither), the images added to a frame's content,
// and the notice box's buttons and message.
#include <algorithm>
#include <string>
#include <utility>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiArt.h"

using namespace frtest;

namespace {

class UiArtTest : public pregametest::DialogTest {
protected:
    // The art names archive files: an empty archive of the test's own.
    UiArtTest() : DialogTest("uiart") {}
    FrameId owner = 0;
    void SetUp() override {
        DialogTest::SetUp();
        if (HasFatalFailure()) return;
        owner = Box("owner", root, 0, 0, 400, 300);
    }
    static int32_t Models(FrameId f, uint32_t layer) { return FrameContentCollectLayer(f, layer, nullptr, 0); }
};

TEST_F(UiArtTest, SelectionArtByFlagsAndNothingForNeither) {
    EXPECT_EQ(UiArtSelectionFile(1, 1), uint32_t(UI_ART_SELECTION_2));
    EXPECT_EQ(UiArtSelectionFile(1, 0), uint32_t(UI_ART_SELECTION_1));
    EXPECT_EQ(UiArtSelectionFile(0, 1), uint32_t(UI_ART_SELECTION_0));
    EXPECT_EQ(UiArtSelectionFile(0, 0), 0u);
    // The owner's content: a selection with the flags under test on layer 2,
    // the banner on layer 3.
    uint32_t first = 0, second = 0;
    bool gotModel = true;
    On(owner, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & (1u << 2)) {
            HandleRecord* model = reinterpret_cast<HandleRecord*>(1);
            UiArtDrawSelection(r->frame, {10, 10, 110, 40}, 2, first, second, &model);
            gotModel = model != nullptr;
            if (model) HandleClose(model);
        }
        if (c->layers & (1u << 3)) UiArtAddBanner(r->frame, 300, 3);
        return FrameCallNext(r, w, l);
    });
    for (const auto& [a, b] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{0u, 1u}, std::pair{1u, 1u}}) {
        SCOPED_TRACE(std::to_string(a) + std::to_string(b));
        first = a;
        second = b;
        FrameInvalidate(owner);
        Tick();
        const bool drawn = a || b;
        EXPECT_EQ(gotModel, drawn);
        EXPECT_EQ(std::max(0, Models(owner, 2)), drawn ? 1 : 0);
        EXPECT_EQ(Models(owner, 3), 1);
    }
}

TEST_F(UiArtTest, TheNoticeBoxHasItsTwoButtonsAnIconAndTheMessage) {
    const std::u16string words = u"Notice";
    std::vector<uint16_t> text(words.begin(), words.end());
    text.push_back(0);
    const FrameId box = FrameCreate(owner, 0, 3, UiArtNoticeProc, reinterpret_cast<uintptr_t>(text.data()), nullptr);
    for (uint32_t id : {DLG_MSG_CHILD_ICON, DLG_MSG_CHILD_BUTTON4, DLG_MSG_CHILD_BUTTON6})
        EXPECT_NE(FrameGetChild(box, id), 0u) << id;
    EXPECT_EQ(FrameGetChild(box, DLG_MSG_CHILD_BUTTON2), 0u);
    TextStub::CompleteAll();
    Array<char16_t> got(16);
    CtlTextMlGetSource(CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT)), &got);
    EXPECT_EQ(std::u16string(got.data), words);
}

}  // namespace
