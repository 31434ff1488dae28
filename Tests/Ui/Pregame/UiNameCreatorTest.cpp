// The name creator typed into through the frame system's input: which rule
// lines stand in which order for each territory's rule sets, that every line
// and the feedback follow the name check's verdict on the typed text (digits
// break the allowed-characters line like any bad character, the excess of a
// long name is marked), that the marks are attributes that never change the
// box's text, and that switching the rule set judges the text again at once.
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Net/GcApi.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/UiNameCreator.h"

using namespace frtest;
using namespace pregametest;

namespace {

// The mask of each line's rules, as the rule bit table gives them.
constexpr uint32_t kLineMask[6] = {0x1, 0x2, 0x30, 0x4, 0x8, 0x40};

class UiNameCreatorTest : public DialogTest {
protected:
    UiNameCreatorTest() : DialogTest("namecreator") {}
    FrameId owner = 0;
    void SetUp() override {
        DialogTest::SetUp();
        GcApiCache()->territory = 0;
        owner = Box("owner", root, 0, 0, 800, 600);
        RecordNotifications(owner, 9);
    }
    void TearDown() override {
        GcApiCache()->territory = 0;
        DialogTest::TearDown();
    }
    FrameId Make(uint32_t kind, int32_t territory) {
        GcApiCache()->territory = territory;
        const FrameId c = FrameCreate(owner, 0, 9, UiNameCreatorProc, kind, nullptr);
        FrameSetRect(c, {10, 10}, {500, 400});
        return c;
    }
    static FrameId Edit(FrameId c) { return FrameGetChild(c, UI_NAME_CHILD_EDIT); }
    // Keys as the focused box receives them.
    static void Type(FrameId c, const std::u16string& text) {
        for (char16_t ch : text) {
            const uint32_t rec[3] = {ch, 0, 0};
            FrameDispatch(Edit(c), FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        }
    }
    static void Clear(FrameId c) {
        CtlEditSetText(Edit(c), u"");
        UiNameCreatorValidate(c);
    }
    static std::u16string Text(FrameId c) {
        char16_t buf[128] = {};
        CtlEditGetText(Edit(c), 128, buf);
        return buf;
    }
    // The enabled rule lines in child order.
    static std::vector<uint32_t> Lines(FrameId c) {
        std::vector<uint32_t> lines;
        for (FrameId k = FrameEnumChild(c, FRAME_REL_FIRST, 0); k; k = FrameEnumChild(c, FRAME_REL_NEXT, k)) {
            const uint32_t id = FrameGetChildId(k);
            if (id >= UI_NAME_CHILD_FIRST_LINE && FrameIsEnabled(k)) lines.push_back(id - UI_NAME_CHILD_FIRST_LINE);
        }
        return lines;
    }
    static uint32_t Icon(FrameId c, uint32_t line) {
        uintptr_t cell = 99;
        const FrameId icon = FrameGetChild(FrameGetChild(c, UI_NAME_CHILD_FIRST_LINE + line), UI_NAME_LINE_CHILD_ICON);
        FrameSendMessage(icon, CTL_IMAGELIST_MSG_GET_CELL, 0, reinterpret_cast<uintptr_t>(&cell));
        return uint32_t(cell);
    }
    static std::u16string LineText(FrameId c, uint32_t line) {
        Array<char16_t> got(16);
        CtlTextGetSource(FrameGetChild(FrameGetChild(c, UI_NAME_CHILD_FIRST_LINE + line), UI_NAME_LINE_CHILD_TEXT), &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    static std::u16string Feedback(FrameId c) {
        Array<char16_t> got(16);
        CtlTextMlGetSource(FrameGetChild(c, UI_NAME_CHILD_FEEDBACK), &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    static uint32_t Valid(FrameId c) {
        uint32_t v = 7;
        FrameSendMessage(c, UI_NAME_MSG_GET_VALID, 0, reinterpret_cast<uintptr_t>(&v));
        return v;
    }
    static std::vector<uint32_t> Marks(FrameId c) {
        const CtlEditState* s = CtlEditGetState(Edit(c));
        return std::vector<uint32_t>(s->attributes.data, s->attributes.data + s->attributes.count);
    }
    // Chooses the drop list's item as the player does: the list selects it
    // and tells its parent.
    static void Choose(FrameId c, uint32_t index) {
        const FrameId list = FrameGetChild(c, UI_NAME_CHILD_RULE_SETS);
        FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, index, 0);
        FrameNotifyParent(list, CTL_DROPLIST_CHANGED, index, 0);
    }
    // Every line of the rule set shows the check's verdict: its icon and
    // its broken or met text with its number.
    void ExpectLinesFollow(FrameId c, uint32_t kind, uint32_t ruleSet, uint32_t result, const std::string& what) {
        for (uint32_t line : Lines(c)) {
            const bool met = (result & kLineMask[line]) == 0;
            EXPECT_EQ(Icon(c, line), met ? UI_NAME_ICON_MET : UI_NAME_ICON_BROKEN) << what << " line " << line;
            uint32_t number = 0;
            const uint32_t id = UiNameRuleLineTextId(line, kind, ruleSet, met, &number);
            EXPECT_EQ(LineText(c, line), Words(TextEncodeIdArgs(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_END)))
                << what << " line " << line;
        }
    }
};

TEST_F(UiNameCreatorTest, EachRuleSetShowsItsLinesInTableOrderAndOneRuleSetDisablesTheChoice) {
    const std::vector<uint32_t> kOrder[5] = {{0, 1, 3, 5, 2}, {0, 1, 3, 5, 2}, {0, 1, 4, 2}, {0, 1, 3, 5, 2}, {0, 1, 3, 2}};
    for (int32_t territory = 0; territory <= 6; ++territory) {
        for (uint32_t kind : {uint32_t(GM_NAME_KIND_CHAR), uint32_t(GM_NAME_KIND_TAG)}) {
            const std::string what = "territory " + std::to_string(territory) + " kind " + std::to_string(kind);
            const FrameId c = Make(kind, territory);
            uint32_t count = 0;
            const GmNameRuleSet* sets = kind == GM_NAME_KIND_TAG ? GmNameGetTagRuleSets(territory, &count)
                                                                 : GmNameGetCharRuleSets(territory, &count);
            const bool two = territory == 1 || territory >= 3;
            EXPECT_EQ(count, kind == GM_NAME_KIND_CHAR && two ? 2u : 1u) << what;
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(c, UI_NAME_CHILD_RULE_SETS)), count > 1) << what;
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(c, UI_NAME_CHILD_LABEL)), count > 1) << what;
            for (uint32_t i = 0; i < count; ++i) {
                if (i) Choose(c, i);
                const std::vector<uint32_t> want =
                    kind == GM_NAME_KIND_TAG ? std::vector<uint32_t>{0, 1, 5, 2} : kOrder[sets[i]];
                EXPECT_EQ(Lines(c), want) << what << " rule set " << sets[i];
                // The note: none for rule set 0 and for tags.
                EXPECT_EQ(FrameIsEnabled(FrameGetChild(c, UI_NAME_CHILD_NOTE)), kind != GM_NAME_KIND_TAG && sets[i] != 0)
                    << what;
            }
            FrameDestroy(c);
        }
    }
}

TEST_F(UiNameCreatorTest, RuleLinesAndFeedbackFollowTheNameCheckOfTheTypedText) {
    struct Case {
        uint32_t       kind;
        std::u16string typed;
        uint32_t       brokenLines;  // bit n: line n broken
    };
    // Territory 0 offers rule set 2 (Latin) alone.
    const Case cases[] = {
        {GM_NAME_KIND_CHAR, u"", 0x2 | 0x10},            // empty: too short, one word; the allowed line holds
        {GM_NAME_KIND_CHAR, u"Mira Vale", 0},
        {GM_NAME_KIND_CHAR, u"Mira Vale7", 0x4},         // a digit breaks the allowed-characters line
        {GM_NAME_KIND_CHAR, u"Mira", 0x10},              // one word
        {GM_NAME_KIND_CHAR, u"Abcdefghij Klmnopqrstuvwx", 0x1},  // past the maximum
        {GM_NAME_KIND_TAG, u"AB C", 0x20},               // a space in a tag
        {GM_NAME_KIND_TAG, u"AB1", 0x4},
    };
    for (const Case& k : cases) {
        const std::string what(k.typed.begin(), k.typed.end());
        const FrameId c = Make(k.kind, 0);
        told.clear();
        Type(c, k.typed);
        EXPECT_EQ(told.size(), k.typed.size()) << what;  // code 6 after every change
        const std::u16string text = Text(c);
        char16_t marked[33];
        uint32_t result = 0, left = 0;
        if (k.kind == GM_NAME_KIND_TAG) GmNameCheckTag(marked, text.c_str(), 33, 2, &result, &left);
        else GmNameCheckChar(marked, text.c_str(), 33, 2, &result, &left);
        uint32_t broken = 0;
        for (uint32_t line : Lines(c))
            if (Icon(c, line) == UI_NAME_ICON_BROKEN) broken |= 1u << line;
        EXPECT_EQ(broken, k.brokenLines) << what;
        ExpectLinesFollow(c, k.kind, 2, result, what);
        EXPECT_EQ(Valid(c), result == 0 ? 1u : 0u) << what;
        const TextWord* feedback = (result & GM_NAME_TOO_LONG) ? TextEncodeId(1173)
                                   : left ? TextEncodeIdArgs(1171, TEXT_PARAM_NUM1, left, TEXT_PARAM_END)
                                          : TextEncodeId(1172);
        EXPECT_EQ(Feedback(c), Words(feedback)) << what;
        FrameDestroy(c);
    }
    // An empty box offers the whole maximum.
    const FrameId c = Make(GM_NAME_KIND_CHAR, 0);
    uint32_t minimum = 0, maximum = 0;
    GmNameGetCharLimits(2, &minimum, &maximum);
    EXPECT_EQ(Feedback(c), Words(TextEncodeIdArgs(1171, TEXT_PARAM_NUM1, maximum, TEXT_PARAM_END)));
}

TEST_F(UiNameCreatorTest, MarksAreAttributesOfTheTypedTextAndNeverChangeIt) {
    struct Case {
        std::u16string typed;
    };
    // Within the check's 32 characters, at the edge, and far beyond it.
    const Case cases[] = {{u"Mira Vale7"}, {u"Abcdefghij Klmnopqrstuvwx"}, {u"Abcdefghij Klmnopqrstuvwxyz Abcdef"},
                          {u"Ab1 Cd2 Ef3 Gh4 Ij5 Kl6 Mn7 Op8 Qr9 St0 Uv"}};
    for (const Case& k : cases) {
        const std::string what(k.typed.begin(), k.typed.end());
        const FrameId c = Make(GM_NAME_KIND_CHAR, 0);
        Type(c, k.typed);
        const std::u16string text = Text(c);
        EXPECT_EQ(text.size(), k.typed.size()) << what;
        EXPECT_EQ(text.find(u'#'), std::u16string::npos) << what;
        UiNameCreatorValidate(c);
        EXPECT_EQ(Text(c), text) << what;
        uint32_t length = 0;
        FrameSendMessage(c, UI_NAME_MSG_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&length));
        EXPECT_EQ(length, text.size()) << what;

        char16_t marked[33];
        uint32_t result = 0, left = 0;
        GmNameCheckChar(marked, text.c_str(), 33, 2, &result, &left);
        std::vector<uint32_t> want(text.size(), 1);
        for (uint32_t i = 0; i < text.size() && marked[i]; ++i) want[i] = marked[i] == u'#' ? 1 : 0;
        EXPECT_EQ(Marks(c), want) << what;
        if (text.size() > 32) {
            for (size_t i = 32; i < text.size(); ++i) EXPECT_EQ(Marks(c)[i], 1u) << what << " at " << i;
        }

        // The accessor copies no more than its capacity asks.
        char16_t out[8];
        std::fill(std::begin(out), std::end(out), u'?');
        FrameSendMessage(c, UI_NAME_MSG_GET_TEXT, 4, reinterpret_cast<uintptr_t>(out));
        EXPECT_EQ(std::u16string(out), text.substr(0, 3)) << what;
        EXPECT_EQ(out[4], u'?') << what;
        FrameDestroy(c);
    }
}

