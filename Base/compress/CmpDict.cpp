// Dictionary coder: match finding, token blocks and the block decoders.
#include "Base/compress/CmpDict.h"

#include <cstring>
#include <new>

#include "Base/compress/CmpHuff.h"
#include "Base/compress/CmpSplit.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Mem.h"

constexpr uint8_t kCmpLengthBase[CMP_LENGTH_CODES] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,
                                                  12, 14, 16, 20, 24, 28, 32,  40,  48,  56,
                                                  64, 80, 96, 112, 128, 160, 192, 224, 255};
constexpr uint8_t kCmpLengthExtra[CMP_LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

namespace {

struct LenCodeTable {
    uint8_t code[256];
    constexpr LenCodeTable() : code{} {
        for (uint32_t k = 0; k < CMP_LENGTH_CODES - 1; ++k)
            for (uint32_t x = kCmpLengthBase[k]; x < kCmpLengthBase[k] + (1u << kCmpLengthExtra[k]); ++x)
                code[x] = uint8_t(k);
        code[255] = CMP_LENGTH_CODES - 1;  // 258 has its own code
    }
};
constexpr LenCodeTable kLenCode;

// CmpLenCode for the encoder's own loops, inlined there.
inline uint32_t LenCodeOf(uint32_t x) { return kLenCode.code[x & 0xFF]; }

// The table hash's words, recovered from HashBytes itself so that both use
// one table: one step over byte b from the seed h0 adds
// T[h0 >> 24] ^ T[b] ^ (h0 >> 6), so (HashBytes(b) - h0) ^ (h0 >> 6) is
// T[b] ^ T[h0 >> 24], and T[0] is the table's documented first word.
struct HashWords {
    uint32_t t[256];
    HashWords() {
        constexpr uint32_t kSeed = 0x325D1EAE, kFirstWord = 0x2EB3C21D;
        uint32_t v[256];
        for (uint32_t b = 0; b < 256; ++b) {
            uint8_t byte = uint8_t(b);
            v[b] = (HashBytes(&byte, 1) - kSeed) ^ (kSeed >> 6);
        }
        for (uint32_t b = 0; b < 256; ++b) t[b] = v[b] ^ v[0] ^ kFirstWord;
    }
};

constexpr int32_t  kEmptyHead   = -32769;  // fails every distance test
constexpr uint32_t kWindowMask  = 0x7FFF;
constexpr uint32_t kHashBits    = 15;  // window chain buckets: 2^15
constexpr uint32_t kRefHashMask = 0x3FFFF;

}  // namespace

const uint32_t* CmpHashTable() {
    static const HashWords words;
    return words.t;
}

uint32_t CmpLenCode(uint32_t x) {
    ASSERT(x < 256);
    return kLenCode.code[x];
}

// Rolling hash ----------------------------------------------------------------

void CmpRollInit(CmpRoll* roll, const uint8_t* data, uint32_t size) {
    const uint32_t* t = CmpHashTable();
    roll->table       = t;
    roll->data        = data;
    roll->size        = size;
    roll->position    = 0;
    roll->sums[0]     = 0;
    for (uint32_t k = 1; k < 8; ++k)
        roll->sums[k] = k - 1 < size ? roll->sums[k - 1] + t[data[k - 1]] : roll->sums[k - 1];
}

void CmpRollAdvance(CmpRoll* roll, uint32_t position) {
    ASSERT(position == roll->position);
    if (position + 7 < roll->size)
        roll->sums[position & 7] = roll->sums[(position + 7) & 7] + roll->table[roll->data[position + 7]];
    roll->position = position + 1;
}

// Encoder ---------------------------------------------------------------------

namespace {

struct CmpEncoder {
    CmpBitWriter* writer;
    bool          refMode;
    // Bits 0 to 9: 0..255 literal, 256 + (L - 3) output match, 512 + (L - 6)
    // reference match; bits 16 to 30: D of an output match. Bit 31 is free
    // for the split compressor's own marks (see CmpTokenValue).
    uint32_t*     tokens;
    uint32_t      tokenCount;
    int32_t*      deltas;
    uint32_t      deltaCount;
    uint32_t      matches;  // match tokens in the block
    uint32_t      mPrev;    // matches at the last block check
    uint32_t      litFreq[CMP_LITLEN_SYMBOLS1];
    uint32_t      distFreq[CMP_DIST_SYMBOLS];
    uint32_t      refFreq[CMP_REFPOS_SYMBOLS];
};

// Window chains: the latest position of each bucket, and for each position
// in the window the distance back to the previous one of its bucket
// (CMP_WINDOW_SIZE when there is none closer, which puts the step out of
// every search's window) and eight check bits of its three bytes
// (CmpKeyCheck): a search skips the candidates whose check bits differ from
// its own without reading their bytes, which on data with few repeats are
// nearly all of them.
struct CmpChains {
    int32_t  head[1u << kHashBits];
    uint16_t chain[CMP_WINDOW_SIZE];
    uint8_t  check[CMP_WINDOW_SIZE];
};

// Reference index.
struct CmpRefIndex {
    int32_t* head;   // kRefHashMask + 1 entries
    int32_t* chain;  // one per reference position
};

inline uint32_t CmpTokenValue(uint32_t token) { return token & 0x3FF; }
inline uint32_t CmpTokenD(uint32_t token) { return (token >> 16) & 0x7FFF; }

void CmpEncoderReset(CmpEncoder* e) {
    e->tokenCount = e->deltaCount = 0;
    e->matches = e->mPrev = 0;
    std::memset(e->litFreq, 0, sizeof(e->litFreq));
    std::memset(e->distFreq, 0, sizeof(e->distFreq));
    std::memset(e->refFreq, 0, sizeof(e->refFreq));
}

void CmpEncoderInit(CmpEncoder* e, CmpBitWriter* writer, bool refMode) {
    e->writer    = writer;
    e->refMode   = refMode;
    // Three more than a block holds, for the block writer's end marks.
    e->tokens    = static_cast<uint32_t*>(MEM_ALLOC((CMP_BLOCK_MAX + 3) * sizeof(uint32_t)));
    e->deltas    = refMode ? static_cast<int32_t*>(MEM_ALLOC(CMP_BLOCK_MAX * sizeof(int32_t))) : nullptr;
    CmpEncoderReset(e);
}

void CmpEncoderFree(CmpEncoder* e) {
    MemFree(e->tokens);
    if (e->deltas) MemFree(e->deltas);
}

// The block's bits are gathered in a 64-bit register and stored a word at a
// time: the same words, in the same places, as CmpBitWriterPut stores them
// (a word past the end is dropped and marks the overflow), with the
// writer's fields kept out of memory for the length of the block. The
// pending bits are the low `n` bits of the register, the oldest highest, so
// that a put is a shift and an or whatever its length (bits above `n` are
// left over from stored words and never stored again).
struct CmpBlockBits {
    uint64_t       acc;   // the pending bits, at the bottom
    uint32_t       n;     // how many, 0 to 31 between puts
    uint8_t*       next;
    uint8_t* const end;
    bool           overflow;

    explicit CmpBlockBits(const CmpBitWriter* w)
        : acc(uint64_t(w->pending) >> w->freeBits), n(32 - w->freeBits), next(w->next), end(w->end),
          overflow(w->overflow) {}
    void Back(CmpBitWriter* w) const {
        w->pending  = uint32_t(acc << (32 - n));  // n below 32: a shift of 1 to 32
        w->freeBits = 32 - n;
        w->next     = next;
        w->overflow = overflow;
    }
    // Stores the oldest 32 pending bits once there are 32.
    inline void Flush() {
        if (n >= 32) {
            n -= 32;
            if (next < end) {
                CmpStoreWord(next, uint32_t(acc >> n));
                next += 4;
            } else {
                overflow = true;
            }
        }
    }
    // Up to 32 bits (value must fit).
    inline void Put(uint32_t value, uint32_t bits) {
        ASSERT(bits <= 32 && (bits == 32 || (value >> bits) == 0));
        acc = acc << bits | value;
        n += bits;
        Flush();
    }
    inline void Symbol(const CmpHuffCode* code, uint32_t symbol) {
        ASSERT(symbol < code->count);
        const CmpHuffEntry& e = code->entries[symbol];
        Put(e.code, e.length);
    }
};

// `lit` is the entries of the literal and length code (held in a register
// by the block writer's loop, which uses them for the literals as well).
inline void CmpWriteLength(CmpBlockBits* b, const CmpHuffEntry* lit, uint32_t symbolBase, uint32_t x) {
    uint32_t k = LenCodeOf(x);
    const CmpHuffEntry& e = lit[symbolBase + k];
    b->Put(e.code, e.length);
    b->Put(x - kCmpLengthBase[k], kCmpLengthExtra[k]);
}

inline void CmpWriteDistance(CmpBlockBits* b, const CmpHuffCode* dist, uint32_t d) {
    uint32_t c = CmpDistCode(d);
    b->Symbol(dist, c);
    b->Put(d - CmpDistBase(c), CmpDistExtra(c));
}

inline void CmpWriteRefPos(CmpBlockBits* b, const CmpHuffCode* ref, int32_t delta) {
    uint32_t v = CmpRefPosCode(delta);
    uint32_t c = v / 2;
    uint32_t magnitude = delta > 0 ? uint32_t(delta) : uint32_t(-int64_t(delta));
    b->Symbol(ref, v);
    b->Put(magnitude - CmpDistBase(c), CmpDistExtra(c));
}

void CmpWriteBlock(CmpEncoder* e) {
    if (e->tokenCount == 0) return;
    CmpHuffCode lit, dist, ref;
    CmpHuffInitCode(&lit, e->refMode ? CMP_LITLEN_SYMBOLS1 : CMP_LITLEN_SYMBOLS, e->litFreq, e->writer);
    CmpHuffInitCode(&dist, CMP_DIST_SYMBOLS, e->distFreq, e->writer);
    if (e->refMode) CmpHuffInitCode(&ref, CMP_REFPOS_SYMBOLS, e->refFreq, e->writer);
    uint32_t k = (e->tokenCount + CMP_BLOCK_UNIT - 1) / CMP_BLOCK_UNIT - 1;
    ASSERT(k <= 15);
    CmpBlockBits b(e->writer);
    b.Put(k, 4);
    uint32_t ri = 0;
    uint32_t* const tokens = e->tokens;
    // End the last run of literals. The three-literal step reads three
    // tokens from where the one before it stopped, which may be the first
    // mark: the two after it are read (and ignored) there.
    tokens[e->tokenCount]     = 256;
    tokens[e->tokenCount + 1] = 256;
    tokens[e->tokenCount + 2] = 256;
    uint32_t longest = 0;          // of the literal codes
    for (uint32_t s = 0; s < 256 && s < lit.count; ++s)
        longest = lit.entries[s].length > longest ? lit.entries[s].length : longest;
    // Literals go two or three in one step when that many codes fit in 32
    // bits together, which the 64-bit register holds beside the 31 pending
    // bits at most: the same bits in the same order.
    const bool               triples = 3 * longest <= 32;
    const bool               pairs   = 2 * longest <= 32;
    const CmpHuffEntry* const litEntries = lit.entries;
    for (uint32_t i = 0, count = e->tokenCount; i < count; ++i) {
        const uint32_t token = tokens[i];
        const uint32_t t     = CmpTokenValue(token);
        if (token < 256) {
            // A run of literals (the only tokens below 256; the token after
            // the last is a match sentinel). The loops end on the run's last
            // literal.
            if (triples) {
                // Three at a time while the next three are all literals (the
                // or of tokens below 256 is below 256), then the last one or
                // two, which the step that failed has read.
                const uint32_t* at = tokens + i;
                uint32_t        t0 = at[0], t1 = at[1], t2;
                if (t1 >= 256) {  // a lone literal, common between matches
                    b.Put(litEntries[t0].code, litEntries[t0].length);
                    continue;
                }
                for (;;) {
                    t0 = at[0], t1 = at[1], t2 = at[2];
                    if ((t0 | t1 | t2) >= 256) break;
                    const CmpHuffEntry& first  = litEntries[t0];
                    const CmpHuffEntry& second = litEntries[t1];
                    const CmpHuffEntry& third  = litEntries[t2];
                    b.acc = ((b.acc << first.length | first.code) << second.length | second.code) << third.length |
                            third.code;
                    b.n += first.length + second.length + third.length;
                    b.Flush();
                    at += 3;
                }
                i = uint32_t(at - tokens);
                if (t0 >= 256) {
                    --i;  // the run ended on the last three
                } else {
                    const CmpHuffEntry& first = litEntries[t0];
                    if (t1 >= 256) {
                        b.acc = b.acc << first.length | first.code;
                        b.n += first.length;
                    } else {
                        const CmpHuffEntry& second = litEntries[t1];
                        b.acc = (b.acc << first.length | first.code) << second.length | second.code;
                        b.n += first.length + second.length;
                        ++i;
                    }
                    b.Flush();
                }
            } else if (pairs) {
                for (;;) {
                    const CmpHuffEntry& first = litEntries[tokens[i]];
                    const uint32_t      next  = tokens[i + 1];
                    if (next >= 256) {
                        b.Put(first.code, first.length);
                        break;
                    }
                    const CmpHuffEntry& second = litEntries[next];
                    b.acc = (b.acc << first.length | first.code) << second.length | second.code;
                    b.n += first.length + second.length;
                    b.Flush();
                    i += 2;
                    if (tokens[i] >= 256) {
                        --i;
                        break;
                    }
                }
            } else {
                for (;;) {
                    b.Symbol(&lit, tokens[i]);
                    if (tokens[i + 1] >= 256) break;
                    ++i;
                }
            }
        } else if (t < 512) {
            CmpWriteLength(&b, litEntries, 256, t - 256);
            CmpWriteDistance(&b, &dist, CmpTokenD(token));
        } else {
            CmpWriteLength(&b, litEntries, CMP_LITLEN_SYMBOLS, t - 512);
            CmpWriteRefPos(&b, &ref, e->deltas[ri++]);
        }
    }
    b.Back(e->writer);
    CmpHuffFreeCode(&lit);
    CmpHuffFreeCode(&dist);
    if (e->refMode) CmpHuffFreeCode(&ref);
    CmpEncoderReset(e);
}

// The block test at a multiple of CMP_BLOCK_UNIT tokens (kept out of line:
// the callers run once a token).
[[gnu::noinline]] void CmpCheckBlockUnit(CmpEncoder* e) {
    if (e->tokenCount == CMP_BLOCK_MAX) {
        CmpWriteBlock(e);
        return;
    }
    uint32_t m = e->matches;
    if (2 * m - e->mPrev >= 5120)
        CmpWriteBlock(e);
    else
        e->mPrev = m;
}

inline void CmpCheckBlock(CmpEncoder* e) {
    if (e->tokenCount % CMP_BLOCK_UNIT == 0) CmpCheckBlockUnit(e);
}

inline void CmpAddLiteral(CmpEncoder* e, uint8_t byte) {
    e->tokens[e->tokenCount++] = byte;
    ++e->litFreq[byte];
    CmpCheckBlock(e);
}

inline void CmpAddMatch(CmpEncoder* e, uint32_t length, uint32_t d) {
    ASSERT(length >= CMP_MIN_MATCH && length <= CMP_MAX_MATCH && d < CMP_WINDOW_SIZE);
    e->tokens[e->tokenCount++] = (256 + length - CMP_MIN_MATCH) | d << 16;
    ++e->litFreq[256 + LenCodeOf(length - CMP_MIN_MATCH)];
    ++e->distFreq[CmpDistCode(d)];
    ++e->matches;
    CmpCheckBlock(e);
}

inline void CmpAddRefMatch(CmpEncoder* e, uint32_t length, int32_t delta) {
    ASSERT(length >= CMP_MIN_REF_MATCH && length <= CMP_MAX_REF_MATCH);
    e->tokens[e->tokenCount++]   = 512 + length - CMP_MIN_REF_MATCH;
    e->deltas[e->deltaCount++]   = delta;
    ++e->litFreq[CMP_LITLEN_SYMBOLS + LenCodeOf(length - CMP_MIN_REF_MATCH)];
    ++e->refFreq[CmpRefPosCode(delta)];
    ++e->matches;
    CmpCheckBlock(e);
}

// Adds `count` plain-mode tokens (window matches and literals, in the
// encoder's form) as the same number of CmpAddLiteral and CmpAddMatch calls
// would: the block test only runs at multiples of CMP_BLOCK_UNIT, so the
// tokens are taken up to the next multiple at a time.
void CmpAddTokens(CmpEncoder* e, const uint32_t* tokens, uint32_t count) {
    while (count > 0 && !e->writer->overflow) {
        uint32_t room = CMP_BLOCK_UNIT - e->tokenCount % CMP_BLOCK_UNIT;
        uint32_t take = count < room ? count : room;
        uint32_t* out = e->tokens + e->tokenCount;
        uint32_t  matches = 0, seen = 0;
        for (uint32_t k = 0; k < take; ++k) {
            // A literal's token is its byte alone and a match's is 256 or
            // more, so the token itself tells a literal and counts it.
            const uint32_t token = tokens[k] & 0x7FFFFFFF;
            out[k] = token;
            seen |= token;
            if (token < 256) {
                ++e->litFreq[token];
            } else {
                ++e->litFreq[256 + LenCodeOf(CmpTokenValue(token) - 256)];
                ++e->distFreq[CmpDistCode(CmpTokenD(token))];
                ++matches;
            }
        }
        ASSERT((seen & 0x200) == 0);  // window matches and literals only
        e->tokenCount += take;
        e->matches += matches;
        tokens += take;
        count -= take;
        CmpCheckBlock(e);
    }
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Length of the common run of a and b from byte `from` on, at most `limit`,
// compared eight bytes at a time; both must have `limit` readable bytes.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t limit) {
    uint32_t j = from;
    while (j + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + j, 8);
        std::memcpy(&y, b + j, 8);
        if (uint64_t d = x ^ y) return j + uint32_t(__builtin_ctzll(d)) / 8;  // little-endian: first byte lowest
        j += 8;
    }
    while (j < limit && a[j] == b[j]) ++j;
    return j;
}

// The window chains' key of the three bytes at p: a multiplicative hash of
// all 24 bits, one to one (the factor is odd), whose top bits are the
// bucket, so that few strings of other bytes share a chain (every one of
// them costs a step of the search), and whose next eight bits are the check
// bits, which tell most of the strings that share a bucket apart. Only the
// encoder uses it: the stream does not depend on the buckets.
inline uint32_t CmpWindowKey(const uint8_t* in, uint32_t p) {
    const uint32_t v = uint32_t(in[p]) | uint32_t(in[p + 1]) << 8 | uint32_t(in[p + 2]) << 16;
    return v * 0x9E3779B1u;
}
// CmpWindowKey from one 4-byte load, for a p with p + 3 < n.
inline uint32_t CmpWindowKeyWide(const uint8_t* in, uint32_t p) {
    uint32_t v;
    std::memcpy(&v, in + p, 4);
    return (v & 0xFFFFFF) * 0x9E3779B1u;  // little-endian: byte p lowest
}
inline uint32_t CmpKeyBucket(uint32_t key) { return key >> (32 - kHashBits); }
// Equal bytes give equal check bits, so a candidate whose check bits differ
// from the searched string's has other bytes and fails the byte test.
inline uint8_t CmpKeyCheck(uint32_t key) { return uint8_t(key >> (24 - kHashBits)); }

// Links position p into the window chains (only positions below n - 3, in
// increasing order) and, for the reference search, advances the ring past it.
// key is CmpWindowKey(roll->data, p) when p + 3 < size.
// Links position p, whose window key is `key`, at the head of its bucket.
inline void CmpChainLink(CmpChains* w, uint32_t p, uint32_t key) {
    const uint32_t h    = CmpKeyBucket(key);
    const int64_t  back = int64_t(p) - w->head[h];
    w->chain[p & kWindowMask] = back < CMP_WINDOW_SIZE ? uint16_t(back) : uint16_t(CMP_WINDOW_SIZE);
    w->check[p & kWindowMask] = CmpKeyCheck(key);
    w->head[h]    = int32_t(p);
}

template <bool kRef>
inline void CmpChainInsert(CmpChains* w, CmpRoll* roll, uint32_t p, uint32_t key) {
    if (p + 3 >= roll->size) return;
    CmpChainLink(w, p, key);
    if (kRef) CmpRollAdvance(roll, p);
}

template <bool kRef>
inline void CmpChainInsert(CmpChains* w, CmpRoll* roll, uint32_t p) {
    CmpChainInsert<kRef>(w, roll, p, p + 3 < roll->size ? CmpWindowKeyWide(roll->data, p) : 0);
}

// Empty chains: every bucket empty, and the links and check bits zero, so
// that the searches' unconditional first loads read defined values.
void CmpChainsClear(CmpChains* w) {
    for (auto& h : w->head) h = kEmptyHead;
    std::memset(w->chain, 0, sizeof(w->chain));
    std::memset(w->check, 0, sizeof(w->check));
}

// The search effort, close to deflate's level 6: at most kMaxChain
// candidates, a quarter of that when the pending match is already
// kGoodLength long, none when it is kMaxLazy long (it is taken as it is),
// and a match of kNiceLength ends the search. Level 6 walks 128 candidates
// and takes 8 as good; 96 and 6 cost under 0.5 % in size on text and on code
// and save a quarter of the time.
constexpr uint32_t kMaxChain = 96, kGoodLength = 6, kMaxLazy = 16, kNiceLength = 128;

// Best window match at i: its length (0 when none) and D = distance - 1,
// looking at up to `budget` candidates. key is CmpWindowKey(in, i) when
// i + 2 < n.
uint32_t CmpChainFind(const CmpChains* w, const uint8_t* in, uint32_t n, uint32_t i, uint32_t key, uint32_t budget,
                      uint32_t* dOut) {
    uint32_t best = 2;
    if (i + best >= n) return 0;
    int64_t  c     = w->head[CmpKeyBucket(key)];
    uint32_t limit = n - i < CMP_MAX_MATCH ? n - i : CMP_MAX_MATCH;
    uint32_t stop  = limit < kNiceLength ? limit : kNiceLength;
    const uint8_t* cur = in + i;
    // Every candidate lies before i, so while best < limit <= n - i all the
    // bytes compared below exist.
    for (uint32_t k = 0; k < budget; ++k) {
        if (int64_t(i) - c > CMP_WINDOW_SIZE) break;
        const uint8_t* cand = in + c;
        // The next link is read, and the next candidate's byte asked for,
        // before the tests below: a mispredicted test then does not hold up
        // the walk.
        // (A link of CMP_WINDOW_SIZE, no candidate, may point before the
        // input: the address is only prefetched.)
        const uint32_t back = w->chain[c & kWindowMask];
        __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(cand + best) - back));
        // A candidate can only beat `best` when bytes 0 to best match; the
        // four bytes ending at `best` are tested first (one load each), which
        // rejects the same candidates as the byte tests, only sooner.
        if (cand[best] == cur[best] && (best < 3 || Load32(cand + best - 3) == Load32(cur + best - 3)) &&
            cand[0] == cur[0] && cand[1] == cur[1] && cand[2] == cur[2]) {
            uint32_t j = MatchLength(cand, cur, 3, limit);
            if (j > best) {
                best  = j;
                *dOut = uint32_t(i - c - 1);
                if (best >= stop) break;
            }
        }
        c -= back;  // no candidate: out of the window, the loop ends above
    }
    return best > 2 ? best : 0;
}

