// Text layout of the frames: a run of UTF-16 text broken into lines that fit
// a rectangle's width (with the break rules of East Asian text and
// punctuation), aligned, snapped to the pixel grid, and reported or built
// into one glyph model per line; and decoding of encoded texts for frames.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Layout flags.
enum FrameTextLayoutFlag : uint32_t {
    FRAME_TEXT_CENTRE     = 0x1,   // each line centred horizontally
    FRAME_TEXT_RIGHT      = 0x2,   // lines aligned to the high x edge
    FRAME_TEXT_VCENTRE    = 0x4,   // the block centred vertically
    FRAME_TEXT_BOTTOM     = 0x8,   // the block aligned to the low y edge
    FRAME_TEXT_SINGLE     = 0x10,  // one line, no wrapping
};

// One laid-out line.
struct FrameTextLine {
    const char16_t* text;      // its first character
    uint32_t        drawn;     // characters drawn
    uint32_t        consumed;  // characters up to the first one of the next line
    FrameRect       rect;
};

// Outputs of a layout, each present when its flag is set.
enum FrameTextResultFlag : uint32_t {
    FRAME_RESULT_BOUNDS   = 0x1,
    FRAME_RESULT_CONSUMED = 0x2,
    FRAME_RESULT_LINES    = 0x4,
    FRAME_RESULT_CONTINUE = 0x8,
};
struct FrameTextResults {
    uint32_t              flags;
    FrameRect             bounds;
    uint32_t              consumed;
    Array<FrameTextLine>* lines;          // appended to
    FramePoint            continuation;   // in: {indent, extra height}; out: x where the last line ended
};

using FrameModelList = Array<HandleRecord*>;

// textStyle -1 = the frame's; colour alpha 0 = the style's colour. At least
// one of results and models must be given. New models are appended to
// models (the caller owns them).
void      FrameLayoutText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rect,
                          uint32_t layoutFlags, int32_t textStyle, uint32_t fontFlags, uint32_t colour,
                          FrameTextResults* results, FrameModelList* models);
FrameSize FrameMeasureText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rect,
                           uint32_t layoutFlags, int32_t textStyle, uint32_t fontFlags, FrameTextResults* results);
void      FrameAddText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rect,
                       uint32_t layoutFlags, int32_t textStyle, uint32_t fontFlags, uint32_t colour,
                       FrameTextResults* results, FrameModelList* models, uint32_t layer);

struct FrameTextDrawRecord {
    const char16_t*   text;
    uint32_t          count;
    FrameRect         rect;
    uint32_t          layoutFlags;
    uint32_t          fontFlags;
    uintptr_t         callerValue;
    FrameTextResults* results;
    FrameModelList*   models;
};
uint32_t FrameSendTextDraw(FrameId frame, uint32_t msg, const char16_t* text, uint32_t count, const FrameRect& rect,
                           uint32_t layoutFlags, uint32_t fontFlags, uintptr_t callerValue, FrameTextResults* results,
                           FrameModelList* models);
void     FrameAddTextRecord(FrameId frame, const FrameTextDrawRecord& record);

// Decodes an encoded text (zero-terminated 16-bit words) for the frame: the
// frame gets message 54 {cookie, decoded text} when it is done. A pending
// request of the same frame and cookie is cancelled first; a frame's
// requests are cancelled when it is destroyed.
void     FrameDecodeText(FrameId frame, const uint16_t* encoded, uint32_t cookie);
uint32_t FrameDecodePendingCount();

// The break rule, exposed for checks: whether a line may break before
// text[pos] (pos > 0, or 0 for the start of the text).
bool FrameTextBreakAllowed(const char16_t* text, uint32_t pos);
bool FrameTextIsWide(char16_t c);
