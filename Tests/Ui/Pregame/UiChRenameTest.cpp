// The rename, paid rename and delete dialogs over the login layer's account
// cache, typed into and pressed as the player does, with the login layer's
// answers delivered as its application messages: deletion needs the
// normalised typed text to be exactly the character's name (two characters
// that differ only in case and spacing never stand in for each other), the
// renames left never wrap when the server counts more used than owned, a
// new name equal to the old one is refused, and the answers of a request
// are taken only when they name what was asked.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Options.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiChRename.h"
#include "Ui/Pregame/UiNameCreator.h"

using namespace frtest;
using namespace pregametest;

namespace {

struct Told {
    uint32_t       childId, code;
    std::u16string first, second;  // the names the notification carries
};

class UiChRenameTest : public DialogTest {
protected:
    UiChRenameTest() : DialogTest("chrename") {}
    FrameId owner = 0;
    std::vector<Told> heard;
    void SetUp() override {
        DialogTest::SetUp();
        GcAccountResetForTest();
        GcApiCache()->paidRenames = 0;
        for (const char16_t* n : {u"Mira Vale", u"mira  vale", u"Abcdefghi Jklmnopqrs", u"Oren Ash"})
            GcAccountAddCharacter(n);
        owner = Box("owner", root, 0, 0, 1000, 800);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code < FRAME_NOTIFY_FIRST_USER) return FrameCallNext(r, w, l);
            Told t{n->childId, n->code, {}, {}};
            if (n->code == UI_CH_DIALOG_DONE && n->childId == UI_CH_DELETE_DIALOG_ID) {
                t.first = reinterpret_cast<const char16_t*>(n->wparam);
            } else if (n->code == UI_CH_DIALOG_DONE) {
                const auto* names = reinterpret_cast<const UiChRenameNames*>(n->wparam);
                t.first.assign(names->oldName, std::find(names->oldName, names->oldName + 20, u'\0'));
                t.second.assign(names->newName, std::find(names->newName, names->newName + 20, u'\0'));
            }
            heard.push_back(t);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        GcTransResetForTest();
        GcAccountResetForTest();
        GcApiCache()->paidRenames = 0;
        DialogTest::TearDown();
    }
    static void Owned(uint32_t renames) {
        const uint32_t entry = UI_CH_FEATURE_PAID_RENAMES | (renames << 16);
        GcAccountSetFeatures(&entry, 1);
    }
    static void Type(FrameId edit, const std::u16string& text) {
        for (char16_t ch : text) {
            const uint32_t rec[3] = {ch, 0, 0};
            FrameDispatch(edit, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        }
    }
    static void Press(FrameId button) {
        ASSERT_NE(button, 0u);
        FrameSendMessage(button, 70, 0, 0);
    }
    static bool Shown(FrameId dialog, uint32_t child) {
        const FrameId c = FrameGetChild(dialog, child);
        return c && FrameIsShown(c);
    }
    static std::u16string TextOf(FrameId t) {
        Array<char16_t> got(16);
        CtlTextGetSource(t, &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    static void Answer(uint32_t code, uint32_t result, const char16_t* oldName, const char16_t* newName,
                       uint32_t size = sizeof(GcRenameResult)) {
        GcRenameResult r{};
        r.result = result;
        std::u16string o(oldName), n(newName);
        std::copy(o.begin(), o.end(), r.oldName);
        std::copy(n.begin(), n.end(), r.newName);
        // As the event system hands the frame system an application message.
        std::vector<uint8_t> event(12 + size);
        const uint32_t header[3] = {code, 0, size};  // code, key, data size
        std::memcpy(event.data(), header, 12);
        std::memcpy(event.data() + 12, &r, std::min<size_t>(size, sizeof r));
        Send(FRAME_EVT_APP_MSG, event.data(), uint32_t(event.size()));
    }
    // A paid rename dialog for `name` with both names typed.
    FrameId PaidRenameTyped(const char16_t* name, const std::u16string& typed, const std::u16string& newName) {
        const FrameId d = UiChPaidRenameCreate(owner, name);
        Type(FrameGetChild(d, UI_CH_PAID_RENAME_TYPED), typed);
        Type(FrameGetChild(FrameGetChild(d, UI_CH_PAID_RENAME_CREATOR), UI_NAME_CHILD_EDIT), newName);
        return d;
    }
};

TEST_F(UiChRenameTest, DeleteShowsOnlyWhileTheNormalisedTypedTextIsExactlyTheName) {
    struct Case {
        const char16_t* character;
        std::u16string  typed;
        bool            shown;
    };
    const Case cases[] = {
        {u"Mira Vale", u"  mira   vale ", true},  // normalised first
        {u"Mira Vale", u"Mira Vale", true},
        {u"Mira Vale", u"Mira Val", false},
        {u"Mira Vale", u"Mira Vales", false},
        // A name that normalisation would change can never be typed: the
        // other character's name never stands in for it.
        {u"mira  vale", u"mira  vale", false},
        {u"mira  vale", u"Mira Vale", false},
        // A full 20-unit name: nothing may follow it.
        {u"Abcdefghi Jklmnopqrs", u"Abcdefghi Jklmnopqrs", true},
        {u"Abcdefghi Jklmnopqrs", u"Abcdefghi Jklmnopqrst", false},
        {u"Abcdefghi Jklmnopqrs", u"Abcdefghi Jklmnopqrs Mira Vale Oren Ash Abcdefghi Jklmnopqrs Mira", false},
    };
    for (const Case& k : cases) {
        const std::string what(k.typed.begin(), k.typed.end());
        const FrameId d = UiChDeleteCreate(owner, k.character);
        ASSERT_EQ(FrameGetChildId(d), UI_CH_DELETE_DIALOG_ID);
        EXPECT_FALSE(Shown(d, UI_CH_DELETE_ACCEPT)) << what;
        Type(FrameGetChild(d, UI_CH_DELETE_TYPED), k.typed);
        EXPECT_EQ(Shown(d, UI_CH_DELETE_ACCEPT), k.shown) << what;
        FrameDestroy(d);
    }
    EXPECT_TRUE(heard.empty());

    // Delete tells the dialog's own name, as given, and the dialog goes.
    const FrameId d = UiChDeleteCreate(owner, u"Mira Vale");
    Type(FrameGetChild(d, UI_CH_DELETE_TYPED), u"mira vale");
    Press(FrameGetChild(d, UI_CH_DELETE_ACCEPT));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, UI_CH_DIALOG_DONE);
    EXPECT_EQ(heard[0].first, u"Mira Vale");
    EXPECT_FALSE(FrameIsValid(d));
    const FrameId c = UiChDeleteCreate(owner, u"Mira Vale");
    Press(FrameGetChild(c, UI_CH_DELETE_CANCEL));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].code, UI_CH_DIALOG_CANCELLED);
    EXPECT_FALSE(FrameIsValid(c));
}