TEST_F(UiNameCreatorTest, SwitchingTheRuleSetJudgesTheTextAgainAtOnce) {
    // A territory whose names may be Latin (rule set 2) or of rule set 1.
    int32_t territory = -1;
    uint32_t latin = 0, other = 0;
    for (int32_t t = 0; t <= 6 && territory < 0; ++t) {
        uint32_t count = 0;
        const GmNameRuleSet* sets = GmNameGetCharRuleSets(t, &count);
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t j = 0; j < count; ++j)
                if (sets[i] == 2 && sets[j] == 1) territory = t, latin = i, other = j;
    }
    ASSERT_GE(territory, 0);
    const FrameId c = Make(GM_NAME_KIND_CHAR, territory);
    if (latin != 0) Choose(c, latin);
    Type(c, u"Mira Vale");
    ASSERT_EQ(Valid(c), 1u);
    told.clear();
    Choose(c, other);
    EXPECT_EQ(told, std::vector<uint32_t>{UI_NAME_NOTIFY_CHANGED});
    EXPECT_EQ(Valid(c), 0u);
    ASSERT_EQ(Lines(c), (std::vector<uint32_t>{0, 1, 3, 5, 2}));
    EXPECT_EQ(Icon(c, 3), UI_NAME_ICON_BROKEN);
    char16_t marked[33];
    uint32_t result = 0, left = 0;
    GmNameCheckChar(marked, u"Mira Vale", 33, 1, &result, &left);
    ExpectLinesFollow(c, GM_NAME_KIND_CHAR, 1, result, "rule set 1");
    // Back to Latin: the same lines are reused, in Latin's order.
    Choose(c, latin);
    EXPECT_EQ(Lines(c), (std::vector<uint32_t>{0, 1, 4, 2}));
    EXPECT_EQ(Valid(c), 1u);
    Clear(c);
    EXPECT_EQ(Valid(c), 0u);
}

