// One card of the card carousel and the frame mesh all cards share.
#include "Ui/Pregame/UiCard.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Pregame/UiLanguage.h"

// ---------------------------------------------------------------- spring

// ---------------------------------------------------------------- frame mesh

namespace {

// Each corner piece is an L-shaped band cut from a 7 x 7 grid over the
// square 0.091 <= |x|, |y| <= 0.195 of its quadrant: the vertices of the
// three outermost rings (grid index 4 to 6 on either axis). Across the band
// the profile rises from the picture to a ridge and falls to the outer edge.
constexpr float kGrid[7] = {0.091f, 0.110f, 0.130f, 0.150f, 0.165f, 0.180f, 0.195f};
// Depths of the three rings, counted from the picture outwards. The middle ring has the smallest z
// and the normals built below point to negative z as well, so it is the ridge that stands out
// towards the viewer.
constexpr float kRingZ[3] = {0.0009f, -0.0191f, 0.0159f};
// The 7 x 7 grid has 49 points and the 4 x 4 block next to the centre is left out, which gives 33.
// Of the 36 grid squares 16 fall away likewise, and the other 20 make two triangles apiece.
constexpr uint32_t kPieceVertices = 33;
constexpr uint32_t kPieceTriangles = 40;
// Signs of x and y for the pieces, in the order of the transform slots: top left, top right,
// bottom left, bottom right. Place fills its corner array in the same order, so the two must
// change together.
constexpr int32_t  kQuadrant[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

constexpr bool InBand(int k, int l) { return k >= 4 || l >= 4; }
// The vertex number of grid point (k, l) inside its piece.
constexpr uint32_t PieceIndex(int k, int l) {
    // Counts the band points row by row, in the order in which BuildFrameMesh stores them; the two
    // loops must agree or the triangles join the wrong vertices. Rows 0 to 3 hold three points and
    // rows 4 to 6 hold seven, so (4, 0) is 0, (0, 4) is 12 and (6, 6) is 32. A point outside the
    // band gives ~0u.
    uint32_t n = 0;
    for (int ll = 0; ll < 7; ++ll)
        for (int kk = 0; kk < 7; ++kk) {
            if (!InBand(kk, ll)) continue;
            if (kk == k && ll == l) return n;
            ++n;
        }
    return ~0u;
}

struct FrameMesh {
    UiCardFrameVertex v[UI_CARD_FRAME_VERTEX_COUNT];
    uint16_t          i[UI_CARD_FRAME_INDEX_COUNT];
};

// Builds the mesh at compile time. One grid is mirrored into the four quadrants, then the
// triangles are listed piece by piece and the strips that join the pieces come last. Positions are
// those of the designed frame size; a card of another size is reached by moving the four slots
// apart.
constexpr FrameMesh BuildFrameMesh() {
    FrameMesh m{};
    uint32_t n = 0;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const float sx = float(kQuadrant[slot][0]), sy = float(kQuadrant[slot][1]);
        for (int l = 0; l < 7; ++l)
            for (int k = 0; k < 7; ++k) {
                if (!InBand(k, l)) continue;
                // The larger of the two indices picks the ring, so a ring runs along one arm,
                // round the corner and along the other: (5, 0), (5, 5) and (0, 5) are all ring 1,
                // the ridge.
                const int ring = (k > l ? k : l) - 4;
                // Outward direction of the band at this point.
                float ox = 0, oy = 0;
                if (k >= 4 && l >= 4) ox = sx * 0.70710678f, oy = sy * 0.70710678f;
                else if (k >= 4) ox = sx;
                else oy = sy;
                // The inner ring's normal leans towards the picture and the outer ring's away from
                // it, while the ridge looks straight out. Tilt and nz go together to keep unit
                // length: 0.6 squared plus 0.8 squared is 1, and the 0.7071 pair above keeps this
                // true at the corners.
                const float tilt = ring == 0 ? -0.6f : ring == 2 ? 0.6f : 0.0f;
                const float nz = ring == 1 ? -1.0f : -0.8f;
                const float x = sx * kGrid[k], y = sy * kGrid[l];
                // The texture pair comes from the designed position, not the placed one: x =
                // -0.195 gives u = 0.0005 and x = 0.195 gives u = 0.9995, with v running
                // downwards. Moving the corners apart therefore stretches the picture between the
                // pieces and leaves the corner art unchanged.
                m.v[n] = {x, y, kRingZ[ring], slot, ox * tilt, oy * tilt, nz,
                          0.0005f + 0.999f * (x + 0.195f) / 0.39f, 0.0005f + 0.999f * (0.195f - y) / 0.39f};
                ++n;
            }
    }
    uint32_t w = 0;
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        m.i[w++] = uint16_t(a);
        m.i[w++] = uint16_t(b);
        m.i[w++] = uint16_t(c);
    };
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const uint32_t base = slot * kPieceVertices;
        for (int l = 0; l < 6; ++l)
            for (int k = 0; k < 6; ++k) {
                if (!InBand(k, l)) continue;  // a quad whose lower corner lies in the band lies in it whole
                const uint32_t a = base + PieceIndex(k, l), b = base + PieceIndex(k + 1, l);
                const uint32_t c = base + PieceIndex(k, l + 1), d = base + PieceIndex(k + 1, l + 1);
                // Mirroring a quadrant turns the winding of its triangles round, so neighbouring
                // pieces wind in opposite directions. The frame's material has no face culling,
                // and the mesh depends on that.
                tri(a, b, c);
                tri(b, d, c);
            }
    }
    // The stretching strips between neighbouring pieces, along the inner
    // ends of their arms: top (0-1), bottom (2-3) across x; left (0-2) and
    // right (1-3) across y.
    const uint32_t pairsX[2][2] = {{0, 1}, {2, 3}}, pairsY[2][2] = {{0, 2}, {1, 3}};
    for (const auto& p : pairsX)
        for (int l = 4; l < 6; ++l) {
            // A strip takes two vertices from one piece and two from its neighbour, so its ends
            // follow different slots. For the top strip at l = 4 these are vertices 12 and 19 of
            // piece 0 and vertices 45 and 52, the same points of piece 1.
            const uint32_t a = p[0] * kPieceVertices + PieceIndex(0, l), b = p[1] * kPieceVertices + PieceIndex(0, l);
            const uint32_t c = p[0] * kPieceVertices + PieceIndex(0, l + 1);
            const uint32_t d = p[1] * kPieceVertices + PieceIndex(0, l + 1);
            tri(a, b, c);
            tri(b, d, c);
        }
    for (const auto& p : pairsY)
        for (int k = 4; k < 6; ++k) {
            const uint32_t a = p[0] * kPieceVertices + PieceIndex(k, 0), b = p[1] * kPieceVertices + PieceIndex(k, 0);
            const uint32_t c = p[0] * kPieceVertices + PieceIndex(k + 1, 0);
            const uint32_t d = p[1] * kPieceVertices + PieceIndex(k + 1, 0);
            tri(a, b, c);
            tri(b, d, c);
        }
    return m;
}

