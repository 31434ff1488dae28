// Fuzz target of the input-method front end: the input is a program of
// operations on the composition record and the records the front end builds
// from what an input method hands it (edit texts, selections, composition
// and result strings with cursors, attribute runs, candidate lists, reading
// strings) and of posted records with blocks. After every step the record
// must hold a terminated text with start <= end <= its length, and every
// block built must agree with its own header. Strings are read from exact
// heap copies, so the sanitizer sees any read past them.
// Seeds in corpus/ are small programs made by hand: a composition with runs
// and a result, a stale selection past the text, long candidates, a posted
// status record and posted blocks of every code; the regress-* seeds are
// inputs the fuzzer found (runs left past a shortened text, a selection
// past the text while composing).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t         n;
    uint32_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24; }
    // A string of up to `max` units as an exact heap copy.
    std::vector<char16_t> Text(uint32_t max) {
        uint32_t count = Byte() | Byte() << 8;
        if (count > max) count = max;
        std::vector<char16_t> s(count);
        for (auto& c : s) c = char16_t(Byte() | Byte() << 8);
        return s;
    }
};

void Check() {
    const ImeComposition* c = ImeGetState()->comp;
    if (!c) return;
    if (c->text.empty() || c->text.back() != 0) abort();
    const uint32_t n = uint32_t(c->text.size()) - 1;
    // After a result the cursor word keeps its value (a stale one); while
    // composing it lies inside the text.
    if (c->start > c->end || c->end > n || (c->composing && c->cursor > n)) abort();
}

void CheckSnapshot() {
    auto* block = static_cast<uint8_t*>(ImeCompSnapshot());
    ImeSnapshotHeader h;
    memcpy(&h, block, sizeof h);
    if (h.runsBytes != h.runCount * 12 || h.runCount > IME_RUN_MAX || h.textBytes < 2) abort();
    uint16_t last;
    memcpy(&last, block + sizeof h + h.textBytes - 2, 2);
    if (last != 0) abort();
    const uint32_t n = h.textBytes / 2 - 1;
    for (uint32_t i = 0; i < h.runCount; ++i) {
        ImeRun r;
        memcpy(&r, block + sizeof h + h.textBytes + 12 * i, sizeof r);
        if (r.start > n || r.end > n) abort();
    }
    MemFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImeInit();
    Reader r{data, size};
    for (uint32_t step = 0; r.n && step < 64; ++step) {
        switch (r.Byte() % 10) {
            case 0: {
                auto s = r.Text(600);
                s.push_back(0);
                ImeSetDocumentText(s.data(), uint32_t(s.size()));
                break;
            }
            case 1: {
                const uint32_t a = r.Word(), b = r.Word(), c = r.Word();
                ImeSetSelection(a, b, c);
                break;
            }
            case 2: {
                auto           s = r.Text(600);
                const uint32_t cursor = r.Word();
                ImeCompReplaceComposition(s.data(), uint32_t(s.size()), cursor, r.Byte() & 1);
                break;
            }
            case 3: {
                auto s = r.Text(600);
                ImeCompReplaceResult(s.data(), uint32_t(s.size()));
                break;
            }
            case 4: {
                std::vector<ImeRun> runs(r.Byte() + r.Byte());
                for (auto& run : runs) run = {r.Word(), r.Word(), r.Byte() % 7};
                ImeCompSetRuns(uint32_t(runs.size()), runs.data());
                break;
            }
            case 5: ImeCompEnd(); break;
            case 6: CheckSnapshot(); break;
            case 7: {
                std::vector<std::vector<char16_t>> strings(r.Byte() % 40);
                std::vector<const char16_t*>       ptrs;
                std::vector<uint32_t>              lengths;
                for (auto& s : strings) {
                    s = r.Text(400);
                    ptrs.push_back(s.data());
                    lengths.push_back(uint32_t(s.size()));
                }
                auto* block = static_cast<uint8_t*>(ImeMakeCandidatePage(1, r.Word(), 1, r.Word(), 0, 9, ptrs.data(),
                                                                         lengths.data(), uint32_t(ptrs.size())));
                ImeCandidateHeader h;
                memcpy(&h, block, sizeof h);
                if (h.stringBytes > IME_CANDIDATE_BLOCK - sizeof h || h.count > ptrs.size()) abort();
                MemFree(block);
                break;
            }
            case 8: {
                auto  s = r.Text(600);
                auto* block = static_cast<uint8_t*>(ImeMakeReading(1, s.data(), uint32_t(s.size()), r.Word()));
                ImeReadingHeader h;
                memcpy(&h, block, sizeof h);
                if (h.count > IME_STRING_MAX || h.bytes != 4 * h.count) abort();
                MemFree(block);
                break;
            }
            case 9: {
                const uint32_t code = IME_POST_EVENT + r.Byte() % 8;
                void*          block = nullptr;
                if (r.Byte() & 1) {
                    block = MemAlloc(sizeof(OsInputRecord), 0, __FILE__, __LINE__);
                    auto* b = static_cast<uint8_t*>(block);
                    for (size_t i = 0; i < sizeof(OsInputRecord); ++i) b[i] = uint8_t(r.Byte());
                }
                OsInputMsg    m = {1, code, 0, 0, reinterpret_cast<uintptr_t>(block)};
                OsInputRecord out = {};
                const uint32_t made = ImeConvertEvent(&m, &out);
                if (code == IME_POST_EVENT) {
                    // The posted block is the front end's to free.
                    if (made && out.c) abort();
                } else if (made && out.c) {
                    MemFree(reinterpret_cast<void*>(out.c));
                } else if (block) {
                    MemFree(block);  // not taken (a code the front end does not know)
                }
                break;
            }
        }
        Check();
    }
    ImeShutdown();
    return 0;
}
