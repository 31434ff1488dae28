/*
 * Runs the store window as a small state machine: the current state picks which child pages are
 * shown, and each page has a previous and a next state. Creation registers the broadcasts and
 * opens a store session; the open result leads to a quote, the quote fills the cart and brings up
 * the first page, and the purchase result leads to the confirmation. The pages steer it through
 * child notices and broadcasts, and it passes their data on to the server calls behind g_login.
 * Each request hides or covers the store until its result arrives as an application message, so
 * requests and results must be read in pairs.
 */
#include "Ui/Store/StoreFrame.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Store/StoreDecoration.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StorePages.h"

namespace {

constexpr uint32_t kStoreStyle = 0x80;
constexpr float    kFadeSeconds = 0.25f;
constexpr uint32_t kFadeStartAtOnce = 4, kFadeThenDestroy = 1;
constexpr uint32_t kMusicMode = 4;
constexpr uint32_t kTextWait = 41250, kTextLeave = 38537, kTextLeaveYes = 25, kTextLeaveNo = 26;
constexpr uint32_t kTextCheckoutImpossible = 41252, kTextClose = 23, kTextLanguage = 40930;
constexpr uint32_t kLeaveStyle = 0x254030, kImpossibleStyle = 0x88030, kWaitStyle = 0x30, kCreateWaitStyle = 0x8030;
constexpr uint32_t kOpenErrorRefused = 11, kOpenGuest = 176;
constexpr uint32_t kBoxDismissed = 6, kBoxRetry = 7;

void LoginOpen(uint32_t session) { GcStoreRequest(session); }
void LoginPurchase(const StoreCheckoutRecord& r) {
    GcStoreCheckout(r.count, r.items, r.quantities, r.values, r.texts);
}
void LoginLink(const char16_t* name, const char16_t* password) { GcStoreSubmitText(name, password); }

// Filled by position, so the entries must stay in the order of the members of StoreLoginCalls.
const StoreLoginCalls kLoginLayer = {LoginOpen,        GcStoreListItems, GcStoreListItemsAlt, GcStorePurchase,
                                     LoginLink,        LoginPurchase,    GcStoreClose};
const StoreLoginCalls* g_login = &kLoginLayer;
CStoreFrame*           g_live = nullptr;  // one store frame exists at a time

// State s is bit s of a row's mask, so a row with Bit(9) | Bit(10), 0x600, is shown in states 9
// and 10.
constexpr uint32_t Bit(int32_t s) { return 1u << s; }
constexpr uint32_t kAllStates = (1u << STORE_STATE_COUNT) - 1;

// Indexed by state. A null entry means that the state is laid out by the Store-Base form alone.
const char16_t* const kLayouts[STORE_STATE_COUNT] = {
    u"Store-Checkout", nullptr, u"Store-CreateNew", u"Store-CreateNew", u"Store-Link", u"Store-Link",
    u"Store-PhonePay", nullptr, nullptr, nullptr, nullptr,
};

void Broadcast(uint32_t msg, uintptr_t w, uintptr_t l) { FrameBroadcast(msg, w, l); }

// Walks from the focused frame up through its parents, so it is true for the frame itself and for
// anything nested in it.
bool FocusInside(FrameId frame) {
    for (FrameId f = FrameGetFocus(); f; f = FrameGetParent(f))
        if (f == frame) return true;
    return false;
}

}  // namespace

// The sub-frame table: the row index is the child id.
const StoreSubFrameDef StoreSubFrames[STORE_CHILD_ROWS] = {
    {u"BtnCancel", StoreBtnCancelProc, Bit(4) | Bit(5), 1, 0, false, false, false},
    {u"BtnNext", StoreBtnNextProc, Bit(3) | Bit(4), 1, 0, false, true, false},
    {u"BtnPrev", StoreBtnPrevProc, Bit(0) | Bit(2) | Bit(3) | Bit(6), 1, 0, false, false, false},
    {u"BtnShopPrev", StoreBtnPrevProc, Bit(9) | Bit(10), 1, 0, false, false, false},
    {u"Categories", StoreCategoriesProc, Bit(7) | Bit(9) | Bit(10), 2, 0, false, false, false},
    {u"Checkout", StoreCheckoutProc, Bit(0), 0, 0, true, false, true},
    {u"CheckoutNext", StoreBtnCheckoutNextProc, Bit(0), 0, 0, false, true, false},
    {u"Confirm", StoreConfirmProc, Bit(1), 0, 0, true, false, true},
    {u"CreateLogin", StoreCreateLoginProc, Bit(2), 0, 0, true, false, true},
    {u"CreateNew", StoreCreateNewProc, Bit(3), 0, 0, true, false, true},
    {u"NewNext", StoreBtnNextProc, Bit(2), 0, 0, false, true, false},
    {u"LinkExisting", StoreLinkExistingProc, Bit(4) | Bit(5), -1, 0, true, false, true},
    {u"LoginNext", StoreBtnNextProc, Bit(5), 1, 0, false, true, false},
    {u"Logo", StoreLogoProc, kAllStates & ~Bit(8), 5, 0, false, false, false},
    {u"PhonePayment", StorePhonePaymentProc, Bit(6), 1, 0, true, false, false},
    {u"Promo", StorePromoProc, Bit(7), 2, 0, true, false, false},
    {u"NavBar", StoreNavBarProc, Bit(7) | Bit(8) | Bit(9) | Bit(10), 4, 0, false, false, false},
    {u"StartPage", StoreStartPageProc, Bit(8), 1, 0, true, false, false},
    {u"Store", StoreCataloguePageProc, Bit(9) | Bit(10), 0, 0, false, false, false},
    {u"TopBar", StoreTopBarProc, Bit(7) | Bit(8) | Bit(9) | Bit(10), -1, 0, false, false, false},
    {u"Warning", StoreWarningProc, Bit(0) | Bit(6) | Bit(9) | Bit(10), 0, 0, false, false, false},
};