// The three checks tie the hand-written counts to the grid. A change of the grid or the band that
// forgets the constants in the header stops the build here.
static_assert(PieceIndex(6, 6) + 1 == kPieceVertices, "an L band of three rings has 33 points");
static_assert(UI_CARD_FRAME_VERTEX_COUNT == 4 * kPieceVertices, "four pieces");
static_assert(UI_CARD_FRAME_INDEX_COUNT == 3 * (4 * kPieceTriangles + 4 * 4), "pieces and four strips");

constexpr FrameMesh kFrameMesh = BuildFrameMesh();

}  // namespace

// The header declares plain arrays, which cannot be initialised from another array, so the macros
// spell out the 132 elements. They are constant expressions, so the table is ready before any
// dynamic initialisation runs.
const UiCardFrameVertex UiCardFrameVertices[UI_CARD_FRAME_VERTEX_COUNT] = {
#define V(n) kFrameMesh.v[n]
#define V8(n) V(n), V(n + 1), V(n + 2), V(n + 3), V(n + 4), V(n + 5), V(n + 6), V(n + 7)
    V8(0),   V8(8),   V8(16),  V8(24),  V8(32),  V8(40),  V8(48),  V8(56),  V8(64),  V8(72),  V8(80),
    V8(88),  V8(96),  V8(104), V8(112), V8(120), V(128), V(129), V(130), V(131),
#undef V8
#undef V
};

