// The game view's forms of the game data against the form placement model
// (Tools/Refs/Ui/Game/gm-view-form-model over Tools/Refs/Engine/Frame/frame-form-model's
// rules): every control of "GmView", "GmView-Dialog", "GmView-Popup" and
// "GmView-Party" lands where the model puts it, in parents of three sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace frtest;

// Runs the Python model as a subprocess, which writes a form file and prints the rectangles it
// expects, then loads that file, builds each printed case from bare frames and compares where they
// land. Loaded forms outlive a single test, so the fixture resets them both before and after.
class GmViewForm : public CycleTest {
protected:
    void SetUp() override {
        CycleTest::SetUp();
        FrameFormsReset();
    }
    void TearDown() override {
        FrameFormsReset();
        CycleTest::TearDown();
    }
    static uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
    // Gives left, top, width and height from the parent's client top-left corner with y growing
    // downwards, the order of the model's numbers. Frame rects grow upwards: with a parent top of
    // 600, a frame from bottom 560 to top 590 yields top 10 and height 30.
    static std::vector<float> TopDown(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f), p = FrameGetClientRect(FrameGetParent(f));
        return {r.left - p.left, p.top - r.top, r.right - r.left, r.top - r.bottom};
    }
};

TEST_F(GmViewForm, EveryControlLandsWhereTheModelPutsIt) {
    const TestScratch scratch("gmview-forms");
    const std::string ini = scratch.Path("gmview.ini");
    const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Game/gm-view-form-model '" + ini + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The output is read to its end first, so the script cannot block on a full pipe; pclose then
    // waits for it to exit, after which the ini is complete and can be loaded.
    ASSERT_EQ(pclose(p), 0) << cmd;
    ASSERT_TRUE(FrameLoadForms(std::u16string(ini.begin(), ini.end()).c_str()));

    struct Case {
        std::string form;
        float       width, height;
        std::vector<std::pair<std::string, std::vector<float>>> controls;
    };
    std::vector<Case> cases;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        // "case F 800 600" opens a case, and each following "expect N 10 10 40 30" adds a control
        // to the latest one. Names end at whitespace.
        if (kind == "case") {
            Case c;
            s >> c.form >> c.width >> c.height;
            cases.push_back(c);
        } else if (kind == "expect" && !cases.empty()) {
            std::string name;
            std::vector<float> want(4);
            s >> name >> want[0] >> want[1] >> want[2] >> want[3];
            cases.back().controls.push_back({name, want});
        }
    }
    ASSERT_EQ(cases.size(), 12u);  // four forms, three sizes
    size_t checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << " in " << c.width << " x " << c.height);
        const FrameId parent = FrameCreate(root, 0, 1, Plain, 0, u"parent");
        FrameSetRect(parent, {0, 0}, {c.width, c.height});
        std::vector<FrameId> kids;
        uint32_t id = 0;
        // Creation order matters: kids[i] is later compared with controls[i].
        for (const auto& [name, want] : c.controls) {
            const std::u16string wide(name.begin(), name.end());
            kids.push_back(FrameCreate(parent, 0, ++id, Plain, 0, wide.c_str()));
        }
        const std::u16string form(c.form.begin(), c.form.end());
        FrameApplyForm(parent, form.c_str());
        Tick();
        for (size_t i = 0; i < kids.size(); ++i) {
            // Exact float equality, with no tolerance for rounding in the printed numbers.
            EXPECT_EQ(TopDown(kids[i]), c.controls[i].second) << c.controls[i].first;
            ++checked;
        }
        FrameDestroy(parent);
        Tick();
    }
    // Cases without controls would pass silently; this floor catches that.
    EXPECT_GT(checked, 200u);
}

}  // namespace
