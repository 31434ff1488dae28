// Draw batch helpers of the Direct3D 9 back end (see the header).
#include "Engine/Dx9/Dx9Draw.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx9/Dx9Bind.h"

namespace {
const char kSrc[] = "Dx9Draw.cpp";

void Multiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = v;
        }
    memcpy(out, r, sizeof r);
}

// Determinant of the 3 x 3 minor of m without row r and column c.
double Minor(const float m[16], int r, int c) {
    double a[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j)
            if (j != c) a[n++] = m[i * 4 + j];
    }
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}
}  // namespace

std::vector<uint32_t> Dx9DrawRegroup(const std::vector<Dx9DrawItemKey>& items) {
    std::vector<uint32_t> order;
    order.reserve(items.size());
    std::vector<uint32_t> chain[4];
    uint32_t chainFvf[3] = {};
    uint32_t used = 0;
    auto close = [&] {
        for (auto& c : chain) {
            order.insert(order.end(), c.begin(), c.end());
            c.clear();
        }
        used = 0;
    };
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (i && items[i].stateGroup != items[i - 1].stateGroup) close();
        uint32_t k = 0;
        while (k < used && chainFvf[k] != items[i].fvf) ++k;
        if (k == used) {
            if (used < 3)
                chainFvf[used++] = items[i].fvf;
            else
                k = 3;
        }
        chain[k].push_back(i);
    }
    close();
    return order;
}

bool Dx9DrawInvert(const float m[16], float out[16]) {
    double cof[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) cof[r * 4 + c] = ((r + c) & 1 ? -1 : 1) * Minor(m, r, c);
    const double det = m[0] * cof[0] + m[1] * cof[1] + m[2] * cof[2] + m[3] * cof[3];
    if (std::fabs(det) <= 1e-8) {
        memset(out, 0, 16 * sizeof(float));
        return false;
    }
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = float(cof[c * 4 + r] / det);
    return true;
}

void Dx9DrawObliqueProjection(const float view[16], const float projection[16], const float plane[4],
                              float out[16]) {
    float p[16], inv[16];
    Multiply(view, projection, p);
    Dx9DrawInvert(p, inv);
    // The plane as a row vector times the transposed inverse: the plane in
    // clip space.
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = plane[0] * inv[j * 4 + 0] + plane[1] * inv[j * 4 + 1] + plane[2] * inv[j * 4 + 2] + plane[3] * inv[j * 4 + 3];
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int r = 0; r < 4; ++r) m[r * 4 + 2] = c[r];
    Multiply(projection, m, out);
}

void Dx9DrawUploadVertexConstants(Dx9ShaderState* s, uint32_t regWord, const float* values) {
    const uint32_t first = regWord & 0xFFFF, count = regWord >> 16;
    if (!count) return;
    if (first > 52) {
        DX9_CHECK(s->env.d3d->SetVertexShaderConstantF(first, values, count));
        return;
    }
    ASSERT_AT(first + count <= 53, kSrc, 120);
    if (!memcmp(s->vsShadow[first], values, count * 4 * sizeof(float))) return;
    memcpy(s->vsShadow[first], values, count * 4 * sizeof(float));
    DX9_CHECK(s->env.d3d->SetVertexShaderConstantF(first, values, count));
}

void Dx9DrawUploadPixelConstant(Dx9ShaderState* s, uint32_t reg, const float values[4]) {
    ASSERT_AT(reg < 8, kSrc, 130);
    if (!memcmp(s->psShadow[reg], values, 4 * sizeof(float))) return;
    memcpy(s->psShadow[reg], values, 4 * sizeof(float));
    DX9_CHECK(s->env.d3d->SetPixelShaderConstantF(reg, values, 1));
}

void Dx9DrawCollectLights(const Dx9LightSlot slots[32], uint32_t mask, bool lit, uint32_t fvf, bool noDirectional,
                          Dx9DrawLights* out) {
    *out = Dx9DrawLights{};
    if (!lit || (fvf & D3DFVF_DIFFUSE)) return;
    for (int i = 31; i >= 0; --i) {
        if (!(mask >> i & 1)) continue;
        const Dx9LightSlot& l = slots[i];
        if (l.kind == 0) {
            if (out->dirCount < 8 && !noDirectional) out->dir[out->dirCount++] = uint32_t(i);
        } else {
            ASSERT_AT(l.kind == 1, kSrc, 160);
            if (out->ptCount < 8) out->pt[out->ptCount++] = uint32_t(i);
        }
        for (int k = 0; k < 3; ++k) out->ambient[k] += l.b[k];
    }
}

