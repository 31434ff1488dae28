// The check a shader token stream passes before the device accepts it:
// version token, instruction and parameter encoding, registers, constants
// and instruction slots within the limits of the stream's version, and the
// opcodes that version knows.
#pragma once

#include "Platform/Gfx/GfxTypes.h"

#include <cstddef>
#include <cstdint>

struct GfxShaderCheckIn {
    bool vertex;              // a vertex shader is expected (else a pixel shader)
    bool face8;               // the Direct3D 8 face: no declarations inside the stream
    uint32_t maxVersion;      // highest version token the device accepts
    uint32_t vertexConsts;    // constant registers of a vertex shader (the device's)
};

struct GfxShaderCheckOut {
    uint32_t version = 0;
    uint32_t tokens = 0;      // including the end token
    uint32_t slots = 0;       // instruction slots used (pixel 1.x/2.0: arithmetic)
    uint32_t textureSlots = 0;
    const char* why = nullptr;   // the first fault found, for the log
};

// D3D_OK, or D3DERR_INVALIDCALL with `out.why` set. At most `count` tokens
// are read; the stream must end with the end token within them.
HRESULT GfxShaderCheck(const uint32_t* tokens, size_t count, const GfxShaderCheckIn& in, GfxShaderCheckOut& out);
