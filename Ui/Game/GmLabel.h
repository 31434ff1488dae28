// The map title: two lines of large text in the middle of the game view,
// the map's name and what kind of place it is, fading in one after the
// other (the kind line a second later), staying and fading out. The view
// shows it when it is made on a map and when a cinematic ends with a title
// pending, and fades every title away when a cinematic starts. The same
// label shows titles a caller gives (GmLabelShow). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// A label frame's creation parameter.
struct GmLabelParams {
    const uint16_t* title;      // encoded, may be null
    const uint16_t* kind;       // encoded, may be null
    uint32_t        kindStyle;  // text style of the kind line: 9, or 8 for guild places
    uint32_t        colour;     // 0: the style's
    float           delay;      // before the title fades in
    float           shown;      // from the title's fade-in until the label fades out
    float           fade;       // each fade
};
// A title of the caller's (GmLabelShow).
struct GmLabelShowParams {
    const uint16_t* title;
    const uint16_t* kind;
    uint32_t        kindFlag;  // set with a non-empty kind: text style 8
    float           shown;     // above 0, else 4 seconds
    uint32_t        colour;
};

enum : uint32_t {
    GM_LABEL_TITLE_STYLE = 10,
    GM_LABEL_KIND_STYLE = 9,
    GM_LABEL_GUILD_STYLE = 8,
    GM_LABEL_TEXT_BITS = 0x24100,
    GM_LABEL_GUILD_HALL_TEXT = 510,   // the guild's name and tag
    GM_LABEL_GUILD_MAP_TEXT = 33061,  // a kind line with the map's guild
    GM_LABEL_MAP_NEVER = 646,
};
constexpr float GM_LABEL_DELAY = 3.0f, GM_LABEL_SHOWN = 6.0f, GM_LABEL_FADE = 2.0f;
constexpr float GM_LABEL_SHOW_DEFAULT = 4.0f;
constexpr float GM_LABEL_GAP = 12.0f;  // between the kind line and the title above it

// The kind text id of a location type (0: none).
uint32_t GmLabelKindTextId(uint32_t locationType);
// Whether the current map shows its title in the current instance.
bool     GmLabelShouldShow(uint32_t mapId, uint32_t instanceType);

void GmLabelRefresh(FrameId parent);
void GmLabelShow(FrameId parent, uint32_t childId, const GmLabelShowParams& params);
void GmLabelFadeAll();
// The labels that exist, in ascending order of frame id.
uint32_t       GmLabelCount();
const FrameId* GmLabelList();

uint32_t GmLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
