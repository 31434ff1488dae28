// The post-processing pass files: their table, the built-in files and the
// check every file passes before a material is made from it.
#include <cstring>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/PostProc.h"

namespace {

// Indexed by PostProcPassKind, so the rows must keep the order of the enum. The bloom variants on
// the plain quad share slot 0 and thus one model; the distortion variant has slot 1 to itself
// because it uses the grid mesh.
const PostProcPassInfo kPasses[POSTPROC_PASS_COUNT] = {
    {"motion blur", 10, 0, 1, 8, {0, 0, 1, 1}},
    {"blur, first direction", 2, 0, 1, 1, {0, 0, 1, 1}},
    {"blur, second direction", 3, 0, 1, 1, {0, 0, 1, 1}},
    {"bloom", 0, 0, 2, 1, {0, 0, 3, 3}},
    {"bloom and saturation", 0, 0, 2, 1, {0, 0, 3, 3}},
    {"bloom and tint", 0, 0, 2, 1, {0, 0, 3, 3}},
    {"bloom, tint and distortion", 1, 1, 2, 1, {0, 0, 3, 3}},
    {"bloom, half strength", 0, 0, 2, 1, {0, 0, 3, 3}},
    {"copy", 6, 0, 1, 1, {0, 0, 1, 1}},
    {"downsample", 8, 0, 1, 1, {0, 0, 1, 1}},
};

constexpr uint32_t kGrmtSize = 24;
// Files larger than this are refused: every pass file is a few KiB.
constexpr uint32_t kMaxFileSize = 1u << 20;

// Copies the bytes because a word in a file need not lie on a four-byte boundary.
uint32_t Word(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}
void PutWord(uint8_t* p, uint32_t w) { memcpy(p, &w, 4); }

struct Files {
    std::vector<uint8_t> bytes[POSTPROC_PASS_COUNT];
    // Tells a replacement, even one of zero bytes, from a built-in file that has not been built
    // yet.
    bool                 replaced[POSTPROC_PASS_COUNT] = {};
};
Files& TheFiles() {
    static Files f;
    return f;
}

}  // namespace

const PostProcPassInfo& PostProcPassGetInfo(uint32_t pass) {
    ASSERT(pass < POSTPROC_PASS_COUNT);
    return kPasses[pass];
}

// Returns the size needed and writes nothing when out is null or too small, so callers ask for the
// size first and then call again. The GRMT fields start at byte 16 and the shader chunk at byte
// 40; 1000 bytes of shaders make a file of 1040.
uint32_t PostProcPassBuildFile(uint32_t pass, uint8_t* out, uint32_t capacity) {
    const PostProcPassInfo& info = PostProcPassGetInfo(pass);
    uint32_t shaderSize = 0;
    const uint8_t* shaders = PostProcPassShaderChunk(pass, &shaderSize);
    const uint32_t size = 8 + 8 + kGrmtSize + shaderSize;
    if (!out || capacity < size) return size;
    memset(out, 0, size);
    PutWord(out, GR_AMAT_MAGIC);
    PutWord(out + 4, GR_AMAT_VERSION);
    uint8_t* c = out + 8;
    PutWord(c, GR_AMAT_GRMT);
    PutWord(c + 4, kGrmtSize);
    uint8_t* g = c + 8;
    g[0] = 1;  // one texture coordinate array
    g[1] = uint8_t(info.textureCount);
    g[2] = 0;
    g[3] = uint8_t(info.sortCode);
    for (uint32_t i = 0; i < 4; ++i) PutWord(g + 8 + 4 * i, info.levelMasks[i]);
    c = g + kGrmtSize;
    // The Direct3D 9 back end's data: the pass's shaders, a whole chunk
    // with its header (Tools/Data/MkShaders/mkpostfx.py writes them).
    memcpy(c, shaders, shaderSize);
    return size;
}

// Checks run from the outside in: the file's structure before chunks are searched, and the GRMT
// length before its fields are read. A GRMT chunk longer than 24 bytes is accepted.
const char* PostProcPassFileCheck(uint32_t pass, uint32_t size, const void* bytes) {
    if (pass >= POSTPROC_PASS_COUNT) return "Unknown pass";
    const PostProcPassInfo& info = kPasses[pass];
    auto* data = static_cast<const uint8_t*>(bytes);
    if (size > kMaxFileSize) return "File too large";
    if (const char* bad = GrMaterialFileCheck(size, data)) return bad;
    const uint8_t* c = GrMaterialFileFindChunk(size, data, GR_AMAT_GRMT);
    if (!c) return "No GRMT chunk";
    if (Word(c + 4) < kGrmtSize) return "GRMT chunk too short";
    const uint8_t* g = c + 8;
    if (g[0] > 8 || g[2] > 8) return "GRMT ranges out of bounds";
    // The pass model supplies exactly the table's number of textures, so the file has to agree
    // with it.
    if (g[1] != info.textureCount) return "Wrong texture count";
    if (g[3] != info.sortCode) return "Wrong sort code";
    for (uint32_t i = 0; i < 4; ++i)
        if (Word(g + 8 + 4 * i) != info.levelMasks[i]) return "Wrong level masks";
    const uint8_t* s = GrMaterialFileFindChunk(size, data, GR_AMAT_DX9S);
    if (!s || Word(s + 4) == 0) return "No DX9S data";
    // The shader chunk is read by the back end again; refusing it here keeps
    // a pass that would draw nothing from being enabled.
    Dx9ShaderChunk shaders;
    // The parser gets the chunk from its tag on, with the bytes left to the end of the file as its
    // limit.
    if (!Dx9ShaderBinaryParse(s, uint64_t(data + size - s), &shaders) || shaders.techniques.empty())
        return "DX9S data not sound";
    return nullptr;
}

// Builds the built-in file on first request and keeps it. The returned pointer belongs to the
// store and holds until PostProcPassSetFile changes that pass.
const uint8_t* PostProcPassFile(uint32_t pass, uint32_t* size) {
    ASSERT(pass < POSTPROC_PASS_COUNT);
    Files& f = TheFiles();
    std::vector<uint8_t>& b = f.bytes[pass];
    if (!f.replaced[pass] && b.empty()) {
        b.resize(PostProcPassBuildFile(pass, nullptr, 0));
        PostProcPassBuildFile(pass, b.data(), uint32_t(b.size()));
    }
    *size = uint32_t(b.size());
    return b.data();
}

void PostProcPassSetFile(uint32_t pass, uint32_t size, const void* bytes) {
    ASSERT(pass < POSTPROC_PASS_COUNT);
    Files& f = TheFiles();
    f.replaced[pass] = bytes != nullptr;
    auto* p = static_cast<const uint8_t*>(bytes);
    // Clearing the bytes along with the flag makes the next PostProcPassFile call build the
    // built-in file again.
    if (bytes) f.bytes[pass].assign(p, p + size);
    else f.bytes[pass].clear();
}

bool PostProcPassFilesCheck() {
    bool sound = true;
    // Goes on after a bad file, so that one run logs each of them.
    for (uint32_t pass = 0; pass < POSTPROC_PASS_COUNT; ++pass) {
        uint32_t size;
        const uint8_t* data = PostProcPassFile(pass, &size);
        if (const char* bad = PostProcPassFileCheck(pass, size, data)) {
            LogMsgA(LOG_LEVEL_ERROR, "Post-processing pass file '%s' refused: %s; post-processing is off.",
                    kPasses[pass].name, bad);
            sound = false;
        }
    }
    return sound;
}
