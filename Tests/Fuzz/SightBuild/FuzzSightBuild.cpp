// Fuzz target of the sight layer's build. The first byte selects the input:
// 0 a stripped "Sight" chunk, built with no blockers; 1 a model file, placed
// as a few props (one straddling the root's split, six together so that a
// leaf splits) and a zone model. Whatever the model file holds, a build that
// succeeds must give a chunk the sight layer's import takes, and that chunk
// is traced. Seeds in corpus/ are the generator's good and broken model
// files and stripped chunks (Tools/Data/MkMapFixtures/mk_sight_build_fixtures.py).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Map/SightBuild.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Props/Props.h"
#include "Engine/Props/Sight.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "SightBuild: %s\n", what);
    abort();
}

// One scratch folder per process, removed at its end.
struct Scratch {
    std::string dir, file;
    Scratch() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vy-fuzz-sightbuild-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) Fail("no scratch folder");
        dir = name.data();
        file = dir + "/model.mdl";
    }
    ~Scratch() {
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
};

const uint8_t kStripped[9] = {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0, 255};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static Scratch scratch;
    const float rect[4] = {0, 0, 4096, 4096};
    Array<uint8_t> out;
    if (data[0] == 0) {
        StBloatPayload(uint32_t(size - 1), data + 1, rect, nullptr, nullptr, &out);
        return 0;
    }
    {
        std::ofstream f(scratch.file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const std::u16string name(scratch.file.begin(), scratch.file.end());
    Array<PropSightInput> props;
    const float spots[][2] = {{2048, 1000}, {300, 300}, {3000, 3500}};
    for (uint32_t i = 0; i < 9; ++i) {
        const float* at = i < 3 ? spots[i] : spots[1];
        PropSightInput p{name.c_str(), at[0] + (i >= 3 ? 40.0f * float(i) : 0.0f), at[1], -50, {0, 1, 0},
                         {0, 0, -1}, 1.0f + 0.25f * float(i % 3), int32_t(i), 0, i};
        ArrayAdd(&props, p);
    }
    Array<ZnCollectRecord> zones;
    ZnCollectRecord z{name.c_str(), {1000, 3000, -20}, {1, 0, 0}, {0, 0.6f, -0.8f}, 5, 2};
    ArrayAdd(&zones, z);
    if (!StBloatPayload(sizeof kStripped, kStripped, rect, &props, &zones, &out)) Fail("a good stripped chunk failed");
    const uint32_t guid[4] = {1, 2, 3, 4};
    Sight* layer = StImport(guid, rect, out.count, out.data);
    if (!layer) Fail("the built chunk does not import");
    const Vec3 ends[][2] = {{{-100, -100, -50}, {4200, 4200, -50}}, {{2048, 0, -50}, {2048, 4096, -50}},
                            {{0, 300, -50}, {4096, 300, -50}}};
    for (const auto& e : ends)
        for (float radius : {0.0f, 30.0f}) {
            float f;
            StTrace(layer, e[0], e[1], 0x1C, &f, radius);
        }
    StDestroy(layer);
    return 0;
}
