// Handler stacks, dispatch and passing on, the procedure registry,
// notifications, pointer-wide parameters and broadcast delivery.
#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

class FrMsg : public FrameTest {};

TEST_F(FrMsg, ClassChainBuildsBaseFirstAndPassesOnDownwards) {
    // A (proc 1) names B (proc 2) as base, B names FrameBaseProc.
    S().bases[1] = Proc<2>;
    S().bases[2] = FrameBaseProc;
    S().baseFlags[1] = 0x55;
    TakeLog();
    const FrameId f = Make("f", 0, 1);
    const Log created = TakeLog();
    EXPECT_EQ(created, (Log{"P1 - 5", "P1 - 4", "P2 - 5", "P2 - 4", "P2 f 9", "P1 f 9", "P1 f 47 f code 2",
                            "P2 f 47 f code 2", "P1 f 10", "P2 f 10"}));
    // A reaches B, B reaches FrameBaseProc, which passes on to nothing.
    std::vector<uint32_t> indices, flags;
    On(f, 100, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        indices.push_back(r->index);
        flags.push_back(r->flags);
        return FrameCallNext(r, w, l) + 1;
    });
    EXPECT_EQ(FrameSendMessage(f, 100, 0, 0), 2u);  // A and B each add one
    EXPECT_EQ(indices, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(flags[1] & 0x7FFFFFFFu, 0x55u);  // the flags A chose for B's entry
    EXPECT_TRUE(FrameHasHandler(f, FrameBaseProc));
    EXPECT_TRUE(FrameHasHandler(f, Proc<2>));
    EXPECT_FALSE(FrameHasHandler(f, Proc<3>));
}

TEST_F(FrMsg, RegistryTellsFirstUseOnceAndLastFrameGoneOnce) {
    Make("a", 0, 1);
    Make("b", 0, 1);
    Log log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "P1 - 5"), 1);
    FrameRootDestroy();
    log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "P1 - 6"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "P0 - 6"), 0);  // never installed
    FrameReleaseDeadIds();
    root = FrameRootCreate();
    EXPECT_EQ(root, 1u);
    Make("c", 0, 1);
    log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "P1 - 5"), 1);
}

TEST_F(FrMsg, HandlerStackScripts) {
    // Add, replace and remove the newest, as the handler stack's worked
    // examples go.
    const FrameId f = Make("f", 0, 1);
    TakeLog();
    uint32_t seenZero = 1;
    On(f, FRAME_MSG_CREATE, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        seenZero = *reinterpret_cast<uint32_t*>(w);
        return 0u;
    });
    const uint32_t i = FrameAddHandler(f, Proc<2>, 3);
    EXPECT_EQ(i, 1u);
    EXPECT_EQ(seenZero, 0u);
    EXPECT_EQ(TakeLog(), (Log{"P2 - 5", "P2 f 9"}));
    FrameSendMessage(f, 200, 0, 0);
    EXPECT_EQ(TakeLog(), (Log{"P2 f 200", "P1 f 200"}));  // the new one first
    FrameSetHandler(f, 1, Proc<3>, 0);
    EXPECT_EQ(TakeLog(), (Log{"P2 f 11", "P3 - 5", "P3 f 9"}));
    FrameSendMessage(f, 201, 0, 0);
    EXPECT_EQ(TakeLog(), (Log{"P3 f 201", "P1 f 201"}));
    EXPECT_DEATH(FrameRemoveHandler(f, 0), "Assertion: h\\.count != 0 && index == h\\.count - 1");
    FrameRemoveHandler(f, 1);  // not told
    FrameSendMessage(f, 202, 0, 0);
    EXPECT_EQ(TakeLog(), (Log{"P1 f 202"}));
    // Flags: set OR (flags AND NOT mask); the active bit stays.
    uint32_t flags = 0;
    On(f, 203, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) {
        flags = r->flags;
        return 0u;
    });
    FrameSetHandlerFlags(f, Proc<1>, 0x6, 0x2);
    FrameSendMessage(f, 203, 0, 0);
    EXPECT_EQ(flags, FRAME_HANDLER_ACTIVE | 0x6u);
    FrameSetHandlerFlags(f, Proc<1>, 0x1, 0x6);
    FrameSendMessage(f, 203, 0, 0);
    EXPECT_EQ(flags, FRAME_HANDLER_ACTIVE | 0x1u);
    EXPECT_DEATH(FrameSetHandlerFlags(f, Proc<1>, -1, 0), "Assertion: set >= 0 && mask >= 0");
    EXPECT_DEATH(FrameAddHandler(f, Proc<2>, FRAME_HANDLER_ACTIVE), "Assertion: \\(flags & FRAME_HANDLER_ACTIVE\\) == 0");
    // An entry whose user data is set may not be reused.
    On(f, 204, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) {
        *r->userData = 9;
        return 0u;
    });
    FrameSendMessage(f, 204, 0, 0);
    EXPECT_DEATH(FrameSetHandler(f, 0, Proc<2>, 0), "userData");
    On(f, FRAME_MSG_DESTROY, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) {
        *r->userData = 0;
        return 0u;
    });
}

