// The shader cache (simplification of refused keys, binary registry,
// binding lists) and the state manager over a headless device.
#include "Engine/Dx9/Dx9ShaderCache.h"

#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

constexpr uint32_t kXyzNormal = 0x12;
const char* const kReduce = "Failed to create vertex shader, reducing complexity.";

bool Binds(const std::vector<Dx9ConstantBinding>& b, uint32_t id) {
    for (const auto& x : b)
        if (x.id == id) return true;
    return false;
}

std::vector<uint32_t> Shader(uint32_t version, uint32_t extra) { return {version, 0x1, 0x800F0000, 0xA0E40000 | extra, 0xFFFF}; }

}  // namespace

TEST_F(Dx9ShaderTest, RefusedKeysDropPointLightsThenDirectionalLightsThenHaze) {
    Make();
    LogCapture log;
    // Five refusals: 3, 2, 1 and 0 point lights with one directional light,
    // then no lights with haze 0; haze 2 is taken.
    GfxFaultFail(GfxMethod::CreateVertexShader, D3DERR_INVALIDCALL, 1, 5);
    const uint32_t asked = 0x100 | 3 << 3 | 1;   // 3 point, 1 directional, haze 0
    const std::vector<Dx9ConstantBinding>* b = nullptr;
    GfxShader* s = Dx9ShaderCacheGet(state->cache, &b, -1, asked, kXyzNormal, 0, nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.Count(kReduce), 5u);
    // Left: no lights, haze 2.
    EXPECT_FALSE(Binds(*b, grLightPtPos0));
    EXPECT_FALSE(Binds(*b, grLightDirDir0));
    EXPECT_FALSE(Binds(*b, grHazeParams));
    EXPECT_TRUE(Binds(*b, grLightAmbient));   // bits 8 and up stay
    // The key asked for finds the simplified shader without a new creation.
    GfxLog().Clear();
    const std::vector<Dx9ConstantBinding>* again = nullptr;
    EXPECT_EQ(Dx9ShaderCacheGet(state->cache, &again, -1, asked, kXyzNormal, 0, nullptr, 0), s);
    EXPECT_EQ(again, b);
    EXPECT_EQ(Calls(GfxMethod::CreateVertexShader), 0u);
}

TEST_F(Dx9ShaderTest, KeysBeyondTheShaderModelAreSimplifiedUntilTheDeviceTakesThem) {
    Make();
    LogCapture log;
    struct Case {
        uint32_t lighting, fvf;
        std::vector<uint32_t> words;
        bool outgrowsConstants;
    };
    // 7 + 7 lights with height haze pass the 128 instruction slots; a packed
    // frame with tangent-space vectors and height haze passes the 12
    // temporaries; seven texture matrices beside 7 + 7 lights need more
    // than the 53 constant registers below the bones (the generator says
    // so itself, the device never sees it).
    const uint32_t matrixFromPosition = 0x10000 | 12;
    const Case cases[] = {{0x100 | 0x40 | 7 << 3 | 7, kXyzNormal, {}, false},
                          {0x141, 0x40002 | 0x70000 | 0x100, {0x218, 0x1A}, false},
                          {0x100 | 7 << 3 | 7, kXyzNormal, std::vector<uint32_t>(7, matrixFromPosition), true}};
    for (const Case& c : cases) {
        LogCapture::Lines().clear();
        std::vector<uint32_t> t;
        std::vector<Dx9ConstantBinding> direct;
        const bool fits = Dx9ShaderGenerate(&t, &direct, c.lighting, c.fvf, uint32_t(c.words.size()), c.words.data(), 0);
        EXPECT_EQ(fits, !c.outgrowsConstants) << std::hex << c.lighting;
        GfxShader* refused = nullptr;
        if (fits) {
            ASSERT_NE(state->env.d3d->CreateVertexShader(t.data(), &refused), D3D_OK);
        }
        const std::vector<Dx9ConstantBinding>* b = nullptr;
        EXPECT_NE(Dx9ShaderCacheGet(state->cache, &b, -1, c.lighting, c.fvf, uint32_t(c.words.size()),
                                    c.words.data(), 0),
                  nullptr);
        EXPECT_GE(log.Count(kReduce), 1u);
    }
}

