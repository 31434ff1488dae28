/*
 * Keeps one agent's visual state in step with the agent world: an update turns the facing towards
 * the agent's, takes over its position, finds the ground there and places the model. Hover,
 * selection and proximity changes go through AgentViewSetFlags, which compares the label rule
 * before and after and broadcasts the difference. Ground height and normal come from a one-point
 * cache shared by the position step, model changes and ground alignment. Heights grow downwards,
 * so a view's column runs from position.z - Height() at the top to position.z at the foot. Setting
 * a model or a scale changes that column and ends by refiling the view for picks.
 */
#include "Engine/AgentView/AgentView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvSelect.h"
#include "Shell/Text.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Services/Partition.h"
#include "Client/Const/ConstSkill.h"

namespace {

constexpr float kOneDegree = 0.017453292f;
constexpr float kFadeStart = 4750.0f, kFadeEnd = 5000.0f;
constexpr float kNearFocusSq = 2250000.0f;  // 1500 units

float Dist(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Hover wins over selection, so a view that is both gets -4.
int LabelStyle(uint32_t f) { return (f & AVF_HOVERED) ? -4 : (f & AVF_SELECTED) ? -5 : -6; }
bool FullLabel(uint32_t f) {
    return !(f & AVF_UI_SUPPRESSED) &&
           (f & (AVF_HOVER_LIST | AVF_HOVERED | AVF_SELECTED | AVF_SECONDARY | AVF_SHOW_QUERY));
}
bool NearLabel(uint32_t f) {
    return !(f & AVF_UI_SUPPRESSED) && !(f & AVF_LABEL_SUPPRESSED) && (f & AVF_NEAR_FOCUS) &&
           (f & AVF_NEAR_SHOW_QUERY);
}

}  // namespace

// The infinite cache coordinates equal no real position, so the first ground query always reaches
// the map.
AgentView::AgentView(uint32_t id, uint32_t viewType)
    : type(viewType), agentId(id), cacheX(std::numeric_limits<float>::infinity()),
      cacheY(std::numeric_limits<float>::infinity()) {
    // A view without an agent keeps the member defaults and asks the agent world nothing.
    if (id == 0) return;
    PathPoint p = AgGetAgentPosition(id);
    position = {p.x, p.y, 0};
    plane = p.plane;
    AgGetAgentVelocity(id, &velocity.x, &velocity.y);
    velocity.z = 0;
    AgGetAgentFacing(id, &facingDir.x, &facingDir.y);
    // A zero facing has no direction; +x stands in, so that facingDir is never zero when
    // ComputeAxes divides by its squared length.
    if (facingDir.x == 0.0f && facingDir.y == 0.0f)
        facingDir = {1, 0};
    facingAngle = std::atan2(facingDir.y, facingDir.x);
    forward = {facingDir.x, facingDir.y, 0};
    up = {0, 0, -1};
    groundNormal = {0, 0, -1};
    if (!AvViewsShown()) flags |= AVF_UI_SUPPRESSED;
}

// The view must already be out of the cycle list. The label check reads only the flags, so they
// must still be intact here for the hidden message to go out.
AgentView::~AgentView() {
    ASSERT(!ListLinkIsLinked(&cycleLink));
    ModelClose(model);
    model = nullptr;
    AvSelectionRemoveMarker(marker);
    marker = nullptr;
    if (AgentViewLabelShown(this)) FrameBroadcast(AV_MSG_LABEL_HIDDEN, agentId, 0);
    ListLinkUnlink(&cycleLink);
    ListLinkUnlink(&managerLink);
    // A view that goes while still filed leaves the manager's partition (and
    // the pick's grid), so that no cell keeps a tag naming it.
    if (partitionEntry.Filed() && AvGetManager()->partition) PartitionRemove(AvGetManager()->partition, this);
    AvPickForget(this);
}

void AgentView::GetMarker(uint32_t, AvMarkerInfo* out) { *out = {0, 2}; }

void AgentView::GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) {
    if (display) *display = {};
    if (selection) *selection = {};
}

// Bit 0 of freeFlag also frees the storage; without it only the destructor runs and the memory
// stays with the caller.
void AgentView::Delete(uint32_t freeFlag) {
    if (freeFlag & 1)
        delete this;
    else
        this->~AgentView();
}

