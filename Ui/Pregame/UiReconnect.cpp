/*
 * Shows a modal question with yes and no buttons and passes the answer to the parent as a
 * notification code. The creation record is copied in Init, and OnCreate builds the child frames
 * from that copy. If a countdown was asked for, OnCreate also hides the yes button and registers
 * for time broadcasts, which OnTime uses to update the timer text and finally bring the button
 * back. The icon list is shared by all dialogs and lives from the procedure's first use until its
 * last frame is gone.
 */
#include "Ui/Pregame/UiReconnect.h"

#include <cstdio>
#include <cstdlib>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"

namespace {

constexpr uint32_t kIconFile = 144535;
constexpr uint32_t kTextYes = 25, kTextNo = 26;

// The icon cells, shared by every reconnect dialog while the procedure is in use.
HFrameImageList g_icons;

// Without the icon list the image frame is left as created, with no picture.
void ShowIcon(FrameId icon) {
    if (!g_icons) return;
    FrameCellCoords coords{};
    HandleRecord* texture = FrameImageListGetCell(g_icons, 1, &coords);
    const FrameSize size = FrameImageListGetCellSize(g_icons);
    CtlImgSetImage(icon, texture, size, {coords.extent.x, coords.extent.y}, {coords.origin.x, coords.origin.y});
    // Gives up the reference taken with the cell; the list itself stays open for other dialogs.
    if (texture) HandleClose(texture);
}

class CUiReconnect : public CCtlDialog {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->style |= FRAME_STYLE_MODAL; }
    void Init(uintptr_t creation) {
        ASSERT(creation != 0);
        // Copies the record but not the text: `message` is still the caller's pointer, and
        // OnCreate hands it on.
        param_ = *reinterpret_cast<const UiReconnectParam*>(creation);
    }
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId yes = FrameCreate(frame, 0x224000, UI_RECONNECT_YES, CtlBtnProc, 0, u"BtnYes");
        CtlBtnSetText(yes, TextEncodeId(kTextYes));
        const FrameId no = FrameCreate(frame, 0x222000, UI_RECONNECT_NO, CtlBtnProc, 0, u"BtnNo");
        CtlBtnSetText(no, TextEncodeId(kTextNo));
        const uint16_t* const text[1] = {param_.message};
        const CtlViewContent content{0, CtlTextMlProc, reinterpret_cast<uintptr_t>(text)};
        FrameCreate(frame, 0x20000, UI_RECONNECT_MESSAGE, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                    u"TxtMessage");
        ShowIcon(FrameCreate(frame, 0, UI_RECONNECT_ICON, CtlImgProc, 0, u"ImgIcon"));
        if (param_.countdown) {
            // The timer starts at -3 and runs up to zero, so negative values mean the wait is
            // still on.
            UiTimerSetSeconds(&timer_, -UI_RECONNECT_COUNTDOWN);
            FrameShow(yes, false);
            const FrameId t = FrameCreate(frame, 0x28000, UI_RECONNECT_TIMER, CtlTextProc, 0, u"TxtTimer");
            CtlTextSetText(t, UiTimerFormat(&timer_));
            // Registered only for a countdown, so OnTime does not run in a dialog without a timer.
            FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        }
        FrameApplyForm(frame, u"DlgReconnect");
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_TIME_ADVANCED: OnTime(reinterpret_cast<const FrameTimeRecord*>(w)->rawSeconds); break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code != FRAME_NOTIFY_FIRST_USER) break;
            // The dialog just reports the answer and does not close itself; that is left to the
            // parent.
            if (n->childId == UI_RECONNECT_YES) FrameNotifyParent(frame, UI_RECONNECT_RESULT_YES, 0, 0);
            else if (n->childId == UI_RECONNECT_NO) FrameNotifyParent(frame, UI_RECONNECT_RESULT_NO, 0, 0);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    void OnTime(float seconds) {
        bool changed = false;
        const int32_t whole = UiTimerAdvance(&timer_, seconds, &changed);
        // The end of the wait: with a start of -3, whole seconds of -2 and -1 only refresh the
        // text, while 0 removes it and shows the yes button.
        if (whole >= 0) {
            FrameDestroy(FrameGetChild(frame, UI_RECONNECT_TIMER));
            if (const FrameId yes = FrameGetChild(frame, UI_RECONNECT_YES)) FrameShow(yes, true);
            // Stops further ticks, which would otherwise come back to this branch after the timer
            // text is gone.
            FrameUnregisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        } else if (changed) {
            if (const FrameId t = FrameGetChild(frame, UI_RECONNECT_TIMER)) CtlTextSetText(t, UiTimerFormat(&timer_));
        }
    }
    UiReconnectParam param_{};
    UiTimer timer_;
};

}  // namespace

uint32_t UiReconnectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Both messages still go on to CtlInstance below; this only adds the loading and release of
    // the shared icons.
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        ASSERT(g_icons == nullptr);
        char16_t name[4];
        FileNameFromId(kIconFile, name);
        g_icons = FrameImageListCreateNamed(0, 7, 0, 64, 64, 256, 64, name, 3);
    } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE && g_icons) {
        HandleClose(g_icons);
        // Cleared so that the assertion holds when the procedure is next used for the first time,
        // and ShowIcon cannot reach a closed list.
        g_icons = nullptr;
    }
    return CtlInstance<CUiReconnect>::Proc(rec, wparam, lparam);
}
