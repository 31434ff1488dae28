// The card carousel: a control that shows a row of 3D cards (UiCard.h) on a
// curved track in a small scene of its own, lets the player scroll the row
// and pick a card, and tells its parent what was picked. The character
// selector, the PvP/PvE choice and the character-creation steps create it
// with FrameCreate (style 0x80, a UiCardSelectParams block as user data,
// procedure UiCardSelectProc) and drive it with the user messages below.
// UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/grint.h"
#include "Ui/Pregame/UiCard.h"

// The creation block (six 32-bit values).
struct UiCardSelectParams {
    float    cardWidth, cardHeight;
    float    endDepth;     // z of the track at its two ends
    float    middleDepth;  // depth parameter of the track's middle
    float    textDivisor;  // divides the card's pixel size for text layout
    uint32_t slotCount;    // card positions the track shows at once, at least 2
};
static_assert(sizeof(UiCardSelectParams) == 24, "six 32-bit values");

// User messages: FrameSendMessage(frame, msg, wparam, lparam).
enum : uint32_t {
    UI_CARD_MSG_ADD = 70,          // wparam: const UiCardAddRecord*
    UI_CARD_MSG_CLEAR = 71,        // every card goes; the selected index stays
    UI_CARD_MSG_DISABLE = 72,      // wparam: card index
    UI_CARD_MSG_ENABLE = 73,       // wparam: card index
    UI_CARD_MSG_GET_SELECTED = 74, // lparam: int32_t* (-1 = none)
    UI_CARD_MSG_ON_TRACK = 75,     // wparam: card index; lparam: uint32_t* (1 on the track)
    UI_CARD_MSG_RESTART = 76,      // the appear animation from the start
    UI_CARD_MSG_SELECT = 77,       // wparam: int32_t card index or -1; no notification
    UI_CARD_MSG_SET_PICTURE = 78,  // wparam: const UiCardPictureRecord*
    UI_CARD_MSG_SET_CAPTION = 79,  // wparam: const UiCardCaptionRecord*
};
struct UiCardAddRecord {
    uint32_t    enabled;
    HGrMaterial picture;
    float       uMin, vMin, uMax, vMax;
};
struct UiCardPictureRecord {
    uint32_t    index;
    HGrMaterial material;
};
struct UiCardCaptionRecord {
    uint32_t        index;
    uint32_t        flags;  // bit 0: vertical caption
    uint32_t        unused;
    const TextWord* text;   // encoded, zero-terminated
};

// Notifications to the parent (FrameNotifyParent codes).
enum : uint32_t {
    UI_CARD_NOTIFY_HIGHLIGHT = 6,  // wparam: UiCardNotifyRecord* {hovered, index}
    UI_CARD_NOTIFY_SELECT = 7,     // wparam: UiCardNotifyRecord* {double click, index}; the parent may change the first word
    UI_CARD_NOTIFY_DISABLED = 8,   // wparam: index of the disabled card clicked
};
struct UiCardNotifyRecord {
    uint32_t flag;
    uint32_t index;
};

// UI sounds (archive file ids).
enum : uint32_t {
    UI_CARD_SOUND_APPEAR = 175326,
    UI_CARD_SOUND_HIGHLIGHT = 175324,
    UI_CARD_SOUND_SELECT = 175330,
};

// ---------------------------------------------------------------- track maths

// The track: N = S - 1 points on half an ellipse from x = -H to x = H.
struct UiCardPath {
    Array<Vec3> points{16};
};
void  UiCardPathBuild(UiCardPath* path, uint32_t slotCount, float halfWidth, float endDepth, float middleDepth);
// The uniform Catmull-Rom point and tangent at t in 0..1 (asserted).
void  UiCardPathEval(const UiCardPath& path, float t, Vec3* position, Vec3* tangent);
// The path parameter of card i of n at scroll offset `scroll`.
float UiCardParam(uint32_t cardCount, uint32_t slotCount, int32_t index, float scroll);
// How far the row may scroll either way; below 0 (or with n <= S - 2) it
// does not scroll.
float UiCardScrollLimit(uint32_t cardCount, uint32_t slotCount);

// The frame procedure of the control.
uint32_t UiCardSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