void AgentView::Refresh() {}
void AgentView::HandleEvent(IAgentView::CTrigger*) {}

uint32_t AgentView::Match(uint32_t query, float* penalty) {
    *penalty = 0;
    return query & type;
}

// Turns facingDir and facingAngle towards the target, the short way round, and returns 0 only when
// the target was already reached. The two fields describe the same direction and have to change
// together.
int AgentView::FacingStep(Vec2 target, float elapsed) {
    if (target.x == 0.0f && target.y == 0.0f) target.x = 1.0f;
    if (target.x == facingDir.x && target.y == facingDir.y) {
        flags &= ~(AVF_TURN_POSITIVE | AVF_TURN_NEGATIVE);
        return 0;
    }
    float targetAngle = std::atan2(target.y, target.x);
    float delta = targetAngle - facingAngle;
    AvWrapAngle(&delta);
    if (std::fabs(delta) >= kOneDegree) {
        // The turn rate is proportional to the remaining angle but at least 5, a floor that
        // applies below about 0.785 radians. With 2 radians left and elapsed 0.1 the rate is 12.73
        // and the step 1.273; the outer fmin keeps a long frame from overshooting.
        float rate = std::fmax(5.0f, std::fabs(delta) * 6.3661976f);
        float step = std::fmin(elapsed * rate, std::fabs(delta));
        facingAngle += delta > 0 ? step : -step;
        AvWrapAngle(&facingAngle);
        facingDir = {std::cos(facingAngle), std::sin(facingAngle)};
    } else {
        // Within one degree the target is copied exactly rather than recomputed through cos and
        // sin, so the equality test at the top can succeed on the next call and end the turn.
        facingDir = target;
        facingAngle = targetAngle;
    }
    flags |= delta > 0 ? AVF_TURN_POSITIVE : AVF_TURN_NEGATIVE;
    return 1;
}

// Returns 0 only for an agent that is at rest on plane 0. On any other plane the ground is looked
// up on every call, even when nothing moved.
int AgentView::PositionStep(Vec3* normal) {
    PathPoint p = AgGetAgentPosition(agentId);
    if (p.x == position.x && p.y == position.y) {
        if (velocity.x == 0 && velocity.y == 0 && velocity.z == 0 && p.plane == 0) {
            *normal = groundNormal;
            return 0;
        }
        // The first call after a stop clears the velocity and still reports movement; the call
        // after that can take the early return.
        velocity = {0, 0, 0};
    } else {
        float vx, vy;
        AgGetAgentVelocity(agentId, &vx, &vy);
        // Averaging with the previous value smooths the speed: from 0 towards a steady 100 it goes
        // 50, 75, 87.5.
        velocity.x = (vx + velocity.x) * 0.5f;
        velocity.y = (vy + velocity.y) * 0.5f;
    }
    plane = p.plane;
    position.x = p.x;
    position.y = p.y;
    position.z = AgentViewGroundAltitude(this, p, normal);
    return 1;
}

// Derives the model's forward and up from the facing and the ground normal. Without model flag 0x8
// or ground alignment the model stays upright, with up at -z.
void AgentView::ComputeAxes(const Vec3& n) {
    forward = {facingDir.x, facingDir.y, 0};
    up = {0, 0, -1};
    if (!((model && (ModelGetFlags(model) & 0x8)) || (flags & AVF_GROUND_ALIGNED))) return;
    // Ground alignment takes the whole normal, so the model leans sideways as well as along its
    // facing.
    if (flags & AVF_GROUND_ALIGNED) {
        up = n;
    } else {
        // Otherwise only the slope along the facing counts: the normal's horizontal part is
        // projected onto forward, and z is chosen to give unit length. Facing +x on normal (0,
        // 0.6, -0.8), k is 0 and up remains (0, 0, -1), so a sideways slope does not tilt the
        // model.
        float ff = forward.x * forward.x + forward.y * forward.y;
        float k = (forward.x * n.x + forward.y * n.y) / ff;
        up.x = forward.x * k;
        up.y = forward.y * k;
        up.z = -std::sqrt(std::fmax(0.0f, 1.0f - (up.x * up.x + up.y * up.y)));
    }
    // This vector is perpendicular to up and lies above or below the flat facing; with up at (0,
    // 0, -1) it is the flat facing itself. A zero length leaves forward flat.
    Vec3 f{-forward.x * up.z, -forward.y * up.z, forward.x * up.x + forward.y * up.y};
    float len = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (len > 0) forward = {f.x / len, f.y / len, f.z / len};
}

