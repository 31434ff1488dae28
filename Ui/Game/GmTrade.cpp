/*
 * Runs the trade window, from the prompt that announces a partner to the two-sided offer view and
 * the closing report. A player's action becomes a trade client request, and Begin then hides the
 * controls until a succeeded or failed note reaches Complete, which alone applies the result to
 * the window's state. Removals and gold reductions wait in a queue, because an offer already
 * submitted must first be reopened. The partner's side is driven purely by notes, which set flags
 * that decide what is enabled and laid out. Several paths destroy the window and its controller,
 * so code after them works from a saved frame id.
 */
#include "Ui/Game/GmTrade.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CommCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmTradeCart.h"

namespace {

constexpr uint32_t kTextNone = 100298, kTextBreak = 2, kTextListSep = 9;
constexpr uint32_t kTextTitle = 1099, kTextReportPartner = 1100, kTextReportOwn = 1101, kTextSubmitted = 1102;
constexpr uint32_t kTextPartnerEvent = 1103, kTextPartnerOffer = 1104, kTextPartnerWithdrew = 1105;
constexpr uint32_t kTextPlayerOffer = 1106, kTextModify = 1107, kTextPrompt = 1108, kTextView = 1109;
constexpr uint32_t kTextCustomized = 1110, kTextCancelled = 1113, kTextDecline = 19, kTextCancel = 24;
constexpr uint32_t kTextYes = 25, kTextNo = 26, kTextAccept = 35, kTextWarnModified = 40466;
constexpr uint32_t kTextPartnerModifying = 73528, kTextBound = 77619, kTextAcceptQuestion = 77620;
constexpr uint32_t kChatChannel = 10;
constexpr uint32_t kSoundClosed = 134907, kSoundDone = 134909;
constexpr uint32_t kItemBound = 0x40000000, kItemQuantityShown = 0x80000;
constexpr uint32_t kWarningColour = 0xFFFC423B, kWarningFont = 8;
constexpr uint32_t kWarningBoxStyle = 0x294030;
constexpr float    kButtonMin = 100, kGoldRowHeight = 14;
constexpr uint32_t kPlaceTopFull = 0x114, kPlaceTopLeft = 0x114, kPlaceRight = 0x98, kTrimTop = 0x10;
constexpr uint32_t kPlaceTopLeftOnly = 0x14;

struct ChildDef {
    uint32_t    id;
    const char16_t* name;
    uint32_t    style;
    FrameProc   proc;
};

// The prompt and trading sets are never present together: StartTrading destroys the first before
// it builds the second. Code that runs in both phases therefore checks Trading() or tests the
// child for null.
const ChildDef kPromptChildren[] = {
    {GM_TRADE_CHILD_PROMPT_TEXT, u"TxtPrompt", 0x40300, CtlTextProc},
    {GM_TRADE_CHILD_VIEW, u"BtnView", 0x20300, UiCtlBtnProc},
    {GM_TRADE_CHILD_DECLINE, u"BtnDecline", 0x20300, UiCtlBtnProc},
};
const ChildDef kTradingChildren[] = {
    {GM_TRADE_CHILD_MODIFY, u"BtnModify", 0x20300, UiCtlBtnProc},
    {GM_TRADE_CHILD_CANCEL, u"BtnCancel", 0x20300, UiCtlBtnProc},
    {GM_TRADE_CHILD_ACCEPT, u"BtnAccept", 0x20300, UiCtlBtnProc},
    {GM_TRADE_CHILD_PARTNER_OFFER, u"TxtPartnerOffer", 0x20300, CtlTextProc},
    {GM_TRADE_CHILD_GOLD_PARTNER, u"GoldPartner", 0x80300, GmGoldProc},
    {GM_TRADE_CHILD_PARTNER_MODIFYING, u"TxtPartnerModifying", 0x24300, CtlTextProc},
    {GM_TRADE_CHILD_WARN_MODIFIED, u"TxtWarnModified", 0x24300, UiCtlTextShyProc},
    {GM_TRADE_CHILD_PLAYER_OFFER, u"TxtPlayerOffer", 0x20300, CtlTextProc},
    {GM_TRADE_CHILD_GOLD_PLAYER, u"GoldEditPlayer", 0x4300, GmGoldEditProc},
    {GM_TRADE_CHILD_CART_PARTNER, u"CartPartner", 0x1300, GmTradeCartProc},
    {GM_TRADE_CHILD_CART_PLAYER, u"CartPlayer", 0x300, GmTradeCartProc},
};

// Every note listed here has a case in OnNote. A new one needs both entries, or it either does not
// arrive or is not handled.
const uint32_t kNotes[] = {TRADECLI_NOTE_ENDED,          TRADECLI_NOTE_PARTNER_SUBMIT, TRADECLI_NOTE_DONE,
                           TRADECLI_NOTE_PARTNER_EVENT,  TRADECLI_NOTE_PARTNER_CLEAR,  TRADECLI_NOTE_LOCKED,
                           TRADECLI_NOTE_PARTNER_STATUS, TRADECLI_NOTE_FAILED,         TRADECLI_NOTE_SUCCEEDED};

void PlaySound(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    // The window gives up its own handle at once, so it has no way to stop the sound later. That
    // also lets the sound start after the window has been destroyed.
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

const uint16_t* Id(uint32_t id) { return TextEncodeId(id); }
// Joins b after a with text id `sep` between them (a may be null).
const uint16_t* Join(const uint16_t* a, const uint16_t* b, uint32_t sep) {
    // With separator 9, joining A and then B to a null list gives A, then A 9 B; the first entry
    // gets no leading separator.
    return a ? TextConcat(TextConcatId(a, sep), b) : b;
}

// Controller of one trade window. state_ tells how far the player's own side has come,
// transaction_ names the request whose answer is awaited (none when idle), and partnerFlags_
// describes the other side independently of both.
class CGmTrade : public CUiFrame {
public:
    ~CGmTrade() override = default;

    // A focus group: activating or clicking the window gives the keyboard
    // focus to its first tab stop (the own gold entry while editing).
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = CtlFocusChromeProc; }

    // --------------------------------------------------------- slots
    void OnQueryDestroy(uintptr_t veto) override {
        // Closing is refused every time, since the window ends itself through Close or Report.
        // With a session open, this asks the server to cancel and the window stays until the
        // answer arrives; if the client does not take the request, nothing changes.
        if (veto) *reinterpret_cast<uint32_t*>(veto) = 1;
        if (TradeCliIsRequestPending()) return;
        // Without a trade session no answer would ever come: the window
        // closes at once.
        if (!TradeCliIsOpen()) {
            Close(Trading());
            return;
        }
        if (TradeCliCancel()) Begin(GM_TRADE_TX_CANCEL);
    }
    void OnCreate(uintptr_t w) override {
        // Opened without a trade (the registry's bare open): the prompt for
        // no one, which closes at once when declined.
        static const GmTradeParam kNone{1, 0};
        const auto* p = w ? reinterpret_cast<const GmTradeParam*>(w) : &kNone;
        partner_ = p->partner;
        // Registered before either view is built, so a note that arrives while the prompt is still
        // showing is recorded too.
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
        if (p->prompt) {
            state_ = GM_TRADE_PROMPT;
            for (const ChildDef& c : kPromptChildren) FrameCreate(frame, c.style, c.id, c.proc, 0, c.name);
            CtlTextSetText(Child(GM_TRADE_CHILD_PROMPT_TEXT), WithName(kTextPrompt));
            CtlBtnSetText(Child(GM_TRADE_CHILD_VIEW), Id(kTextView));
            CtlBtnSetText(Child(GM_TRADE_CHILD_DECLINE), Id(kTextDecline));
        } else {
            // The state has to be set before BuildTrading, which uses it to decide whether the
            // accept button shows.
            state_ = GM_TRADE_EDITING;
            TradeCliSetText(PlainName());
            BuildTrading();
        }
        FrameSetTitle(frame, WithName(kTextTitle));
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GM_TRADE_CHILD_MODIFY:
            if (n->code == 6) StateButton();
            break;
        case GM_TRADE_CHILD_CANCEL:
        case GM_TRADE_CHILD_DECLINE:
            // These buttons send no request themselves. The cancel request is made in
            // OnQueryDestroy, so closing the window has a single path.
            if (n->code == 6) FrameClose(frame);
            break;
        case GM_TRADE_CHILD_ACCEPT:
            // Tested here so that the warning box does not open during a request, and again in
            // Accept, because the box can be answered much later.
            if (n->code == 6 && !TradeCliIsRequestPending()) AcceptCheck();
            break;
        case GM_TRADE_CHILD_CART_PLAYER: {
            const auto* item = reinterpret_cast<const GmTradeCartItem*>(n->wparam);
            if (!item) break;
            // The cart reports a change it has already made on screen; AddItem and RemoveItem then
            // try to bring the server's offer into line with it.
            if (n->code == GM_TRADE_CART_NOTIFY_ADDED) AddItem(*item);
            else if (n->code == GM_TRADE_CART_NOTIFY_REMOVED) RemoveItem(*item);
            break;
        }
        case GM_TRADE_CHILD_GOLD_PLAYER:
            if (n->code == GM_GOLD_EDIT_NOTIFY_VALUE) GoldChanged(uint32_t(n->wparam));
            break;
        case GM_TRADE_CHILD_ACCEPT_WARNING:
            // The box's other button needs no case: without this code nothing is sent and the
            // offer stays as it was.
            if (n->code == DLG_MSG_RESULT_BUTTON6) Accept();
            break;
        case GM_TRADE_CHILD_VIEW:
            if (n->code == 6) StartTrading();
            break;
        default: break;
        }
    }
    void OnRect(uintptr_t w) override { Layout(reinterpret_cast<const FrameClientInfo*>(w), nullptr); }
    void OnQuerySize(uintptr_t w) override {
        auto*           q = reinterpret_cast<FrameSizeQuery*>(w);
        // Layout expects a client rectangle, so the available size stands in for one. The extent
        // argument switches Layout from placing to measuring, which keeps both uses on the same
        // rows.
        FrameClientInfo info{q->availWidth, q->availHeight, 0, 0, q->availWidth, q->availHeight};
        FrameSize       extent{0, 0};
        Layout(&info, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
    }

    // The messages the window answers before the slots.
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_POPUP_ACTIVATE: *result = 0; return true;
        case GM_TRADE_MSG_PRESS_VIEW:
            if (const FrameId view = Child(GM_TRADE_CHILD_VIEW)) FrameSendMessage(view, 70, 0, 0);
            *result = 0;
            return true;
        case GM_TRADE_MSG_IS_TRADING:
            *result = state_ != GM_TRADE_PROMPT;
            if (lparam) *reinterpret_cast<uint32_t*>(lparam) = *result;
            return true;
        case GM_TRADE_MSG_GET_PARTNER:
            if (lparam) *reinterpret_cast<uint32_t*>(lparam) = partner_;
            *result = partner_;
            return true;
        case FRAME_MSG_VISIBILITY: {
            // The frame id is copied because the call below may destroy the window, after which
            // members can't be read.
            const FrameId self = frame;
            *result = FrameCallNext(rec, wparam, lparam);
            if (wparam && FrameIsValid(self)) ShowStateControls();
            return true;
        }
        case GM_TRADE_MSG_GET_STATE: *result = state_; return true;
        case GM_TRADE_MSG_GET_PENDING: *result = transaction_; return true;
        case GM_TRADE_MSG_GET_QUEUE: *result = uint32_t(queue_.size()); return true;
        default: break;
        }
        // The note may close the window, and this controller with it.
        const FrameId self = frame;
        if (!OnNote(rec->msg, wparam)) return false;
        *result = 0;
        // A note that leaves the window alive still goes on to the slots. If the window is gone,
        // true stops the caller from going on with a deleted controller.
        return !FrameIsValid(self);
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    // Everything but the prompt counts as trading, including the locked and closing states.
    // Complete has to allow for this when a prompt is cancelled.
    bool    Trading() const { return state_ != GM_TRADE_PROMPT; }
    // Bit 2 means the partner's offer is on the table. Bit 1 means the partner has taken back an
    // offer at least once; nothing clears it, so later offers keep the warning.
    bool    PartnerSubmitted() const { return partnerFlags_ & 2; }

