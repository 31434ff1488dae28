// The store frame's state flow against a recording login layer: the open,
// its refusals and their retries, the quotes (and the refused ones), the
// promotion page, the account and phone steps, checkout readiness, the
// purchase results and what the frame leaves behind when it goes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Sound/Snd.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Store/StoreFrame.h"
#include "Ui/Store/StoreCartPane.h"
#include "Ui/Store/StoreDetails.h"
#include "Ui/Store/StoreSkillList.h"
#include "Ui/Store/StoreStart.h"
#include "Ui/Store/StorePromo.h"
#include "Ui/Store/StoreTotals.h"
#include "Tests/Ui/Game/GameData.h"

using namespace frtest;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

const StoreLoginCalls kRecorder = {
    [](uint32_t session) { Calls().push_back("open " + std::to_string(session)); },
    [] { Calls().push_back("quote"); },
    [] { Calls().push_back("quote guest"); },
    [](const uint32_t*, const char16_t* const*) { Calls().push_back("create"); },
    [](const char16_t*, const char16_t*) { Calls().push_back("link"); },
    [](const StoreCheckoutRecord&) { Calls().push_back("purchase"); },
    [] { Calls().push_back("close"); },
};

using Seq = std::vector<std::string>;

class StoreFrameFlow : public storetest::StoreFrameTest {
protected:
    FrameId store = 0;
    // The parent's notices from the store frame.
    static std::vector<uint32_t>& Told() {
        static std::vector<uint32_t> told;
        return told;
    }
    FrameId parent = 0;

