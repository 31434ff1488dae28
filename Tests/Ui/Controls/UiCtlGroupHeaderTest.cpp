// The group header on a started frame system: its toggle and its name both
// open and close the group and tell the parent; the owner reads and sets the
// toggle without a report; the name reads empty until it is decoded, then
// as shown; a locked header has neither a working toggle nor a name but
// still answers; a name that lets the pointer through does not toggle.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Array.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlGroupHeader.h"

using namespace skintest;

namespace {

class GroupHeader : public SkinTest {
protected:
    FrameId owner = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> notes;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code >= FRAME_NOTIFY_FIRST_USER) notes.emplace_back(n->code, n->wparam);
            return FrameCallNext(r, w, l);
        });
    }
    FrameId Header(uint32_t style, const char16_t* name = u"Fire") {
        const FrameId h = FrameCreate(owner, style, 1 + count_++, UiCtlGroupHeaderProc,
                                      reinterpret_cast<uintptr_t>(name), nullptr);
        FrameSetRect(h, {100, 100 + 40.0f * count_}, {300, 20});
        Tick();
        return h;
    }
    static uint32_t Open(FrameId h) {
        uint32_t v = 7;
        FrameSendMessage(h, UI_GROUP_HEADER_GET_OPEN, reinterpret_cast<uintptr_t>(&v), 0);
        return v;
    }
    static std::u16string Name(FrameId h) {
        Array<char16_t> a(4);
        FrameSendMessage(h, UI_GROUP_HEADER_GET_NAME, reinterpret_cast<uintptr_t>(&a), 0);
        EXPECT_GE(a.count, 1u);
        return a.count ? std::u16string(a.data) : u"?";
    }
    void ClickOn(FrameId f) {
        const FrameRect a = FrameGetClientRect(f);
        const FramePoint m{(a.left + a.right) / 2, (a.bottom + a.top) / 2};
        Move(m.x, m.y);
        Tick();
        Click(0, m.x, m.y);
        Tick();
    }
    using Notes = std::vector<std::pair<uint32_t, uintptr_t>>;
    uint32_t count_ = 0;
};

TEST_F(GroupHeader, TheToggleAndTheNameOpenAndCloseTheGroup) {
    const FrameId h = Header(0);
    const FrameId toggle = FrameGetChild(h, UI_GROUP_HEADER_CHILD_TOGGLE);
    const FrameId name = FrameGetChild(h, UI_GROUP_HEADER_CHILD_NAME);
    ASSERT_NE(toggle, 0u);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(Open(h), 0u);
    ClickOn(toggle);
    EXPECT_EQ(notes, (Notes{{UI_GROUP_HEADER_TOGGLED, 1}}));
    EXPECT_EQ(Open(h), 1u);
    notes.clear();
    ClickOn(name);
    EXPECT_EQ(notes, (Notes{{UI_GROUP_HEADER_TOGGLED, 0}})) << "the name works the toggle";
    EXPECT_EQ(Open(h), 0u);
    notes.clear();
    // The owner sets the state without hearing about it.
    FrameSendMessage(h, UI_GROUP_HEADER_SET_OPEN, 1, 0);
    EXPECT_EQ(Open(h), 1u);
    FrameSendMessage(h, UI_GROUP_HEADER_SET_OPEN, 0, 0);
    EXPECT_EQ(Open(h), 0u);
    EXPECT_TRUE(notes.empty());
}

TEST_F(GroupHeader, TheNameReadsEmptyUntilDecodedThenAsShown) {
    const FrameId h = Header(0, u"Water");
    EXPECT_EQ(Name(h), u"") << "still being decoded";
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(Name(h), u"Water");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().first, uint32_t(UI_GROUP_HEADER_NAME_DECODED));
    // A longer name than the array holds: the array grows.
    FrameSendMessage(h, UI_GROUP_HEADER_SET_NAME, reinterpret_cast<uintptr_t>(u"A much longer group name"), 0);
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(Name(h), u"A much longer group name");
}

TEST_F(GroupHeader, ALockedHeaderHasNoWorkingToggleNorNameButStillAnswers) {
    const FrameId h = Header(UI_GROUP_HEADER_LOCKED);
    const FrameId toggle = FrameGetChild(h, UI_GROUP_HEADER_CHILD_TOGGLE);
    const FrameId name = FrameGetChild(h, UI_GROUP_HEADER_CHILD_NAME);
    EXPECT_FALSE(FrameIsEnabled(toggle));
    EXPECT_FALSE(FrameIsVisible(name));
    ClickOn(toggle);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Open(h), 0u);
    FrameSendMessage(h, UI_GROUP_HEADER_SET_OPEN, 1, 0);
    EXPECT_EQ(Open(h), 1u);
    FrameSendMessage(h, UI_GROUP_HEADER_SET_NAME, reinterpret_cast<uintptr_t>(u"Earth"), 0);
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(Name(h), u"Earth");
}

TEST_F(GroupHeader, ANameThatLetsThePointerThroughDoesNotToggle) {
    const FrameId h = Header(UI_GROUP_HEADER_NAME_NO_MOUSE);
    TextStub::CompleteAll();
    Tick();
    notes.clear();
    ClickOn(FrameGetChild(h, UI_GROUP_HEADER_CHILD_NAME));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Open(h), 0u);
}

}  // namespace