// Eight blocks of 64 and two of 8 make the 528 indices. The largest vertex number is 131, well
// inside 16 bits.
const uint16_t UiCardFrameIndices[UI_CARD_FRAME_INDEX_COUNT] = {
#define I(n) kFrameMesh.i[n]
#define I8(n) I(n), I(n + 1), I(n + 2), I(n + 3), I(n + 4), I(n + 5), I(n + 6), I(n + 7)
#define I64(n) I8(n), I8(n + 8), I8(n + 16), I8(n + 24), I8(n + 32), I8(n + 40), I8(n + 48), I8(n + 56)
    I64(0), I64(64), I64(128), I64(192), I64(256), I64(320), I64(384), I64(448), I8(512), I8(520),
#undef I64
#undef I8
#undef I
};

// ---------------------------------------------------------------- glow and border

void UiCardGlowPixels(uint32_t out[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE]) {
    // The divisor 32 below is the image size written out and must follow UI_CARD_GLOW_SIZE. The
    // centre lies at pixel (16, 16), where d is 1 and the grey is 200; at (16, 24) d is 0.5 and
    // the grey is 50.
    for (uint32_t i = 0; i < UI_CARD_GLOW_SIZE; ++i)
        for (uint32_t j = 0; j < UI_CARD_GLOW_SIZE; ++j) {
            const float a = 2.0f * (float(i) / 32.0f - 0.5f), b = 2.0f * (float(j) / 32.0f - 0.5f);
            float d = 1.0f - std::sqrt(a * a + b * b);
            // Outside the unit circle d is negative and its square would grow again: the corner
            // pixel (0, 0) would get grey 34 instead of black.
            if (d < 0.0f) d = 0.0f;
            const uint32_t g = uint32_t(std::floor(200.0f * d * d));
            out[i * UI_CARD_GLOW_SIZE + j] = 0xFF000000u | g << 16 | g << 8 | g;
        }
}

// The pixel buffer is needed while the texture is being created and is freed right after. The
// returned handle belongs to the caller; BuildShared closes its own once the material has been
// made.
HGrTexture UiCardGlowTexture() {
    const ImgSize size{UI_CARD_GLOW_SIZE, UI_CARD_GLOW_SIZE};
    ImgLevels*    bits = GrImageAllocBits(IMG_FMT_ARGB8888, size, 1, nullptr);
    UiCardGlowPixels(reinterpret_cast<uint32_t*>(bits[0]));
    HGrTexture t = GrTextureCreate(bits, IMG_FMT_ARGB8888, size, 1, 0);
    GrImageFreeBits(bits);
    ASSERT(t != nullptr);
    return t;
}

// Four quads between the outer points 0 to 4 and the inner points 5 to 9, two triangles each. The
// quad of side k uses k, k + 1, k + 5 and k + 6.
const uint16_t UiCardBorderIndices[24] = {0, 1, 5, 1, 6, 5, 1, 2, 6, 2, 7, 6, 2, 3, 7, 3, 8, 7, 3, 4, 8, 4, 9, 8};

void UiCardBorderVerticesFor(const float r[4], uint32_t part, UiCardBorderVertex out[10]) {
    ASSERT(part < 2);
    const float w = UI_CARD_BORDER_WIDTH, z = -0.015f;
    // Both rings start at the top left corner and run over the top right, bottom right and bottom
    // left back to the start. The first corner appears twice because it needs u = 0 at one end of
    // the strip and u = 1 at the other.
    const float outer[5][2] = {{r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}, {r[0], r[1]}, {r[0], r[3]}};
    const float inner[5][2] = {
        {r[0] + w, r[3] - w}, {r[2] - w, r[3] - w}, {r[2] - w, r[1] + w}, {r[0] + w, r[1] + w}, {r[0] + w, r[3] - w}};
    const float vOut = part == 0 ? 0.5f : 0.0f, vIn = part == 0 ? 1.0f : 0.5f;
    for (uint32_t k = 0; k < 5; ++k) {
        // One side takes a quarter of the texture whatever its length, so on a card that is not
        // square the light moves faster along the longer sides.
        const float u = 0.25f * float(k);
        out[k] = {outer[k][0], outer[k][1], z, u, vOut};
        out[5 + k] = {inner[k][0], inner[k][1], z, u, vIn};
    }
}

// ---------------------------------------------------------------- shared models

