// A skill list of 1,000 skills in the detailed look regrouped when its
// grouping changes (attribute, then cost, then type, in turn), the groups'
// labels and the entries' names decoded as the text service answers them;
// against the peer: a benchmark-only vector of the same entries whose group
// key, sort key, label and name are taken by the same groupings and put in
// the list's order with std::stable_sort. Regroupings per second; the ratio
// is printed at the end (goal: within 3 times the peer, a ratio of at least
// 0.33). A third benchmark takes turns, one regrouping of each side at a
// time, and compares their medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Bench/BenchRatio.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Tests/Support/TestScratch.h"
#include "Client/Const/ConstSkill.h"

namespace {

constexpr uint32_t kSkills = 1000;
const uint32_t     kGroupings[3] = {GM_SKLIST_BY_ATTRIBUTE, GM_SKLIST_BY_COST, GM_SKLIST_BY_TYPE};

// Decodes turn each word into its character; the answers come when the
// benchmark settles them, as the text service's do a little later.
struct Pending {
    FrameTextDoneProc done;
    uintptr_t         user;
    std::u16string    text;
    bool              cancelled;
};
std::vector<Pending> g_pending;
void* Decode(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
    std::u16string t;
    for (; *encoded; ++encoded) t.push_back(char16_t(*encoded));
    g_pending.push_back({done, user, t, false});
    return &g_pending.back();
}
void Cancel(FrameTextDoneProc done, uintptr_t user) {
    for (Pending& p : g_pending)
        if (p.done == done && p.user == user) p.cancelled = true;
}
void Settle() {
    while (!g_pending.empty()) {
        std::vector<Pending> now;
        now.swap(g_pending);
        for (const Pending& p : now)
            if (!p.cancelled) p.done(p.user, p.text.c_str());
    }
}

uint32_t g_grouping = 0;
uint32_t PrefValue(uint32_t index) { return index == PR_VALUE_SKILL_LIST_SORT ? g_grouping : 2; }
void     PrefSet(uint32_t, uint32_t) {}
uint32_t PrefFlag(uint32_t) { return 0; }

void ChangeGrouping(uint32_t g) {
    g_grouping = g;
    const uint32_t words[2] = {PR_VALUE_SKILL_LIST_SORT, g};
    FrameBroadcast(PR_MSG_VALUE, reinterpret_cast<uintptr_t>(words), 0);
}

struct World {
    HGrDevice  device = nullptr;
    HArchive   archive = nullptr;
    PropBlock* block = nullptr;
    FrameId    list = 0;
    std::vector<uint32_t> skills;
    World() {
        const std::string path = TestScratchForProcess("skilllist-bench") + "/list.dat";
        const std::u16string wide(path.begin(), path.end());
        archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        FileSetDefaultArchive(archive);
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
        FrameInit(device);
        static const FrameTextServices texts{Decode, Cancel};
        FrameSetTextServices(&texts);
        static const CtlServices ctl{nullptr, nullptr, nullptr, PrefValue, PrefSet, PrefFlag, nullptr};
        CtlSetServices(&ctl);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        for (uint32_t code = 1; code < 19; ++code) ConstSkillSetEnergyCost(code, 5 * (code % 5));
        uint32_t seed = 64;
        for (uint32_t i = 0; i < kSkills; ++i) {
            seed = seed * 1664525u + 1013904223u;
            SkillDef d;
            d.attribute = uint8_t((seed >> 8) % 60);  // 51 and above: no attribute
            if (d.attribute > 51) d.attribute = 51;
            d.titleTrack = uint8_t(d.attribute == 51 ? (seed >> 16) % 49 : 48);
            d.energyCostCode = uint8_t((seed >> 12) % 19);
            d.adrenaline = uint16_t(d.energyCostCode ? 0 : (seed >> 20) % 200);
            d.type = (seed >> 4) % 24;
            d.nameText = 1000 + (seed >> 9) % 50000;
            const uint32_t skill = 1 + i * 3;
            ConstSkillSet(skill, d);
            skills.push_back(skill);
        }
        list = FrameCreate(FrameGetRoot(), 0, 1, GmCtlSkListProc, 0, nullptr);
        FrameSetRect(list, {0, 0}, {600, 700});
        for (uint32_t s : skills) {
            const GmSkListEntryRecord r{s, 0};
            FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        Settle();
    }
};
World& TheWorld() {
    static World w;
    return w;
}

void BM_SkillListRegroup1000(benchmark::State& state) {
    World& w = TheWorld();
    uint32_t turn = 0;
    for (auto _ : state) {
        ChangeGrouping(kGroupings[++turn % 3]);
        Settle();
    }
    benchmark::DoNotOptimize(w.list);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkillListRegroup1000)->Unit(benchmark::kMillisecond);

// The peer's entries: the same skills, keyed by the same groupings.
struct PeerEntry {
    uint32_t       skill, key;
    int32_t        sortKey;
    std::u16string label, name;
};

std::u16string WordsOf(const uint16_t* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(char16_t(*t));
    return s;
}

struct PeerList {
    std::vector<PeerEntry> entries;
    explicit PeerList(const World& w) {
        for (uint32_t s : w.skills)
            entries.push_back({s, 0, 0, {}, WordsOf(TextEncodeId(ConstSkillGet(s)->nameText))});
    }
    void Regroup(uint32_t g) {
        for (PeerEntry& e : entries) {
            const GmSkListGroupInfo info = GmSkListGroupOf(g, e.skill, 0);
            e.key = info.key;
            e.sortKey = info.sortKey;
            e.label = WordsOf(info.label);
        }
        std::stable_sort(entries.begin(), entries.end(), [](const PeerEntry& a, const PeerEntry& b) {
            if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
            if (a.label != b.label) return a.label < b.label;
            if (a.key != b.key) return a.key < b.key;
            return a.name < b.name;
        });
        benchmark::DoNotOptimize(entries.data());
    }
};

void BM_PeerStableSort1000(benchmark::State& state) {
    PeerList peer(TheWorld());
    uint32_t turn = 0;
    for (auto _ : state) peer.Regroup(kGroupings[++turn % 3]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerStableSort1000)->Unit(benchmark::kMillisecond);

// Both sides a round each in turn, their medians compared: the load of a
// shared machine weighs on both alike.
void BM_SkillListAgainstPeerInTurns(benchmark::State& state) {
    World& w = TheWorld();
    PeerList peer(w);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs;
    uint32_t turn = 0;
    for (auto _ : state) {
        const uint32_t g = kGroupings[++turn % 3];
        const auto t0 = Clock::now();
        ChangeGrouping(g);
        Settle();
        const auto t1 = Clock::now();
        peer.Regroup(g);
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    benchmark::DoNotOptimize(w.list);
    BenchRatioSetTurns(state, ours, theirs);  // regroupings per second
}
BENCHMARK(BM_SkillListAgainstPeerInTurns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const int rc = BenchRatioMain(
        argc, argv,
        {{"Regroup 1,000 skills", "BM_SkillListRegroup1000", "BM_PeerStableSort1000"},
         {"Regroup 1,000 skills, in turns", "BM_SkillListAgainstPeerInTurns/min_time:2.000", ""}});
    // The list's frames (and the timers of their icons) go before the
    // context, the device and the archive after them.
    World& w = TheWorld();
    FrameShutdown();
    ExeSetContext(nullptr);
    PropDestroy(w.block);
    if (w.device) HandleClose(w.device);
    FileSetDefaultArchive(nullptr);
    if (w.archive) HandleClose(w.archive);
    return rc;
}
