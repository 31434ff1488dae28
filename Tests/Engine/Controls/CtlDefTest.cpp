// The control base through a started frame system: the Tab walk of focus
// groups (wrapping, stopping, skipping what cannot take the focus), focus on
// press, focus groups taking and passing on the focus, showing and hiding a
// dialog's tree, the backdrop paint request, and the accessor family with
// pointer-wide values and records above 4 GiB.
#include <sys/mman.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrContent.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// Proc<1> is a control over CtlDefProc, Proc<2> a dialog over
// CtlFocusChromeProc; Proc<0> is a plain frame.
class CtlFocus : public CycleTest {
protected:
    void SetUp() override {
        CycleTest::SetUp();
        S().bases[1] = CtlDefProc;
        S().bases[2] = CtlFocusChromeProc;
        S().quiet = true;
    }
    FrameId Control(const std::string& name, FrameId parent, bool tabStop = true, float x = 0, float y = 0) {
        return Box(name, parent, x, y, 20, 20, tabStop ? CTL_STYLE_TAB_STOP : 0, 1);
    }
    FrameId Dialog(const std::string& name, FrameId parent, float x = 0) {
        return Box(name, parent, x, 0, 400, 400, 0, 2);
    }
    static std::string Focus() { return NameOf(FrameGetFocus()); }
    static void Tab(uint32_t mods = 0) {
        KeyDown(CTL_KEY_TAB, mods);
        KeyUp(CTL_KEY_TAB, mods);
    }
    // The focus after each of `n` Tab presses.
    static std::vector<std::string> Walk(int n, uint32_t mods = 0) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            Tab(mods);
            out.push_back(Focus());
        }
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(CtlFocus, TabWalksTheGroupInTreeOrderSkipsWhatCannotTakeTheFocusAndWraps) {
    const FrameId dlg = Dialog("dlg", root);
    const FrameId a = Control("a", dlg);
    const FrameId hidden = Control("hidden", dlg);
    Control("plain", dlg, false);
    const FrameId off = Box("off", dlg, 0, 0, 50, 50);  // a disabled ancestor
    Control("underOff", off);
    const FrameId panel = Box("panel", dlg, 0, 0, 50, 50);  // not a control: only its children count
    Control("g1", panel);
    Control("g2", panel);
    Control("f", dlg);
    Tick();
    FrameShow(hidden, false);
    FrameEnable(off, false);
    FrameSetFocus(a);
    EXPECT_EQ(Walk(4), (Names{"g1", "g2", "f", "a"}));
    EXPECT_EQ(Walk(4, CTL_MOD_SHIFT), (Names{"f", "g2", "g1", "a"}));
    // Another modifier is not Tab's.
    Tab(2);
    EXPECT_EQ(Focus(), "a");
}

TEST_F(CtlFocus, AChildsChildrenComeBeforeTheChildItselfBothWays) {
    const FrameId dlg = Dialog("dlg", root);
    Control("outer", dlg);
    const FrameId inner = Control("inner", FrameGetChild(dlg, 0));
    Control("last", dlg);
    Tick();
    FrameSetFocus(inner);
    EXPECT_EQ(Walk(3), (Names{"outer", "last", "inner"}));
    // Backwards too a frame comes after its children: from the inner one
    // out to its parent, then round the group from its last child.
    EXPECT_EQ(Walk(3, CTL_MOD_SHIFT), (Names{"outer", "last", "inner"}));
}

TEST_F(CtlFocus, TheWalkStaysInTheInnermostGroupAndStopsOnItsOnlyTabStop) {
    const FrameId dlg = Dialog("dlg", root);
    Control("outside", dlg);
    const FrameId inner = Dialog("inner", dlg);
    const FrameId x = Control("x", inner);
    Control("y", inner);
    const FrameId lone = Dialog("lone", dlg);
    const FrameId only = Control("only", lone);
    Control("notStop", lone, false);
    Tick();
    FrameSetFocus(x);
    EXPECT_EQ(Walk(3), (Names{"y", "x", "y"}));
    FrameSetFocus(only);
    EXPECT_EQ(Walk(2), (Names{"only", "only"}));
    EXPECT_EQ(Walk(1, CTL_MOD_SHIFT), (Names{"only"}));
}