namespace {

// Material flags: depth tested and written, no face culling, no fog, no
// multisampling (the frame system's 0x3E0 without the depth bits).
constexpr uint32_t kSceneMaterialFlags = 0x380;
constexpr uint32_t kBorderFlags[2] = {0x300, 0xB00};
constexpr uint32_t kTextureFlags = 0x30;
constexpr uint32_t kFrameSlots = 4;

// What the cards have in common. The handles are valid while count is above 0; the frame model
// serves as a pattern that is cloned, and the border materials are given to the border model of
// every card.
struct Shared {
    uint32_t    count = 0;
    HGrModel    frame = nullptr;
    HGrTexture  borderTexture = nullptr;
    HGrMaterial borderMaterials[2] = {};
};
Shared& S() {
    static Shared s;
    return s;
}

HGrTexture FileTexture(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    HGrTexture t = GrTextureCreateFromFile(name, kTextureFlags);
    ASSERT(t != nullptr);
    return t;
}

// Runs for the first live card. The geoset has four groups of one transform each, group n using
// transform n, so the slot number in a vertex is also the index that Place passes to
// GrModelSetTransform.
void BuildShared() {
    Shared& s = S();
    const uint32_t boneCounts[kFrameSlots] = {1, 1, 1, 1}, bones[kFrameSlots] = {0, 1, 2, 3};
    HGrGeoset geoset =
        GrGeosetCreateEx(UI_CARD_FRAME_VERTEX_COUNT, UI_CARD_FRAME_FVF, UiCardFrameVertices, UI_CARD_FRAME_INDEX_COUNT,
                         UiCardFrameIndices, 0, kFrameSlots, boneCounts, kFrameSlots, bones);
    ASSERT(geoset != nullptr);
    // Stage 0 the frame picture, stage 1 the glow added over it through
    // the coordinates the first texture transform makes of the frame's.
    HGrTexture     textures[2] = {FileTexture(UI_CARD_FRAME_TEXTURE_ID), UiCardGlowTexture()};
    const int32_t  ops[2] = {0, 13};
    const uint32_t stageFlags[2] = {0, 0x800};
    const int32_t  texArrays[2] = {0, 0};
    const int32_t  transforms[2] = {0, 0};
    HGrMaterial    material =
        GrMaterialCreate(2, textures, ops, stageFlags, texArrays, transforms, kSceneMaterialFlags, 0);
    ASSERT(material != nullptr);
    s.frame = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(s.frame != nullptr);
    // The local handles are closed once the model exists; from here on s.frame is the one handle
    // kept for the frame.
    HandleClose(material);
    HandleClose(textures[0]);
    HandleClose(textures[1]);
    HandleClose(geoset);

    s.borderTexture = FileTexture(UI_CARD_BORDER_TEXTURE_ID);
    const int32_t op = 7;
    for (uint32_t k = 0; k < 2; ++k) {
        s.borderMaterials[k] = GrMaterialCreate(1, &s.borderTexture, &op, nullptr, nullptr, nullptr, kBorderFlags[k], 0);
        ASSERT(s.borderMaterials[k] != nullptr);
    }
}

void CloseShared() {
    Shared& s = S();
    HandleClose(s.frame);
    HandleClose(s.borderMaterials[0]);
    HandleClose(s.borderMaterials[1]);
    HandleClose(s.borderTexture);
    // Clearing the handles lets a later first card build everything anew. The count is already 0
    // at this point.
    s = Shared{};
}

HGrModel QuadModel(const UiCardBorderVertex* v, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                   HGrMaterial material) {
    HGrGeoset g = GrGeosetCreate(vertexCount, 0x101, v, indexCount, indices, 0);
    ASSERT(g != nullptr);
    HGrModel m = GrModelCreate(1, &g, &material, nullptr, nullptr);
    ASSERT(m != nullptr);
    HandleClose(g);
    return m;
}

}  // namespace

uint32_t CUiCard::LiveCount() { return S().count; }

// ---------------------------------------------------------------- the card

