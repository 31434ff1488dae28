// The vertex shader generator: streams and bindings of keys whose shape is
// known, validity on the device, and its fatal keys.
#include "Engine/Dx9/Dx9ShaderGen.h"

#include <cstring>

#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

using Tokens = std::vector<uint32_t>;
using Bindings = std::vector<Dx9ConstantBinding>;

// One decoded instruction: the raw opcode token and its operand tokens, destination first except
// in dcl, whose first operand is the usage token.
struct Instr {
    uint32_t op;
    std::vector<uint32_t> params;
};

// Splits a version 1.1 vertex stream into instructions (parameter counts of
// the instructions the generator writes).
std::vector<Instr> Split(const Tokens& t) {
    std::vector<Instr> out;
    // Index 0 holds the version token, so decoding starts at 1 and runs to the end token
    // 0x0000FFFF.
    size_t i = 1;
    while (i < t.size() && t[i] != 0x0000FFFF) {
        const uint32_t op = t[i++];
        uint32_t n = 3;
        // Version 1.1 instruction tokens carry no length, so the operand count comes from this
        // table: two for mov, rcp, rsq and dcl, four for mad, five for def (a register and four
        // floats). A wrong count here would make the next operand be read as an opcode and shift
        // everything after it.
        switch (op) {
        case 1: case 6: case 7: case 31: n = 2; break;
        case 4: n = 4; break;
        case 81: n = 5; break;
        default: break;
        }
        Instr in{op, {}};
        // The second bound stops a truncated stream from being read past its end; that instruction
        // then has fewer operands.
        for (uint32_t k = 0; k < n && i < t.size(); ++k) in.params.push_back(t[i++]);
        out.push_back(in);
    }
    return out;
}

// The register type is split in the token: its low three bits sit at bits 28-30, its high two at
// bits 11-12. For 0xC00F0000 this gives 4, the type shared by oPos and oFog.
uint32_t RegType(uint32_t t) { return ((t >> 28) & 7) | ((t >> 8) & 0x18); }

// Destinations of the output registers in order, as "oD0", "oT1", "oPos", "oFog".
std::vector<std::string> Outputs(const Tokens& t) {
    // Only neighbouring repeats are merged, so oT0.xy followed by oT0.zw is listed once, while a
    // register written again after another output appears twice.
    std::vector<std::string> out;
    for (const Instr& in : Split(t)) {
        // The first operand of dcl is a usage token and that of def a constant register, so
        // neither names an output.
        if (in.op == 31 || in.op == 81 || in.params.empty()) continue;
        const uint32_t d = in.params[0], type = RegType(d), n = d & 0x7FF;
        std::string name;
        if (type == 4) name = n == 0 ? "oPos" : "oFog";
        if (type == 5) name = "oD" + std::to_string(n);
        if (type == 6) name = "oT" + std::to_string(n);
        if (!name.empty() && (out.empty() || out.back() != name)) out.push_back(name);
    }
    return out;
}

// The def of constant register `reg`, or empty.
std::vector<float> Def(const Tokens& t, uint32_t reg) {
    // The operands after the register are the raw bits of four floats, hence the copy of 16 bytes
    // instead of a conversion.
    for (const Instr& in : Split(t))
        if (in.op == 81 && (in.params[0] & 0x7FF) == reg) {
            std::vector<float> f(4);
            memcpy(f.data(), &in.params[1], 16);
            return f;
        }
    return {};
}

// Packs a binding as the generator does: first register in the low half, register count in the
// high half. Word(4, 1) is 0x00010004.
uint32_t Word(uint32_t first, uint32_t count) { return first | count << 16; }

constexpr uint32_t kXyz = 0x2, kXyzNormal = 0x12, kSkinned = 0x6;

}  // namespace

TEST(Dx9ShaderGen, PositionOnlyWithoutHazeIsTheBareTransform) {
    Tokens t;
    Bindings b;
    Dx9ShaderGenerate(&t, &b, 0x80, kXyz, 0, nullptr, 0);
    // Encoded by hand: version, dcl_position v0, m4x4 oPos, v0, c0, end.
    const Tokens want = {0xFFFE0101, 0x1F, 0x80000000, 0x900F0000, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40000, 0xFFFF};
    // Comparing the whole stream also catches surplus instructions, which a check of the bindings
    // alone would let through.
    EXPECT_EQ(t, want);
    EXPECT_EQ(b, (Bindings{{grWorldViewProj, Word(0, 4)}}));
}

