// Data archive: open time and commit latency with 50,000 entries, and read
// throughput of stored and compressed streams through the file layer next to
// reading the same bytes with pread.
#include "Base/Exe/ExeFile.h"
#include "Base/rtl/Crc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A fixture writes two archives on first use: one with many small streams for the open and commit
// timings, one with two large streams for the read timings. The file-layer benchmarks go through
// ExeFile calls and the peers use plain system calls on comparable bytes, finding the large
// streams by the offsets the fixture recorded. Closing an archive does not mean it is closed yet,
// so each close is followed by WaitClosed before the path is used again.
constexpr uint32_t kEntries = 50000;
constexpr uint32_t kBigSize = 16u << 20;

// Widens byte by byte, which is right only for ASCII; the paths built here are.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Dir() {
    static std::string dir = [] {
        // The process id keeps two runs at the same time apart, and the directory is emptied first
        // in case an earlier process had the same id.
        std::string d = "/tmp/vy-bench-archive-" + std::to_string(getpid());
        std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str());
        return d;
    }();
    return dir;
}

void WaitClosed(const std::u16string& path) {
    while (ExeFileIsOpen(path.c_str())) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void Put(ArchiveFile* a, uint32_t id, uint8_t key, const void* data, uint32_t size, uint32_t raw) {
    uint32_t handle = 0;
    ExeFileStreamWrite(a, id, key, data, size, raw, &handle);
    ExeFileStreamClose(a, id, key, &handle);
}

// Text found on every Debian machine, repeated: compressible like game data.
std::vector<uint8_t> Text(uint32_t size) {
    std::ifstream in("/usr/share/common-licenses/GPL-3", std::ios::binary);
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the file the text is a single repeated letter, which compresses far better, so the
    // compressed figures are then not comparable with those of other machines.
    if (seed.empty()) seed.assign(4096, 'a');
    std::vector<uint8_t> v(size);
    for (uint32_t i = 0; i < size; ++i) v[i] = seed[i % seed.size()];
    return v;
}

std::vector<uint8_t> Noise(uint32_t size) {
    std::vector<uint8_t> v(size);
    uint32_t x = 12345;
    // A linear congruential generator whose bits 16 to 23 are used, because its lowest bits repeat
    // after very short periods. The fixed start makes the bytes the same each time.
    for (auto& b : v) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    return v;
}

struct Fixture {
    std::u16string manyPath = Wide(Dir() + "/many.dat");
    std::u16string bigPath = Wide(Dir() + "/big.dat");
    ArchiveEntryList big;
    Fixture() {
        uint32_t err;
        ArchiveFile* a = ExeFileOpenArchive(manyPath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        ExeFileSetMode(a, false);
        auto data = Noise(1024);
        // Sizes run from 64 to 763 bytes (id 699 gives 763, id 700 gives 64 again), which stays
        // within the 1024 bytes of data.
        for (uint32_t id = 1; id <= kEntries; ++id) Put(a, id, 0, data.data(), 64 + id % 700, 1);
        ExeFileSetMode(a, true);
        ExeFileCommitWait(a);
        ExeFileCloseArchive(a);
        WaitClosed(manyPath);

        a = ExeFileOpenArchive(bigPath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        auto noise = Noise(kBigSize), text = Text(kBigSize);
        Put(a, 1, 0, noise.data(), kBigSize, 1);  // stored
        Put(a, 2, 0, text.data(), kBigSize, 0);   // compressed
        ExeFileCommitWait(a);
        // Taken after the commit and before the close: the pread peers need each stream's offset
        // and length in the file.
        ExeFileGetEntries(a, &big);
        ExeFileCloseArchive(a);
        WaitClosed(bigPath);
    }
};

Fixture& F() {
    // Built by whichever benchmark asks first. They all call F() before their timed loop, so the
    // building is not measured.
    static Fixture f;
    return f;
}

void BM_OpenArchive50k(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        uint32_t err;
        ArchiveFile* a = ExeFileOpenArchive(f.manyPath.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
        benchmark::DoNotOptimize(a);
        ExeFileCloseArchive(a);
        // Part of the measured time: the next open must not meet an archive that is still closing.
        // An iteration is therefore open plus close, with the wait checked in steps of at least
        // 100 microseconds.
        WaitClosed(f.manyPath);
    }
}
BENCHMARK(BM_OpenArchive50k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommitOneStream50k(benchmark::State& state) {
    Fixture& f = F();
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(f.manyPath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    auto data = Noise(512);
    // The first id after the fixture's own. The count starts over whenever the benchmark function
    // is entered again, so a longer second pass writes the ids of the first one again.
    uint32_t id = kEntries + 1;
    for (auto _ : state) {
        Put(a, id++, 0, data.data(), 512, 1);
        ExeFileCommitWait(a);
    }
    ExeFileCloseArchive(a);
    WaitClosed(f.manyPath);
}
BENCHMARK(BM_CommitOneStream50k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a commit: the same bytes (a 50,000-entry table and
// directory) written with pwrite, then the two flushes a commit waits for.
void BM_CommitPeerPwriteTwoSyncs(benchmark::State& state) {
    std::string path = Dir() + "/peer.bin";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // 50,016 records of 24 bytes, 50,000 of 8 and another 512 bytes make 1,600,896 bytes for each
    // commit.
    std::vector<uint8_t> meta((kEntries + 16) * 24 + kEntries * 8 + 512);
    for (auto _ : state) {
        if (pwrite(fd, meta.data(), meta.size(), 4096) < 0) state.SkipWithError("pwrite");
        // The first flush puts the large block on disk before the 16 bytes near the start of the
        // file are written, so the two flushes cannot be merged into one.
        fdatasync(fd);
        if (pwrite(fd, meta.data(), 16, 16) < 0) state.SkipWithError("pwrite");
        fdatasync(fd);
    }
    close(fd);
}
BENCHMARK(BM_CommitPeerPwriteTwoSyncs)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadThroughFileLayer(benchmark::State& state, uint32_t id) {
    Fixture& f = F();
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(f.bigPath.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    uint32_t size = 0;
    for (auto _ : state) {
        uint32_t handle = 0;
        ExeFileStreamOpen(a, id, 0, FILE_STREAM_READ, &handle);
        void* p = ExeFileStreamRead(a, id, 0, &size);
        benchmark::DoNotOptimize(p);
        // Each read hands back a block that is freed here, so the file layer's time includes
        // getting a buffer, while the pread peer reuses one.
        ExeFileFreeData(p);
        ExeFileStreamClose(a, id, 0, &handle);
    }
    // Checks the last read only. Both streams hold 16 MiB once unpacked, so the same test serves
    // the stored and the compressed one.
    if (size != kBigSize) state.SkipWithError("stream did not read back");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBigSize);
    ExeFileCloseArchive(a);
    WaitClosed(f.bigPath);
}

void ReadWithPread(benchmark::State& state, uint32_t id, bool crc = false) {
    Fixture& f = F();
    const ArchiveEntryRecord* e = nullptr;
    for (auto& r : f.big)
        if (r.lowestId == id) e = &r;
    // Undoes Wide, one unit to one byte, which loses nothing for these ASCII paths.
    std::string path(f.bigPath.begin(), f.bigPath.end());
    int fd = open(path.c_str(), O_RDONLY);
    uint32_t stored = e->length - (id == 2 ? 8 : 0);  // the entry length counts the trailer twice
    std::vector<uint8_t> buffer(stored);
    for (auto _ : state) {
        if (pread(fd, buffer.data(), stored, off_t(e->offset)) != ssize_t(stored)) state.SkipWithError("pread");
        if (crc) benchmark::DoNotOptimize(CrcCompute(0, buffer.data(), stored));
        benchmark::DoNotOptimize(buffer.data());
    }
    // Counts the bytes as they lie on disk, while the file layer counts unpacked ones. For the
    // compressed stream, compare the times per iteration and not the byte rates.
    state.SetBytesProcessed(int64_t(state.iterations()) * stored);
    close(fd);
}

void BM_ReadStoredFileLayer(benchmark::State& state) { ReadThroughFileLayer(state, 1); }
void BM_ReadStoredPread(benchmark::State& state) { ReadWithPread(state, 1); }
// The same with the CRC-32 check the file layer makes of every stream it loads.
void BM_ReadStoredPreadAndCrc(benchmark::State& state) { ReadWithPread(state, 1, true); }
void BM_ReadCompressedFileLayer(benchmark::State& state) { ReadThroughFileLayer(state, 2); }
void BM_ReadCompressedPreadOfStoredBytes(benchmark::State& state) { ReadWithPread(state, 2); }
// Transfers run on the worker threads: wall-clock time is what counts.
BENCHMARK(BM_ReadStoredFileLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadStoredPread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadStoredPreadAndCrc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCompressedFileLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCompressedPreadOfStoredBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
