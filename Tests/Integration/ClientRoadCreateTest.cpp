// The player's road through character creation, in the whole client (its
// own entry, compiled in below), headless beside the loopback login and game
// servers on the game data of Tools/Data/MkData, driven by desktop input: SDL
// events pushed to the game window, which the window layer, the event
// system and the frame system take as they take a player's.
//
// The first run signs in with the start-up account (its start-up character
// is not on the account, so character select waits with the account's two
// cards), logs out to the login screen and signs in there again by typing
// the password, presses Create, takes the role-playing card of the PvP/PvE
// choice, and in the creation screens goes through the chapter, picks the
// next profession card with the arrow key, takes the sex, picks a hair
// colour portrait with the mouse, goes through the body, types the name and
// presses Create: the game server creates the character and the client
// plays it: it leaves the creation instance and travels through the load
// screen into the character's start map, whose game link nothing has begun
// to end (the creation instance's screens going must not end it).
// The second run signs in with the new character as its start-up character:
// the account lists three characters, and the new one plays through the
// load screen into the map.
//
// A third kind of run, the shots run of the road shots' tests
// (ClientRoadShotTest.cpp, on either back end, with the road shots on),
// signs in, presses Create at once, takes the role-playing card and goes
// through the creation steps as the first run does, each once its shot is
// written: the chapter, the profession (the next card is picked once the
// server has set the first one, and the step is left once it has set the
// picked one), the sex (the second card, whichever the random start look
// took), the appearance (a hair colour is picked), the body and the name
// step, where the run ends.
//
// A handler of the main event context's frames runs the script on the UI
// thread, one step when the state the last step waits for is there, and
// finds where to press from the frames' places on the screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcGame.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/UiHooks.h"
#include "Shell/VyClient.h"
#include "Tests/Integration/CreateRoadRun.h"
#include "Tests/Integration/LoopbackHost.h"
#include "Tests/Integration/PushedInput.h"
#include "Tests/Shell/ChildRun.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Engine/Controls/CtlEdit.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/CrName.h"
#include "Ui/Pregame/UiNameCreator.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPvpChoice.h"
#include "Ui/Pregame/UiServices.h"

namespace createroad {

using namespace pushedinput;

using createroadrun::kAddrVar;
using createroadrun::kArgsVar;
using createroadrun::kPhaseVar;
const char16_t kNewName[] = u"Mira Dune";
bool Env(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}
// A run of the road takes some forty frames, the shots run (each creation
// step waits for a still picture) some hundreds: a script still going
// after this many hangs, and says at which step well before the parent
// stops reading.
constexpr uint32_t kFrameLimit = 3000;

// Typing as a keyboard does: each character's text comes while its key is
// down (the frame system hands characters to the focus only then).
void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
        const char lower = char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        SDL_Scancode code = lower >= 'a' && lower <= 'z' ? SDL_Scancode(SDL_SCANCODE_A + (lower - 'a'))
                            : lower == ' '             ? SDL_SCANCODE_SPACE
                            : lower == '@'             ? SDL_SCANCODE_2
                            : lower == '.'             ? SDL_SCANCODE_PERIOD
                                                       : SDL_SCANCODE_SLASH;
        KeyEvent(SDL_KEYDOWN, code);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(Window());
        e.text.text[0] = *c;
        Push(e);
        KeyEvent(SDL_KEYUP, code);
    }
}

bool Inside(FramePoint p, FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
}

std::string Narrow(const char16_t* s) {
    char out[256];
    StrToUtf8(out, sizeof out, s ? s : u"");
    return out;
}

void Say(const std::string& line) {
    fprintf(stderr, "create road: %s\n", line.c_str());
    fflush(stderr);
}

// The pre-game scene's slots: the characters' names, then the free ones.
std::string Cards() {
    std::string s;
    uint32_t free = 0;
    for (uint32_t i = 0; i < UiPregameSlotCount(); ++i) {
        const std::string name = Narrow(UiPregameSlotName(i));
        if (name.empty()) ++free;
        else s += (s.empty() ? "" : ", ") + name;
    }
    return s + " and " + std::to_string(free) + " free slots";
}

bool Listed(const char16_t* name) {
    GcCharacterSummary s{};
    GcFindCharacter(name, &s);
    return s.name[0] != 0;
}