// Null puts the built-in calls back. Only the pointer is kept, so the caller's table must outlive
// its use, including the close call made when a store frame is destroyed. The old pointer is
// returned so that the caller can restore it.
const StoreLoginCalls* StoreSetLoginCalls(const StoreLoginCalls* calls) {
    const StoreLoginCalls* old = g_login;
    g_login = calls ? calls : &kLoginLayer;
    return old;
}

CStoreFrame::CStoreFrame() : m_state(STORE_STATE_COUNT, STORE_STATE_LINK_CHOOSE) {
    m_cart.SetBroadcast(Broadcast);
    g_live = this;
}

CStoreFrame::~CStoreFrame() {
    // Cleared only when it still points here, so that a newer frame's registration is not wiped by
    // the end of an older one.
    if (g_live == this) g_live = nullptr;
    // The backdrop closes its models with itself; the images and the store
    // session go here, also when a request is still in flight.
    StoreFileReleaseAll();
    g_login->close();
    SndSetMusic(kMusicMode, STORE_MUSIC_DEFAULT);
}

void CStoreFrame::StyleQuery(FrameClassInfo* info) { *info->style |= kStoreStyle; }

FrameId CStoreFrame::Child(uint32_t child) const { return FrameGetChild(frame, child); }

void CStoreFrame::DestroyChild(uint32_t child) {
    if (const FrameId f = Child(child)) FrameDestroy(f);
}

void CStoreFrame::SendTo(uint32_t child, uint32_t msg, uintptr_t w, uintptr_t l) {
    if (const FrameId f = Child(child)) FrameSendMessage(f, msg, w, l);
}

// ------------------------------------------------------------ lifecycle
void CStoreFrame::OnCreate(uintptr_t w) {
    const auto* p = reinterpret_cast<const StoreCreateParam*>(w);
    if (p) {
        // The promo flag is only remembered here; the first successful quote acts on it, because
        // there is no page to show before that.
        m_session = p->session;
        m_promo = p->promo != 0;
        m_cart.SetOffers(p->offers);
    }
    m_backdrop.LoadModels();
    for (uint32_t msg : {uint32_t(FRAME_MSG_TIME_ADVANCED), uint32_t(FRAME_MSG_FONT_SET),
                         uint32_t(FRAME_MSG_APP_MESSAGE), uint32_t(FRAME_MSG_BEFORE_RENDER), STORE_MSG_UI_CLOSE})
        FrameRegisterBroadcast(frame, msg);
    for (uint32_t msg : {StoreMsgCartItemAdded, StoreMsgShowCategory, StoreMsgGetCart, StoreMsgGetCategory,
                         StoreMsgSelectItem, StoreMsgBuyByPhone, StoreMsgPhoneWait, StoreMsgCartItemRemoved,
                         StoreMsgShowPromo, StoreMsgCartQuantity})
        FrameRegisterBroadcast(frame, msg);
    // Asked for after the broadcasts are registered, since the result comes back as
    // FRAME_MSG_APP_MESSAGE.
    RequestOpen();
    // A text language the store does not offer gives way to the default one
    // while the store is open.
    const int32_t language = UiLanguageGetCurrent(UI_LANGUAGE_TEXT);
    uint32_t      reason = 0;
    if (language >= 0 && !UiLanguageCheck(language, UI_LANGUAGE_TEXT, &reason)) {
        // Set only when the preview really took effect, so that OnDestroy cancels no preview that
        // was not started here. The box below appears only when the store is the reason for the
        // refusal; other reasons change the language silently.
        m_languageOverridden = UiLanguagePreviewDefault() != 0;
        if (reason == UI_LANGUAGE_REFUSED_STORE)
            UiErrorCreateBox(0, 0,
                             TextEncodeIdArgs(kTextLanguage, TEXT_PARAM_SEG1,
                                              TextEncodeId(LangGetNameTextId(language)), TEXT_PARAM_END),
                             0, 0);
    }
}

void CStoreFrame::OnDestroy() {
    if (m_languageOverridden) UiLanguageCancelPreview(UI_LANGUAGE_TEXT);
    m_languageOverridden = false;
}

void CStoreFrame::OnFontChanged(uintptr_t) { FrameInvalidate(frame); }

