// The render cache: the frame order (every frame that can be seen, in
// drawing order, each with a sequence number) and the command list
// (viewport changes, notices to frames that draw by themselves, batches of
// models), each rebuilt only after something invalidated it. The mouse
// router and the key bindings read the same frame order.
#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrRender.h"

using namespace IFrame;

namespace {

struct Entry {
    CFrame*  frame;
    uint32_t sequence;
};

struct CacheState {
    std::vector<Entry>    order;      // empty = to be rebuilt
    bool                  orderValid = false;
    uint64_t              generation = 0;
    std::vector<CFrame*>  frames;     // the order without sequence numbers
    std::vector<FrameId>  ids;        // and as ids, for the public query
    std::vector<CFrame*>  popups, overlays;
    int32_t               inputSwitch = 0;
    std::vector<FrameCacheCommand> commands;  // empty = to be rebuilt
    std::vector<FrameId>  pointers;
    std::vector<HandleRecord*> models;
    std::vector<std::vector<HandleRecord*>> slots;
    uint32_t              maxSequence = 0;
    uint64_t              listSerial = 0;  // changes whenever the list is dropped
    std::vector<uint32_t> traces;     // per entry of the order, as the list was built
    std::vector<uint32_t> sources;    // per entry: where its incoming viewport came from
    std::vector<CFrame*>  moved;      // frames whose rectangles changed since
    uint64_t              moveRound = 1;
    std::vector<uint32_t> recheck;
    FrameCacheStats       stats{0, 0};
};
CacheState g_c;

// Frames left out of the order with their subtree: those that are not
// interactive and those that are hidden (which are neither drawn nor hit).
constexpr uint32_t kOutOfOrder = uint32_t(FRAME_STATE_NOT_INTERACTIVE) | uint32_t(FRAME_STATE_HIDDEN);

bool Skipped(const CFrame* f) { return (f->state & kOutOfOrder) != 0; }

uint32_t Visit(CFrame* f, uint32_t s) {
    if (Skipped(f)) return s;
    if (!(g_c.inputSwitch < 0 && (f->state & FRAME_STATE_INPUT_SWITCH))) g_c.order.push_back({f, s});
    uint32_t hi = s, prevSeq = 0;
    int32_t prevLayer = 0;
    bool first = true;
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.layered)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.layered, c))) {
        CFrame* child = c->self;
        if (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) continue;
        const uint32_t cs = first ? s + 1 : (c->layer == prevLayer ? prevSeq : hi + 1);
        first = false;
        prevLayer = c->layer;
        prevSeq = cs;
        hi = std::max(hi, cs);
        hi = std::max(hi, Visit(child, cs));
    }
    return hi;
}

