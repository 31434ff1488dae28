// A column list of 10,000 rows of two text columns (a name and a number),
// sorted by one column and the rows shown drawn, alternately by the names
// (a to z upper-cased) and by the numbers, so every round changes the order;
// against the peer: std::stable_sort of the same keys with the same
// comparisons, then the same rows drawn as texts from the sorted array into
// a plain frame of the same size. Both sides end with one frame event of
// the frame system on a device whose driver does nothing. Rounds per
// second; the ratio is printed at the end (goal: within 2 times the peer,
// a ratio of at least 0.5). The third benchmark takes turns, one round of
// each side at a time, and reports the medians of the rounds, so that the
// load of a shared machine weighs on both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Bench/BenchRatio.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"

namespace {

constexpr uint32_t kRows = 10000;
constexpr float    kWidth = 300, kHeight = 400, kNameShare = 0.5f;
constexpr uint32_t kTextLayer = 6;

// The same quantity is kept twice: value for comparing, number as five digits with leading zeros
// for drawing.
struct Key {
    std::u16string name, number;
    uint32_t       value;
};

// The fixed seed gives the same keys on each run. Ties are plentiful: the twelve words fold to
// nine when case is ignored, so 10,000 rows share at most 81 names, and the values stay below
// 5,000.
std::vector<Key> MakeKeys() {
    static const char16_t* const kWords[] = {u"ash", u"Birch", u"CEDAR", u"dogwood", u"Elm", u"fir", u"Ash",
                                             u"birch", u"ELM", u"yew", u"maple", u"Oak"};
    std::vector<Key> keys(kRows);
    uint32_t seed = 48;
    for (Key& k : keys) {
        seed = seed * 1664525u + 1013904223u;
        k.name = kWords[(seed >> 8) % 12];
        k.name += u' ';
        k.name += kWords[(seed >> 16) % 12];
        k.value = (seed >> 4) % 5000;
        k.number = std::u16string(std::u16string(u"00000").size(), u'0');
        // Fills the digits from the right, index 4 down to 0, and leaves leading zeros: 42 becomes
        // 00042.
        for (uint32_t v = k.value, i = 5; i-- > 0; v /= 10) k.number[i] = char16_t(u'0' + v % 10);
    }
    return keys;
}

// True only if a sorts strictly after b, with a to z compared as capitals. Where one text is the
// start of the other, the longer comes after; "Elm" and "ELM" give false both ways, which keeps
// them equal for a stable sort.
bool NameAfter(const char16_t* a, const char16_t* b) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (; *a && *b; ++a, ++b)
        if (up(*a) != up(*b)) return up(*a) > up(*b);
    return *a != 0;
}
// Not a three-way comparison: 1 means a belongs after b, and 0 covers both "before" and "equal".
int ByName(const char16_t* a, uint32_t, const char16_t* b, uint32_t) { return NameAfter(a, b); }
int ByNumber(const char16_t*, uint32_t a, const char16_t*, uint32_t b) { return a > b; }

// The texts are the encoded words themselves, decoded when asked.
struct Decoding {
    FrameTextDoneProc done;
    uintptr_t         user;
    std::u16string    text;
};
// Requests wait here in the order they were made until CompleteDecoding answers them.
std::vector<Decoding> g_decoding;
void* Decode(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
    // Copies the text up to its terminating zero, which Encode appends. The callback is only
    // stored here and runs later.
    g_decoding.push_back({done, user, reinterpret_cast<const char16_t*>(encoded)});
    return &g_decoding.back();
}
void Cancel(FrameTextDoneProc, uintptr_t) {}
void CompleteDecoding() {
    std::vector<Decoding> now;
    // The queue is emptied before the callbacks run, so a callback that asks for another text adds
    // to a fresh queue and not to the vector being walked.
    now.swap(g_decoding);
    for (const Decoding& d : now) d.done(d.user, d.text.c_str());
}

void Feed(uint32_t type, uint32_t ms) { FrameOnEvent(type, 4, &ms); }
void FrameEventOnce() {
    Feed(FRAME_EVT_TIME, 16);
    Feed(FRAME_EVT_FRAME, 16);
}