// Best reference match at i: its length (0 when none) and position.
uint32_t CmpRefFind(const CmpRefIndex* x, const CmpRoll* roll, const uint8_t* in, uint32_t n, uint32_t i,
                    const uint8_t* ref, uint32_t refSize, uint32_t* posOut) {
    uint32_t best = 5;
    if (i + best >= n) return 0;
    uint32_t h     = CmpRollWindow(roll, 6) & kRefHashMask;
    uint32_t bound = refSize < n ? refSize : n;
    const uint8_t* cur = in + i;
    uint32_t k = 0;
    for (int32_t c = x->head[h]; c != -1; c = x->chain[c]) {
        ++k;
        if ((k % 64 == 0 && best > 12) || k == 256) break;
        if (i + best >= n) break;
        if (uint32_t(c) + best >= bound) continue;
        const uint8_t* cand = ref + c;
        if (cand[best] != cur[best] || std::memcmp(cand, cur, 4) != 0 || cand[4] != cur[4] || cand[5] != cur[5])
            continue;
        uint32_t limit = CMP_MAX_REF_MATCH;
        if (refSize - uint32_t(c) < limit) limit = refSize - uint32_t(c);
        if (n - i < limit) limit = n - i;
        uint32_t j = MatchLength(cand, cur, 6, limit);
        if (j > best) {
            best    = j;
            *posOut = uint32_t(c);
            if (best == CMP_MAX_REF_MATCH) break;
        }
    }
    return best > 5 ? best : 0;
}