void BuildOrder() {
    g_c.order.clear();
    FrCacheDropCommands();
    ++g_c.generation;
    CFrame* root = FrRootOrNull();
    uint32_t m = 0;
    if (root) {
        FrRelationListPopups(&g_c.popups, &g_c.overlays);
        m = Visit(root, 0);
        for (CFrame* p : g_c.popups)
            if (FrIsInteractiveInTree(p)) m = std::max(m, Visit(p, m + 1));
        std::stable_sort(g_c.overlays.begin(), g_c.overlays.end(),
                         [](const CFrame* a, const CFrame* b) { return a->relation.layer < b->relation.layer; });
        for (CFrame* o : g_c.overlays)
            if (FrIsInteractiveInTree(o)) m = std::max(m, Visit(o, m + 1));
    }
    g_c.maxSequence = m;
    // Equal sequence numbers keep their visit order, so that frames of one
    // layer never swap places from one rebuild to the next.
    std::stable_sort(g_c.order.begin(), g_c.order.end(),
                     [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
    g_c.frames.resize(g_c.order.size());
    g_c.ids.resize(g_c.order.size());
    for (size_t i = 0; i < g_c.order.size(); ++i) {
        CFrame* f = g_c.order[i].frame;
        f->renderCache.sequence = g_c.order[i].sequence;
        f->renderCache.position = uint32_t(i);
        f->renderCache.built = g_c.generation;
        g_c.frames[i] = f;
        g_c.ids[i] = f->messages.id;
    }
    g_c.orderValid = true;
}

void EnsureOrder() {
    if (!g_c.orderValid) BuildOrder();
}

// The two viewport rectangles of a frame, UI units.
void ClientViewport(CFrame* f, float out[4]) {
    const float* s = FrRectSnappedClip(f);
    for (int i = 0; i < 4; ++i) out[i] = s[i];
}
void FrameViewport(const CFrame* f, float out[4]) { FrRectParentClip(f, out); }

bool VisibleOnScreen(const float r[4]) {
    const float l = std::max(r[0], 0.0f), b = std::max(r[1], 0.0f);
    const float rr = std::min(r[2], g_sys.W), t = std::min(r[3], g_sys.H);
    return rr - l > 0 && t - b > 0;
}

void Flush() {
    for (auto& slot : g_c.slots) {
        if (slot.empty()) continue;
        g_c.commands.push_back({FRAME_CACHE_DRAW, uint32_t(g_c.models.size()), uint32_t(slot.size())});
        g_c.models.insert(g_c.models.end(), slot.begin(), slot.end());
        slot.clear();
    }
}

uint32_t PointerIndex(const CFrame* f) {
    ASSERT(f != nullptr);
    g_c.pointers.push_back(f->messages.id);
    return uint32_t(g_c.pointers.size() - 1);
}

struct Pass {
    uint32_t first, last;
    bool     client;
};
constexpr Pass kPasses[3] = {{0, 3, false}, {4, 8, true}, {9, 9, false}};

// The walk over the frame order that makes the command list. Its state
// between two entries is the current viewport rectangle, whether it is on
// the screen and which entry's viewport it came from.
constexpr uint32_t kNoSource = ~0u;
struct Walk {
    float    cur[4] = {0, 0, 0, 0};
    bool     curVisible = false;
    uint32_t source = kNoSource;  // entry index * 2 + 1 for a client viewport
};

// One entry of the order. Emitting, it appends the entry's commands and
// models; either way it returns the entry's trace: per pass whether it was
// reached, whether the viewport changed and whether the viewport was then
// on the screen. Two walks with equal traces at every entry emit the same
// commands, since viewport commands name frames and are resolved at replay.
uint32_t Step(uint32_t index, Walk& w, bool emit, std::vector<HandleRecord*>* scratch) {
    const Entry& e = g_c.order[index];
    CFrame* f = e.frame;
    const FrameId id = f->messages.id;
    bool owesNotice = (f->style & FRAME_STYLE_CLIP_CHILDREN) != 0;
    uint32_t slot = 0, trace = 0, bit = 0;
    bool nextFrame = false;
    float frameVp[4], clientVp[4];
    FrameViewport(f, frameVp);
    ClientViewport(f, clientVp);
    for (const Pass& pass : kPasses) {
        if (nextFrame) break;
        trace |= 1u << bit;
        const float* r = pass.client ? clientVp : frameVp;
        if (r[0] != w.cur[0] || r[1] != w.cur[1] || r[2] != w.cur[2] || r[3] != w.cur[3]) {
            trace |= 2u << bit;
            std::copy(r, r + 4, w.cur);
            w.curVisible = VisibleOnScreen(r);
            w.source = index * 2 + (pass.client ? 1 : 0);
            if (w.curVisible && emit) {
                Flush();
                g_c.commands.push_back(
                    {pass.client ? FRAME_CACHE_CLIENT_VIEWPORT : FRAME_CACHE_FRAME_VIEWPORT, PointerIndex(f), 0});
            }
        }
        if (w.curVisible) trace |= 4u << bit;
        bit += 3;
        if (!w.curVisible) continue;
        if (pass.client && owesNotice) {
            if (emit) g_c.commands.push_back({FRAME_CACHE_NOTICE, PointerIndex(f), 0});
            owesNotice = false;
        }
        for (uint32_t layer = pass.first; layer <= pass.last; ++layer) {
            // Counted first, then collected whole: a layer holds any number
            // of models.
            int32_t n = FrameContentCollectLayer(id, layer, nullptr, 0);
            if (n < 0) {
                // No such layer, nor any above it.
                if (!owesNotice) nextFrame = true;
                break;
            }
            if (n == 0 || !emit) continue;
            scratch->resize(size_t(n));
            n = FrameContentCollectLayer(id, layer, scratch->data(), uint32_t(n));
            if (g_c.slots.size() <= slot) g_c.slots.resize(slot + 16);
            g_c.slots[slot].insert(g_c.slots[slot].end(), scratch->begin(), scratch->begin() + n);
            ++slot;
        }
    }
    return trace;
}

void BuildCommands() {
    ++g_c.stats.fullBuilds;
    g_c.commands.clear();
    g_c.pointers.clear();
    g_c.models.clear();
    g_c.moved.clear();
    ++g_c.moveRound;
    g_c.traces.resize(g_c.order.size());
    g_c.sources.resize(g_c.order.size());
    uint32_t seq = 0;
    Walk w;
    std::vector<HandleRecord*> scratch;
    for (uint32_t i = 0; i < g_c.order.size(); ++i) {
        if (g_c.order[i].sequence != seq) {
            Flush();
            seq = g_c.order[i].sequence;
        }
        g_c.sources[i] = w.source;
        g_c.traces[i] = Step(i, w, true, &scratch);
    }
    if (w.curVisible) Flush();
}

// The walk's state entering an entry whose viewport came from `source`,
// with the rectangles as they are now.
Walk WalkFrom(uint32_t source) {
    Walk w;
    if (source == kNoSource) return w;
    CFrame* f = g_c.order[source / 2].frame;
    if (source & 1) ClientViewport(f, w.cur);
    else FrameViewport(f, w.cur);
    w.curVisible = VisibleOnScreen(w.cur);
    w.source = source;
    return w;
}

// After moves: walks again only the moved frames' entries and the entries
// whose viewport comparison starts from one of them. When every trace is
// unchanged the list stands as it is; else it is rebuilt.
bool MovesKeepCommands() {
    std::vector<uint32_t>& at = g_c.recheck;
    at.clear();
    const uint32_t n = uint32_t(g_c.order.size());
    for (CFrame* f : g_c.moved) {
        if (f->renderCache.built != g_c.generation) continue;  // not drawn
        const uint32_t p = f->renderCache.position;
        at.push_back(p);
        for (uint32_t k = p + 1; k < n && g_c.sources[k] != kNoSource && g_c.sources[k] / 2 == p; ++k) at.push_back(k);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (uint32_t k : at) {
        Walk w = WalkFrom(g_c.sources[k]);
        if (Step(k, w, false, nullptr) != g_c.traces[k]) return false;
    }
    return true;
}

void EnsureCommands() {
    if (g_c.commands.empty()) {
        BuildCommands();
    } else if (!g_c.moved.empty()) {
        const bool keep = MovesKeepCommands();
        g_c.moved.clear();
        ++g_c.moveRound;
        if (keep) {
            ++g_c.stats.movesKept;
        } else {
            FrCacheDropCommands();
            BuildCommands();
        }
    }
}

void SetViewport(CFrame* f, bool client, float current[4]) {
    float r[4];
    if (client) ClientViewport(f, r);
    else FrameViewport(f, r);
    float v[4] = {std::max(r[0] / g_sys.W, 0.0f), std::max(r[1] / g_sys.H, 0.0f), std::min(r[2] / g_sys.W, 1.0f),
                  std::min(r[3] / g_sys.H, 1.0f)};
    if (v[0] > v[2] || v[1] > v[3]) {
        if (client)
            LogMsg(LOG_LEVEL_NOTICE, u"FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", v[0], v[1], v[2], v[3]);
        else
            LogMsg(LOG_LEVEL_NOTICE, u"FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", v[0], v[1], v[2], v[3]);
        return;
    }
    std::copy(v, v + 4, current);
    if (g_sys.device) GrDeviceSetViewport(g_sys.device, GrViewport{v[0], v[1], v[2], v[3]});
}

}  // namespace

namespace IFrame {

void FrCacheInvalidateOrder() {
    FrNoteChange();
    g_c.orderValid = false;
    FrCacheDropCommands();
    FrMouseMarkRecompute();
}

void FrCacheOnMoved(CFrame* f, bool children) {
    FrNoteChange();
    if (g_c.commands.empty()) return;  // rebuilt anyway
    auto note = [](CFrame* m) {
        if (m->renderCache.moved == g_c.moveRound) return;
        m->renderCache.moved = g_c.moveRound;
        g_c.moved.push_back(m);
    };
    note(f);
    if (!children) return;
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.layered)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.layered, c)))
        note(c->self);
}

