// The vendor frame and the view's opening of it (see VnFrame.h).
#include "Ui/Game/Vendor/VnFrame.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Vendor/VnBuy.h"
#include "Ui/Game/Vendor/VnCollect.h"
#include "Ui/Game/Vendor/VnCustomize.h"
#include "Ui/Game/Vendor/VnSell.h"
#include "Ui/Game/Vendor/VnLearnSkill.h"
#include "Ui/Game/Vendor/VnTrade.h"
#include "Ui/Game/Vendor/VnTradeSell.h"
#include "Ui/Game/Vendor/VnUnlock.h"
#include "Ui/Game/Vendor/VnUnlockItem.h"

namespace {

// Turns a service record into a tab page of the vendor window. The view receives the record as a
// broadcast, refuses kinds without a page procedure, finds or opens the window and sends it the
// record; the window's controller then adds a page running the procedure from the service table.
// The record travels by pointer through the whole chain and reaches the page as its creation
// argument. Frame ids are resolved to controllers through the GmLive list, which a frame joins on
// creation and leaves on destruction.
constexpr const char* kSource = "VnFrame";

// Indexed by vendor kind. A row without a procedure is a service whose
// window this client does not have: its records are refused.
const VnServiceRow kServices[VN_KIND_COUNT] = {
    {nullptr, 58765},          // 0 account naming
    {VnBuyProc, 964},          // 1 merchant buy
    {VnCollectProc, 968},      // 2 collector
    {nullptr, 972},            // 3 crafter
    {VnCustomizeProc, 977},    // 4 item customisation
    {nullptr, 980},            // 5 guild services
    {nullptr, 1008},           // 6 guild faction
    {nullptr, VN_TEXT_NONE},   // 7 none
    {nullptr, 1023},           // 8 guild registration
    {nullptr, 1036},           // 9 guild cape
    {VnLearnSkillProc, 1038},  // 10 skill trainer
    {VnSellProc, 1045},        // 11 merchant sell
    {VnTradeBuyProc, 1049},    // 12 trader buy
    {VnTradeSellProc, 1056},   // 13 trader sell
    {nullptr, 36206},          // 14 hero unlock
    {VnUnlockItemProc, 1071},  // 15 item unlock
    {VnUnlockSkillProc, 1077}, // 16 skill unlock
};

constexpr uint32_t kBigLayoutDialogFlag = 0x10;

// Controller of one vendor window. Its single child is the page control, which fills the client
// area and decides the window's measured size; the services themselves are pages inside that
// control.
class CVnFrame : public CUiFrame {
public:
    // Also the id of the next page: the first page gets 0, the second 1. VnFrameResetPages relies
    // on the ids running from 0 without gaps.
    uint32_t pageCount = 0;

    void OnCreate(uintptr_t) override {
        GmLive<CVnFrame>::All().push_back(this);
        FrameCreate(frame, VN_PAGES_STYLE, VN_CHILD_PAGES, UiCtlPageSkinProc, 0, nullptr);
    }
    void OnDestroy() override {
        std::vector<CVnFrame*>& all = GmLive<CVnFrame>::All();
        // Once the entry is gone, Controller finds nothing for this frame, so the page count reads
        // 0 and a reset does nothing.
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId pages = Pages(); pages && info) FrameSetRect(pages, {0, 0}, {info->width, info->height});
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        const FrameId pages = Pages();
        if (!q || !pages) return;
        const FrameSize s = FrameMeasure(pages, {q->availWidth, q->availHeight});
        q->answer[0] = s.width, q->answer[1] = s.height;
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != VN_CHILD_PAGES) return;
        // Choosing a tab resets every page, the chosen one included, so none keeps a half-finished
        // request from before the switch.
        if (n->code == CTL_PAGE_NOTIFY_CHOSEN) {
            VnFrameResetPages(frame);
        } else if (n->code == CTL_PAGE_NOTIFY_PAGE) {
            const auto* notice = reinterpret_cast<const CtlPageNotice*>(n->wparam);
            // A page asks for the whole window to close by sending its first user notification,
            // which the page control passes on inside a notice. Nothing may touch this object
            // after the call.
            if (notice && notice->code == FRAME_NOTIFY_FIRST_USER) FrameDestroy(frame);
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        // The value is shared with VN_MSG_RESET: sent to the vendor frame it adds a service, sent
        // to a page it resets it. A reset sent here by mistake carries a null record, which
        // AddService ignores.
        if (rec->msg != VN_MSG_ADD_SERVICE) return false;
        AddService(reinterpret_cast<const VendorRecord*>(w));
        *result = 0;
        return true;
    }

    FrameId Pages() const { return FrameGetChild(frame, VN_CHILD_PAGES); }

private:
    void AddService(const VendorRecord* r) {
        if (!r) return;
        if (!VnServiceHasWindow(r->kind)) {
            LogMsgA(LOG_LEVEL_ERROR, "VnFrame: refused a service record of kind %u (no service window)", r->kind);
            return;
        }
        const FrameId pages = Pages();
        if (!pages) return;
        const VnServiceRow& row = kServices[r->kind];
        // Copied to a local because creating the page can destroy this frame and its controller;
        // after the call, members may be read again once the copy has passed the check.
        const FrameId self = frame;
        // The page procedure gets the record pointer as its creation argument and must take what
        // it needs before this returns.
        CtlPageAddPage(pages, reinterpret_cast<uintptr_t>(TextEncodeId(row.titleTextId)), 0, int32_t(pageCount),
                       row.proc, reinterpret_cast<uintptr_t>(r));
        // The new page may have closed the frame while it was made.
        if (!FrameIsValid(self) || FrameIsDestroying(self)) return;
        // Counted after the page has been made, so code running during its creation still sees the
        // old count.
        ++pageCount;
        FrameUpdateLayout(self);
    }
};

