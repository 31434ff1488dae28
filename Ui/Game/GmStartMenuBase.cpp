// The start menu's slot table and slot icons (see GmStartMenuBase.h).
#include "Ui/Game/GmStartMenuBase.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Game/GmStartMenu.h"
#include "Ui/Game/GmStartMenuIcon.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmWindow.h"

namespace {

// Answers what a slot is called, when it is shown or enabled and what it does, from one constant
// table, and keeps the free-standing icons in step with their stored preferences. Notifications
// from the bar and the icons enter through GmStartMenuViewMessage, which runs a slot or places or
// removes its icon. Running a slot tests its rules again before the row's command reaches the
// view. Placing and removing write the slot's preference, which GmViewRestoreStartMenuIcons later
// reads to recreate the icons. The rules are worked out from the client state on every call, so no
// answer is cached here.
constexpr const char* kSource = "GmStartMenuBase";

// What the game view does for a slot.
enum Command : uint32_t { kWindow, kBroadcast, kWorldMap, kAction };

struct Slot {
    uint32_t text, action, cell, flags, pref;
    Command  command;
    uint32_t value;  // the window kind or the broadcast
};

// The row index is the slot number, and it also fixes the icon's child id and the entries of
// kListOrder, so rows cannot be reordered alone. Slots 10 and 11 share action 194 and preference
// 45, but 0x480 contains SHOW_PLAYING and 0x100 is SHOW_OBSERVING, so only one is shown at a time.
// Slots 13 and 14 pair up the same way through SHOW_EXPLORABLE and SHOW_OUTPOST. A shared
// preference means that placing or removing one icon of a pair also settles the other's.
constexpr Slot kSlots[GM_START_MENU_SLOTS] = {
    {843, 184, 2, 0x48, 35, kWindow, GM_WINDOW_INV_AGGREGATE},
    {844, 138, 0, 0x48, 36, kWindow, GM_WINDOW_ATTRIBUTES},
    {35893, 143, 3, 0x40, 37, kWindow, GM_WINDOW_DECK_BUILDER},
    {846, 135, 9, 0, 38, kBroadcast, 0x1000016Bu},
    {847, 185, 8, 0, 39, kWindow, GM_WINDOW_FRIENDS},
    {848, 186, 7, 0, 40, kWindow, GM_WINDOW_GUILD},
    {69098, 228, 17, 0, 41, kWindow, GM_WINDOW_HELP_GUIDE},
    {849, 139, 1, 0x48, 42, kWindow, GM_WINDOW_INVENTORY},
    {850, 140, 6, 0, 43, kWorldMap, 0},
    {851, 182, 12, 0x4, 44, kWindow, GM_WINDOW_MAP_WINDOW},
    {852, 194, 14, 0x480, 45, kWindow, GM_WINDOW_OBSERVE_SELECT},
    {853, 194, 15, 0x100, 45, kAction, GM_ACTION_OBSERVE},  // the leave-observing question
    {854, 141, 11, 0, 46, kBroadcast, 0x1000016Cu},
    {855, 191, 13, 0x10, 47, kAction, GM_ACTION_PARTY},
    {47732, 191, 13, 0x1200, 47, kWindow, GM_WINDOW_PARTY_SEARCH},
    {856, 142, 5, 0x40, 49, kWindow, GM_WINDOW_QUEST},
    {1151, 189, 10, 0x2000, 50, kWindow, GM_WINDOW_SCORE_CHART},
};
constexpr uint32_t kChapter5SkillsText = 78943;
// Has to stay the index of the GM_WINDOW_PARTY_SEARCH row in kSlots.
constexpr uint32_t kPartySearchSlot = 14;

constexpr uint32_t S = GM_START_MENU_NO_SLOT;  // a separator in the list
// Each of the 17 slots appears once, with three separators, so the count is 20. A separator has
// the value 17, which Row asserts against, so readers must test for it before asking about the
// slot.
constexpr uint32_t kListOrder[] = {3, 12, 6, S, 16, 13, 14, 5, 4, S, 10, 11, 9, 8, S, 15, 2, 0, 7, 1};

constexpr uint32_t kMapFlagTeams = 0x40000, kMapFlag80000 = 0x80000;

const Slot& Row(uint32_t slot) {
    ASSERT_AT(slot < GM_START_MENU_SLOTS, kSource, __LINE__);
    return kSlots[slot];
}

// Instance types other than 0 and 1 are neither explorable nor outpost, so slots that require
// either one fail their rule there.
bool Explorable() { return MsCliGetInstanceType() == 1; }
bool Outpost() { return MsCliGetInstanceType() == 0; }
bool Teams() { return Explorable() && (MsCliGetMapFlags() & kMapFlagTeams); }

// The enumeration answers 0 both for entry 0 and for none: the cursor
// tells them apart.
bool HasScore() {
    if (!PropGetSlot(CHARCLI_SLOT)) return false;  // no character client: no scores
    uint32_t cursor = 0;
    if (CharCliScoreEnum(&cursor) != 0) return true;
    // A zero answer that left the cursor at 1 may be entry 0, and it counts as a score only if
    // column (0, 0) holds at least one value.
    if (cursor != 1) return false;
    std::vector<uint32_t> column;
    CharCliScoreGetColumn(0, 0, &column);
    return !column.empty();
}

// Frame placement anchors and the icon preference's bits.
struct AnchorBit {
    uint32_t frame, pref;
};
// (The frame anchors here are the screen's edges, y upwards.)
constexpr AnchorBit kAnchorBits[] = {{FRAME_ANCHOR_LEFT, 0x4},
                                     {FRAME_ANCHOR_TOP, 0x20},
                                     {FRAME_ANCHOR_RIGHT, 0x10},
                                     {FRAME_ANCHOR_BOTTOM, 0x8}};

}  // namespace