// A procedure may grow its own frame's handler stack and then store its
// instance data through the record it was given: the slot the record points
// at must still be its entry's, however many entries were added meanwhile.
TEST_F(FrMsg, UserDataSlotSurvivesTheStackGrowing) {
    S().bases[1] = Proc<2>;
    const FrameId f = Make("f", 0, 1);
    S().quiet = true;
    for (uint32_t added : {1u, 20u, 21u, 45u}) {
        SCOPED_TRACE(added);
        // The oldest entry (proc 2) adds handlers, then writes its slot
        // and reads its flags through the record.
        On(f, 600, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) {
            if (r->index != 0) return FrameCallNext(r, 0, 0);
            for (uint32_t i = 0; i < added; ++i) FrameAddHandler(f, Proc<3>, 0);
            *r->userData = 0xC0DE0000u + added;
            return 0u;
        });
        FrameSendMessage(f, 600, 0, 0);
        std::vector<std::pair<uint32_t, uintptr_t>> slots;  // {index, user data}, newest first
        On(f, 601, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            slots.push_back({r->index, *r->userData});
            return FrameCallNext(r, w, l);
        });
        FrameSendMessage(f, 601, 0, 0);
        ASSERT_EQ(slots.size(), added + 2);
        EXPECT_EQ(slots.back(), (std::pair<uint32_t, uintptr_t>{0, 0xC0DE0000u + added}));
        for (size_t i = 0; i + 1 < slots.size(); ++i) EXPECT_EQ(slots[i].second, 0u) << slots[i].first;
        // Back to the two entries of the class chain, slot cleared for the next round.
        for (uint32_t i = added + 1; i > 1; --i) FrameRemoveHandler(f, i);
        On(f, 602, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) {
            if (r->index != 0) return FrameCallNext(r, 0, 0);
            *r->userData = 0;
            return 0u;
        });
        FrameSendMessage(f, 602, 0, 0);
    }
}

std::vector<uint32_t> g_passedIndices;
uint32_t PassOnAndNote(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == 700) g_passedIndices.push_back(r->index);
    return FrameCallNext(r, w, l);
}