void AgentView::PlaceModel() {
    if (model) ModelSetPositionOriented(model, position, forward, up);
}

void AgentView::Update(float elapsed) {
    Vec2 target;
    AgGetAgentFacing(agentId, &target.x, &target.y);
    int turned = FacingStep(target, elapsed);
    Vec3 normal = groundNormal;
    int moved = PositionStep(&normal);
    // The axes need the normal that PositionStep just delivered, so the placing comes after both
    // steps.
    if ((turned || moved) && model) {
        ComputeAxes(normal);
        PlaceModel();
    }
    const Vec3& focus = AvGetManager()->focusPosition;
    float dx = position.x - focus.x, dy = position.y - focus.y, dz = position.z - focus.z;
    bool near = dx * dx + dy * dy + dz * dz < kNearFocusSq;
    // Crossing the 1500 unit limit can show or hide a near-only label, which is why the change
    // goes through AgentViewSetFlags.
    if (near != bool(flags & AVF_NEAR_FOCUS)) AgentViewSetFlags(this, AVF_NEAR_FOCUS, near);
    if (marker) AvSelectionMoveMarker(this, marker);
}

// A fully faded view cannot be hit. The caller's distance goes into the test and is overwritten
// only on a hit.
int AgentView::Intersect(const Vec3& origin, const Vec3& dir, float* distance) {
    if (alpha == 0) return 0;
    AvCylinderRay r{Radius(), position.z - Height(), position.z, dir, *distance};
    if (!AvIntersectCylinder({position.x, position.y}, origin, &r)) return 0;
    *distance = r.distance;
    return 1;
}

// Works on a bare flags word, so that AgentViewFlagsChanged can apply it to the old flags as well
// as to the new ones.
int AgentViewLabelRule(uint32_t f) { return FullLabel(f) || NearLabel(f); }
int AgentViewLabelShown(const AgentView* v) { return AgentViewLabelRule(v->flags); }

void AgentViewSetFlags(AgentView* v, uint32_t bits, int on) {
    uint32_t old = v->flags;
    v->flags = on ? (old | bits) : (old & ~bits);
    if (v->flags != old) AgentViewFlagsChanged(v, old, v->flags, 0);
}

// Turns a flag change into at most one label message. Force resends a label whose state looks
// unchanged, but it cannot bring up one that the rule hides.
void AgentViewFlagsChanged(AgentView* v, uint32_t oldFlags, uint32_t newFlags, int force) {
    bool wasShown = AgentViewLabelRule(oldFlags), nowShown = AgentViewLabelRule(newFlags);
    // Near means shown through proximity alone; a label that also qualifies as a full one does not
    // count as near.
    bool wasNear = wasShown && !FullLabel(oldFlags), nowNear = nowShown && !FullLabel(newFlags);
    if (wasShown && !nowShown) {
        FrameBroadcast(AV_MSG_LABEL_HIDDEN, v->agentId, 0);
        return;
    }
    int oldStyle = LabelStyle(oldFlags), newStyle = LabelStyle(newFlags);
    if (!force && oldStyle == newStyle && wasShown == nowShown && wasNear == nowNear) return;
    if (!nowShown) return;
    AvDisplayInfo display{}, selection{};
    v->GetDisplayInfo(&display, (newFlags & AVF_HOVERED) ? &selection : nullptr);
    // Without a text there is nothing to show, and no message goes out.
    if (display.w[0] == 0) return;
    bool selected = newFlags & AVF_SELECTED;
    // A label shown through proximity alone gets 0 here unless the view marks it show-always or is
    // selected.
    uint32_t show = (display.w[1] || !nowNear || selected) ? 1 : 0;
    // Pointer-sized words: the third and the ninth are texts.
    uintptr_t record[11] = {
        v->agentId,   show, show, display.w[0], uintptr_t(newStyle), (nowNear && !selected) ? display.w[3] : display.w[2],
        display.w[4], (newFlags & AVF_HOVERED) ? 0x100u : 0u, selection.w[0], selection.w[2], selection.w[4],
    };
    // The record lives on this stack frame, so its address is good only until the call returns.
    FrameBroadcast(nowShown != wasShown ? AV_MSG_LABEL_SHOWN : AV_MSG_LABEL_CHANGED, reinterpret_cast<uintptr_t>(record),
                   0);
}

