// Layer III frame decoding: scale factors, Huffman decoding through
// prebuilt lookups and trees, requantisation, stereo processing, reordering
// of short blocks, alias reduction, IMDCT with overlap-add, frequency
// inversion and the polyphase synthesis. Every index into the 576 lines,
// the scale factor arrays and the reservoir is bounded by the arrays
// themselves, whatever the side information says.
#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Mp3Decode.h"

void Mp3BuildDspTables();

namespace {

// ---------------------------------------------------------------- tables

// Scale factor band boundaries (long: 22 bands, short: 13 bands) per
// sample rate: 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000.
struct BandTable {
    uint16_t l[23];
    uint16_t s[14];
};
const BandTable kBands[9] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
};

const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// MPEG-1 scale factor lengths by scalefac_compress.
const uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                              {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

// MPEG-2 scale factor partitions: [case][long, short, mixed][partition].
const uint8_t kLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

const uint8_t kLinbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

constexpr int kPowSize  = 8207;  // |x| up to 15 + 2^13 - 1
constexpr int kGainBase = 512;   // gain index = quarter-step exponent + kGainBase
constexpr int kGainSize = 576;

// A decoding table: a 256-entry lookup on the next 8 bits and a tree for
// longer codes. Lookup entries: bit 15 clear: code length << 8 | x << 4 | y;
// bit 15 set: the tree node reached after the 8 bits.
struct HuffNode {
    uint16_t child[2];  // 0: none
    uint16_t x, y;
};
struct HuffTable {
    uint16_t lut[256];
    HuffNode tree[512];
    uint16_t nodes;
    bool     empty;
};

// The lookups the decoding runs, built from those tables so that they read
// every bit pattern as the lookup and the tree read bit by bit do (damaged
// data included): a first lookup on the next kHuffBits bits, whose entry is
// final (code length << 8 | x << 4 | y) or, with kHuffSub set, names a
// second lookup in the shared pool (bits 24..28: its index bits, bits
// 0..23: its start) on the bits after those.
constexpr int      kHuffBits = 10;
constexpr uint32_t kHuffSub  = 0x80000000u;
constexpr uint32_t kHuffPool = 2048;  // the tables need 1,192
struct HuffFast {
    uint32_t first[1u << kHuffBits];
};
// The count1 quadruples with their sign bits, on the next 10 bits (codes
// of at most 6 bits and 4 sign bits): bits 8..11 the bits taken, bits
// 2k..2k+1 value k (v, w, x, y) as a 2-bit signed number.
constexpr int kCount1Bits = 10;

struct Tables {
    float     pow43[2 * kPowSize + 1];  // sign(x) |x|^(4/3) at x + kPowSize
    float     gain[kGainSize];
    HuffTable huff[18];  // the sources: 0..15, 16 (for 16..23), 17 (for 24..31); count1 in 16/17? see HuffIndex
    HuffTable count1[2];
    HuffFast  fast[18];
    uint32_t  pool[kHuffPool];
    uint32_t  poolUsed;
    uint16_t  count1Fast[2][1u << kCount1Bits];
    float     win[4][36];
    float     shortCos[12][6];  // the 12-point IMDCT with the short window folded in
    float     aliasCs[8], aliasCa[8];
    float     is1[7][2];
    float     is2[2][32][2];
};
Tables* gT = nullptr;

int HuffIndex(int table) {
    return table < 16 ? table : (table < 24 ? 16 : 17);
}

void BuildHuff(HuffTable& h, const Mp3HuffSource* src, int count) {
    std::memset(&h, 0, sizeof h);
    if (!src || !src->codes) {
        h.empty = true;
        return;
    }
    h.nodes = 1;
    for (int i = 0; i < count; ++i) {
        const uint32_t code = src->codes[i], len = src->lengths[i];
        uint16_t       x = src->dim ? (uint16_t)(i / src->dim) : 0, y = src->dim ? (uint16_t)(i % src->dim) : (uint16_t)i;
        uint32_t       node = 0;
        for (int b = (int)len - 1; b >= 0; --b) {
            const int bit = (code >> b) & 1;
            if (!h.tree[node].child[bit]) {
                ASSERT(h.nodes < 512);
                h.tree[node].child[bit] = h.nodes++;
            }
            node = h.tree[node].child[bit];
        }
        h.tree[node].x = x;
        h.tree[node].y = y;
    }
    for (uint32_t p = 0; p < 256; ++p) {
        uint32_t node = 0;
        int      depth = 0;
        while (depth < 8 && (h.tree[node].child[0] || h.tree[node].child[1])) {
            const int bit = (p >> (7 - depth)) & 1;
            node = h.tree[node].child[bit];
            ++depth;
            if (!node) break;
        }
        if (node && (h.tree[node].child[0] || h.tree[node].child[1]))
            h.lut[p] = (uint16_t)(0x8000 | node);
        else
            h.lut[p] = (uint16_t)(depth << 8 | (node ? (h.tree[node].x << 4 | h.tree[node].y) : 0));
    }
}

// How the lookup and the tree of `h` read the code at the top of `bits`
// (`known` of them valid; at least 8): the bits taken, with x << 4 | y in
// *value, or 0 when the reading would go past the known bits. The tree is
// read bit by bit after the lookup's 8 bits, for at most 16 more; a bit
// with no branch ends the code there.
uint32_t ReadCode(const HuffTable& h, uint32_t bits, uint32_t known, uint32_t* value) {
    const uint32_t e = h.lut[bits >> 24];
    if (!(e & 0x8000)) {
        *value = e & 0xFF;
        return e >> 8;
    }
    uint32_t node = e & 0x7FFF, used = 0;
    while ((h.tree[node].child[0] || h.tree[node].child[1]) && used < 16) {
        if (8 + used >= known) return 0;
        const uint32_t next = h.tree[node].child[(bits >> (23 - used)) & 1];
        ++used;
        if (!next) break;
        node = next;
    }
    *value = (uint32_t)(h.tree[node].x << 4 | h.tree[node].y);
    return 8 + used;
}

void BuildFast(HuffFast& f, const HuffTable& h, Tables& t) {
    for (uint32_t p = 0; p < (1u << kHuffBits); ++p) {
        uint32_t       value = 0;
        const uint32_t len = ReadCode(h, p << (32 - kHuffBits), kHuffBits, &value);
        if (len) {
            f.first[p] = len << 8 | value;
            continue;
        }
        // The fewest further bits that end every code starting with p.
        uint32_t more = 1;
        for (;; ++more) {
            ASSERT(kHuffBits + more <= 24);
            bool all = true;
            for (uint32_t q = 0; all && q < (1u << more); ++q)
                all = ReadCode(h, (p << more | q) << (32 - kHuffBits - more), kHuffBits + more, &value) != 0;
            if (all) break;
        }
        ASSERT(t.poolUsed + (1u << more) <= kHuffPool);
        f.first[p] = kHuffSub | more << 24 | t.poolUsed;
        for (uint32_t q = 0; q < (1u << more); ++q) {
            const uint32_t l = ReadCode(h, (p << more | q) << (32 - kHuffBits - more), kHuffBits + more, &value);
            t.pool[t.poolUsed + q] = l << 8 | value;
        }
        t.poolUsed += 1u << more;
    }
}

// A count1 code reads as four values 0 or 1, each 1 followed by its sign
// bit (1: negative), in order.
void BuildCount1(uint16_t* f, const HuffTable& h) {
    for (uint32_t p = 0; p < (1u << kCount1Bits); ++p) {
        const uint32_t bits = p << (32 - kCount1Bits);
        uint32_t       v = 0;
        uint32_t       len = ReadCode(h, bits, kCount1Bits, &v);
        ASSERT(len);
        uint32_t e = 0;
        for (int k = 0; k < 4; ++k) {
            if (!((v >> (3 - k)) & 1)) continue;
            ASSERT(len < (uint32_t)kCount1Bits);
            const uint32_t negative = (bits >> (31 - len)) & 1;
            ++len;
            e |= (negative ? 3u : 1u) << (2 * k);
        }
        f[p] = (uint16_t)(len << 8 | e);
    }
}

// ---------------------------------------------------------------- bits

struct Bits {
    const uint8_t* buf;
    uint32_t       pos;  // bit position
};

inline uint32_t Peek(const Bits& b, int n) {
    uint64_t w;
    std::memcpy(&w, b.buf + (b.pos >> 3), 8);
    w = __builtin_bswap64(w) << (b.pos & 7);
    return n ? (uint32_t)(w >> (64 - n)) : 0;
}
inline uint32_t Get(Bits& b, int n) {
    const uint32_t v = Peek(b, n);
    b.pos += n;
    return v;
}

// The next 57 bits or more at the top of a word.
inline uint64_t Window(const Bits& b) {
    uint64_t w;
    std::memcpy(&w, b.buf + (b.pos >> 3), 8);
    return __builtin_bswap64(w) << (b.pos & 7);
}

// The code of `h` at the top of `w`: code length << 8 | x << 4 | y.
inline uint32_t HuffLookup(const HuffFast& h, uint64_t w) {
    uint32_t e = h.first[w >> (64 - kHuffBits)];
    if (e & kHuffSub) {
        const uint32_t bits = (e >> 24) & 31;
        e = gT->pool[(e & 0xFFFFFF) + (uint32_t)((w << kHuffBits) >> (64 - bits))];
    }
    return e;
}

// ---------------------------------------------------------------- granule pieces

const BandTable& Bands(const Mp3State* st) {
    int idx = st->hdr.rateIndex;
    if (!st->hdr.version) idx += st->hdr.mpeg25 ? 6 : 3;
    return kBands[idx];
}

bool IsShort(const Mp3Granule& g) { return g.windowSwitching && g.blockType == 2; }

// Number of long bands that precede the short part of a mixed block.
int MixedLongBands(const Mp3State* st) { return st->hdr.version ? 8 : 6; }

void ReadScalefacMpeg1(Mp3State* st, Bits& b, int gr, int ch) {
    const Mp3Granule& g = st->gr[gr][ch];
    uint8_t*          sf = st->scalefac[ch];
    const int         s1 = kSlen[0][g.scalefacCompress & 15], s2 = kSlen[1][g.scalefacCompress & 15];
    if (IsShort(g)) {
        std::memset(sf, 0, 40);
        int idx = 0;
        if (g.mixedBlock) {
            for (int i = 0; i < 8; ++i) sf[i] = (uint8_t)Get(b, s1);
            idx = 9;
            for (int i = 0; i < 9; ++i) sf[idx++] = (uint8_t)Get(b, s1);
        } else {
            for (int i = 0; i < 18; ++i) sf[idx++] = (uint8_t)Get(b, s1);
        }
        for (int i = 0; i < 18; ++i) sf[idx++] = (uint8_t)Get(b, s2);
        return;
    }
    static const uint8_t kGroup[5] = {0, 6, 11, 16, 21};
    for (int grp = 0; grp < 4; ++grp) {
        if (gr == 1 && st->scfsi[ch][grp]) continue;  // reuse the first granule's
        const int n = grp < 2 ? s1 : s2;
        for (int sfb = kGroup[grp]; sfb < kGroup[grp + 1]; ++sfb) sf[sfb] = (uint8_t)Get(b, n);
    }
    sf[21] = 0;
}

void ReadScalefacLsf(Mp3State* st, Bits& b, int ch) {
    Mp3Granule& g = st->gr[0][ch];
    uint8_t*    sf = st->scalefac[ch];
    std::memset(sf, 0, 40);
    uint32_t   sfc = g.scalefacCompress;
    int        slen[4] = {0, 0, 0, 0}, tab;
    const bool intensityRight = ch == 1 && st->hdr.mode == 1 && (st->hdr.modeExt & 1);
    g.preflag = 0;
    if (!intensityRight) {
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
            tab = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
            tab = 1;
        } else {
            sfc -= 500;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
            g.preflag = 1;
            tab = 2;
        }
    } else {
        sfc >>= 1;
        if (sfc < 180) {
            slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = (sfc % 36) % 6;
            tab = 3;
        } else if (sfc < 244) {
            sfc -= 180;
            slen[0] = (sfc % 64) >> 4, slen[1] = (sfc % 16) >> 2, slen[2] = sfc % 4;
            tab = 4;
        } else {
            sfc -= 244;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
            tab = 5;
        }
    }
    const int kind = IsShort(g) ? (g.mixedBlock ? 2 : 1) : 0;
    // Slots in transmission order; mixed blocks put their 6 long bands first,
    // then the short bands from band 3 on.
    int n = 0;
    for (int part = 0; part < 4; ++part)
        for (int i = 0; i < kLsfBands[tab][kind][part]; ++i, ++n) {
            int slot = n;
            if (kind == 2) slot = n < 6 ? n : 9 + (n - 6);
            if (slot >= 39) continue;
            sf[slot] = (uint8_t)Get(b, slen[part]);
        }
}

