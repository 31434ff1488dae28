// Writes the seed corpus of the decompressor's fuzz target (layout in
// Tests/Fuzz/CmpDecompress/FuzzCmpDecompress.cpp). Disabled: run it by hand
// with VY_WRITE_SEEDS=Tests/Fuzz/CmpDecompress/corpus and
// --gtest_also_run_disabled_tests --gtest_filter=CmpFuzzSeeds.*
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Tests/Base/compress/CmpTestUtil.h"

namespace {

void WriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& data,
               const std::vector<uint8_t>* ref) {
    std::vector<uint8_t> packed(data.size());
    uint32_t             size = 0;
    CmpCompress(packed.data(), &size, data.data(), uint32_t(data.size()), ref ? ref->data() : nullptr,
                ref ? uint32_t(ref->size()) : 0, 0);
    uint32_t             n = uint32_t(data.size());
    std::vector<uint8_t> seed = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(ref ? ref->size() / 64 : 0)};
    seed.insert(seed.end(), packed.begin(), packed.begin() + size);
    if (ref) seed.insert(seed.end(), ref->begin(), ref->end());
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()),
                                                            std::streamsize(seed.size()));
}

}  // namespace

TEST(CmpFuzzSeeds, DISABLED_Write) {
    const char* dir = std::getenv("VY_WRITE_SEEDS");
    ASSERT_NE(dir, nullptr);
    // Our own text, so that no outside text ends up in the tree.
    std::mt19937 rng(1);
    const char*  vocabulary[] = {"archive ", "stream ", "entry ", "the ", "of ", "is ", "block ", "table ",
                                 "commit ", "header ", "and ", "data ", "file ", "id ", "\n"};
    std::vector<uint8_t> text;
    while (text.size() < 4000) {
        const char* w = vocabulary[rng() % 15];
        text.insert(text.end(), w, w + strlen(w));
    }
    std::vector<uint8_t> small(text.begin(), text.begin() + 1500);
    WriteSeed(dir, "text-mode0", small, nullptr);
    std::vector<uint8_t> run(3000, 'a');
    WriteSeed(dir, "run-mode0", run, nullptr);
    std::vector<uint8_t> rnd(200);
    for (auto& b : rnd) b = uint8_t(rng());
    WriteSeed(dir, "random-raw", rnd, nullptr);
    // Mode 1: an edited copy against the original (a multiple of 64 bytes).
    std::vector<uint8_t> ref(text.begin() + 1000, text.begin() + 2024);
    std::vector<uint8_t> edited = ref;
    edited.insert(edited.begin() + 300, {'x', 'y', 'z'});
    edited.erase(edited.begin() + 700, edited.begin() + 740);
    WriteSeed(dir, "delta-mode1", edited, &ref);
    // Several blocks with long codes.
    std::vector<uint8_t> words;
    while (words.size() < 60000) {
        uint32_t len = 1 + rng() % 7;
        for (uint32_t i = 0; i < len; ++i) words.push_back(uint8_t('a' + rng() % 26));
        words.push_back(' ');
    }
    WriteSeed(dir, "words-mode0", words, nullptr);
}
