// Checks against fixtures made by tools outside the client: string files and
// decoding cases from an independent generator (Tools/Data/MkTextFixtures/
// mktext.py), and Korean particles worked out from Python's unicodedata
// (mkkorean.py).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tests/Shell/TextTestUtil.h"

namespace {

using texttest::Narrow;
using texttest::TextFixture;
using texttest::Wide;

// Checks decoding and Korean particles against tables of expected results read from disk.
// ReadTable turns a table into rows of cells; each test first makes sure that enough rows arrived,
// then runs every row through the text code and compares the result with the last cell. The string
// files are copied into the test's folder and registered one per language row before anything is
// decoded.
const std::string kDir = std::string(VY_SOURCE_DIR) + "/Tests/Shell/TextFixtures/";

// Splits each line at tabs and skips empty lines and those starting with '#'. The last cell must
// not be empty: a line ending in a tab yields no cell for it, and the callers insist on three. A
// file that cannot be opened fails the expectation and returns no rows.
std::vector<std::vector<std::string>> ReadTable(const std::string& name) {
    std::ifstream in(kDir + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class TextFixtures : public TextFixture {};

TEST_F(TextFixtures, GeneratedStringFilesDecodeToThePredictedTexts) {
    TextSetCacheCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
    // Copies in the test's own folder: the file layer's opens do not share a
    // file with another process reading the fixtures.
    static std::u16string paths[6];
    for (uint32_t row = 0; row < 6; ++row) {
        const std::string name = "strings-row" + std::to_string(row) + ".bin";
        std::filesystem::copy_file(kDir + name, dir + "/" + name);
        paths[row] = Wide(dir + "/" + name);
        const char16_t* file = paths[row].c_str();
        TextSetLanguageFiles(row, 1, &file);
    }
    const auto cases = ReadTable("cases.txt");
    // Without a minimum, a missing or shortened table would let the loop below pass with little or
    // nothing checked.
    ASSERT_GT(cases.size(), 60u);
    uint32_t perRow[6] = {};
    for (const auto& c : cases) {
        ASSERT_EQ(3u, c.size());
        const uint32_t row = (uint32_t)std::stoul(c[0]);
        std::vector<TextWord> words;
        std::stringstream ss(c[1]);
        std::string hex;
        while (ss >> hex) words.push_back((TextWord)std::stoul(hex, nullptr, 16));
        // The words are scanned up to a 0, and nothing here appends one, so the hex column has to
        // include it.
        ASSERT_TRUE(TextIsValid(words.data())) << c[1];
        TextSetLanguage(row);
        Result r = Decode(words.data());
        EXPECT_TRUE(r.done) << c[1];
        EXPECT_EQ(c[2], Narrow(r.text)) << "row " << row << ": " << c[1];
        ++perRow[row];
    }
    // The total alone could hide a row of strings with hardly any cases, so each row must have had
    // more than five.
    for (uint32_t n : perRow) EXPECT_GT(n, 5u);
    EXPECT_FALSE(LoggedContains("Invalid"));
}

TEST_F(TextFixtures, KoreanParticlesFollowTheLastSyllable) {
    const auto rows = ReadTable("korean-particles.txt");
    ASSERT_GE(rows.size(), 200u * 5);
    for (const auto& r : rows) {
        ASSERT_EQ(3u, r.size());
        Array<TextWord> out(64);
        const std::u16string in = Wide(r[0] + r[1]);
        // Language 1 selects the Korean rules. Word and particle tag are joined without a space,
        // because the particle's form depends on the syllable right before it.
        TextFixupRun(C(), &out, in.c_str(), 1, 0);
        EXPECT_EQ(r[2], Narrow(reinterpret_cast<const char16_t*>(out.data))) << r[0] << r[1];
    }
}

}  // namespace