// The view takes its own reference, and the caller keeps its own. A null model leaves the old
// extents in place and skips the refiling.
void AgentViewSetModel(AgentView* v, HModel m) {
    ModelClose(v->model);
    v->model = m ? ModelAddRef(m) : nullptr;
    if (!m) return;
    for (uint32_t i = 0; i < 3; ++i) {
        float b[3];
        ModelGetBounds(m, i, b);
        // Radius and height are stored already scaled: bounds of 40, 10 and -80 at scale 1.5 give
        // 60 and 135.
        v->extents[i][0] = b[0] * v->scale;
        v->extents[i][1] = (b[1] - b[2]) * v->scale;
    }
    if (v->agentId) {
        PathPoint p{v->position.x, v->position.y, v->plane, v->cacheNode};
        Vec3 normal;
        v->position.z = AgentViewGroundAltitude(v, p, &normal);
        v->ComputeAxes(normal);
    }
    v->PlaceModel();
    // AgentViewUpdateFade sends the opacity only when it changes, so a new model must be given the
    // current value here.
    if (v->alpha != 255) ModelSetOpacity(m, v->alpha);
    AvPickRefile(v);  // the radius follows the model
}

// The view's reference passes to AvReleaseModelLater, and clearing the pointer keeps the
// destructor from closing it again. The extents stay as they were.
void AgentViewDetachModel(AgentView* v) {
    ASSERT(v->model != nullptr);
    AvReleaseModelLater(v->model);
    v->model = nullptr;
}

void AgentViewSetScale(AgentView* v, float s, int apply) {
    if (s == 0.0f) s = 1.0f;
    // The extents already contain the old scale, so only the ratio is applied: from 2 to 3 a
    // radius of 40 becomes 60. Storing 1 in place of 0 keeps this division defined for the next
    // call.
    float k = s / v->scale;
    for (auto& pair : v->extents) pair[0] *= k, pair[1] *= k;
    v->scale = s;
    if (apply && v->model) ModelSetScale(v->model, s);
    AvPickRefile(v);
}

// Takes effect at the next AgentViewUpdateFade, not at once.
void AgentViewSetMaxAlpha(AgentView* v, uint8_t value) { v->maxAlpha = value; }
void AgentViewSetFadeExempt(AgentView* v, int on) { AgentViewSetFlags(v, AVF_FADE_EXEMPT, on); }

void AgentViewSetGroundAligned(AgentView* v, int on) {
    if (bool(v->flags & AVF_GROUND_ALIGNED) == bool(on)) return;
    AgentViewSetFlags(v, AVF_GROUND_ALIGNED, on);
    PathPoint p{v->position.x, v->position.y, v->plane, v->cacheNode};
    v->cachePlane = 0xFFFFFFFFu;  // ask the ground again at the current point
    Vec3 normal;
    v->position.z = AgentViewGroundAltitude(v, p, &normal);
    v->ComputeAxes(normal);
    v->PlaceModel();
    AvPickRefile(v);  // the pick's grid holds the view's heights
}

uint8_t AgentViewFadeAlpha(float d, uint32_t limit) {
    if (d > kFadeEnd) return 0;
    if (d <= kFadeStart) return uint8_t(limit);
    // The factor 0.004 is 1/250, the width of the fade band. With a limit of 200 at distance 4875,
    // x is 100 and the result is 100.
    float x = (d - kFadeStart) * float(limit) * 0.004f;
    int32_t a = int32_t(limit) - int32_t(std::floor(x + 0.5f));
    return uint8_t(a < 0 ? 0 : a);
}

void AgentViewUpdateFade(AgentView* v) {
    float d = Dist(v->position, AvGetCameraPosition());
    uint32_t limit = v->maxAlpha;
    // Cinematic mode lifts the view's own maximum, but fading by distance still applies.
    if ((AvGetManager()->modeFlags & AV_MODE_CINEMATIC) && !(v->flags & AVF_FADE_EXEMPT)) limit = 255;
    uint8_t a = AgentViewFadeAlpha(d, limit);
    if (a == v->alpha) return;
    v->alpha = a;
    if (v->model) ModelSetOpacity(v->model, a);
}

