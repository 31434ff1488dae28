// The region picture a character's card shows.
#include <gtest/gtest.h>

#include <cstring>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Pregame/UiChSelector.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

// Checks how a character's stored summary becomes a region picture, then drives the selector frame
// by messages and checks what it reports back. The first helper encodes a summary for one map into
// the record the selector reads, so region lookup, decoding and the mission table are tested
// together. Selector tests add cards, pose as the carousel by notifying from the child frame, and
// collect what the owner frame receives. The preview test runs the same frame on a real device
// through a loss and reset. The last test checks the backdrop's vertices by plain arithmetic. The
// mission table is shared by the process, so entries set here are cleared after the test.
GcCharacterSummary AtMap(uint32_t mapId) {
    CUiChSummary d;
    UiChSummaryReset(&d, mapId);
    Array<uint8_t> out(64);
    UiChSummaryEncode(&d, &out);
    GcCharacterSummary s{};
    s.dataSize = out.count;
    std::memcpy(s.data, out.data, out.count);
    return s;
}

struct UiChSelectorRegionTest : ::testing::Test {
    void TearDown() override { ConstMissionPlaceholderReset(); }
};

}  // namespace

TEST(UiChRegionPicture, TableAndRegionsAboveTheLast) {
    // Indexed by region, 0 to 26. Pictures may repeat: regions 0, 25 and 26 share 164400, and
    // regions 13 and 22 share 256674.
    const uint32_t want[27] = {164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
                               164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
                               283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400};
    for (uint32_t r = 0; r < 27; ++r) EXPECT_EQ(UiChRegionPicture(r), want[r]) << r;
    // 27 is the first region past the table. The fallback 164404 is also entry 7 of the table, so
    // an unknown region looks like region 7.
    for (uint32_t r : {27u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(UiChRegionPicture(r), 164404u) << r;
}

// Where the region comes from: the mission table for maps it has, region 7
// for maps past it, for appearance data that do not decode and for regions
// the table of pictures does not have.
TEST_F(UiChSelectorRegionTest, RegionOfTheCharactersMap) {
    // The first MissionDef value is the region, so map 12 gives 3. Map 876 is the table's last,
    // and 40 and 41 hold regions on and far beyond the upper limit of 26.
    ConstMissionPlaceholderSet(12, MissionDef{3, 0, 2, 0});
    ConstMissionPlaceholderSet(876, MissionDef{21, 0, 2, 0});
    ConstMissionPlaceholderSet(40, MissionDef{27, 0, 2, 0});
    ConstMissionPlaceholderSet(41, MissionDef{0xFFFFFFFF, 0, 2, 0});
    GcCharacterSummary bad{};
    bad.dataSize = 3;
    bad.data[0] = bad.data[1] = bad.data[2] = 0xFF;
    // The bytes stay those of map 12, which alone would give region 3. Getting 7 therefore shows
    // that the length by itself causes the fallback.
    GcCharacterSummary oversized = AtMap(12);
    oversized.dataSize = 65;
    const struct {
        const char*        what;
        GcCharacterSummary summary;
        uint32_t           region;
    } cases[] = {
        {"map in the table", AtMap(12), 3},
        {"last map of the table", AtMap(876), 21},
        {"region above 26", AtMap(40), 7},
        {"region 0xFFFFFFFF", AtMap(41), 7},
        {"no map (877)", AtMap(877), 7},
        {"map past the table", AtMap(5000), 7},
        {"map 0xFFFFFFFF", AtMap(0xFFFFFFFF), 7},
        {"data that do not decode", bad, 7},
        {"length past the record", oversized, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiChSelectorRegion(c.summary), c.region) << c.what;
        // Whatever the input, the region must lead to a picture, so a card is never left with
        // picture 0.
        EXPECT_NE(UiChRegionPicture(UiChSelectorRegion(c.summary)), 0u) << c.what;
    }
}

// ---------------------------------------------------------------- the selector frame
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChModel.h"

namespace {

// A copy of one selection notice. The name is held as a string of its own, so it can be compared
// after the notice's record is gone.
struct Told {
    std::u16string name;  // "<free>" for a free slot
    uint32_t       doubleClick, index;
    // Needed for comparing whole vectors of notices, which also checks their number and order.
    bool operator==(const Told& o) const { return name == o.name && doubleClick == o.doubleClick && index == o.index; }
};

// Sits on both sides of the selector: the owner frame above it records its notices, and the
// carousel below it is used as the sender of picks.
class UiChSelectorTest : public pregametest::DialogTest {
protected:
    UiChSelectorTest() : DialogTest("chselector") {}
    void SetUp() override {
        DialogTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        // Records only the selector's select notices, but hands every message on with
        // FrameCallNext so that the owner's other handling still runs.
        frtest::On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // The member selector stays 0 until FrameCreate returns, so a notice sent during
            // creation does not match and is not recorded.
            if (n->frame == selector && n->code == UI_CH_SELECTOR_NOTIFY_SELECT) {
                const auto* t = reinterpret_cast<const UiChSelectorNotifyRecord*>(n->wparam);
                notes.push_back({t->name ? std::u16string(t->name) : u"<free>", t->doubleClick, t->index});
            }
            return FrameCallNext(r, w, l);
        });
        selector = FrameCreate(owner, 0x80, 21, UiChSelectorProc, 0, u"Selector");
        ASSERT_NE(selector, 0u);
        cards = FrameGetChild(selector, 0);
        ASSERT_NE(cards, 0u);
    }
    void TearDown() override {
        // The selector goes before the base class tears the frames down. The validity check covers
        // a test that has already lost it.
        if (FrameIsValid(selector)) FrameDestroy(selector);
        DialogTest::TearDown();
    }
    // Adds one card, or a free slot for null. The model's creating reference stays with the test,
    // which must release each entry of models once. The summary and the add record live on this
    // stack, so their addresses hold only until the function returns.
    void Add(const char16_t* name) {
        GcCharacterSummary s{};
        if (!name) {
            const UiChSelectorAddRecord free{nullptr, nullptr};
            FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, reinterpret_cast<uintptr_t>(&free), 0);
            return;
        }
        // Copies at most 20 characters; the zeroed summary ends a shorter name.
        for (uint32_t i = 0; name[i] && i < 20; ++i) s.name[i] = name[i];
        CUiChModel* m = UiChModelCreate();
        models.push_back(m);
        const UiChSelectorAddRecord a{&s, m};
        FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, reinterpret_cast<uintptr_t>(&a), 0);
    }
    int32_t Selected() {
        // Starts at 7, which is neither -1 nor an index used here, so a message left unanswered
        // shows up as a wrong value.
        int32_t i = 7;
        FrameSendMessage(selector, UI_CH_SELECTOR_MSG_GET_INDEX, reinterpret_cast<uintptr_t>(&i), 0);
        return i;
    }
    // What the carousel tells the selector when card `index` is picked.
    void Pick(uint32_t index, uint32_t doubleClick = 0) {
        UiCardNotifyRecord r{doubleClick, index};
        // Sent from the carousel, so its parent, the selector, receives it. The selector turns the
        // index into a name and notifies the owner: Pick(3, 1) on Cara's card is recorded as
        // {Cara, 1, 3}.
        FrameNotifyParent(cards, UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    FrameId                  owner = 0, selector = 0, cards = 0;
    std::vector<Told>        notes;
    std::vector<CUiChModel*> models;
};

}  // namespace

