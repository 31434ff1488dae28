// Fuzz target of the Sound chunk's reader. The first byte gives the number
// of dependency names the payload may refer to ("snd0" onwards, at most
// 15); the rest lies in an exact-size heap buffer so that the sanitizer sees
// any read past its end. Whatever the bytes, the reader refuses them or the
// layer runs frames over a walk with every volume within 0 to 1, and every
// name and handle goes back.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Props/SoundLayer.h"

namespace {
uintptr_t gNext = 1;
int gOpen = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    SoundLayerCalls& c = SoundLayerSound();
    c.play = [](const char16_t*, uint32_t) {
        ++gOpen;
        return reinterpret_cast<HandleRecord*>(gNext++);
    };
    c.stop = [](HandleRecord*, uint32_t) {};
    c.setVolume = [](HandleRecord*, float v) { ASSERT(v >= 0 && v <= 1.0f + 1e-6f); };
    c.close = [](HandleRecord*) { --gOpen; };
    std::u16string names;
    for (uint32_t i = 0; i < (input[0] & 0xFu); ++i) {
        const std::string n = "snd" + std::to_string(i);
        names.append(n.begin(), n.end());
        names.push_back(0);
    }
    names.push_back(0);
    std::vector<uint8_t> bytes(input + 1, input + length);
    SoundLayer* layer = SoundImport(uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data(), names.c_str());
    if (layer) {
        for (int i = 0; i < 64; ++i) SoundUpdate(layer, Vec3{float(i * 97 - 3000), float((i % 7) * 311 - 1000), 0});
        SoundSetChannels(layer, false, true);
        SoundUpdate(layer, Vec3{0, 0, 0});
        SoundDestroy(layer);
    }
    ASSERT(gOpen == 0);
    ASSERT(SoundNamePoolCount() == 0);
    return 0;
}