// The screen of a search at i with nothing pending (see CmpParse): whether
// the chain has to be walked, that is whether one of the bucket's first two
// candidates in the window has the check bits of i's key or the bucket has a
// third candidate in the window. Otherwise the walk would reject them (other
// bytes) and end there, with no match. Both candidates are looked at without
// a branch on what they hold: on data with few repeats nearly every search
// ends here, and the walk's end is hard to predict.
inline bool CmpScreenWalk(const CmpChains* chains, uint32_t i, uint32_t key) {
    static_assert(kMaxChain / 4 >= 2, "every search looks at two candidates at least");
    // The distances back to the candidates, as sums of the links: a link of
    // CMP_WINDOW_SIZE (no candidate) puts every later sum out of the window,
    // so each window test is one compare.
    const int64_t  c0 = chains->head[CmpKeyBucket(key)];
    const uint64_t e0 = uint64_t(int64_t(i) - c0);  // at least 1
    const uint32_t m0 = uint32_t(c0) & kWindowMask;
    const uint32_t b0 = chains->chain[m0];
    const uint64_t e1 = e0 + b0;
    const uint32_t m1 = uint32_t(c0 - b0) & kWindowMask;
    const uint64_t e2 = e1 + chains->chain[m1];
    const uint8_t  ck = CmpKeyCheck(key);
    const bool     hit  = ((e0 <= CMP_WINDOW_SIZE) & (chains->check[m0] == ck)) |
                          ((e1 <= CMP_WINDOW_SIZE) & (chains->check[m1] == ck));
    return hit | (e2 <= CMP_WINDOW_SIZE);
}

