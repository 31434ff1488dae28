// Fuzz target of the text-services client over what a text service hands
// it, through the tests' framework (Tests/Engine/Ime/TsfFramework.h): the
// input is a program of candidate lists (strings, selection, current page,
// page index, update flags, the list's own id), reading elements (string,
// error index, orientation), compositions with attribute ranges of any
// extent and atom, commits, ends of elements and the device's commands.
// Every record posted must agree with its own header. Seeds in corpus/ are
// made by hand: a list with its page index past its end, a page of twelve,
// attribute ranges past the composition and past position 256, and a
// reading longer than a record holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Tests/Engine/Ime/TsfFramework.h"

using namespace tsftest;

namespace {

struct Reader {
    const uint8_t* p;
    size_t         n;
    uint32_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint32_t Half() { return Byte() | Byte() << 8; }
    uint32_t Word() { return Half() | Half() << 16; }
    std::u16string Text(uint32_t max) {
        uint32_t count = Byte();
        if (count > max) count = max;
        std::u16string s;
        for (uint32_t i = 0; i < count; ++i) s.push_back(char16_t(Half()));
        return s;
    }
};

// Takes the posted records as the input layer does and checks each block.
void Drain() {
    OsInputRecord r = {};
    for (; OsInputGetRecord(&r); r = {}) {
        const auto* b = reinterpret_cast<const uint8_t*>(r.c);
        if (!b) continue;
        if (r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B) {
            ImeCandidateHeader h;
            memcpy(&h, b, sizeof h);
            if (h.stringBytes > IME_CANDIDATE_BLOCK - sizeof h || h.count > 10) abort();
        } else if (r.kind == OS_INPUT_IME_D) {
            ImeReadingHeader h;
            memcpy(&h, b, sizeof h);
            if (h.count > IME_STRING_MAX || h.bytes != 4 * h.count) abort();
        } else if (r.kind == OS_INPUT_IME_G) {
            ImeSnapshotHeader h;
            memcpy(&h, b, sizeof h);
            if (h.textBytes < 2 || h.runCount > IME_RUN_MAX || h.runsBytes != 12 * h.runCount) abort();
            const uint32_t n = h.textBytes / 2 - 1;
            for (uint32_t i = 0; i < h.runCount; ++i) {
                ImeRun run;
                memcpy(&run, b + sizeof h + h.textBytes + 12 * i, sizeof run);
                if (run.start > n || run.end > n) abort();
            }
        } else {
            continue;
        }
        MemFree(reinterpret_cast<void*>(r.c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    OsInputReset();
    OsInputClearThreadQueue();
    Framework fw;
    g_fw = &fw;
    ImeSetPlatform(&kPlatform);
    ImeInstall();
    fw.profiles.language = uint16_t(r.Half());
    OsImeDeviceWindowCreated(7);
    OsImeDeviceSetOwnUi(r.Byte() & 1);
    OsImeDeviceCommand(1, 0, 0);
    CandidateList  lists[2];
    ReadingElement reading;
    fw.elements.items = {{1, &lists[0]}, {2, &lists[1]}, {3, &reading}};
    View view;
    std::vector<Range> ranges;
    ranges.reserve(64);
    auto* sink = fw.Sink<ITfUIElementSink>(IID_ITfUIElementSink);
    for (uint32_t step = 0; sink && r.n && step < 24; ++step) {
        const uint32_t op = r.Byte() % 8;
        switch (op) {
            case 0: {  // a candidate list's contents
                CandidateList& l = lists[r.Byte() & 1];
                l.strings.assign(r.Byte() % 40, u"");
                for (auto& s : l.strings) s = r.Text(300);
                l.selection = r.Byte() % 50;
                l.page = r.Byte() % 8;
                l.flags = r.Byte();
                l.pages.assign(r.Byte() % 8, 0);
                for (auto& p : l.pages) p = r.Byte();
                if (r.Byte() & 1) l.guid = IME_CANDIDATES_ACROSS;
                break;
            }
            case 1: {
                int32_t show = 0;
                sink->BeginUIElement(1 + r.Byte() % 3, &show);
                break;
            }
            case 2: sink->UpdateUIElement(1 + r.Byte() % 4); break;
            case 3: sink->EndUIElement(1 + r.Byte() % 4); break;
            case 4:
                reading.text = r.Text(300);
                reading.error = r.Word();
                reading.vertical = int32_t(r.Byte() & 1);
                break;
            case 5: {  // a composition with attribute ranges
                const std::u16string text = r.Text(300);
                std::vector<Range*> changed;
                for (uint32_t k = r.Byte() % 4; k && ranges.size() < ranges.capacity(); --k) {
                    ranges.emplace_back(int32_t(r.Half()) - 8, int32_t(r.Half()) - 8, int32_t(100 + r.Byte() % 9));
                    changed.push_back(&ranges.back());
                }
                Compose(&fw, view, text, changed);
                break;
            }
            case 6: Commit(&fw, view); break;
            case 7: OsImeDeviceCommand(r.Byte() % 7, r.Byte(), r.Byte()); break;
        }
        Drain();
    }
    OsImeDeviceWindowDestroyed();
    Drain();
    ImeSetPlatform(nullptr);
    OsInputSetImeModule(nullptr);
    OsInputSetImeDevice(nullptr);
    g_fw = nullptr;
    return 0;
}
