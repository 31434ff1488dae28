// The name check and the chat filter over one million characters of mixed
// scripts, each against ICU's UnicodeSet containment over the same classes
// (frozen sets, one lookup per character) doing the same marking.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <unicode/uniset.h>

#include "Base/rtl/CharClass.h"
#include "Bench/BenchRatio.h"
#include "Ui/Game/Chat/GmChatText.h"
#include "Ui/Pregame/GmName.h"

namespace {

// Times the name check and the chat filter against ICU set lookups on identical input, so that the
// rates can be compared as a ratio. One fixed-seed text is cut twice, into short names and longer
// lines, and both sides of a pair walk the same pieces in the same order, choosing the rule set or
// region from the piece index. The ICU tables are themselves filled by asking the measured
// functions about characters, so a change to those functions' rules also changes the peer. Text,
// pieces and tables are function-local statics built on first use, and each benchmark fetches them
// before its timing loop.
constexpr uint32_t kChars = 1000000;

// Mixed text: capitalised ASCII words with spaces, Hangul, ideographs, kana,
// accented Latin and Cyrillic, punctuation and full-width forms, in runs.
std::vector<char16_t> MixedText() {
    std::mt19937          rng(47);
    std::vector<char16_t> t;
    t.reserve(kChars);
    // Both ends are inclusive: pick('0', '9') takes rng() % 10.
    auto pick = [&](uint32_t lo, uint32_t hi) { return char16_t(lo + rng() % (hi - lo + 1)); };
    while (t.size() < kChars) {
        // One kind holds for a whole run of 1 to 8 characters, so the thresholds below are shares
        // of 20 per run: kind < 8 gives capitalised words 8 times in 20, the next value a run of
        // spaces 1 time in 20.
        const uint32_t kind = rng() % 20, run = 1 + rng() % 8;
        for (uint32_t i = 0; i < run && t.size() < kChars; ++i) {
            // No range here yields zero or a surrogate. Zero can therefore end a piece, and one
            // char16_t is one whole code point for the ICU lookups.
            if (kind < 8) t.push_back(i == 0 ? pick('A', 'Z') : pick('a', 'z'));
            else if (kind < 9) t.push_back(u' ');
            else if (kind < 11) t.push_back(pick(0xAC00, 0xD7A3));
            else if (kind < 14) t.push_back(pick(0x4E00, 0x9FA5));
            else if (kind < 16) t.push_back(i % 4 == 3 ? char16_t(0x30FC) : pick(0x30A1, 0x30FA));
            else if (kind < 17) t.push_back(pick(0x00C0, 0x017F));
            else if (kind < 18) t.push_back(pick(0x0410, 0x044F));
            else if (kind < 19) t.push_back(pick('0', '9'));
            else t.push_back(rng() % 2 ? pick(0x21, 0x2F) : pick(0xFF01, 0xFF5E));
        }
    }
    return t;
}

// The text cut into terminated pieces of 1..max characters.
struct Pieces {
    std::vector<char16_t> units;
    // Offsets into units rather than pointers, because units reallocates while it grows. Pieces of
    // 3 and 5 characters start at 0 and 4, the terminator taking one place.
    std::vector<uint32_t> starts;
};
Pieces Cut(const std::vector<char16_t>& text, uint32_t max) {
    std::mt19937 rng(11);
    Pieces       p;
    for (uint32_t at = 0; at < text.size();) {
        // The last piece is clipped to what remains, so the pieces together hold exactly the
        // text's characters. That is why the benchmarks report kChars per iteration, terminators
        // not counted.
        const uint32_t n = std::min<uint32_t>(1 + rng() % max, uint32_t(text.size()) - at);
        p.starts.push_back(uint32_t(p.units.size()));
        p.units.insert(p.units.end(), text.begin() + at, text.begin() + at + n);
        p.units.push_back(0);
        at += n;
    }
    return p;
}

const std::vector<char16_t>& Text() {
    static const std::vector<char16_t> t = MixedText();
    return t;
}
const Pieces& Names() {
    // At most 20 characters, so a name and its terminator fit the 33-unit output buffers and the
    // peer's limit of 32 cuts nothing.
    static const Pieces p = Cut(Text(), 20);
    return p;
}
const Pieces& Lines() {
    // At most 120 characters, which stays below the 127 the chat buffers leave for text.
    static const Pieces p = Cut(Text(), 120);
    return p;
}

// ---------------------------------------------------------------- names

void BM_GmNameCheckChar(benchmark::State& state) {
    const Pieces& names = Names();
    char16_t      out[33];
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < names.starts.size(); ++i) {
            uint32_t result, left;
            GmNameCheckChar(out, &names.units[names.starts[i]], 33, uint32_t(i % GM_NAME_RULE_SETS), &result, &left);
            // Folding each output into sum, which is then handed to DoNotOptimize, keeps the
            // results in use.
            sum += result + left + out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChars);
}
BENCHMARK(BM_GmNameCheckChar)->Unit(benchmark::kMillisecond);