void CStoreFrame::OnUpdate(uintptr_t w) {
    const auto* t = reinterpret_cast<const FrameTimeRecord*>(w);
    if (t) m_backdrop.UpdateAnimation(t->smoothedSeconds);
}

void CStoreFrame::OnContent(uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (c && (c->layers & 1)) m_backdrop.BuildQuad(uint32_t(State()), c->height);
}

// This is also the poll for pictures still on their way: StoreFileRequest notices an arrival, and
// broadcasts it, only when it is asked again.
void CStoreFrame::OnMessage67(uintptr_t) { StorePrepareImages(uint32_t(State())); }

void CStoreFrame::OnCache(uintptr_t) {
    const FrameRect r = FrameGetClientRect(frame);
    // The y axis points up, so the height is top minus bottom.
    m_backdrop.Render(r.right - r.left, r.top - r.bottom);
}

// Takes the broadcasts that the pages use to reach the store without knowing its frame. The two
// Get messages answer through a pointer in the first parameter. The cart handed out is this
// frame's own member and must not be kept beyond the frame's life.
bool CStoreFrame::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case STORE_MSG_UI_CLOSE: Close(); break;
    case StoreMsgCartItemAdded:
    case StoreMsgCartItemRemoved:
    case StoreMsgCartQuantity: UpdateCheckoutReady(); break;
    case StoreMsgGetCart:
        if (w) *reinterpret_cast<CStoreCart**>(w) = &m_cart;
        break;
    case StoreMsgGetCategory:
        // Outside the two category states the caller's variable is left untouched, so a caller has
        // to preset it to a value it can recognise.
        if (w && (State() == STORE_STATE_CATEGORY0 || State() == STORE_STATE_CATEGORY1))
            *reinterpret_cast<uint32_t*>(w) = uint32_t(GetCategory());
        break;
    case StoreMsgSelectItem: SelectItem(uint32_t(w)); break;
    case StoreMsgBuyByPhone: ChoosePhonePayment(); break;
    case StoreMsgPhoneWait: WaitForPhone(); break;
    case StoreMsgShowCategory: SelectCategory(uint32_t(w)); break;
    case StoreMsgShowPromo: ShowPromo(); break;
    default: return false;
    }
    *result = 0;
    return true;
}

// ------------------------------------------------------------ navigation
void CStoreFrame::GoTo(int32_t s) {
    // Rebuilds only when Replace reports true, which spares the children a needless new fade.
    if (m_state.Replace(s)) Rebuild();
}

void CStoreFrame::SetNext(int32_t s) {
    // Pages report their readiness repeatedly, and every rebuild fades the shown children in
    // again, so an unchanged next state must end here.
    if (m_state.GetNext() == s) return;
    m_state.SetNext(s);
    Rebuild();
}

void CStoreFrame::Back() {
    // A page's back button shows only where a way back exists.
    if (m_state.GetPrevious() < 0) {
        LogMsgA(LOG_LEVEL_NOTICE, "Store: back asked for in state %d, which has no previous state", State());
        return;
    }
    const int32_t s = m_state.Back();
    Rebuild();
    // The cart may have changed since the category page was left, so its next state and the nav
    // bar's checkout button are worked out again.
    if (s == STORE_STATE_CATEGORY0 || s == STORE_STATE_CATEGORY1) UpdateCheckoutReady();
}

void CStoreFrame::Forward() {
    // StoreNextReady is no state to go to. It says that the page is complete, which makes its next
    // button visible, while the button's own notice starts a request instead of moving forward.
    if (m_state.GetNext() < 0 || m_state.GetNext() == StoreNextReady) {
        LogMsgA(LOG_LEVEL_NOTICE, "Store: forward asked for in state %d, which leads nowhere yet", State());
        return;
    }
    m_state.Forward();
    Rebuild();
}

int32_t CStoreFrame::GetCategory() const {
    ASSERT(State() == STORE_STATE_CATEGORY0 || State() == STORE_STATE_CATEGORY1);
    return State() - STORE_STATE_CATEGORY0;
}

