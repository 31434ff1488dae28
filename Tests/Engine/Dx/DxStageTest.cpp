// Stage program passes on a recording Direct3D 8 device: compiled blocks,
// render states by blend op, validation and shrinking, the state cache,
// pixel shaders, command 32 and the releases.
#include "Engine/Dx/DxStage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Base/rtl/Log.h"
#include "Engine/Dx/DxHandlers.h"
#include "Tests/Platform/Gfx/GfxTestUtil.h"

namespace {

// The engine side: programs as lists of stage records, split into passes by
// the room the back end gives (capacities of earlier passes hold their final
// counts).
struct FakeProgram {
    // Everything except flags ends up in the records that GetPass writes. stages are copied out in
    // order, while blendOp, termFlags and the two program ids go into the terminator that closes
    // each pass; -1 means no program.
    std::vector<GrStageRecord> stages;
    int32_t blendOp = 0;
    uint32_t flags = 0;
    int32_t termFlags = 0;
    int32_t pixelProgram = -1, vertexProgram = -1;
};
std::map<uint32_t, FakeProgram> g_programs;
// GetPass adds the room offered on each call, before overwriting it with the count, so tests can
// see both how often the back end asked and how it shrank its request.
std::vector<uint32_t> g_roomAsked;
std::vector<std::pair<uint32_t, uint32_t>> g_loaded;
// PixelData hands out these words for any id. SetUp does not restore them, so a test that changes
// them must put them back.
std::vector<uint32_t> g_pixel = {0xFFFF0101, 0x0000FFFF};

// caps[pass] is the room on entry and the record count on return, terminator included. The start
// in the stage list is therefore the sum of the earlier counts less one each: with three stages
// and room 3, pass 0 takes two stages and returns 3, and pass 1 starts at stage 2 and returns 2.
uint32_t GetPass(uint32_t id, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags, uint32_t* isLast) {
    const FakeProgram& p = g_programs.at(id);
    g_roomAsked.push_back(caps[pass]);
    *flags = p.flags;
    uint32_t start = 0;
    for (uint32_t q = 0; q < pass; ++q) start += caps[q] - 1;
    // A stage and its terminator need two records. With less room a fixed pair is still written
    // and 0 returned, so the caller's buffer must hold two records even then.
    if (caps[pass] < 2) {
        out[0] = {0x10, 0, 16, 0, -1, -1, -1, -1, -1};
        out[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
        caps[pass] = 2;
        *isLast = 1;
        return 0;
    }
    const uint32_t left = uint32_t(p.stages.size()) - start;
    const uint32_t take = std::min(left, caps[pass] - 1);
    for (uint32_t i = 0; i < take; ++i) out[i] = p.stages[start + i];
    // The terminator repeats the program's blend op and shader ids in each pass, so a split
    // program carries them in all its passes.
    out[take] = {0, p.blendOp, 24, p.termFlags, -1, -1, -1, p.pixelProgram, p.vertexProgram};
    caps[pass] = take + 1;
    *isLast = take == left;
    return 1;
}
// Keeps the order of the calls as (kind, id). The tests expect kind 8 for a stage program and kind
// 9 for a pixel program.
void IdSetLoaded(uint32_t, uint32_t kind, uint32_t id) { g_loaded.push_back({kind, id}); }
void PixelData(uint32_t, uint32_t* bytes, const void** data, uint32_t* count, const char* const** names) {
    *bytes = uint32_t(g_pixel.size() * 4);
    *data = g_pixel.data();
    *count = 0;
    *names = nullptr;
}

// Builds one stage record. The last two fields stay -1 because this fake engine names pixel and
// vertex programs only in the terminator.
GrStageRecord Stage(int32_t colorOp, int32_t alphaOp = 16, int32_t argBits = 0x1 | 0x400, int32_t flags = 0,
                    int32_t texture = 0, int32_t texCoord = 0, int32_t transform = -1) {
    return {argBits, colorOp, alphaOp, flags, texture, texCoord, transform, -1, -1};
}

std::vector<std::string> g_log;
void Sink(int32_t, const char16_t* text) {
    std::string s;
    // Narrows each UTF-16 unit to a char, which is enough to search for the ASCII messages the
    // tests expect.
    for (const char16_t* p = text; *p; ++p) s += char(*p);
    g_log.push_back(s);
}

class DxStage : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        // This is a copy, so the changed caps count only once UseMachine gets it. TextureOpCaps
        // keeps operation n in bit n - 1: clearing bit 10 removes operation 11 and leaves the rest
        // of 1 to 26.
        GfxMachine m = GfxMachineUsual();
        // Every stage operation but add-smooth validates.
        m.adapters[0].caps.TextureOpCaps = 0x3FFFFFFu & ~(1u << 10);
        UseMachine(m);
        g_programs.clear();
        g_roomAsked.clear();
        g_loaded.clear();
        g_log.clear();
        LogAddSink(Sink);
        cb = {};
        cb.StageProgramGetPass = GetPass;
        cb.IdSetLoaded = IdSetLoaded;
        cb.PixelProgramGetData = PixelData;
        dev.d3d = Device8();
        dev.callbacks = &cb;
        // The tests clear two of these bits again: 0x800000 stands for vertex shaders and 0x8000
        // for pixel shaders.
        dev.caps = 0x800000 | 0x8000 | 0x2 | 0x8;
        dev.textureStages = 8;
        DxShadResetConsts(&dev);
        // Drops the calls made during set-up, so counts in a test start from zero.
        GfxLog().Clear();
    }
    void TearDown() override {
        // The shadow device's objects go first, while the base fixture's device still exists; the
        // sink stays until then to catch messages from the release.
        DxShadReleaseAll(&dev);
        LogRemoveSink(Sink);
        GfxTest::TearDown();
    }
    // (stage, state, value) of every SetTextureStageState since the last clear.
    std::vector<std::array<uint64_t, 3>> StageCalls() {
        std::vector<std::array<uint64_t, 3>> out;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetTextureStageState) out.push_back({c.arg[0], c.arg[1], c.arg[2]});
        }
        return out;
    }
    // Maps each render state to the last value sent. A missing key means the state was not sent at
    // all, which the cache tests rely on.
    std::map<uint64_t, uint64_t> RenderCalls() {
        std::map<uint64_t, uint64_t> out;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.method == GfxMethod::SetRenderState) out[c.arg[0]] = c.arg[1];
        }
        return out;
    }
    DdiCallbackTable cb;
    DxShadDevice dev;
};