    static uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == FRAME_MSG_NOTIFY && w) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 4 && n->code >= FRAME_NOTIFY_FIRST_USER) Told().push_back(n->code);
        }
        return FrameCallNext(rec, w, l);
    }

    void SetUp() override {
        StoreFrameTest::SetUp();
        storetest::ResetStore();
        Calls().clear();
        Told().clear();
        StoreSetLoginCalls(&kRecorder);
        parent = FrameCreate(root, 0, 7, ParentProc, 0, u"Game");
    }
    void TearDown() override {
        if (store && FrameIsValid(store)) FrameDestroy(store);
        if (parent && FrameIsValid(parent)) FrameDestroy(parent);
        StoreSetLoginCalls(nullptr);
        StoreFrameTest::TearDown();
    }

    CStoreFrame& S() {
        CStoreFrame* s = StoreFrameGet();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    void Open(uint32_t promo = 0, uint32_t session = 5) {
        const StoreCreateParam p{session, 0, promo};
        store = FrameCreate(parent, 64, 4, StoreProc, reinterpret_cast<uintptr_t>(&p), u"Store");
        ASSERT_NE(store, 0u);
    }
    void Result(uint32_t code, const void* data, uint32_t size) {
        FrameAppMsgRecord m{0, code, size, data};
        FrameDispatch(store, FRAME_MSG_APP_MESSAGE, reinterpret_cast<uintptr_t>(&m), 0);
    }
    void OpenResult(uint32_t error) { Result(GC_APP_STORE_RESULT, &error, 4); }
    void QuoteResult(uint32_t rows = 2, uint32_t currency = 0, uint32_t error = 0) {
        static GcStoreList q;
        q = GcStoreList{};
        q.result = error;
        q.value1 = currency;
        q.rows = rows;
        Result(GC_APP_STORE_LIST, &q, sizeof q);
    }
    void PurchaseResult(uint32_t error, uint32_t currency, uint32_t code = GC_APP_STORE_CHECKOUT, float total = 10.0f) {
        GcStorePayment p{};
        p.result = error;
        // Word 2 (value3) is the currency; word 3 is a number the
        // confirmation shows, which may be anything.
        p.value3 = currency;
        p.value2 = 0xFFFFFFFF;
        p.value6 = total;
        Result(code, &p, sizeof p);
    }
    // Through the start page, both categories, the promotion, the link and
    // checkout steps, the details page of items the cart refuses, the cart
    // pane, the banner of each offer, the promotion in each currency, the
    // totals and the skill list of the largest pack; `seen` is called on
    // each page before it goes.
    void WalkEveryPage(const std::function<void()>& seen = [] {}) {
        auto done = [&](FrameId f) {
            seen();
            FrameDestroy(f);
        };
        StoreSetItemsOffered(true);
        Open(1, 5);
        OpenResult(176);
        QuoteResult();
        seen();
        Notify(STORE_CHILD_PROMO, 6);
        seen();
        FrameBroadcast(StoreMsgShowCategory, 0, 0);
        seen();
        FrameBroadcast(StoreMsgShowCategory, 1, 0);
        seen();
        S().Cart().Add(3);
        Notify(STORE_CHILD_NAVBAR, 70);
        seen();
        Notify(STORE_CHILD_LINK, 6, 1);
        seen();
        Notify(STORE_CHILD_CATALOGUE, 6, 0);
        seen();
        Notify(STORE_CHILD_NAVBAR, 71);
        seen();
        // The details page of an item the cart refuses (its status line).
        const FrameId details = FrameCreate(root, 0, 92, StoreItemDetailsProc, 0, u"Details");
        for (uintptr_t item : {37u, 51u, 8u}) {
            FrameSendMessage(details, STORE_DETAILS_MSG_SHOW, item, 0);
            seen();
        }
        done(details);
        // The full cart pane with the cart's row.
        done(FrameCreate(store, 0, 93, StoreCartPaneProc, 0, u"CartPane"));
        for (uint32_t offers : {0u, 4u, 8u, 32u, 64u, 128u, 256u, 512u, 0x4000u, 0x20000u, 0x40000u, 0x80000u}) {
            S().Cart().SetOffers(offers);
            done(FrameCreate(root, 0, 90, StoreBannerProc, StoreBannerCode(S().Cart(), 0), u"Banner"));
        }
        // The promotion page in every currency, and the totals panel.
        for (uint32_t currency : {1u, 2u, 3u}) {
            QuoteResult(2, currency);
            done(FrameCreate(root, 0, 94, StorePromoProc, 0, u"Promo"));
        }
        done(FrameCreate(root, 0, 95, StoreTotalsPanelProc, 0, u"Totals"));
        // The skill list of the largest pack, every profession's header.
        const FrameId skills = FrameCreate(root, 0, 91, StoreSkillListProc, 0, u"Skills");
        StoreSkillFillRecord fill{53, 0, 0};
        FrameSendMessage(skills, STORE_SKILL_MSG_FILL, reinterpret_cast<uintptr_t>(&fill), 0);
        done(skills);
    }
    void Notify(uint32_t child, uint32_t code, uintptr_t value = 0) {
        FrameNotifyRecord n{};
        n.frame = FrameGetChild(store, child);
        n.childId = child;
        n.code = code;
        n.wparam = value;
        FrameDispatch(store, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    }
    FrameId Child(uint32_t c) const { return FrameGetChild(store, c); }
    bool Shown(uint32_t c) const { return Child(c) && FrameIsShown(Child(c)); }
    // Runs frames until the store frame is gone (its closing fade ends).
    bool RunUntilGone() {
        for (int i = 0; i < 200 && FrameIsValid(store) && !FrameIsDestroying(store); ++i) Tick(16);
        const bool gone = !FrameIsValid(store) || FrameIsDestroying(store);
        FrameReleaseDeadIds();
        return gone;
    }
    void ToStartPage(uint32_t openError = 0) {
        Open();
        OpenResult(openError);
        QuoteResult();
        ASSERT_EQ(S().State(), STORE_STATE_START);
    }
};

TEST_F(StoreFrameFlow, AnOpenedStoreSignsInQuotesAndShowsTheStartPage) {
    Open();
    EXPECT_EQ(Calls(), (Seq{"open 5"}));
    EXPECT_NE(Child(STORE_CHILD_NET_WAIT), 0u);
    // No page before the first quote.
    EXPECT_EQ(Child(STORE_CHILD_START), 0u);
    EXPECT_EQ(S().State(), STORE_STATE_LINK_CHOOSE);

    OpenResult(0);
    EXPECT_EQ(Child(STORE_CHILD_NET_WAIT), 0u);
    EXPECT_EQ(Calls(), (Seq{"open 5", "quote"}));
    EXPECT_EQ(S().AccountState(), 2u);

    QuoteResult();
    EXPECT_EQ(S().State(), STORE_STATE_START);
    // The start page's rows: the page, the bar, the top bar; no logo on it.
    EXPECT_TRUE(Shown(STORE_CHILD_START));
    EXPECT_TRUE(Shown(STORE_CHILD_NAVBAR));
    EXPECT_TRUE(Shown(STORE_CHILD_TOPBAR));
    EXPECT_EQ(Child(STORE_CHILD_LOGO), 0u);
    EXPECT_EQ(Child(STORE_CHILD_CHECKOUT), 0u);

    // A category: the catalogue, its back button and the logo; the start
    // page is hidden, not destroyed.
    FrameBroadcast(StoreMsgShowCategory, 1, 0);
    EXPECT_EQ(S().State(), STORE_STATE_CATEGORY1);
    EXPECT_TRUE(Shown(STORE_CHILD_CATALOGUE));
    EXPECT_TRUE(Shown(STORE_CHILD_BTN_SHOP_PREV));
    EXPECT_TRUE(Shown(STORE_CHILD_LOGO));
    EXPECT_NE(Child(STORE_CHILD_START), 0u);
    EXPECT_FALSE(Shown(STORE_CHILD_START));
    uint32_t category = 7;
    FrameBroadcast(StoreMsgGetCategory, reinterpret_cast<uintptr_t>(&category), 0);
    EXPECT_EQ(category, 1u);
    Notify(STORE_CHILD_LOGO, 6);
    EXPECT_EQ(S().State(), STORE_STATE_START);
    // Outside the catalogue states nobody answers the category query.
    category = 7;
    FrameBroadcast(StoreMsgGetCategory, reinterpret_cast<uintptr_t>(&category), 0);
    EXPECT_EQ(category, 7u);
}

TEST_F(StoreFrameFlow, AGuestOpenQuotesWithoutAnAccount) {
    Open();
    OpenResult(176);
    EXPECT_EQ(Calls(), (Seq{"open 5", "quote guest"}));
    EXPECT_EQ(S().AccountState(), 0u);
    EXPECT_EQ(Child(STORE_CHILD_OPEN_ERROR), 0u);
}

TEST_F(StoreFrameFlow, ARefusedOpenShowsItsBoxAndItsRetryRepeatsOnlyTheCurrentRequest) {
    struct Case {
        uint32_t error, box;
    };
    for (const Case c : {Case{11, STORE_CHILD_OPEN_REFUSED}, Case{3, STORE_CHILD_OPEN_ERROR},
                         Case{34, STORE_CHILD_OPEN_ERROR}}) {
        SCOPED_TRACE(c.error);
        Calls().clear();
        Open();
        OpenResult(c.error);
        EXPECT_NE(Child(c.box), 0u);
        EXPECT_EQ(Child(c.box == STORE_CHILD_OPEN_ERROR ? STORE_CHILD_OPEN_REFUSED : STORE_CHILD_OPEN_ERROR), 0u);
        EXPECT_EQ(Calls(), (Seq{"open 5"}));
        FrameDestroy(store);
        FrameReleaseDeadIds();
    }

    // Box 27's retry in state 4 opens again and nothing else.
    Calls().clear();
    Open();
    OpenResult(3);
    Notify(STORE_CHILD_OPEN_ERROR, 7);
    EXPECT_EQ(Calls(), (Seq{"open 5", "open 5"}));
    EXPECT_NE(Child(STORE_CHILD_NET_WAIT), 0u);
    // The second open succeeds.
    OpenResult(0);
    QuoteResult();
    EXPECT_EQ(S().State(), STORE_STATE_START);
}

TEST_F(StoreFrameFlow, DismissingTheOpenErrorInTheLinkStatesClosesTheStoreAndEndsItsSession) {
    Open();
    OpenResult(3);
    Notify(STORE_CHILD_OPEN_ERROR, 6);
    EXPECT_EQ(Told(), (std::vector<uint32_t>{6}));
    EXPECT_FALSE(FrameIsShown(store));
    ASSERT_TRUE(RunUntilGone());
    // The session is closed: no store transaction is left behind.
    EXPECT_EQ(Calls(), (Seq{"open 5", "close"}));
    EXPECT_EQ(SndGetMusicTrack(), STORE_MUSIC_DEFAULT);
    EXPECT_EQ(StoreFrameGet(), nullptr);
}

TEST_F(StoreFrameFlow, TheLinkStepsRetryTheirOwnRequest) {
    // A guest at the start page with a ready cart goes to the link page.
    ToStartPage(176);
    S().Cart().Add(3);
    EXPECT_EQ(S().Next(), STORE_STATE_LINK_CHOOSE);
    Notify(STORE_CHILD_NAVBAR, 70);
    EXPECT_EQ(S().State(), STORE_STATE_LINK_CHOOSE);
    // The player chooses the existing account: its login page, and the
    // next button once the page reported the choice.
    Notify(STORE_CHILD_LINK, 6, 1);
    EXPECT_EQ(S().State(), STORE_STATE_LINK_LOGIN);
    EXPECT_EQ(S().Next(), StoreNextReady);
    EXPECT_TRUE(Shown(STORE_CHILD_LOGIN_NEXT));
    Calls().clear();
    Notify(STORE_CHILD_LOGIN_NEXT, 6);
    EXPECT_EQ(Calls(), (Seq{"link"}));
    EXPECT_EQ(S().AccountState(), 1u);
    OpenResult(3);
    ASSERT_NE(Child(STORE_CHILD_OPEN_ERROR), 0u);
    Notify(STORE_CHILD_OPEN_ERROR, 7);
    EXPECT_EQ(Calls(), (Seq{"link", "link"}));
}

TEST_F(StoreFrameFlow, AQuoteAfterAnAccountStepLeadsToPaymentWithTheStartPageBehind) {
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone);
        ToStartPage(176);
        S().Cart().Add(3);
        if (phone) FrameBroadcast(StoreMsgBuyByPhone, 3, 0);
        else Notify(STORE_CHILD_NAVBAR, 70);
        ASSERT_EQ(S().State(), STORE_STATE_LINK_CHOOSE);
        Notify(STORE_CHILD_LINK, 6, 1);
        Notify(STORE_CHILD_LOGIN_NEXT, 6);
        OpenResult(0);
        // The account was just linked: it stays "in flight" until the quote.
        EXPECT_EQ(S().AccountState(), 1u);
        QuoteResult();
        EXPECT_EQ(S().State(), phone ? STORE_STATE_PHONE : STORE_STATE_CHECKOUT);
        EXPECT_EQ(S().Previous(), STORE_STATE_START);
        EXPECT_EQ(S().AccountState(), 2u);
        FrameDestroy(store);
        FrameReleaseDeadIds();
    }
}

