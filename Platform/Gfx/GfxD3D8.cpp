// The Direct3D 8-shaped face.
#include "Platform/Gfx/GfxD3D8.h"

#include <cstring>

// Presents the Direct3D 8 call signatures on top of a shared core, which does the real work. The
// GfxDirect3D8 object creates a core object and hands out GfxDevice8 wrappers, each around one
// core device. Each device call here first asks the core's Enter, does its work only if that
// returns zero, and passes the result through Log, whose return value goes to the caller. What
// Direct3D 8 shapes differently is translated on the way: shader handles, vertex declaration
// tokens, sampler states set as stage states, and the base vertex index given with the index
// buffer. Handles index two tables that only grow, so a handle stays tied to its slot.
GfxDirect3D8::GfxDirect3D8() : m_core(new GfxDirect3D(8)) {}

GfxDirect3D8::~GfxDirect3D8() { m_core->Release(); }

// The out pointer is cleared before the core is asked, so a failed call leaves null there and not
// a stale device. A wrapper is built only once the core device exists, and its destructor later
// releases that core device.
HRESULT GfxDirect3D8::CreateDevice(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour,
                                   D3DPRESENT_PARAMETERS* params, GfxDevice8** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // Direct3D 8's present parameters have no quality level, so whatever the caller left in that
    // field is overwritten before the core reads it.
    if (params)
        params->MultiSampleQuality = 0;
    GfxDevice* core = nullptr;
    const HRESULT r = m_core->CreateDevice(adapter, type, window, behaviour, params, &core);
    if (r)
        return r;
    *device = new GfxDevice8(core);
    return D3D_OK;
}

// Shaders and declarations are released before the core device that created them. Null entries are
// normal here: deleting a shader empties its slot without removing it, and a vertex shader made
// from a declaration alone has no shader object.
GfxDevice8::~GfxDevice8() {
    for (VertexShader& v : m_vertexShaders) {
        if (v.shader)
            v.shader->Release();
        if (v.declaration)
            v.declaration->Release();
    }
    for (GfxShader* p : m_pixelShaders)
        if (p)
            p->Release();
    m_core->Release();
}

HRESULT GfxDevice8::ResourceManagerDiscardBytes(uint32_t bytes) {
    HRESULT r = m_core->Enter(GfxMethod::ResourceManagerDiscardBytes);
    return m_core->Log(GfxMethod::ResourceManagerDiscardBytes, r, bytes);
}

HRESULT GfxDevice8::CreateImageSurface(uint32_t w, uint32_t h, D3DFORMAT format, GfxSurface** surface) {
    HRESULT r = m_core->Enter(GfxMethod::CreateImageSurface);
    if (!r)
        r = m_core->CreateSurfaceImpl(w, h, format, D3DPOOL_SYSTEMMEM, 0, D3DMULTISAMPLE_NONE, true, surface);
    // Width and height share one log argument: 640 by 480 is logged with 640 in the upper 32 bits
    // and 480 in the lower.
    return m_core->Log(GfxMethod::CreateImageSurface, r, uint64_t(w) << 32 | h, format);
}

// With a count of zero the whole source is copied, but only if it fits inside the destination in
// both directions. Otherwise each rectangle is copied in turn, and without points the core gets a
// null destination point.
HRESULT GfxDevice8::CopyRects(GfxSurface* src, const GfxRect* rects, uint32_t count, GfxSurface* dst,
                              const GfxPoint* points) {
    HRESULT r = m_core->Enter(GfxMethod::CopyRects);
    if (!r) {
        if (!src || !dst || (count && !rects))
            r = D3DERR_INVALIDCALL;
        else if (!count)
            r = src->Width() <= dst->Width() && src->Height() <= dst->Height()
                    ? m_core->CopySurfaceImpl(src, nullptr, dst, nullptr)
                    : D3DERR_INVALIDCALL;
        // Stops at the first failing rectangle; those copied before it stay copied. An error found
        // above also keeps the loop from starting.
        for (uint32_t i = 0; i < count && !r; ++i)
            r = m_core->CopySurfaceImpl(src, &rects[i], dst, points ? &points[i] : nullptr);
    }
    return m_core->Log(GfxMethod::CopyRects, r, GfxArg(src), count, GfxArg(dst));
}

