// Frame ids, creation, close and destruction, with the re-entrant cases.
#include <algorithm>

#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

// The match is on the whole line, so "P0 w 11" does not also count "P0 w1 11"; the re-entry table
// relies on this to tell a frame from its child.
size_t Count(const Log& log, const std::string& line) { return std::count(log.begin(), log.end(), line); }

class FrApi : public FrameTest {};

TEST_F(FrApi, RootIsIdOneAndIdsAreReusedOnlyAfterTheTimeEvent) {
    EXPECT_EQ(root, 1u);
    EXPECT_FALSE(FrameIsValid(0));
    const FrameId a = Make("a", 0);
    FrameDestroy(a);
    EXPECT_FALSE(FrameIsValid(a));
    FrameDestroy(a);  // a stale id is ignored
    const FrameId b = Make("b", 0);
    EXPECT_NE(b, a);  // not within the same time step
    FrameDestroy(a);  // still stale: b is untouched
    EXPECT_TRUE(FrameIsValid(b));
    EXPECT_FALSE(FrameIsValid(a));
    // Until this call a destroyed id is held back. The call frees it but does not make it valid;
    // only the next creation that takes the id does.
    FrameReleaseDeadIds();
    EXPECT_FALSE(FrameIsValid(a));
    const FrameId c = Make("c", 0);
    // From here on the old value in a names c, so code that keeps an id past the time event would
    // reach the new frame without any error.
    EXPECT_EQ(c, a);  // freed by the time event, reused by the next creation
    EXPECT_TRUE(FrameIsValid(b));
    EXPECT_FALSE(FrameIsValid(0x7FFFFFFFu));
}

TEST_F(FrApi, CreationSendsClassQueryCreateNotifyAndCreatedInOrder) {
    const FrameId p = Make("p", 0);
    TakeLog();
    const FrameId c = Make("c", p, 1);
    // A line holds the procedure, the receiving frame, the message number and, for notifications,
    // the frame concerned and the code. The first two messages go to the procedure with no frame
    // name, shown as "-". The new frame sees its own notification as 47 before the parent gets it
    // as 46, and message 10 comes only after the parent has been told.
    EXPECT_EQ(TakeLog(), (Log{"P1 - 5", "P1 - 4", "P1 c 9", "P1 c 47 c code 2", "P0 p 46 c code 2", "P1 c 10"}));
    EXPECT_EQ(FrameGetParent(c), p);
    EXPECT_EQ(FrameTestStyle(c, 0xFFFFFFFFu), 0u);
    // The value needs more than 32 bits, so a store or return through a narrower type would show
    // up here.
    FrameSetUserData(c, 0xABCDEF0123456789ull);
    EXPECT_EQ(FrameGetUserData(c), 0xABCDEF0123456789ull);
}

TEST_F(FrApi, NullProcedureFrameIsInTheTreeAndAnswersZero) {
    // A procedure index of -1 makes a frame without a procedure; it can still be a parent, and
    // destroying it still takes its child along.
    const FrameId bare = Make("bare", 0, -1);
    const FrameId child = Make("child", bare);
    EXPECT_EQ(FrameGetParent(child), bare);
    EXPECT_EQ(FrameSendMessage(bare, 100, 1, 2), 0u);
    EXPECT_FALSE(FrameHasHandler(bare, Proc<0>));
    FrameDestroy(bare);
    EXPECT_FALSE(FrameIsValid(child));
}

