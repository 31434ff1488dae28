// Helpers of the map tests: the generated map fixtures and a log capture.
#pragma once
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Log.h"
#include "Engine/Map/MapData.h"
#include "Engine/Services/MsProgress.h"

namespace maptest {

inline std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The path walk fixture (terrain, path maps with walls, environment),
// expanded as the downloader's copy is and loaded; none when that fails.
inline MapObject* LoadWalkMap() {
    const std::vector<uint8_t> stripped = Fixture("path-walk-stripped.map");
    if (stripped.empty()) return nullptr;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Array<uint8_t> bloated;
    if (!MapBloat(u"maps/walk.map", stripped.data(), uint32_t(stripped.size()), 0, MAP_STAGE_BLOATED, &progress,
                  &bloated))
        return nullptr;
    return MapLoadData(0, u"maps/walk.map", bloated.data, bloated.count, &progress);
}

// The chunks of a chunked file by id, as written (no interpretation beyond
// the container's framing).
inline std::map<uint32_t, std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& file) {
    std::map<uint32_t, std::vector<uint8_t>> out;
    size_t at = 5;
    while (at + 8 <= file.size()) {
        uint32_t id, size;
        std::memcpy(&id, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 4);
        out[id] = std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + size);
        at += 8 + size;
    }
    return out;
}

// The chunks less the expanded Path chunk, which the expansion rebuilds from
// the other layers rather than copies.
inline std::map<uint32_t, std::vector<uint8_t>> WithoutPath(std::map<uint32_t, std::vector<uint8_t>> chunks) {
    chunks.erase((2u << 28) | 8u);
    return chunks;
}

// Collects the log lines written while it lives (those of `minLevel` and
// above), as ASCII.
class LogLines {
public:
    explicit LogLines(int32_t minLevel = LOG_LEVEL_DEBUG) {
        Lines().clear();
        MinLevel() = minLevel;
        LogAddSink(&Sink);
    }
    ~LogLines() { LogRemoveSink(&Sink); }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::string Text() {
        std::string s;
        for (const std::string& l : Lines()) s += l + "\n";
        return s;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    static int32_t& MinLevel() {
        static int32_t level = LOG_LEVEL_DEBUG;
        return level;
    }
    static void Sink(int32_t level, const char16_t* text) {
        if (level < MinLevel()) return;
        std::string s;
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        Lines().push_back(s);
    }
};

}  // namespace maptest
