// Decoding and re-encoding character summary records through the summary
// object, against a plain memcpy reader and writer of the same layout (the
// bound of what the work can cost): 62,500, 250,000 and 1,000,000 records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/State/MsCliSummary.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

// Builds one set of encoded records on first use, then times two loops over its first n entries.
// One loop passes each record through the summary decoder and encoder, the other copies the fields
// by fixed offset through a plain struct. Both read through the same offset table and include the
// store into an output buffer, so their times are comparable. No benchmark argument may exceed
// this constant, because the loops index the tables without a bounds check.
constexpr uint32_t kRecords = 1000000;

// Records lie back to back because their length varies with the item count. At 37 + 5 * count
// bytes, a million records of at most 62 bytes stay near 62 MB, so 32-bit offsets suffice.
struct Records {
    std::vector<uint8_t>  bytes;
    std::vector<uint32_t> offset, length;
};

// The fixed seed and the fixed order of draws give the same records on every run; reordering the
// rng() calls changes the data.
const Records& Input() {
    static const Records r = [] {
        Records out;
        std::mt19937 rng(5);
        for (uint32_t i = 0; i < kRecords; ++i) {
            uint32_t flat[MSCLI_SUMMARY_WORDS] = {};
            flat[MSCLI_SW_APPEARANCE] = rng();
            flat[MSCLI_SW_CAMPAIGN] = rng() & 15;
            // Gives 0 to 5 items, the most that PlainSummary's arrays hold.
            const uint32_t n = rng() % 6;
            flat[MSCLI_SW_ITEM_COUNT] = n;
            for (uint32_t k = 0; k < n; ++k) {
                flat[MSCLI_SW_ITEM_FIRST + k] = rng() & 0xFFFF;
                flat[MSCLI_SW_ITEM_SECOND + k] = rng() & 0xFFFF;
                flat[MSCLI_SW_ITEM_THIRD + k] = rng() & 0xFF;
            }
            flat[MSCLI_SW_LEVEL] = rng() & 31;
            flat[MSCLI_SW_MAP] = rng() % 877;
            flat[MSCLI_SW_LOCATION_CODE] = rng();
            Array<uint8_t> rec(64);
            MsCliEncodeSummaryData(flat, &rec);
            out.offset.push_back((uint32_t)out.bytes.size());
            out.length.push_back(rec.count);
            out.bytes.insert(out.bytes.end(), rec.data, rec.data + rec.count);
        }
        return out;
    }();
    return r;
}

void BM_UiChSummaryDecodeEncode(benchmark::State& state) {
    const Records& in = Input();
    CUiChSummary   s;
    Array<uint8_t> out(1 << 20);
    // Reserved before timing starts, with the whole input's size as the estimate, to keep buffer
    // growth out of the measured loop.
    ArrayReserve(&out, (uint32_t)in.bytes.size());
    const uint32_t n = uint32_t(state.range(0));
    for (auto _ : state) {
        out.count = 0;
        for (uint32_t i = 0; i < n; ++i) {
            UiChSummaryDecode(&s, in.length[i], in.bytes.data() + in.offset[i], nullptr);
            UiChSummaryEncode(&s, &out);
        }
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_UiChSummaryDecodeEncode)->Arg(62500)->Arg(250000)->Arg(kRecords)->Unit(benchmark::kMillisecond)->Complexity();

// The same fields read and written with memcpy at their offsets, without
// checks beyond the item count.
struct PlainSummary {
    uint16_t version, map;
    uint32_t code, appearance, block[4], packed;
    uint8_t  count;
    uint16_t first[5], second[5];
    uint8_t  third[5];
};

void BM_MemcpySummaryBound(benchmark::State& state) {
    const Records&       in = Input();
    std::vector<uint8_t> out(in.bytes.size());
    PlainSummary         p;
    const uint32_t n = uint32_t(state.range(0));
    for (auto _ : state) {
        uint8_t* w = out.data();
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* r = in.bytes.data() + in.offset[i];
            std::memcpy(&p.version, r, 2);
            std::memcpy(&p.map, r + 2, 2);
            std::memcpy(&p.code, r + 4, 4);
            std::memcpy(&p.appearance, r + 8, 4);
            std::memcpy(p.block, r + 12, 16);
            std::memcpy(&p.packed, r + 28, 4);
            // The clamp keeps a larger count byte from overrunning the five-element arrays.
            p.count = r[32] > 5 ? 5 : r[32];
            for (uint32_t k = 0; k < p.count; ++k) {
                // Items are five bytes each from offset 37: item 1 has its parts at 42, 44 and 46.
                std::memcpy(&p.first[k], r + 37 + 5 * k, 2);
                std::memcpy(&p.second[k], r + 39 + 5 * k, 2);
                p.third[k] = r[41 + 5 * k];
            }
            // Forces the fields into memory, so the compiler cannot merge the reads and writes
            // into a direct copy.
            benchmark::DoNotOptimize(p);
            std::memcpy(w, &p.version, 2);
            std::memcpy(w + 2, &p.map, 2);
            std::memcpy(w + 4, &p.code, 4);
            std::memcpy(w + 8, &p.appearance, 4);
            std::memcpy(w + 12, p.block, 16);
            std::memcpy(w + 28, &p.packed, 4);
            w[32] = p.count;
            // Bytes 33 to 36 are not read above, so they are written as zero.
            std::memset(w + 33, 0, 4);
            for (uint32_t k = 0; k < p.count; ++k) {
                std::memcpy(w + 37 + 5 * k, &p.first[k], 2);
                std::memcpy(w + 39 + 5 * k, &p.second[k], 2);
                w[41 + 5 * k] = p.third[k];
            }
            // Two items advance the writer by 47 bytes.
            w += 37 + 5 * p.count;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_MemcpySummaryBound)->Arg(62500)->Arg(250000)->Arg(kRecords)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
