// The layout object: node tree, measuring and placing.
//
// Everything that reaches FrameSetRect is finite: a node starts with the
// size +infinity (meaning "not set") and a frame node at the unbounded
// 100000, so the values handed in from outside (sizes, margins, gap lengths,
// the sizes frames answer when measured, the rectangle to fill) are checked
// where they enter, and every measured size is clamped to what its parent
// has left.
#include "Engine/Controls/CtlLayout.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"

using namespace Ui;

namespace {

// Keeps the layout tree as a flat array in building order: a group is followed by its children and
// then by a null entry that closes it. Measure and Apply walk it recursively with one shared
// index, which each node leaves on its own last entry. Both start with BeginPass, which finds the
// child frames and makes older measurements stale; the rest of the pass reuses the results kept in
// pass_. Placing hands a shrinking rectangle from sibling to sibling, and each group is measured
// before its children are placed.
struct NodePool {
    Pool pool;
    ~NodePool() { PoolDestroy(&pool); }
};
NodePool g_nodes;

struct Node final : CLayout::SizeNode {};

bool InRange(float v) { return std::isfinite(v) && v >= 0 && v <= CTL_LAYOUT_UNBOUNDED; }

// A measured size the frame answered: NaN, infinite or negative is refused
// (laid out as 0); above the unbounded size it is clamped.
float Sane(float v, bool* bad) {
    if (!std::isfinite(v) || v < 0) {
        *bad = true;
        return 0;
    }
    return std::min(v, CTL_LAYOUT_UNBOUNDED);
}

float Width(const FrameRect& r) { return r.right - r.left; }
float Height(const FrameRect& r) { return r.top - r.bottom; }

}  // namespace

// ---------------------------------------------------------------- nodes

void CLayout::SizeNode::SetSize(FrameSize size, uint32_t mode) {
    ASSERT(mode <= 2);
    // Refused as a whole: one bad side leaves the earlier width, height and mode in place.
    if (!InRange(size.width) || !InRange(size.height)) {
        LogMsg(LOG_LEVEL_ERROR, u"Layout: size %g x %g refused (sizes are 0 to 100000)", double(size.width),
               double(size.height));
        return;
    }
    // As a maximum, 0 means no limit, so {0, 0} is stored as 100000 x 100000. In the other modes 0
    // stays 0, which measuring and placing read as no request on that axis.
    if (mode == 0) {
        if (size.width == 0) size.width = CTL_LAYOUT_UNBOUNDED;
        if (size.height == 0) size.height = CTL_LAYOUT_UNBOUNDED;
    }
    width = size.width;
    height = size.height;
    // The new bit replaces the old mode, while the include-disabled bit survives.
    static constexpr uint8_t kBits[3] = {MODE_MAXIMUM, MODE_MINIMUM, MODE_EXACT};
    this->mode = uint8_t((this->mode & MODE_INCLUDE_DISABLED) | kBits[mode]);
}

void CLayout::SizeNode::SetMargins(const FrameRect& m) {
    if (!InRange(m.left) || !InRange(m.bottom) || !InRange(m.right) || !InRange(m.top)) {
        LogMsg(LOG_LEVEL_ERROR, u"Layout: margins %g, %g, %g, %g refused (margins are 0 to 100000)", double(m.left),
               double(m.bottom), double(m.right), double(m.top));
        return;
    }
    margins = m;
}

void CLayout::SizeNode::SetIncludeDisabled(bool include) {
    mode = uint8_t(include ? (mode | MODE_INCLUDE_DISABLED) : (mode & ~MODE_INCLUDE_DISABLED));
}

// ---------------------------------------------------------------- building

CLayout::CLayout() = default;

CLayout::~CLayout() { Clear(); }

void CLayout::Clear() {
    // Closing entries are null and own nothing. The pass entries go with the nodes because they
    // are matched by index, and a new tree must not inherit an old one's children or sizes.
    for (SizeNode* n : nodes_) {
        if (!n) continue;
        n->~SizeNode();
        PoolFree(&g_nodes.pool, n);
    }
    ArrayTruncate(&nodes_, 0);
    ArrayTruncate(&pass_, 0);
}

