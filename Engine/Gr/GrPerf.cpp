// Performance counters, the snapshot list behind the frame statistics, and
// performance graphs.
#include "Engine/Gr/GrPerf.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrDeviceInternal.h"

// Running totals since the last GrPerfReset. Snapshots copy the whole block, so the value over an
// interval is the difference of two copies, and unsigned subtraction keeps that right across one
// wrap of a counter.
uint32_t GrPerfCounters[GR_PERF_COUNTERS] = {};

namespace {

constexpr const char* kSrc = "GrPerf";

// Holds the running totals at a frame end, not that frame's own counts. A node sits on the
// oldest-to-newest list or on the free list, never on both, and next links it in either.
struct Snapshot {
    uint32_t  counters[GR_PERF_COUNTERS];
    uint32_t  time;
    Snapshot* next;
};

// Oldest first; nodes that leave go to the free list.
Snapshot* g_oldest = nullptr;
// Null exactly when g_oldest is null; Append relies on this to tell the first node from a later
// one.
Snapshot* g_newest = nullptr;
Snapshot* g_free = nullptr;
uint32_t  g_count = 0;

// A recycled node still holds its old counters and time, so the caller must fill both; only next
// is set here.
Snapshot* NewNode() {
    Snapshot* s = g_free;
    if (s)
        g_free = s->next;
    else
        s = static_cast<Snapshot*>(MemAlloc(sizeof(Snapshot), 0, kSrc, 33));
    s->next = nullptr;
    return s;
}

void Append(const uint32_t* counters, uint32_t time) {
    Snapshot* s = NewNode();
    memcpy(s->counters, counters, sizeof(s->counters));
    s->time = time;
    if (g_newest)
        g_newest->next = s;
    else
        g_oldest = s;
    g_newest = s;
    ++g_count;
}

void EnsureStarted() {
    if (g_oldest) return;
    // An all-zero base lets the first frame be measured by the same subtraction as later ones.
    // Append copies the array, so a local is enough.
    const uint32_t zero[GR_PERF_COUNTERS] = {};
    Append(zero, TimeGetMs());
}

}  // namespace

void GrPerfReset() {
    // The nodes are kept for reuse, so EnsureStarted below takes one of them instead of allocating
    // when the list held any.
    while (g_oldest) {
        Snapshot* s = g_oldest;
        g_oldest = s->next;
        s->next = g_free;
        g_free = s;
    }
    g_newest = nullptr;
    g_count = 0;
    // The live counters and the new base snapshot must both start at zero, or the frame check in
    // GrPerfFrameEnd would fail at the next frame.
    memset(GrPerfCounters, 0, sizeof(GrPerfCounters));
    EnsureStarted();
}

uint32_t GrPerfSnapshotCount() {
    EnsureStarted();
    return g_count;
}

uint32_t GrPerfAddCounter(uint32_t index, uint32_t value) {
    // GR_PERF_FRAMES (4) is refused: an extra count between two snapshots would break the check in
    // GrPerfFrameEnd.
    ASSERT_AT(index == 2 || index == 6 || index == 7 || (index >= 14 && index <= 17), kSrc, 79);
    return GrPerfCounters[index] += value;
}

uint32_t GrPerfGetStat(uint32_t index, uint32_t kind) {
    ASSERT_AT(index < GR_PERF_COUNTERS && kind <= 4, kSrc, 84);
    EnsureStarted();
    const Snapshot* o = g_oldest;
    const Snapshot* n = g_newest;
    switch (kind) {
        case 0: {
            const uint32_t f = n->counters[GR_PERF_FRAMES] - o->counters[GR_PERF_FRAMES];
            // Right after a start or reset one snapshot is both oldest and newest, so f is 0; at
            // least one GrPerfFrameEnd must come before an average is asked for.
            ASSERT_AT(f != 0, kSrc, 91);
            const uint32_t d = n->counters[index] - o->counters[index];
            // Adding half the divisor rounds to nearest: 7 events over 4 frames give (7 + 2) / 4 =
            // 2, where plain division would give 1.
            return (d + f / 2) / f;
        }
        case 1: return GrPerfCounters[index] - n->counters[index];
        case 2: {
            // With a single snapshot no frame has ended yet, and the walk below would run off the
            // end of the list looking for a predecessor.
            if (o == n) return 0;
            const Snapshot* prev = o;
            while (prev->next != n) prev = prev->next;
            return n->counters[index] - prev->counters[index];
        }
        case 3: return n->counters[index] - o->counters[index];
        default: return n->counters[index];
    }
}

void GrPerfFrameEnd() {
    EnsureStarted();
    ++GrPerfCounters[GR_PERF_FRAMES];
    // The frame count must advance by exactly one between snapshots, since the averages divide by
    // its difference.
    ASSERT_AT(GrPerfCounters[GR_PERF_FRAMES] == g_newest->counters[GR_PERF_FRAMES] + 1, kSrc, 110);
    const uint32_t now = TimeGetMs();
    Append(GrPerfCounters, now);
    // Tests the second oldest, so the list keeps one snapshot at least a second old once there is
    // one. With times 0, 400, 900 and now 1500, the node at 0 goes (1500 - 400 = 1100) and the one
    // at 400 stays (1500 - 900 = 600). The node just appended has age 0, so it and its predecessor
    // survive.
    while (g_oldest->next && now - g_oldest->next->time >= 1000) {
        Snapshot* s = g_oldest;
        g_oldest = s->next;
        s->next = g_free;
        g_free = s;
        --g_count;
    }
}

// ------------------------------------------------------------------- graphs