TEST_F(Dx9ShaderTest, AKeyRefusedInItsSimplestFormGivesNoShaderAndTheItemIsSkipped) {
    Make();
    LogCapture log;
    GfxFaultFail(GfxMethod::CreateVertexShader, D3DERR_INVALIDCALL, 1, 100);
    const std::vector<Dx9ConstantBinding>* b = nullptr;
    EXPECT_EQ(Dx9ShaderCacheGet(state->cache, &b, -1, 0x100 | 1, kXyzNormal, 0, nullptr, 0), nullptr);
    EXPECT_EQ(log.Count(kReduce), 3u);   // dir 1, haze 0, haze 2
    GfxLog().Clear();
    EXPECT_EQ(Dx9ShaderCacheGet(state->cache, &b, -1, 0x100 | 1, kXyzNormal, 0, nullptr, 0), nullptr);
    EXPECT_EQ(Calls(GfxMethod::CreateVertexShader), 0u);
}

TEST_F(Dx9ShaderTest, BinariesAreSharedCountedAndTheirIndicesReused) {
    Make();
    const auto a = Shader(0xFFFE0101, 0), other = Shader(0xFFFE0101, 1);
    const uint32_t words[] = {0x10005};
    const char* names[] = {"grWorldViewProj"};
    const Dx9ShaderRecordView va{a.data(), uint32_t(a.size()), words, 1, names};
    const Dx9ShaderRecordView vo{other.data(), uint32_t(other.size()), words, 1, names};
    const uint32_t i = Dx9ShaderCacheRegisterBinary(state->cache, va);
    EXPECT_EQ(Dx9ShaderCacheRegisterBinary(state->cache, va), i);
    EXPECT_EQ(Dx9ShaderCacheBinaryRefs(state->cache, i), 2u);
    const uint32_t j = Dx9ShaderCacheRegisterBinary(state->cache, vo);
    EXPECT_NE(j, i);
    // A vertex shader made from the binary dies with its last release.
    const std::vector<Dx9ConstantBinding>* b = nullptr;
    GfxShader* vs = Dx9ShaderCacheGet(state->cache, &b, int32_t(i), 0x123, 0x456, 0, nullptr, 0);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(*b, (std::vector<Dx9ConstantBinding>{{grWorldViewProj, 0x10005}}));
    vs->AddRef();
    Dx9ShaderCacheReleaseBinary(state->cache, i);
    EXPECT_EQ(Dx9ShaderCacheBinaryRefs(state->cache, i), 1u);
    EXPECT_EQ(vs->RefCount(), 2u);
    Dx9ShaderCacheReleaseBinary(state->cache, i);
    EXPECT_EQ(Dx9ShaderCacheBinaryRefs(state->cache, i), 0u);
    EXPECT_EQ(vs->RefCount(), 1u);
    vs->Release();
    const auto third = Shader(0xFFFE0101, 2);
    const Dx9ShaderRecordView vt{third.data(), uint32_t(third.size()), words, 1, names};
    EXPECT_EQ(Dx9ShaderCacheRegisterBinary(state->cache, vt), i);
    EXPECT_DEATH(Dx9ShaderCacheReleaseBinary(state->cache, 99), "");
}

TEST(Dx9ShaderConstants, NamesResolveByBinarySearchAndBindingsSortById) {
    const struct {
        const char* name;
        uint32_t id;
    } cases[] = {{"grProjection", 0}, {"grWorldViewProj", 5}, {"grLightDirDir7", 22}, {"grLightPtPos0", 31},
                 {"grBones", 53},     {"grHazeParams", 52},   {"grBonesX", 54},      {"gr", 54},
                 {"xgrView", 54},     {"", 54}};
    for (const auto& c : cases) EXPECT_EQ(Dx9ConstantFind(c.name), c.id) << c.name;
    for (uint32_t id = 0; id < Dx9ConstantCount; ++id) EXPECT_EQ(Dx9ConstantFind(Dx9ConstantName(id)), id);

    FakeEngine engine;
    FakeEngine::Current() = &engine;
    engine.matConsts = {"first"};
    DdiCallbackTable t = engine.Table();
    Dx9ShaderBinaryRecord r;
    r.names = {"tint", "grWorldViewProj", "grNotOne", "grBones"};
    r.constantWords = {0x10000, 0x40004, 0x10008, 0xC0035};
    std::vector<Dx9ConstantBinding> out;
    Dx9ShaderCacheBindConstants(&t, r, &out);
    EXPECT_EQ(out, (std::vector<Dx9ConstantBinding>{
                       {grWorldViewProj, 0x40004}, {grBones, 0xC0035}, {55, 0x10000}, {56, 0x10008}}));
    FakeEngine::Current() = nullptr;
}