CUiCard::CUiCard(const float r[4], HGrMaterial picture, const float tex[4]) {
    // The picture is required from the start, since the quad model is created with it; SetPicture
    // can replace it later.
    ASSERT(r != nullptr && picture != nullptr && tex != nullptr);
    std::memcpy(rect, r, sizeof rect);
    if (S().count++ == 0) BuildShared();
    // A clone per card, because the corner transforms and the glow's texture transform set by
    // Place differ from card to card.
    frameModel = GrModelClone(S().frame);
    ASSERT(frameModel != nullptr);

    // The border: two parts over the same band.
    UiCardBorderVertex v[2][10];
    UiCardBorderVerticesFor(rect, 0, v[0]);
    UiCardBorderVerticesFor(rect, 1, v[1]);
    Handle geosets[2];
    for (uint32_t k = 0; k < 2; ++k) {
        geosets[k] = GrGeosetCreate(10, 0x101, v[k], 24, UiCardBorderIndices, 0);
        ASSERT(geosets[k] != nullptr);
    }
    // Geoset k is drawn with border material k, so the order of the two parts must match
    // kBorderFlags.
    border.model = GrModelCreate(2, geosets, S().borderMaterials, nullptr, nullptr);
    ASSERT(border.model != nullptr);
    HandleClose(geosets[0]);
    HandleClose(geosets[1]);

    // The picture at z = -0.005: (u-min, v-max) at (x0, y0), (u-min, v-min)
    // at (x0, y1), (u-max, v-max) at (x1, y0), (u-max, v-min) at (x1, y1).
    const float z = -0.005f;
    const UiCardBorderVertex q[4] = {{rect[0], rect[1], z, tex[0], tex[3]},
                                     {rect[0], rect[3], z, tex[0], tex[1]},
                                     {rect[2], rect[1], z, tex[2], tex[3]},
                                     {rect[2], rect[3], z, tex[2], tex[1]}};
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    pictureModel = QuadModel(q, 4, kQuad, 6, picture);
    // A lone terminator makes the encoded caption an empty string rather than no string, so
    // Encoded()[0] can be read before any caption has been set.
    ArrayAdd(&caption, char16_t(0));
}

// The card's own models go first. The shared materials and the frame are closed after that, and
// then only if this was the last live card.
CUiCard::~CUiCard() {
    CloseGlyphs();
    HandleClose(pictureModel);
    HandleClose(border.model);
    HandleClose(frameModel);
    ASSERT(S().count > 0);
    if (--S().count == 0) CloseShared();
}

// The glyph models belong to the card. Both arrays are emptied together, as the rectangles are
// matched to the models by index.
void CUiCard::CloseGlyphs() {
    for (uint32_t i = 0; i < glyphModels.count; ++i) HandleClose(glyphModels[i]);
    ArrayTruncate(&glyphModels, 0);
    ArrayTruncate(&glyphRects, 0);
}

// Swaps the material of the quad and leaves its vertices alone, so the new picture is shown
// through the texture rectangle given to the constructor.
void CUiCard::SetPicture(HGrMaterial material) {
    ASSERT(material != nullptr);
    GrModelSetMaterial(pictureModel, 0, material);
}

// Emptying the buffer removes the decoded caption as well, hence the reset of decodedStart. Glyph
// models already laid out stay on the card until LayOutCaption replaces them.
void CUiCard::SetCaption(const TextWord* encoded, bool vertical) {
    ASSERT(encoded != nullptr);
    ArrayTruncate(&caption, 0);
    for (const TextWord* p = encoded; *p; ++p) ArrayAdd(&caption, char16_t(*p));
    ArrayAdd(&caption, char16_t(0));
    decodedStart = -1;
    if (vertical) flags |= UI_CARD_VERTICAL;
    else flags &= ~UI_CARD_VERTICAL;
}

// Appends the decoded text behind the encoded one. With three encoded words and their terminator
// decodedStart becomes 4, and a text of two characters brings the count to 7. An offset is stored
// rather than a pointer, so it still holds if the buffer moves as it grows.
void CUiCard::AddDecodedCaption(const char16_t* text) {
    ASSERT(text != nullptr);
    DropDecodedCaption();
    decodedStart = int32_t(caption.count);
    for (const char16_t* p = text; *p; ++p) ArrayAdd(&caption, *p);
    ArrayAdd(&caption, char16_t(0));
}

void CUiCard::DropDecodedCaption() {
    if (decodedStart < 0) return;
    ArrayTruncate(&caption, uint32_t(decodedStart));
    decodedStart = -1;
}

