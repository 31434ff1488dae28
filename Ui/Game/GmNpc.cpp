// The NPC and gadget dialogue window (see GmNpc.h).
#include "Ui/Game/GmNpc.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmWindow.h"

namespace {

constexpr const char* kSource = "GmNpc";
constexpr uint32_t kTextLiteral = 8;
constexpr uint32_t kBodyColour = 0xFFF0F0F0u;
constexpr uint32_t kTextStyleName = 8, kTextStyleLabel = 3;
constexpr float    kButtonGap = 4;

// Null until GmNpcBindLinkOpener sets it; until then a click on a link is only logged.
void (*s_openLink)(uint32_t) = nullptr;

// Wraps a plain string as an encoded text, the form the text controls are given here. Null becomes
// an empty string.
const TextWord* Literal(const char16_t* text) {
    return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, text ? text : u"", TEXT_PARAM_END);
}

// ---------------------------------------------------------------- window
struct Window {
    explicit Window(FrameId f) : frame(f) {}
    FrameId              frame = 0;
    std::vector<FrameId> bottom;   // arrival order
    // Runs parallel to bottom: entry i belongs to button i, so the two vectors must grow together.
    std::vector<uint32_t> answers;  // of the bottom buttons
};

// Gives 0 in a window opened without a dialogue body, so callers check it.
FrameId ViewOf(FrameId window) { return FrameGetChild(window, GM_NPC_CHILD_VIEW); }

void AddBottomButton(Window* w, const NpcAnswerRecord* r) {
    const FrameId b = FrameCreate(w->frame, 0x20300, GM_NPC_CHILD_BOTTOM, UiCtlBtnProc, 0, nullptr);
    // Leaving before either push keeps bottom and answers in step.
    if (!b) return;
    CtlBtnSetText(b, Literal(r->label));
    w->bottom.push_back(b);
    w->answers.push_back(r->answer);
    FrameUpdateLayout(w->frame);
}

float ButtonWidth(FrameId b) { return std::max<float>(GM_NPC_BOTTOM_MIN_WIDTH, FrameMeasure(b, {0, 0}).width); }

// Heights count from the bottom: the name stands at the top with one font height below it, the
// buttons stand in a row at 0, and the view takes what is left. With a height of 400, a name of
// 24, a font of 16 and a row of 30, the view starts at 30 and is 330 high.
void LayoutWindow(const Window* w, const FrameClientInfo* info) {
    const float font = FrameGetFontHeight(w->frame);
    float top = info->height;
    if (const FrameId name = FrameGetChild(w->frame, GM_NPC_CHILD_NAME)) {
        const FrameSize s = FrameMeasure(name, {info->width, 0});
        FrameSetRect(name, {0, top - s.height}, s);
        top -= s.height + font;
    }
    // From the right edge leftwards, the latest first: the earliest stands leftmost.
    float right = info->width, row = 0;
    // The decrement sits in the condition, so the unsigned index stops after 0 without wrapping
    // into the loop.
    for (size_t i = w->bottom.size(); i-- > 0;) {
        const FrameId b = w->bottom[i];
        if (!FrameIsValid(b)) continue;
        const float bw = ButtonWidth(b), bh = FrameMeasure(b, {bw, 0}).height;
        FrameSetRect(b, {right - bw, 0}, {bw, bh});
        right -= bw;
        row = std::max(row, bh);
    }
    if (const FrameId view = ViewOf(w->frame)) FrameSetRect(view, {0, row}, {info->width, std::max(0.0f, top - row)});
}

// Must agree with LayoutWindow on what takes up height. The font gap is counted even without a
// name; the layout then gives that space to the view.
void MeasureWindow(const Window* w, FrameSizeQuery* q) {
    const float font = FrameGetFontHeight(w->frame);
    float buttons = 0, row = 0;
    for (FrameId b : w->bottom) {
        if (!FrameIsValid(b)) continue;
        const float bw = ButtonWidth(b);
        buttons += bw;
        row = std::max(row, FrameMeasure(b, {bw, 0}).height);
    }
    // The window widens when the button row needs more than the minimum, and the name and the view
    // are then measured at that final width.
    const float width = std::max<float>(GM_NPC_MIN_WIDTH, buttons);
    float name = 0;
    if (const FrameId n = FrameGetChild(w->frame, GM_NPC_CHILD_NAME)) name = FrameMeasure(n, {width, 0}).height;
    float cap = GM_NPC_MAX_VIEW_HEIGHT;
    // An available height of 0 sets no limit. Otherwise the view may take only what the other
    // parts leave: 300 available, less a row of 30, a name of 24 and a gap of 16, caps it at 230.
    // Longer text keeps the window at the cap.
    if (q->availHeight > 0) cap = std::min(cap, std::max(0.0f, q->availHeight - row - name - font));
    float view = 0;
    if (const FrameId v = ViewOf(w->frame)) view = std::min(cap, FrameMeasure(v, {width, 0}).height);
    q->answer[0] = width;
    q->answer[1] = row + name + font + view;
}

