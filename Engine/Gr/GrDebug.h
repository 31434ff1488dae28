// Debug view modes of a device: 0 normal, 1 the back end's performance
// display, 2-5 replacement materials of tiny solid-colour textures (additive
// grey overdraw, a lit two-pass material, and a classification by culling
// mode and translucency) that a part's draw information can be swapped for.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"

class GrMaterial;
class CIGrTextureRef;

struct GrDebugEntry {
    GrMaterial* material = nullptr;
    int32_t textureSetId = -1;
    int32_t stageProgramId = -1;
    uint32_t programFlags = 0;
    uint32_t materialFlags = 0;
};

class GrDebug : public HandleObject {
public:
    ~GrDebug() override;
    virtual void Substitute(uint32_t* stageProgramId, uint32_t* programFlags, uint32_t* textureSetId,
                            uint32_t* materialFlags);

    uint32_t mode = 0;
    uint32_t forceClear = 0;
    std::vector<GrDebugEntry> entries;
};

// Modes 2-5: a new debug object with one reference; else none. Every mode
// sends GrDebugSendMode(mode == 1).
GrDebug* GrDebugCreate(uint32_t mode);
// Appends {12, 14, flag} to the default device: the performance display on or off.
void     GrDebugSendMode(uint32_t flag);
// Modes 2 and 3: clear flags | 1 and colour 0x00000080. Whether it changed them.
bool     GrDebugAdjustClear(GrDebug* debug, uint32_t* flags, uint32_t* color);
void     GrDebugSubstitute(GrDebug* debug, uint32_t* stageProgramId, uint32_t* programFlags, uint32_t* textureSetId,
                           uint32_t* materialFlags);
// A 4 x 4 "DXT1" texture of the colour, one level, with one reference.
CIGrTextureRef* GrDebugMakeTexture(uint32_t argb);

// The device's hooks.
void* GrDebugViewCreate(uint32_t mode);
void  GrDebugViewRelease(void* view);
void  GrDebugViewAdjustClear(void* view, uint32_t* flags, uint32_t* color);