// Brings the children in line with the current state. Rows whose mask holds the state are created
// on first need or faded in again, and the others are hidden but not destroyed, so a page keeps
// its input while another one is shown. In state 9, for example, the rows BtnShopPrev, Categories,
// Logo, NavBar, Store, TopBar and Warning match.
void CStoreFrame::Rebuild() {
    const int32_t s = State();
    ASSERT(m_state.IsValid(s));
    ++m_rebuilds;
    // The selected item goes along because the backdrop's preset depends on it as well as on the
    // state.
    m_backdrop.ApplyPreset(uint32_t(s), m_selected);
    const bool hasNext = m_state.GetNext() != -1;
    for (uint32_t r = 0; r < STORE_CHILD_ROWS; ++r) {
        const StoreSubFrameDef& row = StoreSubFrames[r];
        FrameId                 q = Child(r);
        if (row.states & Bit(s)) {
            if (q) {
                FrameFade(q, 0.0f, 1.0f, kFadeSeconds, 0);
            } else {
                q = FrameCreate(frame, row.style, r, row.proc, 0, row.name);
                // A child that could not be created is skipped and tried again by the next
                // rebuild, as Child then still finds nothing.
                if (!q) continue;
                FrameSetLayer(q, row.layer);
                FrameFade(q, 0.0f, 1.0f, kFadeSeconds, kFadeStartAtOnce);
                if (row.decoration) FrameAddHandler(q, StoreFrameDecoration, 0);
            }
            // Rebuilds also happen while the user is typing, when a page reports itself complete.
            // Taking the focus again then would pull it out of the field in use.
            if (row.focus && !FocusInside(q)) FrameSetFocus(q);
            // Rows marked onlyWithNext are the next buttons. They exist in their states from the
            // start but stay hidden until the page has a next state or StoreNextReady.
            FrameShow(q, !row.onlyWithNext || hasNext);
        } else if (q) {
            FrameFade(q, 1.0f, 0.0f, kFadeSeconds, 0);
            FrameShow(q, false);
        }
    }
    if (s == STORE_STATE_LINK_CHOOSE || s == STORE_STATE_LINK_LOGIN) FrameBroadcast(StoreMsgLinkPageShown, 0, 0);
    FrameApplyForm(frame, u"Store-Base");
    if (kLayouts[s]) FrameApplyForm(frame, kLayouts[s]);
    FrameInvalidate(frame);
}

// An empty cart is not ready, and neither is one with any entry at quantity 0: quantities 2 and 1
// pass, 2 and 0 do not.
bool CStoreFrame::CartReady() const {
    if (m_cart.Count() == 0) return false;
    for (uint32_t i = 0; i < m_cart.Count(); ++i)
        if (m_cart.Entry(i).quantity == 0) return false;
    return true;
}

// Called whenever the cart or the page changes, to decide whether the user can go on to pay. A
// ready cart gives the shop pages a next state, and an unready one takes it away; the nav bar is
// told the same with 1 or 0. States other than checkout and the shop pages are left alone.
void CStoreFrame::UpdateCheckoutReady() {
    const int32_t s = State();
    const bool    shop = s >= STORE_STATE_START && s <= STORE_STATE_CATEGORY1;
    if (CartReady()) {
        if (s == STORE_STATE_CHECKOUT) {
            SendTo(STORE_CHILD_CHECKOUT, STORE_PAGE_MSG_71, 0);
        } else if (shop) {
            SendTo(STORE_CHILD_NAVBAR, STORE_PAGE_MSG_73, 1);
            // Only a linked account (2) can go straight to checkout. A guest (0), or an account
            // whose request is pending (1), is sent by way of the link page, whose earlier choice
            // is forgotten first.
            if (m_accountState == 2) {
                SetNext(STORE_STATE_CHECKOUT);
            } else {
                m_linkChosen = false;
                SendTo(STORE_CHILD_LINK, STORE_PAGE_MSG_70, 0);
                SetNext(STORE_STATE_LINK_CHOOSE);
            }
        }
        return;
    }
    if (s == STORE_STATE_CHECKOUT) {
        // Nothing is left to check out, so the page is left before its next state is cleared. When
        // Back lands on a category it calls this method again; that inner call finds the cart
        // still empty and takes the shop branch, so the nesting ends there. A cart with entries
        // but a zero quantity stays on the page.
        if (m_cart.Count() == 0) Back();
        SendTo(STORE_CHILD_CHECKOUT, STORE_PAGE_MSG_71, 0);
        ClearNext();
        SendTo(STORE_CHILD_NAVBAR, STORE_PAGE_MSG_73, 0);
    } else if (shop) {
        ClearNext();
        SendTo(STORE_CHILD_NAVBAR, STORE_PAGE_MSG_73, 0);
    }
}

void CStoreFrame::SelectCategory(uint32_t c) {
    // The parameter is unsigned, so this one test also catches negative values passed through a
    // message. Category 1 becomes STORE_STATE_CATEGORY0 + 1.
    if (c > 1) {
        LogMsgA(LOG_LEVEL_NOTICE, "Store: category %u asked for; the catalogue has two", c);
        return;
    }
    // The promo page is left by its own way back first, so that the category takes the place of
    // the page beneath it.
    if (State() == STORE_STATE_PROMO) Back();
    GoTo(STORE_STATE_CATEGORY0 + int32_t(c));
    UpdateCheckoutReady();
    FrameBroadcast(StoreMsgCategoryChanged, c, 0);
}

void CStoreFrame::ShowPromo() {
    m_state.SetCurrent(STORE_STATE_PROMO);
    // Fixes the way back to the start page, wherever the promo was opened from.
    m_state.SetPreviousOf(STORE_STATE_PROMO, STORE_STATE_START);
    Rebuild();
}

void CStoreFrame::OnLogo() {
    const int32_t s = State();
    if (s == STORE_STATE_PROMO) Back();
    else if (s == STORE_STATE_CATEGORY0 || s == STORE_STATE_CATEGORY1) GoTo(STORE_STATE_START);
}

