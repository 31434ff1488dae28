// The markup engine of the markup text control: one pass that parses the tag
// language (bold, underline, strike-through, colour, font, line and paragraph
// breaks, indents, bulleted items, images, links, quotations) and lays the
// text out through two callbacks. The control runs it in four modes (drawing,
// placing, measuring, collecting) that differ only in those callbacks.
//
// The text is outside data: every bad tag or parameter is logged with its
// context and skipped, never fatal.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

namespace CtlTextMl {

// Tag ids of the tag table. An opening paired tag is MARKUP_TAG_OPEN | n,
// its closing tag MARKUP_TAG_CLOSE | n (the close form includes the open bit).
enum MarkupTag : uint32_t {
    MARKUP_TAG_BR = 0, MARKUP_TAG_BRX = 1, MARKUP_TAG_IMG = 2, MARKUP_TAG_P = 3, MARKUP_TAG_QUOTE = 4,
    MARKUP_TAG_A = 5, MARKUP_TAG_B = 6, MARKUP_TAG_C = 7, MARKUP_TAG_FONT = 8, MARKUP_TAG_INDENT = 9,
    MARKUP_TAG_LI = 10, MARKUP_TAG_U = 11, MARKUP_TAG_S = 12, MARKUP_TAG_INVALID = 13,
};
constexpr uint32_t MARKUP_TAG_OPEN  = 0x40000000u;
constexpr uint32_t MARKUP_TAG_CLOSE = 0xC0000000u;

// Parameter ids (bit n of MarkupTagParams::mask).
enum MarkupParam : uint32_t {
    MARKUP_PARAM_HALIGN = 0, MARKUP_PARAM_ART_SIZE = 1, MARKUP_PARAM_CONSUME_V = 2, MARKUP_PARAM_FILE_ID = 3,
    MARKUP_PARAM_COLOR = 4, MARKUP_PARAM_SIZE = 5, MARKUP_PARAM_HOVER_COLOR = 6, MARKUP_PARAM_TEXT_FLOW = 7,
    MARKUP_PARAM_VIEW_POS = 8, MARKUP_PARAM_VIEW_SIZE = 9, MARKUP_PARAM_VALUE = 10,
};
enum MarkupAlign : uint32_t { MARKUP_ALIGN_CENTER = 1, MARKUP_ALIGN_LEFT = 2, MARKUP_ALIGN_RIGHT = 3 };

// Text flags of MarkupStyle (the font flags of the frame system's layout).
constexpr uint32_t MARKUP_FLAG_BOLD      = 0x1;
constexpr uint32_t MARKUP_FLAG_STRIKE    = 0x80;
constexpr uint32_t MARKUP_FLAG_UNDERLINE = 0x100;

// How deep tags may nest: an opening tag beyond it is logged and ignored, so a
// text of endless opening tags cannot grow the style stack without bound.
constexpr uint32_t MARKUP_MAX_DEPTH = 64;
// How many floating images may wait beside the text at once; one beyond it
// takes its own rows (as with consumeV) and is logged.
constexpr uint32_t MARKUP_MAX_FLOATS = 64;

struct MarkupTagParams {
    uint32_t mask;
    float    artSize[2];
    uint32_t halign;
    uint32_t consumeV;
    uint32_t fileId;
    uint32_t textFlow;
    uint32_t color;
    float    size[2];
    uint32_t hoverColor;
    float    viewPos[2];
    float    viewSize[2];
    uint32_t value;
};

struct MarkupStyle {
    uint32_t linkValue;       // 0xFFFFFFFF none
    uint32_t linkColour;
    uint32_t linkStyle;       // handed to link buttons
    uint32_t linkHoverColour;
    uint32_t textColour;      // 0 = the frame's default colour
    uint32_t textFlags;       // MARKUP_FLAG_*
    uint32_t textStyle;       // 0xFFFFFFFF = the control's own font
    uint32_t indent;
    uint32_t linkFlag;        // 1 inside a link
};

// A floating image beside which text flows until the text passes its bottom.
struct MarkupFloat {
    uint32_t  flow;
    FrameRect rect;
};

// Lays out up to *count characters of text continuing at the pen inside rect;
// sets *count to how many it consumed (never more than offered), moves the
// pen (x advance on the line, y offset of the line below rect.top, 0 or
// negative) and sets the box the run covered.
using MarkupTextProc = void (*)(const MarkupStyle& style, const FrameRect& rect, FramePoint* pen, FrameRect* box,
                                uint32_t* count, const char16_t* text, uintptr_t user);
// Places an image (or a bullet): lower-left position and size in UI units.
using MarkupImageProc = void (*)(const MarkupStyle& style, HandleRecord* material, FramePoint pos, FrameSize size,
                                 const float artSize[2], const float viewPos[2], const float viewSize[2],
                                 uintptr_t user);

// What the engine asks of the frame and graphics systems. The control uses
// MarkupDefaultEnv(); tests give their own.
struct MarkupEnv {
    float (*styleFontHeight)(uint32_t textStyle);
    float (*snapToPixel)(float value);
    int32_t (*findTextStyle)(const char16_t* name);
    // Whether the archive holds the image file of the id.
    bool (*fileExists)(uint32_t fileId);
    // A new material for the image file of the id, or null when none can be made.
    HandleRecord* (*materialForFile)(uint32_t fileId);
};
const MarkupEnv& MarkupDefaultEnv();
// A material for an image file path (texture flags 0x30, one stage of
// operation 7, argument 410, material flags 0x3E0), or null when none can be made.
HandleRecord* MarkupMaterialForPath(const char16_t* path);

struct MarkupInput {
    const MarkupStyle*   base;
    FrameRect            rect;
    float                fontHeight;       // h0, the control's own font
    FrameRect*           outRect;          // union of everything laid out, or null
    const char16_t*      text;             // zero-terminated
    HandleRecord* const* materials;        // images of "<img=n"; entries may be null
    uint32_t             materialCount;
    MarkupImageProc      image;            // null: images and bullets are skipped
    MarkupTextProc       textProc;
    uintptr_t            user;
    const MarkupEnv*     env;              // null: MarkupDefaultEnv()
};

// Runs the engine once. The style stack is shared by every control, so one run
// must finish before another starts (callbacks never run the engine).
void Markup(const MarkupInput& in);

// Parses the parameters after a tag name up to '>' or the end (the '>' is not
// consumed). Returns false when any parameter failed; the ones that
// succeeded are still set.
bool ConvertParamSeries(const char16_t** cursor, MarkupTagParams* params, const MarkupEnv* env = nullptr);
// One unsigned value: "#rrggbb", "@colour", "$style", "0x" hex or decimal.
// Returns false (value 0xFFFFFFFF) when it fails.
bool ConvertParamUnsigned(const char16_t** cursor, uint32_t* value, bool separatorWarnings,
                          const MarkupEnv* env = nullptr);

// Builds the keyword tables (idempotent) and releases them.
void MarkupStartup();
void MarkupShutdown();

// The bullet image drawn before "<li" items (shared by all controls).
struct MarkupBullet {
    HandleRecord* material;
    float artSize[2], viewPos[2], viewSize[2], offset[2];
};
void MarkupSetBullet(HandleRecord* material, const float artSize[2], const float viewPos[2], const float viewSize[2],
                     const float offset[2]);

}  // namespace CtlTextMl