// ---------------------------------------------------------------- body
struct Body {
    explicit Body(FrameId f) : frame(f) {}
    FrameId              frame = 0;
    uint32_t             mode = 2;  // the speaker kind
    // Set once an answer has really gone out and not cleared again, so a body sends at most one
    // answer.
    bool                 answered = false;
    // The answer of a link that was clicked and whose outcome is awaited; 0 for none.
    uint32_t             heldLink = 0;
    // Anchors are the buttons made from links in the body text, answers those that came by
    // broadcast. They are kept apart because a new link report replaces only the anchors.
    std::vector<FrameId> anchors, answers;
};
// One list serves both subscribing and unsubscribing, so the two always match.
const uint32_t kBodyNotes[] = {GM_NPC_NOTE_ANSWER, GM_NPC_NOTE_LINK_DECLINED, GM_NPC_NOTE_LINK_OPENED};

void RelayoutBody(const Body* b) {
    FrameUpdateLayout(b->frame);
    // The body's height may have changed too, so the parent has to measure it again.
    if (const FrameId parent = FrameGetParent(b->frame)) FrameInvalidateLayout(parent);
}

// An answer of the bottom kind does not become a button here: it goes up as notification 7, and
// the window makes it a bottom button. Anchors stay in the body whatever their kind.
void AddAnswer(Body* b, const NpcAnswerRecord* r, bool anchor) {
    if (!anchor && r->kind == GM_NPC_KIND_BOTTOM) {
        FrameNotifyParent(b->frame, 7, reinterpret_cast<uintptr_t>(r), 0);
        return;
    }
    // The record's address serves only for the creation. OnAnchors passes a local record, so the
    // button must copy what it needs.
    const FrameId button = FrameCreate(b->frame, 0, anchor ? GM_NPC_BODY_CHILD_ANCHOR : GM_NPC_BODY_CHILD_ANSWER,
                                       GmNpcAnswerProc, reinterpret_cast<uintptr_t>(r), nullptr);
    if (!button) return;
    (anchor ? b->anchors : b->answers).push_back(button);
    RelayoutBody(b);
}

void OnAnchors(Body* b, const CtlTextMlLinks* links) {
    // The text's report replaces the earlier one in full, so the old anchor buttons go first and
    // none appears twice.
    for (FrameId a : b->anchors)
        if (FrameIsValid(a)) FrameDestroy(a);
    b->anchors.clear();
    for (uint32_t i = 0; links && links->runs && i < links->count; ++i) {
        const MarkupLinkRun& run = links->runs[i];
        // The link value is both the answer and the source of the button's kind. With extra at 0 a
        // click is answered directly and opens no link.
        const NpcAnswerRecord r{GmNpcAnchorKind(run.linkValue), run.text, run.linkValue, 0};
        AddAnswer(b, &r, true);
    }
    // Needed even when there are no links, since the buttons just removed leave a gap.
    RelayoutBody(b);
}

void SendAnswer(Body* b, uint32_t answer) {
    if (b->answered) return;
    // Speaker kind 0, whose name the window takes from GdCliGetName, has its own message; the
    // other kinds share the dialogue answer.
    const int sent = b->mode == 0 ? CharCliSendMsg89(answer) : CharCliSendDialogAnswer(answer);
    // A character that cannot act sends nothing: the dialogue stays open to
    // an answer once it can, rather than dead without a word.
    if (!sent) {
        LogMsgA(LOG_LEVEL_NOTICE, "GmNpc: answer %u not sent: the character cannot act", answer);
        return;
    }
    b->answered = true;
}

// What an answer button keeps of its record and hands by pointer to the body with a click.
struct AnswerClick {
    uint32_t kind, answer, extra;
};