void CStoreFrame::StartCheckout() {
    // Remembered across the account pages: when linking or creating an account has succeeded,
    // OnQuoteResult reads it to choose between checkout and the phone page.
    m_payByPhone = false;
    if (m_accountState == 2) {
        SetNext(STORE_STATE_CHECKOUT);
        Forward();
        // Sent after Forward, because on the first visit it is that rebuild which creates the
        // checkout page, and SendTo drops messages for a child that does not exist.
        SendTo(STORE_CHILD_CHECKOUT, STORE_PAGE_MSG_71, 0);
    } else {
        m_linkChosen = false;
        SetNext(STORE_STATE_LINK_CHOOSE);
        Forward();
    }
}

void CStoreFrame::ChoosePhonePayment() {
    // Has to survive the detour through the account pages, since the payment page is chosen only
    // after the quote that follows them.
    m_payByPhone = true;
    if (m_accountState == 2) {
        SetNext(STORE_STATE_PHONE);
    } else {
        m_linkChosen = false;
        SendTo(STORE_CHILD_LINK, STORE_PAGE_MSG_70, 0);
        SetNext(STORE_STATE_LINK_CHOOSE);
    }
    Forward();
}

void CStoreFrame::WaitForPhone() {
    // The store comes back with the GC_APP_PHONE_START result, which goes through
    // OnPurchaseResult: that removes the wait text and shows either the confirmation or an error
    // box.
    FrameShow(frame, false);
    ShowWait();
}

void CStoreFrame::SelectItem(uint32_t item) {
    // Kept as a member so that later rebuilds pass the same selection to the backdrop.
    m_selected = item;
    m_backdrop.ApplyPreset(uint32_t(State()), m_selected);
}

void CStoreFrame::Close() {
    // Closing can be asked for by a broadcast, a button or a message box, also while the fade is
    // running. Without this test the parent would be notified twice.
    if (m_closing) return;
    m_closing = true;
    FrameShow(frame, false);
    // The frame lives on until the fade ends and destroys it, so members may still be used after
    // Close returns.
    FrameFade(frame, 1.0f, 0.0f, kFadeSeconds, kFadeThenDestroy);
    FrameNotifyParent(frame, FRAME_NOTIFY_FIRST_USER, 0, 0);
}

void CStoreFrame::ShowStore() { FrameShow(frame, true); }

// ------------------------------------------------------------ requests
void CStoreFrame::RequestOpen() {
    // A retry comes through here too, so an earlier wait box is removed before its child id is
    // used again.
    DestroyChild(STORE_CHILD_NET_WAIT);
    DlgNetCancel(frame, 0, STORE_CHILD_NET_WAIT);
    g_login->open(m_session);
}

void CStoreFrame::ShowWait() {
    DestroyChild(STORE_CHILD_WAIT_TEXT);
    const FrameId t = FrameCreate(frame, kWaitStyle, STORE_CHILD_WAIT_TEXT, CtlTextProc, 0, nullptr);
    if (!t) return;
    CtlTextSetText(t, TextEncodeId(kTextWait));
    FrameAddHandler(t, UiCtlDlgProc, 0);
}

void CStoreFrame::RequestPurchase() {
    FrameShow(frame, false);
    // Zeroed, then filled in by the checkout page while it handles the message. If the page does
    // not exist, the count stays 0 and the texts stay null.
    StoreCheckoutRecord record{};
    SendTo(STORE_CHILD_CHECKOUT, STORE_PAGE_MSG_70, reinterpret_cast<uintptr_t>(&record));
    ShowWait();
    // A list of 18 items is cut to the first 16, and the purchase is still sent.
    if (record.count > 16) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: the checkout form listed %u items; a purchase takes at most 16", record.count);
        record.count = 16;
    }
    // Static, so the pointer stays valid after this method has returned. It stands in for fields
    // the page left null, so the purchase call gets no null text.
    static const char16_t kEmpty[1] = {};
    for (const char16_t*& t : record.texts)
        if (!t) t = kEmpty;
    g_login->purchase(record);
}

void CStoreFrame::RequestCreateAccount() {
    FrameShow(frame, false);
    // One record is filled by two pages in turn. The request starts from the login page, and the
    // create-new page can still answer although it is hidden, because Rebuild does not destroy
    // pages.
    StoreAccountRecord record{};
    SendTo(STORE_CHILD_CREATE_NEW, STORE_PAGE_MSG_70, reinterpret_cast<uintptr_t>(&record));
    SendTo(STORE_CHILD_CREATE_LOGIN, STORE_PAGE_MSG_70, reinterpret_cast<uintptr_t>(&record));
    DestroyChild(STORE_CHILD_WAIT_ACCOUNT);
    if (const FrameId t = FrameCreate(frame, kCreateWaitStyle, STORE_CHILD_WAIT_ACCOUNT, CtlTextProc, 0, nullptr)) {
        CtlTextSetText(t, TextEncodeId(kTextWait));
        FrameAddHandler(t, UiCtlDlgProc, 0);
    }
    static const char16_t kEmpty[1] = {};
    for (const char16_t*& t : record.texts)
        if (!t) t = kEmpty;
    g_login->createAccount(record.values, record.texts);
    // Marks the account as pending. OnOpenResult leaves this value alone, and OnQuoteResult takes
    // it as the sign to go on to payment instead of the start page.
    m_accountState = 1;
}

