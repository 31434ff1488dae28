// The skill progress control on a started frame system: the wide and tall
// layouts (the bar above or below the icon by where the control lies on the
// screen), what each message sets on the icon and the bar, the glows' fades
// on the frame clock, and the notifications passed to the parent.
#include "Ui/Controls/GmCtlSkProgress.h"

#include <cmath>

#include "Shell/Text.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Client/Const/ConstSkill.h"

using namespace icontest;

namespace {

// The skill the icon child shows, or -1 for a frame that is no skill icon.
int64_t ShownSkill(FrameId icon) {
    GmSkImageInfo info{};
    return GmCtlSkImageGetInfo(icon, &info) ? int64_t(info.skill) : -1;
}

constexpr uint32_t kSkill = 812, kName = 4711;

// The blocks of the skill tooltips made, through a tooltip procedure that
// records them in place of the game view's.
std::vector<GmTipSkillData>& Tips() {
    static std::vector<GmTipSkillData> v;
    return v;
}
uint32_t RecordingTip(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_CREATE && wparam)
        Tips().push_back(*reinterpret_cast<const GmTipSkillData*>(wparam));
    return FrameCallNext(rec, wparam, lparam);
}

class GmCtlSkProgressTest : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        SkillDef def;
        def.nameText = kName;
        ConstSkillSet(kSkill, def);
        static GmCtlSkServices services;
        services = GmCtlSkGetServices();
        services.tipSkill = RecordingTip;
        GmCtlSkSetServices(&services);
        Tips().clear();
        // The parent records the notifications it gets.
        heard.clear();
        parent = FrameCreate(root, 0, 9, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            if (r->frame && r->msg == FRAME_MSG_NOTIFY) {
                const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
                heard.push_back({n->code, uint32_t(n->wparam)});
            }
            return FrameCallNext(r, w, l);
        }, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {1024, 768});
    }
    void TearDown() override {
        Tips().clear();
        IconTest::TearDown();
    }
    FrameId Make(FramePoint at, FrameSize size, uint32_t style = 0) {
        const FrameId f = FrameCreate(parent, style, 1, GmCtlSkProgressProc, 0, nullptr);
        FrameSetRect(f, at, size);
        Tick();
        return f;
    }
    static const PlaceholderUiCtlProgressState& Bar(FrameId f) {
        return *PlaceholderUiCtlProgressGet(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR));
    }
    struct Heard {
        uint32_t code, value;
        bool operator==(const Heard& o) const { return code == o.code && value == o.value; }
    };
    static inline std::vector<Heard> heard;
    FrameId parent = 0;
};

TEST_F(GmCtlSkProgressTest, AWideControlPutsTheIconLeftAndCentresTheBarBesideIt) {
    const FrameId f = Make({100, 500}, {100, 40});
    const float   bh = UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT;
    ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_ICON)), {0, 0, 40, 40}, "icon");
    ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR)), {40, 20 - bh / 2, 100, 20 + bh / 2}, "bar");
    EXPECT_EQ(Bar(f).kind, 3u);
    EXPECT_EQ(FrameSetMouseMask(f, 0, 0), 0u);
    EXPECT_EQ(FrameSetMouseMask(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR), 0, 0), 0u);
}

TEST_F(GmCtlSkProgressTest, ATallControlPutsTheBarAboveTheIconInTheUpperHalfAndBelowItInTheLower) {
    const float bh = UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT;
    struct Case {
        float y;      // of the control in the full-screen parent
        bool  below;  // the control's centre lies in the screen's lower half
    } const kCases[] = {{600, false}, {100, true}, {600, false}};
    const FrameId f = Make({10, 600}, {40, 60});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.y);
        FrameSetRect(f, {10, c.y}, {40, 60});
        Tick();
        Tick();
        ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_ICON)), {0, 20, 40, 60}, "icon");
        const FrameRect want = c.below ? FrameRect{0, 60, 40, 60 + bh} : FrameRect{0, 20 - bh, 40, 20};
        ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR)), want, "bar");
    }
}

// Straight on the root the control's rectangle already is in the root's
// coordinates; the bar still follows the half of the screen it lies in.
TEST_F(GmCtlSkProgressTest, AControlOnTheRootPlacesItsBarByItsOwnRectangle) {
    const float   bh = UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT;
    const FrameId f = FrameCreate(root, 0, 77, GmCtlSkProgressProc, 0, nullptr);
    Tick();
    FrameSize screen{0, 0};
    FrameGetGeometry(root, nullptr, &screen, nullptr, nullptr);
    ASSERT_GT(screen.height, 120.0f);
    for (const bool below : {true, false, true}) {
        SCOPED_TRACE(below);
        FrameSetRect(f, {10, below ? 0.0f : screen.height - 60}, {40, 60});
        Tick();
        Tick();
        const FrameRect want = below ? FrameRect{0, 60, 40, 60 + bh} : FrameRect{0, 20 - bh, 40, 20};
        ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR)), want, "bar");
    }
    FrameDestroy(f);
}

