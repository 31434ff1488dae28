// The frame list and the selection frame list through a started frame
// system: placement top-down and the size answer, enumeration, moving, the
// in-place sorts against std::stable_sort, and the selection with its
// notifications, including items that go away from inside their own
// notification and owners that remove items while they hear of the change.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// Test messages an item acts on as if the user or its own code did.
constexpr uint32_t kClick = 98;   // the item asks for the selection (code 7)
constexpr uint32_t kGoAway = 99;  // the item notifies code 6, then does `goAway`
constexpr uint32_t kValue = 97;   // the item reports a value change (code 9)

enum class GoAway { kNothing, kRemove, kDisable };

struct Items {
    std::map<uint32_t, std::string>            keys;    // by child id
    std::vector<std::pair<uint32_t, uint32_t>> heard;   // {child id, message 70 or 71}
    GoAway                                     goAway = GoAway::kNothing;
    uint32_t                                   compares = 0;
};
Items& I() {
    static Items i;
    return i;
}

// An item 10 units high and (30 + child id) wide.
uint32_t ItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId self = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = float(30 + FrameGetChildId(self));
        q->answer[1] = 10;
        return 0;
    }
    case CTL_FRAMELIST_ITEM_MSG_UNSELECTED:
    case CTL_FRAMELIST_ITEM_MSG_SELECTED: I().heard.push_back({FrameGetChildId(self), rec->msg}); return 0;
    case kClick: FrameNotifyParent(self, CTL_FRAMELIST_ITEM_SELECT, 0, 0); return 0;
    case kValue: FrameNotifyParent(self, 9, 123, 456); return 0;
    case kGoAway: {
        const FrameId list = FrameGetParent(self);
        const uint32_t id = FrameGetChildId(self);
        FrameNotifyParent(self, CTL_FRAMELIST_ITEM_RELEASE, 0, 0);
        if (I().goAway == GoAway::kRemove) CtlFrameListRemoveItem(list, id);
        if (I().goAway == GoAway::kDisable) CtlFrameListEnableItem(list, id, false);
        return 0;
    }
    default: return FrameCallNext(rec, w, l);
    }
}

// Text-greater: the first orders after the second.
uint32_t KeyGreater(FrameId a, FrameId b) {
    ++I().compares;
    return I().keys[FrameGetChildId(a)] > I().keys[FrameGetChildId(b)] ? 1 : 0;
}

struct Note {
    uint32_t code;
    uintptr_t value;
    bool operator==(const Note&) const = default;
};

class CtlFrameListTest : public CycleTest {
public:
    FrameId owner = 0, list = 0;
    std::vector<Note> notes;                     // what the owner heard from the list
    std::vector<FrameNotifyRecord> itemRecords;  // the item records of code 6
    std::function<void(const Note&)> onNote;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        I() = Items{};
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == list && n->code >= FRAME_NOTIFY_FIRST_USER) {
                const Note note{n->code, n->wparam};
                if (n->code == CTL_FRAMELIST_NOTIFY_ITEM)
                    itemRecords.push_back(*reinterpret_cast<const FrameNotifyRecord*>(n->wparam));
                else notes.push_back(note);
                if (onNote) onNote(note);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        onNote = nullptr;
        CycleTest::TearDown();
        I() = Items{};
    }
    FrameId MakeList(uint32_t style, bool selection) {
        list = CtlFrameList(owner, style, 5, selection);
        FrameSetRect(list, {10, 20}, {200, 300});
        return list;
    }
    FrameId Add(uint32_t id, const std::string& key = {}, uint32_t style = 0) {
        I().keys[id] = key;
        return CtlFrameListAddItem(list, style, id, ItemProc, 0);
    }
    // The child ids in list order, each item visited once.
    std::vector<uint32_t> Order(bool enabledOnly = false) const {
        auto walk = enabledOnly ? CtlFrameListEnumEnabledItem : CtlFrameListEnumItem;
        std::vector<uint32_t> out;
        uint32_t id = 0;
        walk(list, CTL_FRAMELIST_ENUM_FIRST, 0, nullptr, &id);
        for (FrameId f = CtlFrameListGetItem(list, id); f && out.size() < 1000; f = CtlFrameListGetItem(list, id)) {
            out.push_back(id);
            FrameId next = 0;
            walk(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &id);
            if (!next) break;
        }
        return out;
    }
    uint32_t Selected() const {
        uint32_t id = 0;
        return CtlFrameListGetSelection(list, &id) ? id : 0;
    }
    // The child ids in child order, straight from the frame system.
    std::vector<uint32_t> Children() const {
        std::vector<FrameId> frames(FrameGetChildren(list, nullptr, 0));
        FrameGetChildren(list, frames.data(), uint32_t(frames.size()));
        std::vector<uint32_t> ids;
        for (FrameId f : frames) ids.push_back(FrameGetChildId(f));
        return ids;
    }
    static bool IsSorted(const std::vector<uint32_t>& ids) {
        for (size_t i = 1; i < ids.size(); ++i)
            if (I().keys[ids[i - 1]] > I().keys[ids[i]]) return false;
        return true;
    }
    // Places a new item at the end of `order` by the insert rule: to the
    // front when it orders no later than the first item; else back from the
    // end past every neighbour that orders after it.
    static void PlaceByRule(std::vector<uint32_t>& order, uint32_t id) {
        const auto after = [](uint32_t a, uint32_t b) { return I().keys[a] > I().keys[b]; };
        if (!order.empty() && !after(id, order.front())) {
            order.insert(order.begin(), id);
            return;
        }
        size_t at = order.size();
        while (at > 0 && after(order[at - 1], id)) --at;
        order.insert(order.begin() + std::ptrdiff_t(at), id);
    }
    FrameRect Rect(uint32_t id) const {
        FrameRect r;
        CtlFrameListGetItemRect(list, id, &r);
        return r;
    }
};