// Returns the ground height at p, asking the map only when p differs from the last successful
// query. A failed query keeps the previous height and normal, so callers always get a value.
float AgentViewGroundAltitude(AgentView* v, const PathPoint& p, Vec3* normal) {
    // After a failure on a plane other than 0 the cache is not trusted even at the same point, and
    // the map is asked again.
    bool cached = p.x == v->cacheX && p.y == v->cacheY && p.plane == v->cachePlane &&
                  !(p.plane != 0 && (v->flags & AVF_GROUND_FAILED));
    if (!cached) {
        float altitude;
        Vec3 n;
        if (MapQueryAltitude(p, &altitude, v->Radius() * 0.25f, &n)) {
            v->cacheX = p.x;
            v->cacheY = p.y;
            v->cachePlane = p.plane;
            v->cacheNode = p.trapezoid;
            // One unit less means one unit higher, since z grows downwards.
            v->groundAltitude = altitude - 1.0f;
            v->groundNormal = n;
            v->flags &= ~AVF_GROUND_FAILED;
        } else {
            v->flags |= AVF_GROUND_FAILED;
        }
    }
    if (normal) *normal = v->groundNormal;
    return v->groundAltitude;
}

// Attach points are used only for a drawn model; otherwise the answer is the middle of the view's
// column.
void AgentViewGetPoint(AgentView* v, uint32_t kind, Vec3* out) {
    if ((v->flags & AVF_DRAWN) && v->model && AvGetAttachPoint(v->model, kind, out)) return;
    *out = {v->position.x, v->position.y, v->position.z - v->Height() * 0.5f};
}

void AgentViewGetVelocity(AgentView* v, Vec3* out) {
    PathPoint p{v->position.x, v->position.y, v->plane, v->cacheNode};
    // This also writes the stored velocity, and a vertical part left there makes PositionStep do
    // one more pass for an agent at rest.
    v->velocity.z = (v->position.z - AgentViewGroundAltitude(v, p, nullptr)) * 10.0f;
    *out = v->velocity;
}

// Tests the ray against a column that widens along its way: with widen 0.01, t = 1000 adds 10 to
// the radius and to both ends. Unlike Intersect it reports no distance.
int AgentViewRayTest(const AgentView* v, const Vec3& o, const Vec3& d, float tMax, float widen) {
    if (v->alpha == 0) return 0;
    float hh = d.x * d.x + d.y * d.y;
    // A ray without a horizontal component (a camera looking straight down
    // or up) passes near the agent when its point lies in the widened circle
    // and the ray meets the column's height range within [0, tMax].
    float t;
    if (hh == 0.0f) {
        if (d.z == 0.0f) return 0;
        const float t0 = (v->position.z - v->Height() - o.z) / d.z, t1 = (v->position.z - o.z) / d.z;
        const float nearT = std::max(0.0f, std::min(t0, t1)), farT = std::max(t0, t1);
        if (farT < 0.0f || nearT > tMax) return 0;
        const float dx = o.x - v->position.x, dy = o.y - v->position.y;
        const float r = v->Radius() + nearT * widen;
        return dx * dx + dy * dy <= r * r;
    }
    // The parameter of the ray's closest approach to the column's axis, seen from above. Dividing
    // by hh means that the direction need not have unit length.
    t = ((v->position.x - o.x) * d.x + (v->position.y - o.y) * d.y) / hh;
    if (t > tMax) return 0;
    float w = t * widen;
    float cx = o.x + t * d.x - v->position.x, cy = o.y + t * d.y - v->position.y;
    float r = v->Radius() + w;
    // Behind the ray's start the widening is negative; a radius that it
    // takes below 0 passes nothing (its square would pass a wide circle).
    if (r < 0.0f || cx * cx + cy * cy > r * r) return 0;
    float z = o.z + t * d.z;
    return z >= v->position.z - v->Height() - w && z <= v->position.z + w;
}