TEST_F(FrApi, DestroyTakesLastChildFirstAndNotifiesBeforeGrandchildren) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p);
    Make("a1", a);
    Make("b", p);
    const FrameId c = Make("c", p);
    Make("c1", c);
    Make("c2", c);
    S().quiet = true;
    TakeLog();
    FrameDestroy(p);
    Log notes;
    for (const std::string& l : TakeLog()) {
        // Only message 46, the one parents receive, is kept. Each frame's own 47 and 11 are
        // dropped, so the list is purely the order in which parents learn of the losses: c, then
        // c2 and c1 below it, then b, then a and its child a1.
        if (l.find(" 46 ") != std::string::npos) notes.push_back(l);
    }
    EXPECT_EQ(notes, (Log{"P0 p 46 c code 3", "P0 c 46 c2 code 3", "P0 c 46 c1 code 3",
                          "P0 p 46 b code 3", "P0 p 46 a code 3", "P0 a 46 a1 code 3"}));
    EXPECT_FALSE(FrameIsValid(p));
}

TEST_F(FrApi, DestroyChildrenKeepsTheParent) {
    const FrameId p = Make("p", 0);
    const FrameId a = Make("a", p);
    const FrameId b = Make("b", p);
    FrameDestroyChildren(p);
    EXPECT_TRUE(FrameIsValid(p));
    EXPECT_FALSE(FrameIsValid(a));
    EXPECT_FALSE(FrameIsValid(b));
    EXPECT_EQ(FrameEnumChild(p, FRAME_REL_FIRST, 0), 0u);
    FrameDestroyChildren(a);  // dead id: ignored
}

// How a close goes: who vetoes or destroys, and from where.
struct CloseCase {
    const char* name;
    // The two vetoes leave w alive. The two destroy flags end it from inside the close, destroyIn7
    // from w's own hook and destroyInNotify1 from the parent's.
    bool        frameVetoes, parentVetoes, destroyIn7, destroyInNotify1;
    // FrameClose answers 1 whenever the frame is gone afterwards, even if a hook destroyed it, and
    // 0 after a veto.
    uint32_t    result;
    bool        alive;
    Log         log;
};

TEST_F(FrApi, CloseTable) {
    const std::vector<CloseCase> cases = {
        {"plain", false, false, false, false, 1, false,
         {"P0 w 7", "P0 w 47 w code 1", "P0 p 46 w code 1", "P0 w 47 w code 3", "P0 p 46 w code 3", "P0 w 11"}},
        {"frame vetoes", true, false, false, false, 0, true, {"P0 w 7"}},
        {"parent vetoes", false, true, false, false, 0, true, {"P0 w 7", "P0 w 47 w code 1", "P0 p 46 w code 1"}},
        {"destroyed in 7", false, false, true, false, 1, false,
         {"P0 w 7", "P0 w 47 w code 3", "P0 p 46 w code 3", "P0 w 11"}},
        {"destroyed in notification 1", false, false, false, true, 1, false,
         {"P0 w 7", "P0 w 47 w code 1", "P0 p 46 w code 1", "P0 w 47 w code 3", "P0 p 46 w code 3", "P0 w 11"}},
    };
    for (const CloseCase& k : cases) {
        SCOPED_TRACE(k.name);
        const FrameId p = Make("p", 0);
        const FrameId w = Make("w", p);
        On(w, FRAME_MSG_CLOSE_QUERY, [&](FrameMsgRecord*, uintptr_t, uintptr_t l) {
            // The veto travels through the word that the second parameter points to, not through
            // the return value, which is 0 in every case.
            if (k.frameVetoes) *reinterpret_cast<uint32_t*>(l) = 1;
            // No notification 1 follows this: the expected log goes from message 7 straight to
            // code 3, and message 11 appears once, so the close must notice that w has already
            // gone.
            if (k.destroyIn7) FrameDestroy(w);
            return 0u;
        });
        On(p, FRAME_MSG_NOTIFY, [&](FrameMsgRecord*, uintptr_t wp, uintptr_t) {
            auto* n = reinterpret_cast<FrameNotifyRecord*>(wp);
            if (n->code == FRAME_NOTIFY_CLOSE) {
                if (k.parentVetoes) *reinterpret_cast<uint32_t*>(n->lparam) = 1;
                if (k.destroyInNotify1) FrameDestroy(w);
            }
            return 0u;
        });
        S().quiet = true;
        TakeLog();
        EXPECT_EQ(FrameClose(w), k.result);
        EXPECT_EQ(FrameIsValid(w), k.alive);
        EXPECT_EQ(TakeLog(), k.log);
        // The hooks hold references to this pass's k and w, so they must go before the pass ends.
        S().hooks.clear();
        S().quiet = false;
        FrameDestroy(p);
    }
}

