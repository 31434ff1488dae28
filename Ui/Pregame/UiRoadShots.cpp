#include "Ui/Pregame/UiRoadShots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Img/ImgFmt.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiRoot.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// A child id no frame of the root uses.
constexpr uint32_t kWatcherId = 0x7E570001;
// Frames a screen state has to hold before it is taken: the fades and the
// first texture loads are over by then. The load screen stays only while
// the map loads, so it is taken on its first finished frame.
uint32_t SettleFrames(const std::string& step) { return step == "load" ? 0 : 45; }
// The creation screen's steps move at a pace of their own (the cards glide
// into place, the grids, the pickers and the slider fade in): after
// settling, a step's picture is taken once it has been still for this many
// frames in a row. The creation instance's ground shimmers in a few
// scattered pixels from frame to frame, so a frame is still when at most
// one pixel in kStillShare differs from the last frame's by more than
// kStillLevel in a channel; a gliding card's edges move hundreds.
constexpr uint32_t kStillFrames = 8, kStillShare = 10000, kStillLevel = 3;
// A step that never holds still (a model that moves for ever) is taken as
// it is after this many frames past settling, and said so, rather than
// holding up the road: its picture's check then tells what moved.
constexpr uint32_t kStillGiveUp = 600;
bool WaitsForStillPicture(const std::string& step) { return step.compare(0, 6, "create") == 0; }

std::string s_folder;
FrameId     s_root;     // the UI's root frame
FrameId     s_watcher;
std::string s_current;      // the step of the last finished frame
uint32_t    s_treesWritten;  // trees written on request
FrameId     s_focusLogged;  // the edit box whose keyboard focus was logged last
uint32_t    s_focusLength;  // and its text's length then
FrameRect   s_focusRect;    // and its place then (the layout may move it later)
uint32_t    s_laidOut[2];   // the picture's size in pixels at the last frame drawn
float       s_laidOutUnits[2];  // and the screen's in the frames' units
uint32_t    s_stableFrames;
std::vector<uint32_t> s_lastPicture;  // the last picture read while waiting for stillness
uint32_t    s_stillPictures;  // still frames in a row
std::vector<std::string> s_taken;
std::string s_worldStep;    // the name a driver gave the world's next shot (empty: "map")
uint32_t    s_inputsTaken;  // input requests taken

// The world's steps: the map's first picture, and each one a driver named.
bool IsWorldStep(const std::string& step) { return step == "map" || (!s_worldStep.empty() && step == s_worldStep); }

bool Alive(FrameId f) { return f && FrameIsValid(f) && !FrameIsDestroying(f); }

std::string Narrow(const char16_t* s, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count && s[i]; ++i) {
        const char16_t c = s[i];
        if (c == u'\n') out += "\\n";
        else if (c == u'\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7F) out.push_back(char(c));
        else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
            out += hex;
        }
    }
    return out;
}