// The peer's frame: the rows of the sorted array that fit, drawn as texts.
struct Peer {
    const std::vector<Key>* keys = nullptr;
    // Indices into keys. The order carries over from round to round, so each sort starts from what
    // the previous one left.
    std::vector<uint32_t>   order;
    // Height of one drawn row; PeerProc divides by it, so it must be set above zero before the
    // first paint.
    float                   rowHeight = 0;
};
Peer g_peer;

uint32_t PeerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // Layers are a bit mask, so layer 6 is bit 64; a paint for other layers adds no text.
        if (c->layers & (1u << kTextLayer)) {
            FrameModelList models(8);
            const float h = g_peer.rowHeight;
            // Only rows that fit whole are drawn: a height of 400 with rows of 15 gives 26.
            const uint32_t shown = std::min<uint32_t>(uint32_t(c->height / h), uint32_t(g_peer.order.size()));
            for (uint32_t i = 0; i < shown; ++i) {
                const Key& k = (*g_peer.keys)[g_peer.order[i]];
                // y grows upwards, so row 0 lies against the top edge: with a height of 400 and
                // rows of 16 it starts at 384.
                const float y = FrameSnapToPixel(c->height - float(i + 1) * h);
                const float split = FrameSnapToPixel(kNameShare * c->width);
                FrameAddText(rec->frame, k.name.c_str(), uint32_t(-1), {0, y, split, y + h}, 0, -1, 0, 0, nullptr,
                             &models, kTextLayer);
                FrameAddText(rec->frame, k.number.c_str(), uint32_t(-1), {split, y, c->width, y + h}, 0, -1, 0, 0,
                             nullptr, &models, kTextLayer);
            }
            // The list holds handles, so each one is closed before the array that stores them goes
            // away.
            for (uint32_t i = 0; i < models.count; ++i) HandleClose(models.data[i]);
            ArrayDestroy(&models);
        }
    }
    return FrameCallNext(rec, w, l);
}

// Everything both sides need, built once. g_peer points into keys, so the object must stay where
// it was built.
struct World {
    HGrDevice             device = nullptr;
    std::vector<Key>      keys = MakeKeys();
    FrameId               list = 0, plain = 0;
    // Backing store of the texts handed to the list. Growth of the outer vector moves the inner
    // ones but not their buffers, so pointers returned by Encode stay valid.
    std::vector<std::vector<uint16_t>> encoded;

    World() {
        // The handlers go in before the device is created, so that its creation already meets the
        // driver that does nothing.
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
            DxDdiTestSetHandler(op, [](DxDevice*, const DdiCommand*) -> uint32_t { return 0; });
        device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        static const FrameEventServices services{nullptr, nullptr, nullptr,
                                                 [](uint32_t* w, uint32_t* h) {
                                                     *w = 1024;
                                                     *h = 768;
                                                 },
                                                 nullptr, nullptr};
        FrameSetEventServices(&services);
        // Static because the frame system is given its address. It is set before any cell is
        // added, since the cells' texts are decoded through it.
        static const FrameTextServices text{Decode, Cancel};
        FrameSetTextServices(&text);
        FrameInit(device);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);