// Destruction entered again from the messages it sends: every case ends with
// the frame gone, one notification 3 per frame and no frame touched after it
// is freed (the sanitizer build checks the last).
struct ReentryCase {
    const char* name;
    uint32_t    msg;    // the message at which the frame (or its parent) is destroyed
    bool        fromParent;  // destroyed by the parent's hook of notification `code`
    uint32_t    code;
    bool        destroyParent;  // the frame destroys its own parent
    size_t      parentNotes;    // notifications 3 the parent receives about w
};

TEST_F(FrApi, ReentrantDestroyTable) {
    const std::vector<ReentryCase> cases = {
        {"message 7", FRAME_MSG_CLOSE_QUERY, false, 0, false, 1},
        {"notification 1", FRAME_MSG_NOTIFY, true, FRAME_NOTIFY_CLOSE, false, 1},
        {"notification 3", FRAME_MSG_NOTIFY, true, FRAME_NOTIFY_DESTROYED, false, 1},
        // The frame dies before its notification leaves: the parent is not told.
        {"message 47 of notification 3", FRAME_MSG_NOTIFY_LEAVING, false, FRAME_NOTIFY_DESTROYED, false, 0},
        {"message 2 of a dying popup", FRAME_MSG_POPUP_ACTIVATE, false, 0, false, 1},
        {"message 11", FRAME_MSG_DESTROY, false, 0, false, 1},
        {"message 11 destroys the parent", FRAME_MSG_DESTROY, false, 0, true, 1},
    };
    for (const ReentryCase& k : cases) {
        SCOPED_TRACE(k.name);
        const FrameId p = Make("p", 0);
        const bool popup = k.msg == FRAME_MSG_POPUP_ACTIVATE;
        // Message 2 during destruction concerns popups, so only that case gives w the popup style.
        const FrameId w = Make("w", p, 0, popup ? uint32_t(FRAME_STYLE_POPUP) : 0u);
        const FrameId w1 = Make("w1", w);
        const FrameId sib = Make("sib", p);
        FrameReorder(sib, 0, 0);  // w stays the last child of p
        int calls = 0;
        auto destroyIt = [&] {
            ++calls;
            FrameDestroy(k.destroyParent ? p : w);
        };
        if (k.fromParent) {
            On(p, FRAME_MSG_NOTIFY, [&](FrameMsgRecord*, uintptr_t wp, uintptr_t) {
                auto* n = reinterpret_cast<FrameNotifyRecord*>(wp);
                // A close sends p both code 1 and code 3 about w; testing the code as well as the
                // frame lets the hook act at one of them only.
                if (n->frame == w && n->code == k.code) destroyIt();
                return 0u;
            });
        } else {
            On(w, k.msg, [&, k](FrameMsgRecord*, uintptr_t wp, uintptr_t) {
                if (k.msg == FRAME_MSG_NOTIFY_LEAVING &&
                    reinterpret_cast<FrameNotifyRecord*>(wp)->code != k.code) {
                    return 0u;
                }
                // Message 2 counts only with a first parameter of 0 and once w is being destroyed;
                // any other is passed over so that calls stays at 1.
                if (k.msg == FRAME_MSG_POPUP_ACTIVATE && (wp != 0 || !FrameIsDestroying(w))) return 0u;
                if (k.msg == FRAME_MSG_DESTROY || k.msg == FRAME_MSG_POPUP_ACTIVATE) {
                    EXPECT_TRUE(FrameIsDestroying(w));
                }
                destroyIt();
                return 0u;
            });
        }
        S().quiet = true;
        TakeLog();
        // Message 7 and notification 1 come from a close and not from a plain destroy, so these
        // two cases must start with FrameClose.
        if (k.msg == FRAME_MSG_CLOSE_QUERY || k.code == uint32_t(FRAME_NOTIFY_CLOSE)) {
            EXPECT_EQ(FrameClose(w), 1u);
        } else {
            FrameDestroy(w);
        }
        const Log log = TakeLog();
        // Exactly one call shows both that the hook was reached and that the nested destroy did
        // not send the same message again.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(FrameIsValid(w));
        EXPECT_FALSE(FrameIsValid(w1));
        EXPECT_EQ(Count(log, "P0 p 46 w code 3"), k.parentNotes);
        EXPECT_EQ(Count(log, "P0 w 46 w1 code 3"), 1u);
        EXPECT_EQ(Count(log, "P0 w 11"), 1u);
        EXPECT_EQ(Count(log, "P0 w1 11"), 1u);
        if (k.destroyParent) {
            EXPECT_FALSE(FrameIsValid(p));
            EXPECT_FALSE(FrameIsValid(sib));
            EXPECT_EQ(Count(log, "P0 p 47 p code 3"), 1u);
            EXPECT_EQ(Count(log, "P0 sib 11"), 1u);
            EXPECT_EQ(Count(log, "P0 p 11"), 1u);
        } else {
            EXPECT_TRUE(FrameIsValid(p));
        }
        S().hooks.clear();
        S().quiet = false;
        // Where the hook already destroyed p this is a stale id and is ignored; otherwise it
        // removes p and sib before the next case.
        FrameDestroy(p);
    }
}

