// Writes the expansion of every map in a directory, for the independent
// model of the terrain, props and zones expansion
// (Tools/Data/MkMapFixtures/map_bloat_model.py).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Array.h"
#include "Engine/Map/MapData.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestUtil.h"

namespace {

// VY_MAP_BLOAT_DIR names the directory: each NAME.map is expanded into
// NAME.out; a map that does not expand gets NAME.fail with the log lines.
// The maps name model files beside them on disk.
TEST(MapBloatDump, CTEST_ExpandDirectory) {
    const char* dir = std::getenv("VY_MAP_BLOAT_DIR");
    ASSERT_TRUE(dir);
    struct DiskPaths {
        DiskPaths() { MapSetDiskPathsAllowed(true); }
        ~DiskPaths() { MapSetDiskPathsAllowed(false); }
    } diskPaths;
    int maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".map") continue;
        ++maps;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> stripped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(stripped.empty()) << entry.path();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        Array<uint8_t> out;
        maptest::LogLines log;
        const bool ok = MapBloat(u"maps/model.map", stripped.data(), uint32_t(stripped.size()), 0, MAP_STAGE_BLOATED,
                                 &progress, &out);
        std::filesystem::path target = entry.path();
        if (ok) {
            std::ofstream(target.replace_extension(".out"), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.data), out.count);
        } else {
            std::ofstream fail(target.replace_extension(".fail"));
            for (const auto& line : maptest::LogLines::Lines()) fail << line << "\n";
        }
    }
    EXPECT_GT(maps, 0);
}

}  // namespace
