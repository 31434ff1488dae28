// The storage window (see InvStorage.h).
#include "Ui/Game/Inventory/InvStorage.h"

#include <algorithm>
#include <bit>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/AcctCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvMaterial.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

// Builds the storage window from a page control, a gold display and two buttons, and turns clicks,
// drops and dialog results into requests. The window holds the usable page count and the
// extra-pane flag, both fixed at creation; tabs fetch their picture and text from it by message.
// Gold moves end in Transfer, which cuts the amount to the current totals before sending. An item
// dropped on a tab goes from the tab to the page control, which passes it to that page's bag
// frame. All tabs share one image list, made on first use and closed when the last tab goes.
constexpr const char* kSource = "InvStorage";
constexpr uint32_t kPagesStyle = 0x22300, kGoldStyle = 0x10300, kButtonStyle = 0x20300;
constexpr uint32_t kPageNoTitle = 0x1000;
// Indexed by page id 0 to 14, in step with kTabTexts: an entry added to one needs its partner in
// the other. Entry 14 is the material page. The pair at 13 (cell 16, text 100279) is also written
// out in InvAccountTabFor.
constexpr uint32_t kTabCells[15] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 16, 17};
constexpr uint32_t kTabTexts[15] = {47760, 47761, 47762, 47763, 87534, 87535, 87536, 87537,
                                    87538, 100282, 100283, 100284, 100285, 100279, 18435};
constexpr float    kTabW = 43, kTabH = 32, kTabSeconds = 0.5f;
constexpr uint32_t kTabLayer = 5, kShift = 0x4, kNoMaterial = 41;
// Sent by the tab procedure and matched in InvAccountPagesProc, so both ends must use the same
// code.
constexpr uint32_t kTabNotifyDrop = 9;

// The most gold that can be deposited now. It decides the drop answer, whether Deposit needs a
// dialog, and the cut in Transfer.
uint32_t Storable(uint32_t carried, uint32_t stored) {
    return GmGoldEditMaximumFor(GM_GOLD_EDIT_DEPOSIT, carried, stored, 0);
}
uint32_t Takeable(uint32_t carried, uint32_t stored) {
    return GmGoldEditMaximumFor(GM_GOLD_EDIT_WITHDRAW, carried, stored, 0);
}
// With no controlled inventory both totals read 0, which leaves both gold buttons hidden.
uint32_t Carried() { return ItemCliHasControlledInventory() ? uint32_t(ItemCliGetGold()) : 0; }
uint32_t Stored() { return ItemCliHasControlledInventory() ? uint32_t(ItemCliGetStorageGold()) : 0; }