// Huffman decoding of one granule and channel's lines up to `end` bits;
// false when the big values run past them (the data are not this frame's).
bool DecodeLines(Mp3State* st, Bits& b, uint32_t end, int gr, int ch) {
    const Mp3Granule& g = st->gr[gr][ch];
    int32_t*          x = st->lines[ch];
    const BandTable&  bt = Bands(st);
    const uint32_t    bigEnd = g.bigValues * 2u > 576u ? 576u : g.bigValues * 2u;
    uint32_t          r1, r2;
    if (g.windowSwitching) {
        r1 = IsShort(g) && !g.mixedBlock ? bt.s[3] * 3u : bt.l[8];
        r2 = 576;
    } else {
        const uint32_t a = g.region0Count + 1u, c = g.region0Count + g.region1Count + 2u;
        r1 = bt.l[a > 22 ? 22 : a];
        r2 = bt.l[c > 22 ? 22 : c];
    }
    if (r1 > bigEnd) r1 = bigEnd;
    if (r2 > bigEnd) r2 = bigEnd;
    if (r2 < r1) r2 = r1;
    const uint32_t limits[3] = {r1, r2, bigEnd};
    uint32_t       i = 0;
    for (int region = 0; region < 3; ++region) {
        const int        table = g.tableSelect[region] & 31;
        const HuffTable& h = gT->huff[HuffIndex(table)];
        const int        linbits = kLinbits[table];
        if (h.empty) {
            for (; i < limits[region]; ++i) x[i] = 0;
            continue;
        }
        const HuffFast& hf = gT->fast[HuffIndex(table)];
        while (i < limits[region]) {
            if (b.pos >= end) {
                for (; i < bigEnd; ++i) x[i] = 0;
                break;
            }
            // The code, the linbits and the signs all lie in one window (at
            // most 19 + 2 * (13 + 1) bits).
            const uint64_t w = Window(b);
            const uint32_t e = HuffLookup(hf, w);
            uint32_t       used = (e >> 8) & 31;
            int32_t        vx = (int32_t)((e >> 4) & 15), vy = (int32_t)(e & 15);
            if (vx == 15 && linbits) {
                vx += (int32_t)((w << used) >> (64 - linbits));
                used += linbits;
            }
            if (vx) {
                if ((w << used) >> 63) vx = -vx;
                ++used;
            }
            if (vy == 15 && linbits) {
                vy += (int32_t)((w << used) >> (64 - linbits));
                used += linbits;
            }
            if (vy) {
                if ((w << used) >> 63) vy = -vy;
                ++used;
            }
            b.pos += used;
            x[i]     = vx;
            x[i + 1] = vy;
            i += 2;
        }
    }
    if (b.pos > end) return false;
    const uint16_t* q = gT->count1Fast[g.count1Table & 1];
    while (i + 4 <= 576 && b.pos < end) {
        const uint32_t e = q[Window(b) >> (64 - kCount1Bits)];
        b.pos += e >> 8;
        if (b.pos > end) break;  // the last quadruple ran past the granule's bits: not part of it
        for (int k = 0; k < 4; ++k) x[i + k] = (int32_t)(e << (30 - 2 * k)) >> 30;
        i += 4;
    }
    st->nonzero[ch] = i;
    std::memset(x + i, 0, (576 - i) * sizeof *x);
    return true;
}