// Where a stretch of literal positions ended (see CmpLiteralStretch): the
// position, the window keys of it and the next two, and the match found
// there (found 0 when the stretch reached its limit).
struct CmpStretch {
    uint32_t i, h0, h1, h2, found, foundD;
};

// A stretch of plain-mode positions from i on (i + 6 < n) parsed as CmpParse
// parses them with nothing pending and
// every search screened, while the searches find no match: each position is
// linked and is a settled literal, which is written into the sink's token
// slots as it is parsed and handed over at the end. It stops at the first position whose search finds a match, or at its
// limit: `stop`, 6 bytes before the end, or the sink's next block test, which
// only the last literal can reach. Kept out of line so that the parse loop
// keeps its registers.
template <class Sink>
[[gnu::noinline]] CmpStretch CmpLiteralStretch(Sink& sink, CmpChains* chains, const uint8_t* in, uint32_t n,
                                               uint32_t i, uint32_t stop) {
    // The keys of i to i + 2, taken again here: six arguments stay in
    // registers.
    uint32_t       h0 = CmpWindowKeyWide(in, i), h1 = CmpWindowKeyWide(in, i + 1), h2 = CmpWindowKeyWide(in, i + 2);
    const uint32_t from  = i;
    const uint32_t room  = sink.LiteralRoom();
    uint32_t       limit = n - 6 < stop ? n - 6 : stop;
    if (limit - i > room) limit = i + room;
    ASSERT(i < limit);
    uint32_t found = 0, foundD = 0;
    uint32_t* const out  = sink.LiteralSlots();
    uint32_t* const freq = sink.LiteralCounts();
    while (i < limit) {
        const uint32_t key = h0;
        if (CmpScreenWalk(chains, i, key) && (found = CmpChainFind(chains, in, n, i, key, kMaxChain, &foundD)) != 0)
            break;
        CmpChainLink(chains, i, key);   // i + 3 < n here
        const uint8_t byte = in[i];
        out[i - from]      = byte | Sink::kSettledMark;
        if constexpr (Sink::kCountsLiterals) ++freq[byte];
        // On to i + 1, asking for the bucket of the search two on.
        ++i;
        h0 = h1;
        h1 = h2;
        h2 = CmpWindowKeyWide(in, i + 2);  // i + 5 < n
        __builtin_prefetch(&chains->head[CmpKeyBucket(h2)]);
    }
    if (i != from) sink.LiteralsPlaced(i - from);
    return {i, h0, h1, h2, found, foundD};
}