enum Step : uint32_t {
    kSelect, kPvpChoice, kCreation, kChapter, kProfession, kProfessionPicked, kSex, kAppearance, kHairColour,
    kHairColourPicked, kBody, kName, kTyped, kCreate, kCreated,
    // The second run.
    kLoggedOut, kSignedIn, kInMap,
    kDone,
};

struct Script {
    bool     play = false;  // the second run
    bool     shots = false; // the shots run: each step waits for its shot, ends at the name step's
    uint32_t step = 0, frames = 0;
    uint32_t professionBefore = 0;  // the shots run: the server's profession before the pick
    bool     professionAnswered = false;
    bool     sexKeyed = false, sexTaken = false;  // the shots run: the second sex card
    FrameId  create = 0, cell = 0;
    int32_t  profession = -1;
    bool     relogged = false;  // logged out and signed in again by typing
    bool     done = false;
};
Script g_script;

// The shots run's creation steps wait for their shot (the road shots write
// them on the UI thread, where this runs: once the tree is there the
// picture is too); the other runs do not wait.
bool ShotTaken(const char* step) {
    if (!g_script.shots) return true;
    const char* folder = getenv("VELMORA_ROAD_SHOTS");
    if (!folder || access((std::string(folder) + "/" + step + ".txt").c_str(), F_OK) != 0) return false;
    static std::vector<std::string> said;
    bool known = false;
    for (const std::string& k : said) known = known || k == step;
    if (!known) {
        said.push_back(step);
        Say(std::string("the ") + step + " shot is written");
    }
    return true;
}

// The creation character's profession as the server has set it (0 before).
uint32_t ServersProfession() {
    const AgentId agent = MsCliGetPlayerAgent();
    return agent ? CharCliCharacterGetPrimaryProfession(agent) : 0;
}

FrameId CreationChild(uint32_t id) { return g_script.create ? FrameGetChild(g_script.create, id) : 0; }

// The creation step shown: the one whose own sub-frame is enabled.
int32_t CreationState() {
    static const uint32_t kOwn[6] = {CHAR_CREATE_CHILD_CHAPTER, CHAR_CREATE_CHILD_PROFESSION, CHAR_CREATE_CHILD_SEX,
                                     CHAR_CREATE_CHILD_APPEARANCE, CHAR_CREATE_CHILD_BODY_SCALE,
                                     CHAR_CREATE_CHILD_NAME};
    for (int32_t s = 5; s >= 0; --s) {
        const FrameId f = CreationChild(kOwn[s]);
        if (f && FrameIsEnabled(f)) return s;
    }
    return -1;
}

// Presses the creation screen's Next button on step `state`; true once the
// click went out.
bool NextFrom(int32_t state) {
    return CreationState() == state && Press(CreationChild(CHAR_CREATE_CHILD_STATE_NEXT));
}

// Whether the selection of the portrait's grid frames it.
bool Framed(FrameId cell) {
    const FrameId selection = FrameGetChild(FrameGetParent(cell), CR_PICK_SELECTION);
    return Up(selection) && Inside(Centre(cell), selection);
}

FrameId StepCards(uint32_t child) {
    const FrameId step = CreationChild(child);
    return step ? FrameGetChild(step, 0) : 0;
}
FrameId ProfessionCards() { return StepCards(CHAR_CREATE_CHILD_PROFESSION); }
int32_t SelectedCard(FrameId cards) {
    int32_t selected = -1;
    if (cards) FrameSendMessage(cards, UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&selected));
    return selected;
}

FrameId NameBox() {
    const FrameId creator = FrameGetChild(CreationChild(CHAR_CREATE_CHILD_NAME), CR_NAME_CHILD_CREATOR);
    return creator ? FrameGetChild(creator, UI_NAME_CHILD_EDIT) : 0;
}
std::string Text(FrameId edit) {
    char16_t typed[80] = {};
    FrameSendMessage(edit, CTL_EDIT_GET_TEXT, 80, reinterpret_cast<uintptr_t>(typed));
    return Narrow(typed);
}

FrameId LoginPage() { return Find(ActCtlLoginProc); }

// Character select keeps two buttons in each place: the one for a picked
// character and the one for none; the player meets the enabled one.
FrameId SelectButton(FrameId select, uint32_t withCharacter, uint32_t without) {
    const FrameId a = FrameGetChild(select, withCharacter);
    return a && FrameIsEnabledInTree(a) ? a : FrameGetChild(select, without);
}

void Finish() {
    g_script.done = true;
    EvtRequestQuit();
}

