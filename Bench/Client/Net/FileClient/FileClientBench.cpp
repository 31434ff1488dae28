// Start-up scan of a dependency list of 150,000 records (one to four needs
// each): loaded into the file client's table, against the same words read
// into a std::unordered_map of vectors. "heap" is the bytes held after the
// load (mallinfo2), the peak memory of each form.
//
// Download throughput: 24 files of 256 KiB from the loopback test file
// server into a fresh archive by the whole file client (requests, windows,
// checks, archive writes and the archive's commit), against the same bytes
// through a plain socket pair into a plain file, synced with fdatasync as
// often as the archive synced its file in the client's run (counted by the
// fdatasync below, which stands in front of the C library's), spread evenly
// over the files.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Bench/BenchFiles.h"
#include "Bench/BenchRatio.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcDep.h"
#include "Client/Net/FcSrv.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/DnsName.h"
#include "Tools/Servers/TestServer/TsFileServer.h"

#include <sys/syscall.h>

// Every fdatasync of this program (the archive's commits included) is
// counted on its way to the kernel.
static std::atomic<uint64_t> g_syncs{0};
extern "C" int fdatasync(int fd) {
    ++g_syncs;
    return int(syscall(SYS_fdatasync, fd));
}

namespace {

const std::vector<uint32_t>& List() {
    static std::vector<uint32_t> w = [] {
        std::vector<uint32_t> w{0};
        const uint32_t n = 150000;
        uint32_t x = 12345;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t base = 0x2000 + i * 3;
            w.push_back(base + 1 + (i & 1));
            w.push_back(base);
            x = x * 1103515245 + 12345;
            uint32_t deps = i ? 1 + (x >> 16) % 4 : 0;
            for (uint32_t d = 0; d < deps; ++d) {
                x = x * 1103515245 + 12345;
                w.push_back(0x2000 + ((x >> 8) % i) * 3);  // an earlier record: no cycles
            }
            w.push_back(0);
        }
        return w;
    }();
    return w;
}

size_t Heap() { return mallinfo2().uordblks; }

void BM_FcDepScan(benchmark::State& st) {
    const auto& w = List();
    size_t held = 0;
    for (auto _ : st) {
        FcDepReset();
        size_t before = Heap();
        if (FcDepParse((uint32_t)(w.size() * 4), w.data()) != 0) st.SkipWithError("refused");
        held = Heap() - before;
    }
    FcDepReset();
    st.counters["heap"] = (double)held;
    st.SetItemsProcessed(st.iterations() * 150000);
}

struct Entry {
    uint32_t fileId;
    std::vector<uint32_t> deps;
};

void BM_UnorderedMapScan(benchmark::State& st) {
    const auto& w = List();
    size_t held = 0;
    for (auto _ : st) {
        size_t before = Heap();
        {
            std::unordered_map<uint32_t, Entry> m;
            size_t at = 1;
            while (at < w.size()) {
                uint32_t fileId = w[at], base = w[at + 1];
                at += 2;
                Entry e{fileId, {}};
                while (w[at]) e.deps.push_back(w[at++]);
                ++at;
                if (!m.emplace(base, std::move(e)).second) st.SkipWithError("duplicate");
            }
            held = Heap() - before;
            benchmark::DoNotOptimize(m);
        }
    }
    st.counters["heap"] = (double)held;
    st.SetItemsProcessed(st.iterations() * 150000);
}

constexpr uint32_t kFiles = 24;
uint32_t g_clientSyncs = kFiles;  // fdatasync calls per run of the client (until it has run: one per file)
constexpr uint32_t kFileBytes = kBenchFileBytes;