// The chapter-5 name depends on the map alone, whereas the ENABLE_NOT_CH5 rule also needs an
// explorable instance, so in a chapter-5 outpost slot 2 has the other name and is not barred by
// that rule.
uint32_t GmStartMenuSlotTextId(uint32_t slot) {
    const Slot& r = Row(slot);
    return slot == 2 && MsCliIsChapter5Map() ? kChapter5SkillsText : r.text;
}

const uint16_t* GmStartMenuSlotText(uint32_t slot) { return TextEncodeId(GmStartMenuSlotTextId(slot)); }

// Every rule whose flag is set must hold, and a row without SHOW flags is always shown. Slot 14,
// with 0x1200, is tested here only for SHOW_OUTPOST (0x200); its 0x1000 belongs to
// GmStartMenuIsSlotEnabled.
uint32_t GmStartMenuIsSlotShown(uint32_t slot) {
    const uint32_t f = Row(slot).flags;
    const bool observing = MsCliIsObserving() != 0;
    if ((f & GM_START_MENU_SHOW_FLAG4) && !MsCliTestInstanceFlag4()) return 0;
    if ((f & GM_START_MENU_SHOW_FLAG4_OR_8) && !MsCliTestInstanceFlag4() && !MsCliTestInstanceFlag8()) return 0;
    if ((f & GM_START_MENU_SHOW_EXPLORABLE) && !Explorable()) return 0;
    if ((f & GM_START_MENU_SHOW_OUTPOST) && !Outpost()) return 0;
    if ((f & GM_START_MENU_SHOW_OBSERVING) && !observing) return 0;
    if ((f & GM_START_MENU_SHOW_PLAYING) && observing) return 0;
    return 1;
}

uint32_t GmStartMenuIsSlotEnabled(uint32_t slot) {
    const uint32_t f = Row(slot).flags;
    if ((f & GM_START_MENU_ENABLE_TEAMS) && !Teams()) return 0;
    if ((f & GM_START_MENU_ENABLE_OUTPOST) && !Outpost()) return 0;
    if ((f & GM_START_MENU_ENABLE_PLAYING) && MsCliIsObserving()) return 0;
    if ((f & GM_START_MENU_ENABLE_NOT_TYPE4) && MsCliGetMapType() == 4) return 0;
    if ((f & GM_START_MENU_ENABLE_NO_80000) && (MsCliGetMapFlags() & kMapFlag80000)) return 0;
    // Team colours suffice by themselves; the score enumeration runs only when they are absent.
    if ((f & GM_START_MENU_ENABLE_SCORES) && !Teams() && !HasScore()) return 0;
    if ((f & GM_START_MENU_ENABLE_NOT_CH5) && Explorable() && MsCliIsChapter5Map()) return 0;
    return 1;
}

uint32_t GmStartMenuIsSlotUsable(uint32_t slot) {
    if (!GmStartMenuIsSlotShown(slot) || !GmStartMenuIsSlotEnabled(slot)) return 0;
    return slot != kPartySearchSlot || PyCliGetMyPartyId() != 0 ? 1 : 0;
}

uint32_t GmStartMenuSlotPref(uint32_t slot) { return Row(slot).pref; }
uint32_t GmStartMenuSlotFlags(uint32_t slot) { return Row(slot).flags; }
uint32_t GmStartMenuSlotFirstCell(uint32_t slot) { return Row(slot).cell * 4; }

// Only the removed bit is tested, not the stored bit, so a record with neither bit counts as
// placed.
uint32_t GmStartMenuIsIconPlaced(uint32_t slot) {
    PrWindowRecord r;
    PrGetWindow(GmStartMenuSlotPref(slot), &r);
    return (r.flags & GM_START_MENU_PREF_REMOVED) ? 0 : 1;
}

