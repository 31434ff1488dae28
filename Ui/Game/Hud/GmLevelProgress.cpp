/*
 * Keeps an experience bar and an optional level-up button in a game-view pane. Creation builds the
 * bar, restores the button from the stored preference flag, then subscribes to the notes that
 * drive later changes. Experience and level notes refill the bar, and a new level also writes the
 * flag. The button is made or destroyed when a flag note arrives, not where the flag is written.
 * Moving the pane decides its orientation and sides, and the next layout pass uses them to place
 * both children.
 */
#include "Ui/Game/Hud/GmLevelProgress.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Ui/Controls/UiCtlWebLink.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr const char* kSource = "GmLevelProgress";
constexpr uint32_t    kNoteStat = 0x10000066u;     // stat index: 0 experience, 9 level
constexpr uint32_t    kNoteCleared = 0x1000002Eu;  // {word, value}
constexpr uint32_t    kStatExperience = 0, kStatLevel = 9;
constexpr uint32_t    kBarStyle = 0x10080;
constexpr uint32_t    kBarMouse = 17;
constexpr uint32_t    kBarLook = 84;
constexpr uint32_t    kButtonStyle = 0x20120;
constexpr uint32_t    kChildButton = 0, kChildBar = 1;
constexpr uint32_t    kBarClicked = 5;
constexpr uint32_t    kPingTarget = 2;

// Per-frame state, held in GmLive from create to destroy. The placed field stays false until the
// first move message, so that move lays the pane out even when its sides equal the defaults.
struct Pane {
    FrameId frame = 0;
    bool    vertical = false, upper = false, right = false, placed = false;
};

// Both children are looked up by id on each use and not cached, so a destroyed button simply reads
// as 0.
FrameId Bar(const Pane* p) { return FrameGetChild(p->frame, kChildBar); }
FrameId Button(const Pane* p) { return FrameGetChild(p->frame, kChildButton); }

// Reads the totals afresh on each call, so a caller only says whether the level label must be
// rebuilt as well.
void Refresh(const Pane* p, bool label) {
    const FrameId bar = Bar(p);
    // The view may stand before the character client does: an empty bar.
    if (!bar || !PropGetSlot(CHARCLI_SLOT)) return;
    const int32_t  stat = CharCliGetStat(kStatExperience);
    // A negative stat counts as no experience; cast directly, -1 would become 4294967295 and
    // overfill the bar.
    const uint32_t experience = stat < 0 ? 0 : uint32_t(stat);
    uint32_t       start = 0, next = 0;
    CharCliXpToLevel(experience, &start, &next);
    const GmLevelBar b = GmLevelProgressBarOf(experience, start, next);
    FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_MAX, b.maximum, 0);
    FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_VALUE, b.value, 0);
    if (label)
        FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_LABEL,
                         reinterpret_cast<uintptr_t>(TextEncodeIdArgs(GM_LEVEL_PROGRESS_LABEL, TEXT_PARAM_NUM1,
                                                                      uint32_t(CharCliGetStat(kStatLevel)), TEXT_PARAM_END)),
                         0);
}

// Can be called repeatedly with the same state: a button that already stands is not made twice,
// and a missing one is not destroyed.
void SetButton(Pane* p, bool on) {
    const FrameId button = Button(p);
    if (on && !button)
        FrameCreate(p->frame, kButtonStyle, kChildButton, UiCtlLinkButtonProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(GM_LEVEL_PROGRESS_BUTTON)), nullptr);
    else if (!on && button)
        FrameDestroy(button);
    // The button's coming or going changes what Arrange has to place, so the layout is asked for
    // anew.
    FrameInvalidateLayout(p->frame);
}

// The bar's thickness for a length: 8% of it, within 4 and the room there is.
float Thickness(float length, float room) { return std::max(std::min(length * 0.08f, room), 4.0f); }

// Y grows upwards here. A 300 x 40 pane gets a bar 24 thick (8% of 300). In the lower half the bar
// sits at y 0 and the button at 25; in the upper half the bar sits at 16, and a button 12 high
// goes below it at 3.
void Arrange(const Pane* p, float w, float h) {
    const FrameId bar = Bar(p);
    if (!bar) return;
    FrameSize barSize;
    if (p->vertical) barSize = {Thickness(h, w), h};
    else barSize = {w, Thickness(w, h)};
    const float barX = p->vertical ? (w - barSize.width) / 2 : 0;
    const float barY = p->upper ? h - barSize.height : 0;
    FrameSetRect(bar, {barX, barY}, barSize);
    const FrameId button = Button(p);
    if (!button) return;
    FrameSize b = FrameMeasure(button, {w, h});
    // A horizontal bar spans the pane, so the button is at least as wide. The right flag therefore
    // moves it only when its measured width exceeds the pane's, and the excess then extends to the
    // left.
    if (!p->vertical) b.width = std::max(b.width, barSize.width);
    const float x = p->vertical ? (w - b.width) / 2 : (p->right ? w - b.width : 0);
    // A vertical bar fills the whole height, which puts the button beyond the pane's edge: below
    // it in the upper half, above it in the lower half.
    const float y = p->upper ? barY - b.height - 1 : barY + barSize.height + 1;
    FrameSetRect(button, {x, y}, b);
}

// One table serves both subscribing and unsubscribing, so the two stay matched.
constexpr uint32_t kNotes[] = {kNoteCleared, kNoteStat, PR_MSG_FLAG};
}  // namespace

