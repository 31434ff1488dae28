// The window registry of the game view: one row per game window kind that
// the view opens on demand (procedure, frame name, chrome, creation style,
// title, hotkey label, start-menu slot and stored placement), and the
// operations that open, close and toggle a window from its row, reopen the
// windows remembered open when a view is created, refresh titles and hotkey
// labels when the key table changes, and store a window's placement when
// the user moves it. A window is the view's child kind + 18; at most one
// window of a kind exists at a time. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The index of the registry.
enum GmWindowKind : uint32_t {
    GM_WINDOW_AGENT_COMMANDER0 = 0,
    GM_WINDOW_AGENT_COMMANDER1 = 1,
    GM_WINDOW_AGENT_COMMANDER2 = 2,
    GM_WINDOW_AGENT_COMMANDER3 = 3,
    GM_WINDOW_AGENT_COMMANDER4 = 4,
    GM_WINDOW_AGENT_COMMANDER5 = 5,
    GM_WINDOW_AGENT_COMMANDER6 = 6,
    GM_WINDOW_ANNOUNCEMENT = 7,
    GM_WINDOW_ATTRIBUTES = 8,
    GM_WINDOW_AUTO_TOURN = 9,
    GM_WINDOW_DECK_BUILDER = 10,
    GM_WINDOW_DYE = 11,
    GM_WINDOW_FEAT_BOARD = 12,
    GM_WINDOW_FRIENDS = 13,
    GM_WINDOW_GUILD = 14,
    GM_WINDOW_HAIR_STYLE = 15,
    GM_WINDOW_HELP_GUIDE = 16,
    GM_WINDOW_INVENTORY = 17,
    GM_WINDOW_INV_ACCOUNT = 18,
    GM_WINDOW_INV_AGGREGATE = 19,
    GM_WINDOW_INV_AUXILIARY = 20,
    GM_WINDOW_INV_EQUIP_SET = 21,
    GM_WINDOW_INV_UPGRADE = 22,
    GM_WINDOW_MAP_WINDOW = 23,
    GM_WINDOW_MERCENARY_ROSTER = 24,
    GM_WINDOW_NPC_INTERACT = 25,
    GM_WINDOW_OBSERVE_SELECT = 26,
    GM_WINDOW_PARTY_BATTLE = 27,
    GM_WINDOW_PARTY_MINIONS = 28,
    GM_WINDOW_PARTY_SEARCH = 29,
    GM_WINDOW_PET_COMMANDER_PLAYER = 30,
    GM_WINDOW_PET_COMMANDER_HERO0 = 31,
    GM_WINDOW_PET_COMMANDER_HERO1 = 32,
    GM_WINDOW_PET_COMMANDER_HERO2 = 33,
    GM_WINDOW_PET_COMMANDER_HERO3 = 34,
    GM_WINDOW_PET_COMMANDER_HERO4 = 35,
    GM_WINDOW_PET_COMMANDER_HERO5 = 36,
    GM_WINDOW_PET_COMMANDER_HERO6 = 37,
    GM_WINDOW_PVP_ITEM_CREATE = 38,
    GM_WINDOW_QUEST = 39,
    GM_WINDOW_SALVAGE = 40,
    GM_WINDOW_SCORE_CHART = 41,
    GM_WINDOW_SELECT_MISSION = 42,
    GM_WINDOW_DLG_SKILL_CAPTURE = 43,
    GM_WINDOW_DLG_SKILL_PLACE = 44,
    GM_WINDOW_SKILL_TOME = 45,
    GM_WINDOW_TEMPLT_CODE_EQUIP = 46,
    GM_WINDOW_TEMPLT_CODE_SKILL = 47,
    GM_WINDOW_TEMPLT_LOAD_EQUIP = 48,
    GM_WINDOW_TEMPLT_LOAD_SKILL = 49,
    GM_WINDOW_TEMPLT_MANAGE = 50,
    GM_WINDOW_TEMPLT_SAVE_EQUIP = 51,
    GM_WINDOW_TEMPLT_SAVE_SKILL = 52,
    GM_WINDOW_DLG_TRADE = 53,
    GM_WINDOW_VENDOR = 54,
    GM_WINDOW_VENDOR_NPC_INTERACT = 55,
    GM_WINDOW_VOTE = 56,
    GM_WINDOW_COUNT = 57,
};

// Values of the rows' fields that mean "none", the child id of kind 0 and
// the flags bits.
enum : uint32_t {
    GM_WINDOW_CHILD_BASE = 18,        // child id = kind + 18 (18..74)
    GM_WINDOW_NO_TITLE = 100298,      // titleTextId
    GM_WINDOW_NO_HOTKEY = 298,        // hotkeyAction
    GM_WINDOW_NO_SLOT = 17,           // startMenuSlot
    GM_WINDOW_NO_PLACEMENT = 102,     // placementPref
    GM_WINDOW_REMEMBER = 0x1,         // flags: the open state is stored and reopened
    GM_WINDOW_REOPEN_NO_SLOT = 0x2,   // flags: may be reopened without a start-menu slot
    GM_WINDOW_CHROME_RESIZE_X = 0x8,  // chromeFlags: resizable horizontally
    GM_WINDOW_CHROME_RESIZE_Y = 0x10, // chromeFlags: resizable vertically
};