class CInvAccount : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        InvAccountRecord r{};
        // A missing record leaves r all zero, so the window still opens, without material page or
        // extra pane.
        if (const auto* p = reinterpret_cast<const InvAccountRecord*>(w)) r = *p;
        else LogMsgA(LOG_LEVEL_ERROR, "%s: opened without the storage keeper's record; no material storage", kSource);
        extra_ = r.extra != 0;
        // Each set bit of the chapter mask counts as one chapter owned. This must come before the
        // pages are made: AddPages compares against usable_, and a new tab asks for a picture that
        // depends on it.
        usable_ = InvAccountUsablePages(uint32_t(std::popcount(MsCliGetOwnedChapterMask())),
                                        AcctCliFeatureGetCount(INV_ACCOUNT_FEATURE_PANES), extra_);
        FrameSetTitle(frame, TextEncodeId(INV_ACCOUNT_TEXT_TITLE));
        const FrameId pages =
            FrameCreate(frame, kPagesStyle, INV_ACCOUNT_CHILD_PAGES, InvAccountPagesProc, extra_ ? 1 : 0, nullptr);
        if (pages) AddPages(pages, r.materials != 0);
        FrameCreate(frame, kGoldStyle, INV_ACCOUNT_CHILD_GOLD, GmGoldProc, 0, nullptr);
        Button(INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_TEXT_DEPOSIT);
        Button(INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_TEXT_WITHDRAW);
        FrameSetMouseMask(frame, 8, 0);
        FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
        FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
        // Comes last because it looks the buttons up as children and does nothing for one that
        // does not exist yet.
        UpdateButtons();
    }
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
        FrameUnregisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case FRAME_MSG_DROPPED: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            // Dropped carried gold presses the deposit button instead of moving gold here, so a
            // drop and a click share one path. The amount comes from Deposit, not from the drag.
            if (d && d->value == GM_GOLD_DRAG_CARRIED)
                if (const FrameId b = FrameGetChild(frame, INV_ACCOUNT_CHILD_DEPOSIT)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
            return true;
        }
        case FRAME_MSG_DROP_QUERY: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            // The && binds tighter than the ?:, so the drop is accepted only for carried gold of
            // which at least one piece can be stored.
            if (d && d->result)
                *reinterpret_cast<int32_t*>(d->result) =
                    d->value == GM_GOLD_DRAG_CARRIED && Storable(Carried(), Stored()) ? INV_ACCOUNT_DROP_ANSWER : 0;
            return true;
        }
        case GM_GOLD_NOTIFY_CARRIED:
        // Refreshes the buttons but returns false, so the broadcast is not marked as handled.
        case GM_GOLD_NOTIFY_STORED: UpdateButtons(); return false;
        case INV_ACCOUNT_MSG_TAB:
            // Without an answer buffer the message still counts as handled; the tab's own preset
            // values cover the case of no reply.
            if (l) *reinterpret_cast<InvAccountTab*>(l) = InvAccountTabFor(uint32_t(w), usable_, extra_);
            return true;
        case INV_ACCOUNT_MSG_USABLE_PAGES:
            *result = usable_;
            return true;
        default: return false;
        }
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only code 6 is acted on, and its wparam depends on the child: the page id from the page
        // control, a drag record from the gold display, the chosen amount from a dialog.
        if (!n || n->code != 6) return;
        switch (n->childId) {
        // The saved page id is what AddPages reads to choose the page shown at the next opening.
        case INV_ACCOUNT_CHILD_PAGES: PrSetValue(INV_ACCOUNT_PREF_PAGE, uint32_t(n->wparam)); break;
        case INV_ACCOUNT_CHILD_GOLD: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(n->wparam);
            if (d && d->result)
                if (const FrameId b = FrameGetChild(frame, INV_ACCOUNT_CHILD_WITHDRAW)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
            break;
        }
        case INV_ACCOUNT_CHILD_DEPOSIT: Deposit(); break;
        case INV_ACCOUNT_CHILD_WITHDRAW: Withdraw(); break;
        case INV_ACCOUNT_CHILD_DEPOSIT_DIALOG: Transfer(uint32_t(n->wparam), true); break;
        case INV_ACCOUNT_CHILD_WITHDRAW_DIALOG: Transfer(uint32_t(n->wparam), false); break;
        default: break;
        }
    }

    // From the top: the stored gold 24 high, half a font height, the two
    // buttons one under the other (centred, at least 120 wide), a font
    // height, then the pages.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float font = FrameGetFontHeight(frame);
        // y grows upwards and top is the lower edge of what is already placed. With height 400,
        // font height 16 and buttons 20 high, gold sits at 376, the buttons at 348 and 328, and
        // the pages fill 0 to 312.
        float top = info->height;
        Place(INV_ACCOUNT_CHILD_GOLD, 0, top - 24, info->width, 24);
        top -= 24 + font / 2;
        for (uint32_t id : {uint32_t(INV_ACCOUNT_CHILD_DEPOSIT), uint32_t(INV_ACCOUNT_CHILD_WITHDRAW)}) {
            const FrameSize b = Measure(id, 0);
            // The window's width wins over the 120 minimum: a window 100 wide gives a button 100
            // wide at x 0, not one that sticks out on both sides.
            const float bw = std::min(info->width, std::max(120.0f, b.width));
            Place(id, (info->width - bw) / 2, top - b.height, bw, b.height);
            top -= b.height;
        }
        top -= font;
        // A window too low for everything gives the pages height 0, not a negative one.
        Place(INV_ACCOUNT_CHILD_PAGES, 0, 0, info->width, std::max(0.0f, top));
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float font = FrameGetFontHeight(frame);
        const FrameSize pages = Measure(INV_ACCOUNT_CHILD_PAGES, 0);
        // The same sum as in OnRect, so a change of spacing must be made in both. With font height
        // 16, pages 300 high and two buttons of 20, the answer is 24 + 8 + 16 + 300 + 40 = 388.
        float width = pages.width, height = 24 + font / 2 + font + pages.height;
        for (uint32_t id : {uint32_t(INV_ACCOUNT_CHILD_DEPOSIT), uint32_t(INV_ACCOUNT_CHILD_WITHDRAW)}) {
            const FrameSize b = Measure(id, 0);
            width = std::max(width, std::max(120.0f, b.width));
            height += b.height;
        }
        q->answer[0] = width;
        q->answer[1] = height;
    }

