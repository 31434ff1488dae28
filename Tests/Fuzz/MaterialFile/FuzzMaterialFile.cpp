// Material files ("AMAT") from untrusted bytes, as an archive or a
// post-processing pass hands them over: the reader must refuse what is
// damaged and, for what it takes, answer every query a back end makes
// (passes at several capacities, level masks, chunks) without reading past
// the data. The material gets as many textures as the file's "GRMT" chunk
// asks for (up to 255), as a loader that follows the file gives them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

namespace {

// The texture count field of the first "GRMT" chunk whose fields lie within
// the data, 2 without one.
uint32_t ExpectedTextures(const uint8_t* data, size_t size) {
    for (size_t at = 8; size >= 8 && at + 8 <= size;) {
        uint32_t tag, chunk;
        memcpy(&tag, data + at, 4);
        memcpy(&chunk, data + at + 4, 4);
        if (chunk > size - at - 8) break;
        if (tag == GR_AMAT_GRMT && chunk >= 24) return data[at + 8 + 1];
        at += 8 + size_t(chunk);
    }
    return 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<Handle> textures = [] {
        std::vector<Handle> t(255);
        for (Handle& h : t) h = GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0);
        return t;
    }();
    if (size > (1u << 20)) return 0;
    // A private copy, so that a read past the data is seen by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t transforms[2] = {0, 1};
    Handle m = GrMaterialCreateFromData(uint32_t(size), bytes.data(), ExpectedTextures(data, size), textures.data(),
                                        2, transforms, 0);
    GrMaterial* mat = GrMaterialFromHandle(m);
    GrMaterialDrawInfo info;
    GrMaterialGetDrawInfo(mat, &info);
    for (uint32_t level = 0; level < 4; ++level) (void)mat->program->GetLevelMask(level);
    for (uint32_t room : {2u, 3u, 5u, 9u}) {
        uint32_t caps[8];
        GrStageRecord records[16];
        for (uint32_t pass = 0; pass < 8; ++pass) {
            caps[pass] = room;
            uint32_t flags = 0, last = 0;
            DdiStageProgramGetPass(info.programId, pass, caps, records, &flags, &last);
            if (last) break;
        }
    }
    uint32_t flags = 0, count = 0;
    const int32_t* list = nullptr;
    for (uint32_t tag : {uint32_t(GR_AMAT_DX9S), uint32_t(GR_AMAT_GRSN), uint32_t(GR_AMAT_GRMT), 0u}) {
        const auto* c = static_cast<const uint8_t*>(DdiStageProgramGetFileChunk(info.programId, tag, &flags, &count, &list));
        if (c) {
            uint32_t n;
            memcpy(&n, c + 4, 4);
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < n; ++i) sum = uint8_t(sum + c[8 + i]);
        }
    }
    HandleClose(m);
    return 0;
}
