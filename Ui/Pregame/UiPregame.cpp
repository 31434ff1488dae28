// The pre-game frame's screens and their notifications. The 3D scene
// behind them (models, lights, wind and the camera springs) is not drawn
// yet.
#include "Ui/Pregame/UiPregame.h"

#include "Base/rtl/Assert.h"
#include "Client/Net/GcApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"

namespace {

enum : uint32_t { kStyleScreen = 128 };

// Codes of the children's notifications.
enum : uint32_t { kLoginAccount = 6, kLoginCreate = 7, kLoginManage = 8 };
enum : uint32_t { kSelectManage = 6, kSelectBack = 11, kSelectStore = 12, kSelectPlay = 14, kSelectEmail = 16 };
enum : uint32_t { kChoiceBack = 6, kChoiceCard = 7 };

FrameId s_pregame;

FrameId Child(FrameId frame, uint32_t id) { return FrameGetChild(frame, id); }
bool    Alive(FrameId frame, uint32_t id) {
    const FrameId c = Child(frame, id);
    return c && !FrameIsDestroying(c);
}

FrameId CreateLogin(FrameId frame, const char16_t* email) {
    return FrameCreate(frame, kStyleScreen, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc,
                       reinterpret_cast<uintptr_t>(email && email[0] ? email : nullptr), u"ActFrLogin");
}

// The account data arrived: character select replaces the login frame.
void OnAccountData(FrameId frame) {
    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
    if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN)) {
        FrameShow(login, false);
        FrameFade(login, 1, 0, 0.25f, 0);
    }
    FrameBroadcast(0x10000141, 0, 0);
    for (uint32_t key : {28u, 29u, 30u, 31u}) FrameBindKey(frame, key, 4);
    FrameCreate(frame, kStyleScreen, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
}

void BackToLogin(FrameId frame) {
    FrameKillTimer(frame, 1);
    FrameUnbindAllKeys(frame);
    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
    CtChatLogClose();
    GameWorldLogin().logout();
    if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN)) FrameDestroy(login);
    CreateLogin(frame, nullptr);
    FrameBroadcast(0x10000142, 0, 0);
}

uint32_t ScreenAnswer(FrameId frame) {
    if (Alive(frame, UI_PREGAME_CHILD_PVP_CHOICE)) return UI_PREGAME_SCREEN_PVP_CHOICE;
    if (Alive(frame, UI_PREGAME_CHILD_SELECT)) return UI_PREGAME_SCREEN_SELECT;
    if (Alive(frame, UI_PREGAME_CHILD_LOGIN)) return UI_PREGAME_SCREEN_LOGIN;
    return UI_PREGAME_SCREEN_GONE;
}

void EnableScreen(FrameId frame, bool enable) {
    const uint32_t answer = ScreenAnswer(frame);
    if (answer == UI_PREGAME_SCREEN_GONE) return;
    if (FrameId c = Child(frame, answer - 1)) FrameEnable(c, enable);
}

void OnChild(FrameId frame, const FrameNotifyRecord& n) {
    if (n.code < FRAME_NOTIFY_FIRST_USER) return;
    switch (n.childId) {
        case UI_PREGAME_CHILD_LOGIN:
            if (n.code == kLoginAccount) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_ACCOUNT_DATA, n.wparam, 0);
            if (n.code == kLoginCreate) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_CREATE_ACCOUNT, n.wparam, 0);
            if (n.code == kLoginManage) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_MANAGE_LOGIN, 0, 0);
            break;
        case UI_PREGAME_CHILD_SELECT:
            if (n.code == kSelectManage) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_MANAGE_ACCOUNT, 0, 0);
            if (n.code == kSelectBack) BackToLogin(frame);
            if (n.code == kSelectStore) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_STORE, n.wparam, 0);
            if (n.code == kSelectPlay) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_PLAY, n.wparam, 0);
            if (n.code == kSelectEmail) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_EMAIL, n.wparam, 0);
            break;
        case UI_PREGAME_CHILD_PVP_CHOICE:
            if (n.code == kChoiceBack) {
                FrameDestroy(n.frame);
                if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) {
                    FrameShow(select, true);
                    FrameEnable(select, true);
                }
            }
            if (n.code == kChoiceCard) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_ENTER, n.wparam, 0);
            break;
        default: break;
    }
}

}  // namespace

uint32_t UiPregameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s_pregame);  // one pre-game frame
            s_pregame = frame;
            SndStopAll(500);
            FrameSetInputExempt(frame, false);
            // Shown for a sign-in the frame carries the account e-mail (empty
            // when none is known yet) and starts with the login frame; back
            // from the world it carries none and goes straight to character
            // select.
            if (const auto* email = reinterpret_cast<const char16_t*>(wparam)) CreateLogin(frame, email);
            else OnAccountData(frame);
            const FrameId status = FrameCreate(frame, 0, UI_PREGAME_CHILD_DOWNLOAD_STATUS, DnStatProc, 0, u"DnStat");
            FrameSetLayer(status, 1);
            FrameApplyForm(frame, u"UiPregame");
            FrameRegisterBroadcast(frame, 0x10000170);
            FrameRegisterBroadcast(frame, 0x1000009A);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (s_pregame == frame) s_pregame = 0;
            break;
        case FRAME_MSG_VISIBILITY:
            for (uint32_t id = UI_PREGAME_CHILD_LOGIN; id <= UI_PREGAME_CHILD_DOWNLOAD_STATUS; ++id)
                if (FrameId c = Child(frame, id)) FrameShow(c, wparam != 0);
            break;
        case FRAME_MSG_NOTIFY: OnChild(frame, *reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
        case UI_PREGAME_MSG_BACK_FROM_CREATION:
            if (FrameId choice = Child(frame, UI_PREGAME_CHILD_PVP_CHOICE)) {
                FrameShow(choice, true);
                FrameEnable(choice, true);
            } else if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) {
                FrameShow(select, true);
                FrameEnable(select, true);
            }
            return 0;
        case UI_PREGAME_MSG_START_CREATION:
            for (uint32_t id : {UI_PREGAME_CHILD_PVP_CHOICE, UI_PREGAME_CHILD_SELECT})
                if (FrameId c = Child(frame, id)) {
                    FrameShow(c, false);
                    FrameEnable(c, false);
                }
            return 0;
        case UI_PREGAME_MSG_QUERY_SCREEN:
            if (wparam) *reinterpret_cast<uint32_t*>(wparam) = ScreenAnswer(frame);
            return 0;
        case UI_PREGAME_MSG_AUTO_LOGIN:
            if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN))
                FrameSendMessage(login, ACT_FR_LOGIN_MSG_AUTO_LOGIN, wparam, 0);
            return 0;
        case UI_PREGAME_MSG_ACCOUNT_DATA: OnAccountData(frame); return 0;
        case UI_PREGAME_MSG_REFRESH_SELECT:
            if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameSendMessage(select, 73, 0, 0);
            return 0;
        case UI_PREGAME_MSG_ENABLE_SCREEN: EnableScreen(frame, wparam != 0); return 0;
        case 0x1000009A:
            if (wparam) {
                if (ScreenAnswer(frame) == UI_PREGAME_SCREEN_PVP_CHOICE) {
                    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
                    if (FrameId choice = Child(frame, UI_PREGAME_CHILD_PVP_CHOICE)) FrameDestroy(choice);
                }
                BackToLogin(frame);
            }
            break;
        case 0x10000170: FrameBroadcast(0x1000009A, 0, 0); break;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
