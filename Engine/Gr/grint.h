// The graphics engine's chief internal header: id objects, their kinds and
// tables, the handle checks shared by every graphics handle type, and the
// per-device records of the ids each back end holds.
//
// Every graphics object a back end must know about is a GrIdObject: a
// reference-counted object reached by callers through a typed handle and by
// the back ends through a small integer id (0 means none). Commands carry
// ids, never pointers to engine objects; a back end asks for data through
// the callback table, which looks ids up in the per-kind tables here.
//
// Address words in command records: see Engine/Dx/Ddi.h. The record sizes
// are those of a 32-bit process; a field that holds an address there holds
// here a 32-bit word naming a pointer in the side table of the command
// buffer the record is written to (1 + index, 0 for none). The device enters
// the pointer with GrDeviceAddr when it writes the record, makes the
// buffer's table current while the back end executes the buffer, and empties
// the table with the buffer. Direct commands carry a table of their own.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Dx/Ddi.h"

enum GrIdKind : uint32_t {
    GR_ID_TEXTURE_SET    = 0,
    GR_ID_DEVICE         = 1,
    GR_ID_DYNAMIC        = 2,
    GR_ID_VIEW           = 3,
    GR_ID_GEOSET         = 4,
    GR_ID_GEOSET_DATA    = 5,
    GR_ID_MODEL          = 6,
    GR_ID_PERF_GRAPH     = 7,
    GR_ID_STAGE_PROGRAM  = 8,
    GR_ID_PIXEL_PROGRAM  = 9,
    GR_ID_VERTEX_PROGRAM = 10,
    GR_ID_TEXTURE        = 11,
    GrIdKindUnregistered = 12,
    GR_ID_KIND_COUNT     = 12,
};

constexpr uint32_t GR_ID_INVALID = 0xFFFFFFFFu;

// Access keys of the graphics handle types.
constexpr uint32_t GR_KEY_DEVICE = HandleKey("grdv");
constexpr uint32_t GR_KEY_MODEL = HandleKey("grmd");
constexpr uint32_t GR_KEY_GEOMETRY = HandleKey("grgm");
constexpr uint32_t GR_KEY_MATERIAL = HandleKey("grmt");
constexpr uint32_t GR_KEY_MATERIAL_PROGRAM = HandleKey("grmp");
constexpr uint32_t GR_KEY_TEXTURE = HandleKey("grtx");
constexpr uint32_t GR_KEY_TEXTURE_SHEET = HandleKey("grts");
constexpr uint32_t GR_KEY_LIGHT = HandleKey("grlt");
constexpr uint32_t GR_KEY_LIGHT_ZONE = HandleKey("grlz");
constexpr uint32_t GR_KEY_FONT = HandleKey("grfo");
constexpr uint32_t GR_KEY_PERF_GRAPH = HandleKey("grpg");

// The key an object of a kind is fetched with from a handle (0: the kind has
// no handle of its own, or its module fetches with its own key).
extern const uint32_t GrIdTagTable[GR_ID_KIND_COUNT];

using HGrDevice = Handle;
using HGrPerfGraph = Handle;
using HGrTexture = Handle;
using HGrMaterial = Handle;

class GrIdObject : public HandleObject {
public:
    // Unregistered (kind 12, id -1) until GrIdRegister.
    GrIdObject();
    // Registered at once under `kind` (GrIdObjectInit).
    explicit GrIdObject(uint32_t kind);
    // Releases the id (GrIdUnregister) when the object holds one.
    ~GrIdObject() override;

    uint32_t id = GR_ID_INVALID;
    uint32_t kind = GrIdKindUnregistered;
};

void GrIdRegister(GrIdObject* object, uint32_t kind);
void GrIdUnregister(GrIdObject* object);

// The object behind a handle for a kind; a null result or another kind is fatal.
GrIdObject* GrIdObjectFromHandle(uint32_t kind, Handle handle);
template <class T>
T* GrIdFromHandle(uint32_t kind, Handle handle) {
    return static_cast<T*>(GrIdObjectFromHandle(kind, handle));
}
// The object with an id (null for id 0); an id beyond the table, an empty
// slot or an object of another kind is fatal.
GrIdObject* GrIdLookup(uint32_t kind, uint32_t id);
template <class T>
T* GrIdGet(uint32_t kind, uint32_t id) {
    return static_cast<T*>(GrIdLookup(kind, id));
}
// The slot's object, null beyond the table or for an empty slot.
GrIdObject* GrIdPeek(uint32_t kind, uint32_t id);
uint32_t    GrIdTableCount(uint32_t kind);

// Per-device loaded ids and texture requests.
void     DdiIdSetLoaded(uint32_t device, uint32_t kind, uint32_t id);
uint32_t GrIdIsLoaded(uint32_t device, uint32_t kind, uint32_t id);
void     GrIdRelease(uint32_t kind, uint32_t id);
void     GrIdRequest(uint32_t device, uint32_t count, const uint32_t* ids, uint32_t mask);
void     GrIdSendRequests(uint32_t device);
void     GrIdClearRequests(uint32_t device);
void     GrIdNotifyTextureRect(uint32_t textureId, const uint32_t rect[4]);
void     GrIdDeviceClosed(uint32_t device);
