// Geometry of the graphics engine against its peers, in one run:
//  - 3x4 matrix products and transforms of 2,500, 10,000 and 40,000 points
//    against Eigen's Affine3f (points per second, with the fitted orders);
//  - ConvertFvf between equal layouts against memcpy, and between the common
//    different layouts (MB/s of output);
//  - ray picking against a 100,000-triangle geoset against the straightforward
//    loop of ray-triangle tests over every triangle.
// After the run the speed ratio of each pair is printed.
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"

namespace {

constexpr int kMatrices = 1024;

std::vector<GrTransMatrix> RandomGr(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<GrTransMatrix> m(kMatrices);
    for (auto& x : m) {
        for (auto& row : x.m)
            for (float& v : row) v = u(rng);
        x.flags = 7;
    }
    return m;
}
std::vector<Eigen::Affine3f> ToEigen(const std::vector<GrTransMatrix>& g) {
    std::vector<Eigen::Affine3f> e(g.size());
    for (size_t k = 0; k < g.size(); ++k) {
        e[k].matrix().setIdentity();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) e[k].matrix()(i, j) = g[k].m[i][j];
    }
    return e;
}

void BM_Multiply_Gr(benchmark::State& state) {
    const auto a = RandomGr(1), b = RandomGr(2);
    std::vector<GrTransMatrix> c(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) GrMatrixMultiply(&c[i], a[i], b[i]);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMatrices);
}
void BM_Multiply_Eigen(benchmark::State& state) {
    const auto a = ToEigen(RandomGr(1)), b = ToEigen(RandomGr(2));
    std::vector<Eigen::Affine3f> c(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) c[i] = a[i] * b[i];
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMatrices);
}