void DumpTree(std::FILE* out, FrameId frame, uint32_t depth, float scaleX, float scaleY, float screenH) {
    for (FrameId c = FrameEnumChild(frame, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(frame, FRAME_REL_NEXT, c)) {
        if (c == s_watcher || !Alive(c)) continue;
        const FrameRect r = FrameGetOuterRect(c);
        // A disabled frame is left out of drawing and input with its subtree.
        const char* state = !FrameIsShown(c) ? "hidden" : FrameIsEnabled(c) ? "shown" : "disabled";
        std::fprintf(out, "%u %u %s %.0f %.0f %.0f %.0f", depth, FrameGetChildId(c), state,
                     double(r.left * scaleX), double((screenH - r.top) * scaleY),
                     double((r.right - r.left) * scaleX), double((r.top - r.bottom) * scaleY));
        if (FrameHasHandler(c, CtlEditProc)) {
            std::fprintf(out, " edit");
        } else if (FrameHasHandler(c, CtlTextProc)) {
            Array<char16_t> text(64);
            CtlTextGetText(c, &text);
            std::fprintf(out, " text \"%s\"", Narrow(text.data, text.count).c_str());
        } else if (FrameHasHandler(c, CtlTextMlProc)) {
            // The decoded text of a markup text (a chat line, a tip), markup and all.
            Array<char16_t> text(64);
            CtlTextMlGetText(c, &text);
            std::fprintf(out, " markup \"%s\"", Narrow(text.data, text.count).c_str());
        }
        std::fputc('\n', out);
        DumpTree(out, c, depth + 1, scaleX, scaleY, screenH);
    }
}

// A new file of the folder, never through an existing file or link.
std::FILE* CreateNew(const std::string& name) {
    const std::string path = s_folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: road shot %s not written: the file cannot be created", path.c_str());
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

// The screen's picture; empty when it cannot be read back.
std::vector<uint32_t> ReadScreen(const std::string& step, uint32_t* width, uint32_t* height) {
    *width = GrDeviceGetActiveProp(nullptr, 10);
    *height = GrDeviceGetActiveProp(nullptr, 11);
    if (!*width || !*height) return {};
    std::vector<uint32_t> argb(size_t(*width) * *height);
    const uint32_t dims[2] = {*width, *height};
    if (!GrDeviceReadPixels(nullptr, IMG_FMT_ARGB8888, dims, argb.data())) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: road shot %s: the screen could not be read back", step.c_str());
        return {};
    }
    return argb;
}

// Whether `now` is `last` but for a few scattered pixels.
bool Still(const std::vector<uint32_t>& last, const std::vector<uint32_t>& now) {
    if (now.empty() || last.size() != now.size()) return false;
    size_t moved = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == last[i]) continue;
        for (uint32_t shift : {0u, 8u, 16u}) {
            const int a = int((now[i] >> shift) & 0xFF), b = int((last[i] >> shift) & 0xFF);
            if (a - b > int(kStillLevel) || b - a > int(kStillLevel)) {
                ++moved;
                break;
            }
        }
    }
    return moved <= now.size() / kStillShare;
}

// The frame tree below the UI's root, after the screen's line.
void WriteTree(const std::string& name, uint32_t width, uint32_t height) {
    std::FILE* f = CreateNew(name);
    if (!f) return;
    const FrameSize screen = FrameGetScreenSize();
    const float sx = screen.width > 0 ? float(width) / screen.width : 1.0f;
    const float sy = screen.height > 0 ? float(height) / screen.height : 1.0f;
    std::fprintf(f, "screen %u pixels %u %u units %.3f %.3f\n", UiQueryScreen(), width, height, double(screen.width),
                 double(screen.height));
    DumpTree(f, s_root, 0, sx, sy, screen.height);
    std::fclose(f);
}

void Write(const std::string& step, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    const std::string base = step;
    if (std::FILE* f = CreateNew(base + ".ppm")) {
        std::fprintf(f, "P6\n%u %u\n255\n", width, height);
        std::vector<uint8_t> rgb(argb.size() * 3);
        for (size_t i = 0; i < argb.size(); ++i) {
            rgb[3 * i] = uint8_t(argb[i] >> 16);
            rgb[3 * i + 1] = uint8_t(argb[i] >> 8);
            rgb[3 * i + 2] = uint8_t(argb[i]);
        }
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
    }
    WriteTree(base + ".txt", width, height);
    if (IsWorldStep(step)) {
        // The world's picture with the game camera it was seen from, so that
        // a check can work out where the map's places lie on it.
        Vec3 eye{}, target{};
        float fov = 0;
        GmCamGetView(&eye, &target, &fov);
        if (std::FILE* f = CreateNew(base + ".camera")) {
            std::fprintf(f, "eye %.3f %.3f %.3f\ntarget %.3f %.3f %.3f\nfov %.6f\n", double(eye.x), double(eye.y),
                         double(eye.z), double(target.x), double(target.y), double(target.z), double(fov));
            // And where the player's agent stands, which the camera follows, and
            // which way it faces.
            const AgentId agent = CharCliGetControlledAgent();
            if (agent && AgIsAgentValid(agent)) {
                const PathPoint at = AgGetAgentPosition(agent);
                float fx = 0, fy = 0;
                AgGetAgentFacing(agent, &fx, &fy);
                std::fprintf(f, "agent %.3f %.3f\nfacing %.4f %.4f\n", double(at.x), double(at.y), double(fx),
                             double(fy));
            }
            std::fclose(f);
        }
    }
    std::fprintf(stderr, "Vy: road shot %s written\n", base.c_str());
}

