// Placeholder for the models subsystem's model files and instances: the
// least the map layers call of it until that subsystem is built. It is
// replaced, with its callers unchanged, by the models subsystem.
#pragma once
#include <cstdint>

// The models' global material mode (0 or 1), which the map sets from its
// format level.
void     ModelSetPreviewMode(uint32_t mode);
uint32_t ModelGetPreviewMode();

// The camera view the models choose their detail from (the reflection pass
// and the render view set it), and the off-screen nesting counter.
struct Vec3;
void     ModelViewChanged(const Vec3& position, const Vec3& direction);
void     ModelGetView(Vec3* position, Vec3* direction);
void     ModelSetOffscreenMode(int on);  // 1 = +1, 0 = -1
uint32_t ModelGetOffscreenCount();

// Model files: the expanded stream and the summary chunks the map layers
// read without building the model. A malformed chunk is logged and refused.
struct HandleRecord;
template <class T> struct Array;

struct ModelCollElement {  // model chunk 4004, 16 bytes
    uint8_t kind, flags, link, second;
    float   x, y, z;
};
static_assert(sizeof(ModelCollElement) == 16);

struct ModelInfoRecord {  // model chunk 4007, 16 bytes: kind 0 size and radius, kind 1 collision and bounding radius
    uint32_t kind;
    float    a, b, c;
};
static_assert(sizeof(ModelInfoRecord) == 16);

struct ModelSightPlane {
    float nx, ny, nz, d;
};

// The model file open on its expanded stream; none when it is missing. The
// models subsystem expands stored files; until then the stored stream is the
// expanded one.
HandleRecord* ModelOpenBloatedFile(const char16_t* name, void* reserved);
// Chunk 4012 (version 1): its third word into `first`, its second (the flags
// word) into `second`; chunk 4004 (version 2) appended to `elements`, chunk
// 4007 (version 1, a non-zero count) to `records`. Absent chunks add nothing.
bool ModelFileReadInfo(HandleRecord* file, uint32_t* first, uint32_t* second, Array<ModelCollElement>* elements,
                       Array<ModelInfoRecord>* records);
// Chunk 4011 (version 1): per volume one flags word (type 0 0xC, 1 0xD,
// 2 0xE, 3 0x4, 4 0x8), its plane count and its planes.
bool ModelFileReadSight(HandleRecord* file, Array<uint32_t>* flags, Array<uint32_t>* planeCounts,
                        Array<ModelSightPlane>* planes);
