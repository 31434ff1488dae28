// The agent view manager's state that every view reads: the hide counter,
// the focus agent and position, the camera position, the mode flags and the
// models released one frame late.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;
struct HandleRecord;
using HModel = HModelRec*;

enum : uint32_t {
    AV_MODE_CINEMATIC = 0x1,
    AV_MODE_FOCUS_NOT_OWN = 0x4,  // the focus is not the controlled character

    AV_MSG_FOCUS_AGENT  = 0x10000022,  // wparam: the new focus agent
    AV_MSG_FOCUS_MARKER = 0x1000006F,  // wparam: AvFocusMarkerRecord*
};

// What the focus-marker notification carries: the marker id and words 1 to 4
// of the character client's marker record (x, y, plane, fourth word).
struct AvFocusMarkerRecord {
    uint32_t marker;
    uint32_t words[4];
};

class AgentView;
struct Partition;

struct AvManager {
    Array<AgentView*> views{64};  // by agent id
    List     charViews, otherViews;  // through AgentView::managerLink, in registration order
    Partition* partition = nullptr;
    uint32_t showQuery = 0, nearShowQuery = 0;
    int32_t  activeCount = 0;
    int32_t  hideDepth = 0;  // below 0: the views' interface is hidden
    uint32_t focusAgent = 0;
    uint32_t focusMarker = 0;
    Vec3     focusPosition{0, 0, 0};
    Vec3     cameraPosition{0, 0, 0};
    Vec3     cameraTarget{0, 0, 0};
    Vec3     cameraDirection{1, 0, 0};
    Vec2     cameraDirection2d{1, 0};
    uint32_t modeFlags = 0;
    uint32_t skillTextStyle = 0;
    Array<HModel> releaseList;
    // Graphics handles the views appended in the last draw, each a reference
    // of the manager's own until the next draw.
    Array<HandleRecord*> drawList{64};
    Array<AgentView*> hoverList{64};  // the views under the pointer (view flag 0x8)
    uint32_t drawStamp = 0;            // the partition stamp of the last draw
    // The two lists' views in list order as arrays, for the draw's walk
    // (an array walk lets the processor fetch views ahead); rebuilt when a
    // view comes or goes.
    Array<AgentView*> charOrder{64}, otherOrder{64};
    bool     orderStale = true;
    uint32_t savedShadowQuality = 0;   // while a cinematic runs
};

AvManager* AvGetManager();
int        AvViewsShown();
Vec3       AvGetCameraPosition();
// Keeps the model until the next frame's release (closed then).
void       AvReleaseModelLater(HModel model);
void       AvReleaseModels();
// Releases the held models and returns the state to its start.
void       AvManagerReset();

// The manager's life and the per-frame update.
void AvInit();
void AvShutdown();
// True between AvInit and AvShutdown.
bool AvIsRunning();
// A newly loaded map: the views start again over its extents.
void AvMapChanged();
void AvUpdate(float elapsed);
void AvManagerUpdate(float elapsed);

void       AvViewRegister(AgentView* view);
void       AvViewDestroy(AgentView* view);
AgentView* AvViewGet(uint32_t agentId);
AgentView* AvCharViewGet(uint32_t agentId);
AgentView* AvGadgetViewGet(uint32_t agentId);
AgentView* AvItemViewGet(uint32_t agentId);
void       AvFindAgents(uint32_t query, Array<uint32_t>* out);

void     AvSetShowQuery(uint32_t query);
void     AvSetNearShowQuery(uint32_t query);
void     AvSetModeFlags(uint32_t bits);
void     AvClearModeFlags(uint32_t bits);
uint32_t AvTestModeFlags(uint32_t bits);
int      AvIsCinematic();
// 1 while the mission client observes or the focus is not the controlled
// character.
int      AvIsFocusOther();
// Hides the views' interface (labels, ground markers, the selection) while
// any push is outstanding; pushes nest and must balance with pops. Returns
// the new depth (below 0 while hidden).
int32_t  AvHideViewsPush();
void     AvHideViewsPop();
void     AvActiveCountRaise();
void     AvActiveCountLower();
int      AvActiveCountAny();
void     AvSetSkillTextStyle(uint32_t value);
void     AvSetCamera(const Vec3& position, const Vec3& target);
Vec2     AvGetCameraDirection2d();
// Appends the frame's agent models to the scene list; [first, first + count)
// is what the views themselves appended. The handles stay valid until the
// next draw.
void     AvDraw(Array<HandleRecord*>* sceneList, uint32_t* first, float elapsed, uint32_t* count);
void     AvManagerDraw(Array<HandleRecord*>* sceneList, float elapsed);
// 1 when the view was in a cell seen from the camera at the last draw.
int      AvViewWasVisible(const AgentView* view);
// Hover list: the views the last pick found under the pointer.
void     AvHoverListAdd(AgentView* view);
void     AvHoverListClear();
// A cinematic hides the views' interface and the shadows while it runs.
void     AvCinematicBegin();
void     AvCinematicEnd();
void     AvSetFocusPosition(const Vec3& position);
Vec3     AvGetFocusPosition();
uint32_t AvGetFocusAgent();
// Focus on an agent (the camera, compass and map follow it) or on a map
// marker; each tells the interface. A marker the character client does not
// know is refused with a log line and changes nothing.
void     AvSetFocusAgent(uint32_t agentId);
void     AvSetFocusMarker(uint32_t markerId);
uint32_t AvGetFocusMarker();