TEST_F(CtlFrameListTest, PlacesItemsTopDownAndClosesTheGapOfADisabledItem) {
    MakeList(0, false);
    for (uint32_t id : {1, 2, 3}) Add(id);
    Tick();
    // The list's client origin is {10, 20} in the owner at {0, 0}: the
    // first item sits at the top (y 320) and each next one below it.
    EXPECT_EQ(Rect(1).left, 10);
    EXPECT_EQ(Rect(1).top, 320);
    EXPECT_EQ(Rect(2).top, 310);
    EXPECT_EQ(Rect(3).top, 300);
    EXPECT_EQ(Rect(3).right - Rect(3).left, 200);

    CtlFrameListEnableItem(list, 2, false);
    Tick();
    EXPECT_EQ(Rect(3).top, 310);
    EXPECT_EQ(CtlGet78At(list, 2), 0u);
    EXPECT_EQ(Order(true), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 2, 3}));
    uint32_t id = 9;
    CtlFrameListEnumEnabledItem(list, CTL_FRAMELIST_ENUM_PREV, 3, nullptr, &id);
    EXPECT_EQ(id, 1u);
    // Enabling an enabled item changes nothing.
    CtlFrameListEnableItem(list, 2, true);
    CtlFrameListEnableItem(list, 2, true);
    Tick();
    EXPECT_EQ(Rect(3).top, 300);
}

TEST_F(CtlFrameListTest, SizeAnswerAndEmptyList) {
    struct Case {
        uint32_t  style;
        uint32_t  items;  // child ids 1..items, item 2 disabled when present
        FrameSize want;
    } cases[] = {
        {0, 0, {150, 0}},
        {CTL_FRAMELIST_FIT_WIDTH, 0, {0, 0}},
        {0, 3, {150, 20}},
        {CTL_FRAMELIST_FIT_WIDTH, 3, {33, 20}},
        {CTL_FRAMELIST_LAYOUT_DISABLED, 3, {150, 30}},
        {CTL_FRAMELIST_LAYOUT_DISABLED | CTL_FRAMELIST_FIT_WIDTH, 3, {33, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " items " << c.items);
        MakeList(c.style, false);
        for (uint32_t id = 1; id <= c.items; ++id) Add(id);
        if (c.items >= 2) CtlFrameListEnableItem(list, 2, false);
        EXPECT_EQ(CtlGet77(list), c.items == 0 ? 1u : 0u);
        const FrameSize s = FrameMeasure(list, {150, 0});
        EXPECT_EQ(s.width, c.want.width);
        EXPECT_EQ(s.height, c.want.height);
        if (c.items == 0) {
            FrameId f = 7;
            uint32_t id = 7;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &f, &id);
            EXPECT_EQ(f, 0u);
            EXPECT_EQ(id, 0u);
            f = id = 7;
            CtlFrameListEnumEnabledItem(list, CTL_FRAMELIST_ENUM_LAST, 0, &f, &id);
            EXPECT_EQ(f, 0u);
            EXPECT_EQ(id, 0u);
        }
        FrameDestroy(list);
    }
}