// ---------------------------------------------------------- state manager

TEST_F(Dx9ShaderTest, BlocksSendOnlyWhatChangesAndDroppedStatesReturnToDefault) {
    Make();
    const uint32_t block[] = {(1u << D3DRS_SRCBLEND) | (1u << D3DRS_ALPHABLENDENABLE), 1u << (D3DRS_STENCILPASS - 32),
                              5, 1, 3};
    GfxLog().Clear();
    Dx9ShaderApplyRenderBlock(state, 5, block);
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 3u);
    GfxLog().Clear();
    Dx9ShaderApplyRenderBlock(state, 5, block);
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 0u);
    // Dropping SRCBLEND sends its default once, and not again.
    const uint32_t fewer[] = {1u << D3DRS_ALPHABLENDENABLE, 1u << (D3DRS_STENCILPASS - 32), 1, 3};
    Dx9ShaderApplyRenderBlock(state, 4, fewer);
    Dx9ShaderApplyRenderBlock(state, 4, fewer);
    ASSERT_EQ(Calls(GfxMethod::SetRenderState), 1u);
    EXPECT_EQ(GfxLog().Last().arg[0], uint64_t(D3DRS_SRCBLEND));
    EXPECT_EQ(GfxLog().Last().arg[1], 2u);   // ONE
    uint32_t v = 0;
    state->env.d3d->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, 2u);
    // The single setter sees the block's values.
    GfxLog().Clear();
    Dx9ShaderSetRenderState(state, D3DRS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 0u);
    Dx9ShaderSetRenderState(state, D3DRS_CULLMODE, D3DCULL_CCW);   // its default
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 0u);

    EXPECT_DEATH(Dx9ShaderApplyRenderBlock(state, 4, block), "");        // 2 + 3 words
    const uint32_t unmanaged[] = {1u << D3DRS_ZENABLE, 0, 1};
    EXPECT_DEATH(Dx9ShaderApplyRenderBlock(state, 3, unmanaged), "index 7");
    const uint32_t empty[] = {0};
    EXPECT_DEATH(Dx9ShaderApplySamplerBlock(state, 0, 0, empty), "");
}