// A message passed on from the newest entry reaches every older entry with
// a procedure, newest first, in the first block and across block edges;
// entries without a procedure are stepped over.
TEST_F(FrMsg, PassingOnStepsOverEntriesWithoutAProcedure) {
    struct Row {
        const char*           name;
        std::vector<uint32_t> empty;  // entries set to no procedure
    };
    const Row rows[] = {
        {"none", {}},
        {"the one below the newest", {28}},
        {"the first", {1}},
        {"the last of the first block and the first of the second", {20, 21}},
        {"a run over the block edge", {19, 20, 21, 22}},
        {"all but the oldest and the newest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                20, 21, 22, 23, 24, 25, 26, 27, 28}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FrameId f = Make("f", 0, -1);
        for (uint32_t i = 0; i < 30; ++i) ASSERT_EQ(FrameAddHandler(f, PassOnAndNote, 0), i);
        for (uint32_t i : row.empty) FrameSetHandler(f, i, nullptr, 0);
        g_passedIndices.clear();
        FrameSendMessage(f, 700, 0, 0);
        std::vector<uint32_t> want;
        for (uint32_t i = 30; i-- > 0;)
            if (std::find(row.empty.begin(), row.empty.end(), i) == row.empty.end()) want.push_back(i);
        EXPECT_EQ(g_passedIndices, want);
        FrameDestroy(f);
    }
}

std::vector<std::string> g_hops;
std::function<void()>    g_midway;  // run by entry 2 of a 710 before it passes on
uint32_t NoteHop(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < FRAME_MSG_FIRST_USER) return 0;
    g_hops.push_back(NameOf(r->frame) + " " + std::to_string(r->msg) + " " + std::to_string(r->index));
    if (r->msg == 710 && r->index == 2 && g_midway) std::exchange(g_midway, nullptr)();
    return FrameCallNext(r, w, l) + 1;
}

// Whatever a handler does before it passes a message on (a chain of another
// frame, another message to its own frame, its stack growing and shrinking
// above it), the message goes on to the entries below it in its own frame,
// with its own message, and every entry counts once in the result.
TEST_F(FrMsg, PassingOnGoesOnInItsOwnFrameAfterOtherMessagesMeanwhile) {
    const FrameId f = Make("f", 0, -1);
    const FrameId g = Make("g", 0, -1);
    for (int i = 0; i < 5; ++i) FrameAddHandler(f, NoteHop, 0);
    for (int i = 0; i < 3; ++i) FrameAddHandler(g, NoteHop, 0);
    struct Row {
        const char*              name;
        std::function<void()>    midway;
        std::vector<std::string> between;  // hops of the nested messages
    };
    const Row rows[] = {
        {"nothing", nullptr, {}},
        {"a chain of another frame", [&] { EXPECT_EQ(FrameSendMessage(g, 711, 0, 0), 3u); },
         {"g 711 2", "g 711 1", "g 711 0"}},
        {"another message to the same frame", [&] { EXPECT_EQ(FrameSendMessage(f, 712, 0, 0), 5u); },
         {"f 712 4", "f 712 3", "f 712 2", "f 712 1", "f 712 0"}},
        {"an entry added above and removed",
         [&] {
             EXPECT_EQ(FrameAddHandler(f, NoteHop, 0), 5u);
             EXPECT_EQ(FrameSendMessage(f, 713, 0, 0), 6u);
             FrameRemoveHandler(f, 5);
         },
         {"f 713 5", "f 713 4", "f 713 3", "f 713 2", "f 713 1", "f 713 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Twice: the second send starts with the first one's chain passed on.
        for (int round = 0; round < 2; ++round) {
            g_hops.clear();
            g_midway = row.midway;
            EXPECT_EQ(FrameSendMessage(f, 710, 0, 0), 5u);
            std::vector<std::string> want{"f 710 4", "f 710 3", "f 710 2"};
            want.insert(want.end(), row.between.begin(), row.between.end());
            want.insert(want.end(), {"f 710 1", "f 710 0"});
            EXPECT_EQ(g_hops, want);
        }
    }
    // An entry that removed itself may not pass the message on, also right
    // after it passed the same message on from where it stood.
    const FrameId h = Make("h", 0, -1);
    for (int i = 0; i < 3; ++i) FrameAddHandler(h, NoteHop, 0);
    FrameAddHandler(h, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        if (r->msg != 720) return FrameCallNext(r, w, l);
        FrameCallNext(r, w, l);
        FrameRemoveHandler(r->frame, r->index);
        return FrameCallNext(r, w, l);
    }, 0);
    EXPECT_DEATH(FrameSendMessage(h, 720, 0, 0), "Assertion: index < h\\.count");
    // An entry that destroyed its frame gets 0 from passing the message on,
    // also right after it passed the same message on, and nothing below it
    // hears of the message again.
    const FrameId k = Make("k", 0, -1);
    for (int i = 0; i < 3; ++i) FrameAddHandler(k, NoteHop, 0);
    static uint32_t again;
    again = 7;
    FrameAddHandler(k, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        if (r->msg != 730) return 0u;  // nothing else passes through the stack
        const uint32_t below = FrameCallNext(r, w, l);
        FrameDestroy(r->frame);
        again = FrameCallNext(r, w, l);
        return below;
    }, 0);
    g_hops.clear();
    EXPECT_EQ(FrameSendMessage(k, 730, 0, 0), 3u);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(g_hops, (std::vector<std::string>{"k 730 2", "k 730 1", "k 730 0"}));
}

