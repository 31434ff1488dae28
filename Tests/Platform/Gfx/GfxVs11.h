// An interpreter of vertex shader 1.1 written from the token format (test
// code only): the reference the translated and generated shaders are
// checked against. Besides the registers it keeps oFog.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The interpreter: vs 1.1 as the token format defines it.
struct GfxVs11 {
    using V4 = std::array<float, 4>;
    enum : uint32_t { T = 0, I = 1, C = 2, A = 3, RO = 4, AO = 5, TO = 6 };
    // Everything starts at zero and stays between runs. The caller fills v and c before Run and
    // reads the o registers afterwards.
    V4 r[12]{}, v[16]{}, c[256]{}, oPos{}, oFog{}, oD[2]{}, oT[8]{};
    int a0 = 0;

    V4 Read(uint32_t t) {
        // The register type is split: bits 28-30 hold its low three bits and bits 11-12 its high
        // two. Token 0x90E40001 gives type 1 (I) and number 1.
        const uint32_t type = ((t >> 28) & 7) | ((t >> 8) & 0x18), n = t & 0x7FF;
        V4 x{};
        switch (type) {
        case T: x = r[n]; break;
        case I: x = v[n]; break;
        // Bit 13 asks for relative addressing. The sum of a0 and n must lie in 0 to 255, as
        // nothing here checks it.
        case C: x = c[((t >> 13) & 1) ? size_t(a0 + int(n)) : n]; break;
        case A: x = {float(a0), float(a0), float(a0), float(a0)}; break;
        }
        const uint32_t sw = (t >> 16) & 0xFF;
        V4 s;
        // Two bits choose the source of each component, lowest pair first: 0xE4 keeps x, y, z, w
        // in order, and 0x00 copies x to all four.
        for (int i = 0; i < 4; ++i) s[size_t(i)] = x[(sw >> (2 * i)) & 3];
        if (((t >> 24) & 15) == 1)
            for (float& f : s) f = -f;
        return s;
    }
    void Write(uint32_t t, const V4& val) {
        const uint32_t type = ((t >> 28) & 7) | ((t >> 8) & 0x18), n = t & 0x7FF, mask = (t >> 16) & 15;
        V4* d = nullptr;
        switch (type) {
        case T: d = &r[n]; break;
        // Floor, not a plain cast, matters below zero: -0.5 becomes -1, not 0. Only x counts, so
        // the mask is not consulted.
        case A: a0 = int(std::floor(val[0])); return;
        case RO: d = n == 1 ? &oFog : &oPos; break;
        case AO: d = &oD[n]; break;
        case TO: d = &oT[n]; break;
        default: return;
        }
        // Components outside the mask keep their old value: mask 3 changes x and y only.
        for (int i = 0; i < 4; ++i)
            if (mask & (1u << i)) (*d)[size_t(i)] = val[size_t(i)];
    }
    static float Dot(const V4& a, const V4& b, int n) {
        float s = 0;
        for (int i = 0; i < n; ++i) s += a[size_t(i)] * b[size_t(i)];
        return s;
    }
    static V4 Fill(float f) { return {f, f, f, f}; }

    // Starts at index 1 to step over the version token. Each instruction is an opcode, a
    // destination, then its sources. The result is built in `out` and written after the sources
    // are read, so an instruction may overwrite its own source.
    void Run(const std::vector<uint32_t>& tok) {
        for (size_t p = 1; p < tok.size();) {
            const uint32_t op = tok[p++] & 0xFFFF;
            if (op == 0xFFFF) break;
            if (op == 31) {  // dcl: usage token, register
                p += 2;
                continue;
            }
            const uint32_t d = tok[p++];
            // Each call moves p on by one token, so sources must be fetched in token order. The
            // separate declarators below guarantee that; calls placed as arguments of one function
            // would not.
            auto src = [&]() { return Read(tok[p++]); };
            V4 out{};
            switch (op) {
            case 1: out = src(); break;
            case 2: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] + b[size_t(i)]; break; }
            case 4: { V4 a = src(), b = src(), e = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] * b[size_t(i)] + e[size_t(i)]; break; }
            case 5: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] * b[size_t(i)]; break; }
            case 6: out = Fill(1.f / src()[0]); break;
            case 7: out = Fill(1.f / std::sqrt(std::fabs(src()[0]))); break;
            case 8: { V4 a = src(), b = src(); out = Fill(Dot(a, b, 3)); break; }
            case 9: { V4 a = src(), b = src(); out = Fill(Dot(a, b, 4)); break; }
            case 10: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = std::min(a[size_t(i)], b[size_t(i)]); break; }
            case 11: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = std::max(a[size_t(i)], b[size_t(i)]); break; }
            case 12: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] < b[size_t(i)] ? 1.f : 0.f; break; }
            case 13: { V4 a = src(), b = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] >= b[size_t(i)] ? 1.f : 0.f; break; }
            case 19: { V4 a = src(); for (int i = 0; i < 4; ++i) out[size_t(i)] = a[size_t(i)] - std::floor(a[size_t(i)]); break; }
            case 20: case 21: {  // m4x4, m4x3: rows from consecutive constants
                const V4 a = src();
                const uint32_t m = tok[p++];
                const int rows = op == 20 ? 4 : 3;
                // The register number sits in the token's lowest bits, so adding i names the next
                // one: a token for c4 reads c4 to c7. With three rows, out[3] stays 0.
                for (int i = 0; i < rows; ++i) out[size_t(i)] = Dot(a, Read(m + uint32_t(i)), 4);
                break;
            }
            // Without knowing the opcode, its operand count is unknown too, so the run cannot step
            // past it and stops.
            default: ADD_FAILURE() << "interpreter lacks opcode " << op; return;
            }
            Write(d, out);
        }
    }
};

