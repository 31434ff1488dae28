// Shader token streams with known verdicts, written from the public
// description of the token format: version token (0xFFFE.... vertex,
// 0xFFFF.... pixel), instruction tokens (opcode in bits 0-15, length in bits
// 24-27 from version 2.0, co-issue bit 30), parameter tokens (bit 31 set,
// register type in bits 28-30 and 11-12, number in bits 0-10, write mask in
// bits 16-19, swizzle in bits 16-23, relative addressing bit 13), comments
// (0xFFFE with the length in bits 16-30) and the end token 0x0000FFFF.
#include "GfxTestUtil.h"

#include "Platform/Gfx/GfxShaderCheck.h"

#include "Base/rtl/Log.h"

#include <string>

#include <vector>

namespace {

// The low 16 bits hold major and minor version, a byte each, so 0xFFFE0101 is vertex 1.1 and
// 0xFFFF0104 is pixel 1.4. Within one kind a later version is the larger number, which lets the
// same constants serve as the device limit in the cases below.
constexpr uint32_t VS11 = 0xFFFE0101, VS20 = 0xFFFE0200, PS11 = 0xFFFF0101, PS14 = 0xFFFF0104, PS20 = 0xFFFF0200;
constexpr uint32_t END = 0x0000FFFF;
// ADDR and TEX share the value 3 on purpose: the format reuses that register type, as a0 in vertex
// shaders and t# in pixel shaders, so the version token decides which one a parameter means.
enum : uint32_t { TEMP = 0, INPUT = 1, CONST = 2, ADDR = 3, TEX = 3, RASTOUT = 4, ATTROUT = 5, TEXCRD = 6, COLOROUT = 8, SAMPLER = 10 };
enum : uint32_t { MOV = 1, ADD = 2, MAD = 4, MUL = 5, DP3 = 8, DP4 = 9, LRP = 18, M4X4 = 20, M4X3 = 21, DCL = 31, TEXLD = 66 };

// The five-bit register type is split: its low three bits go to bits 28-30, its upper two to bits
// 11-12. SAMPLER is 10, binary 01010, so Reg(SAMPLER, 0) is 0x80000000 | 0x20000000 | 0x800 =
// 0xA0000800. The number is not masked, so it must stay below 2048 or it would spill into the type
// bits.
uint32_t Reg(uint32_t type, uint32_t num) { return 0x80000000u | (type & 7) << 28 | (type & 0x18) << 8 | num; }
// Mask bit 0 is x and bit 3 is w: 1 writes x, 3 writes xy, 7 writes xyz, 8 writes w alone.
uint32_t Dst(uint32_t type, uint32_t num, uint32_t mask = 0xF) { return Reg(type, num) | mask << 16; }
// The swizzle takes two bits per component, x lowest. 0xE4 is 11 10 01 00, which reads x, y, z, w
// in place; 0 reads x into all four.
uint32_t Src(uint32_t type, uint32_t num, uint32_t swizzle = 0xE4) { return Reg(type, num) | swizzle << 16; }
// The length counts the parameter tokens after the instruction token, not the token itself: a mov
// with one destination and one source has length 2. Streams of version 1.x leave it at 0.
uint32_t Op(uint32_t op, uint32_t length = 0) { return op | length << 24; }

using Tokens = std::vector<uint32_t>;

// Takes the head by value, so the caller's tokens stay untouched, and closes the stream with the
// end token. Repeat({VS11}, movC, 128) gives 1 + 128 * 3 + 1 = 386 tokens.
Tokens Repeat(Tokens head, const Tokens& body, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        head.insert(head.end(), body.begin(), body.end());
    head.push_back(END);
    return head;
}

struct Case {
    const char* what;
    Tokens tokens;
    bool vertex;
    // Selects the Direct3D 8 rules. The same stream with a dcl instruction passes with false and
    // is refused with true.
    bool face8;
    // The highest version the device takes, as a version token of the same kind as the stream:
    // 0xFFFE0100 is below VS11, so a 1.1 vertex shader is refused there.
    uint32_t maxVersion;
    HRESULT expect;
};

}  // namespace