// One step a frame at most, each when the state it needs is there.
void OnFrame(const EvtDispatchInfo*, const void*) {
    Script& s = g_script;
    if (s.done) return;
    if (++s.frames > kFrameLimit) {
        Say("step " + std::to_string(s.step) + " did not come about; the screen query answers " +
            std::to_string(UiQueryScreen()));
        return Finish();
    }
    if (!Window()) return;
    const FrameId select = Find(UiCharSelectProc);
    switch (s.step) {
    case kSelect:  // character select with the account's cards
        if (!Up(select) || UiPregameSlotCount() < 2) return;
        if (!s.relogged) {
            // Log out first, and sign in again at the login screen.
            if (!Press(FrameGetChild(select, UI_CHAR_SELECT_LOGOUT))) return;
            Say("character select shows " + Cards() + "; Logout");
            s.step = kLoggedOut;
            return;
        }
        if (!Press(SelectButton(select, UI_CHAR_SELECT_CREATE, UI_CHAR_SELECT_CREATE_NO_CHAR))) return;
        Say("character select shows " + Cards() + "; Create");
        s.step = kPvpChoice;
        return;
    case kPvpChoice: {
        const FrameId choice = Find(UiPvpChoiceProc);
        if (!choice || !Press(FrameGetChild(choice, UI_PVP_CHOICE_NEXT))) return;
        int32_t card = -1;
        FrameSendMessage(FrameGetChild(choice, UI_PVP_CHOICE_CARDS), UI_CARD_MSG_GET_SELECTED, 0,
                         reinterpret_cast<uintptr_t>(&card));
        Say("the PvP/PvE choice is up with card " + std::to_string(card) + "; Next");
        s.step = kCreation;
        return;
    }
    case kCreation:
        s.create = Find(CharCreateProc);
        if (!s.create || CreationState() != 0) return;
        Say("creation shows the chapter step");
        s.step = kChapter;
        return;
    case kChapter:
        if (ShotTaken("create") && NextFrom(0)) s.step = kProfession;
        return;
    case kProfession: {  // the next profession card, by the arrow key
        const FrameId cards = ProfessionCards();
        if (CreationState() != 1 || !Up(cards) || SelectedCard(cards) < 0) return;
        // The shots run: the server has set the chapter's first profession.
        if (s.shots && (!ServersProfession() || !ShotTaken("create-profession"))) return;
        s.professionBefore = ServersProfession();
        if (s.shots) Say("the server set profession " + std::to_string(s.professionBefore));
        s.profession = SelectedCard(cards);
        Say("the profession step shows card " + std::to_string(s.profession));
        FrameSetFocus(cards);
        Key(SDL_SCANCODE_RIGHT);
        s.step = kProfessionPicked;
        return;
    }
    case kProfessionPicked: {
        const int32_t selected = SelectedCard(ProfessionCards());
        if (selected == s.profession) return;
        Say("the profession card " + std::to_string(selected) + " is picked");
        s.step = kSex;
        return;
    }
    case kSex:
        // The shots run leaves once the server has set the picked one.
        if (s.shots && ServersProfession() == s.professionBefore) return;
        if (s.shots && !s.professionAnswered) {
            s.professionAnswered = true;
            Say("the server set the picked profession " + std::to_string(ServersProfession()));
        }
        if (NextFrom(1)) s.step = kAppearance;
        return;
    case kAppearance:
        if (CreationState() != 2 || !ShotTaken("create-sex")) return;
        if (s.shots && !s.sexTaken) {
            // The second sex, whose hair styles the profession sets: by
            // the arrow key when the start look took the first.
            const FrameId cards = StepCards(CHAR_CREATE_CHILD_SEX);
            const int32_t selected = SelectedCard(cards);
            if (!Up(cards) || selected < 0) return;
            if (selected != 1) {
                if (s.sexKeyed) return;
                s.sexKeyed = true;
                FrameSetFocus(cards);
                Key(SDL_SCANCODE_RIGHT);
                return;
            }
            s.sexTaken = true;
            Say("the sex step shows card 1");
        }
        if (NextFrom(2)) s.step = kHairColour;
        return;
    case kHairColour: {  // the third hair colour portrait, or the second
        if (CreationState() != 3 || !ShotTaken("create-appearance")) return;
        const FrameId grid = FrameGetChild(CreationChild(CHAR_CREATE_CHILD_APPEARANCE), CR_GRID_HAIR_COLOR);
        if (!grid) return;
        const FrameId third = FrameGetChild(grid, CR_PICK_FIRST_CELL + 2);
        // The grid opens and fills its portraits under the pointer.
        if (!Up(third) || !FrameIsEnabledInTree(third)) {
            const FramePoint at = Centre(grid);
            Motion(at.x, at.y);
            return;
        }
        // The random start look may have the third colour already: then
        // the second is picked, so the pick always moves the frame.
        if (!s.cell) s.cell = Framed(third) ? FrameGetChild(grid, CR_PICK_FIRST_CELL + 1) : third;
        if (Press(s.cell, grid)) s.step = kHairColourPicked;
        return;
    }
    case kHairColourPicked:  // the grid's selection moves onto the portrait
        if (!Framed(s.cell)) return;
        Say("a hair colour portrait is picked: the selection frames it");
        s.step = kBody;
        return;
    case kBody:
        if (NextFrom(3)) s.step = kName;
        return;
    case kName:
        if (CreationState() == 4 && ShotTaken("create-body") && NextFrom(4)) s.step = kTyped;
        return;
    case kTyped: {
        const FrameId edit = NameBox();
        if (CreationState() != 5 || !Up(edit) || CtlEditGetFocused() != edit) return;
        Say("the name step is up with the keyboard in its name box");
        if (s.shots) {
            if (!ShotTaken("create-name")) return;
            s.step = kDone;
            return Finish();
        }
        Type("Mira Dune");
        s.step = kCreate;
        return;
    }
    case kCreate: {
        // The button shows once the name is valid and the server has
        // answered the profession choice.
        const FrameId button = CreationChild(CHAR_CREATE_CHILD_STATE_CREATE);
        const std::string typed = Text(NameBox());
        if (typed != "Mira Dune" || !Press(button)) return;
        Say("the name box holds \"" + typed + "\"; Create");
        s.step = kCreated;
        return;
    }
    case kCreated:
        // The client plays the created character: it travels from the
        // creation instance into its start map.
        if (std::u16string(MsCliGetCharacterName()) != kNewName) return;
        Say("the client plays \"" + Narrow(MsCliGetCharacterName()) + "\"");
        s.step = kInMap;
        return;
    case kLoggedOut: {
        const FrameId page = LoginPage();
        const FrameId account = page ? FrameGetChild(page, ACT_CTL_LOGIN_EDIT_ACCOUNT) : 0;
        const FrameId password = page ? FrameGetChild(page, ACT_CTL_LOGIN_EDIT_PASSWORD) : 0;
        if (UiQueryScreen() != UI_SCREEN_LOGIN || Up(select) || !Up(account) || !Press(password)) return;
        Say("logged out: the login screen is up, its account box holds \"" + Text(account) + "\"");
        if (Text(account).empty()) return;  // the check fails: nothing to sign in with
        Type("correct horse");
        Key(SDL_SCANCODE_RETURN);
        s.step = kSignedIn;
        return;
    }
    case kSignedIn:
        if (!Up(select)) return;
        Say("signed in again at the login screen");
        s.relogged = true;
        s.step = kSelect;
        return;
    // The second run: the start-up character is the new one.
    case kInMap: {
        if (std::u16string(MsCliGetCharacterName()) != kNewName || !MsCliGetPlayerAgent()) return;
        // Nothing has begun to end the map's link (an ending link sends its
        // farewell and is cut after the close delay).
        const bool open = GcGetGameConn() && GcGameErrorCode() == 0;
        Say("in map " + std::to_string(MsCliGetMapId()) + " as \"" + Narrow(MsCliGetCharacterName()) +
            "\"; the account lists it: " + (Listed(kNewName) ? "yes" : "no") + "; its game link is open: " +
            (open ? "yes" : "no"));
        s.step = kDone;
        return Finish();
    }
    default: return;
    }
}

