// Loading a template folder of skill templates in sub-folders of 25
// (1,250, 5,000 and 20,000 templates): listing them, and listing and
// decoding every one, against an in-process walk of the same folder that
// opens and reads every '*.txt' file (what reading the files costs the file
// system alone).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Bench/BenchRatio.h"
#include "Client/State/AcctCliTemplateStore.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr int kPerFolder = 25;

std::string g_user;
void UserDir(char16_t* out, uint32_t n) {
    uint32_t i = 0;
    for (; i + 1 < n && i < g_user.size(); ++i) out[i] = char16_t(g_user[i]);
    out[i] = 0;
}

// The skills folder of a user folder holding `count` templates, made on
// first use; the store's user folder is then that one.
const std::string& Folder(int64_t count) {
    static std::map<int64_t, std::pair<std::string, std::string>> made;  // {user folder, skills folder}
    auto& m = made[count];
    if (m.first.empty()) {
        m.first = TestScratchForProcess(("tplbench" + std::to_string(count)).c_str());
        m.second = m.first + "/Templates/Skills";
        for (int d = 0; d < count / kPerFolder; ++d) {
            std::string dir = m.second + "/Folder" + std::to_string(d);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < kPerFolder; ++f) {
                SkillTemplate t{};
                t.primary = 1 + uint32_t(f % 10);
                t.attributeCount = 2;
                t.attributeIds[0] = uint32_t(d % 50);
                t.attributeRanks[0] = 12;
                t.attributeIds[1] = uint32_t(f);
                t.attributeRanks[1] = 3;
                for (uint32_t s = 0; s < 8; ++s) t.skills[s] = uint32_t(d * 17 + f * 8 + int(s)) % 3421;
                Array<char> code;
                AcctTemplateEncodeSkills(&t, &code);
                std::ofstream(dir + "/Build" + std::to_string(f) + ".txt", std::ios::binary)
                    << std::string(code.data, code.count);
            }
        }
        static const bool hooked = [] {
            static AcctCliTemplateHooks hooks{UserDir, nullptr};
            AcctCliTemplateSetHooks(&hooks);
            FrameRootCreate();
            return true;
        }();
        (void)hooked;
    }
    g_user = m.first;
    return m.second;
}

void TplList(benchmark::State& state) {
    Folder(state.range(0));
    for (auto _ : state) {
        AcctCliTemplateStore store;
        store.LoadKind(0);
        benchmark::DoNotOptimize(store.IsLoaded(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TplDecodeAll(benchmark::State& state) {
    Folder(state.range(0));
    uint64_t decoded = 0;
    for (auto _ : state) {
        AcctCliTemplateStore store;
        store.LoadKind(0);
        uint32_t cursor = 0, status = 0;
        SkillTemplate t;
        while (store.NextEntry(0, 0, &cursor)) decoded += uint64_t(store.GetSkills(cursor, &t, &status));
    }
    if (decoded != uint64_t(state.iterations()) * uint64_t(state.range(0))) state.SkipWithError("not every template decoded");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The peer: every '*.txt' file below the folder found, opened and read
// whole, in this process.
void ReadAll(benchmark::State& state) {
    const std::string& root = Folder(state.range(0));
    uint64_t files = 0, bytes = 0;
    char buf[4096];
    for (auto _ : state) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
            const int fd = open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes += uint64_t(n);
            close(fd);
            ++files;
        }
    }
    benchmark::DoNotOptimize(bytes);
    if (files != uint64_t(state.iterations()) * uint64_t(state.range(0))) state.SkipWithError("not every file read");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(TplList)->Apply(Sizes);
BENCHMARK(TplDecodeAll)->Apply(Sizes);
BENCHMARK(ReadAll)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    int rc = BenchRatioMain(argc, argv,
                            {{"list templates / read all", "TplList", "ReadAll"},
                             {"list+decode / read all", "TplDecodeAll", "ReadAll"}});
    FrameRootDestroy();
    return rc;
}
