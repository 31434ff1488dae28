// Fuzz target of the IMM32 client: what an input method hands it. The input
// picks a layout and an IME (file, version, build), then a program of steps:
// a candidate list in the window system's layout, the IME's private context
// data (the context record, the private block and the data blocks it names),
// and compositions with attribute and clause strings. The stand-in keeps
// every block as an exact heap copy, so the sanitizer sees any read past
// one. Every candidate page and reading record must agree with its header.
// Seeds in corpus/ are made by hand: a Japanese list, a list whose offsets
// point outside it, private data of each IME family with counts past their
// blocks, and clause lists past the composition.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeImm.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"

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
    std::vector<uint8_t> Bytes(uint32_t max) {
        uint32_t count = Half();
        if (count > max) count = max;
        std::vector<uint8_t> b(count);
        for (auto& x : b) x = uint8_t(Byte());
        return b;
    }
};

const uint32_t kLayouts[] = {0xE0010411, 0xE0010412, 0xE0030404, 0xE0030804, 0xE0040804,
                             0xE0050804, 0xE0100804, 0xE00E0804, 0x04090409};
const char* const kFiles[] = {"TINTLGNT.IME", "MSTCIPHA.IME", "MSSCIPYA.IME", "WINABC.IME", "OTHER.IME"};

void CheckPage(void* block) {
    if (!block) return;
    ImeCandidateHeader h;
    memcpy(&h, block, sizeof h);
    if (h.stringBytes > IME_CANDIDATE_BLOCK - sizeof h || h.count > h.total) abort();
    MemFree(block);
}

void CheckReading(void* block) {
    if (!block) return;
    ImeReadingHeader h;
    memcpy(&h, block, sizeof h);
    if (h.count > IME_STRING_MAX || h.bytes != 4 * h.count) abort();
    if (h.errorIndex != 0xFFFFFFFFu && h.errorIndex > h.count) abort();
    MemFree(block);
}

// Takes every queued message through the pump and the translation.
void Drain() {
    uint32_t quit = 0;
    while (OsInputPumpMessage(&quit) && !quit) {}
    OsInputRecord r = {};
    for (; OsInputGetRecord(&r); r = {}) {
        const bool carries = r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B || r.kind == OS_INPUT_IME_D ||
                             r.kind == OS_INPUT_IME_G;
        if (carries && r.c) MemFree(reinterpret_cast<void*>(r.c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    OsInputReset();
    OsInputClearThreadQueue();
    PlatImeReset();
    ImeUseStandIn();
    ImeInstall();
    const uint32_t layout = kLayouts[r.Byte() % (sizeof kLayouts / sizeof kLayouts[0])];
    const uint32_t file = r.Byte();
    const uint32_t major = r.Byte() % 8, minor = r.Byte() % 8;
    PlatImeSetImeFile(kFiles[file % 5], major, minor, r.Byte() % 4, 400);
    PlatImeSetReadingExport(file >> 7);
    PlatImeSetLayout(layout);
    OsImeDeviceWindowCreated(7);
    OsImeDeviceCommand(1, 0, 0);
    const uint32_t game = ImeGetState()->gameContext;
    for (uint32_t step = 0; r.n && step < 16; ++step) {
        switch (r.Byte() % 4) {
            case 0: {
                auto list = r.Bytes(4096);
                CheckPage(ImmBuildCandidatePage(list.data(), uint32_t(list.size())));
                break;
            }
            case 1: {
                // Three blocks; each may name the others by handle.
                uint32_t handles[3];
                for (auto& h : handles) {
                    auto b = r.Bytes(512);
                    for (size_t i = 0; i + 4 <= b.size(); i += 4)
                        if (b[i + 3] == 0xFF) {  // a word that names a block
                            const uint32_t named = 0x1000 + b[i] % 3;
                            memcpy(b.data() + i, &named, 4);
                        }
                    h = PlatImeMakeBlock(b.data(), uint32_t(b.size()));
                }
                PlatImeSetContextRecord(game, 250 + r.Byte(), handles[r.Byte() % 3]);
                CheckReading(ImmReadPrivateReading(game));
                OsInputImeMessage(7, WM_IME_NOTIFY, IMN_PRIVATE, r.Byte());
                break;
            }
            case 2: {
                auto text = r.Bytes(700);
                auto attributes = r.Bytes(400);
                auto clauseBytes = r.Bytes(1200);
                std::vector<char16_t> units(text.size() / 2);
                if (!units.empty()) memcpy(units.data(), text.data(), units.size() * 2);
                std::vector<uint32_t> clauses(clauseBytes.size() / 4);
                if (!clauses.empty()) memcpy(clauses.data(), clauseBytes.data(), clauses.size() * 4);
                // The stand-in copies the attributes for each unit: give it
                // exactly as many as there are units.
                attributes.resize(units.size());
                PlatImeCompose(7, units.data(), uint32_t(units.size()), r.Word(), attributes.data(), clauses.data(),
                               uint32_t(clauses.size()));
                if (r.Byte() & 1) PlatImeCommit(7);
                break;
            }
            case 3: OsInputImeMessage(7, WM_CHAR, r.Half(), r.Word()); break;
        }
        Drain();
    }
    OsImeDeviceWindowDestroyed();
    Drain();
    ImeSetPlatform(nullptr);
    PlatImeSetSink(nullptr);
    OsInputSetImeModule(nullptr);
    OsInputSetImeDevice(nullptr);
    return 0;
}
