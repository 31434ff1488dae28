// The interface an outside pathfinding library offers the binding: plain C
// tables of functions, one per kind of object, in the order the binding uses
// them. A library exports kPeLibEntryName; the binding passes it the table
// version it speaks and its error handler and gets the root object back (or
// none when the library speaks another version).
//
// Every object of the library begins with a pointer to its table. Positions
// on the library's mesh are whole units; cell -1 means "not on the mesh".
#pragma once
#include <cstdint>

extern "C" {

constexpr uint32_t kPeLibVersion = 1;
#define PE_LIB_ENTRY_NAME "VyPathLibraryEntry"

struct PeLibPosition {
    int32_t x, y, cell;
};
// A point the binding asks the position of: x, y and a third value the
// binding always sets to 50000.
struct PeLibPoint {
    int32_t x, y, z;
};

struct PeLibRoot;
struct PeLibShape;
struct PeLibMesh;
struct PeLibCollision;
struct PeLibPath;
struct PeLibErrorHandler;

// The binding's error handler, called by the library.
struct PeLibErrorHandlerOps {
    // Bit 0 of flags frees the object.
    void (*destroy)(PeLibErrorHandler* self, uint32_t flags);
    // Narrow texts; returns 0.
    int32_t (*handleError)(PeLibErrorHandler* self, const char* type, const char* description, const void* unused);
};
struct PeLibErrorHandler {
    const PeLibErrorHandlerOps* ops;
};

struct PeLibRootOps {
    PeLibShape* (*createShape)(PeLibRoot* self, int32_t vertexCount, const int32_t* coordinates);
    PeLibMesh* (*loadMesh)(PeLibRoot* self, const char* format, const char* data, uint32_t size, const void* options);
    // Releases what the root made for the meshes; called when the binding
    // is destroyed and before a new mesh replaces one.
    void (*release)(PeLibRoot* self);
};
struct PeLibRoot {
    const PeLibRootOps* ops;
};

struct PeLibMeshOps {
    void (*positionFor)(PeLibMesh* self, PeLibPosition* out, const PeLibPoint* point);
    float (*heightAt)(PeLibMesh* self, const PeLibPosition* position);
    void (*prepareCollision)(PeLibMesh* self, PeLibShape* shape, const void* options);
    void (*preparePathfinding)(PeLibMesh* self, PeLibShape* shape, const void* options);
    // cell: in/out, -1 on the way in.
    PeLibCollision* (*firstCollision)(PeLibMesh* self, PeLibShape* shape, const void* context,
                                      const PeLibPosition* from, int32_t targetX, int32_t targetY, int32_t* cell);
    PeLibPath* (*shortestPath)(PeLibMesh* self, PeLibShape* shape, const void* context, const PeLibPosition* from,
                               const PeLibPosition* to);
    // The binding passes 0, 0, 20, 0.3 and 0.4 as the five smoothing values.
    PeLibPath* (*smoothedPath)(PeLibMesh* self, PeLibShape* shape, PeLibPath* path, const void* context,
                               int32_t value0, int32_t value1, int32_t value2, float value3, float value4);
};
struct PeLibMesh {
    const PeLibMeshOps* ops;
};

struct PeLibCollisionOps {
    void (*destroy)(PeLibCollision* self, uint32_t flags);
    void (*wallLine)(PeLibCollision* self, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
};
struct PeLibCollision {
    const PeLibCollisionOps* ops;
};

struct PeLibPathOps {
    void (*destroy)(PeLibPath* self, uint32_t flags);
    uint32_t (*size)(PeLibPath* self);
    const PeLibPosition* (*points)(PeLibPath* self);
};
struct PeLibPath {
    const PeLibPathOps* ops;
};

typedef PeLibRoot* (*PeLibEntryFn)(uint32_t version, PeLibErrorHandler* handler);

}  // extern "C"