HRESULT GfxDevice8::GetFrontBuffer(GfxSurface* destination) {
    HRESULT r = m_core->Enter(GfxMethod::GetFrontBuffer);
    if (!r)
        r = m_core->FrontBufferImpl(destination);
    return m_core->Log(GfxMethod::GetFrontBuffer, r, GfxArg(destination));
}

HRESULT GfxDevice8::SetRenderTarget(GfxSurface* target, GfxSurface* depth) {
    HRESULT r = m_core->Enter(GfxMethod::SetRenderTarget);
    // A null target means "keep the current one", so the bound target is passed again. The depth
    // surface has no such fallback and goes through as given, null included.
    if (!r)
        r = m_core->SetRenderTargetImpl(0, target ? target : m_core->State().renderTarget, true, depth);
    return m_core->Log(GfxMethod::SetRenderTarget, r, GfxArg(target), GfxArg(depth));
}

namespace {
// Stage-state numbers of Direct3D 8 that are sampler states, and the sampler
// state each one is (0: a real stage state).
D3DSAMPLERSTATETYPE SamplerOf(uint32_t type) {
    switch (type) {
    case D3DTSS_ADDRESSU: return D3DSAMP_ADDRESSU;
    case D3DTSS_ADDRESSV: return D3DSAMP_ADDRESSV;
    case D3DTSS_BORDERCOLOR: return D3DSAMP_BORDERCOLOR;
    case D3DTSS_MAGFILTER: return D3DSAMP_MAGFILTER;
    case D3DTSS_MINFILTER: return D3DSAMP_MINFILTER;
    case D3DTSS_MIPFILTER: return D3DSAMP_MIPFILTER;
    case D3DTSS_MIPMAPLODBIAS: return D3DSAMP_MIPMAPLODBIAS;
    case D3DTSS_MAXMIPLEVEL: return D3DSAMP_MAXMIPLEVEL;
    case D3DTSS_MAXANISOTROPY: return D3DSAMP_MAXANISOTROPY;
    case D3DTSS_ADDRESSW: return D3DSAMP_ADDRESSW;
    default: return D3DSAMPLERSTATETYPE(0);
    }
}
}  // namespace

// One Direct3D 8 call covers what the core keeps in two tables, so SamplerOf decides whether the
// value goes to the sampler or to the stage. GetTextureStageState makes the same choice, and the
// two must agree or a value would be read from the wrong table.
HRESULT GfxDevice8::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    HRESULT r = m_core->Enter(GfxMethod::SetTextureStageState);
    if (!r) {
        const D3DSAMPLERSTATETYPE s = SamplerOf(type);
        if (stage >= GfxState::Stages)
            r = D3DERR_INVALIDCALL;
        else if (s) {
            // Direct3D 8's cubic filters are linear ones on this device.
            if ((s == D3DSAMP_MAGFILTER || s == D3DSAMP_MINFILTER) && (value == 4 || value == 5))
                value = D3DTEXF_LINEAR;
            r = m_core->SetSamplerStateImpl(stage, s, value);
        } else if (type == D3DTSS_CONSTANT || type == D3DTSS_COLORARG0 || type == D3DTSS_ALPHAARG0 ||
                   type == D3DTSS_RESULTARG) {
            // Direct3D 8 has COLORARG0, ALPHAARG0 and RESULTARG but no CONSTANT.
            r = type == D3DTSS_CONSTANT ? D3DERR_INVALIDCALL : m_core->SetStageStateImpl(stage, type, value);
        } else
            r = m_core->SetStageStateImpl(stage, type, value);
    }
    // A cubic filter has been replaced by this point, so the log shows the linear value and not
    // the one the caller passed.
    return m_core->Log(GfxMethod::SetTextureStageState, r, stage, type, value);
}