// Selection by name: a listed name moves the carousel, null clears it, a
// name not listed (or removed) leaves it as it was.
TEST_F(UiChSelectorTest, SelectsByName) {
    // Gives Abel index 0, Bo 1, the free slot 2 and Cara 3. The cast is needed because a bare
    // nullptr has another type and the list's element type could not be deduced.
    for (const char16_t* n : {u"Abel", u"Bo", static_cast<const char16_t*>(nullptr), u"Cara"}) Add(n);
    for (CUiChModel* m : models) HandleObjectRelease(m);  // the selector holds its own
    EXPECT_EQ(Selected(), -1);
    const struct {
        const char16_t* name;
        int32_t         want;
    } steps[] = {{u"Cara", 3}, {u"Zed", 3}, {u"Bo", 1}, {nullptr, -1}, {u"Abel", 0}, {u"", 0}};
    // The steps build on each other: Zed is not listed, so it must keep the 3 that Cara set.
    for (const auto& s : steps) {
        FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(s.name), 0);
        EXPECT_EQ(Selected(), s.want) << (s.name ? std::string(s.name, s.name + std::char_traits<char16_t>::length(s.name)) : "null");
    }
    // Removed: the card stays as a free slot in its place.
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_REMOVE, reinterpret_cast<uintptr_t>(u"Bo"), 0);
    // Abel was selected last, so the removed name must leave index 0 in place.
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(u"Bo"), 0);
    EXPECT_EQ(Selected(), 0);
    // Card 1 now reports as free while Cara still answers at 3, which shows that removal does not
    // shift the later cards.
    Pick(1);
    Pick(3, 1);
    EXPECT_EQ(notes, (std::vector<Told>{{u"<free>", 0, 1}, {u"Cara", 1, 3}}));
}