// The peer: each rule set's classes as frozen UnicodeSets; a character's
// class is the first set that holds it, and it is marked when its class may
// not follow the previous one (the same predecessor table).
struct IcuClasses {
    std::unique_ptr<icu::UnicodeSet> sets[10];  // by class bit index, "other" unused
    // Bit j of after[k] is set when class k may follow the class whose bit is 1 << j.
    uint32_t                         after[10];
    // Mask of the class bits whose characters count as two towards the length.
    uint32_t                         wide;
};

std::vector<IcuClasses>& Peers() {
    static std::vector<IcuClasses> peers = [] {
        std::vector<IcuClasses> v(GM_NAME_RULE_SETS);
        for (uint32_t rs = 0; rs < GM_NAME_RULE_SETS; ++rs) {
            IcuClasses& p = v[rs];
            for (auto& s : p.sets) s = std::make_unique<icu::UnicodeSet>();
            p.sets[1]->add(u' ');
            p.sets[2]->add(u'a', u'z');
            p.sets[3]->add(u'A', u'Z');
            p.sets[4]->add(u'0', u'9');
            p.sets[5]->add(0xAC00, 0xD7A3);
            // Ideographs are admitted one at a time because the classifier decides per rule set
            // which ones it accepts; those left out match no set and get marked.
            for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c)
                if (GmNameClassify(rs, GM_NAME_MODE_TAG, GM_CLASS_OTHER, char16_t(c)) == GM_CLASS_IDEOGRAPH)
                    p.sets[6]->add(UChar32(c));
            p.sets[7]->add(0x3041, 0x3094).add(0x30A1, 0x30FA);
            p.sets[8]->add(0x30FB);
            p.sets[9]->add(0x30FC);
            for (auto& s : p.sets) s->freeze();
            // The predecessor table, read off the classifier once.
            const char16_t sample[10] = {0, u' ', u'a', u'A', u'0', 0xAC00, 0x4E00, 0x30A2, 0x30FB, 0x30FC};
            for (int k = 1; k < 10; ++k) {
                p.after[k] = 0;
                for (int j = 0; j < 10; ++j)
                    if (!(GmNameClassify(rs, GM_NAME_MODE_NAME, 1u << j, sample[k]) & GM_CLASS_MISPLACED))
                        p.after[k] |= 1u << j;
            }
            p.after[0] = 0;
            // 0x40 is bit 6, ideographs alone; 0x3C0 is bits 6 to 9, adding the three kana
            // classes. Under rule set 0 two ideographs and one Latin letter have length 5.
            p.wide     = (rs == 0 || rs == 1) ? 0x40 : rs == 3 ? 0x3C0 : 0;
        }
        return v;
    }();
    return peers;
}