std::vector<Vec3> RandomPoints(int n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<Vec3> p(size_t(n), Vec3{});
    for (auto& v : p) v = {u(rng), u(rng), u(rng)};
    return p;
}
void BM_TransformPoints_Gr(benchmark::State& state) {
    const int n = int(state.range(0));
    const GrTransMatrix m = RandomGr(4)[0];
    const auto in = RandomPoints(n);
    std::vector<Vec3> out(size_t(n), Vec3{});
    for (auto _ : state) {
        GrMatrixTransformPoints(m, uint32_t(n), in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetComplexityN(n);
}
void BM_TransformPoints_Eigen(benchmark::State& state) {
    const int n = int(state.range(0));
    const Eigen::Affine3f m = ToEigen(RandomGr(4))[0];
    const auto p = RandomPoints(n);
    const size_t count = size_t(n);
    std::vector<Eigen::Vector3f> in(count), out(count);
    for (int i = 0; i < n; ++i) in[size_t(i)] = {p[size_t(i)].x, p[size_t(i)].y, p[size_t(i)].z};
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) out[size_t(i)] = m * in[size_t(i)];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetComplexityN(n);
}

// ---------------------------------------------------------------- vertex conversion
constexpr uint32_t kVertices = 10000;
std::vector<GrTransMatrix> Palette() {
    std::vector<GrTransMatrix> p(256);
    for (auto& m : p) {
        GrMatrixIdentity(&m);
        m.m[0][3] = 1;
        m.flags = 1;
    }
    return p;
}
std::vector<uint8_t> Source(Fvf f) {
    std::vector<uint8_t> v(size_t(GrFvfGetSize(f)) * kVertices);
    std::mt19937 rng(5);
    for (size_t i = 0; i < v.size(); i += 4) {
        const float x = float(rng() % 1000) / 1000.0f - 0.5f;
        std::memcpy(&v[i], &x, 4);
    }
    if (f & FvfMatrixIndex) {
        const uint32_t stride = GrFvfGetSize(f);
        for (uint32_t i = 0; i < kVertices; ++i) {
            const uint32_t slot = i % 4;
            std::memcpy(&v[size_t(i) * stride + 12], &slot, 4);
        }
    }
    return v;
}

void BM_Convert(benchmark::State& state, Fvf dst, Fvf src, bool transform, bool generic) {
    const auto in = Source(src);
    const auto pal = Palette();
    std::vector<uint8_t> out(size_t(GrFvfGetSize(dst)) * kVertices);
    for (auto _ : state) {
        if (generic)
            ConvertFvfGeneric(out.data(), 0, dst, in.data(), src, kVertices, pal.data(), transform);
        else
            ConvertFvf(out.data(), 0, dst, in.data(), src, kVertices, pal.data(), transform);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
void BM_Convert_Memcpy(benchmark::State& state) {
    const auto in = Source(0x0105);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// ---------------------------------------------------------------- picking
// A height field of 224 x 224 vertices: 99,458 triangles.
constexpr int kSide = 224;
struct Field {
    std::vector<Vec3> v;
    std::vector<uint16_t> idx;
    std::vector<Vec3> origins, dirs;
    Field() {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                v.push_back({float(x), float(y), 3.0f * std::sin(x * 0.2f) * std::cos(y * 0.15f)});
        for (int y = 0; y + 1 < kSide; ++y) {
            for (int x = 0; x + 1 < kSide; ++x) {
                const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide),
                               d = uint16_t(c + 1);
                // Facing up (+z), so rays from above see the front faces.
                idx.insert(idx.end(), {a, b, d, a, d, c});
            }
        }
        std::mt19937 rng(6);
        std::uniform_real_distribution<float> p(10, 210), t(-0.3f, 0.3f);
        for (int i = 0; i < 64; ++i) {
            origins.push_back({p(rng), p(rng), 50.0f});
            Vec3 d = {t(rng), t(rng), -1.0f};
            const float l = std::sqrt(Vec3LengthSq(d));
            dirs.push_back({d.x / l, d.y / l, d.z / l});
        }
    }
};
const Field& TheField() {
    static const Field f;
    return f;
}

void BM_Pick_Geoset(benchmark::State& state) {
    const Field& f = TheField();
    GrGeoset* g = GrGeosetCreateObject(uint32_t(f.v.size()), 0x0001, f.v.data(), uint32_t(f.idx.size()),
                                       f.idx.data(), 0);
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    size_t r = 0;
    int hits = 0;
    for (auto _ : state) {
        float t = std::numeric_limits<float>::infinity();
        hits += GrGeosetRayTest(g, &id, nullptr, f.origins[r], f.dirs[r], &t);
        r = (r + 1) % f.origins.size();
        benchmark::DoNotOptimize(t);
    }
    state.counters["hit%"] = 100.0 * hits / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));
    HandleObjectRelease(g);
}

// The straightforward loop: a Moller-Trumbore test of every front face.
void BM_Pick_Loop(benchmark::State& state) {
    const Field& f = TheField();
    size_t r = 0;
    int hits = 0;
    for (auto _ : state) {
        const Vec3 o = f.origins[r], d = f.dirs[r];
        float best = std::numeric_limits<float>::infinity();
        for (size_t k = 0; k < f.idx.size(); k += 3) {
            const Vec3 &a = f.v[f.idx[k]], &b = f.v[f.idx[k + 1]], &c = f.v[f.idx[k + 2]];
            const Vec3 e1 = Vec3Sub(b, a), e2 = Vec3Sub(c, a);
            const Vec3 p = Vec3Cross(d, e2);
            const float det = Vec3Dot(e1, p);
            if (det <= 1e-12f) continue;  // back face or edge-on
            const float inv = 1.0f / det;
            const Vec3 s = Vec3Sub(o, a);
            const float u = Vec3Dot(s, p) * inv;
            if (u < 0 || u > 1) continue;
            const Vec3 q = Vec3Cross(s, e1);
            const float v = Vec3Dot(d, q) * inv;
            if (v < 0 || u + v > 1) continue;
            const float t = Vec3Dot(e2, q) * inv;
            if (t < best) best = t;
        }
        hits += best < std::numeric_limits<float>::infinity();
        r = (r + 1) % f.origins.size();
        benchmark::DoNotOptimize(best);
    }
    state.counters["hit%"] = 100.0 * hits / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_Multiply_Gr);
BENCHMARK(BM_Multiply_Eigen);
BENCHMARK(BM_TransformPoints_Gr)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity();
BENCHMARK(BM_TransformPoints_Eigen)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity();
BENCHMARK(BM_Convert_Memcpy);
BENCHMARK_CAPTURE(BM_Convert, Equal_0105, 0x0105, 0x0105, false, false);
BENCHMARK_CAPTURE(BM_Convert, DropNormal_0105_to_0101, 0x0101, 0x0105, false, false);
BENCHMARK_CAPTURE(BM_Convert, ZeroNormal_0101_to_0105, 0x0105, 0x0101, false, false);
BENCHMARK_CAPTURE(BM_Convert, Transform_0305, 0x0305, 0x0305, true, false);
BENCHMARK_CAPTURE(BM_Convert, Skin_0107_to_0105, 0x0105, 0x0107, true, false);
BENCHMARK_CAPTURE(BM_Convert, PackFrame_0335_to_0341, 0x0341, 0x0335, false, false);
BENCHMARK_CAPTURE(BM_Convert, Generic_Skin_0107_to_0105, 0x0105, 0x0107, true, true);
BENCHMARK_CAPTURE(BM_Convert, Generic_010D_to_0105, 0x0105, 0x010D, false, false);
BENCHMARK(BM_Pick_Geoset);
BENCHMARK(BM_Pick_Loop);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"3x4 multiply vs Affine3f (goal >= 1)", "BM_Multiply_Gr", "BM_Multiply_Eigen"},
                           {"points vs Affine3f (goal >= 1)", "BM_TransformPoints_Gr", "BM_TransformPoints_Eigen"},
                           {"ConvertFvf equal vs memcpy (goal >= 0.5)", "BM_Convert/Equal_0105", "BM_Convert_Memcpy"},
                           {"pick 99,458 triangles vs loop (goal >= 3)", "BM_Pick_Geoset", "BM_Pick_Loop"}});
}
