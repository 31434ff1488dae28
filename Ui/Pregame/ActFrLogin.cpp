/*
 * Runs the login screen, a frame that holds the login dialog, the Motd panel, the rating marks and
 * the dialogs that can follow a sign-in. A login success passes through gates in a fixed order:
 * address validation, EULA, matrix card, then ActFrLoginFinish, which tells the parent. A gate
 * either opens its dialog and returns, or calls the next gate at once; the dialog's notification
 * to OnChildNotify later resumes the sequence or cancels it through ActFrLoginBackToLogin.
 * ActFrLoginState, kept in the frame's user data from create to destroy, carries the account copy
 * and the records whose addresses the dialogs receive.
 */
#include "Ui/Pregame/ActFrLogin.h"

#include <string.h>

#include <cstdio>
#include <cstring>

#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcPortal.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Pregame/ActCtlChangeEmail.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgValidation.h"
#include "Ui/Pregame/UiServices.h"
#include "Ui/Controls/UiCtlHideUi.h"
#include "Ui/Pregame/UiChooseAccount.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiEula.h"
#include "Ui/Pregame/UiMatrixCard.h"
#include "Ui/Pregame/UiMotd.h"
#include "Ui/Pregame/UiPregame.h"

// A row's index is its dialog kind, and the child id is ACT_FR_LOGIN_DIALOG_FIRST plus that index,
// so the row order must follow the ACT_FR_LOGIN_KIND values. The name is also what the form places
// the dialog by; the row without one is positioned in code.
const ActFrLoginDialogRow ACT_FR_LOGIN_DIALOGS[ACT_FR_LOGIN_KIND_COUNT] = {
    {u"Eula", UiEulaProc, 292, 0},
    {u"Login", ActDlgLoginProc, 173, 0},
    {u"MatrixCard", UiMatrixCardProc, 58760, 0},
    {u"Rename", ActCtlChangeEmailProc, 311, 0},
    {u"ValidationError", ActDlgValidationProc, 333, 0},
    {u"ChooseAccount", UiChooseAccountProc, 1, 0},
    {nullptr, ActDlgLoginSecondaryProc, 1, 0},
};

