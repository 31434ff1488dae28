// Render queues and draw commands.
#include "Engine/Gr/GrRender.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr const char* kSrc = "GrRender";
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint8_t kKinds[17] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};

struct PartDraw {
    uint32_t program, programFlags, textureSet, materialFlags;
};

// What the back-to-front and by-ids comparators read of a part, copied
// out so that a sort reads one compact array rather than two part records
// (each apart in memory) per comparison.
struct SortKey {
    float        depth;
    uint32_t     program, textureSet, view;
    GrModelPart* part;
};

struct State {
    GrRenderQueueArray queues[17];
    Array<float> programDepth{64};
    Array<float> textureDepth{64};
    // Ids given a depth since the tables were last reset, so that the next
    // reset clears only those instead of every id ever made. A keep-depths
    // render that extends a table fills the new ids with 0; the next reset
    // then clears the whole tables once.
    Array<uint32_t> programTouched{64};
    Array<uint32_t> textureTouched{64};
    bool resetAll = false;
    Array<GrModelPart*> scratch{64};
    Array<SortKey> keys{256}, keyScratch{256};  // of the queue being sorted
    Array<GrModelPart*> order{256};
    Array<GrModel*> models{256};  // of the render being made
    Array<PartDraw> drawInfo{256};  // of the batch being written
    uint64_t sortNs = 0;
    State() {
        for (auto& q : queues) q.step = 64;
    }
};
State& S() {
    static State s;
    return s;
}

void Extend(Array<float>* t, uint32_t id, float fill) {
    if (id < t->count) return;
    const uint32_t old = t->count;
    ArrayAdjustSizeChunked(t, id + 1, id + 1);
    for (uint32_t i = old; i <= id; ++i) t->data[i] = fill;
}

// Sets every id given a depth since the last reset (or, after a keep-depths
// extension, every id) back to "no part".
void ResetDepths(Array<float>* t, Array<uint32_t>* touched, bool all) {
    if (all) {
        for (float& v : *t) v = kInf;
    } else {
        for (uint32_t id : *touched) t->data[id] = kInf;
    }
    touched->count = 0;
}

// Lowers an id's depth to the part's, recording the id the first time it
// gets one.
void LowerDepth(Array<float>* t, Array<uint32_t>* touched, uint32_t id, float depth) {
    Extend(t, id, kInf);
    float& v = t->data[id];
    if (!(depth < v)) return;
    if (v == kInf) ArrayAdd(touched, id);
    v = depth;
}

float Dp(const GrModelPart* p) { return S().programDepth.data[p->stageProgramId]; }
float Dt(const GrModelPart* p) { return S().textureDepth.data[p->textureSetId]; }

int32_t Diff(uint32_t a, uint32_t b) { return int32_t(a - b); }

// Stable merge sort with a reused scratch buffer: no allocation once the
// largest queue has been seen.
template <class T, class After>
void MergeSort(T* a, uint32_t n, After after, Array<T>& tmp) {
    if (n < 2) return;
    // Insertion sort for short runs.
    constexpr uint32_t kRun = 8;
    for (uint32_t lo = 0; lo < n; lo += kRun) {
        const uint32_t hi = lo + kRun < n ? lo + kRun : n;
        for (uint32_t i = lo + 1; i < hi; ++i) {
            T x = a[i];
            uint32_t j = i;
            while (j > lo && after(a[j - 1], x) >= 1) {
                a[j] = a[j - 1];
                --j;
            }
            a[j] = x;
        }
    }
    if (tmp.capacity < n) ArrayReserve(&tmp, n);
    T* src = a;
    T* dst = tmp.data;
    for (uint32_t width = kRun; width < n; width *= 2) {
        for (uint32_t lo = 0; lo < n; lo += 2 * width) {
            const uint32_t mid = lo + width < n ? lo + width : n;
            const uint32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            uint32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) dst[k++] = after(src[i], src[j]) >= 1 ? src[j++] : src[i++];
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        T* t = src;
        src = dst;
        dst = t;
    }
    if (src != a) memcpy(a, src, n * sizeof(T));
}

int32_t KeysByIds(const SortKey& a, const SortKey& b) {
    if (const int32_t d = Diff(a.program, b.program)) return d;
    if (const int32_t d = Diff(a.textureSet, b.textureSet)) return d;
    return Diff(a.view, b.view);
}