inline float Requant(int32_t v, float gain) {
    return gT->pow43[v + kPowSize] * gain;
}

inline float Gain(int q) {
    q += kGainBase;
    if (q < 0) q = 0;
    if (q >= kGainSize) q = kGainSize - 1;
    return gT->gain[q];
}

void Requantize(Mp3State* st, int gr, int ch) {
    const Mp3Granule& g = st->gr[gr][ch];
    const BandTable&  bt = Bands(st);
    const int32_t*    x = st->lines[ch];
    float*            xr = st->xr[ch];
    const uint8_t*    sf = st->scalefac[ch];
    const uint32_t    nz = st->nonzero[ch];
    const int         shift = g.scalefacScale ? 4 : 2;  // quarter steps per scale factor step
    const int         base = (int)g.globalGain - 210;
    uint32_t          i = 0;
    if (!IsShort(g) || g.mixedBlock) {
        const uint32_t stop = IsShort(g) ? 36u : 576u;
        for (int sfb = 0; sfb < 22 && i < nz && i < stop; ++sfb) {
            const int   pre = g.preflag ? kPretab[sfb] : 0;
            const int   s = sfb < 21 && (!IsShort(g) || sfb < MixedLongBands(st)) ? sf[sfb] : 0;
            const float gain = Gain(base - (s + pre) * shift);
            uint32_t    e = bt.l[sfb + 1];
            if (e > stop) e = stop;
            if (e > nz) e = nz;
            for (; i < e; ++i) xr[i] = Requant(x[i], gain);
        }
    }
    if (IsShort(g)) {
        for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13 && i < nz; ++sfb) {
            const uint32_t w = bt.s[sfb + 1] - bt.s[sfb];
            for (int win = 0; win < 3; ++win) {
                const int   s = sfb < 12 ? sf[sfb * 3 + win] : 0;
                const float gain = Gain(base - 8 * (g.subblockGain[win] & 7) - s * shift);
                for (uint32_t j = 0; j < w && i < nz; ++j, ++i) xr[i] = Requant(x[i], gain);
            }
        }
    }
    if (i < 576) std::memset(xr + i, 0, (576 - i) * sizeof *xr);
}