// With VY_CREATE_ROAD_LOG set the client's log goes to standard error too.
void LogToStderr(int32_t level, const char16_t* text) {
    fprintf(stderr, "log %d: %s\n", level, Narrow(text).c_str());
}

void StartAndScript() {
    if (Env("VY_CREATE_ROAD_LOG")) LogAddSink(LogToStderr);
    UiStart();
    EvtAddHandler(EVT_FRAME, OnFrame, 0);
}

// The client's own UI module, with the UI start above in place of its own.
const ShellUiHooks kScriptedUi = {kVyClientUi.init, StartAndScript, kVyClientUi.shutdown, kVyClientUi.setFrameCap};

}  // namespace createroad

namespace {

TEST(ClientRoadCreate, Child) {
    const char* phase = getenv(createroad::kPhaseVar);
    const char* addr = getenv(createroad::kAddrVar);
    if (!phase || !addr) GTEST_SKIP() << "runs inside ClientRoadCreate.ACharacterIsCreatedThenPlayedIntoTheMap";
    createroad::g_script.play = !strcmp(phase, "play");
    if (createroad::g_script.play) createroad::g_script.step = createroad::kInMap;
    // The shots run goes to creation from the first character select.
    createroad::g_script.shots = !strcmp(phase, "shots");
    createroad::g_script.relogged = createroad::g_script.shots;
    // The client's options (the process's own command line is the test's).
    const char* more = getenv(createroad::kArgsVar);
    const std::string line = std::string("-nosound -nodownload -email ada@example.com -character Nobody -authsrv ") + addr +
                             (more && *more ? std::string(" ") + more : std::string());
    const std::u16string wide(line.begin(), line.end());
    ParamParseText(wide.c_str());
    ParamSetString(PARAM_PASSWORD, u"correct horse");
    // The second run plays the created character at sign-in.
    if (createroad::g_script.play) ParamSetString(PARAM_CHARACTER, createroad::kNewName);
    exit(VyRunClientWithUi(0, nullptr, &createroad::kScriptedUi));
}

TEST(ClientRoadCreate, ACharacterIsCreatedThenPlayedIntoTheMap) {
    createroadrun::Host road;
    ASSERT_TRUE(road.Start(43));
    const auto run = [&](const char* phase) { return road.Run(phase); };
    auto& world = road.world;

    const std::string first = run("create");
    for (const char* line : {"create road: character select shows Ada Prime, Ada Second and 9 free slots; Logout",
                             "create road: logged out: the login screen is up, its account box holds \"ada@example.com\"",
                             "create road: signed in again at the login screen",
                             "create road: character select shows Ada Prime, Ada Second and 9 free slots; Create",
                             "create road: the PvP/PvE choice is up with card 0; Next",
                             "Vy: character creation open (role-playing)",
                             "create road: creation shows the chapter step",
                             "create road: the profession step shows card 0",
                             "create road: the profession card 1 is picked",
                             "create road: a hair colour portrait is picked: the selection frames it",
                             "create road: the name step is up with the keyboard in its name box",
                             "create road: the name box holds \"Mira Dune\"; Create",
                             "Vy: character \"Mira Dune\" created (start map 12); playing it",
                             "Vy: travel to map 12 requested (kind 1)",
                             "create road: the client plays \"Mira Dune\"",
                             "Vy: load screen up for map 12",
                             "Vy: map 12 entered as \"Mira Dune\"; the game view is up",
                             "create road: in map 12 as \"Mira Dune\"",
                             "; its game link is open: yes"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    // The creation instance comes without a load screen: the one load
    // screen is the start map's, after the character is created.
    const size_t created = first.find("Vy: character \"Mira Dune\" created");
    const size_t loading = first.find("Vy: load screen up");
    EXPECT_TRUE(created != std::string::npos && loading != std::string::npos && loading > created) << first;
    {
        std::lock_guard<std::mutex> g(world->lock);
        EXPECT_EQ(world->creationAsked, 1u);
        // The profession requests (chapter, profession): the chapter's first
        // profession, then the next card's; the create request names the
        // typed character.
        std::vector<std::vector<uint32_t>> professions;
        std::vector<std::string>           creates;
        for (const ts::Request& q : world->game) {
            if (q.code == 102) professions.push_back(q.numbers);
            if (q.code == 145 && !q.texts.empty()) creates.push_back(std::string(q.texts[0].begin(), q.texts[0].end()));
        }
        ASSERT_GE(professions.size(), 2u);
        EXPECT_NE(professions.front(), professions.back());
        EXPECT_EQ(creates, std::vector<std::string>{"Mira Dune"});
    }

    const std::string second = run("play");
    for (const char* line : {"Vy: login frame: signed in, 3 characters listed; handing over to character select",
                             "Vy: character select plays the start-up character \"Mira Dune\"",
                             "Vy: load screen up for map 12",
                             "Vy: map 12 entered as \"Mira Dune\"; the game view is up",
                             "create road: in map 12 as \"Mira Dune\"; the account lists it: yes; its game link is open: yes"})
        EXPECT_NE(second.find(line), std::string::npos) << line << "\n" << second;
}

}  // namespace