void CLayout::CheckFlags(uint32_t f) {
    // Each axis needs a placement, and an edge excludes both the opposite edge and filling that
    // axis.
    ASSERT(f & CTL_PLACE_HORIZONTAL);
    ASSERT(f & CTL_PLACE_VERTICAL);
    ASSERT((f & (CTL_PLACE_LEFT | CTL_PLACE_RIGHT)) != (CTL_PLACE_LEFT | CTL_PLACE_RIGHT));
    ASSERT((f & (CTL_PLACE_BOTTOM | CTL_PLACE_TOP)) != (CTL_PLACE_BOTTOM | CTL_PLACE_TOP));
    ASSERT(!((f & CTL_PLACE_FILL_WIDTH) && (f & (CTL_PLACE_LEFT | CTL_PLACE_RIGHT))));
    ASSERT(!((f & CTL_PLACE_FILL_HEIGHT) && (f & (CTL_PLACE_BOTTOM | CTL_PLACE_TOP))));
}

CLayout::SizeNode* CLayout::NewNode(uint8_t kind, uint32_t flags) {
    // The array holds pointers, so a node handed to a caller keeps its address while more are
    // added, until Clear.
    auto* n = new (PoolAlloc(&g_nodes.pool, sizeof(Node), __FILE__)) Node;
    n->kind = kind;
    n->flags = flags;
    ArrayAdd(&nodes_, static_cast<SizeNode*>(n));
    return n;
}

uint32_t CLayout::AddFrameFlags(uint32_t childId, uint32_t flags) {
    return AddFrameSized(childId, flags, {0, 0}, 0);
}

uint32_t CLayout::AddFrameSized(uint32_t childId, uint32_t flags, FrameSize size, uint32_t mode) {
    // A frame cannot be the root; a column or row has to be opened first. The return value is the
    // new count, so the node's index is one less.
    ASSERT(nodes_.count != 0);
    CheckFlags(flags);
    SizeNode* n = NewNode(KIND_FRAME, flags);
    n->value.childId = childId;
    n->SetSize(size, mode);
    return nodes_.count;
}

uint32_t CLayout::BeginColumnFlags(uint32_t flags) {
    // Only the root may have no flags. ApplyNode then matches no edge, centre or fill, and the
    // root's box is the whole rectangle.
    if (flags != 0 || nodes_.count != 0) CheckFlags(flags);
    NewNode(KIND_COLUMN, flags)->SetSize({0, 0}, 0);
    return nodes_.count;
}

uint32_t CLayout::BeginRowFlags(uint32_t flags) {
    if (flags != 0 || nodes_.count != 0) CheckFlags(flags);
    NewNode(KIND_ROW, flags)->SetSize({0, 0}, 0);
    return nodes_.count;
}

uint32_t CLayout::AddGapFlags(float length, uint32_t flags) {
    ASSERT(flags != 0);
    ASSERT((flags & (CTL_PLACE_FILL_WIDTH | CTL_PLACE_FILL_HEIGHT)) == 0);
    // An edge implies consuming on its axis, since cutting room from that edge is all a gap does.
    if (flags & (CTL_PLACE_LEFT | CTL_PLACE_RIGHT)) flags |= CTL_PLACE_CONSUME_WIDTH;
    if (flags & (CTL_PLACE_BOTTOM | CTL_PLACE_TOP)) flags |= CTL_PLACE_CONSUME_HEIGHT;
    if (!InRange(length)) {
        LogMsg(LOG_LEVEL_ERROR, u"Layout: gap length %g refused (lengths are 0 to 100000); the gap is empty",
               double(length));
        length = 0;
    }
    NewNode(KIND_GAP, flags)->value.gapLength = length;
    return nodes_.count;
}

// Closes the innermost open group. Each begin call needs one, the root's included, or a walk runs
// into the end-of-array assertion.
void CLayout::EndGroup() {
    ASSERT(nodes_.count != 0);
    ArrayAdd(&nodes_, static_cast<SizeNode*>(nullptr));
}

uint32_t CLayout::FilterGapFlags(uint32_t flags) { return flags; }

// ---------------------------------------------------------------- measuring