// A texture-stage program's unit blocks, kept in the order it applies them
// (stage block, then sampler block, unit by unit), go out in that order; a
// unit whose blocks are the ones it holds sends nothing, a block with one
// value changed sends that value only, and a state set on its own in between
// is not taken for the block's.
TEST_F(Dx9ShaderTest, KeptUnitBlocksSendUnitByUnitAndOnlyWhatChanges) {
    Make();
    const uint32_t colorOp = 1u << D3DTSS_COLOROP, magFilter = 1u << D3DSAMP_MAGFILTER;
    const std::vector<std::vector<uint32_t>> words = {{colorOp, D3DTOP_DOTPRODUCT3}, {magFilter, D3DTEXF_LINEAR},
                                                      {colorOp, D3DTOP_MODULATE}, {magFilter, D3DTEXF_LINEAR}};
    const auto keep = [&](std::vector<Dx9KeptBlock>& blocks, const std::vector<std::vector<uint32_t>>& w) {
        blocks.resize(w.size());
        for (uint32_t i = 0; i < w.size(); ++i)
            Dx9ShaderKeepBlock(state, &blocks[i], i % 2 ? 1 : 2, i / 2, uint32_t(w[i].size()), w[i].data());
    };
    std::vector<Dx9KeptBlock> first, changed;
    keep(first, words);
    std::vector<std::vector<uint32_t>> copy = words;
    copy[3][1] = D3DTEXF_POINT;
    keep(changed, copy);
    GfxLog().Clear();
    Dx9ShaderApplyKept(state, first.data(), uint32_t(first.size()));
    struct Sent {
        GfxMethod method;
        uint64_t unit, state, value;
    };
    const Sent sent[] = {{GfxMethod::SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3},
                         {GfxMethod::SetSamplerState, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                         {GfxMethod::SetTextureStageState, 1, D3DTSS_COLOROP, D3DTOP_MODULATE},
                         {GfxMethod::SetSamplerState, 1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}};
    ASSERT_EQ(GfxLog().Size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const GfxCall& c = GfxLog().At(i);
        EXPECT_EQ(c.method, sent[i].method);
        EXPECT_EQ(c.arg[0], sent[i].unit);
        EXPECT_EQ(c.arg[1], sent[i].state);
        EXPECT_EQ(c.arg[2], sent[i].value);
    }
    GfxLog().Clear();
    Dx9ShaderApplyKept(state, first.data(), uint32_t(first.size()));
    EXPECT_EQ(GfxLog().Size(), 0u);
    Dx9ShaderApplyKept(state, changed.data(), uint32_t(changed.size()));
    ASSERT_EQ(GfxLog().Size(), 1u);
    EXPECT_EQ(GfxLog().Last().method, GfxMethod::SetSamplerState);
    EXPECT_EQ(GfxLog().Last().arg[0], 1u);
    EXPECT_EQ(GfxLog().Last().arg[2], uint64_t(D3DTEXF_POINT));
    GfxLog().Clear();
    Dx9ShaderSetStageState(state, 0, D3DTSS_COLOROP, D3DTOP_LERP);
    Dx9ShaderApplyKept(state, changed.data(), uint32_t(changed.size()));
    ASSERT_EQ(Calls(GfxMethod::SetTextureStageState), 2u);
    EXPECT_EQ(GfxLog().Last().arg[2], uint64_t(D3DTOP_DOTPRODUCT3));
}

// Kept blocks replay the sends of a step met before; every sequence must
// give the device calls (and states) the plain block calls give, whatever
// came between: states set on their own, a plain block of the same words, a
// render block's cull mode set after it, more steps into one block than it
// keeps.
TEST_F(Dx9ShaderTest, KeptBlocksSendWhatThePlainBlockCallsSend) {
    Make();
    struct BlockDef {
        uint32_t kind, unit;
        std::vector<uint32_t> words;
        int32_t cull;
    };
    const uint32_t src = 1u << D3DRS_SRCBLEND, dst = 1u << D3DRS_DESTBLEND, abe = 1u << D3DRS_ALPHABLENDENABLE;
    const uint32_t cullBit = 1u << D3DRS_CULLMODE, sp = 1u << (D3DRS_STENCILPASS - 32);
    const BlockDef defs[] = {
        {0, 0, {src | abe, 0, 5, 1}, -1},                                  // 0
        {0, 0, {src | dst | abe, sp, 2, 6, 1, 3}, -1},                     // 1
        {0, 0, {src | abe, 0, 5, 1}, D3DCULL_NONE},                        // 2: cull after
        {0, 0, {src | cullBit, 0, 5, D3DCULL_CW}, D3DCULL_NONE},           // 3: the block's cull, then another
        {0, 0, {abe, 0, 1}, D3DCULL_CCW},                                  // 4: the default cull
        {2, 1, {1u << D3DTSS_COLOROP, D3DTOP_MODULATE}, -1},               // 5
        {2, 1, {(1u << D3DTSS_COLOROP) | (1u << D3DTSS_ALPHAOP), 7 /* add */, D3DTOP_MODULATE}, -1},   // 6
        {1, 1, {1u << D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, -1},             // 7
        {1, 1, {0}, -1},                                                   // 8
        {0, 0, {0, 0}, -1},                                                // 9: every render state at its default
    };
    // An op: a kept block (0-9), the plain calls of block n (100 + n), or a
    // state set on its own (200 render ALPHABLENDENABLE, 201 stage 1 COLOROP).
    struct Case {
        const char* name;
        std::vector<uint32_t> ops;
    };
    const Case cases[] = {
        {"two blocks in turn", {0, 1, 0, 1, 0, 1}},
        {"a state set between", {0, 1, 200, 0, 1, 0, 200, 1}},
        {"a plain block of the same words between", {0, 1, 100, 1, 0, 101, 0}},
        {"cull after the block", {2, 1, 2, 2, 1, 2, 3, 2, 3, 4, 3, 4, 2}},
        {"the same kept block again", {3, 3, 3, 2, 2, 0, 0}},
        {"more steps into one block than it keeps", {0, 1, 2, 1, 3, 1, 4, 1, 9, 1, 0, 1, 9, 1, 2, 1}},
        {"stage and sampler units", {5, 7, 6, 8, 5, 7, 6, 8, 201, 5, 7, 108, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint64_t>> sent[2];
        for (int kept = 0; kept < 2; ++kept) {
            Dx9ShaderResetStates(state);
            std::vector<Dx9KeptBlock> blocks(std::size(defs));
            for (size_t i = 0; i < std::size(defs); ++i)
                Dx9ShaderKeepBlock(state, &blocks[i], defs[i].kind, defs[i].unit, uint32_t(defs[i].words.size()),
                                   defs[i].words.data(), defs[i].cull);
            GfxLog().Clear();
            for (int round = 0; round < 2; ++round)
                for (uint32_t op : c.ops) {
                    if (op == 200) {
                        Dx9ShaderSetRenderState(state, D3DRS_ALPHABLENDENABLE, 0);
                        continue;
                    }
                    if (op == 201) {
                        Dx9ShaderSetStageState(state, 1, D3DTSS_COLOROP, 10 /* subtract */);
                        continue;
                    }
                    const uint32_t n = op % 100;
                    if (kept && op < 100) {
                        Dx9ShaderApplyKept(state, &blocks[n], 1);
                        continue;
                    }
                    const BlockDef& b = defs[n];
                    const uint32_t length = uint32_t(b.words.size());
                    if (b.kind == 0)
                        Dx9ShaderApplyRenderBlock(state, length, b.words.data());
                    else if (b.kind == 1)
                        Dx9ShaderApplySamplerBlock(state, b.unit, length, b.words.data());
                    else
                        Dx9ShaderApplyStageBlock(state, b.unit, length, b.words.data());
                    if (b.cull >= 0) Dx9ShaderSetRenderState(state, D3DRS_CULLMODE, uint32_t(b.cull));
                }
            for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
                const GfxCall& call = GfxLog().At(i);
                sent[kept].push_back({uint64_t(call.method), call.arg[0], call.arg[1], call.arg[2]});
            }
            // What the manager holds after the sequence: one more of each
            // block through the plain calls sends only what differs.
            GfxLog().Clear();
            Dx9ShaderApplyRenderBlock(state, 6, defs[1].words.data());
            Dx9ShaderApplyStageBlock(state, 1, 3, defs[6].words.data());
            Dx9ShaderApplySamplerBlock(state, 1, 2, defs[7].words.data());
            for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
                const GfxCall& call = GfxLog().At(i);
                sent[kept].push_back({0xFFFF, uint64_t(call.method), call.arg[0], call.arg[1], call.arg[2]});
            }
        }
        EXPECT_FALSE(sent[0].empty());
        EXPECT_EQ(sent[1], sent[0]);
    }
}

// A program going away while a unit holds its kept block's words leaves the
// unit to the plain compare.
TEST_F(Dx9ShaderTest, AUnitKeepsNoWordsOfADeletedProgram) {
    Make();
    engine.stagePasses[3] = {{{Stage(0x3, 13, 13, 0, 0), Blend(7)}, nullptr, true}};
    Dx9PassOutputs po;
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 3, 0, &po), nullptr);
    const uint32_t* held = state->lastRender.words;
    ASSERT_NE(held, state->lastRender.own);
    const std::vector<uint32_t> render(held, held + state->lastRender.length);
    Dx9ShaderDeleteProgram(state, 3);
    EXPECT_EQ(state->lastRender.words, state->lastRender.own);
    EXPECT_EQ(state->lastRender.id, 0u);
    // The device still holds the program's states: its render block sends nothing.
    GfxLog().Clear();
    Dx9ShaderApplyRenderBlock(state, uint32_t(render.size()), render.data());
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 0u);
}