private:
    void AddPages(FrameId pages, bool materials) {
        const uint32_t n = ItemCliHasControlledInventory() ? std::min(ItemCliGetKind4BagCount(), uint32_t(INV_ACCOUNT_BAG_PAGES)) : 0;
        if (n == 0) LogMsgA(LOG_LEVEL_ERROR, "%s: the account has no storage bag; only its tabs are made", kSource);
        // Pages carry a title only when there is at most one bag and no material page; otherwise
        // the tabs tell them apart.
        const uint32_t style = materials || n > 1 ? kPageNoTitle : 0;
        const uint32_t chosen = PrGetValue(INV_ACCOUNT_PREF_PAGE);
        // Every page id up to 13 is visited. With 5 bags and 4 usable pages, pages 0 to 3 show
        // their tabs, page 4 has a bag but a hidden tab, and 5 to 13 are empty pages with hidden
        // tabs.
        for (uint32_t p = 0; p < INV_ACCOUNT_BAG_PAGES; ++p) {
            const bool real = p < n && ItemCliBagGetSlotCount(INV_ACCOUNT_FIRST_BAG + p) != 0;
            // A counted bag without slots gets no page at all, not even an empty one.
            if (p < n && !real) continue;
            // The record is a local of this loop pass, so its address holds only while the page is
            // being added.
            const InvBagCreate bag{real ? INV_ACCOUNT_FIRST_BAG + p : 0};
            const FrameId page = real ? CtlPageAddPage(pages, 0, style, int32_t(p), InvBagProc, reinterpret_cast<uintptr_t>(&bag))
                                      : CtlPageAddPage(pages, 0, style, int32_t(p), InvAccountEmptyPageProc, 0);
            if (!page) continue;
            if (!(style & kPageNoTitle)) FrameSetTitle(page, TextEncodeId(INV_ACCOUNT_TEXT_PAGE_TITLE));
            // The saved page becomes current only if its tab is visible, so a choice saved when
            // more pages were usable is ignored.
            if (!real || p >= usable_) FrameSendMessage(pages, CTL_PAGE_MSG_HIDE_TAB, p, 0);
            else if (p == chosen) FrameSendMessage(pages, CTL_PAGE_MSG_SET_CURRENT, p, 0);
        }
        // The material page does not depend on usable_; the record alone decides it.
        if (materials) {
            CtlPageAddPage(pages, 0, kPageNoTitle, INV_ACCOUNT_MATERIAL_PAGE, InvElementBagProc, INV_MATERIAL_BAG);
            if (chosen == INV_ACCOUNT_MATERIAL_PAGE) FrameSendMessage(pages, CTL_PAGE_MSG_SET_CURRENT, INV_ACCOUNT_MATERIAL_PAGE, 0);
        }
    }

    void UpdateButtons() {
        const uint32_t g = Carried(), st = Stored();
        // A button shows only when its source has gold and its destination is below the limit, so
        // each gold notification can hide one and reveal the other.
        if (const FrameId b = FrameGetChild(frame, INV_ACCOUNT_CHILD_DEPOSIT)) FrameShow(b, g != 0 && st < GM_GOLD_STORED_MAX);
        if (const FrameId b = FrameGetChild(frame, INV_ACCOUNT_CHILD_WITHDRAW)) FrameShow(b, st != 0 && g < GM_GOLD_CARRIED_MAX);
    }

    void Deposit() {
        const uint32_t a = Storable(Carried(), Stored());
        if (a == 0) return;
        // A single coin leaves nothing to choose, so it moves without a dialog. Larger amounts
        // come back through OnChildNotify under the dialog's child id.
        if (a == 1) return Transfer(1, true);
        Dialog(INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, GM_GOLD_SPLIT_DEPOSIT, INV_ACCOUNT_TEXT_DEPOSIT_PROMPT, INV_ACCOUNT_TEXT_DEPOSIT_OK);
    }
    void Withdraw() {
        const uint32_t a = Takeable(Carried(), Stored());
        if (a == 0) return;
        if (a == 1) return Transfer(1, false);
        Dialog(INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, GM_GOLD_SPLIT_WITHDRAW, INV_ACCOUNT_TEXT_WITHDRAW_PROMPT,
               INV_ACCOUNT_TEXT_WITHDRAW_OK);
    }
    void Dialog(uint32_t id, uint32_t style, uint32_t prompt, uint32_t ok) {
        GmGoldSplitOpen(frame, id, style, prompt, ok);
    }
    // The request names the two totals wanted. The amount chosen in a
    // dialog may be stale (gold notifications still in flight while it was
    // open): it is cut to what can be moved now, so neither total wraps
    // below zero nor passes its limit.
    void Transfer(uint32_t v, bool deposit) {
        // Both totals are read once, so the limit and the totals sent rest on the same figures.
        // With 500 carried, 100 stored, 800 asked and a limit of 500, the request is 0 carried and
        // 600 stored.
        const uint32_t g = Carried(), st = Stored();
        const uint32_t a = std::min(v, deposit ? Storable(g, st) : Takeable(g, st));
        if (a != v) LogMsgA(LOG_LEVEL_NOTICE, "%s: %u gold asked, %u can be moved", kSource, v, a);
        if (a == 0) return;
        if (deposit) ItemCliSendChangeGold(g - a, st + a);
        else ItemCliSendChangeGold(g + a, st - a);
    }

    void Button(uint32_t id, uint32_t text) {
        const FrameId b = FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
        if (b) FrameSetHandlerFlags(b, UiCtlBtnProc, 1, 1);
    }
    FrameSize Measure(uint32_t id, float width) const {
        const FrameId f = FrameGetChild(frame, id);
        // A missing child measures 0 by 0, so the layout sums still work without it.
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }
    void Place(uint32_t id, float x, float y, float w, float h) const {
        if (const FrameId f = FrameGetChild(frame, id)) FrameSetRect(f, {x, y}, {w, h});
    }

    static uint32_t InvAccountEmptyPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

    bool     extra_ = false;
    uint32_t usable_ = 1;
};

