// The shader token assembler: constant ids and registers, the relocation of
// program streams, and generated streams checked by the device's validator.
#include "Engine/Dx/DxAsm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxFfShader.h"
#include "Platform/Gfx/GfxShaderCheck.h"

namespace {

// The engine's named-constant registry, as callback 24 answers it.
std::map<std::string, uint32_t> g_named;
uint32_t MatConstRegister(const char* name, uint32_t) {
    auto it = g_named.find(name);
    if (it != g_named.end()) return it->second;
    const uint32_t i = uint32_t(g_named.size());
    g_named[name] = i;
    return i;
}
DdiCallbackTable Callbacks() {
    DdiCallbackTable t{};
    t.MatConstRegister = MatConstRegister;
    return t;
}

constexpr uint32_t ConstTok(uint32_t index) { return 0x80000000u | 2u << 28 | 0xE4u << 16 | index; }
constexpr uint32_t TempDst(uint32_t n) { return 0x80000000u | 0xFu << 16 | n; }

bool Valid(const std::vector<uint32_t>& t, bool vertex, std::string* why = nullptr) {
    GfxShaderCheckIn in{vertex, true, vertex ? 0xFFFE0101u : 0xFFFF0101u, 96};
    GfxShaderCheckOut out;
    const bool ok = GfxShaderCheck(t.data(), t.size(), in, out) == D3D_OK;
    if (why && out.why) *why = out.why;
    return ok;
}

class DxAsm : public ::testing::Test {
protected:
    void SetUp() override {
        g_named.clear();
        cb = Callbacks();
    }
    DdiCallbackTable cb;
};

TEST_F(DxAsm, ConstantIdsByName) {
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"grWorldViewProjT0", 0}, {"grWorldViewProjT3", 3}, {"grWorldT2", 6},   {"grViewT0", 7},
        {"grWorldViewT1", 11},    {"grViewProjT3", 16},     {"grLightAmbient", 17}, {"grLightDir0", 18},
        {"grLightDirDiffuse0", 26}, {"grTexTrans0T0", 50},  {"grTexTrans2T1", 59}, {"grTexTrans3T3", 65},
        {"grFogColor", 66},       {"grFogParams", 67},      {"grCamera", 69},   {"grConstColor", 70},
        {"grZhot", 71},           {"grHalf", 72},           {"grOne", 73},
    };
    for (const Case& c : cases) EXPECT_EQ(DxShadConstId(c.name, &cb), c.id) << c.name;
    // Not built in: the registry's index + 96, "gr" prefix or not; the same name keeps its id.
    EXPECT_EQ(DxShadConstId("tint", &cb), 96u);
    EXPECT_EQ(DxShadConstId("grLightDir1", &cb), 97u);
    EXPECT_EQ(DxShadConstId("gr", &cb), 98u);
    EXPECT_EQ(DxShadConstId("tint", &cb), 96u);
    EXPECT_EQ(DxShadBuiltinId(""), -1);
}

TEST_F(DxAsm, RelocationPlacesSharesAndSortsConstants) {
    // Name 0 is a material constant whose id (96 + 45) mod 75 = 66 collides
    // with the fog colour placed before it: it takes the lowest free register.
    for (int i = 0; i < 45; ++i) MatConstRegister(("pad" + std::to_string(i)).c_str(), 1);
    const char* names[] = {"grFogColor", "late", "grOne"};
    MatConstRegister("late", 1);  // index 45 -> id 141
    const std::vector<uint32_t> in = {
        0xFFFE0101, 1, TempDst(0), ConstTok(0),   // mov r0, grFogColor
        2, TempDst(1), ConstTok(1), ConstTok(1),  // add r1, late, late (one entry, one register)
        1, TempDst(2), ConstTok(2),               // mov r2, grOne
        0x0000FFFF,
    };
    std::vector<uint32_t> out;
    DxShadConstList list;
    ASSERT_EQ(DxShadAsmRelocate(uint32_t(in.size() * 4), in.data(), 3, names, 0xFFFE0101, &out, &list, &cb), 1u);
    ASSERT_EQ(list.size(), 3u);
    // Sorted by register: late at 0, grFogColor at 66, grOne at 73.
    EXPECT_EQ(list[0].id, 141u);
    EXPECT_EQ(list[0].reg, 0u);
    EXPECT_EQ(list[1].id, 66u);
    EXPECT_EQ(list[1].reg, 66u);
    EXPECT_EQ(list[2].id, 73u);
    EXPECT_EQ(list[2].reg, 73u);
    EXPECT_EQ(out[3] & 0x1FFF, 66u);
    EXPECT_EQ(out[6] & 0x1FFF, 0u);
    EXPECT_EQ(out[7] & 0x1FFF, 0u);
    EXPECT_EQ(out[10] & 0x1FFF, 73u);
    EXPECT_EQ(out.back(), 0x0000FFFFu);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x0000FFFFu), 1);  // the program's own end token is not doubled
    std::string why;
    EXPECT_TRUE(Valid(out, true, &why)) << why;
}