TEST_F(Dx9ShaderTest, LightWordHoldsAtMostSevenLightsOfEachKind) {
    Make();
    LogCapture log;
    struct Case {
        uint32_t dir, pt, flags;
        bool fog, haze;
        uint32_t word;
    };
    const Case cases[] = {
        {7, 7, 0, true, false, 0x3F},          {8, 8, 0, true, false, 0x3F},
        {9, 3, 0, true, true, 0x40 | 3 << 3 | 7}, {0, 8, 0, false, false, 0x80 | 7 << 3},
        {2, 1, 0x100, true, true, 0x80 | 1 << 3 | 2}, {1, 0, 0x800, true, false, 0x800 | 1},
    };
    for (const Case& c : cases) {
        state->env.fogOn = c.fog;
        state->env.hazeOn = c.haze;
        EXPECT_EQ(Dx9ShaderLightWord(state, 0, c.flags, c.dir, c.pt), c.word) << c.dir << " " << c.pt;
    }
    EXPECT_EQ(log.Count("7 of each are drawn"), 1u);   // said once
    // Eight point lights still light: the shader reads the first seven.
    const std::vector<Dx9ConstantBinding>* b = nullptr;
    ASSERT_NE(Dx9ShaderCacheGet(state->cache, &b, -1, 0x100 | 0x80 | Dx9ShaderLightWord(state, 0, 0, 0, 8),
                                kXyzNormal, 0, nullptr, 0),
              nullptr);
    EXPECT_TRUE(Binds(*b, grLightPtPos0));
}

