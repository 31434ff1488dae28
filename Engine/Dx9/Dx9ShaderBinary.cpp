// "DX9S" chunks and their program objects.
//
// Chunk layout (little-endian words; "rel" fields are signed offsets from
// the field's own position):
//   0 "DX9S", 4 size (bytes after the 8-byte header), 8 sampler block count,
//   12 rel -> rel entries -> sampler records {texture, word count, rel block},
//   16 shader count, 20 rel -> rel entries -> shader records {-, length,
//   token count, rel tokens, constant count, rel constant words, rel -> rel
//   entries -> names}, 24 technique count, 28 rel -> rel entries -> technique
//   records {"TECH", -, rel name, -, pass count, rel -> rel entries -> pass
//   records, u16 min pixel version, u16 min vertex version}.
//   Pass record: "PASS", -, render word count, rel render block, sampler
//   count, rel sampler indices, pixel index, vertex index, stage count, rel
//   words, rel stage references, lighting bits, pass flags.
#include "Engine/Dx9/Dx9ShaderBinary.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

constexpr const char* kSrc = "Dx9ShaderBinary";
constexpr uint32_t kTagDx9s = 0x53395844u, kTagTech = 0x48434554u, kTagPass = 0x53534150u;

// Bounded reads of a chunk: every read and every offset is checked against
// [0, end); a failed check sets `bad` and reads as 0.
struct Reader {
    const uint8_t* base;
    uint64_t end;
    bool bad = false;

    bool Has(int64_t at, uint64_t bytes) {
        if (at < 0 || uint64_t(at) > end || bytes > end - uint64_t(at)) bad = true;
        return !bad;
    }
    uint32_t U32(int64_t at) {
        if (!Has(at, 4)) return 0;
        uint32_t v;
        memcpy(&v, base + at, 4);
        return v;
    }
    // The target of a rel field, which must hold `bytes` bytes.
    int64_t Rel(int64_t at, uint64_t bytes) {
        const int64_t target = at + int64_t(int32_t(U32(at)));
        if (bad || !Has(target, bytes)) return -1;
        return target;
    }
    // An array of `count` words behind a rel field.
    bool Words(int64_t at, uint32_t count, std::vector<uint32_t>* out) {
        const int64_t t = Rel(at, uint64_t(count) * 4);
        if (t < 0) return false;
        out->resize(count);
        if (count) memcpy(out->data(), base + t, size_t(count) * 4);
        return true;
    }
    // A NUL-terminated name behind a rel field; the NUL must lie inside.
    bool Name(int64_t at, std::string* out) {
        const int64_t t = Rel(at, 1);
        if (t < 0) return false;
        const void* nul = memchr(base + t, 0, size_t(end - uint64_t(t)));
        if (!nul) return bad = true, false;
        out->assign(reinterpret_cast<const char*>(base + t), static_cast<const uint8_t*>(nul) - (base + t));
        return true;
    }
    // The record behind entry i of the rel array behind `at`.
    int64_t Entry(int64_t array, uint32_t i, uint64_t bytes) { return Rel(array + 4 * int64_t(i), bytes); }
};

// A state block holds exactly its masked values, and only managed states.
bool BlockSound(const std::vector<uint32_t>& b, uint32_t maskWords, bool render) {
    if (b.size() < maskWords) return false;
    uint32_t bits = 0;
    for (uint32_t w = 0; w < maskWords; ++w) {
        bits += uint32_t(__builtin_popcount(b[w]));
        for (uint32_t m = b[w]; m; m &= m - 1) {
            const uint32_t st = w * 32 + uint32_t(__builtin_ctz(m));
            if (render ? !Dx9ShaderRenderManaged(st) : !Dx9ShaderSamplerManaged(st)) return false;
        }
    }
    return b.size() == maskWords + bits;
}