// ---------------------------------------------------------------- stereo

void MidSide(float* l, float* r, uint32_t from, uint32_t to) {
    const float  k = 0.70710678118654752f;
    const __m128 kk = _mm_set1_ps(k);
    uint32_t     i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128 m = _mm_loadu_ps(l + i), s = _mm_loadu_ps(r + i);
        _mm_storeu_ps(l + i, _mm_mul_ps(_mm_add_ps(m, s), kk));
        _mm_storeu_ps(r + i, _mm_mul_ps(_mm_sub_ps(m, s), kk));
    }
    for (; i < to; ++i) {
        const float m = l[i], s = r[i];
        l[i] = (m + s) * k;
        r[i] = (m - s) * k;
    }
}

// Intensity stereo of lines [from, to) with the position in the right
// channel's scale factor `slot`; false when the position is the illegal one.
bool Intensity(Mp3State* st, int slot, uint32_t from, uint32_t to) {
    float *   l = st->xr[0], *r = st->xr[1];
    const int pos = st->scalefac[1][slot];
    float     kl, kr;
    if (st->hdr.version) {
        if (pos >= 7) return false;
        kl = gT->is1[pos][0], kr = gT->is1[pos][1];
    } else {
        // Position 7 is the illegal one here as well (the reference decoders
        // agree on this, whatever the scale factor's length).
        if (pos == 7) return false;
        const int scale = st->gr[0][1].scalefacCompress & 1;
        kl = gT->is2[scale][pos & 31][0], kr = gT->is2[scale][pos & 31][1];
    }
    for (uint32_t i = from; i < to; ++i) {
        const float v = l[i];
        l[i] = v * kl;
        r[i] = v * kr;
    }
    return true;
}

