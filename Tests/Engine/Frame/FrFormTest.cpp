// Forms: loading (messages, refusals), applying, the placement of bound
// children against the worked examples and against a separate model of the
// rules (Tools/Refs/Engine/Frame/frame-form-model, whose INI writer made form-cases.ini).
#include <fstream>
#include <sstream>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Support/Scaling.h"
#include "Tests/Support/TestScratch.h"

using namespace frtest;

namespace {

// Each test feeds INI text, a file or a control array to the form loader, makes named or numbered
// children under a parent, applies a form and compares their rectangles after a layout pass. Load
// hands text to the loader through a profile, Parent makes a frame of known size, and TopDown
// turns bottom-up rectangles into the forms' top-down coordinates. Loader messages reach the
// static list in Logged through Sink, which keeps level 2 only, and Messages returns them for
// exact comparison. That list outlives a test, so SetUp clears it before adding the sink.
std::vector<std::u16string>& Logged() {
    static std::vector<std::u16string> l;
    return l;
}
void Sink(int32_t level, const char16_t* text) {
    if (level == 2) Logged().push_back(text);
}

// Cuts each UTF-16 unit down to one char, so it suits ASCII text only.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class FrForm : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameFormsReset();
        FrameComputeScreen(1024, 768);
        FrameRunLayout();
        Logged().clear();
        // Added last, so that nothing logged by the resets and the first layout can appear in a
        // test's messages.
        LogAddSink(Sink);
    }
    void TearDown() override {
        // The sink goes first, so that whatever the teardown logs is not collected.
        LogRemoveSink(Sink);
        FrameFormsReset();
        FrameTest::TearDown();
    }
    static void Load(const std::u16string& body) {
        HProfile h = ProfileCreate();
        // The byte order mark leads the text as it would in a UTF-16 file; callers pass the body
        // without it.
        const std::u16string text = u"\uFEFF" + body;
        ProfileParseText(h, text.data(), uint32_t(text.size()));
        FrameLoadFormsFromProfile(h, u"test");
        HandleClose(h);
    }
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& m : Logged()) out.push_back(Narrow(m));
        return out;
    }
    // A parent of w x h at the screen's bottom-left.
    FrameId Parent(float w, float h) {
        const FrameId p = Make("parent", 0);
        FrameSetRect(p, {0, 0}, {w, h});
        // Placements are read back from the layout, so the parent is laid out before a test uses
        // its size.
        FrameRunLayout();
        return p;
    }
    // {left, top-down y, width, height} of a child inside its parent.
    static std::vector<float> TopDown(FrameId f) {
        // Engine rectangles have y growing upward, so the top-down y is the parent's top minus the
        // child's top. A 10 x 10 child at (5, 5) in a parent 400 high has its top at 15 and
        // reports y = 385.
        const FrameRect r = FrameGetOuterRect(f), p = FrameGetClientRect(FrameGetParent(f));
        return {r.left - p.left, p.top - r.top, r.right - r.left, r.top - r.bottom};
    }
};