// A rename changes the name the card answers to; the old name is gone.
TEST_F(UiChSelectorTest, RenameAndClear) {
    Add(u"Abel");
    Add(u"Bo");
    for (CUiChModel* m : models) HandleObjectRelease(m);
    UiChSelectorRenameRecord r{};
    // The counts include the terminator: two letters plus one, then five plus one.
    std::memcpy(r.oldName, u"Bo", 3 * sizeof(char16_t));
    std::memcpy(r.newName, u"Boris", 6 * sizeof(char16_t));
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_RENAME, reinterpret_cast<uintptr_t>(&r), 0);
    // Nothing has been selected yet, so an unknown name leaves -1.
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(u"Bo"), 0);
    EXPECT_EQ(Selected(), -1);
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(u"Boris"), 0);
    EXPECT_EQ(Selected(), 1);
    Pick(1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, u"Boris");
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_CLEAR, 0, 0);
    Add(u"Cara");
    // Starts at 2 because the models of Abel and Bo were released above; releasing them twice
    // would drop a reference the test no longer holds.
    for (size_t k = 2; k < models.size(); ++k) HandleObjectRelease(models[k]);
    // Boris went with the clear and must not match. Cara then lands at 0, so numbering starts
    // again after a clear.
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(u"Boris"), 0);
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, reinterpret_cast<uintptr_t>(u"Cara"), 0);
    EXPECT_EQ(Selected(), 0);
}

// ---------------------------------------------------------------- previews on a device
#include "Engine/Gr/GrDevice.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Frame/FrameShot.h"

namespace {

class UiChSelectorPreviewTest : public frtest::CycleTest, protected frtest::ShotKit {
protected:
    HandleRecord* OpenDevice() override { return OpenShotDevice(640, 480); }
    void CloseDevice() override { CloseShotDevice(); }
    // The archive is opened and made the default before the base class sets up. The device is
    // checked only after that call.
    void SetUp() override {
        uint32_t error = 0;
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        frtest::CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        if (selector && FrameIsValid(selector)) FrameDestroy(selector);
        frtest::CycleTest::TearDown();
        frtest::TextStub::Unbind();
        if (archive) HandleClose(archive);
    }
    // Adds cards named A, B, C and so on. Each model is released right after its add, so from then
    // on it lives by the selector's own reference.
    void Make(uint32_t characters) {
        selector = FrameCreate(Box("owner", 0, 0, 0, 640, 480), 0x80, 21, UiChSelectorProc, 0, u"Selector");
        ASSERT_NE(selector, 0u);
        for (uint32_t k = 0; k < characters; ++k) {
            GcCharacterSummary s{};
            s.name[0] = char16_t(u'A' + k);
            CUiChModel* m = UiChModelCreate();
            const UiChSelectorAddRecord a{&s, m};
            FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, reinterpret_cast<uintptr_t>(&a), 0);
            HandleObjectRelease(m);
        }
    }
    TestScratch scratch{"chselectorpreview"};
    HArchive    archive = nullptr;
    FrameId     selector = 0;
};

}  // namespace