// A driver outside asks for the frame tree as it stands now (a box that
// came up, a button that was hidden when the step was written) by making
// the file "tree.request" in the folder: the next drawn frame writes the
// tree to "tree-N.txt" (N counting from 1), removes the request and says
// which file it wrote.
void AnswerTreeRequest() {
    const std::string request = s_folder + "/tree.request";
    if (access(request.c_str(), F_OK) != 0) return;
    unlink(request.c_str());
    const std::string name = "tree-" + std::to_string(++s_treesWritten) + ".txt";
    WriteTree(name, GrDeviceGetActiveProp(nullptr, 10), GrDeviceGetActiveProp(nullptr, 11));
    std::fprintf(stderr, "Vy: road tree %s written\n", name.c_str());
}

// A driver outside plays desktop input into the world by making the file
// "input.request" in the folder (written elsewhere and renamed into place),
// one event a line:
//   move X Y            the pointer moved to the window's pixel (X, Y)
//   down B X Y, up B X Y    button B (1 left, 2 middle, 3 right) at (X, Y)
//   key-down K, key-up K    the key of set-1 scan code K (0x100: 0xE0 prefix)
//   wheel N X Y         N notches (away from the user positive) at (X, Y)
//   text WORDS          WORDS (UTF-8, to the end of the line) typed, as the
//                       window layer's text events
//   shot NAME           the world's next settled picture is the step NAME
// The next drawn frame takes the events, in order, as the window layer's
// own, removes the request and says how many it took; a line it cannot read
// ends the request there, with a log line.
void AnswerInputRequest() {
    const std::string request = s_folder + "/input.request";
    std::FILE* f = std::fopen(request.c_str(), "r");
    if (!f) return;
    uint32_t taken = 0;
    char line[160];
    while (std::fgets(line, sizeof line, f)) {
        char word[16] = {}, name[64] = {};
        int a = 0, b = 0, c = 0;
        unsigned key = 0;
        bool ok = true;
        if (std::sscanf(line, "%15s", word) != 1) continue;
        const std::string w = word;
        if (w == "move" && std::sscanf(line, "%*s %d %d", &a, &b) == 2)
            OsWindowPushDesktopInput(0, OS_DESKTOP_MOVE, a, b, 0, 0);
        else if ((w == "down" || w == "up") && std::sscanf(line, "%*s %d %d %d", &c, &a, &b) == 3 && c >= 1 && c <= 3)
            OsWindowPushDesktopInput(0, w == "down" ? OS_DESKTOP_BUTTON_DOWN : OS_DESKTOP_BUTTON_UP, a, b, uint32_t(c), 0);
        else if ((w == "key-down" || w == "key-up") && std::sscanf(line, "%*s %i", &key) == 1 && key && key < 0x200)
            OsWindowPushDesktopInput(0, w == "key-down" ? OS_DESKTOP_KEY_DOWN : OS_DESKTOP_KEY_UP, 0, 0, 0, key);
        else if (w == "wheel" && std::sscanf(line, "%*s %d %d %d", &c, &a, &b) == 3 && c >= -100 && c <= 100)
            OsWindowPushDesktopInput(0, OS_DESKTOP_WHEEL, a, b, 0, uint32_t(c));
        else if (w == "text" && std::strncmp(line, "text ", 5) == 0 && std::strchr(line, '\n'))
            OsWindowPushDesktopText(0, std::string(line + 5, std::strchr(line, '\n')).c_str());
        else if (w == "shot" && std::sscanf(line, "%*s %63[a-z0-9-]", name) == 1)
            s_worldStep = name;
        else
            ok = false;
        if (!ok) {
            LogMsgA(LOG_LEVEL_ERROR, "Ui: road input request: line %u is not an event; the rest is left out", taken + 1);
            break;
        }
        ++taken;
    }
    std::fclose(f);
    unlink(request.c_str());
    std::fprintf(stderr, "Vy: road input %u taken (%u events)\n", ++s_inputsTaken, taken);
}

