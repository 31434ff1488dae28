// The drop menu on a started frame system: the owner fills the list each
// time it opens and hears the value chosen; a hidden entry is present but
// greyed; the list closing itself cannot be reopened by the same click; a
// rebuild refills only an open list; hiding the menu closes its list; the
// arrow button never grows beyond 24 units.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Ui/Controls/DropMenuDrive.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlDropMenuEntry.h"
#include "Ui/Controls/UiCtlTextShy.h"

using namespace skintest;
using namespace dropmenutest;

namespace {

class DropMenu : public SkinTest {
protected:
    FrameId owner = 0, menu = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> notes;
    // What the owner puts in the list each time it is asked.
    std::vector<uint32_t> shown{10, 20}, hidden{30};
    bool separator = true;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code < FRAME_NOTIFY_FIRST_USER) return FrameCallNext(r, w, l);
            notes.emplace_back(n->code, n->wparam);
            if (n->code == UI_DROPMENU_FILL) Fill(n->frame);
            return uint32_t(0);
        });
        static const UiCtlDropMenuCreate kCreate{UiCtlDropMenuButtonProc, 3};
        menu = FrameCreate(owner, 0, 1, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kCreate), nullptr);
        FrameSetRect(menu, {100, 400}, {24, 24});
        Tick();
    }
    void Fill(FrameId m) {
        for (uint32_t v : shown) {
            const UiCtlDropMenuAddRec r{v, nullptr, {nullptr, 0, kText}};
            FrameSendMessage(m, UI_DROPMENU_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        if (separator) FrameSendMessage(m, UI_DROPMENU_ADD_SEPARATOR, 0, 0);
        for (uint32_t v : hidden) {
            const UiCtlDropMenuAddRec r{v, nullptr, {nullptr, 0, kText}};
            FrameSendMessage(m, UI_DROPMENU_ADD_HIDDEN, reinterpret_cast<uintptr_t>(&r), 0);
        }
    }
    using Notes = std::vector<std::pair<uint32_t, uintptr_t>>;
    static constexpr uint16_t kText[] = {'I', 't', 'e', 'm', 0};
};

TEST_F(DropMenu, TheOwnerFillsTheListOnOpeningAndHearsTheValueChosen) {
    PressButton(menu);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_EQ(notes, (Notes{{UI_DROPMENU_FILL, 0}}));
    // The separator is the divider line; its value is nobody's.
    const std::vector<FrameId> entries = Entries(menu);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(FrameHasHandler(entries[2], UiCtlDividerProc));
    EXPECT_EQ(UiCtlDropMenuEntryValue(entries[0]), 10u);
    EXPECT_EQ(UiCtlDropMenuEntryValue(entries[1]), 20u);
    EXPECT_EQ(UiCtlDropMenuEntryValue(entries[3]), 30u);
    // The hidden entry is there, greyed.
    EXPECT_FALSE(FrameIsEnabled(entries[3]));
    EXPECT_EQ(UiCtlDropMenuEntryColour(entries[3]), UI_DROPMENU_ENTRY_GREY);
    EXPECT_EQ(UiCtlDropMenuEntryColour(entries[0]), UI_DROPMENU_ENTRY_NORMAL);
    notes.clear();
    ReleaseOn(entries[1]);
    EXPECT_EQ(notes, (Notes{{UI_DROPMENU_CHOSEN, 20}}));
    EXPECT_FALSE(IsOpen(menu));
    // A second press opens it again and the owner fills it anew.
    notes.clear();
    PressButton(menu);
    EXPECT_TRUE(IsOpen(menu));
    EXPECT_EQ(notes, (Notes{{UI_DROPMENU_FILL, 0}}));
    EXPECT_EQ(Values(menu).size(), 4u);
    // A press while open closes it without a choice.
    notes.clear();
    PressButton(menu);
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_TRUE(notes.empty());
}

// The pop-up is sized by its rows: an entry answers its icon and text, not
// the space offered, and the divider line (which keeps any width it is
// offered) fills the list's width without setting it.
TEST_F(DropMenu, TheOpenListIsAsWideAsItsWidestEntryAndAsTallAsItsRows) {
    PressButton(menu);
    TextStub::CompleteAll();
    Tick();
    Tick();
    const std::vector<FrameId> entries = Entries(menu);
    ASSERT_EQ(entries.size(), 4u);
    const FrameId text = FrameGetChild(entries[0], UI_DROPMENU_ENTRY_CHILD_TEXT);
    const FrameSize own = FrameMeasure(text, {0, 0});
    ASSERT_GT(own.width, 0);
    ASSERT_LT(own.width, 100);
    for (const FrameSize offer : {FrameSize{0, 0}, FrameSize{300, 300}, FrameSize{1000, 5000}}) {
        const FrameSize m = FrameMeasure(entries[0], offer);
        EXPECT_FLOAT_EQ(m.width, own.width + 4) << offer.width;
        EXPECT_FLOAT_EQ(m.height, own.height + 4) << offer.height;  // insets 2 above and below
    }
    // The rows the list lays out (a hidden entry is disabled: left out of
    // layout and drawing) fill its client area from the top, each as wide
    // as the list.
    const FrameRect list = FrameGetOuterRect(dropmenutest::List(menu));
    const FrameRect client = FrameGetClientRect(dropmenutest::List(menu));
    float top = client.top;
    for (FrameId e : entries) {
        if (!FrameIsEnabled(e)) continue;
        const FrameRect r = FrameGetOuterRect(e);
        EXPECT_NEAR(r.top, top, 1e-3);
        EXPECT_NEAR(r.right - r.left, client.right - client.left, 1e-3);
        top = r.bottom;
    }
    EXPECT_NEAR(top, client.bottom, 1e-3);
    EXPECT_LT(list.right - list.left, 100) << "not the screen's width";
}

TEST_F(DropMenu, AListThatClosedItselfIsNotReopenedByTheSameClick) {
    PressButton(menu);
    ASSERT_TRUE(IsOpen(menu));
    // The frame system closes the pop-up on a press outside it, here the
    // press on the button that follows at once.
    FrameDestroy(dropmenutest::List(menu));
    Tick(0);
    EXPECT_FALSE(IsOpen(menu));
    notes.clear();
    PressButton(menu);
    EXPECT_FALSE(IsOpen(menu)) << "the click that closed it";
    EXPECT_TRUE(notes.empty());
    // After the next frame the button works again.
    Tick();
    Tick();
    PressButton(menu);
    EXPECT_TRUE(IsOpen(menu));
}

TEST_F(DropMenu, ARebuildRefillsOnlyAnOpenListAndHidingClosesIt) {
    FrameSendMessage(menu, UI_DROPMENU_REBUILD, 0, 0);
    EXPECT_TRUE(notes.empty()) << "closed: nothing to do";
    EXPECT_FALSE(IsOpen(menu));
    PressButton(menu);
    shown = {1, 2, 3};
    hidden.clear();
    separator = false;
    notes.clear();
    FrameSendMessage(menu, UI_DROPMENU_REBUILD, 0, 0);
    EXPECT_EQ(notes, (Notes{{UI_DROPMENU_FILL, 0}}));
    EXPECT_EQ(Values(menu), (std::vector<uint32_t>{1, 2, 3}));
    FrameShow(menu, false);
    Tick();
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_FALSE(FrameIsVisible(Button(menu)));
}

TEST_F(DropMenu, TheArrowButtonStaysSquareAndAtMost24Units) {
    struct Case {
        float w, h, side;
    };
    const Case cases[] = {{100, 50, 24}, {20, 50, 20}, {50, 10, 10}, {24, 24, 24}, {0, 30, 0}};
    for (const Case& c : cases) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{c.w, c.h, answer};
        FrameDispatch(Button(menu), FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_FLOAT_EQ(answer[0], c.side) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(answer[1], c.side) << c.w << " x " << c.h;
    }
    // The arrow value from the creation data, then from message 75.
    EXPECT_EQ(UiCtlDropMenuButtonGetArrow(Button(menu)), 3u);
    FrameSendMessage(menu, UI_DROPMENU_SET_ARROW, 8, 0);
    EXPECT_EQ(UiCtlDropMenuButtonGetArrow(Button(menu)), 8u);
    FrameId button = 0;
    FrameSendMessage(menu, UI_DROPMENU_GET_BUTTON, reinterpret_cast<uintptr_t>(&button), 0);
    EXPECT_EQ(button, Button(menu));
}

}  // namespace

