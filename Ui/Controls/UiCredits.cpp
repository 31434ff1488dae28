// The credits frame controller (see UiCredits.h).
#include "Ui/Controls/UiCredits.h"

#include "Base/rtl/Time.h"
#include "Client/Const/PlaceholderConstCredits.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Text.h"
#include "Ui/Controls/PlaceholderCreditsCategory.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlPage.h"

namespace {
constexpr uint32_t kDropListPicked = 6;
constexpr uint32_t kGetController = FRAME_MSG_FIRST_USER + 31;
}  // namespace

void CCredits::Init(uintptr_t) {
    if (FrameTestStyle(frame, CREDITS_STYLE_DIALOG)) {
        static const CtlViewContent kList = {0, CtlFrameListProc, 0};
        FrameCreate(frame, 0x20000, 0, UiCtlViewSkinProc, reinterpret_cast<uintptr_t>(&kList), nullptr);
        const FrameId chapters = FrameCreate(frame, 0x100, 1, UiCtlDropListSkinProc, 0, nullptr);
        for (uint32_t i = 1; i <= 5; ++i) CtlDropListAddItem(chapters, TextEncodeId(ConstChapterGetTitleId(i)), i);
        return;
    }
    const FrameId list = FrameCreate(frame, 0x100, 0, CtlFrameListProc, 0, nullptr);
    // Neither the list nor the frame takes pointer input: clicks reach the
    // frames beneath.
    FrameSetMouseMask(list, 0, 0xFFFFFFFFu);
    FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    lastUpdate = TimeGetMs();
    FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
}

void CCredits::ShowChapter(uint32_t chapter) {
    // Selecting the item sends no notification, so no second showing follows.
    if (const FrameId chapters = FrameGetChild(frame, 1)) CtlSet81(chapters, chapter - 1);
    const FrameId list = FrameGetChild(frame, 0);
    CtlCmd70(list);  // the view passes it on to its list
    uint32_t cursor = 0;
    while (const CreditsCategoryDef* record = ConstCreditsGetNext(chapter, &cursor)) {
        // In the dialog form the rows go to the view's content.
        const FrameId target = FrameTestStyle(frame, CREDITS_STYLE_DIALOG) ? CtlViewGetContent(list) : list;
        CtlFrameListAddItem(target, 0, cursor, CreditsCategoryProc, reinterpret_cast<uintptr_t>(record));
    }
}

void CCredits::ShowChapterItem(uint32_t index) { ShowChapter(CtlDropListGetItemValue(FrameGetChild(frame, 1), index)); }

void CCredits::OnUpdate(uintptr_t) {
    const uint32_t now = TimeGetMs();
    const uint32_t elapsed = now - lastUpdate;  // right across the clock's wrap
    lastUpdate = now;
    position = position + float(elapsed) * CREDITS_ROLL_SPEED;
    if (position > endPosition) {
        FrameDestroy(frame);
        return;
    }
    FrameSetScrollOffset(frame, {0.0f, position});
}

bool CCredits::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case kGetController:
        *reinterpret_cast<CCredits**>(w) = this;
        *result = 1;
        return true;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n && n->childId == 1 && n->code == kDropListPicked) ShowChapterItem(uint32_t(n->wparam));
        return false;
    }
    case FRAME_MSG_TIME_ADVANCED:
        OnUpdate(w);
        return false;
    case CREDITS_SHOW_CHAPTER:
        OnShowChapter(uint32_t(w));
        return false;
    default: return false;
    }
}

uint32_t CreditsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The roll form's placement: the list at its measured height above the
    // frame, and the roll's end once it has passed the whole frame.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && !FrameTestStyle(rec->frame, CREDITS_STYLE_DIALOG) && rec->userData &&
        *rec->userData) {
        const uint32_t answer = CtlInstance<CCredits>::Proc(rec, wparam, lparam);
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (!FrameIsValid(rec->frame)) return answer;
        CCredits* self = CtlInstance<CCredits>::Get(rec);
        if (const FrameId list = FrameGetChild(rec->frame, 0)) {
            const FrameSize size = FrameMeasure(list, {info->width, 0.0f});
            FrameSetRect(list, {0.0f, -size.height}, size);
            self->endPosition = size.height + info->height;
        }
        return answer;
    }
    return CtlInstance<CCredits>::Proc(rec, wparam, lparam);
}

CCredits* CreditsGet(FrameId frame) {
    CCredits* c = nullptr;
    FrameSendMessage(frame, kGetController, reinterpret_cast<uintptr_t>(&c), 0);
    return c;
}