TEST_F(DxStage, OneStagePassCompilesToItsNonDefaultStates) {
    g_programs[1].stages = {Stage(13, 16, 0x1 | 0x400, 0x80 | 0x2000)};
    DxPassInfo info;
    ASSERT_EQ(DxProgramGetPass(&dev, 1, 0, false, &info), 1u);
    // The count includes the terminator, so one stage gives 2.
    EXPECT_EQ(info.n, 2u);
    EXPECT_TRUE(info.isLast);
    EXPECT_TRUE(info.usesTextures);
    EXPECT_EQ(info.textureIndex[0], 0);
    // Colour op 4, argument 1 texture, coordinate index 0 and transform flags 0
    // are stage 0's defaults and are not stored.
    const uint32_t* b = DxProgramStageBlock(&dev, 1, 0, 0);
    // The first word is a mask in which bit s stands for state s; the values follow from the
    // highest bit down. Here state 21 gets 16, 18 gets 1, 17 gets 3, 16 gets 2, 13 gets 3, 5 gets
    // 1, 4 gets 3 and 3 gets 0.
    const uint32_t want[] = {1u << 3 | 1u << 4 | 1u << 5 | 1u << 13 | 1u << 16 | 1u << 17 | 1u << 18 | 1u << 21,
                             16, 1, 3, 2, 3, 1, 3, 0};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(b[i], want[i]) << "word " << i;
    EXPECT_EQ(DxProgramStageBlock(&dev, 1, 0, 1)[0], 0u);  // the terminator's empty block
    EXPECT_EQ(GfxLog().Count(GfxMethod::ValidateDevice), 0u);  // two records: never validated
    EXPECT_EQ(g_loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 1}}));
    // One call for each of the eight bits in stage 0's mask; the empty terminator block adds none.
    EXPECT_EQ(StageCalls().size(), 8u);
    // Applying it again sends nothing: every state is cached.
    GfxLog().Clear();
    ASSERT_EQ(DxProgramGetPass(&dev, 1, 0, false, &info), 1u);
    EXPECT_TRUE(StageCalls().empty());
    EXPECT_TRUE(RenderCalls().empty());
}