void Stereo(Mp3State* st, int gr) {
    if (st->hdr.mode != 1 || st->channels != 2) return;
    const bool        ms = st->hdr.modeExt & 2, is = st->hdr.modeExt & 1;
    float *           l = st->xr[0], *r = st->xr[1];
    const uint32_t    top = st->nonzero[0] > st->nonzero[1] ? st->nonzero[0] : st->nonzero[1];
    const Mp3Granule& g = st->gr[gr][1];
    // Either channel may now have lines up to the other's last one.
    st->nonzero[0] = st->nonzero[1] = top;
    if (!is) {
        if (ms) MidSide(l, r, 0, top);
        return;
    }
    const BandTable& bt = Bands(st);
    const int32_t*   xr1 = st->lines[1];
    auto             Plain = [&](uint32_t from, uint32_t to) {
        if (ms) MidSide(l, r, from, to);
    };
    if (IsShort(g)) {
        const int first = g.mixedBlock ? 3 : 0;
        bool      anyShort = false;
        for (int win = 0; win < 3; ++win) {
            // The last band of this window where the right channel has a line.
            int last = first - 1;
            for (int sfb = 12; sfb >= first && last < first; --sfb) {
                const uint32_t w = bt.s[sfb + 1] - bt.s[sfb], start = bt.s[sfb] * 3u + win * w;
                for (uint32_t j = 0; j < w; ++j)
                    if (xr1[start + j]) {
                        last = sfb;
                        break;
                    }
            }
            if (last >= first) anyShort = true;
            for (int sfb = first; sfb < 13; ++sfb) {
                const uint32_t w = bt.s[sfb + 1] - bt.s[sfb], start = bt.s[sfb] * 3u + win * w;
                const int      slot = (sfb < 12 ? sfb : 11) * 3 + win;
                if (sfb <= last || !Intensity(st, slot, start, start + w)) Plain(start, start + w);
            }
        }
        if (g.mixedBlock) {
            // The long part takes intensity only when no short window has a right line.
            int last = -1;
            for (uint32_t i = 0; i < 36; ++i)
                if (xr1[i]) last = (int)i;
            const int longBands = MixedLongBands(st);
            for (int sfb = 0; sfb < longBands && bt.l[sfb] < 36; ++sfb) {
                const uint32_t from = bt.l[sfb], to = bt.l[sfb + 1] > 36 ? 36 : bt.l[sfb + 1];
                if (anyShort || (int)from <= last || !Intensity(st, sfb, from, to)) Plain(from, to);
            }
        }
        return;
    }
    int lastLine = -1;
    for (int i = (int)top - 1; i >= 0; --i)
        if (xr1[i]) {
            lastLine = i;
            break;
        }
    for (int sfb = 0; sfb < 22; ++sfb) {
        const uint32_t from = bt.l[sfb], to = bt.l[sfb + 1];
        const int      slot = sfb < 21 ? sfb : 20;
        if ((int)to <= lastLine + 1 || (int)from <= lastLine || !Intensity(st, slot, from, to)) Plain(from, to);
    }
}

// ---------------------------------------------------------------- hybrid filterbank

void Reorder(Mp3State* st, int ch, const Mp3Granule& g) {
    const BandTable& bt = Bands(st);
    float*           xr = st->xr[ch];
    alignas(16) float tmp[576];
    const int        first = g.mixedBlock ? 3 : 0;
    const uint32_t   base = first ? 36u : 0u;
    std::memcpy(tmp, xr, sizeof tmp);
    for (int sfb = first; sfb < 13; ++sfb) {
        const uint32_t w = bt.s[sfb + 1] - bt.s[sfb], start = bt.s[sfb] * 3u;
        for (int win = 0; win < 3; ++win)
            for (uint32_t j = 0; j < w; ++j) {
                const uint32_t f = bt.s[sfb] + j;                 // frequency within the window
                const uint32_t dst = (f / 6) * 18 + win * 6 + f % 6;
                if (dst >= base && dst < 576) xr[dst] = tmp[start + win * w + j];
            }
    }
}

