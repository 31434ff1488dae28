// The map window's marker layers: the markers the server places (icons
// packed into 128 x 128 atlases of 16 cells, hidden on ground the
// character has not explored unless a marker is always shown or the map
// shows every marker; clicking one focuses it in observer mode, hovering
// shows its name), the hero flags (one for all heroes, one for each of
// the first three activated heroes) and, in observer mode, every agent the
// agent views find, as coloured dots with a ring round the focus agent.
// UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Ui/Map/GmMapWindow.h"

using HGrTexture = Handle;
using HGrGeoset = Handle;
using HGrDynaset = Handle;

// True when the character explored the 32 x 32 map-unit cell under the map
// point: an empty mask (width 0) counts as explored everywhere, a point
// outside the mask (or past its words) as unexplored.
bool GmMapIsExplored(GmMapPoint p);

struct MapMarkerSlot {
    uint32_t   marker = 0;  // 0: unused
    uint32_t   slot = 0;    // atlas slot
    bool       visible = false;
    float      game[2] = {0, 0};  // the marker's point, game units
    GmMapPoint point{0, 0};       // and in map units
};

struct MapMarkerAtlas {
    HGrGeoset   geoset = nullptr;
    HGrMaterial material = nullptr;
    HGrTexture  texture = nullptr;
    bool        dirty = true;
};

enum : uint32_t {
    GM_MAP_MARKER_ATLAS_SIDE = 128,
    GM_MAP_MARKER_ICON = 32,
    GM_MAP_MARKER_PER_ATLAS = 16,
    GM_MAP_MARKER_FOCUS_FILE = 191421,
    GM_MAP_FLAG_FILE = 256682,
};

class CMapMarkerLayer : public CMapLayer {
public:
    CMapMarkerLayer(CMapView* view, FrameId frame);
    ~CMapMarkerLayer() override;
    void     Update(float elapsed) override;
    uint32_t OnClick(const FrameMouseRecord& mouse) override;
    void     OnHover(const FrameMouseRecord& mouse) override;
    void     OnNotify(uint32_t code, uintptr_t data) override;
    void     OnZoom() override;
    void     Render() override;

    // Adds, updates or hides marker `id` from the character client's record.
    void Refresh(uint32_t id);
    // The nearest visible marker within 13 pixels of a view-space point, 0
    // when none.
    uint32_t Nearest(float nx, float ny) const;
    // True when a visible marker lies within 384 game units of a game point.
    bool     VisibleNear(float gx, float gy) const;

    const std::vector<MapMarkerSlot>&  Slots() const { return slots_; }
    const std::vector<MapMarkerAtlas>& Atlases() const { return atlases_; }
    HGrModel Model() const { return model_; }
    HGrModel Focus() const { return focus_; }
    bool     FocusShown() const { return focusShown_; }
    uint32_t Hovered() const { return hovered_; }

private:
    void Rebuild();
    void PlaceFocus();
    FrameId                     frame_;
    std::vector<MapMarkerSlot>  slots_;
    bool                        rebuild_ = true;
    uint32_t                    slotCount_ = 0;
    std::vector<MapMarkerAtlas> atlases_;
    HGrModel                    model_ = nullptr;
    HGrModel                    focus_ = nullptr;
    bool                        focusShown_ = false;
    uint32_t                    hovered_ = 0;
};

class CMapFlagLayer : public CMapLayer {
public:
    // `markers` (may be null) tells which flags stand on a visible marker.
    CMapFlagLayer(CMapView* view, const CMapMarkerLayer* markers);
    ~CMapFlagLayer() override;
    void OnNotify(uint32_t code, uintptr_t data) override;
    void OnZoom() override;
    void Render() override;

    // Sets flag 0..3 at a game point ((+inf, +inf): no flag).
    void SetFlag(uint32_t flag, const float point[2]);
    const float* Point(uint32_t flag) const { return point_[flag]; }
    HGrModel     Model(uint32_t flag) const { return flags_[flag]; }
    bool         OnMarker(uint32_t flag) const { return onMarker_[flag]; }
    bool         Shown(uint32_t flag) const { return shown_[flag]; }

private:
    void Place(uint32_t flag);
    const CMapMarkerLayer* markers_;
    HGrModel               flags_[4] = {nullptr, nullptr, nullptr, nullptr};
    float                  point_[4][2];
    bool                   onMarker_[4] = {false, false, false, false};
    bool                   shown_[4] = {false, false, false, false};
};

struct MapAgentDot {
    uint32_t   agent;
    GmMapPoint point;
    uint32_t   colour;
    uint32_t   style;  // 0 plain, 1 dimmed, 2 the sheet's second picture
};

class CMapAgentLayer : public CMapLayer {
public:
    CMapAgentLayer(CMapView* view, FrameId frame);
    ~CMapAgentLayer() override;
    void     Update(float elapsed) override;
    uint32_t OnClick(const FrameMouseRecord& mouse) override;
    void     OnHover(const FrameMouseRecord& mouse) override;
    void     OnNotify(uint32_t code, uintptr_t data) override;
    void     Render() override;

    // The nearest collected agent within 7 pixels of a view-space point
    // whose view is still valid, 0 when none.
    uint32_t Nearest(float nx, float ny) const;
    const std::vector<MapAgentDot>& Dots() const { return dots_; }
    bool     FocusShown() const { return focusShown_; }
    bool     Clicked() const { return clicked_; }

private:
    FrameId                  frame_;
    HGrDynaset               dynaset_ = nullptr;
    HGrModel                 model_ = nullptr;
    HGrModel                 focus_ = nullptr;
    bool                     focusShown_ = false;
    uint32_t                 focusAgent_ = 0;
    std::vector<MapAgentDot> dots_;
    bool                     clicked_ = false;
    uint32_t                 hovered_ = 0;
};