// The parse's state at the top of its loop. From the same state at the same
// position the rest of the parse is the same; with no match pending the
// state is the position alone (in plain mode).
struct CmpParseState {
    uint32_t i;
    // Pending match.
    uint32_t pendingLength;
    bool     pendingRef;
    uint32_t pendingD;
    int32_t  pendingDelta;
    uint32_t pendingPos;
    int64_t  pendingPrediction;
    int64_t  prediction;
    int64_t  prevRef;
    // Window keys (CmpWindowKey) of the positions hashAt to hashAt + 2 (none
    // while hashAt is n), carried over from one position to the next: on a
    // run of literals each position is hashed once.
    uint32_t hashAt, h0, h1, h2;
};

void CmpParseStateInit(CmpParseState* s, uint32_t i, uint32_t n) {
    *s        = CmpParseState{};
    s->i      = i;
    s->hashAt = n;
}

// Where the parse's tokens go: straight into the block writer.
struct CmpEncoderSink {
    CmpEncoder* e;
    bool Stop() const { return e->writer->overflow; }
    // A literal after which a match is pending.
    void Literal(uint8_t byte) { CmpAddLiteral(e, byte); }
    // A literal after which nothing is pending.
    void LiteralSettled(uint8_t byte) { CmpAddLiteral(e, byte); }
    // Settled literals written in place (see CmpLiteralStretch): their
    // tokens go into LiteralSlots(), with kSettledMark, and are counted in
    // LiteralCounts() when kCountsLiterals; LiteralsPlaced then takes them,
    // up to LiteralRoom() at once: up to the next block test, so that the
    // block test (and so Stop) can only change after the last of them, as
    // with one LiteralSettled call each.
    static constexpr uint32_t kSettledMark    = 0;
    static constexpr bool     kCountsLiterals = true;
    uint32_t  LiteralRoom() const { return CMP_BLOCK_UNIT - e->tokenCount % CMP_BLOCK_UNIT; }
    uint32_t* LiteralSlots() const { return e->tokens + e->tokenCount; }
    uint32_t* LiteralCounts() const { return e->litFreq; }
    void      LiteralsPlaced(uint32_t count) {
        ASSERT(count <= LiteralRoom());
        e->tokenCount += count;
        CmpCheckBlock(e);
    }
    void Match(uint32_t length, uint32_t d) { CmpAddMatch(e, length, d); }
    void RefMatch(uint32_t length, int32_t delta) { CmpAddRefMatch(e, length, delta); }
};

// The lazy parse of both modes (one step of lookahead), from the state in
// *st until the top of the loop is at or past `stop` (or the sink stops it);
// the state there is stored back.
template <bool kRef, class Sink>
[[gnu::always_inline]] inline void CmpParse(CmpParseState* st, CmpChains* chains, CmpRoll* roll,
                                            const CmpRefIndex* index, const uint8_t* in, uint32_t n,
                                            const uint8_t* ref, uint32_t refSize, uint32_t stop, Sink& sink) {
    uint32_t pendingLength     = st->pendingLength;
    bool     pendingRef        = st->pendingRef;
    uint32_t pendingD          = st->pendingD;
    int32_t  pendingDelta      = st->pendingDelta;
    uint32_t pendingPos        = st->pendingPos;
    int64_t  pendingPrediction = st->pendingPrediction;
    int64_t  prediction        = st->prediction;
    int64_t  prevRef           = st->prevRef;
    uint32_t hashAt = st->hashAt, h0 = st->h0, h1 = st->h1, h2 = st->h2;
    uint32_t i = st->i;
    // Searches in a row that found no match: from kScreenAfter on, the data
    // has few repeats and the searches are screened first (below).
    constexpr uint32_t kScreenAfter = 16;
    uint32_t misses = 0;
    // The match at i that a stretch of literals ended on (0 when none).
    uint32_t found = 0, foundD = 0;
    while (i < stop) {
        // Once the writer has dropped a word the result will be stored raw.
        if (sink.Stop()) break;
        // The searches of the next positions are asked for now: the bucket
        // two on, and the bucket, first link and first candidate one on
        // (whatever the insertions before then change, these are only
        // fetched). A search waits on these loads in turn, and the work on
        // this position hides them.
        if (i + 5 < n) {
            if (i != 0 && i - 1 == hashAt) {
                h0 = h1;
                h1 = h2;
            } else {
                h0 = CmpWindowKeyWide(in, i);
                h1 = CmpWindowKeyWide(in, i + 1);
            }
            h2     = CmpWindowKeyWide(in, i + 2);  // i + 5 < n
            hashAt = i;
            __builtin_prefetch(&chains->head[CmpKeyBucket(h2)]);
            const int32_t c = chains->head[CmpKeyBucket(h1)];
            if (c >= 0) {
                __builtin_prefetch(&chains->chain[uint32_t(c) & kWindowMask]);
                __builtin_prefetch(&chains->check[uint32_t(c) & kWindowMask]);
                __builtin_prefetch(in + c);
            }
        }
        // The key of i, for its search and its insertion.
        const uint32_t key = hashAt == i ? h0 : i + 2 < n ? CmpWindowKey(in, i) : 0;
        uint32_t r = 0, refPos = 0, d = 0, w = 0;
        // A long pending match is taken without looking one byte on, except
        // against a reference, where edited copies lose size by it.
        if (kRef || pendingLength < kMaxLazy) {
            if (kRef) r = CmpRefFind(index, roll, in, n, i, ref, refSize, &refPos);
            const uint32_t budget = pendingLength >= kGoodLength ? kMaxChain / 4 : kMaxChain;
            if (i + 2 < n && misses < kScreenAfter) {
                w = CmpChainFind(chains, in, n, i, key, budget, &d);
            } else if (i + 2 < n) {
                // Few repeats: the search is screened first. In plain mode a
                // search without a match leaves nothing pending, and the
                // positions from here on are parsed as a stretch of literals
                // until one has a match, whose search is not done again.
                bool screened = false;
                if constexpr (!kRef) {
                    ASSERT(pendingLength == 0);
                    if (found) {
                        w        = found;
                        d        = foundD;
                        found    = 0;
                        screened = true;
                    } else if (i + 6 < n) {
                        ASSERT(hashAt == i);
                        const CmpStretch s = CmpLiteralStretch(sink, chains, in, n, i, stop);
                        if (s.i != i) {
                            misses += s.i - i;
                            i      = s.i;
                            hashAt = s.i;
                            h0     = s.h0;
                            h1     = s.h1;
                            h2     = s.h2;
                            found  = s.found;
                            foundD = s.foundD;
                            continue;
                        }
                        w        = s.found;
                        d        = s.foundD;
                        screened = true;
                    }
                }
                if (!screened && CmpScreenWalk(chains, i, key)) w = CmpChainFind(chains, in, n, i, key, budget, &d);
            }
        }
        misses = w ? 0 : misses + 1;
        uint32_t top = w > r ? w : r;
        if (pendingLength && pendingLength >= top) {
            if (pendingRef) {
                sink.RefMatch(pendingLength, pendingDelta);
                prevRef = pendingPos;
            } else {
                sink.Match(pendingLength, pendingD);
            }
            uint32_t last = i + pendingLength - 2;
            // The next search's bucket is asked for before the insertions.
            if (last + 3 < n) __builtin_prefetch(&chains->head[CmpKeyBucket(CmpWindowKey(in, last + 1))]);
            uint32_t p = i;
            CmpChainInsert<kRef>(chains, roll, p++, key);
            for (; p <= last; ++p) CmpChainInsert<kRef>(chains, roll, p);
            i             = last + 1;
            prediction    = pendingPrediction;
            pendingLength = 0;
            continue;
        }
        if (pendingLength)
            sink.Literal(in[i - 1]);
        else if (top == 0)
            sink.LiteralSettled(in[i]);
        CmpChainInsert<kRef>(chains, roll, i, key);
        if (top == 0) {
            pendingLength = 0;
        } else if (w >= r) {
            pendingLength     = w;
            pendingRef        = false;
            pendingD          = d;
            pendingPrediction = prediction + w;
        } else {
            int64_t delta = int64_t(refPos) - prediction;
            ASSERT(delta > INT32_MIN && delta <= INT32_MAX);
            pendingLength = r;
            pendingRef    = true;
            pendingDelta  = int32_t(delta);
            pendingPos    = refPos;
            int64_t gap   = int64_t(refPos) - prevRef;
            bool    near  = gap <= CMP_MAX_REF_MATCH && gap >= -int64_t(CMP_MAX_REF_MATCH);
            pendingPrediction = near ? int64_t(refPos) + r : prediction + r;
        }
        ++prediction;
        ++i;
    }
    ASSERT(found == 0);  // a stretch ends on a match before `stop`, taken at once
    st->i                 = i;
    st->pendingLength     = pendingLength;
    st->pendingRef        = pendingRef;
    st->pendingD          = pendingD;
    st->pendingDelta      = pendingDelta;
    st->pendingPos        = pendingPos;
    st->pendingPrediction = pendingPrediction;
    st->prediction        = prediction;
    st->prevRef           = prevRef;
    st->hashAt            = hashAt;
    st->h0                = h0;
    st->h1                = h1;
    st->h2                = h2;
}

