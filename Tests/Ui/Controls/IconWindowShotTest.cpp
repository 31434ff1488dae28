// The icon window on a headless device of each back end: a skill bar of 8
// skills with recharge, activation and key labels, a list of 50 skills each
// with its stat and progress bar, and an inventory page of item icons with
// counts, tints and states. The skills and items come from a loopback game
// connection into the character and item clients: the bar's skills, among
// them one past the skill table, a recharge, the bag and its items, one of
// quantity 300; the page's stack of 20,000 is set as the window sets a
// merchant's stack. Nothing stops, the picture matches what
// Tools/Refs/Ui/Controls/icon-window-shots paints with numpy, and the icon texture cache
// holds one texture per icon file.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/ClientStateBind.h"
#include "Shell/CharCliTextBinding.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Engine/Controls/CtlServices.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkProgress.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Ui/Controls/GmCtlTextureCache.h"
#include "Client/Const/ConstSkill.h"

using namespace frtest;
using charclitest::R;

namespace {

constexpr uint32_t kScreenW = 1024, kScreenH = 768;  // one UI unit a pixel
constexpr uint32_t kChan = 0x3C;
constexpr AgentId  kPlayer = 4;
// The bar's skills; the last is past the skill table.
constexpr uint32_t kBar[8] = {1, 2, 3, 4, 5, 6, 7, 5000};
// Their keys: 1 to 7, and a code past the key table (from a preferences
// file a user edited) on the last.
constexpr uint32_t kKeys[8] = {49, 50, 51, 52, 53, 54, 55, 200};
constexpr uint32_t kListFirst = 101, kListCount = 50;
constexpr uint32_t kSlots = 10;
// Each skill's icon: one of four files, shared between the bar and the list.
uint32_t IconFile(uint32_t skill) { return 700001 + skill % 4; }
// The inventory page: item k + 1 in slot k of bag 0, its icon file, its
// quantity as the server sends it, its flag word (the tint) and the slot's
// display flags.
struct Slot {
    uint32_t file, quantity, itemFlags, display;
};
constexpr Slot kPage[kSlots] = {
    {600001, 1, 0, 0},  // key 1 bound
    {600002, 5, 0x10, GM_ITEM_IMAGE_COUNT},
    {600003, 250, 0x400000, GM_ITEM_IMAGE_COUNT},
    {600001, 300, 0x20000, GM_ITEM_IMAGE_COUNT},
    {600002, 1, 0x10 | 0x10000000, GM_ITEM_IMAGE_MARKED},
    {600003, 1, 0x10, GM_ITEM_IMAGE_FADED},
    {600001, 12, 0, GM_ITEM_IMAGE_COUNT | GM_ITEM_IMAGE_BORDER_1},
    {600002, 1, 0, GM_ITEM_IMAGE_COUNT},  // the stack of 20,000 (set by the window)
    {600003, 1, 0x10, 0},
    {600001, 1, 0, GM_ITEM_IMAGE_NO_BACKGROUND},
};
constexpr uint32_t kStackSlot = 7;

HandleRecord* PageIcon(uint32_t item) {
    if (!ItemCliItemExists(item)) return nullptr;
    char16_t name[4];
    FileNameFromId(kPage[(item - 1) % kSlots].file, name);
    return GrTextureCreateFromFile(name, 0x30);
}
HandleRecord* NoPvpIcon(uint32_t, uint32_t) { return nullptr; }
HandleRecord* NoUpgradeIcon(uint32_t) { return nullptr; }
const GmCtlItemIconSource kPageIcons{PageIcon, NoPvpIcon, NoUpgradeIcon};

uint32_t PrefFlag(uint32_t index) { return index == GM_ITEM_IMAGE_PREF_TINT ? 1 : 0; }

std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    if (level != 2) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}

class IconWindowShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    TestScratch scratch{"iconwindowshot"};
    HArchive    archive = nullptr;
    PropBlock*  block = PropCreate(PROP_FLAG_INTERACTIVE);
    MsgChannel* channel = nullptr;
    uint32_t    largest = 0;
    FrameId     window = 0, bar[8] = {}, list[kListCount] = {}, stats[kListCount] = {}, page[kSlots] = {};

    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kScreenW, kScreenH);
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_ICON_WINDOW_SHOTS")) GTEST_SKIP() << "VY_ICON_WINDOW_SHOTS names no reference directory";
        archive = FileOpenArchive(scratch.WPath("icons.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        std::ifstream list(refs + "/art.txt");
        for (uint32_t id; list >> id;) PutArt(refs, id);
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        static const bool once = [] {
            AgMsgRegister(kChan);
            CharCliMsgRegister(kChan);
            ItemCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        CharCliBindTextSystem();
        ItemCliBindTextSystem();
        ExeSetContext(block);  // after the archive, which is set outside any context
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        CharCliGet();
        ItemCliGet();
        ConstPlaceholderReset();
        channel = MsgChannelAcquire(kChan, 0, &largest);
        ASSERT_NE(channel, nullptr);
        GmCtlSkImageSetIconFileProc(IconFile);
        GmCtlItemImageSetIconSource(&kPageIcons);
        static const CtlServices services{nullptr, nullptr, nullptr, nullptr, nullptr, PrefFlag, nullptr};
        CtlSetServices(&services);
        g_errors.clear();
        LogAddSink(Sink);
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture, 0xFF202830u);
    }
    void TearDown() override {
        if (archive) {
            LogRemoveSink(Sink);
            FrameDestroyChildren(root);
            Tick();
        }
        CycleTest::TearDown();
        if (channel) MsgChannelRelease(channel);
        CtlSetServices(nullptr);
        GmCtlItemImageSetIconSource(nullptr);
        GmCtlSkImageSetIconFileProc(nullptr);
        ConstPlaceholderReset();
        ExeSetContext(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        PropDestroy(block);
    }
    // The server's side: the skill table's entries, the bar with a
    // recharge, the inventory's bag and items.
    void Serve(charclitest::Loopback& lb) {
        for (uint32_t s : kBar) {
            if (s > CONST_SKILL_MAX_ID) continue;
            SkillDef d;
            d.iconFile = IconFile(s);
            ConstSkillSet(s, d);
        }
        for (uint32_t k = 0; k < kListCount; ++k) {
            SkillDef d;
            d.iconFile = IconFile(kListFirst + k);
            d.energyCostCode = uint8_t(1 + k % 5);
            ConstSkillSet(kListFirst + k, d);
        }
        for (uint32_t c = 1; c <= 5; ++c) ConstSkillSetEnergyCost(c, 5 * c);
        lb.Send(R(219).U(kPlayer).L(std::vector<uint32_t>(kBar, kBar + 8), 8).L(std::vector<uint32_t>(8, 0), 8).U(1));
        lb.Send(R(230).U(kPlayer).U(kBar[2]).U(0).U(20));  // slot 2 recharges for 20 s
        lb.Send(R(327).U(kPlayer).U(0));
        lb.Send(R(322).U(kPlayer).U(1).U(0).U(100).U(kSlots).U(0));
        for (uint32_t k = 0; k < kSlots; ++k) {
            const Slot& s = kPage[k];
            R r(357);
            r.U(k + 1).U(s.file).U(1).U(0).U(0).U(0).U(0).U(s.itemFlags).U(0);
            r.U(0).U(s.quantity).S(u"", 64).L({}, 64).U(0);  // no name: the page shows none
            lb.Send(r);
            lb.Send(R(321).U(kPlayer).U(k + 1).U(100).U(k));
        }
    }
    // The window: the bar from the character client, the list, the page
    // from the item client.
    void Build() {
        window = Box("window", root, 0, 0, kScreenW, kScreenH);
        for (uint32_t slot = 0; slot < 8; ++slot) {
            uint32_t skill = 0, copy = 0;
            CharCliSkillbarGet(kPlayer, slot, &skill, &copy);
            const FrameId f = bar[slot] = FrameCreate(window, 0, 10 + slot, GmCtlSkImageProc, 0, nullptr);
            FrameSetRect(f, FramePoint{16.0f + 72.0f * float(slot), 680}, FrameSize{64, 64});
            FrameSendMessage(f, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_KEY, kKeys[slot], 0);
            if (const uint32_t left = CharCliSkillbarGetRechargeRemaining(kPlayer, slot); left && left != 0x7FFFFFFFu) {
                const GmSkImageTimes t{float(left) / 1000.0f, 20.0f};
                FrameSendMessage(f, GM_SK_IMAGE_MSG_RECHARGE, reinterpret_cast<uintptr_t>(&t), 0);
            }
        }
        const GmSkImageTimes activation{0.75f, 1.0f};
        FrameSendMessage(bar[1], GM_SK_IMAGE_MSG_ACTIVATION, reinterpret_cast<uintptr_t>(&activation), 0);
        for (uint32_t k = 0; k < kListCount; ++k) {
            const float x = 16.0f + 200.0f * float(k / 10), y = 600.0f - 40.0f * float(k % 10);
            const FrameId p = list[k] = FrameCreate(window, 0, 100 + k, GmCtlSkProgressProc, 0, nullptr);
            FrameSetRect(p, FramePoint{x, y}, FrameSize{140, 32});
            FrameSendMessage(p, GM_SK_PROGRESS_MSG_SET, kListFirst + k, 0);
            const GmCtlSkStatParams sp{kListFirst + k, 3};
            const FrameId s = stats[k] = FrameCreate(window, 0, 200 + k, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&sp), nullptr);
            FrameSetRect(s, FramePoint{x + 144.0f, y + 8.0f}, FrameSize{48, 16});
        }
        std::vector<uint32_t> items;
        ItemCliBagGetItems(0, &items);
        ASSERT_EQ(items.size(), size_t(kSlots));
        for (uint32_t k = 0; k < kSlots; ++k) {
            const GmCtlItemImageParams ip{kPage[k].display, 0, items[k], GM_ITEM_SOURCE_ITEM};
            const FrameId f = page[k] = FrameCreate(window, 0, 300 + k, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&ip), nullptr);
            FrameSetRect(f, FramePoint{16.0f + 100.0f * float(k), 40}, FrameSize{90, 100});
            FrameSendMessage(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, k == kStackSlot ? 20000u : uintptr_t(uint32_t(-1)), 0);
            if (k == 0) FrameSendMessage(f, GM_ITEM_IMAGE_MSG_SET_KEY, 49, 0);
        }
    }
    // Whether every content model of a frame and of its children (child
    // ids below 16, as the controls number theirs) has its material loaded.
    static bool Loaded(FrameId f) {
        const IFrame::CFrame* c = IFrame::FrameFromId(f);
        if (!c) return true;
        for (const auto& layer : c->content.layers)
            for (HandleRecord* m : layer) {
                const GrModel* model = GrModelFromHandle(m);
                for (uint32_t i = 0; i < model->parts.count; ++i)
                    if (!GrMaterialIsReady(model->parts.data[i]->material)) return false;
            }
        for (uint32_t id = 0; id < 16; ++id)
            if (const FrameId child = FrameGetChild(f, id); child && !Loaded(child)) return false;
        return true;
    }
    // Frames until the texts are in and every control's textures have
    // loaded, then the picture of one more.
    void Settle() {
        std::vector<FrameId> all(std::begin(bar), std::end(bar));
        all.insert(all.end(), std::begin(list), std::end(list));
        all.insert(all.end(), std::begin(stats), std::end(stats));
        all.insert(all.end(), std::begin(page), std::end(page));
        // Loads finish on other threads: frames run until they are in,
        // within a generous bound for a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool       loaded = false;
        while (!loaded && std::chrono::steady_clock::now() < deadline) {
            TextStub::CompleteAll();
            Tick(16);
            loaded = std::all_of(all.begin(), all.end(), Loaded);
        }
        EXPECT_TRUE(loaded) << "the textures never loaded";
        picture.clear();
        Tick(16);
    }
};

