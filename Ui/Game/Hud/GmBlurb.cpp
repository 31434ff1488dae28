/*
 * Runs a pane of short notice lines that takes turns in a frame queue. Lines come from the
 * character client, first by enumeration at creation and then by notification, and each becomes an
 * item of the pane's frame list. When the queue shows the pane it fades in, waits on a timer,
 * fades out and reports back; a second timer, set for the length of the fade, asks the queue to
 * hide it. Pane and line state is kept in GmLive and looked up by frame, and every show or fade
 * first stops both timers.
 */
#include "Ui/Game/Hud/GmBlurb.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBullet.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr const char* kSource = "GmBlurb";
constexpr uint32_t    kListStyle = 0x4280;
constexpr uint32_t    kTextStyle = 0x200;
constexpr uint32_t    kBulletStyle = 0x300;
// kStateCleared marks the present lines as outdated; they stay visible through the fade-out and go
// when the next line arrives. kStateSoundDue asks the next Show for one sound.
constexpr uint32_t    kStateCleared = 0x1, kStateSoundDue = 0x2;
constexpr uint32_t    kTimerShow = 0, kTimerFaded = 1;
constexpr uint32_t    kTipWithRoom = 1;  // the tooltip chrome's user data: room at the bottom

uint32_t g_sounds = 0;

// A line as the pane is given it: the character client's encoded text and
// its flags.
struct LineParam {
    const uint16_t* text;
    uint32_t        flags;
};

// State of one line. For a highlighted line, which has no bullet child, bullet stays false.
struct LineCtl {
    FrameId  frame = 0;
    uint32_t flags = 0;
    bool     bullet = false;
};

struct Pane {
    FrameId  frame = 0;
    uint32_t state = 0;
    // Item ids only count up and are not reset when the list is cleared.
    uint32_t nextId = 1;
};

FrameId List(const Pane* p) { return FrameGetChild(p->frame, 0); }

bool ListEmpty(const Pane* p) {
    const FrameId list = List(p);
    // Preset to 1, so a pane whose list is absent counts as empty too.
    uintptr_t     empty = 1;
    if (list) FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, 0, reinterpret_cast<uintptr_t>(&empty));
    return empty != 0;
}

uint32_t Ask(const Pane* p, uint32_t code) {
    // The parent writes its answer through the pointer. If nothing answers, the result is 0, which
    // LineAdded takes as not being current.
    uint32_t answer = 0;
    FrameNotifyParent(p->frame, code, reinterpret_cast<uintptr_t>(&answer), 0);
    return answer;
}

void AddLine(Pane* p, const uint16_t* text, uint32_t flags) {
    const FrameId list = List(p);
    // An empty text is dropped before the clearing below, so it cannot wipe the lines already
    // there.
    if (!list || !text || !text[0]) return;
    // Outdated lines are removed only now and not when the clear notice came, so the pane does not
    // go blank while it fades out.
    if ((p->state & kStateCleared) || (flags & GM_BLURB_FLAG_NEW_LIST)) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        p->state &= ~kStateCleared;
    }
    const bool wasEmpty = ListEmpty(p);
    if (wasEmpty) p->state |= kStateSoundDue;
    // A local record: GmBlurbLineProc reads it while it handles the item's creation, and keeps
    // only the flags.
    const LineParam param{text, flags};
    CtlFrameListAddItem(list, 0, p->nextId++, GmBlurbLineProc, reinterpret_cast<uintptr_t>(&param));
    FrameId first = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, nullptr);
    if (first) FrameSendMessage(first, GM_BLURB_LINE_MSG_BULLET, wasEmpty ? 0 : 1, 0);
    FrameInvalidateLayout(p->frame);
}

void KillTimers(const Pane* p) {
    FrameKillTimer(p->frame, kTimerShow);
    FrameKillTimer(p->frame, kTimerFaded);
}

