// The frame tree: child ids and names, the two child orders, reordering,
// ancestry and the popup order.
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;
using Ids = std::vector<FrameId>;

class FrRelation : public FrameTest {};

FrameId IFrameChildByName(FrameId parent, const char16_t* name) {
    IFrame::CFrame* c = IFrame::FrChildByNameHash(IFrame::FrameFromId(parent), StrHashI(name));
    return c ? c->messages.id : 0;
}

Ids Children(FrameId p, uint32_t first, uint32_t next) {
    Ids out;
    for (FrameId c = FrameEnumChild(p, first, 0); c; c = FrameEnumChild(p, next, c)) out.push_back(c);
    return out;
}
Ids Created(FrameId p) { return Children(p, FRAME_REL_FIRST, FRAME_REL_NEXT); }
Ids Layered(FrameId p) { return Children(p, FRAME_REL_FIRST_LAYERED, FRAME_REL_NEXT_LAYERED); }

TEST_F(FrRelation, ChildIdLookupFindsTheFirstLiveOne) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p, 0, 0, 7);
    const FrameId b = Make("b", p, 0, 0, 7);
    const FrameId other = Make("other", 0, 0, 0, 7);  // same child id under the root
    EXPECT_EQ(FrameGetChild(p, 7), a);
    EXPECT_EQ(FrameGetChild(0, 7), other);
    EXPECT_EQ(FrameGetChild(p, 8), 0u);
    EXPECT_EQ(FrameGetChildId(b), 7u);
    FrameDestroy(a);
    EXPECT_EQ(FrameGetChild(p, 7), b);
}

TEST_F(FrRelation, FirstNameWinsAlsoAfterItIsGone) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p, 0, 0, 0, u"Button");
    const FrameId b = Make("b", p, 0, 0, 0, u"BUTTON");
    EXPECT_EQ(IFrameChildByName(p, u"button"), a);
    FrameDestroy(a);
    EXPECT_EQ(IFrameChildByName(p, u"button"), 0u);
    const FrameId c = Make("c", p, 0, 0, 0, u"button");
    EXPECT_EQ(IFrameChildByName(p, u"Button"), c);
    (void)b;
}

TEST_F(FrRelation, LayeredOrderAndEnumerationKinds) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p);
    const FrameId b = Make("b", p);
    const FrameId c = Make("c", p);
    FrameSetLayer(b, 1);
    EXPECT_EQ(Layered(p), (Ids{a, c, b}));
    EXPECT_EQ(Created(p), (Ids{a, b, c}));
    FrameSetLayer(a, 1);  // equal to b's: after b
    EXPECT_EQ(Layered(p), (Ids{c, b, a}));
    struct Case {
        uint32_t kind;
        FrameId  ref, want;
    };
    for (const Case& k : std::vector<Case>{{FRAME_REL_FIRST, 0, a}, {FRAME_REL_LAST, 0, c}, {FRAME_REL_NEXT, a, b},
                                           {FRAME_REL_PREV, a, 0}, {FRAME_REL_FIRST_LAYERED, 0, c},
                                           {FRAME_REL_LAST_LAYERED, 0, a}, {FRAME_REL_NEXT_LAYERED, b, a},
                                           {FRAME_REL_PREV_LAYERED, b, c}, {FRAME_REL_NEXT_LAYERED, a, 0}}) {
        EXPECT_EQ(FrameEnumChild(p, k.kind, k.ref), k.want) << "kind " << k.kind;
    }
    EXPECT_EQ(FrameEnumChild(a, FRAME_REL_LAST, 0), 0u);
    EXPECT_DEATH(FrameEnumChild(p, 8, 0), "Assertion: kind <= 7");
    EXPECT_DEATH(FrameEnumChild(p, FRAME_REL_NEXT, 0), "reference");
}

TEST_F(FrRelation, ReorderMovesInCreationOrderOnly) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p);
    const FrameId b = Make("b", p);
    const FrameId c = Make("c", p);
    FrameReorder(c, 0, a);
    EXPECT_EQ(Created(p), (Ids{a, c, b}));
    FrameReorder(a, 1, 0);
    EXPECT_EQ(Created(p), (Ids{c, b, a}));
    FrameReorder(b, 0, 0);
    EXPECT_EQ(Created(p), (Ids{b, c, a}));
    FrameReorder(b, 2, a);  // any other position: nothing
    EXPECT_EQ(Created(p), (Ids{b, c, a}));
    EXPECT_EQ(Layered(p), (Ids{a, b, c}));
    EXPECT_DEATH(FrameReorder(root, 0, 0), "parent");
    EXPECT_DEATH(FrameReorder(a, 0, a), "Assertion: s != r");
    const FrameId q = Make("q", 0);
    EXPECT_DEATH(FrameReorder(a, 0, q), "Assertion: s->parent == r->parent");
}

