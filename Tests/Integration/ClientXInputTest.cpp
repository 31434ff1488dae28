// The login screen driven only with X input (xdotool) in the client's real
// window, on the X server the test runs under (xvfb-run at the screen size
// CTest gives it). Clicks go to the centres of the frames' rectangles in the
// client's own frame dump, in window pixels: they must land on those frames
// with the picture at the window's own size, typing must reach the field
// clicked, and a resized window (to a sensible size, to 1 x 1, to
// 8000 x 8000) must be laid out again with the dialog centred.
#include "Tests/Integration/RoadRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using roadrun::Command;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
};

// The login screen's dump: the picture's size and the account and password
// boxes (children 1 and 4 of the login control).
struct LoginDump {
    bool ok = false;
    int  width = 0, height = 0;
    Box  account, password;
};

LoginDump ReadLoginDump(const std::string& shots) {
    LoginDump d;
    std::istringstream in(roadrun::ReadFile(shots + "/login.txt"));
    std::string line;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "screen %*u pixels %d %d", &d.width, &d.height) != 2)
        return d;
    bool account = false, password = false;
    while (std::getline(in, line)) {
        unsigned depth, child;
        char state[16], kind[16] = "";
        Box b;
        if (std::sscanf(line.c_str(), "%u %u %15s %d %d %d %d %15s", &depth, &child, state, &b.x, &b.y, &b.w, &b.h,
                        kind) != 8 ||
            std::string(kind) != "edit" || std::string(state) != "shown")
            continue;
        if (child == 1 && !account) d.account = b, account = true;
        else if (child == 4 && !password) d.password = b, password = true;
    }
    d.ok = account && password;
    return d;
}

// The lines of `text` from position `from` on that start with `prefix`,
// without the prefix.
std::vector<std::string> LinesAfter(const std::string& text, size_t from, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = std::min(from, text.size());
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0)
            out.push_back(text.substr(at + prefix.size(), end - at - prefix.size()));
        at = end + 1;
    }
    return out;
}

// The last "road focus" line of the client: the focused box and its length.
bool LastFocus(const std::string& err, Box* box, int* length) {
    bool found = false;
    for (const std::string& l : LinesAfter(err, 0, "Vy: road focus on the edit box at ")) {
        Box b;
        int n = 0;
        if (std::sscanf(l.c_str(), "%d %d %d %d with %d characters", &b.x, &b.y, &b.w, &b.h, &n) != 5) continue;
        *box = b;
        *length = n;
        found = true;
    }
    return found;
}

bool Near(int a, int b) { return a - b <= 1 && b - a <= 1; }

