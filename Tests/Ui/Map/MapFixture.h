// The world map's tests' fixtures: an archive of their own and pictures (a
// DDS file of DXT3 blocks, its header written from the container's layout).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Tests/Support/TestScratch.h"

namespace maptest {

// A context block of the test's own made current. Making the first one
// switches the process to context clocks when the event scheduler is linked
// in: the block's clock then starts at `now`.
inline PropBlock* Context(uint32_t now = 0) {
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(now, 1);
    return block;
}

// An empty data archive of the test's own as the default archive, so that
// layer textures asked for by file id resolve (to no picture).
struct Archive {
    TestScratch folder{"map"};
    HArchive    archive = nullptr;
    Archive() {
        const std::string    path = folder.Path("Vy.dat");
        const std::u16string wide(path.begin(), path.end());
        uint32_t             error = 0;
        archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr);
        if (archive) FileSetDefaultArchive(archive);
    }
    ~Archive() {
        if (!archive) return;
        FileArchiveSetMode(archive, 1);
        HandleClose(archive);
    }
};

inline std::vector<uint8_t> Dds(uint32_t w, uint32_t h, const std::vector<uint8_t>& blocks,
                                const char* fourcc = "DXT3") {
    std::vector<uint8_t> out;
    out.reserve(128 + blocks.size());
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&out](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s[i]));
    };
    tag("DDS ");
    put(124);
    put(0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put(h);
    put(w);
    put(uint32_t(blocks.size()));
    for (int i = 0; i < 13; ++i) put(0);  // depth, level count, reserved
    put(32);
    put(0x4);  // four-character code
    tag(fourcc);
    for (int i = 0; i < 5; ++i) put(0);
    put(0x1000);
    for (int i = 0; i < 4; ++i) put(0);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// Runs one of the models in Tools/Refs/Ui/Map with its arguments; its exit
// status and what it printed (both streams).
struct ModelRun {
    int         status = -1;
    std::string out;
};
inline ModelRun RunModel(const std::string& script, const std::string& args) {
    const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Map/" + script + " " + args + " 2>&1";
    ModelRun          run;
    FILE*             p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) run.out += buf;
    run.status = pclose(p);
    return run;
}

// An opaque grey picture of w x h texels.
inline std::vector<uint8_t> GreyDds(uint32_t w, uint32_t h) {
    std::vector<uint8_t> blocks(size_t(w / 4) * (h / 4) * 16);
    for (size_t b = 0; b < blocks.size(); b += 16) {
        memset(&blocks[b], 0xFF, 8);
        blocks[b + 8] = blocks[b + 10] = 0x10;
        blocks[b + 9] = blocks[b + 11] = 0x84;
    }
    return Dds(w, h, blocks);
}

}  // namespace maptest
