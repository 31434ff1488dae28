// The district choice on a started frame system: the region tables and the
// entry word, the selector's entries with and without population counts,
// counts requested when the list opens and the list coming back when they
// arrive, a huge server count cut to the bound, server regions no table
// knows refused, the international player's way home, travel with its
// confirmation, and the dialog's lists and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Controls/DistrictLoginFake.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDistrict.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Controls/UiDistrictRules.h"

using namespace skintest;

// Compared and printed in the checks.
static bool operator==(const UiDistrictEntry& a, const UiDistrictEntry& b) {
    return a.region == b.region && a.language == b.language && a.kind == b.kind && a.district == b.district;
}
static std::ostream& operator<<(std::ostream& o, const UiDistrictEntry& e) {
    return o << "{" << e.region << "," << e.language << ",k" << e.kind << ",d" << e.district << "}";
}
static bool operator==(const DistrictChoice& a, const DistrictChoice& b) {
    return a.map == b.map && a.region == b.region && a.language == b.language && a.district == b.district;
}
static std::ostream& operator<<(std::ostream& o, const DistrictChoice& c) {
    return o << "{" << c.map << "," << c.region << "," << c.language << "," << c.district << "}";
}


namespace {

constexpr int32_t kMap = 100;

struct Heard {
    uint32_t       childId, code;
    DistrictChoice choice;
};
std::vector<Heard>&          Notices() { static std::vector<Heard> v; return v; }
std::vector<DistrictChoice>& Travels() { static std::vector<DistrictChoice> v; return v; }

uint32_t Owner(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code < 6) return 0;  // the frame system's own notices
        Heard h{n->childId, n->code, {-9, -9, -9, -9}};
        if (n->wparam && n->code != UI_DISTRICT_DIALOG_CANCEL) h.choice = *reinterpret_cast<const DistrictChoice*>(n->wparam);
        Notices().push_back(h);
        return 0;
    }
    if (rec->msg == UI_DISTRICT_MSG_TRAVEL) {
        Travels().push_back(*reinterpret_cast<const DistrictChoice*>(w));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

using districtfake::Answer;
using districtfake::Queries;

using E = UiDistrictEntry;
constexpr E Any(int32_t r, int32_t l) { return {r, l, UI_DISTRICT_ENTRY_ANY, 0}; }
constexpr E One(int32_t r, int32_t l, uint32_t d) { return {r, l, UI_DISTRICT_ENTRY_DISTRICT, d}; }
constexpr E kChoose{DISTRICT_REGION_NONE, DISTRICT_LANGUAGE_NONE, UI_DISTRICT_ENTRY_CHOOSE, 0};

std::vector<E> Entries(FrameId list) {
    uint32_t n = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
    std::vector<E> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(UiCtlDistrictEntryDecode(CtlDropListGetItemValue(list, i)));
    return out;
}
std::vector<uint32_t> Values(FrameId list) {
    uint32_t n = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(CtlDropListGetItemValue(list, i));
    return out;
}
int32_t IndexOf(FrameId list, const E& e) {
    const std::vector<E> all = Entries(list);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == e) return int32_t(i);
    return -1;
}

class DistrictTest : public SkinTest {
protected:
    FrameId    owner = 0;
    PropBlock* block = nullptr;
    districtfake::Services services;
    void SetUp() override {
        SkinTest::SetUp();
        Notices().clear();
        Travels().clear();
        Queries().clear();
        services.Start(kMap);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(1000, TIME_FILETIME_2001);
        UiDistrictCountsContextCreate();
        owner = FrameCreate(root, 0, 7, Owner, 0, nullptr);
        FrameSetRect(owner, {0, 0}, {800, 600});
        FrameRegisterBroadcast(owner, UI_DISTRICT_MSG_TRAVEL);
    }
    void TearDown() override {
        UiDistrictCountsContextDestroy();
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
        services.Stop();
        SkinTest::TearDown();
    }
    FrameId Selector(uint32_t style, const DistrictChoice& c) {
        const FrameId s = FrameCreate(owner, style, 1, UiCtlDistrictProc, 0, nullptr);
        FrameSetRect(s, {10, 10}, {200, 24});
        FrameSendMessage(s, UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&c), 0);
        return s;
    }
    static FrameId ListOf(FrameId s) { return FrameGetChild(s, UI_DISTRICT_CHILD_LIST); }
    // The player picks entry e of the selector's list (the list's own report).
    static void Pick(FrameId s, const E& e) {
        const int32_t i = IndexOf(ListOf(s), e);
        ASSERT_GE(i, 0) << e;
        FrameNotifyParent(ListOf(s), CTL_DROPLIST_CHANGED, uintptr_t(i), 0);
    }
    static E SelectedOf(FrameId list) {
        const int32_t i = CtlDropListGetSelection(list);
        return i < 0 ? E{-9, -9, 9, 9} : UiCtlDistrictEntryDecode(CtlDropListGetItemValue(list, uint32_t(i)));
    }
};