void FrCacheDropCommands() {
    FrNoteChange();
    if (!g_c.moved.empty()) {
        g_c.moved.clear();
        ++g_c.moveRound;
    }
    if (g_c.commands.empty() && g_c.models.empty()) return;
    ++g_c.listSerial;
    g_c.commands.clear();
    g_c.pointers.clear();
    g_c.models.clear();
}

CFrame* const* FrCacheOrder(uint32_t* count) {
    ASSERT(count != nullptr);
    EnsureOrder();
    *count = uint32_t(g_c.frames.size());
    return g_c.frames.data();
}

uint32_t FrCacheDrawOrderIndex(const CFrame* f) {
    EnsureOrder();
    return f->renderCache.built == g_c.generation ? f->renderCache.position : ~0u;
}

void FrCacheDraw(float seconds) {
    EnsureOrder();
    EnsureCommands();
    float current[4] = {0, 0, 1, 1};
    // A notice handler may change content, which drops the list: the walk
    // then stops, and the next frame draws from a rebuilt list.
    const uint64_t list = g_c.listSerial;
    for (size_t i = 0; i < g_c.commands.size() && g_c.listSerial == list; ++i) {
        const FrameCacheCommand c = g_c.commands[i];
        switch (c.kind) {
        case FRAME_CACHE_DRAW:
            if (g_sys.device) GrDeviceRender(g_sys.device, c.b, g_c.models.data() + c.a, 0);
            break;
        case FRAME_CACHE_NOTICE: {
            CFrame* f = FrameFromIdOrNull(g_c.pointers[c.a]);
            if (!f || (f->state & FRAME_STATE_NO_NOTICE)) break;
            FrameViewportRecord rec{{current[0], current[1], current[2], current[3]}, seconds};
            FrDispatch(f, FRAME_MSG_VIEWPORT, reinterpret_cast<uintptr_t>(&rec), 0);
            break;
        }
        case FRAME_CACHE_CLIENT_VIEWPORT:
        case FRAME_CACHE_FRAME_VIEWPORT: {
            CFrame* f = FrameFromIdOrNull(g_c.pointers[c.a]);
            if (f) SetViewport(f, c.kind == FRAME_CACHE_CLIENT_VIEWPORT, current);
            break;
        }
        default: ASSERT(!"unknown cache command");
        }
    }
    if (g_sys.device) GrDeviceSetViewport(g_sys.device, GrViewport{0, 0, 1, 1});
}