TEST_F(FrMsg, CallNextAcrossADestroyReturnsZero) {
    S().bases[1] = Proc<2>;
    const FrameId f = Make("f", 0, 1);
    TakeLog();
    uint32_t result = 7;
    On(f, 300, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        FrameDestroy(f);
        result = FrameCallNext(r, w, l);
        return 0u;
    });
    FrameSendMessage(f, 300, 0, 0);
    EXPECT_EQ(result, 0u);
    const Log log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "P2 - 300"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "P2 f 300"), 0);
}

TEST_F(FrMsg, Messages9And11AreNotPassedOnAndSystemIdsAreRefused) {
    S().bases[1] = Proc<2>;
    const FrameId f = Make("f", 0, 1);
    uint32_t passed = 5;
    On(f, FRAME_MSG_DESTROY, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        passed = FrameCallNext(r, w, l);
        return 0u;
    });
    TakeLog();
    FrameDestroy(f);
    EXPECT_EQ(passed, 0u);
    // Each entry gets its own 11, newest first.
    EXPECT_EQ(TakeLog(), (Log{"P1 f 47 f code 3", "P2 f 47 f code 3", "P1 f 11", "P2 f 11"}));
    const FrameId g = Make("g", 0);
    EXPECT_DEATH(FrameSendMessage(g, 69, 0, 0), "msg >= FRAME_MSG_FIRST_USER");
    EXPECT_DEATH(FrameBroadcast(10, 0, 0), "msg >= FRAME_MSG_FIRST_USER");
    EXPECT_DEATH(FrameNotifyParent(g, 5, 0, 0), "code >= FRAME_NOTIFY_FIRST_USER");
    EXPECT_DEATH(FrameSendMessage(0, 100, 0, 0), "Assertion: id != 0");
}

TEST_F(FrMsg, NotifyParentAndTheChildsVeto) {
    const FrameId p = Make("p", 0);
    const FrameId c = Make("c", p, 0, 0, 42);
    On(p, FRAME_MSG_NOTIFY, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        auto* n = reinterpret_cast<FrameNotifyRecord*>(w);
        EXPECT_EQ(n->childId, 42u);
        EXPECT_EQ(n->frame, c);
        return uint32_t(n->code + 1000);
    });
    EXPECT_EQ(FrameNotifyParent(c, 6, 0, 0), 1006u);
    On(c, FRAME_MSG_NOTIFY_LEAVING, [&](FrameMsgRecord*, uintptr_t w, uintptr_t l) {
        if (reinterpret_cast<FrameNotifyRecord*>(w)->code == 7) *reinterpret_cast<uint32_t*>(l) = 77;
        return 0u;
    });
    TakeLog();
    EXPECT_EQ(FrameNotifyParent(c, 7, 0, 0), 77u);
    EXPECT_EQ(TakeLog(), (Log{"P0 c 47 c code 7"}));  // the parent hears nothing
    EXPECT_EQ(FrameNotifyParent(root, 6, 0, 0), 0u);
}

