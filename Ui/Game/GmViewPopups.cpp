/*
 * Routes the game view's pop-up messages to the code that shows them, and decides whether a
 * dropped item leaves at once, after a question or through a split dialog. GmViewPopupsSubscribe
 * registers the view for the broadcasts; GmViewPopupMessage hands their payloads to other modules
 * or to ShowErrorLine and ShowTrade here. The dialogs answer through FRAME_MSG_NOTIFY, and
 * ChildNotified turns the answers into character client requests. The item in question and the
 * last trade confirmation are file statics, reset by GmViewCreatePopupAreas.
 */
#include "Ui/Game/GmViewPopups.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CtChat.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/TradeCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/GmTrade.h"
#include "Ui/Game/Hud/GmAnim.h"
#include "Ui/Game/Hud/GmAnnouncement.h"
#include "Ui/Game/Hud/GmHint.h"
#include "Ui/Game/Hud/GmNotifyText.h"
#include "Ui/Game/Hud/GmUnlockBlurb.h"

namespace {

static_assert(uint32_t(GM_VIEW_MSG_TRADE) == uint32_t(TRADECLI_NOTE_OPENED), "the trade client tells the view of a trade it opened");
// Registering and unregistering both walk this list, so they cannot drift apart. A new broadcast
// needs an entry here and a case in GmViewPopupMessage.
constexpr uint32_t kNotifications[] = {GM_NOTIFY_MSG_NOTICE, GM_ANNOUNCEMENT_MSG, GM_HINT_MSG_ADD, GM_HINT_MSG_REMOVE,
                                       GM_VIEW_MSG_ERROR_LINE, GM_VIEW_MSG_TRADE, GM_FLASH_MSG,
                                       GM_ANIM_MSG_REPORT, GM_UNLOCK_MSG_HERO, GM_UNLOCK_MSG_GENERIC,
                                       GM_UNLOCK_MSG_MAP, GM_UNLOCK_MSG_SKILL};
constexpr char16_t kErrorSound[] = {0x8731, 0x0103, 0};
constexpr char16_t kTradeSound[] = {0x11f2, 0x0102, 0};
constexpr uint32_t kErrorTextStyle = 8;
constexpr uint32_t kErrorLayer = 1;

// The item of the drop confirmation that is open, and when the last trade
// of this view was confirmed (none: as if a minute ago).
uint32_t s_dropItem = 0;
// A flag of its own, because a zero time stamp alone would look like a recent trade while the
// clock still reads under a minute.
bool     s_tradeConfirmed = false;
uint32_t s_tradeConfirmedMs = 0;

// The handle is closed at once, since nothing here stops or follows the sound later.
void PlaySound(const char16_t* name) {
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// Lines of other channels are passed over silently; only an error line with no text is logged.
void ShowErrorLine(FrameId view, uintptr_t value) {
    const auto* line = reinterpret_cast<const ChatLineRecord*>(value);
    if (!line || line->channel != GM_VIEW_ERROR_CHANNEL) return;
    if (!line->text || !line->text[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: an error line without a text; nothing is shown");
        return;
    }
    // One error line stands at a time: the old frame goes first to free the child id, and timer 0
    // starts afresh so that time already run for the old line does not shorten the new one.
    if (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_ERROR)) FrameDestroy(old);
    FrameKillTimer(view, 0);
    const FrameId error =
        GmViewCreateChild(view, GM_VIEW_ERROR_STYLE, GM_VIEW_CHILD_ERROR, kErrorLayer, CtlTextProc, 0, u"TxtError");
    if (!error) return;
    FrameSetTextStyle(error, kErrorTextStyle);
    // The colour goes by address; the constant has static storage, so the pointer stays valid
    // after this call.
    FrameSendMessage(error, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&GM_VIEW_ERROR_COLOUR), 0);
    CtlTextSetText(error, line->text);
    FrameSetTimer(view, 0, GM_VIEW_ERROR_SECONDS);
    PlaySound(kErrorSound);
    FrameApplyForm(view, u"GmView-Popup");
}

// Trading starts: the inventory opens beside the trade dialog, from which
// the player drags the items to offer, and the trade button rests.
void OpenTradeSide(FrameId view) {
    GmViewToggleWindow(view, GM_WINDOW_KIND_INVENTORY, true, 0);
    GmViewSetChildEnabled(view, GM_VIEW_CHILD_TRADE_BUTTON, false, GM_VIEW_REASON_GENERIC);
}

// {prompt, player}: a trade dialog is open already when a second prompt
// comes from the server; that one is dropped.
void ShowTrade(FrameId view, uintptr_t value) {
    const auto* words = reinterpret_cast<const uint32_t*>(value);
    if (!words) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a trade notification without its record; ignored");
        return;
    }
    if (FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE))) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a trade prompt from player %u while a trade is open; dropped", words[1]);
        return;
    }
    // The partner's number comes from the server: one the character client
    // cannot hold is refused here, before anything asks about it.
    if (words[1] == 0 || words[1] > CHARCLI_MAX_PLAYER) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a trade prompt from player number %u, which no player has; dropped",
                words[1]);
        return;
    }
    // A player without an agent gets no dialog, and this case is not logged.
    if (!CharCliPlayerGetAgent(words[1])) return;
    // A prompt only sounds; the inventory waits until the dialog reports GM_TRADE_NOTIFY_STARTED
    // to ChildNotified. With no prompt the trade side opens right away.
    if (words[0]) PlaySound(kTradeSound);
    else OpenTradeSide(view);
    GmViewToggleWindow(view, GM_WINDOW_KIND_TRADE, true, value);
    FrameApplyForm(view, words[0] ? u"GmView-Trade-Prompt" : u"GmView-Trade");
}

