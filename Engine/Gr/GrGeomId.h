// The id services that view snapshots and geosets take from the engine's id
// tables: an object base with reference count, id and kind, registration,
// release notices to the devices, lookup by id and the number of graphics
// devices. The engine core installs its own services with GrGeomSetIdHooks;
// until it does, a small local table stands in (enough for the geometry
// objects and their tests).
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

enum : uint32_t {
    GR_GEOM_KIND_VIEW = 3,
    GR_GEOM_KIND_GEOSET = 4,
    GR_GEOM_KIND_GEOSET_VERTICES = 5,
    GR_GEOM_KIND_UNREGISTERED = 12,
    GR_GEOM_NO_ID = 0xFFFFFFFFu,
};

class GrGeomIdObject : public HandleObject {
public:
    uint32_t id = GR_GEOM_NO_ID;
    uint32_t kind = GR_GEOM_KIND_UNREGISTERED;
};

struct GrGeomIdHooks {
    // Gives the object an id of `kind` and stores it in the kind's table.
    void (*registerId)(GrGeomIdObject* object, uint32_t kind);
    // Tells the devices, frees the id; the object ends with id -1, kind 12.
    void (*unregisterId)(GrGeomIdObject* object);
    // Tells every device holding (kind, id) to drop what it built for it.
    void (*releaseId)(uint32_t kind, uint32_t id);
    // The object of (kind, id); a missing one is a caller error.
    GrGeomIdObject* (*lookup)(uint32_t kind, uint32_t id);
    uint32_t (*deviceCount)();
    // Screen width and height of the default device (0 when unknown).
    void (*screenSize)(uint32_t* width, uint32_t* height);
};

void GrGeomSetIdHooks(const GrGeomIdHooks* hooks);  // null restores the local table
const GrGeomIdHooks& GrGeomIds();

// Local table controls (tests, and programs without the engine core).
void     GrGeomLocalSetDevices(uint32_t count, uint32_t width, uint32_t height);
uint32_t GrGeomLocalReleaseCount(uint32_t kind);  // release notices seen for a kind
uint32_t GrGeomLocalLiveCount(uint32_t kind);
