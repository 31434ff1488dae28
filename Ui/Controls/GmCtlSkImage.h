// The skill icon control: one skill as a square icon (the skill's icon image
// framed by a border cell chosen from its type, one quad model), with a
// stack of overlay child frames above it, one per indicator a host switches
// on (charge fill, recharge sweep, activation bar, key label, state markers,
// capture animation, plain image overlays). Hosts create it with
// GmCtlSkImageProc and talk to it only through messages 70 to 87. The
// procedure's start and end own the process's icon texture cache.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

constexpr uint32_t GM_SK_IMAGE_SKILL_MAX = 3421;
// Style bits: the border and activation colour follow the skill's type; the
// icon evaluates the skill's target and weapon requirements live.
constexpr uint32_t GM_SK_IMAGE_STYLE_TYPED = 0x1000;
constexpr uint32_t GM_SK_IMAGE_STYLE_LIVE = 0x2000;

enum GmSkImageMsg : uint32_t {
    GM_SK_IMAGE_MSG_CAPTURE = 70,     // start the capture animation
    GM_SK_IMAGE_MSG_GET_MODEL = 71,   // GmSkImageModelOut*
    GM_SK_IMAGE_MSG_SET_AGENT = 72,
    GM_SK_IMAGE_MSG_CHARGE = 73,      // const GmSkImageCharge* or null
    GM_SK_IMAGE_MSG_COUNTDOWN = 74,   // const float* seconds (not null)
    GM_SK_IMAGE_MSG_OVERLAY0 = 75,
    GM_SK_IMAGE_MSG_DIMMED = 76,
    GM_SK_IMAGE_MSG_ACTIVATION = 77,  // const GmSkImageTimes* or null
    GM_SK_IMAGE_MSG_OVERLAY4 = 78,
    GM_SK_IMAGE_MSG_OVERLAY5 = 79,
    GM_SK_IMAGE_MSG_KEY = 80,         // key code, 117 none
    GM_SK_IMAGE_MSG_OVERLAY8 = 81,
    GM_SK_IMAGE_MSG_LOOP = 82,
    GM_SK_IMAGE_MSG_OVERLAY10 = 83,
    GM_SK_IMAGE_MSG_RECHARGE = 84,    // const GmSkImageTimes* or null
    GM_SK_IMAGE_MSG_OVERLAY14 = 85,
    GM_SK_IMAGE_MSG_HIGHLIGHT = 86,
    GM_SK_IMAGE_MSG_SET_SKILL = 87,
};

// The child ids of the overlays.
enum GmSkImageChild : uint32_t {
    GM_SK_CHILD_OVERLAY0 = 0, GM_SK_CHILD_CHARGE = 1, GM_SK_CHILD_CAPTURE = 2, GM_SK_CHILD_ACTIVATION = 3,
    GM_SK_CHILD_OVERLAY4 = 4, GM_SK_CHILD_OVERLAY5 = 5, GM_SK_CHILD_KEY = 6, GM_SK_CHILD_LOADING = 7,
    GM_SK_CHILD_OVERLAY8 = 8, GM_SK_CHILD_LOOP = 9, GM_SK_CHILD_OVERLAY10 = 10, GM_SK_CHILD_HIGHLIGHT = 11,
    GM_SK_CHILD_RECHARGE = 12, GM_SK_CHILD_STATE = 13, GM_SK_CHILD_OVERLAY14 = 14,
};

// The UI notifications a live icon follows.
constexpr uint32_t GM_SK_NOTIFY_AGENT = 0x10000009u;
constexpr uint32_t GM_SK_NOTIFY_TARGET = 0x1000000Au;
constexpr uint32_t GM_SK_NOTIFY_SELECTION = 0x10000020u;
constexpr uint32_t GM_SK_NOTIFY_EQUIP_A = 0x100000ECu;
constexpr uint32_t GM_SK_NOTIFY_EQUIP_B = 0x100000EFu;
// The item client's payload: the inventory agent id the item's inventory
// is kept under, the item and the mode word (the equipment slot).
struct GmSkEquipNotify {
    uint32_t equipment;
    uint32_t item;
    uint32_t mode;
};
// The inventory agent id of an agent (the controlled character's or an
// active hero's; 0 for any other), which the inventory windows above the
// controls answer and bind when the UI starts. Unbound, no equipment
// notification applies to an icon.
void GmCtlSkImageSetEquipmentQuery(uint32_t (*agentEquipment)(uint32_t agent));