    // The partner's name as a text; a partner the character client does
    // not know (yet) shows no name rather than stopping the client.
    const uint16_t* Name() const {
        if (const uint16_t* name = partner_ ? CharCliPlayerGetNameText(partner_) : nullptr) return name;
        LogMsgA(LOG_LEVEL_NOTICE, "GmTrade: player %u has no name yet", partner_);
        return Id(1);
    }
    const char16_t* PlainName() const {
        // Ids beyond the client's player range are not looked up. The result may be null, which is
        // also what is passed to clear the text at the end of a trade.
        return partner_ && partner_ <= CHARCLI_MAX_PLAYER ? CharCliPlayerGetPlainName(partner_) : nullptr;
    }
    const uint16_t* WithName(uint32_t text) const {
        return TextEncodeIdArgs(text, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_END);
    }

    // Builds the offer view and brings it up to date with flags and status gathered earlier, since
    // the partner may have submitted while the prompt was open.
    void BuildTrading() {
        for (const ChildDef& c : kTradingChildren) FrameCreate(frame, c.style, c.id, c.proc, 0, c.name);
        // The partner's status and the warning over the partner's cart are
        // boxed like a tooltip, which sets them apart from the offer rows.
        for (uint32_t id : {GM_TRADE_CHILD_PARTNER_MODIFYING, GM_TRADE_CHILD_WARN_MODIFIED})
            FrameAddHandler(Child(id), UiCtlTipProc, 0);
        CtlBtnSetText(Child(GM_TRADE_CHILD_MODIFY), Id(kTextModify));
        CtlBtnSetText(Child(GM_TRADE_CHILD_CANCEL), Id(kTextCancel));
        CtlBtnSetText(Child(GM_TRADE_CHILD_ACCEPT), Id(kTextAccept));
        CtlTextSetText(Child(GM_TRADE_CHILD_PARTNER_OFFER), WithName(kTextPartnerOffer));
        CtlTextSetText(Child(GM_TRADE_CHILD_PLAYER_OFFER), Id(kTextPlayerOffer));
        const FrameId warn = Child(GM_TRADE_CHILD_WARN_MODIFIED);
        CtlTextSetText(warn, Id(kTextWarnModified));
        const uint32_t colour = kWarningColour;
        FrameSendMessage(warn, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        FrameSendMessage(warn, CTL_TEXT_SET_STYLE, kWarningFont, 0);
        // Layout gives the warning the same rectangle as the partner's cart, so it needs a higher
        // layer to be seen above it.
        FrameSetLayer(warn, 1);
        FrameSendMessage(warn, UI_TEXT_SHY_SET_TARGET, GM_TRADE_CHILD_CART_PARTNER, 0);
        UpdateAccept();
        RefreshPartner();
        // RefreshPartner enables the status line but does not write it, so its first text is set
        // here. Once an offer has been submitted the line is disabled and needs none.
        if (!PartnerSubmitted()) WriteStatus();
    }

    // Switches the same window from prompt to offer view. The parent is told last, when the new
    // children exist and the state already reads as editing.
    void StartTrading() {
        state_ = GM_TRADE_EDITING;
        for (uint32_t id : {GM_TRADE_CHILD_PROMPT_TEXT, GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW})
            if (const FrameId c = Child(id)) FrameDestroy(c);
        BuildTrading();
        TradeCliSetText(PlainName());
        FrameNotifyParent(frame, GM_TRADE_NOTIFY_STARTED, 0, 0);
    }

    // Flags of 0 enable just the status line, 1 the same line with the withdrawn text, 2 the
    // partner's offer, and 3 the offer with the warning. Enabling is used because Layout leaves
    // disabled children out, so the status and the offer take each other's place.
    void RefreshPartner() {
        const bool submitted = PartnerSubmitted();
        FrameEnable(Child(GM_TRADE_CHILD_PARTNER_MODIFYING), !submitted);
        for (uint32_t id : {GM_TRADE_CHILD_PARTNER_OFFER, GM_TRADE_CHILD_GOLD_PARTNER, GM_TRADE_CHILD_CART_PARTNER})
            FrameEnable(Child(id), submitted);
        FrameEnable(Child(GM_TRADE_CHILD_WARN_MODIFIED), submitted && (partnerFlags_ & 1));
        uint32_t                     gold = 0, count = 0;
        const TradeCliOfferItemPair* items = nullptr;
        TradeCliGetPartnerOffer(&gold, &count, &items);
        FrameSendMessage(Child(GM_TRADE_CHILD_GOLD_PARTNER), GM_GOLD_MSG_SET_AMOUNT, gold, 0);
        const FrameId cart = Child(GM_TRADE_CHILD_CART_PARTNER);
        // The client hands over the whole offer, not the change. Without emptying the cart first,
        // every refresh would add the same items again.
        FrameSendMessage(cart, GM_TRADE_CART_MSG_EMPTY, 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            const GmTradeCartItem item{items[i].item, items[i].quantity};
            FrameSendMessage(cart, GM_TRADE_CART_MSG_PUT, reinterpret_cast<uintptr_t>(&item), 0);
        }
        // The set of enabled rows may have changed, and with it the positions of everything below
        // them.
        FrameInvalidateLayout(frame);
    }

    void WriteStatus() {
        const uint32_t text = (partnerFlags_ & 1) ? kTextPartnerWithdrew : kTextPartnerModifying;
        CtlTextSetText(Child(GM_TRADE_CHILD_PARTNER_MODIFYING),
                       TextEncodeIdArgs(text, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_NUM1, status_, TEXT_PARAM_END));
    }

    void UpdateAccept() {
        if (const FrameId b = Child(GM_TRADE_CHILD_ACCEPT))
            FrameShow(b, state_ == GM_TRADE_SUBMITTED && PartnerSubmitted() && !transaction_);
    }

    // --------------------------------------------------------- requests
    void StateButton() {
        if (TradeCliIsRequestPending()) return;
        switch (state_) {
        case GM_TRADE_EDITING:
            // Gold goes to the server here, with the submission, whereas items were offered one at
            // a time as they entered the cart. Editing the amount before this point therefore
            // sends nothing.
            if (TradeCliSubmitOffer(GmGoldEditGetValue(Child(GM_TRADE_CHILD_GOLD_PLAYER)))) Begin(GM_TRADE_TX_SUBMIT);
            break;
        default: Reopen(); break;
        }
    }

    // A submitted offer is retracted, an acceptance withdrawn; other states
    // have nothing to reopen.
    void Reopen() {
        if (state_ == GM_TRADE_SUBMITTED && TradeCliRetractOffer()) Begin(GM_TRADE_TX_RETRACT);
        else if (state_ == GM_TRADE_ACCEPTED && TradeCliUnaccept()) Begin(GM_TRADE_TX_UNACCEPT);
    }

    // Accepts directly unless the player's own offer holds customized or bound items, in which
    // case a box names them and asks first. Items the client no longer holds are left out of the
    // list.
    void AcceptCheck() {
        uint32_t                     gold = 0, count = 0;
        const TradeCliOfferItemPair* items = nullptr;
        TradeCliGetOwnOffer(&gold, &count, &items);
        const uint16_t *customized = nullptr, *bound = nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            if (!ItemCliItemExists(items[i].item)) continue;
            const ItemClient::ItemInfo* info = ItemCliItemGetInfo(items[i].item);
            const uint16_t*             d = ItemCliItemGetDescription(items[i].item, 1, 0);
            if (!d) continue;
            // An item that is both bound and customized is named once, under bound.
            if (info && (info->itemFlags & kItemBound)) bound = Join(bound, d, kTextBreak);
            else if (ItemCliItemIsCustomized(items[i].item)) customized = Join(customized, d, kTextBreak);
        }
        if (!customized && !bound) {
            Accept();
            return;
        }
        const uint16_t* msg = nullptr;
        // Builds one paragraph: heading, list, two breaks. With customized items A and B and a
        // bound item C, the box reads heading, A, B, a blank line, heading, C, a blank line, then
        // the question.
        auto            part = [&](uint32_t text, const uint16_t* list) {
            const uint16_t* t = TextConcatId(TextConcatId(TextConcat(Id(text), list), kTextBreak), kTextBreak);
            msg = msg ? TextConcat(msg, t) : t;
        };
        if (customized) part(kTextCustomized, customized);
        if (bound) part(kTextBound, bound);
        msg = msg ? TextConcatId(msg, kTextAcceptQuestion) : Id(kTextAcceptQuestion);
        // A second press of accept replaces an unanswered box, so that the child id stays unique.
        if (const FrameId old = Child(GM_TRADE_CHILD_ACCEPT_WARNING)) FrameDestroy(old);
        const FrameId box = DlgMsg(frame, kWarningBoxStyle, GM_TRADE_CHILD_ACCEPT_WARNING, msg);
        if (!box) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextYes);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextNo);
    }

    void Accept() {
        if (TradeCliIsRequestPending()) return;
        if (TradeCliAccept()) Begin(GM_TRADE_TX_ACCEPT);
    }

    // The cart already shows the new item as unconfirmed. It is dropped at once if the client
    // can't send the request; otherwise Complete confirms or drops it when the answer arrives.
    void AddItem(const GmTradeCartItem& item) {
        const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
        if (TradeCliIsRequestPending() || !TradeCliOfferItem(item.item, item.quantity)) {
            FrameSendMessage(cart, GM_TRADE_CART_MSG_DROP, 0, 0);
            return;
        }
        Begin(GM_TRADE_TX_ADD);
    }

    // Queued instead of sent, because another request may be running or the offer may need
    // reopening first. Once the trade is locked, removals are ignored.
    void RemoveItem(const GmTradeCartItem& item) {
        if (state_ == GM_TRADE_LOCKED) return;
        queue_.push_back(item);
        WorkQueue();
    }

    // Lowering the gold below the submitted amount reopens the offer. With 500 offered and 300
    // entered, a marker is queued, WorkQueue retracts the offer, and the answer puts the window
    // back in editing, where the marker is discarded. Raising the amount reopens nothing.
    void GoldChanged(uint32_t amount) {
        if (state_ != GM_TRADE_SUBMITTED && state_ != GM_TRADE_ACCEPTED) return;
        // Removals waiting reopen the offer (retract or withdraw the
        // acceptance first), so the gold is entered again afterwards.
        if (!queue_.empty()) return;
        uint32_t offered = 0;
        TradeCliGetOwnOffer(&offered, nullptr, nullptr);
        if (amount < offered) {
            queue_.push_back({0, 0});
            WorkQueue();
        }
    }

    // Takes one step per call, as the client carries one request at a time; Complete calls it
    // again after each answer. Removing item 7 from a submitted offer thus becomes a retract, then
    // the removal once the state is editing.
    void WorkQueue() {
        if (queue_.empty() || TradeCliIsRequestPending()) return;
        switch (state_) {
        case GM_TRADE_EDITING:
            while (!queue_.empty() && queue_.front().item == 0) queue_.erase(queue_.begin());
            if (!queue_.empty()) {
                // The entry stays at the front while its request runs, because Complete reads it
                // there to learn which item was answered.
                if (TradeCliRemoveItem(queue_.front().item)) Begin(GM_TRADE_TX_REMOVE);
                else queue_.erase(queue_.begin());  // no longer offered: nothing to take back
            }
            break;
        default: Reopen(); break;
        }
    }

    // Called once the client has taken a request. It records the kind, which the answer itself
    // doesn't carry, and hides the controls so that no second action starts meanwhile. Complete
    // shows them again.
    void Begin(uint32_t kind) {
        transaction_ = kind;
        if (Trading()) {
            FrameSendMessage(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_LOCK, 1, 0);
            for (uint32_t id : {GM_TRADE_CHILD_GOLD_PLAYER, GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_CANCEL,
                                GM_TRADE_CHILD_MODIFY})
                FrameShow(Child(id), false);
        } else {
            FrameShow(Child(GM_TRADE_CHILD_VIEW), false);
            FrameShow(Child(GM_TRADE_CHILD_DECLINE), false);
        }
    }

    // Applies the server's answer to the request Begin recorded; an answer with nothing recorded
    // is ignored. A refusal leaves state_ unchanged, so the player can try again from the same
    // place.
    void Complete(bool ok) {
        if (!transaction_) return;
        // The old state is kept because closing counts as trading: after a cancelled prompt,
        // Trading() would return true and Close would tell the parent that a trade had ended.
        const uint32_t kind = transaction_, before = state_;
        switch (kind) {
        case GM_TRADE_TX_CANCEL:
            if (ok) state_ = GM_TRADE_CLOSING;
            break;
        case GM_TRADE_TX_ACCEPT:
            if (ok) state_ = GM_TRADE_ACCEPTED;
            break;
        case GM_TRADE_TX_UNACCEPT:
        case GM_TRADE_TX_RETRACT:
            if (ok) state_ = GM_TRADE_EDITING;
            break;
        case GM_TRADE_TX_SUBMIT:
            if (ok) state_ = GM_TRADE_SUBMITTED;
            break;
        case GM_TRADE_TX_ADD:
            FrameSendMessage(Child(GM_TRADE_CHILD_CART_PLAYER), ok ? GM_TRADE_CART_MSG_CONFIRM : GM_TRADE_CART_MSG_DROP,
                             0, 0);
            break;
        case GM_TRADE_TX_REMOVE:
            if (!queue_.empty()) {
                // Copied before the erase, since PutBack needs the item after its queue entry is
                // gone. New entries join at the back, so the front is still the one that was sent.
                const GmTradeCartItem refused = queue_.front();
                queue_.erase(queue_.begin());
                // The server still offers the item: it goes back into the
                // cart, and the player is told, so that what the cart shows
                // is what an acceptance hands over.
                if (!ok) PutBack(refused);
            }
            break;
        default: break;
        }
        // Cleared before the queue runs, so that WorkQueue can record a new request and
        // ShowControls otherwise sees the window as idle.
        transaction_ = GM_TRADE_TX_NONE;
        if (state_ == GM_TRADE_CLOSING) {
            Close(before != GM_TRADE_PROMPT);
            return;
        }
        WorkQueue();
        // The queue has started its next request, so the controls stay hidden instead of flashing
        // up between two steps.
        if (!queue_.empty() && transaction_) return;
        ShowControls();
    }

    void PutBack(const GmTradeCartItem& item) {
        uint32_t                     count = 0;
        const TradeCliOfferItemPair* items = nullptr;
        TradeCliGetOwnOffer(nullptr, &count, &items);
        bool offered = false;
        for (uint32_t i = 0; i < count; ++i) offered |= items[i].item == item.item;
        // An item missing from the session's own offer is not put back, because the cart would
        // then show something that is not being traded.
        if (!offered) return;
        LogMsgA(LOG_LEVEL_NOTICE, "GmTrade: the server kept item %u in the offer", item.item);
        const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
        FrameSendMessage(cart, GM_TRADE_CART_MSG_PUT, reinterpret_cast<uintptr_t>(&item), 0);
        CommCliPostText(kChatChannel, Id(kTextRemoveRefused));
    }

    void ShowControls() {
        if (Trading()) {
            // The player's cart accepts changes while editing and is locked in the other states.
            // This also lifts the lock that Begin set for the request.
            FrameSendMessage(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_LOCK, state_ != GM_TRADE_EDITING, 0);
            const uint32_t label = state_ == GM_TRADE_EDITING ? kTextModify
                                   : state_ == GM_TRADE_SUBMITTED || state_ == GM_TRADE_ACCEPTED ? kTextSubmitted
                                                                                                  : kTextNone;
            CtlBtnSetText(Child(GM_TRADE_CHILD_MODIFY), Id(label));
        }
        ShowStateControls();
    }

    // Shows exactly the controls the state and a waiting request leave to
    // the player. Showing the window shows every child (the focus group
    // beneath does), so this runs again after it.
    void ShowStateControls() {
        const bool idle = transaction_ == GM_TRADE_TX_NONE;
        if (Trading()) {
            FrameShow(Child(GM_TRADE_CHILD_GOLD_PLAYER), idle && state_ == GM_TRADE_EDITING);
            FrameShow(Child(GM_TRADE_CHILD_CANCEL), idle);
            FrameShow(Child(GM_TRADE_CHILD_MODIFY), idle);
            UpdateAccept();
        } else {
            FrameShow(Child(GM_TRADE_CHILD_VIEW), idle);
            FrameShow(Child(GM_TRADE_CHILD_DECLINE), idle);
        }
    }

    // Both ends destroy the window and this controller with it: nothing
    // of the controller is read after FrameDestroy or a notification the
    // game view may answer by destroying it.
    void Close(bool trading) {
        const FrameId self = frame;
        // A declined prompt skips this part, as the parent was never told that a trade had
        // started. If the parent answers the notification by destroying the window, the message
        // and the sound below are skipped.
        if (trading) {
            TradeCliSetText(nullptr);
            FrameNotifyParent(self, GM_TRADE_NOTIFY_ENDED, 0, 0);
            if (!FrameIsValid(self)) return;
        }
        CommCliPostText(kChatChannel, Id(kTextCancelled));
        FrameDestroy(self);
        PlaySound(kSoundClosed);
    }

    // The lines of the report of a carried-out trade.
    const uint16_t* OfferList(bool own) const {
        uint32_t                     gold = 0, count = 0;
        const TradeCliOfferItemPair* items = nullptr;
        if (own) TradeCliGetOwnOffer(&gold, &count, &items);
        else TradeCliGetPartnerOffer(&gold, &count, &items);
        const uint16_t* list = nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            if (!ItemCliItemExists(items[i].item)) continue;
            const ItemClient::ItemInfo* info = ItemCliItemGetInfo(items[i].item);
            // Items flagged as counted are named with the traded quantity, which may be less than
            // the stack; the others get their plain description.
            const bool      quantity = info && (info->itemFlags & kItemQuantityShown);
            const uint16_t* d = quantity ? GmTradeCountedName(ItemCliItemGetDescription(items[i].item, 1027,
                                                                                        items[i].quantity),
                                                              items[i].quantity)
                                         : ItemCliItemGetDescription(items[i].item, 1, 0);
            if (d) list = Join(list, d, kTextListSep);
        }
        if (gold) {
            const uint16_t* g = ItemCliFormatGold(gold, 0);
            if (g) list = Join(list, g, kTextListSep);
        }
        return list;
    }

    // Ends a completed trade: the partner's list is posted first, then the player's own, and then
    // the window goes the same way as in Close, with a different sound and no cancelled message.
    void Report() {
        // Read before the session lets go of the offers.
        const uint16_t* partnerList = OfferList(false);
        if (partnerList)
            CommCliPostText(kChatChannel, TextEncodeIdArgs(kTextReportPartner, TEXT_PARAM_SEG1, Name(),
                                                           TEXT_PARAM_SEG2, partnerList, TEXT_PARAM_END));
        const uint16_t* ownList = OfferList(true);
        if (ownList)
            CommCliPostText(kChatChannel, TextEncodeIdArgs(kTextReportOwn, TEXT_PARAM_SEG1, Name(), TEXT_PARAM_SEG2,
                                                           ownList, TEXT_PARAM_END));
        const FrameId self = frame;
        TradeCliSetText(nullptr);
        FrameNotifyParent(self, GM_TRADE_NOTIFY_ENDED, 0, 0);
        if (!FrameIsValid(self)) return;
        FrameDestroy(self);
        PlaySound(kSoundDone);
    }

    // The trade client's notifications; true when handled.
    bool OnNote(uint32_t msg, uintptr_t wparam) {
        switch (msg) {
        case TRADECLI_NOTE_ENDED: Close(Trading()); return true;
        case TRADECLI_NOTE_PARTNER_SUBMIT:
            partnerFlags_ |= 2;
            if (Trading()) {
                UpdateAccept();
                RefreshPartner();
            }
            return true;
        case TRADECLI_NOTE_DONE: Report(); return true;
        case TRADECLI_NOTE_PARTNER_EVENT: CommCliPostText(kChatChannel, WithName(kTextPartnerEvent)); return true;
        case TRADECLI_NOTE_PARTNER_CLEAR:
            // Flags 2 become 1 here, and the next submission makes them 3, which is the
            // combination that turns the warning on.
            partnerFlags_ = (partnerFlags_ | 1) & ~2u;
            if (Trading()) {
                // The player's acceptance applied to an offer that is gone, so it lapses. The own
                // submission stands, and the accept button returns when the partner submits again.
                if (state_ == GM_TRADE_ACCEPTED) state_ = GM_TRADE_SUBMITTED;
                RefreshPartner();
                UpdateAccept();
            }
            return true;
        case TRADECLI_NOTE_LOCKED:
            state_ = GM_TRADE_LOCKED;
            FrameSendMessage(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_FREEZE, 1, 0);
            FrameSendMessage(Child(GM_TRADE_CHILD_GOLD_PLAYER), GM_GOLD_EDIT_MSG_FOLLOW, 0, 0);
            return true;
        case TRADECLI_NOTE_PARTNER_STATUS:
            // Remembered even when it is not shown, since BuildTrading writes it later if the
            // window is still at the prompt.
            status_ = wparam ? *reinterpret_cast<const uint32_t*>(wparam) : 0;
            if (Trading() && !PartnerSubmitted()) WriteStatus();
            return true;
        case TRADECLI_NOTE_FAILED: Complete(false); return true;
        case TRADECLI_NOTE_SUCCEEDED: Complete(true); return true;
        default: return false;
        }
    }

    // --------------------------------------------------------- layout
    // Places (or, with an extent, measures) the rows from the top down.
    void Layout(const FrameClientInfo* info, FrameSize* extent) {
        // The client area; the outer rectangle (left .. top) includes the chrome.
        FrameRect   r{0, 0, info->width, info->height};
        const float gap = FrameGetFontHeight(frame) * 0.5f;
        float       used = 0, widest = 0;
        auto        place = [&](FrameId f, uint32_t flags, FrameRect* q, FramePlaceRequest* req) -> FrameSize {
            // Disabled children take no room, but hidden ones do. Begin can therefore hide the
            // buttons during a request without the window changing size.
            if (!f || !FrameIsEnabled(f)) return {0, 0};
            FrameSize s{0, 0};
            if (extent) FramePlaceMeasure(f, flags, q, req, &s);
            else FramePlace(f, flags, q, req);
            if (extent) return s;
            return req ? FrameSize{req->outWidth, req->outHeight} : FrameSize{0, 0};
        };
        auto trim = [&](float h) {
            FrameRectTrim(kTrimTop, &r, h);
            used += h;
        };
        auto buttonRow = [&](std::initializer_list<uint32_t> ids) {
            // The buttons use up the width of a copy, while r loses just the height of the tallest
            // one. Each button asks for a width of at least 100.
            FrameRect row = r;
            float     h = 0, w = 0;
            for (uint32_t id : ids) {
                FramePlaceRequest req{0x4, kButtonMin, 0, 0, 0, 0, 0};
                const FrameSize   s = place(Child(id), kPlaceRight, &row, &req);
                h = std::max(h, extent ? s.height : req.outHeight);
                w += extent ? s.width : req.outWidth;
            }
            widest = std::max(widest, w);
            trim(h);
        };
        auto fullRow = [&](FrameId f) {
            if (!f || !FrameIsEnabled(f)) return;
            FramePlaceRequest req{0, 0, 0, 0, 0, 0, 0};
            const FrameSize   s = place(f, kPlaceTopFull, &r, &req);
            const float       h = extent ? s.height : req.outHeight;
            widest = std::max(widest, extent ? s.width : req.outWidth);
            // Measuring leaves r as it was, so the row is cut off by hand; when placing,
            // FramePlace has already taken it.
            if (extent) FrameRectTrim(kTrimTop, &r, h);
            used += h;
        };
        // Puts a caption and its gold on one line and reports whether it did, so that the caller
        // adds a gap only below a row that exists. With fixedGold the row counts as 14 high
        // whatever its children answer.
        auto pairRow = [&](uint32_t textId, uint32_t goldId, bool fixedGold) {
            const FrameId text = Child(textId), gold = Child(goldId);
            if (!text || !gold || !FrameIsEnabled(text) || !FrameIsEnabled(gold)) return false;
            FrameRect         row = r;
            FramePlaceRequest g{fixedGold ? 0x8u : 0u, 0, kGoldRowHeight, 0, 0, 0, 0};
            const FrameSize   gs = place(gold, kPlaceRight, &row, &g);
            FramePlaceRequest t{fixedGold ? 0x20u : 0u, 0, kGoldRowHeight, 0, 0, 0, 0};
            const FrameSize   ts = place(text, kPlaceTopLeftOnly, &row, &t);
            const float       h = fixedGold ? kGoldRowHeight
                                            : std::max(extent ? gs.height : g.outHeight, extent ? ts.height : t.outHeight);
            widest = std::max(widest, (extent ? gs.width + ts.width : g.outWidth + t.outWidth));
            trim(h);
            return true;
        };
        if (!Trading()) {
            fullRow(Child(GM_TRADE_CHILD_PROMPT_TEXT));
            trim(gap);
            buttonRow({GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW});
        } else {
            if (pairRow(GM_TRADE_CHILD_PARTNER_OFFER, GM_TRADE_CHILD_GOLD_PARTNER, true)) trim(gap);
            fullRow(Child(GM_TRADE_CHILD_PARTNER_MODIFYING));
            const FrameId partnerCart = Child(GM_TRADE_CHILD_CART_PARTNER);
            if (partnerCart && FrameIsEnabled(partnerCart)) {
                FramePlaceRequest req{0, 0, 0, 0, 0, 0, 0};
                const FrameSize   s = place(partnerCart, kPlaceTopLeft, &r, &req);
                if (!extent) {
                    // The warning covers the cart's final rectangle, which is known only when
                    // placing. It adds nothing to the measured size.
                    if (const FrameId warn = Child(GM_TRADE_CHILD_WARN_MODIFIED); warn && FrameIsEnabled(warn))
                        FrameSetRect(warn, {req.outX, req.outY}, {req.outWidth, req.outHeight});
                }
                const float h = extent ? s.height : req.outHeight;
                widest = std::max(widest, extent ? s.width : req.outWidth);
                if (extent) FrameRectTrim(kTrimTop, &r, h);
                used += h;
            }
            trim(gap);
            if (pairRow(GM_TRADE_CHILD_PLAYER_OFFER, GM_TRADE_CHILD_GOLD_PLAYER, false)) trim(gap);
            fullRow(Child(GM_TRADE_CHILD_CART_PLAYER));
            buttonRow({GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_ACCEPT});
        }
        // The width is that of the widest row and the height is the sum of rows and gaps; neither
        // is cut to the available size here.
        if (extent) *extent = {widest, used};
    }

    // Our own text: no text of the trade tells a refused removal.
    static constexpr uint32_t kTextRemoveRefused = 98801;

    uint32_t                     partnerFlags_ = 0, status_ = 0, partner_ = 0;
    std::vector<GmTradeCartItem> queue_;  // grows as removals come; an entry of item 0 is the marker
    // Outside creation and StartTrading, state_ changes in Complete and on the locked and
    // partner-clear notes. transaction_ is set by Begin and cleared by Complete.
    uint32_t                     state_ = GM_TRADE_PROMPT, transaction_ = GM_TRADE_TX_NONE;
};

}  // namespace

uint32_t GmTradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmTrade>::Proc(rec, wparam, lparam);
}
