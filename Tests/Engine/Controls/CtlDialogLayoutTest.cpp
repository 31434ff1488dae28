// A dialog that owns a layout object, driven by the frame system's layout
// pass: its rectangle message applies the layout, its size query measures
// it. Thirty children in ten rows follow the dialog through three sizes.
#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

Ui::CCtlLayout* g_layout = nullptr;

// The dialog: lays its children out whenever its client rectangle changes,
// and answers the size query with what the layout needs.
uint32_t DialogProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (rec->msg == FRAME_MSG_CLIENT_RECT && g_layout) {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        FrameRect r{0, 0, info->width, info->height};
        g_layout->Apply(&r);
    } else if (rec->msg == FRAME_MSG_SIZE_QUERY && g_layout) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        const FrameSize s = g_layout->Measure({q->availWidth, q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class CtlDialogLayout : public CycleTest {
protected:
    Ui::CCtlLayout layout;
    FrameId dlg = 0;
    std::vector<FrameId> label, control, button;
    void SetUp() override {
        CycleTest::SetUp();
        S().bases[1] = CtlDefProc;
        dlg = FrameCreate(root, 0, 1, DialogProc, 0, nullptr);
        FrameSetRect(dlg, {10, 10}, {400, 300});
        CtlLayoutSetFrame(&layout, dlg);
        // Each row: a label of exact width, a button on the right, and a
        // control filling what is between; 4 units between rows.
        layout.BeginColumn(3, 0, true)->SetMargins({5, 5, 5, 5});
        for (uint32_t r = 0; r < 10; ++r) {
            layout.BeginRow(3, 0, true);
            label.push_back(Kid(10 + r, 30, 18));
            layout.AddFrame(10 + r, 0, 0, true)->SetSize({80, 0}, 2);
            button.push_back(Kid(30 + r, 40, 20));
            layout.AddFrame(30 + r, 2, 0, true);
            control.push_back(Kid(50 + r, 60, 16));
            layout.AddFrame(50 + r, 3, 0, true);
            layout.EndGroup();
            if (r != 9) layout.AddGap(4, 0, 0);
        }
        layout.EndGroup();
        g_layout = &layout;
    }
    void TearDown() override {
        g_layout = nullptr;
        CycleTest::TearDown();
    }
    FrameId Kid(uint32_t id, float w, float h) {
        const FrameId f = Make("kid" + std::to_string(id), dlg, 1, CTL_STYLE_TAB_STOP, id);
        On(f, FRAME_MSG_SIZE_QUERY, [w, h](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
            q->answer[0] = w;
            q->answer[1] = h;
            return 0;
        });
        return f;
    }
    static FrameRect Local(FrameId f) {
        FramePoint pos;
        FrameSize size;
        FrameGetGeometry(f, &pos, &size, nullptr, nullptr);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
};

TEST_F(CtlDialogLayout, ThirtyChildrenFollowTheDialogThroughThreeSizes) {
    for (const FrameSize size : {FrameSize{400, 300}, FrameSize{640, 480}, FrameSize{260, 420}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        FrameSetSize(dlg, size);
        Tick();
        float top = size.height - 5;
        for (uint32_t r = 0; r < 10; ++r) {
            const float rowHeight = 20;  // the tallest of the row
            const FrameRect l = Local(label[r]), b = Local(button[r]), c = Local(control[r]);
            EXPECT_EQ(l.left, 5);
            EXPECT_EQ(l.right, 85);
            EXPECT_EQ(l.top, top);
            EXPECT_EQ(b.right, size.width - 5);
            EXPECT_EQ(b.left, size.width - 45);
            EXPECT_EQ(b.top, top);
            EXPECT_EQ(c.left, 85);
            EXPECT_EQ(c.right, size.width - 45);
            EXPECT_EQ(c.top - c.bottom, 16);
            top -= rowHeight + 4;
        }
    }
    // The dialog's preferred size is what its layout needs.
    const FrameSize need = FrameMeasure(dlg, {0, 0});
    EXPECT_EQ(need.width, 5 + 80 + 60 + 40 + 5);
    EXPECT_EQ(need.height, 5 + 10 * 20 + 9 * 4 + 5);
}

TEST_F(CtlDialogLayout, TabWalksTheLaidOutRowsAndWraps) {
    Tick();
    FrameSetFocus(label[9]);
    KeyDown(CTL_KEY_TAB);
    KeyUp(CTL_KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), button[9]);
    KeyDown(CTL_KEY_TAB);
    KeyUp(CTL_KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), control[9]);
    KeyDown(CTL_KEY_TAB);
    KeyUp(CTL_KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), label[0]);
}

}  // namespace