CmpChains* CmpChainsNew() {
    CmpChains* chains = static_cast<CmpChains*>(MEM_ALLOC(sizeof(CmpChains)));
    if (chains) CmpChainsClear(chains);
    return chains;
}

// The compressor of both modes.
template <bool kRef>
void CmpDictCompress(CmpBitWriter* writer, const uint8_t* in, uint32_t n, const uint8_t* ref, uint32_t refSize) {
    CmpBitWriterPut(writer, CMP_BIAS_MATCH, 4);
    if (kRef) CmpBitWriterPut(writer, CMP_BIAS_REF, 4);

    CmpRefIndex index{nullptr, nullptr};
    if (kRef) {
        ASSERT(ref && refSize >= 1);
        index.head = static_cast<int32_t*>(MEM_ALLOC((kRefHashMask + 1) * sizeof(int32_t)));
        std::memset(index.head, 0xFF, (kRefHashMask + 1) * sizeof(int32_t));
        index.chain = static_cast<int32_t*>(MEM_ALLOC(refSize * sizeof(int32_t)));
        CmpRoll rr;
        CmpRollInit(&rr, ref, refSize);
        for (uint32_t p = 0; p + 7 <= refSize; ++p) {
            uint32_t h     = CmpRollWindow(&rr, 6) & kRefHashMask;
            index.chain[p] = index.head[h];
            index.head[h]  = int32_t(p);
            CmpRollAdvance(&rr, p);
        }
    }
    if (n == 0) {
        if (kRef) {
            MemFree(index.head);
            MemFree(index.chain);
        }
        return;
    }

    CmpChains*  chains = CmpChainsNew();
    CmpEncoder* enc    = static_cast<CmpEncoder*>(MEM_ALLOC(sizeof(CmpEncoder)));
    CmpEncoderInit(enc, writer, kRef);
    CmpRoll roll;
    CmpRollInit(&roll, in, n);

    CmpParseState  st;
    CmpEncoderSink sink{enc};
    CmpParseStateInit(&st, 0, n);
    CmpParse<kRef>(&st, chains, &roll, &index, in, n, ref, refSize, n, sink);
    if (!writer->overflow) CmpWriteBlock(enc);

    CmpEncoderFree(enc);
    MemFree(enc);
    MemFree(chains);
    if (kRef) {
        MemFree(index.head);
        MemFree(index.chain);
    }
}

}  // namespace

void CmpDictCompressPlain(CmpBitWriter* writer, const uint8_t* input, uint32_t size) {
    CmpDictCompress<false>(writer, input, size, nullptr, 0);
}

void CmpDictCompressRef(CmpBitWriter* writer, const uint8_t* input, uint32_t size, const uint8_t* reference,
                        uint32_t referenceSize) {
    CmpDictCompress<true>(writer, input, size, reference, referenceSize);
}

// Split compression -----------------------------------------------------------

namespace {

// A recorded token: a literal byte, or 256 + length - 3 with D in bits 16 to
// 30; bit 31 marks a token after which no match is pending, where another
// parse that reaches the same position in the same state can take over.
constexpr uint32_t kTokenSettled = 0x80000000u;

inline uint32_t CmpTokenLength(uint32_t t) { return (t & 0x1FF) < 256 ? 1 : (t & 0xFF) + CMP_MIN_MATCH; }

// A job's parse goes this far past its segment's end, so that it usually
// meets the next job's parse without the end step parsing anything (on text
// the two parses agree within a few hundred bytes).
constexpr uint32_t kSplitOverlap = 1024;
// The smallest segment worth a job of its own (the window before it is
// linked again by its job).
constexpr uint32_t kSplitMinSegment = 32768;
// See CmpSplitBegin.
constexpr uint32_t kSplitFirstExtra = 12288;
// What the end step parses at a time when a job's parse has to be continued.
constexpr uint32_t kSplitStep = 4096;

struct CmpSplitJob {
    uint32_t      start, stop;  // the segment, and where its recorded parse stops
    // The first token boundary at or past the next segment's start: its
    // index, position and whether nothing is pending there. Up to there no
    // other job's parse can take over from this one's.
    uint32_t      endIndex, endPos;
    bool          endSettled;
    CmpChains*    chains;
    CmpParseState state;
    uint32_t*     tokens;
    uint32_t      count, capacity;
    bool          tokensOwned;  // grown by the end step into a block of their own
};

// Records the tokens of a job's parse.
struct CmpRecordSink {
    CmpSplitJob* job;
    static bool Stop() { return false; }
    void Put(uint32_t t) {
        ASSERT(job->count < job->capacity);
        job->tokens[job->count++] = t;
    }
    void Literal(uint8_t byte) { Put(byte); }
    void LiteralSettled(uint8_t byte) { Put(byte | kTokenSettled); }
    // Settled literals written in place (see CmpEncoderSink); the token
    // array has room for every byte parsed.
    static constexpr uint32_t kSettledMark    = kTokenSettled;
    static constexpr bool     kCountsLiterals = false;
    static uint32_t LiteralRoom() { return ~0u; }
    uint32_t*       LiteralSlots() const { return job->tokens + job->count; }
    static uint32_t* LiteralCounts() { return nullptr; }
    void             LiteralsPlaced(uint32_t count) {
        ASSERT(job->count + count <= job->capacity);
        job->count += count;
    }
    void Match(uint32_t length, uint32_t d) {
        ASSERT(length >= CMP_MIN_MATCH && length <= CMP_MAX_MATCH && d < CMP_WINDOW_SIZE);
        Put((256 + length - CMP_MIN_MATCH) | d << 16 | kTokenSettled);
    }
    void RefMatch(uint32_t, int32_t) { ASSERT(false); }
};

// Parses a job on from its state until the top of the loop is at or past
// `stop`, recording the tokens (the token array holds one per byte parsed
// at most, and the parse can overshoot `stop` by a match). Allocation
// failures end the program (MemAlloc), so the parse always completes.
void CmpSplitParse(CmpSplitJob* job, const uint8_t* in, uint32_t n, uint32_t stop) {
    uint32_t need = job->count + (stop - job->state.i) + CMP_MAX_MATCH;
    if (need > job->capacity) {
        uint32_t capacity = need > 2 * job->capacity ? need : 2 * job->capacity;
        auto*    tokens   = static_cast<uint32_t*>(MEM_ALLOC(capacity * sizeof(uint32_t)));
        std::memcpy(tokens, job->tokens, job->count * sizeof(uint32_t));
        if (job->tokensOwned) MemFree(job->tokens);
        job->tokens      = tokens;
        job->capacity    = capacity;
        job->tokensOwned = true;
    }
    CmpRoll roll;
    CmpRollInit(&roll, in, n);
    CmpRecordSink sink{job};
    CmpParse<false>(&job->state, job->chains, &roll, nullptr, in, n, nullptr, 0, stop, sink);
}

}  // namespace

