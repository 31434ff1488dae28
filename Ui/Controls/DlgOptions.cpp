// The options dialog's shell (see DlgOptions.h).
#include "Ui/Controls/DlgOptions.h"

#include "Base/rtl/Path.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/PlaceholderDlgOptions.h"
#include "Ui/Controls/UiCtlPage.h"

const uint32_t kDlgOptionsTabText[DLG_OPTIONS_PAGES] = {38697, 38700, 38701, 38699, 38698};

namespace {

constexpr uint32_t kScrollingPages = 3;

uint32_t EmptyPage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t WindowIndex(FrameId dialog) {
    return FrameTestStyle(dialog, DLG_OPTIONS_IN_GAME) ? DLG_OPTIONS_WINDOW_IN_GAME : DLG_OPTIONS_WINDOW_PRE_GAME;
}

}  // namespace

void DlgOptionsCreate(FrameId dialog) {
    const FrameId label = FrameCreate(dialog, 0, 0, CtlTextProc, 0, nullptr);
    CtlTextSetText(label, TextEncodeIdArgs(DLG_OPTIONS_TEXT_BUILD, TEXT_PARAM_NUM1, GetBuildId(), TEXT_PARAM_STR1,
                                           GetProductShortName(), TEXT_PARAM_END));
    CtlSet75(label, 16);
    const FrameId pages = FrameCreate(dialog, 0x20000, 1, UiCtlPageSkinProc, 0, nullptr);
    const bool inGame = FrameTestStyle(dialog, DLG_OPTIONS_IN_GAME) != 0;
    static const CtlViewContent kList = {0, CtlFrameListProc, 0};
    for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) {
        const FrameProc content = DlgOptionsPageContent(i, inGame);
        const auto tab = reinterpret_cast<uintptr_t>(TextEncodeId(kDlgOptionsTabText[i]));
        if (i < kScrollingPages) {
            const FrameId page = CtlPageAddPage(pages, tab, 0, int32_t(i), UiCtlViewSkinProc,
                                                reinterpret_cast<uintptr_t>(&kList));
            if (content) CtlFrameListAddItem(CtlViewGetContent(page), 0, 0, content, 0);
        } else {
            CtlPageAddPage(pages, tab, 0, int32_t(i), content ? content : EmptyPage, 0);
        }
        if (!content) FrameSendMessage(pages, CTL_PAGE_MSG_HIDE_TAB, i, 0);
    }
    uint32_t first = 4;
    if (!FrameTestStyle(dialog, DLG_OPTIONS_CUSTOMISE)) {
        uintptr_t visible = 0;
        const uint32_t remembered = DlgOptionsRememberedPage();
        FrameSendMessage(pages, CTL_PAGE_MSG_TAB_VISIBLE, remembered, reinterpret_cast<uintptr_t>(&visible));
        first = visible ? remembered : 0;
    }
    FrameSendMessage(pages, CTL_PAGE_MSG_SET_CURRENT, first, 0);
    DlgOptionsSelectPage(dialog, first);
    DlgOptionsRestorePlacement(dialog, WindowIndex(dialog));
}

void DlgOptionsSavePlacement(FrameId dialog) {
    FramePoint pos;
    FrameSize  size, parent;
    uint32_t   anchors = 0;
    FrameGetGeometry(dialog, &pos, &size, &parent, &anchors);
    const uint32_t index = WindowIndex(dialog);
    PrWindowRecord r;
    r.flags = 12 | (PrGetWindowVisible(index) ? 1u : 0u);
    r.number[0] = pos.x;
    r.number[1] = parent.height - (pos.y + size.height);
    r.number[2] = pos.x + size.width;
    r.number[3] = parent.height - pos.y;
    PrSetWindow(index, &r);
}

uint32_t DlgOptionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: DlgOptionsCreate(rec->frame); break;
    case FRAME_MSG_NOTIFY: DlgOptionsOnNotify(rec->frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
    case FRAME_MSG_CLIENT_RECT: DlgOptionsOnPlace(rec->frame, reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_MOVE_END: case FRAME_MSG_RESIZE_END: DlgOptionsSavePlacement(rec->frame); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