TEST_F(CtlFocus, TabOutsideAnyFocusGroupDoesNothing) {
    const FrameId holder = Box("holder", root, 0, 0, 300, 300);
    const FrameId a = Control("a", holder);
    Control("b", holder);
    Tick();
    FrameSetFocus(a);
    EXPECT_EQ(Walk(2), (Names{"a", "a"}));
}

TEST_F(CtlFocus, OnlyTheFirstButtonOnATabStopTakesTheFocus) {
    const FrameId dlg = Box("dlg", root, 0, 0, 400, 400, 0, 2);
    const FrameId a = Control("a", dlg, true, 10, 10);
    const FrameId b = Control("b", dlg, true, 100, 10);
    const FrameId plain = Control("plain", dlg, false, 200, 10);
    Tick();
    FrameSetFocus(a);
    for (uint32_t button : {1u, 2u}) {
        Click(button, 110, 20);
        EXPECT_EQ(Focus(), "a") << "button " << button;
    }
    Click(0, 210, 20);
    EXPECT_EQ(Focus(), "a");  // not a tab stop, and the focus is already inside the group
    Click(0, 110, 20);
    EXPECT_EQ(FrameGetFocus(), b);
    (void)plain;
}

TEST_F(CtlFocus, AGroupPassesTheFocusOnAndNeverKeepsIt) {
    const FrameId dlg = Dialog("dlg", root);
    Control("plain", dlg, false);
    const FrameId first = Control("first", dlg);
    Control("second", dlg);
    const FrameId empty = Dialog("empty", root, 500);
    Control("none", empty, false);
    Tick();
    FrameSetFocus(dlg);
    EXPECT_EQ(FrameGetFocus(), first);
    FrameSetFocus(empty);
    EXPECT_EQ(FrameGetFocus(), 0u);
    // Activation and a press bring the focus into the group only when it is
    // not already inside.
    FrameSetFocus(0);
    FrameDispatch(dlg, FRAME_MSG_POPUP_ACTIVATE, 1, 0);
    EXPECT_EQ(FrameGetFocus(), first);
    Tab();
    FrameDispatch(dlg, FRAME_MSG_POPUP_ACTIVATE, 1, 0);
    EXPECT_EQ(Focus(), "second");
    FrameSetFocus(0);
    FrameDispatch(dlg, FRAME_MSG_POPUP_ACTIVATE, 0, 0);
    EXPECT_EQ(FrameGetFocus(), 0u);
    Click(0, 300, 300);
    EXPECT_EQ(FrameGetFocus(), first);
}

TEST_F(CtlFocus, HidingADialogHidesItsTreeButNotItsPopups) {
    const FrameId dlg = Dialog("dlg", root);
    const FrameId a = Control("a", dlg);
    const FrameId panel = Box("panel", dlg, 0, 0, 50, 50);
    const FrameId deep = Control("deep", panel);
    const FrameId alone = Control("alone", dlg);
    const FrameId popup = Box("popup", dlg, 0, 0, 50, 50, FRAME_STYLE_POPUP);
    const FrameId underPopup = Control("underPopup", popup);
    Tick();
    FrameShow(alone, false);
    FrameShow(dlg, false);
    for (FrameId f : {a, panel, deep, alone}) EXPECT_FALSE(FrameIsVisible(f)) << NameOf(f);
    EXPECT_TRUE(FrameIsVisible(popup));
    EXPECT_TRUE(FrameIsVisible(underPopup));
    FrameShow(popup, false);
    FrameShow(dlg, true);
    for (FrameId f : {a, panel, deep, alone}) EXPECT_TRUE(FrameIsVisible(f)) << NameOf(f);
    EXPECT_FALSE(FrameIsVisible(popup));
}