TEST_F(DxStage, BlendOpsGiveTheirFrameBufferStatesAndFogColours) {
    // stageFlags go into the stage record and programFlags to the program as a whole. The second
    // and third rows differ only in stage flag 0x40000, which halves the alpha reference from 127
    // to 63.
    struct Case {
        int32_t op;
        int32_t stageFlags;
        uint32_t programFlags;
        uint32_t src, dst;  // 0: blending off
        uint32_t func, ref; // 0: alpha test off
        uint32_t fog;
    } cases[] = {
        {1, 0, 0, 2, 1, 7, 128, 0xFF112233},
        {2, 0, 0, 2, 1, 4, 127, 0xFF112233},
        {2, 0x40000, 0, 2, 1, 4, 63, 0xFF112233},
        {5, 0x40000, 0, 2, 5, 7, 0, 0},
        {3, 0, 0x2, 2, 2, 7, 1, 0},
        {13, 0, 0, 9, 1, 0, 0, 0xFFFFFFFF},
        {14, 0, 0, 9, 3, 0, 0, 0xFF7F7F7F},
        {0, 0, 0x2, 0, 0, 0, 0, 0xFF112233},
    };
    dev.fogOn = true;
    dev.fogColour = 0xFF112233;
    uint32_t id = 10;
    // Each case takes a new id, so its pass is compiled afresh, while the device's state cache
    // carries over from case to case.
    for (const Case& c : cases) {
        FakeProgram& p = g_programs[id];
        p.stages = {Stage(0, 0, 0x1 | 0x2, c.stageFlags)};
        p.blendOp = c.op;
        p.flags = c.programFlags;
        GfxLog().Clear();
        ASSERT_EQ(DxProgramGetPass(&dev, id, 0, false, nullptr), 1u) << "op " << c.op;
        // The compiled render states.
        const uint32_t* rs = DxProgramStageBlock(&dev, id, 0, 2);
        // The render state block follows the blocks of the stage and the terminator, hence index
        // 2. It opens with two mask words, for states 0 to 31 and 32 to 63; the values of both
        // come after them, again highest bit first. State 55, for example, is bit 23 of the second
        // word.
        std::map<uint32_t, uint32_t> v;
        const uint32_t* w = rs + 2;
        for (uint32_t word = 0; word < 2; ++word)
            for (int b = 31; b >= 0; --b)
                if (rs[word] & (1u << b)) v[word * 32 + uint32_t(b)] = *w++;
        // Default values are not stored, so a missing state must read as its default. Blend
        // factors 2 and 1 are such defaults: op 1 passes whether or not the block lists them.
        auto at = [&](uint32_t s, uint32_t def) { return v.count(s) ? v[s] : def; };
        EXPECT_EQ(at(27, 0), c.src ? 1u : 0u) << "op " << c.op;
        if (c.src) {
            EXPECT_EQ(at(19, 2), c.src) << "op " << c.op;
            EXPECT_EQ(at(20, 1), c.dst) << "op " << c.op;
        }
        EXPECT_EQ(at(15, 0), c.func ? 1u : 0u) << "op " << c.op;
        if (c.func) {
            EXPECT_EQ(at(25, 8), c.func) << "op " << c.op;
            EXPECT_EQ(at(24, 0), c.ref) << "op " << c.op;
        }
        EXPECT_EQ(at(22, 3), 1u);   // cull none without flags 0x4 / 0x8
        EXPECT_EQ(at(55, 1), 3u);   // stencil pass
        // The fog colour reaches the device when it changes.
        const auto calls = RenderCalls();
        // cases[id - 11] is the case before this one. Going by the fog column, the colour is sent
        // for ids 10, 13, 15, 16 and 17 and held back for 11, 12 and 14.
        if (id == 10 || c.fog != cases[id - 11].fog) {
            ASSERT_TRUE(calls.count(34)) << "op " << c.op;
            EXPECT_EQ(calls.at(34), c.fog) << "op " << c.op;
        } else {
            EXPECT_FALSE(calls.count(34)) << "op " << c.op;
        }
        ++id;
    }
}

