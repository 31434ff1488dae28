// Shared helpers of the file-layer tests: a scratch folder, UTF-16 paths and
// waiting for objects to go once their last user closed them.
#pragma once
#include "Base/Exe/ExeFile.h"
#include "Tests/Support/TestScratch.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A fresh folder below /tmp, removed with everything in it when the test
// program ends normally.
inline std::string ScratchDir(const char* name) { return TestScratchForProcess(name); }

inline bool WaitClosed(const std::u16string& path, int ms = 10000) {
    return ExeFileWaitClosed(path.c_str(), uint32_t(ms)) != 0;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> Pattern(uint32_t seed, uint32_t size, bool compressible = false) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = compressible ? uint8_t("archive data "[(i + seed) % 13]) : uint8_t(x >> 16);
    }
    return v;
}

// Reads a whole stream through the file layer; empty when it is absent or corrupt.
inline std::vector<uint8_t> ReadStream(ArchiveFile* a, uint32_t id, uint8_t key) {
    uint32_t handle = 0;
    if (!ExeFileStreamOpen(a, id, key, FILE_STREAM_READ, &handle)) return {};
    uint32_t size = 0;
    auto* p = static_cast<uint8_t*>(ExeFileStreamRead(a, id, key, &size));
    std::vector<uint8_t> out(p, p + size);
    ExeFileFreeData(p);
    ExeFileStreamClose(a, id, key, &handle);
    return out;
}

inline void WriteStream(ArchiveFile* a, uint32_t id, uint8_t key, const std::vector<uint8_t>& data, uint32_t raw = 0) {
    uint32_t handle = 0;
    ExeFileStreamWrite(a, id, key, data.data(), uint32_t(data.size()), raw, &handle);
    ExeFileStreamClose(a, id, key, &handle);
}
