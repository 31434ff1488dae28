// The hero commander window (window kinds 0..6 of the registry, one per
// hero of the player): the hero as a doll with its effects, skill bar and
// status, three behaviour buttons and a target button that locks the hero
// onto the current target (or drops the bundle it carries). Its agent comes
// with message 70 from the game view. The orders leave as the character
// client's commander messages. Also the pieces the pet commander shares:
// the foe test and the buttons' image lists. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_AGENT_COMMANDER_MSG_AGENT = 70,      // to the window: the hero's agent
    GM_AGENT_BUTTON_MSG_AGENT = 70,         // to a button: its agent
    GM_AGENT_BUTTON_MSG_BEHAVIOUR = 71,     // to a hero behaviour button: its behaviour 0..2
    // Children of the hero commander window.
    GM_AGENT_COMMANDER_CHILD_BEHAVIOUR = 0,  // 0..2
    GM_AGENT_COMMANDER_CHILD_DOLL = 3,
    GM_AGENT_COMMANDER_CHILD_EFFECTS = 4,
    GM_AGENT_COMMANDER_CHILD_SKILLS = 5,
    GM_AGENT_COMMANDER_CHILD_ENERGY = 6,
    GM_AGENT_COMMANDER_CHILD_HEALTH = 7,
    GM_AGENT_COMMANDER_CHILD_TARGET = 8,
    GM_AGENT_COMMANDER_CHILD_UPKEEP = 9,
    // Notifications to the parent.
    GM_AGENT_COMMANDER_NOTIFY_CLOSED = 6,
    GM_AGENT_COMMANDER_NOTIFY_BUILT = 7,
    // Broadcasts and questions.
    GM_AGENT_COMMANDER_NOTE_CLOSED = 0x10000180u,  // {agent}
    GM_AGENT_COMMANDER_NOTE_IS_OPEN = 0x10000181u, // const GmCommanderQuery*
    GM_AGENT_COMMANDER_NOTE_OPENED = 0x10000182u,  // {agent}
    // Texts.
    GM_AGENT_COMMANDER_TEXT_HERO_TITLE = 50497,   // (index + 1, profession, name)
    GM_AGENT_COMMANDER_TEXT_TITLE = 44155,        // (profession, name)
    GM_AGENT_BEHAVIOUR_TEXT_FIRST = 44156,        // 44156..44158 for behaviours 0..2
    GM_AGENT_TARGET_TEXT_FOE = 56285,             // (ally, target)
    GM_AGENT_TARGET_TEXT_LOCKED = 56286,          // (ally, target)
    GM_AGENT_TARGET_TEXT_NONE = 56287,            // (ally)
    GM_AGENT_TARGET_TEXT_TOWN = 56288,            // (hero)
    GM_AGENT_TARGET_TEXT_BUNDLE = 57912,          // (hero, bundle item)
    GM_AGENT_TEXT_NO_NAME = 704,
    // Target button cells.
    GM_AGENT_TARGET_CELL_FREE = 0, GM_AGENT_TARGET_CELL_LOCKED = 1, GM_AGENT_TARGET_CELL_HIDDEN = 2,
    GM_AGENT_TARGET_CELL_BUNDLE = 3,
    // Archive files of the buttons' art (32 x 32 cells).
    GM_AGENT_BEHAVIOUR_ART = 134720,   // 128 x 64, six cells: behaviour x 2 (+1 selected)
    GM_AGENT_TARGET_ART = 134721,      // 128 x 32, the four target cells
    GM_AGENT_HIGHLIGHT_ART = 134722,   // 32 x 32, the hero buttons' highlight
    GM_PET_HIGHLIGHT_ART = 134723,     // 32 x 32, the pet buttons' highlight
    // Content layers of the buttons.
    GM_AGENT_BUTTON_LAYER = 0, GM_AGENT_BUTTON_HIGHLIGHT_LAYER = 5,
};
constexpr uint32_t GM_AGENT_BEHAVIOUR_UNSET = 3;

// A question about one ally's commander window, answered through the reply
// word by the window that follows the agent (the party rows ask it).
struct GmCommanderQuery {
    uint32_t  agent;
    uint32_t* reply;
};
// Broadcasts a commander's news about its ally as a one-word record.
void GmCommanderBroadcastAgent(uint32_t msg, uint32_t agent);

uint32_t GmAgentCommanderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentBehaviorBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentTargetBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// A valid agent that is a character whose relation class is 2 or 3.
bool GmAgentIsFoe(uint32_t agent);
// The agent's name for a tooltip: its character name, text 704 for an agent
// that is no character.
const uint16_t* GmAgentCommanderName(uint32_t agent);

// The target tooltip of an ally: locked onto a target (texts 56286), able
// to attack the current foe (56285), or neither (56287).
const uint16_t* GmCommanderTargetText(uint32_t ally, uint32_t locked);

// The hero commander window's agent (0 for none or a frame that is no such
// window).
uint32_t GmAgentCommanderGetAgent(FrameId window);
// The cell a target button shows now (GM_AGENT_TARGET_CELL_*).
uint32_t GmAgentTargetButtonCell(FrameId button);

// Draws a commander button: its cell as a 32 x 32 square centred in the
// frame, and the highlight while the pointer is over it. Lists are made on
// the class's first frame and released with its last (messages 5 and 6).
struct GmCommanderArt {
    HFrameImageList cells, highlight;
};
void GmCommanderArtAcquire(GmCommanderArt* art, uint32_t cellsFile, uint32_t sheetW, uint32_t sheetH,
                           uint32_t cellCount, uint32_t highlightFile);
void GmCommanderArtRelease(GmCommanderArt* art);
void GmCommanderButtonDraw(FrameId frame, const GmCommanderArt& art, const FrameContentRecord* paint, uint32_t cell);