TEST_F(DxStage, PassesTheDeviceRefusesShrinkAndSplit) {
    // Three stages, the third with add-smooth, which the device refuses.
    g_programs[3].stages = {Stage(13), Stage(13, 16, 0x1), Stage(6, 16, 0x1)};
    DxPassInfo info;
    ASSERT_EQ(DxProgramGetPass(&dev, 3, 0, false, &info), 1u);
    // Eight stages on the device still give at most 7 records.
    ASSERT_GE(g_roomAsked.size(), 2u);
    EXPECT_EQ(g_roomAsked[0], 7u);
    EXPECT_EQ(g_roomAsked[1], 3u);  // 4 records failed validation: one fewer
    // Two stages and the terminator; the refused third stage is left for pass 1.
    EXPECT_EQ(info.n, 3u);
    EXPECT_FALSE(info.isLast);
    EXPECT_EQ(GfxLog().Count(GfxMethod::ValidateDevice), 2u);
    ASSERT_EQ(DxProgramGetPass(&dev, 3, 1, false, &info), 1u);
    EXPECT_EQ(info.n, 2u);  // the rest: one stage, not validated
    EXPECT_TRUE(info.isLast);
    EXPECT_EQ(GfxLog().Count(GfxMethod::ValidateDevice), 2u);
    // Going from the two-stage pass 0 to the one-stage pass 1 disables stage 1.
    GfxLog().Clear();
    // Pass 0 is applied again to turn stage 1 on, and the log is then cleared so that only the
    // calls of pass 1 are searched.
    ASSERT_EQ(DxProgramGetPass(&dev, 3, 0, false, &info), 1u);
    GfxLog().Clear();
    ASSERT_EQ(DxProgramGetPass(&dev, 3, 1, false, &info), 1u);
    bool disabled = false;
    // Stage 1, state 1 (D3DTSS_COLOROP), value 1 (D3DTOP_DISABLE).
    for (const auto& c : StageCalls()) disabled |= c[0] == 1 && c[1] == 1 && c[2] == 1;
    EXPECT_TRUE(disabled);
}

TEST_F(DxStage, ShaderModeKeepsCoordinateIndicesAndOnlyTheProjectedBit) {
    // Stage 0 reads set 1 through a projected generated transform.
    g_programs[4].stages = {Stage(13, 16, 0x1 | 0x400, 0x1000 | 0x1000000, 0, -1, 0)};
    DxPassInfo info;
    ASSERT_EQ(DxProgramGetPass(&dev, 4, 0, false, &info), 1u);
    uint32_t tc[2], tf[2];
    DxProgramPassTexCoords(&dev, 4, 0, 2, tc, tf);
    EXPECT_EQ(tc[0], 0x20000u);
    // 0x103 is a count of three coordinates with D3DTTFF_PROJECTED (0x100). Shader mode drops the
    // count and keeps 0x100, and the generated index 0x20000 gives way to plain stage number 0.
    EXPECT_EQ(tf[0], 0x103u);
    EXPECT_EQ(tc[1], 1u);  // the terminator's position: its stage number
    uint32_t v = 0;
    // Read back from the device, not the log, because the cache may leave out a state that already
    // has its value.
    dev.d3d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 0x20000u);
    ASSERT_EQ(DxProgramGetPass(&dev, 4, 0, true, &info), 1u);
    dev.d3d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 0u);
    dev.d3d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &v);
    EXPECT_EQ(v, 0x100u);
    // Without vertex shaders on the device, shader mode fails the pass.
    dev.caps &= ~0x800000u;
    EXPECT_EQ(DxProgramGetPass(&dev, 4, 0, true, &info), 0u);
}

TEST_F(DxStage, CorruptBlocksAreLoggedAndFailThePass) {
    g_programs[5].stages = {Stage(13)};
    ASSERT_EQ(DxProgramGetPass(&dev, 5, 0, false, nullptr), 1u);
    struct Case {
        uint32_t stage;   // block whose mask is spoiled (2: RS0, 3: RS1)
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0, 1u << 7, "Invalid bits 0x00000080 in TSS mask"},
        {2, 1u << 9, "Invalid bits 0x00000200 in RS0 mask"},
        {3, 1u << 0, "Invalid bits 0x00000001 in RS1 mask"},
    };
    for (const Case& c : cases) {
        // The previous case reset the record, so this compiles a good one again before it is
        // spoiled. The failure below then comes from applying stored blocks.
        ASSERT_EQ(DxProgramGetPass(&dev, 5, 0, false, nullptr), 1u);
        DxProgramRecord& rec = dev.programs[5];
        const uint32_t* block = DxProgramStageBlock(&dev, 5, 0, c.stage < 2 ? c.stage : 2);
        // The accessor gives a read-only pointer, so it is turned into an index for writing
        // through the record. RS1 is the second mask word of the block at index 2, hence the added
        // 1.
        const size_t at = size_t(block - rec.data.data()) + (c.stage == 3 ? 1 : 0);
        rec.data[at] |= c.bits;
        g_log.clear();
        EXPECT_EQ(DxProgramGetPass(&dev, 5, 0, false, nullptr), 0u);
        bool found = false;
        for (const std::string& s : g_log) found |= s.find(c.text) != std::string::npos;
        EXPECT_TRUE(found) << c.text;
        EXPECT_EQ(dev.programs[5].passCount, 0u);  // the record was reset
    }
}