// The creation screen's steps: each state's own sub-frame, in state order,
// and the step named while it is enabled.
struct CreationStep {
    uint32_t    child;
    const char* name;
};
constexpr CreationStep kCreationSteps[6] = {
    {CHAR_CREATE_CHILD_CHAPTER, "create"},          {CHAR_CREATE_CHILD_PROFESSION, "create-profession"},
    {CHAR_CREATE_CHILD_SEX, "create-sex"},          {CHAR_CREATE_CHILD_APPEARANCE, "create-appearance"},
    {CHAR_CREATE_CHILD_BODY_SCALE, "create-body"}, {CHAR_CREATE_CHILD_NAME, "create-name"},
};

// The step of the creation screen `create` shows, or null while no step's
// sub-frame is enabled (between states).
const char* CreationStepName(FrameId create) {
    for (int32_t s = 5; s >= 0; --s) {
        const FrameId f = FrameGetChild(create, kCreationSteps[s].child);
        if (Alive(f) && FrameIsEnabled(f)) return kCreationSteps[s].name;
    }
    return nullptr;
}

// The step a screen state names, or null between steps. While the creation
// screen is up, its step is the one it shows (`creation`, null between two).
const char* StepName(bool pregameShown, bool selectUp, bool loadUp, bool viewUp, bool createUp, const char* creation) {
    if (createUp) return creation;
    if (viewUp && !loadUp) return s_worldStep.empty() ? "map" : s_worldStep.c_str();
    if (loadUp) return "load";
    if (!pregameShown) return nullptr;
    return selectUp ? "select" : "login";
}

std::string CurrentStep() {
    const FrameId game = Alive(s_root) ? FrameGetChild(s_root, UI_ROOT_CHILD_GAME) : 0;
    if (!Alive(game)) return {};
    const FrameId pregame = FrameGetChild(game, UI_GAME_CHILD_PREGAME);
    const bool pregameUp = Alive(pregame);
    const FrameId create = FrameGetChild(game, UI_GAME_CHILD_CHAR_CREATE);
    const bool createUp = Alive(create) && FrameIsShown(create);
    const char* name = StepName(
        pregameUp && FrameIsShown(pregame),
        pregameUp && Alive(FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT)) &&
            FrameIsShown(FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT)),
        Alive(FrameGetChild(game, UI_GAME_CHILD_LOAD)), Alive(FrameGetChild(game, UI_GAME_CHILD_VIEW)), createUp,
        createUp ? CreationStepName(create) : nullptr);
    return name ? name : "";
}

// The edit box with the keyboard focus, in the trees' window pixels, and the
// length of its text (never the text: it may be a password), each time
// either changes: what a click and typing did, for a driver outside.
void LogFocus() {
    const FrameId f = CtlEditGetFocused();
    const bool alive = f && Alive(f);
    const uint32_t length = alive ? CtlEditGetTextLength(f) : 0;
    const FrameRect r = alive ? FrameGetOuterRect(f) : FrameRect{};
    const bool moved = r.left != s_focusRect.left || r.bottom != s_focusRect.bottom || r.right != s_focusRect.right ||
                       r.top != s_focusRect.top;
    if (f == s_focusLogged && length == s_focusLength && !moved) return;
    s_focusLogged = f;
    s_focusLength = length;
    s_focusRect = r;
    if (!alive) {
        std::fprintf(stderr, "Vy: road focus on no edit box\n");
        return;
    }
    const FrameSize screen = FrameGetScreenSize();
    const uint32_t width = GrDeviceGetActiveProp(nullptr, 10), height = GrDeviceGetActiveProp(nullptr, 11);
    const float sx = screen.width > 0 ? float(width) / screen.width : 1.0f;
    const float sy = screen.height > 0 ? float(height) / screen.height : 1.0f;
    std::fprintf(stderr, "Vy: road focus on the edit box at %.0f %.0f %.0f %.0f with %u characters\n",
                 double(r.left * sx), double((screen.height - r.top) * sy), double((r.right - r.left) * sx),
                 double((r.top - r.bottom) * sy), length);
}