void OnAnswerClicked(Body* b, const AnswerClick* c) {
    // Closing goes up as notification 6 and sends no answer to the server.
    if (c->answer == GM_NPC_ANSWER_CLOSE) {
        FrameNotifyParent(b->frame, 6, 0, 0);
        return;
    }
    if (c->kind == GM_NPC_KIND_LINK && c->extra != 0) {
        // Stored before the opener runs, so that a link note broadcast from within that call
        // already finds it. A later link click replaces the answer held.
        b->heldLink = c->answer;
        if (s_openLink) s_openLink(c->extra);
        else LogMsgA(LOG_LEVEL_NOTICE, "GmNpc: no link opener bound for link %u", c->extra);
        return;
    }
    SendAnswer(b, c->answer);
}

// Serves both layout and measuring: with extent null it places the children, otherwise it moves
// nothing and only adds up the height. Sharing one pass keeps the measured height equal to the
// height used. A text of 100, a font of 16 and two buttons of 20 come to 160, with the gap of 4
// between the buttons.
void LayoutBody(const Body* b, const FrameClientInfo* info, FrameSize* extent) {
    const float font = FrameGetFontHeight(b->frame);
    const float width = info->width;
    float       y = info->height, used = 0;
    if (const FrameId text = FrameGetChild(b->frame, GM_NPC_BODY_CHILD_TEXT)) {
        const float h = FrameMeasure(text, {width, 0}).height;
        if (!extent) FrameSetRect(text, {0, y - h}, {width, h});
        y -= h + font;
        used += h + font;
    }
    const float bw = std::min<float>(width, GM_NPC_BUTTON_MAX_WIDTH);
    bool first = true;
    // Anchors stand above the broadcast answers, whichever came first.
    for (const std::vector<FrameId>* group : {&b->anchors, &b->answers}) {
        for (FrameId button : *group) {
            if (!FrameIsValid(button)) continue;
            // The gap goes before each button but the first, which already has the font gap under
            // the text.
            if (!first) y -= kButtonGap, used += kButtonGap;
            first = false;
            const float h = FrameMeasure(button, {bw, 0}).height;
            if (!extent) FrameSetRect(button, {(width - bw) / 2, y - h}, {bw, h});
            y -= h;
            used += h;
        }
    }
    if (extent) *extent = {width, used};
}

// ---------------------------------------------------------------- answer button
struct Answer {
    FrameId     frame = 0;
    AnswerClick click{GM_NPC_KIND_NONE, 0, 0};
    bool        pressed = false;
};

constexpr float kIconSize = 32, kIconGap = 4;

// Passes the address of the button's own click data, so the parent has to read it while the
// notification runs.
void Activate(Answer* a) { FrameNotifyParent(a->frame, 6, reinterpret_cast<uintptr_t>(&a->click), 0); }

}  // namespace

bool GmNpcAnswerIcon(uint32_t kind, uint32_t* list, uint32_t* cell) {
    // kind -> list (0 A, 1 B) * 100 + cell; -1 none.
    static const int16_t kTable[GM_NPC_KIND_NONE] = {
        20, 12, 14, 2,   16,  8,   10,  6,   22,  18, 24, 100, -1,  110, 112,
        102, 0,  2,  104, 120, 118, 106, 108, 4,   110, 112, 114, -1, 116,
    };
    // The range check must come before the table lookup. On false, list and cell are left
    // untouched, so callers test the result before they use them. A table entry of 118 gives list
    // 1, cell 18.
    if (kind >= GM_NPC_KIND_NONE || kTable[kind] < 0) return false;
    *list = uint32_t(kTable[kind] / 100);
    *cell = uint32_t(kTable[kind] % 100);
    return true;
}

// Three link values have kinds of their own, and so their own icon entries; the rest share kind
// 11.
uint32_t GmNpcAnchorKind(uint32_t answer) {
    switch (answer) {
    case 127: return 26;
    case 128: return 15;
    case 130: return 21;
    default: return 11;
    }
}

void GmNpcBindLinkOpener(void (*open)(uint32_t)) { s_openLink = open; }

