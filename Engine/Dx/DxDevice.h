// The Direct3D 8 back end's record of one engine device. The entry creates
// it zero-filled at the create-device command and frees it after the
// destroy-device command; the back end's device module owns the rest of it.
#pragma once
#include <cstdint>

struct DxDevice {
    uint32_t deviceId;
    uint32_t lost;        // the Direct3D device is lost
    uint32_t needsReset;  // a driver failure asks for a reset
    uint32_t inScene;
    struct DxShadDevice* shad;  // shaders, stage programs and lights (DxShadDevice.h)
};

// Destroys the record's containers (not the record itself).
void DxDeviceRecordDestroy(DxDevice* device);