TEST_F(StoreFrameFlow, ThePromotionShowsOnceOverTheStartPage) {
    Open(1);
    OpenResult(0);
    QuoteResult();
    EXPECT_EQ(S().State(), STORE_STATE_PROMO);
    EXPECT_EQ(S().Previous(), STORE_STATE_START);
    EXPECT_TRUE(Shown(STORE_CHILD_PROMO));
    Notify(STORE_CHILD_PROMO, 6);
    EXPECT_EQ(S().State(), STORE_STATE_START);
    QuoteResult();
    EXPECT_EQ(S().State(), STORE_STATE_START);

    // A category asked for from the promotion leaves it first.
    FrameBroadcast(StoreMsgShowPromo, 0, 0);
    ASSERT_EQ(S().State(), STORE_STATE_PROMO);
    storetest::Sent().clear();
    FrameBroadcast(StoreMsgShowCategory, 0, 0);
    EXPECT_EQ(S().State(), STORE_STATE_CATEGORY0);
    EXPECT_FALSE(Shown(STORE_CHILD_PROMO));
}

TEST_F(StoreFrameFlow, AQuoteOutsideItsBoundsShowsTheQuoteErrorAndChangesNothing) {
    struct Case {
        uint32_t rows, currency, error;
    };
    for (const Case c : {Case{79, 0, 0}, Case{2, 4, 0}, Case{0xFFFFFFFF, 0, 0}, Case{2, 0, 9}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " " << c.currency << " " << c.error);
        Calls().clear();
        Open();
        OpenResult(0);
        S().Cart().Add(3);
        QuoteResult(c.rows, c.currency, c.error);
        EXPECT_NE(Child(STORE_CHILD_QUOTE_ERROR), 0u);
        EXPECT_EQ(S().State(), STORE_STATE_LINK_CHOOSE);
        EXPECT_EQ(S().Cart().Count(), 1u);
        EXPECT_EQ(S().Cart().Currency(), 0u);
        // Its retry asks for the quote of the account state again.
        Notify(STORE_CHILD_QUOTE_ERROR, 7);
        EXPECT_EQ(Calls(), (Seq{"open 5", "quote", "quote"}));
        FrameDestroy(store);
        FrameReleaseDeadIds();
    }
    // A quote of 78 entries in currency 3 is taken.
    Open();
    OpenResult(0);
    QuoteResult(78, 3);
    EXPECT_EQ(Child(STORE_CHILD_QUOTE_ERROR), 0u);
    EXPECT_EQ(S().State(), STORE_STATE_START);
    EXPECT_EQ(S().Cart().Currency(), 3u);
}