TEST_F(CtlFrameListTest, InsertKeepsTheOrderAndMovesAreUndoneByAResort) {
    MakeList(0, false);
    CtlSet84(list, reinterpret_cast<uintptr_t>(KeyGreater));
    Add(1, "b");
    Add(2, "a");
    Add(3, "c");
    EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 1, 3}));
    // An item equal to the first is placed before it.
    Add(4, "a");
    EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 2, 1, 3}));
    Add(5, "bb");
    EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 2, 1, 5, 3}));

    CtlFrameListMoveItem(list, 3, CTL_FRAMELIST_MOVE_START, 0);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 4, 2, 1, 5}));
    CtlFrameListMoveItem(list, 4, CTL_FRAMELIST_MOVE_AFTER, 5);
    CtlFrameListMoveItem(list, 1, CTL_FRAMELIST_MOVE_BEFORE, 1);  // next to itself: stays
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 2, 1, 5, 4}));
    CtlCmd80(list);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 4, 1, 5, 3}));

    // Re-sorting one item after its key changed moves it past the items it
    // orders after, and stops in front of an equal one.
    I().keys[2] = "bb";
    CtlFrameListSortItem(list, 2);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 1, 2, 5, 3}));
    I().keys[3] = "0";
    CtlFrameListSortItem(list, 3);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 4, 1, 2, 5}));
}

// Setting a sort procedure sorts in place; the result is the stable order
// of std::stable_sort for keys with many equals, at several sizes (odd run
// ends of the bottom-up merge included).
// Items adopted together from another list are placed one after the other
// as items added one after the other are, ties included, and keep their
// frames under their new child ids.
TEST_F(CtlFrameListTest, AdoptedItemsArePlacedAsAddedOnesAndKeepTheirFrames) {
    const std::vector<std::pair<uint32_t, std::string>> kItems = {{1, "m"}, {2, "c"}, {3, "m"},
                                                                  {4, "a"}, {5, "z"}, {6, "c"}};
    const auto start = [&] {
        MakeList(0, false);
        CtlFrameListSetSortProc(list, KeyGreater);
        Add(10, "k");
        Add(11, "a");
    };
    start();
    for (const auto& [id, key] : kItems) Add(id, key);
    const std::vector<uint32_t> added = Order();
    FrameDestroy(list);

    const FrameId source = CtlFrameList(owner, 0, 6, false);
    std::vector<FrameId>  frames;
    std::vector<uint32_t> ids;
    for (const auto& [id, key] : kItems) {
        I().keys[id] = key;
        frames.push_back(CtlFrameListAddItem(source, 0, 100 + id, ItemProc, 0));
        ids.push_back(id);
    }
    start();
    CtlFrameListAdoptItems(list, frames.data(), ids.data(), uint32_t(frames.size()));
    EXPECT_EQ(Order(), added);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(CtlFrameListGetItem(list, ids[i]), frames[i]) << ids[i];
    EXPECT_EQ(CtlGet77(source), 1u) << "the source list is left empty";
    Tick();
    EXPECT_EQ(Rect(added.front()).top, 320) << "laid out in the new list";
    EXPECT_EQ(Rect(added.back()).top, 320 - 10 * float(added.size() - 1));
}

// Items adopted into an empty list end in the order they would have added
// one after the other, whether they come in order or not: ties with the
// first item (which an added item goes in front of), ties further on, and
// a run out of order only at its end.
TEST_F(CtlFrameListTest, ItemsAdoptedIntoAnEmptyListAreOrderedAsAddedOnes) {
    const std::vector<std::vector<std::string>> kRuns = {
        {"a", "b"},      {"a", "b", "b", "c"}, {"a", "a", "b"}, {"a", "b", "c", "a"},
        {"a", "c", "b"}, {"b", "a"},           {"a"},           {"a", "b", "c", "d", "c"},
    };
    for (const auto& keys : kRuns) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        MakeList(0, false);
        CtlFrameListSetSortProc(list, KeyGreater);
        for (uint32_t i = 0; i < keys.size(); ++i) Add(1 + i, keys[i]);
        const std::vector<uint32_t> added = Order();
        FrameDestroy(list);

        const FrameId source = CtlFrameList(owner, 0, 6, false);
        std::vector<FrameId>  frames;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < keys.size(); ++i) {
            I().keys[1 + i] = keys[i];
            frames.push_back(CtlFrameListAddItem(source, 0, 100 + i, ItemProc, 0));
            ids.push_back(1 + i);
        }
        MakeList(0, false);
        CtlFrameListSetSortProc(list, KeyGreater);
        CtlFrameListAdoptItems(list, frames.data(), ids.data(), uint32_t(frames.size()));
        EXPECT_EQ(Order(), added);
        FrameDestroy(list);
        FrameDestroy(source);
    }
}

