// Preference blobs: writing and applying a full character blob (every
// character flag and window set away from its defaults), and the full
// account blob beside it. Reported as blobs per second (items) and MB/s
// (bytes of blob). There is no other implementation of the format to
// compare with.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"

namespace {

// A loaded store over an empty data archive in a scratch folder.
void LoadStore() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/prbenchXXXXXX";
    if (!mkdtemp(dir.data())) abort();
    const std::string path = dir + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr);
    if (!archive) abort();
    FileSetDefaultArchive(archive);
    unlink(path.c_str());
    rmdir(dir.c_str());
    PrLoad();
}

// Every entry of the kind away from its default, windows in long form.
void Fill(uint32_t kind) {
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i)
        if (kPrFlagDefs[i].group == kind) PrSetFlag(i, !PrGetFlag(i));
    for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
        if (kPrWindowDefs[i].group != kind) continue;
        const PrWindowRecord r = {0x04, {(float)(200 + i), 300, (float)(900 + i), 700}};
        PrSetWindow(i, &r);
    }
    if (kind != PR_GROUP_ACCOUNT) return;
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i)
        if (kPrValueDefs[i].group == kind && !kPrValueDefs[i].list && i != 40) PrSetValue(i, 70000 + i);
    std::u16string slots(200, u'7');
    PrSetString(PR_STRING_SLOT_ORDER, slots.c_str());
    uint32_t keys[PR_KEY_COUNT];
    for (uint32_t i = 0; i < PR_KEY_COUNT; ++i) keys[i] = 1000 + i;
    PrSetKeyBindings(PR_KEY_COUNT, keys);
}

void Count(benchmark::State& state, uint32_t bytes) {
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * bytes);
    state.counters["blob_bytes"] = bytes;
}

void Encode(benchmark::State& state, uint32_t kind) {
    LoadStore();
    Fill(kind);
    Array<uint8_t> out(4096);
    for (auto _ : state) {
        PrEncodeBlob(kind, &out);
        benchmark::DoNotOptimize(out.data);
    }
    Count(state, out.count);
}

void Decode(benchmark::State& state, uint32_t kind) {
    LoadStore();
    Fill(kind);
    Array<uint8_t> blob(4096);
    PrEncodeBlob(kind, &blob);
    for (auto _ : state) {
        if (kind == PR_GROUP_ACCOUNT) PrApplyAccountBlob(blob.count, blob.data);
        else PrApplyCharacterBlob(blob.count, blob.data);
        benchmark::ClobberMemory();
    }
    Count(state, blob.count);
}

void BM_CharacterBlobEncode(benchmark::State& state) { Encode(state, PR_GROUP_CHARACTER); }
void BM_CharacterBlobDecode(benchmark::State& state) { Decode(state, PR_GROUP_CHARACTER); }
void BM_AccountBlobEncode(benchmark::State& state) { Encode(state, PR_GROUP_ACCOUNT); }
void BM_AccountBlobDecode(benchmark::State& state) { Decode(state, PR_GROUP_ACCOUNT); }

BENCHMARK(BM_CharacterBlobEncode);
BENCHMARK(BM_CharacterBlobDecode);
BENCHMARK(BM_AccountBlobEncode);
BENCHMARK(BM_AccountBlobDecode);

}  // namespace

BENCHMARK_MAIN();