void CStoreFrame::RequestLinkAccount() {
    FrameShow(frame, false);
    StoreLinkRecord record{};
    SendTo(STORE_CHILD_LINK, STORE_PAGE_MSG_71, reinterpret_cast<uintptr_t>(&record));
    // Ends both texts by force, whatever the page wrote: at most 36 characters of name and 16 of
    // password are used.
    record.name[36] = 0;
    record.password[16] = 0;
    DestroyChild(STORE_CHILD_WAIT_ACCOUNT);
    if (const FrameId t = FrameCreate(frame, kWaitStyle, STORE_CHILD_WAIT_ACCOUNT, CtlTextProc, 0, nullptr)) {
        CtlTextSetText(t, TextEncodeId(kTextWait));
        FrameAddHandler(t, UiCtlDlgProc, 0);
    }
    g_login->linkAccount(record.name, record.password);
    // The record is about to go out of scope, and a plain memset there could be optimised away.
    // The wipe must come after the call that reads the password.
    explicit_bzero(record.password, sizeof record.password);
    m_accountState = 1;
}

void CStoreFrame::Quote() {
    if (m_accountState == 2) g_login->quote();
    else g_login->quoteGuest();
}

// ------------------------------------------------------------ results
void CStoreFrame::ErrorBox(uint32_t child, uint32_t kind, const FrameAppMsgRecord& m) {
    // The child id decides what the box's buttons do later, because OnChildNotify has a separate
    // case for each error box. An old box with the same id is removed first.
    DestroyChild(child);
    UiErrorShow(frame, child, kind, m.data, m.size);
}

void CStoreFrame::OnAppMessage(uintptr_t w) {
    const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(w);
    if (!m) return;
    switch (m->code) {
    case GC_APP_STORE_RESULT: OnOpenResult(*m); break;
    case GC_APP_STORE_LIST: OnQuoteResult(*m); break;
    // Card and phone purchases report in the same record and share one handler.
    case GC_APP_STORE_CHECKOUT:
    case GC_APP_PHONE_START: OnPurchaseResult(*m); break;
    default: break;
    }
}

// Answers three requests: opening the session, creating an account and linking one. That is why
// both wait boxes are removed. Result 0 means an account is present and kOpenGuest means a guest
// session; each asks for its own kind of quote, and anything else ends in an error box.
void CStoreFrame::OnOpenResult(const FrameAppMsgRecord& m) {
    DestroyChild(STORE_CHILD_NET_WAIT);
    DestroyChild(STORE_CHILD_WAIT_ACCOUNT);
    // Starts as a value that matches no known result, so a message too short to hold a result word
    // falls through to the general error box.
    uint32_t error = ~0u;
    if (m.data && m.size >= 4) std::memcpy(&error, m.data, 4);
    else LogMsgA(LOG_LEVEL_ERROR, "Store: an open result of %u bytes carries no result word", m.size);
    if (error == 0) {
        g_login->quote();
        // A pending account (1) is not raised to 2 yet, or OnQuoteResult would lose the sign that
        // a payment was under way.
        if (m_accountState != 1) m_accountState = 2;
    } else if (error == kOpenGuest) {
        g_login->quoteGuest();
        m_accountState = 0;
    } else if (error == kOpenErrorRefused) {
        // This box can only be dismissed back to the store, while the general one below also
        // handles a retry.
        ErrorBox(STORE_CHILD_OPEN_REFUSED, m.code, m);
    } else {
        ErrorBox(STORE_CHILD_OPEN_ERROR, m.code, m);
    }
}

void CStoreFrame::OnQuoteResult(const FrameAppMsgRecord& m) {
    uint32_t error = ~0u;
    if (m.data && m.size >= 4) std::memcpy(&error, m.data, 4);
    // A quote out of its bounds is refused by the cart (logged); it is shown
    // as a failed quote and nothing of the cart changes.
    if (error != 0 || !m_cart.ApplyQuote(m.data, m.size)) {
        ErrorBox(STORE_CHILD_QUOTE_ERROR, m.code, m);
        return;
    }
    // The quote follows a new or linked account, so the user goes straight on to the payment
    // chosen before. The way back is set to the start page after the move, so that Back does not
    // return to the account pages.
    if (m_accountState == 1) {
        const int32_t p = m_payByPhone ? STORE_STATE_PHONE : STORE_STATE_CHECKOUT;
        GoTo(p);
        m_state.SetPreviousOf(p, STORE_STATE_START);
        m_accountState = 2;
    } else {
        GoTo(STORE_STATE_START);
    }
    if (m_promo) {
        // This frame is registered for the broadcast too, and Handle turns it into ShowPromo. It
        // has to follow the GoTo above, which would otherwise replace the promo page, and the flag
        // is cleared so that later quotes do not show it again.
        FrameBroadcast(StoreMsgShowPromo, 0, 0);
        m_promo = false;
    }
    ShowStore();
    UpdateCheckoutReady();
}