// Whether the last frame the client drew since the text position `from`
// was laid out for width x height pixels (the frames' units in the same
// proportion, so the layout follows the picture).
bool LaidOutFor(const std::string& err, size_t from, int width, int height) {
    bool found = false;
    for (const std::string& l : LinesAfter(err, from, "Vy: road screen laid out for ")) {
        int w = 0, h = 0;
        double uw = 0, uh = 0;
        if (std::sscanf(l.c_str(), "%d x %d pixels (%lf x %lf units)", &w, &h, &uw, &uh) != 4 || uh <= 0 || h <= 0)
            continue;
        const double ratio = (uw / uh) / (double(w) / double(h));
        found = w == width && h == height && ratio > 0.99 && ratio < 1.01;
    }
    return found;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The client's game window: the visible "Velmora" window that is not the
// 600 x 200 alert.
std::string GameWindow() {
    std::string out;
    Command("for w in $(xdotool search --onlyvisible --name '^Velmora$'); do "
            "xdotool getwindowgeometry $w | grep -q 'Geometry: 600x200' || { echo $w; break; }; done",
            &out);
    return Trimmed(out);
}

// One step of a scripted drive: `act` runs once, then `done`(standard error
// so far, position of the text when `act` ran) is asked until it holds.
struct Step {
    std::string                                         name;
    std::function<bool()>                               act;
    std::function<bool(const std::string&, size_t)>     done;
};

struct Drive {
    std::vector<Step> steps;
    size_t            at = 0;
    bool              acted = false;
    size_t            mark = 0;
    std::string       failure;  // a step that could not act

    bool operator()(const std::string& err) {
        while (at < steps.size()) {
            Step& s = steps[at];
            if (!acted) {
                acted = true;
                mark = err.size();
                if (!s.act()) {
                    failure = s.name;
                    return true;
                }
            }
            if (!s.done(err, mark)) return false;
            ++at;
            acted = false;
        }
        return true;
    }
    std::string Where() const { return at < steps.size() ? steps[at].name : "all steps done"; }
};

// Runs the client on the login screen in a real window (windowed or full
// screen), answers the video card question with a click, and drives it
// with `build`'s steps once the login screen's dump is written.
struct XRun {
    roadrun::Result r;
    Drive           drive;
    LoginDump       dump;
    bool            answered = false;
};

void RunLogin(XRun* x, bool windowed, const std::function<void(XRun*, const std::string& window)>& build) {
    roadrun::Options o;
    o.character = nullptr;
    o.until = "login";
    o.salt = windowed ? 53 : 59;
    o.env = {"VELMORA_GFX=window", "SDL_VIDEODRIVER=x11"};
    if (windowed) o.args = {"-windowed"};
    o.watch = [x](const std::string& err) {
        if (x->answered || err.find("Vy: an alert window is up") == std::string::npos) return;
        std::string out;
        x->answered = Command(roadrun::AnswerAlertYes(), &out) == 0;
    };
    bool built = false;
    o.drive = [x, &built, &build](const std::string& err, const std::string& shots) {
        if (!built) {
            built = true;
            x->dump = ReadLoginDump(shots);
            const std::string window = GameWindow();
            if (!x->dump.ok || window.empty()) {
                x->drive.failure = "reading the login dump and finding the window";
                return true;
            }
            build(x, window);
        }
        return x->drive(err);
    };
    x->r = roadrun::Run(o);
}

// A click at a point of the window, in window pixels.
std::function<bool()> ClickAt(const std::string& window, std::function<std::pair<int, int>()> where) {
    return [window, where] {
        const auto [px, py] = where();
        std::string out;
        return Command("xdotool mousemove --sync --window " + window + " " + std::to_string(px) + " " +
                           std::to_string(py) + " click 1",
                       &out) == 0;
    };
}

std::function<bool()> Type(const std::string& text) {
    return [text] {
        std::string out;
        return Command("xdotool type --delay 15 '" + text + "'", &out) == 0;
    };
}

std::function<bool(const std::string&, size_t)> Focus(std::function<Box()> box, int length) {
    return [box, length](const std::string& err, size_t) {
        Box b;
        int n = 0;
        if (!LastFocus(err, &b, &n)) return false;
        const Box want = box();
        return Near(b.x, want.x) && Near(b.y, want.y) && b.w == want.w && b.h == want.h && n == length;
    };
}

// Clicks the box's centre and types: the box must take the focus and the
// text.
void ClickAndType(Drive* d, const std::string& window, std::function<Box()> box, const std::string& text,
                  int lengthAfter) {
    d->steps.push_back({"click at the box's centre", ClickAt(window, [box] {
                            const Box b = box();
                            return std::make_pair(b.CentreX(), b.CentreY());
                        }),
                        Focus(box, lengthAfter - int(text.size()))});
    if (!text.empty()) d->steps.push_back({"type " + text, Type(text), Focus(box, lengthAfter)});
}

std::pair<int, int> ScreenSize() {
    std::string out;
    int w = 0, h = 0;
    if (Command("xdotool getdisplaygeometry", &out) == 0) std::sscanf(out.c_str(), "%d %d", &w, &h);
    return {w, h};
}

void ExpectRunOk(const XRun& x) {
    EXPECT_TRUE(x.answered) << "the video card question was not answered";
    EXPECT_TRUE(x.drive.failure.empty()) << "could not act: " << x.drive.failure;
    EXPECT_EQ(x.drive.at, x.drive.steps.size()) << "stuck at: " << x.drive.Where() << "\n" << x.r.err;
    EXPECT_TRUE(x.r.ok) << x.r.err;
}

TEST(ClientXInput, CTEST_FullScreenTakesTheScreensSizeAndClicksLand) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    const auto [sw, sh] = ScreenSize();
    ASSERT_GT(sw, 0);
    XRun x;
    RunLogin(&x, false, [](XRun* x, const std::string& window) {
        Drive& d = x->drive;
        const LoginDump dump = x->dump;
        d.steps.push_back({"the screen's size", [] { return true; }, [dump](const std::string& err, size_t) {
                               return LaidOutFor(err, 0, dump.width, dump.height);
                           }});
        ClickAndType(&d, window, [dump] { return dump.password; }, "", 0);
        ClickAndType(&d, window, [dump] { return dump.account; }, "ada@example.com", 15);
        // A full-screen window someone resizes comes back to the screen's size.
        d.steps.push_back({"resize the full-screen window",
                           [window] {
                               std::string out;
                               return Command("xdotool windowsize " + window + " 700 500", &out) == 0;
                           },
                           [window, dump](const std::string&, size_t) {
                               std::string out;
                               Command("xdotool getwindowgeometry " + window, &out);
                               return out.find("Geometry: " + std::to_string(dump.width) + "x" +
                                               std::to_string(dump.height)) != std::string::npos;
                           }});
        ClickAndType(&d, window, [dump] { return dump.password; }, "", 0);
    });
    ExpectRunOk(x);
    EXPECT_EQ(x.dump.width, sw);
    EXPECT_EQ(x.dump.height, sh);
    roadrun::Finish(x.r);
}

