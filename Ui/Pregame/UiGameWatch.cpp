#include "Ui/Pregame/UiGameWatch.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Path/PathPoint.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr AgentId kScanIds = 4096;

struct Track {
    PathPoint last{};
    float     still = 0;     // seconds without moving
    float     distance = 0;  // walked since the last stop
    bool      stopped = true;
};
struct Watch {
    uint32_t                     seen = 0;
    std::map<AgentId, PathPoint> first;  // where each agent was first seen
    std::map<AgentId, bool>      walked;
    std::map<AgentId, Track>     tracks;
    uint32_t                     target = 0;  // the target agent last said
    bool                         cameraSaid = false;
    bool                         buttonTurn = false;  // the camera turning with a held button, last said
    float                        yaw = 0, distance = 0;  // the game camera last said (degrees, units)
};
Watch* s_watch = nullptr;

void Step(Watch& w, float seconds) {
    if (!AvGetManager()->partition) return;  // no map loaded
    uint32_t count = 0;
    for (AgentId id = 1; id < kScanIds; ++id) {
        if (!AgIsAgentValid(id)) continue;
        ++count;
        const PathPoint p = AgGetAgentPosition(id);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // not placed yet
        const auto [at, fresh] = w.first.try_emplace(id, p);
        Track& t = w.tracks[id];
        if (fresh) t.last = p;
        const float step = std::hypot(p.x - t.last.x, p.y - t.last.y);
        t.last = p;
        if (step > 0.5f) {
            t.distance += step;
            t.still = 0;
            t.stopped = false;
        } else if (!t.stopped && (t.still += seconds) >= 1.0f) {
            t.stopped = true;
            UiSay("the game view sees agent %u come to a stop at (%.0f, %.0f) after %.0f units", id, double(p.x),
                  double(p.y), double(t.distance));
            t.distance = 0;
        }
        if (fresh || w.walked[id]) continue;
        const float dx = p.x - at->second.x, dy = p.y - at->second.y;
        if (dx * dx + dy * dy < 50.0f * 50.0f) continue;
        w.walked[id] = true;
        UiSay("the game view sees agent %u walk from (%.0f, %.0f) to (%.0f, %.0f)", id, double(at->second.x),
              double(at->second.y), double(p.x), double(p.y));
    }
    if (count != w.seen) {
        w.seen = count;
        UiSay("the game view sees %u agents", count);
    }
    if (const uint32_t target = AvGetTargetAgent(); target != w.target) {
        w.target = target;
        UiSay("the game view sees agent %u as the target", target);
    }
    // A held button that turns the camera, when it takes the pointer and
    // lets it go.
    if (const bool turning = GmCamGetRequest(GM_CAM_REQUEST_MOUSE_TURN) != 0; turning != w.buttonTurn) {
        w.buttonTurn = turning;
        UiSay(turning ? "the game camera turns with the held button" : "the game camera no longer turns with a button");
    }
    // The game camera each time it has turned by 15 degrees or moved 50
    // units nearer or farther since it was last said: the way it looks
    // (degrees from +x, counterclockwise) and its distance from its target.
    Vec3 eye{}, aim{};
    float fov = 0;
    GmCamGetView(&eye, &aim, &fov);
    const float dx = aim.x - eye.x, dy = aim.y - eye.y, dz = aim.z - eye.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= 0 || !std::isfinite(distance)) return;
    const float yaw = std::atan2(dy, dx) * 57.29578f;
    float turned = std::fabs(yaw - w.yaw);
    turned = std::min(turned, 360.0f - turned);
    if (!w.cameraSaid || turned >= 15.0f || std::fabs(distance - w.distance) >= 50.0f) {
        w.cameraSaid = true;
        w.yaw = yaw;
        w.distance = distance;
        UiSay("the game camera looks along %.0f degrees from %.0f units", double(yaw), double(distance));
    }
}

uint32_t WatchProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_DESTROY) {
        delete s_watch;
        s_watch = nullptr;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (rec->msg != FRAME_MSG_TIME_ADVANCED || !wparam) return FrameCallNext(rec, wparam, lparam);
    // The view steps the agent world first.
    const uint32_t result = FrameCallNext(rec, wparam, lparam);
    if (s_watch) Step(*s_watch, reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
    return result;
}
}  // namespace

void UiGameWatchView(FrameId view) {
    delete s_watch;
    s_watch = new Watch;
    FrameAddHandler(view, WatchProc, 0);
}
