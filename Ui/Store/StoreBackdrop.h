// The store's backdrop scene, the part of the store frame behind its pages:
// five background models that cross-fade into each other, a clear colour
// that glides between presets, and the unit-square quad of the translucent
// backdrop picture under the page area. What is shown follows the store
// state and the item the player last selected; that item also chooses the
// store's music. The store frame owns one and calls it on its rebuilds,
// frame updates and content changes.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

#include "Ui/Controls/UiSpring.h"

struct HModelRec;
struct HandleRecord;

struct StoreBackdropPreset {
    uint32_t model;
    uint8_t  red, green, blue;
};

constexpr uint32_t STORE_BACKDROP_MODELS = 5, STORE_STATE_COUNT = 11;
constexpr uint32_t STORE_MUSIC_DEFAULT = 0xF1145736;  // the music the store leaves behind

// The preset of a store state (0..10), and that of a store item with its
// music track key; null for an item outside the item presets.
const StoreBackdropPreset* StoreBackdropStatePreset(uint32_t state);
const StoreBackdropPreset* StoreBackdropItemPreset(uint32_t item, uint32_t* musicTrack);

// The backdrop quad in a unit square: four vertices (x, y, u, v) and the
// triangles (0, 3, 1) and (0, 2, 3); false in states 7 and 8, which have
// none. In the catalogue states (9, 10) a 105-pixel band stays free at the top
// of a frame `height` pixels high.
struct StoreBackdropVertex {
    float x, y, u, v;
};
bool StoreBackdropQuad(uint32_t state, float height, StoreBackdropVertex out[4]);
extern const uint16_t StoreBackdropQuadIndices[6];

class CStoreBackdrop {
  public:
    CStoreBackdrop();
    ~CStoreBackdrop();
    CStoreBackdrop(const CStoreBackdrop&) = delete;
    CStoreBackdrop& operator=(const CStoreBackdrop&) = delete;

    // The five background models (archive files 193159, 193156, 296983,
    // 272066, 200569), each at the origin with model flags 130.
    void LoadModels();
    // The preset of the state, or of the selected item outside the start
    // page (whose music it starts), becomes the colour and opacity targets.
    void ApplyPreset(uint32_t state, uint32_t selectedItem);
    // One spring step of every colour component (period 1 s) and opacity
    // (period 0.25 s).
    void UpdateAnimation(float seconds);
    // The backdrop picture's material (texture flags 48, one stage: blend 7,
    // stage option 402, material flags 992), null when the picture cannot be
    // made into one.
    static HandleRecord* Material();

    // The backdrop quad of a state in a frame `height` pixels high: the old
    // one goes first; states 7 and 8 have none. Its model carries the
    // backdrop picture (archive file 200556); without the picture there is
    // no model, only the geometry.
    void BuildQuad(uint32_t state, float height);
    bool HasQuad() const { return m_hasQuad; }
    HandleRecord* QuadModel() const { return m_quadModel; }
    const StoreBackdropVertex* Quad() const { return m_quad; }

    // The clear colour of the scene: the current colour, components
    // truncated to whole numbers, alpha 255.
    uint32_t ClearColour() const;
    // Draws the scene into the frame cache being rendered (w x h units): the
    // perspective of the frame, cleared with ClearColour, the five models in
    // order at their alpha, then the backdrop quad over the whole cache.
    void Render(float width, float height);

    HModelRec*         Model(uint32_t i) const { return m_models[i]; }
    const UiSpring& Colour(uint32_t c) const { return m_colour[c]; }
    const UiSpring& Opacity(uint32_t i) const { return m_opacity[i]; }
    // The alpha a model is drawn with: opacity * 102.
    uint32_t ModelAlpha(uint32_t i) const;

  private:
    HModelRec*    m_models[STORE_BACKDROP_MODELS] = {};
    UiSpring   m_colour[3]{};
    UiSpring   m_opacity[STORE_BACKDROP_MODELS]{};
    StoreBackdropVertex m_quad[4]{};
    Array<HandleRecord*> m_drawList{};
    HandleRecord*       m_quadMaterial = nullptr;  // made on the first quad
    HandleRecord*       m_quadModel = nullptr;
    bool                m_hasQuad = false;
};
