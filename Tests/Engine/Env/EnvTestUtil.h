// Helpers of the environment tests: the generator's payload fixtures (one
// byte, the number of dependency names "tex0".."tex<n-1>", then the
// payload), a device on the test back end, and a fresh process state.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvDataImport.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrLight.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace envtest {

// The fixture maps' rectangle.
inline const float kExtents[4] = {-3072, -3072, 6144, 3072};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The dependency list "tex0\0tex1\0...\0\0" of n names.
inline std::u16string Names(uint32_t n) {
    std::u16string list;
    for (uint32_t i = 0; i < n; ++i) {
        std::string s = "tex" + std::to_string(i);
        list.append(s.begin(), s.end());
        list.push_back(0);
    }
    list.push_back(0);
    return list;
}

struct Payload {
    std::vector<uint8_t> bytes;
    std::u16string       names;
};

inline Payload Fixture(const std::string& name) {
    std::vector<uint8_t> all = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Env/data/" + name + ".env");
    EXPECT_FALSE(all.empty()) << name;
    Payload p;
    if (all.empty()) return p;
    p.names = Names(all[0]);
    p.bytes.assign(all.begin() + 1, all.end());
    return p;
}

inline Environment* Read(const Payload& p) {
    return EnvDataRead(uint32_t(p.bytes.size()), p.bytes.data(), p.names.c_str());
}
inline Environment* Load(const Payload& p, MapWater* water = nullptr) {
    return EnvLoad(kExtents, uint32_t(p.bytes.size()), p.bytes.data(), p.names.c_str(), nullptr, water);
}

inline std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(char(*s));
    return out;
}

// The fog state the device holds now.
inline GrFogState DeviceFog() {
    GrDevice* d = GrDeviceGet(nullptr);
    return d->fog.data[d->fog.count - 1];
}

// A device and the process state the environment shares between maps.
class EnvTest : public ::testing::Test {
protected:
    EnvTest() {
        GrLightResetAll();
        EnvSetFogScale(1);
        EnvResetWindClock();
    }
    ~EnvTest() override {
        EXPECT_EQ(EnvNamePoolCount(), 0u) << "every name goes back to the pool";
        EnvSetFogScale(1);
        GrLightResetAll();
    }
    grtest::TestDevice device;
};

}  // namespace envtest