void BM_IcuNameClasses(benchmark::State& state) {
    const Pieces& names = Names();
    auto&         peers = Peers();
    char16_t      out[33];
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < names.starts.size(); ++i) {
            const IcuClasses& p    = peers[i % GM_NAME_RULE_SETS];
            const char16_t*   name = &names.units[names.starts[i]];
            // The first character is judged as if it followed a space.
            uint32_t          prev = GM_CLASS_SPACE, seen = 0, length = 0, n = 0;
            for (; n < 32 && name[n]; ++n) {
                int k = 1;
                while (k < 10 && !p.sets[k]->contains(UChar32(name[n]))) ++k;
                const uint32_t cls = k < 10 ? 1u << k : GM_CLASS_OTHER;
                // k == 10 means no set matched. It must be tested first, since after has only ten
                // entries.
                const bool     bad = k == 10 || !(p.after[k] & prev);
                out[n]             = bad ? u'#' : name[n];
                length += (cls & p.wide) ? 2 : 1;
                seen |= cls;
                // A marked character still becomes the predecessor of the next one.
                prev = cls;
            }
            out[n] = 0;
            sum += seen + length + out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChars);
}
BENCHMARK(BM_IcuNameClasses)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- chat

void BM_GmChatTextFilter(benchmark::State& state) {
    const Pieces& lines = Lines();
    char16_t      out[128];
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < lines.starts.size(); ++i) {
            uint32_t result;
            // The region rotates with the line index, and BM_IcuChatText picks its set by the same
            // i % 8.
            sum += GmChatTextFilter(out, &lines.units[lines.starts[i]], 128, uint32_t(i % 8), false, &result);
            sum += out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChars);
}
BENCHMARK(BM_GmChatTextFilter)->Unit(benchmark::kMillisecond);

// The peer: what each district region allows as one frozen UnicodeSet,
// read off the filter once per character.
std::vector<std::unique_ptr<icu::UnicodeSet>>& RegionSets() {
    static std::vector<std::unique_ptr<icu::UnicodeSet>> sets = [] {
        std::vector<std::unique_ptr<icu::UnicodeSet>> v;
        for (uint32_t region = 0; region < 8; ++region) {
            auto     set = std::make_unique<icu::UnicodeSet>();
            // one[1] stays zero, making each character a terminated string of length one; out has
            // room for that character and its terminator.
            char16_t one[2] = {0, 0}, out[2];
            // Starts at 1 because zero would be an empty string.
            for (uint32_t c = 1; c < 0x10000; ++c) {
                uint32_t result;
                one[0] = char16_t(c);
                // A return of 0 is taken as acceptance of the character in this region.
                if (GmChatTextFilter(out, one, 2, region, false, &result) == 0) set->add(UChar32(c));
            }
            set->freeze();
            v.push_back(std::move(set));
        }
        return v;
    }();
    return sets;
}

void BM_IcuChatText(benchmark::State& state) {
    const Pieces& lines = Lines();
    auto&         sets  = RegionSets();
    char16_t      out[128];
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t i = 0; i < lines.starts.size(); ++i) {
            const icu::UnicodeSet& set  = *sets[i % 8];
            const char16_t*        line = &lines.units[lines.starts[i]];
            uint32_t               n = 0, refused = 0;
            for (; n < 127 && line[n]; ++n) {
                const bool ok = set.contains(UChar32(line[n]));
                out[n]        = ok ? line[n] : u'#';
                // A flag, not a count: three refused characters in a line still add 138 to the sum
                // once.
                refused |= !ok;
            }
            out[n] = 0;
            sum += (refused ? 138 : 0) + out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChars);
}
BENCHMARK(BM_IcuChatText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The first two rows refer to the benchmarks above by their registered names, so renaming one
    // of those functions means changing its row as well.
    return BenchRatioMain(argc, argv,
                          {{"GmNameCheckChar, 1M chars", "BM_GmNameCheckChar", "BM_IcuNameClasses"},
                           {"GmChatTextFilter, 1M chars", "BM_GmChatTextFilter", "BM_IcuChatText"},
                           {"UiChSummary decode+encode", "BM_UiChSummaryDecodeEncode",
                            "BM_MemcpySummaryBound"},
                           {"icon lookups, 10% misses", "BM_IconCacheGet", "BM_PeerLruGet"},
                           {"selector of 36 / 36 card quads (ms)", "BM_UiChSelectorFirstFrame/iterations:20", ""}});
}