// Addresses above 4 GiB reach the receiver unchanged through every path.
TEST_F(FrMsg, ParametersArePointerWide) {
    void* hint = reinterpret_cast<void*>(uintptr_t(0x7E0000000000ull));
    void* block = mmap(hint, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const uintptr_t high = reinterpret_cast<uintptr_t>(block);
    ASSERT_GT(high, 0xFFFFFFFFull);
    const uintptr_t other = high + 8;
    *reinterpret_cast<uint32_t*>(block) = 0xC0FFEE;
    const FrameId p = Make("p", 0);
    S().bases[1] = Proc<2>;
    const FrameId c = Make("c", p, 1);
    std::vector<std::pair<uintptr_t, uintptr_t>> seen;
    auto record = [&](FrameMsgRecord*, uintptr_t w, uintptr_t l) {
        seen.push_back({w, l});
        return *reinterpret_cast<uint32_t*>(w);
    };
    // The hook runs in both entries of c: once from dispatch, once from
    // FrameCallNext in the older entry.
    On(c, 500, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        record(r, w, l);
        return FrameCallNext(r, w, l);
    });
    On(p, FRAME_MSG_NOTIFY, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t) {
        auto* n = reinterpret_cast<FrameNotifyRecord*>(w);
        return record(r, n->wparam, n->lparam);
    });
    On(c, 0x10000001u, record);
    FrameRegisterBroadcast(c, 0x10000001u);
    EXPECT_EQ(FrameSendMessage(c, 500, high, other), 0u);  // proc 2 has no hook: CallNext to nothing
    EXPECT_EQ(FrameNotifyParent(c, 9, high, other), 0xC0FFEEu);
    FrameBroadcast(0x10000001u, high, other);
    ASSERT_EQ(seen.size(), 4u);
    for (auto& s : seen) {
        EXPECT_EQ(s.first, high);
        EXPECT_EQ(s.second, other);
    }
    static uintptr_t classSeen;
    FrameProc cls = [](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
        classSeen = w;
        return r->frame;
    };
    EXPECT_EQ(FrameCallClass(cls, 80, high), 0u);
    EXPECT_EQ(classSeen, high);
    munmap(block, 4096);
}

// ---------------------------------------------------------------- broadcasts

constexpr uint32_t kId = FRAME_MSG_UI_NOTIFY + 5;

class FrBroadcast : public FrameTest {
protected:
    std::vector<std::string> order;
    FrameId Listener(const std::string& name) {
        const FrameId f = Make(name, 0);
        On(f, kId, [this, name](FrameMsgRecord*, uintptr_t w, uintptr_t) {
            order.push_back(name + std::to_string(w));
            return 0u;
        });
        FrameRegisterBroadcast(f, kId);
        return f;
    }
};

TEST_F(FrBroadcast, SubscriptionOrderAndChangesDuringDelivery) {
    const FrameId a = Listener("A");
    const FrameId b = Listener("B");
    const FrameId c = Listener("C");
    FrameRegisterBroadcast(a, kId);  // a second subscription is ignored
    FrameBroadcast(kId, 1, 0);
    EXPECT_EQ(order, (Log{"A1", "B1", "C1"}));
    order.clear();
    // B unsubscribes C and subscribes D: C is not called, D from the next on.
    FrameId d = 0;
    On(b, kId, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        order.push_back("B" + std::to_string(w));
        if (w == 2) {
            FrameUnregisterBroadcast(c, kId);
            d = Listener("D");
        }
        return 0u;
    });
    FrameBroadcast(kId, 2, 0);
    EXPECT_EQ(order, (Log{"A2", "B2"}));
    order.clear();
    FrameBroadcast(kId, 3, 0);
    EXPECT_EQ(order, (Log{"A3", "B3", "D3"}));
    order.clear();
    // A destroys B during a delivery: B is not called.
    On(a, kId, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        order.push_back("A" + std::to_string(w));
        if (w == 4) FrameDestroy(b);
        return 0u;
    });
    FrameBroadcast(kId, 4, 0);
    EXPECT_EQ(order, (Log{"A4", "D4"}));
    FrameBroadcast(kId + 1, 0, 0);  // an id nobody subscribed to
}

