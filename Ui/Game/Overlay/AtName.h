// Name overlays: an agent's name and an optional second line over its head,
// with a backdrop, a distance fade and a marker for agents whose state word
// is negative; a clickable name selects its agent. The game view creates
// the frame (child GM_VIEW_OVERLAY_NAME + agent id, style 0x100) from the
// agent views' name record and forwards their updates. An agent may come
// into view before its name: a record without a name text shows no name
// (and logs) until an update brings one. UI thread only.
#pragma once
#include <cstdint>

#include "Ui/Game/Overlay/AtAvoid.h"

// The name record of 0x10000019 (creation) and 0x1000001B/0x1000001C
// (update), as the agent views send it: pointer-sized words, the texts
// are encoded texts.
struct AtNameRecord {
    uintptr_t       agent;
    uintptr_t       backdrop;   // non-zero: overlay flag 1
    uintptr_t       clickable;  // non-zero: overlay flag 0x10
    const uint16_t* name;       // required for a name to show
    intptr_t        layer;      // -6, -5 or -4; above -3 the darker backdrop
    uintptr_t       colour;     // ARGB, applied when its alpha byte is non-zero
    uintptr_t       style;      // text style of the name
    uintptr_t       textFlags;  // 0 or 0x100
    const uint16_t* desc;       // optional second line
    uintptr_t       descColour;
    uintptr_t       descStyle;
};
static_assert(sizeof(AtNameRecord) == 11 * sizeof(uintptr_t), "the agent views' name record");

// Notifications a name handles.
enum : uint32_t {
    AT_MSG_NAME_CREATE = 0x10000019u,  // to the game view: create
    AT_MSG_NAME_REMOVE = 0x1000001Au,  // to the game view: destroy (payload agent id)
    AT_MSG_NAME_CHANGE = 0x1000001Bu,  // to the game view: forward as 0x1000001C
    AT_MSG_NAME_UPDATE = 0x1000001Cu,  // to the name: a new record
    AT_MSG_STATE_FLAGS = 0x10000009u,  // {agent id, value, state word}
    AT_MSG_PREF_CHANGED = 0x1000013Eu, // {preference flag id}
};
constexpr uint32_t AT_NAME_STYLE = 0x100;
constexpr uint32_t AT_NAME_CHILD_STYLE = 0x300;
constexpr float    AT_NAME_MAX_WIDTH = 400.0f;
constexpr uint32_t AT_NAME_FADE_PREF = 60;   // preference flag: names never fade
constexpr uint32_t AT_NAME_MARKER_FILE = 379423;
constexpr uint32_t AT_NAME_BORDER_FILE = 143005;

class AtName : public AtAvoid {
public:
    bool Place() override;
    bool named = false;  // a name text has arrived
};

// The frame procedure (AtNameProc).
uint32_t AtNameFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Steps of the procedure, open to the game view's checks.
void      AtNameCreate(AtName* o, const AtNameRecord* rec);
void      AtNameUpdate(AtName* o, const AtNameRecord* rec);
void      AtNameOnRect(AtName* o, FrameSize size);
FrameSize AtNameMeasure(AtName* o, FrameSize available);
void      AtNameDraw(AtName* o, const FrameContentRecord* content);
void      AtNameSetStateFlag(AtName* o, uint32_t agent, uint32_t stateWord);
void      AtNameUpdateFade(AtName* o);
void      AtNameApplyFade(AtName* o);
// 1 up to 1000 units from the eye, falling linearly in squared distance to
// 0 at 3000 units and beyond.
float     AtNameDistanceFactor(float squaredDistance);
