// The split compressor against the whole-buffer one: the same bytes for
// every input, whatever the order or threads its jobs run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Base/compress/CmpIo.h"
#include "Base/compress/CmpSplit.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Lcg {
    uint32_t x;
    uint32_t Next() { return x = x * 1664525 + 1013904223; }
    uint8_t  Byte() { return uint8_t(Next() >> 24); }
};

// Numbered text records with a random field, as the file client stores them.
Bytes Records(uint32_t size, uint32_t seed = 1) {
    Bytes v;
    Lcg   g{0x9E3779B9u * seed};
    while (v.size() < size) {
        char line[64];
        int  n = std::snprintf(line, sizeof line, "record %u of file %u: value %08x\n", uint32_t(v.size()), seed,
                               g.Next());
        v.insert(v.end(), line, line + n);
    }
    v.resize(size);
    return v;
}

Bytes Random(uint32_t size, uint32_t seed = 7) {
    Bytes v(size);
    Lcg   g{seed};
    for (auto& b : v) b = g.Byte();
    return v;
}

// Runs of one byte, of random lengths from 1 to 600.
Bytes Runs(uint32_t size) {
    Bytes v;
    Lcg   g{3};
    while (v.size() < size) v.insert(v.end(), 1 + g.Next() % 600, uint8_t(g.Next() >> 28));
    v.resize(size);
    return v;
}

// A random block of `period` bytes over and over.
Bytes Periodic(uint32_t size, uint32_t period) {
    Bytes block = Random(period, period), v;
    while (v.size() < size) v.insert(v.end(), block.begin(), block.end());
    v.resize(size);
    return v;
}

// Random bytes with copies of earlier stretches (up to 2000 bytes, from up
// to 32 KiB back) spread over them, so that long matches start just before
// and end just after every segment boundary.
Bytes Copies(uint32_t size) {
    Bytes v = Random(4096, 11);
    Lcg   g{5};
    while (v.size() < size) {
        uint32_t back = 1 + g.Next() % (v.size() < 32768 ? uint32_t(v.size()) : 32768u);
        uint32_t len  = 3 + g.Next() % 2000;
        for (uint32_t k = 0; k < len; ++k) v.push_back(v[v.size() - back]);
        for (uint32_t k = g.Next() % 40; k > 0; --k) v.push_back(g.Byte());
    }
    v.resize(size);
    return v;
}

// Text with 100 random bytes at 64 KiB (a segment start for 2 and for 4
// segments) that repeat those 32 KiB before: the longest distance there is,
// reached only through the first position the job links before its segment.
// Random bytes just before 64 KiB make the parse arrive there with no match
// pending.
Bytes FarEdge() {
    Bytes v = Records(128 * 1024, 4), r = Random(100, 13), q = Random(300, 17);
    std::memcpy(v.data() + 32768, r.data(), r.size());
    std::memcpy(v.data() + 65536 - q.size(), q.data(), q.size());
    std::memcpy(v.data() + 65536, r.data(), r.size());
    return v;
}

// Random bytes, then zeros from 100 bytes before the second of two
// segments (the first takes 12 KiB more than half): the first job's parse
// is one token a byte and, on the zeros, never agrees with the second's
// (their settled positions differ by 100 modulo 258), so the end step parses
// on to the end and its token record outgrows the segment's.
Bytes RandomThenZeros() {
    constexpr uint32_t kSize = 128 * 1024, kSecond = 12288 + (kSize - 12288) / 2;
    Bytes              v = Random(kSize, 19);
    std::fill(v.begin() + (kSecond - 100), v.end(), 0);
    return v;
}

// Text, a stretch of zeros, random bytes and text again.
Bytes Mixed(uint32_t size) {
    Bytes v = Records(size / 4, 2), z(size / 4, 0), r = Random(size / 4), t = Records(size - 3 * (size / 4), 3);
    v.insert(v.end(), z.begin(), z.end());
    v.insert(v.end(), r.begin(), r.end());
    v.insert(v.end(), t.begin(), t.end());
    return v;
}

Bytes Whole(const Bytes& in) {
    Bytes    out(in.size());
    uint32_t size = 0;
    CmpCompress(out.data(), &size, in.data(), uint32_t(in.size()), nullptr, 0, 0);
    out.resize(size);
    return out;
}

// Runs the jobs through `run` (which must run each exactly once) and ends
// the split.
Bytes Split(const Bytes& in, uint32_t segments, const std::function<void(CmpSplit*, uint32_t)>& run) {
    CmpSplit* split = CmpSplitBegin(in.data(), uint32_t(in.size()), segments);
    EXPECT_NE(split, nullptr);
    if (!split) return {};
    run(split, CmpSplitJobs(split));
    Bytes    out(in.size() + 64, 0xCD);
    uint32_t size = 0xFFFFFFFF;
    CmpSplitEnd(split, out.data(), &size);
    EXPECT_LE(size, in.size());
    out.resize(size <= in.size() ? size : 0);
    return out;
}

void RunReversed(CmpSplit* split, uint32_t jobs) {
    for (uint32_t j = jobs; j-- > 0;) CmpSplitRun(split, j);
}

void RunOnThreads(CmpSplit* split, uint32_t jobs) {
    std::vector<std::thread> threads;
    for (uint32_t j = 0; j < jobs; ++j) threads.emplace_back([split, j] { CmpSplitRun(split, j); });
    for (auto& t : threads) t.join();
}

struct Case {
    std::string name;
    Bytes       input;
};