TEST_F(GmCtlSkProgressTest, SettingTheSkillGivesTheIconItsSkillAndTooltipAndTheBarItsNameOnce) {
    const FrameId f = Make({100, 500}, {100, 40});
    const FrameId icon = FrameGetChild(f, GM_SK_PROGRESS_CHILD_ICON);
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_SET, kSkill, 0);
    EXPECT_EQ(ShownSkill(icon), int64_t(kSkill));
    EXPECT_EQ(std::u16string(Bar(f).label.begin(), Bar(f).label.end()), Words(TextEncodeId(kName)));
    uint32_t got = 0;
    EXPECT_EQ(FrameSendMessage(f, GM_SK_PROGRESS_MSG_GET, reinterpret_cast<uintptr_t>(&got), 0), kSkill);
    EXPECT_EQ(got, kSkill);
    // The skill tooltip on the icon.
    IFrame::FrTipSetCurrent(icon);
    ASSERT_EQ(Tips().size(), 1u);
    const GmTipSkillData& tip = Tips()[0];
    EXPECT_EQ((std::vector<uint32_t>{tip.skill, tip.hintFlags, tip.mode, tip.agent, tip.rank}),
              (std::vector<uint32_t>{kSkill, 0, 1, 0, 0}));
    IFrame::FrTipSetCurrent(0);
    // The same skill again changes nothing.
    const size_t messages = Bar(f).sequence.size();
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_SET, kSkill, 0);
    EXPECT_EQ(Bar(f).sequence.size(), messages);
    // A skill id beyond the table (from the server): the icon is told, the
    // bar shows no name and the icon no skill tooltip.
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_SET, CONST_SKILL_MAX_ID + 1, 0);
    EXPECT_EQ(ShownSkill(icon), int64_t(CONST_SKILL_MAX_ID + 1));
    EXPECT_TRUE(Bar(f).label.empty());
    EXPECT_FALSE(FrameHasTooltip(icon));
}

TEST_F(GmCtlSkProgressTest, TheBarOnlyStyleHasNoIconNorGlowsAndStillLabelsTheBar) {
    const FrameId f = Make({100, 500}, {100, 40}, GM_SK_PROGRESS_STYLE_BAR_ONLY);
    EXPECT_EQ(FrameGetChild(f, GM_SK_PROGRESS_CHILD_ICON), 0u);
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_SET, kSkill, 0);
    EXPECT_EQ(std::u16string(Bar(f).label.begin(), Bar(f).label.end()), Words(TextEncodeId(kName)));
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_DONE, 0, 0);
    FrameSendMessage(f, GM_SK_PROGRESS_MSG_STOPPED, 0, 0);
    for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(FrameGetChild(f, id), 0u) << id;
    // The bar takes the whole width.
    const float bh = UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT;
    ExpectRect(RectOf(FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR)), {0, 20 - bh / 2, 100, 20 + bh / 2}, "bar");
}

TEST_F(GmCtlSkProgressTest, TheDurationFillsTheBarInMillisecondsAndOutOfRangeDurationsAreHeld) {
    struct Case {
        float    seconds;
        uint32_t maximum;
    } const kCases[] = {{1.5f, 1500}, {0.0011f, 2}, {0, 0}, {-3, 0}, {NAN, 0}, {1e9f, 4194000}, {INFINITY, 4194000}};
    const FrameId f = Make({100, 500}, {100, 40});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        FrameSendMessage(f, GM_SK_PROGRESS_MSG_DURATION, reinterpret_cast<uintptr_t>(&c.seconds), 0);
        EXPECT_EQ(Bar(f).maximum, c.maximum);
        EXPECT_EQ(Bar(f).value, 0u);
        EXPECT_EQ(Bar(f).rate, 1000.0f);
        EXPECT_EQ(Bar(f).kind, 3u);
    }
}