void Show(Pane* p) {
    // Without this, a timer left from an earlier round could fade or hide the pane too early.
    KillTimers(p);
    // Nothing to show (the queue may make the pane current before it has
    // a line): the pane is done at once.
    if (ListEmpty(p)) {
        FrameNotifyParent(p->frame, UI_QUEUE_DONE_HIDE, 0, 0);
        return;
    }
    FrameFade(p->frame, 0, 1, GM_BLURB_FADE_SECONDS, 0);
    FrameSetTimer(p->frame, kTimerShow, GM_BLURB_SHOW_SECONDS);
    // Cleared before playing, so showing the pane again without new cause stays silent. A line
    // added to a current pane that already has lines restarts the display time but makes no sound.
    if (p->state & kStateSoundDue) {
        p->state &= ~kStateSoundDue;
        char16_t name[4];
        FileNameFromId(GM_BLURB_SOUND, name);
        UiSoundPlay(name, 0);
        ++g_sounds;
    }
    FrameBringToFront(p->frame);
}

void FadeOut(Pane* p, bool notify) {
    KillTimers(p);
    // Starts from the present alpha, so a pane caught halfway through its fade-in does not jump to
    // full opacity first.
    FrameFade(p->frame, FrameGetAlpha(p->frame), 0, GM_BLURB_FADE_SECONDS, 0);
    // Lasts as long as the fade itself; when it fires, the pane asks the queue to hide it.
    FrameSetTimer(p->frame, kTimerFaded, GM_BLURB_FADE_SECONDS);
    // The pane reports here when it ends its turn by itself, after its show time or a clear
    // notice. When the queue is closing the pane, the caller passes false.
    if (notify) FrameNotifyParent(p->frame, UI_QUEUE_DONE_KEEP, 0, 0);
}

void HideAtOnce(Pane* p) {
    KillTimers(p);
    FrameSetAlpha(p->frame, 0);
    FrameNotifyParent(p->frame, UI_QUEUE_DONE_HIDE, 0, 0);
}

void LineAdded(Pane* p, const uint16_t* text, uint32_t flags) {
    AddLine(p, text, flags);
    // A current pane shows the line at once and starts its display time again. Otherwise the pane
    // asks for a new turn, and the sound is marked as due even if the list already had lines.
    if (Ask(p, UI_QUEUE_IS_CURRENT)) {
        Show(p);
    } else {
        p->state |= kStateSoundDue;
        FrameNotifyParent(p->frame, UI_QUEUE_REQUEUE, 0, 0);
    }
}

constexpr uint32_t kNotes[] = {GM_BLURB_NOTE_ADDED, GM_BLURB_NOTE_CLEARED};
}  // namespace

