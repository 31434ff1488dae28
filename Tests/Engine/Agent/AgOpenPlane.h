// Installs a map whose path layer is one open plane over (-32768, -32768)..
// (32768, 32768) without walls, for the tests of the agent world and the
// character client: the default map's other layers with the path world of
// Tests/Engine/Path/data/agent-open.path. Uninstall with MapInstall(nullptr)
// in the same context.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Path/Path.h"

namespace agtest {

inline void InstallOpenPlaneMap() {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/agent-open.path", std::ios::binary);
    const std::vector<uint8_t> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(chunk.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapCreate(0, 3072, 3072, &progress);
    ASSERT_TRUE(map);
    PathWorldDestroy(map->path);
    map->path = PathWorldImport(map->params.guid, uint32_t(chunk.size()), chunk.data(), nullptr);
    ASSERT_TRUE(map->path);
    const float rect[4] = {-32768, -32768, 32768, 32768};
    PathWorldSetExtents(map->path, rect);
    MapInstall(map);
}

}  // namespace agtest
