// Helpers of the image and texture tests: fixture files, captured log lines
// and debug traces, pixels in "ARGB 8888".
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"

namespace grtex {

inline std::string ImgFixturePath(const std::string& name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Img/Fixtures/" + name;
}
inline std::string GrFixturePath(const std::string& name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/" + name;
}
// Each byte becomes one UTF-16 unit, which is right for ASCII only; a multi-byte UTF-8 character
// would turn into several wrong units.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A file that cannot be opened gives an empty vector instead of an error, so to the caller a
// missing fixture looks like an empty one.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every log line and debug trace while it lives.
class Capture {
public:
    // The sinks get no context argument and find their object through the static `current`, so
    // only one Capture may live at a time. It is set before the sinks are registered, because a
    // line arriving earlier would be written through a null pointer.
    Capture() {
        current = this;
        LogAddSink(Sink);
        GrTraceSetSink(Trace);
    }
    ~Capture() {
        // Both sinks are detached before `current` is cleared, for the same reason.
        LogRemoveSink(Sink);
        GrTraceSetSink(nullptr);
        current = nullptr;
    }
    bool Logged(const std::string& text) const { return Has(logs, text); }
    bool Traced(const std::string& text) const { return Has(traces, text); }
    std::vector<std::string> logs, traces;

private:
    static bool Has(const std::vector<std::string>& v, const std::string& text) {
        for (const std::string& s : v)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        // Keeps the low byte of each unit, which loses nothing for ASCII text.
        for (; *text; ++text) s.push_back(char(*text));
        current->logs.push_back(s);
    }
    static void Trace(const char* text) { current->traces.push_back(text); }
    static inline Capture* current = nullptr;
};

// One level of pixels of any format converted to "ARGB 8888".
inline std::vector<uint32_t> ToArgb(const void* pixels, ImgFormat format, const ImgSize& size) {
    std::vector<uint32_t> out(size_t(size.width) * size.height);
    ImgLevels             t[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const ImgLevels       s[1] = {const_cast<uint8_t*>(static_cast<const uint8_t*>(pixels))};
    ImgBltLevels(t, nullptr, IMG_FMT_ARGB8888, nullptr, s, nullptr, format, nullptr, size, 1, 0, nullptr);
    return out;
}
inline std::vector<uint8_t> FromArgb(const std::vector<uint32_t>& argb, ImgFormat format, const ImgSize& size) {
    // The conversion gets 16 spare bytes behind the level; the resize below cuts them off again,
    // so results compare by exact level size.
    std::vector<uint8_t> out(ImgCalcLevelBytes(format, size, 0) + 16);
    ImgLevels            t[1] = {out.data()};
    const ImgLevels      s[1] = {reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(argb.data()))};
    ImgBltLevels(t, nullptr, format, nullptr, s, nullptr, IMG_FMT_ARGB8888, nullptr, size, 1, 0, nullptr);
    out.resize(ImgCalcLevelBytes(format, size, 0));
    return out;
}
// R, G, B, A bytes (ImageMagick's "rgba:" order) as "ARGB 8888" words.
inline std::vector<uint32_t> RgbaToArgb(const std::vector<uint8_t>& rgba) {
    std::vector<uint32_t> out;
    // A trailing group of fewer than four bytes is dropped: 10 bytes give two words.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return out;
}
inline int MaxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // No channel can differ by more than 255, so 1000 fails a tolerance check in that range when
    // the sizes differ.
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8) {
            // Signed, per byte: 0x80FF0000 against 0x7FFF0010 differs by 1 in alpha and 16 in
            // blue, so the result is 16.
            int d = int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF);
            if (d < 0) d = -d;
            if (d > worst) worst = d;
        }
    return worst;
}

// An image of the library's layout with a deterministic pattern in every
// level it has; `levels` 0 is the whole chain, as for ImgMemAlloc.
inline ImgLevels* PatternImage(ImgFormat format, const ImgSize& size, uint32_t levels, uint32_t seed = 1) {
    ImgLevels* s = ImgMemAlloc(format, size, levels, nullptr);
    const uint32_t full = ImgCalcLevelCount(size);
    // A count beyond the chain is cut to it: for 8 x 8, with 4 levels, both 0 and 9 fill 4 levels
    // and 2 fills 2.
    const uint32_t count = levels && levels < full ? levels : full;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = ImgCalcLevelBytes(format, size, i);
        // Wraps modulo 256. Byte 2 of level 1 with seed 1 is 14 + 31 + 13 = 58, so neighbouring
        // bytes and levels differ and a mixed-up level shows.
        for (uint32_t k = 0; k < n; ++k) s[i][k] = uint8_t(k * 7 + i * 31 + seed * 13);
    }
    // The caller owns the image: it either frees it with ImgMemFree or hands it over with
    // GR_TEXTURE_ADOPT.
    return s;
}

}  // namespace grtex