void CStoreFrame::OnPurchaseResult(const FrameAppMsgRecord& m) {
    DestroyChild(STORE_CHILD_WAIT_TEXT);
    GcStorePayment result{};
    // The size is tested before the copy, so a short message is never read past its end; it then
    // counts as a failed purchase.
    bool           ok = m.data && m.size >= sizeof result;
    if (ok) std::memcpy(&result, m.data, sizeof result);
    else LogMsgA(LOG_LEVEL_ERROR, "Store: a purchase result of %u bytes is shorter than its record", m.size);
    uint32_t currency = 0;
    float    amounts[5];
    // Only the return value matters here: a result whose amounts are rejected is treated as a
    // failure even if its result word is 0.
    if (ok) ok = StoreResultAmounts(result, &currency, amounts);
    const bool success = ok && result.result == 0;
    if (!success) {
        ErrorBox(STORE_CHILD_PURCHASE_ERROR, GC_APP_STORE_CHECKOUT, m);
    } else {
        // The move comes first because its rebuild creates the confirmation page that receives the
        // result below. The record is a local, so the pointer sent with the message is good only
        // until this method returns.
        GoTo(STORE_STATE_CONFIRM);
        SetNext(StoreNextReady);
        SendTo(STORE_CHILD_CONFIRM, STORE_PAGE_MSG_70, reinterpret_cast<uintptr_t>(&result));
        m_cart.NotePurchase(result);
        MsCliResetChapterMasks();
        ShowStore();
    }
    // Sent for success and failure alike, so that listeners waiting for the end of a purchase are
    // not left waiting.
    FrameBroadcast(StoreMsgPurchaseDone, success ? 1 : 0, 0);
}

void CStoreFrame::ShowPhoneResult(uintptr_t record) {
    DestroyChild(STORE_CHILD_PHONE_RESULT);
    if (record) UiErrorShow(frame, STORE_CHILD_PHONE_RESULT, GC_APP_PHONE_CONFIRM, reinterpret_cast<const void*>(record),
                            sizeof(GcPhoneConfirm));
}