namespace {

// Title ids from this value up are not set by ActFrLoginOpenDialog. The ids in the table above are
// all below it, the largest being 58760.
constexpr uint32_t kTextLiteral = 100298;
constexpr uint32_t kTextOptions = 1345, kTextRatingKorea = 73187, kTextEmailChanged = 315, kTextMailSent = 338;
constexpr uint32_t kOptionsStyle = 0x20000, kRatingTextStyle = 0x4000;
constexpr uint32_t kRatingTextFont = 8, kRatingTextStyleNumber = 7;
constexpr uint32_t kPrefAutoHideUi = 20;
constexpr uint32_t kBroadcastOpenOptions = 0x1000016C;
constexpr uint32_t kBottomBarImage = ACT_FR_LOGIN_BOTTOM_BAR_IMAGE, kRatingImage = 106033;
constexpr float    kBottomBarHeight = 64;
// The request kind passed to cancelRequest when the user backs out before a login result has come.
constexpr uint32_t kRequestLogin = 1;
constexpr int32_t  kRegionKorea = 1;
constexpr uint32_t kDlgUser = 6;  // first notification code of a dialog

// constexpr so that OnChildNotify can use the dialog ids as case labels.
constexpr uint32_t Id(uint32_t kind) { return ACT_FR_LOGIN_DIALOG_FIRST + kind; }

// Image id, width, height and the offset of the picture's top edge from the frame's top edge.
// Heights grow upwards, so -18 puts the top edge 18 units below the frame's and 26 puts it 26
// units above.
constexpr ActFrLoginLogo kLogos[3] = {{134737, 512, 128, -18}, {164309, 512, 256, 0}, {199311, 512, 256, 26}};

void RealAcceptEula(uint32_t version) { GcAcceptEula(version); }
void RealSendAnswer(const char16_t* answer) { GcSendMatrixCardAnswer(answer); }
const ActFrLoginGc kRealGc = {RealAcceptEula, RealSendAnswer, GcPortalSelectAccount, GcGetTerritory};
// Not null at any time: ActFrLoginGcSet replaces null with the real table.
const ActFrLoginGc* s_gc = &kRealGc;

const ActFrLoginGc& Gc() { return *s_gc; }

// Null before FRAME_MSG_CREATE has stored the state and again after FRAME_MSG_DESTROY has freed
// it. The functions here that use the state do not test for that.
ActFrLoginState* StateOf(FrameId login) { return reinterpret_cast<ActFrLoginState*>(FrameGetUserData(login)); }

// A child that is already being destroyed counts as gone. Code that has just destroyed a dialog
// can therefore open another under the same id without tripping the assert in
// ActFrLoginOpenDialog.
FrameId Live(FrameId frame, uint32_t id) {
    const FrameId c = FrameGetChild(frame, id);
    return c && !FrameIsDestroying(c) ? c : 0;
}
FrameId Dialog(FrameId login, uint32_t kind) { return Live(login, ACT_FR_LOGIN_DIALOG_FIRST + kind); }

// Does nothing when no such dialog is up, so callers need not check first.
void DestroyDialog(FrameId login, uint32_t kind) {
    if (const FrameId d = Dialog(login, kind)) FrameDestroy(d);
}

// Every dialog but the login dialog itself: while one is up the login
// dialog and the panel stay disabled.
bool OtherDialogUp(FrameId login) {
    // Existence counts, not visibility: a matrix card hidden while its answer is on the way still
    // keeps the login dialog disabled.
    for (uint32_t kind = 0; kind < ACT_FR_LOGIN_KIND_COUNT; ++kind)
        if (kind != ACT_FR_LOGIN_KIND_LOGIN && Dialog(login, kind)) return true;
    return false;
}

// The counterpart is ActFrLoginBackToLogin, which enables both again. With panelToo false the Motd
// panel stays usable, as it does beside the validation dialog.
void DisableLogin(FrameId login, bool panelToo) {
    if (const FrameId d = Dialog(login, ACT_FR_LOGIN_KIND_LOGIN)) FrameEnable(d, false);
    if (panelToo)
        if (const FrameId motd = Live(login, ACT_FR_LOGIN_MOTD)) FrameEnable(motd, false);
}

// Can be called repeatedly: creation and each GC_APP_CHAT_FILTER message come here, and a panel
// that is already up is left alone. The form is applied again because a new child gets its place
// from it.
void EnsureMotd(FrameId login) {
    if (Live(login, ACT_FR_LOGIN_MOTD)) return;
    FrameCreate(login, 0, ACT_FR_LOGIN_MOTD, UiMotdProc, 0, u"Motd");
    FrameApplyForm(login, u"ActFrLogin");
}

// ---------------------------------------------------------------- children drawn here

// The reason picture: the left 167 x 128 texels of the rating sheet in a
// bordered frame grown by 3, 5, 3 and 12 units (left, bottom, right, top).
uint32_t RatingReasonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (!rec->frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (!(c->layers & 1u)) break;
        char16_t name[4];
        FileNameFromId(kRatingImage, name);
        // The picture shares its 256 x 128 sheet with the rating mark. ActFrLoginUpdateRating cuts
        // the sheet into cells 85 wide and uses cell 2, which starts at texel 170, to the right of
        // these 167 texels.
        const uint32_t source[4] = {0, 0, 167, 128};
        FrameAddImageFile(rec->frame, {0, 0, 167, 128}, name, {256, 128}, source, 0, 0, 0, nullptr);
        FrameAddOutline(rec->frame, {-3, -5, c->width + 3, c->height + 12}, 0xFFFFFFFFu, 0, 0, nullptr);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(wparam);
        // The answer is written through wparam, and returning without FrameCallNext keeps the
        // handlers further down from replacing it.
        in[0] = 9, in[1] = 10, in[2] = 9, in[3] = 3;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// ---------------------------------------------------------------- the post-login sequence

void OnLoginSuccess(FrameId login, const ActDlgLoginSuccess* success) {
    // Start of the sequence after a sign-in. A success without an account is dropped before the
    // state or a dialog is touched.
    ActFrLoginState* s = StateOf(login);
    if (!success || !success->account) return;
    // Copied because the later gates, the notices and the parent read the account long after this
    // notification has returned.
    s->account = *success->account;
    s->validationState = success->validationState;
    // A matrix-card result that belongs to an earlier sequence is dropped from here on.
    s->matrixAwaited = false;
    DestroyDialog(login, ACT_FR_LOGIN_KIND_SECONDARY);
    // A second success while a dialog of the sequence is still up (the
    // login layer answered again) starts the sequence afresh.
    for (uint32_t kind : {ACT_FR_LOGIN_KIND_EULA, ACT_FR_LOGIN_KIND_MATRIX_CARD, ACT_FR_LOGIN_KIND_CHANGE_EMAIL,
                          ACT_FR_LOGIN_KIND_VALIDATION, ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT})
        DestroyDialog(login, kind);
    // States 2 and 3 stop at the validation dialog; other values go straight to the EULA gate.
    if (s->validationState == 2 || s->validationState == 3) {
        DisableLogin(login, false);
        // A field and not a local, since its address goes to the dialog and must outlive this
        // call.
        s->validation = {&s->account, s->validationState};
        ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_VALIDATION, 0, reinterpret_cast<uintptr_t>(&s->validation));
        return;
    }
    ActFrLoginCheckEula(login);
}

// Shared way out for a user who is already signed in but gives up at a gate. The dialog goes
// first, because ActFrLoginBackToLogin enables the login dialog without looking for others.
void LogoutAndBack(FrameId login, uint32_t kind) {
    DestroyDialog(login, kind);
    ActLoginGcGet().logout();
    ActFrLoginBackToLogin(login);
}

// Notification codes have a meaning only together with the child id: code 6 is the options button
// in one case and the secondary question's cancel in another. Pointers in n->wparam may belong to
// the sending dialog, so they are read before that dialog is destroyed.
void OnChildNotify(FrameId login, const FrameNotifyRecord* n) {
    ActFrLoginState* s = StateOf(login);
    const uint32_t code = n->code;
    switch (n->childId) {
    case ACT_FR_LOGIN_HIDE_UI:
        // Code 7 stores the flag as 1 and code 8 as 0; ActFrLoginCreate reads it back for the next
        // login frame.
        if (code == 7 || code == 8) PrSetFlag(kPrefAutoHideUi, code == 7 ? 1 : 0);
        break;
    case ACT_FR_LOGIN_OPTIONS:
        if (code == 6) FrameBroadcast(kBroadcastOpenOptions, 0, 0);
        break;
    case Id(ACT_FR_LOGIN_KIND_EULA):
        if (code == EULA_ACCEPTED) {
            // The version accepted is the one the dialog reports in wparam, read before the dialog
            // goes. The matrix-card gate follows.
            Gc().acceptEula(uint32_t(n->wparam));
            DestroyDialog(login, ACT_FR_LOGIN_KIND_EULA);
            ActFrLoginCheckMatrixCard(login);
        } else if (code == EULA_DECLINED) {
            LogoutAndBack(login, ACT_FR_LOGIN_KIND_EULA);
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_LOGIN):
        switch (code) {
        case ACT_DLG_LOGIN_SUCCESS: OnLoginSuccess(login, reinterpret_cast<const ActDlgLoginSuccess*>(n->wparam)); break;
        case ACT_DLG_LOGIN_CREATE_ACCOUNT:
            // The region the server sent wins; -1 means none has come, and the country class
            // stands in. With region -1 and country class 1 the parent gets 1. The value is kept
            // in the state because the parent receives its address.
            s->createValue = s->region == -1 ? s->countryClass : s->region;
            FrameNotifyParent(login, ACT_FR_LOGIN_CREATE_ACCOUNT, reinterpret_cast<uintptr_t>(&s->createValue), 0);
            break;
        case ACT_DLG_LOGIN_RESET_PASSWORD: FrameNotifyParent(login, ACT_FR_LOGIN_RESET_PASSWORD, n->wparam, 0); break;
        case ACT_DLG_LOGIN_CHOOSE_ACCOUNT:
            DisableLogin(login, true);
            DestroyDialog(login, ACT_FR_LOGIN_KIND_SECONDARY);
            // A second request can find the first chooser still up, and ActFrLoginOpenDialog
            // asserts that the kind is free.
            DestroyDialog(login, ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT);
            ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, 0, 0);
            break;
        case ACT_DLG_LOGIN_SECONDARY_AUTH:
            DisableLogin(login, true);
            // The portal may ask again (a new question replaces the old one).
            DestroyDialog(login, ACT_FR_LOGIN_KIND_SECONDARY);
            ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_SECONDARY, 0, n->wparam);
            break;
        default: break;
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_MATRIX_CARD):
        if (code == MATRIX_CARD_ANSWERED) {
            const auto* answer = reinterpret_cast<const char16_t*>(n->wparam);
            // Set before the answer is sent, so that ActFrLoginOnResult accepts the result however
            // soon it arrives.
            s->matrixAwaited = true;
            Gc().sendMatrixCardAnswer(answer ? answer : u"");
            // Hidden, not destroyed: a wrong answer shows the same card again for another try, and
            // its existence keeps the login dialog disabled meanwhile.
            FrameShow(n->frame, false);
        } else if (code == MATRIX_CARD_CANCELLED) {
            s->matrixAwaited = false;
            LogoutAndBack(login, ACT_FR_LOGIN_KIND_MATRIX_CARD);
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_CHANGE_EMAIL):
        if (code == ACT_CTL_CHANGE_EMAIL_CHANGED) {
            // The addresses are copied before the dialog that holds the result goes.
            char16_t before[65] = {}, after[65] = {};
            if (const auto* r = reinterpret_cast<const GcChangeEmailResult*>(n->wparam)) {
                std::memcpy(before, r->oldEmail, sizeof r->oldEmail);
                std::memcpy(after, r->newEmail, sizeof r->newEmail);
            }
            DestroyDialog(login, ACT_FR_LOGIN_KIND_CHANGE_EMAIL);
            ActLoginGcGet().logout();
            if (const FrameId d = Dialog(login, ACT_FR_LOGIN_KIND_LOGIN)) FrameSendMessage(d, ACT_DLG_LOGIN_MSG_CLEAR_ALL, 0, 0);
            ActFrLoginBackToLogin(login);
            // Created after ActFrLoginBackToLogin, which moves the focus to the login dialog and
            // would otherwise take it from the notice.
            UiErrorCreateBox(login, ACT_FR_LOGIN_NOTICE_EMAIL,
                             TextEncodeIdArgs(kTextEmailChanged, TEXT_PARAM_STR1, before, TEXT_PARAM_STR2, after,
                                              TEXT_PARAM_END),
                             1, 0);
        } else if (code == ACT_CTL_CHANGE_EMAIL_CANCELLED) {
            LogoutAndBack(login, ACT_FR_LOGIN_KIND_CHANGE_EMAIL);
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_VALIDATION):
        switch (code) {
        case ACT_DLG_VALIDATION_CHANGE_ADDRESS:
            // The old dialog is replaced by the address change within the same signed-in session.
            // The login dialog stays disabled throughout.
            DestroyDialog(login, ACT_FR_LOGIN_KIND_VALIDATION);
            DisableLogin(login, false);
            ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_CHANGE_EMAIL, 0, 0);
            break;
        case ACT_DLG_VALIDATION_CANCELLED: LogoutAndBack(login, ACT_FR_LOGIN_KIND_VALIDATION); break;
        case ACT_DLG_VALIDATION_WITHOUT:
            DestroyDialog(login, ACT_FR_LOGIN_KIND_VALIDATION);
            // Going on without validation rejoins the sequence at the same gate an account with
            // another validation state enters directly.
            ActFrLoginCheckEula(login);
            break;
        case ACT_DLG_VALIDATION_MAIL_SENT: {
            // The account signs in again once its address is validated: the
            // session that asked for the mail ends here.
            LogoutAndBack(login, ACT_FR_LOGIN_KIND_VALIDATION);
            char16_t email[65] = {};
            // The state's account copy is still there after the logout, so the notice can name the
            // address.
            std::memcpy(email, s->account.email, sizeof s->account.email);
            UiErrorCreateBox(login, ACT_FR_LOGIN_NOTICE_MAIL,
                             TextEncodeIdArgs(kTextMailSent, TEXT_PARAM_STR1, email, TEXT_PARAM_END), 1, 0);
            break;
        }
        default: break;
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT):
        if (code == CHOOSE_ACCOUNT_CHOSEN) {
            const auto* name = reinterpret_cast<const char16_t*>(n->wparam);
            // A missing name becomes an empty string, and a long one is cut to fit the 65
            // characters including the terminator.
            char16_t chosen[65] = {};
            if (name) StrCopy(chosen, name, 65);
            Gc().portalSelectAccount(chosen);
            DestroyDialog(login, ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT);
            ActFrLoginBackToLogin(login);
            // The portal goes on with the chosen account: its login result
            // comes to the login dialog as after any start.
            if (const FrameId d = Dialog(login, ACT_FR_LOGIN_KIND_LOGIN)) ActDlgLoginAwaitResult(d);
        } else if (code == CHOOSE_ACCOUNT_CANCELLED) {
            DestroyDialog(login, ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT);
            // The choice of account comes before the login result, so what has to end here is a
            // pending request and not a session; hence cancelRequest where the later dialogs use
            // logout.
            ActLoginGcGet().cancelRequest(kRequestLogin);
            ActFrLoginBackToLogin(login);
        }
        break;
    case Id(ACT_FR_LOGIN_KIND_SECONDARY):
        if (code == kDlgUser) {
            DestroyDialog(login, ACT_FR_LOGIN_KIND_SECONDARY);
            ActLoginGcGet().cancelRequest(kRequestLogin);
            ActFrLoginBackToLogin(login);
        }
        break;
    case ACT_FR_LOGIN_ERROR:
        if (code == UI_ERROR_DISMISSED && FrameIsValid(n->frame)) FrameDestroy(n->frame);
        break;
    default: break;
    }
}

}  // namespace

