// The account management screen's pictures on a headless device of each
// back end, laid out by the client's forms: the type choice of a plain and
// of a coin account, the content overview and the password reset page.
// Each is compared with the reference Tools/act-edit-shots paints from the
// forms and the pre-game art's rules: the bottom bar's image along the
// bottom, the panel border under each page's client, and nothing else
// outside the texts and buttons (whose looks are not painted there). The
// tool also writes the form file and the two art images the scene holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Tests/Ui/Pregame/ActEditLines.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActEdit.h"

namespace {

using namespace msgboxshot;

constexpr uint32_t kArt[] = {164426, 164437};

class ActEditShot : public logintest::LoginDialogTest,
                    protected ShotKit,
                    public ::testing::WithParamInterface<ShotBackend> {
protected:
    ActEditShot() : LoginDialogTest("acteditshot") {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_ACT_EDIT_SHOTS")) GTEST_SKIP() << "VY_ACT_EDIT_SHOTS names no reference directory";
        LoginDialogTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        for (uint32_t id : kArt) {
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
        const std::string forms = refs + "/forms.ini";
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
        acteditest::G() = acteditest::Recorded{};
        ActEditGcSet(&acteditest::Recorder());
        ClearAndCaptureEachFrame(Box("capture", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        ActEditGcSet(nullptr);
        FrameFormsReset();
        LoginDialogTest::TearDown();
    }
    void Open(uint32_t style, uint32_t type) {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        acteditest::G().account.type = type;
        screen = FrameCreate(root, style, 2, ActEditProc, 0, u"ActEdit");
        ASSERT_NE(screen, 0u);
        FrameSetRect(screen, {0, 0}, {kScreenW, kScreenH});
    }
    void Shoot(const std::string& step) {
        SCOPED_TRACE(step);
        for (int i = 0; i < 3; ++i) {
            TextStub::CompleteAll();
            Tick();
        }
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty());
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        // The screen around the pages, the bar and the panels between their
        // pages' children are compared.
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH / 5);
    }
    FrameId screen = 0;
};

TEST_P(ActEditShot, DISABLED_EachPageDrawsItsReference) {
    Open(0, 3);
    Shoot("type-default");
    Open(0, 9);
    Shoot("type-coin");
    Open(ACT_EDIT_STYLE_CONTENT, 3);
    Shoot("content");
    Open(ACT_EDIT_STYLE_PASSWORD_RESET, 3);
    Shoot("reset");
}

INSTANTIATE_TEST_SUITE_P(Backends, ActEditShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
