// The base agent view: the visual side of one agent of the agent world. It
// holds the agent's model, follows the agent's position and facing, keeps
// the model on the ground, fades it with distance from the camera, decides
// whether the agent's label is shown and answers ray and match queries.
// Character, gadget and item views derive from it.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Services/Partition.h"

struct HModelRec;
using HModel = HModelRec*;
namespace IAgentView { class CTrigger; }

enum : uint32_t {
    AV_TYPE_CHAR = 219,
    AV_TYPE_GADGET = 512,
    AV_TYPE_ITEM = 1024,
};

enum : uint32_t {
    AVF_GROUND_FAILED = 0x1,
    AVF_DRAWN = 0x2,
    AVF_FADE_EXEMPT = 0x4,
    AVF_HOVER_LIST = 0x8,
    AVF_HOVERED = 0x10,
    AVF_NEAR_FOCUS = 0x20,
    AVF_GROUND_ALIGNED = 0x40,
    AVF_SELECTED = 0x80,
    AVF_SECONDARY = 0x100,
    AVF_UI_SUPPRESSED = 0x200,
    AVF_SHOW_QUERY = 0x400,
    AVF_LABEL_SUPPRESSED = 0x800,
    AVF_NEAR_SHOW_QUERY = 0x1000,
    AVF_TURN_POSITIVE = 0x2000,
    AVF_TURN_NEGATIVE = 0x4000,
};

// Label broadcasts.
enum : uint32_t {
    AV_MSG_LABEL_SHOWN = 0x10000019,
    AV_MSG_LABEL_HIDDEN = 0x1000001A,
    AV_MSG_LABEL_CHANGED = 0x1000001B,
};

// Words of a view's label or selection info: w[0] its text (an encoded
// text, 0 none), then show-always, colour, near-only colour and extra.
struct AvDisplayInfo {
    uintptr_t w[5];
};
struct AvMarkerInfo {
    uint32_t colour, kind;
};

class AgentView {
public:
    AgentView(uint32_t agentId, uint32_t type);
    AgentView(const AgentView&) = delete;
    AgentView& operator=(const AgentView&) = delete;

    // The nine operations, in slot order.
    virtual void GetMarker(uint32_t selected, AvMarkerInfo* out);
    virtual void GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection);
    virtual void Delete(uint32_t freeFlag);
    virtual void Update(float elapsed);
    virtual void Refresh();
    virtual int  Intersect(const Vec3& origin, const Vec3& dir, float* distance);
    virtual int  Animate(int culled, float elapsed, void* drawList) = 0;
    virtual uint32_t Match(uint32_t query, float* penalty);
    virtual void HandleEvent(IAgentView::CTrigger* trigger);

    // What a pick reads of every view lies together at the front, so that
    // passing over a view far from the ray touches one cache line.
    uint32_t flags = 0;
    uint16_t drawCount = 0, drawFirst = 0;
    Vec3     position{0, 0, 0};
    float    extents[3][2] = {};  // pair 1: radius, height
    // How far from the position (across the ground) the models of the last
    // draw reach, with room for their motion until the next: a pick passes
    // over a drawn view whose column and models both lie farther from the ray.
    float    drawReach = 0.0f;
    uint32_t type;
    PartitionEntry partitionEntry;  // in the manager's partition
    ListLink managerLink;
    ListLink cycleLink;
    uint32_t agentId;
    float    groundAltitude = 0.0f;
    float    facingAngle = 0.0f;
    Vec2     facingDir{1, 0};
    uint32_t plane = 0;
    HModel   model = nullptr;
    Vec3     groundNormal{0, 0, 0};
    uint8_t  alpha = 255, maxAlpha = 255;
    float    cacheX, cacheY;
    uint32_t cachePlane = 0xFFFFFFFFu;
    uint32_t cacheNode = 0;
    float    scale = 1.0f;
    void*    marker = nullptr;
    Vec3     velocity{0, 0, 0};
    Vec3     forward{1, 0, 0};
    Vec3     up{0, 0, -1};
    // Where the pick's grid holds the view (see AvPickRefile): its cells and
    // the place and reach they were filed for. A loose view (one no cell can
    // hold: reaching beyond the grid, or of no finite place or reach) is in
    // the grid's loose list instead.
    PartitionCellRect pickCells;
    bool     pickFiled = false, pickLoose = false;
    float    pickX = 0.0f, pickY = 0.0f, pickReach = 0.0f, pickZLow = 0.0f, pickZHigh = 0.0f;
    // The heights (from the position's) that the models of the last draw
    // reach, with the same room as drawReach.
    float    drawLow = 0.0f, drawHigh = 0.0f;

    float Radius() const { return extents[1][0]; }
    float Height() const { return extents[1][1]; }

    // Steps of Update, open to the derived views.
    int  FacingStep(Vec2 target, float elapsed);
    int  PositionStep(Vec3* normal);
    void ComputeAxes(const Vec3& normal);
    void PlaceModel();

protected:
    virtual ~AgentView();
};

void     AgentViewSetFlags(AgentView* v, uint32_t bits, int on);
void     AgentViewFlagsChanged(AgentView* v, uint32_t oldFlags, uint32_t newFlags, int force);
int      AgentViewLabelRule(uint32_t flags);
int      AgentViewLabelShown(const AgentView* v);
void     AgentViewSetModel(AgentView* v, HModel model);
void     AgentViewDetachModel(AgentView* v);
void     AgentViewSetScale(AgentView* v, float scale, int apply);
void     AgentViewSetMaxAlpha(AgentView* v, uint8_t value);
void     AgentViewSetFadeExempt(AgentView* v, int on);
void     AgentViewSetGroundAligned(AgentView* v, int on);
// The opacity of a view d units from the camera that fades to `limit`.
uint8_t  AgentViewFadeAlpha(float distance, uint32_t limit);
void     AgentViewUpdateFade(AgentView* v);
float    AgentViewGroundAltitude(AgentView* v, const PathPoint& p, Vec3* normal);
void     AgentViewGetPoint(AgentView* v, uint32_t kind, Vec3* out);
void     AgentViewGetVelocity(AgentView* v, Vec3* out);
void     AgentViewSetHovered(AgentView* v, int on);
void     AgentViewSetSelected(AgentView* v, int on);
void     AgentViewSetSecondary(AgentView* v, int on);
// Floating-text broadcasts (only while the views are shown, the view is
// within 5000 units of the camera and its maximum opacity is above 1).
enum : uint32_t {
    AV_MSG_FLOAT_NUMBER = 0x1000000D,
    AV_MSG_FLOAT_TEXT = 0x1000000F,
    AV_MSG_FLOAT_EFFECT = 0x10000011,
};
void     AgentViewPostNumber(AgentView* v, uint32_t a, const void* data, const uint32_t* value, uint32_t b, uint32_t c);
void     AgentViewPostText(AgentView* v, uint32_t a, const void* text, uint32_t b);
void     AgentViewPostSkillText(AgentView* v, uint32_t skill, uint32_t a, uint32_t b, uint32_t c);
void     AgentViewPostEffect(AgentView* v, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The record of a floating-text broadcast: words as pointer-sized values
// (texts and data are pointers here).
struct AvFloatRecord {
    uintptr_t w[10];
};
int      AgentViewRayTest(const AgentView* v, const Vec3& origin, const Vec3& dir, float tMax, float widen);
