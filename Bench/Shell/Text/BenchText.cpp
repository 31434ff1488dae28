// Decoding 1,000 UI strings with parameters and grammar fix-ups: with the
// string cache warm, and cold (a fresh text state that reads the string
// file from the data archive), next to ICU's MessageFormat formatting the
// equivalent plural and select patterns with the same arguments. The ratio
// line at the end compares ours warm with ICU.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Shell/Text.h"

namespace {

// Times the decoding of a fixed batch of 1,000 texts against ICU formatting the same batch. A
// generated string file goes into a temporary archive once per process; a text state is a property
// block set as the execution context with that file registered. DecodeAll encodes each text,
// queues it for asynchronous decoding and pumps updates until the callback has counted the whole
// batch. The warm run keeps one text state over its iterations, the cold run builds and destroys
// one in each. The reporter keeps the times from which main prints the ratio before it deletes the
// temporary folder.
constexpr uint32_t kStrings = 1000;
constexpr uint32_t kFileId = 400000;

// Four kinds of UI text, ours and ICU's.
const char16_t* const kOurs[4] = {
    u"%str1% hits %str2% for %num1% point[s] of damage.",
    u"You have %num1% new message[s] from %str1%.",
    u"%str1% gives you [an] %str2%.",
    u"He[f:\"She\"] joined the party with %num1% friend[s].",
};
// The placeholders count in the order of the argument arrays in BM_IcuMessageFormat, so a pattern
// and its array have to change together.
const char* const kIcu[4] = {
    "{0} hits {1} for {2, plural, one{# point} other{# points}} of damage.",
    "You have {0, plural, one{# new message} other{# new messages}} from {1}.",
    "{0} gives you {1, select, vowel{an} other{a}} {2}.",
    "{0, select, female{She} other{He}} joined the party with {1, plural, one{# friend} other{# friends}}.",
};
const char16_t* const kNames[4] = {u"Mira", u"the troll", u"Torvald", u"Ann"};
const char16_t* const kItems[4] = {u"apple", u"ruby", u"owl", u"sword"};

// Gives 0, 37, 74 and so on, wrapping at 5000: i = 136 gives 5032 % 5000 = 32. Within the batch
// only i = 973 gives 1 (36001 % 5000), so the singular form comes up once, in a "new message"
// text.
uint32_t Number(uint32_t i) { return i * 37 % 5000; }

std::vector<uint8_t> StringFile() {
    std::vector<uint8_t> file;
    // The 1,024 entries cover every id that DecodeAll uses (0 to 999), and id % 4 picks the same
    // kind of text as its switch on i % 4.
    for (uint32_t id = 0; id < 1024; ++id) {
        const char16_t* t = kOurs[id % 4];
        uint32_t n = 0;
        while (t[n]) ++n;
        // An entry's size counts its own 6-byte head and two bytes per UTF-16 unit, with no
        // terminator. The text "%str1% gives you [an] %str2%." has 29 units, so its size is 6 + 58
        // = 64, stored low byte first.
        const uint32_t size = 6 + 2 * n;
        const uint8_t head[6] = {uint8_t(size), uint8_t(size >> 8), 0, 0, 16, 0};
        file.insert(file.end(), head, head + 6);
        for (uint32_t k = 0; k < n; ++k) {
            file.push_back(uint8_t(t[k]));
            file.push_back(uint8_t(t[k] >> 8));
        }
    }
    return file;
}

struct Archive {
    std::string dir;
    HArchive archive = nullptr;
    char16_t name[4];
    Archive() {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vy-bench-textXXXXXX";
        dir = mkdtemp(pattern);
        const std::string path = dir + "/Text.dat";
        // Widening byte by byte is enough because the path is plain ASCII.
        std::u16string wide(path.begin(), path.end());
        uint32_t error = 0;
        archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr);
        if (!archive) std::abort();
        // FileOpenArchiveId is given no archive, so the default one has to be set before the
        // string file is opened by its id.
        FileSetDefaultArchive(archive);
        HFile f = FileOpenArchiveId(kFileId, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        if (!f) std::abort();
        const std::vector<uint8_t> content = StringFile();
        FileWrite(f, content.data(), (uint32_t)content.size());
        HandleClose(f);
        FileNameFromId(kFileId, name);
    }
};

// The first call creates the folder and the archive. The benchmarks of our decoder call it ahead
// of their timed loops, which keeps that work out of the figures.
Archive& TheArchive() {
    static Archive a;
    return a;
}

// Callbacks counted since the last reset. It must be zeroed before each DecodeAll: left at 1,000,
// it would end the wait there at once, with the new texts still pending.
uint32_t s_done;
void OnDecoded(uintptr_t, const char16_t* text) {
    benchmark::DoNotOptimize(text[0]);
    ++s_done;
}

// A fresh text state with the English string file registered.
PropBlock* NewTextState() {
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    // The text calls below take no block, so the new one has to be the context before they run.
    // The caller hands the block back to EndTextState.
    ExeSetContext(block);
    TextSetCacheCallback([](uint32_t) {}, 1024);
    const char16_t* names[1] = {TheArchive().name};
    TextSetLanguageFiles(0, 1, names);
    TextSetGender(1);
    return block;
}

void EndTextState(PropBlock* block) {
    // The context is cleared first so that it does not point at a destroyed block.
    ExeSetContext(nullptr);
    PropDestroy(block);
}

// Each text is built into one array of the caller (as a text frame keeps
// its encoded text) and handed to the decoder, which copies it.
void DecodeAll() {
    // Being static, the array is reused from text to text and from call to call, so its growth is
    // not paid again in every batch.
    static Array<TextWord> words(128);
    for (uint32_t i = 0; i < kStrings; ++i) {
        const uint32_t n = Number(i);
        const TextWord* t;
        // Within a case i % 4 is constant, so the names vary by i / 4 % 4 instead. In case 0, (i +
        // 1) % 4 is therefore 1 and the second name is "the troll" each time: i = 8 stands for
        // "Torvald hits the troll for 296 points of damage."
        switch (i % 4) {
            case 0: t = TextEncodeToArrayArgs(&words, i, TEXT_PARAM_STR1, kNames[i / 4 % 4], TEXT_PARAM_STR2, kNames[(i + 1) % 4],
                                         TEXT_PARAM_NUM1, n, TEXT_PARAM_END); break;
            case 1: t = TextEncodeToArrayArgs(&words, i, TEXT_PARAM_NUM1, n, TEXT_PARAM_STR1, kNames[i / 4 % 4], TEXT_PARAM_END); break;
            case 2: t = TextEncodeToArrayArgs(&words, i, TEXT_PARAM_STR1, kNames[i / 4 % 4], TEXT_PARAM_STR2, kItems[i / 4 % 4],
                                         TEXT_PARAM_END); break;
            default: t = TextEncodeToArrayArgs(&words, i, TEXT_PARAM_NUM1, n, TEXT_PARAM_END); break;
        }
        TextDecodeAsync(t, OnDecoded, i);
    }
    // Decoding finishes through OnDecoded, so the loop pumps updates until all 1,000 callbacks
    // have come, and yields the processor between rounds to let other threads run.
    while (s_done < kStrings) {
        TextUpdate(0);
        sched_yield();
    }
    TextFreeTempBuffers();
}

void BM_OursWarm(benchmark::State& state) {
    TheArchive();
    PropBlock* block = NewTextState();
    s_done = 0;
    DecodeAll();  // fills the cache
    for (auto _ : state) {
        s_done = 0;
        DecodeAll();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
    EndTextState(block);
}

void BM_OursCold(benchmark::State& state) {
    TheArchive();
    // Creating and destroying the text state is part of the time measured here, unlike in the warm
    // run.
    for (auto _ : state) {
        PropBlock* block = NewTextState();
        s_done = 0;
        DecodeAll();
        EndTextState(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}

void BM_IcuMessageFormat(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<std::unique_ptr<icu::MessageFormat>> formats;
    // The patterns are parsed once, ahead of the timed loop, so the loop measures formatting
    // alone. ICU calls do nothing once the status holds a failure, which lets one check after the
    // loop cover all four constructors.
    for (const char* p : kIcu) {
        formats.emplace_back(new icu::MessageFormat(icu::UnicodeString::fromUTF8(p), icu::Locale::getUS(), status));
    }
    if (U_FAILURE(status)) std::abort();
    std::vector<icu::UnicodeString> names, items;
    for (int k = 0; k < 4; ++k) {
        names.emplace_back((const UChar*)kNames[k]);
        items.emplace_back((const UChar*)kItems[k]);
    }
    const icu::UnicodeString vowel("vowel"), other("other"), female("female");
    for (auto _ : state) {
        for (uint32_t i = 0; i < kStrings; ++i) {
            const int32_t n = (int32_t)Number(i);
            icu::UnicodeString out;
            icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
            // Reset for each text, since a failure left in the status would make the later format
            // calls return without doing their work.
            status = U_ZERO_ERROR;
            switch (i % 4) {
                case 0: {
                    icu::Formattable a[3] = {names[i / 4 % 4], names[(i + 1) % 4], n};
                    formats[0]->format(a, 3, out, pos, status);
                    break;
                }
                case 1: {
                    icu::Formattable a[2] = {n, names[i / 4 % 4]};
                    formats[1]->format(a, 2, out, pos, status);
                    break;
                }
                case 2: {
                    const icu::UnicodeString& item = items[i / 4 % 4];
                    // ICU's select needs the article's case as an argument, so it is worked out
                    // from the item's first letter: "apple" and "owl" take "an", "ruby" and
                    // "sword" take "a". This test is part of ICU's measured time.
                    const UChar c = item.charAt(0);
                    const bool v = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
                    icu::Formattable a[3] = {names[i / 4 % 4], v ? vowel : other, item};
                    formats[2]->format(a, 3, out, pos, status);
                    break;
                }
                default: {
                    icu::Formattable a[2] = {female, n};
                    formats[3]->format(a, 2, out, pos, status);
                    break;
                }
            }
            benchmark::DoNotOptimize(out.length());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}

BENCHMARK(BM_OursWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuMessageFormat)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratio line.
class Reporter : public benchmark::ConsoleReporter {
public:
    // CPU time per iteration in the benchmark's own unit. All three use microseconds, so the unit
    // cancels out in the ratios.
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the medians stand for each benchmark.
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // An aggregate's name carries its kind as a suffix: "BM_OursWarm_median" is cut at the
            // last underscore to "BM_OursWarm", the key main looks up.
            if (median) name = name.substr(0, name.rfind('_'));
            // A single run is stored only while no median is known for its name, so it cannot
            // replace a median.
            if (median || !medians.count(name)) times[name] = r.GetAdjustedCPUTime();
            if (median) medians[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a benchmark that did not run, for example because of a filter, yields 0; the
    // ratio line is then left out, or shows 0.00 for the cold part.
    const double ours = reporter.times["BM_OursWarm"], cold = reporter.times["BM_OursCold"],
                 icu = reporter.times["BM_IcuMessageFormat"];
    if (ours > 0 && icu > 0)
        std::printf("ratio ICU / ours warm (CPU time): %.2f (ours warm runs at %.2fx the speed of ICU); ICU / ours cold: %.2f\n",
                    icu / ours, icu / ours, cold > 0 ? icu / cold : 0.0);
    benchmark::Shutdown();
    // Has to follow the runs, since the cold benchmark reads its strings from this folder.
    std::system(("rm -rf '" + TheArchive().dir + "'").c_str());
    return 0;
}
