#include "Ui/Game/Overlay/AtAvoid.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/AssertAt.h"

namespace {
constexpr const char* kSource = "AtAvoid";

struct AvoidList {
    AtAvoid* first = nullptr;
    AtAvoid* last = nullptr;
};

using LinkOf = AtAvoidLink AtAvoid::*;

void Append(AvoidList* list, AtAvoid* o, LinkOf link) {
    AtAvoidLink& l = o->*link;
    l.prev = list->last;
    l.next = nullptr;
    l.list = list;
    if (list->last) (list->last->*link).next = o;
    else list->first = o;
    list->last = o;
}

void Unlink(AtAvoid* o, LinkOf link) {
    AtAvoidLink& l = o->*link;
    auto* list = static_cast<AvoidList*>(l.list);
    if (!list) return;
    if (l.prev) (l.prev->*link).next = l.next;
    else list->first = l.next;
    if (l.next) (l.next->*link).prev = l.prev;
    else list->last = l.prev;
    l = AtAvoidLink{};
}

// Module state, one per process.
struct AvoidState {
    AvoidList registry;
    uint32_t  live = 0;
    AvoidList sorted[2];
    uint32_t  current = 0;
    bool      setUp = false;
    // The pass's scratch, kept between passes so that a pass allocates
    // nothing once it has seen as many overlays.
    struct Entry {
        AtAvoid* overlay;
        float    centre;
    };
    std::vector<Entry>  entries;
    std::vector<AtRect> rects;
    std::vector<uint32_t> candidates;
};

AvoidState& State() {
    static AvoidState s;
    return s;
}

float Centre(const AtRect& r) { return (r.lower + r.upper) / 2; }
}  // namespace

AtAvoid::AtAvoid() {
    AvoidState& s = State();
    Append(&s.registry, this, &AtAvoid::registryLink);
    ++s.live;
}

AtAvoid::~AtAvoid() {
    AvoidState& s = State();
    ASSERT_AT(s.live > 0, kSource, 62);
    --s.live;
    Unlink(this, &AtAvoid::sortLink);
    Unlink(this, &AtAvoid::registryLink);
}

void AtAvoidInit() {
    AvoidState& s = State();
    ASSERT_AT(s.live == 0, kSource, 132);
    if (s.setUp) return;
    ASSERT_AT(!s.registry.first && !s.sorted[0].first && !s.sorted[1].first, kSource, 136);
    s.current = 0;
    s.setUp = true;
}

void AtAvoidDestroyAll() {
    AvoidState& s = State();
    while (AtAvoid* o = s.registry.first) {
        // The frame keeps no pointer to a deleted object.
        if (o->frame && FrameIsValid(o->frame) && FrameGetUserData(o->frame) == reinterpret_cast<uintptr_t>(o))
            FrameSetUserData(o->frame, 0);
        delete o;
    }
}

void AtAvoidUpdate() {
    AvoidState& s = State();
    s.current ^= 1;
    AvoidList* list = &s.sorted[s.current];
    ASSERT_AT(!list->first, kSource, 180);
    // Place every overlay; the shown ones go into the new list ordered by
    // their vertical centres, equal centres in registry order.
    s.entries.clear();
    for (AtAvoid* o = s.registry.first; o; o = o->registryLink.next) {
        o->Place();
        if (o->flags & AT_FLAG_HIDDEN) Unlink(o, &AtAvoid::sortLink);
        else s.entries.push_back({o, Centre(o->rect)});
    }
    std::stable_sort(s.entries.begin(), s.entries.end(),
                     [](const AvoidState::Entry& a, const AvoidState::Entry& b) { return a.centre < b.centre; });
    s.rects.resize(s.entries.size());
    for (size_t i = 0; i < s.entries.size(); ++i) {
        AtAvoid* o = s.entries[i].overlay;
        Unlink(o, &AtAvoid::sortLink);
        Append(list, o, &AtAvoid::sortLink);
        s.rects[i] = o->rect;
    }
    // From the lowest up: each entry is lifted onto the nearest lower entry
    // it overlaps, and compared again with all of them, until it covers none.
    // Only the lower entries that share its columns can ever stop it (it
    // never moves sideways), and one whose upper edge it has passed never
    // again: the scan keeps those that still can, nearest first.
    const AtRect* r = s.rects.data();
    s.candidates.resize(s.entries.size());
    uint32_t* near = s.candidates.data();
    for (size_t i = 0; i < s.entries.size(); ++i) {
        AtRect e = r[i];
        size_t n = 0;
        for (size_t j = i; j-- > 0;) {
            near[n] = uint32_t(j);  // kept only when it shares columns and reaches above
            n += (r[j].left < e.right) & (e.left < r[j].right) & (r[j].upper > e.lower);
        }
        for (size_t k = 0; k < n;) {
            const AtRect& p = r[near[k]];
            if (p.lower < e.upper && e.lower < p.upper) {
                e.upper += p.upper - e.lower;
                e.lower = p.upper;
                // Those it has now passed drop out; the scan starts again
                // from the nearest.
                n = size_t(std::remove_if(near, near + n, [&](uint32_t j) { return r[j].upper <= e.lower; }) - near);
                k = 0;
                continue;
            }
            ++k;
        }
        AtAvoid* o = s.entries[i].overlay;
        o->pos.y += e.lower - o->rect.lower;  // the position moves with the rectangle
        o->rect = e;
        s.rects[i] = e;
        AtBaseCommitPos(o);
    }
}

uint32_t AtAvoidLiveCount() { return State().live; }
AtAvoid* AtAvoidFirst() { return State().registry.first; }
AtAvoid* AtAvoidNext(const AtAvoid* o) { return o->registryLink.next; }
AtAvoid* AtAvoidSortedFirst() { return State().sorted[State().current].first; }
AtAvoid* AtAvoidSortedNext(const AtAvoid* o) { return o->sortLink.next; }