TEST_F(StoreFrameFlow, CheckoutIsReadyOnlyForACartWithoutAnEmptyEntry) {
    ToStartPage();
    EXPECT_EQ(S().Next(), -1);
    S().Cart().Add(3);
    EXPECT_EQ(S().Next(), STORE_STATE_CHECKOUT);
    S().Cart().SetQuantity(3, 0);
    EXPECT_EQ(S().Next(), -1);
    S().Cart().SetQuantity(3, 2);
    Notify(STORE_CHILD_NAVBAR, 70);
    EXPECT_EQ(S().State(), STORE_STATE_CHECKOUT);
    EXPECT_TRUE(Shown(STORE_CHILD_CHECKOUT));
    EXPECT_FALSE(Shown(STORE_CHILD_CHECKOUT_NEXT));
    Notify(STORE_CHILD_CHECKOUT, 6, 1);
    EXPECT_TRUE(Shown(STORE_CHILD_CHECKOUT_NEXT));
    // An emptied cart sends the player back from the checkout.
    S().Cart().Remove(3);
    EXPECT_EQ(S().State(), STORE_STATE_START);
}

TEST_F(StoreFrameFlow, APurchaseResultIsConfirmedOrRefusedAndAlwaysTold) {
    struct Case {
        uint32_t code, error, currency;
        float    total;
        bool     confirmed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {GC_APP_STORE_CHECKOUT, 0, 1, 10.0f, true}, {GC_APP_PHONE_START, 0, 3, 4.99f, true},
        {GC_APP_STORE_CHECKOUT, 5, 0, 10.0f, false}, {GC_APP_STORE_CHECKOUT, 0, 4, 10.0f, false},
        {GC_APP_PHONE_START, 0, 0xFFFFFFFF, 10.0f, false}, {GC_APP_STORE_CHECKOUT, 0, 0, nan, false},
        {GC_APP_STORE_CHECKOUT, 0, 0, -inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.error << " " << c.currency);
        ToStartPage();
        S().Cart().Add(3);
        Notify(STORE_CHILD_NAVBAR, 70);
        Notify(STORE_CHILD_CHECKOUT, 6, 1);
        Calls().clear();
        Notify(STORE_CHILD_CHECKOUT_NEXT, 6);
        EXPECT_EQ(Calls(), (Seq{"purchase"}));
        EXPECT_NE(Child(STORE_CHILD_WAIT_TEXT), 0u);
        EXPECT_FALSE(FrameIsShown(store));
        std::vector<uint32_t> done;
        struct Listener {
            static uint32_t Proc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
                if (rec->msg == StoreMsgPurchaseDone) Got().push_back(uint32_t(w));
                return FrameCallNext(rec, w, l);
            }
            static std::vector<uint32_t>& Got() {
                static std::vector<uint32_t> got;
                return got;
            }
        };
        Listener::Got().clear();
        const FrameId ear = FrameCreate(root, 0, 99, Listener::Proc, 0, u"Ear");
        FrameRegisterBroadcast(ear, StoreMsgPurchaseDone);
        PurchaseResult(c.error, c.currency, c.code, c.total);
        EXPECT_EQ(Child(STORE_CHILD_WAIT_TEXT), 0u);
        EXPECT_EQ(S().State(), c.confirmed ? STORE_STATE_CONFIRM : STORE_STATE_CHECKOUT);
        EXPECT_EQ(Child(STORE_CHILD_PURCHASE_ERROR) != 0, !c.confirmed);
        EXPECT_EQ(S().Cart().Purchased(), c.confirmed);
        EXPECT_EQ(Listener::Got(), (std::vector<uint32_t>{c.confirmed ? 1u : 0u}));
        // The store shows again after a refusal's box is dismissed, cart kept.
        if (!c.confirmed) {
            Notify(STORE_CHILD_PURCHASE_ERROR, 6);
            EXPECT_TRUE(FrameIsShown(store));
            EXPECT_EQ(S().Cart().Count(), 1u);
        }
        FrameDestroy(ear);
        FrameDestroy(store);
        FrameReleaseDeadIds();
    }
}

