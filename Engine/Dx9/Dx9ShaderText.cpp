// The text texture of the performance display: a managed texture filled by
// the text helper both back ends share.
#include "Engine/Dx/DxPerfText.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Platform/Gfx/GfxCore.h"

GfxTexture* Dx9ShaderMakeTextTexture(Dx9ShaderState* s, uint32_t lineCount, const char16_t* const* lines) {
    const uint32_t height = DxPerfTextHeight(lineCount);
    GfxTexture* tex = nullptr;
    if (s->env.d3d->CreateTexture(DX_PERF_TEXT_WIDTH, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr))
        return nullptr;
    D3DLOCKED_RECT r{};
    if (tex->LockRect(0, &r, nullptr, 0)) {
        tex->Release();
        return nullptr;
    }
    DxPerfTextFill(r.pBits, uint32_t(r.Pitch), height, lineCount, lines);
    tex->UnlockRect(0);
    return tex;
}
