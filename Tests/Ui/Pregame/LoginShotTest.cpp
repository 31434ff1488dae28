// The login frame's pictures on a headless device of each back end, laid
// out by the client's forms: the frame with its login dialog, and each of
// the seven dialog kinds it opens. Each picture is compared with the
// reference Tools/Refs/Ui/Pregame/login-shots paints from the forms and the dialogs'
// placement rules (which also gives the form file the scene loads). A
// handler above each dialog paints its backdrop, and the buttons get solid
// faces by their child id; texts and the controls whose looks come from
// skins not in the scene (edit boxes, lists, the card's cells) are left
// out of the comparison.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActDlgValidation.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiChooseAccount.h"
#include "Ui/Pregame/UiEula.h"
#include "Ui/Pregame/UiMatrixCard.h"

using namespace msgboxshot;

namespace {

uint32_t ShotBackdropProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        MsgBoxBackdrop(rec, w);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// The buttons' faces by child id, as the references paint them: cancel
// red, accept green, decline blue.
uint32_t FaceOf(uint32_t childId) {
    switch (childId) {
    case 1: return 0x903030;
    case 2: return 0x309030;
    default: return 0x3060B0;
    }
}
uint32_t ShotFaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top},
                          g_kit->Fill(FaceOf(FrameGetChildId(rec->frame))), {1, 1}, {0, 0}, 0, nullptr);
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}

const ActFrLoginGc kQuietFrameGc = {[](uint32_t) {}, [](const char16_t*) {}, [](const char16_t*) {}, [] { return 2; }};

const char16_t* const kNames[3] = {u"Many1", u"Many2", u"Many3"};
int Names(uintptr_t list[2]) {
    list[0] = reinterpret_cast<uintptr_t>(kNames);
    list[1] = 3;
    return 0;
}

class LoginShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    std::optional<TestScratch> scratch;
    HArchive                   archive = nullptr;
    std::optional<logintest::PregameFrameEnv> env;
    FrameId                    login = 0;
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_LOGIN_SHOTS")) GTEST_SKIP() << "VY_LOGIN_SHOTS names no reference directory";
        scratch.emplace("loginshot");
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                  nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        {
            // The agreement text the dialog lays out, as Python's codecs wrote it.
            std::ifstream in(VY_SOURCE_DIR "/Tests/Ui/Pregame/data/eula-utf16le.txt", std::ios::binary);
            const std::vector<char> text((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(text.empty());
            HFile f = FileOpenStream(archive, UiEulaFileId(2, 0), 0, FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            FileWrite(f, text.data(), uint32_t(text.size()));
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
        env.emplace();
        ActFrLoginGcSet(&kQuietFrameGc);
        UiChooseAccountSetSource(Names);
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        if (login && FrameIsValid(login)) FrameDestroy(login);
        UiChooseAccountSetSource(nullptr);
        ActFrLoginGcSet(nullptr);
        CycleTest::TearDown();
        env.reset();
        TextStub::Unbind();
        FrameFontsReset();
        FrameFormsReset();
        g_kit = nullptr;
        if (archive) HandleClose(archive);
    }
    ShotResult Shoot(const std::string& step) {
        TextStub::CompleteAll();
        Tick();
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
    }
    static void Expect(const ShotResult& r, const std::string& step) {
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        // The screen around the dialog and the dialog's chrome band are compared.
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH / 2) << step;
    }
};

// Each dialog kind's picture: the frame with the login dialog, then every
// other kind alone over the frame (the login dialog hidden), each where the
// form (or, for the unnamed secondary question, the centre) puts it.
TEST_P(LoginShot, CTEST_TheFrameAndEachDialogKindDrawTheirReferences) {
    login = FrameCreate(root, 128, 0, ActFrLoginProc, 0, u"ActFrLogin");
    const FrameId loginDialog = FrameGetChild(login, ACT_FR_LOGIN_DIALOG_FIRST + uint32_t(ACT_FR_LOGIN_KIND_LOGIN));
    ASSERT_NE(loginDialog, 0u);
    FrameAddHandler(loginDialog, ShotBackdropProc, 0);
    Expect(Shoot("frame"), "frame");

    const uint32_t cells[3] = {3, 41, 80};
    GcAccountData account = logintest::Account(0, u"many@example.com");
    const ActDlgLoginSuccess validation{&account, 2};
    FrameShow(loginDialog, false);
    struct Step {
        const char* name;
        uint32_t    kind;
        uintptr_t   data;
        std::vector<uint32_t> faces;  // the buttons given solid faces
    };
    const Step steps[] = {
        {"eula", ACT_FR_LOGIN_KIND_EULA, 2, {EULA_ACCEPT, EULA_DECLINE}},
        {"matrixcard", ACT_FR_LOGIN_KIND_MATRIX_CARD, reinterpret_cast<uintptr_t>(cells), {MATRIX_CARD_CANCEL}},
        {"rename", ACT_FR_LOGIN_KIND_CHANGE_EMAIL, 0, {}},
        {"validation", ACT_FR_LOGIN_KIND_VALIDATION, reinterpret_cast<uintptr_t>(&validation), {}},
        {"chooseaccount", ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, 0, {}},
        {"secondary", ACT_FR_LOGIN_KIND_SECONDARY, 4, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const FrameId d = ActFrLoginOpenDialog(login, s.kind, 0, s.data);
        ASSERT_NE(d, 0u);
        FrameAddHandler(d, ShotBackdropProc, 0);
        for (uint32_t id : s.faces) {
            ASSERT_NE(FrameGetChild(d, id), 0u) << id;
            FrameAddHandler(FrameGetChild(d, id), ShotFaceProc, 0);
        }
        Expect(Shoot(s.name), s.name);
        FrameDestroy(d);
        Tick();
    }
}

// The comparison sees a dialog out of its place: the agreement moved 8
// units to the right leaves its left band showing the screen and its
// buttons' faces on the backdrop.
TEST_P(LoginShot, CTEST_ADialogOutOfPlaceDoesNotMatch) {
    login = FrameCreate(root, 128, 0, ActFrLoginProc, 0, u"ActFrLogin");
    FrameShow(FrameGetChild(login, ACT_FR_LOGIN_DIALOG_FIRST + uint32_t(ACT_FR_LOGIN_KIND_LOGIN)), false);
    const FrameId d = ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_EULA, 0, 2);
    ASSERT_NE(d, 0u);
    FrameAddHandler(d, ShotBackdropProc, 0);
    for (uint32_t id : {EULA_ACCEPT, EULA_DECLINE}) FrameAddHandler(FrameGetChild(d, id), ShotFaceProc, 0);
    Shoot("eula");
    const FrameRect r = FrameGetOuterRect(d);
    FrameSetRect(d, {r.left + 8, r.bottom}, {r.right - r.left, r.top - r.bottom});
    const ShotResult moved = Shoot("eula");
    EXPECT_GT(moved.wrong, 8u * 400u) << moved.compared;
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