Dx9DrawStates Dx9DrawPassStates(const Dx9DrawPassInput& in) {
    Dx9DrawStates s{};
    s.colorWrite = (in.passFlags & 4) ? 0 : (in.passFlags & 8) ? 8 : 15;
    if (in.programFlags & 0x20000) {
        s.setTextureFactor = true;
        s.textureFactor = in.drawColor;
    } else if (in.programFlags & 0x40000) {
        s.setTextureFactor = true;
        s.textureFactor = 0;
    }
    s.fogEnable = !(in.drawFlags & 0x100) && in.fogOn;
    s.setMultisample = in.multisampling;
    s.multisample = !(in.drawFlags & 0x200);
    if (in.drawFlags & 0x4)
        s.zFunc = D3DCMP_EQUAL;
    else if (in.noDepth)
        s.zFunc = D3DCMP_ALWAYS;
    else if (in.pass == 0 || (in.passFlags & 0x10) || (in.drawFlags & 0x40))
        s.zFunc = D3DCMP_LESSEQUAL;
    else
        s.zFunc = D3DCMP_EQUAL;
    const bool sorted = in.drawFlags & 0xE0000;
    const bool noWrite = in.noDepth || (in.programFlags & 0x3800000) ||
                         ((in.programFlags & 0x4000000) && (!(in.programFlags & 0x400000) || sorted)) ||
                         (in.programFlags & 0x100) || (in.passFlags & 0x40);
    s.zWrite = !noWrite;
    s.zEnable = !((in.programFlags & 0x80) || (in.passFlags & 0x20));
    s.depthBias = (in.pass > 0 && (in.programFlags & 0x40000000)) ? -float(in.pass) / 65535.f : 0.f;
    return s;
}

void Dx9DrawStateCacheReset(Dx9DrawStateCache* c) {
    // The device's defaults after a reset.
    c->colorWrite = 15;
    c->textureFactor = 0xFFFFFFFF;
    c->fogEnable = 0;
    c->multisample = 1;
    c->zFunc = D3DCMP_LESSEQUAL;
    c->zWrite = 1;
    c->zEnable = 1;
    c->depthBias = 0;
}

void Dx9DrawApplyStates(GfxDevice* d, Dx9DrawStateCache* c, const Dx9DrawStates& s) {
    auto set = [d](uint32_t& cached, D3DRENDERSTATETYPE st, uint32_t v) {
        if (cached == v) return;
        cached = v;
        DX9_CHECK(d->SetRenderState(st, v));
    };
    set(c->colorWrite, D3DRS_COLORWRITEENABLE, s.colorWrite);
    if (s.setTextureFactor) set(c->textureFactor, D3DRS_TEXTUREFACTOR, s.textureFactor);
    set(c->fogEnable, D3DRS_FOGENABLE, s.fogEnable);
    if (s.setMultisample) set(c->multisample, D3DRS_MULTISAMPLEANTIALIAS, s.multisample);
    set(c->zFunc, D3DRS_ZFUNC, s.zFunc);
    set(c->zWrite, D3DRS_ZWRITEENABLE, s.zWrite);
    set(c->zEnable, D3DRS_ZENABLE, s.zEnable);
    uint32_t bias;
    memcpy(&bias, &s.depthBias, 4);
    set(c->depthBias, D3DRS_DEPTHBIAS, bias);
}

float Dx9DrawTimeSeconds(uint64_t fileTime) { return float(double(fileTime % 288000000000ull) * 1e-7); }

void Dx9DrawUploadItemConstants(Dx9ShaderState* s, const uint32_t regs[Dx9ConstantCount], const Dx9Device* d,
                                const Dx9DrawLights& lights, bool lit, uint32_t drawColor) {
    auto put = [&](uint32_t id, float x, float y, float z, float w) {
        if (regs[id] == 0xFFFFFFFFu) return;
        const float v[4] = {x, y, z, w};
        Dx9DrawUploadVertexConstants(s, (regs[id] & 0xFFFF) | 1u << 16, v);
    };
    auto word = [](uint32_t w) {
        float f;
        memcpy(&f, &w, 4);
        return f;
    };
    if (lit) {
        put(grLightAmbient, lights.ambient[0], lights.ambient[1], lights.ambient[2], 0);
        for (uint32_t k = 0; k < lights.dirCount; ++k) {
            const Dx9LightSlot& l = d->lights[lights.dir[k]];
            put(grLightDirDir0 + k, word(l.words[0]), word(l.words[1]), word(l.words[2]), 0);
            put(grLightDirDiffuse0 + k, l.a[0], l.a[1], l.a[2], l.a[3]);
        }
        for (uint32_t k = 0; k < lights.ptCount; ++k) {
            const Dx9LightSlot& l = d->lights[lights.pt[k]];
            put(grLightPtPos0 + k, word(l.words[0]), word(l.words[1]), word(l.words[2]), l.range / 32);
            put(grLightPtDiffuse0 + k, l.a[0], l.a[1], l.a[2], l.range);
        }
        if (!lights.dirCount) {
            put(grLightDirDiffuse0, 0, 0, 0, 0);
            put(grLightDirDir0, 0, 0, 0, 0);
        }
    }
    const float k = 1.f / 255;
    put(grModelColor, float(drawColor >> 16 & 0xFF) * k, float(drawColor >> 8 & 0xFF) * k, float(drawColor & 0xFF) * k,
        float(drawColor >> 24) * k);
    put(grHazeColor, d->fog.colorF[0], d->fog.colorF[1], d->fog.colorF[2], d->fog.colorF[3]);
    put(grHazeHeight, d->haze.start, d->haze.invDoubleRange, d->haze.invRange, d->haze.endOverRange);
    put(grHazeParams, d->fog.start, d->fog.end, d->fog.invRange, d->fog.endOverRange);
}
