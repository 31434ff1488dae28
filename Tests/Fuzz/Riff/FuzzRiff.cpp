// Fuzz target of the chunked-file parser. The input is a whole file. Bytes
// that RiffGetType accepts are parsed from an exact-size heap copy (so the
// sanitizer sees any read past the end); every chunk that an independent
// walk of the same bytes finds must come back with the data of its last
// occurrence, the file must serialise to what the walk expects, and the
// serialised file must parse and serialise again to the same bytes. A chunk
// replaced and one added must show in the written form.
// Seeds in corpus/ are small files made by hand: one or two chunks, an empty
// chunk, a repeated id, a size past the end (by far and by a few bytes), a
// size that would wrap, half a chunk header, and types 0 and 8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/util/Riff.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct Walked {
    std::vector<uint32_t>                          order;  // first-seen order of non-empty chunks
    std::map<uint32_t, std::vector<uint8_t>>       last;
};

// The format read straight from the bytes: chunks until one does not fit.
Walked Walk(const uint8_t* p, size_t size) {
    Walked w;
    size_t at = 5;
    while (size - at >= 8) {
        const uint32_t id = Load32(p + at), n = Load32(p + at + 4);
        if (n > size - at - 8) break;
        if (n) {
            if (!w.last.count(id)) w.order.push_back(id);
            w.last[id].assign(p + at + 8, p + at + 8 + n);
        }
        at += 8 + size_t(n);
    }
    return w;
}

std::vector<uint8_t> Written(Handle h) {
    Array<uint8_t> out;
    RiffWrite(h, &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> Expected(uint8_t type, const Walked& w) {
    std::vector<uint8_t> v = {'f', 'f', 'c', 'v', type};
    for (uint32_t id : w.order) {
        const auto& d = w.last.at(id);
        const uint32_t n = uint32_t(d.size());
        v.insert(v.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
        v.insert(v.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
        v.insert(v.end(), d.begin(), d.end());
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const uint32_t type = RiffGetType(uint32_t(size), data);
    if (!type) return 0;
    if (size < 5 || std::memcmp(data, "ffcv", 4) != 0 || data[4] > 8) std::abort();

    // Exact-size copy; the object uses it in place (borrowed) and may replace chunks.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(bytes, data, size);
    const Walked w = Walk(bytes, size);
    Handle h = RiffOpen(3, uint32_t(size), bytes);
    for (const auto& [id, want] : w.last) {
        uint32_t n = 0;
        const auto* p = static_cast<const uint8_t*>(RiffGetChunk(h, id, &n));
        if (!p || n != want.size() || std::memcmp(p, want.data(), n) != 0) std::abort();
        if (p < bytes || p + n > bytes + size) std::abort();
        RiffReleaseChunk(h, id);
    }
    const std::vector<uint8_t> once = Written(h);
    if (once != Expected(uint8_t(type), w)) std::abort();

    // Written back, the file parses and serialises to the same bytes.
    Handle again = RiffOpen(0, uint32_t(once.size()), once.data());
    if (Written(again) != once) std::abort();
    HandleClose(again);

    // Replace the first chunk (it keeps its place) and add a new one (it goes last).
    Walked changed = w;
    if (!w.order.empty()) {
        const uint32_t first = w.order.front();
        Array<uint8_t>* buf = RiffBeginChunk(h, first);
        const uint8_t text[3] = {'n', 'e', 'w'};
        std::memcpy(ArrayAppend(buf, 3), text, 3);
        RiffEndChunk(h, first);
        changed.last[first].assign(text, text + 3);
    }
    uint32_t fresh = 0x7A7A0000;
    while (changed.last.count(fresh)) ++fresh;
    Array<uint8_t>* add = RiffBeginChunk(h, fresh);
    *ArrayAppend(add, 1) = 0x5A;
    RiffEndChunk(h, fresh);
    changed.order.push_back(fresh);
    changed.last[fresh] = {0x5A};
    if (Written(h) != Expected(uint8_t(type), changed)) std::abort();
    HandleClose(h);
    std::free(bytes);
    return 0;
}
