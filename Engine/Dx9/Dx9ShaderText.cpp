// The text texture of the performance display: lines drawn with the
// window layer's font rasteriser (DejaVu Sans stands where the system names
// "Verdana"), white on black, then copied with the brightness as alpha.
#include <vector>

#include "Engine/Dx9/Dx9Shader.h"
#include "Platform/Gfx/GfxCore.h"
#include "Platform/Window/PlatWindow.h"

namespace {

constexpr uint32_t kWidth = 128, kLine = 16;

std::vector<uint32_t> Utf32(const char16_t* t) {
    std::vector<uint32_t> out;
    for (; t && *t; ++t) {
        uint32_t c = *t;
        if (c >= 0xD800 && c < 0xDC00 && t[1] >= 0xDC00 && t[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(t[1]) - 0xDC00);
            ++t;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

GfxTexture* Dx9ShaderMakeTextTexture(Dx9ShaderState* s, uint32_t lineCount, const char16_t* const* lines) {
    uint32_t height = 1;
    while (height < kLine * lineCount) height <<= 1;
    GfxTexture* tex = nullptr;
    if (s->env.d3d->CreateTexture(kWidth, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr)) return nullptr;
    std::vector<uint8_t> bgr(size_t(kWidth) * height * 3, 0);
    if (PlatFont* font = PlatFontOpen(PLAT_FACE_DEFAULT, int(kLine), false, false)) {
        const uint8_t white[3] = {255, 255, 255};
        const int clip[4] = {0, 0, int(kWidth), int(height)};
        for (uint32_t i = 0; i < lineCount; ++i) {
            const std::vector<uint32_t> text = Utf32(lines[i]);
            PlatFontDraw(font, bgr.data(), int(kWidth), int(height), int(kWidth * 3), 0, int(i * kLine), text.data(),
                         text.size(), white, clip);
        }
        PlatFontClose(font);
    }
    D3DLOCKED_RECT r{};
    if (tex->LockRect(0, &r, nullptr, 0)) {
        tex->Release();
        return nullptr;
    }
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + size_t(y) * uint32_t(r.Pitch));
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = &bgr[(size_t(y) * kWidth + x) * 3];
            const uint32_t level = (uint32_t(p[0]) + p[1] + p[2]) / 3;
            row[x] = level << 24 | 0x00FFFFFF;
        }
    }
    tex->UnlockRect(0);
    return tex;
}
