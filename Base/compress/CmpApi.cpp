// Compressed block API: the raw-or-compressed decision and the mode.
#include <cstring>

#include "Base/compress/CmpDict.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Log.h"

namespace {

// Ranges are half-open, so buffers that merely touch do not overlap, and an empty one overlaps
// nothing.
bool Overlaps(const void* a, uint32_t aSize, const void* b, uint32_t bSize) {
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return aSize && bSize && x < y + bSize && y < x + aSize;
}

int Corrupt() {
    LogMsgA(LOG_LEVEL_ERROR, "CmpDecompress(): corrupt data");
    return 0;
}

}  // namespace

// Output needs room for inputSize bytes. The caller must keep both sizes and the reference, since
// the stream records none of them.
void CmpCompress(void* output, uint32_t* outSize, const void* input, uint32_t inputSize, const void* reference,
                 uint32_t referenceSize, uint32_t reserved) {
    ASSERT(outSize && (output || !inputSize) && (input || !inputSize));
    ASSERT(reserved == 0);
    ASSERT(!Overlaps(output, inputSize, input, inputSize));
    ASSERT(!Overlaps(output, inputSize, reference, referenceSize));
    // A reference is used only when neither size is more than twice the other: for 1000 input
    // bytes, 500 to 2000 reference bytes. The products are 64-bit so that large sizes cannot wrap.
    bool refMode = reference && 2 * uint64_t(referenceSize) >= inputSize && 2 * uint64_t(inputSize) >= referenceSize;

    CmpBitWriter w;
    CmpBitWriterInit(&w, output, inputSize);
    CmpBitWriterPut(&w, refMode ? 1 : 0, 4);
    auto* in = static_cast<const uint8_t*>(input);
    if (refMode)
        CmpDictCompressRef(&w, in, inputSize, static_cast<const uint8_t*>(reference), referenceSize);
    else
        CmpDictCompressPlain(&w, in, inputSize);
    *outSize = CmpFinishOutput(&w, output, input, inputSize);
}

// CmpSplitEnd ends its stream here too, so both paths store raw by one rule. With 100 input bytes,
// a 96-byte stream is kept and a 97-byte one is replaced by the input.
uint32_t CmpFinishOutput(CmpBitWriter* w, void* output, const void* input, uint32_t inputSize) {
    CmpBitWriterFlush(w);
    uint32_t written = CmpBitWriterBytes(w);
    // A stream that did not fit, or would save less than 4 bytes, is
    // stored as the input itself.
    if (w->overflow || uint64_t(inputSize) < uint64_t(written) + 4) {
        if (inputSize) std::memcpy(output, input, inputSize);
        written = inputSize;
    }
    return written;
}

int CmpDecompress(void* output, uint32_t outputSize, const void* input, uint32_t inputSize, const void* reference,
                  uint32_t referenceSize) {
    ASSERT(reference || referenceSize == 0);
    ASSERT((output || !outputSize) && (input || !inputSize));
    ASSERT(!Overlaps(output, outputSize, input, inputSize));
    ASSERT(!Overlaps(output, outputSize, reference, referenceSize));
    // Equal sizes alone mark raw data, because a kept stream is at least 4 bytes shorter than its
    // output.
    if (inputSize == outputSize) {
        if (inputSize) std::memcpy(output, input, inputSize);
        return 1;
    }
    // No stream that CmpCompress writes is longer than its output.
    if (inputSize > outputSize) return Corrupt();

    CmpBitReader r;
    CmpBitReaderInit(&r, input, inputSize);
    uint32_t mode = CmpBitReaderGet(&r, 4);
    auto*    out  = static_cast<uint8_t*>(output);
    int      ok;
    if (mode == 0)
        ok = CmpDictDecompressPlain(out, outputSize, &r);
    else if (mode == 1)
        ok = CmpDictDecompressRef(out, outputSize, &r, static_cast<const uint8_t*>(reference), referenceSize);
    else
        ok = 0;
    // The decoders write as they go, so a failure can leave output partly filled.
    return ok ? 1 : Corrupt();
}