TEST_F(GmCtlSkProgressTest, EachEndGivesTheBarItsAnimationAndStartsItsGlows) {
    struct Case {
        uint32_t              msg;
        std::vector<uint32_t> bar;    // the bar messages, in order
        std::vector<uint32_t> glows;  // the glow children made
    } const kCases[] = {
        {GM_SK_PROGRESS_MSG_DONE, {82, 81}, {1}},
        {GM_SK_PROGRESS_MSG_INSTANT, {82, 81, 74, 72}, {1}},
        {GM_SK_PROGRESS_MSG_STOPPED, {73, 82, 80}, {2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.msg);
        const FrameId f = Make({100, 500}, {100, 40});
        const size_t  before = Bar(f).sequence.size();
        FrameSendMessage(f, c.msg, 0, 0);
        EXPECT_EQ(std::vector<uint32_t>(Bar(f).sequence.begin() + long(before), Bar(f).sequence.end()), c.bar);
        for (uint32_t id : {1u, 2u, 3u}) {
            const bool made = std::find(c.glows.begin(), c.glows.end(), id) != c.glows.end();
            EXPECT_EQ(FrameGetChild(f, id) != 0, made) << id;
        }
        Tick();
        Tick();
        // Glows A and B lie over the icon, C over the bar.
        for (uint32_t id : c.glows) {
            const FrameRect want = RectOf(FrameGetChild(f, id == 3 ? GM_SK_PROGRESS_CHILD_BAR : GM_SK_PROGRESS_CHILD_ICON));
            ExpectRect(RectOf(FrameGetChild(f, id)), want, "glow");
        }
        if (c.msg == GM_SK_PROGRESS_MSG_INSTANT) {
            EXPECT_EQ(Bar(f).value, 1u);
        }
        if (c.msg == GM_SK_PROGRESS_MSG_STOPPED) {
            EXPECT_EQ(Bar(f).rate, 0.0f);
        }
        FrameDestroy(f);
    }
}

TEST_F(GmCtlSkProgressTest, AGlowFadesInToItsOpacityThenOutAndGoes) {
    struct Case {
        uint32_t msg, child;
        float    in, opacity, out;
    } const kCases[] = {
        {GM_SK_PROGRESS_MSG_DONE, 1, 0.2f, 0.8f, 1.1f},
        {GM_SK_PROGRESS_MSG_STOPPED, 2, 0.2f, 1.0f, 0.7f},
        {GM_SK_PROGRESS_MSG_STOPPED, 3, 1.3f, 0.7f, 2.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.child);
        const FrameId f = Make({100, 500}, {100, 40});
        FrameSendMessage(f, c.msg, 0, 0);
        const FrameId g = FrameGetChild(f, c.child);
        ASSERT_NE(g, 0u);
        EXPECT_EQ(FrameGetAlpha(g), 0.0f);
        // Half way through the fade-in it is on its way; just after it, there.
        const uint32_t inMs = uint32_t(std::lround(c.in * 1000));
        for (uint32_t t = 0; t < inMs / 2; t += 10) Tick(10);
        EXPECT_GT(FrameGetAlpha(g), c.opacity * 0.3f);
        EXPECT_LT(FrameGetAlpha(g), c.opacity * 0.7f);
        // The fade-out starts where the fade-in ends: the brightest is the opacity.
        float brightest = 0;
        for (uint32_t t = inMs / 2; t < inMs + 30; t += 10) Tick(10), brightest = std::max(brightest, FrameGetAlpha(g));
        EXPECT_NEAR(brightest, c.opacity, 0.015f * c.opacity / std::min(c.in, c.out));  // a step of 10 ms
        EXPECT_LE(brightest, c.opacity + 1e-4f);
        // Most of the fade-out later it is still there and fainter; after it, gone.
        const uint32_t outMs = uint32_t(std::lround(c.out * 1000));
        for (uint32_t t = 0; t + 10 < outMs - 50; t += 10) Tick(10);
        ASSERT_TRUE(FrameIsValid(g));
        EXPECT_LT(FrameGetAlpha(g), c.opacity * 0.2f);
        for (uint32_t t = 0; t < 120 && FrameIsValid(g); t += 10) Tick(10);
        EXPECT_FALSE(FrameIsValid(g));
        FrameDestroy(f);
    }
}

TEST_F(GmCtlSkProgressTest, ChildNotificationsReachTheParentAsTheControlsOwn) {
    const FrameId f = Make({100, 500}, {100, 40});
    const FrameId icon = FrameGetChild(f, GM_SK_PROGRESS_CHILD_ICON);
    const FrameId bar = FrameGetChild(f, GM_SK_PROGRESS_CHILD_BAR);
    heard.clear();
    // What the frame system and the children tell the control.
    const auto tell = [&](FrameId child, uint32_t code, uint32_t value) {
        FrameNotifyRecord n{child, FrameGetChildId(child), code, value, 0};
        FrameDispatch(f, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    };
    tell(icon, FRAME_NOTIFY_MOUSE, 31);  // a pointer event on the icon
    tell(bar, 6, 32);                     // the bar's own code
    tell(icon, 6, 33);                    // code 6 from another child goes nowhere
    tell(bar, FRAME_NOTIFY_MOUSE, 34);
    const std::vector<Heard> want{{7, 31}, {6, 32}, {7, 34}};
    std::vector<Heard> fromControl;
    for (const Heard& h : heard)
        if (h.code == 6 || h.code == 7) fromControl.push_back(h);
    EXPECT_EQ(fromControl, want);
}

}  // namespace
