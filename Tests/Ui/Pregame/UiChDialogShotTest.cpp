// The delete, rename and paid rename dialogs of character select on a
// headless device of each back end, each at a fixed place, against the
// references Tools/Refs/Ui/Pregame/chdialog-shots paints from the dialogs' stacking rules
// (which also writes the icon sheet 157942 of the client's data with the
// data maker's image writer). A handler above each dialog paints its
// backdrop; the buttons get solid faces by child id; every text is one
// short line of the scene's 12-pixel font. With the names typed, the name
// creators' rule lines and the paid rename dialog's two icons show the
// met cell of the sheet.
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Pregame/UiChRename.h"
#include "Ui/Pregame/UiNameCreator.h"

using namespace msgboxshot;

namespace {

constexpr uint32_t kIconFile = 157942;

// The backdrop in the chrome's border layer (1), in place of the chrome:
// layer 0 of a modal frame also holds the frame system's shade, and two
// quads of one layer are drawn in no fixed order.
uint32_t ShotBackdropProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & 2u)
            FrameAddImage(rec->frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, g_kit->Fill(kBackdrop),
                          {1, 1}, {0, 0}, 1, nullptr);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Faces by child id: cancel red, the other button green.
uint32_t ShotFaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            const uint32_t id = FrameGetChildId(rec->frame);
            const bool cancel = (FrameGetChildId(FrameGetParent(rec->frame)) == UI_CH_DELETE_DIALOG_ID)
                                    ? id == UI_CH_DELETE_CANCEL
                                    : id == UI_CH_RENAME_CANCEL;
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top},
                          g_kit->Fill(cancel ? 0x903030 : 0x309030), {1, 1}, {0, 0}, 0, nullptr);
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}

class UiChDialogShot : public MsgBoxShotTest {
protected:
    FrameId host = 0;
    UiChDialogShot() : MsgBoxShotTest("VY_CHDIALOG_SHOTS", "chdialogshot") {}
    void PutFiles() override { PutFileFrom(refs + "/" + std::to_string(kIconFile) + ".tga", kIconFile); }
    void BeforeFrames() override {
        GcAccountResetForTest();
        GcApiCache()->paidRenames = 0;
    }
    void StartServices() override { host = Box("host", root, 0, 0, kScreenW, kScreenH); }
    void AfterFrames() override { GcAccountResetForTest(); }
    // Every text the frames asked for becomes one short line.
    static void CompleteTexts() {
        for (int round = 0; round < 4 && TextStub::Live(); ++round) {
            for (auto& p : TextStub::Get().pending) p.text = u"Ab";
            TextStub::CompleteAll();
        }
    }
    ShotResult Shoot(const std::string& step) {
        CompleteTexts();
        Tick();
        CompleteTexts();
        // A second of frames: whatever fades in on a dialog's arrival is done.
        for (int i = 0; i < 60; ++i) Tick(16);
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        return CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
    }
    // The dialog as character select opens it, of the given size (as a
    // popup it is centred on the screen).
    FrameId Open(FrameId (*create)(FrameId, const char16_t*), FramePoint at, FrameSize size) {
        const FrameId d = create(host, u"Yuki");
        EXPECT_NE(d, 0u);
        FrameAddHandler(d, ShotBackdropProc, 0);
        FrameSetRect(d, at, size);
        return d;
    }
};

void Type(FrameId edit, const std::u16string& text) {
    ASSERT_NE(edit, 0u);
    for (char16_t ch : text) {
        const uint32_t rec[3] = {ch, 0, 0};
        FrameDispatch(edit, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
}

// The places Tools/Refs/Ui/Pregame/chdialog-shots paints the dialogs at (left, bottom,
// width, height).
struct Place {
    const char* step;
    FrameId (*create)(FrameId, const char16_t*);
    FramePoint at;
    FrameSize  size;
};
const Place kPlaces[] = {
    {"delete", UiChDeleteCreate, {312, 319}, {400, 130}},
    {"rename", UiChRenameCreate, {262, 234}, {500, 300}},
    {"paidrename", UiChPaidRenameCreate, {262, 154}, {500, 460}},
};

// Each dialog with the names typed: the rows stacked inside the chrome,
// both buttons shown, every rule line's icon and the paid rename dialog's
// two icons showing the met cell of the client data's sheet.
TEST_P(UiChDialogShot, CTEST_EachDialogDrawsItsReference) {
    const uint32_t owned = UI_CH_FEATURE_PAID_RENAMES | (2u << 16);
    GcAccountSetFeatures(&owned, 1);
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.step);
        const FrameId d = Open(p.create, p.at, p.size);
        const bool isDelete = p.create == UiChDeleteCreate;
        for (uint32_t id : isDelete ? std::vector<uint32_t>{UI_CH_DELETE_CANCEL, UI_CH_DELETE_ACCEPT}
                                    : std::vector<uint32_t>{UI_CH_RENAME_CANCEL, UI_CH_RENAME_ACCEPT}) {
            ASSERT_NE(FrameGetChild(d, id), 0u) << id;
            FrameAddHandler(FrameGetChild(d, id), ShotFaceProc, 0);
        }
        CompleteTexts();
        if (isDelete) {
            Type(FrameGetChild(d, UI_CH_DELETE_TYPED), u"Yuki");
        } else {
            const bool paid = p.create == UiChPaidRenameCreate;
            if (paid) Type(FrameGetChild(d, UI_CH_PAID_RENAME_TYPED), u"Yuki");
            const FrameId creator = FrameGetChild(d, paid ? UI_CH_PAID_RENAME_CREATOR : UI_CH_RENAME_CREATOR);
            ASSERT_NE(creator, 0u);
            Type(FrameGetChild(creator, UI_NAME_CHILD_EDIT), u"Brisa Vale");
        }
        const ShotResult r = Shoot(p.step);
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 3 / 4);
        FrameDestroy(d);
        Tick();
    }
}

// The comparison sees a dialog whose rows are out of place: the delete
// dialog 16 units taller (still centred) moves its rows 8 units up and
// its edges 8 units out, top and bottom.
TEST_P(UiChDialogShot, CTEST_ADialogOutOfPlaceDoesNotMatch) {
    const FrameId d = Open(UiChDeleteCreate, {312, 311}, {400, 146});
    for (uint32_t id : {UI_CH_DELETE_CANCEL, UI_CH_DELETE_ACCEPT}) FrameAddHandler(FrameGetChild(d, id), ShotFaceProc, 0);
    CompleteTexts();
    Type(FrameGetChild(d, UI_CH_DELETE_TYPED), u"Yuki");
    const ShotResult moved = Shoot("delete");
    EXPECT_GT(moved.wrong, 8u * 400u) << moved.compared;
}

INSTANTIATE_TEST_SUITE_P(Backends, UiChDialogShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