TEST_F(CtlFrameListTest, SortAllMatchesStableSort) {
    uint32_t seed = 12345;
    for (uint32_t n : {1u, 2u, 3u, 7u, 16u, 33u, 100u}) {
        SCOPED_TRACE(n);
        MakeList(0, false);
        std::vector<std::pair<std::string, uint32_t>> want;
        for (uint32_t id = 1; id <= n; ++id) {
            seed = seed * 1103515245u + 12345u;
            const std::string key(1, char('a' + (seed >> 16) % 5));
            Add(id, key);
            want.push_back({key, id});
        }
        CtlFrameListSetSortProc(list, KeyGreater);
        std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<uint32_t> ids;
        for (auto& w : want) ids.push_back(w.second);
        EXPECT_EQ(Order(), ids);
        FrameDestroy(list);
    }
}

// Added items land where the insert rule puts them, worked out here on a
// plain vector by the rule itself (to the front when the item orders no
// later than the first, else back from the end past every item it orders
// before), whatever happened to the list between the adds: moves that
// leave it out of order, removals, a re-sort, a changed key re-sorted,
// items added before the sort procedure was set, and a reorder by other
// code straight through the frame system.
TEST_F(CtlFrameListTest, AddedItemsLandWhereTheInsertRulePutsThem) {
    struct Case {
        const char*                                                 name;
        std::function<void(CtlFrameListTest&, std::vector<uint32_t>&)> between;
    };
    const auto moveToStart = [](uint32_t id) {
        return [id](CtlFrameListTest& t, std::vector<uint32_t>& want) {
            CtlFrameListMoveItem(t.list, id, CTL_FRAMELIST_MOVE_START, 0);
            want.erase(std::find(want.begin(), want.end(), id));
            want.insert(want.begin(), id);
        };
    };
    const std::vector<Case> kCases = {
        {"adds only", [](CtlFrameListTest&, std::vector<uint32_t>&) {}},
        {"an item moved out of order", moveToStart(7)},
        {"items moved out of order, then all sorted",
         [&](CtlFrameListTest& t, std::vector<uint32_t>& want) {
             moveToStart(7)(t, want);
             moveToStart(30)(t, want);
             CtlCmd80(t.list);
             want = t.Children();
             EXPECT_TRUE(t.IsSorted(want));
         }},
        {"items removed",
         [](CtlFrameListTest& t, std::vector<uint32_t>& want) {
             for (uint32_t id : {1u, 20u, 39u}) {
                 CtlFrameListRemoveItem(t.list, id);
                 want.erase(std::find(want.begin(), want.end(), id));
             }
         }},
        {"a key changed and the item re-sorted",
         [](CtlFrameListTest& t, std::vector<uint32_t>& want) {
             I().keys[12] = "zz";
             CtlFrameListSortItem(t.list, 12);
             want.erase(std::find(want.begin(), want.end(), 12u));
             want.push_back(12);
         }},
        {"reordered by other code",
         [](CtlFrameListTest& t, std::vector<uint32_t>& want) {
             FrameReorder(CtlFrameListGetItem(t.list, want.back()), 0, 0);
             want.insert(want.begin(), want.back());
             want.pop_back();
         }},
    };
    for (const Case& c : kCases) {
        for (bool sortFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (sortFirst ? ", sorted from the start" : ", sort procedure set later"));
            I().keys.clear();
            MakeList(0, false);
            if (sortFirst) CtlFrameListSetSortProc(list, KeyGreater);
            uint32_t seed = 99;
            std::vector<uint32_t> want;
            const auto addSome = [&](uint32_t from, uint32_t to) {
                for (uint32_t id = from; id < to; ++id) {
                    seed = seed * 1103515245u + 12345u;
                    // Few distinct keys, so that ties with the first item,
                    // the last and those between are all met.
                    Add(id, std::string(1, char('a' + (seed >> 16) % 9)));
                    if (sortFirst || id >= 40) PlaceByRule(want, id);
                    else want.push_back(id);
                }
            };
            addSome(1, 40);
            if (!sortFirst) {
                CtlFrameListSetSortProc(list, KeyGreater);
                want = Children();
                ASSERT_TRUE(IsSorted(want));
            }
            ASSERT_EQ(Children(), want);
            c.between(*this, want);
            ASSERT_EQ(Children(), want);
            addSome(40, 120);
            EXPECT_EQ(Children(), want);
            FrameDestroy(list);
        }
    }
}

