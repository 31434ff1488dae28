// The device command protocol between the graphics engine and its back ends.
//
// The engine writes command records into the command buffers of a device and
// hands a buffer at a time to the single entry of the device's back end
// (DdiExecute); the back end asks the engine for data through the callback
// table passed with the create-device command. Records carry ids of graphics
// id objects, never pointers to engine objects.
//
// Record layout: little-endian 32-bit words, {size of the whole record in
// bytes, opcode, payload}; records lie back to back, the next one `size`
// bytes on. A draw batch (21) is followed by its nested records (22 to 25),
// counted in the batch's length word.
//
// Address words. The record sizes are those of a 32-bit process, where an
// address field (an output location, a buffer, a callback, the callback
// table) is one word. Here such a field carries a DdiAddr: 0 for none, else
// 1 + the index of the pointer in the address table of the buffer the record
// lies in. The engine enters the pointer when it writes the record
// (DdiAddrPut into that buffer's table) and makes the table current while the
// buffer executes; the back end resolves the word with DdiAddrGet. A table is
// emptied with its buffer. Records written for a direct call use a table of
// their own the same way. Sizes therefore stay as the protocol gives them
// (every record type below is checked by a static_assert).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

// The engine's 3x4 matrix (12 floats and a kind word); back ends receive
// palettes of them and hand them back unread.
struct GrTransMatrix;

// One texture-stage record of a pass, as the back ends read it. A pass is a
// run of records closed by a terminator (alpha op 24).
struct GrStageRecord {
    int32_t argBits;      // argument sources (2147483647 in terminators built at creation)
    int32_t colorOp;      // 0..23; in a terminator the pass's frame-buffer blend op
    int32_t alphaOp;      // 16 keeps the alpha below; 24 marks the terminator
    int32_t stageFlags;
    int32_t texture;      // index into the material's texture set, or -1
    int32_t texCoord;     // set index, -1/-2/-3 generated, 2147483647 none
    int32_t transform;    // texture transform index, or -1
    int32_t pixelProgram;   // terminators of shader programs: pixel program id, else -1
    int32_t vertexProgram;  // terminators of shader programs: vertex program id or -1
};
static_assert(sizeof(GrStageRecord) == 36, "nine words");

enum DdiOpcode : uint32_t {
    DDI_CLEAR             = 0,
    DDI_CLIP_PLANES       = 1,
    DDI_DESTROY_WINDOW    = 2,
    DDI_COPY_TO_TEXTURE   = 3,
    DDI_CURSOR            = 4,
    DDI_DESTROY_DEVICE    = 5,
    DDI_DISABLE_CAPS      = 6,
    DDI_DRIVER_INFO       = 7,
    DDI_GET_WINDOW        = 8,
    DDI_FOG               = 9,
    DDI_HAZE              = 10,
    DDI_IME               = 11,
    DDI_CREATE_DEVICE     = 12,
    DDI_RESET             = 13,
    DDI_PERF_HUD          = 14,
    DDI_END_FRAME         = 15,
    DDI_READ_BACK         = 16,
    DDI_APPLY_PROPS       = 17,
    DDI_RENDER_TARGET     = 18,
    DDI_UNASSIGNED_19     = 19,
    DDI_VIEWPORT          = 20,
    DDI_DRAW_BATCH        = 21,
    DDI_DRAW_TEXTURES     = 22,
    DDI_DRAW_DYNAMIC      = 23,
    DDI_DRAW_GEOSET       = 24,
    DDI_DRAW_PROGRAM      = 25,
    DDI_ADAPTER_INFO      = 26,
    DDI_ADAPTER_MODE      = 27,
    DDI_RELEASE_ID        = 28,
    DDI_LIGHT             = 29,
    DDI_PERF_GRAPH        = 30,
    DDI_UNASSIGNED_31     = 31,
    DDI_PREPARE_PROGRAM   = 32,
    DDI_TEXTURE_REQUESTS  = 33,
    DDI_TEXTURE_RECT      = 34,
    DDI_OPCODE_COUNT      = 35,
};