void CLayout::BeginPass() {
    // A new generation number makes the memos stale without touching the entries.
    if (++gen_ == 0) {  // wrapped: forget every memo
        for (PassEntry& e : pass_) e.gen = e.frameGen = 0;
        gen_ = 1;
    }
    if (pass_.count < nodes_.count) {
        const uint32_t from = pass_.count;
        ArrayAppend(&pass_, nodes_.count - from);
        for (uint32_t i = from; i < pass_.count; ++i) pass_.data[i] = PassEntry{};
    }
    for (uint32_t i = 0; i < nodes_.count; ++i) {
        const SizeNode* n = nodes_.data[i];
        PassEntry& e = pass_.data[i];
        e.active = true;
        if (!n || n->kind != KIND_FRAME) {
            e.child = 0;
            continue;
        }
        // A frame node is active when its child exists and is enabled, or
        // disabled ones are included. The child found by the last call is
        // taken again while it is still that child of the parent.
        if (!(e.child && FrameIsValid(e.child) && !FrameIsDestroying(e.child) &&
              FrameGetParent(e.child) == frameId_ && FrameGetChildId(e.child) == n->value.childId))
            e.child = FrameGetChild(frameId_, n->value.childId);
        // Decided for every frame before the first one is measured, so the active set holds for
        // the whole pass even if a frame's answer enables or disables a sibling.
        e.active = e.child && (FrameIsEnabled(e.child) || (n->mode & MODE_INCLUDE_DISABLED));
    }
}

FrameSize CLayout::MeasureFrame(uint32_t index, FrameSize available) {
    PassEntry& e = pass_.data[index];
    // Kept apart from the node memo because ApplyNode also calls this directly, possibly with
    // other limits. Only an exact match of both limits in the same pass is reused.
    if (e.frameGen == gen_ && e.faw == available.width && e.fah == available.height) return e.frameSize;
    if (!FrameIsValid(e.child)) return {0, 0};  // destroyed by a sibling's answer meanwhile
    const FrameSize m = FrameMeasure(e.child, available);
    bool bad = false;
    const FrameSize s{Sane(m.width, &bad), Sane(m.height, &bad)};
    if (bad) {
        LogMsg(LOG_LEVEL_ERROR, u"Layout: child %u of frame %u measured %g x %g; the invalid size is laid out as 0",
               nodes_.data[index]->value.childId, frameId_, double(m.width), double(m.height));
    }
    e.frameGen = gen_;
    e.faw = available.width;
    e.fah = available.height;
    e.frameSize = s;
    return s;
}

void CLayout::CheckEnd(uint32_t index) const {
    // The walk must stop on the root's closing entry, and that must be the last one; a second root
    // or a surplus EndGroup fails here.
    ASSERT(index == nodes_.count - 1);
    ASSERT(nodes_.data[index] == nullptr);
}

FrameSize CLayout::Measure(FrameSize available) {
    if (nodes_.count == 0) return {0, 0};
    ASSERT(frameId_ != 0);
    // The negated comparison catches NaN as well. Zero, negative and oversized limits also become
    // 100000, so {0, 300} asks for the size at unlimited width and at most 300 high.
    if (!(available.width > 0) || available.width > CTL_LAYOUT_UNBOUNDED) available.width = CTL_LAYOUT_UNBOUNDED;
    if (!(available.height > 0) || available.height > CTL_LAYOUT_UNBOUNDED) available.height = CTL_LAYOUT_UNBOUNDED;
    BeginPass();
    uint32_t index = 0;
    const FrameSize s = MeasureNode(&index, available, CTL_PLACE_CONSUME_HEIGHT);
    CheckEnd(index);
    return s;
}

FrameSize CLayout::MeasureNode(uint32_t* index, FrameSize available, uint32_t parentKind) {
    ASSERT(*index < nodes_.count);
    const uint32_t at = *index;
    const SizeNode* n = nodes_.data[at];
    ASSERT(n != nullptr);
    {
        const PassEntry& e = pass_.data[at];
        // Placing measures each group again at its own level, which would walk nested subtrees
        // repeatedly without this memo. The parent's axis is part of the key because it decides
        // which way a gap extends. A hit must also move the index to the subtree's last entry, as
        // a real walk would.
        if (e.gen == gen_ && e.aw == available.width && e.ah == available.height && e.parentKind == parentKind) {
            *index = e.end;
            return e.size;
        }
    }
    const FrameSize r = MeasureNodeOnce(index, available, parentKind);
    PassEntry& e = pass_.data[at];
    e.gen = gen_;
    e.aw = available.width;
    e.ah = available.height;
    e.parentKind = parentKind;
    e.size = r;
    e.end = *index;
    return r;
}

