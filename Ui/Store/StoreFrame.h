// The in-game store: one frame, child 4 of the game-UI frame, that owns every
// store page as a sub-frame, the shopping cart and the backdrop scene, and
// drives the pages through eleven states. It is the only part of the store
// that talks to the login layer (open, quotes, account creation or link,
// purchases, close); the results come back as frame message 66. The pages
// talk to it only through the store broadcasts and notifications to their
// parent. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiInterfaceState.h"
#include "Ui/Store/StoreBackdrop.h"
#include "Ui/Store/StoreCart.h"

// The store states; each is also the bit of the sub-frame table's masks.
enum StoreState : int32_t {
    STORE_STATE_CHECKOUT      = 0,
    STORE_STATE_CONFIRM       = 1,
    STORE_STATE_CREATE_LOGIN  = 2,
    STORE_STATE_CREATE_NEW    = 3,
    STORE_STATE_LINK_CHOOSE   = 4,
    STORE_STATE_LINK_LOGIN    = 5,
    STORE_STATE_PHONE         = 6,
    STORE_STATE_PROMO         = 7,
    STORE_STATE_START         = 8,
    STORE_STATE_CATEGORY0     = 9,
    STORE_STATE_CATEGORY1     = 10,
};
// Stored as next state: the current page's form is complete. Never entered.
constexpr int32_t StoreNextReady = 11;

// Children of the store frame: the sub-frame table's rows, then the boxes
// made on demand.
enum StoreChild : uint32_t {
    STORE_CHILD_BTN_CANCEL = 0, STORE_CHILD_BTN_NEXT, STORE_CHILD_BTN_PREV, STORE_CHILD_BTN_SHOP_PREV,
    STORE_CHILD_CATEGORIES, STORE_CHILD_CHECKOUT, STORE_CHILD_CHECKOUT_NEXT, STORE_CHILD_CONFIRM,
    STORE_CHILD_CREATE_LOGIN, STORE_CHILD_CREATE_NEW, STORE_CHILD_NEW_NEXT, STORE_CHILD_LINK,
    STORE_CHILD_LOGIN_NEXT, STORE_CHILD_LOGO, STORE_CHILD_PHONE, STORE_CHILD_PROMO, STORE_CHILD_NAVBAR,
    STORE_CHILD_START, STORE_CHILD_CATALOGUE, STORE_CHILD_TOPBAR, STORE_CHILD_WARNING,
    STORE_CHILD_ROWS = 21,
    STORE_CHILD_LEAVE_QUESTION = 22, STORE_CHILD_WAIT_TEXT = 23, STORE_CHILD_WAIT_ACCOUNT = 24,
    STORE_CHILD_NET_WAIT = 25, STORE_CHILD_CHECKOUT_IMPOSSIBLE = 26, STORE_CHILD_OPEN_ERROR = 27,
    STORE_CHILD_QUOTE_ERROR = 28, STORE_CHILD_PURCHASE_ERROR = 29, STORE_CHILD_OPEN_REFUSED = 30,
    STORE_CHILD_PHONE_RESULT = 31,
};

// The UI root's and UiGame's close notification: the store closes at once.
constexpr uint32_t STORE_MSG_UI_CLOSE = 0x1000009A;

// The store frame's creation parameter: three words, or none.
struct StoreCreateParam {
    uint32_t session;  // passed to the open request
    uint32_t offers;   // the cart's offer flags
    uint32_t promo;    // the first successful quote leads to the promotion page
};

// Messages the store frame sends its pages (each page's own number range).
enum : uint32_t {
    STORE_PAGE_MSG_70 = 70,  // fill a record / reset / page-specific
    STORE_PAGE_MSG_71 = 71,
    STORE_PAGE_MSG_72 = 72,
    STORE_PAGE_MSG_73 = 73,  // NavBar: checkout enabled (wparam 0/1)
};

// A purchase request's fields, filled by the checkout page (message 70).
struct StoreCheckoutRecord {
    uint32_t        count;
    uint32_t        items[16], quantities[16];
    uint32_t        values[5];
    const char16_t* texts[14];  // the card and address fields in the form's order
};
// An account creation's fields, filled by the two creation pages.
struct StoreAccountRecord {
    uint32_t        values[5];
    const char16_t* texts[16];
};
// A link request's login, filled by the link page (message 71).
struct StoreLinkRecord {
    char16_t name[37];
    char16_t password[17];
};

