/*
 * Wraps a text button whose label and link both come from one table row, picked by the kind. The
 * class query chooses the label from the creation value, creation stores the kind in the frame's
 * user data, and a click reads it back to find the link id. The opener is shared by all buttons
 * and is looked up at each click, so it may be set after they are made.
 */
#include "Ui/Controls/UiCtlUrl.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Shell/Text.h"

// The kind is the row's index, so reordering rows changes what existing callers get. Labels may
// repeat: kinds 0 and 5 share text 40153 but open links 26 and 31.
const UiCtlUrlLink kUiCtlUrlLinks[UI_CTL_URL_KINDS] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},
    {33, 89069}, {34, 16},    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044},
    {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518}, {44, 87519}, {45, 87520}, {46, 87521},
    {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

namespace {

UiCtlUrlOpenFn g_open = nullptr;

}  // namespace

void UiCtlUrlSetOpener(UiCtlUrlOpenFn open) { g_open = open; }

uint32_t UiCtlUrlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        ASSERT(info->createParam < UI_CTL_URL_KINDS);
        *info->baseProc = CtlTextBtnProc;
        *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(kUiCtlUrlLinks[info->createParam].textId));
        break;
    }
    case FRAME_MSG_CREATE:
        ASSERT(rec->userData != nullptr);
        *rec->userData = wparam;  // the kind
        break;
    case FRAME_MSG_NOTIFY_LEAVING: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Reacts only to clicks reported by this very frame.
        if (n && n->frame == rec->frame && n->code == CTL_TEXTBTN_CLICKED) {
            const uintptr_t kind = *rec->userData;
            ASSERT(kind < UI_CTL_URL_KINDS);
            if (g_open) g_open(kUiCtlUrlLinks[kind].linkId);
            else LogMsgA(LOG_LEVEL_NOTICE, "Web link %u: no link opener", kUiCtlUrlLinks[kind].linkId);
        }
        break;
    }
    case UI_CTL_URL_SET_KIND:
        ASSERT(wparam < UI_CTL_URL_KINDS);
        // Label and stored kind change together, so the next click opens what the label says.
        FrameSendMessage(rec->frame, CTL_TEXTBTN_SET_ENCODED,
                         reinterpret_cast<uintptr_t>(TextEncodeId(kUiCtlUrlLinks[wparam].textId)), 0);
        *rec->userData = wparam;
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