namespace {

// A program whose one pass binds binary vertex shader `index` of the cache.
struct BinaryVs final : Dx9ProgramObject {
    int32_t index;
    BinaryVs(Dx9ShaderState* s, uint32_t id, int32_t i) : Dx9ProgramObject(s, id), index(i) {}
    uint32_t ApplyPass(uint32_t, Dx9PassOutputs*) override { return 1; }
    uint32_t PassCount() const override { return 1; }
    void VertexShaderQuery(uint32_t, Dx9VertexShaderQuery* q) const override { q->binary = index; }
    bool Usable() const override { return true; }
};

}  // namespace

TEST_F(Dx9ShaderTest, MaterialConstantsComeFromTheDrawThenTheDeviceElseStayUntouched) {
    Make();
    // A stage program (no DX9S data) with one pass: its vertex shader is
    // generated; the test binds a binary one of its own through a DX9S-less
    // program by asking the cache directly for the binding step.
    engine.stagePasses[3] = {FakeEngine::Pass{{Stage(0x1 | 0x2 | 0x400 | 0x800, 13, 13, 0x60), Blend(7)}, nullptr, true}};
    Dx9ProgramObject* p = Dx9ShaderGetProgram(state, 3);
    ASSERT_TRUE(p->Usable());
    uint32_t regs[Dx9ConstantCount];
    ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 3, 0, 0, kXyzNormal, 1, 0, nullptr, 0, regs));
    EXPECT_EQ(regs[grWorldViewProj], 0x40000u);
    EXPECT_NE(regs[grLightDirDir0], 0xFFFFFFFFu);
    EXPECT_EQ(regs[grBones], 0xFFFFFFFFu);
    EXPECT_EQ(regs[grTime], 0xFFFFFFFFu);

    // Material constants of a binary vertex shader: registers 10, 11, 12.
    const std::vector<uint32_t> tokens = {0xFFFE0101, 0x1, 0x800F0000, 0xA0E4000A, 0xFFFF};
    const uint32_t words[] = {0x1000A, 0x1000B, 0x1000C};
    const char* names[] = {"fromDraw", "fromDevice", "nowhere"};
    const uint32_t index = Dx9ShaderCacheRegisterBinary(
        state->cache, Dx9ShaderRecordView{tokens.data(), uint32_t(tokens.size()), words, 3, names});
    new BinaryVs(state, 9, int32_t(index));
    engine.matConsts.clear();
    // The binding list registers the three names as 0, 1, 2 of the registry.
    engine.globals = {0, 0, 0, 0, 5, 6, 7, 8};   // registry index 1 from the device
    const Dx9MaterialConstant draw[] = {{0, {1, 2, 3, 4}}, {7, {9, 9, 9, 9}}};
    float before[4] = {-1, -1, -1, -1};
    state->env.d3d->SetVertexShaderConstantF(12, before, 1);
    ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 9, 0, 0, 0x2, 0, 0, draw, 2, regs));
    const auto& c = state->env.d3d->State().vsConst;
    EXPECT_EQ(std::vector<float>(c[10], c[10] + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(c[11], c[11] + 4), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(std::vector<float>(c[12], c[12] + 4), (std::vector<float>{-1, -1, -1, -1}));
    // The same values again: compared with the shadows, nothing is sent.
    GfxLog().Clear();
    ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 9, 0, 0, 0x2, 0, 0, draw, 2, regs));
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 0u);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShader), 0u);
    Dx9ShaderDeleteProgram(state, 9);
    Dx9ShaderCacheReleaseBinary(state->cache, index);
}

