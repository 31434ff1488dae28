// Mannequins: figures built from the server's messages through the
// character client, their item files asked of the downloader, drawn near
// the camera only, and bad slots and places refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Client/State/CharCliViewHooks.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/Mannequin.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

// One entry for each request the file client below receives, with its file ids in the order given.
// It outlives a single test, so SetUp empties it.
std::vector<std::vector<uint32_t>> g_sent;
std::vector<std::string>           g_log;
// Keeps error lines only, so the size of g_log counts refusals and not other logging. Each UTF-16
// unit is cut to one byte, which is enough for the plain ASCII texts compared here.
void Sink(int32_t level, const char16_t* text) {
    if (level != LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_log.push_back(s);
}

// Stands in for the downloader. The entries are lambdas without captures, which is why the request
// recorder writes to a global and not to the fixture.
const DnFileClient kFileClient = {
    [](const uint32_t* ids, uint32_t count, uint32_t) {
        g_sent.emplace_back(ids, ids + count);
        // The answer is the list's size after the push: the first request gets 1, the second 2,
        // and none gets 0.
        return uint32_t(g_sent.size());
    },
    [](uint32_t) {}, [](uint32_t) { return 0u; }, [] { return 0; }, [](uint32_t) {},
    [](FcProgress*) { return uint32_t(FC_STATE_CONNECTED); }, [](ArchiveFile*, bool) {}, [] {},
    [] { return 1000u; }, [](ArchiveFile*, uint32_t) {},
};

class MannequinTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    MannequinTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        g_sent.clear();
        g_log.clear();
        DnSetFileClient(&kFileClient);
        DnSetEnabled(1);
        DnSetDownloadMode(0);
        LogAddSink(Sink);
        AvInit();  // the views' table of hooks is what the character client reaches
    }
    void TearDown() override {
        // The order matters: the live count is read once the views are gone but before
        // CpsPlaceholderClear, so a figure left behind is still counted.
        AvShutdown();
        EXPECT_EQ(CpsPlaceholderLiveCount(), 0u) << "a figure outlived the views";
        LogRemoveSink(Sink);
        DnCancelPending();
        DnSetFileClient(nullptr);
        CpsPlaceholderClear();
        AgWorldFixture::TearDown();
    }
    // The arrays hold five entries whatever the count says. With the default count of 2 the figure
    // should wear 501 and 502, with dyes 1 and 2 and classes 43 and 44.
    static void Set(uint32_t slot, uint32_t appearance, uint32_t count = 2) {
        const uint32_t items[5] = {501, 502, 503, 504, 505}, dyes[5] = {1, 2, 3, 4, 5}, classes[5] = {43, 44, 45, 46, 47};
        CharCliViews().MannequinSet(slot, appearance, count, items, dyes, classes);
    }
    // Counts the records MannequinDraw puts in the list for a camera at the point. The count is
    // copied out before the array is destroyed.
    static uint32_t Drawn(const Vec3& point) {
        Array<HandleRecord*> list;
        MannequinDraw(point, &list);
        const uint32_t n = list.count;
        ArrayDestroy(&list);
        return n;
    }
};

