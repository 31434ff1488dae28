// The character summary record against an independent coder written with
// Python's struct module (Tools/Refs/chsummary-coder), its refusals, and the
// compare-and-update rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Client/State/MsCliSummary.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

// Runs the summary coder against an independent one in a child process, in both directions, with
// records passed as hex text. Records made by the other coder must decode to the same words and
// encode to the same bytes, and records made here must pass its check. The remaining tests cover
// refused and short records, then the update rule: what counts as a change, which maps may be
// stored and how campaign and items are kept. The mission table is shared state and is reset after
// each test.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high four bits first in lower case, so 0xAB becomes "ab". Comparing records in this
// form makes a failed check print readable bytes.
std::string ToHex(const uint8_t* p, uint32_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Returns the coder's output split into lines. If the process cannot be started the list is empty,
// so callers check the number of lines before relying on them. Text after the last newline is not
// returned.
std::vector<std::string> Coder(const std::string& args) {
    const std::string cmd = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/chsummary-coder " + args;
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string cur;
    // An int keeps EOF apart from a byte of value 0xFF.
    for (int c; (c = fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += char(c);
        }
    }
    // A non-zero exit status fails the test, yet the lines read so far are still returned.
    EXPECT_EQ(pclose(p), 0) << cmd;
    return lines;
}

// One sample: the decoded words in the MSCLI_SW order and the record they must encode to.
struct Vector {
    uint32_t             flat[MSCLI_SUMMARY_WORDS];
    std::vector<uint8_t> record;
};

// A line holds MSCLI_SUMMARY_WORDS words in hex, then the record as one hex string, separated by
// spaces.
Vector ParseVector(const std::string& line) {
    Vector v;
    std::istringstream in(line);
    for (uint32_t& w : v.flat) in >> std::hex >> w;
    std::string hex;
    in >> hex;
    v.record = FromHex(hex);
    return v;
}

class UiChSummaryTest : public ::testing::Test {
protected:
    void TearDown() override { ConstMissionPlaceholderReset(); }
};

TEST_F(UiChSummaryTest, RecordsOfTheIndependentCoderDecodeAndEncodeAlike) {
    const std::vector<std::string> lines = Coder("gen 52 10000");
    // Without this check an empty result would skip the loop and pass.
    ASSERT_EQ(lines.size(), 10000u);
    for (const std::string& line : lines) {
        const Vector v = ParseVector(line);
        uint32_t flat[MSCLI_SUMMARY_WORDS];
        // Starts at 7 so that the 0 expected below must have been written by the decoder.
        int      upgraded = 7;
        ASSERT_EQ(MsCliDecodeSummaryData((uint32_t)v.record.size(), v.record.data(), flat, &upgraded), 1) << line;
        EXPECT_EQ(upgraded, 0);
        // Copied into vectors because comparing the arrays themselves would compare addresses.
        ASSERT_EQ(std::vector<uint32_t>(flat, flat + MSCLI_SUMMARY_WORDS),
                  std::vector<uint32_t>(v.flat, v.flat + MSCLI_SUMMARY_WORDS))
            << line;
        Array<uint8_t> direct(64);
        MsCliEncodeSummaryData(v.flat, &direct);
        ASSERT_EQ(ToHex(direct.data, direct.count), ToHex(v.record.data(), (uint32_t)v.record.size())) << line;
        // Through the decoded form as well: its encoding is the same record.
        CUiChSummary s;
        ASSERT_EQ(UiChSummaryDecode(&s, (uint32_t)v.record.size(), v.record.data(), nullptr), 1);
        Array<uint8_t> again(64);
        UiChSummaryEncode(&s, &again);
        ASSERT_EQ(ToHex(again.data, again.count), ToHex(v.record.data(), (uint32_t)v.record.size())) << line;
    }
}

TEST_F(UiChSummaryTest, RecordsEncodedHereDecodeAlikeInTheIndependentCoder) {
    std::mt19937 rng(77);
    // Keeps the low n bits, so bits(5) gives 0 to 31. A width of 32 is handled apart because
    // shifting a 32-bit value by 32 is undefined.
    auto bits = [&](uint32_t n) { return n == 32 ? uint32_t(rng()) : uint32_t(rng() & ((1u << n) - 1)); };
    // The process id keeps test processes running at the same time from writing to one file.
    const std::string file = ::testing::TempDir() + "chsummary-" + std::to_string(getpid()) + ".txt";
    {
        // The stream lives in its own block so that it is flushed and closed before the coder
        // reads the file.
        std::ofstream out(file);
        for (int r = 0; r < 10000; ++r) {
            uint32_t flat[MSCLI_SUMMARY_WORDS] = {};
            flat[MSCLI_SW_APPEARANCE] = bits(32);
            flat[MSCLI_SW_CAMPAIGN] = bits(4);
            // Each word is zero about two times in three, so records with an entirely empty
            // location, about one in five, are covered too.
            for (uint32_t i = 0; i < 4; ++i) flat[MSCLI_SW_LOCATION + i] = rng() % 3 ? 0 : bits(32);
            // Zero to five items; the entries past the count stay zero from the initialiser.
            const uint32_t n = rng() % 6;
            flat[MSCLI_SW_ITEM_COUNT] = n;
            for (uint32_t i = 0; i < n; ++i) {
                flat[MSCLI_SW_ITEM_FIRST + i] = bits(16);
                flat[MSCLI_SW_ITEM_SECOND + i] = bits(16);
                flat[MSCLI_SW_ITEM_THIRD + i] = bits(8);
            }
            flat[MSCLI_SW_LEVEL] = bits(5);
            flat[MSCLI_SW_MAP] = bits(16);
            flat[MSCLI_SW_LOCATION_CODE] = bits(32);
            flat[MSCLI_SW_PVP] = bits(1);
            flat[MSCLI_SW_SECONDARY] = bits(4);
            flat[MSCLI_SW_FLAG] = bits(1);
            Array<uint8_t> rec(64);
            MsCliEncodeSummaryData(flat, &rec);
            for (uint32_t w : flat) out << std::hex << w << ' ';
            out << ToHex(rec.data, rec.count) << '\n';
        }
    }
    const std::vector<std::string> result = Coder("check " + file);
    // Removed before the checks, so a failed check leaves no file behind.
    std::remove(file.c_str());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], "ok 10000");
}