// The picture's size and the screen's in units each time a frame is drawn
// with either changed.
void LogScreen() {
    const uint32_t width = GrDeviceGetActiveProp(nullptr, 10), height = GrDeviceGetActiveProp(nullptr, 11);
    const FrameSize screen = FrameGetScreenSize();
    if (width == s_laidOut[0] && height == s_laidOut[1] && screen.width == s_laidOutUnits[0] &&
        screen.height == s_laidOutUnits[1])
        return;
    s_laidOut[0] = width;
    s_laidOut[1] = height;
    s_laidOutUnits[0] = screen.width;
    s_laidOutUnits[1] = screen.height;
    std::fprintf(stderr, "Vy: road screen laid out for %u x %u pixels (%.1f x %.1f units)\n", width, height,
                 double(screen.width), double(screen.height));
}

uint32_t WatcherProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_AFTER_RENDER) {
        LogScreen();
        LogFocus();
        AnswerTreeRequest();
        AnswerInputRequest();
        const std::string step = CurrentStep();
        if (step != s_current) {
            s_current = step;
            s_stableFrames = 0;
        } else {
            ++s_stableFrames;
        }
        bool taken = false;
        for (const std::string& t : s_taken) taken = taken || t == step;
        // A text still being decoded shows up frames later (how many
        // depends on the machine's load): a settled step is taken only
        // while none is pending. The load screen, which stays only while
        // the map loads, is taken as it is.
        const bool textsIn = step == "load" || FrameDecodePendingCount() == 0;
        if (!step.empty() && !taken && WaitsForStillPicture(step) && s_stableFrames >= SettleFrames(step)) {
            uint32_t width = 0, height = 0;
            const std::vector<uint32_t> argb = ReadScreen(step, &width, &height);
            s_stillPictures =
                textsIn && s_stableFrames > SettleFrames(step) && Still(s_lastPicture, argb) ? s_stillPictures + 1 : 0;
            s_lastPicture = argb;
            const bool givenUp = s_stableFrames - SettleFrames(step) >= kStillGiveUp;
            if (s_stillPictures == kStillFrames || givenUp) {
                if (s_stillPictures != kStillFrames)
                    std::fprintf(stderr, "Vy: road shot %s taken while the picture still moves (%u texts decoding)\n",
                                 step.c_str(), FrameDecodePendingCount());
                s_taken.push_back(step);
                if (!argb.empty()) Write(step, argb, width, height);
                s_lastPicture.clear();
            }
        } else if (!step.empty() && !taken && textsIn && s_stableFrames >= SettleFrames(step)) {
            uint32_t width = 0, height = 0;
            const std::vector<uint32_t> argb = ReadScreen(step, &width, &height);
            s_taken.push_back(step);
            if (!argb.empty()) Write(step, argb, width, height);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

void UiRoadShotsStart(FrameId root) {
    const char* folder = std::getenv("VELMORA_ROAD_SHOTS");
    if (!folder || !*folder || s_watcher || !root) return;
    s_folder = folder;
    s_root = root;
    s_watcher = FrameCreate(root, 0, kWatcherId, WatcherProc, 0, nullptr);
    if (!s_watcher) return;
    FrameRegisterBroadcast(s_watcher, FRAME_MSG_AFTER_RENDER);
    std::fprintf(stderr, "Vy: road shots go to %s\n", folder);
}
