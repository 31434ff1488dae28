// Placeholder for the fireworks show (see PlaceholderEnvLater.h).
#include "Engine/Env/PlaceholderEnvLater.h"

#include <new>

#include "Base/rtl/Mem.h"

// Keeps only the scheme and a running sum of frame times; the particle and sound names are
// ignored, and drawing leaves the list untouched.
EnvFireworks* EnvFireworksCreate(const char16_t* const*, const char16_t*, uint32_t scheme) {
    auto* fw = new (MemAlloc(sizeof(EnvFireworks), 0, "EnvFireworks", __LINE__)) EnvFireworks{};
    fw->scheme = scheme;
    return fw;
}
void EnvFireworksUpdate(EnvFireworks* fw, const Vec3&, float dt, const Vec3&) { fw->elapsed += dt; }
void EnvFireworksDraw(EnvFireworks*, Array<Handle>*) {}
void EnvFireworksDestroy(EnvFireworks* fw) {
    // Placement new on a MemAlloc block needs this explicit destructor call, then MemFree; delete
    // would not match.
    fw->~EnvFireworks();
    MemFree(fw);
}