FrameSize CLayout::MeasureNodeOnce(uint32_t* index, FrameSize available, uint32_t parentKind) {
    const SizeNode* n = nodes_.data[*index];
    const float hm = n->margins.left + n->margins.right, vm = n->margins.bottom + n->margins.top;
    const FrameSize given = available;
    float aw = available.width, ah = available.height;
    // A maximum covers the margins: 100 with margins of 5 on both sides leaves 90 for the content.
    // Exact and minimum sizes are applied before the margins are added, so exact 100 occupies 110.
    if (n->mode & MODE_MAXIMUM) {
        aw = std::min(aw, n->width);
        ah = std::min(ah, n->height);
    }
    bool fixed = false;
    if (n->mode & MODE_EXACT) {
        // With both sides exact the children cannot change the result, but the group's loop still
        // visits them to move the index on. A single exact side replaces the limit instead of
        // lowering it.
        if (n->width != 0 && n->height != 0) fixed = true;
        else if (n->width != 0) aw = n->width;
        else if (n->height != 0) ah = n->height;
    }
    aw = std::max(0.0f, aw - hm);
    ah = std::max(0.0f, ah - vm);
    FrameSize r{0, 0};
    const bool active = pass_.data[*index].active;
    switch (n->kind) {
    case KIND_FRAME:
        // An inactive frame takes no space at all, margins included.
        if (!active) return {0, 0};
        if (!fixed) r = MeasureFrame(*index, {aw, ah});
        break;
    case KIND_GAP: {
        ASSERT(!fixed);
        // A gap extends only along its group. With CCtlLayout, a gap of 10 at left and top is 10
        // high in a column and 10 wide in a row: the other axis loses its consume bit here and
        // then its edge in the filter.
        const uint32_t f = FilterGapFlags(n->flags & ~(CTL_PLACE_CONSUME & ~parentKind));
        if (f & (CTL_PLACE_LEFT | CTL_PLACE_RIGHT)) r.width = n->value.gapLength;
        else if (f & (CTL_PLACE_BOTTOM | CTL_PLACE_TOP)) r.height = n->value.gapLength;
        break;
    }
    default: {
        const bool row = n->kind == KIND_ROW;
        const uint32_t childKind = row ? CTL_PLACE_CONSUME_WIDTH : CTL_PLACE_CONSUME_HEIGHT;
        for (++*index;; ++*index) {
            ASSERT(*index < nodes_.count);  // a group without its closing entry
            const SizeNode* c = nodes_.data[*index];
            if (!c) break;
            ASSERT(c->flags & (row ? CTL_PLACE_HORIZONTAL : CTL_PLACE_VERTICAL));
            FrameSize cs = MeasureNode(index, {aw, ah}, childKind);
            cs.width = std::min(cs.width, aw);
            cs.height = std::min(cs.height, ah);
            if (fixed) continue;
            // A child that consumes nothing adds only breadth across the group, no length along
            // it. In a row with a width of 300, consuming children of 100 x 20 and 50 x 30 make
            // 150 x 30, and a third is offered 150.
            const bool consumes = (c->flags & CTL_PLACE_CONSUME) != 0;
            if (row) {
                if (consumes) {
                    r.width += cs.width;
                    aw -= cs.width;
                }
                r.height = std::max(r.height, cs.height);
            } else {
                r.width = std::max(r.width, cs.width);
                if (consumes) {
                    r.height += cs.height;
                    ah -= cs.height;
                }
            }
        }
        break;
    }
    }
    if (n->mode & MODE_EXACT) {
        if (n->width != 0) r.width = n->width;
        if (n->height != 0) r.height = n->height;
    } else if (n->mode & MODE_MINIMUM) {
        if (n->width != 0) r.width = std::max(r.width, n->width);
        if (n->height != 0) r.height = std::max(r.height, n->height);
    }
    r.width += hm;
    r.height += vm;
    // An axis with no room left reports exactly what was offered: with 8 offered and margins of 5
    // and 5, the 10 summed above becomes 8.
    if (aw == 0) r.width = given.width;
    if (ah == 0) r.height = given.height;
    return r;
}

