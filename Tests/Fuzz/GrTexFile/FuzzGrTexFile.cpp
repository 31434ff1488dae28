// Fuzz target of texture and cube-texture files: one input is a selector
// byte (bit 0 cube texture, bit 1 single-level texture) followed by the
// file's bytes. The file is loaded the way the engine loads texture files,
// then handed to a back end level by level in every format it is offered.
// A refused file must leave the 4 x 4 placeholder; an accepted one a size
// of powers of two of at least 4 (square for cubes).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgCalc.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "GrTexFile: %s\n", what);
    abort();
}

// One scratch folder per process, removed at its end.
struct Scratch {
    std::string dir, file;
    Scratch() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vy-fuzz-grtex-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) Fail("no scratch folder");
        dir = name.data();
        file = dir + "/input.tex";
    }
    ~Scratch() {
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
};

const std::string& Path() {
    static const Scratch scratch;
    return scratch.file;
}

bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    const uint8_t selector = data[0];
    // Images whose pixels would not fit a fuzzing run are left out (the
    // readers' own limits are fuzzed by the image library's targets).
    ImgFormat format;
    ImgSize   s{0, 0};
    if (GrImageDecode(uint32_t(size - 1), data + 1, nullptr, nullptr, &format, &s, nullptr) &&
        uint64_t(s.width) * s.height > (1u << 20))
        return 0;
    {
        std::ofstream f(Path(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const std::u16string path(Path().begin(), Path().end());
    const bool           cube = selector & 1;
    Handle h = cube ? GrTextureCubeCreateFromFile(path.c_str(), 0)
                    : GrTextureCreateFromFile(path.c_str(), (selector & 2) ? uint32_t(GR_TEXTURE_SINGLE_LEVEL) : 0u);
    const uint32_t id = GrTextureGetId(h);
    uint32_t       sz[2], levels, flags;
    DdiTextureGetLevelInfo(id, sz, &levels, &flags);
    if (!IsPow2(sz[0]) || !IsPow2(sz[1]) || sz[0] < 4 || sz[1] < 4 || levels == 0) Fail("bad level info");
    if (levels > ImgCalcLevelCount(ImgSize{sz[0], sz[1]})) Fail("more levels than the chain");
    if (cube && sz[0] != sz[1]) Fail("cube faces not square");
    uint32_t fmt, bits;
    for (uint32_t n = 0; DdiTextureGetFormat(id, n, &fmt, &bits); ++n) {
        for (uint32_t l = 0; l < levels; l += (levels > 2 ? levels - 1 : 1)) {
            std::vector<uint8_t> px(ImgCalcLevelBytes(fmt, ImgSize{sz[0], sz[1]}, l));
            if (cube) {
                for (uint32_t face = 0; face < 6; ++face) {
                    const DdiTextureCubeLevel target{px.data(), fmt, 0, l};
                    DdiTextureCubeBlt(id, face, &target);
                }
            } else {
                const DdiTextureLevel target{fmt, 0, l};
                DdiTextureBlt(id, px.data(), &target);
            }
        }
    }
    HandleClose(h);
    if (GrTextureLiveCount() || GrTextureCubeLiveCount()) Fail("texture objects outlive their handles");
    return 0;
}