// A listener that causes a second change of the same kind: the nested
// broadcast reaches every subscriber, those after the current one included,
// and the outer delivery still serves the ones it had not reached.
TEST_F(FrBroadcast, NestedBroadcastOfTheSameIdReachesEveryListener) {
    const FrameId a = Listener("A");
    Listener("B");
    Listener("C");
    On(a, kId, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        order.push_back("A" + std::to_string(w));
        if (w == 1) FrameBroadcast(kId, 2, 0);
        return 0u;
    });
    FrameBroadcast(kId, 1, 0);
    EXPECT_EQ(order, (Log{"A1", "A2", "B2", "C2", "B1", "C1"}));
}

// A subscription made during a delivery keeps the subscription order for the
// broadcasts after it.
TEST_F(FrBroadcast, SubscribingDuringDeliveryKeepsSubscriptionOrder) {
    const FrameId a = Listener("A");
    Listener("B");
    Listener("C");
    On(a, kId, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) {
        order.push_back("A" + std::to_string(w));
        if (w == 1) Listener("D");
        return 0u;
    });
    FrameBroadcast(kId, 1, 0);
    EXPECT_EQ(order, (Log{"A1", "B1", "C1"}));
    order.clear();
    FrameBroadcast(kId, 2, 0);
    EXPECT_EQ(order, (Log{"A2", "B2", "C2", "D2"}));
}

TEST_F(FrBroadcast, DestroyedFramesLeaveTheRegistryAndSystemIdsAreDelivered) {
    const FrameId a = Listener("A");
    Listener("B");
    FrameDestroy(a);
    FrameBroadcast(kId, 1, 0);
    EXPECT_EQ(order, (Log{"B1"}));
    order.clear();
    // The system broadcasts (60 to 69) go through the same registry.
    const FrameId s = Make("S", 0);
    On(s, FRAME_MSG_AFTER_RENDER, [&](FrameMsgRecord*, uintptr_t, uintptr_t) {
        order.push_back("S68");
        return 0u;
    });
    FrameRegisterBroadcast(s, FRAME_MSG_AFTER_RENDER);
    FrameDeliverBroadcast(FRAME_MSG_AFTER_RENDER, 0, 0);
    EXPECT_EQ(order, (Log{"S68"}));
}

TEST_F(FrBroadcast, ManyIdsGrowTheRegistryAndStayFound) {
    const FrameId f = Make("f", 0);
    uint32_t last = 0;
    for (uint32_t i = 0; i < 5000; ++i) FrameRegisterBroadcast(f, FRAME_MSG_UI_NOTIFY + i);
    for (uint32_t i = 0; i < 5000; i += 499) {
        On(f, FRAME_MSG_UI_NOTIFY + i, [&last, i](FrameMsgRecord*, uintptr_t, uintptr_t) {
            last = i + 1;
            return 0u;
        });
        FrameBroadcast(FRAME_MSG_UI_NOTIFY + i, 0, 0);
        EXPECT_EQ(last, i + 1);
    }
}

TEST_F(FrMsg, BaseProcPaintsItsLayerColourAndChecksTheLayer) {
    const FrameId f = Make("f", 0, -1);
    FrameAddHandler(f, FrameBaseProc, 0);
    // Its quad goes into a content layer: only while that layer is painted.
    FramePaintRecord paint{3, 0, 0, 10, 10, reinterpret_cast<void*>(1)};
    EXPECT_DEATH(FrameDispatch(f, FRAME_MSG_PAINT_LAYER, reinterpret_cast<uintptr_t>(&paint), 0), "paintMask");
    FramePaintRecord bad{10, 0, 0, 1, 1, nullptr};
    EXPECT_DEATH(FrameDispatch(f, FRAME_MSG_PAINT_LAYER, reinterpret_cast<uintptr_t>(&bad), 0), "layer < 10");
    EXPECT_EQ(FrameSendMessage(f, 90, 0, 0), 0u);
}

}  // namespace