HRESULT GfxDevice8::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) {
    HRESULT r = m_core->Enter(GfxMethod::GetTextureStageState);
    if (!r) {
        const D3DSAMPLERSTATETYPE s = SamplerOf(type);
        // The type is checked before either table is indexed, as it comes straight from the caller
        // and is used as an index when it isn't a sampler state.
        if (!value || stage >= GfxState::Stages || type >= GfxStageStateSlots)
            r = D3DERR_INVALIDCALL;
        else
            *value = s ? m_core->State().sampler[stage][s] : m_core->State().stage[stage][type];
    }
    return m_core->Log(GfxMethod::GetTextureStageState, r, stage, type);
}

HRESULT GfxDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primCount) {
    HRESULT r = m_core->Enter(GfxMethod::DrawIndexedPrimitive);
    // Direct3D 8 passes no base vertex with the draw; the value stored by the last successful
    // SetIndices is used.
    if (!r)
        r = m_core->DrawImpl({type, true, int32_t(m_core->State().baseVertexIndex), minIndex, numVertices, startIndex,
                              primCount, nullptr, 0, nullptr, D3DFMT_UNKNOWN});
    return m_core->Log(GfxMethod::DrawIndexedPrimitive, r, type, minIndex, uint64_t(numVertices) << 32 | startIndex,
                       primCount);
}

// Builds a declaration and, if there is bytecode, a shader, then stores both in a new slot with
// the constants found in the declaration. The handle is the one-based slot number shifted left
// with bit 0 set, so the first slot gives 3 and the second 5. A null function is allowed and
// leaves the slot with a declaration only.
HRESULT GfxDevice8::CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                                       uint32_t usage) {
    HRESULT r = m_core->Enter(GfxMethod::CreateVertexShader);
    if (!r) {
        // Stands as the result if the argument check below fails.
        r = D3DERR_INVALIDCALL;
        if (declaration && handle && !(usage & ~D3DUSAGE_SOFTWAREPROCESSING)) {
            // Translate the declaration: stream tokens select the stream,
            // register tokens append an element at the running offset.
            static const uint8_t sizes[] = {4, 8, 12, 16, 4, 4, 4, 8};
            static const uint8_t types[] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                            D3DDECLTYPE_FLOAT4, D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_UBYTE4,
                                            D3DDECLTYPE_SHORT2, D3DDECLTYPE_SHORT4};
            std::vector<GfxVertexDeclaration::Element> elements;
            std::vector<std::pair<uint32_t, std::vector<float>>> constants;
            uint32_t stream = 0, offset = 0;
            bool ok = true;
            size_t i = 0;
            // The 4096-token limit stops a declaration with no end token from being read forever;
            // reaching it is treated as an error after the loop.
            for (; i < 4096 && declaration[i] != D3DVSD_END && ok; ++i) {
                // The top three bits give the token kind. Kinds not handled below reject the
                // declaration.
                const uint32_t t = declaration[i], kind = t >> 29;
                if (t == D3DVSD_NOP)
                    continue;
                if (kind == 1) {
                    stream = t & 0xF;
                    // Offsets count from the start of each stream's vertex, so choosing a stream
                    // starts again at zero.
                    offset = 0;
                } else if (kind == 2 && (t & 0x10000000u)) {
                    // A skip token adds no element; it moves the offset by a number of 4-byte
                    // units, so a count of 3 skips 12 bytes.
                    offset += ((t >> 16) & 0xF) * 4;
                } else if (kind == 2) {
                    const uint32_t type = (t >> 16) & 0xF, reg = t & 0x1F;
                    if (type >= sizeof sizes || reg >= 16)
                        ok = false;
                    else {
                        // With a FLOAT3 followed by a D3DCOLOR, the first element lands at offset
                        // 0 and the second at 12, leaving the offset at 16. The register number
                        // doubles as the texture coordinate index, which keeps elements with
                        // different registers distinct.
                        elements.push_back({{uint16_t(stream), uint16_t(offset), types[type], D3DDECLMETHOD_DEFAULT,
                                             D3DDECLUSAGE_TEXCOORD, uint8_t(reg)},
                                            int32_t(reg)});
                        offset += sizes[type];
                    }
                } else if (kind == 4) {
                    const uint32_t count = (t >> 25) & 0xF, reg = t & 0x7F;
                    std::vector<float> v(size_t(count) * 4);
                    memcpy(v.data(), &declaration[i + 1], v.size() * 4);
                    constants.push_back({reg, std::move(v)});
                    // Steps over the constant data so it isn't parsed as tokens. A count of 2
                    // skips 8 values, and the loop's own increment passes the token itself.
                    i += size_t(count) * 4;
                } else
                    ok = false;
            }
            GfxVertexDeclaration* decl = nullptr;
            GfxShader* shader = nullptr;
            r = ok && i < 4096 ? m_core->CreateDeclarationImpl(std::move(elements), &decl) : D3DERR_INVALIDCALL;
            if (!r && function)
                r = m_core->CreateShaderImpl(true, function, 1u << 20, &shader);
            // If the declaration was made but the shader failed, the declaration must be released
            // here, since no slot will own it.
            if (r) {
                if (decl)
                    decl->Release();
            } else {
                m_vertexShaders.push_back({shader, decl, std::move(constants), true});
                *handle = uint32_t(m_vertexShaders.size()) << 1 | 1;
            }
        }
    }
    return m_core->Log(GfxMethod::CreateVertexShader, r, function ? uint64_t(function[0]) : 0, usage);
}