uint32_t GmNpcProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    // Null before creation and after destruction, which is why the cases below test it.
    Window* win = GmLive<Window>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!win, kSource, __LINE__);
        win = GmLive<Window>::Add(new Window(rec->frame));
        const auto* r = reinterpret_cast<const NpcDialogRecord*>(w);
        // Opened from its registry row without a dialogue (the view opens it
        // only with a body), the window stays empty until it is closed.
        if (!r || !r->body || !*r->body) return FrameCallNext(rec, w, l);
        const uint16_t* name = nullptr;
        // An agent that is no longer valid leaves the name null, and the window then has no name
        // line.
        if (AgIsAgentValid(r->agent)) name = r->speakerKind == 0 ? GdCliGetName(r->agent) : CharCliCharacterGetName(r->agent);
        if (name) {
            if (const FrameId t = FrameCreate(rec->frame, 0, GM_NPC_CHILD_NAME, CtlTextProc, 0, nullptr)) {
                FrameSetTextStyle(t, kTextStyleName);
                CtlTextSetText(t, name);
            }
        }
        // The dialogue record's address travels on as the body's creation parameter, so
        // GmNpcBodyProc reads the same record.
        const CtlViewContent content{0, GmNpcBodyProc, w};
        FrameCreate(rec->frame, 0x20300, GM_NPC_CHILD_VIEW, UiCtlViewSkinProc, reinterpret_cast<uintptr_t>(&content),
                    nullptr);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (win) GmLive<Window>::Remove(win);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (win && w) LayoutWindow(win, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (win && w) MeasureWindow(win, reinterpret_cast<FrameSizeQuery*>(w));
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!win || !n) return 0;
        // Code 6 from the view asks to close the window, and code 7 carries an answer for the
        // bottom row.
        if (n->childId == GM_NPC_CHILD_VIEW && n->code == 6) {
            FrameClose(win->frame);
        } else if (n->childId == GM_NPC_CHILD_VIEW && n->code == 7 && n->wparam) {
            AddBottomButton(win, reinterpret_cast<const NpcAnswerRecord*>(n->wparam));
        } else if (n->childId == GM_NPC_CHILD_BOTTOM && n->code == FRAME_NOTIFY_FIRST_USER) {
            // The bottom buttons share one child id, so the frame id tells which was clicked, and
            // its position gives the answer.
            const auto it = std::find(win->bottom.begin(), win->bottom.end(), n->frame);
            if (it != win->bottom.end())
                if (const FrameId view = ViewOf(win->frame))
                    FrameSendMessage(view, GM_NPC_MSG_SEND, win->answers[size_t(it - win->bottom.begin())], 0);
        }
        return 0;
    }
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmNpcBodyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Body* b = GmLive<Body>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!b, kSource, __LINE__);
        // Registered before the text is set, so that a link report arriving while the text is set
        // finds its body.
        b = GmLive<Body>::Add(new Body(rec->frame));
        const auto* r = reinterpret_cast<const NpcDialogRecord*>(w);
        ASSERT_AT(r != nullptr, kSource, __LINE__);
        b->mode = r->speakerKind;
        GmSubscribe(rec->frame, kBodyNotes, true);
        if (const FrameId t = FrameCreate(rec->frame, 0x4300, GM_NPC_BODY_CHILD_TEXT, CtlTextMlProc, 0, nullptr)) {
            FrameSendMessage(t, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&kBodyColour), 0);
            CtlTextMlSetText(t, r->body);
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (b) {
            // The frame stops listening before its controller is deleted.
            GmSubscribe(rec->frame, kBodyNotes, false);
            GmLive<Body>::Remove(b);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (b && w) LayoutBody(b, reinterpret_cast<const FrameClientInfo*>(w), nullptr);
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (b && w) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            // A height of 0 will do, because the measuring pass uses only the width and the sum of
            // the heights.
            const FrameClientInfo info{q->availWidth, 0, 0, 0, q->availWidth, 0};
            FrameSize extent{0, 0};
            LayoutBody(b, &info, &extent);
            q->answer[0] = q->availWidth;
            q->answer[1] = extent.height;
        }
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!b || !n || n->code != 6) return 0;
        if (n->childId == GM_NPC_BODY_CHILD_TEXT) OnAnchors(b, reinterpret_cast<const CtlTextMlLinks*>(n->wparam));
        else if ((n->childId == GM_NPC_BODY_CHILD_ANSWER || n->childId == GM_NPC_BODY_CHILD_ANCHOR) && n->wparam)
            OnAnswerClicked(b, reinterpret_cast<const AnswerClick*>(n->wparam));
        return 0;
    }
    case GM_NPC_MSG_SEND:
        if (b) SendAnswer(b, uint32_t(w));
        return 0;
    case GM_NPC_NOTE_ANSWER:
        if (b && w) AddAnswer(b, reinterpret_cast<const NpcAnswerRecord*>(w), false);
        return 0;
    case GM_NPC_NOTE_LINK_DECLINED:
    case GM_NPC_NOTE_LINK_OPENED:
        // Only a link this body opened ends with its answer: a link confirmed
        // elsewhere leaves the dialogue unanswered.
        if (b && b->heldLink) {
            const uint32_t answer = b->heldLink;
            // Cleared before sending, so a further link note does not send the answer again. If
            // the character cannot act, the answer is dropped from here and the link must be
            // clicked again.
            b->heldLink = 0;
            SendAnswer(b, answer);
        }
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmNpcAnswerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Answer* a = GmLive<Answer>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!a, kSource, __LINE__);
        a = GmLive<Answer>::Add(new Answer{rec->frame});
        const auto* r = reinterpret_cast<const NpcAnswerRecord*>(w);
        ASSERT_AT(r != nullptr, kSource, __LINE__);
        // Copied, because the creation record need not outlive this message.
        a->click = {r->kind, r->answer, r->extra};
        if (const FrameId label = FrameCreate(rec->frame, 0, 0, CtlTextMlProc, 0, nullptr)) {
            FrameSetTextStyle(label, kTextStyleLabel);
            FrameSetMouseMask(label, 0, ~0u);
            CtlTextMlSetText(label, Literal(r->label));
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (a) GmLive<Answer>::Remove(a);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_MOUSE_DOWN:
        if (a && w && reinterpret_cast<const FrameMouseRecord*>(w)->button == FRAME_BUTTON_LEFT) {
            a->pressed = true;
            FrameUpdateLayout(rec->frame);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_MOUSE_UP:
        if (a && w && reinterpret_cast<const FrameMouseRecord*>(w)->button == FRAME_BUTTON_LEFT) {
            // A click needs the press and the release on this button: letting go elsewhere cancels
            // it. The flag is read here because the next line clears it.
            const bool inside = a->pressed && reinterpret_cast<const FrameMouseRecord*>(w)->over;
            a->pressed = false;
            FrameUpdateLayout(rec->frame);
            // Comes last, since the notification can lead to the closing of the window that holds
            // this button; the controller is not used after it.
            if (inside) Activate(a);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (a && w) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            uint32_t list = 0, cell = 0;
            // A kind with an icon moves the label 36 to the right, the icon's 32 and a gap of 4.
            // Without one the label starts at the left edge.
            const float icon = GmNpcAnswerIcon(a->click.kind, &list, &cell) ? kIconSize + kIconGap : 0;
            if (const FrameId label = FrameGetChild(rec->frame, 0))
                FrameSetRect(label, {icon, 0}, {std::max(0.0f, info->width - icon), info->height});
        }
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (a && w) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            const FrameId label = FrameGetChild(rec->frame, 0);
            const FrameSize s = label ? FrameMeasure(label, {q->availWidth, 0}) : FrameSize{0, 0};
            q->answer[0] = s.width;
            // The minimum leaves a button with a missing or empty label some height to click on.
            q->answer[1] = std::max(16.0f, s.height);
        }
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

void GmViewOpenNpcDialog(FrameId view, const NpcDialogRecord* r) {
    if (!FrameIsValid(view)) return;
    // A dialogue without a body is the signal to close the window.
    if (!r || !r->body || !*r->body) {
        GmViewToggleWindow(view, GM_WINDOW_NPC_INTERACT, false, 0);
        return;
    }
    // Runs before the dialogue window is opened, so that it cannot act on the new window.
    GmViewCloseTransient(view);
    GmViewToggleWindow(view, GM_WINDOW_NPC_INTERACT, true, reinterpret_cast<uintptr_t>(r));
    if (GmViewState* st = GmViewGetState()) st->rememberedAgent = r->agent;
}

void GmViewNpcSubscribe(FrameId view, bool on) {
    if (on) FrameRegisterBroadcast(view, GM_NPC_NOTE_DIALOG);
    else FrameUnregisterBroadcast(view, GM_NPC_NOTE_DIALOG);
}

// The broadcast reaches the view's own frame, so rec->frame is the view. Other messages return
// false with result untouched.
bool GmViewNpcMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    if (rec->msg != GM_NPC_NOTE_DIALOG) return false;
    GmViewOpenNpcDialog(rec->frame, reinterpret_cast<const NpcDialogRecord*>(w));
    *result = 0;
    return true;
}
