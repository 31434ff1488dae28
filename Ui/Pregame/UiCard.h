// One card of the card carousel (UiCardSelect.h): a picture quad in a
// stretchable 3D frame, a glowing border strip whose light runs around the
// card, a caption of glyph models, and a scale that springs up while the card
// is highlighted or selected. The carousel owns its cards, hands each its
// transform every frame and collects their models when it draws. Every card
// of every carousel shares one frame mesh, built with the first card and
// closed with the last. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/grint.h"
#include "Ui/Controls/UiSpring.h"

using HGrModel = Handle;
using TextWord = uint16_t;


// Card flags.
enum : uint32_t {
    UI_CARD_APPEARED = 0x01,
    UI_CARD_ENABLED = 0x02,
    UI_CARD_HIGHLIGHTED = 0x04,
    UI_CARD_SELECTED = 0x08,
    UI_CARD_VERTICAL = 0x10,
    UI_CARD_DRAWN = 0x20,
};

// The shared frame mesh: vertex format 0x107 (position, transform index,
// vector, one texture pair), four corner pieces in transform slots 0 top
// left, 1 top right, 2 bottom left, 3 bottom right. The triangles between the
// pieces stretch when the corners move apart.
struct UiCardFrameVertex {
    float    x, y, z;
    uint32_t slot;
    float    nx, ny, nz;
    float    u, v;
};
static_assert(sizeof(UiCardFrameVertex) == 36, "vertex format 0x107");
constexpr uint32_t UI_CARD_FRAME_FVF = 0x107;
constexpr uint32_t UI_CARD_FRAME_VERTEX_COUNT = 132;
constexpr uint32_t UI_CARD_FRAME_INDEX_COUNT = 528;
// The designed half size of the frame: a corner slot moves by the card's
// corner minus (±0.18036, ±0.18036).
constexpr float    UI_CARD_FRAME_CORNER = 0.18036f;
extern const UiCardFrameVertex UiCardFrameVertices[UI_CARD_FRAME_VERTEX_COUNT];
extern const uint16_t          UiCardFrameIndices[UI_CARD_FRAME_INDEX_COUNT];

// Archive file ids of the card's textures.
constexpr uint32_t UI_CARD_FRAME_TEXTURE_ID = 164307;
constexpr uint32_t UI_CARD_BORDER_TEXTURE_ID = 164397;

// The glow image of the frame's second stage: 32 x 32 ARGB, grey d^2 * 200
// falling off from the centre, alpha 255.
constexpr uint32_t UI_CARD_GLOW_SIZE = 32;
void       UiCardGlowPixels(uint32_t out[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE]);
HGrTexture UiCardGlowTexture();

// The border strip: two geosets of 10 vertices (a band of width
// UI_CARD_BORDER_WIDTH inside the card rectangle at z = -0.015), both over
// the border texture in materials of blend flags 0x300 and 0xB00.
constexpr float UI_CARD_BORDER_WIDTH = 0.0234375f;
struct UiCardBorderVertex {
    float x, y, z, u, v;
};
struct UiCardBorder {
    float    offset = 0;  // 0..1, the light's run around the card
    HGrModel model = nullptr;
};
// The ten vertices of one geoset (part 0: v 0.5 outside, 1.0 inside; part 1:
// 0 and 0.5) and the 24 indices both share.
void UiCardBorderVerticesFor(const float rect[4], uint32_t part, UiCardBorderVertex out[10]);
extern const uint16_t UiCardBorderIndices[24];

// Colours of a caption.
constexpr uint32_t UI_CARD_TEXT_ENABLED = 0xFFFFFFFFu, UI_CARD_TEXT_DISABLED = 0xFFA0A0A0u;

class CUiCard {
public:
    // rect {x0, y0, x1, y1}; texture rectangle {u-min, v-min, u-max, v-max}.
    CUiCard(const float rect[4], HGrMaterial picture, const float texRect[4]);
    ~CUiCard();
    CUiCard(const CUiCard&) = delete;
    CUiCard& operator=(const CUiCard&) = delete;

    void SetPicture(HGrMaterial material);
    // The encoded text (zero-terminated) replaces the buffer; the decoded
    // caption is dropped.
    void SetCaption(const TextWord* encoded, bool vertical);
    void AddDecodedCaption(const char16_t* text);
    void DropDecodedCaption();
    // UiCardLayoutText: lays the decoded caption out in the carousel frame's
    // text style for a card of pixelWidth x pixelHeight pixels.
    void LayOutCaption(FrameId carousel, float pixelWidth, float pixelHeight);
    // The border's running light is given to its model only while the
    // border is drawn (`borderDrawn`): elsewhere it changes no picture.
    void Step(float dt, bool borderDrawn = true);
    // The card transform is on top of the model stack.
    void Place(const Vec3& textScale);
    // dir is a unit vector.
    bool HitTest(const Vec3& origin, const Vec3& dir) const;
    void AddToDrawList(Array<HGrModel>* list, bool selected) const;

    uint32_t        flags = 0;
    UiSpring        scale{0.1f, 1.0f, 1.0f, 0.0f};
    UiCardBorder    border;
    // The encoded caption, its terminator, then the decoded caption and its.
    Array<char16_t> caption{128};
    Array<FrameRect> glyphRects{16};
    Array<HGrModel> glyphModels{16};
    int32_t         decodedStart = -1;
    Vec3            captionOrigin{0, 0, 0};
    uint32_t        captionColour = 0;  // of the glyph models laid out last

    HGrModel        frameModel = nullptr;
    HGrModel        pictureModel = nullptr;
    float           rect[4];

    // Cards alive in the process (the shared frame mesh lives while it is above 0).
    static uint32_t LiveCount();
    // The encoded caption's words (empty when none), the decoded caption or null.
    const char16_t* Encoded() const;
    const char16_t* Decoded() const;

private:
    void CloseGlyphs();
};