// Bit 0 tells the two uses apart: clear means a fixed vertex format code, set means a handle from
// CreateVertexShader. For a format the shader is unbound only after the format is accepted, so a
// rejected one leaves the shader bound.
HRESULT GfxDevice8::SetVertexShader(uint32_t handle) {
    HRESULT r = m_core->Enter(GfxMethod::SetVertexShader);
    if (!r) {
        if (!(handle & 1)) {
            r = m_core->SetFvfImpl(handle);
            if (!r)
                m_core->SetVertexShaderImpl(nullptr);
        } else {
            // Undoes the handle encoding: 3 becomes slot 0. A handle of 1 wraps around to the
            // largest value and fails the range check.
            const uint32_t i = (handle >> 1) - 1;
            if (i >= m_vertexShaders.size() || !m_vertexShaders[i].live)
                r = D3DERR_INVALIDCALL;
            else {
                VertexShader& v = m_vertexShaders[i];
                m_core->SetDeclarationImpl(v.declaration);
                m_core->SetVertexShaderImpl(v.shader);
                // Constants embedded in the declaration are loaded again at each bind, overwriting
                // what the caller had put in those registers.
                for (const auto& c : v.constants)
                    m_core->SetVsConstImpl(c.first, c.second.data(), uint32_t(c.second.size() / 4));
            }
        }
    }
    return m_core->Log(GfxMethod::SetVertexShader, r, handle);
}

HRESULT GfxDevice8::DeleteVertexShader(uint32_t handle) {
    HRESULT r = m_core->Enter(GfxMethod::DeleteVertexShader);
    if (!r) {
        const uint32_t i = (handle >> 1) - 1;
        if (!(handle & 1) || i >= m_vertexShaders.size() || !m_vertexShaders[i].live)
            r = D3DERR_INVALIDCALL;
        else {
            VertexShader& v = m_vertexShaders[i];
            if (v.shader)
                v.shader->Release();
            if (v.declaration)
                v.declaration->Release();
            // The slot is emptied but kept, as erasing it would shift later slots and break their
            // handles. The live flag marks the deletion, since a null shader alone can also mean a
            // declaration without bytecode.
            v = {nullptr, nullptr, {}, false};
        }
    }
    return m_core->Log(GfxMethod::DeleteVertexShader, r, handle);
}