const char16_t* CUiCard::Encoded() const { return caption.data; }
const char16_t* CUiCard::Decoded() const { return decodedStart < 0 ? nullptr : caption.data + decodedStart; }

// Lays the text out in pixels; Place scales the glyphs back to the card's units. Nothing happens
// while the card has no pixel size or no decoded text, and glyphs from an earlier layout are then
// kept. The colour is part of the glyph models, so a change of the enabled flag shows after
// another layout.
void CUiCard::LayOutCaption(FrameId carousel, float pw, float ph) {
    if (pw == 0.0f || ph == 0.0f || decodedStart < 0) return;
    const uint32_t colour = (flags & UI_CARD_ENABLED) ? UI_CARD_TEXT_ENABLED : UI_CARD_TEXT_DISABLED;
    const char16_t* text = Decoded();
    // Leaves out the decoded text's terminator: with a count of 7 and a start of 4 the length is
    // 2.
    const uint32_t  length = caption.count - uint32_t(decodedStart) - 1;
    Array<HGrModel> models{16};
    Array<FrameRect> rects{16};
    FrameTextResults res{};
    res.flags = FRAME_RESULT_BOUNDS;
    Vec3 origin{0, 0, 0};
    const bool vertical = (flags & UI_CARD_VERTICAL) != 0;
    if (vertical && UiLanguageGet(UI_LANGUAGE_TEXT) == 7) {
        // One glyph run per character, each with its rectangle.
        float heights = 0;
        for (uint32_t k = 0; k < length; ++k) {
            const uint32_t before = models.count;
            FrameLayoutText(carousel, text + k, 1, FrameRect{0, 0, pw, ph}, 1, -1, 64, colour, &res, &models);
            const FrameRect& b = res.bounds;
            // A character may add any number of models. Each gets the character's rectangle, which
            // keeps the two arrays equally long, as Place requires.
            for (uint32_t m = before; m < models.count; ++m) ArrayAdd(&rects, b);
            heights += b.top - b.bottom;
        }
        // Place moves down by a glyph's height before setting it, so the origin starts higher by
        // the sum of the heights; after the last step down this has cancelled out.
        origin = {-(res.bounds.left + res.bounds.right) / 2, heights - res.bounds.top - 0.46875f * ph, 0};
    } else if (vertical) {
        // Width and height are swapped because Place turns this text by a quarter turn.
        FrameLayoutText(carousel, text, length, FrameRect{0, 0, ph, pw}, 1, -1, 64, colour, &res, &models);
        origin = {-res.bounds.left - 0.46875f * ph, -res.bounds.top - 0.46875f * pw, 0};
    } else {
        FrameLayoutText(carousel, text, length, FrameRect{0, 0, pw, ph}, 1, -1, 64, colour, &res, &models);
        // Centres the text across the card and puts its top edge 0.46875 of the card's height
        // below the centre: with ph = 320 and a top of 20 the y is -20 - 150 = -170.
        origin = {-(res.bounds.left + res.bounds.right) / 2, -res.bounds.top - 0.46875f * ph, 0};
    }
    // The old glyphs are closed after the new ones have been made. The handles then pass to the
    // card, and the local array simply goes out of use.
    CloseGlyphs();
    for (uint32_t m = 0; m < models.count; ++m) ArrayAdd(&glyphModels, models[m]);
    for (uint32_t m = 0; m < rects.count; ++m) ArrayAdd(&glyphRects, rects[m]);
    captionOrigin = origin;
    captionColour = colour;
}