TEST_F(StoreFrameFlow, LeavingAsksFirstOnlyWithItemsInTheCart) {
    ToStartPage();
    S().Cart().Add(3);
    Notify(STORE_CHILD_NAVBAR, 71);
    EXPECT_NE(Child(STORE_CHILD_LEAVE_QUESTION), 0u);
    EXPECT_TRUE(Told().empty());
    Notify(STORE_CHILD_LEAVE_QUESTION, DLG_MSG_RESULT_BUTTON6);
    EXPECT_EQ(S().Cart().Count(), 0u);
    Notify(STORE_CHILD_NAVBAR, 71);
    EXPECT_EQ(Told(), (std::vector<uint32_t>{6}));
}

TEST_F(StoreFrameFlow, TheRootsCloseNoticeAndADestroyInFlightEndTheSession) {
    Open();
    FrameBroadcast(STORE_MSG_UI_CLOSE, 0, 0);
    EXPECT_EQ(Told(), (std::vector<uint32_t>{6}));
    ASSERT_TRUE(RunUntilGone());
    EXPECT_EQ(Calls(), (Seq{"open 5", "close"}));

    // Destroyed at once after a selected item started its own music: the
    // session ends and the music goes back.
    Calls().clear();
    ToStartPage();
    FrameBroadcast(StoreMsgShowCategory, 0, 0);
    FrameBroadcast(StoreMsgSelectItem, 8, 0);
    EXPECT_EQ(SndGetMusicTrack(), 0x41BDBC26u);
    Notify(STORE_CHILD_BTN_SHOP_PREV, 6);
    FrameDestroy(store);
    FrameReleaseDeadIds();
    EXPECT_EQ(Calls().back(), "close");
    EXPECT_EQ(SndGetMusicTrack(), STORE_MUSIC_DEFAULT);
}

}  // namespace