// The parts sorted through their keys, in the order the part comparator
// of the same kind gives (the same merge on the same answers).
template <class After>
void SortByKeys(GrModelPart** parts, uint32_t n, After after) {
    State& s = S();
    ArrayReserve(&s.keys, n);
    for (uint32_t i = 0; i < n; ++i) {
        const GrModelPart* p = parts[i];
        s.keys.data[i] = {p->sortDepth, p->stageProgramId, p->textureSetId, uint32_t(p->viewId), parts[i]};
    }
    MergeSort(s.keys.data, n, after, s.keyScratch);
    for (uint32_t i = 0; i < n; ++i) parts[i] = s.keys.data[i].part;
}

}  // namespace

uint32_t GrRenderSortKind(uint32_t s) {
    ASSERT_AT(s >= 1 && s <= 16, kSrc, 88);
    return kKinds[s];
}

int32_t GrRenderCompareNearGroups(const GrModelPart* a, const GrModelPart* b) {
    if (a->stageProgramId != b->stageProgramId) {
        const float x = Dp(a), y = Dp(b);
        if (x == y) return Diff(a->stageProgramId, b->stageProgramId);
        return x > y ? 1 : 0;
    }
    if (a->textureSetId != b->textureSetId) {
        const float x = Dt(a), y = Dt(b);
        if (x == y) return Diff(a->textureSetId, b->textureSetId);
        return x > y ? 1 : 0;
    }
    return Diff(uint32_t(a->viewId), uint32_t(b->viewId));
}

int32_t GrRenderCompareByIds(const GrModelPart* a, const GrModelPart* b) {
    if (const int32_t d = Diff(a->stageProgramId, b->stageProgramId)) return d;
    if (const int32_t d = Diff(a->textureSetId, b->textureSetId)) return d;
    return Diff(uint32_t(a->viewId), uint32_t(b->viewId));
}

int32_t GrRenderCompareBackToFront(const GrModelPart* a, const GrModelPart* b) {
    if (a->sortDepth != b->sortDepth) return a->sortDepth < b->sortDepth ? 1 : 0;
    return GrRenderCompareByIds(a, b);
}

void GrRenderSort(GrModelPart** parts, uint32_t n, uint32_t kind) {
    switch (kind) {
        case 1: MergeSort(parts, n, [](const GrModelPart* x, const GrModelPart* y) { return GrRenderCompareNearGroups(x, y); }, S().scratch); break;
        case 2:
            // As GrRenderCompareBackToFront.
            SortByKeys(parts, n, [](const SortKey& x, const SortKey& y) {
                if (x.depth != y.depth) return x.depth < y.depth ? 1 : 0;
                return KeysByIds(x, y);
            });
            break;
        case 3: SortByKeys(parts, n, [](const SortKey& x, const SortKey& y) { return KeysByIds(x, y); }); break;
        default: EdAssertFail("comparator kind 1, 2 or 3", kSrc, 124);
    }
}

const GrRenderQueueArray* GrRenderQueues() { return S().queues; }
float GrRenderProgramDepth(uint32_t id) { return id < S().programDepth.count ? S().programDepth.data[id] : 0.0f; }
float GrRenderTextureSetDepth(uint32_t id) { return id < S().textureDepth.count ? S().textureDepth.data[id] : 0.0f; }

uint64_t GrRenderTakeSortTime() {
    const uint64_t t = S().sortNs;
    S().sortNs = 0;
    return t;
}