TEST_F(MannequinTest, AFigureWearsItsItemsAndAsksForTheirFiles) {
    CpsPlaceholderSetManifest(501, {9001, 9002});
    CpsPlaceholderSetManifest(502, {9003});
    // The place comes before the figure: the slot holds it by itself, and the model built by Set
    // must pick it up. The facing {0, 1} shows up below as forward.y of 1.
    CharCliViews().MannequinPlace(3, Vec3{100, 200, -5}, Vec2{0, 1});
    Set(3, 0x1234);
    const Mannequin* m = MannequinGet(3);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->composite, nullptr);
    ASSERT_NE(m->model, nullptr);
    EXPECT_EQ(CpsPlaceholderGetAppearance(m->composite), 0x1234u);
    const std::vector<CpsPlaceholderItem>& items = CpsPlaceholderGetItems(m->composite);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].item, 502u);
    EXPECT_EQ(items[1].dye, 2u);
    // The message's class value ends up in the item's flags: index 1 of the class array is 44.
    EXPECT_EQ(items[1].flags, 44u);
    // Both items share one request, with their files in item order: 9001 and 9002 of item 501,
    // then 9003 of item 502.
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{9001, 9002, 9003}));
    EXPECT_FLOAT_EQ(ModelGetScale(m->model), 2.5f);
    Vec3 at, forward, up;
    ModelGetPlacement(m->model, &at, &forward, &up);
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.y, 200.0f);
    EXPECT_FLOAT_EQ(forward.y, 1.0f);
    // Set again: the first figure goes before the second is built.
    Set(3, 0x5678, 1);
    EXPECT_EQ(CpsPlaceholderLiveCount(), 1u);
    EXPECT_EQ(CpsPlaceholderGetAppearance(MannequinGet(3)->composite), 0x5678u);
    // Cleared: the slot keeps its place, without a figure.
    CharCliViews().MannequinClear(3);
    EXPECT_EQ(MannequinGet(3)->model, nullptr);
    EXPECT_EQ(CpsPlaceholderLiveCount(), 0u);
    EXPECT_FLOAT_EQ(MannequinGet(3)->position.x, 100.0f);
    CharCliViews().MannequinClear(9);  // never used: nothing happens
    EXPECT_EQ(MannequinGet(9), nullptr);
}

TEST_F(MannequinTest, OnlyFiguresWithin5000UnitsAreDrawn) {
    CharCliViews().MannequinPlace(0, Vec3{4999, 0, 0}, Vec2{1, 0});
    Set(0, 1);
    CharCliViews().MannequinPlace(1, Vec3{-5001, 0, 0}, Vec2{1, 0});
    Set(1, 1);
    // The figure at 4999 is inside the limit and the one at -5001 is outside it.
    EXPECT_EQ(Drawn({0, 0, 0}), 1u);
    // Two units to the left the roles swap: the first figure is 5001 away and the second 4999, so
    // the count stays 1.
    EXPECT_EQ(Drawn({-2, 0, 0}), 1u);
    EXPECT_EQ(Drawn({0, 9000, 0}), 0u);
}

TEST_F(MannequinTest, BadSlotsPlacesAndCountsFromTheServerAreRefused) {
    struct {
        const char* what;
        void (*send)();
        // Part of the line to look for, not the whole of it; the last two cases leave out the
        // prefix.
        const char* log;
    } cases[] = {
        {"figure of slot 64", [] { Set(64, 1); }, "Mannequins: figure of slot 64 refused"},
        {"placing of slot 255", [] { CharCliViews().MannequinPlace(255, Vec3{0, 0, 0}, Vec2{1, 0}); },
         "Mannequins: placing of slot 255 refused"},
        {"clearing of slot 70", [] { CharCliViews().MannequinClear(70); }, "Mannequins: clearing of slot 70 refused"},
        {"a position that is not a number",
         [] { CharCliViews().MannequinPlace(2, Vec3{NAN, 0, 0}, Vec2{1, 0}); }, "placing of slot 2 refused"},
        {"a facing of no direction", [] { CharCliViews().MannequinPlace(2, Vec3{0, 0, 0}, Vec2{0, 0}); },
         "placing of slot 2 refused"},
    };
    for (const auto& c : cases) {
        g_log.clear();
        c.send();
        // Exactly one error for each refusal: a silent refusal fails as much as one reported
        // twice.
        ASSERT_EQ(g_log.size(), 1u) << c.what;
        EXPECT_NE(g_log[0].find(c.log), std::string::npos) << g_log[0];
    }
    // Both bad placings named slot 2, and neither may have brought the slot into being.
    EXPECT_EQ(MannequinGet(2), nullptr);
    // A count past the five items the message carries shows the five.
    g_log.clear();
    // Unlike a bad slot, a count of 200 does not cost the figure: it is cut to 5, and the one
    // error line checked below reports it.
    Set(5, 1, 200);
    ASSERT_NE(MannequinGet(5), nullptr);
    EXPECT_EQ(CpsPlaceholderGetItems(MannequinGet(5)->composite).size(), 5u);
    EXPECT_EQ(g_log.size(), 1u);
}

}  // namespace