namespace {

// Every text the store's pages ask the text system for, on the way through
// the start page, both categories, the promotion and the link and checkout
// steps, is a text id the game data holds.
TEST_F(StoreFrameFlow, EveryTextThePagesShowIsInTheGameData) {
    std::set<std::u16string> known;
    for (const auto& [id, text] : GameDataTexts()) {
        std::u16string e;
        for (const TextWord* w = TextEncodeId(id); *w; ++w) e.push_back(char16_t(*w));
        known.insert(e);
    }
    TextStub::Get().pending.clear();
    WalkEveryPage();
    size_t asked = 0;
    for (const TextStub::Pending& t : TextStub::Get().pending) {
        ++asked;
        std::string words;
        for (char16_t w : t.text) words += " " + std::to_string(unsigned(w));
        // A plain text id, or one with arguments after it (the price text).
        bool found = known.count(t.text) != 0;
        for (auto k = known.begin(); !found && k != known.end(); ++k) found = t.text.starts_with(*k);
        EXPECT_TRUE(found) << "a text the game data lacks; its words:" << words;
    }
    EXPECT_GT(asked, 20u);
}

// Every picture the store's pages draw, on the same walk, is an image of the
// game data: the test's archive is empty, so each picture a page asks for
// waits for its file, and the textures waiting on each page name them.
TEST_F(StoreFrameFlow, EveryPictureThePagesDrawIsInTheGameData) {
    const std::set<uint32_t> known = GameDataImageIds();
    ASSERT_FALSE(known.empty());
    std::set<uint32_t> drawn;
    WalkEveryPage([&] {
        const TextureRegistry* r = GrTexRegistry2d();
        for (TexLoadRequest* q = r->pending.Head(); q; q = r->pending.Next(q))
            if (const uint32_t id = FileIdFromName(q->path)) drawn.insert(id);
    });
    for (uint32_t id : drawn) EXPECT_TRUE(known.count(id)) << "picture " << id << " is not in the game data";
    EXPECT_GT(drawn.size(), 20u);
}

}  // namespace
