// Small scene pieces for the material, model and render tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrView.h"
#include "GrTestBackend.h"

namespace grtest {

// Every log line while alive, as UTF-8-ish narrow text (ASCII messages).
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        LogAddSink(Sink);
    }
    ~LogCapture() { LogRemoveSink(Sink); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    bool Has(const std::string& text) const {
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        for (const char16_t* p = text; *p; ++p) s.push_back(char(*p < 128 ? *p : '?'));
        lines().push_back(s);
    }
};

// A triangle of size s about (x, y, z), position only.
inline HGrGeoset Triangle(float x, float y, float z, float s = 0.25f) {
    const float v[9] = {x - s, y - s, z, x + s, y - s, z, x, y + s, z};
    const uint16_t idx[3] = {0, 1, 2};
    return GrGeosetCreate(3, FvfPosition, v, 3, idx, 0);
}

// A one-stage material: op 0 (opaque) or op 3 (additive, translucent).
inline HGrMaterial OneStage(Handle texture, int32_t op, uint32_t sortOrder, uint32_t flags = 0,
                            uint32_t stageFlags = 0) {
    const int32_t ops[1] = {op};
    const uint32_t sf[1] = {stageFlags};
    return GrMaterialCreate(1, &texture, ops, sf, nullptr, nullptr, flags, sortOrder);
}

// A perspective camera at the origin looking down +z (far plane at 1000).
inline void Camera(float x = 0.0f) {
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 1000.0f, 1.0f);
    if (x != 0.0f) GrTransTranslate(GR_STACK_VIEW, {x, 0, 0});
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> out;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        fclose(f);
    }
    return out;
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace grtest
