// Speech bubbles: a short text over an agent who speaks (a chat line said
// near the player, a line of a cinematic), drawn as a bubble with a tail
// that points down at the speaker, 12 units above its head; it fades out
// after its display time and destroys its frame. The game view creates it
// as child GM_VIEW_OVERLAY_SPEECH + agent id (style 0, layer -7) from
// notification 0x10000017, replacing the agent's earlier bubble, and
// destroys it on 0x10000018. The text comes from the server: however long
// it is, it is processed into a growing buffer and never ends the process.
// UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Ui/Game/Overlay/AtAvoid.h"

// The creation record of 0x10000017, pointer-sized words.
struct AtMonologRecord {
    uintptr_t       agent;
    const uint16_t* text;       // encoded
    uintptr_t       displayMs;  // 0: derived from the processed text's length
    uintptr_t       shorten;    // non-zero: long texts are shortened
};
static_assert(sizeof(AtMonologRecord) == 4 * sizeof(uintptr_t), "the speech record");

enum : uint32_t {
    AT_MSG_MONOLOG_CREATE = 0x10000017u,  // to the game view: {AtMonologRecord}
    AT_MSG_MONOLOG_REMOVE = 0x10000018u,  // to the game view: agent id
    AT_MSG_CHAT_FILTER    = 0x1000013Cu,  // the chat filter mode changed {mode}
};
constexpr uint32_t AT_MONOLOG_CHILD_TEXT = 3;
constexpr uint32_t AT_MONOLOG_TEXTURE_FILE = 144538;
constexpr uint32_t AT_MONOLOG_CHAT_MS = 3000;  // the display time of a chat line's bubble
constexpr float    AT_MONOLOG_MAX_WIDTH = 256.0f;
// Shortening: a text longer than 31 characters keeps 28 and "...".
constexpr uint32_t AT_MONOLOG_SHORT_LIMIT = 31;
constexpr uint32_t AT_MONOLOG_SHORT_KEEP = 28;

class AtMonolog : public AtAvoid {
public:
    ~AtMonolog() override;
    Array<char16_t> processed{128};  // what is drawn, terminated (count includes the terminator)
    Array<char16_t> raw{128};        // as decoded, kept for a new filter mode
    Handle          material = nullptr;
};

// The frame procedure (AtMonologProc).
uint32_t AtMonologFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Steps of the procedure, open to the tests.
void      AtMonologCreate(AtMonolog* o, const AtMonologRecord* rec);
void      AtMonologOnText(AtMonolog* o);
void      AtMonologRefilter(AtMonolog* o, uint32_t mode);
FrameSize AtMonologMeasure(AtMonolog* o, FrameSize available);
void      AtMonologDraw(AtMonolog* o, const FrameContentRecord* content);
// The left edge of the tail (8 units wide) for a bubble spanning left..right
// whose anchor lies `anchor` units right of its left edge.
float     AtMonologTailLeft(float left, float right, float anchor);

// The text processing, in place on a terminated text (an empty array is an
// empty text): link labels "[label;data]" become "[label]", paragraph tags
// "<p>" go, the chat filter of the mode runs, and with `shorten` a text of
// more than 31 characters becomes its first 28 and "...". The buffer grows
// as the filter needs; no length is refused.
void AtMonologProcessText(Array<char16_t>* text, uint32_t filterMode, bool shorten);