// ---------------------------------------------------------------- rules

TEST(DistrictRules, EveryRegionAndLanguageComesBackFromItsTypeAndShownLanguage) {
    struct Case {
        int32_t region, type;
        uint32_t name;
    } const cases[] = {{0, 0, 68161}, {6, 1, 68162}, {5, 2, 68162}, {1, 3, 68162},
                       {3, 3, 68162}, {4, 3, 68162}, {2, 4, 68163}, {-2, 5, 68164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        EXPECT_TRUE(DistrictRegionValid(c.region));
        EXPECT_EQ(DistrictTypeOfRegion(c.region), c.type);
        EXPECT_EQ(DistrictTypeNameText(c.type), c.name);
        uint32_t n = 0;
        const int32_t* langs = DistrictLanguageList(c.region, &n);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(DistrictRegionOfType(c.type, DistrictShownLanguage(c.region, langs[i])), c.region) << langs[i];
    }
    // Type 3 by language; a language naming no region gives none.
    EXPECT_EQ(DistrictRegionOfType(3, 1), 1);
    EXPECT_EQ(DistrictRegionOfType(3, 6), 3);
    EXPECT_EQ(DistrictRegionOfType(3, 8), 4);
    EXPECT_EQ(DistrictRegionOfType(3, 0), DISTRICT_REGION_NONE);
    for (int32_t r : {-3, -1, 7, 8, 255, INT32_MIN}) EXPECT_FALSE(DistrictRegionValid(r)) << r;
}

TEST(DistrictRules, EntryWordsKeepSignedRegionsAndLanguages) {
    const E cases[] = {Any(0, 0), One(2, 10, 4095), Any(-2, 0), kChoose, One(6, 7, 255),
                       {3, 6, UI_DISTRICT_ENTRY_ANY_DIALOG, 0}};
    for (const E& e : cases) EXPECT_EQ(UiCtlDistrictEntryDecode(UiCtlDistrictEntryValue(e)), e);
    EXPECT_EQ(UiCtlDistrictEntryValue(Any(-2, 0)), 0xFE000000u);
    EXPECT_EQ(UiCtlDistrictEntryValue(One(2, 3, 5)), 0x02033005u);
}

// ---------------------------------------------------------------- selector

TEST_F(DistrictTest, WithoutCountsTheSelectorOffersAnyDistrictAndDistrictOne) {
    // Territory 0 (a regional account) in Europe with German.
    struct Case {
        DistrictChoice choice;
        std::vector<E> want;
        E              selected;
    } const cases[] = {
        {{kMap, 2, 3, 0}, {Any(2, 3), One(2, 3, 1), Any(2, 0), Any(-2, 0), kChoose}, Any(2, 3)},
        // A current district above the count is offered too.
        {{kMap, 2, 3, 4}, {Any(2, 3), One(2, 3, 1), One(2, 3, 4), Any(2, 0), Any(-2, 0), kChoose}, One(2, 3, 4)},
        // America (one language): nothing of other languages.
        {{kMap, 0, 0, 1}, {Any(0, 0), One(0, 0, 1), Any(-2, 0), kChoose}, One(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.choice));
        const FrameId s = Selector(0, c.choice);
        EXPECT_EQ(Entries(ListOf(s)), c.want);
        EXPECT_EQ(SelectedOf(ListOf(s)), c.selected);
        FrameDestroy(s);
    }
}

// The open list is the client's skinned panel: its rows are spaced by the
// skin's row gap inside its margins and insets, and it is placed by the
// skin's offsets (here on the box's top edge: below it would leave the
// screen).
TEST_F(DistrictTest, TheOpenListIsTheSkinnedPanelSizedByItsRowsGapsMarginsAndInsets) {
    const FrameId s = Selector(0x1000, {kMap, 2, 3, 0});
    Tick();
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    Answer(kMap, 2, {0, 0, 0, 3});
    Tick();
    ASSERT_EQ(Entries(ListOf(s)).size(), 7u);
    const FrameId panel = FrameGetChild(ListOf(s), CTL_DROPLIST_CHILD_PANEL);
    ASSERT_NE(panel, 0u);
    EXPECT_TRUE(FrameHasHandler(panel, UiCtlListItemSkinProc));
    // The rows' texts arrive through the frame system's decoding.
    const auto lastRowText = [&] {
        char16_t          text[64] = {};
        CtlListCellRecord cell{};
        cell.parts = CTL_LIST_PART_TEXT;
        cell.row = 6;
        cell.maxChars = 64;
        cell.text = reinterpret_cast<const uint16_t*>(text);
        FrameSendMessage(panel, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&cell), 0);
        return std::u16string(text);
    };
    TextStub::CompleteAll();
    Tick();
    ASSERT_FALSE(lastRowText().empty());
    const float     font = FrameGetFontHeight(panel);
    const FrameRect box = FrameGetClientRect(ListOf(s)), r = FrameGetOuterRect(panel);
    // Seven rows, six gaps of 2, margins 2 + 2, insets 4 (bottom) + 2 (top).
    EXPECT_FLOAT_EQ(r.top - r.bottom, 7 * font + 6 * 2 + 4 + 6);
    EXPECT_FLOAT_EQ(r.left, box.left + 4);
    EXPECT_FLOAT_EQ(r.right, box.right - 4);
    EXPECT_FLOAT_EQ(r.bottom, box.top - 5);
}