// The answers of the view's own boxes and of the trade dialog.
bool ChildNotified(FrameId view, const FrameNotifyRecord* n) {
    if (!n) return false;
    if (n->childId == GM_VIEW_CHILD_DROP_CONFIRM) {
        // The item is looked up again because it may have gone while the box was open. Either
        // answer then clears s_dropItem, so a repeated answer drops nothing; other codes leave it
        // waiting.
        if (n->code == UI_MSG_BOX_RESULT_FIRST && s_dropItem && ItemCliItemExists(s_dropItem)) CharCliDropItem(s_dropItem);
        if (n->code == UI_MSG_BOX_RESULT_FIRST || n->code == UI_MSG_BOX_RESULT_SECOND) s_dropItem = 0;
        return true;
    }
    if (n->childId == GM_VIEW_CHILD_GOLD_SPLIT && n->code == GM_GOLD_SPLIT_NOTIFY_AMOUNT) {
        // An amount of zero drops nothing but still counts as handled.
        if (n->wparam) CharCliDropGold(uint32_t(n->wparam));
        return true;
    }
    if (n->childId == GM_VIEW_CHILD_ITEM_SPLIT && n->code == GM_ITEM_SPLIT_NOTIFY_SPLIT) {
        // The stack may have gone while the dialog was open.
        const auto* a = reinterpret_cast<const GmItemSplitAnswer*>(n->wparam);
        if (a && a->value && ItemCliItemExists(a->item)) CharCliDropItemCount(a->item, a->value);
        return true;
    }
    if (n->childId == GmWindowChildId(GM_WINDOW_KIND_TRADE) && n->code == GM_TRADE_NOTIFY_STARTED) {
        // The player chose to look at the trade the partner asked for.
        OpenTradeSide(view);
        FrameApplyForm(view, u"GmView-Trade");
        return true;
    }
    if (n->childId == GmWindowChildId(GM_WINDOW_KIND_TRADE) && n->code == GM_TRADE_NOTIFY_ENDED) {
        GmViewTradeConfirmed(view);
        return true;
    }
    return false;
}
}  // namespace

// Each call restarts the guard time that GmViewDropItem measures.
void GmViewTradeConfirmed(FrameId view) {
    s_tradeConfirmed = true;
    s_tradeConfirmedMs = TimeGetMs();
    FrameApplyForm(view, u"GmView-Trade");
}

void GmViewOpenGoldSplit(FrameId view) {
    // The dialog is the game view's own pop-up.
    if (view && view == GmViewGetFrame()) GmGoldSplitOpen(view, GM_VIEW_CHILD_GOLD_SPLIT, 0, GM_VIEW_TEXT_DROP_GOLD, GM_VIEW_TEXT_DROP_GOLD_OK);
}

