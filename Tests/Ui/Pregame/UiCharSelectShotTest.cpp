// The character select screen on a headless device of each back end, laid
// out by its form, in each sort mode: four characters on maps of four
// regions and one free slot, the cards in the mode's order, each showing
// its region's picture drawn into its preview target. Compared with the
// references Tools/Refs/Ui/Pregame/charselect-shots paints from the form, the selector's
// backdrop band and the carousel's geometry (it also writes the form file
// and the solid pictures the scene's archive holds).
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiPregame.h"

using namespace msgboxshot;

namespace {

// The pictures of the scene's archive, as Tools/Refs/Ui/Pregame/charselect-shots writes them.
constexpr uint32_t kPictures[] = {200570, 164398, 164406, 164414, 164418, 164410};

struct Character {
    const char16_t* name;
    uint32_t        region, pvp;
};
const Character kCharacters[] = {{u"Dara", 1, 0}, {u"Abel", 2, 0}, {u"Cato", 3, 1}, {u"Bo", 4, 0}};

class UiCharSelectShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    std::optional<TestScratch> scratch;
    HArchive                   archive = nullptr;
    FrameId                    owner = 0, screen = 0;
    int32_t                    territory = 0;
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CHARSELECT_SHOTS")) GTEST_SKIP() << "VY_CHARSELECT_SHOTS names no reference directory";
        scratch.emplace("charselectshot");
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                  nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : kPictures) {
            std::ifstream in(refs + "/" + std::to_string(id) + ".tga", std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(bytes.empty()) << id;
            char16_t name[4];
            FileNameFromId(id, name);
            HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            FileWrite(f, bytes.data(), uint32_t(bytes.size()));
            HandleClose(f);
        }
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        const std::string forms = refs + "/forms.ini";
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        GcAccountResetForTest();
        ConstPlaceholderReset();
        ConstMissionPlaceholderReset();
        MsCliResetChapterMasks();
        // No select offer in this territory: no offer query goes out.
        territory = GcApiCache()->territory;
        GcApiCache()->territory = 5;
        // The figures stand far outside their pictures' view.
        CpsPlaceholderSetPlayerModel("box -1 -1 5000 1 1 5002 0x8899AA\n");
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
        owner = Box("owner", root, 0, 0, kScreenW, kScreenH);
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        CycleTest::TearDown();
        CpsPlaceholderSetPlayerModel("");
        GcAccountResetForTest();
        ConstPlaceholderReset();
        ConstMissionPlaceholderReset();
        GcApiCache()->territory = territory;
        PrResetForTest();
        TextStub::Unbind();
        FrameFontsReset();
        FrameFormsReset();
        g_kit = nullptr;
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    static void Add(const Character& c, uint32_t mapId) {
        ConstMissionPlaceholderSet(mapId, MissionDef{c.region, 0, 2, 0});
        GcCharacterSummary* s = GcAccountAddCharacter(c.name);
        CUiChSummary d;
        UiChSummaryReset(&d, mapId);
        d.pvp = c.pvp;
        d.appearance = CharCliAppearanceMakeField(3, 1);
        Array<uint8_t> out(64);
        UiChSummaryEncode(&d, &out);
        s->dataSize = out.count;
        std::memcpy(s->data, out.data, out.count);
        for (uint32_t i = 0; i < 16; ++i) s->key[i] = uint8_t(c.name[0] + i);
    }
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            TextStub::CompleteAll();
            Tick(16);
        }
        // Three seconds of frames: every card has flipped up, the row rests.
        for (int i = 0; i < 180; ++i) Tick(16);
    }
    ShotResult Shoot(const std::string& step) {
        picture.clear();
        Tick(16);
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
    }
};

TEST_P(UiCharSelectShot, CTEST_EachSortModeDrawsItsReference) {
    uint32_t map = 11;
    for (const Character& c : kCharacters) Add(c, map++);
    const uint32_t slots = 1u | (3u << 16);  // 2 + 3 slots
    GcAccountSetFeatures(&slots, 1);
    screen = FrameCreate(owner, 0x80, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
    ASSERT_NE(screen, 0u);
    Settle();
    const FrameId list = FrameGetChild(FrameGetChild(screen, UI_CHAR_SELECT_SORT), 0);
    ASSERT_NE(list, 0u);
    for (const auto& [mode, step] : {std::pair<uint32_t, const char*>{0, "sort-saved"}, {1, "sort-name"}, {2, "sort-pvp"}}) {
        SCOPED_TRACE(step);
        FrameNotifyParent(list, CTL_DROPLIST_CHANGED, mode, 0);
        Settle();
        const ShotResult r = Shoot(step);
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, UiCharSelectShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