// The butterflies between neighbouring subbands: line 18 sb - 1 - i (a) with
// line 18 sb + i (b), i < 8; four at a time, a's loaded reversed.
void Antialias(float* xr, int sbLimit) {
    const __m128 cs[2] = {_mm_loadu_ps(gT->aliasCs), _mm_loadu_ps(gT->aliasCs + 4)};
    const __m128 ca[2] = {_mm_loadu_ps(gT->aliasCa), _mm_loadu_ps(gT->aliasCa + 4)};
    for (int sb = 1; sb <= sbLimit && sb < 32; ++sb)
        for (int h = 0; h < 2; ++h) {
            float*       pa = xr + 18 * sb - 4 - 4 * h;  // lines a of i = 4h + 3 .. 4h
            float*       pb = xr + 18 * sb + 4 * h;      // lines b of i = 4h .. 4h + 3
            const __m128 a = _mm_shuffle_ps(_mm_loadu_ps(pa), _mm_loadu_ps(pa), _MM_SHUFFLE(0, 1, 2, 3));
            const __m128 b = _mm_loadu_ps(pb);
            const __m128 na = _mm_sub_ps(_mm_mul_ps(a, cs[h]), _mm_mul_ps(b, ca[h]));
            const __m128 nb = _mm_add_ps(_mm_mul_ps(b, cs[h]), _mm_mul_ps(a, ca[h]));
            _mm_storeu_ps(pa, _mm_shuffle_ps(na, na, _MM_SHUFFLE(0, 1, 2, 3)));
            _mm_storeu_ps(pb, nb);
        }
}

// One subband's 36-point IMDCT in plain form, for the long subbands of a
// mixed block.
void ImdctLongOne(const float* in, float* overlap, const float* window, float* out) {
    const double pi = 3.14159265358979323846;
    static float cosTab[36][18];
    static bool  built = [&] {
        for (int i = 0; i < 36; ++i)
            for (int k = 0; k < 18; ++k) cosTab[i][k] = (float)std::cos(pi / 72.0 * (2 * i + 19) * (2 * k + 1));
        return true;
    }();
    (void)built;
    float z[36];
    for (int i = 0; i < 36; ++i) {
        float s = 0.0f;
        for (int k = 0; k < 18; ++k) s += in[k] * cosTab[i][k];
        z[i] = s * window[i];
    }
    for (int t = 0; t < 18; ++t) {
        out[t * 32] = z[t] + overlap[t * 32];
        overlap[t * 32] = z[18 + t];
    }
}

void ImdctShort(const float* in, float* overlap, float* out) {
    float z[36] = {};
    for (int win = 0; win < 3; ++win) {
        const float* x = in + 6 * win;
        for (int i = 0; i < 12; ++i) {
            float s = 0.0f;
            for (int k = 0; k < 6; ++k) s += x[k] * gT->shortCos[i][k];
            z[6 + 6 * win + i] += s;
        }
    }
    for (int t = 0; t < 18; ++t) {
        out[t * 32] = z[t] + overlap[t * 32];
        overlap[t * 32] = z[18 + t];
    }
}

std::atomic<int> gForm{MP3_FORM_PLAIN};