// Stretches the 256 x 64 picture across the whole width at a fixed height: on a bar 1024 units
// wide each texel covers 4 units across and 1 up. Painting happens before FrameCallNext, in the
// pass with layer bit 0.
uint32_t ActFrLoginBottomBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1u) {
            char16_t name[4];
            FileNameFromId(kBottomBarImage, name);
            const uint32_t source[4] = {0, 0, 256, 64};
            FrameAddImageFile(rec->frame, {0, 0, c->width, kBottomBarHeight}, name, {256, 64}, source, 0, 0, 0,
                              nullptr);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The pointer is kept, not the table's contents, so the caller's table must live until it is
// replaced.
void ActFrLoginGcSet(const ActFrLoginGc* gc) { s_gc = gc ? gc : &kRealGc; }

// The pointer is good until the login frame is destroyed, which frees the state.
const ActFrLoginState* ActFrLoginGetState(FrameId login) { return StateOf(login); }

// One match in either language is enough, and 6 is tested before 7: text language 7 with user
// language 6 gives variant 1.
uint32_t ActFrLoginLogoVariant(int32_t textLanguage, int32_t userLanguage) {
    if (textLanguage == 6 || userLanguage == 6) return 1;
    if (textLanguage == 7 || userLanguage == 7) return 2;
    return 0;
}

ActFrLoginLogo ActFrLoginGetLogo(uint32_t variant) {
    ASSERT(variant < 3);
    return kLogos[variant];
}

// Creates the dialog of a kind with userData as its create parameter. The kind must not be up
// already; callers that can meet an old one destroy it first. Returns 0 if the frame could not be
// created, and does not disable the login dialog itself, which is the caller's part.
FrameId ActFrLoginOpenDialog(FrameId login, uint32_t kind, uint32_t style, uintptr_t userData) {
    ASSERT(kind < ACT_FR_LOGIN_KIND_COUNT);
    ASSERT(!Dialog(login, kind));
    const ActFrLoginDialogRow& row = ACT_FR_LOGIN_DIALOGS[kind];
    const FrameId d = FrameCreate(login, style, ACT_FR_LOGIN_DIALOG_FIRST + kind, row.proc, userData, row.name);
    if (!FrameIsValid(d)) return 0;
    FrameAddHandler(d, UiCtlDlgProc, row.chromeFlags);
    if (row.titleText < kTextLiteral) FrameSetTitle(d, TextEncodeId(row.titleText));
    FrameApplyForm(login, u"ActFrLogin");
    // The secondary question has no name, so no place in the form: it is
    // centred on the login frame instead of sitting at its bottom left
    // corner.
    if (!row.name) {
        // The height is top minus bottom because the vertical axis points up. In an area of 1024 x
        // 768 a dialog of 400 x 200 would get its corner at ((1024 - 400) / 2, (768 - 200) / 2) =
        // (312, 284).
        const FrameRect area = FrameGetClientRect(login);
        const FrameSize size = ACT_DLG_SECONDARY_SIZE;
        FrameSetRect(d, {((area.right - area.left) - size.width) / 2, ((area.top - area.bottom) - size.height) / 2},
                     size);
    }
    char name[32] = "secondary question";
    if (row.name) StrToUtf8(name, sizeof name, row.name);
    UiSay("login frame shows its dialog of kind %u (\"%s\")", kind, name);
    return d;
}

// Does not check whether another dialog is up. Callers destroy theirs first, and the
// FRAME_MSG_ENABLED handler asks OtherDialogUp before it calls.
void ActFrLoginBackToLogin(FrameId login) {
    if (const FrameId d = Dialog(login, ACT_FR_LOGIN_KIND_LOGIN)) {
        FrameEnable(d, true);
        FrameShow(d, true);
        FrameSetFocus(d);
    }
    if (const FrameId motd = Live(login, ACT_FR_LOGIN_MOTD)) FrameEnable(motd, true);
}

void ActFrLoginUpdateRating(FrameId login) {
    const ActFrLoginState* s = StateOf(login);
    const int32_t value = s->region == -1 ? s->countryClass : s->region;
    // The rating frame's user data holds the value it was built for, so a region message that
    // repeats the value leaves the children as they are. Country class 1 followed by region 1
    // rebuilds nothing, while region 2 removes all three children.
    if (const FrameId rating = Live(login, ACT_FR_LOGIN_RATING); rating && int32_t(FrameGetUserData(rating)) == value)
        return;
    for (uint32_t id : {ACT_FR_LOGIN_RATING, ACT_FR_LOGIN_RATING_REASON, ACT_FR_LOGIN_RATING_TEXT})
        if (const FrameId c = Live(login, id)) FrameDestroy(c);
    if (value == kRegionKorea) {
        char16_t name[4];
        FileNameFromId(kRatingImage, name);
        const HFrameImageList list = FrameImageListCreateNamed(0, 7, 0, 85, 128, 256, 128, name, 3);
        const FrameId rating = FrameCreate(login, 0, ACT_FR_LOGIN_RATING, CtlImageListProc, 0, u"RatingKorea");
        // Without a list the mark stays empty, but the frame, its value and the explanation are
        // still set up.
        if (list) {
            const CtlImageListCell cell{list, 2};
            FrameSendMessage(rating, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
            // Gives up this function's own handle; otherwise each rebuild would leave a list
            // behind.
            HandleClose(list);
        }
        // This is what the early return above compares on the next call.
        FrameSetUserData(rating, uintptr_t(uint32_t(value)));
        const FrameId reason = FrameCreate(login, 0, ACT_FR_LOGIN_RATING_REASON, RatingReasonProc, 0,
                                           u"RatingKoreaReason");
        FrameSetSize(reason, {167, 128});
        const FrameId text = FrameCreate(login, kRatingTextStyle, ACT_FR_LOGIN_RATING_TEXT, CtlTextProc, 0,
                                         u"RatingKoreaTxt");
        CtlTextSetText(text, TextEncodeId(kTextRatingKorea));
        FrameSendMessage(text, CTL_TEXT_SET_STYLE, kRatingTextFont, 0);
        FrameSetTextStyle(text, kRatingTextStyleNumber);
    }
    FrameApplyForm(login, u"ActFrLogin");
}

// Second gate. It is entered from a login success that needs no validation and from the validation
// dialog's choice to go on without it.
void ActFrLoginCheckEula(FrameId login) {
    const ActFrLoginState* s = StateOf(login);
    uint32_t version = 0;
    if (UiEulaNeeded(Gc().getTerritory(), s->account.byte17 & 0xFFu, &version)) {
        DisableLogin(login, true);
        // The territory travels as a plain value, not as a pointer. The step through uint32_t
        // keeps a negative one from being sign-extended: -1 arrives as 0xFFFFFFFF.
        ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_EULA, 0, uintptr_t(uint32_t(Gc().getTerritory())));
        return;
    }
    ActFrLoginCheckMatrixCard(login);
}

// Last gate: an account without has34 is finished at once.
void ActFrLoginCheckMatrixCard(FrameId login) {
    ActFrLoginState* s = StateOf(login);
    if (!s->account.has34) {
        ActFrLoginFinish(login);
        return;
    }
    DisableLogin(login, true);
    // The dialog gets the address of this copy, which lives as long as the state. The size comes
    // from cells, so data34 must hold at least that many bytes.
    std::memcpy(s->cells, s->account.data34, sizeof s->cells);
    // No answer has gone out for this card yet, so a result that comes now is dropped.
    s->matrixAwaited = false;
    ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_MATRIX_CARD, 0, reinterpret_cast<uintptr_t>(s->cells));
}

