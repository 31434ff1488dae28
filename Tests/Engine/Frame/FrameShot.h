// The frame system on a headless Direct3D 8 device (OpenGL through the
// platform layer), the picture of each frame read back before its present,
// and the comparison of a picture with a reference made by
// Tools/frame-window-shots: STEP.ppm holds the expected colours, STEP.pgm
// what each pixel must match (255 the colour within a tolerance, 128 the
// text area: text pixels are those that differ from the background colour in
// colours.txt; glyphs are not reproduced, so only their presence is
// checked; 0 nothing).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"

namespace frtest {

struct Picture {
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;  // rows top first, RGB or grey
};

// A binary PPM (P6) or PGM (P5) of depth 255; an empty picture when the
// file is missing or not one.
inline Picture ReadPnm(const std::string& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t depth = 0;
    if (!(in >> magic >> p.width >> p.height >> depth) || depth != 255 || (magic != "P6" && magic != "P5")) return {};
    in.get();
    p.channels = magic == "P6" ? 3 : 1;
    p.bytes.resize(size_t(p.width) * p.height * p.channels);
    if (!in.read(reinterpret_cast<char*>(p.bytes.data()), std::streamsize(p.bytes.size()))) return {};
    return p;
}

inline void WritePpm(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// A headless device of the given back-buffer size, its adapter the usual
// machine's.
class HeadlessDevice {
public:
    HeadlessDevice(uint32_t w, uint32_t h) : w_(w), h_(h) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
        handle = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        EXPECT_NE(handle, nullptr);
        if (!handle) return;
        GrDeviceSetProp(handle, 2, 10, w);
        GrDeviceSetProp(handle, 2, 11, h);
        GrDeviceSetActivePropSet(handle, 2);
        EXPECT_EQ(GrDeviceValidate(handle), 1u);
        DxDevice* dx = DxDdiDevice(GrDeviceGetId(handle));
        attached = dx && dx->d3dDevice && GfxGlAttached(dx->d3dDevice->Core());
    }
    ~HeadlessDevice() {
        if (handle) HandleClose(handle);
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    // The back buffer as RGB rows, top first.
    std::vector<uint8_t> Read() const {
        std::vector<uint32_t> argb(size_t(w_) * h_);
        const uint32_t size[2] = {w_, h_};
        EXPECT_EQ(GrDeviceReadPixels(handle, IMG_FMT_ARGB8888, size, argb.data()), 1u);
        std::vector<uint8_t> rgb(argb.size() * 3);
        for (size_t i = 0; i < argb.size(); ++i) {
            rgb[i * 3] = uint8_t(argb[i] >> 16);
            rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
            rgb[i * 3 + 2] = uint8_t(argb[i]);
        }
        return rgb;
    }
    HGrDevice handle = nullptr;
    bool attached = false;

private:
    uint32_t w_, h_;
};

struct ShotResult {
    uint64_t compared = 0, wrong = 0, textArea = 0, textInked = 0;
    std::string firstWrong;  // "x,y got r g b want r g b"
};

// Compares a frame with the reference of a step in `dir`; the frame is
// written beside it as STEP.got.ppm when it differs (always with
// VY_FRAME_SHOTS_KEEP set, for looking at the pictures).
inline ShotResult CompareShot(const std::string& dir, const std::string& step, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& rgb, int tolerance = 3) {
    ShotResult r;
    const Picture want = ReadPnm(dir + "/" + step + ".ppm"), mask = ReadPnm(dir + "/" + step + ".pgm");
    EXPECT_TRUE(want.width == w && want.height == h && want.channels == 3) << "no reference " << dir << "/" << step;
    EXPECT_TRUE(mask.width == w && mask.height == h && mask.channels == 1) << "no mask " << dir << "/" << step;
    std::ifstream cf(dir + "/colours.txt");
    int bg[3] = {};
    cf >> bg[0] >> bg[1] >> bg[2];
    if (want.bytes.size() != rgb.size() || mask.bytes.size() * 3 != rgb.size()) return r;
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint8_t* g = &rgb[size_t(i) * 3];
        const uint8_t* e = &want.bytes[size_t(i) * 3];
        if (mask.bytes[i] == 255) {
            ++r.compared;
            bool bad = false;
            for (int k = 0; k < 3; ++k) bad |= std::abs(int(g[k]) - int(e[k])) > tolerance;
            if (bad && r.wrong++ == 0) {
                std::ostringstream o;
                o << i % w << "," << i / w << " got " << int(g[0]) << " " << int(g[1]) << " " << int(g[2]) << " want "
                  << int(e[0]) << " " << int(e[1]) << " " << int(e[2]);
                r.firstWrong = o.str();
            }
        } else if (mask.bytes[i] == 128) {
            ++r.textArea;
            int far = 0;
            for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int(g[k]) - bg[k]));
            if (far > 32) ++r.textInked;
        }
    }
    if (r.wrong || std::getenv("VY_FRAME_SHOTS_KEEP")) WritePpm(dir + "/" + step + ".got.ppm", w, h, rgb);
    return r;
}

}  // namespace frtest
