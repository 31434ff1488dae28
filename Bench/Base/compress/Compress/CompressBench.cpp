// The compressor and CRC-32 side by side with zlib, on the same inputs.
//   Encode/Decode: MB/s of uncompressed bytes; the "ratio" counter is the
//   stored size over the input size (lower is better).
//   Crc: bytes per second over a 1 MiB buffer, on the path picked for this
//   CPU and on each path.
// The label gives the stored (compressed) size in bytes; the table at the end
// gives our speed over zlib's for each pair.
//   Split: one 256 KiB file (the file client's numbered text records, or
//   random bytes) compressed in N segment jobs on N threads of a pool
//   started beforehand, against CmpCompress of the same buffer on one
//   thread; both in real time.
// Corpora: the licence texts under /usr/share/common-licenses (concatenated)
// and the C library, present on every Debian machine.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Bench/BenchFiles.h"
#include "Bench/BenchRatio.h"
#include "Base/compress/CmpIo.h"
#include "Base/compress/CmpSplit.h"
#include "Base/rtl/Crc.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<uint8_t>& Corpus(int which) {
    static std::vector<uint8_t> corpora[2];
    if (corpora[which].empty()) {
        if (which == 0) {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
                if (e.is_regular_file()) names.push_back(e.path().string());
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
    std::vector<uint8_t> out(compressBound(uLong(in.size())));
    uLongf               size = 0;
    for (auto _ : state) {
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

const std::vector<uint8_t>& File(bool random) {
    static const std::vector<uint8_t> files[2] = {BenchFileBytes(0, false), BenchFileBytes(0, true)};
    return files[random ? 1 : 0];
}

// Threads that run a split's jobs with the calling thread: threads - 1
// workers wait for a split, then every thread takes jobs until none is left.
// A worker out of jobs polls for the next split for up to 2 ms before it
// sleeps, as a pool does between files that arrive one after another (a
// wake from sleep costs more than a job's share of a small file).
class SplitPool {
public:
    explicit SplitPool(uint32_t threads) {
        for (uint32_t t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    }
    ~SplitPool() {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }
    void Run(CmpSplit* split) {
        std::unique_lock<std::mutex> l(m_);
        split_ = split;
        jobs_  = CmpSplitJobs(split);
        next_ = done_ = 0;
        generation_.fetch_add(1, std::memory_order_release);
        wake_.notify_all();
        TakeJobs(l);
        finished_.wait(l, [this] { return done_ == jobs_; });
    }

private:
    void TakeJobs(std::unique_lock<std::mutex>& l) {
        while (next_ < jobs_) {
            uint32_t  j = next_++;
            CmpSplit* s = split_;
            l.unlock();
            CmpSplitRun(s, j);
            l.lock();
            if (++done_ == jobs_) finished_.notify_all();
        }
    }
    void Work() {
        uint64_t seen = 0;
        for (;;) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            for (uint32_t k = 0; generation_.load(std::memory_order_acquire) == seen; ++k) {
                __builtin_ia32_pause();
                if (k % 256 == 255 && std::chrono::steady_clock::now() > deadline) break;
            }
            std::unique_lock<std::mutex> l(m_);
            wake_.wait(l, [&] { return stop_ || generation_.load(std::memory_order_relaxed) != seen; });
            if (stop_) return;
            seen = generation_.load(std::memory_order_relaxed);
            TakeJobs(l);
        }
    }

    std::mutex               m_;
    std::condition_variable  wake_, finished_;
    CmpSplit*                split_ = nullptr;
    uint32_t                 jobs_ = 0, next_ = 0, done_ = 0;
    std::atomic<uint64_t>    generation_{0};  // changed under m_
    bool                     stop_ = false;
    std::vector<std::thread> workers_;
};

void SetFileCounters(benchmark::State& state, bool random, size_t in, size_t out) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in));
    state.counters["ratio"] = double(out) / double(in);
    state.SetLabel(std::string(random ? "random" : "text") + ", stored " + std::to_string(out));
}

// Arg 0: text or random; arg 1: jobs and threads.
void CmpEncodeSplit(benchmark::State& state) {
    const bool     random = state.range(0) != 0;
    const auto&    in     = File(random);
    const uint32_t jobs   = uint32_t(state.range(1));
    SplitPool      pool(jobs);
    std::vector<uint8_t> out(in.size()), whole(in.size());
    uint32_t             size = 0, wholeSize = 0;
    CmpCompress(whole.data(), &wholeSize, in.data(), uint32_t(in.size()), nullptr, 0, 0);
    for (auto _ : state) {
        CmpSplit* split = CmpSplitBegin(in.data(), uint32_t(in.size()), jobs);
        pool.Run(split);
        CmpSplitEnd(split, out.data(), &size);
        benchmark::DoNotOptimize(size);
    }
    if (size != wholeSize || std::memcmp(out.data(), whole.data(), size) != 0)
        state.SkipWithError("not the bytes of CmpCompress");
    SetFileCounters(state, random, in.size(), size);
}

// Arg 0: text or random.
void CmpEncodeFile(benchmark::State& state) {
    const bool           random = state.range(0) != 0;
    const auto&          in     = File(random);
    std::vector<uint8_t> out(in.size());
    uint32_t             size = 0;
    for (auto _ : state) {
        CmpCompress(out.data(), &size, in.data(), uint32_t(in.size()), nullptr, 0, 0);
        benchmark::DoNotOptimize(size);
    }
    SetFileCounters(state, random, in.size(), size);
}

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
BENCHMARK(CmpEncodeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CmpEncodeSplit)->Args({0, 2})->Args({0, 4})->Args({1, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CrcOurs)->Arg(CRC_PATHS)->Arg(CRC_PATH_TABLE)->Arg(CRC_PATH_INTERLEAVED)->Arg(CRC_PATH_CLMUL)->Unit(benchmark::kMicrosecond);
BENCHMARK(CrcZlib)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"encode, licences (zlib level 6)", "CmpEncode/0", "ZlibEncode/0"},
                           {"encode, libc (zlib level 6)", "CmpEncode/1", "ZlibEncode/1"},
                           {"decode, licences (zlib)", "CmpDecode/0", "ZlibDecode/0"},
                           {"decode, libc (zlib)", "CmpDecode/1", "ZlibDecode/1"},
                           {"encode 256 KiB text in 2 jobs on 2 threads", "CmpEncodeSplit/0/2/real_time",
                            "CmpEncodeFile/0/real_time"},
                           {"encode 256 KiB text in 4 jobs on 4 threads", "CmpEncodeSplit/0/4/real_time",
                            "CmpEncodeFile/0/real_time"},
                           {"encode 256 KiB random in 4 jobs on 4 threads", "CmpEncodeSplit/1/4/real_time",
                            "CmpEncodeFile/1/real_time"},
                           {"CRC-32, 1 MiB (zlib crc32)", "CrcOurs/3", "CrcZlib"},
                           {"CRC-32, 1 MiB, table path", "CrcOurs/0", "CrcZlib"},
                           {"CRC-32, 1 MiB, interleaved path", "CrcOurs/1", "CrcZlib"},
                           {"CRC-32, 1 MiB, folding path", "CrcOurs/2", "CrcZlib"}});
}