TEST_F(FrApi, FrameMustNotDieBeforeCreateReturns) {
    const FrameId p = Make("p", 0);
    On(p, FRAME_MSG_NOTIFY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) {
        FrameDestroy(reinterpret_cast<FrameNotifyRecord*>(wp)->frame);
        return 0u;
    });
    // The parent's hook destroys c on its creation notification, while the creating call is still
    // running, and that call then finds its own id dead. The death test runs in a child process,
    // so this process never gets the broken frame.
    EXPECT_DEATH(Make("c", p), "Assertion: SlotLive\\(id\\)");
}

TEST_F(FrApi, OperationsOnDeadIdsAssert) {
    const FrameId a = Make("a", 0);
    FrameDestroy(a);
    EXPECT_DEATH(FrameCheckId(a, 0), "SlotLive");
    EXPECT_DEATH(FrameCheckId(0, 0), "frame != 0");
    EXPECT_DEATH(FrameGetUserData(a), "Assertion: SlotLive\\(id\\)");
    // Zero is treated differently from a stale id: destroying a dead frame again is ignored, while
    // destroying 0 asserts.
    EXPECT_DEATH(FrameDestroy(0), "Assertion: frame != 0");
}

TEST_F(FrApi, KeyAndButtonQueriesForwardToTheEventSystem) {
    EXPECT_EQ(FrameIsKeyDown(5), 0u);
    // Each callback adds a different number, so the results tell which one was called: 5 gives 6
    // and 7 for the two key queries, and button 2 gives 5. The table is static because it is
    // handed over by address.
    static const FrameInputQueries q{[](uint32_t k) { return k + 1; }, [](uint32_t k) { return k + 2; },
                                     [](uint32_t b) { return b + 3; }};
    FrameSetInputQueries(&q);
    EXPECT_EQ(FrameIsKeyDown(5), 6u);
    EXPECT_EQ(FrameGetOsKeyState(5), 7u);
    EXPECT_EQ(FrameIsMouseButtonDown(2), 5u);
    // Without a table the queries answer 0 again, and later tests do not inherit these callbacks.
    FrameSetInputQueries(nullptr);
    EXPECT_EQ(FrameIsMouseButtonDown(2), 0u);
}

}  // namespace