TEST_F(UiChRenameTest, RenamesLeftNeverWrapWhenMoreAreUsedThanOwned) {
    struct Case {
        uint32_t owned, used, left;
    };
    const Case cases[] = {{3, 1, 2}, {1, 1, 0}, {1, 3, 0}, {0, 0xFFFFFFFFu, 0}, {2, 0xFFFFFFFFu, 0}, {0xFFFF, 0, 0xFFFF}};
    for (const Case& k : cases) EXPECT_EQ(UiChRenamesLeft(k.owned, k.used), k.left) << k.owned << " " << k.used;

    struct DialogCase {
        uint32_t owned, used;
        bool     allowed;
    };
    const DialogCase dialogs[] = {{2, 0, true}, {2, 2, false}, {2, 0xFFFFFFFFu, false}, {0, 0xFFFFFFFFu, false}};
    for (const DialogCase& k : dialogs) {
        const std::string what = std::to_string(k.owned) + " owned, " + std::to_string(k.used) + " used";
        Owned(k.owned);
        GcApiCache()->paidRenames = k.used;
        const FrameId d = PaidRenameTyped(u"Mira Vale", u"Mira Vale", u"Tessa Quill");
        const uint32_t left = UiChRenamesLeft(k.owned, k.used);
        Array<char16_t> header(16);
        CtlTextMlGetSource(FrameGetChild(d, UI_CH_PAID_RENAME_HEADER), &header);
        EXPECT_EQ(std::u16string(header.data),
                  Words(TextEncodeIdArgs(87530, TEXT_PARAM_STR1, u"Mira Vale", TEXT_PARAM_NUM1, left, TEXT_PARAM_END)))
            << what;
        EXPECT_EQ(TextOf(FrameGetChild(d, UI_CH_PAID_RENAME_LEFT_TEXT)), Words(TextEncodeId(left ? 87734 : 87733)))
            << what;
        EXPECT_EQ(TextOf(FrameGetChild(d, UI_CH_PAID_RENAME_MATCH_TEXT)), Words(TextEncodeId(87736))) << what;
        EXPECT_EQ(Shown(d, UI_CH_RENAME_ACCEPT), k.allowed) << what;
        FrameDestroy(d);
    }
}