// The login layer as the store frame uses it; tests substitute their own.
struct StoreLoginCalls {
    void (*open)(uint32_t session);
    void (*quote)();
    void (*quoteGuest)();
    void (*createAccount)(const uint32_t values[5], const char16_t* const texts[16]);
    void (*linkAccount)(const char16_t* name, const char16_t* password);
    void (*purchase)(const StoreCheckoutRecord& record);
    void (*close)();
};
const StoreLoginCalls* StoreSetLoginCalls(const StoreLoginCalls* calls);  // null: the login layer

class CStoreFrame final : public CUiFrame {
  public:
    CStoreFrame();
    ~CStoreFrame() override;

    void OnUpdate(uintptr_t w) override;
    void OnContent(uintptr_t w) override;
    void OnCreate(uintptr_t w) override;
    void OnDestroy() override;
    void OnFontChanged(uintptr_t w) override;
    void OnAppMessage(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;
    void OnCache(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    static void StyleQuery(FrameClassInfo* info);

    // Navigation on the state graph, each followed by a rebuild when
    // something changed.
    void    GoTo(int32_t s);
    void    SetNext(int32_t s);
    void    ClearNext() { SetNext(-1); }
    void    Back();
    void    Forward();
    void    Rebuild();
    int32_t GetCategory() const;

    void UpdateCheckoutReady();
    void SelectCategory(uint32_t c);
    void ShowPromo();
    void OnLogo();
    void StartCheckout();
    void ChoosePhonePayment();
    void WaitForPhone();
    void SelectItem(uint32_t item);
    void Close();

    void RequestOpen();
    void RequestPurchase();
    void RequestCreateAccount();
    void RequestLinkAccount();
    void ShowWait();

    int32_t           State() const { return m_state.Current(); }
    int32_t           Next() const { return m_state.GetNext(); }
    int32_t           Previous() const { return m_state.GetPrevious(); }
    uint32_t          AccountState() const { return m_accountState; }
    uint32_t          SelectedItem() const { return m_selected; }
    bool              PayByPhone() const { return m_payByPhone; }
    CStoreCart&       Cart() { return m_cart; }
    CStoreBackdrop&   Backdrop() { return m_backdrop; }
    uint32_t          Rebuilds() const { return m_rebuilds; }

  private:
    void OnOpenResult(const FrameAppMsgRecord& m);
    void OnQuoteResult(const FrameAppMsgRecord& m);
    void OnPurchaseResult(const FrameAppMsgRecord& m);
    void Quote();
    void ShowStore();
    void ShowPhoneResult(uintptr_t record);
    void ErrorBox(uint32_t child, uint32_t kind, const FrameAppMsgRecord& m);
    void DestroyChild(uint32_t child);
    FrameId Child(uint32_t child) const;
    void SendTo(uint32_t child, uint32_t msg, uintptr_t w, uintptr_t l = 0);
    bool CartReady() const;

    CStoreBackdrop  m_backdrop;
    CStoreCart      m_cart;
    uint32_t        m_session = 0;
    uint32_t        m_selected = STORE_ITEM_NONE;
    uint32_t        m_accountState = 0;
    bool            m_linkChosen = false;
    bool            m_payByPhone = false;
    bool            m_promo = false;
    bool            m_closing = false;
    bool            m_languageOverridden = false;
    CInterfaceState m_state;
    uint32_t        m_rebuilds = 0;
};

// The store frame's procedure (UiGame's child 4).
uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The live store frame's controller, or null.
CStoreFrame* StoreFrameGet();

// The small sub-frames of the store frame.
uint32_t StoreBtnCancelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreBtnNextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreBtnPrevProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreBtnCheckoutNextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreLogoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreTopBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreWarningProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// One row of the sub-frame table (index = child id).
struct StoreSubFrameDef {
    const char16_t* name;
    FrameProc       proc;
    uint32_t        states;  // bit n: shown in state n
    int32_t         layer;
    uint32_t        style;
    bool            focus, onlyWithNext, decoration;
};
extern const StoreSubFrameDef StoreSubFrames[STORE_CHILD_ROWS];