// A value of a block (mask then ascending values), or `absent`.
bool BlockGet(const std::vector<uint32_t>& b, uint32_t state, uint32_t* value) {
    if (!((b[0] >> state) & 1)) return false;
    *value = b[1 + uint32_t(__builtin_popcount(b[0] & ((1u << state) - 1)))];
    return true;
}
std::vector<uint32_t> BlockWith(const std::vector<uint32_t>& b, uint32_t state, uint32_t value) {
    uint32_t values[32] = {};
    uint32_t mask = b[0];
    for (uint32_t st = 0, i = 1; st < 32; ++st)
        if ((mask >> st) & 1) values[st] = b[i++];
    mask |= 1u << state;
    values[state] = value;
    std::vector<uint32_t> out{mask};
    for (uint32_t st = 0; st < 32; ++st)
        if ((mask >> st) & 1) out.push_back(values[st]);
    return out;
}

}  // namespace

bool Dx9ShaderBinaryParse(const void* chunk, uint64_t available, Dx9ShaderChunk* out) {
    *out = Dx9ShaderChunk{};
    if (!chunk || available < 32) return false;
    Reader r{static_cast<const uint8_t*>(chunk), available};
    if (r.U32(0) != kTagDx9s) return false;
    const uint64_t end = 8 + uint64_t(r.U32(4));
    if (end > available || end < 32) return false;
    r.end = end;

    const uint32_t samplerCount = r.U32(8), shaderCount = r.U32(16), techCount = r.U32(24);
    const int64_t samplerArray = r.Rel(12, uint64_t(samplerCount) * 4);
    const int64_t shaderArray = r.Rel(20, uint64_t(shaderCount) * 4);
    const int64_t techArray = r.Rel(28, uint64_t(techCount) * 4);
    if (r.bad) return false;

    out->samplers.resize(samplerCount);
    for (uint32_t i = 0; i < samplerCount; ++i) {
        const int64_t rec = r.Entry(samplerArray, i, 12);
        if (rec < 0) return false;
        Dx9ChunkSampler& s = out->samplers[i];
        s.texture = int32_t(r.U32(rec));
        const uint32_t words = r.U32(rec + 4);
        if (words) {
            if (!r.Words(rec + 8, words, &s.block) || !BlockSound(s.block, 1, false)) return false;
        } else {
            s.block = {0};
        }
    }

    out->shaders.resize(shaderCount);
    for (uint32_t i = 0; i < shaderCount; ++i) {
        const int64_t rec = r.Entry(shaderArray, i, 28);
        if (rec < 0) return false;
        Dx9ChunkShader& sh = out->shaders[i];
        const uint64_t length = r.U32(rec + 4);
        if (!r.Has(rec, 8 + length)) return false;
        const uint32_t tokens = r.U32(rec + 8);
        if (!tokens || !r.Words(rec + 12, tokens, &sh.tokens)) return false;
        const uint32_t kind = sh.tokens[0] >> 16;
        if (kind != 0xFFFE && kind != 0xFFFF) return false;
        sh.pixel = kind == 0xFFFF;
        const uint32_t consts = r.U32(rec + 16);
        if (!r.Words(rec + 20, consts, &sh.constantWords)) return false;
        for (uint32_t w : sh.constantWords)
            if (w < 0x10000) return false;
        const int64_t names = r.Rel(rec + 24, uint64_t(consts) * 4);
        if (names < 0) return false;
        sh.names.resize(consts);
        for (uint32_t c = 0; c < consts; ++c)
            if (!r.Name(names + 4 * int64_t(c), &sh.names[c])) return false;
    }

    out->techniques.resize(techCount);
    for (uint32_t i = 0; i < techCount; ++i) {
        const int64_t rec = r.Entry(techArray, i, 28);
        if (rec < 0 || r.U32(rec) != kTagTech) return false;
        Dx9ChunkTechnique& t = out->techniques[i];
        std::string name;
        if (!r.Name(rec + 8, &name)) return false;
        t.first = name.empty() ? 0 : uint8_t(name[0]);
        const uint32_t versions = r.U32(rec + 24);
        t.minPixel = uint16_t(versions);
        t.minVertex = uint16_t(versions >> 16);
        const uint32_t passCount = r.U32(rec + 16);
        const int64_t passArray = r.Rel(rec + 20, uint64_t(passCount) * 4);
        if (passArray < 0) return false;
        t.passes.resize(passCount);
        for (uint32_t p = 0; p < passCount; ++p) {
            const int64_t pr = r.Entry(passArray, p, 52);
            if (pr < 0 || r.U32(pr) != kTagPass) return false;
            Dx9ChunkPass& ps = t.passes[p];
            if (!r.Words(pr + 12, r.U32(pr + 8), &ps.render) || !BlockSound(ps.render, 2, true)) return false;
            const uint32_t samplers = r.U32(pr + 16);
            // The state manager keeps samplers 0-6.
            if (samplers > 7 || !r.Words(pr + 20, samplers, &ps.samplers)) return false;
            for (uint32_t s : ps.samplers)
                if (s >= samplerCount) return false;
            ps.pixel = r.U32(pr + 24);
            ps.vertex = r.U32(pr + 28);
            if (ps.pixel >= shaderCount || !out->shaders[ps.pixel].pixel) return false;
            if (ps.vertex < shaderCount && out->shaders[ps.vertex].pixel) return false;
            const uint32_t stages = r.U32(pr + 32);
            if (stages > 7 || !r.Words(pr + 36, stages, &ps.words)) return false;
            std::vector<uint32_t> refs;
            if (!r.Words(pr + 40, stages, &refs)) return false;
            ps.refs.assign(refs.begin(), refs.end());
            for (uint32_t w : ps.words)
                if (!Dx9ShaderGenWordValid(w)) return false;
            ps.lighting = r.U32(pr + 44);
            ps.flags = r.U32(pr + 48);
        }
    }
    return !r.bad;
}

