// The converter registry: one static converter object per supported
// (target format, source format, flags) triple, found by the blitters
// directly or as two stages chained through "ARGB 8888".
//
// Adding converters is adding a file: a file named ImgConv<Name>.cpp in
// Engine/Img declares its converter objects constant-initialised (constinit)
// and defines IMG_CONVERTER_MODULE(ImgConv<Name>) { ... } whose body calls
// `ImgConverterAdd` for them. The build lists every such file, sorted by
// name, and the registry runs the module functions in that order during
// static construction; within a module the converters enter in the order
// the module adds them. After that the registry is read-only until exit.
#pragma once
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgSpan.h"

#include <cstdint>

// Conversion flags (the same word the blitters take).
enum : uint32_t {
    ImgBltBlend     = 1,  // combine the source with the pixels already in the target
    ImgBltKeepAlpha = 2,  // keep the target's alpha; only colour is written
    ImgBltKeepColor = 4,  // keep the target's colour; only alpha is written
};

struct ImgConverterKey {
    uint32_t target;  // ImgFormat
    uint32_t source;  // ImgFormat
    uint32_t flags;
};

class ImgConverterRegistry;

// A converter: one conversion rule registered under one key. The base class
// has no rule of its own.
class ImgConverter {
public:
    constexpr ImgConverter(uint32_t target, uint32_t source, uint32_t flags)
        : m_key{target, source, flags}, m_hash(((source << 3) | target) << 3 | flags) {}
    ImgConverter(const ImgConverter&) = delete;
    ImgConverter& operator=(const ImgConverter&) = delete;

    // Converts an area of size->width x size->height pixels (see ImgSpan.h).
    virtual void ImgSpanConvert(void* target, const uint32_t* targetPalette,
                                const ImgPaletteIndex* targetIndex, int32_t targetPitch,
                                const void* source, const uint32_t* sourcePalette,
                                int32_t sourcePitch, const ImgSize* size) const = 0;

    const ImgConverterKey& Key() const { return m_key; }
    uint32_t Hash() const { return m_hash; }

protected:
    // Static converters leave the registry at exit; the destructor unlinks
    // a converter that is still registered.
    ~ImgConverter();

private:
    friend class ImgConverterRegistry;
    ImgConverterKey m_key;
    uint32_t m_hash;
    ImgConverter* m_allPrev = nullptr;
    ImgConverter* m_allNext = nullptr;
    ImgConverter* m_bucketPrev = nullptr;
    ImgConverter* m_bucketNext = nullptr;
    bool m_linked = false;
};

// A converter whose rule is a span routine (the usual case).
template <ImgSpanFn Fn>
class ImgSpanConverter final : public ImgConverter {
public:
    constexpr ImgSpanConverter(uint32_t target, uint32_t source, uint32_t flags)
        : ImgConverter(target, source, flags) {}
    void ImgSpanConvert(void* target, const uint32_t* targetPalette, const ImgPaletteIndex* targetIndex,
                        int32_t targetPitch, const void* source, const uint32_t* sourcePalette,
                        int32_t sourcePitch, const ImgSize* size) const override {
        Fn(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size);
    }
    ~ImgSpanConverter() = default;
};

// Enters a converter into the registry; only converter modules call this,
// during static construction. A key registered twice is fatal.
void ImgConverterAdd(ImgConverter& converter);
template <typename T, unsigned N>
void ImgConverterAdd(T (&converters)[N]) {
    for (T& c : converters)
        ImgConverterAdd(c);
}

// The converter of exactly this key, or null.
const ImgConverter* ImgConverterFind(uint32_t target, uint32_t source, uint32_t flags);

// Visits every registered converter in registration order.
void ImgConverterForEach(void (*visit)(const ImgConverter& converter, void* context), void* context);
uint32_t ImgConverterCount();

// First and second stage of a conversion; `second` is null for a direct one.
struct ImgConverterStages {
    const ImgConverter* first;
    const ImgConverter* second;
};

// The converters for converting `source` into `target` with `flags`:
// the direct key when one exists, else ("ARGB 8888" from source, 0) followed
// by (target from "ARGB 8888", flags). A missing stage is fatal.
ImgConverterStages ImgBltFindConverters(ImgFormat target, ImgFormat source, uint32_t flags, bool samePalette);

// Module entry points (see the top of this file).
#define IMG_CONVERTER_MODULE(name) void ImgConverterModule_##name()
