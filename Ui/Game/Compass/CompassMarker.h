// The radar's markers and targets: the map markers the server places (each
// with its icon, team tint and tooltip, hidden until the area around it is
// explored), and the agents in range as dots of seven kinds, the ring round
// the selected agent, the player's arrow when the radar keeps north up,
// and the active quest's marker with its arrow at the rim.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Compass/CompassCanvas.h"

struct CharCliMarkerInfo;
struct CompassMarker;
struct CompassTarget;

// ---------------------------------------------------------------- markers
CompassMarker* CompassMarkerCreate(const CompassRect& rect);
void           CompassMarkerDestroy(CompassMarker* m);
void           CompassMarkerSetRect(CompassMarker* m, const CompassRect& rect);
void           CompassMarkerSet(CompassMarker* m, const CharCliMarkerInfo& record);
void           CompassMarkerRefresh(CompassMarker* m, uint32_t marker);
void           CompassMarkerRefreshAll(CompassMarker* m);
void           CompassMarkerUpdate(CompassMarker* m, CompassVec centre, CompassVec orientation);
void           CompassMarkerAddContent(CompassMarker* m, FrameId frame);
// The marker under the frame point (0 none) and its radar point.
uint32_t       CompassMarkerHitTest(const CompassMarker* m, CompassVec p, CompassVec* at);
// The marker nearest to the world point within about 519 units, 0 none.
uint32_t       CompassMarkerNearestTo(const CompassMarker* m, CompassVec world);
void           CompassMarkerSetHovered(CompassMarker* m, uint32_t marker);
// Whether every present marker shows without exploration.
bool           CompassMarkersEnabled();
// The explored-grid rectangle {x0, y0, x1, y1} in map units.
void           CompassMarkerGridRect(uint32_t out[4]);
bool           CompassMarkerVisible(const uint32_t grid[4], const CharCliMarkerInfo& record);
// The alpha a marker at distance d (fractions of the square) from the
// centre is drawn with.
uint32_t       CompassMarkerAlpha(float d, bool hovered);
struct CompassMarkerDrawn {
    uint32_t   id;
    CompassVec at;
    uint32_t   alpha;
};
// The markers drawn by the last update, in entry order.
std::vector<CompassMarkerDrawn> CompassMarkerDrawnList(const CompassMarker* m);

// ---------------------------------------------------------------- targets
CompassTarget* CompassTargetCreate(FrameId frame, const CompassRect& rect);
void           CompassTargetDestroy(CompassTarget* t);
void           CompassTargetSetRect(CompassTarget* t, const CompassRect& rect);
void           CompassTargetAddContent(CompassTarget* t, FrameId frame);
void           CompassTargetUpdate(CompassTarget* t, CompassVec centre, CompassVec orientation, CompassVec heading,
                                   float elapsed);
void           CompassTargetShowQuest(CompassTarget* t, uint32_t quest, CompassVec point, bool isNew);
void           CompassTargetHideQuest(CompassTarget* t);
uint32_t       CompassTargetShownQuest(const CompassTarget* t);
// A quest notice {quest id, point}: shown (as new) when its point is set,
// hidden otherwise; ignored when another quest is the active one.
void           CompassTargetQuestNotice(CompassTarget* t, uint32_t quest, const float point[2]);
// The textured quad the radar and the world map window draw markers with.
Handle         CompassTargetBuildQuad(uint32_t textureFile);

// The dot kinds in draw order: query word and draw flag (1 dimmed, 2 the
// second picture).
struct CompassDotKind {
    uint32_t query, drawFlag;
};
extern const CompassDotKind COMPASS_DOT_KINDS[7];
struct CompassDot {
    uint32_t   agent;
    CompassVec at;  // radar point (y from y0)
    uint32_t   colour;
    uint32_t   drawFlag;
};
const std::vector<CompassDot>& CompassTargetDots(const CompassTarget* t);
// Whether the target ring, the player arrow and the quest marker show.
bool           CompassTargetRingShown(const CompassTarget* t, CompassVec* at);
bool           CompassTargetArrowShown(const CompassTarget* t);
bool           CompassTargetQuestShown(const CompassTarget* t, CompassVec* at, bool* onRim);
