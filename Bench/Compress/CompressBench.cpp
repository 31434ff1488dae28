// The compressor and CRC-32 side by side with zlib, on the same inputs.
//   Encode/Decode: MB/s of uncompressed bytes; the "ratio" counter is the
//   stored size over the input size (lower is better).
//   Crc: bytes per second over a 1 MiB buffer, on the path picked for this
//   CPU and on each path.
// The label gives the stored (compressed) size in bytes; the table at the end
// gives our speed over zlib's for each pair.
// Corpora: the licence texts under /usr/share/common-licenses (concatenated)
// and the C library, present on every Debian machine.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Crc.h"

namespace {

// Times CmpCompress, CmpDecompress and CrcCompute against zlib's counterparts on identical input.
// The codec benchmarks take a corpus number as their argument, fetch the bytes through Corpus
// before timing starts, and end in SetCounters, which turns the sizes into throughput, ratio and
// label. The CRC benchmarks share one generated buffer; CrcOurs switches the CRC path for its loop
// and puts the best one back. main pairs results by benchmark name, so its table must agree with
// the names and arguments registered just above it.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads a corpus on first use and keeps it until the process ends; an empty vector means not
// loaded yet. The index must be 0 or 1, because it goes straight into a two-element array.
// Returned references stay valid, since a filled corpus is not touched again.
const std::vector<uint8_t>& Corpus(int which) {
    static std::vector<uint8_t> corpora[2];
    if (corpora[which].empty()) {
        if (which == 0) {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
                if (e.is_regular_file()) names.push_back(e.path().string());
            // directory_iterator yields entries in no specified order, and the stored size depends
            // on how the texts are joined, so sorting keeps the result repeatable.
            std::sort(names.begin(), names.end());
            for (const auto& n : names) {
                auto b = ReadFile(n);
                corpora[0].insert(corpora[0].end(), b.begin(), b.end());
            }
        } else {
            corpora[1] = ReadFile("/lib/x86_64-linux-gnu/libc.so.6");
        }
    }
    return corpora[which];
}

const char* CorpusName(int which) { return which == 0 ? "licences" : "libc"; }

// The caller's first argument must be the corpus number, since the label is built from it.
// Decoders also pass the uncompressed size as `in`, so both directions share one scale: 1,000
// bytes stored as 400 give a ratio of 0.4.
void SetCounters(benchmark::State& state, size_t in, size_t out) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in));
    state.counters["ratio"] = double(out) / double(in);
    state.SetLabel(std::string(CorpusName(int(state.range(0)))) + ", stored " + std::to_string(out));
}

void CmpEncode(benchmark::State& state) {
    const auto&          in = Corpus(int(state.range(0)));
    std::vector<uint8_t> out(in.size());
    uint32_t             size = 0;
    for (auto _ : state) {
        CmpCompress(out.data(), &size, in.data(), uint32_t(in.size()), nullptr, 0, 0);
        benchmark::DoNotOptimize(size);
    }
    SetCounters(state, in.size(), size);
}

void ZlibEncode(benchmark::State& state) {
    const auto&          in = Corpus(int(state.range(0)));
    // compressBound is zlib's worst case and exceeds the input size, so even incompressible data
    // fits.
    std::vector<uint8_t> out(compressBound(uLong(in.size())));
    uLongf               size = 0;
    for (auto _ : state) {
        // compress2 reads this as the room available and overwrites it with the stored length, so
        // it is set back to the full capacity before each pass.
        size = uLongf(out.size());
        compress2(out.data(), &size, in.data(), uLong(in.size()), 6);
        benchmark::DoNotOptimize(size);
    }
    SetCounters(state, in.size(), size);
}

void CmpDecode(benchmark::State& state) {
    const auto&          in = Corpus(int(state.range(0)));
    std::vector<uint8_t> packed(in.size()), out(in.size());
    uint32_t             size = 0;
    // Packing happens once, ahead of the loop, so only decompression is timed.
    CmpCompress(packed.data(), &size, in.data(), uint32_t(in.size()), nullptr, 0, 0);
    for (auto _ : state) {
        int ok = CmpDecompress(out.data(), uint32_t(out.size()), packed.data(), size, nullptr, 0);
        if (!ok || out != in) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, in.size(), size);
}

void ZlibDecode(benchmark::State& state) {
    const auto&          in = Corpus(int(state.range(0)));
    std::vector<uint8_t> packed(compressBound(uLong(in.size()))), out(in.size());
    uLongf               size = uLongf(packed.size());
    compress2(packed.data(), &size, in.data(), uLong(in.size()), 6);
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, packed.data(), size) != Z_OK) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, in.size(), size);
}

// The fixed seed makes the generator produce the same bytes on every run, and both CRC benchmarks
// read this one buffer.
const std::vector<uint8_t>& CrcBuffer() {
    static std::vector<uint8_t> buf = [] {
        std::vector<uint8_t> b(1 << 20);
        std::mt19937         rng(1);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    }();
    return buf;
}

// Arg: the path (CrcPath); CRC_PATHS runs the one picked for this CPU.
void CrcOurs(benchmark::State& state) {
    const auto& b = CrcBuffer();
    const CrcPath path = state.range(0) == CRC_PATHS ? CrcBestPath() : CrcPath(state.range(0));
    if (!CrcSelectPath(path)) {
        state.SkipWithError("not on this CPU");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(CrcCompute(0, b.data(), uint32_t(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
    // The selected path outlasts this function, so the best one is put back for whatever computes
    // a CRC next.
    CrcSelectPath(CrcBestPath());
}

void CrcZlib(benchmark::State& state) {
    const auto& b = CrcBuffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), uInt(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

}  // namespace

BENCHMARK(CmpEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CmpDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CrcOurs)->Arg(CRC_PATHS)->Arg(CRC_PATH_TABLE)->Arg(CRC_PATH_INTERLEAVED)->Arg(CRC_PATH_CLMUL)->Unit(benchmark::kMicrosecond);
BENCHMARK(CrcZlib)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Names carry the argument as a number, so these rows rely on CRC_PATH_TABLE,
    // CRC_PATH_INTERLEAVED and CRC_PATH_CLMUL being 0, 1 and 2, and on CRC_PATHS being 3.
    return BenchRatioMain(argc, argv,
                          {{"encode, licences (zlib level 6)", "CmpEncode/0", "ZlibEncode/0"},
                           {"encode, libc (zlib level 6)", "CmpEncode/1", "ZlibEncode/1"},
                           {"decode, licences (zlib)", "CmpDecode/0", "ZlibDecode/0"},
                           {"decode, libc (zlib)", "CmpDecode/1", "ZlibDecode/1"},
                           {"CRC-32, 1 MiB (zlib crc32)", "CrcOurs/3", "CrcZlib"},
                           {"CRC-32, 1 MiB, table path", "CrcOurs/0", "CrcZlib"},
                           {"CRC-32, 1 MiB, interleaved path", "CrcOurs/1", "CrcZlib"},
                           {"CRC-32, 1 MiB, folding path", "CrcOurs/2", "CrcZlib"}});
}