TEST_F(FrForm, WorkedExamplesPlaceChildrenByTheirAnchors) {
    // An anchored side keeps its design distance. Ok ends 400 - 300 - 80 = 20 from the right and
    // 300 - 250 - 20 = 30 from the bottom, so a 500 x 400 parent puts it at (400, 350). Title,
    // held left and right, widens by the extra 100. Icon has no letters and moves by half the
    // growth on both axes: 180 + 50 and 100 + 50.
    Load(u"[Dialog]\r\nDefSize=400,300\r\nOk=300,250,80,20,RB\r\nTitle=0,0,400,20,LRT\r\n"
         u"Icon=180,100,40,40\r\nSide=10,20,30,40,L-T\r\n");
    EXPECT_TRUE(Messages().empty());
    const FrameId p = Parent(500, 400);
    FrameId ok = Make("ok", p, 0, 0, 0, u"ok");        // names match without regard to case
    FrameId title = Make("title", p, 0, 0, 0, u"Title");
    FrameId icon = Make("icon", p, 0, 0, 0, u"ICON");
    FrameId side = Make("side", p, 0, 0, 0, u"Side");
    FrameId other = Make("other", p, 0, 0, 0, u"Other");
    FrameSetRect(other, {5, 5}, {10, 10});
    // Not a count of bound children: the test with many forms binds a single child and expects
    // 65541.
    EXPECT_EQ(FrameApplyForm(p, u"dialog"), 4u);
    FrameRunLayout();
    EXPECT_EQ(TopDown(ok), (std::vector<float>{400, 350, 80, 20}));
    EXPECT_EQ(TopDown(title), (std::vector<float>{0, 0, 500, 20}));
    EXPECT_EQ(TopDown(icon), (std::vector<float>{230, 150, 40, 40}));
    EXPECT_EQ(TopDown(side), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(TopDown(other), (std::vector<float>{5, 385, 10, 10}));  // no control: its own placement
    EXPECT_EQ(FrameFormGetDesignSize(p).width, 400);
    // The bound children follow the parent's size.
    FrameSetRect(p, {0, 0}, {600, 500});
    // The form is not applied again; another layout pass alone moves the children. Ok goes to 600
    // - 20 - 80 = 500 and 500 - 30 - 20 = 450.
    FrameRunLayout();
    EXPECT_EQ(TopDown(ok), (std::vector<float>{500, 450, 80, 20}));
    EXPECT_EQ(TopDown(title), (std::vector<float>{0, 0, 600, 20}));
    EXPECT_EQ(FrameApplyForm(p, u"NoSuchForm"), 0u);
}

TEST_F(FrForm, FileProblemsAreLoggedAndLoadingGoesOn) {
    struct Case {
        const char*      what;
        std::u16string   text;
        std::vector<std::string> messages;
        uint32_t         forms, controls;
    };
    // "AAES" and "AAUC" have the same StrHashI value.
    ASSERT_EQ(StrHashI(u"AAES"), StrHashI(u"AAUC"));
    // The counts show how much each problem costs. A missing DefSize is only reported and the
    // control still counts. A form whose name collides is dropped with all its controls, while a
    // colliding key or an out-of-range field drops one control and the rest of the section loads.
    // A DefSize out of range drops its form, yet G after it is read. Field numbers in messages
    // start at 0 and include the anchor letters, which makes the minimum height field 6.
    const Case cases[] = {
        {"L and T need no design size", u"[F]\r\nA=1,2,3,4,LT\r\n", {}, 1, 1},
        {"R without a design width", u"[F]\r\nA=1,2,3,4,RT\r\n",
         {"Control 'A' in form 'F' requires a non-zero 'DefSize' width value"}, 1, 1},
        {"no letters, no design size", u"[F]\r\nA=1,2,3,4\r\n",
         {"Control 'A' in form 'F' requires a non-zero 'DefSize' width value",
          "Control 'A' in form 'F' requires a non-zero 'DefSize' height value"}, 1, 1},
        {"S needs no design size", u"[F]\r\nA=1,2,3,4,S\r\n", {}, 1, 1},
        {"form names with one hash", u"[AAES]\r\nA=1,2,3,4,LT\r\n[aauc]\r\nB=1,2,3,4,LT\r\nC=1,1,1,1,LT\r\n",
         {"Frame: Form 'aauc' hashes to same value as an existing form."}, 1, 1},
        {"control keys with one hash", u"[F]\r\nAAES=1,2,3,4,LT\r\nAAUC=1,2,3,4,LT\r\nC=0,0,1,1,LT\r\n",
         {"Frame: Control key 'AAUC' in form 'F' hashes to the same value as another key in the same section."}, 1, 2},
        {"x beyond 16 bits", u"[F]\r\nA=70000,2,3,4,LT\r\nB=1,2,3,4,LT\r\n",
         {"Frame: Control 'A' in form 'F': field 0 value 70000 is out of range; the control is skipped."}, 1, 1},
        {"y below -32768", u"[F]\r\nA=0,-40000,3,4,LT\r\n",
         {"Frame: Control 'A' in form 'F': field 1 value -40000 is out of range; the control is skipped."}, 1, 0},
        {"minimum height beyond 16 bits", u"[F]\r\nA=0,0,3,4,LT,0,65536\r\n",
         {"Frame: Control 'A' in form 'F': field 6 value 65536 is out of range; the control is skipped."}, 1, 0},
        {"design size beyond 16 bits", u"[F]\r\nDefSize=70000,10\r\nA=0,0,3,4,LT\r\n[G]\r\nB=0,0,1,1,LT\r\n",
         {"Frame: 'DefSize' of form 'F' (70000, 10) is out of range; the form is skipped."}, 1, 1},
    };
    for (const Case& c : cases) {
        // Nearly all cases name their form F, so a form left from the previous case would collide
        // with the next one.
        FrameFormsReset();
        Logged().clear();
        Load(c.text);
        EXPECT_EQ(Messages(), c.messages) << c.what;
        EXPECT_EQ(FrameFormCount(), c.forms) << c.what;
        EXPECT_EQ(FrameFormControlCount(), c.controls) << c.what;
    }
}

TEST_F(FrForm, AnUnreadableFileIsLoggedByName) {
    EXPECT_FALSE(FrameLoadForms(u"/nonexistent/forms.ini"));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Frame: Failed to load form file /nonexistent/forms.ini"}));
    // A failed load leaves no partly made form behind.
    EXPECT_EQ(FrameFormCount(), 0u);
}

TEST_F(FrForm, ControlsOfManyFormsNeverBindAnotherFormsControls) {
    // More than 65,535 controls before the last form: its first control
    // index must not wrap onto the first form's controls.
    std::u16string text = u"[Big]\r\nDefSize=100,100\r\n";
    // Keys K0 to K65539 put the first control of Last at index 65540, which 16 bits would store as
    // 65540 - 65536 = 4, an entry of Big.
    for (int i = 0; i < 65540; ++i) {
        const std::string key = "K" + std::to_string(i) + "=1,1,1,1,LT\r\n";
        text += std::u16string(key.begin(), key.end());
    }
    text += u"[Last]\r\nDefSize=100,100\r\nButton=7,9,20,10,LT\r\n";
    Load(text);
    // 65540 + 1: also proves that no generated key was dropped for sharing a hash with another.
    EXPECT_EQ(FrameFormControlCount(), 65541u);
    const FrameId p = Parent(100, 100);
    const FrameId b = Make("b", p, 0, 0, 0, u"Button");
    EXPECT_EQ(FrameApplyForm(p, u"Last"), 65541u);
    FrameRunLayout();
    EXPECT_EQ(TopDown(b), (std::vector<float>{7, 9, 20, 10}));
}

// Loading costs time in proportion to the file: doubling the controls of
// one form, or the number of forms, at most doubles the time (with slack
// for the machine; a cost growing with the square would give about 4).
TEST_F(FrForm, LoadingTimeGrowsLinearlyWithControlsAndForms) {
    auto oneForm = [](uint32_t n) {
        std::u16string text = u"\uFEFF[Big]\r\nDefSize=100,100\r\n";
        for (uint32_t i = 0; i < n; ++i) {
            const std::string key = "K" + std::to_string(i) + "=1,1,1,1,LT\r\n";
            text += std::u16string(key.begin(), key.end());
        }
        return text;
    };
    auto manyForms = [](uint32_t n) {
        // The mark is added here because the timed loads call the parser themselves and do not go
        // through Load.
        std::u16string text = u"\uFEFF";
        for (uint32_t i = 0; i < n; ++i) {
            const std::string form = "[F" + std::to_string(i) + "]\r\nA=1,1,1,1,LT\r\n";
            text += std::u16string(form.begin(), form.end());
        }
        return text;
    };
    // The unary plus turns each captureless lambda into a plain function pointer. That gives both
    // one type for the list and lets the failure text below compare them.
    for (auto make : {+oneForm, +manyForms}) {
        const double ratio = scaling::DoublingRatio(5000, 3, [&](uint32_t n) {
            // Each run reuses the same form names, so without a reset every run after the first
            // would meet its own forms again and be refused.
            FrameFormsReset();
            const std::u16string text = make(n);
            HProfile h = ProfileCreate();
            ProfileParseText(h, text.data(), uint32_t(text.size()));
            // Started after the text is built and parsed, so that only the form loader is timed.
            scaling::Stopwatch watch;
            FrameLoadFormsFromProfile(h, u"test");
            const double seconds = watch.Seconds();
            HandleClose(h);
            // A run that skipped controls would be fast for the wrong reason.
            EXPECT_EQ(FrameFormControlCount(), n);
            return seconds;
        });
        // The limit lies midway between 2 for linear cost and 4 for quadratic cost.
        EXPECT_LT(ratio, 3.0) << (make == +oneForm ? "controls of one form" : "forms");
    }
    // The log is not cleared between runs, so this covers all sizes of both shapes.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(FrForm, RegisteredFormsBindByChildIdAndKeepTheFirstDefinition) {
    const FrameId p = Parent(300, 200);
    const FrameId a = Make("a", p, 0, 0, 5);
    // Fields in order: child id, x, y, width, height, anchors, minimum width, minimum height. The
    // width of 30 is below the minimum of 50, so the child comes out 50 wide.
    const FrameFormControl first[] = {{5, 10, 20, 30, 40, FRAME_FORM_LEFT | FRAME_FORM_TOP, 50, 0}};
    // Registering also binds the parent's children; there is no separate FrameApplyForm call.
    EXPECT_EQ(FrameRegisterForm(p, u"Code", 100, 100, 1, first), 1u);
    FrameRunLayout();
    EXPECT_EQ(TopDown(a), (std::vector<float>{10, 20, 50, 40}));  // the control's minimum width
    // The same name in another case. Had it replaced the first form, the child would move to (0,
    // 0) with size 1 x 1.
    const FrameFormControl second[] = {{5, 0, 0, 1, 1, FRAME_FORM_LEFT | FRAME_FORM_TOP, 0, 0}};
    EXPECT_EQ(FrameRegisterForm(p, u"CODE", 100, 100, 1, second), 1u);
    FrameRunLayout();
    EXPECT_EQ(TopDown(a), (std::vector<float>{10, 20, 50, 40}));
    EXPECT_EQ(FrameFormGetMinSize(a).width, 50);
}

TEST_F(FrForm, ScreenFormPlacesTopLevelWindowsAndScreenRelativeControls) {
    Load(u"[SCREEN]\r\nDefSize=800,600\r\nMenu=0,0,200,30,RT\r\n"
         u"[Win]\r\nDefSize=200,100\r\nPin=10,20,5,5,LTS\r\n");
    const FrameId menu = Make("menu", 0, 0, 0, 0, u"Menu");
    // Frame 0 stands for the screen, so its form binds top-level frames.
    EXPECT_EQ(FrameApplyForm(0, u"SCREEN"), 1u);
    // Menu2 has no control in the screen form, so the window keeps the rectangle set below.
    const FrameId win = Make("win", 0, 0, 0, 0, u"Menu2");
    FrameSetRect(win, {100, 100}, {200, 100});
    const FrameId pin = Make("pin", win, 0, 0, 0, u"Pin");
    // Without S the pin would be measured from the window: left 100 + 10 = 110, and 768 - 200 + 20
    // = 588 down from the top of the screen.
    FrameApplyForm(win, u"Win");
    FrameRunLayout();
    // The design distance to the right edge (600) kept on a 1024 screen.
    EXPECT_EQ(TopDown(menu), (std::vector<float>{224, 0, 200, 30}));
    // S: at screen (10, 20) whatever the parent's position.
    const FrameRect r = FrameGetOuterRect(pin);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(768 - r.top, 20);
}

TEST_F(FrForm, RandomFormsMatchTheModel) {
    // A private copy: reading opens lock the file, and this test runs in
    // several test processes at once.
    const TestScratch scratch("form-cases");
    const std::string path =
        TestScratchCopy(scratch, VY_SOURCE_DIR "/Tests/Engine/Frame/form-cases.ini", "form-cases.ini");
    ASSERT_TRUE(FrameLoadForms(std::u16string(path.begin(), path.end()).c_str()));
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Frame/form-cases.txt");
    ASSERT_TRUE(in.good());
    std::string line, caseName;
    FrameId parent = 0;
    std::vector<std::pair<std::string, std::string>> expectations;
    int checked = 0;
    // Checks the case read so far. It runs when the next case starts and once after the last line,
    // and does nothing while no parent exists, as on the first case line. Children are made in the
    // order of the expectations, so one index serves both lists.
    auto finish = [&]() {
        if (!parent) return;
        std::vector<FrameId> kids;
        for (auto& e : expectations) {
            std::u16string n(e.first.begin(), e.first.end());
            kids.push_back(Make(e.first, parent, 0, 0, 0, n.c_str()));
        }
        std::u16string form(caseName.begin(), caseName.end());
        FrameApplyForm(parent, form.c_str());
        FrameRunLayout();
        for (size_t i = 0; i < kids.size(); ++i) {
            std::istringstream s(expectations[i].second);
            std::string first;
            s >> first;
            // An expectation holds either this word or four numbers: x, y, width and height.
            if (first == "refused") {
                // No control: the child keeps its own (empty) placement.
                EXPECT_EQ(FrameFormGetMinSize(kids[i]).width, 0) << caseName;
                EXPECT_EQ(FrameFormGetSize(kids[i], {100, 100}).width, 0) << caseName;
                continue;
            }
            float want[4];
            want[0] = std::stof(first);
            s >> want[1] >> want[2] >> want[3];
            EXPECT_EQ(TopDown(kids[i]), (std::vector<float>{want[0], want[1], want[2], want[3]}))
                << caseName << " " << expectations[i].first;
            ++checked;
        }
        FrameDestroy(parent);
        parent = 0;
        expectations.clear();
    };
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "case") {
            // Must come before caseName and parent are overwritten, since finish still reads the
            // previous case from them.
            finish();
            int n;
            float w, h;
            s >> n >> w >> h;
            caseName = "Case" + std::to_string(n);
            parent = Parent(w, h);
        } else if (kind == "expect") {
            std::string key, rest;
            s >> key;
            std::getline(s, rest);
            expectations.push_back({key, rest});
        }
    }
    finish();
    // Guards against a case file that is empty or misread, which would otherwise pass without
    // comparing anything. Refused controls are not counted.
    EXPECT_GT(checked, 100);
}

}  // namespace