// Hides the login frame but leaves its destruction to others. The notification is the last step
// and the state is not touched after it; the account pointer it carries points into the state and
// is good only while the login frame lives.
void ActFrLoginFinish(FrameId login) {
    ActFrLoginState* s = StateOf(login);
    FrameShow(login, false);
    UiSay("login frame: signed in, %u characters listed; handing over to character select", GcAccountCharacterCount());
    FrameNotifyParent(login, ACT_FR_LOGIN_LOGGED_IN, reinterpret_cast<uintptr_t>(&s->account), 0);
}

// Handles the login layer's messages. The value is the first 4 bytes of the payload, copied out so
// that its alignment does not matter; it stays 0 when the payload is shorter, so a case where 0
// has a meaning must look at hasValue.
void ActFrLoginOnResult(FrameId login, const FrameAppMsgRecord* m) {
    ActFrLoginState* s = StateOf(login);
    uint32_t value = 0;
    const bool hasValue = m->size >= 4 && m->data;
    if (hasValue) std::memcpy(&value, m->data, 4);
    switch (m->code) {
    case GC_APP_AUTH_STATUS:
        if (!hasValue) {
            LogMsgA(LOG_LEVEL_ERROR, "ActFrLogin: region message of %u bytes refused", m->size);
            break;
        }
        // A value of 0xFFFFFFFF becomes -1, which means no region and brings the country class
        // back into use.
        s->region = int32_t(value);
        ActFrLoginUpdateRating(login);
        break;
    case GC_APP_CHAT_FILTER: EnsureMotd(login); break;
    case GC_APP_LOGIN_CODE: {
        // Only the answer that went out has a result: any other is the
        // server's (or a stale one after a cancel) and signs nobody in.
        const FrameId card = Dialog(login, ACT_FR_LOGIN_KIND_MATRIX_CARD);
        if (!card || !s->matrixAwaited) {
            LogMsgA(LOG_LEVEL_ERROR, "ActFrLogin: matrix-card result %u while no answer is awaited, dropped", value);
            break;
        }
        if (!hasValue) {
            LogMsgA(LOG_LEVEL_ERROR, "ActFrLogin: matrix-card result of %u bytes counts as wrong", m->size);
            // Needed because value is still 0 after a short payload, and 0 is the code that signs
            // in.
            value = 0xFFFFFFFFu;
        }
        s->matrixAwaited = false;
        // Undoes the hiding done when the answer went out, so that after a wrong answer the user
        // can try again or cancel.
        FrameShow(card, true);
        if (value == 0) {
            FrameDestroy(card);
            ActFrLoginFinish(login);
        } else {
            const uint32_t record = value;
            // One error box at a time under this id: the next wrong answer replaces a box that was
            // not dismissed.
            if (const FrameId old = Live(login, ACT_FR_LOGIN_ERROR)) FrameDestroy(old);
            UiErrorShow(login, ACT_FR_LOGIN_ERROR, GC_APP_LOGIN_CODE, &record, sizeof record);
        }
        break;
    }
    default: break;
    }
}