enum DdiResult : uint32_t {
    DDI_OK                 = 0,  // done
    DDI_PROPS_FAILED       = 1,  // applying the device properties failed (17)
    DDI_LOST               = 2,  // device lost: not carried out, not an error
    DDI_NEEDS_RESET        = 3,  // driver failure inside the command
    DDI_NO_DEVICE          = 4,  // no Direct3D device yet for this engine device
    DDI_NO_RUNTIME         = 5,  // the runtime or its creation function is missing
    DDI_NO_MODE            = 6,  // no such display mode (27)
    DDI_NOT_AVAILABLE      = 7,  // not available on this device or back end
    DDI_OUT_OF_VIDEO_MEMORY = 8,
    DDI_REFUSED            = 9,  // a failed copy; an unassigned opcode (Direct3D 9)
};

// Back-end kinds of a device.
enum : int32_t { DDI_BACKEND_DX8 = 2, DDI_BACKEND_DX9 = 3, DDI_BACKEND_STUB = 4 };

using DdiAddr = uint32_t;

// ------------------------------------------------------------------ records

struct DdiCommand {
    uint32_t size;
    uint32_t opcode;
};

struct DdiCmdClear {
    DdiCommand hdr;
    uint32_t   flags;  // 1 colour, 2 depth, 4 stencil
    uint32_t   color;  // ARGB
};
struct DdiPlane {
    float a, b, c, d;
};
struct DdiCmdClipPlanes {  // followed by `count` planes
    DdiCommand hdr;
    uint32_t   applyNow;
    uint32_t   count;
};
struct DdiCmdTexture {  // 3 copy to texture
    DdiCommand hdr;
    uint32_t   textureId;
};
struct DdiCmdCursor {
    DdiCommand hdr;
    uint32_t   textureId;  // 0xFFFFFFFF for none
    uint32_t   hotX;
    uint32_t   hotY;
};
struct DdiCmdWord {  // 6 disable caps, 14 performance display, 15 end frame, 17 apply properties
    DdiCommand hdr;
    uint32_t   value;
};
struct DdiCmdDriverInfo {
    DdiCommand hdr;
    DdiAddr    outCurrent;  // uint32_t*
    uint32_t   chars;
    DdiAddr    buffer;      // char16_t*
};
struct DdiCmdGetWindow {
    DdiCommand hdr;
    DdiAddr    outWindow;  // void**
};
struct DdiCmdFog {
    DdiCommand hdr;
    uint32_t   color;
    float      start;
    float      end;
    uint32_t   applyNow;
};
struct DdiCmdHaze {
    DdiCommand hdr;
    float      start;
    float      end;
    uint32_t   applyNow;
};
struct DdiCmdIme {
    DdiCommand hdr;
    uint32_t   request;  // 0..6
    uint32_t   arg1;
    uint32_t   arg2;
};
struct DdiCmdCreateDevice {
    DdiCommand hdr;
    uint32_t   adapter;
    DdiAddr    callbacks;  // const DdiCallbackTable*
};
struct DdiCmdReadBack {
    DdiCommand hdr;
    DdiAddr    callback;  // DdiReadBackFn
    uint32_t   format;
    uint32_t   width;
    uint32_t   height;
    DdiAddr    pixels;    // void*
};
struct DdiCmdRenderTarget {
    DdiCommand hdr;
    uint32_t   textureId;  // 0xFFFFFFFF for the back buffer
    uint32_t   depth;
};
struct DdiCmdViewport {
    DdiCommand hdr;
    float      x0, y0, x1, y1;
    uint32_t   applyNow;
};
struct DdiCmdDrawBatch {
    DdiCommand hdr;
    uint32_t   ambient;  // ARGB
    uint32_t   length;   // the whole batch, this record and all nested ones
};
struct DdiCmdDrawTextures {  // 22
    DdiCommand hdr;
    uint32_t   textureSetId;
    float      priority;
};
struct DdiCmdDraw {  // 23 dynamic geometry, 24 geoset
    DdiCommand hdr;
    uint32_t   modelId;
    uint32_t   part;
    uint32_t   geometryId;    // geoset (24) or dynamic geometry (23)
    uint32_t   vertexDataId;  // 0xFFFFFFFF for 23
    uint32_t   viewId;
    uint32_t   materialFlags;
    uint32_t   color;
    uint32_t   groupKey;
    uint32_t   lightMask;
    DdiAddr    constants;     // records of a key word and four floats
    uint32_t   constantCount;
};
struct DdiCmdDrawProgram {  // 25
    DdiCommand hdr;
    uint32_t   programId;
    uint32_t   programFlags;
};
struct DdiCmdAdapterInfo {
    DdiCommand hdr;
    uint32_t   adapter;
    uint32_t   chars;
    DdiAddr    buffer;        // char16_t*
    DdiAddr    outCaps;       // uint32_t*
    DdiAddr    outVideoMemory;  // uint32_t*
};
struct DdiCmdAdapterMode {
    DdiCommand hdr;
    uint32_t   adapter;
    uint32_t   mode;
    DdiAddr    outWidth, outHeight, outBits, outRefresh;  // uint32_t*
};
struct DdiCmdReleaseId {
    DdiCommand hdr;
    uint32_t   kind;
    uint32_t   id;
};
struct DdiCmdLight {
    DdiCommand hdr;
    uint32_t   slot;
    uint32_t   kind;  // 0 directional, 1 point
    float      diffuse[3];  // blue, green, red
    float      ambient[3];  // blue, green, red
    float      position[3];
    float      falloffStart;
    float      range;
};
struct DdiCmdPerfGraph {
    DdiCommand hdr;
    uint32_t   graphId;
    DdiAddr    samples;  // const float*, one per series
};
struct DdiCmdPrepareProgram {
    DdiCommand hdr;
    uint32_t   programId;
};
struct DdiCmdTextureRequests {  // followed by `count` bitset words
    DdiCommand hdr;
    uint32_t   count;
};
struct DdiCmdTextureRect {
    DdiCommand hdr;
    uint32_t   textureId;
    uint32_t   left, top, right, bottom;
};

