// The frame system on a headless Direct3D 8 or Direct3D 9 device (OpenGL
// through the platform layer), the picture of each frame read back before
// its present, and the comparison of a picture with a reference painted
// apart from the renderer (Tools/Refs/Engine/Frame/frame-window-shots and the like): STEP.ppm
// holds the expected colours, STEP.pgm what each pixel must match (255 the
// colour within a tolerance, 128 the text area, 0 nothing). In the text area
// a pixel inside one of the text's line boxes may hold ink, a blend of the
// text colour over the background (colours.txt: the background, the text
// colour, then any further backgrounds text lies on); every other pixel
// there must match the reference colour like a 255 one. Glyphs are not
// reproduced, so a line's ink is checked by where it lies: within its box,
// reaching the box's left and right ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Frame/FrameHarness.h"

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

// The back end a picture test draws on: the client takes Direct3D 9 where
// the adapter can, Direct3D 8 otherwise; every reference must match both.
inline const char* BackEndName(int32_t backend) { return backend == DDI_BACKEND_DX9 ? "Direct3D 9" : "Direct3D 8"; }

// A headless device of the given back-buffer size on the given back end, its
// adapter the usual machine's.
class HeadlessDevice {
public:
    HeadlessDevice(uint32_t w, uint32_t h, int32_t backend = DDI_BACKEND_DX8) : backend_(backend), w_(w), h_(h) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A desktop of 1600 x 1200: a windowed back buffer is cut to the
        // desktop's work area, and the usual 1024 x 768 one would hold no
        // screen larger than that. The Direct3D 9 back end places its window
        // on a monitor of its own with the same size.
        GfxMachine machine = GfxMachineUsual();
        machine.adapters[0].desktop = {1600, 1200, 60, D3DFMT_X8R8G8B8};
        GfxSetMachine(machine);
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
        if (backend_ == DDI_BACKEND_DX9) Dx9WindowSetMonitor(&monitor_, &monitor_);
        handle = GrDeviceCreate(backend_, 0, nullptr);
        EXPECT_NE(handle, nullptr) << BackEndName(backend_);
        if (!handle) return;
        EXPECT_EQ(GrDeviceGetBackend(handle), backend_);
        GrDeviceSetProp(handle, 2, 10, w);
        GrDeviceSetProp(handle, 2, 11, h);
        GrDeviceSetActivePropSet(handle, 2);
        EXPECT_EQ(GrDeviceValidate(handle), 1u) << BackEndName(backend_);
        const uint32_t id = GrDeviceGetId(handle);
        if (backend_ == DDI_BACKEND_DX9) {
            const Dx9Device* dx9 = Dx9DdiDevice(id);
            attached = dx9 && dx9->d3dDevice && GfxGlAttached(dx9->d3dDevice);
        } else {
            const DxDevice* dx = DxDdiDevice(id);
            attached = dx && dx->d3dDevice && GfxGlAttached(dx->d3dDevice->Core());
        }
    }
    ~HeadlessDevice() {
        if (handle) HandleClose(handle);
        if (backend_ == DDI_BACKEND_DX9) {
            Dx9WindowSetMonitor(nullptr, nullptr);
            Dx9BindShutdown();
        }
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;
    int32_t Backend() const { return backend_; }
    // The window's client size changes: the device resets with a back
    // buffer of the new size, which it reports back, and Read takes that
    // many pixels from then on.
    void Resize(uint32_t w, uint32_t h) {
        GrDeviceSetProp(handle, 2, 10, w);
        GrDeviceSetProp(handle, 2, 11, h);
        EXPECT_EQ(GrDeviceValidate(handle), 1u) << BackEndName(backend_);
        EXPECT_EQ(GrDeviceGetProp(handle, 2, 10) * 10000 + GrDeviceGetProp(handle, 2, 11), w * 10000 + h);
        w_ = w;
        h_ = h;
    }
    // The back buffer as RGB rows, top first.
    std::vector<uint8_t> Read() const {
        std::vector<uint32_t> argb(size_t(w_) * h_);
        const uint32_t size[2] = {w_, h_};
        EXPECT_EQ(GrDeviceReadPixels(handle, IMG_FMT_ARGB8888, size, argb.data()), 1u) << BackEndName(backend_);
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
    GfxRect  monitor_{0, 0, 1600, 1200};
    int32_t  backend_;
    uint32_t w_, h_;
};

// The world's part of each frame, handled by `frame`: the screen cleared to
// `clear` before the UI draws (its scene left open for the UI, as the world
// leaves it), and the picture read into `*picture` before the present.
inline void ClearAndCaptureEachFrame(FrameId frame, const HeadlessDevice* real, std::vector<uint8_t>* picture,
                                     uint32_t clear = 0xFF202830u) {
    On(frame, FRAME_MSG_BEFORE_RENDER, [real, clear](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        GrDeviceClear(real->handle, 3, clear);
        return 0;
    });
    On(frame, FRAME_MSG_AFTER_RENDER, [real, picture](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        *picture = real->Read();
        return 0;
    });
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    FrameRegisterBroadcast(frame, FRAME_MSG_AFTER_RENDER);
}

// What the picture tests' fixtures share: the headless device (on the back
// end `backend` names, which a fixture sets before its set-up opens the
// device), the last picture read, the reference folder VY_FRAME_SHOTS (or
// another variable) names, and the solid colour materials the scene paints
// with (closed with the device).
struct ShotKit {
    std::unique_ptr<HeadlessDevice> real;
    std::vector<uint8_t> picture;
    std::vector<HGrMaterial> fills;
    std::string refs;
    int32_t backend = DDI_BACKEND_DX8;

    HandleRecord* OpenShotDevice(uint32_t w, uint32_t h) {
        real = std::make_unique<HeadlessDevice>(w, h, backend);
        return real->handle;
    }
    void CloseShotDevice() {
        for (HGrMaterial m : fills) HandleClose(m);
        fills.clear();
        real.reset();
    }
    // False when no reference folder is named (the test is then skipped).
    // Each painter's pictures have a folder of their own, so that every
    // picture test can run in one process.
    bool FindReferences(const char* variable = "VY_FRAME_SHOTS") {
        const char* dir = std::getenv(variable);
        if (dir) refs = dir;
        return dir != nullptr;
    }
    HGrMaterial Fill(uint32_t rgb) {
        HGrMaterial m = GrBuildColorMaterial(0xFF000000u | rgb, 0x3E0, 0);
        fills.push_back(m);
        return m;
    }
    // `frame` painted in one solid colour: its layer 0 over its whole
    // client area, in place of any paint hook it had.
    void PaintSolid(FrameId frame, uint32_t rgb) {
        const HGrMaterial m = Fill(rgb);
        On(frame, FRAME_MSG_PAINT, [m](FrameMsgRecord* rec, uintptr_t w, uintptr_t) -> uint32_t {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (c->layers & 1u) FrameAddImage(rec->frame, {0, 0, c->width, c->height}, m, {1, 1}, {0, 0}, 0, nullptr);
            return 0;
        });
        FrameInvalidateLayers(frame, 1u);
    }
};

struct ShotResult {
    uint64_t compared = 0, wrong = 0, textArea = 0, textInked = 0;
    std::string firstWrong;  // "x,y got r g b want r g b"
    // With line boxes: pixels of the text area outside every box that do not
    // show what lies below (also counted in wrong), ink pixels that are no
    // blend of the text colour over the background, and lines whose ink is
    // missing or does not span the box (each described in lineFaults).
    uint64_t stray = 0, offColour = 0;
    std::vector<std::string> lineFaults;
};

// A text line's box in pixels (x right, y down; right and bottom exclusive).
struct LineBox {
    double left, top, right, bottom;
};

// The pixel rows of the text lines the reference expects (STEP.lines.txt:
// "top bottom" a line, first line first).
inline std::vector<std::pair<double, double>> ReadLineRows(const std::string& dir, const std::string& step) {
    std::vector<std::pair<double, double>> rows;
    std::ifstream in(dir + "/" + step + ".lines.txt");
    double a, b;
    while (in >> a >> b) rows.emplace_back(a, b);
    return rows;
}

// How far a line's ink may lie from its box: a text model samples its cells
// half a glyph pixel to the right of the line's origin (a band's first
// column is a blank one drawn at the origin, and the texel centres fall on
// whole glyph pixels), and the filter spreads coverage over one more screen
// pixel; the ink of a line's first and last glyphs may stop short of the
// box by their side bearings.
constexpr double kInkSlack = 2.0, kInkReach = 3.0;

// Compares a frame with the reference of a step in `dir`; the frame is
// written beside it as STEP.got.ppm when it differs (always with
// VY_FRAME_SHOTS_KEEP set, for looking at the pictures).
inline ShotResult CompareShot(const std::string& dir, const std::string& step, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& rgb, const std::vector<LineBox>* lines = nullptr,
                              int tolerance = 3) {
    ShotResult r;
    const Picture want = ReadPnm(dir + "/" + step + ".ppm"), mask = ReadPnm(dir + "/" + step + ".pgm");
    EXPECT_TRUE(want.width == w && want.height == h && want.channels == 3) << "no reference " << dir << "/" << step;
    EXPECT_TRUE(mask.width == w && mask.height == h && mask.channels == 1) << "no mask " << dir << "/" << step;
    std::ifstream cf(dir + "/colours.txt");
    int first[3] = {}, fg[3] = {};
    cf >> first[0] >> first[1] >> first[2] >> fg[0] >> fg[1] >> fg[2];
    std::vector<std::array<int, 3>> backs{{first[0], first[1], first[2]}};
    for (std::array<int, 3> more{}; cf >> more[0] >> more[1] >> more[2];) backs.push_back(more);
    if (want.bytes.size() != rgb.size() || mask.bytes.size() * 3 != rgb.size()) return r;
    // Per line: ink pixels and the columns they span.
    struct Ink {
        uint64_t pixels = 0;
        double left = 1e9, right = -1e9;
    };
    std::vector<Ink> ink(lines ? lines->size() : 0);
    auto lineOf = [&](uint32_t x, uint32_t y) -> int {
        const double cx = x + 0.5, cy = y + 0.5;
        for (size_t k = 0; lines && k < lines->size(); ++k) {
            const LineBox& b = (*lines)[k];
            if (cx >= b.left - kInkSlack && cx < b.right + kInkSlack && cy >= b.top && cy < b.bottom) return int(k);
        }
        return -1;
    };
    // The background the reference shows at a pixel, or null.
    auto backOf = [&](const uint8_t* e) -> const int* {
        for (const std::array<int, 3>& b : backs)
            if (e[0] == b[0] && e[1] == b[1] && e[2] == b[2]) return b.data();
        return nullptr;
    };
    // A blend of the text colour over the background: one coverage for all
    // three channels, within the sheet's 4-bit colour steps.
    auto isBlend = [&](const uint8_t* g, const int* bg) {
        int k0 = 0;
        for (int k = 1; k < 3; ++k)
            if (std::abs(fg[k] - bg[k]) > std::abs(fg[k0] - bg[k0])) k0 = k;
        const double a = std::clamp(double(g[k0] - bg[k0]) / double(fg[k0] - bg[k0]), 0.0, 1.0);
        for (int k = 0; k < 3; ++k)
            if (std::abs(double(g[k]) - (bg[k] + a * (fg[k] - bg[k]))) > 12.0) return false;
        return double(g[k0] - bg[k0]) / double(fg[k0] - bg[k0]) < 1.1;
    };
    auto note = [&](uint32_t i, const uint8_t* g, const uint8_t* e) {
        if (r.wrong++ != 0) return;
        std::ostringstream o;
        o << i % w << "," << i / w << " got " << int(g[0]) << " " << int(g[1]) << " " << int(g[2]) << " want "
          << int(e[0]) << " " << int(e[1]) << " " << int(e[2]);
        r.firstWrong = o.str();
    };
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint8_t* g = &rgb[size_t(i) * 3];
        const uint8_t* e = &want.bytes[size_t(i) * 3];
        bool bad = false;
        for (int k = 0; k < 3; ++k) bad |= std::abs(int(g[k]) - int(e[k])) > tolerance;
        if (mask.bytes[i] == 255) {
            ++r.compared;
            if (bad) note(i, g, e);
        } else if (mask.bytes[i] == 128) {
            ++r.textArea;
            const int* under = backOf(e);
            const int* bg = under ? under : backs[0].data();
            int far = 0;
            for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int(g[k]) - bg[k]));
            if (far > 32) ++r.textInked;
            if (!lines) continue;
            // Ink is looked for over a background only (a box's slack may
            // reach past it).
            const int k = under ? lineOf(i % w, i / w) : -1;
            if (k < 0) {
                ++r.compared;
                if (bad) {
                    ++r.stray;
                    note(i, g, e);
                }
            } else if (far > 32) {
                if (!isBlend(g, bg)) ++r.offColour;
                Ink& in = ink[size_t(k)];
                ++in.pixels;
                in.left = std::min(in.left, double(i % w));
                in.right = std::max(in.right, double(i % w + 1));
            }
        }
    }
    for (size_t k = 0; k < ink.size(); ++k) {
        const LineBox& b = (*lines)[k];
        const Ink& in = ink[k];
        std::ostringstream o;
        if (in.pixels == 0) o << "line " << k << ": no ink";
        else if (in.left > b.left + kInkReach || in.right < b.right - kInkReach)
            o << "line " << k << ": ink " << in.left << ".." << in.right << " in box " << b.left << ".." << b.right;
        if (!o.str().empty()) r.lineFaults.push_back(o.str());
    }
    if (r.wrong || std::getenv("VY_FRAME_SHOTS_KEEP")) WritePpm(dir + "/" + step + ".got.ppm", w, h, rgb);
    return r;
}

}  // namespace frtest