namespace {

class DropMenuRows : public SkinTest {
protected:
    FrameId owner = 0;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
    }
    static constexpr uint16_t kText[] = {'R', 'o', 'w', 0};
};

// An icon that asks for 16 x 16.
uint32_t SixteenIconProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = q->answer[1] = 16;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

TEST_F(DropMenuRows, AnEntryPutsItsIconLeftAndItsTextAfterIt) {
    const UiCtlDropMenuEntryData d{SixteenIconProc, 0, kText};
    const FrameId e = FrameCreate(owner, 0, 1, UiCtlDropMenuEntryProc, reinterpret_cast<uintptr_t>(&d), nullptr);
    FrameSetRect(e, {100, 100}, {200, 24});
    TextStub::CompleteAll();
    Tick();
    const FrameRect in = Insets(e);
    EXPECT_FLOAT_EQ(in.left, 0);
    EXPECT_FLOAT_EQ(in.bottom, 2);
    EXPECT_FLOAT_EQ(in.right, 0);
    EXPECT_FLOAT_EQ(in.top, 2);
    const FrameRect client = FrameGetClientRect(e);
    const FrameRect icon = FrameGetClientRect(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_ICON));
    const FrameRect text = FrameGetClientRect(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_TEXT));
    EXPECT_FLOAT_EQ(icon.left - client.left, 2);
    EXPECT_FLOAT_EQ(icon.right - icon.left, 16);
    EXPECT_FLOAT_EQ((icon.bottom + icon.top) / 2, (client.bottom + client.top) / 2) << "centred";
    EXPECT_FLOAT_EQ(text.left - icon.right, 4);
    EXPECT_FLOAT_EQ(client.right - text.right, 2);
    // The icon is a transparent arrow-button style frame.
    EXPECT_TRUE(FrameTestStyle(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_ICON), 0x1000));
}