std::string ScratchDir() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vy-bench-fc-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void BM_FcDownload(benchmark::State& st) {
    const bool random = st.range(0) != 0;
    ts::FileService service;
    std::vector<uint32_t> list{0};
    std::vector<uint32_t> bases;
    for (uint32_t k = 0; k < kFiles; ++k) {
        const uint32_t base = 0x4000 + k * 0x10;
        service.AddFile(base + 1, BenchFileBytes(k, random));
        list.insert(list.end(), {base + 1, base, 0});
        bases.push_back(base);
    }
    std::vector<uint8_t> dep(list.size() * 4);
    std::memcpy(dep.data(), list.data(), dep.size());
    service.AddFile(0x1101, dep);
    service.SetAnnouncement(0x1101, 0x1206);
    service.SetChunk(16384);
    ts::TestServer server;
    if (!server.Start(0, 0x7F000001)) return st.SkipWithError("cannot listen");
    server.SetHandler(ts::Kind::File, service.MakeHandler(0));
    for (uint32_t n = 1; n <= FCSRV_SLOTS; ++n) {
        char16_t host[128];
        DnsBuildHostName(0, u"File", n, 0, 128, host, 0);
        std::string name(host, host + std::char_traits<char16_t>::length(host));
        uint32_t addr = htonl(0x7F000001);
        PlatLookupSetOverride(name.c_str(), &addr, n == 1 ? 1 : 0, 0);
    }
    static uint16_t port;
    port = server.Port();
    FcSrvNet net = FcSrvDefaultNet();
    net.loadPort = [] { return uint32_t(port); };
    net.savePort = [](uint32_t) {};
    const std::string dir = ScratchDir();
    uint32_t round = 0;
    const uint64_t syncsBefore = g_syncs;
    for (auto _ : st) {
        const std::string path = dir + "/a" + std::to_string(round++) + ".dat";
        const std::u16string wpath(path.begin(), path.end());
        uint32_t err = 0;
        ArchiveFile* a = ExeFileOpenArchive(wpath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        if (!a) return st.SkipWithError("no archive");
        FcSrvSetNet(net);
        FcStartup(a, false);
        const uint32_t group = FcRequestFiles(bases.data(), kFiles, 1);
        while (FcGetState(group) != FC_STATE_DONE) {
            if (!FcPoll()) ExeSleep(1);
        }
        FcShutdown();
        if (ExeFileCommitWait(a)) st.SkipWithError("commit failed");
        ExeFileCloseArchive(a);
        unlink(path.c_str());
    }
    server.Stop();
    rmdir(dir.c_str());
    st.SetBytesProcessed(int64_t(st.iterations()) * kFiles * kFileBytes);
    g_clientSyncs = uint32_t((g_syncs - syncsBefore + st.iterations() - 1) / st.iterations());
    st.counters["syncs"] = g_clientSyncs;
}

void BM_SocketPairToFile(benchmark::State& st) {
    const bool random = st.range(0) != 0;
    std::vector<std::vector<uint8_t>> files;
    for (uint32_t k = 0; k < kFiles; ++k) files.push_back(BenchFileBytes(k, random));
    const std::string dir = ScratchDir();
    const std::string path = dir + "/plain.dat";
    for (auto _ : st) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv)) return st.SkipWithError("socketpair");
        std::thread writer([&] {
            for (const auto& f : files)
                for (size_t at = 0; at < f.size();) {
                    ssize_t n = write(sv[0], f.data() + at, f.size() - at);
                    if (n <= 0) return;
                    at += size_t(n);
                }
            close(sv[0]);
        });
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        std::vector<uint8_t> buf(65536);
        for (uint32_t k = 0; k < kFiles; ++k) {
            for (size_t got = 0; got < kFileBytes;) {
                ssize_t n = read(sv[1], buf.data(), std::min<size_t>(buf.size(), kFileBytes - got));
                if (n <= 0) break;
                if (write(fd, buf.data(), size_t(n)) != n) st.SkipWithError("write");
                got += size_t(n);
            }
            const uint32_t n = g_clientSyncs;
            for (uint32_t k2 = uint32_t(uint64_t(k) * n / kFiles); k2 < uint64_t(k + 1) * n / kFiles; ++k2) fdatasync(fd);
        }
        close(fd);
        writer.join();
        close(sv[1]);
        unlink(path.c_str());
    }
    rmdir(dir.c_str());
    st.SetBytesProcessed(int64_t(st.iterations()) * kFiles * kFileBytes);
    st.counters["syncs"] = g_clientSyncs;
}

BENCHMARK(BM_FcDepScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapScan)->Unit(benchmark::kMillisecond);
// Argument 0: text-like files, 1: incompressible bytes (each pair in turn,
// so the peer's sync count comes from the client's run just before).
BENCHMARK(BM_FcDownload)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketPairToFile)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FcDownload)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketPairToFile)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"dependency list 150,000 records", "BM_FcDepScan", "BM_UnorderedMapScan"},
                           {"download 24 x 256 KiB text into the archive", "BM_FcDownload/0/real_time",
                            "BM_SocketPairToFile/0/real_time"},
                           {"download 24 x 256 KiB random into the archive", "BM_FcDownload/1/real_time",
                            "BM_SocketPairToFile/1/real_time"}});
}
