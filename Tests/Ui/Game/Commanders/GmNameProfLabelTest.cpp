// The name and profession label: the profession text chosen by
// professions and level, the label's children by its style, the texts it
// keeps current from the notifications about its agent, and what messages
// 72, 75 and 76 do while automatic updates are off.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Client/State/PlaceholderChNames.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"
#include "Ui/Game/Overlay/AtParty.h"
#include "Tests/Ui/Game/GameData.h"

namespace {

using namespace attest;

std::vector<uint16_t> Words(const TextWord* t) {
    std::vector<uint16_t> out;
    while (t && *t) out.push_back(*t++);
    return out;
}
std::vector<uint16_t> Source(FrameId line) {
    Array<char16_t> text{64};
    CtlTextMlGetSource(line, &text);
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < text.count && text.data[i]; ++i) out.push_back(uint16_t(text.data[i]));
    return out;
}
std::vector<uint16_t> Short(uint32_t p) { return Words(TextEncodeId(ConstCharGetProfessionShortNameId(p))); }

// Text 1 without anything, 705 with only a level, 825 with a primary
// profession, 826 as soon as there is a secondary one (primary 0 included).
TEST(GmProfessionText, TheTextFollowsTheProfessionsAndTheLevel) {
    struct Case {
        uint32_t primary, secondary;
        int32_t  level;
        std::vector<uint16_t> (*expect)();
    };
    const Case cases[] = {
        {0, 0, -1, [] { return Words(TextEncodeId(1)); }},
        {0, 0, 20, [] { return Words(TextEncodeIdArgs(705, TEXT_PARAM_NUM1, 20u, TEXT_PARAM_END)); }},
        {3, 0, -1,
         [] {
             const auto p = Short(3);
             std::vector<uint16_t> s(p);
             s.push_back(0);
             return Words(TextEncodeIdArgs(825, TEXT_PARAM_SEG1, s.data(), TEXT_PARAM_END));
         }},
        {3, 5, 20,
         [] {
             auto a = Short(3), b = Short(5);
             a.push_back(0);
             b.push_back(0);
             return Words(TextEncodeIdArgs(826, TEXT_PARAM_SEG1, a.data(), TEXT_PARAM_SEG2, b.data(), TEXT_PARAM_NUM1,
                                           20u, TEXT_PARAM_END));
         }},
        {0, 5, -1,
         [] {
             auto a = Short(0), b = Short(5);
             a.push_back(0);
             b.push_back(0);
             return Words(TextEncodeIdArgs(826, TEXT_PARAM_SEG1, a.data(), TEXT_PARAM_SEG2, b.data(), TEXT_PARAM_END));
         }},
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> got = Words(GmProfessionText(c.primary, c.secondary, c.level));
        EXPECT_EQ(got, c.expect()) << c.primary << " " << c.secondary << " " << c.level;
    }
}

class GmNameProfLabelTest : public OverlayFixture {
protected:
    FrameId Label(uint32_t style) { return FrameCreate(root, style, 5, GmNameProfLabelProc, 0, nullptr); }
};

TEST_F(GmNameProfLabelTest, TheStyleChoosesTheChildrenAndTheOpacity) {
    const FrameId both = Label(0), profOnly = Label(GM_NAME_PROF_STYLE_NO_NAME | GM_NAME_PROF_STYLE_HALF);
    EXPECT_NE(FrameGetChild(both, GM_NAME_PROF_CHILD_NAME), 0u);
    EXPECT_NE(FrameGetChild(both, GM_NAME_PROF_CHILD_PROF), 0u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(both), 1.0f);
    EXPECT_EQ(FrameGetChild(profOnly, GM_NAME_PROF_CHILD_NAME), 0u);
    EXPECT_NE(FrameGetChild(profOnly, GM_NAME_PROF_CHILD_PROF), 0u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(profOnly), 0.5f);
    FrameDestroy(both);
    FrameDestroy(profOnly);
}

// A character agent's professions follow its notification; with updates
// off they do not, while message 76 still sets the text; turning updates
// on again brings the current text back. (The agent has no view: its
// professions come from the data the agent views keep for it.)
TEST_F(GmNameProfLabelTest, NotificationsKeepTheTextsCurrentUnlessUpdatesAreOff) {
    const FrameId label = Label(GM_NAME_PROF_STYLE_NO_LEVEL | GM_NAME_PROF_STYLE_CHARACTER);
    const FrameId prof = FrameGetChild(label, GM_NAME_PROF_CHILD_PROF);
    FrameSendMessage(label, GM_NAME_PROF_SET_AGENT, 5, 0);
    const auto current = Words(GmAgentProfessionText(5, false));
    EXPECT_EQ(Source(prof), current);
    FrameSendMessage(label, GM_NAME_PROF_SET_UPDATES, 0, 0);
    const int32_t given[3] = {3, 5, -1};
    FrameSendMessage(label, GM_NAME_PROF_SET_PROFS, reinterpret_cast<uintptr_t>(given), 0);
    const auto set = Words(GmProfessionText(3, 5, -1));
    EXPECT_EQ(Source(prof), set);
    const uint32_t note[3] = {5, 3, 5};
    FrameBroadcast(AV_MSG_CHAR_PROFESSIONS, reinterpret_cast<uintptr_t>(note), 0);
    EXPECT_EQ(Source(prof), set);  // updates are off
    FrameSendMessage(label, GM_NAME_PROF_SET_UPDATES, 1, 0);
    EXPECT_EQ(Source(prof), current);
    FrameSendMessage(label, GM_NAME_PROF_SET_PROFS, reinterpret_cast<uintptr_t>(given), 0);
    FrameBroadcast(AV_MSG_CHAR_PROFESSIONS, reinterpret_cast<uintptr_t>(note), 0);
    EXPECT_EQ(Source(prof), current);  // updates are on: the notification brings the agent's own
    // 70 with 0 empties it.
    FrameSendMessage(label, GM_NAME_PROF_SET_AGENT, 0, 0);
    EXPECT_EQ(Source(prof), Words(TextEncodeId(1)));
    FrameDestroy(label);
}

// A player the character client has no agent for: the profession text is
// the empty one.
TEST_F(GmNameProfLabelTest, APlayerWithoutAnAgentHasAnEmptyProfessionText) {
    const FrameId label = Label(0);
    FrameSendMessage(label, GM_NAME_PROF_SET_PLAYER, 9, 0);
    EXPECT_EQ(Source(FrameGetChild(label, GM_NAME_PROF_CHILD_PROF)), Words(TextEncodeId(1)));
    FrameDestroy(label);
}

// The texts the label and the party tags show are in the game data.
TEST(GmNameProfLabelTexts, EveryTextOfTheLabelAndThePartyTagsIsInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    for (uint32_t id : {uint32_t(GM_PROF_TEXT_LEVEL), uint32_t(GM_PROF_TEXT_ONE), uint32_t(GM_PROF_TEXT_TWO),
                        uint32_t(AT_PARTY_COUNT_TEXT)})
        EXPECT_FALSE(texts[id].empty()) << id;
    // The label without a profession shows the empty text, which the data
    // holds empty.
    ASSERT_TRUE(texts.count(GM_PROF_TEXT_EMPTY));
    EXPECT_EQ(texts[GM_PROF_TEXT_EMPTY], "");
}

}  // namespace