TEST_F(FrRelation, SetParentMovesTheSubtreeAndItsLookupsToTheEndOfTheNewParent) {
    const FrameId p = Make("p", 0);
    const FrameId q = Make("q", 0);
    const FrameId a = Make("a", p, 0, 0, 7, u"Button");
    const FrameId b = Make("b", p, 0, 0, 8);
    const FrameId c = Make("c", a, 0, 0, 1);
    const FrameId d = Make("d", q, 0, 0, 1);
    FrameSetLayer(d, 1);
    FrameSetParent(a, q, 9);
    EXPECT_EQ(FrameGetParent(a), q);
    EXPECT_EQ(FrameGetChildId(a), 9u);
    EXPECT_EQ(FrameGetChild(p, 7), 0u);
    EXPECT_EQ(FrameGetChild(q, 9), a);
    EXPECT_EQ(IFrameChildByName(p, u"button"), 0u);
    EXPECT_EQ(IFrameChildByName(q, u"button"), a);
    EXPECT_EQ(Created(p), (Ids{b}));
    EXPECT_EQ(Created(q), (Ids{d, a}));
    EXPECT_EQ(Layered(q), (Ids{a, d})) << "layer 0 before d's layer 1";
    EXPECT_EQ(FrameGetChild(a, 1), c) << "the subtree moves along";
    EXPECT_TRUE(FrameIsAncestorOf(q, c));
    // Several at once, in their order; a move within the parent goes last.
    FrameSetParent(b, q, 8);
    const FrameId both[2] = {a, b};
    const uint32_t ids[2] = {3, 4};
    FrameSetParentAll(both, 2, p, ids);
    EXPECT_EQ(Created(p), (Ids{a, b}));
    EXPECT_EQ(FrameGetChild(p, 3), a);
    EXPECT_EQ(FrameGetChild(p, 4), b);
    FrameSetParent(a, p, 5);
    EXPECT_EQ(Created(p), (Ids{b, a}));
    EXPECT_EQ(FrameGetChild(p, 3), 0u);
    EXPECT_DEATH(FrameSetParent(a, c, 2), "Assertion: !FrameIsAncestorOf");
    EXPECT_DEATH(FrameSetParent(root, p, 2), "Assertion");
}

// A frame moved in under a child id its new parent already has is found
// after the one that was there, as a frame made there would be; moves of
// many frames keep the root the root.
TEST_F(FrRelation, MovedFrameJoinsTheChildIdLookupAfterTheOnesThere) {
    const FrameId p = Make("p", 0);
    const FrameId q = Make("q", 0);
    const FrameId a = Make("a", p, 0, 0, 7);
    const FrameId b = Make("b", q, 0, 0, 7);
    FrameSetParent(a, q, 7);
    EXPECT_EQ(FrameGetChild(q, 7), b);
    EXPECT_EQ(FrameGetChild(p, 7), 0u);
    FrameDestroy(b);
    EXPECT_EQ(FrameGetChild(q, 7), a);
    std::vector<FrameId> many;
    for (uint32_t i = 0; i < 300; ++i) many.push_back(Make("m", p, 0, 0, i));
    std::vector<uint32_t> ids(many.size());
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = 1000 + i;
    FrameSetParentAll(many.data(), uint32_t(many.size()), q, ids.data());
    for (uint32_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(FrameGetChild(q, 1000 + i), many[i]);
        EXPECT_EQ(FrameGetChild(p, i), 0u);
    }
    EXPECT_EQ(FrameGetRoot(), root);
    EXPECT_EQ(FrameGetParent(p), root);
}

// The children in creation order into a buffer, with their count also when
// the buffer is short.
TEST_F(FrRelation, GetChildrenGivesTheCreationOrder) {
    const FrameId p = Make("p", 0);
    EXPECT_EQ(FrameGetChildren(p, nullptr, 0), 0u);
    const FrameId a = Make("a", p);
    const FrameId b = Make("b", p);
    const FrameId c = Make("c", p);
    FrameSetLayer(a, 1);
    FrameReorder(c, 1, b);
    Ids all(3);
    EXPECT_EQ(FrameGetChildren(p, all.data(), 3), 3u);
    EXPECT_EQ(all, Created(p));
    EXPECT_EQ(all, (Ids{a, c, b}));
    Ids two(3, 0);
    EXPECT_EQ(FrameGetChildren(p, two.data(), 2), 3u);
    EXPECT_EQ(two, (Ids{a, c, 0}));
}

