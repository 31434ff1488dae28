// The map's ground visibility for the agent views' draw tests: the game
// view updates the map (and so its visibility) before the views draw; the
// tests do the same from the manager's camera, with a view looking along
// its direction, slightly down.
#pragma once
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapVis.h"

namespace avtest {

inline void SeeFromCamera() {
    if (!MapIsLoaded()) return;
    const Vec3 eye = AvGetCameraPosition();
    const Vec2 d = AvGetCameraDirection2d();
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, eye, {eye.x + 1000 * d.x, eye.y + 1000 * d.y, eye.z + 200}, {0, 0, -1});
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.6f, 20000.0f, 1.33f);
    bool rebuilt = false, water = false;
    MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
}

}  // namespace avtest