// A row measures by its icon and its text's own extent, however much room
// it is offered: the pop-up list, sized by its widest and summed rows, stays
// as small as its entries instead of covering the screen.
TEST_F(DropMenuRows, AnEntryMeasuresItsIconAndTextNotTheRoomOffered) {
    const UiCtlDropMenuEntryData d{SixteenIconProc, 0, kText};
    const FrameId e = FrameCreate(owner, 0, 1, UiCtlDropMenuEntryProc, reinterpret_cast<uintptr_t>(&d), nullptr);
    // A literal text: this fixture has no text service to decode one.
    CtlTextSetLiteral(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_TEXT), u"Row");
    const FrameSize text = FrameMeasure(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_TEXT), {1000, 0});
    ASSERT_GT(text.width, 0);
    for (const FrameSize offered : {FrameSize{1000, 0}, FrameSize{1000, 700}, FrameSize{300, 100000}}) {
        const FrameSize s = FrameMeasure(e, offered);
        EXPECT_FLOAT_EQ(s.width, 4 + 16 + 4 + text.width) << offered.width << " x " << offered.height;
        EXPECT_FLOAT_EQ(s.height, std::max(16.0f, text.height) + 4) << offered.width << " x " << offered.height;
    }
}

TEST_F(DropMenuRows, TheLabelAndTheFooterPanelKeepTheirSpace) {
    const FrameId plain = FrameCreate(owner, 0, 1, UiCtlDropMenuLabelProc, reinterpret_cast<uintptr_t>(kText), nullptr);
    const FrameId spaced = FrameCreate(owner, UI_DROPMENU_LABEL_SPACED, 2, UiCtlDropMenuLabelProc,
                                       reinterpret_cast<uintptr_t>(kText), nullptr);
    const float half = FrameGetFontHeight(spaced) / 2;
    ASSERT_GT(half, 0);
    EXPECT_FLOAT_EQ(Insets(plain).top, 0);
    EXPECT_FLOAT_EQ(Insets(plain).bottom, 0);
    EXPECT_FLOAT_EQ(Insets(spaced).top, half);
    EXPECT_FLOAT_EQ(Insets(spaced).bottom, half);
    const FrameId footer = FrameCreate(owner, 0, 3, UiCtlFooterPanelProc, 0, nullptr);
    FrameSetRect(footer, {100, 300}, {200, 100});
    EXPECT_FLOAT_EQ(Insets(footer).bottom, 20);
    EXPECT_FLOAT_EQ(Insets(footer).top, 0);
}

}  // namespace
