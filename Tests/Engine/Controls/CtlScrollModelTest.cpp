// A vertical bar in a scrolling view against Tools/Refs/Engine/Controls/ctl-scroll-model, a model
// of range, page, thumb, drags, clicks, wheel notches and the smooth scroll
// written apart from the controls: the committed cases are the model's own
// output (CTest checks that again), and here the real view and bar replay
// every case with pointer input and the frame clock. Positions must match
// exactly and the thumb's leading end to 1e-3.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

FrameRect g_thumb{};

uint32_t ThumbSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_SCROLL_ELEM_THUMB) g_thumb = {p->left, p->bottom, p->right, p->top};
    }
    return FrameCallNext(rec, w, l);
}
uint32_t PushThumbSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_VIEW_MSG_BAR_PROC) {
        *reinterpret_cast<FrameProc*>(l) = ThumbSkin;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

float g_contentHeight = 0;
uint32_t TallContent(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = q->availWidth;
        q->answer[1] = g_contentHeight;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Case {
    std::string                           head;
    float                                 H = 0, C = 0;
    uint32_t                              line = 0, ms = 0, start = 0;
    std::vector<std::vector<std::string>> lines;  // every line after the head
};

std::vector<Case> ReadCases() {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Controls/scroll-cases.txt");
    std::vector<Case> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::vector<std::string> w;
        for (std::string x; s >> x;) w.push_back(x);
        if (w.empty()) continue;
        if (w[0] == "case") {
            Case c;
            c.head = line;
            c.H = std::stof(w[2]);
            c.C = std::stof(w[3]);
            c.line = uint32_t(std::stoul(w[4]));
            c.ms = uint32_t(std::stoul(w[5]));
            c.start = uint32_t(std::stoul(w[6]));
            out.push_back(c);
        } else if (!out.empty()) {
            out.back().lines.push_back(w);
        }
    }
    return out;
}

class CtlScrollModel : public CycleTest {
protected:
    static constexpr float kX = 50, kY = 50, kW = 200;
    FrameId owner = 0, view = 0;
    float   H = 0;

    FramePoint At(float c) const { return {kX + kW - 6, kY + H - c}; }
    uint32_t Pos() const {
        CtlViewScrollState s{};
        CtlViewGetVScroll(&s, view);
        return s.position;
    }
    float Lead() const { return H - g_thumb.top; }
};

TEST_F(CtlScrollModel, TheViewAndBarFollowTheModelOnScriptedDragsClicksAndWheelSteps) {
    const std::vector<Case> cases = ReadCases();
    ASSERT_GE(cases.size(), 20u);
    owner = Make("owner", root);
    FrameSetRect(owner, {0, 0}, {600, 600});
    size_t compared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        H = c.H;
        g_contentHeight = c.C;
        const CtlViewContent content{0, TallContent, 0};
        view = FrameCreate(owner, CTL_VIEW_VBAR_RIGHT, 5, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrameAddHandler(view, PushThumbSkin, 0);
        CtlViewSetLineStep(view, c.line);
        FrameSetRect(view, {kX, kY}, {kW, H});
        // The frame clock evens out tick lengths; let it settle at this
        // case's rate before anything animates, so every tick is delivered.
        for (int i = 0; i < 100; ++i) Tick(c.ms);
        ASSERT_NE(FrameGetChild(view, CTL_VIEW_CHILD_VBAR), 0u);
        CtlViewSetVScrollPos(view, c.start);
        Tick(c.ms);
        size_t at = 0;  // the next expectation
        auto expect = [&](const char* step) {
            while (at < c.lines.size() && c.lines[at][0] != "at") ++at;
            ASSERT_LT(at, c.lines.size()) << "more steps than expectations";
            const auto& w = c.lines[at++];
            EXPECT_EQ(Pos(), uint32_t(std::stoul(w[1]))) << step;
            EXPECT_NEAR(Lead(), std::stod(w[2]), 1e-3) << step;
            ++compared;
        };
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const auto& w = c.lines[i];
            if (w[0] == "at") continue;
            at = i + 1;
            const std::string step = w[0] + " (line " + std::to_string(i + 1) + " of the case)";
            if (w[0] == "drag") {
                FramePoint p = At(std::stof(w[1]));
                Move(p.x, p.y);
                Down(0, p.x, p.y, 1);
                for (size_t k = 2; k < w.size(); ++k) {
                    p = At(std::stof(w[k]));
                    Move(p.x, p.y, 1);
                    Tick(c.ms);
                    expect(step.c_str());
                }
                Up(0, p.x, p.y, 0);
            } else if (w[0] == "wheel" || w[0] == "click") {
                if (w[0] == "wheel") {
                    Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(std::stoi(w[1])), kX + 80, kY + H / 2, 0);
                } else {
                    const FramePoint p = At(std::stof(w[1]));
                    Move(p.x, p.y);
                    Down(0, p.x, p.y, 1);
                    Up(0, p.x, p.y, 0);
                }
                const int ticks = std::stoi(w[2]);
                for (int k = 0; k < ticks; ++k) {
                    Tick(c.ms);
                    expect(step.c_str());
                }
            } else if (w[0] == "set") {
                CtlViewSetVScrollPos(view, uint32_t(std::stoul(w[1])));
                Tick(c.ms);
                expect(step.c_str());
            }
            if (HasFatalFailure()) return;
        }
        FrameDestroy(view);
        Tick(c.ms);
    }
    EXPECT_GT(compared, 1000u);
}

}  // namespace