TEST_F(DistrictTest, OpeningWithoutCountsAsksHidesAndReopensWhenTheyArrive) {
    const FrameId s = Selector(0, {kMap, 2, 3, 0});
    Tick();
    ASSERT_TRUE(FrameIsVisible(ListOf(s)));
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);  // the player opens it
    EXPECT_EQ(Queries(), (std::vector<std::string>{"100 2"}));
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_COUNTS);
    EXPECT_FALSE(FrameIsVisible(ListOf(s)));
    // Counts of another pair change nothing.
    Answer(kMap + 1, 2, {5, 5, 5, 5});
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_COUNTS);
    Answer(kMap, 2, {0, 0, 0, 3});  // three German districts
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_TRUE(FrameIsVisible(ListOf(s)));
    EXPECT_TRUE(CtlDropListIsOpen(ListOf(s)));
    EXPECT_EQ(Entries(ListOf(s)),
              (std::vector<E>{Any(2, 3), One(2, 3, 1), One(2, 3, 2), One(2, 3, 3), Any(2, 0), Any(-2, 0), kChoose}));
    // Fresh counts: opening again asks nothing and keeps the list shown.
    FrameSendMessage(ListOf(s), CTL_DROPLIST_MSG_CLOSE, 0, 0);
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    EXPECT_EQ(Queries().size(), 1u);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_TRUE(CtlDropListIsOpen(ListOf(s)));
}

TEST_F(DistrictTest, AHugeServerCountIsCutToTheBoundAndLogged) {
    LogCapture log;
    const FrameId s = Selector(0, {kMap, 0, 0, 0});
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    Answer(kMap, 0, {0xFFFFFFFFu});
    const std::vector<E> got = Entries(ListOf(s));
    // Any district, districts 1..255, the international district and the dialog.
    ASSERT_EQ(got.size(), 1 + UI_DISTRICT_MAX_PER_MAP + 2);
    EXPECT_EQ(got[UI_DISTRICT_MAX_PER_MAP], One(0, 0, UI_DISTRICT_MAX_PER_MAP));
    EXPECT_TRUE(LogCapture::Has("4294967295 districts reported for map 100"));
}

TEST_F(DistrictTest, ServerRegionsNoTableKnowsShowAnyDistrictAlone) {
    LogCapture log;
    for (int32_t region : {9, -1, 200}) {
        SCOPED_TRACE(region);
        const FrameId s = Selector(UI_DISTRICT_TRAVEL, {kMap, region, 0, 2});
        EXPECT_EQ(Values(ListOf(s)), (std::vector<uint32_t>{0}));
        // Opening it or picking the entry does nothing further.
        FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
        FrameNotifyParent(ListOf(s), CTL_DROPLIST_CHANGED, 0, 0);
        EXPECT_TRUE(Queries().empty());
        EXPECT_TRUE(Travels().empty());
        EXPECT_EQ(FrameGetChild(s, UI_DISTRICT_CHILD_CONFIRM), 0u);
        FrameDestroy(s);
    }
    EXPECT_TRUE(LogCapture::Has("district choice of region 9, language 0 refused"));
    // A language out of range is refused the same way.
    const FrameId s = Selector(0, {kMap, 2, 40, 0});
    EXPECT_EQ(Values(ListOf(s)), (std::vector<uint32_t>{0}));
}

