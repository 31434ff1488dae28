// The account screens' pictures on a headless device of each back end,
// laid out by the client's forms. The management screen: the type choice
// of a plain, a coin and a Halvorn account, the content overview and the password
// reset page; the creation frame: its address page and its e-mail page.
// Each is compared with the reference Tools/Refs/Ui/Pregame/act-edit-shots (or
// Tools/Refs/Ui/Pregame/act-create-shots) paints from the forms and the pre-game art's
// rules: the bottom bar's image along the bottom, the panel border under
// each page's client, and nothing else outside the texts, fields and
// buttons (whose looks are not painted there). The tools also write the
// form file and the two art images the scene holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Tests/Ui/Pregame/ActEditLines.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCrPages.h"
#include "Ui/Pregame/ActCreate.h"
#include "Ui/Pregame/ActEdit.h"

namespace {

using namespace msgboxshot;

constexpr uint32_t kArt[] = {164426, 164437};

class ActShot : public logintest::LoginDialogTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    ActShot(const char* tag, const char* variable) : LoginDialogTest(tag), variable(variable) {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences(variable)) GTEST_SKIP() << variable << " names no reference directory";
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
        ClearAndCaptureEachFrame(Box("capture", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        FrameFormsReset();
        LoginDialogTest::TearDown();
    }
    void Open(FrameProc proc, uint32_t style, uint32_t id, const char16_t* name) {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        screen = FrameCreate(root, style, id, proc, 0, name);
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

private:
    const char* variable;
};

class ActEditShot : public ActShot {
protected:
    ActEditShot() : ActShot("acteditshot", "VY_ACT_EDIT_SHOTS") {}
    void SetUp() override {
        ActShot::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        acteditest::G() = acteditest::Recorded{};
        ActEditGcSet(&acteditest::Recorder());
    }
    void TearDown() override {
        ActShot::TearDown();
        ActEditGcSet(nullptr);
    }
    void OpenEdit(uint32_t style, uint32_t type) {
        acteditest::G().account.type = type;
        Open(ActEditProc, style, 2, u"ActEdit");
    }
};

TEST_P(ActEditShot, CTEST_EachPageDrawsItsReference) {
    OpenEdit(0, 3);
    Shoot("type-default");
    OpenEdit(0, 9);
    Shoot("type-coin");
    OpenEdit(0, 8);
    Shoot("type-halvorn");
    OpenEdit(ACT_EDIT_STYLE_CONTENT, 3);
    Shoot("content");
    OpenEdit(ACT_EDIT_STYLE_PASSWORD_RESET, 3);
    Shoot("reset");
}

INSTANTIATE_TEST_SUITE_P(Backends, ActEditShot, ::testing::ValuesIn(kBackends), BackendName);

const ActCreateGc kQuietCreate = {[](const char16_t*, const char16_t*) {},
                                  [](const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*) {},
                                  [](uint32_t) {}, [] {}};

class ActCreateShot : public ActShot {
protected:
    ActCreateShot() : ActShot("actcreateshot", "VY_ACT_CREATE_SHOTS") {}
    void SetUp() override {
        ActShot::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ActCreateGcSet(&kQuietCreate);
    }
    void TearDown() override {
        ActShot::TearDown();
        ActCreateGcSet(nullptr);
    }
    FrameId Page(uint32_t page, uint32_t id) const { return FrameGetChild(FrameGetChild(screen, page), id); }
    void    Set(uint32_t id, const std::u16string& text) { logintest::Type(Page(ACT_CREATE_ADDRESS, id), text); }
};

TEST_P(ActCreateShot, CTEST_EachPageDrawsItsReference) {
    Open(ActCreateProc, 0, 1, u"ActCreate");
    Shoot("create-address");
    Set(ACT_CR_ADDR_FIRST_EDIT, u"Kael");
    Set(ACT_CR_ADDR_LAST_EDIT, u"Doran");
    Set(ACT_CR_ADDR_LINE2_EDIT, u"2 Mill Lane");
    Set(ACT_CR_ADDR_CITY_EDIT, u"Brest");
    Set(ACT_CR_ADDR_POSTAL_EDIT, u"29200");
    const FrameId  list = Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_COUNTRY);
    const uint32_t fr = uint32_t(u'F') | uint32_t(u'R') << 16;
    bool           chosen = false;
    for (uint32_t i = 0; i < 64 && !chosen; ++i)
        if (CtlDropListGetItemValue(list, i) == fr) {
            FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, i, 0);
            FrameNotifyParent(list, CTL_DROPLIST_CHANGED, i, 0);
            chosen = true;
        }
    ASSERT_TRUE(chosen) << "no France in the list";
    const FrameId next = FrameGetChild(screen, ACT_CREATE_NEXT);
    ASSERT_TRUE(next && FrameIsShown(next)) << "the address page is complete";
    FrameNotifyParent(next, 6, 0, 0);
    ASSERT_TRUE(FrameIsShown(FrameGetChild(screen, ACT_CREATE_EMAIL)));
    Shoot("create-email");
}

INSTANTIATE_TEST_SUITE_P(Backends, ActCreateShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