void GmStartMenuSlotHotkey(uint32_t slot, uint32_t* action, uint32_t* key) {
    const Slot& r = Row(slot);
    if (action) *action = r.action;
    if (!key) return;
    // The search starts from iterator 0 and runs once, so further keys bound to the same action
    // are not reported.
    uint32_t iterator = 0, found = 0;
    *key = FrameFindKeyTableEntry(r.action, &iterator, &found) ? found : GM_START_MENU_NO_KEY;
}

// The caller keeps n between calls to walk the slots that share an action. For action 191, n = 0
// gives slot 13 and leaves n at 1, the next call gives 14 and leaves 2, and the one after gives 17
// with n unchanged.
uint32_t GmStartMenuFindSlotByAction(uint32_t action, uint32_t* n) {
    uint32_t seen = 0;
    for (uint32_t slot = 0; slot < GM_START_MENU_SLOTS; ++slot) {
        if (kSlots[slot].action != action) continue;
        if (seen++ == *n) {
            ++*n;
            return slot;
        }
    }
    return GM_START_MENU_NO_SLOT;
}

const uint32_t* GmStartMenuListOrder(uint32_t* count) {
    *count = uint32_t(std::size(kListOrder));
    return kListOrder;
}

// ---------------------------------------------------------------- icons
FrameId GmStartMenuCreateIcon(uint32_t slot, FrameId parent, uint32_t childId) {
    // Called only for its range assertion, before an existing child is destroyed.
    Row(slot);
    // The old child goes first so that the id names one icon. When an icon reports its own move,
    // the frame destroyed here is the one that sent the notification.
    if (const FrameId old = FrameGetChild(parent, childId)) FrameDestroy(old);
    return FrameCreate(parent, 0, childId, GmStartMenuIconProc, slot, u"StartMenuIcon");
}

FrameId GmStartMenuRestoreIcon(uint32_t slot, FrameId parent, uint32_t childId) {
    const FrameId icon = GmStartMenuCreateIcon(slot, parent, childId);
    if (!icon) return 0;
    PrWindowRecord r;
    PrGetWindow(GmStartMenuSlotPref(slot), &r);
    uint32_t anchors = 0;
    for (const AnchorBit& b : kAnchorBits)
        if (r.flags & b.pref) anchors |= b.frame;
    // The record keeps the left, bottom, right and top offsets, as the
    // frame placement does.
    FrameSetPlacement(icon, FramePlacement{anchors, r.number[0], r.number[1], r.number[2], r.number[3]});
    return icon;
}

// Recreates the icon, lets the frame code work out offsets for the chosen anchors, then stores
// those offsets. The icon must exist before it can be measured, and its size is needed to compare
// the far edge and the centre.
FrameId GmStartMenuPlaceIcon(uint32_t slot, FrameId parent, uint32_t childId, FramePoint point) {
    const FrameId icon = GmStartMenuCreateIcon(slot, parent, childId);
    if (!icon) return 0;
    FrameSize parentSize{0, 0};
    FrameGetGeometry(parent, nullptr, &parentSize, nullptr, nullptr);
    const FrameSize size = FrameMeasure(icon, parentSize);
    // Per axis: centred when the icon's centre is nearer the parent's centre
    // than either edge is, else anchored to the nearer edge. The point is
    // the top-left corner with y upwards; the top-down distance from the
    // top is parent height - y.
    const auto choose = [](float nearDist, float farDist, float centreDist, uint32_t nearBit, uint32_t farBit) {
        // With a parent 800 wide and an icon 24 wide, x = 500 gives distances 500, 276 and 112, so
        // the axis is centred and adds no bit. At x = 600 they are 600, 176 and 212, so the right
        // edge wins. The centre must be strictly nearer than both edges, and a tie between the
        // edges goes to the near one.
        if (centreDist < nearDist && centreDist < farDist) return 0u;
        return farDist < nearDist ? farBit : nearBit;
    };
    const float x = point.x, top = parentSize.height - point.y;
    const uint32_t h = choose(std::fabs(x), std::fabs(x + size.width - parentSize.width),
                              std::fabs(x + size.width / 2 - parentSize.width / 2), FRAME_ANCHOR_LEFT,
                              FRAME_ANCHOR_RIGHT);
    const uint32_t v = choose(std::fabs(top), std::fabs(top + size.height - parentSize.height),
                              std::fabs(top + size.height / 2 - parentSize.height / 2), FRAME_ANCHOR_TOP,
                              FRAME_ANCHOR_BOTTOM);
    // The rectangle is given by its bottom-left corner, hence the icon's height taken off the
    // top-left y.
    FrameSetRectAnchored(icon, FramePoint{point.x, point.y - size.height}, size, h | v);
    FramePlacement at{};
    FrameGetPlacement(icon, &at);
    // The offsets are read back from the frame rather than taken from the point, because they
    // depend on the anchors; GmStartMenuRestoreIcon feeds them back in this same order. Starting
    // from the stored bit alone also clears an earlier removed bit.
    PrWindowRecord r{GM_START_MENU_PREF_STORED, {at.left, at.bottom, at.right, at.top}};
    for (const AnchorBit& b : kAnchorBits)
        if (at.anchors & b.frame) r.flags |= b.pref;
    PrSetWindow(GmStartMenuSlotPref(slot), &r);
    return icon;
}

