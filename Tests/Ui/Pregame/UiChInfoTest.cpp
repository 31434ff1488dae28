// The character info panel over summaries in the login layer's account
// cache, encoded by the summary coder: which lines a character shows (no
// campaign line for a PvP-only one, only the name and the no-information
// line for a summary that does not decode or a name the list no longer
// holds), that a map id the mission table does not hold names no place
// instead of reaching the table, and the profession text's cases.
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Pregame/UiChInfo.h"
#include "Ui/Pregame/UiChSummary.h"

using namespace frtest;
using namespace pregametest;

namespace {

// Most tests here store a summary in the account cache under a name, open a panel on that name,
// and read back what it shows; the profession test calls UiChProfessionText directly. Text is
// compared in its encoded form, so the expected values are built with the same encoders and passed
// through Words. The account cache and the mission placeholder table outlive a single test, so
// both are reset before and after each one. A summary is stored before a panel is pointed at its
// name.
class UiChInfoTest : public DialogTest {
protected:
    FrameId owner = 0;
    void SetUp() override {
        DialogTest::SetUp();
        GcAccountResetForTest();
        ConstMissionPlaceholderReset();
        owner = Box("owner", root, 0, 0, 800, 600);
    }
    void TearDown() override {
        GcAccountResetForTest();
        ConstMissionPlaceholderReset();
        DialogTest::TearDown();
    }
    // Takes the bytes as they are, without the encoder, so a test can also plant a record that
    // does not decode. A failed size check returns from this helper only: the character is then
    // already in the list, without its data, and the calling test goes on.
    static void Store(const char16_t* name, const std::vector<uint8_t>& data) {
        GcCharacterSummary* c = GcAccountAddCharacter(name);
        ASSERT_LE(data.size(), sizeof c->data);
        std::memcpy(c->data, data.data(), data.size());
        c->dataSize = uint32_t(data.size());
    }
    static void Store(const char16_t* name, const CUiChSummary& s) {
        Array<uint8_t> out(64);
        UiChSummaryEncode(&s, &out);
        Store(name, std::vector<uint8_t>(out.data, out.data + out.count));
    }
    // The reset comes first because it would overwrite fields set before it. The primary
    // profession and the sex have no fields of their own here: they are packed into the appearance
    // as fields 3 and 6. The level is fixed at 17, which the level line's expected text repeats.
    static CUiChSummary Summary(uint32_t primary, uint32_t secondary, uint32_t campaign, uint32_t pvp, uint32_t map,
                                uint32_t sex = 0) {
        CUiChSummary s;
        UiChSummaryReset(&s, map);
        s.appearance = CharCliAppearanceMakeField(3, primary) | CharCliAppearanceMakeField(6, sex);
        s.secondary = secondary;
        s.campaign = campaign;
        s.pvp = pvp;
        s.level = 17;
        return s;
    }
    FrameId Panel(const char16_t* name) {
        const FrameId p = FrameCreate(owner, 0, 1, UiChInfoProc, reinterpret_cast<uintptr_t>(name), nullptr);
        FrameSetRect(p, {10, 10}, {300, 300});
        return p;
    }
    // An empty result means the line has no source text; the map test relies on this. The count is
    // checked first so that the data of an empty array is never read as a string.
    static std::u16string Line(FrameId panel, uint32_t child) {
        Array<char16_t> got(16);
        CtlTextGetSource(FrameGetChild(panel, child), &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    // The enabled children, by id.
    static std::vector<uint32_t> Enabled(FrameId panel) {
        std::vector<uint32_t> ids;
        // Ids are visited in ascending order, so expected lists must be sorted too. A child with
        // an id above 6 would go unnoticed.
        for (uint32_t id = 0; id <= 6; ++id)
            if (FrameIsEnabled(FrameGetChild(panel, id))) ids.push_back(id);
        return ids;
    }
    static uint32_t Ask(FrameId panel, uint32_t msg) { return FrameSendMessage(panel, msg, 0, 0); }
};

TEST_F(UiChInfoTest, ACharacterShowsItsLinesAndAPvpOnlyOneNoCampaign) {
    ConstMissionPlaceholderSet(12, MissionDef{0, 0, 2, 4321});
    Store(u"Mira Vale", Summary(3, 5, 2, 0, 12, 1));
    Store(u"Oren Ash", Summary(4, 0, 1, 1, 12));
    const FrameId p = Panel(u"Mira Vale");
    // Only 5, the no-information line, is missing. For the PvP-only character below, 0, the
    // campaign line, goes as well.
    EXPECT_EQ(Enabled(p), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6}));
    const uint32_t suffix = 10;  // appearance field 6 set
    // The name and location lines carry no suffix, unlike the other four.
    EXPECT_EQ(Line(p, UI_CH_INFO_NAME), Words(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Mira Vale", TEXT_PARAM_END)));
    EXPECT_EQ(Line(p, UI_CH_INFO_KIND), Words(TextConcatId(TextEncodeId(456), suffix)));
    EXPECT_EQ(Line(p, UI_CH_INFO_CAMPAIGN), Words(TextConcatId(TextEncodeId(ConstChapterGetNameId(2)), suffix)));
    EXPECT_EQ(Line(p, UI_CH_INFO_LEVEL),
              Words(TextConcatId(TextEncodeIdArgs(458, TEXT_PARAM_NUM1, 17, TEXT_PARAM_END), suffix)));
    EXPECT_EQ(Line(p, UI_CH_INFO_PROFESSIONS), Words(TextConcatId(UiChProfessionText(3, 5, false), suffix)));
    EXPECT_EQ(Line(p, UI_CH_INFO_LOCATION),
              Words(TextEncodeIdArgs(455, TEXT_PARAM_SEG1, TextEncodeId(4321), TEXT_PARAM_END)));
    EXPECT_EQ(int32_t(Ask(p, UI_CH_INFO_MSG_CAMPAIGN)), 2);
    EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_PVP), 0u);
    EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_PRIMARY), 3u);
    EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_SECONDARY), 5u);
    EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_VALID), 1u);

    // The same panel is switched in place, so the campaign line has to be turned off again. This
    // summary does hold campaign 1; the PvP flag alone removes the line. Its sex is 0, which makes
    // the suffix 11 instead of 10.
    UiChInfoSetName(p, u"Oren Ash");
    EXPECT_EQ(Enabled(p), (std::vector<uint32_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(Line(p, UI_CH_INFO_KIND), Words(TextConcatId(TextEncodeId(457), 11)));
    EXPECT_EQ(Line(p, UI_CH_INFO_PROFESSIONS), Words(TextConcatId(TextEncodeId(ConstCharGetProfessionNameId(4)), 11)));
    EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_PVP), 1u);
}