// Signs in through the login dialog as if the password had been entered there. Without a login
// dialog the call has no effect.
void ActFrLoginSubmitPassword(FrameId login, const char16_t* password) {
    if (const FrameId d = Dialog(login, ACT_FR_LOGIN_KIND_LOGIN))
        FrameSendMessage(d, ACT_DLG_LOGIN_MSG_LOGIN_WITH, reinterpret_cast<uintptr_t>(password), 0);
}

// Builds the children of a new login frame. createParam is the account's e-mail address as a
// string, or 0. The state must already be in the user data, since the rating and the dialogs'
// notifications read it.
void ActFrLoginCreate(FrameId login, uintptr_t createParam) {
    ActFrLoginState* s = StateOf(login);
    const FrameId hide = FrameCreate(login, 0, ACT_FR_LOGIN_HIDE_UI, UiCtlHideUiProc, 0, u"HideUi");
    if (PrGetFlag(kPrefAutoHideUi)) FrameSendMessage(hide, 71, 1, 0);
    const FrameId dialog = ActFrLoginOpenDialog(login, ACT_FR_LOGIN_KIND_LOGIN, 0, createParam);
    // The pre-game frame names the account's e-mail: the account box shows it.
    if (const auto* email = reinterpret_cast<const char16_t*>(createParam); dialog && email && email[0]) {
        const FrameId page = ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS));
        // Each step of the lookup may yield 0, in which case the box keeps its text.
        if (const FrameId edit = page ? FrameGetChild(page, ACT_CTL_LOGIN_EDIT_ACCOUNT) : 0)
            FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(email), 0);
    }
    FrameCreate(login, kOptionsStyle, ACT_FR_LOGIN_OPTIONS, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextOptions)), u"OptionsBtn");
    const FrameId bar = FrameCreate(login, 0, ACT_FR_LOGIN_BOTTOM_BAR, ActFrLoginBottomBarProc, 0, u"BottomBar");
    FrameSetLayer(bar, -1);
    // Must precede ActFrLoginUpdateRating, which takes -1 as the sign to use the country class.
    s->region = -1;
    const int32_t country = OsGetUserCountryClass();
    // An unknown country becomes 0, so that -1 keeps its one meaning of no region.
    s->countryClass = country == -1 ? 0 : country;
    // Registered before the current status is asked for, so that a change cannot slip through
    // between the two.
    FrameRegisterBroadcast(login, FRAME_MSG_APP_MESSAGE);
    int32_t region = -1;
    // The region may have been announced before this frame existed. A return of -1 means there is
    // none yet, and region keeps its -1 until GC_APP_AUTH_STATUS arrives.
    if (ActLoginGcGet().getAuthStatus(&region) != -1) s->region = region;
    ActFrLoginUpdateRating(login);
    s->validationState = 0;
    ActFrLoginBackToLogin(login);
    EnsureMotd(login);
    FrameApplyForm(login, u"ActFrLogin");
    FrameRegisterBroadcast(login, FRAME_MSG_FONT_SET);
    // The first frame drawn with the login dialog is said once: it marks the
    // login screen on screen for whoever watches the client's road.
    FrameRegisterBroadcast(login, FRAME_MSG_AFTER_RENDER);
}