// The preference is written even when no icon frame exists, so the removal still holds at the next
// restore.
void GmStartMenuRemoveIcon(uint32_t slot, FrameId parent, uint32_t childId) {
    Row(slot);
    if (const FrameId icon = FrameGetChild(parent, childId)) FrameDestroy(icon);
    const PrWindowRecord r{GM_START_MENU_PREF_STORED | GM_START_MENU_PREF_REMOVED, {0, 0, 0, 0}};
    PrSetWindow(GmStartMenuSlotPref(slot), &r);
}

void GmStartMenuToggle(FrameId bar) {
    if (FrameIsValid(bar)) FrameSendMessage(bar, GM_START_MENU_BAR_MSG_TOGGLE, 0, 0);
}

// ---------------------------------------------------------------- the game view
void GmViewRestoreStartMenuIcons(FrameId view) {
    // The test comes before the decrement, so the unsigned counter visits 16 down to 0 and stops
    // without wrapping into the body.
    for (uint32_t slot = GM_START_MENU_SLOTS; slot-- > 0;) {
        const uint32_t child = GM_START_MENU_ICON_CHILD_FIRST + slot;
        // An icon that already exists is left alone, so a repeated call only adds those that are
        // missing.
        if (GmStartMenuIsSlotShown(slot) && GmStartMenuIsIconPlaced(slot) && !FrameGetChild(view, child))
            GmStartMenuRestoreIcon(slot, view, child);
    }
}

void GmViewRunStartMenuSlot(FrameId view, uint32_t slot) {
    const Slot& r = Row(slot);
    // A click can arrive after the state has changed, so the rules are applied here and not left
    // to the sender. An unusable slot does nothing.
    if (!GmStartMenuIsSlotUsable(slot)) return;
    switch (r.command) {
        case kWindow: GmViewToggleWindowKind(view, r.value); break;
        case kBroadcast: FrameBroadcast(r.value, 0, 0); break;
        case kWorldMap: GmViewToggleWorldMap(view); break;
        case kAction: GmViewRunAction(view, r.value); break;
    }
}

// Sets the result only when it returns true; on false the message is left for the caller to
// handle.
bool GmStartMenuViewMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    if (rec->msg != FRAME_MSG_NOTIFY || !w) return false;
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    const FrameId view = rec->frame;
    if (n->childId == GM_START_MENU_BAR_CHILD) {
        if (n->code == GM_START_MENU_NOTIFY_DROPPED && n->wparam) {
            const auto* d = reinterpret_cast<const GmStartMenuDrop*>(n->wparam);
            // The range is checked before the slot reaches Row, which would assert. A drop with a
            // bad slot still counts as handled.
            if (d->slot < GM_START_MENU_SLOTS)
                GmStartMenuPlaceIcon(d->slot, view, GM_START_MENU_ICON_CHILD_FIRST + d->slot, d->point);
        } else if (n->code == GM_START_MENU_NOTIFY_CHOSEN && n->wparam < GM_START_MENU_SLOTS) {
            // The value here is the slot itself, not a pointer, so 0 is valid and means slot 0.
            GmViewRunStartMenuSlot(view, uint32_t(n->wparam));
        } else {
            return false;
        }
        *result = 0;
        return true;
    }
    if (n->childId < GM_START_MENU_ICON_CHILD_FIRST || n->childId >= GM_START_MENU_ICON_CHILD_FIRST + GM_START_MENU_SLOTS)
        return false;
    // Child ids 114 to 130 map to slots 0 to 16; child 117, for example, is slot 3.
    const uint32_t slot = n->childId - GM_START_MENU_ICON_CHILD_FIRST;
    switch (n->code) {
        case GM_START_MENU_ICON_NOTIFY_CLICKED: GmViewRunStartMenuSlot(view, slot); break;
        case GM_START_MENU_ICON_NOTIFY_REMOVE: GmStartMenuRemoveIcon(slot, view, n->childId); break;
        case GM_START_MENU_ICON_NOTIFY_MOVED:
            if (n->wparam)
                GmStartMenuPlaceIcon(slot, view, n->childId, *reinterpret_cast<const FramePoint*>(n->wparam));
            break;
        default: return false;
    }
    *result = 0;
    return true;
}