void CUiCard::Step(float dt, bool borderDrawn) {
    // Selection outranks the highlight, so a card that is both grows to 1.2.
    scale.target = (flags & UI_CARD_SELECTED) ? 1.2f : (flags & UI_CARD_HIGHLIGHTED) ? 1.1f : 1.0f;
    UiSpringStep(&scale, dt);
    // Half a turn per second, so the light goes round in two seconds. Taking off the floor keeps
    // the offset in 0 to 1: 0.9 plus 0.2 becomes 0.1. The offset runs on while the border is
    // hidden.
    border.offset += 0.5f * dt;
    border.offset -= std::floor(border.offset);
    if (!borderDrawn) return;
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{-border.offset, 0, 0});
    GrModelSetTexTransform(border.model, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

// Calls on the stack made later act on the vertices earlier: a corner is first moved outwards,
// then scaled, then carried by the card's transform. The picture, the border and the glyphs build
// on the same scaled matrix.
void CUiCard::Place(const Vec3& textScale) {
    // The glow's coordinates: (x, y) to (0.5 + 0.5 x, 0.5 - 0.5 y).
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{0.5f, -0.5f, 1.0f}, Vec3{0.5f, 0.5f, 0.0f});
    GrModelSetTexTransform(frameModel, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);

    GrTransPush(GR_STACK_MODEL);
    // The small floor keeps the matrix from collapsing to zero when the spring's value is zero or
    // below.
    GrTransScale(GR_STACK_MODEL, scale.current > 0.0f ? scale.current : 1e-6f);
    const float c = UI_CARD_FRAME_CORNER;
    // Slot k moves by the distance between the card's corner and the designed one. For a right
    // edge at 0.4 the shift is 0.21964, which puts the ridge, designed at 0.180, at 0.39964,
    // almost on the edge.
    const Vec3  corners[4] = {{rect[0] + c, rect[3] - c, 0}, {rect[2] - c, rect[3] - c, 0},
                              {rect[0] + c, rect[1] + c, 0}, {rect[2] - c, rect[1] + c, 0}};
    for (uint32_t k = 0; k < 4; ++k) {
        GrTransPush(GR_STACK_MODEL);
        GrTransTranslate(GR_STACK_MODEL, corners[k]);
        GrModelSetTransform(frameModel, k);
        GrTransPop(GR_STACK_MODEL, 1);
    }
    GrModelSetTransform(pictureModel, 0);
    GrModelSetTransform(border.model, 0);
    if (glyphModels.count) {
        // Changes the top matrix from here on, so the picture and the border must have their
        // transforms before this.
        GrTransScale3(GR_STACK_MODEL, textScale);
        const bool vertical = (flags & UI_CARD_VERTICAL) != 0;
        // The language is read again here and may differ from the one at layout time. Comparing
        // the counts sends glyphs without matching rectangles down the plain path, and it also
        // guarantees that glyphRects[0] exists.
        if (vertical && UiLanguageGet(UI_LANGUAGE_TEXT) == 7 && glyphRects.count == glyphModels.count) {
            GrTransTranslate(GR_STACK_MODEL, captionOrigin);
            const FrameRect& first = glyphRects[0];
            GrTransTranslate(GR_STACK_MODEL, Vec3{(first.right - first.left) / 2, 0, 0});
            for (uint32_t m = 0; m < glyphModels.count; ++m) {
                const FrameRect& r = glyphRects[m];
                // There is no push in this loop, so the steps add up: with heights of 20 and 18
                // the first glyph sits 20 down and the second 38.
                GrTransTranslate(GR_STACK_MODEL, Vec3{0, -(r.top - r.bottom), 0});
                GrModelSetTransform(glyphModels[m], 0);
            }
        } else {
            if (vertical) GrTransRotate(GR_STACK_MODEL, Vec3{0, 0, 1}, -1.5707963f);
            GrTransTranslate(GR_STACK_MODEL, captionOrigin);
            for (uint32_t m = 0; m < glyphModels.count; ++m) GrModelSetTransform(glyphModels[m], 0);
        }
    }
    GrTransPop(GR_STACK_MODEL, 1);
}

// Tests the picture quad alone; the frame, border and caption do not count. The transform is the
// one Place set last, and the caller must have its camera on the view and projection stacks, since
// the model takes its view from them first.
bool CUiCard::HitTest(const Vec3& origin, const Vec3& dir) const {
    GrModelSetView(pictureModel);
    float best = FLT_MAX;
    return GrModelIntersectRay(pictureModel, origin, dir, 0.01f, &best, 0) != 0;
}

// The list borrows the handles, which stay the card's, so it must not be used after the card is
// gone or its caption has been laid out again.
void CUiCard::AddToDrawList(Array<HGrModel>* list, bool selected) const {
    ArrayAdd(list, pictureModel);
    for (uint32_t m = 0; m < glyphModels.count; ++m) ArrayAdd(list, glyphModels[m]);
    if (selected) ArrayAdd(list, border.model);
    ArrayAdd(list, frameModel);
}
