// Layout nodes: placing and measuring the children a frame's nodes name.
// Node rectangles are relative to the parent's client origin (its
// bottom-left corner): low is the origin edge of an axis, high the far edge.
#include "Engine/Frame/FrLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace {

constexpr uint32_t kCellFlags = FRAME_NODE_LOW_Y | FRAME_NODE_HIGH_Y | FRAME_NODE_LOW_X | FRAME_NODE_HIGH_X;
constexpr uint32_t kNoReference = 0xFFFFFFFFu;

struct Box {
    float lx = 0, ly = 0, hx = 0, hy = 0;
};
// Recorded for each placed node so that later nodes can position themselves against it. A node
// beside another inherits its cellFlags unless it is docked.
struct Placed {
    uint32_t childId;
    uint32_t cellFlags;
    Box      rect;
};
// Working state of one arrange or measure run. Cells are indexed row * 3 + column, with row 0 at
// the bottom and column 0 at the low x edge.
struct Pass {
    float               W = 0, H = 0;
    Box                 cells[9];
    uint32_t            used[9] = {};
    std::vector<Placed> placed;
};

// The low flag wins if both are set, and neither means the middle. LOW_Y with HIGH_X gives row 0,
// column 2, which is cell 2.
int Col(uint32_t f) { return (f & FRAME_NODE_LOW_X) ? 0 : (f & FRAME_NODE_HIGH_X) ? 2 : 1; }
int Row(uint32_t f) { return (f & FRAME_NODE_LOW_Y) ? 0 : (f & FRAME_NODE_HIGH_Y) ? 2 : 1; }

void InitPass(Pass* p, float W, float H) {
    p->W = W;
    p->H = H;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Each cell starts as an empty box on its anchor point and only grows from there. In a
            // 200 by 100 area, cell 4 starts at (100, 50) and cell 5 at (200, 50).
            const float x = c == 0 ? 0 : c == 1 ? W / 2 : W, y = r == 0 ? 0 : r == 1 ? H / 2 : H;
            p->cells[r * 3 + c] = Box{x, y, x, y};
        }
}

// Extents of a column (x) or row (y) of cells.
void ColumnExtent(const Pass& p, int col, float* lo, float* hi) {
    // Takes the widest reach over the three cells of the column. The outer columns are then pinned
    // to the frame's edges, 0 and W.
    float mn = 1e30f, mx = -1e30f;
    for (int r = 0; r < 3; ++r) {
        mn = std::min(mn, p.cells[r * 3 + col].lx);
        mx = std::max(mx, p.cells[r * 3 + col].hx);
    }
    *lo = col == 0 ? 0 : mn;
    *hi = col == 2 ? p.W : mx;
}
void RowExtent(const Pass& p, int row, float* lo, float* hi) {
    float mn = 1e30f, mx = -1e30f;
    for (int c = 0; c < 3; ++c) {
        mn = std::min(mn, p.cells[row * 3 + c].ly);
        mx = std::max(mx, p.cells[row * 3 + c].hy);
    }
    *lo = row == 0 ? 0 : mn;
    *hi = row == 2 ? p.H : mx;
}

bool IsPopupOrOverlay(const CFrame* c) { return c && (c->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)); }
bool Beside(uint32_t f) { return f & (FRAME_NODE_AFTER_X | FRAME_NODE_BEFORE_X); }
bool AboveBelow(uint32_t f) { return f & (FRAME_NODE_AFTER_Y | FRAME_NODE_BEFORE_Y); }

// Available extent along one axis (the rules of both axes are the same with
// the axis' own flags).
float Available(uint32_t f, float size, float offset, float spacing, float refLo, float refHi, uint32_t after,
                uint32_t before, uint32_t low, uint32_t high) {
    const float centre = (refLo + refHi) / 2;
    // The order of these tests decides which flag counts when several are set; a docked node may
    // use the whole axis whatever its reference.
    if (f & FRAME_NODE_DOCKED) return size;
    if (f & after) return size - refHi - offset - spacing;
    if (f & before) return offset + refLo - spacing;
    if (f & low) return size - refLo - offset;
    // A centred child grows equally both ways, so the nearer edge limits it: size 200, centre 60
    // and offset 0 give 2 * min(60, 140) = 120.
    if (f & FRAME_NODE_CENTRED) return 2 * std::min(offset + centre, size - centre - offset);
    if (f & high) return offset + refHi;
    return size;
}