// An add into a sorted list finds its place in a number of comparisons
// that grows with the logarithm of the list's length, not with the length.
TEST_F(CtlFrameListTest, AddingToASortedListComparesLogarithmicallyOften) {
    MakeList(0, false);
    CtlFrameListSetSortProc(list, KeyGreater);
    constexpr uint32_t kItems = 4000;
    uint32_t seed = 5;
    for (uint32_t id = 1; id <= kItems; ++id) {
        seed = seed * 1103515245u + 12345u;
        char key[16];
        std::snprintf(key, sizeof key, "%08x", seed);
        Add(id, key);
    }
    EXPECT_TRUE(IsSorted(Children()));
    // About 2 + log2(4000) = 14 for each add, and the length of the list
    // (once) when the list is taken in; a walk would take about a thousand.
    EXPECT_LT(I().compares, kItems * 20) << "compares for " << kItems << " adds";
}

// Walking the list while moving each visited item to the start visits
// every item once and leaves the order reversed.
TEST_F(CtlFrameListTest, EnumerationWhileMovingVisitsEachItemOnce) {
    MakeList(0, false);
    for (uint32_t id = 1; id <= 6; ++id) Add(id);
    std::vector<uint32_t> visited;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, nullptr, &id);
    while (id) {
        visited.push_back(id);
        uint32_t next = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, nullptr, &next);
        CtlFrameListMoveItem(list, id, CTL_FRAMELIST_MOVE_START, 0);
        id = next;
    }
    EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
}

TEST_F(CtlFrameListTest, SelectionFollowsRemovalAndReachesTheOwner) {
    MakeList(CTL_FRAMELIST_SEL_MOVES | CTL_FRAMELIST_SEL_FIRST, true);
    Add(1);
    EXPECT_EQ(notes, (std::vector<Note>{{8, 1}}));
    Add(2);
    Add(3);
    EXPECT_EQ(Selected(), 1u);
    notes.clear();
    CtlFrameListRemoveItem(list, 1);
    EXPECT_EQ(notes, (std::vector<Note>{{7, 1}, {8, 2}}));
    EXPECT_EQ(I().heard, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 71}, {1, 70}, {2, 71}}));
    // A click of the selected item sends nothing; another one moves it.
    notes.clear();
    FrameSendMessage(CtlFrameListGetItem(list, 2), kClick, 0, 0);
    EXPECT_TRUE(notes.empty());
    FrameSendMessage(CtlFrameListGetItem(list, 3), kClick, 0, 0);
    EXPECT_EQ(notes, (std::vector<Note>{{7, 2}, {8, 3}}));
    // Removing the last item moves the selection backward; then clears it.
    notes.clear();
    CtlFrameListRemoveItem(list, 3);
    EXPECT_EQ(notes, (std::vector<Note>{{7, 3}, {8, 2}}));
    notes.clear();
    CtlFrameListRemoveItem(list, 2);
    EXPECT_EQ(notes, (std::vector<Note>{{7, 2}}));
    EXPECT_EQ(Selected(), 0u);
    // Items' codes 6 and 7 stay in the list; others arrive as code 6 with
    // the item's own record.
    const FrameId item = Add(4);
    FrameSendMessage(item, kValue, 0, 0);
    ASSERT_EQ(itemRecords.size(), 1u);
    EXPECT_EQ(itemRecords[0].frame, item);
    EXPECT_EQ(itemRecords[0].childId, 4u);
    EXPECT_EQ(itemRecords[0].code, 9u);
    EXPECT_EQ(itemRecords[0].wparam, 123u);
    EXPECT_EQ(itemRecords[0].lparam, 456u);
    CtlCmd86(list);
    CtlCmd70(list);
    EXPECT_TRUE(CtlGet77(list));
}