namespace {

bool Lightable(const GrModelPart* p) {
    if (p->geoset) return true;
    return (p->dynamic->GetVertexFormat() & FvfNormal) != 0;
}

// A part's draw information as the device shows it: its own, or in a debug
// view mode the replacement the debug object picks for it.
PartDraw DrawInfo(const GrDevice* d, const GrModelPart* p) {
    PartDraw i{p->stageProgramId, p->programFlags, p->textureSetId, p->materialFlags};
    if (d->debugView)
        GrDebugSubstitute(static_cast<GrDebug*>(d->debugView), &i.program, &i.programFlags, &i.textureSet,
                          &i.materialFlags);
    return i;
}

uint32_t RecordsSize(const PartDraw* info, uint32_t n) {
    uint32_t bytes = sizeof(DdiCmdDrawBatch);
    for (uint32_t i = 0; i < n; ++i) {
        if (i == 0 || info[i].program != info[i - 1].program) bytes += sizeof(DdiCmdDrawProgram);
        if (i == 0 || info[i].textureSet != info[i - 1].textureSet) bytes += sizeof(DdiCmdDrawTextures);
        bytes += sizeof(DdiCmdDraw);
    }
    return bytes;
}

void EmitBatch(GrDevice* d, GrModelPart* const* parts, uint32_t n) {
    State& s = S();
    s.drawInfo.count = 0;
    for (uint32_t i = 0; i < n; ++i) ArrayAdd(&s.drawInfo, DrawInfo(d, parts[i]));
    const PartDraw* info = s.drawInfo.data;
    const uint32_t bytes = RecordsSize(info, n);
    auto* at = static_cast<uint8_t*>(GrDeviceReserveCommands(d->id, 2, bytes));
    auto* batch = reinterpret_cast<DdiCmdDrawBatch*>(at);
    *batch = {{sizeof(DdiCmdDrawBatch), DDI_DRAW_BATCH}, 0, bytes};
    at += sizeof(DdiCmdDrawBatch);
    uint32_t order = 0, key = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const GrModelPart* p = parts[i];
        const PartDraw& in = info[i];
        if (i == 0 || in.program != info[i - 1].program) {
            auto* r = reinterpret_cast<DdiCmdDrawProgram*>(at);
            *r = {{sizeof(DdiCmdDrawProgram), DDI_DRAW_PROGRAM}, in.program, in.programFlags};
            at += sizeof *r;
        }
        if (i == 0 || in.textureSet != info[i - 1].textureSet) {
            // The priority is the part's own set's: a debug set stands in
            // for the whole group the part was sorted into.
            auto* r = reinterpret_cast<DdiCmdDrawTextures*>(at);
            *r = {{sizeof(DdiCmdDrawTextures), DDI_DRAW_TEXTURES}, in.textureSet, s.textureDepth.data[p->textureSetId]};
            at += sizeof *r;
        }
        if (p->sortOrder != order || kKinds[p->sortOrder] == 2) ++key;
        order = p->sortOrder;
        auto* r = reinterpret_cast<DdiCmdDraw*>(at);
        r->hdr = {sizeof(DdiCmdDraw), p->dynamic ? uint32_t(DDI_DRAW_DYNAMIC) : uint32_t(DDI_DRAW_GEOSET)};
        r->modelId = p->modelId;
        r->part = p->partIndex;
        r->geometryId = p->dynamic ? uint32_t(p->dynamicId) : uint32_t(p->geosetId);
        r->vertexDataId = p->dynamic ? GR_ID_INVALID : uint32_t(p->vertexDataId);
        r->viewId = uint32_t(p->viewId);
        r->materialFlags = in.materialFlags;
        r->color = (in.materialFlags & 0x2000) ? (p->colour >> 1) & 0x7F7F7F7Fu : p->colour;
        r->groupKey = key;
        r->lightMask = p->drawWord;
        r->constantCount = p->keyedValues.count;
        r->constants = 0;
        if (p->keyedValues.count) {
            // The record carries a copy: the part's values may change (and
            // their array move) before the buffer executes.
            const uint32_t size = p->keyedValues.count * uint32_t(sizeof(GrModelKeyed));
            void* copy = GrDeviceCommandData(d->id, 2, size);
            memcpy(copy, p->keyedValues.data, size);
            r->constants = GrDeviceAddr(d->id, 2, copy);
        }
        at += sizeof *r;
    }
}

}  // namespace