TEST_F(CtlFocus, TheBackdropPaintRequestEndsAtTheControlOthersGoOn) {
    const FrameId dlg = Dialog("dlg", root);
    const FrameId control = Control("control", dlg);
    S().bases[3] = FrameBaseProc;  // a frame that is not a control
    const FrameId plain = Box("plain", dlg, 0, 0, 20, 20, 0, 3);
    // The content pass asks each frame to paint element kind 0 (its
    // backdrop); each also asks for kind 3 itself. The frame system's drawing
    // procedure beneath adds one quad for every request that reaches it.
    for (FrameId f : {control, plain}) {
        On(f, FRAME_MSG_PAINT, [f](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            FramePaint(f, {0, 0, 10, 10}, 3, nullptr);
            return FrameCallNext(r, w, l);
        });
    }
    Tick();
    auto quads = [](FrameId f, uint32_t layer) { return std::max(0, FrameContentCollectLayer(f, layer, nullptr, 0)); };
    EXPECT_EQ(quads(control, 0), 0);
    EXPECT_EQ(quads(control, 3), 1);
    EXPECT_EQ(quads(plain, 0), 1);
    EXPECT_EQ(quads(plain, 3), 1);
}

// ---------------------------------------------------------------- accessors

struct Received {
    uint32_t  msg;
    uintptr_t w;
    bool      hasOut;
};

class CtlAccessors : public FrameTest {
protected:
    std::vector<Received> got;
    uintptr_t answer = 0;
    FrameId control = 0;
    // What the control writes through an out pointer, from what it got.
    std::function<uintptr_t(uint32_t, uintptr_t)> reply = [this](uint32_t, uintptr_t) { return answer; };
    void SetUp() override {
        FrameTest::SetUp();
        S().bases[1] = CtlDefProc;
        control = Make("control", root, 1);
        for (uint32_t m = 70; m <= 88; ++m) {
            On(control, m, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
                got.push_back({r->msg, w, l != 0});
                if (l) *reinterpret_cast<uintptr_t*>(l) = reply(r->msg, w);
                return 0;
            });
        }
    }
};