TEST_F(DistrictTest, AnInternationalPlayerIsOfferedTheStoredRegionalDistrictElseHome) {
    struct Case {
        int32_t territory;
        uint32_t pr6, pr5;  // stored region, language
        E        home;
    } const cases[] = {
        {0, 2, 3, Any(2, 3)},    // stored Europe, German
        {0, 2, 1, Any(0, 0)},    // language 1 is no European district language: home America
        {0, 5, 0, Any(0, 0)},    // region 5 is not allowed to territory 0
        {2, 9, 0, Any(2, 0)},    // no such region: home Europe with the interface language's district
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        GcApiCache()->territory = c.territory;
        PrSetValue(6, c.pr6);
        PrSetValue(5, c.pr5);
        const FrameId s = Selector(0, {kMap, -2, 0, 0});
        const std::vector<E> got = Entries(ListOf(s));
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[got.size() - 2], c.home);
        EXPECT_EQ(got.back(), kChoose);
        FrameDestroy(s);
    }
}

TEST_F(DistrictTest, OutsideTravelAChoiceGoesToTheParentWithNobodyThereMeaningAny) {
    const FrameId s = Selector(0, {kMap, 2, 3, 0});
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    Answer(kMap, 2, {0, 0, 0, 2});  // nobody in English districts, two German ones
    Pick(s, One(2, 3, 2));
    Pick(s, Any(2, 0));
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[0].code, UI_DISTRICT_CHOSEN);
    EXPECT_EQ(Notices()[0].choice, (DistrictChoice{kMap, 2, 3, 2}));
    EXPECT_EQ(Notices()[1].choice, (DistrictChoice{kMap, 2, 0, 0}));
    EXPECT_EQ(UiCtlDistrictGetShown(s), (DistrictChoice{kMap, 2, 0, 0}));
    EXPECT_TRUE(Travels().empty());
}

TEST_F(DistrictTest, TravelAsksFirstAndRequestsTheShownChoiceOnYes) {
    const FrameId s = Selector(UI_DISTRICT_TRAVEL, {kMap, 0, 0, 1});
    // Choosing, then saying no: nothing travels, the current one is selected again.
    Pick(s, Any(0, 0));
    FrameId box = FrameGetChild(s, UI_DISTRICT_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_CONFIRM);
    FrameNotifyParent(box, DLG_MSG_RESULT_BUTTON4, 0, 0);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_TRUE(Travels().empty());
    EXPECT_EQ(SelectedOf(ListOf(s)), One(0, 0, 1));
    FrameDestroy(box);
    // Yes: the travel request with the shown choice, the list hidden until
    // the travel ends.
    Pick(s, Any(-2, 0));
    box = FrameGetChild(s, UI_DISTRICT_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    FrameNotifyParent(box, DLG_MSG_RESULT_BUTTON6, 0, 0);
    ASSERT_EQ(Travels().size(), 1u);
    EXPECT_EQ(Travels()[0], (DistrictChoice{kMap, -2, 0, 0}));
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_TRAVEL);
    FrameBroadcast(UI_DISTRICT_MSG_TRAVEL_DONE, 1, 0);  // not the end of it
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_TRAVEL);
    FrameBroadcast(UI_DISTRICT_MSG_TRAVEL_DONE, 0, 0);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(DistrictTest, TheChooseEntryOpensTheDialogWhoseAnswerTravels) {
    const FrameId s = Selector(UI_DISTRICT_TRAVEL, {kMap, 2, 3, 0});
    Pick(s, kChoose);
    const FrameId d = FrameGetChild(s, UI_DISTRICT_CHILD_DIALOG);
    ASSERT_NE(d, 0u);
    EXPECT_TRUE(FrameTestStyle(d, UI_DISTRICT_FULL_WIDTH));
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_DIALOG);
    EXPECT_EQ(UiCtlDistrictDialogGetChoice(d), (DistrictChoice{kMap, 2, 3, 0}));
    FrameNotifyParent(FrameGetChild(d, UI_DISTRICT_DLG_OK), 6, 0, 0);
    EXPECT_FALSE(FrameIsValid(d));
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_TRAVEL);
    ASSERT_EQ(Travels().size(), 1u);
    EXPECT_EQ(Travels()[0], (DistrictChoice{kMap, 2, 3, 0}));
}