// ------------------------------------------------------------ pages' notices
void CStoreFrame::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n) return;
    const uint32_t  c = n->code;
    const uintptr_t v = n->wparam;
    const int32_t   s = State();
    // The codes are each child's own: 6 from BtnNext moves forward, while 6 from the confirmation
    // page closes the store.
    switch (n->childId) {
    case STORE_CHILD_BTN_CANCEL:
    case STORE_CHILD_BTN_PREV:
        if (c == 6) Back(), StorePlayClick();
        break;
    case STORE_CHILD_BTN_NEXT:
        if (c == 6) Forward(), StorePlayClick();
        break;
    case STORE_CHILD_BTN_SHOP_PREV:
        // Always leads to the start page and ignores the recorded previous state, unlike the two
        // buttons above.
        if (c == 6) GoTo(STORE_STATE_START), StorePlayClick();
        break;
    case STORE_CHILD_CHECKOUT:
        // Hidden pages stay alive and may still send notices. Without this test one of them could
        // change the next state of another page.
        if (s != STORE_STATE_CHECKOUT) break;
        if (c == 6) {
            v ? SetNext(StoreNextReady) : ClearNext();
        } else if (c == 7) {
            if (const FrameId page = Child(STORE_CHILD_CHECKOUT)) FrameFade(page, 1.0f, 0.0f, kFadeSeconds, 0);
            DestroyChild(STORE_CHILD_CHECKOUT_IMPOSSIBLE);
            const FrameId box = DlgMsg(frame, kImpossibleStyle, STORE_CHILD_CHECKOUT_IMPOSSIBLE,
                                       TextEncodeId(kTextCheckoutImpossible));
            if (box) {
                FrameAddHandler(box, UiCtlDlgProc, 0);
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, kTextClose);
            }
        }
        break;
    case STORE_CHILD_CHECKOUT_NEXT:
        if (c == 6) RequestPurchase(), StorePlayClick();
        break;
    case STORE_CHILD_CONFIRM:
        if (c == 6) {
            Close();
        } else if (c == 7) {
            // Starts a new round of shopping. The cart is emptied and the next state removed
            // before the rebuild, so the start page comes up without a way to checkout.
            m_cart.Clear();
            m_state.SetCurrent(STORE_STATE_START);
            m_state.SetNext(-1);
            Rebuild();
            SendTo(STORE_CHILD_CATALOGUE, STORE_PAGE_MSG_70, 0);
        }
        break;
    case STORE_CHILD_CREATE_LOGIN:
        if (s == STORE_STATE_CREATE_LOGIN && c == 6) v ? SetNext(StoreNextReady) : ClearNext();
        break;
    case STORE_CHILD_CREATE_NEW:
        if (s == STORE_STATE_CREATE_NEW && c == 6) v ? SetNext(STORE_STATE_CREATE_LOGIN) : ClearNext();
        break;
    case STORE_CHILD_NEW_NEXT:
        if (c == 6) RequestCreateAccount(), StorePlayClick();
        break;
    case STORE_CHILD_LINK:
        // Code 6 brings a new choice and 7 only a move. So (6, 1) opens the login page with its
        // next button, (7, 1) reopens it with the choice made earlier, and (7, 0) returns to the
        // choice page with account creation as the next state.
        if (c == 6 || (c == 7 && v != 0)) {
            if (c == 6) m_linkChosen = v != 0;
            GoTo(STORE_STATE_LINK_LOGIN);
            m_linkChosen ? SetNext(StoreNextReady) : ClearNext();
        } else if (c == 7) {
            GoTo(STORE_STATE_LINK_CHOOSE);
            SetNext(STORE_STATE_CREATE_NEW);
        }
        break;
    case STORE_CHILD_LOGIN_NEXT:
        if (c == 6) RequestLinkAccount(), StorePlayClick();
        break;
    case STORE_CHILD_LOGO:
    case STORE_CHILD_PROMO:
        if (c == 6) OnLogo();
        break;
    case STORE_CHILD_PHONE:
        if (c == 6) Back(), ShowPhoneResult(v);
        break;
    case STORE_CHILD_NAVBAR:
        if (c == 70) {
            StartCheckout();
        } else if (c == 71) {
            // With nothing in the cart there is nothing to lose, so the store closes without
            // asking.
            if (m_cart.Count() == 0) {
                Close();
                break;
            }
            DestroyChild(STORE_CHILD_LEAVE_QUESTION);
            const FrameId box = DlgMsg(frame, kLeaveStyle, STORE_CHILD_LEAVE_QUESTION, TextEncodeId(kTextLeave));
            if (box) {
                FrameAddHandler(box, UiCtlDlgProc, 0);
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextLeaveYes);
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextLeaveNo);
            }
        }
        break;
    case STORE_CHILD_CATALOGUE:
        if (c == 6 && v) {
            // The value is a pointer to the catalogue's FrameRect, which receives the nav bar
            // button's place in the catalogue's coordinates. Only the top left corner is mapped
            // and the size is added to it: a button from 10 to 40 high whose top maps to 200 gets
            // 170 as its bottom. If either child is missing the caller's rectangle stays as it
            // was.
            FrameRect button{};
            SendTo(STORE_CHILD_NAVBAR, STORE_PAGE_MSG_71, reinterpret_cast<uintptr_t>(&button));
            const FrameId page = Child(STORE_CHILD_CATALOGUE);
            const FrameId bar = Child(STORE_CHILD_NAVBAR);
            if (page && bar) {
                const FramePoint at = FrameMapPoint(bar, FramePoint{button.left, button.top}, page);
                auto*            out = reinterpret_cast<FrameRect*>(v);
                *out = FrameRect{at.x, at.y - (button.top - button.bottom), at.x + (button.right - button.left), at.y};
            }
        }
        break;
    case STORE_CHILD_LEAVE_QUESTION:
        // Button 6 carries the yes text. Any other answer has no effect here, and the cart is
        // kept.
        if (c == DLG_MSG_RESULT_BUTTON6) {
            m_cart.Clear();
            SendTo(STORE_CHILD_NAVBAR, STORE_PAGE_MSG_72, 0);
        }
        break;
    case STORE_CHILD_NET_WAIT:
        if (c == DLG_MSG_RESULT_BUTTON2) Close();
        break;
    case STORE_CHILD_CHECKOUT_IMPOSSIBLE:
        if (c == DLG_MSG_RESULT_BUTTON5) Close();
        break;
    case STORE_CHILD_OPEN_ERROR:
        if (c == kBoxDismissed) {
            // In the link states the failed request leaves no shop page to return to, so
            // dismissing the box ends the store.
            if (s == STORE_STATE_LINK_CHOOSE || s == STORE_STATE_LINK_LOGIN) Close();
            else ShowStore();
        } else if (c == kBoxRetry) {
            // The box does not say which request failed, so the state tells: the login page of a
            // new account repeats the creation, the choice page the opening, and the link login
            // page the linking.
            if (s == STORE_STATE_CREATE_LOGIN) RequestCreateAccount();
            else if (s == STORE_STATE_LINK_CHOOSE) RequestOpen();
            else if (s == STORE_STATE_LINK_LOGIN) RequestLinkAccount();
        }
        break;
    case STORE_CHILD_QUOTE_ERROR:
        // Without a quote the cart has no offers confirmed by the server, so dismissing closes the
        // store instead of showing it.
        if (c == kBoxDismissed) Close();
        else if (c == kBoxRetry) Quote();
        break;
    case STORE_CHILD_PURCHASE_ERROR:
        // The failed purchase has not touched the cart, so the store can be shown as it was; a
        // retry collects the checkout form afresh.
        if (c == kBoxDismissed) ShowStore();
        else if (c == kBoxRetry) RequestPurchase();
        break;
    case STORE_CHILD_OPEN_REFUSED:
        if (c == kBoxDismissed) ShowStore();
        break;
    default: break;
    }
}

// ------------------------------------------------------------ procedure
uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreFrame>::Proc(rec, wparam, lparam);
}

// Null while no store frame exists. The pointer must not be kept, since the frame goes away when
// its closing fade ends.
CStoreFrame* StoreFrameGet() { return g_live; }