// ---------------------------------------------------------------- placing

void CLayout::Apply(FrameRect* rect) {
    if (nodes_.count == 0) return;
    ASSERT(frameId_ != 0);
    const FrameRect& q = *rect;
    // NaN compares false with everything, so the order tests alone would let it through.
    if (!std::isfinite(q.left) || !std::isfinite(q.bottom) || !std::isfinite(q.right) || !std::isfinite(q.top) ||
        q.left > q.right || q.bottom > q.top) {
        LogMsg(LOG_LEVEL_ERROR, u"Layout: rectangle %g, %g, %g, %g of frame %u refused; nothing is placed",
               double(q.left), double(q.bottom), double(q.right), double(q.top), frameId_);
        return;
    }
    BeginPass();
    uint32_t index = 0;
    ApplyNode(&index, rect, CTL_PLACE_CONSUME_HEIGHT);
    CheckEnd(index);
}

void CLayout::ApplyNode(uint32_t* index, FrameRect* R, uint32_t K) {
    ASSERT(*index < nodes_.count);
    const SizeNode* n = nodes_.data[*index];
    ASSERT(n != nullptr);
    // R is the room left in the group. Cutting is done on the copy W, because R's original edges
    // are needed again at the end; W then becomes the room for the next sibling.
    FrameRect W = *R;
    float aw = Width(W), ah = Height(W);
    const FrameRect& m = n->margins;
    const float hm = m.left + m.right, vm = m.bottom + m.top;
    if (n->mode & MODE_MAXIMUM) {
        aw = std::min(aw, n->width);
        ah = std::min(ah, n->height);
    }
    // A node consumes only along the axis of the group that holds it; one
    // centred on both axes consumes nothing.
    uint32_t F = (n->flags & ~CTL_PLACE_CONSUME) == CTL_PLACE_CENTER ? CTL_PLACE_CENTER
                                                                      : n->flags & ~(CTL_PLACE_CONSUME & ~K);
    const bool active = pass_.data[*index].active;
    if (active) {
        // Only the margin at the edge the node sits against is cut now; the far one follows after
        // placing. Centre is one flag for both axes, so edges are tested first: left with centre
        // means left horizontally and centred vertically.
        if (F & CTL_PLACE_LEFT) FrameRectTrim(CTL_PLACE_LEFT, &W, m.left);
        else if (F & CTL_PLACE_RIGHT) FrameRectTrim(CTL_PLACE_RIGHT, &W, m.right);
        else if (F & (CTL_PLACE_CENTER | CTL_PLACE_FILL_WIDTH)) {
            FrameRectTrim(CTL_PLACE_LEFT, &W, m.left);
            FrameRectTrim(CTL_PLACE_RIGHT, &W, m.right);
        }
        if (F & CTL_PLACE_BOTTOM) FrameRectTrim(CTL_PLACE_BOTTOM, &W, m.bottom);
        else if (F & CTL_PLACE_TOP) FrameRectTrim(CTL_PLACE_TOP, &W, m.top);
        else if (F & (CTL_PLACE_CENTER | CTL_PLACE_FILL_HEIGHT)) {
            FrameRectTrim(CTL_PLACE_BOTTOM, &W, m.bottom);
            FrameRectTrim(CTL_PLACE_TOP, &W, m.top);
        }
    }
    switch (n->kind) {
    case KIND_FRAME: {
        if (!active) break;
        const FrameId child = pass_.data[*index].child;
        // The size on each axis by the request rules, measured here (and
        // checked) where the request leaves it to the frame; FramePlace then
        // gets both sizes exactly and only positions and consumes.
        const bool fillW = F & CTL_PLACE_FILL_WIDTH, fillH = F & CTL_PLACE_FILL_HEIGHT;
        enum { NONE, EXACT, AT_MOST, AT_LEAST } rw = NONE, rh = NONE;
        float qw = 0, qh = 0;
        // Zero means no request on this axis. Fill overrides an exact size. A maximum includes the
        // margins, so they come off here, while exact and minimum sizes are for the frame alone.
        if (n->width != 0) {
            if ((n->mode & MODE_EXACT) && !fillW) rw = EXACT, qw = n->width;
            else if (n->mode & MODE_MINIMUM) rw = AT_LEAST, qw = n->width;
            else rw = AT_MOST, qw = std::max(0.0f, n->width - hm);
        }
        if (n->height != 0) {
            if ((n->mode & MODE_EXACT) && !fillH) rh = EXACT, qh = n->height;
            else if (n->mode & MODE_MINIMUM) rh = AT_LEAST, qh = n->height;
            else rh = AT_MOST, qh = std::max(0.0f, n->height - vm);
        }
        const bool fixedW = fillW || rw == EXACT, fixedH = fillH || rh == EXACT;
        FrameSize ms{0, 0};
        // Skipped when neither side depends on the frame. An exact side is passed as the limit, so
        // the frame answers the other side for the size it will really get.
        if (!(fixedW && fixedH)) ms = MeasureFrame(*index, {rw == EXACT ? qw : Width(W), rh == EXACT ? qh : Height(W)});
        if (!FrameIsValid(child)) break;  // died while being measured
        auto size = [](bool fill, float room, int req, float q, float measured) {
            if (fill) return room;
            switch (req) {
            case EXACT: return q;
            case AT_MOST: return std::min(q, measured);
            case AT_LEAST: return std::max(q, measured);
            default: return measured;
            }
        };
        FramePlaceRequest pr{0x1 | 0x8, size(fillW, Width(W), rw, qw, ms.width),
                             size(fillH, Height(W), rh, qh, ms.height), 0, 0, 0, 0};
        FramePlace(child, F, &W, &pr);
        break;
    }
    case KIND_GAP: {
        F = FilterGapFlags(F);
        // A gap left with no edge to cut from (centred in its group) takes
        // no space.
        if (F & (CTL_PLACE_BOTTOM | CTL_PLACE_LEFT | CTL_PLACE_RIGHT | CTL_PLACE_TOP))
            FrameRectTrim(F, &W, n->value.gapLength);
        break;
    }
    default: {
        // Measured through a copy of the index, since the children still have to be walked from
        // the group's own entry.
        uint32_t at = *index;
        FrameSize ms = MeasureNode(&at, {aw, ah}, K);
        ms.width = std::max(0.0f, ms.width - hm);
        ms.height = std::max(0.0f, ms.height - vm);
        // Children eat from G, while W stays whole so that the group's own size can be cut from it
        // afterwards. Centring 100 in 0 to 300 gives a box from 100 to 200.
        FrameRect G = W;
        if (F & CTL_PLACE_LEFT) G.right = W.left + ms.width;
        else if (F & CTL_PLACE_RIGHT) G.left = W.right - ms.width;
        else if (F & CTL_PLACE_FILL_WIDTH) {
        } else if (F & CTL_PLACE_CENTER) {
            G.left = (W.left + W.right) / 2 - ms.width / 2;
            G.right = G.left + ms.width;
        }
        if (F & CTL_PLACE_BOTTOM) G.top = W.bottom + ms.height;
        else if (F & CTL_PLACE_TOP) G.bottom = W.top - ms.height;
        else if (F & CTL_PLACE_FILL_HEIGHT) {
        } else if (F & CTL_PLACE_CENTER) {
            G.bottom = (W.bottom + W.top) / 2 - ms.height / 2;
            G.top = G.bottom + ms.height;
        }
        const uint32_t childKind = n->kind == KIND_ROW ? CTL_PLACE_CONSUME_WIDTH : CTL_PLACE_CONSUME_HEIGHT;
        for (++*index;; ++*index) {
            ASSERT(*index < nodes_.count);
            if (!nodes_.data[*index]) break;
            ApplyNode(index, &G, childKind);
        }
        // Masking with the parent's axis leaves at most one consume bit in F. The cut is the
        // measured size, whatever the children left of G.
        if (F & CTL_PLACE_CONSUME_HEIGHT) {
            if (F & CTL_PLACE_BOTTOM) FrameRectTrim(CTL_PLACE_BOTTOM, &W, ms.height);
            else if (F & CTL_PLACE_TOP) FrameRectTrim(CTL_PLACE_TOP, &W, ms.height);
        } else if (F & CTL_PLACE_CONSUME_WIDTH) {
            if (F & CTL_PLACE_LEFT) FrameRectTrim(CTL_PLACE_LEFT, &W, ms.width);
            else if (F & CTL_PLACE_RIGHT) FrameRectTrim(CTL_PLACE_RIGHT, &W, ms.width);
        }
        break;
    }
    }
    if (active) {
        // The far margin completes the cut: in a row from 0 to 300, a consuming left frame 50 wide
        // with margins 5 and 3 moves the left edge to 5, 55 and then 58, where the next sibling
        // starts. On an axis that is not consumed, the trimmed margins are given back so that they
        // do not narrow the siblings.
        if (F & CTL_PLACE_CONSUME_WIDTH) {
            if (F & CTL_PLACE_LEFT) FrameRectTrim(CTL_PLACE_LEFT, &W, m.right);
            else if (F & CTL_PLACE_RIGHT) FrameRectTrim(CTL_PLACE_RIGHT, &W, m.left);
        } else if (hm != 0) {
            W.left = R->left;
            W.right = R->right;
        }
        if (F & CTL_PLACE_CONSUME_HEIGHT) {
            if (F & CTL_PLACE_BOTTOM) FrameRectTrim(CTL_PLACE_BOTTOM, &W, m.top);
            else if (F & CTL_PLACE_TOP) FrameRectTrim(CTL_PLACE_TOP, &W, m.bottom);
        } else if (vm != 0) {
            W.bottom = R->bottom;
            W.top = R->top;
        }
    }
    ASSERT(W.left <= W.right && W.bottom <= W.top);
    *R = W;
}

