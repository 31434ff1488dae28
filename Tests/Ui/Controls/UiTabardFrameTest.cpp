// The tabard frame on a started frame system: equal designs and styles
// share a registry id, styles set the key flags, the emblem is blitted once
// per key, the own-guild frame waits for a guild, the picture's 1 : 2 place
// and the preferred size, and a frame destroyed twice releases its id once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiTabard.h"

using namespace skintest;

namespace {

// The bytes climb by 3 from the seed and wrap at 256: seed 5 gives 5, 8, 11 and so on. Two seeds
// already differ in the first byte, so their designs never compare equal.
GuildTabard Design(uint8_t seed) {
    GuildTabard t{};
    for (uint32_t i = 0; i < sizeof t.bytes; ++i) t.bytes[i] = uint8_t(seed + i * 3);
    return t;
}

// Destroys the frame again from inside its own destroy message, then hands the message on so that
// the next handler still gets it. It has no guard against re-entry: the nested FrameDestroy must
// not send the message anew, or the two would call each other without end.
uint32_t AgainOnDestroy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_DESTROY && rec->frame) FrameDestroy(rec->frame);
    return FrameCallNext(rec, w, l);
}

class TabardFrame : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        GuCliPlaceholderClearTabards();
        CpsItemPlaceholderRecord(true);
    }
    void TearDown() override {
        CpsItemPlaceholderRecord(false);
        GuCliPlaceholderClearTabards();
        SkinTest::TearDown();
    }
    // Hands the request to UiTabardProc as the creation parameter, so a null request arrives as 0.
    // Each frame takes the next child id under the root.
    FrameId Tabard(uint32_t style, const UiTabardRequest* request, float w = 100, float h = 100) {
        const FrameId f = FrameCreate(root, style, next++, UiTabardProc, reinterpret_cast<uintptr_t>(request), nullptr);
        FrameSetRect(f, {10, 10}, {w, h});
        return f;
    }
    // rfind with start 0 can match only at the front, so this counts the recorded calls that begin
    // with the prefix.
    static size_t Calls(const std::string& prefix) {
        return size_t(std::count_if(CpsItemPlaceholderCalls().begin(), CpsItemPlaceholderCalls().end(),
                                    [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    uint32_t next = 1;
};

TEST_F(TabardFrame, EqualDesignsAndStylesShareAnIdAndTheEmblemIsBlittedOnce) {
    const GuildTabard guild = Design(5);
    const UiTabardRequest request{3, guild.bytes};
    // Six frames make four keys: a and b share one, big, over and cape have one each, and plain
    // has none.
    const FrameId a = Tabard(0, &request), b = Tabard(0, &request), big = Tabard(UI_TABARD_STYLE_2000, &request);
    const FrameId over = Tabard(UI_TABARD_STYLE_4000, &request), plain = Tabard(0, nullptr);
    const UiTabardRequest fallback{3, nullptr};
    const FrameId cape = Tabard(0, &fallback);
    ASSERT_NE(UiTabardFrameId(a), 0u);
    EXPECT_EQ(UiTabardFrameId(a), UiTabardFrameId(b));
    EXPECT_EQ(UiTabardCount(UiTabardFrameId(a)), 2u);
    EXPECT_NE(UiTabardFrameId(big), UiTabardFrameId(a));
    EXPECT_NE(UiTabardFrameId(over), UiTabardFrameId(a));
    EXPECT_EQ(UiTabardFrameId(plain), 0u);  // nothing asked for
    struct Case {
        FrameId  f;
        uint32_t flags;
    } const cases[] = {{a, 0}, {big, UI_TABARD_KEY_STYLE_2000}, {over, UI_TABARD_KEY_STYLE_4000},
                       {cape, UI_TABARD_KEY_DEFAULT}};
    for (const Case& c : cases) {
        const UiTabardKey& k = UiTabardGetKey(UiTabardFrameId(c.f));
        EXPECT_EQ(k.words[0], 3u);
        EXPECT_EQ(k.words[1], c.flags);
        if (c.flags & UI_TABARD_KEY_DEFAULT) EXPECT_EQ(k.words[2] | k.words[5] | k.words[8], 0u);
        else EXPECT_EQ(std::memcmp(&k.words[2], guild.bytes, sizeof guild.bytes), 0);
    }
    // The second Tick would raise the counts below if a frame blitted its emblem again.
    Tick();
    Tick();
    // One emblem per key, at detail level 0 only for the big frame's key.
    EXPECT_EQ(Calls("BlitEmblem"), 4u);
    EXPECT_EQ(Calls("EmblemTexture 0"), 1u);
    EXPECT_EQ(Calls("EmblemTexture 1"), 3u);
    for (FrameId f : {a, b, big, over, cape}) {
        EXPECT_EQ(Models(f, UI_TABARD_LAYER).size(), 1u);
        // Each call gives the caller a reference of its own, closed below.
        HandleRecord* m = UiTabardGetMaterial(UiTabardFrameId(f));
        EXPECT_NE(m, nullptr);
        if (m) HandleClose(m);
    }
    EXPECT_TRUE(Models(plain, UI_TABARD_LAYER).empty());
}

TEST_F(TabardFrame, AFrameDestroyedTwiceReleasesItsIdOnce) {
    const GuildTabard guild = Design(9);
    const UiTabardRequest request{1, guild.bytes};
    const FrameId row = Tabard(0, &request), window = Tabard(0, &request);
    const uint32_t id = UiTabardFrameId(row);
    ASSERT_EQ(UiTabardCount(id), 2u);
    // The row's window, its guild data gone, destroys the row again while it
    // goes (a handler of its own on the row), and once more afterwards.
    FrameAddHandler(row, AgainOnDestroy, 0);
    FrameDestroy(row);
    // The count falls from 2 to 1 although the handler destroyed the row a second time; another
    // release would take window's share and free the id under it.
    EXPECT_EQ(UiTabardCount(id), 1u);
    FrameDestroy(row);
    EXPECT_EQ(UiTabardCount(id), 1u);
    EXPECT_EQ(UiTabardFrameId(window), id);
    // A new request lets the old id go.
    const GuildTabard other = Design(40);
    const UiTabardRequest change{1, other.bytes};
    FrameSendMessage(window, UI_TABARD_SET, reinterpret_cast<uintptr_t>(&change), 0);
    // If the frame releases the old id before it acquires the new one, the registry may hand the
    // same id straight back, now with count 1; otherwise the old id is free and counts 0. Both
    // orders pass.
    EXPECT_EQ(UiTabardCount(id), UiTabardFrameId(window) == id ? 1u : 0u);
    FrameDestroy(window);
}

TEST_F(TabardFrame, TheOwnGuildFrameShowsNothingUntilTheGuildHasATabard) {
    const FrameId f = Tabard(UI_TABARD_STYLE_OWN_GUILD, nullptr);
    EXPECT_EQ(UiTabardFrameId(f), 0u);
    Tick();
    EXPECT_TRUE(Models(f, UI_TABARD_LAYER).empty());
    FrameBroadcast(UI_TABARD_MSG_OWN_GUILD_CHANGED, 0, 0);
    EXPECT_EQ(UiTabardFrameId(f), 0u);
    const GuildTabard own = Design(77);
    GuCliPlaceholderSetTabard(0, own);
    // The message that changed nothing before now finds a design, so the frame takes an id without
    // being created anew.
    FrameBroadcast(UI_TABARD_MSG_OWN_GUILD_CHANGED, 0, 0);
    const uint32_t id = UiTabardFrameId(f);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(UiTabardGetKey(id).words[0], 0u);
    EXPECT_EQ(std::memcmp(&UiTabardGetKey(id).words[2], own.bytes, sizeof own.bytes), 0);
    Tick();
    EXPECT_EQ(Models(f, UI_TABARD_LAYER).size(), 1u);
}

TEST_F(TabardFrame, ThePictureKeepsOneToTwoCentredAndTheSizeAnswerFitsTheHeight) {
    struct Place {
        float    w, h;
        // At 100 x 100 the height limits: the picture is 50 wide with 25 left on each side. At 40
        // x 200 the width limits: it is 80 high with 60 above and below. 50 x 100 is filled
        // exactly.
        FrameRect want;
    } const places[] = {{100, 100, {25, 0, 75, 100}}, {40, 200, {0, 60, 40, 140}}, {50, 100, {0, 0, 50, 100}}};
    const UiTabardRequest request{0, nullptr};
    for (const Place& p : places) {
        SCOPED_TRACE(p.w);
        ExpectRect(UiTabardPictureRect(p.w, p.h), p.want, "place");
        const FrameId f = Tabard(0, &request, p.w, p.h);
        Tick();
        const std::vector<HandleRecord*> m = Models(f, UI_TABARD_LAYER);
        ASSERT_EQ(m.size(), 1u);
        const FrameRect b = BoundsOf(m[0]);
        EXPECT_NEAR(b.right - b.left, p.want.right - p.want.left, 0.01f);
        EXPECT_NEAR(b.top - b.bottom, p.want.top - p.want.bottom, 0.01f);
        FrameDestroy(f);
    }
    struct Size {
        // The wanted width is the least of the offered width, half the offered height and 64, and
        // the height is twice that: 100 x 1000 gives 64 x 128, 20 x 30 gives 15 x 30.
        float w, h, wantW, wantH;
    } const sizes[] = {{32, 1000, 32, 64}, {100, 1000, 64, 128}, {100, 64, 32, 64}, {20, 30, 15, 30}};
    const FrameId f = Tabard(0, &request);
    for (const Size& s : sizes) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{s.w, s.h, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_NEAR(answer[0], s.wantW, 0.01f) << s.w << " x " << s.h;
        EXPECT_NEAR(answer[1], s.wantH, 0.01f) << s.w << " x " << s.h;
    }
}

}  // namespace
