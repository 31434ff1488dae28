/*
 * Checks which label and floating text messages a view broadcasts as it is hovered, selected,
 * reflagged and deleted. A frame under a new root registers for the six message ids, and its
 * handler copies every record into a shared list. The tests act on a view and then compare the
 * length and words of that list. The camera position, focus agent and hide counter belong to the
 * shared view manager, which is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

// Holds a copy of the words taken while the message is handled, so no test depends on how long the
// sender's record lives.
struct Note {
    uint32_t msg;
    std::vector<uint32_t> words;  // the label record, or the agent id of a hide
};
std::vector<Note> g_notes;

uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    // Lower ids go on to the next handler unrecorded, so they cannot disturb the counts the tests
    // check.
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    Note n{r->msg, {}};
    if (r->msg == AV_MSG_FLOAT_NUMBER || r->msg == AV_MSG_FLOAT_TEXT || r->msg == AV_MSG_FLOAT_EFFECT) {
        const auto* rec = reinterpret_cast<const AvFloatRecord*>(w);
        for (uintptr_t x : rec->w) n.words.push_back(uint32_t(x));
    } else if (r->msg == AV_MSG_LABEL_HIDDEN) {
        // This message carries the agent id in the word itself. Reading it as a record pointer, as
        // the other branches do, would dereference 77.
        n.words = {uint32_t(w)};
    } else {
        // The label record's words are pointer-sized (it carries texts).
        const auto* rec = reinterpret_cast<const uintptr_t*>(w);
        for (int i = 0; i < 11; ++i) n.words.push_back(uint32_t(rec[i]));
    }
    g_notes.push_back(n);
    return 0;
}

class LabelView : public AgentView {
public:
    // The base is built with id 0 and the id set afterwards, so the view reports agent 77 without
    // such an agent having to exist.
    LabelView(uint32_t text) : AgentView(0, AV_TYPE_CHAR), text_(text) { agentId = 77; }
    int Animate(int, float, void*) override { return 1; }
    // The first value is the text, where 0 means no label; the third is the normal colour and the
    // fourth the near colour. Of the second block, 21, 23 and 25 appear in the hovered label's
    // record.
    void GetDisplayInfo(AvDisplayInfo* d, AvDisplayInfo* s) override {
        *d = {{text_, 0, 0xFF00FF00, 0xFF0000FF, 9}};
        if (s) *s = {{21, 22, 23, 24, 25}};
    }

private:
    uint32_t text_;
};

class AgentViewLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        root_ = FrameRootCreate();
        FrameId f = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        for (uint32_t m : {uint32_t(AV_MSG_LABEL_SHOWN), uint32_t(AV_MSG_LABEL_HIDDEN), uint32_t(AV_MSG_LABEL_CHANGED), uint32_t(AV_MSG_FLOAT_NUMBER),
                           uint32_t(AV_MSG_FLOAT_TEXT), uint32_t(AV_MSG_FLOAT_EFFECT)}) FrameRegisterBroadcast(f, m);
        AvManagerReset();
        g_notes.clear();
    }
    void TearDown() override {
        AvManagerReset();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        // The context is cleared before its block is destroyed, so it never points at freed
        // memory.
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    PropBlock* block_ = nullptr;
    FrameId    root_ = 0;
};

TEST_F(AgentViewLabelTest, HoverSelectAndLeaveAnnounceTheLabel) {
    auto* v = new LabelView(500);
    HModel m = ModelCreateFromDescription("", 0);
    AgentViewSetModel(v, m);
    AgentViewSetHovered(v, 1);
    EXPECT_TRUE(ModelVariantEnabled(m, 5));
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].msg, uint32_t(AV_MSG_LABEL_SHOWN));
    EXPECT_EQ(g_notes[0].words,
              (std::vector<uint32_t>{77, 1, 1, 500, uint32_t(-4), 0xFF00FF00, 9, 0x100, 21, 23, 25}));
    AgentViewSetSelected(v, 1);  // still hovered: the style stays -4, nothing changes
    EXPECT_EQ(g_notes.size(), 1u);
    // The view is still selected, so the label stays and only changes: the style goes from -4 to
    // -5, and the last four words, filled while hovered, become 0. The hide comes only when the
    // selection ends as well.
    AgentViewSetHovered(v, 0);
    EXPECT_FALSE(ModelVariantEnabled(m, 5));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].msg, uint32_t(AV_MSG_LABEL_CHANGED));
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{77, 1, 1, 500, uint32_t(-5), 0xFF00FF00, 9, 0, 0, 0, 0}));
    AgentViewSetSelected(v, 0);
    ASSERT_EQ(g_notes.size(), 3u);
    EXPECT_EQ(g_notes[2].msg, uint32_t(AV_MSG_LABEL_HIDDEN));
    EXPECT_EQ(g_notes[2].words, (std::vector<uint32_t>{77}));
    // Near-only label: the near colour, shown only as the near rule allows.
    AgentViewSetFlags(v, AVF_NEAR_FOCUS | AVF_NEAR_SHOW_QUERY, 1);
    ASSERT_EQ(g_notes.size(), 4u);
    // Compared with a selected label, words 1 and 2 are 0, the style is -6 and the colour is the
    // fourth display value instead of the third.
    EXPECT_EQ(g_notes[3].words, (std::vector<uint32_t>{77, 0, 0, 500, uint32_t(-6), 0xFF0000FF, 9, 0, 0, 0, 0}));
    v->Delete(1);  // a shown label goes with the view
    ASSERT_EQ(g_notes.size(), 5u);
    EXPECT_EQ(g_notes[4].msg, uint32_t(AV_MSG_LABEL_HIDDEN));
    ModelClose(m);
}

TEST_F(AgentViewLabelTest, NoAnnouncementWithoutTextOrWhileHidden) {
    auto* none = new LabelView(0);
    AgentViewSetHovered(none, 1);
    AgentViewSetSelected(none, 1);
    EXPECT_TRUE(g_notes.empty());
    none->Delete(1);
    EXPECT_EQ(g_notes.size(), 1u);  // the hide of a shown state is always sent
    g_notes.clear();

    // Built while the counter is below 0: suppressed, never announced.
    AvGetManager()->hideDepth = -1;
    struct HiddenView : LabelView {
        HiddenView() : LabelView(500) { flags = AVF_UI_SUPPRESSED; }
    };
    auto* hidden = new HiddenView;
    AgentViewSetHovered(hidden, 1);
    AgentViewSetSelected(hidden, 1);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(hidden->marker, nullptr);  // no marker while hidden
    hidden->Delete(1);
    // Even the hide is missing here, unlike for the view without text above, because a suppressed
    // view never entered the shown state.
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(AgentViewLabelTest, HoveringTheFocusAgentKeepsTheModelPlain) {
    auto* v = new LabelView(500);
    HModel m = ModelCreateFromDescription("", 0);
    AgentViewSetModel(v, m);
    // The view's own id, so hovering does not switch on variant 5 as it does in the first test.
    AvGetManager()->focusAgent = 77;
    AgentViewSetHovered(v, 1);
    EXPECT_FALSE(ModelVariantEnabled(m, 5));
    v->Delete(1);
    ModelClose(m);
}

TEST_F(AgentViewLabelTest, FloatingTextsOnlyNearTheCameraAndWhileShown) {
    auto* v = new LabelView(500);
    uint32_t value = 42, data = 1;
    AvGetManager()->cameraPosition = {4000, 3000, 0};  // 5000 away: still sent
    AgentViewPostNumber(v, 1, &data, &value, 2, 3);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].msg, uint32_t(AV_MSG_FLOAT_NUMBER));
    // Word 0 is the agent, word 3 the value read through the pointer, and word 5 the last
    // argument.
    EXPECT_EQ(g_notes[0].words[0], 77u);
    EXPECT_EQ(g_notes[0].words[3], 42u);
    EXPECT_EQ(g_notes[0].words[5], 3u);
    AgentViewPostEffect(v, 1, 2, 3, 4);
    ASSERT_EQ(g_notes.size(), 2u);
    // The last argument, 4, comes right after the agent id, ahead of 1, 2 and 3.
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{77, 4, 1, 2, 3, 0, 0, 0, 0, 0}));
    g_notes.clear();
    struct Case { Vec3 camera; uint8_t maxAlpha; int32_t hide; } blocked[] = {
        {{4000, 3001, 0}, 255, 0}, {{0, 0, 0}, 1, 0}, {{0, 0, 0}, 255, -1},
    };
    // Each case breaks one condition and keeps the others good: a distance of about 5000.6, a
    // maximum alpha of 1, or a hide counter of -1. All three kinds of post must then stay silent.
    for (const Case& c : blocked) {
        AvGetManager()->cameraPosition = c.camera;
        AgentViewSetMaxAlpha(v, c.maxAlpha);
        AvGetManager()->hideDepth = c.hide;
        AgentViewPostNumber(v, 1, &data, &value, 2, 3);
        AgentViewPostText(v, 1, &data, 2);
        AgentViewPostEffect(v, 1, 2, 3, 4);
    }
    EXPECT_TRUE(g_notes.empty());
    v->Delete(1);
}

}  // namespace
