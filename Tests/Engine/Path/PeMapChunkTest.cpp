// The map's "PathEngine" chunk through the map loader: without the library
// a map with a mesh loads as any other; with it the mesh makes the binding
// active, and a mesh the library refuses makes the chunk corrupt.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/LogLines.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPathEngine.h"
#include "Engine/Path/PeApi.h"
#include "Engine/Services/MsProgress.h"

namespace {

using Lines = LogLines;

// The map fixture with its "PathEngine" chunk (type 22, stage 2) holding
// the given payload.
std::vector<uint8_t> MapWithMesh(const std::string& mesh) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/bloated.map", std::ios::binary);
    EXPECT_TRUE(in.good());
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first five bytes are the file's head and go over unchanged; from offset 5 on, the file
    // is a run of chunks, each a 4-byte id, a 4-byte payload size and the payload.
    std::vector<uint8_t> out(file.begin(), file.begin() + 5);
    bool replaced = false;
    for (size_t at = 5; at + 8 <= file.size();) {
        uint32_t id, size;
        std::memcpy(&id, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 4);
        const uint8_t* data = &file[at + 8];
        std::vector<uint8_t> payload(data, data + size);
        // The id holds the type in its low bits and the stage from bit 28 up, so type 22 at stage
        // 2 is 0x20000016.
        if (id == (22u | 2u << 28)) {
            payload.assign(mesh.begin(), mesh.end());
            replaced = true;
        }
        // The size is written anew from the payload, since the mesh text seldom has the old
        // length: "area 0 0 10 10\n" gives 15.
        const uint32_t n = uint32_t(payload.size());
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
        out.insert(out.end(), payload.begin(), payload.end());
        // The step uses the size read from the fixture, not n; with n the walk would land inside a
        // chunk after the replaced one.
        at += 8 + size;
    }
    // Without this check a fixture that lacks the chunk would come back unchanged, and the cases
    // would test nothing.
    EXPECT_TRUE(replaced);
    return out;
}

TEST(PeMapChunk, TheMapLoaderMakesTheBindingWorldOfItsPathEngineChunk) {
    struct Case {
        const char* what;
        const char* library;
        std::string mesh;
        bool loads, active;
    } cases[] = {
        {"no library: a map with a mesh loads, the binding inactive", nullptr, "area 0 0 10 10\n", true, false},
        {"the library takes the mesh", VY_PATH_DOUBLE, "area 0 0 10 10\n", true, true},
        {"an empty chunk: no mesh", VY_PATH_DOUBLE, "", true, false},
        {"the library refuses the mesh: the chunk is corrupt", VY_PATH_DOUBLE, "refuse\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrLightResetAll();
        Lines lines;
        PeSetTrustedOwnerForTests(getuid());
        PeSetLibraryPath(c.library);
        const std::vector<uint8_t> image = MapWithMesh(c.mesh);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapLoadData(0, u"maps/test.map", image.data(), uint32_t(image.size()), &progress);
        EXPECT_EQ(map != nullptr, c.loads);
        // A refused mesh must fail the whole load and log the chunk once; a null map alone could
        // come from some other failure.
        EXPECT_EQ(lines.Count("corrupt chunk 'PathEngine"), c.loads ? 0 : 1);
        if (map) {
            // The path engine object must exist even in the two inactive cases; only its world's
            // state differs.
            ASSERT_TRUE(map->pathEngine);
            EXPECT_EQ(PeIsActive(map->pathEngine->world), c.active);
            MapDestroy(map);
        }
        // The path and the owner are process-wide settings, put back here so that later tests
        // don't inherit them.
        PeSetLibraryPath(nullptr);
        PeSetTrustedOwnerForTests(0);
        GrLightResetAll();
    }
}

}  // namespace