void GrDeviceRender(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags) {
    GrDevice* d = GrDeviceGet(device);
    State& s = S();
    GrDeviceBeginScene(d);
    GrPerfCounters[0] += 1;
    GrPerfCounters[8] += count;
    for (auto& q : s.queues) q.count = 0;
    // The models are looked up in a loop of their own: the lookups do not
    // wait on each other, so their memory reads overlap instead of each
    // stalling the enqueue of the model before.
    s.models.count = 0;
    ArrayReserve(&s.models, count);
    for (uint32_t i = 0; i < count; ++i) s.models.data[i] = GrModelFromHandle(models[i]);
    s.models.count = count;
    // Each enqueue waits on its model's record, then on the arrays it
    // points at, then on its parts' records and then on what a part points
    // at (its dynamic geometry and material, then the material's texture
    // set and program), all apart in memory. Each
    // step is fetched a few models ahead of the enqueue, once the step
    // before it has had time to arrive, so that these reads overlap the
    // enqueues before them.
    const auto fetch = [](const void* at, size_t bytes) {
        const auto* r = static_cast<const char*>(at);
        for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(r + k);
    };
    for (uint32_t i = 0; i < count; ++i) {
        GrModel* const* ms = s.models.data;
        if (i + 8 < count) fetch(ms[i + 8], sizeof(GrModel));
        if (i + 6 < count) {
            const GrModel* n = ms[i + 6];
            __builtin_prefetch(n->parts.data);
            __builtin_prefetch(n->combiner.boundsSources.data);
        }
        if (i + 4 < count) {
            // Frames each place their models by a view of their own, so a
            // render of many frames' models reads as many views.
            if (ms[i + 4]->view) fetch(ms[i + 4]->view, sizeof(GrView));
            for (const GrModelPart* p : ms[i + 4]->parts) fetch(p, sizeof(GrModelPart));
        }
        if (i + 2 < count)
            for (const GrModelPart* p : ms[i + 2]->parts) {
                if (p->dynamic) fetch(p->dynamic, sizeof(CIGrDynaset));
                else if (p->geoset) __builtin_prefetch(&p->geoset->indexCount);
                __builtin_prefetch(p->material);
            }
        if (i + 1 < count)
            for (const GrModelPart* p : ms[i + 1]->parts)
                if (p->material) {
                    __builtin_prefetch(p->material->set);
                    __builtin_prefetch(p->material->program);
                }
        GrModelEnqueue(d->id, s.models.data[i], d->layerTriangles, 0xFFFFFFFFu, flags, s.queues);
    }

    if (!(flags & GR_RENDER_KEEP_DEPTHS)) {
        ResetDepths(&s.programDepth, &s.programTouched, s.resetAll);
        ResetDepths(&s.textureDepth, &s.textureTouched, s.resetAll);
        s.resetAll = false;
        for (uint32_t q = 16; q >= 1; --q)
            for (GrModelPart* p : s.queues[q]) {
                LowerDepth(&s.textureDepth, &s.textureTouched, p->textureSetId, p->sortDepth);
                LowerDepth(&s.programDepth, &s.programTouched, p->stageProgramId, p->sortDepth);
            }
    } else {
        for (uint32_t q = 1; q <= 16; ++q)
            for (GrModelPart* p : s.queues[q]) {
                if (p->textureSetId >= s.textureDepth.count || p->stageProgramId >= s.programDepth.count)
                    s.resetAll = true;
                Extend(&s.textureDepth, p->textureSetId, 0.0f);
                Extend(&s.programDepth, p->stageProgramId, 0.0f);
            }
    }
    ASSERT_AT(s.queues[0].count == 0, kSrc, 253);

    const auto t0 = std::chrono::steady_clock::now();
    for (uint32_t q = 1; q <= 16; ++q)
        if (s.queues[q].count > 1) GrRenderSort(s.queues[q].data, s.queues[q].count, kKinds[q]);
    s.sortNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());

    s.order.count = 0;
    for (uint32_t q = 1; q <= 16; ++q)
        for (GrModelPart* p : s.queues[q]) ArrayAdd(&s.order, p);

    const bool debug = d->debugView != nullptr;
    uint32_t at = 0;
    while (at < s.order.count) {
        uint32_t used = 0, end = at;
        for (; end < s.order.count; ++end) {
            GrModelPart* p = s.order.data[end];
            uint32_t mask = 0;
            // The program's flag first: asking a dynamic part whether it is
            // lightable reads its geometry's record.
            if ((debug || (p->programFlags & 0x80000)) && Lightable(p)) {
                const uint32_t ok = GrLightSelectForModel(d->id, p->lightZone, p->bounds, 1, &mask, &used);
                if (!ok && end != at) break;
            }
            p->drawWord = mask;
        }
        EmitBatch(d, s.order.data + at, end - at);
        at = end;
    }
}