// ------------------------------------------------------------------- tabs
HFrameImageList s_tabImages = nullptr;

// The storage window of a tab: tab -> page control -> window.
FrameId WindowOf(FrameId tab) {
    const FrameId pages = FrameGetParent(tab);
    return pages ? FrameGetParent(pages) : 0;
}
// A tab's child id is the bitwise complement of its page id: page 14 has the id ~14, which is -15
// as a signed number. Tabs are therefore negative and cannot be mistaken for pages.
int32_t PageOf(FrameId tab) { return int32_t(~FrameGetChildId(tab)); }

int32_t TabAnswer(FrameId tab, const FrameDragRecord* d) {
    // Bags dragged as INV_DRAG_BAG_ITEM are refused on every tab. The material tab also needs an
    // existing item whose material type is not kNoMaterial.
    if (d->value != INV_DRAG_ITEM || !d->data) return 0;
    const uint32_t item = *static_cast<const uint32_t*>(d->data);
    if (PageOf(tab) == int32_t(INV_ACCOUNT_MATERIAL_PAGE) &&
        (!item || !ItemCliItemExists(item) || ItemCliItemGetMaterialType(item) == kNoMaterial))
        return 0;
    return INV_ACCOUNT_DROP_ANSWER;
}

}  // namespace

uint32_t InvAccountUsablePages(uint32_t chaptersOwned, uint32_t paneFeatures, bool extra) {
    // At least 1 and at most 4 + 9 + 1 = 14, the number of bag pages. Two chapters, three pane
    // features and the extra pane give 3 + 3 + 1 = 7.
    return std::min(chaptersOwned + 1, 4u) + std::min(paneFeatures, 9u) + (extra ? 1u : 0u);
}

// The extra pane is the last usable page and takes the fixed pair, which pushes later pages back
// one entry. With 5 usable, page 3 keeps cell 3, page 4 gets cell 16 and page 5 gets entry 4, cell
// 8.
InvAccountTab InvAccountTabFor(uint32_t page, uint32_t usable, bool extra) {
    if (page > INV_ACCOUNT_MATERIAL_PAGE) return {0, 1};
    if (!extra || page == INV_ACCOUNT_MATERIAL_PAGE) return {kTabCells[page], kTabTexts[page]};
    if (usable >= 1 && page == usable - 1) return {16, 100279};
    // Here page is at least 1, so page - 1 cannot wrap.
    if (usable >= 1 && page > usable - 1) return {kTabCells[page - 1], kTabTexts[page - 1]};
    return {kTabCells[page], kTabTexts[page]};
}

uint32_t InvAccountProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvAccount>::Proc(rec, wparam, lparam);
}