uint32_t ActFrLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    // Answered ahead of the frame test below, so the query gets its reply even when the record
    // names no frame.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFocusChromeProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1u) {
            // Chosen at each paint, so a changed text language shows at the next redraw.
            const ActFrLoginLogo logo =
                ActFrLoginGetLogo(ActFrLoginLogoVariant(int32_t(TextGetLanguage()), OsGetUserLanguage()));
            char16_t name[4];
            FileNameFromId(logo.image, name);
            // Centred across and hung from the top. In a frame of 1024 x 768 variant 0 runs from
            // 512 - 256 = 256 to 768 across, with its top at 768 - 18 = 750 and its bottom at 750
            // - 128 = 622.
            const float left = c->width / 2 - float(logo.width) / 2;
            const float top = c->height + float(logo.offset);
            const uint32_t source[4] = {0, 0, logo.width, logo.height};
            FrameAddImageFile(frame, {left, top - float(logo.height), left + float(logo.width), top}, name,
                              {logo.width, logo.height}, source, 0, 0, 0, nullptr);
        }
        break;
    }
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        ASSERT(FrameGetUserData(frame) == 0);
        // Stored before ActFrLoginCreate runs, because that function and the notifications of the
        // children it makes fetch the state from here.
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(new ActFrLoginState));
        ActFrLoginCreate(frame, wparam);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        ActFrLoginState* s = StateOf(frame);
        ASSERT(s != nullptr);
        // The rest of the chain runs while the state still exists, so a child that notifies during
        // the teardown finds it. Then it is freed and the user data cleared.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete s;
        FrameSetUserData(frame, 0);
        return r;
    }
    case FRAME_MSG_NOTIFY: OnChildNotify(frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_ENABLED:
        // Back at the login dialog, unless a dialog of the sequence is up:
        // that one keeps the login dialog disabled until it is done.
        if (wparam && !OtherDialogUp(frame)) ActFrLoginBackToLogin(frame);
        break;
    case FRAME_MSG_FONT_SET: FrameInvalidate(frame); break;
    case FRAME_MSG_AFTER_RENDER:
        // Makes this a one-time event: the broadcast ends with the first frame rendered, whether
        // or not the line below is logged.
        FrameUnregisterBroadcast(frame, FRAME_MSG_AFTER_RENDER);
        // A sign-in that finished before the first frame hid the login frame:
        // its screen was never drawn.
        if (FrameIsShown(frame) && Dialog(frame, ACT_FR_LOGIN_KIND_LOGIN))
            UiSay("login frame drawn with its login dialog");
        break;
    case FRAME_MSG_APP_MESSAGE: ActFrLoginOnResult(frame, reinterpret_cast<const FrameAppMsgRecord*>(wparam)); break;
    case ACT_FR_LOGIN_MSG_AUTO_LOGIN: {
        const auto* a = reinterpret_cast<const UiPregameAutoLogin*>(wparam);
        // Without the interface the command line signs in by itself: a
        // second sign-in would cancel it.
        if (!a || ParamGetFlag(PARAM_NOUI)) return 0;
        const FrameId dialog = Dialog(frame, ACT_FR_LOGIN_KIND_LOGIN);
        // The address goes in before the password is submitted, since the submit message carries
        // the password alone. An address without a password just fills the box.
        if (dialog && a->email && a->email[0]) {
            const FrameId page = ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS));
            if (const FrameId edit = page ? FrameGetChild(page, ACT_CTL_LOGIN_EDIT_ACCOUNT) : 0)
                FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(a->email), 0);
        }
        if (a->password && a->password[0]) ActFrLoginSubmitPassword(frame, a->password);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