TEST(ClientXInput, CTEST_AResizedWindowIsLaidOutAgainAndClicksLand) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    const auto [sw, sh] = ScreenSize();
    ASSERT_GT(sw, 0);
    XRun x;
    const int nw = 1200, nh = 900;
    RunLogin(&x, true, [nw, nh](XRun* x, const std::string& window) {
        Drive& d = x->drive;
        const LoginDump dump = x->dump;
        ClickAndType(&d, window, [dump] { return dump.password; }, "", 0);
        ClickAndType(&d, window, [dump] { return dump.account; }, "ada@example.com", 15);
        auto resize = [window](int w, int h) {
            return [window, w, h] {
                std::string out;
                return Command("xdotool windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h),
                               &out) == 0;
            };
        };
        auto laidOut = [](std::function<std::pair<int, int>()> size) {
            return [size](const std::string& err, size_t mark) {
                const auto [w, h] = size();
                return LaidOutFor(err, mark, w, h);
            };
        };
        // Too small: the smallest window the layouts are made for. Too
        // large: what the screen holds below a title bar.
        d.steps.push_back({"resize to 1 x 1", resize(1, 1), laidOut([] { return std::make_pair(640, 480); })});
        d.steps.push_back({"resize to 8000 x 8000", resize(8000, 8000), laidOut([] {
                               const auto [w, h] = ScreenSize();
                               return std::make_pair(w, h - 30);
                           })});
        d.steps.push_back({"resize", resize(nw, nh), laidOut([nw, nh] { return std::make_pair(nw, nh); })});
        // The dialog stays centred: the password box moves by half the
        // change of the window's size, and the click at its new centre
        // takes the focus from the account box.
        const Box moved{dump.password.x + (nw - dump.width) / 2, dump.password.y + (nh - dump.height) / 2,
                        dump.password.w, dump.password.h};
        ClickAndType(&d, window, [moved] { return moved; }, "xyz", 3);
    });
    ExpectRunOk(x);
    roadrun::Finish(x.r);
}

}  // namespace