uint32_t InvAccountPagesProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = UiCtlPageSkinProc;
        *info->style |= CTL_PAGE_CURRENT_HEIGHT;
        return 0;
    }
    case CTL_PAGE_MSG_METRICS: {
        // The next handler runs first to fill in the metrics; replacing tabProc before that could
        // be overwritten.
        const uint32_t r = FrameCallNext(rec, w, l);
        auto* m = reinterpret_cast<CtlPageMetrics*>(l);
        if (m && m->tabProc) m->tabProc = InvAccountTabProc;
        return r;
    }
    case FRAME_MSG_NOTIFY: {
        // A tab hands on an item dropped on it to its page's bag.
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // A negative id marks the sender as a tab, and its complement is the page to look up. If
        // no page is found the drop ends here without effect.
        if (n && n->code == kTabNotifyDrop && int32_t(n->childId) < 0) {
            uintptr_t page = 0;
            FrameSendMessage(rec->frame, CTL_PAGE_MSG_GET_PAGE, ~n->childId, reinterpret_cast<uintptr_t>(&page));
            if (page) FrameSendMessage(FrameId(page), INV_BAG_MSG_DROP, n->wparam, 0);
            return 0;
        }
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t InvAccountTabProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId tab = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: {
        char16_t name[4];
        FileNameFromId(INV_ACCOUNT_TAB_IMAGES, name);
        s_tabImages = FrameImageListCreateNamed(17, 7, 18, 32, 32, 256, 256, name, 18);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        // Cleared after closing because painting tests it for null.
        if (s_tabImages) HandleClose(s_tabImages), s_tabImages = nullptr;
        break;
    case FRAME_MSG_CREATED: {
        // These values stand if the window gives no answer.
        InvAccountTab t{0, 1};
        FrameSendMessage(WindowOf(tab), INV_ACCOUNT_MSG_TAB, uint32_t(PageOf(tab)), reinterpret_cast<uintptr_t>(&t));
        UiTipSetText(tab, 0, TextEncodeId(t.text));
        FrameSetTooltipPlacement(tab, 10, 5, {0, 0});
        FrameSetMouseMask(tab, 8, 0);
        break;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c && (c->layers & (1u << kTabLayer)) && s_tabImages) {
            InvAccountTab t{0, 1};
            FrameSendMessage(WindowOf(tab), INV_ACCOUNT_MSG_TAB, uint32_t(PageOf(tab)), reinterpret_cast<uintptr_t>(&t));
            // The picture is a square on the shorter side, set 10 in from the left and 4 down from
            // the top. A 43 by 32 tab with its top at 32 gives x from 10 to 42 and y from -4 to
            // 28.
            const float side = std::min(c->width, c->height);
            const float x = c->client[0] + 10, y = c->client[3] - 4;
            FrameAddImageListCell(tab, {x, y - side, x + side, y}, s_tabImages, t.cell, kTabLayer, nullptr);
        }
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        auto* insets = reinterpret_cast<float*>(w);
        if (insets) insets[0] = insets[1] = insets[2] = insets[3] = 0;
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) q->answer[0] = kTabW, q->answer[1] = kTabH;
        return 0;
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (d && d->result) *reinterpret_cast<int32_t*>(d->result) = TabAnswer(tab, d);
        return 0;
    }
    case FRAME_MSG_DROP_TARGET:
        // A drag resting on the tab for half a second opens its page, so the item can be carried
        // on into it; leaving earlier cancels this.
        if (w) FrameSetTimer(tab, INV_ACCOUNT_TAB_TIMER, kTabSeconds);
        else FrameKillTimer(tab, INV_ACCOUNT_TAB_TIMER);
        return 0;
    case FRAME_MSG_DROPPED: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // Stopped first, so a quick drop does not switch pages afterwards.
        FrameKillTimer(tab, INV_ACCOUNT_TAB_TIMER);
        // A non-zero answer also guarantees that data is not null for the read below.
        if (!d || TabAnswer(tab, d) == 0) return 0;
        // The record lives on this stack frame, so the page control and bag must use it before
        // FrameNotifyParent returns.
        const InvSlotDrop drop{*static_cast<const uint32_t*>(d->data), (d->modifiers & kShift) ? 1u : 0u};
        // A split drop brings the page forward before the bag receives it.
        if (drop.split) FrameSendMessage(tab, CTL_BTN_ACTIVATE, 0, 0);
        FrameNotifyParent(tab, kTabNotifyDrop, reinterpret_cast<uintptr_t>(&drop), 0);
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (w == INV_ACCOUNT_TAB_TIMER) {
            // Stopped before activating, so one hover switches the page once.
            FrameKillTimer(tab, INV_ACCOUNT_TAB_TIMER);
            FrameSendMessage(tab, CTL_BTN_ACTIVATE, 0, 0);
            return 0;
        }
        break;
    default: break;
    }
    return UiCtlTabProc(rec, w, l);
}
