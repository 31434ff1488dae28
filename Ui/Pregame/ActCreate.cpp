/*
 * Drives account creation as a small state machine: notices from the pages and buttons move a page
 * graph, and Rebuild then shows the children that belong to the current state. Pressing Create
 * hides the pages, puts up a wait box and sends the e-mail and password; the reply comes back as a
 * broadcast application message. On success the address follows if its page came first, and
 * dismissing the success notice fades the frame out. The state object hangs on the frame's user
 * data from the create message to the destroy message.
 */
#include "Ui/Pregame/ActCreate.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiInterfaceState.h"
#include "Ui/Pregame/ActChildren.h"
#include "Ui/Pregame/ActCrPages.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/CharCreateTextButton.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kStates = 11;  // 0 .. 10, the last being "ready to create"
constexpr uint32_t kTextSuccess = 298;
constexpr uint32_t kRequestCreate = 0;
constexpr float    kCloseFadeSeconds = 0.25f;
constexpr uint32_t kFadeThenDestroy = 1;  // the frame goes when the fade ends

// Filled by position, so the order must match the fields of ActCreateGc.
const ActCreateGc kLoginLayer = {GcCreateAccount, GcSendAccountAddress, GcCancelRequest, GcLogout};
const ActCreateGc* g_gc = &kLoginLayer;

uint32_t Bit(int32_t state) { return 1u << state; }

using ChildRow = ActChildRow;

// The second column is a mask of the graph states a row belongs to: state 3 selects the address
// page, Next and Back, while state 5 selects the e-mail page, Create and Back. A mask of all ones
// keeps the bottom bar and the title in every state.
const ChildRow kChildren[] = {
    {ACT_CREATE_ADDRESS, Bit(0) | Bit(3), 0, true, false, ActCrAddressProc, 0, 0, u"ActCrAddress", true},
    {ACT_CREATE_BOTTOM_BAR, 0xFFFFFFFFu, -1, false, false, ActFrLoginBottomBarProc, 0, 0, u"BottomBar"},
    {ACT_CREATE_EMAIL, Bit(4) | Bit(5), 0, true, false, ActCrEmailProc, 0, 0, u"ActCrEmail", true},
    {ACT_CREATE_CONTINUE, Bit(0), 1, false, true, UiTextButtonProc, 0x4000, 31433, u"BtnContinue"},
    {ACT_CREATE_CREATE, Bit(4) | Bit(5), 1, false, true, UiTextButtonProc, 0, 447, u"BtnCreate"},
    {ACT_CREATE_NEXT, Bit(3), 1, false, true, UiTextButtonProc, 0, 28, u"BtnNext"},
    {ACT_CREATE_BACK, Bit(0) | Bit(3) | Bit(4) | Bit(5), 1, false, false, UiTextButtonProc, 0x2000, 27, u"BtnBack"},
    {ACT_CREATE_TITLE, 0xFFFFFFFFu, 1, false, false, CtlTextProc, 0, 0, u"TxtTitle"},
};

struct State {
    FrameId         frame;
    CInterfaceState graph{kStates, ACT_CREATE_STATE_ADDRESS};
    // True from Create until the reply arrives. It blocks a second press and makes OnCreated
    // ignore a reply this frame is not waiting for.
    bool            sending = false;
};

uint32_t TitleText(int32_t state) { return state == 4 || state == 5 ? 76 : 75; }

void Rebuild(State* s) {
    const FrameId frame = s->frame;
    const int32_t state = s->graph.Current();
    const bool    hasNext = s->graph.GetNext() >= 0;
    const FrameId focus = ActShowStateChildren(frame, kChildren, std::size(kChildren), state, hasNext);
    if (const FrameId title = FrameGetChild(frame, ACT_CREATE_TITLE))
        CtlTextSetText(title, TextEncodeId(TitleText(state)));
    FrameApplyForm(frame, u"ActCreate-Base");
    if (focus) FrameSetFocus(focus);
}

void ShowPages(State* s, bool shown) {
    // Both cases start by hiding. To show again, Rebuild picks the children of the current state,
    // so pages of other states stay hidden. The bottom bar and title are left alone.
    for (uint32_t id : {ACT_CREATE_ADDRESS, ACT_CREATE_EMAIL, ACT_CREATE_CONTINUE, ACT_CREATE_CREATE, ACT_CREATE_NEXT,
                        ACT_CREATE_BACK})
        if (const FrameId c = FrameGetChild(s->frame, id)) FrameShow(c, false);
    if (shown) Rebuild(s);
}

void Create(State* s) {
    ShowPages(s, false);
    DlgNetCancel(s->frame, 0, ACT_CREATE_WAIT);
    // Set before the request goes out, so that a reply delivered during that call would not be
    // dropped by OnCreated.
    s->sending = true;
    ActCrEmailValues v;
    FrameSendMessage(FrameGetChild(s->frame, ACT_CREATE_EMAIL), ACT_CR_MSG_GET, 0, reinterpret_cast<uintptr_t>(&v));
    g_gc->createAccount(v.email, v.password);
    // Wipes the password copy from the stack; a plain memset of a local about to die could be
    // optimised away.
    explicit_bzero(&v, sizeof v);
}