void GmViewDropItem(uint32_t item) {
    const FrameId view = GmViewGetFrame();
    if (!ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_NOTICE, "Game view: item %u to drop is no longer known; not dropped", item);
        return;
    }
    // Stacks leave here, before the trade questions; their drop is requested in ChildNotified once
    // a count is chosen.
    if (ItemCliItemGetQuantity(item) > 1) {
        if (view) GmItemSplitOpen(view, GM_VIEW_CHILD_ITEM_SPLIT, item, GM_VIEW_TEXT_DROP_STACK, GM_VIEW_TEXT_DROP_STACK_OK);
        return;
    }
    const FrameId trade = view ? FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE)) : 0;
    // The dialog's existence is not enough, as it also stands for a mere prompt; it is asked, and
    // a nonzero reply means trading.
    const bool trading = trade && FrameSendMessage(trade, FRAME_MSG_FIRST_USER + 1, 0, 0) != 0;
    // Confirmed at 100000, a drop at 130000 is 30000 ms later and asks; at 160000 the difference
    // is 60000, no longer below the limit. Unsigned subtraction also holds when the clock wraps:
    // from 0xFFFFF000 to 0x1000 is 8192 ms.
    const bool traded = view && s_tradeConfirmed && TimeGetMs() - s_tradeConfirmedMs < GM_VIEW_TRADE_GUARD_MS;
    // Without a view both flags are false, so a single item is dropped unasked and the code below
    // can rely on a view.
    if (!trading && !traded) {
        CharCliDropItem(item);
        return;
    }
    if (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_DROP_CONFIRM)) FrameDestroy(old);
    // When both conditions hold, the text for an open trade wins.
    const uint16_t* prompt = TextEncodeIdArgs(trading ? GM_VIEW_TEXT_DROP_TRADING : GM_VIEW_TEXT_DROP_TRADED,
                                              TEXT_PARAM_SEG1, ItemCliItemGetDescription(item, 0, 1), TEXT_PARAM_END);
    // The item is remembered only once its box exists, so that the answer refers to the item named
    // in the prompt.
    if (UiCtlMsgBoxCreate(view, UI_MSG_BOX_STYLE, GM_VIEW_CHILD_DROP_CONFIRM, prompt)) s_dropItem = item;
}

// The statics outlive a view, so a new one must start without the last one's trade or pending
// item.
void GmViewCreatePopupAreas(FrameId view, bool observing) {
    s_tradeConfirmed = false;
    s_dropItem = 0;
    if (!observing) GmViewCreateHintArea(view);
    GmViewCreateNoticeArea(view);
}

void GmViewPopupsSubscribe(FrameId view, bool on) {
    for (uint32_t msg : kNotifications) {
        if (on) FrameRegisterBroadcast(view, msg);
        else FrameUnregisterBroadcast(view, msg);
    }
}

// The result is zeroed even when false is returned.
bool GmViewPopupMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
        case GM_NOTIFY_MSG_NOTICE:
            GmViewAddNotice(rec->frame, w);
            return true;
        case GM_ANNOUNCEMENT_MSG:
            GmViewShowAnnouncement(rec->frame, w);
            return true;
        case GM_HINT_MSG_ADD:
            GmViewAddHint(rec->frame, w);
            return true;
        case GM_HINT_MSG_REMOVE:
            GmViewRemoveHint(rec->frame, w);
            return true;
        case GM_VIEW_MSG_ERROR_LINE:
            ShowErrorLine(rec->frame, w);
            return true;
        case GM_VIEW_MSG_TRADE:
            ShowTrade(rec->frame, w);
            return true;
        case GM_ANIM_MSG_REPORT:
            // Broadcast or sent to the view; once the monitor stands it
            // takes the reports itself.
            GmViewAnimReport(rec->frame, w);
            return true;
        // The four unlock kinds share a handler, which tells them apart by the message number.
        case GM_UNLOCK_MSG_HERO:
        case GM_UNLOCK_MSG_GENERIC:
        case GM_UNLOCK_MSG_MAP:
        case GM_UNLOCK_MSG_SKILL:
            GmViewAddUnlock(rec->frame, rec->msg, w);
            return true;
        case GM_FLASH_MSG:
            GmViewFlash(rec->frame, w);
            return true;
        // Not in kNotifications, because children send this to the view directly rather than by
        // broadcast.
        case FRAME_MSG_NOTIFY:
            return ChildNotified(rec->frame, reinterpret_cast<const FrameNotifyRecord*>(w));
        default:
            return false;
    }
}