// ---------------------------------------------------------------- alignment codes

uint32_t CCtlLayout::AlignFlags(uint32_t h, uint32_t v, bool consume) {
    static constexpr uint32_t kH[4] = {CTL_PLACE_LEFT, CTL_PLACE_CENTER, CTL_PLACE_RIGHT, CTL_PLACE_FILL_WIDTH};
    static constexpr uint32_t kV[4] = {CTL_PLACE_TOP, CTL_PLACE_CENTER, CTL_PLACE_BOTTOM, CTL_PLACE_FILL_HEIGHT};
    ASSERT(h < 4);
    ASSERT(v < 4);
    uint32_t f = kH[h] | kV[v];
    if (consume) {
        // A centred axis consumes nothing. Both bits may be set here because ApplyNode keeps only
        // the one along the group: left with fill-height consumes width in a row and height in a
        // column.
        if (h != 1) f |= CTL_PLACE_CONSUME_WIDTH;
        if (v != 1) f |= CTL_PLACE_CONSUME_HEIGHT;
    }
    return f;
}

CLayout::SizeNode* CCtlLayout::AddFrame(uint32_t childId, uint32_t h, uint32_t v, bool consume) {
    AddFrameSized(childId, AlignFlags(h, v, consume), {CTL_LAYOUT_UNBOUNDED, CTL_LAYOUT_UNBOUNDED}, 0);
    return GetNode(GetCount() - 1);
}