void Hybrid(Mp3State* st, int gr, int ch, int hist) {
    const Mp3Granule&    g = st->gr[gr][ch];
    const Mp3Transforms& tf = Mp3GetTransforms((Mp3Form)gForm.load(std::memory_order_relaxed));
    float*               xr = st->xr[ch];
    float*               out = &st->subband[hist][0][0];
    const bool           shortBlock = IsShort(g);
    const int            type = g.windowSwitching ? (g.blockType & 3) : 0;
    uint32_t             nz = st->nonzero[ch];
    int                  sbLimit = (int)((nz + 17) / 18);
    if (shortBlock) {
        Reorder(st, ch, g);
        sbLimit = 32;  // reordering spreads lines over the subbands
        if (g.mixedBlock) Antialias(xr, 1);
    } else {
        Antialias(xr, sbLimit);
        ++sbLimit;
    }
    if (sbLimit > 32) sbLimit = 32;
    float* ov = &st->overlap[hist][0][0];
    const float* window = gT->win[shortBlock ? 0 : type];
    int    sb = 0;
    if (shortBlock) {
        for (; sb < sbLimit; ++sb) {
            if (g.mixedBlock && sb < 2)
                ImdctLongOne(xr + 18 * sb, ov + sb, gT->win[0], out + sb);
            else
                ImdctShort(xr + 18 * sb, ov + sb, out + sb);
        }
    } else {
        sb = (sbLimit + 3) & ~3;
        tf.imdct36(xr, ov, window, out, sb);
    }
    for (int z = sb; z < 32; ++z)
        for (int t = 0; t < 18; ++t) {
            out[t * 32 + z] = ov[t * 32 + z];
            ov[t * 32 + z] = 0.0f;
        }
    // Frequency inversion: odd time samples of odd subbands.
    static const float kInvert[32] = {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                      1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
    for (int t = 1; t < 18; t += 2)
        for (int z = 0; z < 32; ++z) out[t * 32 + z] *= kInvert[z];
}

void Synthesis(Mp3State* st, int hist, float* pcm) {
    const Mp3Transforms& tf = Mp3GetTransforms((Mp3Form)gForm.load(std::memory_order_relaxed));
    tf.synthesis(&st->subband[hist][0][0], st->synth[hist], &st->synthOffset[hist], pcm);
}

// Rounds to the nearest integer (ties to even) and limits to -32768..32767,
// interleaving the channels; n is a multiple of 8.
void ToPcm(const float* l, const float* r, uint32_t channels, uint32_t n, int16_t* out) {
    const __m128 scale = _mm_set1_ps(32768.0f), hi = _mm_set1_ps(32767.0f), lo = _mm_set1_ps(-32768.0f);
    auto         conv = [&](const float* p) {
        const __m128 a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(p), scale), hi), lo);
        const __m128 b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(p + 4), scale), hi), lo);
        return _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    };
    for (uint32_t i = 0; i < n; i += 8) {
        const __m128i a = conv(l + i);
        if (channels == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
        } else {
            const __m128i b = conv(r + i);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(a, b));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- public

void Mp3ForceForm(Mp3Form form) { gForm.store(form, std::memory_order_relaxed); }
Mp3Form Mp3CurrentForm() { return (Mp3Form)gForm.load(std::memory_order_relaxed); }
Mp3Form Mp3BestForm() {
    return __builtin_cpu_supports("avx2") ? MP3_FORM_AVX2 : __builtin_cpu_supports("sse2") ? MP3_FORM_SSE2 : MP3_FORM_PLAIN;
}

void Mp3BuildTables() {
    static Tables tables;
    Tables&       t = tables;
    for (int i = 0; i <= kPowSize; ++i) {
        const float v = (float)std::pow((double)i, 4.0 / 3.0);
        t.pow43[kPowSize - i] = -v;
        t.pow43[kPowSize + i] = v;  // last, so that 0 is +0
    }
    for (int i = 0; i < kGainSize; ++i) t.gain[i] = (float)std::pow(2.0, (i - kGainBase) / 4.0);
    static const int kCounts[16] = {0, 4, 9, 9, 0, 16, 16, 36, 36, 36, 64, 64, 64, 256, 0, 256};
    for (int i = 0; i < 16; ++i) BuildHuff(t.huff[i], Mp3GetHuffSource(i), kCounts[i]);
    BuildHuff(t.huff[16], Mp3GetHuffSource(16), 256);
    BuildHuff(t.huff[17], Mp3GetHuffSource(24), 256);
    BuildHuff(t.count1[0], Mp3GetHuffSource(32), 16);
    BuildHuff(t.count1[1], Mp3GetHuffSource(33), 16);
    t.poolUsed = 0;
    for (int i = 0; i < 18; ++i)
        if (!t.huff[i].empty) BuildFast(t.fast[i], t.huff[i], t);
    for (int i = 0; i < 2; ++i) BuildCount1(t.count1Fast[i], t.count1[i]);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 36; ++i) {
        const double s36 = std::sin(pi / 36 * (i + 0.5));
        t.win[0][i] = (float)s36;
        t.win[1][i] = (float)(i < 18 ? s36 : i < 24 ? 1.0 : i < 30 ? std::sin(pi / 12 * (i - 18 + 0.5)) : 0.0);
        t.win[3][i] = (float)(i < 6 ? 0.0 : i < 12 ? std::sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : s36);
        t.win[2][i] = t.win[0][i];  // short blocks use ImdctShort; a long block never has type 2
    }
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 6; ++k)
            t.shortCos[i][k] = (float)(std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1)) * std::sin(pi / 12 * (i + 0.5)));
    static const double kAlias[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        const double d = std::sqrt(1.0 + kAlias[i] * kAlias[i]);
        t.aliasCs[i] = (float)(1.0 / d);
        t.aliasCa[i] = (float)(kAlias[i] / d);
    }
    for (int p = 0; p < 7; ++p) {
        if (p == 6) {
            t.is1[p][0] = 1.0f, t.is1[p][1] = 0.0f;
            continue;
        }
        const double ratio = std::tan(p * pi / 12);
        t.is1[p][0] = (float)(ratio / (1 + ratio));
        t.is1[p][1] = (float)(1 / (1 + ratio));
    }
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 32; ++p) {
            const double io = s ? std::sqrt(0.5) : std::pow(2.0, -0.25);
            double       kl = 1, kr = 1;
            if (p & 1)
                kl = std::pow(io, (p + 1) / 2);
            else
                kr = std::pow(io, p / 2);
            t.is2[s][p][0] = (float)kl;
            t.is2[s][p][1] = (float)kr;
        }
    Mp3BuildDspTables();
    gT = &t;
}