TEST_F(UiChInfoTest, WhatCannotBeReadShowsOnlyTheNameAndTheNoInformationLine) {
    Store(u"Broken", std::vector<uint8_t>{7, 1, 2, 3, 4});
    Store(u"Mira Vale", Summary(3, 0, 1, 0, 0));
    struct Case {
        const char16_t* name;
    };
    // A record that does not decode; a name the account no longer lists
    // (renamed while the screen showed it).
    for (const Case& k : {Case{u"Broken"}, Case{u"Tessa Quill"}}) {
        const std::u16string who(k.name);
        const std::string what(who.begin(), who.end());
        // The panel first shows a readable character, so lines or answers left over from it would
        // fail the checks after the switch.
        const FrameId p = Panel(u"Mira Vale");
        UiChInfoSetName(p, k.name);
        EXPECT_EQ(Enabled(p), (std::vector<uint32_t>{3, 5})) << what;
        EXPECT_EQ(Line(p, UI_CH_INFO_NAME), Words(TextEncodeIdArgs(8, TEXT_PARAM_STR1, k.name, TEXT_PARAM_END))) << what;
        // With no appearance to read, the suffix is 11, the same as for sex 0.
        EXPECT_EQ(Line(p, UI_CH_INFO_NO_INFO), Words(TextConcatId(TextEncodeId(460), 11))) << what;
        EXPECT_EQ(int32_t(Ask(p, UI_CH_INFO_MSG_CAMPAIGN)), -1) << what;
        EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_PRIMARY), UI_CH_INFO_NO_PROFESSION) << what;
        EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_SECONDARY), UI_CH_INFO_NO_PROFESSION) << what;
        EXPECT_EQ(Ask(p, UI_CH_INFO_MSG_VALID), 0u) << what;
        FrameDestroy(p);
    }
}