CLayout::SizeNode* CCtlLayout::BeginColumn(uint32_t h, uint32_t v, bool consume) {
    BeginColumnFlags(AlignFlags(h, v, consume));
    return GetNode(GetCount() - 1);
}

CLayout::SizeNode* CCtlLayout::BeginRow(uint32_t h, uint32_t v, bool consume) {
    BeginRowFlags(AlignFlags(h, v, consume));
    return GetNode(GetCount() - 1);
}

CLayout::SizeNode* CCtlLayout::AddGap(float length, uint32_t h, uint32_t v) {
    // Consuming is always asked for, since FilterGapFlags drops an edge without its bit. Code 3,
    // fill, fails the assertion in AddGapFlags.
    AddGapFlags(length, AlignFlags(h, v, true));
    return GetNode(GetCount() - 1);
}

uint32_t CCtlLayout::FilterGapFlags(uint32_t flags) {
    // An axis the gap does not consume loses its placement bits, so neither measuring nor placing
    // extends the gap that way.
    if (!(flags & CTL_PLACE_CONSUME_WIDTH)) flags &= ~CTL_PLACE_HORIZONTAL;
    if (!(flags & CTL_PLACE_CONSUME_HEIGHT)) flags &= ~CTL_PLACE_VERTICAL;
    return flags;
}

void CtlLayoutSetFrame(Ui::CLayout* layout, FrameId frame) { layout->SetFrame(frame); }