const CVnFrame* Controller(FrameId frame) { return frame ? GmLive<CVnFrame>::Find(frame) : nullptr; }

}  // namespace

const VnServiceRow& VnServiceTable(uint32_t kind) {
    ASSERT_AT(kind < VN_KIND_COUNT, kSource, __LINE__);
    return kServices[kind];
}

// The range test comes first so that an unknown kind is not used as an index: kind 17 fails there,
// kind 3 fails on its null procedure, kind 1 passes.
bool VnServiceHasWindow(uint32_t kind) { return kind < VN_KIND_COUNT && kServices[kind].proc != nullptr; }

uint32_t VnFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnFrame>::Proc(rec, w, l);
}

uint32_t VnFrameGetPageCount(FrameId frame) {
    const CVnFrame* c = Controller(frame);
    return c ? c->pageCount : 0;
}

void VnFrameResetPages(FrameId frame) {
    const CVnFrame* c = Controller(frame);
    if (!c) return;
    const FrameId pages = c->Pages();
    // The count and the page control's id are taken before the loop, since a page's answer to the
    // reset may close the window and take the controller with it. The loop tests the control again
    // before each page.
    const uint32_t count = c->pageCount;
    for (uint32_t id = 0; id < count && FrameIsValid(pages); ++id) {
        uintptr_t page = 0;
        FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, id, reinterpret_cast<uintptr_t>(&page));
        if (page && FrameIsValid(FrameId(page))) FrameSendMessage(FrameId(page), VN_MSG_RESET, 0, 0);
    }
}

// A record either joins the window already open or opens one. A new interaction first closes the
// old window, so that pages of two NPCs do not mix.
void GmViewOpenVendor(FrameId view, const VendorRecord* r) {
    if (!FrameIsValid(view) || !r) return;
    // A kind without a window must not get as far as destroying the open one.
    if (!VnServiceHasWindow(r->kind)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmView: refused a service record of kind %u from NPC %u (no service window)",
                r->kind, r->agent);
        return;
    }
    const uint32_t kind = r->kind == VN_KIND_GUILD_FACTION ? GM_WINDOW_VENDOR_NPC_INTERACT : GM_WINDOW_VENDOR;
    FrameId window = FrameGetChild(view, GmWindowChildId(kind));
    if (r->newInteraction) {
        if (window) FrameDestroy(window);
        // Cleared so that the code below takes the path for a fresh window and does not send to
        // the destroyed one.
        window = 0;
        if (GmViewState* st = GmViewGetState()) st->rememberedAgent = r->agent;
        GmViewCloseTransient(view);
    }
    if (kind == GM_WINDOW_VENDOR_NPC_INTERACT) {
        window = GmViewToggleWindow(view, kind, true, 0);
    } else {
        const bool big = r->kind == VN_KIND_GUILD_REGISTER || r->kind == VN_KIND_GUILD_CAPE;
        if (window && (FrameGetUserData(window) != 0 || !big)) {
            // The title stays as it is, since the record that opened the window has set it.
            FrameSendMessage(window, VN_MSG_ADD_SERVICE, reinterpret_cast<uintptr_t>(r), 0);
            return;
        }
        const bool created = window == 0;
        window = GmViewToggleWindow(view, kind, true, 0);
        if (!window) return;
        // Remembers which layout the window has, for the test above when the next record arrives.
        FrameSetUserData(window, big ? 1 : 0);
        if (big) {
            FrameApplyForm(view, u"GmView-Vendor-Big");
            FrameSetHandlerFlags(window, UiCtlDlgProc, 0, kBigLayoutDialogFlag);
        } else {
            FrameApplyForm(view, u"GmView-Vendor");
            GmViewApplyWindowPlacement(window, false, false, GM_WINDOW_VENDOR_PLACEMENT);
        }
        if (!created) {
            FrameSendMessage(window, VN_MSG_ADD_SERVICE, reinterpret_cast<uintptr_t>(r), 0);
            return;
        }
    }
    if (!FrameIsValid(window)) return;
    // The name is looked up only while the agent is valid; an invalid agent or a missing name
    // gives the VN_TEXT_NO_NPC title.
    const CharCliText16* name = AgIsAgentValid(r->agent) ? CharCliCharacterGetName(r->agent) : nullptr;
    FrameSetTitle(window, name ? name : TextEncodeId(VN_TEXT_NO_NPC));
    // Sent last, when layout and title are in place: adding the page may close the window, and
    // nothing after this uses it.
    FrameSendMessage(window, VN_MSG_ADD_SERVICE, reinterpret_cast<uintptr_t>(r), 0);
}

void GmViewVendorSubscribe(FrameId view, bool on) {
    if (on) FrameRegisterBroadcast(view, VN_NOTE_SERVICE);
    else FrameUnregisterBroadcast(view, VN_NOTE_SERVICE);
}

// Returns true for a service notification even when the record is refused, so true means "handled
// here", not "a page was opened".
bool GmViewVendorMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    if (rec->msg != VN_NOTE_SERVICE) return false;
    GmViewOpenVendor(rec->frame, reinterpret_cast<const VendorRecord*>(w));
    *result = 0;
    return true;
}