TEST_F(CtlAccessors, EachSendsItsMessageWithItsArgumentsAndReturnsTheAnswer) {
    const uintptr_t v = uintptr_t(0x123456789ABCDEF0ull);  // pointer-wide, beyond 32 bits
    answer = uintptr_t(0xFEDCBA9876543210ull);
    struct Case {
        const char*                    name;
        std::function<uintptr_t()>     call;
        uint32_t                       msg;
        uintptr_t                      w;  // what the control must receive
        bool                           out;
    };
    const FrameId f = control;
    auto set = [](void (*fn)(FrameId, uintptr_t), FrameId f, uintptr_t v) {
        return std::function<uintptr_t()>([=] { fn(f, v); return uintptr_t(0); });
    };
    auto cmd = [](void (*fn)(FrameId), FrameId f) {
        return std::function<uintptr_t()>([=] { fn(f); return uintptr_t(0); });
    };
    const std::vector<Case> cases = {
        {"CtlCmd70", cmd(CtlCmd70, f), 70, 0, false},
        {"CtlGet71", [=] { return CtlGet71(f); }, 71, 0, true},
        {"CtlSet71", set(CtlSet71, f, v), 71, v, false},
        {"CtlCmd72", cmd(CtlCmd72, f), 72, 0, false},
        {"CtlGet72", [=] { return CtlGet72(f); }, 72, 0, true},
        {"CtlSet72", set(CtlSet72, f, v), 72, v, false},
        {"CtlCmd73", cmd(CtlCmd73, f), 73, 0, false},
        {"CtlGet73", [=] { return CtlGet73(f); }, 73, 0, true},
        {"CtlSet73", set(CtlSet73, f, v), 73, v, false},
        {"CtlSet74", set(CtlSet74, f, v), 74, v, false},
        {"CtlGet74At", [=] { return CtlGet74At(f, v); }, 74, v, true},
        {"CtlSet75", set(CtlSet75, f, v), 75, v, false},
        {"CtlGet75At", [=] { return CtlGet75At(f, v); }, 75, v, true},
        {"CtlSet76", set(CtlSet76, f, v), 76, v, false},
        {"CtlGet76At", [=] { return CtlGet76At(f, v); }, 76, v, true},
        {"CtlSet77", set(CtlSet77, f, v), 77, v, false},
        {"CtlGet77", [=] { return CtlGet77(f); }, 77, 0, true},
        {"CtlSet78", set(CtlSet78, f, v), 78, v, false},
        {"CtlGet78At", [=] { return CtlGet78At(f, v); }, 78, v, true},
        {"CtlCmd79", cmd(CtlCmd79, f), 79, 0, false},
        {"CtlSet79", set(CtlSet79, f, v), 79, v, false},
        {"CtlCmd80", cmd(CtlCmd80, f), 80, 0, false},
        {"CtlSet81", set(CtlSet81, f, v), 81, v, false},
        {"CtlSet82", set(CtlSet82, f, v), 82, v, false},
        {"CtlSet83", set(CtlSet83, f, v), 83, v, false},
        {"CtlSet84", set(CtlSet84, f, v), 84, v, false},
        {"CtlCmd86", cmd(CtlCmd86, f), 86, 0, false},
        {"CtlSet88", set(CtlSet88, f, v), 88, v, false},
    };
    for (const Case& c : cases) {
        got.clear();
        const uintptr_t result = c.call();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].msg, c.msg) << c.name;
        EXPECT_EQ(got[0].w, c.w) << c.name;
        EXPECT_EQ(got[0].hasOut, c.out) << c.name;
        if (c.out) {
            EXPECT_EQ(result, answer) << c.name;
        }
    }
}

TEST_F(CtlAccessors, AGetReadsZeroFromAControlThatWritesNothing) {
    reply = nullptr;
    On(control, 71, [](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t { return 0; });
    EXPECT_EQ(CtlGet71(control), 0u);
}

// A record on a page mapped above 4 GiB reaches the control whole.
TEST_F(CtlAccessors, RecordsAboveFourGigabytesArriveWhole) {
    void* page = mmap(reinterpret_cast<void*>(uintptr_t(0x5A0000000000ull)), 4096, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    ASSERT_GT(reinterpret_cast<uintptr_t>(page), uintptr_t(0xFFFFFFFFu));
    struct Rec {
        uint32_t magic;
        uint32_t value;
    };
    auto* rec = new (page) Rec{0xC0FFEE, 41};
    reply = [](uint32_t msg, uintptr_t w) -> uintptr_t {
        if (msg == 73) w = *reinterpret_cast<const uintptr_t*>(w);  // CtlSet73Ref's copy
        const auto* r = reinterpret_cast<const Rec*>(w);
        return r->magic == 0xC0FFEE ? r->value + 1 : 0;
    };
    EXPECT_EQ(CtlGet74At(control, reinterpret_cast<uintptr_t>(rec)), 42u);
    // CtlSet73Ref's copy lives only while the message is delivered.
    uintptr_t copied = 0;
    On(control, 73, [&copied](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        copied = *reinterpret_cast<const uintptr_t*>(w);
        return 0;
    });
    CtlSet73Ref(control, reinterpret_cast<uintptr_t>(rec));
    EXPECT_EQ(copied, reinterpret_cast<uintptr_t>(rec));
    got.clear();
    CtlSet82(control, reinterpret_cast<uintptr_t>(rec));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const Rec*>(got[0].w)->value, 41u);
    munmap(page, 4096);
}

}  // namespace