TEST(Dx9ShaderGen, DistanceHazeReadsTheThirdRowOfWorldView) {
    Tokens t;
    Bindings b;
    Dx9ShaderGenerate(&t, &b, 0x00, kXyz, 0, nullptr, 0);
    // World-view occupies c5 to c7, so its third row, the only one needed for depth, is c7 in the
    // dp4 below.
    EXPECT_EQ(b, (Bindings{{grWorldViewProj, Word(0, 4)}, {grHazeParams, Word(4, 1)}, {grWorldView, Word(5, 3)}}));
    // dp4 r0.z, v0, c7; mad oFog, -r0.z, c4.z, c4.w; end.
    const Tokens tail = {0x9, 0x80040000, 0x90E40000, 0xA0E40007, 0x4, 0xC00F0001, 0x81AA0000, 0xA0AA0004, 0xA0FF0004,
                         0xFFFF};
    // Without this check a short stream would put the start of the tail before the beginning of
    // the vector.
    ASSERT_GE(t.size(), tail.size());
    EXPECT_EQ(Tokens(t.end() - long(tail.size()), t.end()), tail);
}

TEST(Dx9ShaderGen, BindingOrderAndLiteralsFollowFirstUse) {
    struct Case {
        const char* what;
        uint32_t lighting, fvf, bones;
        Bindings bindings;
        uint32_t literalReg;
        std::vector<float> literals;
    };
    // Registers follow first use, with literals after the bound constants. In the lit case the
    // last binding is c11 to c13, so the literal lands in c14. Bones are the exception: they start
    // at c53 and take three registers each, 12 for four bones, yet still come first in the list
    // because they are used first.
    const Case cases[] = {
        {"skinned, 4 bones", 0x80, kSkinned, 4,
         {{grBones, Word(53, 12)}, {grViewProj, Word(0, 4)}}, 4, {768.0f, 1.0f, 0.0f, 0.0f}},
        {"one directional light", 0x101, kXyzNormal, 0,
         {{grWorldViewProj, Word(0, 4)}, {grLightAmbient, Word(4, 1)}, {grWorld, Word(5, 3)},
          {grLightDirDir0, Word(8, 1)}, {grLightDirDiffuse0, Word(9, 1)}, {grHazeParams, Word(10, 1)},
          {grWorldView, Word(11, 3)}},
         14, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Tokens t;
        Bindings b;
        Dx9ShaderGenerate(&t, &b, c.lighting, c.fvf, 0, nullptr, c.bones);
        EXPECT_EQ(b, c.bindings) << c.what;
        EXPECT_EQ(Def(t, c.literalReg), c.literals) << c.what;
    }
}

TEST(Dx9ShaderGen, OutputsComeInWordOrder) {
    struct Case {
        const char* what;
        uint32_t lighting, fvf;
        Tokens words;
        std::vector<std::string> outputs;
    };
    // A colour word takes the next free colour output and doesn't advance the texture numbering:
    // in the first case the empty word still writes oT0 and set 1 goes to oT1. In the last case
    // lighting already holds oD0, so the colour word moves to oD1.
    const Case cases[] = {
        {"colour word, none, set 1", 0x80, kXyz | 0x200, {0x20000, 0xFFFFFFFF, 1}, {"oPos", "oD0", "oT0", "oT1"}},
        {"set beyond the format's", 0x80, kXyz | 0x100, {3, 0}, {"oPos", "oT0", "oT1"}},
        {"depth", 0x80, kXyz, {13}, {"oPos", "oT0"}},
        {"diffuse and secondary lit", 0x382, kXyzNormal, {}, {"oPos", "oD0", "oD1"}},
        {"lit, then a colour word", 0x181, kXyzNormal | 0x100, {0x20000}, {"oPos", "oD0", "oD1"}},
    };
    for (const Case& c : cases) {
        Tokens t;
        Bindings b;
        Dx9ShaderGenerate(&t, &b, c.lighting, c.fvf, uint32_t(c.words.size()), c.words.data(), 0);
        EXPECT_EQ(Outputs(t), c.outputs) << c.what;
    }
}

TEST(Dx9ShaderGen, DepthWordPutsTheClipPositionInATemporary) {
    Tokens t;
    Bindings b;
    const uint32_t w = 13;
    Dx9ShaderGenerate(&t, &b, 0x80, kXyz, 1, &w, 0);
    // Output registers can't be read back in a vertex shader, so the position must pass through r0
    // for the depth word to use it. Instruction 0 is the dcl of v0.
    const auto in = Split(t);
    ASSERT_GE(in.size(), 3u);
    EXPECT_EQ(in[1].op, 20u);                       // m4x4 into r0
    EXPECT_EQ(RegType(in[1].params[0]), 0u);
    EXPECT_EQ(in[2].op, 1u);                        // mov oPos, r0
    EXPECT_EQ(in[2].params[0], 0xC00F0000u);
    // The generator and the validity check must agree: each of these words kills the first and is
    // refused by the second. Death tests run in a child process, so t and b stay unchanged here.
    for (uint32_t bad : {0x1Du, 0x10Du, 14u, 15u}) {
        EXPECT_DEATH(Dx9ShaderGenerate(&t, &b, 0x80, kXyz, 1, &bad, 0), "") << bad;
        EXPECT_FALSE(Dx9ShaderGenWordValid(bad));
    }
    EXPECT_DEATH(Dx9ShaderGenerate(&t, &b, 0xC0, kXyz, 0, nullptr, 0), "");   // haze mode 3
}

TEST(Dx9ShaderGen, UnhandledCombinationLogsAndWritesZero) {
    LogCapture log;
    Tokens t;
    Bindings b;
    const uint32_t w = 8;   // eye vector, object space
    Dx9ShaderGenerate(&t, &b, 0x80, kXyzNormal, 1, &w, 0);
    // The log line is matched in full and must occur exactly once.
    EXPECT_EQ(log.Count("Unhandled vector / space combination 8, 0."), 1u);
    const auto in = Split(t);
    // The last instruction writes oT0.xy from a literal register holding 0.
    const Instr& last = in.back();
    EXPECT_EQ(last.params[0], 0xE0030000u);
    // The source token names the register in its low 11 bits and the component for x in bits
    // 16-17. A swizzle of 0x55, for example, selects component 1 of the def.
    EXPECT_EQ(Def(t, last.params[1] & 0x7FF)[((last.params[1] >> 16) & 3)], 0.0f);
}

// Every shape of key the back end makes is a stream the device takes.
TEST_F(Dx9ShaderTest, GeneratedKeysAreAcceptedByTheDevice) {
    LogCapture log;
    GfxDevice* d = Device9();
    struct Case {
        uint32_t lighting, fvf, bones;
        Tokens words;
    };
    const Case cases[] = {
        {0x80, kXyz, 0, {}},
        {0x00, kXyz, 0, {}},
        {0x40, kXyzNormal, 0, {}},
        {0x112, kXyzNormal | 0x100, 0, {0}},
        {0x1308, kXyzNormal, 0, {0x2028, 0x2B}},
        {0x780 | 3, kXyzNormal, 0, {0x2C, 0x228}},
        {0x911, kSkinned | 0x10 | 0x100, 8, {0, 0x12B, 0x8000}},
        {0x181, 0x40002 | 0x70000 | 0x100, 0, {0x218, 0x1A}},
        {0x180, kXyzNormal | 0x40, 0, {0x20000 | 0x40000}},
        {0x80, kXyz | 0x200, 0, {0x10400, 13}},
        {0x180, kXyzNormal, 0, {0x3A, 0x3B, 0x3C, 0x38}},
    };
    // A refused stream only fails its own expectation, so the remaining keys are still tried.
    for (const Case& c : cases) {
        Tokens t;
        Bindings b;
        Dx9ShaderGenerate(&t, &b, c.lighting, c.fvf, uint32_t(c.words.size()), c.words.data(), c.bones);
        // Starts as null so that the release below is skipped when creation fails and leaves no
        // shader.
        GfxShader* s = nullptr;
        EXPECT_EQ(d->CreateVertexShader(t.data(), &s), D3D_OK)
            << std::hex << c.lighting << " " << c.fvf << ": " << (log.Lines().empty() ? "" : log.Lines().back());
        if (s) s->Release();
    }
}