        // The same share that PeerProc splits at: 0.5 of 300 puts the second column at 150.
        const float widths[1] = {kNameShare};
        const CtlListCreate creation{2, widths, nullptr};
        list = FrameCreate(FrameGetRoot(), 0, 1, CtlListProc, reinterpret_cast<uintptr_t>(&creation), nullptr);
        FrameSetRect(list, {20, 20}, {kWidth, kHeight});
        for (const Key& k : keys) {
            CtlListCellRecord r[2] = {};
            r[0].parts = CTL_LIST_PART_TEXT;
            r[0].text = Encode(k.name);
            r[0].row = -1;
            // This cell also carries its number, since ByNumber compares the numeric arguments and
            // not the texts.
            r[1].parts = CTL_LIST_PART_TEXT | CTL_LIST_PART_VALUE;
            r[1].text = Encode(k.number);
            r[1].value = k.value;
            FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(r), 0);
        }
        // Answers the requests queued while the rows were added, so the names are there before the
        // first sort compares them.
        CompleteDecoding();

        plain = FrameCreate(FrameGetRoot(), 0, 2, PeerProc, 0, nullptr);
        FrameSetRect(plain, {400, 20}, {kWidth, kHeight});
        // The peer's keys, row height and order must be in place before the first frame event,
        // because PeerProc reads them when it paints.
        g_peer.keys = &keys;
        g_peer.rowHeight = std::max(FrameGetFontHeight(plain), FrameMeasureText(plain, u"A", uint32_t(-1),
                                                                                {0, 0, 1000, 1000}, 0, -1, 0,
                                                                                nullptr).height);
        for (uint32_t i = 0; i < kRows; ++i) g_peer.order.push_back(i);
        // Run here so that the first drawing of the new frames falls outside the timed rounds.
        FrameEventOnce();
        FrameEventOnce();
    }
    const uint16_t* Encode(const std::u16string& t) {
        encoded.emplace_back(t.begin(), t.end());
        encoded.back().push_back(0);
        return encoded.back().data();
    }
};
// Built on the first call, which the benchmarks make before their timed loops. They all share it,
// so the row order one leaves behind is where the next begins.
World& TheWorld() {
    static World w;
    return w;
}

// Even rounds sort column 0 by name, odd rounds column 1 by number; the frame event then draws the
// result within the same round.
void OursRound(World& w, uint32_t round) {
    const CtlListSort s = (round & 1) ? CtlListSort{1, ByNumber} : CtlListSort{0, ByName};
    FrameSendMessage(w.list, CTL_LIST_MSG_SORT, reinterpret_cast<uintptr_t>(&s), 0);
    FrameEventOnce();
}

void PeerRound(World& w, uint32_t round) {
    std::vector<uint32_t>& o = g_peer.order;
    if (round & 1) {
        std::stable_sort(o.begin(), o.end(), [&](uint32_t a, uint32_t b) { return w.keys[a].value < w.keys[b].value; });
    } else {
        std::stable_sort(o.begin(), o.end(), [&](uint32_t a, uint32_t b) {
            // The arguments are swapped: a comes before b exactly when b sorts after a. Equal
            // names give false both ways, as std::stable_sort requires.
            return NameAfter(w.keys[b].name.c_str(), w.keys[a].name.c_str());
        });
    }
    // Sorting a plain array tells the frame system nothing, so the text layer is marked for
    // repainting by hand; otherwise the event would have no reason to draw the new order.
    FrameInvalidateLayers(w.plain, 1u << kTextLayer);
    FrameEventOnce();
}

void BM_ColumnListSortAndDraw(benchmark::State& state) {
    World& w = TheWorld();
    uint32_t round = 0;
    for (auto _ : state) OursRound(w, round++);
    state.SetItemsProcessed(state.iterations());
}

void BM_StableSortAndDrawArray(benchmark::State& state) {
    World& w = TheWorld();
    uint32_t round = 0;
    for (auto _ : state) PeerRound(w, round++);
    state.SetItemsProcessed(state.iterations());
}

void BM_ColumnListAgainstPeerInTurns(benchmark::State& state) {
    World& w = TheWorld();
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, peer;
    uint32_t round = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Both sides get the same round number and so sort by the same column. t1 closes the first
        // measurement and opens the second.
        OursRound(w, round);
        const auto t1 = Clock::now();
        PeerRound(w, round);
        const auto t2 = Clock::now();
        ++round;
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        peer.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    BenchRatioSetTurns(state, ours, peer);  // rounds per second
}

BENCHMARK(BM_ColumnListSortAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortAndDrawArray)->Unit(benchmark::kMillisecond);
// The minimum time becomes part of the registered name as "/min_time:2.000", and main must look
// the benchmark up under that full name. Its peer name there is empty because this benchmark times
// both sides itself.
BENCHMARK(BM_ColumnListAgainstPeerInTurns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"Column list 10,000 rows: sort + draw", "BM_ColumnListSortAndDraw",
                            "BM_StableSortAndDrawArray"},
                           {"Column list sort + draw, in turns", "BM_ColumnListAgainstPeerInTurns/min_time:2.000", ""}});
}