// ---------------------------------------------------------------- dialog

class DistrictDialog : public DistrictTest {
protected:
    FrameId Dialog(const DistrictChoice& c, uint32_t style = 0x10) {
        const FrameId d = FrameCreate(owner, style, 5, UiCtlDistrictDialogProc, 0, nullptr);
        FrameSetRect(d, {10, 10}, {500, 200});
        FrameSendMessage(d, UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&c), 0);
        return d;
    }
    static FrameId L(FrameId d, uint32_t id) { return FrameGetChild(d, id); }
};

TEST_F(DistrictDialog, ListsFollowTheTerritoryTypeAndLanguage) {
    const FrameId d = Dialog({kMap, 2, 3, 0});
    // Territory 0 may see regions 0 to 4 and the international districts
    // (types 0, 4, 3 and 5 in the list's order, regions 1, 3 and 4 one type).
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_REGIONS)), (std::vector<uint32_t>{0, 4, 3, 5}));
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_LANGUAGES)), (std::vector<uint32_t>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(CtlDropListGetSelection(L(d, UI_DISTRICT_DLG_LANGUAGES)), 2);
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_DISTRICTS)), (std::vector<uint32_t>{0, 1}));
    // The international type: one language, the list disabled; one
    // district entry is no choice, so that list hides.
    FrameSendMessage(L(d, UI_DISTRICT_DLG_REGIONS), CTL_DROPLIST_MSG_SELECT, 2, 0);
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_REGIONS), CTL_DROPLIST_CHANGED, 2, 0);
    // Type 3: the languages its regions show, the region by the language.
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_LANGUAGES)), (std::vector<uint32_t>{1, 6, 8}));
    EXPECT_EQ(Notices().back().choice, (DistrictChoice{kMap, 1, 1, 0}));
    FrameSendMessage(L(d, UI_DISTRICT_DLG_LANGUAGES), CTL_DROPLIST_MSG_SELECT, 2, 0);
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_LANGUAGES), CTL_DROPLIST_CHANGED, 2, 0);
    EXPECT_EQ(Notices().back().choice, (DistrictChoice{kMap, 4, 8, 0}));
    FrameSendMessage(L(d, UI_DISTRICT_DLG_REGIONS), CTL_DROPLIST_MSG_SELECT, 3, 0);
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_REGIONS), CTL_DROPLIST_CHANGED, 3, 0);
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_LANGUAGES)), (std::vector<uint32_t>{0}));
    EXPECT_FALSE(FrameIsEnabled(L(d, UI_DISTRICT_DLG_LANGUAGES)));
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().code, UI_DISTRICT_DIALOG_CHANGED);
    EXPECT_EQ(Notices().back().choice, (DistrictChoice{kMap, -2, 0, 0}));
    // Cancel: notified and gone.
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_CANCEL), 6, 0, 0);
    EXPECT_EQ(Notices().back().code, UI_DISTRICT_DIALOG_CANCEL);
    EXPECT_FALSE(FrameIsValid(d));
}

TEST_F(DistrictDialog, TheDistrictListWaitsForCountsAndOffersThemOnArrival) {
    const FrameId d = Dialog({kMap, 2, 3, 7});
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_DISTRICTS)), (std::vector<uint32_t>{0, 1, 7}));
    EXPECT_EQ(CtlDropListGetSelection(L(d, UI_DISTRICT_DLG_DISTRICTS)), 2);
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_DISTRICTS), CTL_DROPLIST_OPENED, 0, 0);
    EXPECT_EQ(Queries(), (std::vector<std::string>{"100 2"}));
    for (uint32_t id : {UI_DISTRICT_DLG_DISTRICTS, UI_DISTRICT_DLG_LANGUAGES, UI_DISTRICT_DLG_REGIONS})
        EXPECT_FALSE(FrameIsShown(L(d, id))) << id;
    Answer(kMap, 2, {0, 0, 0, 9});
    EXPECT_EQ(Values(L(d, UI_DISTRICT_DLG_DISTRICTS)), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(CtlDropListGetSelection(L(d, UI_DISTRICT_DLG_DISTRICTS)), 7);
    EXPECT_TRUE(FrameIsShown(L(d, UI_DISTRICT_DLG_DISTRICTS)));
    EXPECT_TRUE(CtlDropListIsOpen(L(d, UI_DISTRICT_DLG_DISTRICTS)));
    FrameNotifyParent(L(d, UI_DISTRICT_DLG_OK), 6, 0, 0);
    EXPECT_EQ(Notices().back().code, UI_DISTRICT_DIALOG_OK);
    EXPECT_EQ(Notices().back().choice, (DistrictChoice{kMap, 2, 3, 7}));
    EXPECT_FALSE(FrameIsValid(d));
}