uint32_t GmBlurbLineProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    LineCtl* c = GmLive<LineCtl>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!c && w, kSource, __LINE__);
            const auto* param = reinterpret_cast<const LineParam*>(w);
            // The state must be registered before the children are made, because the bullet,
            // layout and size steps all look it up by frame.
            c = GmLive<LineCtl>::Add(new LineCtl{rec->frame, param->flags});
            const uint32_t r = FrameCallNext(rec, w, l);
            const FrameId  text = FrameCreate(rec->frame, kTextStyle, 0, CtlTextMlProc, 0, nullptr);
            if (text) {
                FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
                const bool high = param->flags & GM_BLURB_FLAG_HIGHLIGHT;
                FrameSendMessage(text, CTL_TEXTML_SET_TEXT_FLAGS, high ? 8 : 7, 0);
                if (high) {
                    const uint32_t gold = GM_BLURB_HIGHLIGHT_COLOUR;
                    FrameSendMessage(text, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&gold), 0);
                }
                CtlTextMlSetText(text, param->text);
            }
            // Highlighted lines get no bullet child, so later bullet messages find nothing to
            // switch.
            if (!(param->flags & GM_BLURB_FLAG_HIGHLIGHT)) {
                if (const FrameId b = FrameCreate(rec->frame, kBulletStyle, 1, UiCtlBulletProc, 0, nullptr)) {
                    FrameSendMessage(b, UI_BULLET_SET_VALUE, 0, 0);
                    c->bullet = true;
                }
            }
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (c) GmLive<LineCtl>::Remove(c);
            return FrameCallNext(rec, w, l);
        case GM_BLURB_LINE_MSG_BULLET:
            if (const FrameId b = c ? FrameGetChild(rec->frame, 1) : 0) {
                c->bullet = w != 0;
                FrameShow(b, c->bullet);
                // The text's left offset depends on the bullet, so switching it needs a new
                // layout.
                FrameInvalidateLayout(rec->frame);
            }
            return 0;
        case FRAME_MSG_INSETS_QUERY:
            if (w) {
                float* in = reinterpret_cast<float*>(w);
                in[0] = 0, in[1] = 2, in[2] = 0, in[3] = 2;
            }
            return 0;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (!c || !info) return 0;
            float         x = 0;
            const FrameId b = FrameGetChild(rec->frame, 1);
            if (b && c->bullet) {
                FrameSetRect(b, {0, info->height - UI_BULLET_SIZE - 2}, {UI_BULLET_SIZE, UI_BULLET_SIZE});
                // The text starts 4 after the bullet. The size query below uses the same offset;
                // if the two differed, the text would be measured at one width and laid out at
                // another.
                x = UI_BULLET_SIZE + 4;
            }
            if (const FrameId t = FrameGetChild(rec->frame, 0))
                FrameSetRect(t, {x, 0}, {std::max(info->width - x, 0.0f), info->height});
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (!c || !q) return 0;
            const float x = c->bullet ? UI_BULLET_SIZE + 4 : 0;
            const FrameId t = FrameGetChild(rec->frame, 0);
            const FrameSize s = t ? FrameMeasure(t, {std::max(q->availWidth - x, 0.0f), q->availHeight}) : FrameSize{0, 0};
            q->answer[0] = s.width + x;
            // A line is at least as high as its bullet, even when the text is lower or absent.
            q->answer[1] = std::max(s.height, c->bullet ? UI_BULLET_SIZE : 0.0f);
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmBlurbPane(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Pane* p = GmLive<Pane>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= FRAME_STYLE_POPUP;
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!p, kSource, __LINE__);
            p = GmLive<Pane>::Add(new Pane{rec->frame});
            const uint32_t r = FrameCallNext(rec, w, l);
            FrameAddHandler(rec->frame, UiCtlTipProc, kTipWithRoom);
            const FrameId list = CtlFrameList(rec->frame, kListStyle, 0);
            if (list) FrameSetMouseMask(list, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kNotes, true);
            FrameSetAlpha(rec->frame, 0);
            bool any = false;
            // The notices are enumerated only when the character client's slot is set. This picks
            // up notices that came before the pane existed; they wait in the list until the queue
            // sends UI_QUEUE_CHILD_SHOWN.
            if (PropGetSlot(CHARCLI_SLOT)) {
                uint32_t             cursor = 0, flags = 0;
                const CharCliText16* text = nullptr;
                while (CharCliNoticeEnum(&cursor, &text, &flags)) {
                    AddLine(p, text, flags);
                    any = true;
                }
            }
            if (!any) FrameNotifyParent(rec->frame, UI_QUEUE_DONE_HIDE, 0, 0);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                GmSubscribe(rec->frame, kNotes, false);
                GmLive<Pane>::Remove(p);
            }
            return FrameCallNext(rec, w, l);
        case GM_BLURB_NOTE_ADDED: {
            // Must match the record sent with the notification, as the message value is simply
            // cast to it.
            struct Added {
                const uint16_t* text;
                uint32_t        flags;
            };
            const auto* a = reinterpret_cast<const Added*>(w);
            if (p && a) LineAdded(p, a->text, a->flags);
            return 0;
        }
        case GM_BLURB_NOTE_CLEARED:
            if (!p) return 0;
            p->state |= kStateCleared;
            // The list is left as it is here; AddLine empties it when the next line comes.
            FadeOut(p, true);
            return 0;
        case UI_QUEUE_CHILD_SHOWN:
            if (p) Show(p);
            return 0;
        case UI_QUEUE_CHILD_CLOSING:
            if (w) *reinterpret_cast<uint32_t*>(w) = 0;
            // The queue asked for this, so the fade runs without a report back. The faded timer
            // still asks for the hide at its end.
            if (p) FadeOut(p, false);
            return 0;
        case FRAME_MSG_CLOSE_QUERY:
            // Closing (the box's close button) hides the pane; it stays
            // for the next line.
            if (l) *reinterpret_cast<uint32_t*>(l) = 1;
            if (p) HideAtOnce(p);
            return 1;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // A double click with button 0 dismisses the pane without a fade; single clicks do
            // nothing.
            if (p && m && m->button == 0 && m->doubleClick) HideAtOnce(p);
            return 0;
        }
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            if (!p || !t) return 0;
            // Each timer serves one round only. The show timer starts the fade-out, which sets the
            // faded timer, and that one ends the round.
            FrameKillTimer(rec->frame, t->timerId);
            if (t->timerId == kTimerShow) FadeOut(p, true);
            else if (t->timerId == kTimerFaded) FrameNotifyParent(rec->frame, UI_QUEUE_HIDE_CURRENT, 0, 0);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            const FrameId list = p ? List(p) : 0;
            if (!q || !list) return 0;
            // The width is capped before measuring, so long lines are measured at no more than
            // GM_BLURB_WIDEST and the height fits that width.
            const FrameSize s = FrameMeasure(list, {std::min(q->availWidth, GM_BLURB_WIDEST), q->availHeight});
            q->answer[0] = s.width;
            q->answer[1] = s.height;
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (const FrameId list = p && info ? List(p) : 0) FrameSetRect(list, {0, 0}, {info->width, info->height});
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Returns the number of items in the list, which can exceed what was written: with 5 lines and a
// capacity of 2 it fills 2 entries and returns 5. A pane that is not live gives 0.
uint32_t GmBlurbGetLines(FrameId pane, GmBlurbLineState* out, uint32_t capacity) {
    const Pane* p = GmLive<Pane>::Find(pane);
    const FrameId list = p ? List(p) : 0;
    if (!list) return 0;
    uint32_t n = 0;
    FrameId  item = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        const LineCtl* c = GmLive<LineCtl>::Find(item);
        if (c && n < capacity) out[n] = {(c->flags & GM_BLURB_FLAG_HIGHLIGHT) != 0, c->bullet};
        ++n;
        FrameId next = 0;
        // The current id goes in by value as the starting point, and the same variable receives
        // the next item's id.
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &id);
        item = next;
    }
    return n;
}

uint32_t GmBlurbSoundsPlayed() { return g_sounds; }

void GmViewCreateBlurbQueue(FrameId view) {
    // Static, so the pointer passed as the queue's creation value stays valid after this function
    // returns.
    static const uint32_t priority = GM_BLURB_QUEUE_PRIORITY;
    const FrameId queue = GmViewCreateChild(view, 0, GM_BLURB_QUEUE_CHILD_ID, 0, UiFrameQueueProc,
                                            reinterpret_cast<uintptr_t>(&priority), u"Blurb");
    if (!queue) return;
    FrameSetTitle(queue, TextEncodeId(GM_BLURB_QUEUE_TITLE));
    const UiPlacementChild pane{0, 0, GmBlurbPane, 0};
    // The pane is not created here directly; the queue gets its procedure and child id and becomes
    // the parent that the pane's notifications go to.
    FrameSendMessage(queue, UI_QUEUE_ADD_CHILD, reinterpret_cast<uintptr_t>(&pane), 0);
}
