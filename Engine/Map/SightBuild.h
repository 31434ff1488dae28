// The sight layer's build: the distributed map's "Sight" chunk holds only a
// header and an end mark, and the expansion computes its tree, blocker and
// shape sub-chunks from the map's props and zone models. Every prop and zone
// model whose model file defines sight volumes becomes a blocker with a
// world-to-model transform, its volumes become convex parts, and the
// blockers are filed into a 2-D kd tree over the map rectangle (the layout
// Engine/Props/Sight.h reads).
//
// Model files are outside data: one whose sight volumes are malformed, or
// whose volumes give a blocker no usable bounds, contributes no blockers and
// is logged; the build goes on with the others.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct MapBloatContext;
struct PropSightInput;
struct ZnCollectRecord;

// Trees stop growing at this depth (a node there lists what reaches it) and
// at this many nodes, so that blockers without area, which always fit a
// quarter of any node, cannot split nodes without end.
constexpr uint32_t kSightBuildMaxDepth = 32;
constexpr uint32_t kSightBuildMaxNodes = 65536;
// A sight volume is a small convex solid; finding its corners takes time
// growing with the fourth power of its plane count, so a model file with a
// volume of more planes than this is refused (logged) like a malformed one.
constexpr uint32_t kSightBuildMaxPlanes = 64;

// Appends the bloated payload built from the stripped one and the context's
// props and zones layers; false when the stripped payload's header or end is
// wrong, the context has no props layer or the map rectangle is unusable
// (logged).
bool StBloat(uint32_t size, const void* payload, const MapBloatContext* context, Array<uint8_t>* out);

// The same over input records already gathered (either may be null): the
// stripped header, the three sub-chunks, the end.
bool StBloatPayload(uint32_t size, const void* payload, const float rect[4], const Array<PropSightInput>* props,
                    const Array<ZnCollectRecord>* zones, Array<uint8_t>* out);

// The three sub-chunks' bytes: the tree, the 56-byte blockers, the shapes.
void StBuildData(const float rect[4], const Array<PropSightInput>* props, const Array<ZnCollectRecord>* zones,
                 Array<uint8_t>* tree, Array<uint8_t>* blockers, Array<uint8_t>* shapes);

// The corner points of the convex part bounded by `count` planes {nx, ny,
// nz, d}: the meeting points of every three planes that lie inside the
// others (within 0.01). A point met by several triples is listed each time.
void StBuildCorners(const float* planes, uint32_t count, Array<Vec3>* out);