// A pass keeps the binding it made last: a draw of another key (lights,
// haze, format, flags) binds that key's shader and register table, and the
// kept binding is not used once the cache dropped its entry.
TEST_F(Dx9ShaderTest, AKeptVertexShaderBindingServesOnlyItsKeyAndItsCacheGeneration) {
    Make();
    engine.stagePasses[3] = {FakeEngine::Pass{{Stage(0x1 | 0x2 | 0x400 | 0x800, 13, 13, 0x60), Blend(7)}, nullptr, true}};
    ASSERT_TRUE(Dx9ShaderGetProgram(state, 3)->Usable());
    const struct Case {
        uint32_t drawFlags, fvf, dir, pt;
        bool fog;
    } cases[] = {
        {0, kXyzNormal, 1, 0, false}, {0, kXyzNormal, 1, 0, false}, {0, 0x2, 1, 0, false},
        {0, kXyzNormal, 2, 0, false}, {0, kXyzNormal, 2, 1, false}, {0, kXyzNormal, 2, 1, true},
        {0x100, kXyzNormal, 2, 1, true}, {0x800, kXyzNormal, 2, 1, true}, {0, 0x2, 0, 0, false},
        {0, kXyzNormal, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.drawFlags << " fvf " << c.fvf << " lights " << c.dir << "/"
                                        << c.pt << " fog " << c.fog);
        state->env.fogOn = c.fog;
        uint32_t regs[Dx9ConstantCount];
        ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 3, c.drawFlags, 0, c.fvf, c.dir, c.pt, nullptr, 0, regs));
        Dx9VertexShaderQuery q;
        state->programs[3]->VertexShaderQuery(0, &q);
        const uint32_t word = Dx9ShaderLightWord(state, q.lightingBits, c.drawFlags, c.dir, c.pt);
        const std::vector<Dx9ConstantBinding>* b = nullptr;
        GfxShader* vs = Dx9ShaderCacheGet(state->cache, &b, -1, word, c.fvf, q.wordCount, q.words, 0);
        EXPECT_EQ(state->currentVs, vs);
        EXPECT_EQ(state->currentFvf, c.fvf);
        uint32_t want[Dx9ConstantCount];
        for (uint32_t& w : want) w = 0xFFFFFFFF;
        for (const Dx9ConstantBinding& x : *b) want[x.id] = x.word;
        EXPECT_EQ(std::vector<uint32_t>(regs, regs + Dx9ConstantCount),
                  std::vector<uint32_t>(want, want + Dx9ConstantCount));
    }
    state->env.fogOn = false;

    // A binary vertex shader dropped by the cache, its index given to
    // another binary: the pass binds the new one, with its own table.
    const auto first = Shader(0xFFFE0101, 0), second = Shader(0xFFFE0101, 1);
    const uint32_t firstWords[] = {0x10005}, secondWords[] = {0x40008};
    const char* firstNames[] = {"grWorldViewProj"};
    const char* secondNames[] = {"grView"};
    const uint32_t index = Dx9ShaderCacheRegisterBinary(
        state->cache, Dx9ShaderRecordView{first.data(), uint32_t(first.size()), firstWords, 1, firstNames});
    new BinaryVs(state, 9, int32_t(index));
    uint32_t regs[Dx9ConstantCount];
    ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 9, 0, 0, 0x2, 0, 0, nullptr, 0, regs));
    EXPECT_EQ(regs[grWorldViewProj], 0x10005u);
    Dx9ShaderCacheReleaseBinary(state->cache, index);
    ASSERT_EQ(Dx9ShaderCacheRegisterBinary(
                  state->cache, Dx9ShaderRecordView{second.data(), uint32_t(second.size()), secondWords, 1, secondNames}),
              index);
    ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 9, 0, 0, 0x2, 0, 0, nullptr, 0, regs));
    const std::vector<Dx9ConstantBinding>* b = nullptr;
    EXPECT_EQ(state->currentVs, Dx9ShaderCacheGet(state->cache, &b, int32_t(index), 0, 0, 0, nullptr, 0));
    EXPECT_EQ(regs[grWorldViewProj], 0xFFFFFFFFu);
    EXPECT_EQ(regs[grView], 0x40008u);
    Dx9ShaderDeleteProgram(state, 9);
    Dx9ShaderCacheReleaseBinary(state->cache, index);
}