TEST_F(UiChInfoTest, AMapTheMissionTableDoesNotHoldNamesNoPlace) {
    struct Case {
        uint32_t map;
        bool     located;  // the summary's location block set
        uint32_t place;    // 0: the line stays unset
    };
    ConstMissionPlaceholderSet(876, MissionDef{0, 0, 2, 777});
    // Map 877 appears twice: without a location block it names nothing, with one it gives text
    // 511, so that text comes from the block and not from the map.
    const Case cases[] = {{876, false, 777}, {877, false, 0}, {5000, false, 0}, {0, false, 0}, {877, true, 511}};
    for (const Case& k : cases) {
        CUiChSummary s = Summary(2, 0, 1, 0, k.map);
        if (k.located) s.location[0] = 9;
        Store(u"Mira Vale", s);
        const FrameId p = Panel(u"Mira Vale");
        // A summary that failed to decode would also leave the location line empty, and the cases
        // expecting no place would pass for the wrong reason.
        ASSERT_EQ(Ask(p, UI_CH_INFO_MSG_VALID), 1u) << k.map;
        EXPECT_EQ(Line(p, UI_CH_INFO_LOCATION),
                  k.place ? Words(TextEncodeIdArgs(455, TEXT_PARAM_SEG1, TextEncodeId(k.place), TEXT_PARAM_END))
                          : std::u16string())
            << k.map;
        FrameDestroy(p);
    }
}

TEST_F(UiChInfoTest, TheProfessionTextNamesOneOrBothProfessions) {
    struct Case {
        uint32_t primary, secondary;
        bool     shortNames;
        std::u16string want;
    };
    const auto name = [](uint32_t p, bool s) {
        return TextEncodeId(s ? ConstCharGetProfessionShortNameId(p) : ConstCharGetProfessionNameId(p));
    };
    const auto both = [&](uint32_t a, uint32_t b, bool s) {
        return Words(TextEncodeIdArgs(767, TEXT_PARAM_SEG1, name(a, s), TEXT_PARAM_SEG2, name(b, s), TEXT_PARAM_END));
    };
    // A primary out of range does not drop out of a pair: 12 with 4 gives the two-name text with
    // profession 0 first. A secondary out of range does, so 3 with 11 reads like 3 alone.
    const Case cases[] = {
        {0, 0, false, Words(TextEncodeId(3))},
        {3, 0, false, Words(name(3, false))},     // secondary 0: the primary alone
        {3, 0, true, Words(name(3, true))},
        {3, 11, false, Words(name(3, false))},    // not a profession
        {12, 0, false, Words(TextEncodeId(3))},   // a primary above 10 counts as none
        {12, 4, false, both(0, 4, false)},
        {3, 5, false, both(3, 5, false)},
        {3, 5, true, both(3, 5, true)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Words(UiChProfessionText(k.primary, k.secondary, k.shortNames)), k.want)
            << k.primary << " " << k.secondary << " " << k.shortNames;
}

}  // namespace

namespace {

TEST_F(UiChInfoTest, TheLinesStackFromTheTopInTheirOrderAndTheSizeHasItsMinimum) {
    // Map 0 leaves the location line without text, yet it must still take its place below the
    // level line.
    Store(u"Mira Vale", Summary(3, 5, 2, 0, 0));
    const FrameId p = Panel(u"Mira Vale");
    FrameSetRect(p, {10, 10}, {400, 400});
    TextStub::CompleteAll();
    FrameUpdateLayout(p);
    Tick();
    float lastTop = -1;
    // This is the order on screen, not that of the ids: the campaign line has id 0 but comes
    // fourth.
    for (uint32_t id : {UI_CH_INFO_NAME, UI_CH_INFO_PROFESSIONS, UI_CH_INFO_KIND, UI_CH_INFO_CAMPAIGN, UI_CH_INFO_LEVEL,
                        UI_CH_INFO_LOCATION}) {
        const FramePoint at = FrameGetPosTopDown(FrameGetChild(p, id));
        EXPECT_FLOAT_EQ(at.x, 15) << id;
        EXPECT_GT(at.y, lastTop) << id;  // below the line before it
        lastTop = at.y;
    }
    // The bounds are lower limits only; a larger measured size passes as well.
    const FrameSize want = FrameMeasure(p, {1000, 1000});
    EXPECT_GE(want.width, 256);
    EXPECT_GE(want.height, 140);
}

}  // namespace
