// Post-processing pass files from untrusted bytes: the first byte picks the
// pass, the rest is the file. The check must refuse what is damaged without
// reading past the data; a file it takes must make a material of the
// pass's textures.
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/PostProc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Handle textures[2] = {
        GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0),
        GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0),
    };
    if (size < 1 || size > (1u << 20)) return 0;
    const uint32_t pass = data[0] % POSTPROC_PASS_COUNT;
    // A private copy, so that a read past the data is seen by the sanitizer.
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (PostProcPassFileCheck(pass, uint32_t(bytes.size()), bytes.data())) return 0;
    const PostProcPassInfo& info = PostProcPassGetInfo(pass);
    Handle m = GrMaterialCreateFromData(uint32_t(bytes.size()), bytes.data(), info.textureCount, textures, 0, nullptr,
                                        0x3E0);
    GrMaterialDrawInfo draw;
    GrMaterialGetDrawInfo(GrMaterialFromHandle(m), &draw);
    HandleClose(m);
    return 0;
}
