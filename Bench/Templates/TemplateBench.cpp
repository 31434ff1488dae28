// Loading a template folder of 5,000 skill templates in 200 sub-folders:
// listing them, and listing and decoding every one, against
// `find -name '*.txt' | xargs cat` over the same folder (what reading the
// files costs the file system alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Bench/BenchRatio.h"
#include "Client/State/AcctCliTemplateStore.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Writes 5,000 encoded skill templates into a scratch folder, then times the template store
// listing them, the store listing and decoding them, and a shell pipeline reading the same files.
// Folder does the set-up once, on first call, and points the store at the scratch folder through
// the UserDir hook, which reads g_user.
std::string g_user;
// Copies at most n - 1 characters and always ends the text, so a long path is cut short. n must be
// at least 1.
void UserDir(char16_t* out, uint32_t n) {
    uint32_t i = 0;
    for (; i + 1 < n && i < g_user.size(); ++i) out[i] = char16_t(g_user[i]);
    out[i] = 0;
}

const std::string& Folder() {
    static const std::string kind = [] {
        g_user = TestScratchForProcess("tplbench");
        std::string root = g_user + "/Templates/Skills";
        for (int d = 0; d < 200; ++d) {
            std::string dir = root + "/Folder" + std::to_string(d);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < 25; ++f) {
                SkillTemplate t{};
                t.primary = 1 + uint32_t(f % 10);
                t.attributeCount = 2;
                t.attributeIds[0] = uint32_t(d % 50);
                t.attributeRanks[0] = 12;
                t.attributeIds[1] = uint32_t(f);
                t.attributeRanks[1] = 3;
                // Spreads the skill ids over 0 to 3420: folder 199, file 24, slot 7 gives 3582 %
                // 3421 = 161.
                for (uint32_t s = 0; s < 8; ++s) t.skills[s] = uint32_t(d * 17 + f * 8 + int(s)) % 3421;
                Array<char> code;
                AcctTemplateEncodeSkills(&t, &code);
                std::ofstream(dir + "/Build" + std::to_string(f) + ".txt", std::ios::binary)
                    << std::string(code.data, code.count);
            }
        }
        AcctCliTemplateHooks hooks{UserDir, nullptr};
        AcctCliTemplateSetHooks(&hooks);
        // Paired with FrameRootDestroy, which main calls after the benchmarks.
        FrameRootCreate();
        return root;
    }();
    return kind;
}

void TplList(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        // A new store per iteration makes LoadKind list the folder again instead of finding it
        // loaded.
        AcctCliTemplateStore store;
        store.LoadKind(0);
        benchmark::DoNotOptimize(store.IsLoaded(0));
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}

void TplDecodeAll(benchmark::State& state) {
    Folder();
    uint64_t decoded = 0;
    for (auto _ : state) {
        AcctCliTemplateStore store;
        store.LoadKind(0);
        // NextEntry moves the cursor on from 0 until no entry is left, and the same cursor tells
        // GetSkills which template to decode.
        uint32_t cursor = 0, status = 0;
        SkillTemplate t;
        while (store.NextEntry(0, 0, &cursor)) decoded += uint64_t(store.GetSkills(cursor, &t, &status));
    }
    // GetSkills has to add 1 for each of the 5,000 files in each iteration; any other total turns
    // the result into an error, so a partial decode is not reported as a speed.
    if (decoded != uint64_t(state.iterations()) * 5000) state.SkipWithError("not every template decoded");
    state.SetItemsProcessed(state.iterations() * 5000);
}

void FindCat(benchmark::State& state) {
    // Names are passed on separated by zero bytes, so blanks in a path do not split it.
    const std::string command = "find '" + Folder() + "' -name '*.txt' -print0 | xargs -0 cat > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("find | xargs cat failed");
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}

BENCHMARK(TplList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TplDecodeAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindCat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    int rc = BenchRatioMain(argc, argv,
                            {{"list 5000 templates / find|cat", "TplList/real_time", "FindCat/real_time"},
                             {"list+decode 5000 / find|cat", "TplDecodeAll/real_time", "FindCat/real_time"}});
    FrameRootDestroy();
    return rc;
}
