// Name overlays as the game view makes them from the agent views' name
// records: created, updated and destroyed by the view's notifications, a
// name that has not arrived yet shows nothing (and says so in the log)
// until an update brings it, the flags of the record, the second line, the
// state word's marker and the distance fade with its preference; the view
// ends every overlay when it goes.
#include "Shell/Text.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamRig.h"
#include "Ui/Game/Overlay/AtAvoid.h"
#include "Ui/Game/Overlay/AtName.h"

namespace {

using namespace attest;

class AtNameTest : public OverlayFixture {
protected:
    static AtNameRecord Record(uint32_t agent, const uint16_t* name, const uint16_t* desc = nullptr) {
        return AtNameRecord{agent, 1, 1, name, -6, 0xFFFFFF00u, 0, 0, desc, 0, 0};
    }
    FrameId NameFrame(uint32_t agent) const { return FrameGetChild(view, GM_VIEW_OVERLAY_NAME + agent); }
    AtName* Name(uint32_t agent) const {
        const FrameId f = NameFrame(agent);
        return f ? static_cast<AtName*>(AtBaseFromFrame(f)) : nullptr;
    }
    static const uint16_t* Text(uint32_t id) { return TextEncodeId(id); }
};

// The view makes the name from 0x10000019, hands it 0x1000001B as an
// update, and destroys it on 0x1000001A; the registry follows.
TEST_F(AtNameTest, TheViewCreatesUpdatesAndDestroysNamesFromTheAgentViews) {
    Agent(5, {0, 0, -1});
    AtNameRecord rec = Record(5, Text(1));
    FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
    AtName* name = Name(5);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->agent, 5u);
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
    EXPECT_EQ(name->flags & (AT_FLAG_BACKDROP | AT_FLAG_CLICKABLE | AT_FLAG_HIDDEN),
              AT_FLAG_BACKDROP | AT_FLAG_CLICKABLE | AT_FLAG_HIDDEN);  // starts hidden until placed
    rec.layer = -2;
    rec.clickable = 0;
    rec.backdrop = 0;
    FrameBroadcast(AT_MSG_NAME_CHANGE, reinterpret_cast<uintptr_t>(&rec), 0);
    EXPECT_EQ(name->flags & (AT_FLAG_BACKDROP | AT_FLAG_CLICKABLE | AT_FLAG_DARK_BACKDROP), AT_FLAG_DARK_BACKDROP);
    const uint32_t agent = 5;
    FrameBroadcast(AT_MSG_NAME_REMOVE, agent, 0);
    EXPECT_EQ(NameFrame(5), 0u);
    EXPECT_EQ(AtAvoidLiveCount(), 0u);
}

// An agent may come into view before its name: the overlay shows nothing
// and logs, and an update with the name brings it on screen at the next
// pass. A record that is missing altogether is logged and shows nothing.
TEST_F(AtNameTest, ANameThatHasNotArrivedShowsNothingUntilAnUpdateBringsIt) {
    frtest::LogCapture log;
    Agent(5, {0, 0, -1});
    AtNameRecord rec = Record(5, nullptr);
    FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
    AtName* name = Name(5);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(log.Has("agent 5 has no name text yet"));
    Identity();
    AtAvoidUpdate();
    EXPECT_TRUE(name->flags & AT_FLAG_HIDDEN);
    EXPECT_FALSE(FrameIsEnabled(NameFrame(5)));
    EXPECT_EQ(AtAvoidSortedFirst(), nullptr);
    rec.name = Text(1);
    FrameBroadcast(AT_MSG_NAME_CHANGE, reinterpret_cast<uintptr_t>(&rec), 0);
    Identity();
    AtAvoidUpdate();
    EXPECT_FALSE(name->flags & AT_FLAG_HIDDEN);
    EXPECT_TRUE(FrameIsEnabled(NameFrame(5)));
    EXPECT_EQ(AtAvoidSortedFirst(), name);
    // An update that loses the name again hides it until the next.
    rec.name = nullptr;
    FrameBroadcast(AT_MSG_NAME_CHANGE, reinterpret_cast<uintptr_t>(&rec), 0);
    Identity();
    AtAvoidUpdate();
    EXPECT_TRUE(name->flags & AT_FLAG_HIDDEN);
    // No record at all.
    const FrameId bare = FrameCreate(view, AT_NAME_STYLE, GM_VIEW_OVERLAY_NAME + 6, AtNameFrameProc, 0, nullptr);
    EXPECT_TRUE(log.Has("came without its record"));
    EXPECT_TRUE(AtBaseFromFrame(bare)->flags & AT_FLAG_HIDDEN);
    FrameSendMessage(bare, AT_MSG_NAME_UPDATE, 0, 0);
    EXPECT_TRUE(log.Has("update for agent 0 came without its record"));
}