void SendAddress(State* s) {
    ActCrAddressRecord r;
    FrameSendMessage(FrameGetChild(s->frame, ACT_CREATE_ADDRESS), ACT_CR_MSG_GET, 0, reinterpret_cast<uintptr_t>(&r));
    g_gc->sendAccountAddress(r.first, r.last, r.line1, r.line2, r.postal, r.city, r.country);
}

void OnCreated(State* s, const FrameAppMsgRecord* m) {
    if (!s->sending) return;
    s->sending = false;
    if (const FrameId wait = FrameGetChild(s->frame, ACT_CREATE_WAIT)) FrameDestroy(wait);
    GcCreateAccountResult r{};
    if (m->data) std::memcpy(&r, m->data, std::min<uint32_t>(m->size, sizeof r));
    // With under four bytes r.result could still be zero from its initialiser and read as success,
    // so it is forced onto the error branch.
    if (m->size < 4) {
        LogMsgA(LOG_LEVEL_ERROR, "ActCreate: result of %u bytes has no result code", m->size);
        r.result = 0xFFFFFFFFu;
    }
    if (r.result == 0) {
        UiErrorCreateBox(s->frame, ACT_CREATE_NOTICE, TextEncodeId(kTextSuccess), 1, 0);
        // State 5 is entered from the address page, so there is an address to send.
        if (s->graph.Current() == ACT_CREATE_STATE_EMAIL_AFTER_ADDRESS) SendAddress(s);
    } else if (r.result == 1) {
        // Result 1 brings the current page back without any message.
        ShowPages(s, true);
    } else {
        UiErrorShow(s->frame, ACT_CREATE_ERROR, GC_APP_CREATE_ACCOUNT, m->data, m->size);
    }
}

void Close(State* s) {
    // The frame stays for the 0.25 second fade and goes when it ends, but the parent is told at
    // once.
    FrameFade(s->frame, 1.0f, 0.0f, kCloseFadeSeconds, kFadeThenDestroy);
    FrameNotifyParent(s->frame, ACT_CREATE_CLOSED, 0, 0);
    g_gc->logout();
}

void OnChild(State* s, const FrameNotifyRecord* n) {
    CInterfaceState& g = s->graph;
    switch (n->childId) {
    case ACT_CREATE_ADDRESS:
        if (n->code == ACT_CR_COMPLETE) {
            if (FrameTestStyle(s->frame, ACT_CREATE_STYLE_ADDRESS_ONLY)) {
                g.Replace(ACT_CREATE_STATE_ADDRESS);
            } else {
                g.SetNext(ACT_CREATE_STATE_EMAIL_AFTER_ADDRESS);
            }
            Rebuild(s);
        } else if (n->code == ACT_CR_INCOMPLETE) {
            // An incomplete address moves the page to state 3 with no next state. Once the fields
            // are complete, the next state becomes 5 and the Next button steps there.
            g.Replace(ACT_CREATE_STATE_ADDRESS_INCOMPLETE);
            g.SetNext(-1);
            Rebuild(s);
        }
        break;
    case ACT_CREATE_EMAIL:
        // The Create button does not step to the ready state. Setting it as next marks the page
        // complete, because Rebuild tests GetNext() >= 0.
        if (n->code == ACT_CR_COMPLETE) g.SetNext(ACT_CREATE_STATE_READY);
        else if (n->code == ACT_CR_INCOMPLETE) g.SetNext(-1);
        else break;
        Rebuild(s);
        break;
    case ACT_CREATE_CONTINUE:
    case ACT_CREATE_NEXT:
        if (n->code == 6 && g.GetNext() >= 0) {
            g.Forward();
            Rebuild(s);
        }
        break;
    case ACT_CREATE_BACK:
        if (n->code != 6) break;
        // Back from the first page leaves the frame without creating anything.
        if (g.GetPrevious() < 0) {
            FrameNotifyParent(s->frame, ACT_CREATE_CLOSED, 0, 0);
            g_gc->logout();
        } else {
            g.Back();
            Rebuild(s);
        }
        break;
    case ACT_CREATE_CREATE:
        if (n->code == 6 && !s->sending) Create(s);
        break;
    case ACT_CREATE_WAIT:
        // This only asks for cancellation. The wait box and the sending flag stay until the create
        // reply arrives and OnCreated clears them.
        if (n->code == DLG_MSG_RESULT_BUTTON2) g_gc->cancelRequest(kRequestCreate);
        break;
    case ACT_CREATE_ERROR:
        if (n->code == UI_ERROR_DISMISSED) {
            if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
            ShowPages(s, true);
        }
        break;
    case ACT_CREATE_NOTICE:
        if (n->code == UI_ERROR_DISMISSED) {
            if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
            Close(s);
        }
        break;
    default: break;
    }
}

}  // namespace

// The pointer is kept, not a copy, so the table must outlive its use. Mapping null to the default
// keeps g_gc non-null for its callers.
void ActCreateGcSet(const ActCreateGc* gc) { g_gc = gc ? gc : &kLoginLayer; }


uint32_t ActCreateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (!*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<State*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr);
        s = new State{frame};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        // If the frame was destroyed during the base handler, the destroy case below has already
        // deleted s, so it must not be touched.
        if (!FrameIsValid(frame)) return r;
        FrameRegisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        Rebuild(s);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        // The base handler runs first so that messages it causes still find the state; only then
        // is it freed.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return r;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: OnChild(s, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_FONT_SET: Rebuild(s); break;
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        if (m->code == GC_APP_CREATE_ACCOUNT) OnCreated(s, m);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
