// What the device was given to draw, read back from its call log: for each
// indexed draw the vertex and index bytes of the buffers the stream and the
// index source named at the time, and the textures of its stages. The
// buffers are read after the frame, so a check draws one model at a time,
// and before the device goes.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Gfx/GfxCore.h"
#include "Platform/Gfx/GfxLog.h"

namespace envtest {

// A copy of a texture's levels as the device holds them.
struct DrawnTexture {
    struct Level {
        uint32_t width, height, pitch;
        std::vector<uint8_t> bytes;   // height x pitch
    };
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<Level> levels;
};

inline DrawnTexture CopyTexture(const GfxBaseTexture* t) {
    DrawnTexture out;
    if (!t || t->Type() != D3DRTYPE_TEXTURE) return out;
    out.format = t->Format();
    for (uint32_t l = 0; l < t->GetLevelCount(); ++l) {
        const GfxSurface* s = t->Level(0, l);
        out.levels.push_back({s->Width(), s->Height(), s->Pitch(),
                              std::vector<uint8_t>(s->Bits(), s->Bits() + s->Bytes())});
    }
    return out;
}

struct DrawnMesh {
    uint8_t  face = 0;     // 8 or 9: the face the draw entered
    uint32_t fvf = 0;      // the last SetFVF of a Direct3D 9 face, 0 when none
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t>  vertices;   // vertexCount x stride, from the draw's first vertex
    std::vector<uint32_t> indices;    // relative to that vertex
    DrawnTexture textures[8];        // the stages' textures at the draw
    bool     readable = false;        // the ranges lay inside the buffers

    template <typename V>
    V Vertex(uint32_t i) const {
        V v;
        memcpy(&v, vertices.data() + size_t(i) * stride, sizeof v);
        return v;
    }
};

// The indexed triangle-list draws of the log from record `from` on.
inline std::vector<DrawnMesh> DrawnMeshes(uint32_t from) {
    std::vector<DrawnMesh> out;
    const GfxVertexBuffer* vb = nullptr;
    const GfxIndexBuffer* ib = nullptr;
    uint32_t offset = 0, stride = 0, fvf = 0;
    int32_t base8 = 0;
    const GfxBaseTexture* textures[8] = {};
    const GfxCallLog& log = GfxLog();
    for (uint32_t i = from; i < log.Size(); ++i) {
        const GfxCall& c = log.At(i);
        if (c.result != 0) continue;
        switch (c.method) {
        case GfxMethod::SetStreamSource:
            if (c.arg[0] != 0) break;
            vb = reinterpret_cast<const GfxVertexBuffer*>(c.arg[1]);
            // Direct3D 8: (stream, buffer, stride); Direct3D 9: (stream, buffer, offset, stride).
            offset = c.face == 8 ? 0 : uint32_t(c.arg[2]);
            stride = uint32_t(c.face == 8 ? c.arg[2] : c.arg[3]);
            break;
        case GfxMethod::SetIndices:
            ib = reinterpret_cast<const GfxIndexBuffer*>(c.arg[0]);
            if (c.face == 8) base8 = int32_t(c.arg[1]);
            break;
        case GfxMethod::SetFVF: fvf = uint32_t(c.arg[0]); break;
        case GfxMethod::SetTexture:
            if (c.arg[0] < 8) textures[c.arg[0]] = reinterpret_cast<const GfxBaseTexture*>(c.arg[1]);
            break;
        case GfxMethod::DrawIndexedPrimitive: {
            if (c.arg[0] != D3DPT_TRIANGLELIST) break;
            DrawnMesh m;
            m.face = c.face;
            m.fvf = c.face == 9 ? fvf : 0;
            m.stride = stride;
            for (uint32_t k = 0; k < 8; ++k) m.textures[k] = CopyTexture(textures[k]);
            const int32_t base = c.face == 8 ? base8 : int32_t(uint32_t(c.arg[1] >> 32));
            const uint32_t minIndex = uint32_t(c.arg[1]);
            const uint32_t count = uint32_t(c.arg[2] >> 32), start = uint32_t(c.arg[2]);
            const uint32_t n = 3 * uint32_t(c.arg[3]);
            m.vertexCount = count;
            const int64_t first = int64_t(offset) + (int64_t(base) + minIndex) * stride;
            if (vb && ib && first >= 0 && uint64_t(first) + uint64_t(count) * stride <= vb->Length() &&
                2 * (uint64_t(start) + n) <= ib->Length() && ib->Format() == D3DFMT_INDEX16) {
                m.readable = true;
                m.vertices.assign(vb->Bits() + first, vb->Bits() + first + size_t(count) * stride);
                const auto* idx = reinterpret_cast<const uint16_t*>(ib->Bits()) + start;
                for (uint32_t k = 0; k < n; ++k) m.indices.push_back(uint32_t(idx[k]) - minIndex);
            }
            out.push_back(std::move(m));
            break;
        }
        default: break;
        }
    }
    return out;
}

}  // namespace envtest
