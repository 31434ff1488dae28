// The game UI context (its fields after creation and reset, the other
// contexts it reaches in their order) and the game API's own rules: a
// pop-up text's reading time, the item type texts and the party checks.
#include <gtest/gtest.h>

#include <string>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Text.h"
#include "Ui/Game/GmApi.h"
#include "Ui/Game/GmContext.h"

namespace {

std::string g_calls;
const GmContextNeighbours kRecorded{
    [] { g_calls += 'T'; }, [] { g_calls += 'G'; }, [] { g_calls += 'H'; }, [] { g_calls += 'O'; },
    [] { g_calls += 'P'; }, [] { g_calls += 'S'; }, [] { g_calls += 't'; }, [] { g_calls += 'g'; },
    [] { g_calls += 'h'; }, [] { g_calls += 'o'; }, [] { g_calls += 'p'; },
};

void ExpectFresh(const GmContext& c) {
    EXPECT_EQ(c.playerListState, 0u);
    for (uint32_t s : c.heroListState) EXPECT_EQ(s, 0u);
    for (uint32_t s : c.heroSlots) EXPECT_EQ(s, 0u);
    EXPECT_EQ(c.heroCommanders.count, 0u);
    EXPECT_EQ(c.mapZoom, 1.0f);
    EXPECT_EQ(c.mapValue, 11u);
    ASSERT_EQ(c.searchTextA.count, 1u);  // one terminating 0
    EXPECT_EQ(c.searchTextA[0], 0);
    ASSERT_EQ(c.searchTextB.count, 1u);
    EXPECT_EQ(c.searchPage, 0u);
}

// A reset puts every field back and reaches the tournament, guild, help
// guide and observer contexts, the person list and the skill list model,
// in that order; the teardown reaches the first five and then the context
// is gone.
TEST(GmContext, ResetRestoresEveryFieldAndReachesTheOtherContextsInOrder) {
    GmContextSetNeighbours(&kRecorded);
    g_calls.clear();
    GmContextCreate();
    ASSERT_TRUE(GmContextExists());
    ExpectFresh(*GmContextGet());
    EXPECT_GE(GmContextGet()->heroCommanders.capacity, GM_CONTEXT_HEROES);
    EXPECT_EQ(g_calls, "");
    GmContext& c = *GmContextGet();
    c.playerListState = 4;
    c.heroListState[6] = 9;
    c.heroSlots[0] = 3;
    ArrayAdd(&c.heroCommanders, GmContextHeroCommander{1, 2, 3});
    c.mapZoom = 3.5f;
    c.mapValue = 2;
    ArrayTruncate(&c.searchTextA, 0);
    for (char16_t ch : std::u16string(u"ab")) ArrayAdd(&c.searchTextA, ch);
    ArrayAdd(&c.searchTextA, char16_t(0));
    c.searchPage = 5;
    const uint32_t resets = GmContextResets();
    GmContextReset();
    EXPECT_EQ(GmContextResets(), resets + 1);
    EXPECT_EQ(g_calls, "TGHOPS");
    ExpectFresh(c);
    g_calls.clear();
    GmContextDestroy();
    EXPECT_EQ(g_calls, "tghop");
    EXPECT_FALSE(GmContextExists());
    GmContextSetNeighbours(nullptr);
}

TEST(GmContextDeathTest, TheContextMustExistAndBeOnlyOne) {
    EXPECT_DEATH(GmContextGet(), "GmContext\\(70\\)");
    EXPECT_DEATH(GmContextReset(), "GmContext\\(124\\)");
    GmContextCreate();
    EXPECT_DEATH(GmContextCreate(), "GmContext");
    GmContextDestroy();
    EXPECT_DEATH(GmGetColorPreset(GM_COLOR_PRESETS), "GmContext");
}

TEST(GmContext, TheNineColourPresets) {
    const GmColorPreset want[GM_COLOR_PRESETS] = {{0, 92, 255},    {255, 255, 255}, {67, 149, 0},
                                                  {120, 120, 252}, {28, 240, 248},  {255, 255, 255},
                                                  {18, 95, 237},   {67, 149, 0},    {120, 120, 252}};
    for (uint32_t i = 0; i < GM_COLOR_PRESETS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GmGetColorPreset(i).r, want[i].r);
        EXPECT_EQ(GmGetColorPreset(i).g, want[i].g);
        EXPECT_EQ(GmGetColorPreset(i).b, want[i].b);
    }
}

// ---------------------------------------------------------------- game API

TEST(GmApi, APopUpTextStaysOneSecondAndThreeFortiethsPerCharacter) {
    const struct {
        std::u16string text;
        float          seconds;
    } cases[] = {{u"", 1.0f}, {u"a", 1.075f}, {u"abcdefghijklmnopqrst", 2.5f}, {std::u16string(100, u'x'), 8.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        std::u16string t = c.text;
        EXPECT_FLOAT_EQ(GmApiTextDisplayTime(reinterpret_cast<const uint16_t*>(t.c_str())), c.seconds);
    }
    EXPECT_DEATH(GmApiTextDisplayTime(nullptr), "GmApi\\(183\\)");
}

TEST(GmApi, ItemTypeTextsByFlags) {
    constexpr uint32_t A = 0x10000, B = 0x100000, N = GM_API_NO_TEXT;
    const struct {
        uint32_t type, flags, text;
    } cases[] = {
        {27, B, 8640},       {27, 0, N},         {27, A, 8628},      {27, A | B, 8628},  {0, 0, 8629},
        {19, B, 8629},       {16, A, 53717},     {2, B, 8636},       {2, 0, N},          {5, A, 8625},
        {12, A, N},          {12, A | B, 39659}, {22, B, 39660},     {24, A | B, 39661}, {15, B, 8638},
        {26, A, 8627},       {32, B, 21697},     {35, A, 39535},     {36, B, 39540},     {3, A | B, N},
        {2, 0x4000000, 39906}, {99, 0x4000000 | A, 39906},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " flags " << std::hex << c.flags);
        EXPECT_EQ(GmApiItemTypeTextId(c.type, c.flags), c.text);
    }
}

// Without the own character's state flag 0x10 the party lists are not
// looked at: a hero of the own party is not a party agent, nor another
// player of the party; the own player, and anybody while observing, is.
TEST(GmApi, PartyChecksNeedTheStateFlagExceptForTheOwnPlayerAndObservers) {
    MsCliTestSetPlayerNumber(3);
    PyCliPlaceholderSetOwnParty({3, 5}, {40});
    const struct {
        bool     observing;
        uint32_t player;
        bool     party;
    } players[] = {{false, 0, false}, {false, 3, true}, {false, 5, false}, {false, 9, false},
                   {true, 9, true},   {true, 0, false}};
    for (const auto& c : players) {
        SCOPED_TRACE(c.player);
        MsCliPlaceholderSetObserving(c.observing);
        EXPECT_EQ(GmApiIsPartyPlayer(c.player), c.party);
    }
    MsCliPlaceholderSetObserving(0);
    EXPECT_FALSE(GmApiIsPartyAgent(0));
    EXPECT_FALSE(GmApiIsPartyAgent(40));  // a hero of the own party
    MsCliPlaceholderSetObserving(1);
    EXPECT_TRUE(GmApiIsPartyAgent(40));
    MsCliPlaceholderSetObserving(0);
    PyCliPlaceholderSetOwnParty({}, {});
    MsCliTestSetPlayerNumber(0);
}

}  // namespace