struct GmSkImageCharge {
    uint32_t current, required;
};
struct GmSkImageTimes {
    float remaining, total;
};
struct GmSkImageModelOut {
    HandleRecord* model;
    float         x0, y0, x1, y1;
};

// Archive files of the control's art.
constexpr uint32_t GM_SK_FILE_BORDER_SHEET = 265556;
constexpr uint32_t GM_SK_FILE_EMPTY_ICON = 265559;
constexpr uint32_t GM_SK_KEY_NONE = 117;

uint32_t GmCtlSkImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Where a skill's icon file comes from (the pre-game screens' rule, which
// sits above the controls and installs it when it starts). Without one every
// skill shows as one whose icon file is missing.
using GmCtlSkImageIconFileProc = uint32_t (*)(uint32_t skill);
void GmCtlSkImageSetIconFileProc(GmCtlSkImageIconFileProc proc);

// One quad (Fvf 0x101) from {x0, y0, x1, y1} showing the texture rectangle
// at origin with size; render layer 6. The caller owns the model.
HandleRecord* GmCtlSkImageBuildQuad(const float positions[4], HandleRecord* material, FramePoint texOrigin,
                                    FramePoint texSize);
void GmCtlSkImageGetIndexPairs(uint32_t kind, const uint32_t (**table)[2], uint32_t* count);

// The rules the control draws by, for the hosts and for checks.
// The border quad (0..11) of a skill in a typed or plain frame, and the
// sheet cell that quad shows.
uint32_t GmCtlSkImageQuadIndex(uint32_t skill, bool typed);
uint32_t GmCtlSkImageQuadCell(uint32_t quad);
// The cell rectangle {umin, vmin, umax, vmax} of cell n of a sheet.
void     GmCtlSkImageCellRect(uint32_t sheetW, uint32_t sheetH, uint32_t cellW, uint32_t cellH, uint32_t n,
                              float out[4]);
// The activation colour word (ARGB) of a skill.
uint32_t GmCtlSkImageActivationColour(uint32_t skill, bool typed);
// The weapon code (0..8, 9 none) of a skill's weapon bits, and the weapon
// bit an equipped item of a type satisfies (0 none).
uint32_t GmCtlSkImageWeaponCode(uint32_t bits);
// The condition code (0..4, 6 none) of a skill's condition bits, and
// whether the agent shown as target leaves any of them unmet.
uint32_t GmCtlSkImageConditionCode(uint32_t bits, uint32_t target, bool* unmet);
uint32_t GmCtlSkImageWeaponBit(uint32_t itemType);

// Inspection of a control (0 / null for other frames).
struct GmSkImageInfo {
    uint32_t      skill, iconFile, agent, dimmed, highlight;
    HandleRecord* model;
    HandleRecord* material;
};
bool GmCtlSkImageGetInfo(FrameId frame, GmSkImageInfo* out);
// What the live icon reads of its target: the agent views' relation, status
// code and state flags, unless a test hands in its own (null: the views).
struct GmSkTargetSource {
    uint32_t (*target)();  // the target, else the candidate
    int (*valid)(uint32_t agent);
    uint32_t (*relation)(uint32_t agent);
    uint32_t (*status)(uint32_t agent);
    uint32_t (*stateFlags)(uint32_t agent);
};
void GmCtlSkImageSetTargetSource(const GmSkTargetSource* source);
// The built-in material files (normal, dimmed).
const uint8_t* GmCtlSkImageMaterialFile(bool dimmed, uint32_t* size);
