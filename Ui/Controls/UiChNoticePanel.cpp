// The notice panel (see UiChNoticePanel.h).
#include "Ui/Controls/UiChNoticePanel.h"

#include "Client/Net/GcAccount.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/PlaceholderUiChNotice.h"

namespace {

// The flags of the narrow panels, which also keep the usual text layout.
constexpr uint32_t kNarrowFlags = 0x20 | 0x8 | 0x40 | 0x40000 | 0x80 | 0x80000 | 0x100 | 0x200 | 0x20000;

bool Among(uint32_t code, std::initializer_list<uint32_t> codes) {
    for (uint32_t c : codes)
        if (c == code) return true;
    return false;
}

}  // namespace

// The first match wins, so the order of the tests is the priority of the flags: 4, the kBefore
// rows, 0x100 without its feature bit, then the kAfter rows. For f = 0x48 the 0x8 row answers with
// 88095 and 1, and the 0x40 row is not reached. A word that matches nothing leaves both ids at 0.
void UiChNoticeTexts(uint32_t f, uint64_t featureMask, uint32_t* title, uint32_t* second) {
    struct Row {
        uint32_t flags, title, second;
    };
    *title = *second = 0;
    if (f & 4) {
        *title = 78771, *second = 78769;
        return;
    }
    static const Row kBefore[] = {{0x20, 90032, 1}, {0x8, 88095, 1}, {0x40, 92292, 1}, {0x40000, 97696, 1}};
    for (const Row& r : kBefore)
        if (f & r.flags) {
            *title = r.title, *second = r.second;
            return;
        }
    // Without bit 0x20000 in the feature mask, 0x100 outranks 0x80 and 0x80000; with it, 0x100
    // waits for its own row below. So f = 0x180 gives title 92305 without the bit and 92301 with
    // it.
    if ((f & 0x100) && !(featureMask & 0x20000)) {
        *title = 92305, *second = 1;
        return;
    }
    static const Row kAfter[] = {{0x80, 92301, 1},      {0x80000, 97847, 1}, {0x100, 92305, 1},
                                 {0x200, 93070, 1},     {0x800, 94065, 88094}, {0x1000, 1, 88094},
                                 {0x2000, 88093, 88094}, {0x4000 | 0x8000 | 0x10000, 94707, 94706},
                                 {0x20000, 96311, 1}};
    for (const Row& r : kAfter)
        if (f & r.flags) {
            *title = r.title, *second = r.second;
            return;
        }
}

void UiChNoticePanel::Init(uintptr_t) { UiChNoticePanelInit(frame, &code); }

void UiChNoticePanel::SetFlags(uint32_t f) {
    // Stored before the layout is invalidated, because Place and AnswerSize choose by this word.
    flags = f;
    uint32_t title = 0, second = 0;
    UiChNoticeTexts(f, GcGetFeatureMask(0), &title, &second);
    // A title of 0 means that no row matched, and both children keep the texts they had. The
    // layout is redone even then, since the flags steer it too.
    if (title) {
        CtlTextSetText(FrameGetChild(frame, 1), TextEncodeId(title));
        CtlTextSetText(FrameGetChild(frame, 2), TextEncodeId(second));
    }
    FrameInvalidateLayout(frame);
    FrameInvalidate(frame);
}

void UiChNoticePanel::Place(const FrameClientInfo* info) {
    // All bits set marks a panel that has had no flags message yet. It must be ruled out first, as
    // the test for flag 4 below would pass on it.
    if (flags == 0xFFFFFFFFu) return;
    FrameRect area = {0, 0, info->width, info->height};
    FrameRectTrim(0x10, &area, 15);
    FrameRectTrim(0x1, &area, 15);
    uint32_t textFlags = 0x103;
    bool     titleFirst = false;
    // Flag 4 decides first, then certain account codes, then the usual layout. The codes count
    // only while no narrow flag is set: code 50 with flags 0x20 still gets the usual layout.
    if (flags & 4) {
        FrameRectTrim(0x4, &area, 20);
        FrameRectTrim(0x8, &area, 15);
        FrameRectTrim(0x10, &area, 110);
        textFlags = 0x112;
        titleFirst = true;
    } else if (!(flags & kNarrowFlags) && Among(code, {7, 14, 17, 19, 31, 56})) {
        textFlags = 0x112;
    } else if (!(flags & kNarrowFlags) && code >= 49 && code <= 53) {
        textFlags = 0x112;
        titleFirst = true;
    } else {
        FrameRectTrim(0x4, &area, 15);
        if (flags & 0x100) FrameRectTrim(0x10, &area, 15);
    }
    if (const FrameId button = FrameGetChild(frame, 0)) FramePlace(button, 0x103, &area, nullptr);
    FrameRectTrim(0x10, &area, FrameGetFontHeight(frame) / 2);
    const FrameId title = FrameGetChild(frame, 1), second = FrameGetChild(frame, 2);
    // titleFirst changes only the order in which the two texts are placed on the shared area; the
    // child ids stay as they are.
    const FrameId order[2] = {titleFirst ? title : second, titleFirst ? second : title};
    for (FrameId text : order)
        if (text) FramePlace(text, textFlags, &area, nullptr);
}

void UiChNoticePanel::AnswerSize(const FrameSizeQuery* q) const {
    // Before the first flags message the query is left alone, so the answer of the earlier
    // handlers stands.
    if (flags == 0xFFFFFFFFu || !q || !q->answer) return;
    if (flags & 4) {
        q->answer[0] = UI_CH_NOTICE_FIXED_WIDTH;
        q->answer[1] = UI_CH_NOTICE_FIXED_HEIGHT;
        return;
    }
    float width = 244.0f;
    if (!(flags & kNarrowFlags)) {
        // The margin comes off both sides: 6 gives a width of 244, the same as the narrow panels,
        // 20 gives 216 and 48 gives 160.
        const float m = Among(code, {68, 69, 71, 72, 87, 90, 91}) ? 6.0f : code == 100 ? 20.0f : 48.0f;
        width = 256.0f - 2.0f * m;
    }
    q->answer[0] = width;
    q->answer[1] = 256.0f;
}

bool UiChNoticePanel::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: UiChNoticePanelPaint(frame, w); return false;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (m && m->button == 0) FrameNotifyParent(frame, UI_CH_NOTICE_CLICKED, 0, 0);
        return false;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // A click on the button is passed up as the panel's own, so the parent sees one code for
        // both; the child id keeps the two texts from counting.
        if (n && n->childId == 0 && n->code == UI_CH_NOTICE_CLICKED) FrameNotifyParent(frame, UI_CH_NOTICE_CLICKED, 0, 0);
        return false;
    }
    case UI_CH_NOTICE_SET_FLAGS: SetFlags(uint32_t(w)); return false;
    default: return false;
    }
}

uint32_t UiChNoticePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t answer = CtlInstance<UiChNoticePanel>::Proc(rec, wparam, lparam);
    // Handling the message may have ended the frame or its instance, so both are checked before
    // the instance is used.
    if (!FrameIsValid(rec->frame) || !rec->userData || !*rec->userData) return answer;
    // Placement and the size answer come after the older handlers'.
    if (rec->msg == FRAME_MSG_CLIENT_RECT)
        CtlInstance<UiChNoticePanel>::Get(rec)->Place(reinterpret_cast<const FrameClientInfo*>(wparam));
    else if (rec->msg == FRAME_MSG_SIZE_QUERY)
        CtlInstance<UiChNoticePanel>::Get(rec)->AnswerSize(reinterpret_cast<const FrameSizeQuery*>(wparam));
    return answer;
}
