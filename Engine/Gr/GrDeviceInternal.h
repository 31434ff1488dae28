// The device object, for the engine's own modules.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrDevice.h"

class GrPerfGraph;

enum : uint32_t {
    GR_PROP_COUNT = 26,
    GR_PROP_SETS = 3,
    GR_PROP_NO_SET = 3,
    GR_PENDING_ALL = 0xFFF7FFFFu,
    GR_BUFFER_NONE = 3,
};

struct GrPropSet {
    uint32_t values[GR_PROP_COUNT];
    uint32_t setMask;
};

struct GrDeviceConstant {
    float v[4];
};

// Bytes that records of a buffer point at (copies the engine makes so that
// what a record carries stays as it was when written): blocks kept from
// frame to frame, handed out again once the buffer has executed.
struct GrCmdData {
    Array<uint8_t*>  blocks{8};
    Array<uint32_t>  sizes{8};
    uint32_t         block = 0;
    uint32_t         used = 0;
};

struct GrCmdBuffer {
    Array<uint8_t> bytes{65536};
    DdiAddrTable   addrs;
    GrCmdData      data;
};

class GrDevice : public GrIdObject {
public:
    GrDevice();
    ~GrDevice() override;

    void*    debugView = nullptr;
    int32_t  debugMode = 0;
    uint32_t resetInFrame = 0;
    Array<GrFogState> fog{12};
    uint32_t frameOpen = 0;
    uint32_t inScene = 0;
    int32_t  backend = -1;
    Array<GrDeviceConstant> constants{16};
    GrPropSet props[GR_PROP_SETS];
    uint32_t activeSet = GR_PROP_NO_SET;
    uint32_t pending = GR_PENDING_ALL;
    uint32_t parentWindow = 0;
    GrCmdBuffer buffers[3];
    int32_t  inFlight = GR_BUFFER_NONE;
    GrIdObject* cursor = nullptr;
    GrIdObject* renderTarget = nullptr;
    uint32_t resetCount = 0;
    char*    title = nullptr;
    uint64_t lastFrameEnd = 0;
    GrPerfGraph* frameGraph = nullptr;
    float    layerTriangles[9] = {};
};

// The device of a handle, the default device for null (fatal without one).
GrDevice* GrDeviceGet(HGrDevice handle);
GrDevice* GrDeviceById(uint32_t id);
GrDevice* GrDeviceDefault();
// Flushes the three buffers; 1 when the last non-empty one executed with 0.
uint32_t  GrDeviceFlushCommands(GrDevice* device);
void      GrDeviceBeginScene(GrDevice* device);
uint32_t  GrDeviceEndSceneInternal(GrDevice* device);
// Sends the pending property changes (opcode 17) and flushes.
uint32_t  GrDeviceApplyChanges(GrDevice* device);
void      GrDevicePropsInit(GrDevice* device);
void      GrDevicePropsCopy(GrDevice* device, const GrDevice* parent);