int32_t Dx9ShaderBinaryChooseTechnique(const Dx9ShaderChunk& c, uint32_t q, uint32_t pixelVersion,
                                       uint32_t vertexVersion, uint32_t programId) {
    if (q == 0) return -1;
    int32_t last = -1;
    for (size_t i = 0; i < c.techniques.size(); ++i) {
        const Dx9ChunkTechnique& t = c.techniques[i];
        if (t.minPixel > (pixelVersion & 0xFFFF) || t.minVertex > (vertexVersion & 0xFFFF)) continue;
        last = int32_t(i);
        bool chosen;
        switch (t.first) {
        case 'h': chosen = q > 2; break;
        case 'm': chosen = q > 1; break;
        case 'l': chosen = q > 0; break;
        default:
            LogMsgA(LOG_LEVEL_ERROR, "Invalid shader technique name for %u.", programId);
            chosen = true;
            break;
        }
        if (chosen) break;
    }
    return last;
}

namespace {

struct BinaryPass {
    uint32_t cull;
    uint32_t pixel;
    int32_t vertex;
    uint32_t lighting;
    uint32_t flags;
    std::vector<uint32_t> render;
    std::vector<int32_t> samplerTextures;
    std::vector<uint32_t> words;
    std::vector<int32_t> stageIds;
    std::vector<std::vector<uint32_t>> samplerBlocks;
    // The pixel shader of `pixel` and its bindings, as the cache gave them
    // when the pass was made: the pass holds the binary, whose shader is
    // made once and lives while the binary does.
    GfxShader* pixelShader = nullptr;
    const std::vector<Dx9ConstantBinding>* pixelBindings = nullptr;
    // Applied in this order: the render block with the cull mode after it,
    // the stage block of each sampler, then the sampler blocks.
    std::vector<Dx9KeptBlock> kept;
};

class BinaryProgram final : public Dx9ProgramObject {
public:
    BinaryProgram(Dx9ShaderState* s, uint32_t id) : Dx9ProgramObject(s, id) {}
    ~BinaryProgram() override { Drop(); }

