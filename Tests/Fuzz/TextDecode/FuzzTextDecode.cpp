// Fuzz target of decoding text from outside. The first byte chooses the
// language (rows 0 to 5 hold the string files of the text fixtures, others
// none) and the gender; the rest is a run of 16-bit words (little-endian),
// the last replaced by 0. A string TextIsValid accepts is decoded: whatever
// ids, keys, parameters and nesting it holds, the decode must finish without
// an assertion, and the finished text must hold no control unit but the
// line feed.
#include <sched.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Shell/TextInt.h"
#include "Tests/Support/TestScratch.h"

namespace {

bool s_done;

void OnDecoded(uintptr_t, const char16_t* text) {
    for (const char16_t* p = text; *p; ++p)
        if (*p < 32 && *p != 10) std::abort();
    s_done = true;
}

void Setup() {
    static bool ready;
    if (ready) return;
    ready = true;
    TextSetCacheCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
    // Copies in a folder of this process: the file layer's opens do not
    // share a file with another process reading the fixtures.
    static const std::string dir = TestScratchMake("fuzztext");
    if (dir.empty()) std::abort();
    static std::u16string paths[6];
    for (uint32_t row = 0; row < 6; ++row) {
        const std::string name = "/strings-row" + std::to_string(row) + ".bin";
        const std::string path = dir + name;
        std::filesystem::copy_file(std::string(VY_SOURCE_DIR) + "/Tests/Shell/TextFixtures" + name, path);
        paths[row].assign(path.begin(), path.end());
        const char16_t* file = paths[row].c_str();
        TextSetLanguageFiles(row, 1, &file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Setup();
    TextSetLanguage(data[0] % TEXT_LANGUAGE_ROWS);
    TextSetGender(data[0] >> 7);
    const size_t count = (size - 1) / 2;
    auto* text = static_cast<TextWord*>(std::malloc(count * 2));
    std::memcpy(text, data + 1, count * 2);
    text[count - 1] = 0;
    if (TextIsValid(text)) {
        s_done = false;
        TextDecodeAsync(text, OnDecoded, 1);
        // The file layer reads on its worker threads: step frames of 16 ms
        // (a missing file is retried on the cache's schedule) until the
        // text arrives.
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (!s_done) {
            TextUpdate(16);
            sched_yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) break;
        }
        if (!s_done) std::abort();
        // A minute passes: every string nobody waits for is evicted, so the
        // cache stays as small as a running client's.
        TextUpdate(60001);
    }
    TextFreeTempBuffers();
    std::free(text);
    return 0;
}
