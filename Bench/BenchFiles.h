// The files the download benchmarks move: 256 KiB each, numbered text
// records with a random field (about as compressible as game tables), or
// with `random` bytes that do not compress. File k differs from file j.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr uint32_t kBenchFileBytes = 256 * 1024;

inline std::vector<uint8_t> BenchFileBytes(uint32_t k, bool random) {
    std::vector<uint8_t> v;
    v.reserve(kBenchFileBytes);
    uint32_t x = 0x9E3779B9u * (k + 1);
    while (v.size() < kBenchFileBytes) {
        x = x * 1664525 + 1013904223;
        if (random) {
            v.push_back(uint8_t(x >> 24));
            continue;
        }
        char line[64];
        int  n = std::snprintf(line, sizeof line, "record %u of file %u: value %08x\n", uint32_t(v.size()), k, x);
        v.insert(v.end(), line, line + n);
    }
    v.resize(kBenchFileBytes);
    return v;
}