void FrCacheOnState(CFrame*, uint32_t state, uint32_t changed) {
    const uint32_t old = state ^ changed;
    if (((old & kOutOfOrder) == 0) != ((state & kOutOfOrder) == 0)) FrCacheInvalidateOrder();
}

void FrCacheOnCreate(CFrame*) { FrCacheInvalidateOrder(); }

void FrCacheOnDestroy(CFrame*) {
    FrCacheInvalidateOrder();
    if (FrLiveFrameCount() == 0) {
        std::vector<Entry>().swap(g_c.order);
        std::vector<CFrame*>().swap(g_c.frames);
        std::vector<FrameId>().swap(g_c.ids);
        std::vector<FrameCacheCommand>().swap(g_c.commands);
        std::vector<std::vector<HandleRecord*>>().swap(g_c.slots);
    }
}

bool FrCacheNoticesStill() {
    EnsureOrder();
    EnsureCommands();
    for (const FrameCacheCommand& c : g_c.commands) {
        if (c.kind != FRAME_CACHE_NOTICE) continue;
        const CFrame* f = FrameFromIdOrNull(g_c.pointers[c.a]);
        if (f && !(f->state & FRAME_STATE_NO_NOTICE) && !f->renderCache.stillNotice) return false;
    }
    return true;
}

}  // namespace IFrame

void FrameEnableInput(bool enable) {
    const bool before = g_c.inputSwitch >= 0;
    g_c.inputSwitch += enable ? 1 : -1;
    if (before != (g_c.inputSwitch >= 0)) FrCacheInvalidateOrder();
}

bool FrameIsInputEnabled() { return g_c.inputSwitch >= 0; }

void FrameGetFrameOrder(uint32_t* count, const FrameId** order) {
    ASSERT(count && order);
    EnsureOrder();
    *count = uint32_t(g_c.ids.size());
    *order = g_c.ids.data();
}

uint32_t FrameGetSequence(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    EnsureOrder();
    return f->renderCache.built == g_c.generation ? f->renderCache.sequence : ~0u;
}

const FrameCacheCommand* FrameCacheGetCommands(uint32_t* count) {
    EnsureOrder();
    EnsureCommands();
    *count = uint32_t(g_c.commands.size());
    return g_c.commands.data();
}

FrameId FrameCacheCommandFrame(uint32_t index) {
    ASSERT(index < g_c.pointers.size());
    return g_c.pointers[index];
}

HandleRecord* const* FrameCacheGetModels(uint32_t* count) {
    EnsureOrder();
    EnsureCommands();
    *count = uint32_t(g_c.models.size());
    return g_c.models.data();
}

FrameCacheStats FrameCacheGetStats() { return g_c.stats; }