static_assert(sizeof(DdiCommand) == 8);
static_assert(sizeof(DdiCmdClear) == 16);
static_assert(sizeof(DdiPlane) == 16);
static_assert(sizeof(DdiCmdClipPlanes) == 16);
static_assert(sizeof(DdiCmdTexture) == 12);
static_assert(sizeof(DdiCmdCursor) == 20);
static_assert(sizeof(DdiCmdWord) == 12);
static_assert(sizeof(DdiCmdDriverInfo) == 20);
static_assert(sizeof(DdiCmdGetWindow) == 12);
static_assert(sizeof(DdiCmdFog) == 24);
static_assert(sizeof(DdiCmdHaze) == 20);
static_assert(sizeof(DdiCmdIme) == 20);
static_assert(sizeof(DdiCmdCreateDevice) == 16);
static_assert(sizeof(DdiCmdReadBack) == 28);
static_assert(sizeof(DdiCmdRenderTarget) == 16);
static_assert(sizeof(DdiCmdViewport) == 28);
static_assert(sizeof(DdiCmdDrawBatch) == 16);
static_assert(sizeof(DdiCmdDrawTextures) == 16);
static_assert(sizeof(DdiCmdDraw) == 52);
static_assert(sizeof(DdiCmdDrawProgram) == 16);
static_assert(sizeof(DdiCmdAdapterInfo) == 28);
static_assert(sizeof(DdiCmdAdapterMode) == 32);
static_assert(sizeof(DdiCmdReleaseId) == 16);
static_assert(sizeof(DdiCmdLight) == 60);
static_assert(sizeof(DdiCmdPerfGraph) == 16);
static_assert(sizeof(DdiCmdPrepareProgram) == 12);
static_assert(sizeof(DdiCmdTextureRequests) == 12);
static_assert(sizeof(DdiCmdTextureRect) == 28);
// A batch of three draws, one texture record and one program record.
static_assert(sizeof(DdiCmdDrawBatch) + sizeof(DdiCmdDrawTextures) + sizeof(DdiCmdDrawProgram) +
                  3 * sizeof(DdiCmdDraw) == 204);

// ------------------------------------------------------------ address table

struct DdiAddrTable {
    Array<void*> slots{16};
};
// Enters a pointer and answers its address word (0 for null).
DdiAddr DdiAddrPut(DdiAddrTable* table, void* pointer);
void    DdiAddrClear(DdiAddrTable* table);
// Makes a table current for the back end's resolution; returns the previous.
const DdiAddrTable* DdiAddrSetCurrent(const DdiAddrTable* table);
// The pointer behind an address word of the executing buffer (null for 0).
void*   DdiAddrGet(DdiAddr addr);
// Whether an address word names a pointer of the executing buffer's table
// (false for 0 and for words beyond the table).
bool    DdiAddrKnown(DdiAddr addr);
template <class T>
T* DdiAddrAs(DdiAddr addr) {
    return static_cast<T*>(DdiAddrGet(addr));
}