HRESULT GfxDevice8::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    HRESULT r = m_core->Enter(GfxMethod::SetVertexShaderConstant);
    if (!r)
        r = m_core->SetVsConstImpl(reg, static_cast<const float*>(data), count);
    return m_core->Log(GfxMethod::SetVertexShaderConstant, r, reg, count);
}

// Pixel shader handles are plain one-based slot numbers, without the tag bit of vertex shader
// handles, which leaves 0 free to mean "no shader".
HRESULT GfxDevice8::CreatePixelShader(const uint32_t* function, uint32_t* handle) {
    HRESULT r = m_core->Enter(GfxMethod::CreatePixelShader);
    if (!r) {
        GfxShader* shader = nullptr;
        r = handle ? m_core->CreateShaderImpl(false, function, 1u << 20, &shader) : D3DERR_INVALIDCALL;
        if (!r) {
            m_pixelShaders.push_back(shader);
            *handle = uint32_t(m_pixelShaders.size());
        }
    }
    return m_core->Log(GfxMethod::CreatePixelShader, r, function ? uint64_t(function[0]) : 0);
}

HRESULT GfxDevice8::SetPixelShader(uint32_t handle) {
    HRESULT r = m_core->Enter(GfxMethod::SetPixelShader);
    if (!r) {
        // Zero passes the check and unbinds the current pixel shader; a deleted slot is null and
        // is refused.
        if (handle && (handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1]))
            r = D3DERR_INVALIDCALL;
        else
            r = m_core->SetPixelShaderImpl(handle ? m_pixelShaders[handle - 1] : nullptr);
    }
    return m_core->Log(GfxMethod::SetPixelShader, r, handle);
}

HRESULT GfxDevice8::DeletePixelShader(uint32_t handle) {
    HRESULT r = m_core->Enter(GfxMethod::DeletePixelShader);
    if (!r) {
        if (!handle || handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1])
            r = D3DERR_INVALIDCALL;
        else {
            m_pixelShaders[handle - 1]->Release();
            // Nulling the slot makes a second delete or a later bind of this handle fail, and
            // keeps the destructor from releasing the shader twice.
            m_pixelShaders[handle - 1] = nullptr;
        }
    }
    return m_core->Log(GfxMethod::DeletePixelShader, r, handle);
}

HRESULT GfxDevice8::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    HRESULT r = m_core->Enter(GfxMethod::SetPixelShaderConstant);
    if (!r)
        r = m_core->SetPsConstImpl(reg, static_cast<const float*>(data), count);
    return m_core->Log(GfxMethod::SetPixelShaderConstant, r, reg, count);
}

HRESULT GfxDevice8::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride) {
    HRESULT r = m_core->Enter(GfxMethod::SetStreamSource);
    // Direct3D 8 streams have no byte offset, so the core gets 0.
    if (!r)
        r = m_core->SetStreamImpl(stream, buffer, 0, stride);
    return m_core->Log(GfxMethod::SetStreamSource, r, stream, GfxArg(buffer), stride);
}

HRESULT GfxDevice8::SetIndices(GfxIndexBuffer* indices, uint32_t baseVertexIndex) {
    HRESULT r = m_core->Enter(GfxMethod::SetIndices);
    if (!r) {
        // The base index is stored only if the buffer was accepted, so a failed call leaves the
        // earlier value for DrawIndexedPrimitive.
        r = m_core->SetIndicesImpl(indices);
        if (!r)
            m_core->State().baseVertexIndex = baseVertexIndex;
    }
    return m_core->Log(GfxMethod::SetIndices, r, GfxArg(indices), baseVertexIndex);
}
