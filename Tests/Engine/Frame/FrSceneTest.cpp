// A scene of 2,000 frames: popups, overlays and named children; messages
// through handler chains, closes with and without veto, subtrees destroyed
// from their own handlers and game-state broadcasts. The delivery log is
// built independently from the scene's rules.
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

constexpr uint32_t kWindows = 40, kChildren = 49;
constexpr uint32_t kNote = FRAME_MSG_UI_NOTIFY;

uint32_t WindowStyle(uint32_t i) {
    return i % 4 == 0 ? uint32_t(FRAME_STYLE_POPUP) : i % 4 == 1 ? uint32_t(FRAME_STYLE_OVERLAY) : 0u;
}

class FrScene : public FrameTest {
protected:
    std::vector<FrameId>              win;
    std::vector<std::vector<FrameId>> kids;
    Log                               log;

    void Build() {
        S().quiet = true;
        S().bases[1] = Proc<2>;
        S().bases[2] = FrameBaseProc;
        for (uint32_t i = 0; i < kWindows; ++i) {
            const std::u16string name = u"Win" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
            win.push_back(Make("w" + std::to_string(i), 0, 1, WindowStyle(i), 1000 + i, name.c_str()));
            if (i % 2 == 0) FrameAddHandler(win[i], Proc<3>, 0);
            kids.emplace_back();
            for (uint32_t j = 0; j < kChildren; ++j) {
                const std::u16string cname = u"c" + std::u16string(1, char16_t(u'a' + j % 26)) + char16_t(u'0' + j / 26);
                kids[i].push_back(Make("w" + std::to_string(i) + "c" + std::to_string(j), win[i], 0, 0, j,
                                       cname.c_str()));
            }
        }
        for (uint32_t i = 0; i < kWindows; ++i) {
            Hook heard = [this, i](FrameMsgRecord* r, uintptr_t w, uintptr_t) {
                log.push_back("w" + std::to_string(i) + " " + std::to_string(r->msg - kNote) + " " +
                              std::to_string(w));
                return 0u;
            };
            On(win[i], kNote + i % 3, heard);
            FrameRegisterBroadcast(win[i], kNote + i % 3);
            for (uint32_t j = 0; j < kChildren; j += 10) {
                On(kids[i][j], kNote + 3, [this, i, j](FrameMsgRecord*, uintptr_t w, uintptr_t) {
                    log.push_back("w" + std::to_string(i) + "c" + std::to_string(j) + " 3 " + std::to_string(w));
                    return 0u;
                });
                FrameRegisterBroadcast(kids[i][j], kNote + 3);
            }
            // A chain handler counts itself and passes on.
            On(win[i], 100, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) { return FrameCallNext(r, w, l) + 1; });
            if (i % 5 == 0) {
                On(win[i], FRAME_MSG_CLOSE_QUERY, [](FrameMsgRecord*, uintptr_t, uintptr_t l) {
                    *reinterpret_cast<uint32_t*>(l) = 1;
                    return 0u;
                });
            }
            // Child 0 of some windows destroys its whole window from its own handler.
            On(kids[i][0], 150, [this, i](FrameMsgRecord* r, uintptr_t, uintptr_t) {
                FrameDestroy(FrameGetParent(r->frame));
                EXPECT_FALSE(FrameIsValid(win[i]));
                return 1u;
            });
        }
    }

    bool Gone(uint32_t i) const { return i % 5 == 1 || i % 5 == 2; }

    Log Expected(uint32_t tag, bool afterChanges) const {
        Log out;
        for (uint32_t k = 0; k < 4; ++k) {
            for (uint32_t i = 0; i < kWindows; ++i) {
                if (afterChanges && Gone(i)) continue;
                if (k < 3 && i % 3 == k) out.push_back("w" + std::to_string(i) + " " + std::to_string(k) + " " + std::to_string(tag));
                if (k == 3) {
                    for (uint32_t j = 0; j < kChildren; j += 10) {
                        out.push_back("w" + std::to_string(i) + "c" + std::to_string(j) + " 3 " + std::to_string(tag));
                    }
                }
            }
        }
        return out;
    }

    void BroadcastAll(uint32_t tag) {
        for (uint32_t k = 0; k < 4; ++k) FrameBroadcast(kNote + k, tag, 0);
    }
};

TEST_F(FrScene, TwoThousandFrames) {
    Build();
    EXPECT_EQ(1 + kWindows * (1 + kChildren), 1 + 2000u);
    for (uint32_t i = 0; i < kWindows; ++i) {
        ASSERT_EQ(FrameGetChild(0, 1000 + i), win[i]);
        for (uint32_t j = 0; j < kChildren; ++j) ASSERT_EQ(FrameGetChild(win[i], j), kids[i][j]);
        const std::u16string cname = u"c" + std::u16string(1, char16_t(u'a' + 7 % 26)) + char16_t(u'0');
        IFrame::CFrame* byName = IFrame::FrChildByNameHash(IFrame::FrameFromId(win[i]), StrHashI(cname.c_str()));
        ASSERT_TRUE(byName);
        EXPECT_EQ(byName->messages.id, kids[i][7]);
        EXPECT_EQ(FrameTestStyle(win[i], FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY), WindowStyle(i));
    }
    // Messages through the chains: P1 and P2 each count one, proc 3 (on the
    // even windows) has no hook of its own for message 100 but runs the
    // frame's hook too.
    for (uint32_t i = 0; i < kWindows; ++i) EXPECT_EQ(FrameSendMessage(win[i], 100, 0, 0), i % 2 == 0 ? 3u : 2u);

    BroadcastAll(1);
    EXPECT_EQ(log, Expected(1, false));
    log.clear();

    // Closes: every fifth window vetoes; the next ones close; the ones after
    // are destroyed from a handler of their own first child.
    for (uint32_t i = 0; i < kWindows; ++i) {
        if (i % 5 == 0) {
            EXPECT_EQ(FrameClose(win[i]), 0u);
        } else if (i % 5 == 1) {
            EXPECT_EQ(FrameClose(win[i]), 1u);
        } else if (i % 5 == 2) {
            EXPECT_EQ(FrameSendMessage(kids[i][0], 150, 0, 0), 1u);
        }
    }
    for (uint32_t i = 0; i < kWindows; ++i) {
        EXPECT_EQ(FrameIsValid(win[i]), !Gone(i)) << i;
        for (FrameId c : kids[i]) ASSERT_EQ(FrameIsValid(c), !Gone(i));
    }
    EXPECT_TRUE(log.empty());

    BroadcastAll(2);
    EXPECT_EQ(log, Expected(2, true));
    EXPECT_EQ(IFrame::FrLiveFrameCount(), 1 + (kWindows - 16) * (1 + kChildren));

    // The ids of the dead frames come back only after the time event.
    const FrameId fresh = Make("fresh", 0);
    for (uint32_t i = 0; i < kWindows; ++i) {
        if (Gone(i)) {
            EXPECT_NE(fresh, win[i]);
        }
    }
}

}  // namespace
