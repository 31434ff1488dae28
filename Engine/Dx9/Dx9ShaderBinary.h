// Precompiled shader programs: the "DX9S" chunk of a material file (a pool
// of sampler-state blocks, a pool of vertex and pixel shaders with named
// constant tables, and techniques of passes), read and checked into a
// parsed form, and the program object that draws with the technique chosen
// for the device and the player's shader quality.
#pragma once

#include <string>

#include "Engine/Dx9/Dx9Shader.h"

struct Dx9ChunkSampler {
    int32_t texture;               // material texture index, or -1
    std::vector<uint32_t> block;   // {mask, values}; {0} for an empty block
};
struct Dx9ChunkShader {
    bool pixel;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> constantWords;
    std::vector<std::string> names;
};
struct Dx9ChunkPass {
    std::vector<uint32_t> render;     // {mask 0-31, mask 32-63, values}
    std::vector<uint32_t> samplers;   // indices into the sampler pool
    uint32_t pixel;                   // index into the shader pool
    uint32_t vertex;                  // index, or not below the shader count: generated
    std::vector<uint32_t> words;      // texture-coordinate words
    std::vector<int32_t> refs;        // stage references
    uint32_t lighting;
    uint32_t flags;
};
struct Dx9ChunkTechnique {
    uint8_t first;                    // first byte of the name
    uint16_t minPixel, minVertex;
    std::vector<Dx9ChunkPass> passes;
};
struct Dx9ShaderChunk {
    std::vector<Dx9ChunkSampler> samplers;
    std::vector<Dx9ChunkShader> shaders;
    std::vector<Dx9ChunkTechnique> techniques;
};

// Reads and checks a chunk (from its tag on; `available` bytes may be
// read). False for a chunk that is not sound: every offset must land inside
// the chunk with its whole extent, names must end inside it, every index
// must name an entry of its pool, and every state block must hold exactly
// the states the back end manages.
bool Dx9ShaderBinaryParse(const void* chunk, uint64_t available, Dx9ShaderChunk* out);

// The technique for a device: -1 for none. Logs a technique name that is
// none of 'h', 'm', 'l'.
int32_t Dx9ShaderBinaryChooseTechnique(const Dx9ShaderChunk& chunk, uint32_t quality, uint32_t pixelVersion,
                                       uint32_t vertexVersion, uint32_t programId);

Dx9ProgramObject* Dx9ShaderBinaryCreate(Dx9ShaderState* s, uint32_t programId);
