// Window controllers bound through UiCtlInstance: every frame message reaches
// the slot of its row with the listed argument and is always passed on to the
// older handlers; the object exists from message 9 to after message 11; the
// binding slot's checks.
#include <string>
#include <vector>

#include "Tests/Engine/Frame/FrameHarness.h"
#include "Ui/Controls/UiCtlInstance.h"

using namespace frtest;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}
void Note(const std::string& what, uintptr_t a = 0, uintptr_t b = 0) {
    Calls().push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
}

// What the older handler beneath the controller received.
std::vector<uint32_t>& Passed() {
    static std::vector<uint32_t> p;
    return p;
}
uint32_t OlderProc(FrameMsgRecord* rec, uintptr_t, uintptr_t) {
    if (rec->frame) Passed().push_back(rec->msg);
    return rec->msg == 70 ? 1234u : 0u;
}

// Records each slot with the arguments it got (slot number first).
class AllSlots : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = OlderProc; }
    ~AllSlots() override { Note("dtor"); }
    void OnTick(uintptr_t w) override { Note("0", w); }
    void OnUpdate(uintptr_t w) override { Note("1", w); }
    void OnPaint(uintptr_t w) override { Note("2", w); }
    void OnKey(uintptr_t w) override { Note("3", w); }
    void OnQueryDestroy(uintptr_t l) override { Note("4", l); }
    void OnContent(uintptr_t w) override { Note("5", w); }
    void OnCreate(uintptr_t w) override { Note("6 frame=" + std::to_string(frame), w); }
    void OnSlot7() override { Note("7"); }
    void OnDestroy() override { Note("8"); }
    void OnShow(uintptr_t w) override { Note("9", w); }
    void OnQueryInsets(uintptr_t l) override { Note("10", l); }
    void OnSlot11(uintptr_t w) override { Note("11", w); }
    void OnSlot12(uintptr_t w) override { Note("12", w); }
    void OnAction(uintptr_t w) override { Note("13", w); }
    void OnMessage63() override { Note("14"); }
    void OnFontChanged(uintptr_t w) override { Note("15", w); }
    void OnMouseDown(uintptr_t w) override { Note("16", w); }
    void OnMouseOver(uintptr_t w) override { Note("17", w); }
    void OnMouseMove(uintptr_t w) override { Note("18", w); }
    void OnMouseUp(uintptr_t w) override { Note("19", w); }
    void OnAppMessage(uintptr_t w) override { Note("20", w); }
    void OnChildNotify(uintptr_t w) override { Note("21", w); }
    void OnNotifyQuery(uintptr_t w, uintptr_t l) override { Note("22", w, l); }
    void OnMessage48(uintptr_t w) override { Note("23", w); }
    void OnMessage67(uintptr_t w) override { Note("24", w); }
    void OnCache(uintptr_t w) override { Note("25", w); }
    void OnEnable(uintptr_t w) override { Note("26", w); }
    void OnRect(uintptr_t w) override { Note("27", w); }
    void OnQuerySize(uintptr_t w) override { Note("28", w); }
    void OnText(uintptr_t w) override { Note("29", w); }
    void OnTimer(uintptr_t w) override { Note("30", w); }
};

// Overrides only OnCreate.
class OnlyCreate : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = OlderProc; }
    void OnCreate(uintptr_t) override { Note("create"); }
};

class UiCtlInstanceTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Calls().clear();
        Passed().clear();
    }
};

