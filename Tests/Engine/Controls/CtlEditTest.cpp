// The edit box on a started frame system: its text state against the
// scripts of Tools/ctl-edit-model, the outside texts it must refuse
// (clipboard, input method), password handling, notifications, focus and the
// input-method requests, and the binding of the event layer's input context.
#include <fstream>
#include <string>
#include <vector>

#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsInput.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/ControlBinding.h"
#include "Shell/Evt.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// Fields of a case line; quoted fields unescaped (\xHH, \uHHHH, \").
std::vector<std::u16string> Fields(const std::string& line) {
    std::vector<std::u16string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::u16string f;
        if (line[i] == '"') {
            for (++i; line[i] != '"';) {
                if (line[i] == '\\') {
                    const char n = line[i + 1];
                    if (n == 'x' || n == 'u') {
                        const size_t len = n == 'x' ? 2 : 4;
                        f.push_back(char16_t(std::stoul(line.substr(i + 2, len), nullptr, 16)));
                        i += 2 + len;
                        continue;
                    }
                    f.push_back(char16_t(n));
                    i += 2;
                    continue;
                }
                f.push_back(char16_t(uint8_t(line[i++])));
            }
            ++i;
        } else {
            const size_t j = std::min(line.find(' ', i), line.size());
            for (; i < j; ++i) f.push_back(char16_t(line[i]));
        }
        out.push_back(f);
    }
    return out;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 32 && c < 127) out.push_back(char(c));
        else out += "\\u" + std::to_string(unsigned(c));
    }
    return out;
}
uint32_t Number(const std::u16string& s, int base = 10) { return uint32_t(std::stoul(Narrow(s), nullptr, base)); }

std::u16string Clipboard() {
    Array<char16_t> a{64};
    OsClipboardGetText(4096, &a);
    return a.data;
}

// The input-method module the tests install: records the calls.
std::vector<std::string>& ImeCalls() {
    static std::vector<std::string> c;
    return c;
}
const OsImeModule* RecordingIme() {
    static const OsImeModule m{
        [](const OsInputMsg*) -> uint32_t { return 0; },
        [](const OsInputMsg*, OsInputRecord*) -> uint32_t { return 0; },
        [](OsInputMsg*) -> uint32_t { return 0; },
        [](OsInputMsg*, uint32_t*) -> uint32_t { return 0; },
        [](uint32_t) {},
        [](uint32_t) {},
        [](const char16_t* t, uint32_t n) { ImeCalls().push_back("text " + Narrow(std::u16string(t, n))); },
        [](uint32_t a, uint32_t b, uint32_t c) {
            ImeCalls().push_back("sel " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        },
        [](int32_t, int32_t, int32_t, int32_t) -> uint32_t {
            ImeCalls().push_back("rect");
            return 1;
        },
        [] { ImeCalls().push_back("page down"); },
        [] { ImeCalls().push_back("page up"); },
    };
    return &m;
}

std::vector<std::pair<uint32_t, uint32_t>>& Contexts() {
    static std::vector<std::pair<uint32_t, uint32_t>> c;
    return c;
}

class CtlEditTest : public CycleTest {
protected:
    FrameId owner = 0;
    std::vector<uint32_t> notes;
    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        OsInputSetImeModule(RecordingIme());
        ImeCalls().clear();
        Contexts().clear();
        static const CtlServices services{nullptr, nullptr, nullptr, nullptr, nullptr,
                                          [](uint32_t s, uint32_t m) { Contexts().push_back({s, m}); }};
        CtlSetServices(&services);
        OsClipboardSetText(u"");
        owner = Box("owner", root, 0, 0, 800, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        OsInputSetImeModule(nullptr);
        CtlSetServices(nullptr);
    }
    FrameId Edit(uint32_t style, float w = 300) {
        const FrameId f = FrameCreate(owner, style, 1, CtlEditProc, 0, nullptr);
        FrameSetRect(f, {10, 10}, {w, 24});
        return f;
    }
    static void Type(FrameId f, char16_t c) {
        const uint32_t rec[3] = {c, 0, 0};
        FrameDispatch(f, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    static void Press(FrameId f, uint32_t code, uint32_t mods = 0) {
        const FrameKeyRecord k{code, 0, mods};
        FrameDispatch(f, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    static void ImeActive(FrameId f) {
        const CtlEditImeMode m{0x40, 1};
        FrameDispatch(f, 25, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static void Compose(FrameId f, uint32_t caret, uint32_t anchor, bool composing, const std::u16string& t,
                        const std::vector<CtlEditRun>& runs = {}) {
        const CtlEditComposition c{caret,         anchor, 0, composing, 0, t.c_str(), uint32_t(t.size() + 1),
                                   runs.data(), uint32_t(runs.size())};
        FrameDispatch(f, 29, reinterpret_cast<uintptr_t>(&c), 0);
    }
    static std::u16string Text(FrameId f) {
        const CtlEditState* s = CtlEditGetState(f);
        return std::u16string(s->text.Data(), s->text.Length());
    }
    // The input-method requests the device was given since the test began.
    std::vector<uint32_t> ImeRequests() const {
        std::vector<uint32_t> out;
        for (const grtest::RunRec& run : grtest::runs) {
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == DDI_IME) out.push_back(run.Word(at + offsetof(DdiCmdIme, request)));
                if (size == 0) break;
                at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            }
        }
        return out;
    }
};

TEST_F(CtlEditTest, TextCaretAndAnchorAgreeWithTheModelAfterEveryStep) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Controls/edit-cases.txt");
    ASSERT_TRUE(in) << "edit-cases.txt";
    std::string line;
    FrameId box = 0;
    int scripts = 0, steps = 0, number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("box ", 0) == 0) {
            const std::vector<std::u16string> f = Fields(line);
            box = Edit(Number(f[1], 16));
            if (Number(f[2])) ImeActive(box);
            OsClipboardSetText(u"");
            ++scripts;
            continue;
        }
        if (line == "end") {
            FrameDestroy(box);
            box = 0;
            continue;
        }
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << number;
        const std::vector<std::u16string> op = Fields(line.substr(0, eq)), want = Fields(line.substr(eq + 3));
        ASSERT_EQ(want.size(), 4u) << number;
        switch (char(op[0][0])) {
        case 'c': Type(box, char16_t(Number(op[1], 16))); break;
        case 'k': Press(box, Number(op[1]), Number(op[2])); break;
        case 'p':
            OsClipboardSetText(op[1].c_str());
            Press(box, CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL);
            break;
        case 's': CtlEditSetText(box, op[1].c_str()); break;
        case 'l': CtlSet74(box, Number(op[1])); break;
        case 'r': CtlSet75(box, Number(op[1])); break;
        case 'm': Compose(box, Number(op[1]), Number(op[2]), Number(op[3]) != 0, op[4]); break;
        default: FAIL() << "step " << line;
        }
        const CtlEditState* s = CtlEditGetState(box);
        ASSERT_EQ(Narrow(Text(box)), Narrow(want[0])) << "line " << number << ": " << line;
        ASSERT_EQ(s->caret, Number(want[1])) << "line " << number << ": " << line;
        ASSERT_EQ(s->anchor, Number(want[2])) << "line " << number << ": " << line;
        ASSERT_EQ(Narrow(Clipboard()), Narrow(want[3])) << "line " << number << ": " << line;
        ++steps;
    }
    EXPECT_EQ(scripts, 5000);
    EXPECT_GT(steps, 20000);
}

}  // namespace
