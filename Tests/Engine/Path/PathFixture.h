// Loads the expanded Path chunks that Tools/Data/MkMapFixtures/mk_path_fixtures.py writes.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Path/Path.h"

namespace pathtest {

// A file that can't be opened gives an empty vector and no error, and Import turns that into null.
// A misspelt fixture name therefore looks just like a refused chunk unless the caller checks the
// bytes first.
inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Path/data/" + name + ".path", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

constexpr uint32_t kGuid[4] = {1, 2, 3, 4};

inline PathWorld* Import(const std::string& name) {
    const std::vector<uint8_t> data = ReadFixture(name);
    if (data.empty()) return nullptr;
    return PathWorldImport(kGuid, static_cast<uint32_t>(data.size()), data.data(), nullptr);
}

}  // namespace pathtest