// The split, with every job's chains and tokens in the same block behind it.
struct CmpSplit {
    const uint8_t* in;
    uint32_t       n;
    uint32_t       jobs;
    CmpSplitJob    job[CMP_SPLIT_MAX];
};

void CmpSplitAbandon(CmpSplit* split) {
    if (!split) return;
    for (uint32_t j = 0; j < split->jobs; ++j)
        if (split->job[j].tokensOwned) MemFree(split->job[j].tokens);
    MemFree(split);
}

CmpSplit* CmpSplitBegin(const void* input, uint32_t inputSize, uint32_t segments) {
    ASSERT(segments >= 1 && segments <= CMP_SPLIT_MAX);
    ASSERT(input || !inputSize);
    uint32_t jobs = inputSize / kSplitMinSegment;
    if (jobs > segments) jobs = segments;
    if (jobs == 0) jobs = 1;
    // The first job starts with empty chains (its searches are shorter
    // while the window fills) and links no window first: it takes
    // kSplitFirstExtra bytes more than the others.
    const uint32_t extra = jobs > 1 ? kSplitFirstExtra : 0;
    auto           startOf = [&](uint32_t j) {
        return j == 0 ? 0 : j == jobs ? inputSize : extra + uint32_t(uint64_t(inputSize - extra) * j / jobs);
    };
    CmpSplitJob plan[CMP_SPLIT_MAX] = {};
    uint64_t    tokenWords = 0;
    for (uint32_t j = 0; j < jobs; ++j) {
        CmpSplitJob& job = plan[j];
        job.start        = startOf(j);
        uint32_t end     = startOf(j + 1);
        job.stop         = j + 1 == jobs || inputSize - end < kSplitOverlap ? inputSize : end + kSplitOverlap;
        job.capacity     = job.stop - job.start + CMP_MAX_MATCH;
        tokenWords += job.capacity;
    }
    // One block holds the split, every job's chains and tokens: freed and
    // taken again for the next file, it stays with the allocator instead of
    // going back to the system and being faulted in anew.
    constexpr uint64_t kHeader = (sizeof(CmpSplit) + 63) / 64 * 64;
    static_assert(sizeof(CmpChains) % 64 == 0, "the token arrays behind the chains stay aligned");
    const uint64_t     bytes   = kHeader + uint64_t(jobs) * sizeof(CmpChains) + tokenWords * sizeof(uint32_t);
    if (bytes >= 0x7FFFFFFF) return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(uint32_t(bytes)));
    if (!block) return nullptr;
    auto* split = new (block) CmpSplit{};
    split->in   = static_cast<const uint8_t*>(input);
    split->n    = inputSize;
    split->jobs = jobs;
    uint8_t* next = block + kHeader;
    for (uint32_t j = 0; j < jobs; ++j) {
        split->job[j]        = plan[j];
        split->job[j].chains = reinterpret_cast<CmpChains*>(next);
        next += sizeof(CmpChains);
    }
    for (uint32_t j = 0; j < jobs; ++j) {
        split->job[j].tokens = reinterpret_cast<uint32_t*>(next);
        next += split->job[j].capacity * sizeof(uint32_t);
    }
    return split;
}

uint32_t CmpSplitJobs(const CmpSplit* split) { return split->jobs; }

void CmpSplitRun(CmpSplit* split, uint32_t j) {
    ASSERT(j < split->jobs);
    CmpSplitJob&   job = split->job[j];
    const uint8_t* in  = split->in;
    const uint32_t n   = split->n;
    CmpChainsClear(job.chains);
    // The window before the segment, linked as the whole parse links it
    // (every position below n - 3, in order). The positions before it are
    // past every search from the segment on: a walk that would reach one
    // ends on the distance test, and one that reaches the first linked
    // position of a bucket ends on its empty link, after the same
    // candidates.
    CmpRoll roll;
    CmpRollInit(&roll, in, n);
    for (uint32_t p = job.start > CMP_WINDOW_SIZE ? job.start - CMP_WINDOW_SIZE : 0; p < job.start; ++p)
        CmpChainInsert<false>(job.chains, &roll, p);
    CmpParseStateInit(&job.state, job.start, n);
    job.count = 0;
    CmpSplitParse(&job, in, n, job.stop);

    const uint32_t mark = j + 1 < split->jobs ? split->job[j + 1].start : n;
    uint32_t       k = 0, pos = job.start;
    bool           settled = true;
    for (; k < job.count && pos < mark; ++k) {
        pos += CmpTokenLength(job.tokens[k]);
        settled = (job.tokens[k] & kTokenSettled) != 0;
    }
    job.endIndex   = k;
    job.endPos     = pos;
    job.endSettled = settled;
}