TEST_F(UiNameCreatorTest, ThePartsStackFromTheTopAndTheEditBoxIs250Wide) {
    // Territory 3 offers two rule sets; its first has a note.
    const FrameId c = Make(GM_NAME_KIND_CHAR, 3);
    TextStub::CompleteAll();
    FrameUpdateLayout(c);
    Tick();
    std::vector<uint32_t> order{UI_NAME_CHILD_LABEL, UI_NAME_CHILD_RULE_SETS, UI_NAME_CHILD_EDIT, UI_NAME_CHILD_FEEDBACK,
                                UI_NAME_CHILD_NOTE};
    for (uint32_t line : Lines(c)) order.push_back(UI_NAME_CHILD_FIRST_LINE + line);
    ASSERT_TRUE(FrameIsEnabled(FrameGetChild(c, UI_NAME_CHILD_NOTE)));
    float lastTop = -1;
    for (uint32_t id : order) {
        const FramePoint at = FrameGetPosTopDown(FrameGetChild(c, id));
        EXPECT_GT(at.y, lastTop) << id;
        lastTop = at.y;
    }
    FramePoint pos;
    FrameSize size, parent;
    uint32_t anchors = 0;
    FrameGetGeometry(Edit(c), &pos, &size, &parent, &anchors);
    EXPECT_FLOAT_EQ(size.width, 250);
    // Measured, it asks for room for all of them.
    const FrameSize want = FrameMeasure(c, {1000, 1000});
    EXPECT_GE(want.height, lastTop);
}

}  // namespace