TEST_F(DxAsm, PixelShadersUseEightRegistersAndBadProgramsAreRefused) {
    const char* names[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    auto stream = [](uint32_t consts) {
        std::vector<uint32_t> t{0xFFFF0101};
        for (uint32_t i = 0; i < consts; ++i) t.insert(t.end(), {1, TempDst(0), ConstTok(i)});
        t.push_back(0x0000FFFF);
        return t;
    };
    std::vector<uint32_t> out;
    DxShadConstList list;
    const std::vector<uint32_t> eight = stream(8);
    ASSERT_EQ(DxShadAsmPixelShader(uint32_t(eight.size() * 4), eight.data(), 9, names, &out, &list, &cb), 1u);
    ASSERT_EQ(list.size(), 8u);
    for (uint32_t r = 0; r < 8; ++r) EXPECT_EQ(list[r].reg, r);
    struct Bad {
        const char* what;
        std::vector<uint32_t> tokens;
        uint32_t names;
    } bad[] = {
        {"ninth constant", stream(9), 9},
        {"vertex version", {0xFFFE0101, 0x0000FFFF}, 0},
        {"name beyond the count", {0xFFFF0101, 1, TempDst(0), ConstTok(3), 0x0000FFFF}, 3},
        {"macro token", {0xFFFF0101, 0xF000, 0, TempDst(0), 0x0000FFFF}, 0},
        {"empty", {}, 0},
    };
    for (const Bad& b : bad) {
        out.clear();
        EXPECT_EQ(DxShadAsmPixelShader(uint32_t(b.tokens.size() * 4), b.tokens.data(), b.names, names, &out, &list, &cb), 0u)
            << b.what;
    }
}

// Keys across the generator's sections; each stream must pass the validator.
std::vector<DxShadKey> KeyTable() {
    auto key = [](uint32_t fvf, uint32_t haze, uint32_t dir, uint32_t point, uint32_t dual = 0) {
        DxShadKey k{};
        k.fvf = fvf;
        k.hazeMode = haze;
        k.dirLights = dir;
        k.pointLights = point;
        k.dualLight = dual;
        for (uint32_t s = 0; s < 7; ++s) k.texSource[s] = s;
        k.vertexProgram = -1;
        return k;
    };
    std::vector<DxShadKey> keys;
    keys.push_back(key(0x2 | 0x40 | 0x100, 2, 0, 0));
    keys.push_back(key(0x2 | 0x10 | 0x100, 0, 2, 0));
    keys.push_back(key(0x2 | 0x10 | 0x40 | 0x200, 1, 1, 3, 1));
    keys.push_back(key(0x6 | 0x10 | 0x100, 0, 1, 1));
    keys.push_back(key(0x2 | 0x10 | 0x100, 0, 8, 0));
    keys.push_back(key(0x6 | 0x10 | 0x100, 1, 0, 8));
    DxShadKey gen = key(0x2 | 0x10 | 0x100, 0, 1, 0);
    gen.texSource[0] = 0x10000;
    gen.texFlags[0] = 3;
    gen.texSource[1] = 0x20000;
    gen.texFlags[1] = 0x103;
    gen.texSource[2] = 0x30000;
    gen.texFlags[2] = 3;
    gen.texSource[4] = 0;
    gen.texFlags[4] = 2;
    gen.texSource[5] = 0x30000;
    gen.texFlags[5] = 0x103;
    gen.farDepth = 1;
    keys.push_back(gen);
    return keys;
}

TEST_F(DxAsm, GeneratedStreamsPassTheValidator) {
    for (uint32_t caps : {0u, 0x1000000u}) {
        int i = 0;
        for (const DxShadKey& k : KeyTable()) {
            std::vector<uint32_t> t;
            DxShadConstList list;
            uint32_t usage = 0;
            ASSERT_EQ(DxShadAsmBuild(caps, k, true, &t, &list, &usage, &cb), 1u);
            std::string why;
            EXPECT_TRUE(Valid(t, true, &why)) << "key " << i << ": " << why;
            for (size_t j = 1; j < list.size(); ++j) EXPECT_LT(list[j - 1].reg, list[j].reg) << "key " << i;
            for (const DxShadConst& c : list) {
                EXPECT_LT(c.reg, 75u);
                // Built-ins below 75 sit in their own register.
                if (c.id < 75) {
                    EXPECT_EQ(c.reg, c.id) << "key " << i;
                }
            }
            const bool skinned = (k.fvf & 0xE) == 6;
            EXPECT_EQ(usage & (DX_USE_WVP | DX_USE_VIEWPROJ), skinned ? DX_USE_VIEWPROJ : DX_USE_WVP) << "key " << i;
            ++i;
        }
    }
}

// A vertex program: relocated constants, built-ins sharing the generator's
// registers, macros expanded with the program's temporaries kept clear.
const char* const kProgNames[] = {"grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
                                  "tint"};
std::vector<uint32_t> g_program;
void VertexProgramGetData(uint32_t, uint32_t* bytes, const void** data, uint32_t* count, const char* const** names) {
    *bytes = uint32_t(g_program.size() * 4);
    *data = g_program.data();
    *count = 5;
    *names = kProgNames;
}

TEST_F(DxAsm, VertexProgramsExpandMacrosAndRelocate) {
    auto dp4 = [](uint32_t mask, uint32_t c) {
        return std::vector<uint32_t>{9, 0x80000000u | 4u << 28 | mask << 16, 0x80000000u | 1u << 28 | 0xE4u << 16, ConstTok(c)};
    };
    g_program = {0xFFFE0101};
    for (uint32_t i = 0; i < 4; ++i) {
        auto d = dp4(1u << i, i);
        g_program.insert(g_program.end(), d.begin(), d.end());
    }
    // r0 holds the program's value: mul r0, v0, tint; the macros must not touch r0.
    g_program.insert(g_program.end(), {5, TempDst(0), 0x80000000u | 1u << 28 | 0xE4u << 16, ConstTok(4)});
    g_program.insert(g_program.end(), {0xF002, 0x1, TempDst(1) | 0x30000});  // world position into r1
    g_program.insert(g_program.end(), {0xF000, 0x3, 0x80000000u | 4u << 28 | 1u << 16 | 1});  // fog into oFog
    g_program.insert(g_program.end(), {0xF001, 0x3});
    g_program.insert(g_program.end(), {1, 0x80000000u | 5u << 28 | 0xFu << 16, 0x80000000u | 0xE4u << 16});  // mov oD0, r0
    g_program.push_back(0x0000FFFF);
    cb.VertexProgramGetData = VertexProgramGetData;
    DxShadKey k{};
    k.fvf = 0x2 | 0x100;
    k.hazeMode = 0;
    for (uint32_t s = 0; s < 7; ++s) k.texSource[s] = s;
    k.texFlags[0] = 2;
    k.vertexProgram = 5;
    std::vector<uint32_t> t;
    DxShadConstList list;
    uint32_t usage = 0;
    ASSERT_EQ(DxShadAsmBuild(0, k, true, &t, &list, &usage, &cb), 1u);
    std::string why;
    EXPECT_TRUE(Valid(t, true, &why)) << why;
    // Each macro starts afresh: the fog finds no world position and reads the world-view rows.
    EXPECT_EQ(usage, uint32_t(DX_USE_WVP | DX_USE_WORLD | DX_USE_WORLDVIEW));
    std::map<uint32_t, uint32_t> regOf;
    for (const DxShadConst& c : list) regOf[c.id] = c.reg;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(regOf.at(i), i);
    EXPECT_EQ(regOf.at(96), 21u);          // "tint": 96 mod 75
    EXPECT_EQ(regOf.at(DX_C_FOGPARAMS), 67u);
    EXPECT_EQ(regOf.at(DX_C_TEXTRANS), 50u);
    // Walk the instructions: r0 is written once (the program's mul), and the
    // world position goes to r1 with all four components.
    auto srcCount = [](uint32_t op) { return op == 4 ? 3 : (op == 1 || op == 6 || op == 7) ? 1 : 2; };
    int r0Writes = 0;
    bool sawWorld = false;
    for (size_t p = 1; p < t.size() && t[p] != 0x0000FFFF;) {
        const uint32_t op = t[p], dst = t[p + 1];
        if ((dst & 0x70000000u) == 0 && (dst & 0x7FF) == 0) ++r0Writes;
        if (op == 1 && dst == TempDst(1)) sawWorld = true;
        p += 2 + size_t(srcCount(op));
    }
    EXPECT_EQ(r0Writes, 1);
    EXPECT_TRUE(sawWorld);
    // A malformed program is refused, not run.
    g_program = {0xFFFE0101, 1, TempDst(0), ConstTok(9), 0x0000FFFF};
    t.clear();
    EXPECT_EQ(DxShadAsmBuild(0, k, true, &t, &list, &usage, &cb), 0u);
    g_program = {0xFFFF0101, 0x0000FFFF};
    t.clear();
    EXPECT_EQ(DxShadAsmBuild(0, k, true, &t, &list, &usage, &cb), 0u);
}

// A program written for both faces declares its inputs in the stream; this
// face takes them from the separate declaration, so the built stream holds
// none, and a declaration cut short is refused.
TEST_F(DxAsm, VertexProgramDeclarationsAreLeftOut) {
    const uint32_t dcl[3] = {31, 0x80000000u, 0x80000000u | 1u << 28 | 0xFu << 16};  // dcl_position v0
    const uint32_t movPos[3] = {1, 0x80000000u | 4u << 28 | 0xFu << 16, 0x80000000u | 1u << 28 | 0xE4u << 16};
    cb.VertexProgramGetData = VertexProgramGetData;
    DxShadKey k{};
    k.fvf = 0x2;
    k.hazeMode = 2;
    for (uint32_t s = 0; s < 7; ++s) k.texSource[s] = s;
    k.vertexProgram = 5;
    const struct {
        const char* what;
        std::vector<uint32_t> program;
        uint32_t built;
    } cases[] = {
        {"declaration first", {0xFFFE0101, dcl[0], dcl[1], dcl[2], movPos[0], movPos[1], movPos[2], 0x0000FFFF}, 1},
        {"two declarations", {0xFFFE0101, dcl[0], dcl[1], dcl[2], dcl[0], 0x80000003u, 0x80000000u | 1u << 28 | 0xFu << 16 | 3,
                              movPos[0], movPos[1], movPos[2], 0x0000FFFF}, 1},
        {"declaration cut short", {0xFFFE0101, movPos[0], movPos[1], movPos[2], dcl[0], dcl[1]}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_program = c.program;
        std::vector<uint32_t> t;
        DxShadConstList list;
        uint32_t usage = 0;
        ASSERT_EQ(DxShadAsmBuild(0, k, true, &t, &list, &usage, &cb), c.built);
        if (!c.built) continue;
        std::string why;
        EXPECT_TRUE(Valid(t, true, &why)) << why;
        for (size_t p = 1; p + 2 < t.size(); ++p)
            EXPECT_FALSE(t[p] == 31 && (t[p + 1] & 0x80000000u) && (t[p + 2] & 0x80000000u)) << "declaration at " << p;
    }
}

TEST(DxAsmTemps, AllocatesLowestAndChecksFrees) {
    DxShadAsm a;
    DxShadAsmReset(&a);
    EXPECT_EQ(DxShadAsmAllocTemp(&a), 0);
    EXPECT_EQ(DxShadAsmAllocTemp(&a), 1);
    EXPECT_EQ(DxShadAsmFreeTemp(&a, 0), -1);
    EXPECT_EQ(DxShadAsmAllocTemp(&a), 0);
    EXPECT_EQ(DxShadAsmFreeTemp(&a, -1), -1);
    EXPECT_DEATH(DxShadAsmFreeTemp(&a, 5), "DxAsm");
    a.tempMask = 0xFFFFFFFFu;
    EXPECT_DEATH(DxShadAsmAllocTemp(&a), "DxAsm");
}

TEST(DxAsmTexTrans, HighStagesKeepClearOfFogAndResetConstants) {
    // Rows of stages 0-3 at 50 + 4k; 4-6 beyond the reset constants.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(DxShadTexTransId(k), 50 + 4 * k);
    for (uint32_t k = 4; k < 7; ++k) {
        const uint32_t id = DxShadTexTransId(k);
        for (uint32_t r = id; r < id + 3; ++r) {
            EXPECT_TRUE(r >= 75 && r < 96) << "stage " << k << " row id " << r;
        }
    }
}

}  // namespace
