// Test helpers: a token-level reader of compressed streams (so that tests can
// check which tokens the compressor chose), a log capture, and file loading.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/compress/CmpDict.h"
#include "Base/compress/CmpHuff.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Log.h"

struct CmpToken {
    enum Kind { Literal, Match, RefMatch } kind;
    uint32_t value;   // literal byte or match length
    int64_t  offset;  // D for a match, the delta for a reference match
    uint32_t symbol;  // the distance or reference-position symbol
    bool operator==(const CmpToken&) const = default;
};

struct CmpParsed {
    uint32_t              mode = 0;
    std::vector<uint32_t> blockTokens;  // tokens per block
    std::vector<uint32_t> blockK;
    std::vector<CmpToken> tokens;
    uint64_t              bitsUsed = 0;  // up to the last symbol's extra bits
    bool                  ok = false;
};

// Reads the tokens of a stream written by CmpCompress for `size` bytes.
inline CmpParsed CmpParseStream(const uint8_t* data, uint32_t streamSize, uint32_t size) {
    CmpParsed p;
    // Two zero words behind the stream give the reader real words to load
    // where it would supply zero bits itself, so bitsUsed counts exactly.
    std::vector<uint8_t> padded(data, data + streamSize);
    padded.resize(streamSize / 4 * 4 + 8, 0);
    data = padded.data();
    CmpBitReader r;
    CmpBitReaderInit(&r, data, uint32_t(padded.size()));
    p.mode      = CmpBitReaderGet(&r, 4);
    uint32_t b1 = CmpBitReaderGet(&r, 4);
    uint32_t b2 = p.mode == 1 ? CmpBitReaderGet(&r, 4) : 0;
    struct Tables {
        CmpHuffDecoder lit{}, dist{}, ref{};
        ~Tables() {
            CmpHuffClear(&lit);
            CmpHuffClear(&dist);
            CmpHuffClear(&ref);
        }
    } t;
    CmpHuffDecoder &lit = t.lit, &dist = t.dist, &ref = t.ref;
    uint64_t produced = 0;
    while (produced < size) {
        if (!CmpHuffReadTable(&lit, &r) || !CmpHuffReadTable(&dist, &r)) return p;
        if (p.mode == 1 && !CmpHuffReadTable(&ref, &r)) return p;
        uint32_t k = CmpBitReaderGet(&r, 4), n = 0;
        p.blockK.push_back(k);
        for (uint32_t i = 0; i < (k + 1) * 4096 && produced < size; ++i, ++n) {
            int32_t s = CmpHuffDecode(&lit, &r);
            if (s < 0) return p;
            if (s < 256) {
                p.tokens.push_back({CmpToken::Literal, uint32_t(s), 0, 0});
                ++produced;
                continue;
            }
            bool     isRef = s >= 285;
            uint32_t c     = uint32_t(s) - (isRef ? 285 : 256);
            if (c >= 29) return p;
            uint32_t len = kCmpLengthBase[c] + CmpBitReaderGet(&r, kCmpLengthExtra[c]) + (isRef ? b2 : b1) + 1;
            int32_t  v   = CmpHuffDecode(isRef ? &ref : &dist, &r);
            if (v < 0) return p;
            uint32_t cls = isRef ? uint32_t(v) / 2 : uint32_t(v);
            int64_t  mag = CmpDistBase(cls) + CmpBitReaderGet(&r, CmpDistExtra(cls));
            if (isRef && (v & 1)) mag = -mag;
            p.tokens.push_back({isRef ? CmpToken::RefMatch : CmpToken::Match, len, mag, uint32_t(v)});
            produced += len;
        }
        p.blockTokens.push_back(n);
    }
    p.bitsUsed = uint64_t(r.next - data) * 8 - r.count;
    p.ok       = true;
    return p;
}

// Collects log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        LogAddSink(&Sink);
    }
    ~LogCapture() { LogRemoveSink(&Sink); }
    int Count(const std::u16string& text) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.find(text) != std::u16string::npos;
        return n;
    }
    static std::vector<std::u16string>& Lines() {
        static std::vector<std::u16string> lines;
        return lines;
    }

private:
    static void Sink(int32_t, const char16_t* text) { Lines().emplace_back(text); }
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