namespace {
char16_t** CloneList(uint32_t n, const char16_t* const* list) {
    if (!n) return nullptr;
    auto** out = static_cast<char16_t**>(MemAlloc(n * sizeof(char16_t*), 0, kSrc, 129));
    // A null entry becomes an owned empty string, so FreeList can treat the entries alike.
    for (uint32_t i = 0; i < n; ++i) out[i] = StrClone(list[i] ? list[i] : u"");
    return out;
}
void FreeList(uint32_t n, char16_t** list) {
    for (uint32_t i = 0; i < n; ++i) MemFree(list[i]);
    MemFree(list);
}
}  // namespace

// Clones the name, labels and colours, so the caller's arrays need only last for this call. At
// least one series is required, while value labels may be absent.
GrPerfGraph::GrPerfGraph(const char16_t* n, uint32_t count, const char16_t* const* labels, const uint32_t* colors,
                         const float r[2], uint32_t valueCount, const char16_t* const* values)
    : GrIdObject(GR_ID_PERF_GRAPH) {
    ASSERT_AT(n && count > 0 && labels && colors && r, kSrc, 142);
    ASSERT_AT(valueCount <= GR_PERF_MAX_VALUE_LABELS && (valueCount == 0 || values), kSrc, 143);
    name = StrClone(n);
    seriesCount = count;
    seriesLabels = CloneList(count, labels);
    seriesColors = static_cast<uint32_t*>(MemDup(colors, 4 * count, 0, kSrc, 146));
    range[0] = r[0];
    range[1] = r[1];
    valueLabelCount = valueCount;
    valueLabels = CloneList(valueCount, values);
    samples = static_cast<float*>(MemAlloc(4 * count, 2, kSrc, 151));
}

GrPerfGraph::~GrPerfGraph() {
    MemFree(name);
    // The counts must still be those given at construction, as they tell FreeList how many strings
    // to release.
    FreeList(seriesCount, seriesLabels);
    MemFree(seriesColors);
    FreeList(valueLabelCount, valueLabels);
    MemFree(samples);
}

GrPerfGraph* GrPerfGraphCreateInternal(const char16_t* name, uint32_t seriesCount,
                                       const char16_t* const* seriesLabels, const uint32_t* seriesColors,
                                       const float range[2], uint32_t valueLabelCount,
                                       const char16_t* const* valueLabels) {
    auto* g = new GrPerfGraph(name, seriesCount, seriesLabels, seriesColors, range, valueLabelCount, valueLabels);
    HandleObjectAddRef(g);
    return g;
}

HGrPerfGraph GrPerfGraphCreate(const char16_t* name, uint32_t seriesCount, const char16_t* const* seriesLabels,
                               const uint32_t* seriesColors, const float range[2], uint32_t valueLabelCount,
                               const char16_t* const* valueLabels) {
    auto* g = new GrPerfGraph(name, seriesCount, seriesLabels, seriesColors, range, valueLabelCount, valueLabels);
    return HandleCreate(g, "HGrPerfGraph", GR_KEY_PERF_GRAPH);
}

void GrPerfGraphAddSampleTo(GrPerfGraph* g, const float* values) {
    // The command below is given the graph's own buffer, so the caller's values need not outlive
    // this call. Exactly seriesCount floats are read.
    memcpy(g->samples, values, 4 * g->seriesCount);
    GrDevice* device = GrDeviceDefault();
    ASSERT_AT(device, kSrc, 181);
    auto* r = static_cast<DdiCmdPerfGraph*>(GrDeviceAppendCommand(device->id, 2, sizeof(DdiCmdPerfGraph)));
    r->hdr.opcode = DDI_PERF_GRAPH;
    r->graphId = g->id;
    r->samples = GrDeviceAddr(device->id, 2, g->samples);
}

void GrPerfGraphAddSample(HGrPerfGraph graph, const float* values) {
    GrPerfGraphAddSampleTo(GrIdFromHandle<GrPerfGraph>(GR_ID_PERF_GRAPH, graph), values);
}

void DdiPerfGraphGetData(uint32_t graph, const char16_t** name, uint32_t* seriesCount,
                         const char16_t* const** seriesLabels, const uint32_t** seriesColors, float* range,
                         uint32_t* valueLabelCount, const char16_t* const** valueLabels, int32_t* selected) {
    auto* g = static_cast<GrPerfGraph*>(GrIdPeek(GR_ID_PERF_GRAPH, graph));
    // For an id that names no graph only the two counts are written; the other outputs keep what
    // they held. A live graph has at least one series, so a seriesCount of 0 tells the caller that
    // it is gone.
    if (!g) {
        *seriesCount = 0;
        *valueLabelCount = 0;
        return;
    }
    *name = g->name;
    *seriesCount = g->seriesCount;
    *seriesLabels = g->seriesLabels;
    *seriesColors = g->seriesColors;
    range[0] = g->range[0];
    range[1] = g->range[1];
    *valueLabelCount = g->valueLabelCount;
    *valueLabels = g->valueLabels;
    *selected = g->selected;
}

void DdiPerfGraphSetValue(uint32_t graph, int32_t value) {
    // A back end shows a graph's panel until the graph's release reaches it
    // at the next flush, and a toggle key pressed on the panel in between
    // names a graph that is gone: its value is dropped.
    auto* g = static_cast<GrPerfGraph*>(GrIdPeek(GR_ID_PERF_GRAPH, graph));
    if (!g) {
        LogMsgA(LOG_LEVEL_NOTICE, "Performance graph %u is gone; its selected value %d is dropped", graph, value);
        return;
    }
    g->selected = value;
}