namespace {

// Side information no encoder writes: more big values than lines, or
// granules that need more bits than the frame's main data hold.
bool SideInfoFits(const Mp3State* st, uint32_t bits) {
    uint32_t need = 0;
    for (uint32_t gr = 0; gr < st->granules; ++gr)
        for (uint32_t ch = 0; ch < st->channels; ++ch) {
            if (st->gr[gr][ch].bigValues > 288) return false;
            need += st->gr[gr][ch].part23Length;
        }
    return need <= bits;
}

// A frame whose side information or main data do not decode: silence in
// place of noise, with the transforms' memories cleared.
void ClearMemories(Mp3State* st) {
    std::memset(st->overlap, 0, sizeof st->overlap);
    std::memset(st->synth, 0, sizeof st->synth);
}

int SilentFrame(Mp3State* st) {
    LogMsgA(LOG_LEVEL_NOTICE, "Mp3: the frame at byte %u does not decode; silence in its place", st->frameStart);
    ClearMemories(st);
    const uint32_t n = st->granules * 576;
    std::memset(st->pcmFloat, 0, sizeof st->pcmFloat);
    std::memset(st->pcm, 0, n * st->lockedChannels * 2);
    st->pcmSamples = n;
    st->pcmBytes = n * st->lockedChannels * 2;
    return 1;
}

}  // namespace

int Mp3DecodeFrame(Mp3State* st) {
    ASSERT(gT);
    // Append this frame's main data to the reservoir (zeros past the data's end).
    uint32_t len = st->mainLength;
    if (len > MP3_RESERVOIR_FILL - 4096) len = MP3_RESERVOIR_FILL - 4096;
    if (st->resFill + len > MP3_RESERVOIR_FILL) {
        const uint32_t keep = st->resFill < 4096 ? st->resFill : 4096;
        std::memmove(st->reservoir, st->reservoir + st->resFill - keep, keep);
        st->resFill = keep;
    }
    const uint32_t prev = st->resFill;
    const uint32_t avail = st->pos < st->size ? st->size - st->pos : 0;
    const uint32_t copy = avail < len ? avail : len;
    std::memcpy(st->reservoir + prev, st->src + st->pos, copy);
    std::memset(st->reservoir + prev + copy, 0, len - copy);
    st->resFill = prev + len;
    std::memset(st->reservoir + st->resFill, 0, MP3_RESERVOIR_PAD);
    if (st->mainDataBegin > prev) {
        // The frame is lost: the next one starts from clear memories (it
        // fades in through its window) rather than joining older sound.
        ClearMemories(st);
        return 0;
    }

    Bits           b = {st->reservoir, (prev - st->mainDataBegin) * 8};
    const uint32_t endBits = st->resFill * 8;
    if (!SideInfoFits(st, endBits - b.pos)) return SilentFrame(st);
    const uint32_t outCh = st->lockedChannels;
    const uint32_t frameCh = st->channels;
    for (uint32_t gr = 0; gr < st->granules; ++gr) {
        for (uint32_t ch = 0; ch < frameCh; ++ch) {
            const Mp3Granule& g = st->gr[gr][ch];
            const uint32_t    start = b.pos;
            const uint32_t    end = start + g.part23Length > endBits ? endBits : start + g.part23Length;
            if (st->hdr.version)
                ReadScalefacMpeg1(st, b, (int)gr, (int)ch);
            else
                ReadScalefacLsf(st, b, (int)ch);
            if (b.pos > end || !DecodeLines(st, b, end, (int)gr, (int)ch)) return SilentFrame(st);
            b.pos = end;
            Requantize(st, (int)gr, (int)ch);
        }
        Stereo(st, (int)gr);
        for (uint32_t ch = 0; ch < frameCh; ++ch) {
            Hybrid(st, (int)gr, (int)ch, (int)ch);
            Synthesis(st, (int)ch, st->pcmFloat[ch] + gr * 576);
        }
    }
    const uint32_t n = st->granules * 576;
    if (frameCh == 1 && outCh == 2) {
        std::memcpy(st->pcmFloat[1], st->pcmFloat[0], n * sizeof(float));
    } else if (frameCh == 2 && outCh == 1) {
        for (uint32_t i = 0; i < n; ++i) st->pcmFloat[0][i] = 0.5f * (st->pcmFloat[0][i] + st->pcmFloat[1][i]);
    }
    ToPcm(st->pcmFloat[0], st->pcmFloat[1], outCh, n, st->pcm);
    st->pcmSamples = n;
    st->pcmBytes = n * outCh * 2;
    return 1;
}
