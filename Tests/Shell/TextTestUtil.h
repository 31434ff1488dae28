// Shared set-up of the text tests: an event-context slot block of its own,
// string files written to a scratch folder, log capture and a synchronous
// decode that steps the cache until the text arrives.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Shell/TextInt.h"
#include "Tests/Support/TestScratch.h"

namespace texttest {

inline std::vector<std::u16string>& Logged() {
    static std::vector<std::u16string> lines;
    return lines;
}
inline void Sink(int32_t, const char16_t* text) { Logged().push_back(text); }

inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out.push_back(char(c));
        else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

inline std::u16string Wide(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        if (c < 0x80) { out.push_back(c); i += 1; }
        else if (c < 0xE0) { out.push_back(char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F))); i += 2; }
        else { out.push_back(char16_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F))); i += 3; }
    }
    return out;
}

// A plain UTF-16 record.
inline std::vector<uint8_t> PlainRecord(const std::u16string& text) {
    const uint32_t size = 6 + 2 * (uint32_t)text.size();
    std::vector<uint8_t> r = {uint8_t(size), uint8_t(size >> 8), 0, 0, 16, 0};
    for (char16_t c : text) {
        r.push_back(uint8_t(c));
        r.push_back(uint8_t(c >> 8));
    }
    return r;
}

class TextFixture : public ::testing::Test {
protected:
    PropBlock* block = nullptr;
    std::string dir;
    std::vector<std::u16string> names;
    std::vector<const char16_t*> namePtrs;

    void SetUp() override {
        Logged().clear();
        LogAddSink(Sink);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        dir = TestScratchMake("text");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ExeSetContext(nullptr);
        PropDestroy(block);
        LogRemoveSink(Sink);
        TestScratchRemove(dir);
    }
    TextContext* C() { return TextTestContext(); }

    std::string FilePath(uint32_t language, uint32_t index) const {
        return dir + "/l" + std::to_string(language) + "f" + std::to_string(index);
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // Registers `files` string files for a language (disk paths, strings per
    // file as given); the files themselves are written by the test.
    void Register(uint32_t language, uint32_t files, uint32_t perFile) {
        TextSetCacheCallback([](uint32_t) {}, perFile);
        names.clear();
        names.reserve(files);
        for (uint32_t i = 0; i < files; ++i) names.push_back(Wide(FilePath(language, i)));
        static std::vector<std::vector<std::u16string>> keep;  // names outlive the test's row
        keep.push_back(names);
        namePtrs.clear();
        for (auto& n : keep.back()) namePtrs.push_back(n.c_str());
        TextSetLanguageFiles(language, files, namePtrs.data());
    }
    // A file of `perFile` records: texts[i] for string first + i, empty otherwise.
    void WriteFile(uint32_t language, uint32_t index, uint32_t perFile, const std::vector<std::u16string>& texts) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < perFile; ++i) {
            auto r = PlainRecord(i < texts.size() ? texts[i] : u"");
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        WriteBytes(FilePath(language, index), bytes);
    }

    struct Result {
        bool done = false;
        std::u16string text;
    };
    static void OnDecoded(uintptr_t user, const char16_t* text) {
        auto* r = reinterpret_cast<Result*>(user);
        r->done = true;
        r->text = text;
    }
    // Steps the cache (16 ms a step) until `done` holds; the file layer
    // reads disk files on its worker threads, so this waits for the state,
    // giving up after 10 s of real time.
    template <class Done>
    static void StepUntil(Done done) {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (!done()) {
            TextUpdate(16);
            sched_yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 10) break;
        }
    }
    // Decodes and steps the cache until the callback ran; a decode still
    // pending then is cancelled.
    Result Decode(const TextWord* text) {
        Result r;
        TextDecodeAsync(text, OnDecoded, reinterpret_cast<uintptr_t>(&r));
        StepUntil([&] { return r.done; });
        if (!r.done) TextCancelDecode(OnDecoded, reinterpret_cast<uintptr_t>(&r));
        return r;
    }
    static bool LoggedContains(const std::string& what) {
        for (auto& l : Logged())
            if (Narrow(l).find(what) != std::string::npos) return true;
        return false;
    }
    static int LoggedCount(const std::string& what) {
        int n = 0;
        for (auto& l : Logged())
            if (Narrow(l).find(what) != std::string::npos) ++n;
        return n;
    }
};

inline std::vector<TextWord> Words(const TextWord* t) {
    std::vector<TextWord> w;
    for (; *t; ++t) w.push_back(*t);
    w.push_back(0);
    return w;
}

}  // namespace texttest