TEST_F(UiChSummaryTest, EdgeRecordsOfTheIndependentCoderAreTakenOrRefused) {
    // What each named record of the coder must give: older versions have no
    // step that carries them forward and fail without being read further.
    const struct {
        const char* name;
        int         ok;
    } kCases[] = {
        {"empty37", 1},  {"short36", 0},      {"six_items", 0},     {"version5", 0},
        {"version0", 0}, {"version7", 0},     {"one_byte_one", 0}, {"two_items_cut", 0},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> edges;
    for (const std::string& line : Coder("edges")) {
        const size_t sp = line.find(' ');
        // Each line is a name, one space and the record in hex.
        edges.emplace_back(line.substr(0, sp), FromHex(line.substr(sp + 1)));
    }
    // Guards the index into kCases below, which relies on the coder listing its records in the
    // same order.
    ASSERT_EQ(edges.size(), std::size(kCases));
    for (size_t i = 0; i < edges.size(); ++i) {
        ASSERT_EQ(edges[i].first, kCases[i].name);
        const std::vector<uint8_t>& rec = edges[i].second;
        CUiChSummary s;
        // Fills the summary with values unlike those of a reset, so a refusal that left them in
        // place would be noticed.
        s.appearance = 0x1234;
        s.level = 9;
        s.mapId = 40;
        s.campaign = 3;
        s.location[1] = 5;
        int upgraded = 1;
        EXPECT_EQ(UiChSummaryDecode(&s, (uint32_t)rec.size(), rec.data(), &upgraded), kCases[i].ok)
            << kCases[i].name;
        EXPECT_EQ(upgraded, 0) << kCases[i].name;
        if (kCases[i].ok) {
            EXPECT_EQ(s.mapId, 12u);
            EXPECT_EQ(s.level, 0u);
            EXPECT_EQ(s.items.count, 0u);
        } else {
            // A refused record resets the summary to map 0.
            EXPECT_EQ(s.mapId, 0u) << kCases[i].name;
            EXPECT_EQ(s.appearance, 0u);
            EXPECT_EQ(s.campaign, 1u);
            EXPECT_EQ(UiChSummaryHasLocation(&s), 0);
            EXPECT_EQ(s.locationCode, UI_CH_SUMMARY_NEW_LOCATION);
        }
    }
}

TEST_F(UiChSummaryTest, ShortFormsCarryOnlyTheAppearance) {
    const struct {
        std::vector<uint8_t> data;
        // Four bytes are read lowest first, so 78 56 34 12 gives 0x12345678, and the FF bytes
        // after them must not matter. A single zero byte is accepted as appearance 0.
        uint32_t             appearance;
    } kCases[] = {
        {{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}, 0x12345678},
        {{0x00}, 0},
    };
    for (const auto& c : kCases) {
        CUiChSummary s;
        s.level = 20;
        s.pvp = 1;
        s.mapId = 300;
        s.locationCode = 7;
        s.location[3] = 9;
        const uint32_t one[1] = {4};
        // Adds one item, campaign 2 and level 20. The location is not taken (second value 0), so
        // map 300 and code 7 set above remain for the decode to clear.
        UiChSummaryUpdate(&s, 1, 0, 0, 0, s.location, 0, 2, 1, one, one, one, 0, 20, 0);
        EXPECT_EQ(UiChSummaryDecode(&s, (uint32_t)c.data.size(), c.data.data(), nullptr), 1);
        EXPECT_EQ(s.appearance, c.appearance);
        EXPECT_EQ(s.mapId, 0u);
        EXPECT_EQ(s.locationCode, UI_CH_SUMMARY_NEW_LOCATION);
        EXPECT_EQ(UiChSummaryHasLocation(&s), 0);
        // The rest stays as it was.
        EXPECT_EQ(s.level, 20u);
        EXPECT_EQ(s.pvp, 1u);
        EXPECT_EQ(s.campaign, 2u);
        EXPECT_EQ(s.items.count, 1u);
    }
}

// A complete set of update values that each test alters in one or two places. Two of the five item
// places are filled, matching count.
struct UpdateArgs {
    uint32_t pvp = 0, take = 1, map = 12, code = 0x6E657762, block[4] = {}, appearance = 0x31, campaign = 2,
             count = 2, first[5] = {10, 11}, second[5] = {20, 21}, third[5] = {30, 31}, secondary = 3,
             level = 15, flag = 0;
    // Returns 1 when the update changed the summary and 0 when it did not.
    int Apply(CUiChSummary* s) const {
        return UiChSummaryUpdate(s, pvp, take, map, code, block, appearance, campaign, count, first, second, third,
                                 secondary, level, flag);
    }
};

TEST_F(UiChSummaryTest, UpdateReportsOnlyRealChanges) {
    const struct {
        const char* what;
        void (*change)(UpdateArgs&);
        int changed;
    } kCases[] = {
        {"same values", [](UpdateArgs&) {}, 0},
        {"third value of the last item", [](UpdateArgs& a) { a.third[1] = 32; }, 1},
        {"one item fewer", [](UpdateArgs& a) { a.count = 1; }, 1},
        {"other map, location taken", [](UpdateArgs& a) { a.map = 13; }, 1},
        {"other map, location not taken", [](UpdateArgs& a) { a.map = 13, a.take = 0; }, 0},
        {"location block word", [](UpdateArgs& a) { a.block[2] = 1; }, 1},
        {"flag alone", [](UpdateArgs& a) { a.flag = 1; }, 0},
        {"secondary profession", [](UpdateArgs& a) { a.secondary = 4; }, 1},
        {"level", [](UpdateArgs& a) { a.level = 16; }, 1},
    };
    for (const auto& c : kCases) {
        // Each case starts from a new summary. The first update must report 1, which proves the
        // base values were stored before the altered ones are compared with them.
        CUiChSummary s;
        const UpdateArgs base;
        ASSERT_EQ(base.Apply(&s), 1);
        UpdateArgs next;
        c.change(next);
        EXPECT_EQ(next.Apply(&s), c.changed) << c.what;
    }
}

TEST_F(UiChSummaryTest, UpdateStoresALocationOnlyWhereTheMissionTableAllows) {
    // Marks map 40 alone as one that must not be stored.
    ConstMissionPlaceholderSet(40, MissionDef{0, MISSION_FLAG_NO_STORED_LOCATION, 2, 0});
    const struct {
        uint32_t map;
        uint32_t stored;
    } kCases[] = {
        {41, 41},    // an ordinary map
        {40, 12},    // a map that never becomes a stored location
        {877, 877},  // past the table: no map, stored without looking it up
        {0xFFFF, 0xFFFF},
    };
    for (const auto& c : kCases) {
        CUiChSummary s;
        UpdateArgs a;
        // Stores map 12 first, so a refused map shows as 12 staying in place.
        ASSERT_EQ(a.Apply(&s), 1);
        a.map = c.map;
        // The level rises from 15 to 30 in every case, so the update reports 1 and stores the
        // level even when the map is refused.
        a.level = 30;
        EXPECT_EQ(a.Apply(&s), 1);
        EXPECT_EQ(s.mapId, c.stored) << c.map;
        EXPECT_EQ(s.level, 30u);
    }
}

TEST_F(UiChSummaryTest, PvpOnlyCharacterLeavesCampaignOne) {
    CUiChSummary s;
    UpdateArgs a;
    a.pvp = 1;
    // With pvp set, campaign 1 is stored as 0, while campaign 3 below is stored as given.
    a.campaign = 1;
    ASSERT_EQ(a.Apply(&s), 1);
    EXPECT_EQ(s.campaign, 0u);
    a.campaign = 3;
    ASSERT_EQ(a.Apply(&s), 1);
    EXPECT_EQ(s.campaign, 3u);
}

TEST_F(UiChSummaryTest, ItemsBeyondTheListReadAsZero) {
    CUiChSummary s;
    UpdateArgs a;
    a.Apply(&s);
    // Starting at 9 shows that a failed read clears the outputs instead of leaving them alone.
    uint32_t f = 9, g = 9, h = 9;
    EXPECT_EQ(UiChSummaryGetItem(&s, 1, &f, &g, &h), 1);
    EXPECT_EQ(f + g + h, 11u + 21u + 31u);
    // With two items, index 2 is the first one past the end. The OR below is 0 only if all three
    // outputs are.
    EXPECT_EQ(UiChSummaryGetItem(&s, 2, &f, &g, &h), 0);
    EXPECT_EQ(f | g | h, 0u);
}

}  // namespace