TEST_F(UiCtlInstanceTest, EveryMessageReachesItsSlotWithItsArgumentAndIsPassedOn) {
    const FrameId f = FrameCreate(root, 0, 1, UiCtlInstance<AllSlots>::Proc, 77, nullptr);
    // Creation: OnCreate first, then the frame's own part of notification 2.
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0], "6 frame=" + std::to_string(f) + " 77 0");
    Calls().clear();
    Passed().clear();
    // The slot table: message, slot, and which argument it receives (w, l,
    // both, or none).
    struct Row {
        uint32_t msg;
        int      slot;
        char     arg;
    };
    const Row rows[] = {
        {60, 0, 'w'},  {61, 1, 'w'},  {1, 2, 'w'},   {3, 3, 'w'},   {7, 4, 'l'},   {8, 5, 'w'},
        {12, 9, 'w'},  {19, 10, 'l'}, {30, 13, 'w'}, {63, 14, '-'}, {64, 15, 'w'}, {34, 16, 'w'},
        {35, 17, 'w'}, {42, 18, 'w'}, {44, 19, 'w'}, {66, 20, 'w'}, {46, 21, 'w'}, {47, 22, 'b'},
        {48, 23, 'w'}, {67, 24, 'w'}, {49, 25, 'w'}, {50, 26, 'w'}, {51, 27, 'w'}, {52, 28, 'w'},
        {54, 29, 'w'}, {55, 30, 'w'},
    };
    std::vector<std::string> want;
    std::vector<uint32_t> sent;
    for (uint32_t msg = 1; msg < 70; ++msg) {
        // 9 and 11 come only from the frame system; 4 carries a class record.
        if (msg == FRAME_MSG_CREATE || msg == FRAME_MSG_DESTROY || msg == FRAME_MSG_CLASS_QUERY) continue;
        sent.push_back(msg);
        for (const Row& r : rows) {
            if (r.msg != msg) continue;
            const uintptr_t a = r.arg == 'w' || r.arg == 'b' ? 100 + msg : r.arg == 'l' ? 200 + msg : 0;
            const uintptr_t b = r.arg == 'b' ? 200 + msg : 0;
            want.push_back(std::to_string(r.slot) + " " + std::to_string(a) + " " + std::to_string(b));
        }
    }
    for (uint32_t msg : {70u, 75u, 0x7FFFFFFDu, FRAME_MSG_UI_NOTIFY + 3}) sent.push_back(msg);
    // Pointers stand in for the records: the slots only see the values.
    for (uint32_t msg : sent) {
        const uint32_t result = FrameDispatch(f, msg, 100 + msg, 200 + msg);
        if (msg == 70) {
            EXPECT_EQ(result, 1234u) << "the older handler's answer is returned";
        }
    }
    EXPECT_EQ(Calls(), want);
    EXPECT_EQ(Passed(), sent) << "every message goes on to the older handler";

    FrameDestroy(f);
    EXPECT_EQ(Calls().back(), "dtor 0 0");
    EXPECT_EQ(Calls()[Calls().size() - 2], "8 0 0") << "OnDestroy runs before the object goes";
}

TEST_F(UiCtlInstanceTest, AClassOverridingOnlyOnCreatePassesEverythingOn) {
    const FrameId f = FrameCreate(root, 0, 1, UiCtlInstance<OnlyCreate>::Proc, 0, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create 0 0"}));
    Passed().clear();
    FrameDispatch(f, 75, 0, 0);
    FrameDispatch(f, FRAME_MSG_NOTIFY_LEAVING, 0, 0);
    EXPECT_EQ(Passed(), (std::vector<uint32_t>{75, FRAME_MSG_NOTIFY_LEAVING}));
    EXPECT_EQ(Calls().size(), 1u);
    FrameDestroy(f);
}

TEST_F(UiCtlInstanceTest, TheObjectLivesInTheSlotFromCreateToDestroy) {
    uintptr_t slot = 0;
    FrameMsgRecord rec{0, FRAME_MSG_CREATE, &slot, 0, 0, 0};
    UiCtlInstance<OnlyCreate>::Proc(&rec, 0, 0);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(UiCtlInstance<OnlyCreate>::Get(&rec), reinterpret_cast<OnlyCreate*>(slot));
    // Creating into the bound slot again is a caller error.
    EXPECT_DEATH(UiCtlInstance<OnlyCreate>::Proc(&rec, 0, 0), "\\*rec->userData == 0.*UiCtlInstance.h");
    rec.msg = FRAME_MSG_DESTROY;
    UiCtlInstance<OnlyCreate>::Proc(&rec, 0, 0);
    EXPECT_EQ(slot, 0u);
    // A message to an empty slot is not dispatched; access to it is fatal.
    rec.msg = 75;
    EXPECT_EQ(UiCtlInstance<OnlyCreate>::Proc(&rec, 0, 0), 0u);
    EXPECT_DEATH(UiCtlInstance<OnlyCreate>::Get(&rec), "\\*rec->userData != 0.*UiCtlInstance.h");
    FrameMsgRecord none{0, 75, nullptr, 0, 0, 0};
    EXPECT_DEATH(UiCtlInstance<OnlyCreate>::Get(&none), "rec->userData != nullptr.*UiCtlInstance.h");
}

// A controller that gives up its window while it is being created. The frame
// system refuses to destroy a frame before FrameCreate has returned it, so
// the process stops there, before message 11 could free the controller under
// its own OnCreate.
class DestroysItself : public CUiFrame {
public:
    void OnCreate(uintptr_t) override { FrameDestroy(frame); }
    void OnDestroy() override { Note("destroy"); }
};

TEST_F(UiCtlInstanceTest, AFrameDestroyedInsideItsOwnOnCreateStopsBeforeTheControllerIsFreed) {
    EXPECT_DEATH(FrameCreate(root, 0, 1, UiCtlInstance<DestroysItself>::Proc, 0, nullptr),
                 "FRAME_STATE_CREATED");
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
