// The district choice: a map runs in parallel instances (districts) grouped
// by district region and language. Two controls choose one:
//   - the selector (UiCtlDistrictProc): one drop list naming the current
//     district and offering the likely others (any district of a region and
//     language, districts 1..n with the population counts, the player's
//     other languages, the international or home district, and an entry
//     that opens the full dialog). With UI_DISTRICT_TRAVEL a choice asks for
//     confirmation and requests the travel; without it the parent hears the
//     choice (code UI_DISTRICT_CHOSEN).
//   - the dialog (UiCtlDistrictDialogProc): region group, language and
//     district number lists with OK and Cancel.
// Server values (the current district's region, the account territory) are
// checked before they reach the region tables: an unknown region is logged
// and the selector shows "any district" alone. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

struct DistrictChoice {
    int32_t map, region, language, district;
};
static_assert(sizeof(DistrictChoice) == 16, "four words");

enum : int32_t {
    DISTRICT_MAP_NONE = 877,
    DISTRICT_REGION_NONE = 7,
    DISTRICT_REGION_INTERNATIONAL = -2,
    DISTRICT_LANGUAGE_NONE = 18,
    DISTRICT_NONE = -1,
    DISTRICT_ANY = 0,
    DISTRICT_TYPE_COUNT = 6,
    DISTRICT_TYPE_INTERNATIONAL = 5,
};
// The most districts one map is offered with; larger counts from the server
// are logged and cut to it (an entry is built per district).
constexpr uint32_t UI_DISTRICT_MAX_PER_MAP = 255;

// Selector entry kinds (bits 12..15 of an entry's value).
enum UiDistrictEntryKind : uint32_t {
    UI_DISTRICT_ENTRY_ANY = 0,         // any district of a region and language
    UI_DISTRICT_ENTRY_ANY_DIALOG = 1,  // the same, opening the dialog
    UI_DISTRICT_ENTRY_CHOOSE = 2,      // opens the dialog
    UI_DISTRICT_ENTRY_DISTRICT = 3,    // one district
};
struct UiDistrictEntry {
    int32_t  region, language;
    uint32_t kind, district;
};
uint32_t        UiCtlDistrictEntryValue(const UiDistrictEntry& entry);
UiDistrictEntry UiCtlDistrictEntryDecode(uint32_t value);

// Style flags.
enum : uint32_t {
    UI_DISTRICT_FULL_WIDTH = 0x1000,  // selector: the list takes the given width; dialog: OK reads text 687
    UI_DISTRICT_TRAVEL = 0x2000,
};

// Messages, children and notifications.
enum : uint32_t {
    UI_DISTRICT_SET = FRAME_MSG_FIRST_USER,  // 70: const DistrictChoice*
    UI_DISTRICT_CHOSEN = 6,                  // selector -> parent: const DistrictChoice*
    UI_DISTRICT_DIALOG_OK = 70,              // dialog -> parent: const DistrictChoice* (complete)
    UI_DISTRICT_DIALOG_CANCEL = 71,
    UI_DISTRICT_DIALOG_CHANGED = 72,         // const DistrictChoice* (complete)
    UI_DISTRICT_CHILD_LIST = 0,
    UI_DISTRICT_CHILD_DIALOG = 1,
    UI_DISTRICT_CHILD_CONFIRM = 2,
    UI_DISTRICT_DLG_OK = 0,
    UI_DISTRICT_DLG_CANCEL = 1,
    UI_DISTRICT_DLG_DISTRICTS = 2,
    UI_DISTRICT_DLG_LANGUAGES = 3,
    UI_DISTRICT_DLG_REGIONS = 4,
    // Broadcasts the selector hears or sends.
    UI_DISTRICT_MSG_TRAVEL = 0x10000179,  // const DistrictChoice*
    UI_DISTRICT_MSG_ARRIVED_A = 0x10000116,
    UI_DISTRICT_MSG_TRAVEL_DONE = 0x1000012D,  // with wparam 0
    UI_DISTRICT_MSG_ARRIVED_B = 0x10000170,
};
// Selector hide bits.
enum : uint32_t {
    UI_DISTRICT_HIDE_COUNTS = 0x1, UI_DISTRICT_HIDE_TRAVEL = 0x2, UI_DISTRICT_HIDE_DIALOG = 0x4,
    UI_DISTRICT_HIDE_CONFIRM = 0x8,
};

// Region rules: regions 0..6 and -2 exist; the type is the dialog's region
// group; the region of a type and language (7 when the language names none);
// the language shown for a region.
bool            DistrictRegionValid(int32_t region);
int32_t         DistrictTypeOfRegion(int32_t region);  // fatal for an invalid region
int32_t         DistrictRegionOfType(int32_t type, int32_t language);
int32_t         DistrictShownLanguage(int32_t region, int32_t language);
uint32_t        DistrictTypeNameText(int32_t type);
// The display name of a (region, language): the type's name for the
// international type, else text 68160 of the type's and language's names.
const TextWord* DistrictChoiceName(int32_t region, int32_t language);

uint32_t UiCtlDistrictProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlDistrictDialogProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The selector's shown choice and hide bits (tests, windows).
DistrictChoice UiCtlDistrictGetShown(FrameId selector);
uint32_t       UiCtlDistrictGetHideBits(FrameId selector);
// The dialog's choice as its lists say now.
DistrictChoice UiCtlDistrictDialogGetChoice(FrameId dialog);