float Position(uint32_t f, uint32_t refCell, float size, float own, float spacing, float refLo, float refHi,
               uint32_t after, uint32_t before, uint32_t low, uint32_t high) {
    // A docked node is placed by its own edge flags and ignores the reference: 50 wide in 200 with
    // no edge flag starts at 75. The caller adds the offset afterwards.
    if (f & FRAME_NODE_DOCKED) {
        if (f & low) return 0;
        if (f & high) return size - own;
        return (size - own) / 2;
    }
    if (f & after) return refHi + spacing;
    if (f & before) return refLo - own - spacing;
    if (f & low) return refLo;
    if (f & FRAME_NODE_CENTRED) return (refLo + refHi) / 2 - own / 2;
    if (f & high) return refHi - own;
    // With no alignment flag of its own on this axis, the node follows the edge its reference's
    // cell is docked to, or is centred.
    if (refCell & low) return 0;
    if (refCell & high) return size - own;
    return (size - own) / 2;
}

void PlaceNode(Pass* p, CFrame* parent, const CLayoutNode& n, bool apply) {
    const FrameId childId = FrameGetChild(parent->messages.id, n.childId);
    CFrame* child = childId ? FrameFromId(childId) : nullptr;
    // Step 1.
    if (!apply && IsPopupOrOverlay(child)) return;
    const uint32_t f = n.flags;
    // Step 2.
    const float ox = (f & FRAME_NODE_SPEC_OFFSET) ? n.spec1[0] : 0, oy = (f & FRAME_NODE_SPEC_OFFSET) ? n.spec1[1] : 0;
    const float spacing = (f & FRAME_NODE_SPACING) ? FrameGetStyleFontHeight(0) : 0;
    // Step 3.
    const Placed* ref = nullptr;
    // Searches backwards, so if a child id was placed more than once the latest one counts. Nodes
    // that returned early are not in the list and cannot be referenced.
    for (auto it = p->placed.rbegin(); it != p->placed.rend(); ++it) {
        if (n.reference == kNoReference || it->childId == n.reference) {
            ref = &*it;
            break;
        }
    }
    Box r = ref ? ref->rect : Box{};
    const uint32_t refCell = ref ? ref->cellFlags : 0;
    // Moves the reference edge out to that of its whole column or row, so the node clears
    // everything stacked there and not just the one reference.
    if (ref && (f & FRAME_NODE_GROUP)) {
        float lo, hi;
        ColumnExtent(*p, Col(refCell), &lo, &hi);
        if (f & FRAME_NODE_AFTER_X) r.hx = hi;
        if (f & FRAME_NODE_BEFORE_X) r.lx = lo;
        RowExtent(*p, Row(refCell), &lo, &hi);
        if (f & FRAME_NODE_AFTER_Y) r.hy = hi;
        if (f & FRAME_NODE_BEFORE_Y) r.ly = lo;
    }
    const float refW = r.hx - r.lx, refH = r.hy - r.ly;
    // Step 4.
    const bool sizeMode = f & (FRAME_NODE_SPEC_MAX | FRAME_NODE_SPEC_MIN | FRAME_NODE_SPEC_OFFSET);
    // Without a spec mode flag, spec1 is a fixed size. Zero on an axis means undecided, and later
    // steps fill it in.
    float w = sizeMode ? 0 : n.spec1[0], h = sizeMode ? 0 : n.spec1[1];
    // With both limits set, spec1 is the minimum and spec2 the maximum; with a maximum alone,
    // spec1 holds it.
    const float* maxSpec = (f & FRAME_NODE_SPEC_MIN) ? n.spec2 : n.spec1;
    auto atLeast = [&](float* aw, float* ah) {
        if (f & FRAME_NODE_SPEC_MIN) {
            *aw = std::max(*aw, n.spec1[0]);
            *ah = std::max(*ah, n.spec1[1]);
        }
        if (f & FRAME_NODE_REF_MIN) {
            if (Beside(f)) *ah = std::max(*ah, refH);
            if (AboveBelow(f)) *aw = std::max(*aw, refW);
        }
    };
    if (!child) {
        w = h = 0;  // takes no space; its rectangle is still recorded
    } else if (FrIsInteractiveInTree(child) || !(f & FRAME_NODE_SKIP_INERT)) {
        if (IsPopupOrOverlay(child)) {
            w = h = 1;
        } else {
            float aw = Available(f, p->W, ox, spacing, r.lx, r.hx, FRAME_NODE_AFTER_X, FRAME_NODE_BEFORE_X,
                                 FRAME_NODE_LOW_X, FRAME_NODE_HIGH_X);
            float ah = Available(f, p->H, oy, spacing, r.ly, r.hy, FRAME_NODE_AFTER_Y, FRAME_NODE_BEFORE_Y,
                                 FRAME_NODE_LOW_Y, FRAME_NODE_HIGH_Y);
            aw = std::clamp(aw, 0.0f, p->W);
            ah = std::clamp(ah, 0.0f, p->H);
            // Filling applies only when arranging, so a measurement reports the size the content
            // needs, not all the space on offer. It uses the available size before the maximum
            // limits below.
            if (apply && (f & FRAME_NODE_FILL_X)) w = aw;
            if (apply && (f & FRAME_NODE_FILL_Y)) h = ah;
            if (f & FRAME_NODE_SPEC_MAX) {
                // Zero means no limit on that axis.
                if (maxSpec[0] != 0) aw = std::min(aw, maxSpec[0]);
                if (maxSpec[1] != 0) ah = std::min(ah, maxSpec[1]);
            }
            if (f & FRAME_NODE_REF_MAX) {
                if (Beside(f)) ah = std::min(ah, refH);
                if (AboveBelow(f)) aw = std::min(aw, refW);
            }
            atLeast(&aw, &ah);
            // Matches the reference across the placement direction: the height for a node beside
            // it, the width for one above or below.
            if (f & FRAME_NODE_REF_SIZE) {
                if (Beside(f)) h = refH;
                if (AboveBelow(f)) w = refW;
            }
            // The child is measured only if a dimension is still open, and a dimension already
            // known is passed as its constraint.
            if (w == 0 || h == 0) {
                const FrameSize m = FrameMeasure(childId, {w != 0 ? w : aw, h != 0 ? h : ah});
                // Measuring may run handlers that destroy the child; the node is then left out of
                // the pass.
                if (!FrameIsValid(childId)) return;
                if (w == 0) w = m.width;
                if (h == 0) h = m.height;
                child->style |= FRAME_STYLE_QUEUE_PARENT | FRAME_STYLE_PLACE_PARENT;
            }
            // Applied a second time because the first call raised only the available size, and the
            // measured result can still be below the minimum.
            atLeast(&w, &h);
            if (!apply && (f & FRAME_NODE_NO_WIDTH)) w = 0;
            if (!apply && (f & FRAME_NODE_NO_HEIGHT)) h = 0;
            w = std::max(0.0f, w);
            h = std::max(0.0f, h);
        }
    } else {
        w = h = 0;
    }
    // Step 5.
    float x = Position(f, refCell, p->W, w, spacing, r.lx, r.hx, FRAME_NODE_AFTER_X, FRAME_NODE_BEFORE_X,
                       FRAME_NODE_LOW_X, FRAME_NODE_HIGH_X) + ox;
    float y = Position(f, refCell, p->H, h, spacing, r.ly, r.hy, FRAME_NODE_AFTER_Y, FRAME_NODE_BEFORE_Y,
                       FRAME_NODE_LOW_Y, FRAME_NODE_HIGH_Y) + oy;
    // Step 6.
    if (!(child && (child->style & FRAME_STYLE_POPUP))) {
        // The lower bound is applied last, so a child too large for the area starts at 0: width
        // 120 in 100 gives min(x, -20), then 0.
        x = std::max(0.0f, std::min(x, p->W - w));
        y = std::max(0.0f, std::min(y, p->H - h));
    }
    // Step 7.
    const uint32_t cellFlags = (f & FRAME_NODE_DOCKED) ? (f & kCellFlags) : refCell;
    const int cell = Row(cellFlags) * 3 + Col(cellFlags);
    Box& c = p->cells[cell];
    // Stretches the cell over the new rectangle, which is what the group extents and the final
    // measurement read.
    c.lx = std::min(c.lx, x);
    c.ly = std::min(c.ly, y);
    c.hx = std::max(c.hx, x + w);
    c.hy = std::max(c.hy, y + h);
    ++p->used[cell];
    p->placed.push_back(Placed{n.childId, cellFlags, Box{x, y, x + w, y + h}});
    // Step 8.
    if (apply && child) FrameSetRect(childId, {x, y}, {w, h});
}