TEST_F(DistrictDialog, AFailedQueryEndsTheWaitOfTheSelectorAndTheDialog) {
    const FrameId s = Selector(0, {kMap, 2, 3, 0});
    Tick();
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    ASSERT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_COUNTS);
    // A failure of another pair changes nothing; the pair's own ends the wait.
    Answer(kMap + 1, 2, {}, 17);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_COUNTS);
    Answer(kMap, 2, {}, 17);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_TRUE(FrameIsVisible(ListOf(s)));
    EXPECT_TRUE(CtlDropListIsOpen(ListOf(s)));
    EXPECT_EQ(Entries(ListOf(s)), (std::vector<E>{Any(2, 3), One(2, 3, 1), Any(2, 0), Any(-2, 0), kChoose}));
    EXPECT_EQ(SelectedOf(ListOf(s)), Any(2, 3));
    // Not asked again at once: the list stays shown when opened again.
    FrameSendMessage(ListOf(s), CTL_DROPLIST_MSG_CLOSE, 0, 0);
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_EQ(Queries().size(), 1u);
    // Past 30 s the pair, still without counts, is asked for again and the
    // list waits for the answer.
    TimeAdvance(31000);
    FrameSendMessage(ListOf(s), CTL_DROPLIST_MSG_CLOSE, 0, 0);
    FrameNotifyParent(ListOf(s), CTL_DROPLIST_OPENED, 0, 0);
    EXPECT_EQ(Queries(), (std::vector<std::string>{"100 2", "100 2"}));
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), UI_DISTRICT_HIDE_COUNTS);
    Answer(kMap, 2, {0, 0, 0, 2});
    EXPECT_EQ(UiCtlDistrictGetHideBits(s), 0u);
    EXPECT_EQ(Entries(ListOf(s)),
              (std::vector<E>{Any(2, 3), One(2, 3, 1), One(2, 3, 2), Any(2, 0), Any(-2, 0), kChoose}));

    // The dialog waiting on another pair: its failure shows the lists with
    // any district chosen.
    const FrameId d = Dialog({kMap, 0, 0, 0});
    const FrameId districts = L(d, UI_DISTRICT_DLG_DISTRICTS);
    FrameNotifyParent(districts, CTL_DROPLIST_OPENED, 0, 0);
    EXPECT_EQ(Queries().size(), 3u);
    ASSERT_FALSE(FrameIsShown(districts));
    Answer(kMap, 0, {}, 17);
    EXPECT_TRUE(FrameIsShown(districts));
    EXPECT_TRUE(CtlDropListIsOpen(districts));
    EXPECT_EQ(Values(districts), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(CtlDropListGetSelection(districts), 0);
}

TEST_F(DistrictDialog, AServerRegionNoTableKnowsIsRefusedAndAnUnusableTerritoryCannotConfirm) {
    LogCapture log;
    GcSetDistrictRegion(12);
    const FrameId d = Dialog({kMap, DISTRICT_REGION_NONE, DISTRICT_LANGUAGE_NONE, 0});
    EXPECT_TRUE(LogCapture::Has("district region 12 of the game server refused"));
    EXPECT_EQ(UiCtlDistrictDialogGetChoice(d), (DistrictChoice{kMap, 0, 0, 0}));  // the first type offered
    FrameDestroy(d);
    // A territory no region belongs to: empty lists, and OK is refused.
    GcApiCache()->territory = 40;
    const FrameId e = Dialog({kMap, 2, 3, 0});
    EXPECT_TRUE(Values(L(e, UI_DISTRICT_DLG_REGIONS)).empty());
    FrameNotifyParent(L(e, UI_DISTRICT_DLG_OK), 6, 0, 0);
    EXPECT_TRUE(FrameIsValid(e));
    EXPECT_TRUE(LogCapture::Has("incomplete district choice"));
    for (const Heard& h : Notices()) EXPECT_NE(h.code, UI_DISTRICT_DIALOG_OK);
}

}  // namespace