// ----------------------------------------------------------- callback table

// Read-back callback: destination pixels, destination format, destination
// {width, height}, source pixels (null when nothing could be read), source
// format, source {width, height}, source row pitch in bytes.
using DdiReadBackFn = void (*)(void* dst, uint32_t dstFormat, const uint32_t* dstSize, const void* src,
                               uint32_t srcFormat, const uint32_t* srcSize, uint32_t srcPitch);

// A slot whose answering module is not built yet; that module gives it its
// type when it lands.
using DdiUntypedFn = void (*)();

// One level a back end asks a texture for: its format, row pitch in bytes and
// level index (the pixels are passed beside it).
struct DdiTextureLevel {
    uint32_t format;
    uint32_t pitch;
    uint32_t level;
};
// One level of one cube face: the target pixels, format, pitch and level.
struct DdiTextureCubeLevel {
    void*    pixels;
    uint32_t format;
    uint32_t pitch;
    uint32_t level;
};

// The 44 callbacks, in slot order. The table is the same for every device
// and back end; the back end copies it at the create-device command.
struct DdiCallbackTable {
    // The texture ids of a texture set, and their count.
    const uint32_t* (*MaterialGetTextures)(uint32_t textureSet, uint32_t* count);      // 0
    void (*Empty)();                                                                   // 1
    const float* (*DeviceGetShaderConstants)(uint32_t device, uint32_t* count);        // 2
    uint32_t (*DeviceGetProp)(uint32_t device, uint32_t prop, uint32_t* value);        // 3
    uint32_t (*DeviceGetActivePropSet)(uint32_t device, uint32_t* set);                // 4
    uintptr_t (*DeviceGetParam)(uint32_t device);                                      // 5
    const char* (*DeviceGetTitle)(uint32_t device);                                    // 6
    void (*DeviceSetProp)(uint32_t device, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark);  // 7
    void (*DeviceSelectPropSet)(uint32_t device, uint32_t set, uint32_t mark);         // 8
    void (*DeviceNotifyReset)(uint32_t device);                                        // 9
    uint32_t (*DynasetGetFormat)(uint32_t geometry);                                   // 10
    uint32_t (*DynasetGetIndexCount)(uint32_t geometry);                               // 11
    uint32_t (*DynasetGetVertexCount)(uint32_t geometry);                              // 12
    // Writes one draw's vertices and indices; *outWorld = 1 when the
    // vertices were taken through the transforms already.
    void (*DynasetOutputVertices)(uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount,
                                  uint16_t* indices, uint32_t geometry, uint32_t view,
                                  const GrTransMatrix* transforms, uint32_t* outWorld,
                                  uint32_t materialFlags);                             // 13
    // One float per vertex: its position against a plane (planes[0], or the
    // plane its matrix index picks when the format has one).
    void (*FvfProjectPositions)(float* out, const void* vertices, uint32_t fvf, uint32_t count,
                                const Plane* planes);                                  // 14
    // Vertices from one format to another; `palette` (skinning matrices, the
    // engine's 3x4 form) may be null for formats without matrix indices.
    void (*ConvertFvf)(void* dst, uint32_t dstFvf, const void* src, uint32_t srcFvf, uint32_t count,
                       const GrTransMatrix* palette);                                  // 15
    void (*GeosetGetIndices)(uint32_t geoset, uint32_t* indexCount, const uint16_t** indices,
                             uint32_t* vertexCount);                                   // 16
    void (*GeosetGetVertices)(uint32_t vertexData, uint32_t* vertexCount, const uint8_t** vertices,
                              uint32_t* fvf);                                          // 17
    void (*IdSetLoaded)(uint32_t device, uint32_t kind, uint32_t id);                  // 18
    uint32_t (*ModelGetTag)(uint32_t model);                                           // 19
    uint32_t (*PerfAddCounter)(uint32_t index, uint32_t value);                        // 20
    void (*PerfGraphGetData)(uint32_t graph, const char16_t** name, uint32_t* seriesCount,
                             const char16_t* const** seriesLabels, const uint32_t** seriesColors,
                             float* range, uint32_t* valueLabelCount, const char16_t* const** valueLabels,
                             int32_t* selected);                                       // 21
    void (*PerfGraphSetValue)(uint32_t graph, int32_t value);                          // 22
    // The records of pass `pass` (capacities[pass] = room; set to the count
    // written), the program flags and whether it is the last pass.
    uint32_t (*StageProgramGetPass)(uint32_t program, uint32_t pass, uint32_t* capacities, GrStageRecord* out,
                                    uint32_t* programFlags, uint32_t* isLast);         // 23
    uint32_t (*MatConstRegister)(const char* name, uint32_t registers);                // 24
    const char* (*MatConstGetName)(uint32_t index);                                    // 25
    // A chunk (from its tag word on) of a file-based program's material file.
    const void* (*StageProgramGetFileChunk)(uint32_t program, uint32_t tag, uint32_t* programFlags,
                                            uint32_t* transformCount,
                                            const int32_t** transforms);               // 26
    void (*PixelProgramGetData)(uint32_t program, uint32_t* byteCount, const void** bytes,
                                uint32_t* constantCount, const char* const** names);   // 27
    void (*VertexProgramGetData)(uint32_t program, uint32_t* byteCount, const void** bytes,
                                 uint32_t* constantCount, const char* const** names);  // 28
    uint32_t (*StageProgramIsFileBased)(uint32_t program);                             // 29
    void (*TextureDiscardPixels)(uint32_t texture);                                    // 30
    void (*TextureBlt)(uint32_t texture, void* pixels, const DdiTextureLevel* target); // 31
    // Target level pointers, format, point {x, y}, size {w, h}, one pitch per
    // level, source rectangle {x0, y0, x1, y1}, level count.
    void (*TextureBltRect)(uint32_t texture, uint8_t* const* levels, uint32_t format, const uint32_t point[2],
                           const uint32_t size[2], const uint32_t* pitches, const uint32_t rect[4],
                           uint32_t levelCount);                                       // 32
    void (*TextureCubeBlt)(uint32_t texture, uint32_t face, const DdiTextureCubeLevel* target);  // 33
    void (*TextureGetLevelInfo)(uint32_t texture, uint32_t size[2], uint32_t* levelCount,
                                uint32_t* flags);                                      // 34
    uint32_t (*TextureGetFormat)(uint32_t texture, uint32_t alternative, uint32_t* format,
                                 uint32_t* bitsPerPixel);                              // 35
    uint32_t (*TextureGetKind)(uint32_t texture);                                      // 36
    uint32_t (*TextureIsValid)(uint32_t texture);                                      // 37
    // A view snapshot's view and projection matrices (device form, 4x4) and
    // its eye point in world space.
    void (*TransGetView)(uint32_t view, float viewOut[16], float projOut[16], Vec3* eye);  // 38
    // Per transform matrix j of a model's part, four floats: the third row of
    // projection x view x matrix j (its dot product with (x, y, z, 1) is the
    // depth of a model-space point).
    const float* (*TransGetDepthRows)(uint32_t view, uint32_t model, uint32_t part);  // 39
    // A model part's transform matrices (the engine's 3x4 form); the count is
    // the number of matrix indices its geometry uses.
    const GrTransMatrix* (*TransGetPartMatrices)(uint32_t model, uint32_t part);      // 40
    DdiUntypedFn TransGetPartMatrices44;                                               // 41
    DdiUntypedFn TransGetBumpMatrices;                                                 // 42
    DdiUntypedFn TransGetStageMatrices;                                                // 43
};
static_assert(sizeof(DdiCallbackTable) == 44 * sizeof(void*), "44 slots, no padding");

// The entry of a back end: (device id, byte count, first record) -> result.
using DdiExecuteFn = uint32_t (*)(uint32_t device, uint32_t bytes, const void* first);

// The stub back end (kind 4): answers 7 to everything.
uint32_t DdiStubExecute(uint32_t device, uint32_t bytes, const void* first);

// The entries run every batch with the x87 unit in single precision. On
// x86-64 the engine's floats are SSE single precision and the build uses
// neither fast-math nor contraction, so there is nothing to switch: these
// keep the entries' shape and do nothing.
inline uint32_t DdiFpuEnterSingle() { return 0; }
inline void     DdiFpuRestore(uint32_t) {}

// Folds a handler's result into the running result of a run: lost (2) and
// needs-reset (3) count as done.
inline uint32_t DdiFoldResult(uint32_t r) { return (r == DDI_LOST || r == DDI_NEEDS_RESET) ? DDI_OK : r; }