TEST(GfxShaderCheck, KnownVerdicts) {
    const Tokens transform = {VS11, Op(M4X4), Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 0), END};
    const Tokens dcl = {VS11, Op(DCL), 0x80000000u, Dst(INPUT, 0), Op(M4X4), Dst(RASTOUT, 0), Src(INPUT, 0),
                        Src(CONST, 0), END};
    // The skinning preamble the Direct3D 8 emulation shaders start with:
    // mul r0.x, v2.x, c74.x; mov a0.x, r0.x; m4x3 r1.xyz, v0, c[a0.x + 75];
    // m4x4 oPos, r1, c0; mov oD0, v5; mov oT0.xy, v7.
    const Tokens skinned = {VS11,       Op(MUL),         Dst(TEMP, 0, 1),     Src(INPUT, 2, 0),  Src(CONST, 74, 0),
                            Op(MOV),    Dst(ADDR, 0, 1), Src(TEMP, 0, 0),     Op(M4X3),          Dst(TEMP, 1, 7),
                            Src(INPUT, 0), Src(CONST, 75) | 0x2000, Op(M4X4), Dst(RASTOUT, 0),    Src(TEMP, 1),
                            Src(CONST, 0), Op(MOV),       Dst(ATTROUT, 0),     Src(INPUT, 5),     Op(MOV),
                            Dst(TEXCRD, 0, 3), Src(INPUT, 7), END};
    // In pixel 1.1 the texture load has only a destination: t0 names the stage, the coordinates
    // and the result at once. Version 1.4 below loads into a temporary and names its coordinates
    // as a source, and 2.0 adds a declared sampler.
    const Tokens ps11 = {PS11, Op(TEXLD), Dst(TEX, 0), Op(MUL), Dst(TEMP, 0), Src(TEX, 0), Src(INPUT, 0), END};
    const Tokens ps14 = {PS14, Op(TEXLD), Dst(TEMP, 0), Src(TEX, 0), Op(MUL), Dst(TEMP, 0), Src(TEMP, 0),
                         Src(INPUT, 0), END};
    const Tokens ps20 = {PS20,         Op(DCL, 2),  0x80000000u,  Dst(TEX, 0, 3), Op(DCL, 2),      0x90000000u,
                         Dst(SAMPLER, 0), Op(TEXLD, 3), Dst(TEMP, 0), Src(TEX, 0),     Src(SAMPLER, 0), Op(MOV, 2),
                         Dst(COLOROUT, 0), Src(TEMP, 0), END};
    Tokens ps20BadLength = ps20;
    // Index 7 is the texld token, after the version token and two declarations of three tokens
    // each. Three parameters still follow it, so the stated length is the only thing wrong with
    // the stream.
    ps20BadLength[7] = Op(TEXLD, 2);
    // Reads a single constant and takes one slot, so repeating it reaches the slot limit without
    // breaking another rule first.
    const Tokens movC = {Op(MOV), Dst(TEMP, 0), Src(CONST, 1)};
    const Tokens arith = {Op(ADD), Dst(TEMP, 0), Src(TEMP, 0), Src(INPUT, 0)};
    Tokens coIssued = Repeat({PS11}, arith, 8);
    // Repeat has already closed the stream. Left in place, that end token would stop the stream
    // before the co-issued instruction.
    coIssued.pop_back();
    // This is the ninth arithmetic instruction, one more than pixel 1.1 has slots for. Bit 30
    // pairs it with the eighth add, so the two count as one slot and the stream still fits.
    coIssued.insert(coIssued.end(), {Op(MOV) | 0x40000000u, Dst(TEMP, 1, 8), Src(TEMP, 0), END});

    // Limits are mostly tested in pairs, the last accepted value beside the first refused one.
    // Macros count by what they expand to: 32 m4x4 make 32 * 4 = 128 slots and fit, 33 make 132
    // and do not. When adding a refused stream, break one rule only, since the verdict alone does
    // not tell which rule refused it.
    const Case cases[] = {
        {"vs 1.1 transform", transform, true, true, VS11, D3D_OK},
        {"vs 1.1 as a pixel shader", transform, false, false, PS11, D3DERR_INVALIDCALL},
        {"vs 1.1 on a device without vertex shaders 1.1", transform, true, false, 0xFFFE0100, D3DERR_INVALIDCALL},
        {"declaration, Direct3D 9", dcl, true, false, VS11, D3D_OK},
        {"declaration, Direct3D 8", dcl, true, true, VS11, D3DERR_INVALIDCALL},
        {"skinning preamble", skinned, true, true, VS11, D3D_OK},
        {"r11 is the last temporary", {VS11, Op(MOV), Dst(TEMP, 11), Src(INPUT, 0), END}, true, true, VS11, D3D_OK},
        {"r12", {VS11, Op(MOV), Dst(TEMP, 12), Src(INPUT, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"c95", {VS11, Op(MOV), Dst(TEMP, 0), Src(CONST, 95), END}, true, true, VS11, D3D_OK},
        {"c96", {VS11, Op(MOV), Dst(TEMP, 0), Src(CONST, 96), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"v16", {VS11, Op(MOV), Dst(TEMP, 0), Src(INPUT, 16), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"oT8", {VS11, Op(MOV), Dst(TEXCRD, 8), Src(INPUT, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"one constant twice", {VS11, Op(ADD), Dst(TEMP, 0), Src(CONST, 3), Src(CONST, 3), END}, true, true, VS11, D3D_OK},
        {"two constants", {VS11, Op(ADD), Dst(TEMP, 0), Src(CONST, 3), Src(CONST, 4), END}, true, true, VS11,
         D3DERR_INVALIDCALL},
        {"input written", {VS11, Op(MOV), Dst(INPUT, 0), Src(TEMP, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"output read", {VS11, Op(MOV), Dst(TEMP, 0), Src(RASTOUT, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"a0 beyond x", {VS11, Op(MOV), Dst(ADDR, 0, 3), Src(TEMP, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"empty write mask", {VS11, Op(MOV), Dst(TEMP, 0, 0), Src(INPUT, 0), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"lrp is not vs 1.1", {VS11, Op(LRP), Dst(TEMP, 0), Src(TEMP, 0), Src(TEMP, 1), Src(TEMP, 2), END}, true, true,
         VS11, D3DERR_INVALIDCALL},
        {"128 slots", Repeat({VS11}, movC, 128), true, true, VS11, D3D_OK},
        {"129 slots", Repeat({VS11}, movC, 129), true, true, VS11, D3DERR_INVALIDCALL},
        {"32 m4x4 (4 slots each)", Repeat({VS11}, {Op(M4X4), Dst(TEMP, 0), Src(INPUT, 0), Src(CONST, 0)}, 32), true, true,
         VS11, D3D_OK},
        {"33 m4x4", Repeat({VS11}, {Op(M4X4), Dst(TEMP, 0), Src(INPUT, 0), Src(CONST, 0)}, 33), true, true, VS11,
         D3DERR_INVALIDCALL},
        {"vs 2.0 on a 1.1 device", {VS20, Op(MOV, 2), Dst(RASTOUT, 0), Src(INPUT, 0), END}, true, false, VS11,
         D3DERR_INVALIDCALL},
        {"vs 2.0 with lengths", {VS20, Op(MOV, 2), Dst(RASTOUT, 0), Src(INPUT, 0), END}, true, false, VS20, D3D_OK},
        {"vs 2.0 without lengths", {VS20, Op(MOV), Dst(RASTOUT, 0), Src(INPUT, 0), END}, true, false, VS20,
         D3DERR_INVALIDCALL},
        {"comment skipped", {VS11, 0xFFFE | 2u << 16, 0x12345678, 0xFFFFFFFF, Op(MOV), Dst(TEMP, 0), Src(INPUT, 0), END},
         true, true, VS11, D3D_OK},
        {"comment past the end", {VS11, 0xFFFE | 9u << 16, END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"no end token", {VS11, Op(MOV), Dst(TEMP, 0), Src(INPUT, 0)}, true, true, VS11, D3DERR_INVALIDCALL},
        {"parameter without bit 31", {VS11, Op(MOV), Dst(TEMP, 0) & 0x7FFFFFFF, Src(INPUT, 0), END}, true, true, VS11,
         D3DERR_INVALIDCALL},
        {"unknown opcode", {VS11, Op(200), END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"unknown version", {0xFFFE0105, END}, true, true, VS11, D3DERR_INVALIDCALL},
        {"ps 1.1", ps11, false, true, PS11, D3D_OK},
        {"ps 1.1 texture after arithmetic",
         {PS11, Op(MOV), Dst(TEMP, 0), Src(INPUT, 0), Op(TEXLD), Dst(TEX, 0), END}, false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.1 c7", {PS11, Op(MOV), Dst(TEMP, 0), Src(CONST, 7), END}, false, true, PS11, D3D_OK},
        {"ps 1.1 c8", {PS11, Op(MOV), Dst(TEMP, 0), Src(CONST, 8), END}, false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.1 r2", {PS11, Op(MOV), Dst(TEMP, 2), Src(INPUT, 0), END}, false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.1 t4", {PS11, Op(TEXLD), Dst(TEX, 4), END}, false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.1 eight arithmetic", Repeat({PS11}, arith, 8), false, true, PS11, D3D_OK},
        {"ps 1.1 nine arithmetic", Repeat({PS11}, arith, 9), false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.1 co-issue shares a slot", coIssued, false, true, PS11, D3D_OK},
        {"ps 1.1 five texture", Repeat({PS11}, {Op(TEXLD), Dst(TEX, 0)}, 5), false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.4 on a 1.1 device", ps14, false, true, PS11, D3DERR_INVALIDCALL},
        {"ps 1.4", ps14, false, true, PS14, D3D_OK},
        {"ps 1.4 r5, c7", {PS14, Op(MOV), Dst(TEMP, 5), Src(CONST, 7), END}, false, true, PS14, D3D_OK},
        {"ps 1.4 r6", {PS14, Op(MOV), Dst(TEMP, 6), Src(CONST, 0), END}, false, true, PS14, D3DERR_INVALIDCALL},
        {"ps 1.4 phase", {PS14, Op(TEXLD), Dst(TEMP, 0), Src(TEX, 0), 0xFFFD, Op(TEXLD), Dst(TEMP, 1), Src(TEMP, 0), END},
         false, true, PS14, D3D_OK},
        {"ps 2.0", ps20, false, false, PS20, D3D_OK},
        {"ps 2.0 wrong length", ps20BadLength, false, false, PS20, D3DERR_INVALIDCALL},
        {"ps 2.0 c32", {PS20, Op(MOV, 2), Dst(COLOROUT, 0), Src(CONST, 32), END}, false, false, PS20, D3DERR_INVALIDCALL},
        {"ps 2.0 c31", {PS20, Op(MOV, 2), Dst(COLOROUT, 0), Src(CONST, 31), END}, false, false, PS20, D3D_OK},
        {"ps 2.0 sampler 16", {PS20, Op(TEXLD, 3), Dst(TEMP, 0), Src(TEX, 0), Src(SAMPLER, 16), END}, false, false, PS20,
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // The 96 is the number of vertex constants, which makes c95 the last valid one and c96 the
        // first refused. Pixel streams get the same value, yet their own ranges hold: c8 is
        // refused in 1.1 and c32 in 2.0.
        GfxShaderCheckIn in{c.vertex, c.face8, c.maxVersion, 96};
        GfxShaderCheckOut out;
        // The size bounds the walk, so a stream without an end token, or with a comment longer
        // than what is left, gets a verdict too.
        const HRESULT r = GfxShaderCheck(c.tokens.data(), c.tokens.size(), in, out);
        // The reason may be null, and a std::string must not be built from a null pointer, hence
        // the test before it is added to the message.
        EXPECT_EQ(r, c.expect) << c.what << (out.why ? std::string(": ") + out.why : std::string());
        if (r == D3D_OK) {
            // The count includes the version and end tokens, 6 for the plain transform, so
            // equality shows that the walk reached the real end and did not stop early inside a
            // comment or a parameter.
            EXPECT_EQ(out.tokens, c.tokens.size()) << c.what;
        }
    }
}

// The device applies the check with its own limits: shader versions from
// its caps, and software vertex processing for cards without vertex shaders.
TEST(GfxShaderCheck, DeviceLimits) {
    // The device calls take a bare pointer without a size, so here the end token alone marks where
    // the stream stops.
    const uint32_t vs[] = {VS11, Op(M4X4), Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 0), END};
    const uint32_t ps[] = {PS11, Op(TEXLD), Dst(TEX, 0), Op(MOV), Dst(TEMP, 0), Src(TEX, 0), END};
    struct {
        // A function rather than a machine, so each case builds its own just before use.
        GfxMachine (*machine)();
        // Software vertex processing makes vertex shaders available on a card that has none. It
        // does nothing for pixel shaders, so the last case expects success for one and refusal for
        // the other.
        uint32_t behaviour;
        HRESULT vs, ps;
    } cases[] = {
        {GfxMachineUsual, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK, D3D_OK},
        {GfxMachineNoShaders, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {GfxMachineNoShaders, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        // Set before the Direct3D object is created, so that the object and its device are made
        // for this case's card.
        GfxSetMachine(c.machine());
        GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.Windowed = 1, p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        GfxDevice* dev = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &p, &dev), D3D_OK);
        GfxShader* s = nullptr;
        EXPECT_EQ(dev->CreateVertexShader(vs, &s), c.vs);
        if (s)
            s->Release();
        // Cleared because the pointer may still hold the vertex shader just released; the test of
        // it after the next call must see only what that call stored.
        s = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(ps, &s), c.ps);
        if (s) {
            EXPECT_EQ(dev->SetVertexShader(s), D3DERR_INVALIDCALL);   // a pixel shader is no vertex shader
            EXPECT_EQ(dev->SetPixelShader(s), D3D_OK);
            s->Release();
        }
        dev->Release();
        d3d->Release();
    }
    // The chosen machine outlives the loop, so the usual one is put back for the tests that
    // follow.
    GfxSetMachine(GfxMachineUsual());
}

namespace {
// The sink is a plain function with no context argument, so it hands its text to the test through
// this global. Messages are appended without a separator, and the test clears it before use.
std::u16string g_logged;
void Sink(int32_t level, const char16_t* text) {
    // Other levels are dropped, so the test also requires that a refusal is logged as an error.
    if (level == LOG_LEVEL_ERROR)
        g_logged += text;
}
}  // namespace

// A refused stream is logged with the reason.
TEST(GfxShaderCheck, RefusalIsLogged) {
    GfxSetMachine(GfxMachineUsual());
    GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1, p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    GfxDevice* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    // r12 is one past the last temporary of vertex 1.1 and the rest of the stream is valid, so the
    // logged reason can only be the register range.
    const uint32_t bad[] = {VS11, Op(MOV), Dst(TEMP, 12), Src(INPUT, 0), END};
    g_logged.clear();
    // Registered around the one call under test, so that messages from creating or releasing the
    // device are not collected.
    LogAddSink(Sink);
    GfxShader* s = nullptr;
    EXPECT_EQ(dev->CreateVertexShader(bad, &s), D3DERR_INVALIDCALL);
    LogRemoveSink(Sink);
    // Searches for a part of the text, so a prefix or other errors around it do no harm. The
    // version token is expected in lower-case hexadecimal.
    EXPECT_NE(g_logged.find(u"vertex shader 0xfffe0101 refused: temporary register out of range"), std::u16string::npos);
    EXPECT_EQ(s, nullptr);
    dev->Release();
    d3d->Release();
}