std::vector<Case> Cases() {
    std::vector<Case> c;
    c.push_back({"empty", {}});
    c.push_back({"one byte", {42}});
    c.push_back({"text 100", Records(100)});
    // Around the size where a second job is taken, the segment size and the
    // overlap a job parses past its end.
    for (uint32_t size : {32767u, 32768u, 65535u, 65536u, 65537u, 65536u + 1023u, 65536u + 1024u, 65536u + 1025u,
                          65536u + 4095u, 65536u + 4096u, 65536u + 4097u,
                          98303u, 98304u, 98305u, 131071u, 131072u, 131073u})
        c.push_back({"text " + std::to_string(size), Records(size)});
    c.push_back({"text 256 KiB", Records(256 * 1024)});
    c.push_back({"text 1 MiB + 3", Records(1024 * 1024 + 3, 9)});
    c.push_back({"random 256 KiB", Random(256 * 1024)});
    c.push_back({"random 70000", Random(70000)});
    c.push_back({"runs 256 KiB", Runs(256 * 1024)});
    c.push_back({"copies 256 KiB", Copies(256 * 1024)});
    c.push_back({"copies 200001", Copies(200001)});
    c.push_back({"zeros 256 KiB", Bytes(256 * 1024, 0)});
    c.push_back({"zeros 100000", Bytes(100000, 0)});
    c.push_back({"period 258", Periodic(256 * 1024, 258)});
    c.push_back({"period 257", Periodic(256 * 1024, 257)});
    c.push_back({"period 259", Periodic(200000, 259)});
    c.push_back({"period 3", Periodic(150000, 3)});
    c.push_back({"mixed 300000", Mixed(300000)});
    c.push_back({"match at the window's far edge", FarEdge()});
    c.push_back({"random, then zeros that never agree", RandomThenZeros()});
    return c;
}

TEST(CmpSplit, SameBytesAsTheWholeBufferCompressor) {
    for (const Case& c : Cases()) {
        const Bytes whole = Whole(c.input);
        for (uint32_t segments : {1u, 2u, 3u, 4u, 8u, CMP_SPLIT_MAX + 0u}) {
            const Bytes split = Split(c.input, segments, RunReversed);
            EXPECT_EQ(split.size(), whole.size()) << c.name << ", " << segments << " segments";
            EXPECT_TRUE(split == whole) << c.name << ", " << segments << " segments";
        }
    }
}

TEST(CmpSplit, SameBytesWithJobsOnConcurrentThreads) {
    const Bytes inputs[] = {Records(256 * 1024), Copies(256 * 1024), Bytes(256 * 1024, 0), Periodic(256 * 1024, 258),
                            Random(256 * 1024)};
    for (const Bytes& in : inputs) {
        const Bytes whole = Whole(in);
        for (uint32_t segments : {4u, 8u}) EXPECT_TRUE(Split(in, segments, RunOnThreads) == whole) << segments;
    }
}

// Input that does not compress is stored raw, as by CmpCompress, whether
// the writer overflows early (random bytes) or the stream just misses the
// margin of four bytes.
TEST(CmpSplit, IncompressibleInputIsStoredRaw) {
    Bytes random = Random(256 * 1024);
    EXPECT_TRUE(Split(random, 8, RunReversed) == random);

    // Random bytes with a compressible head: find the head length where the
    // stream stops fitting, and check both sides of it.
    Bytes    tail = Random(140000, 21);
    uint32_t lo = 0, hi = 20000;
    auto     make = [&](uint32_t zeros) {
        Bytes v(zeros, 0);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    while (hi - lo > 1) {
        uint32_t mid = (lo + hi) / 2;
        (Whole(make(mid)).size() == mid + tail.size() ? lo : hi) = mid;
    }
    for (uint32_t zeros : {lo, hi}) {
        const Bytes in = make(zeros), whole = Whole(in);
        EXPECT_TRUE(Split(in, 4, RunReversed) == whole) << zeros;
    }
    EXPECT_EQ(Whole(make(lo)).size(), lo + tail.size());
    EXPECT_LT(Whole(make(hi)).size(), hi + tail.size());
}

TEST(CmpSplit, JobCountFollowsTheInputSize) {
    struct Row {
        uint32_t size, segments, low, high;
    } rows[] = {
        {0, 8, 1, 1},       {1000, 8, 1, 1},        {65535, 8, 1, 1},  {65536, 8, 1, 2},
        {256 * 1024, 8, 4, 8}, {256 * 1024, 2, 2, 2}, {256 * 1024, 1, 1, 1}, {4 << 20, CMP_SPLIT_MAX, 1, CMP_SPLIT_MAX},
    };
    std::vector<uint8_t> buf(4 << 20, 'a');
    for (const Row& r : rows) {
        CmpSplit* s = CmpSplitBegin(buf.data(), r.size, r.segments);
        ASSERT_NE(s, nullptr);
        EXPECT_GE(CmpSplitJobs(s), r.low) << r.size << " / " << r.segments;
        EXPECT_LE(CmpSplitJobs(s), r.high) << r.size << " / " << r.segments;
        CmpSplitAbandon(s);
    }
}

// Abandoning frees a split with none, some or all of its jobs run (the
// sanitizer builds report a leak or a bad free).
TEST(CmpSplit, AbandonAfterAnyNumberOfJobs) {
    const Bytes in = Records(256 * 1024);
    for (uint32_t ran : {0u, 1u, 3u, 8u}) {
        CmpSplit* s = CmpSplitBegin(in.data(), uint32_t(in.size()), 8);
        ASSERT_NE(s, nullptr);
        for (uint32_t j = 0; j < ran && j < CmpSplitJobs(s); ++j) CmpSplitRun(s, j);
        CmpSplitAbandon(s);
    }
}

}  // namespace