TEST_F(UiChRenameTest, ANewNameEqualToTheOldOneIsRefusedInBothRenameDialogs) {
    Owned(5);
    struct Case {
        std::u16string newName;
        bool           allowed;
    };
    const Case cases[] = {{u"Mira Vale", false}, {u"Tessa Quill", true}, {u"Tessa", false} /* not a valid name */};
    for (const Case& k : cases) {
        const std::string what(k.newName.begin(), k.newName.end());
        const FrameId paid = PaidRenameTyped(u"Mira Vale", u"Mira Vale", k.newName);
        EXPECT_EQ(Shown(paid, UI_CH_RENAME_ACCEPT), k.allowed) << "paid " << what;
        FrameDestroy(paid);
        const FrameId free = UiChRenameCreate(owner, u"Mira Vale");
        ASSERT_EQ(FrameGetChildId(free), UI_CH_RENAME_DIALOG_ID);
        Type(FrameGetChild(FrameGetChild(free, UI_CH_RENAME_CREATOR), UI_NAME_CHILD_EDIT), k.newName);
        EXPECT_EQ(Shown(free, UI_CH_RENAME_ACCEPT), k.allowed) << "free " << what;
        FrameDestroy(free);
    }
    // The typed current name must match too.
    const FrameId d = PaidRenameTyped(u"Mira Vale", u"Oren Ash", u"Tessa Quill");
    EXPECT_EQ(TextOf(FrameGetChild(d, UI_CH_PAID_RENAME_MATCH_TEXT)), Words(TextEncodeId(87735)));
    EXPECT_FALSE(Shown(d, UI_CH_RENAME_ACCEPT));
}

