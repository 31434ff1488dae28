/*
 * Keeps one button in step with the bundle item the controlled character carries. Creation reads
 * the current bundle from the client state, and after that the two broadcasts drive Show, which
 * fades the button in or out and records the item. A click only asks the client to drop the
 * bundle; the button stays until the drop broadcast comes back. The pane's state hangs on the
 * frame's user data and in GmLive, where GmBundleGetShown looks it up by frame id.
 */
#include "Ui/Game/Hud/GmBundle.h"

#include <algorithm>
#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr uint32_t kMsgPickedUp = 0x10000031u;  // {agent, bundle item}
constexpr uint32_t kMsgDropped = 0x10000032u;   // {agent}

struct Pane {
    FrameId  frame = 0;
    uint32_t shown = 0;  // the bundle item shown, 0 while hidden
};

// Yields null once destruction has zeroed the slot, so the handlers test the result before they
// use it.
Pane* Get(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Pane*>(*rec->userData) : nullptr; }

FrameId Button(const Pane* p) { return FrameGetChild(p->frame, GM_BUNDLE_CHILD_BUTTON); }

// Shows the button for a bundle item, hides it for 0; a change of item
// while shown only updates the stored item.
void Show(Pane* p, uint32_t item) {
    const FrameId button = Button(p);
    if (button && item && !p->shown) {
        FrameShow(button, true);
        FrameFade(button, 0.0f, 1.0f, GM_BUNDLE_FADE_SECONDS, 4);
    } else if (button && !item && p->shown) {
        FrameShow(button, false);
        FrameFade(button, 1.0f, 0.0f, GM_BUNDLE_FADE_SECONDS, 4);
    }
    // Stored last, because both branches above compare against the previous item to find out
    // whether the button is up.
    p->shown = item;
}

// Both payloads carry the agent in word 0, so one test serves both broadcasts. Without a
// controlled agent (0) nothing matches, not even a payload whose agent is 0.
bool ForControlled(uintptr_t payload) {
    if (!payload) return false;
    const AgentId own = CharCliGetControlledAgent();
    return own && reinterpret_cast<const uint32_t*>(payload)[0] == own;
}
}  // namespace

uint32_t GmBundleProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Pane* p = Get(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            p = GmLive<Pane>::Add(new Pane{rec->frame, 0});
            *rec->userData = reinterpret_cast<uintptr_t>(p);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            const FrameId button = FrameCreate(rec->frame, GM_BUNDLE_BUTTON_STYLE, GM_BUNDLE_CHILD_BUTTON, UiCtlBtnProc,
                                               reinterpret_cast<uintptr_t>(TextEncodeId(GM_BUNDLE_LABEL)), nullptr);
            // Hidden and transparent is the state that shown = 0 stands for, and the one from
            // which Show's fade from 0 to 1 starts.
            FrameShow(button, false);
            FrameSetAlpha(button, 0.0f);
            // A bundle taken up before the pane registers for the broadcasts below would otherwise
            // go unseen.
            const AgentId own = CharCliGetControlledAgent();
            Show(p, own ? CharCliCharacterGetBundle(own) : 0);
            FrameRegisterBroadcast(rec->frame, kMsgPickedUp);
            FrameRegisterBroadcast(rec->frame, kMsgDropped);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FrameUnregisterBroadcast(rec->frame, kMsgPickedUp);
                FrameUnregisterBroadcast(rec->frame, kMsgDropped);
                GmLive<Pane>::Remove(p);
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case kMsgPickedUp:
            if (p && ForControlled(w)) Show(p, reinterpret_cast<const uint32_t*>(w)[1]);
            return 0;
        case kMsgDropped:
            if (p && ForControlled(w)) Show(p, 0);
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n && n->childId == GM_BUNDLE_CHILD_BUTTON && n->code == FRAME_NOTIFY_FIRST_USER) CharCliDropBundle();
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            const FrameId button = p ? Button(p) : 0;
            if (!q || !button) return 0;
            const FrameSize b = FrameMeasure(button, {q->availWidth, q->availHeight});
            // Takes the whole width on offer but only the button's own height: with 200 on offer
            // and a button of 80 by 24, the answer is 200 by 24.
            q->answer[0] = std::max(q->availWidth, b.width);
            q->answer[1] = b.height;
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (const FrameId button = p && info ? Button(p) : 0) FrameSetRect(button, {0, 0}, {info->width, info->height});
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmBundleGetShown(FrameId pane) {
    const Pane* p = GmLive<Pane>::Find(pane);
    return p ? p->shown : 0;
}

void GmViewCreateBundle(FrameId view) {
    if (const FrameId pane = GmViewCreateChild(view, 0, GM_BUNDLE_CHILD_ID, 2, GmBundleProc, 0, u"Bundle"))
        FrameSetTitle(pane, TextEncodeId(GM_BUNDLE_TITLE));
}