// The selection is held by child id: a re-sort that moves the selected item
// keeps it selected, and nobody is told of a change.
TEST_F(CtlFrameListTest, SelectionSurvivesAResort) {
    MakeList(0, true);
    for (uint32_t id = 1; id <= 5; ++id) Add(id, std::string(1, char('f' - id)));
    CtlSet88(list, 2);
    notes.clear();
    CtlFrameListSetSortProc(list, KeyGreater);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(Selected(), 2u);
    EXPECT_TRUE(notes.empty());
    // Without style 0x8000 removing the selected item clears the selection.
    CtlFrameListRemoveItem(list, 2);
    EXPECT_EQ(notes, (std::vector<Note>{{7, 2}}));
    EXPECT_EQ(Selected(), 0u);
}

// The selected item notifies code 6 and then removes or disables itself
// through the list, with and without style 0x8000. The selection moves to
// the next item or is cleared, each once, and the items left are walked
// once each.
TEST_F(CtlFrameListTest, SelectedItemGoesAwayFromItsOwnNotification) {
    struct Case {
        uint32_t              style;
        GoAway                goAway;
        uint32_t              item;      // the selected item that goes away
        std::vector<Note>     heard;
        uint32_t              selected;  // 0: none
        std::vector<uint32_t> enabledAfter;
    } cases[] = {
        {CTL_FRAMELIST_SEL_MOVES, GoAway::kRemove, 2, {{7, 2}, {8, 3}}, 3, {1, 3}},
        {CTL_FRAMELIST_SEL_MOVES, GoAway::kDisable, 2, {{7, 2}, {8, 3}}, 3, {1, 3}},
        {CTL_FRAMELIST_SEL_MOVES, GoAway::kNothing, 2, {{7, 2}, {8, 3}}, 3, {1, 2, 3}},
        {CTL_FRAMELIST_SEL_MOVES, GoAway::kRemove, 3, {{7, 3}, {8, 2}}, 2, {1, 2}},
        {CTL_FRAMELIST_SEL_MOVES, GoAway::kDisable, 3, {{7, 3}, {8, 2}}, 2, {1, 2}},
        {0, GoAway::kRemove, 2, {{7, 2}}, 0, {1, 3}},
        {0, GoAway::kDisable, 2, {{7, 2}}, 0, {1, 3}},
        {0, GoAway::kNothing, 3, {{7, 3}}, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " goAway " << int(c.goAway) << " item " << c.item);
        MakeList(c.style, true);
        for (uint32_t id = 1; id <= 3; ++id) Add(id);
        CtlSet88(list, c.item);
        notes.clear();
        I().goAway = c.goAway;
        FrameSendMessage(CtlFrameListGetItem(list, c.item), kGoAway, 0, 0);
        EXPECT_EQ(notes, c.heard);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Order(true), c.enabledAfter);
        Tick();
        FrameDestroy(list);
        I().goAway = GoAway::kNothing;
    }
}

// The owner answers "no longer selected" by removing or disabling items:
// the old item itself, or the one the selection was about to move to.
TEST_F(CtlFrameListTest, OwnerChangesItemsWhileTheSelectionMoves) {
    struct Case {
        const char* what;
        bool        removeOld;  // else disable the next item
        bool        viaRemove;  // the selection goes away by removal, else by disabling
        uint32_t    selected;
        std::vector<uint32_t> enabledAfter;
    } cases[] = {
        {"owner removes the old item on removal", true, true, 3, {1, 3, 4}},
        {"owner removes the old item on disabling", true, false, 3, {1, 3, 4}},
        {"owner disables the next item on removal", false, true, 4, {1, 4}},
        {"owner disables the next item on disabling", false, false, 4, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeList(CTL_FRAMELIST_SEL_MOVES, true);
        for (uint32_t id = 1; id <= 4; ++id) Add(id);
        CtlSet88(list, 2);
        onNote = [&](const Note& n) {
            if (n.code != CTL_FRAMELIST_NOTIFY_UNSELECTED || n.value != 2) return;
            if (c.removeOld) CtlFrameListRemoveItem(list, 2);
            else CtlFrameListEnableItem(list, 3, false);
        };
        if (c.viaRemove) CtlFrameListRemoveItem(list, 2);
        else CtlFrameListEnableItem(list, 2, false);
        onNote = nullptr;
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Order(true), c.enabledAfter);
        Tick();
        FrameDestroy(list);
        notes.clear();
    }
}

}  // namespace
