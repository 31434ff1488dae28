// Placeholder of the start menu's slot queries (see PlaceholderGmStartMenu.h).
#include "Ui/Game/PlaceholderGmStartMenu.h"

#include "Base/rtl/Assert.h"

namespace {

// The hot-key action of each slot.
constexpr uint32_t kSlotAction[GM_START_MENU_SLOTS] = {184, 138, 143, 135, 185, 186, 228, 139, 140,
                                                       182, 194, 194, 141, 191, 191, 142, 189};

// The text id of each slot's name.
constexpr uint32_t kSlotText[GM_START_MENU_SLOTS] = {843, 844, 35893, 846, 847, 848, 69098, 849, 850,
                                                     851, 852, 853, 854, 855, 47732, 856, 1151};

// Kept as the negative so that the zero-filled array means every slot is usable.
bool     g_unusable[GM_START_MENU_SLOTS] = {};
uint32_t g_toggles = 0;

}  // namespace

// Walks the slots and counts the matches until it has passed *n of them. Action 194 belongs to
// slots 10 and 11: starting with *n at 0, the calls return 10, then 11, then 17, and *n ends at 2.
// When nothing is found *n stays as it was.
uint32_t GmStartMenuFindSlotByAction(uint32_t action, uint32_t* n) {
    uint32_t seen = 0;
    for (uint32_t slot = 0; slot < GM_START_MENU_SLOTS; ++slot) {
        if (kSlotAction[slot] != action) continue;
        if (seen++ == *n) {
            ++*n;
            return slot;
        }
    }
    return GM_START_MENU_SLOTS;
}

uint32_t GmStartMenuSlotTextId(uint32_t slot) {
    // The id indexes the table directly, so the "none" value 17 must be filtered out by the
    // caller.
    ASSERT(slot < GM_START_MENU_SLOTS);
    return kSlotText[slot];
}

uint32_t GmStartMenuIsSlotUsable(uint32_t slot) {
    ASSERT(slot < GM_START_MENU_SLOTS);
    return g_unusable[slot] ? 0 : 1;
}

void GmStartMenuToggle(FrameId bar) {
    // A toggle with an invalid bar is not counted.
    if (FrameIsValid(bar)) ++g_toggles;
}

void GmStartMenuPlaceholderSetUsable(uint32_t slot, bool usable) {
    ASSERT(slot < GM_START_MENU_SLOTS);
    g_unusable[slot] = !usable;
}

void GmStartMenuPlaceholderReset() {
    for (bool& u : g_unusable) u = false;
    g_toggles = 0;
}

uint32_t GmStartMenuPlaceholderToggles() { return g_toggles; }