float CellWidth(const Pass& p, int cell) {
    const Box& b = p.cells[cell];
    // Middle content is centred, so the side reaching further from the centre counts twice. With W
    // = 200 and a box from 80 to 150 this is 2 * max(20, 50) = 100.
    if (cell % 3 == 1) return 2 * std::max(std::fabs(b.lx - p.W / 2), std::fabs(b.hx - p.W / 2));
    return b.hx - b.lx;
}
float CellHeight(const Pass& p, int cell) {
    const Box& b = p.cells[cell];
    if (cell / 3 == 1) return 2 * std::max(std::fabs(b.ly - p.H / 2), std::fabs(b.hy - p.H / 2));
    return b.hy - b.ly;
}

// The need of three cells along one axis: a, m (middle), b.
float Need(float a, float m, float b, bool ua, bool um, bool ub, float spacing) {
    const int count = int(ua) + int(um) + int(ub);
    if (!count) return 0;
    // A used middle cell stays centred, so both sides must have room for the larger outer cell.
    // With a = 30, m = 100, b = 50 and spacing 10 the need is 100 + 2 * 50 + 2 * 10 = 220.
    const float base = um ? m + 2 * std::max(ua ? a : 0, ub ? b : 0) : (ua ? a : 0) + (ub ? b : 0);
    return base + spacing * float(count - 1);
}

}  // namespace

