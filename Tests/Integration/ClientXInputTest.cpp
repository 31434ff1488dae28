// The login screen driven only with X input (xdotool) in the client's real
// window, on the X server the test runs under (xvfb-run at the screen size
// CTest gives it). Clicks go to the centres of the frames' rectangles in the
// client's own frame dump, in window pixels: they must land on those frames
// with the picture at the window's own size, typing must reach the field
// clicked, and a resized window (to a sensible size, to 1 x 1, to
// 8000 x 8000) must be laid out again with the dialog centred. A person's
// whole road, under a window manager, is read back by OCR (tesseract) at
// every step: a refused password's box closed with its button, a password
// with non-ASCII letters, character select's names and buttons, play into
// the map, and the window manager's close.
#include "Tests/Integration/RoadRun.h"

#include "Client/State/TradeCli.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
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
    std::string     shots;  // the road shots' folder, once the login screen's is written
    bool            answered = false;
};

// A run's options edited before it starts.
using EditOptions = std::function<void(roadrun::Options*)>;

void RunLogin(XRun* x, bool windowed, const std::function<void(XRun*, const std::string& window)>& build,
              const EditOptions& edit = {}) {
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
            x->shots = shots;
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
    if (edit) edit(&o);
    x->r = roadrun::Run(o);
}

// A click at a point of the window, in window pixels. The pointer goes
// next to the point first: a move with --sync to where the pointer already
// is waits for a motion that never comes (as when two buttons clicked one
// after the other sit in one place).
// The last click's report (see ClickAt).
std::string g_lastClick;