    void Build() {
        const DdiCallbackTable* cb = m_state->env.callbacks;
        if (!cb || !cb->StageProgramGetFileChunk) return;
        uint32_t programFlags = 0, idCount = 0;
        const int32_t* ids = nullptr;
        const void* chunk = cb->StageProgramGetFileChunk(m_id, kTagDx9s, &programFlags, &idCount, &ids);
        if (!chunk) return;
        uint32_t size;
        memcpy(&size, static_cast<const uint8_t*>(chunk) + 4, 4);
        Dx9ShaderChunk parsed;
        if (!Dx9ShaderBinaryParse(chunk, 8 + uint64_t(size), &parsed)) {
            LogMsgA(LOG_LEVEL_ERROR, "Invalid shader data for %u.", m_id);
            return;
        }
        const Dx9ShaderEnv& env = m_state->env;
        const int32_t tech = Dx9ShaderBinaryChooseTechnique(parsed, env.shaderQuality, env.pixelShaderVersion,
                                                            env.vertexShaderVersion, m_id);
        if (tech < 0) return;
        Dx9ShaderCache* cache = m_state->cache;
        ASSERT_AT(cache, kSrc, 251);
        const bool upgrade = env.highQualityFilter == 1 && env.anisotropy;
        bool refused = false;
        for (const Dx9ChunkPass& cp : parsed.techniques[size_t(tech)].passes) {
            BinaryPass p{};
            if (programFlags & 4)
                p.cull = D3DCULL_CCW;
            else if (programFlags & 8)
                p.cull = D3DCULL_CW;
            else if (programFlags & 0x10)
                p.cull = D3DCULL_NONE;
            else
                p.cull = (cp.flags & 1) ? D3DCULL_CCW : (cp.flags & 2) ? D3DCULL_CW : D3DCULL_NONE;
            for (uint32_t si : cp.samplers) {
                const Dx9ChunkSampler& sb = parsed.samplers[si];
                p.samplerTextures.push_back(sb.texture);
                std::vector<uint32_t> block = sb.block;
                if (upgrade) {
                    uint32_t v;
                    const bool keep = (BlockGet(block, D3DSAMP_MINFILTER, &v) && v == D3DTEXF_POINT) ||
                                      (BlockGet(block, D3DSAMP_MIPFILTER, &v) && v <= D3DTEXF_POINT) ||
                                      (BlockGet(block, D3DSAMP_MAXANISOTROPY, &v) && v > env.anisotropy);
                    if (!keep) {
                        block = BlockWith(block, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
                        block = BlockWith(block, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
                        block = BlockWith(block, D3DSAMP_MAXANISOTROPY, env.anisotropy);
                    }
                }
                p.samplerBlocks.push_back(std::move(block));
            }
            for (int32_t ref : cp.refs) {
                if (ref == -1) {
                    p.stageIds.push_back(-1);
                    continue;
                }
                const uint32_t index = uint32_t(ref) & 0xFF;
                p.stageIds.push_back(index < idCount ? (ids[index] | (ref & 0x100)) : -1);
            }
            p.words = cp.words;
            p.render = cp.render;
            p.flags = cp.flags;
            p.lighting = cp.lighting | ((programFlags & 0x1000) ? 0x10 : 0);
            const Dx9ChunkShader& ps = parsed.shaders[cp.pixel];
            p.pixel = Register(ps);
            p.vertex = -1;
            Keep(&p);
            m_passes.push_back(std::move(p));
            BinaryPass& kept = m_passes.back();
            if (cp.vertex < parsed.shaders.size()) kept.vertex = int32_t(Register(parsed.shaders[cp.vertex]));
            // Shaders the device refuses leave the program to its
            // texture-stage form instead of ending the process.
            const std::vector<Dx9ConstantBinding>* b;
            kept.pixelShader = Dx9ShaderCacheGetPixelShader(cache, kept.pixel, &kept.pixelBindings);
            if (!kept.pixelShader) refused = true;
            if (kept.vertex >= 0 && !Dx9ShaderCacheGet(cache, &b, kept.vertex, 0, 0, 0, nullptr, env.boneBudget))
                refused = true;
            if (refused) break;
        }
        if (refused) {
            LogMsgA(LOG_LEVEL_ERROR, "Shaders of %u refused by the device; it is drawn without them.", m_id);
            Drop();
            return;
        }
        m_technique = tech;
        if (!m_passes.empty() && cb->IdSetLoaded) cb->IdSetLoaded(env.deviceId, 8, m_id);
    }

    uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs* out) override {
        if (pass >= m_passes.size()) return 0;
        ASSERT_AT(m_technique >= 0, kSrc, 318);
        BinaryPass& p = m_passes[pass];
        const uint32_t samplers = uint32_t(p.samplerBlocks.size());
        Dx9ShaderApplyKept(m_state, p.kept.data(), uint32_t(p.kept.size()));
        const std::vector<Dx9ConstantBinding>* bindings = p.pixelBindings;
        GfxShader* ps = p.pixelShader;
        if (ps != m_state->currentPs) {
            DX9_CHECK(m_state->env.d3d->SetPixelShader(ps));
            m_state->currentPs = ps;
        }
        uint32_t fog = m_state->env.fogColor;
        if (p.flags & 0x80)
            fog = 0;
        else if (p.flags & 0x100)
            fog = 0xFF7F7F7F;
        else if (p.flags & 0x200)
            fog = 0xFFFFFFFF;
        Dx9ShaderSendFogColor(m_state, fog);
        out->samplerCount = samplers;
        out->samplerTextures = p.samplerTextures.data();
        out->stageCount = uint32_t(p.words.size());
        out->texCoordWords = p.words.data();
        out->stageIds = p.stageIds.data();
        out->passFlags = p.flags;
        out->pixelBindings = bindings;
        return 1;
    }
    uint32_t PassCount() const override { return uint32_t(m_passes.size()); }
    void VertexShaderQuery(uint32_t pass, Dx9VertexShaderQuery* q) const override {
        ASSERT_AT(pass < m_passes.size(), kSrc, 353);
        const BinaryPass& p = m_passes[pass];
        q->binary = p.vertex;
        q->lightingBits = p.lighting;
        q->wordCount = uint32_t(p.words.size());
        q->words = p.words.data();
    }
    bool Usable() const override { return m_technique >= 0; }

private:
    void Keep(BinaryPass* p) {
        const uint32_t samplers = uint32_t(p->samplerBlocks.size());
        p->kept.resize(1 + 2 * size_t(samplers));
        Dx9ShaderKeepBlock(m_state, &p->kept[0], 0, 0, uint32_t(p->render.size()), p->render.data(),
                           int32_t(p->cull));
        for (uint32_t h = 0; h < samplers; ++h) {
            // A projected texture coordinate word divides by its last
            // component; the stage is told so.
            const bool projected = h < p->words.size() && p->words[h] != 0xFFFFFFFF && (p->words[h] & 0x100);
            const uint32_t stage[2] = {projected ? 1u << D3DTSS_TEXTURETRANSFORMFLAGS : 0, D3DTTFF_PROJECTED};
            Dx9ShaderKeepBlock(m_state, &p->kept[1 + h], 2, h, projected ? 2 : 1, stage);
        }
        for (uint32_t h = 0; h < samplers; ++h)
            Dx9ShaderKeepBlock(m_state, &p->kept[1 + samplers + h], 1, h, uint32_t(p->samplerBlocks[h].size()),
                               p->samplerBlocks[h].data());
    }

    uint32_t Register(const Dx9ChunkShader& sh) {
        std::vector<const char*> names;
        for (const std::string& n : sh.names) names.push_back(n.c_str());
        const Dx9ShaderRecordView v{sh.tokens.data(), uint32_t(sh.tokens.size()), sh.constantWords.data(),
                                    uint32_t(sh.constantWords.size()), names.data()};
        return Dx9ShaderCacheRegisterBinary(m_state->cache, v);
    }
    void Drop() {
        if (m_state->cache && !m_passes.empty()) {
            for (const BinaryPass& p : m_passes) {
                Dx9ShaderCacheReleaseBinary(m_state->cache, p.pixel);
                if (p.vertex >= 0) Dx9ShaderCacheReleaseBinary(m_state->cache, uint32_t(p.vertex));
            }
            // The binaries' shaders may die with them, and the device
            // unbinds a shader that dies. The manager forgets what it bound:
            // a shader made later at the same address would pass for the
            // bound one and never be bound.
            m_state->currentVs = nullptr;
            m_state->currentPs = nullptr;
        }
        m_passes.clear();
        m_technique = -1;
    }

    int32_t m_technique = -1;
    std::vector<BinaryPass> m_passes;
};

}  // namespace

Dx9ProgramObject* Dx9ShaderBinaryCreate(Dx9ShaderState* s, uint32_t id) {
    auto* p = new BinaryProgram(s, id);
    p->Build();
    return p;
}