TEST_F(UiChRenameTest, APaidRenameIsConfirmedSentAndAnsweredOnlyForWhatWasAsked) {
    Owned(2);
    const FrameId d = PaidRenameTyped(u"Mira Vale", u"mira vale", u"Tessa Quill");
    ASSERT_EQ(FrameGetChildId(d), UI_CH_PAID_RENAME_DIALOG_ID);
    ASSERT_TRUE(Shown(d, UI_CH_RENAME_ACCEPT));
    Press(FrameGetChild(d, UI_CH_RENAME_ACCEPT));
    const FrameId box = FrameGetChild(d, UI_CH_PAID_RENAME_CONFIRM);
    ASSERT_NE(box, 0u);
    Press(FrameGetChild(box, DLG_MSG_CHILD_BUTTON6));
    EXPECT_FALSE(FrameIsShown(d));
    EXPECT_NE(FrameGetChild(d, UI_CH_RENAME_WAIT), 0u);
    EXPECT_EQ(GcTransCount(), 1u);  // the request is with the login layer

    // Answers of other requests and short records change nothing.
    Answer(GC_APP_RENAME, 0, u"Mira Vale", u"Tessa Quill");
    Answer(GC_APP_PAID_RENAME, 0, u"Oren Ash", u"Tessa Quill");
    Answer(GC_APP_PAID_RENAME, 0, u"Mira Vale", u"Tessa Quill", 40);
    EXPECT_NE(FrameGetChild(d, UI_CH_RENAME_WAIT), 0u);
    EXPECT_TRUE(heard.empty());

    // A refusal: the error box under the dialog, which stays for another try.
    Answer(GC_APP_PAID_RENAME, 5, u"Mira Vale", u"Tessa Quill");
    EXPECT_EQ(FrameGetChild(d, UI_CH_RENAME_WAIT), 0u);
    EXPECT_TRUE(FrameIsShown(d));
    EXPECT_NE(FrameGetChild(d, UI_CH_RENAME_ERROR), 0u);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(GcGetRenamesUsed(), 0u);
    // A late second answer finds no request.
    Answer(GC_APP_PAID_RENAME, 0, u"Mira Vale", u"Tessa Quill");
    EXPECT_TRUE(heard.empty());

    // Again, and this time it is done: one rename more is used.
    Press(FrameGetChild(d, UI_CH_RENAME_ACCEPT));
    Press(FrameGetChild(FrameGetChild(d, UI_CH_PAID_RENAME_CONFIRM), DLG_MSG_CHILD_BUTTON6));
    Answer(GC_APP_PAID_RENAME, 0, u"Mira Vale", u"Tessa Quill");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].childId, UI_CH_PAID_RENAME_DIALOG_ID);
    EXPECT_EQ(heard[0].code, UI_CH_DIALOG_DONE);
    EXPECT_EQ(heard[0].first, u"Mira Vale");
    EXPECT_EQ(heard[0].second, u"Tessa Quill");
    EXPECT_EQ(GcGetRenamesUsed(), 1u);
    EXPECT_FALSE(FrameIsValid(d));
}

TEST_F(UiChRenameTest, AFreeRenameCountsNoPaidRenameAndCancelledRequestsShowNothing) {
    ParamSetFlag(PARAM_NET_CANCEL, 1);
    const FrameId d = UiChRenameCreate(owner, u"Oren Ash");
    Type(FrameGetChild(FrameGetChild(d, UI_CH_RENAME_CREATOR), UI_NAME_CHILD_EDIT), u"Oren Birch");
    Press(FrameGetChild(d, UI_CH_RENAME_ACCEPT));
    EXPECT_FALSE(FrameIsShown(d));
    // The wait dialog's cancel takes the request back from the login layer.
    ASSERT_EQ(GcTransCount(), 1u);
    const FrameId wait = FrameGetChild(d, UI_CH_RENAME_WAIT);
    ASSERT_NE(wait, 0u);
    EXPECT_TRUE(FrameIsShown(wait));  // the player sees the wait while the dialog is hidden
    Tick();
    Press(FrameGetChild(wait, DLG_MSG_CHILD_BUTTON2));
    EXPECT_EQ(GcTransCount(), 0u);
    Answer(GC_APP_RENAME, 1, u"Oren Ash", u"Oren Birch");  // cancelled
    EXPECT_TRUE(FrameIsShown(d));
    EXPECT_EQ(FrameGetChild(d, UI_CH_RENAME_ERROR), 0u);
    EXPECT_TRUE(heard.empty());
    Press(FrameGetChild(d, UI_CH_RENAME_ACCEPT));
    Answer(GC_APP_RENAME, 0, u"Oren Ash", u"Oren Birch");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, u"Oren Birch");
    EXPECT_EQ(GcGetRenamesUsed(), 0u);
    EXPECT_FALSE(FrameIsValid(d));

    const FrameId c = UiChRenameCreate(owner, u"Oren Ash");
    Press(FrameGetChild(c, UI_CH_RENAME_CANCEL));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].code, UI_CH_DIALOG_CANCELLED);
    EXPECT_FALSE(FrameIsValid(c));
}

}  // namespace