// The view's children that have a stored placement besides the registry
// windows: the Vendor window's own and the party window's.
enum : uint32_t {
    GM_WINDOW_VENDOR_CHILD = 72,
    GM_WINDOW_VENDOR_PLACEMENT = 92,
    GM_WINDOW_PARTY_CHILD = 89,
    GM_WINDOW_PARTY_PLACEMENT = 72,
};

struct GmWindowDef {
    FrameProc      proc;
    const char16_t* name;          // frame and layout name
    uint32_t       chromeFlags;    // user data of the dialog chrome
    uint32_t       createFlags;    // style given to FrameCreate
    uint32_t       flags;          // GM_WINDOW_REMEMBER, GM_WINDOW_REOPEN_NO_SLOT
    uint32_t       titleTextId;    // GM_WINDOW_NO_TITLE: none
    uint32_t       hotkeyAction;   // GM_WINDOW_NO_HOTKEY: none
    uint32_t       startMenuSlot;  // GM_WINDOW_NO_SLOT: none
    uint32_t       placementPref;  // GM_WINDOW_NO_PLACEMENT: none
};

// The row of a kind (a kind above 56 is fatal).
const GmWindowDef& GmWindowGetDef(uint32_t kind);
// Binds the procedure of a kind's window, for windows built in a library
// above the game view (which cannot be named here); the start-up code binds
// them before the first view opens. Until then the row's placeholder stands.
void GmWindowBindProc(uint32_t kind, FrameProc proc);
// The view's child id of a kind's window.
constexpr uint32_t GmWindowChildId(uint32_t kind) { return kind + GM_WINDOW_CHILD_BASE; }

// Opens (open) or closes a window of the view. Opening a window that exists
// brings it to the front with parameter 0 and builds it again with any
// other parameter. Returns the window, 0 when closed. Kinds above 56 are
// fatal.
FrameId GmViewToggleWindow(FrameId view, uint32_t kind, bool open, uintptr_t parameter);
// Opens the window when it is absent and closes it otherwise (parameter 0).
FrameId GmViewToggleWindowKind(FrameId view, uint32_t kind);
// Flags bit 0 and bit 1 of a kind's row (kinds above 56 fatal).
bool GmViewIsRemembered(uint32_t kind);
bool GmViewMayReopenWithoutSlot(uint32_t kind);
// At view creation: opens every remembered window whose stored placement
// says it was open (a window with a start-menu slot only while the slot is
// usable; one without only when its row allows it), and subscribes the view
// to the customisation page's question about its windows.
void GmViewReopenWindows(FrameId view);
// The key table changed (frame message 63 of the view): titles and hotkey
// labels of every open window, in kind order.
void GmViewRefreshWindowTitles(FrameId view);
// Applies the stored placement `placementPref` to a window.
void GmViewApplyWindowPlacement(FrameId frame, bool resizableX, bool resizableY, uint32_t placementPref);
// Notification 0x10000083 (UI_DLG_NOTIFY_MOVED) {frame}: stores the placement
// of a direct child of the view that has one.
void GmViewWindowMoved(FrameId view, FrameId frame);

// Closes the transient windows (the two NPC interaction windows, kinds 25
// and 55).
void GmViewCloseTransient(FrameId view);
// FrameClose on every open registry window except DlgTrade (kind 53), then
// user message 70 to the chat (child 12).
void GmViewCloseAllWindows(FrameId view);

// What the interface customisation page lists of the registry: the child
// id, flags word (0) and stored placement of every window kind that has a
// placement, in kind order, up to `capacity`; returns how many there are.
uint32_t GmViewDescribeWindows(uint32_t* childIds, uint32_t* flags, uint32_t* placements, uint32_t capacity);

// The view's answer to the customisation page's question (broadcast
// 0x10000168, whose payload points to a zeroed record of this layout): the
// view as the container, the panes the caller gives (child id, flags word,
// stored placement each) followed by the registry windows, and the child id
// of the first placement overlay, past every id the view uses.
struct GmViewWindowList {
    FrameId         container;
    uint32_t        count;
    const uint32_t* childIds;
    const uint32_t* flags;
    const uint32_t* windowIndices;
    uint32_t        firstOverlayId;
};
constexpr uint32_t GM_VIEW_CUSTOMIZE_OVERLAY_FIRST = 0x5000000;
// Flags word of an entry: an overlay but no check box (a pane always shown).
constexpr uint32_t GM_VIEW_WINDOW_NO_CHECKBOX = 0x1;
constexpr uint32_t GM_VIEW_MSG_DESCRIBE_WINDOWS = 0x10000168;
// The arrays live until the next call.
void GmViewDescribeWindowList(FrameId view, uint32_t paneCount, const uint32_t* paneChildIds, const uint32_t* paneFlags,
                              const uint32_t* panePlacements, GmViewWindowList* out);