void FrameAddLayoutNode(FrameId frame, uint32_t childId, uint32_t flags, uint32_t referenceChildId) {
    CFrame* f = FrameFromId(frame);
    // The first node has no earlier one to refer to, so it must be docked to get a cell of its
    // own.
    if (f->layout.nodes.empty()) flags |= FRAME_NODE_DOCKED;
    f->layout.nodes.push_back(CLayoutNode{childId, flags, referenceChildId, {0, 0}, {0, 0}});
    FrRectQueue(f, true);
}

void FrameLayoutNodesArrange(FrameId frame, FrameSize client) {
    CFrame* f = FrameFromIdOrNull(frame);
    if (!f || f->layout.nodes.empty()) return;
    Pass p;
    InitPass(&p, client.width, client.height);
    const std::vector<CLayoutNode> nodes = f->layout.nodes;  // a child's handler may add nodes
    // Order matters: a node can refer only to nodes placed before it in this pass.
    for (const CLayoutNode& n : nodes) {
        PlaceNode(&p, f, n, true);
        // Measuring or placing a child may run a handler that destroys the parent, after which f
        // must not be used.
        if (!FrameIsValid(frame)) return;
    }
}

FrameSize FrameLayoutNodesMeasure(FrameId frame, FrameSize available) {
    CFrame* f = FrameFromIdOrNull(frame);
    if (!f || f->layout.nodes.empty()) return {0, 0};
    Pass p;
    InitPass(&p, available.width, available.height);
    // Copied because measuring a child can run handlers that add nodes to the list.
    const std::vector<CLayoutNode> nodes = f->layout.nodes;
    for (const CLayoutNode& n : nodes) {
        PlaceNode(&p, f, n, false);
        if (!FrameIsValid(frame)) return {0, 0};
    }
    const float spacing = FrameGetStyleFontHeight(0);
    float width = 0, height = 0;
    // Cells of one row lie side by side, so each row needs their combined width and the frame
    // needs that of the widest row. Heights are combined by column in the same way.
    for (int r = 0; r < 3; ++r)
        width = std::max(width, Need(CellWidth(p, r * 3), CellWidth(p, r * 3 + 1), CellWidth(p, r * 3 + 2),
                                     p.used[r * 3], p.used[r * 3 + 1], p.used[r * 3 + 2], spacing));
    for (int c = 0; c < 3; ++c)
        height = std::max(height, Need(CellHeight(p, c), CellHeight(p, 3 + c), CellHeight(p, 6 + c), p.used[c],
                                       p.used[3 + c], p.used[6 + c], spacing));
    // Docked nodes beside their reference need both cells.
    for (size_t i = 0; i < p.placed.size(); ++i) {
        const CLayoutNode* n = nullptr;
        for (const CLayoutNode& k : nodes)
            if (k.childId == p.placed[i].childId) n = &k;
        // Nodes that are not docked already lie inside their reference's cell and were counted
        // with it.
        if (!n || !(n->flags & FRAME_NODE_DOCKED) || i == 0) continue;
        const Placed* ref = nullptr;
        // Repeats the backward search of PlaceNode, starting just before this entry so that a node
        // cannot find itself.
        for (size_t j = i; j-- > 0;)
            if (n->reference == kNoReference || p.placed[j].childId == n->reference) {
                ref = &p.placed[j];
                break;
            }
        if (!ref) continue;
        const uint32_t own = p.placed[i].cellFlags, other = ref->cellFlags;
        const int oc = Row(own) * 3 + Col(own), rc = Row(other) * 3 + Col(other);
        if (Beside(n->flags)) {
            const float a = CellWidth(p, oc), b = CellWidth(p, rc);
            const bool mid = Col(own) == 1 || Col(other) == 1;
            // If one of the two cells is in the middle, the other's width is needed on both sides.
            // With a = 40 at the side, b = 100 in the middle and spacing 10 that is 100 + 80 + 20
            // = 200; with neither in the middle it would be 150.
            const float need = mid ? (Col(own) == 1 ? a + 2 * b : b + 2 * a) + 2 * spacing : a + b + spacing;
            width = std::max(width, need);
        }
        if (AboveBelow(n->flags)) {
            const float a = CellHeight(p, oc), b = CellHeight(p, rc);
            const bool mid = Row(own) == 1 || Row(other) == 1;
            const float need = mid ? (Row(own) == 1 ? a + 2 * b : b + 2 * a) + 2 * spacing : a + b + spacing;
            height = std::max(height, need);
        }
    }
    return {width, height};
}