void CmpSplitEnd(CmpSplit* split, void* output, uint32_t* outSize) {
    const uint8_t* in = split->in;
    const uint32_t n  = split->n;
    ASSERT(outSize && (output || !n));

    CmpBitWriter writer;
    CmpBitWriterInit(&writer, output, n);
    CmpBitWriterPut(&writer, 0, 4);  // mode 0
    CmpBitWriterPut(&writer, CMP_BIAS_MATCH, 4);
    if (n) {
        CmpEncoder* enc = static_cast<CmpEncoder*>(MEM_ALLOC(sizeof(CmpEncoder)));
        CmpEncoderInit(enc, &writer, false);
        // The joined parse follows job `cur`'s tokens from index ct, at
        // position pos; settled tells whether nothing is pending there.
        // Job `next`'s tokens are followed alongside (index nt, position
        // npos, nsettled) until both are settled at the same position,
        // where the parse goes on with job next's tokens.
        const uint32_t jobs = split->jobs;
        uint32_t cur = 0, ct = 0, pos = 0;
        bool     settled = true;
        uint32_t next = 1, nt = 0, npos = jobs > 1 ? split->job[1].start : n;
        bool     nsettled = true;
        while (!writer.overflow) {
            while (next < jobs && settled && pos >= split->job[next].start) {
                const CmpSplitJob& nj = split->job[next];
                while (npos < pos && nt < nj.count) {
                    const uint32_t t = nj.tokens[nt++];
                    npos += CmpTokenLength(t);
                    nsettled = (t & kTokenSettled) != 0;
                }
                if (npos == pos && nsettled) {
                    cur = next;
                    ct  = nt;
                } else if (npos < pos) {
                    // Job next's parse ended before here: it cannot be met,
                    // the one after it may be.
                } else {
                    break;  // job next may still be met further on
                }
                if (++next < jobs) {
                    nt       = 0;
                    npos     = split->job[next].start;
                    nsettled = true;
                }
            }
            if (pos >= n) break;
            CmpSplitJob& job = split->job[cur];
            if (ct == job.count) {
                // The job's recorded parse ends here without having met the
                // next: the end step parses on with the job's state (a
                // pending match there starts one byte before its loop top),
                // to the end when no other job is left to meet.
                ASSERT(job.state.i - (job.state.pendingLength ? 1 : 0) == pos);
                uint32_t stop = next < jobs && n - pos > kSplitStep ? pos + kSplitStep : n;
                CmpSplitParse(&job, in, n, stop);
            }
            if (ct < job.endIndex) {
                // No other parse can take over before the job's end mark.
                CmpAddTokens(enc, job.tokens + ct, job.endIndex - ct);
                ct      = job.endIndex;
                pos     = job.endPos;
                settled = job.endSettled;
            } else if (next >= jobs) {
                // Nothing left to meet: the rest of this job's parse.
                CmpAddTokens(enc, job.tokens + ct, job.count - ct);
                ct      = job.count;
                pos     = job.state.i - (job.state.pendingLength ? 1 : 0);
                settled = job.state.pendingLength == 0;
            } else {
                const uint32_t t = job.tokens[ct++];
                CmpAddTokens(enc, &t, 1);
                pos += CmpTokenLength(t);
                settled = (t & kTokenSettled) != 0;
            }
        }
        if (!writer.overflow) CmpWriteBlock(enc);
        CmpEncoderFree(enc);
        MemFree(enc);
    }
    *outSize = CmpFinishOutput(&writer, output, in, n);
    CmpSplitAbandon(split);
}

// Decoders --------------------------------------------------------------------

namespace {

struct BlockTables {
    CmpHuffDecoder lit{}, dist{}, ref{};
    ~BlockTables() {
        CmpHuffClear(&lit);
        CmpHuffClear(&dist);
        CmpHuffClear(&ref);
    }
};

// Copies a match of `length` bytes from D + 1 bytes back, which may overlap
// the bytes it produces (repeating them). With room behind the match the
// copy runs in 8-byte steps and may write up to 7 bytes past the match; the
// bytes after it are produced later anyway.
inline void CopyBack(uint8_t* out, uint32_t d, uint32_t length, const uint8_t* end) {
    const uint8_t* src = out - d - 1;
    if (d + 1 >= 8 && uint32_t(end - out) >= length + 8) {
        for (uint8_t* stop = out + length; out < stop; out += 8, src += 8) std::memcpy(out, src, 8);
        return;
    }
    if (d == 0) {
        std::memset(out, *src, length);
        return;
    }
    if (d + 1 >= 8) {
        while (length >= 8) {
            std::memcpy(out, src, 8);
            out += 8;
            src += 8;
            length -= 8;
        }
    }
    while (length--) *out++ = *src++;
}

template <bool kRef>
int CmpDictDecompress(uint8_t* output, uint32_t size, CmpBitReader* reader, const uint8_t* ref, uint32_t refSize) {
    uint32_t b1 = CmpBitReaderGet(reader, 4);
    uint32_t b2 = kRef ? CmpBitReaderGet(reader, 4) : 0;
    int64_t  prediction = 0, prevRef = 0;
    const uint32_t litLimit = kRef ? CMP_LITLEN_SYMBOLS1 : CMP_LITLEN_SYMBOLS;
    const int64_t  near     = int64_t(b2) + 256;

    BlockTables t;
    uint8_t*       out = output;
    uint8_t* const end = output + size;
    while (out < end) {
        if (!CmpHuffReadTable(&t.lit, reader) || !CmpHuffReadTable(&t.dist, reader)) return 0;
        if (kRef && !CmpHuffReadTable(&t.ref, reader)) return 0;
        uint32_t symbols = (CmpBitReaderGet(reader, 4) + 1) * CMP_BLOCK_UNIT;

        CmpBitReader br = *reader;  // kept in registers for the block
        for (; symbols > 0 && out < end; --symbols) {
            uint32_t len;
            int32_t  s = CmpHuffLookup(&t.lit, CmpBitReaderWindow(&br), &len);
            if (s < 0) return 0;
            if (s < 256) {
                *out++ = uint8_t(s);
                if (kRef) ++prediction;
                // After a short code at least 32 - CMP_HUFF_PRIMARY_BITS
                // bits are left, enough to look up one more short code
                // before the reader refills.
                br.bits <<= len;
                br.count -= len;
                if (len <= CMP_HUFF_PRIMARY_BITS && symbols > 1 && out < end) {
                    const CmpHuffPrimary& e = t.lit.primary[br.bits >> (64 - CMP_HUFF_PRIMARY_BITS)];
                    if (e.length > 0 && e.symbol < 256) {
                        *out++ = uint8_t(e.symbol);
                        if (kRef) ++prediction;
                        br.bits <<= e.length;
                        br.count -= uint32_t(e.length);
                        --symbols;
                    }
                }
                CmpBitReaderRefill(&br);
                continue;
            }
            CmpBitReaderConsume(&br, len);
            if (uint32_t(s) >= litLimit) return 0;
            bool     isRef = kRef && uint32_t(s) >= CMP_LITLEN_SYMBOLS;
            uint32_t k     = uint32_t(s) - (isRef ? uint32_t(CMP_LITLEN_SYMBOLS) : 256u);
            uint32_t length = kCmpLengthBase[k] + CmpBitReaderGet(&br, kCmpLengthExtra[k]) + (isRef ? b2 : b1) + 1;
            uint32_t room   = uint32_t(end - out);
            if (!isRef) {
                int32_t c = CmpHuffDecode(&t.dist, &br);
                if (c < 0 || c >= 30) return 0;
                uint32_t d = CmpDistBase(uint32_t(c)) + CmpBitReaderGet(&br, CmpDistExtra(uint32_t(c)));
                if (length > room || d >= uint32_t(out - output)) return 0;
                CopyBack(out, d, length, end);
                out += length;
                if (kRef) prediction += length;
            } else {
                int32_t v = CmpHuffDecode(&t.ref, &br);
                if (v < 0 || v >= int32_t(CMP_REFPOS_SYMBOLS)) return 0;
                uint32_t c         = uint32_t(v) / 2;
                int64_t  magnitude = int64_t(CmpDistBase(c)) + CmpBitReaderGet(&br, CmpDistExtra(c));
                int64_t  p         = prediction + ((v & 1) ? -magnitude : magnitude);
                if (length > room || p < 0 || p + length > refSize) return 0;
                std::memcpy(out, ref + p, length);
                out += length;
                int64_t gap = p - prevRef;
                prediction  = (gap <= near && gap >= -near) ? p + length : prediction + length;
                prevRef     = p;
            }
        }
        *reader = br;
    }
    return 1;
}

}  // namespace

int CmpDictDecompressPlain(uint8_t* output, uint32_t size, CmpBitReader* reader) {
    return CmpDictDecompress<false>(output, size, reader, nullptr, 0);
}

int CmpDictDecompressRef(uint8_t* output, uint32_t size, CmpBitReader* reader, const uint8_t* reference,
                         uint32_t referenceSize) {
    return CmpDictDecompress<true>(output, size, reader, reference, referenceSize);
}
