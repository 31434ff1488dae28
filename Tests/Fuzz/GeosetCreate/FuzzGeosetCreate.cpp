// Geoset creation from untrusted bytes, as a model loader hands them over:
// a small header (vertex count, format, slot count, index count, bone table
// length), then the vertex bytes, the indices and the bone tables. The
// harness passes only as much as the input holds; the geoset must refuse
// what is malformed and, once made, survive every query.
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Engine/Gr/GrGeoset.h"

namespace {
struct Reader {
    const uint8_t* p;
    size_t left;
    template <class T>
    T Take() {
        T v{};
        if (left >= sizeof v) {
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            left -= sizeof v;
        }
        return v;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    uint32_t n = r.Take<uint16_t>();
    const Fvf fvf = r.Take<uint16_t>() | (uint32_t(r.Take<uint8_t>()) << 16);
    const uint32_t slots = r.Take<uint8_t>();
    uint32_t ni = r.Take<uint16_t>();
    uint32_t bones = r.Take<uint8_t>();
    const uint32_t stride = GrFvfGetSize(fvf);
    if (stride && n > r.left / stride) n = uint32_t(r.left / stride);
    std::vector<uint8_t> vertices(r.p, r.p + size_t(n) * stride);
    r.p += vertices.size();
    r.left -= vertices.size();
    if (ni > r.left / 2) ni = uint32_t(r.left / 2);
    std::vector<uint16_t> indices(ni);
    for (auto& i : indices) i = r.Take<uint16_t>();
    std::vector<uint32_t> boneCounts(slots ? slots : 1), boneList;
    const bool haveCounts = r.left >= boneCounts.size() * 4;
    for (auto& b : boneCounts) b = r.Take<uint32_t>();
    if (bones > r.left / 4) bones = uint32_t(r.left / 4);
    for (uint32_t i = 0; i < bones; ++i) boneList.push_back(r.Take<uint32_t>());

    GrGeoset* g = GrGeosetCreateObjectEx(n, fvf, vertices.data(), ni, indices.data(), 0, slots,
                                         haveCounts ? boneCounts.data() : nullptr, bones,
                                         bones ? boneList.data() : nullptr);
    if (!g) return 0;
    std::vector<GrBounds> b(g->slotCount);
    GrGeosetSlotBounds(g, b.data());
    std::vector<GrTransMatrix> palette(g->slotCount < 256 ? 256 : g->slotCount);
    for (auto& m : palette) GrMatrixIdentity(&m);
    const Vec3 o = {0, 0, -100}, d = {0, 0, 1};
    float t = std::numeric_limits<float>::infinity();
    GrGeosetConeTest(g, palette.data(), o, d, 0.0f, &t);
    GrGeosetConeTest(g, palette.data(), o, d, 0.2f, &t);
    GrGeosetCylinderTest(g, palette.data(), nullptr, o, d, 1.5f, &t);
    if (fvf & FvfPosition) {
        const Fvf out = (fvf & FvfMatrixIndex) ? 0x0105u : fvf;
        std::vector<uint8_t> dst(size_t(GrFvfGetSize(out)) * (n + 1) + 16);
        std::vector<uint16_t> di(ni + 1);
        uint32_t vc = 1, ic = 1;
        GrTransMatrix tex;
        GrMatrixIdentity(&tex);
        GrGeosetOutput(g, dst.data(), out, di.data(), &vc, &ic, palette.data(), &tex);
    }
    HandleObjectRelease(g);
    return 0;
}