TEST_F(DxStage, PrepareCommandAnswersAndReleases) {
    g_programs[6].stages = {Stage(13), Stage(13, 16, 0x1)};
    g_programs[6].pixelProgram = 3;
    g_programs[7].stages = {Stage(1)};  // op 1 has no one-stage form
    // Value-initialised, so shad is null and the first command must answer DDI_NO_DEVICE.
    DxDevice record{};
    const DdiCmdPrepareProgram prep6{{12, DDI_PREPARE_PROGRAM}, 6}, prep7{{12, DDI_PREPARE_PROGRAM}, 7};
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_NO_DEVICE));
    record.shad = &dev;
    dev.lost = true;
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_LOST));
    dev.lost = false;
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_OK));
    EXPECT_EQ(dev.programs[6].passCount, 1u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreatePixelShader), 1u);
    // The pixel program is reported before the stage program that uses it.
    EXPECT_EQ(g_loaded, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 3}, {8, 6}}));
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_OK));  // complete: nothing more
    EXPECT_EQ(g_roomAsked.size(), 1u);
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep7.hdr), uint32_t(DDI_NOT_AVAILABLE));
    EXPECT_EQ(dev.programs[7].passCount, 0u);
    // Releases: the pixel shader goes, then the program record.
    DxShaderReleasePixel(&record, 3);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DeletePixelShader), 1u);
    EXPECT_EQ(dev.pixelPrograms[3].handle, 0u);
    // The release also matters for the checks below: a complete program is answered with DDI_OK at
    // once, so only an empty record makes the command reach the pixel shader again.
    DxProgramRelease(&record, 6);
    EXPECT_EQ(dev.programs[6].passCount, 0u);
    EXPECT_TRUE(dev.programs[6].data.empty());
    // Without pixel shaders on the device the pass fails.
    dev.caps &= ~0x8000u;
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_NOT_AVAILABLE));
    // A malformed pixel program is refused, not run.
    dev.caps |= 0x8000u;
    // Only the lowest bit of the first word's upper half differs from the accepted program.
    g_pixel = {0xFFFE0101, 0x0000FFFF};
    EXPECT_EQ(DxCmdPrepareProgram(&record, &prep6.hdr), uint32_t(DDI_NOT_AVAILABLE));
    g_pixel = {0xFFFF0101, 0x0000FFFF};
}

TEST_F(DxStage, DefaultPassModulatesAndBlends) {
    DxProgramApplyDefault(&dev);
    uint32_t v = 0;
    const std::pair<D3DTEXTURESTAGESTATETYPE, uint32_t> stage0[] = {
        {D3DTSS_COLOROP, 4}, {D3DTSS_COLORARG1, 2}, {D3DTSS_COLORARG2, 0}, {D3DTSS_ALPHAOP, 4}, {D3DTSS_ALPHAARG1, 2}};
    // Colour op 4 is stage 0's default and need not be sent, so these states are read from the
    // device.
    for (const auto& s : stage0) {
        dev.d3d->GetTextureStageState(0, s.first, &v);
        EXPECT_EQ(v, s.second) << s.first;
    }
    const auto rs = RenderCalls();
    // These three differ from their defaults (0, 2 and 1), so they must appear in the log; at()
    // throws if one is missing.
    EXPECT_EQ(rs.at(27), 1u);
    EXPECT_EQ(rs.at(19), 5u);
    EXPECT_EQ(rs.at(20), 6u);
    EXPECT_FALSE(rs.count(34));  // no fog step
}

}  // namespace