// A kept list of children checked against the parent: only the very
// children in their creation order pass; a missing, extra, reordered,
// moved, dead or unknown one fails, as does a dead parent.
TEST_F(FrRelation, ChildrenAreHoldsOnlyForTheChildrenInCreationOrder) {
    const FrameId p = Make("p", 0);
    const FrameId other = Make("other", 0);
    EXPECT_TRUE(FrameChildrenAre(p, nullptr, 0));
    const FrameId a = Make("a", p);
    const FrameId b = Make("b", p);
    const FrameId c = Make("c", p);
    const FrameId elsewhere = Make("elsewhere", other);
    const FrameId gone = Make("gone", other);
    FrameDestroy(gone);
    FrameSetLayer(a, 1);  // the layered order is not the one checked
    const struct {
        const char* what;
        Ids         ids;
        bool        holds;
    } kCases[] = {
        {"all in order", {a, b, c}, true},
        {"none", {}, false},
        {"the last missing", {a, b}, false},
        {"the first missing", {b, c}, false},
        {"one extra", {a, b, c, elsewhere}, false},
        {"one twice", {a, b, b, c}, false},
        {"reordered", {a, c, b}, false},
        {"another parent's child in place", {a, elsewhere, c}, false},
        {"a dead id", {a, b, gone}, false},
        {"an unknown id", {a, b, 0xFFFFFFu}, false},
        {"no id", {a, 0, c}, false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(FrameChildrenAre(p, k.ids.data(), uint32_t(k.ids.size())), k.holds);
    }
    // After a reorder and a move the new order holds, the old one not.
    FrameReorder(c, 1, b);
    FrameSetParent(a, other, 7);
    const Ids now{c, b};
    EXPECT_TRUE(FrameChildrenAre(p, now.data(), 2));
    const Ids before{a, b, c};
    EXPECT_FALSE(FrameChildrenAre(p, before.data(), 3));
    const Ids withMoved{elsewhere, a};
    EXPECT_TRUE(FrameChildrenAre(other, withMoved.data(), 2));
    FrameDestroy(p);
    EXPECT_FALSE(FrameChildrenAre(p, now.data(), 2));
}

// The layout notices of the parents frames leave: one per parent at the
// last end of gathered moves (none for a parent gone by then), where single
// moves tell the old parent each time; the new parent is told at once.
TEST_F(FrRelation, GatheredMovesTellTheParentsLeftOnceAtTheEnd) {
    const FrameId g = Make("g", 0);
    const FrameId p = Make("p", g);
    const FrameId gone = Make("gone", g);
    const FrameId h = Make("h", 0);
    const FrameId q = Make("q", h);
    constexpr uint32_t kPlace = FRAME_STYLE_PLACE_PARENT;
    const FrameId a = Make("a", p, 0, kPlace, 1), b = Make("b", p, 0, kPlace, 2), c = Make("c", gone, 0, kPlace, 3);
    const FrameId d = Make("d", p, 0, kPlace, 4), e = Make("e", p, 0, kPlace, 5);
    const auto notices = [] {
        std::vector<std::string> out;
        for (const std::string& l : Only(TakeLog(), {FRAME_MSG_NOTIFY}))
            if (l.find(" code 4") != std::string::npos) out.push_back(l);
        return out;
    };
    TakeLog();
    FrameSetParent(a, q, 1);
    EXPECT_EQ(notices(), (Log{"g 46 p code 4", "h 46 q code 4"})) << "a single move tells both at once";
    FrameBeginMoves();
    FrameBeginMoves();
    FrameSetParent(b, q, 2);
    FrameSetParent(c, q, 3);
    EXPECT_EQ(notices(), (Log{"h 46 q code 4", "h 46 q code 4"})) << "only the parent joined";
    FrameEndMoves();
    const FrameId both[2] = {d, e};
    const uint32_t ids[2] = {4, 5};
    FrameSetParentAll(both, 2, q, ids);
    EXPECT_EQ(notices(), (Log{"h 46 q code 4"})) << "the inner end tells nothing";
    FrameDestroy(gone);
    TakeLog();
    FrameEndMoves();
    EXPECT_EQ(notices(), (Log{"g 46 p code 4"})) << "p once for b, d and e; gone not at all";
    EXPECT_EQ(Created(q), (Ids{a, b, c, d, e}));
    EXPECT_DEATH(FrameEndMoves(), "Assertion");
}

TEST_F(FrRelation, Ancestry) {
    const FrameId p = Make("p", 0);
    const FrameId c = Make("c", p);
    const FrameId g = Make("g", c);
    EXPECT_TRUE(FrameIsAncestorOf(p, p));
    EXPECT_TRUE(FrameIsAncestorOf(p, g));
    EXPECT_TRUE(FrameIsAncestorOf(root, g));
    EXPECT_FALSE(FrameIsAncestorOf(c, p));
    EXPECT_FALSE(FrameIsAncestorOf(p, 0));
    EXPECT_EQ(FrameGetParent(root), 0u);
}

Log PopupLog() {
    Log out;
    for (const std::string& l : TakeLog()) {
        // "P<n> <frame> <message> <wparam>": message 2 only
        const size_t a = l.find(' '), b = l.find(' ', a + 1);
        if (l.compare(b, 3, " 2 ") == 0) out.push_back(l);
    }
    return out;
}

TEST_F(FrRelation, PopupOrderAndActivation) {
    S().quiet = false;
    const FrameId p1 = Make("p1", 0, 0, FRAME_STYLE_POPUP);
    EXPECT_EQ(PopupLog(), (Log{"P0 p1 2 1"}));
    const FrameId p2 = Make("p2", 0, 0, FRAME_STYLE_POPUP);
    EXPECT_EQ(PopupLog(), (Log{"P0 p1 2 0", "P0 p2 2 1"}));
    const FrameId inside = Make("inside", p1);
    FrameBringToFront(inside);
    EXPECT_EQ(PopupLog(), (Log{"P0 p2 2 0", "P0 p1 2 1"}));
    FrameBringToFront(p1);  // already on top: still told
    EXPECT_EQ(PopupLog(), (Log{"P0 p1 2 0", "P0 p1 2 1"}));
    const FrameId plain = Make("plain", 0);
    FrameBringToFront(plain);
    EXPECT_EQ(PopupLog(), (Log{"P0 p1 2 0"}));
    FrameDestroy(p1);  // the top one: the one below is activated
    EXPECT_EQ(PopupLog(), (Log{"P0 p1 2 0", "P0 p2 2 1"}));
    EXPECT_DEATH(Make("both", 0, 0, FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY), "both a popup and an overlay");
    const FrameId ov = Make("ov", 0, 0, FRAME_STYLE_OVERLAY);
    EXPECT_EQ(PopupLog(), Log{});
    FrameDestroy(ov);
    FrameDestroy(p2);
}

// A class may turn the popup bit on in its class query: the frame is then
// registered and activated as a popup.
TEST_F(FrRelation, ClassQueryMayMakeAPopup) {
    S().styleOr[3] = FRAME_STYLE_POPUP | FRAME_STYLE_HIDDEN;
    const FrameId p = Make("p", 0, 3);
    EXPECT_EQ(FrameTestStyle(p, FRAME_STYLE_POPUP), uint32_t(FRAME_STYLE_POPUP));
    EXPECT_EQ(IFrame::FrameFromId(p)->state & FRAME_STATE_HIDDEN, uint32_t(FRAME_STATE_HIDDEN));
    EXPECT_EQ(PopupLog(), (Log{"P3 p 2 1"}));
    const FrameId q = Make("q", 0, 0, FRAME_STYLE_POPUP);
    EXPECT_EQ(PopupLog(), (Log{"P3 p 2 0", "P0 q 2 1"}));
    FrameDestroy(q);
    FrameDestroy(p);
}

TEST_F(FrRelation, TooltipStaysAboveNormalPopups) {
    const FrameId n1 = Make("n1", 0, 0, FRAME_STYLE_POPUP);
    const FrameId n2 = Make("n2", 0, 0, FRAME_STYLE_POPUP);
    const FrameId tip = Make("tip", 0, 0, FRAME_STYLE_POPUP, 0xFFFFFFFFu);
    TakeLog();
    const FrameId p = Make("p", 0, 0, FRAME_STYLE_POPUP);
    EXPECT_EQ(PopupLog(), (Log{"P0 tip 2 0", "P0 p 2 1"}));
    // Order is n1, n2, p, tip: the top (tip) goes first when destroyed.
    FrameDestroy(tip);
    EXPECT_EQ(PopupLog(), (Log{"P0 tip 2 0", "P0 p 2 1"}));
    FrameDestroy(p);
    EXPECT_EQ(PopupLog(), (Log{"P0 p 2 0", "P0 n2 2 1"}));
    FrameDestroy(n2);
    FrameDestroy(n1);
    // With a tooltip and no normal popup, a new popup stays above it.
    Make("tip2", 0, 0, FRAME_STYLE_POPUP, 0xFFFFFFFFu);
    const FrameId q = Make("q", 0, 0, FRAME_STYLE_POPUP);
    TakeLog();
    FrameDestroy(q);
    EXPECT_EQ(PopupLog(), (Log{"P0 q 2 0", "P0 tip2 2 1"}));
}

}  // namespace