GmLevelBar GmLevelProgressBarOf(uint32_t experience, uint32_t levelStart, uint32_t nextStart) {
    // The early return also keeps the span above zero and gives the clamp below its required
    // low-to-high order.
    if (nextStart == 0xFFFFFFFFu || nextStart <= levelStart) return {1, 1};
    const uint32_t span = nextStart - levelStart;
    if (experience < levelStart || experience >= nextStart) {
        LogMsgA(LOG_LEVEL_ERROR, "GmLevelProgress: experience %u lies outside its level (%u..%u); the bar is held to it",
                experience, levelStart, nextStart);
    }
    // For example 2500 in a level from 2000 to 4600 gives 500 of 2600. A total equal to the next
    // start is logged too, and fills the bar.
    const uint32_t held = std::clamp(experience, levelStart, nextStart);
    return {held - levelStart, span};
}

uint32_t GmLevelProgressProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Pane* p = GmLive<Pane>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!p, kSource, __LINE__);
            p = GmLive<Pane>::Add(new Pane{rec->frame});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            const FrameId bar = FrameCreate(rec->frame, kBarStyle, kChildBar, UiCtlProgressProc, 1, nullptr);
            FrameSetMouseMask(bar, kBarMouse, 0);
            FrameSendMessage(bar, kBarLook, 4, 0);
            // A flag set earlier is read here directly, before the subscription that reports later
            // changes.
            if (PrGetFlag(GM_LEVEL_PROGRESS_PREF)) SetButton(p, true);
            Refresh(p, true);
            GmSubscribe(rec->frame, kNotes, true);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                GmSubscribe(rec->frame, kNotes, false);
                GmLive<Pane>::Remove(p);
            }
            return FrameCallNext(rec, w, l);
        case kNoteStat:
            if (!p) return 0;
            // Plain experience gains leave the label alone, since it shows only the level.
            if (w == kStatExperience) Refresh(p, false);
            else if (w == kStatLevel) {
                Refresh(p, true);
                PrSetFlag(GM_LEVEL_PROGRESS_PREF, 1);
            }
            return 0;
        case PR_MSG_FLAG: {
            const auto* words = reinterpret_cast<const uint32_t*>(w);
            // The first word names the flag and the second holds its new value; other flags are
            // ignored.
            if (p && words && words[0] == GM_LEVEL_PROGRESS_PREF) SetButton(p, words[1] != 0);
            return 0;
        }
        case kNoteCleared: {
            const auto* words = reinterpret_cast<const uint32_t*>(w);
            if (p && words && words[1] == 0) PrSetFlag(GM_LEVEL_PROGRESS_PREF, 0);
            return 0;
        }
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!p || !n) return 0;
            if (n->childId == kChildButton && n->code == FRAME_NOTIFY_FIRST_USER) {
                // The parent hears of the click before the flag is cleared, because clearing it is
                // what takes the button away.
                FrameNotifyParent(rec->frame, GM_LEVEL_PROGRESS_NOTIFY_LEVEL_UP, 0, 0);
                PrSetFlag(GM_LEVEL_PROGRESS_PREF, 0);
            } else if (n->childId == kChildBar && n->code == kBarClicked &&
                       (!n->wparam || reinterpret_cast<const uint32_t*>(n->wparam)[0] == 0)) {
                // A click on the bar targets the player's own character, and with the call key
                // held also pings it to the team.
                const AgentId own = CharCliGetControlledAgent();
                if (own && AvIsAgentValid(own)) {
                    AvSetTargetAgent(own);
                    if (GmChatIsCallKeyDown()) CharCliSendTeamPing(kPingTarget, own);
                }
            }
            return 0;
        }
        case FRAME_MSG_MOVED: {
            if (!p) return FrameCallNext(rec, w, l);
            const FrameRect r = FrameGetOuterRect(rec->frame);
            const FrameId   parent = FrameGetParent(rec->frame);
            const FrameSize screen = FrameGetScreenSize();
            const FrameRect in = parent ? FrameGetOuterRect(parent) : FrameRect{0, 0, screen.width, screen.height};
            // A square pane counts as horizontal, matching the size query below.
            const bool vertical = r.right - r.left < r.top - r.bottom;
            const bool upper = (r.bottom + r.top) / 2 > (in.bottom + in.top) / 2;
            const bool right = (r.left + r.right) / 2 > (in.left + in.right) / 2;
            // Only a real change of shape or side asks for a layout, so ordinary movement stays
            // cheap.
            if (!p->placed || vertical != p->vertical || upper != p->upper || right != p->right) {
                *p = Pane{p->frame, vertical, upper, right, true};
                FrameInvalidateLayout(rec->frame);
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (p && info) Arrange(p, info->width, info->height);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (!q) return 0;
            // The long side takes all the room and the short one follows from it: 500 x 100 on
            // offer gives 500 x 40.
            if (q->availWidth >= q->availHeight) {
                q->answer[0] = q->availWidth;
                q->answer[1] = Thickness(q->availWidth, q->availHeight);
            } else {
                q->answer[0] = Thickness(q->availHeight, q->availWidth);
                q->answer[1] = q->availHeight;
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

void GmViewCreateLevelProgress(FrameId view) {
    if (const FrameId pane = GmViewCreateChild(view, 0, GM_LEVEL_PROGRESS_CHILD_ID, 0, GmLevelProgressProc, 0,
                                               u"LevelProgress"))
        FrameSetTitle(pane, TextEncodeId(GM_LEVEL_PROGRESS_TITLE));
}