TEST_P(IconWindowShot, CTEST_TheBarTheListAndThePageMatchTheirPicture) {
    charclitest::Loopback lb(kChan, channel);
    Serve(lb);
    Build();
    Settle();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    if (const char* dump = std::getenv("VY_ICON_WINDOW_DUMP")) WritePpm(dump, kScreenW, kScreenH, picture);
    const ShotResult r = CompareShot(refs, "window", kScreenW, kScreenH, picture, nullptr, 6);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH / 2);
    // One texture per icon file: the four skill icons and the empty slot's.
    const CIconTextureCache* cache = GmCtlTextureCacheGet();
    ASSERT_NE(cache, nullptr);
    std::set<uint32_t> files;
    for (const IconTextureEntry* e = cache->First(); e; e = cache->Next(e)) files.insert(e->fileId);
    EXPECT_EQ(files, (std::set<uint32_t>{700001, 700002, 700003, 700004, GM_SK_FILE_EMPTY_ICON}));
    EXPECT_EQ(cache->Count(), files.size());
    // The overlays the server's data asked for: the recharge on slot 2, the
    // activation on slot 1; the unknown skill's placeholder and no label for
    // the key past the table on slot 7.
    EXPECT_NE(FrameGetChild(bar[2], GM_SK_CHILD_RECHARGE), 0u);
    EXPECT_NE(FrameGetChild(bar[1], GM_SK_CHILD_ACTIVATION), 0u);
    EXPECT_NE(FrameGetChild(bar[7], GM_SK_CHILD_LOADING), 0u);
    EXPECT_EQ(FrameGetChild(bar[0], GM_SK_CHILD_LOADING), 0u);
    // The three bad values were each logged once as an error, and nothing
    // else was.
    const auto logged = [](const char* what) {
        return std::count_if(g_errors.begin(), g_errors.end(),
                             [what](const std::string& e) { return e.find(what) != std::string::npos; });
    };
    EXPECT_EQ(logged("skill 5000"), 1);
    EXPECT_EQ(logged("key code 200"), 1);
    EXPECT_EQ(logged("count 20000"), 1);
    std::string all;
    for (const std::string& e : g_errors) all += e + "\n";
    EXPECT_EQ(g_errors.size(), 3u) << all;
}

INSTANTIATE_TEST_SUITE_P(Backends, IconWindowShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