std::function<bool()> ClickAt(const std::string& window, std::function<std::pair<int, int>()> where) {
    return [window, where] {
        const auto [px, py] = where();
        const std::string to = " --window " + window + " " + std::to_string(px) + " " + std::to_string(py);
        const std::string beside = " --window " + window + " " + std::to_string(px + 1) + " " + std::to_string(py);
        std::string out;
        const bool clicked = Command("xdotool mousemove" + beside + " mousemove --sync" + to + " click 1", &out) == 0;
        // Where the click went, for the report of a step that then waits in
        // vain: the window's place and size and the pointer as X saw them.
        std::string geometry, pointer;
        Command("xdotool getwindowgeometry " + window, &geometry);
        Command("xdotool getmouselocation", &pointer);
        g_lastClick = "clicked at " + std::to_string(px) + " " + std::to_string(py) + " in the window; " + geometry +
                      "; pointer " + pointer;
        return clicked;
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

// The characters of a UTF-8 text (each a 16-bit unit in the edit box: none
// lies beyond the first plane here).
int Characters(const std::string& utf8) {
    return int(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Clicks the box's centre and types: the box must take the focus and the
// text.
void ClickAndType(Drive* d, const std::string& window, std::function<Box()> box, const std::string& text,
                  int lengthAfter) {
    d->steps.push_back({"click at the box's centre", ClickAt(window, [box] {
                            const Box b = box();
                            return std::make_pair(b.CentreX(), b.CentreY());
                        }),
                        Focus(box, lengthAfter - Characters(text))});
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
    EXPECT_EQ(x.drive.at, x.drive.steps.size())
        << "stuck at: " << x.drive.Where() << "\nlast click: " << g_lastClick << "\n" << x.r.err;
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

// ---------------------------------------------------------------- a person's road

// A frame dump of the road shots: each frame's rectangle in window pixels
// and whether it is shown, by the path of child ids from the UI's root.
using Path = std::vector<unsigned>;
struct Tree {
    std::map<Path, std::pair<bool, Box>> frames;
    bool Has(const Path& p) const { return frames.count(p) != 0; }
    Box  At(const Path& p) const { return frames.count(p) ? frames.at(p).second : Box{}; }
};

Tree ReadTree(const std::string& file) {
    Tree t;
    std::istringstream in(roadrun::ReadFile(file));
    std::string line;
    std::getline(in, line);  // the screen
    Path path;
    while (std::getline(in, line)) {
        unsigned depth, child;
        char state[16];
        Box b;
        if (std::sscanf(line.c_str(), "%u %u %15s %d %d %d %d", &depth, &child, state, &b.x, &b.y, &b.w, &b.h) != 7)
            continue;
        path.resize(std::min<size_t>(depth, path.size()));
        path.push_back(child);
        t.frames[path] = {std::string(state) == "shown", b};
    }
    return t;
}

// The login dialog, and character select's Play, Log Out and Create buttons.
// The login dialog's Log In button, and the OK button of the message box
// of an error box the login dialog shows (its child 12).
const Path kLogInButton = {2, 5, 0, 11, 2}, kErrorBoxOk = {2, 5, 0, 11, 12, 0, 5};
// The PvP/PvE choice's Next; the creation screen's Next and Create, and its
// name step's name box.
const Path kPvpChoiceNext = {2, 5, 2, 4}, kCreationNext = {2, 3, 12}, kCreationCreate = {2, 3, 11},
           kCreationName = {2, 3, 6, 1, 1};
// Each creation step's own frame, shown while the step is.
const Path kCreationChapter = {2, 3, 3}, kCreationProfession = {2, 3, 7}, kCreationSex = {2, 3, 8},
           kCreationAppearance = {2, 3, 0}, kCreationBody = {2, 3, 1}, kCreationNameStep = {2, 3, 6};
const Path kLoginDialog = {2, 5, 0, 11}, kPlayButton = {2, 5, 1, 7}, kLogoutButton = {2, 5, 1, 6},
           kCreateButton = {2, 5, 1, 10};
// The skills window, the game view's child for window kind 10 (kind + 18).
const Path kSkillsWindow = {2, 6, 28};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Where the road's screenshots are kept: in the build tree, one folder per
// screen size.
std::string ShotsFolder() {
    const auto [w, h] = ScreenSize();
    const std::string dir = std::string(VY_X_INPUT_SHOTS) + "/" + std::to_string(w) + "x" + std::to_string(h);
    std::string out;
    Command("mkdir -p " + Quote(dir), &out);
    return dir;
}

// A screenshot of the window as the X server shows it.
bool Shot(const std::string& window, const std::string& png) {
    std::string out;
    return Command("import -window " + window + " png24:" + Quote(png), &out) == 0;
}

// One word OCR read, in window pixels.
struct Word {
    std::string text;  // lower case
    Box         box;
};

// What OCR reads in a part of a screenshot: the part scaled up 3 times,
// grey and contrast-normalised, then tesseract's words with their boxes.
std::vector<Word> Read(const std::string& png, const Box& part) {
    const std::string scaled = png.substr(0, png.size() - 4) + "-ocr.png";
    std::string out;
    const std::string crop = std::to_string(part.w) + "x" + std::to_string(part.h) + "+" + std::to_string(part.x) +
                             "+" + std::to_string(part.y);
    if (Command("convert " + Quote(png) + " -crop " + crop + " +repage -colorspace Gray -resize 300% -normalize " +
                    Quote(scaled),
                &out) != 0)
        return {};
    // One thread: tesseract's own threads crawl on a loaded machine.
    if (Command("OMP_THREAD_LIMIT=1 tesseract " + Quote(scaled) + " stdout --psm 11 tsv 2>/dev/null", &out) != 0)
        return {};
    std::vector<Word> words;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // level page block paragraph line word left top width height confidence text
        std::istringstream f(line);
        std::vector<std::string> c;
        for (std::string cell; std::getline(f, cell, '\t');) c.push_back(cell);
        if (c.size() < 12 || c[0] != "5") continue;
        std::string text;
        for (char ch : c[11])
            if (std::isalnum(static_cast<unsigned char>(ch))) text.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
        if (text.empty()) continue;
        const int l = std::atoi(c[6].c_str()), t = std::atoi(c[7].c_str()), w = std::atoi(c[8].c_str()),
                  h = std::atoi(c[9].c_str());
        words.push_back({text, {part.x + l / 3, part.y + t / 3, w / 3, h / 3}});
    }
    return words;
}

// The words of a phrase as Read gives them: split at spaces, lower case,
// letters and digits only ("E-mail" is "email").
std::vector<std::string> WordsOf(const std::string& phrase) {
    std::vector<std::string> out(1);
    for (char ch : phrase) {
        if (ch == ' ') {
            if (!out.back().empty()) out.emplace_back();
        } else if (std::isalnum(static_cast<unsigned char>(ch))) {
            out.back().push_back(char(std::tolower(static_cast<unsigned char>(ch))));
        }
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

// The phrases of `want` none of whose words OCR missed, as a list of those
// it did miss (empty: all read), whole words without regard to case.
std::string Unread(const std::vector<Word>& read, const std::vector<std::string>& want) {
    std::set<std::string> seen;
    for (const Word& w : read) seen.insert(w.text);
    std::string missing;
    for (const std::string& phrase : want) {
        const std::vector<std::string> words = WordsOf(phrase);
        if (!std::all_of(words.begin(), words.end(), [&seen](const std::string& w) { return seen.count(w) != 0; }))
            missing += (missing.empty() ? "" : ", ") + ("\"" + phrase + "\"");
    }
    return missing;
}

std::string AllRead(const std::vector<Word>& read) {
    std::string s;
    for (const Word& w : read) s += w.text + " ";
    return s;
}

Box Grown(const Box& b, int by) { return {std::max(0, b.x - by), std::max(0, b.y - by), b.w + 2 * by, b.h + 2 * by}; }

struct Person {
    XRun        x;
    std::string shots;        // the kept screenshots
    std::string unread;       // what OCR could not read, with what it read
    Tree        login, select;
    Tree        now;          // the tree the client wrote last on request
    int         trees = 0;    // trees asked for so far
    std::string window;
    long        lastRead = 0; // when the error box was last looked for (ms)
};

long NowMs() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A step that takes a screenshot and must read `want` in the part `part`
// gives of the window; `more` is asked with the words read.
std::function<bool()> ShotAndRead(Person* p, const std::string& name, std::function<Box()> part,
                                  std::vector<std::string> want) {
    return [p, name, part, want] {
        const std::string png = p->shots + "/" + name + ".png";
        if (!Shot(p->window, png)) return false;
        const std::vector<Word> read = Read(png, part());
        const std::string missing = Unread(read, want);
        if (!missing.empty()) p->unread = name + ": not read " + missing + "; read: " + AllRead(read);
        return missing.empty();
    };
}

bool Holds(const std::string& err, size_t from, const std::string& line) {
    return err.find(line, std::min(from, err.size())) != std::string::npos;
}

// A click at the centre of the frame at `path` of the tree the client wrote
// last on request; no click (the step cannot act) unless it is shown there.
std::function<bool()> ClickOn(Person* p, Path path) {
    return [p, path] {
        if (!p->now.Has(path) || !p->now.frames.at(path).first) return false;
        const Box b = p->now.At(path);
        return ClickAt(p->window, [b] { return std::make_pair(b.CentreX(), b.CentreY()); })();
    };
}

// A step that asks the client for its frame tree again and again until the
// frame at `path` is shown in it (`shown`), or gone from it.
Step AwaitTree(Person* p, const std::string& what, Path path, bool shown) {
    return {"wait for " + what,
            [p] {
                ++p->trees;
                return bool(std::ofstream(p->x.shots + "/tree.request"));
            },
            [p, path, shown](const std::string& err, size_t mark) {
                const std::string file = "tree-" + std::to_string(p->trees) + ".txt";
                if (!Holds(err, mark, "Vy: road tree " + file + " written")) return false;
                p->now = ReadTree(p->x.shots + "/" + file);
                const bool up = p->now.Has(path) && p->now.frames.at(path).first;
                if (shown ? up : !p->now.Has(path)) return true;
                ++p->trees;
                std::ofstream(p->x.shots + "/tree.request");
                return false;
            }};
}
Step AwaitShown(Person* p, const std::string& what, Path path) { return AwaitTree(p, what, path, true); }
Step AwaitGone(Person* p, const std::string& what, Path path) { return AwaitTree(p, what, path, false); }

// A step that asks the client for its frame tree as it stands (a box that
// came up, a button shown since the step's tree was written) and reads it
// into `p->now` once written.
Step AskForTheTree(Person* p, const std::string& name) {
    return {name,
            [p] {
                ++p->trees;
                return bool(std::ofstream(p->x.shots + "/tree.request"));
            },
            [p](const std::string& err, size_t mark) {
                const std::string file = "tree-" + std::to_string(p->trees) + ".txt";
                if (!Holds(err, mark, "Vy: road tree " + file + " written")) return false;
                p->now = ReadTree(p->x.shots + "/" + file);
                return true;
            }};
}

// A person reads the login screen, clicks into its boxes and types an
// address and a wrong password, clicks Log In, reads the box that refuses
// it and closes it with its OK, types the password with letters beyond
// ASCII and clicks Log In, reads character select's title, character and
// buttons, creates a character with the mouse through the creation steps
// (its name typed), is played into the map with it and closes the window
// through the window manager: the client ends by itself with status 0.
TEST(ClientXInput, CTEST_APersonSignsInReadsEachScreenCreatesACharacterPlaysAndClosesTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    std::string out;
    ASSERT_EQ(Command("command -v openbox && command -v wmctrl && command -v tesseract && command -v xmodmap", &out), 0)
        << "the road needs openbox, wmctrl, tesseract and xmodmap (Tools/setup-deps): " << out;
    Person p;
    p.shots = ShotsFolder();
    pid_t wm = 0;  // the window manager, once started
    std::shared_ptr<ts::LoginWorld> server;  // what the loopback servers saw
    const std::string wrong = "wrong-password", right = "grün-Zoë-7";
    RunLogin(&p.x, true, [&](XRun* x, const std::string& window) {
        p.window = window;
        p.login = ReadTree(x->shots + "/login.txt");
        Drive& d = x->drive;
        const LoginDump dump = x->dump;
        const Box dialog = p.login.At(kLoginDialog);
        // The password's letters beyond ASCII get keys of their own, so that
        // xdotool types them with those keys: for a letter the keyboard lacks
        // it maps a spare key for the press and maps it back after, and a
        // client that reads the press after that reads nothing. (Mapped
        // while the client is connected: the X server forgets its keyboard
        // map whenever its last client leaves.)
        d.steps.push_back({"keys for the letters beyond ASCII",
                           [] {
                               std::string o;
                               return Command("set -- $(xmodmap -pke | awk 'NF == 3 && $2 > 8 {print $2}' | head -n 2); "
                                              "[ $# = 2 ] && xmodmap -e \"keycode $1 = udiaeresis\" "
                                              "-e \"keycode $2 = ediaeresis\" && xmodmap -pke | grep -q ediaeresis",
                                              &o) == 0;
                           },
                           [](const std::string&, size_t) { return true; }});
        d.steps.push_back({"read the login screen",
                           ShotAndRead(&p, "1-login", [dialog] { return Grown(dialog, 24); },
                                       {"E-mail address", "Password", "Create Account", "Forgot Password"}),
                           [](const std::string&, size_t) { return true; }});
        ClickAndType(&d, window, [dump] { return dump.account; }, "zoe@example.com", 15);
        ClickAndType(&d, window, [dump] { return dump.password; }, wrong, Characters(wrong));
        // The Log In button shows once both boxes hold text, after the
        // login screen's tree was written: its place comes from a tree the
        // client writes when asked.
        d.steps.push_back(AskForTheTree(&p, "the tree with Log In shown"));
        d.steps.push_back({"click Log In with the wrong password", ClickOn(&p, kLogInButton),
                           [](const std::string& err, size_t mark) { return Holds(err, mark, "Vy: an error box says"); }});
        // The box is drawn after it is made: looked for until OCR reads it.
        d.steps.push_back({"read the error box", [] { return true; }, [&p, dump](const std::string&, size_t) {
                               if (NowMs() - p.lastRead < 500) return false;
                               p.lastRead = NowMs();
                               const std::string png = p.shots + "/3-error-box.png";
                               if (!Shot(p.window, png)) return false;
                               const int w = dump.width, h = dump.height;
                               const std::vector<Word> read = Read(png, {w / 4, h / 4, w / 2, h / 2});
                               p.unread = "3-error-box: read: " + AllRead(read);
                               return Unread(read, {"The request could not be completed", "check your details"})
                                   .empty();
                           }});
        d.steps.push_back(AskForTheTree(&p, "the tree with the error box"));
        d.steps.push_back({"close the box with its OK", ClickOn(&p, kErrorBoxOk), Focus([dump] { return dump.password; }, 0)});
        d.steps.push_back({"type the password", Type(right), Focus([dump] { return dump.password; }, Characters(right))});
        d.steps.push_back(AskForTheTree(&p, "the tree with Log In shown again"));
        d.steps.push_back({"click Log In with the right password", ClickOn(&p, kLogInButton),
                           [](const std::string& err, size_t mark) { return Holds(err, mark, "Vy: road shot select written"); }});
        d.steps.push_back({"read character select",
                           [&p, x, dump] {
                               p.select = ReadTree(x->shots + "/select.txt");
                               const std::string png = p.shots + "/4-select.png";
                               if (!Shot(p.window, png)) return false;
                               // The title and the selected character's name
                               // in the top part; each button's label inside
                               // its rim (OCR reads no label with the rim).
                               std::string missing =
                                   Unread(Read(png, {0, 0, dump.width, dump.height * 2 / 5}), {"Character Select", "Zoe Rowan"});
                               for (const auto& [path, label] : std::vector<std::pair<Path, std::string>>{
                                        {kPlayButton, "Play"}, {kLogoutButton, "Log Out"}, {kCreateButton, "Create"}}) {
                                   const Box b = p.select.At(path);
                                   const std::string m = Unread(Read(png, {b.x + 4, b.y + 3, b.w - 8, b.h - 6}), {label});
                                   if (!m.empty()) missing += (missing.empty() ? "" : ", ") + m;
                               }
                               if (!missing.empty()) p.unread = "4-select: not read " + missing;
                               return missing.empty();
                           },
                           [](const std::string&, size_t) { return true; }});
        // A new character, made with the mouse through the creation
        // screen's steps: Create, the role-playing choice's Next, Next on
        // each step once it is shown, the name typed into its box, Create
        // once the name is accepted; the client plays the new character
        // into the map.
        d.steps.push_back({"click Create", ClickAt(window, [&p] {
                               const Box b = p.select.At(kCreateButton);
                               return std::make_pair(b.CentreX(), b.CentreY());
                           }),
                           [](const std::string&, size_t) { return true; }});
        d.steps.push_back(AwaitShown(&p, "the PvP/PvE choice", kPvpChoiceNext));
        d.steps.push_back({"click the choice's Next", ClickOn(&p, kPvpChoiceNext), [](const std::string&, size_t) {
                               return true;
                           }});
        for (const auto& [name, own] : std::vector<std::pair<std::string, Path>>{{"chapter", kCreationChapter},
                                                                                 {"profession", kCreationProfession},
                                                                                 {"sex", kCreationSex},
                                                                                 {"appearance", kCreationAppearance},
                                                                                 {"body", kCreationBody}}) {
            d.steps.push_back(AwaitShown(&p, "the " + name + " step", own));
            d.steps.push_back({"click Next on the " + name + " step", ClickOn(&p, kCreationNext),
                               [](const std::string&, size_t) { return true; }});
        }
        d.steps.push_back(AwaitShown(&p, "the name step", kCreationNameStep));
        ClickAndType(&d, window, [&p] { return p.now.At(kCreationName); }, "Mira Dune", 9);
        d.steps.push_back(AwaitShown(&p, "the Create button", kCreationCreate));
        d.steps.push_back({"click Create with the name", ClickOn(&p, kCreationCreate),
                           [](const std::string& err, size_t mark) { return Holds(err, mark, "Vy: road shot map written"); }});
        d.steps.push_back({"the map", [&p] { return Shot(p.window, p.shots + "/5-map.png"); },
                           [](const std::string&, size_t) { return true; }});
        // In the world: W held walks the character (the loopback server's
        // agent 5) ahead, let go it stops.
        d.steps.push_back({"hold W", [] {
                               std::string o;
                               return Command("xdotool keydown w", &o) == 0;
                           },
                           [](const std::string& err, size_t mark) {
                               return Holds(err, mark, "the game view sees agent 5 walk from (");
                           }});
        d.steps.push_back({"let W go", [] {
                               std::string o;
                               return Command("xdotool keyup w", &o) == 0;
                           },
                           [](const std::string& err, size_t mark) { return Holds(err, mark, "agent 5 come to a stop at ("); }});
        d.steps.push_back({"the character after its walk", [&p] { return Shot(p.window, p.shots + "/6-walked.png"); },
                           [](const std::string&, size_t) { return true; }});
        // The right button held and dragged sideways turns the camera; the
        // wheel turned towards the person takes it farther back; K opens
        // the skills window, whose title OCR reads, and K closes it again.
        const auto cameraSaid = [](const std::string& err, size_t mark) {
            return Holds(err, mark, "the game camera looks along ");
        };
        d.steps.push_back({"hold the right button",
                           [window, dump] {
                               const std::string at = " --window " + window + " " + std::to_string(dump.width / 2) + " " +
                                                      std::to_string(dump.height / 2);
                               std::string o;
                               return Command("xdotool mousemove" + at + " mousedown 3", &o) == 0;
                           },
                           [](const std::string& err, size_t mark) {
                               return Holds(err, mark, "the game camera turns with the held button");
                           }});
        d.steps.push_back({"drag sideways and let go",
                           [] {
                               std::string o;
                               return Command("xdotool mousemove_relative -- 100 0 mousemove_relative -- 100 0 "
                                              "mousemove_relative -- 100 0 mousemove_relative -- 100 0 mouseup 3",
                                              &o) == 0;
                           },
                           cameraSaid});
        d.steps.push_back({"turn the wheel towards you",
                           [] {
                               std::string o;
                               return Command("xdotool click 5 click 5 click 5", &o) == 0;
                           },
                           cameraSaid});
        d.steps.push_back({"press K", [] {
                               std::string o;
                               return Command("xdotool key k", &o) == 0;
                           },
                           [](const std::string&, size_t) { return true; }});
        d.steps.push_back(AwaitShown(&p, "the skills window", kSkillsWindow));
        // The title on the window's bar, read (until it is drawn) inside the
        // bar's rim: OCR reads no title with the rim.
        d.steps.push_back({"read the skills window's title", [] { return true; }, [&p](const std::string&, size_t) {
                               if (NowMs() - p.lastRead < 500) return false;
                               p.lastRead = NowMs();
                               const Box b = p.now.At(kSkillsWindow);
                               return ShotAndRead(&p, "7-skills", [b] { return Box{b.x + 4, b.y + 3, b.w / 2, 22}; },
                                                  {"Skills"})();
                           }});
        d.steps.push_back({"press K again", [] {
                               std::string o;
                               return Command("xdotool key k", &o) == 0;
                           },
                           [](const std::string&, size_t) { return true; }});
        d.steps.push_back(AwaitGone(&p, "the skills window closed", kSkillsWindow));
        // A window manager comes (it takes the windows there are) and is
        // asked to close the window, as its close button does. The last
        // step's end is the client's own: the run ends when it does.
        d.steps.push_back({"close through the window manager",
                           [window, &wm] {
                               std::string o;
                               if (Command("openbox --sm-disable >/dev/null 2>&1 & echo $!", &o) != 0) return false;
                               wm = pid_t(std::atoi(o.c_str()));
                               // Ready once it has named itself on the root window
                               // (it starts within a second, or failed to).
                               bool up = false;
                               for (int i = 0; wm > 0 && !up && i < 200; ++i)
                                   up = Command("wmctrl -m", &o) == 0 || (Command("sleep 0.05", &o), false);
                               return up && Command("wmctrl -i -c " + window, &o) == 0;
                           },
                           [](const std::string&, size_t) { return false; }});
    }, [&server](roadrun::Options* o) {
        o->world = server = std::make_shared<ts::LoginWorld>();
        o->salt = 67;
        o->quitBySignal = false;
        // The whole road by hand, from the sign-in to walking, the camera
        // and a window in the world.
        o->limitMs = 240000;
    });
    if (wm > 0) kill(wm, SIGTERM);
    const XRun& x = p.x;
    EXPECT_TRUE(x.answered) << "the video card question was not answered";
    EXPECT_TRUE(x.drive.failure.empty()) << "could not act: " << x.drive.failure << "\n" << p.unread;
    std::string ended;
    {
        std::lock_guard<std::mutex> g(server->lock);
        ended = server->gameEnded;
    }
    EXPECT_EQ(x.drive.Where(), "close through the window manager")
        << p.unread << "\nthe last game link ended: \"" << ended << "\"\n" << x.r.err;
    EXPECT_TRUE(x.r.reaped) << x.r.err;
    EXPECT_TRUE(WIFEXITED(x.r.status) && WEXITSTATUS(x.r.status) == 0) << x.r.status << "\n" << x.r.err;
    EXPECT_NE(x.r.err.find("Vy: UI shut down"), std::string::npos) << x.r.err;
    roadrun::Finish(x.r);
}

// ---------------------------------------------------------------- a trade

// The trade window (the game view's child 71, which first asks whether to
// trade): the question's text and its View Trade button; the window's
// Submit Offer and Accept buttons, the first slot of the player's offer;
// the inventory window's first slot of the first bag.
const Path kTradeWindow = {2, 6, 71}, kTradeQuestion = {2, 6, 71, 12}, kTradeView = {2, 6, 71, 14},
           kTradeSubmit = {2, 6, 71, 0}, kTradeAccept = {2, 6, 71, 2}, kTradePartnerOffer = {2, 6, 71, 3},
           kTradeOfferSlot = {2, 6, 71, 8, 1, 0}, kBagFirstSlot = {2, 6, 35, 0, 2};

// The trade requests the game server has had, in order, as {code, first
// number}.
std::vector<std::pair<uint32_t, uint32_t>> TradeRequests(ts::LoginWorld& world) {
    std::lock_guard<std::mutex> g(world.lock);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const ts::Request& q : world.game)
        if (q.code == TRADECLI_MSG_OFFER_ITEM || q.code == TRADECLI_MSG_SUBMIT || q.code == TRADECLI_MSG_ACCEPT)
            out.push_back({q.code, q.numbers.empty() ? 0 : q.numbers[0]});
    return out;
}

// A second player asks the person to trade once the character is in the
// world (the loopback server's trade script): the person reads the
// question, clicks View Trade, drags the first item of the bag in the
// inventory window into the offer with the mouse, clicks Submit Offer, reads
// the partner's offer, clicks Accept, and the window goes once the trade is
// done. The server hears the offered item, the submission and the
// acceptance, in that order.
TEST(ClientXInput, CTEST_APersonTradesAnItemDraggedIntoTheOfferWithTheMouse) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    Person p;
    p.shots = ShotsFolder();
    roadrun::Options o;
    o.salt = 71;
    o.env = {"VELMORA_GFX=window", "SDL_VIDEODRIVER=x11"};
    o.args = {"-windowed"};
    o.limitMs = 180000;
    o.world = std::make_shared<ts::LoginWorld>();
    ts::LoginWorld& world = *o.world;
    std::string error;
    const std::string script = roadrun::ReadFile(std::string(VY_SOURCE_DIR) + "/Tools/Servers/TestServer/scripts/trade-refusals.txt");
    ASSERT_TRUE(ts::ParseTradeScript(script, &world.trade, &error)) << error;
    o.watch = [&p](const std::string& err) {
        if (p.x.answered || err.find("Vy: an alert window is up") == std::string::npos) return;
        std::string out;
        p.x.answered = Command(roadrun::AnswerAlertYes(), &out) == 0;
    };
    const auto heard = [&world](uint32_t code) {
        return [&world, code](const std::string&, size_t) { return roadrun::GameRequests(world, code) >= 1; };
    };
    bool built = false;
    o.drive = [&](const std::string& err, const std::string& shots) {
        if (!built) {
            built = true;
            p.x.shots = shots;
            p.window = GameWindow();
            if (p.window.empty()) {
                p.x.drive.failure = "finding the window";
                return true;
            }
            Drive& d = p.x.drive;
            d.steps.push_back(AwaitShown(&p, "the trade question", kTradeView));
            d.steps.push_back({"read the trade question", [] { return true; }, [&p](const std::string&, size_t) {
                                   if (NowMs() - p.lastRead < 500) return false;
                                   p.lastRead = NowMs();
                                   const Box b = p.now.At(kTradeQuestion);
                                   return ShotAndRead(&p, "trade-1-question", [b] { return Grown(b, 6); },
                                                      {"Bram Trader wants to trade with you"})();
                               }});
            d.steps.push_back({"click View Trade", ClickOn(&p, kTradeView), [](const std::string&, size_t) { return true; }});
            d.steps.push_back(AwaitShown(&p, "the offer's first slot", kTradeOfferSlot));
            d.steps.push_back(AwaitShown(&p, "the bag's first slot", kBagFirstSlot));
            // Pressed on the item, moved in steps (the first past the
            // pick-up distance) to the offer's slot, let go there.
            d.steps.push_back({"drag the bag's first item into the offer",
                               [&p] {
                                   const Box from = p.now.At(kBagFirstSlot), to = p.now.At(kTradeOfferSlot);
                                   const std::string w = " --window " + p.window + " ";
                                   std::string c = "xdotool mousemove" + w + std::to_string(from.CentreX() + 1) + " " +
                                                   std::to_string(from.CentreY()) + " mousemove --sync" + w +
                                                   std::to_string(from.CentreX()) + " " + std::to_string(from.CentreY()) +
                                                   " mousedown 1";
                                   for (int i = 1; i <= 8; ++i) {
                                       const int x = from.CentreX() + (to.CentreX() - from.CentreX()) * i / 8;
                                       const int y = from.CentreY() + (to.CentreY() - from.CentreY()) * i / 8;
                                       c += " mousemove --sync" + w + std::to_string(x) + " " + std::to_string(y);
                                   }
                                   std::string out;
                                   return Command(c + " mouseup 1", &out) == 0;
                               },
                               heard(TRADECLI_MSG_OFFER_ITEM)});
            // Submit Offer stays hidden while the add waits for the server's
            // answer.
            d.steps.push_back(AwaitShown(&p, "Submit Offer after the server's answer", kTradeSubmit));
            d.steps.push_back({"click Submit Offer", ClickOn(&p, kTradeSubmit), heard(TRADECLI_MSG_SUBMIT)});
            d.steps.push_back(AwaitShown(&p, "the Accept button", kTradeAccept));
            // Read in the window as it stands at each try (it grows to the
            // partner's offer as that comes in): a fresh tree, then the shot.
            d.steps.push_back({"read the partner's offer", [] { return true; },
                               [&p, asked = false](const std::string& err, size_t mark) mutable {
                                   const std::string file = "tree-" + std::to_string(p.trees) + ".txt";
                                   if (!asked) {
                                       if (NowMs() - p.lastRead < 500) return false;
                                       p.lastRead = NowMs();
                                       ++p.trees;
                                       asked = bool(std::ofstream(p.x.shots + "/tree.request"));
                                       return false;
                                   }
                                   if (!Holds(err, mark, "Vy: road tree " + file + " written")) return false;
                                   asked = false;
                                   p.now = ReadTree(p.x.shots + "/" + file);
                                   const Box w = p.now.At(kTradeWindow), b = p.now.At(kTradePartnerOffer);
                                   return ShotAndRead(&p, "trade-2-offers", [w, b] {
                                       return Box{b.x - 4, b.y - 4, w.x + w.w - 8 - (b.x - 4), b.h + 8};
                                   }, {"Bram Trader's offer", "1,200 Gold"})();
                               }});
            d.steps.push_back({"click Accept", ClickOn(&p, kTradeAccept), heard(TRADECLI_MSG_ACCEPT)});
            d.steps.push_back(AwaitGone(&p, "the trade window closed", kTradeWindow));
        }
        return p.x.drive(err);
    };
    p.x.r = roadrun::Run(o);
    EXPECT_TRUE(p.x.answered) << "the video card question was not answered";
    EXPECT_TRUE(p.x.drive.failure.empty()) << "could not act: " << p.x.drive.failure << "\n" << g_lastClick;
    EXPECT_EQ(p.x.drive.Where(), "all steps done") << p.unread << "\n" << g_lastClick << "\n" << p.x.r.err;
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {TRADECLI_MSG_OFFER_ITEM, 47}, {TRADECLI_MSG_SUBMIT, 0}, {TRADECLI_MSG_ACCEPT, 0}};
    EXPECT_EQ(TradeRequests(world), want);
    roadrun::Finish(p.x.r);
}

// ---------------------------------------------------------------- the store

// Character select's offer panel, which opens the store.
const Path kOfferPanel = {2, 5, 1, 9};

// A person signs in by typing, clicks the offer panel on character select
// and reads the store's start page by OCR.
TEST(ClientXInput, CTEST_APersonOpensTheStoreFromCharacterSelectAndReadsItsStartPage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    Person p;
    p.shots = ShotsFolder();
    RunLogin(&p.x, true, [&](XRun* x, const std::string& window) {
        p.window = window;
        Drive& d = x->drive;
        const LoginDump dump = x->dump;
        ClickAndType(&d, window, [dump] { return dump.account; }, "ada@example.com", 15);
        ClickAndType(&d, window, [dump] { return dump.password; }, "correct horse", 13);
        d.steps.push_back(AskForTheTree(&p, "the tree with Log In shown"));
        d.steps.push_back({"click Log In", ClickOn(&p, kLogInButton),
                           [](const std::string& err, size_t mark) { return Holds(err, mark, "Vy: road shot select written"); }});
        d.steps.push_back(AwaitShown(&p, "the offer panel", kOfferPanel));
        d.steps.push_back({"click the offer panel", ClickOn(&p, kOfferPanel), [](const std::string&, size_t) { return true; }});
        // The page is drawn once its texts arrive: read until OCR reads it.
        d.steps.push_back({"read the store's start page", [] { return true; }, [&p, dump](const std::string&, size_t) {
                               if (NowMs() - p.lastRead < 500) return false;
                               p.lastRead = NowMs();
                               return ShotAndRead(&p, "store-1-start", [dump] { return Box{0, 0, dump.width, dump.height}; },
                                                  {"Welcome to the Store", "Leave Store"})();
                           }});
    }, [](roadrun::Options* o) {
        o->salt = 73;
        o->limitMs = 150000;
    });
    EXPECT_TRUE(p.x.answered) << "the video card question was not answered";
    EXPECT_TRUE(p.x.drive.failure.empty()) << "could not act: " << p.x.drive.failure << "\n" << g_lastClick;
    EXPECT_EQ(p.x.drive.Where(), "all steps done") << p.unread << "\n" << g_lastClick << "\n" << p.x.r.err;
    roadrun::Finish(p.x.r);
}

}  // namespace
