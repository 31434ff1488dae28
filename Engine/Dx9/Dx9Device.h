// The Direct3D 9 back end's record of one engine device: the fields its
// entry reads. The entry creates it zero-filled at the create-device command
// and frees it after the destroy-device command.
#pragma once
#include <cstdint>

struct Dx9Device {
    uint32_t deviceId;
    void*    d3dDevice;   // none until created
    uint32_t lost;
    uint32_t needsReset;
    uint32_t inScene;
    struct Dx9ShaderState* shader;   // state manager, programs and shader cache
};

void Dx9DeviceRecordDestroy(Dx9Device* device);