// The second line exists only for a non-empty description.
TEST_F(AtNameTest, ADescriptionAddsASecondLineOnlyWhenItHasText) {
    Agent(5, {0, 0, -1});
    const uint16_t empty[] = {0};
    const struct {
        const char*     what;
        const uint16_t* desc;
        bool            line;
    } cases[] = {{"none", nullptr, false}, {"empty", empty, false}, {"a text", Text(1), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtNameRecord rec = Record(5, Text(1), c.desc);
        FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
        AtName* name = Name(5);
        ASSERT_NE(name, nullptr);
        const FrameId desc = FrameGetChild(name->frame, 1);
        ASSERT_NE(desc, 0u);
        EXPECT_EQ(FrameIsEnabled(desc), c.line);
        const uint32_t agent = 5;
        FrameBroadcast(AT_MSG_NAME_REMOVE, agent, 0);
    }
}

// The state word's sign reaches the name only when that bit changed, and
// sets or clears its marker flag.
TEST_F(AtNameTest, TheStateWordsSignSetsTheMarkerWhenItChanges) {
    Agent(5, {0, 0, -1});
    AtNameRecord rec = Record(5, Text(1));
    FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
    AtName* name = Name(5);
    ASSERT_NE(name, nullptr);
    const struct {
        uint32_t state, changed;
        bool     marked;
    } steps[] = {{0x80000000u, 0x80000000u, true}, {0, 0x10, true}, {0, 0x80000010u, false}};
    for (const auto& s : steps) {
        const uint32_t words[3] = {5, s.state, s.changed};
        FrameBroadcast(AT_MSG_STATE_FLAGS, reinterpret_cast<uintptr_t>(words), 0);
        EXPECT_EQ((name->flags & AT_FLAG_KIND) != 0, s.marked) << s.state << " " << s.changed;
    }
}

TEST(AtNameFade, NamesAreOpaqueTo1000UnitsAndFallTo055At3000AndBeyond) {
    const struct {
        float distance, factor;
    } cases[] = {{0, 1}, {1000, 1}, {2000, 0.625f}, {3000, 0}, {5000, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(AtNameDistanceFactor(c.distance * c.distance), c.factor) << c.distance;
}

// With preference flag 60 names stay opaque at any distance; clearing it
// (and the view's preference notice) fades a name 3000 units away to 0.55.
TEST_F(AtNameTest, ThePreferenceKeepsNamesOpaqueAndClearingItFadesThem) {
    Agent(5, {3000, 0, 0});
    GmCamRigSetDirect(GmCamGetRig(), 0, Vec3{0, 0, 0}, Vec3{1, 0, 0}, kGmCamDefaultFov, false);
    PrSetFlag(AT_NAME_FADE_PREF, 1);
    AtNameRecord rec = Record(5, Text(1));
    FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
    ASSERT_NE(Name(5), nullptr);
    EXPECT_FLOAT_EQ(FrameGetAlpha(NameFrame(5)), 1.0f);
    PrSetFlag(AT_NAME_FADE_PREF, 0);
    const uint32_t pref = AT_NAME_FADE_PREF;
    FrameBroadcast(AT_MSG_PREF_CHANGED, reinterpret_cast<uintptr_t>(&pref), 0);
    EXPECT_FLOAT_EQ(FrameGetAlpha(NameFrame(5)), 0.55f);
}

// The game view starts the overlays when it is made and ends them (every
// avoiding overlay deleted) when it goes.
TEST_F(AtNameTest, TheViewStartsTheOverlaysAndEndsThemWhenItGoes) {
    EXPECT_TRUE(AtIsStarted());
    EXPECT_NE(AtBaseGetBackdrop(false), nullptr);
    EXPECT_NE(AtBaseGetBackdrop(true), nullptr);
    Agent(5, {0, 0, -1});
    AtNameRecord rec = Record(5, Text(1));
    FrameBroadcast(AT_MSG_NAME_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
    FrameDestroy(view);
    view = 0;
    EXPECT_FALSE(AtIsStarted());
    EXPECT_EQ(AtAvoidLiveCount(), 0u);
    EXPECT_EQ(AtBaseGetBackdrop(false), nullptr);
}

}  // namespace