namespace {
// Replaces the old marker, so a view holds one at most. While views are hidden it does nothing,
// and a marker already there stays.
void MakeMarker(AgentView* v, uint32_t style) {
    if (!AvViewsShown()) return;
    AvSelectionRemoveMarker(v->marker);
    v->marker = AvSelectionMakeMarker(v, style);
}
void RemoveMarker(AgentView* v) {
    AvSelectionRemoveMarker(v->marker);
    v->marker = nullptr;
}
// The test for 0 keeps agentless views from matching when no focus agent is set.
bool IsFocus(const AgentView* v) { return v->agentId != 0 && v->agentId == AvGetManager()->focusAgent; }
}  // namespace

// The selection marker has priority: on a selected view, hovering changes the model variant and
// the flags but leaves the marker alone.
void AgentViewSetHovered(AgentView* v, int on) {
    if (bool(v->flags & AVF_HOVERED) == bool(on)) return;
    if (on) {
        if (!IsFocus(v) && v->model) ModelEnableVariant(v->model, 5);
        if (!(v->flags & AVF_SELECTED)) MakeMarker(v, 0);
    } else {
        if (!IsFocus(v) && v->model) ModelDisableVariant(v->model, 5);
        if (!(v->flags & AVF_SELECTED)) RemoveMarker(v);
    }
    AgentViewSetFlags(v, AVF_HOVERED, on);
}

void AgentViewSetSelected(AgentView* v, int on) {
    if (bool(v->flags & AVF_SELECTED) == bool(on)) return;
    if (on) {
        if (v->flags & AVF_HOVERED) RemoveMarker(v);
        MakeMarker(v, 1);
        AgentViewSetFlags(v, AVF_SELECTED, 1);
    } else {
        AgentViewSetFlags(v, AVF_SELECTED, 0);
        RemoveMarker(v);
        // The selection had replaced the hover marker, so a view still under the pointer gets its
        // hover marker back.
        if (v->flags & AVF_HOVERED) MakeMarker(v, 0);
    }
}

void AgentViewSetSecondary(AgentView* v, int on) { AgentViewSetFlags(v, AVF_SECONDARY, on); }

namespace {
bool FloatTextAllowed(const AgentView* v) {
    return AvViewsShown() && Dist(v->position, AvGetCameraPosition()) <= kFadeEnd && v->maxAlpha > 1;
}
// The record is passed by address, so it is valid only for the duration of the broadcast.
void PostFloat(uint32_t msg, const AvFloatRecord& r) { FrameBroadcast(msg, reinterpret_cast<uintptr_t>(&r), 0); }
}  // namespace

void AgentViewPostNumber(AgentView* v, uint32_t a, const void* data, const uint32_t* value, uint32_t b, uint32_t c) {
    ASSERT(data != nullptr);
    if (!FloatTextAllowed(v)) return;
    // The number is copied into the record, while data travels as a pointer. The words not listed
    // are 0.
    AvFloatRecord r{{v->agentId, a, reinterpret_cast<uintptr_t>(data), *value, b, c}};
    PostFloat(AV_MSG_FLOAT_NUMBER, r);
}

void AgentViewPostText(AgentView* v, uint32_t a, const void* text, uint32_t b) {
    if (!FloatTextAllowed(v)) return;
    AvFloatRecord r{{v->agentId, b, 0, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(text), a}};
    PostFloat(AV_MSG_FLOAT_TEXT, r);
}

// Sends the same message as AgentViewPostText, but with the text in the third word instead of the
// ninth, which here carries b.
void AgentViewPostSkillText(AgentView* v, uint32_t skill, uint32_t a, uint32_t b, uint32_t c) {
    if (!FloatTextAllowed(v)) return;
    const TextWord* name = TextEncodeId(ConstSkillGet(skill)->nameText);
    uint32_t style = AvGetManager()->skillTextStyle == 0 ? 1 : 2;
    AvFloatRecord r{{v->agentId, c, reinterpret_cast<uintptr_t>(name), 0, 7, 0, skill, style, b, a}};
    PostFloat(AV_MSG_FLOAT_TEXT, r);
}

void AgentViewPostEffect(AgentView* v, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (!FloatTextAllowed(v)) return;
    AvFloatRecord r{{v->agentId, d, a, b, c, 0, 0, 0, 0, 0}};
    PostFloat(AV_MSG_FLOAT_EFFECT, r);
}
