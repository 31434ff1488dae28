// The process-wide converter table and the converter lookup of the blitters.
//
// Converter objects are constant-initialised, so they exist before any
// dynamic initialisation runs. The registry is filled by calling the module
// functions in the generated (sorted) order, once, during static
// construction of this file or at the first lookup if another file's static
// constructor gets there first; it is read-only afterwards and emptied again
// at exit, before the converter objects themselves are destroyed.
#include "Engine/Img/ImgConverter.h"
#include "Base/rtl/Assert.h"

#define IMG_CONVERTER_MODULE_ENTRY(name) IMG_CONVERTER_MODULE(name);
#include "Engine/Img/ImgConverterModules.inc"
#undef IMG_CONVERTER_MODULE_ENTRY

class ImgConverterRegistry {
public:
    // The key set is fixed when the program is built, so the bucket count is
    // too; the hash value only chooses a bucket.
    static constexpr uint32_t kBuckets = 256;

    void Add(ImgConverter& c) {
        ASSERT(!m_sealed);
        ASSERT(!c.m_linked);
        const ImgConverterKey& k = c.m_key;
        if (Find(k.target, k.source, k.flags))
            FATAL("ImgConverter %u from %u flags %u registered twice", k.target, k.source, k.flags);
        c.m_allPrev = m_allTail;
        c.m_allNext = nullptr;
        (m_allTail ? m_allTail->m_allNext : m_allHead) = &c;
        m_allTail = &c;
        Bucket& b = m_buckets[c.m_hash & (kBuckets - 1)];
        c.m_bucketPrev = b.tail;
        c.m_bucketNext = nullptr;
        (b.tail ? b.tail->m_bucketNext : b.head) = &c;
        b.tail = &c;
        c.m_linked = true;
        ++m_count;
    }

    void Remove(ImgConverter& c) {
        if (!c.m_linked)
            return;
        (c.m_allPrev ? c.m_allPrev->m_allNext : m_allHead) = c.m_allNext;
        (c.m_allNext ? c.m_allNext->m_allPrev : m_allTail) = c.m_allPrev;
        Bucket& b = m_buckets[c.m_hash & (kBuckets - 1)];
        (c.m_bucketPrev ? c.m_bucketPrev->m_bucketNext : b.head) = c.m_bucketNext;
        (c.m_bucketNext ? c.m_bucketNext->m_bucketPrev : b.tail) = c.m_bucketPrev;
        c.m_allPrev = c.m_allNext = c.m_bucketPrev = c.m_bucketNext = nullptr;
        c.m_linked = false;
        --m_count;
    }

    const ImgConverter* Find(uint32_t target, uint32_t source, uint32_t flags) const {
        const uint32_t hash = ((source << 3) | target) << 3 | flags;
        for (const ImgConverter* c = m_buckets[hash & (kBuckets - 1)].head; c; c = c->m_bucketNext) {
            if (c->m_hash == hash && c->m_key.target == target && c->m_key.source == source &&
                c->m_key.flags == flags)
                return c;
        }
        return nullptr;
    }

    void Fill() {
        if (m_filled)
            return;
        m_filled = true;
#define IMG_CONVERTER_MODULE_ENTRY(name) ImgConverterModule_##name();
#include "Engine/Img/ImgConverterModules.inc"
#undef IMG_CONVERTER_MODULE_ENTRY
        m_sealed = true;
    }

    void TearDown() {
        while (m_allHead)
            Remove(*m_allHead);
        m_sealed = true;
    }

    const ImgConverter* Head() const { return m_allHead; }
    static const ImgConverter* Next(const ImgConverter* c) { return c->m_allNext; }
    uint32_t Count() const { return m_count; }
    bool Filling() const { return m_filled && !m_sealed; }

private:
    struct Bucket {
        ImgConverter* head;
        ImgConverter* tail;
    };
    Bucket m_buckets[kBuckets] = {};
    ImgConverter* m_allHead = nullptr;
    ImgConverter* m_allTail = nullptr;
    uint32_t m_count = 0;
    bool m_filled = false;
    bool m_sealed = false;
};

namespace {

// Constant-initialised: usable from any static constructor, and destroyed
// (trivially) after every dynamically initialised object.
constinit ImgConverterRegistry s_registry;

ImgConverterRegistry& Registry() {
    s_registry.Fill();
    return s_registry;
}

// Fills the registry during static construction and empties it at exit.
struct ImgConverterRegistryLifetime {
    ImgConverterRegistryLifetime() { Registry(); }
    ~ImgConverterRegistryLifetime() { s_registry.TearDown(); }
} s_lifetime;

}  // namespace

ImgConverter::~ImgConverter() {
    s_registry.Remove(*this);
}

void ImgConverterAdd(ImgConverter& converter) {
    // Only module functions run by the registry's fill may add converters.
    ASSERT(s_registry.Filling());
    s_registry.Add(converter);
}

const ImgConverter* ImgConverterFind(uint32_t target, uint32_t source, uint32_t flags) {
    return Registry().Find(target, source, flags);
}

void ImgConverterForEach(void (*visit)(const ImgConverter& converter, void* context), void* context) {
    for (const ImgConverter* c = Registry().Head(); c; c = ImgConverterRegistry::Next(c))
        visit(*c, context);
}

uint32_t ImgConverterCount() {
    return Registry().Count();
}

ImgConverterStages ImgBltFindConverters(ImgFormat target, ImgFormat source, uint32_t flags, bool samePalette) {
    ASSERT(target < IMG_FMT_COUNT && source < IMG_FMT_COUNT);
    const ImgConverterRegistry& r = Registry();
    if (target != source || samePalette || (flags & ImgBltBlend)) {
        if (const ImgConverter* direct = r.Find(target, source, flags))
            return {direct, nullptr};
    }
    const ImgConverter* first = r.Find(IMG_FMT_ARGB8888, source, 0);
    const ImgConverter* second = r.Find(target, IMG_FMT_ARGB8888, flags);
    if (!first || !second)
        FATAL("No image converter for %u from %u with flags %u", target, source, flags);
    return {first, second};
}
