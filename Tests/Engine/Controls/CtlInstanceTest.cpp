// Dialog controllers bound through CtlInstance: creation order (init, then
// OnCreate with the layout bound to the frame), tear-down, the size answer
// that keeps the older handlers' reply when the layout needs nothing, the
// placement of children on message 51, and the binding slot's checks.
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}

// Beneath the dialog: answers every size query with {7, 9}.
uint32_t OlderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 7;
        q->answer[1] = 9;
    }
    if (rec->frame && rec->msg >= 70) Calls().push_back("older " + std::to_string(rec->msg));
    return 0;
}

// A dialog whose creation value is the width of its one child (0: no child
// in the layout).
class Dialog : public CCtlDialog {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = OlderProc; }
    ~Dialog() override { Calls().push_back("dtor"); }
    void Init(uintptr_t creation) {
        width = float(*reinterpret_cast<const uint32_t*>(creation));
        Calls().push_back("init " + std::to_string(uint32_t(width)));
    }
    void OnCreate(Ui::CCtlLayout* l) override {
        Calls().push_back(std::string("create ") + (l == &layout && layout.GetFrame() == frame ? "bound" : "unbound"));
        if (width == 0) return;
        child = FrameCreate(frame, 0, 5, nullptr, 0, nullptr);
        l->BeginColumn(0, 0, true);
        l->AddFrame(5, 0, 0, true)->SetSize({width, 0}, 2);
        l->EndGroup();
    }
    void TearDown() { Calls().push_back("teardown"); }
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
        if (rec->msg != 80) return false;
        *result = 42;
        return true;
    }
    float   width = 0;
    FrameId child = 0;
};

class CtlInstanceTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Calls().clear();
    }
    FrameId Make(uint32_t width) {
        const uint32_t creation = width;
        return FrameCreate(root, 0, 1, CtlInstance<Dialog>::Proc, reinterpret_cast<uintptr_t>(&creation), nullptr);
    }
    static FrameSize Query(FrameId f) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{500, 500, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
};

TEST_F(CtlInstanceTest, CreationRunsInitThenOnCreateWithTheBoundLayoutAndDestroyTearsDown) {
    const FrameId f = Make(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init 0", "create bound"}));
    Calls().clear();
    EXPECT_EQ(FrameSendMessage(f, 80, 0, 0), 42u) << "the class's own handler answers";
    EXPECT_EQ(FrameSendMessage(f, 75, 0, 0), 0u);
    FrameDestroy(f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"older 75", "teardown", "dtor"}));
}

TEST_F(CtlInstanceTest, ASizeQueryKeepsTheOlderReplyUnlessTheLayoutNeedsASize) {
    const FrameId empty = Make(0);
    const FrameSize a = Query(empty);
    EXPECT_EQ(a.width, 7);
    EXPECT_EQ(a.height, 9);
    const FrameId wide = Make(200);
    const FrameSize b = Query(wide);
    EXPECT_EQ(b.width, 200);
    EXPECT_EQ(b.height, 0);
}

TEST_F(CtlInstanceTest, PlacementAppliesTheLayoutInsideTheClientRectangle) {
    const FrameId f = Make(120);
    FrameClientInfo info{300, 100, 10, 20, 310, 120};
    FrameDispatch(f, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&info), 0);
    FramePlacement p{};
    FrameGetPlacement(FrameGetChild(f, 5), &p);
    EXPECT_EQ(p.right - p.left, 120);
    EXPECT_EQ(p.left, 10);
}

TEST_F(CtlInstanceTest, TheBindingSlotChecks) {
    uintptr_t slot = 0;
    const uint32_t creation = 0;
    FrameMsgRecord rec{0, FRAME_MSG_CREATE, &slot, 0, 0, 0};
    CtlInstance<Dialog>::Proc(&rec, reinterpret_cast<uintptr_t>(&creation), 0);
    ASSERT_NE(slot, 0u);
    EXPECT_DEATH(CtlInstance<Dialog>::Proc(&rec, reinterpret_cast<uintptr_t>(&creation), 0),
                 "\\*rec->userData == 0.*CtlInstance.h");
    CtlInstance<Dialog>::Delete(&rec);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(Calls().back(), "dtor");
    // A bound slot that is empty: every message but 4, 5, 6 and 9 is fatal.
    rec.msg = 75;
    EXPECT_DEATH(CtlInstance<Dialog>::Proc(&rec, 0, 0), "\\*rec->userData != 0.*CtlInstance.h");
    rec.msg = FRAME_MSG_DESTROY;
    EXPECT_DEATH(CtlInstance<Dialog>::Proc(&rec, 0, 0), "\\*rec->userData != 0.*CtlInstance.h");
    EXPECT_DEATH(CtlInstance<Dialog>::Get(&rec), "\\*rec->userData != 0.*CtlInstance.h");
    // DeleteVirtual goes through the virtual destructor; an empty slot stays empty.
    rec.msg = FRAME_MSG_CREATE;
    CtlInstance<Dialog>::Proc(&rec, reinterpret_cast<uintptr_t>(&creation), 0);
    Calls().clear();
    CtlInstance<Dialog>::DeleteVirtual(&rec);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dtor"}));
    CtlInstance<Dialog>::DeleteVirtual(&rec);
    EXPECT_EQ(slot, 0u);
}

}  // namespace