// With a device that renders into textures the selector draws previews,
// frame after frame, and keeps doing so across a lost and reset device: its
// targets are made again on the reset device.
TEST_F(UiChSelectorPreviewTest, PreviewsSurviveADeviceReset) {
    const bool capable = (GrDeviceGetActiveProp(nullptr, 19) & 0x80000) != 0;
    ASSERT_TRUE(capable) << "the usual machine renders into textures";
    Make(3);
    EXPECT_EQ(UiChSelectorPreviewsAvailable(selector), 1u);
    for (int i = 0; i < 10; ++i) frtest::Tick(16);
    // The count is taken before the fault, so the resets that follow can be told from earlier
    // ones.
    const uint32_t resets = GrDeviceGetResetCount(nullptr);
    GfxLog().SetEnabled(true);
    GfxFaultLoseAt(GfxMethod::Present);
    // Ticks until the reset count moves, giving up after ten frames so that a device that never
    // recovers fails the check below instead of hanging the test.
    for (int i = 0; i < 10 && GrDeviceGetResetCount(nullptr) == resets; ++i) frtest::Tick(16);
    ASSERT_EQ(GrDeviceGetResetCount(nullptr), resets + 1);
    // Drops the calls logged during loss and reset, so the count below covers just the two frames
    // after recovery.
    GfxLog().Clear();
    frtest::Tick(16);
    frtest::Tick(16);
    EXPECT_EQ(UiChSelectorPreviewsAvailable(selector), 1u);
    // Two frames, three cards drawn into their targets each (and the back
    // buffer made the target again after each).
    EXPECT_GE(GfxLog().Count(GfxMethod::SetRenderTarget), 2u * 3u * 2u);
    GfxLog().SetEnabled(false);
}

// The band's corners: ends of 502 units when the width holds two, else
// half the width each with the texture cut to match; the middle column
// stretches and the right end mirrors the left.
TEST(UiChSelectorBackdrop, BandAcrossTheWidth) {
    // 1004 is exactly twice 502 and still gets full ends; 1003 is the first whole width below it
    // and gets halves of 501.5. At 640 the ends are 320 wide and u is about 0.637.
    const struct {
        float w, h, c, u;
    } cases[] = {{1280, 720, 502, 0.98046875f}, {1004, 600, 502, 0.98046875f}, {1003, 600, 501.5f, 501.5f * 0.001992032f},
                 {640, 480, 320, 320 * 0.001992032f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        UiChBackdropVertex v[8];
        UiChSelectorBackdrop(c.w, c.h, v);
        // At width 1280 the columns stand at 0, 502, 778 and 1280. The inner two share one u, so
        // the middle stretches a single texture column. At 1003 both inner columns fall on 501.5
        // and the middle has no width.
        const float xs[4] = {0, c.c, c.w - c.c, c.w}, us[4] = {1.0f / 1024, c.u, c.u, 0};
        // Vertices come in pairs per column: the even one at y = h, the odd one 256 less, so 720
        // and 464 for a height of 720.
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[2 * k].x, xs[k]);
            EXPECT_FLOAT_EQ(v[2 * k + 1].x, xs[k]);
            EXPECT_FLOAT_EQ(v[2 * k].u, us[k]);
            EXPECT_FLOAT_EQ(v[2 * k + 1].u, us[k]);
            EXPECT_FLOAT_EQ(v[2 * k].y, c.h);
            EXPECT_FLOAT_EQ(v[2 * k + 1].y, c.h - 256);
            EXPECT_FLOAT_EQ(v[2 * k].v, 1.0f / 512);
            EXPECT_FLOAT_EQ(v[2 * k + 1].v, 0.998046875f);
        }
    }
}
