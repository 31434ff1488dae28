// The creation context: how profession and dye requests are spaced out,
// deferred and answered, what a chapter choice requests, the appearance
// words it starts with, its broadcasts, and requests the server leaves
// unanswered.
#include "Ui/Pregame/CrContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/PlaceholderCrTables.h"

namespace {

// Drives a creation context through requests, ticks and server answers, and compares what it
// sends, stores and broadcasts with worked-out expectations. Requests go to a recording sink that
// appends text to g_sent instead of sending, and time is g_now, which moves when a test changes
// it. A test makes a context, calls it, and empties g_sent with Take(); Heard() searches the
// broadcasts caught by a listener frame. Answers are played by calling OnProfessionSet or
// OnItemRemoved, and Tick() is what releases held requests or gives up on late ones. The last test
// stands apart from the fixture and checks random appearance words against the tables.
std::vector<std::string> g_sent;
uint32_t                 g_now = 100000;

void RecordProfession(uint32_t chapter, uint32_t profession) {
    // Chapter 1 with profession 3 becomes "P1.3", so order and content are checked with one string
    // comparison.
    g_sent.push_back("P" + std::to_string(chapter) + "." + std::to_string(profession));
}
// The first number is the equipment slot, not the dye slot: dye slot 0 shows up as D4, slot 1 as
// D2 and slot 3 as D6.
void RecordDye(uint32_t equip, uint32_t dye) { g_sent.push_back("D" + std::to_string(equip) + "." + std::to_string(dye)); }
// The context code gets the address of this object, so it has to outlive each test; TearDown takes
// it out again.
const CrRequestSink kRecorder{RecordProfession, RecordDye};
uint32_t Now() { return g_now; }

using Sent = std::vector<std::string>;

class CrContextTest : public pregametest::DialogTest {
protected:
    void SetUp() override {
        // The block must be current before the clock and the random generator are set up, because
        // both are kept in it.
        ExeSetContext(block);  // the context's random generator and clock
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        // A fixed seed makes each run draw the same random numbers, so a failure can be repeated.
        RandSeed(55, 7);
        DialogTest::SetUp();
        PrResetForTest();
        PrLoad();
        g_sent.clear();
        // Tests also assign absolute times such as 100000 + 250, so each one has to start from
        // this same value.
        g_now = 100000;
        CrContextSetRequestSink(&kRecorder);
        listener = Box("listener", root, 0, 0, 10, 10);
        // Relies on the broadcast codes from the first to the last being consecutive. The handler
        // copies the code, since the loop variable is gone by the time a broadcast arrives, and
        // passes the message on after noting it.
        for (uint32_t code = CR_MSG_FIELD_CHANGED; code <= CR_MSG_STATE_CHANGED; ++code) {
            FrameRegisterBroadcast(listener, code);
            frtest::On(listener, code, [this, code](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
                heard.push_back({code, uint32_t(w)});
                return FrameCallNext(r, w, l);
            });
        }
        logs = LogReaderOpen(0);
    }
    void TearDown() override {
        LogReaderClose(logs);
        // The sink, the profession chapters and the chapter masks are global, so they are put back
        // here to keep them from reaching the next test.
        CrContextSetRequestSink(nullptr);
        ConstPlaceholderReset();
        MsCliResetChapterMasks();
        PrResetForTest();
        DialogTest::TearDown();
        // The block is detached before it is destroyed, so the current context never points to a
        // destroyed one.
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    prtest::ScratchArchive prefs;  // the preference flags the context writes
    PropBlock*             block = PropCreate(PROP_FLAG_INTERACTIVE);
    std::unique_ptr<CrContext> Make(bool pvp = false) {
        auto c = std::make_unique<CrContext>(root);
        c->SetClock(Now);
        pvp ? c->SetPvp() : c->SetPve();
        // Broadcasts caused by the setup above are dropped; tests hear what happens after Make
        // returns.
        heard.clear();
        return c;
    }
    // A different dye than the slot has.
    static uint32_t OtherDye(const CrContext& c, uint32_t slot, uint32_t k = 0) {
        // Walks the eight dye choices in turn and counts k down just on those that differ from the
        // slot's dye. With k = 0 and the slot holding choice 0's dye, a different choice 1 is
        // returned. The loop ends because some choice differs; with eight equal choices it would
        // run forever.
        for (uint32_t choice = 0;; ++choice) {
            uint32_t d = ConstItemColorGetDyeChoice(choice % 8);
            if (d != c.GetSlotDye(slot) && k-- == 0) return d;
        }
    }
    static Sent Take() {
        Sent s;
        // Swapping empties the record, so each check sees what was sent since the previous Take.
        s.swap(g_sent);
        return s;
    }
    // Compares the code alone, not the parameter, and covers everything since heard was last
    // cleared.
    bool Heard(uint32_t code) const {
        for (const auto& h : heard)
            if (h.first == code) return true;
        return false;
    }
    FrameId                                   listener = 0;
    // Pairs of broadcast code and first message parameter, in the order of arrival.
    std::vector<std::pair<uint32_t, uint32_t>> heard;
    LogReader*                                logs = nullptr;
};

// The dyes a profession request sends after it: every slot with an
// equipment piece, in slot order.
Sent WithDyes(const std::string& profession, const CrContext& c) {
    // Reads the dyes from the context at the time of the call, so it has to run before any slot
    // dye changes again.
    Sent s{profession};
    for (uint32_t slot = 0; slot < CR_SLOT_COUNT; ++slot)
        if (CrContext::GetEquipSlot(slot) != CR_NO_EQUIP_SLOT)
            s.push_back("D" + std::to_string(CrContext::GetEquipSlot(slot)) + "." + std::to_string(c.GetSlotDye(slot)));
    return s;
}

// Professions are spaced 50 ms apart. Profession 3 goes out at once, 60 ms after the chapter's
// request. Profession 4 at 70 ms is held, and holding it stamps the time anew: it leaves at 70 +
// 50 = 120 ms, not at 60 + 50 = 110.
TEST_F(CrContextTest, TwoProfessionChangesWithinFiftyMillisecondsSendOneRequestAndTheSecondLater) {
    auto c = Make();
    ASSERT_TRUE(c->SetChapter(1));
    EXPECT_EQ(Take(), WithDyes("P1.1", *c));  // the chapter's own request
    c->OnProfessionSet(1);
    g_now += 60;
    c->RequestProfession(3);
    EXPECT_EQ(Take(), WithDyes("P1.3", *c));
    g_now += 10;
    c->RequestProfession(4);  // 10 ms later, and busy: pending
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(c->PendingProfession(), 4u);
    EXPECT_FALSE(c->IsIdle());
    // One profession answer frees the context, although dye requests followed the profession
    // request.
    c->OnProfessionSet(3);
    c->Tick();  // 0 ms after the stamp
    EXPECT_TRUE(Take().empty());
    g_now += 49;
    c->Tick();
    EXPECT_TRUE(Take().empty());
    g_now += 1;
    c->Tick();
    EXPECT_EQ(Take(), WithDyes("P1.4", *c));
    EXPECT_EQ(c->PendingProfession(), CR_NO_PROFESSION);
    c->OnProfessionSet(4);
    EXPECT_EQ(c->GetProfession(), 4u);
    EXPECT_EQ(c->GetAppearanceField(CR_FIELD_PROFESSION), 4u);
    EXPECT_TRUE(c->IsIdle());
}

// Slot 0 is sent at 0 ms, slots 1 and 3 are deferred at 100 and 200 ms. The wait runs from the
// last deferral, so slot 1 leaves at 200 + 500 = 700 ms, and slot 3 500 ms after that, at 1200.
TEST_F(CrContextTest, ThreeDyeChangesGoOnePerTickHalfASecondApartEachAfterTheLastAnswer) {
    auto c = Make();
    const uint32_t d0 = OtherDye(*c, 0), d1 = OtherDye(*c, 1), d3 = OtherDye(*c, 3);
    c->SetSlotDye(0, d0);
    EXPECT_EQ(Take(), Sent{"D4." + std::to_string(d0)});
    g_now += 100;
    c->SetSlotDye(1, d1);
    g_now += 100;
    c->SetSlotDye(3, d3);
    EXPECT_TRUE(Take().empty());
    // A slot counts as busy both while its request is in flight (0) and while it waits its turn (1
    // and 3).
    EXPECT_TRUE(c->IsSlotBusy(0) && c->IsSlotBusy(1) && c->IsSlotBusy(3));
    // One bit per waiting slot: 1 << 1 plus 1 << 3. Slot 0 is already sent and has no bit.
    EXPECT_EQ(c->DeferredSlots(), 0b1010u);

    g_now = 100000 + 250;
    c->Tick();  // the first has no answer yet
    EXPECT_TRUE(Take().empty());
    c->OnItemRemoved(0);  // any item notification answers
    EXPECT_FALSE(c->IsBusy());
    // The last deferral stamped the time at 200 ms.
    g_now = 100000 + 699;
    c->Tick();
    EXPECT_TRUE(Take().empty());
    g_now += 1;
    c->Tick();
    EXPECT_EQ(Take(), Sent{"D2." + std::to_string(d1)});  // the lowest deferred slot first
    g_now += 600;
    c->Tick();  // due, but the last has no answer yet
    EXPECT_TRUE(Take().empty());
    c->OnItemRemoved(0);
    // The clock steps back from 1300 to 1199 ms. The tick at 1300 found the context busy and must
    // not have renewed the stamp, or the send at 1200 would fail.
    g_now = 100000 + 700 + 499;
    c->Tick();
    EXPECT_TRUE(Take().empty());
    g_now += 1;
    c->Tick();
    EXPECT_EQ(Take(), Sent{"D6." + std::to_string(d3)});
    c->OnItemRemoved(0);
    c->Tick();
    EXPECT_TRUE(c->IsIdle());
    EXPECT_TRUE(Take().empty());
}

// Requests made after creation are kept but not sent: the slot stays busy, and profession 6
// replaces 5 as the pending one.
TEST_F(CrContextTest, NothingIsSentOnceTheCharacterExists) {
    auto c = Make();
    c->MarkCreated();
    c->SetSlotDye(2, OtherDye(*c, 2));
    c->RequestProfession(5);
    c->RequestProfessionSoon(6);
    // Each step of 1000 ms is longer than both the 50 ms and the 500 ms spacing, so the waits
    // cannot be what holds the requests back.
    for (int i = 0; i < 4; ++i) {
        g_now += 1000;
        c->Tick();
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(c->IsSlotBusy(2));
    EXPECT_EQ(c->PendingProfession(), 6u);
}

TEST_F(CrContextTest, APvpCharacterWithAnEmptySlotDyesItLocally) {
    auto           c   = Make(true);
    const uint32_t dye = OtherDye(*c, 1);
    c->SetSlotDye(1, dye);
    EXPECT_EQ(c->GetSlotDye(1), dye);
    EXPECT_FALSE(c->IsSlotBusy(1));
    // Well past the dye spacing, a deferred request would show up here.
    g_now += 1000;
    c->Tick();
    EXPECT_TRUE(Take().empty());
    // The profession request of a PvP character names no chapter.
    c->RequestProfessionSoon(2);
    EXPECT_EQ(Take()[0], "P0.2");
}

TEST_F(CrContextTest, AChapterChoiceRequestsTheProfessionItAllows) {
    ConstPlaceholderSetProfessionChapter(7, 2);  // a chapter 2 profession
    ConstPlaceholderSetProfessionChapter(9, 3);
    struct Case {
        const char* what;
        uint32_t    profession;  // chosen before the chapter
        uint32_t    chapter;
        const char* request;
    };
    const Case cases[] = {
        {"a core profession goes back to 1", 3, 2, "P2.1"},
        {"the chapter's own profession stays", 7, 2, "P2.7"},
        {"another chapter's profession goes back to 1", 9, 2, "P2.1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = Make();
        // Request and answer together make the case's profession the current one; the Take below
        // drops that request so the chapter's own comes first.
        c->RequestProfessionSoon(k.profession);
        c->OnProfessionSet(k.profession);
        Take();
        // The clock has not moved since the profession request, so the chapter's request has to go
        // out without waiting for the 50 ms spacing.
        ASSERT_TRUE(c->SetChapter(k.chapter));
        EXPECT_EQ(Take()[0], k.request);
        // Chapters count from 1 and appearance columns from 0, so chapter 2 is column 1.
        EXPECT_EQ(c->GetChapterSlot(), k.chapter - 1);
        EXPECT_EQ(c->GetAppearanceField(CR_FIELD_CHAPTER), k.chapter - 1);
        EXPECT_TRUE(Heard(CR_MSG_CHAPTER_SET));
        EXPECT_EQ(c->IsProfessionOpen(9), false);
        EXPECT_EQ(c->IsProfessionOpen(7), k.chapter == 2);
        EXPECT_TRUE(c->IsProfessionOpen(1));
    }
}

// The server's chapter masks may open chapters the creation screen has no
// appearance column for: refused with a log line instead of ending the
// program.
TEST_F(CrContextTest, ChaptersWithoutAnAppearanceColumnAreRefused) {
    // Chapters 0 and -1 leave the choice to the masks, where bit n stands for chapter n; a
    // positive chapter is looked up itself.
    struct Case {
        uint32_t mask, pvpMask;
        uint32_t pvp;
        int32_t  chapter;
        uint32_t slot;
        bool     logged;
    };
    // The lowest open chapter wins: bits 3, 4 and 5 give chapter 3, column 2, with no log line.
    // With just bit 4 open the answer falls back to column 0 and is logged, whereas asking for
    // chapter 4 by number yields CR_NO_CHAPTER_SLOT.
    const Case cases[] = {
        {1u << 2, 0, 0, 0, 1, false},                  // first open PvE chapter 2
        {0, (1u << 3) | (1u << 1), 1, -1, 0, false},   // PvP mask: chapter 1
        {1u << 4, 0, 0, 0, 0, true},                   // only chapter 4 open: none usable
        {(1u << 5) | (1u << 4) | (1u << 3), 0, 0, 0, 2, false},  // 3 comes first
        {0, 0, 0, 0, 0, false},                        // nothing open
        {0xFF, 0xFF, 0, 4, CR_NO_CHAPTER_SLOT, true},  // chapter 4 itself
        {0xFF, 0xFF, 1, 5, CR_NO_CHAPTER_SLOT, true},
        {0xFF, 0xFF, 0, 3, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << k.mask << " chapter " << k.chapter);
        MsCliTestSetChapterMasks(k.mask, k.pvpMask);
        // Logged cases come before cases that expect silence, so each check must see the lines of
        // its own case and no older ones.
        pregametest::LogsShow(logs, "");
        EXPECT_EQ(CrContextChapterSlot(k.pvp, k.chapter), k.slot);
        EXPECT_EQ(pregametest::LogsShow(logs, "appearance column"), k.logged);
    }
    auto c = Make();
    Take();
    // A refused chapter leaves the context as it was: no chapter chosen, no request and no
    // broadcast.
    EXPECT_FALSE(c->SetChapter(4));
    EXPECT_EQ(c->GetChapter(), 0u);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(Heard(CR_MSG_CHAPTER_SET));
}

// A request the server never answers would leave the busy mark set and the
// create button hidden for good: after the time-out it is given up with a
// log line and an error box.
TEST_F(CrContextTest, AnUnansweredRequestIsGivenUpWithAnErrorBox) {
    for (bool dye : {false, true}) {
        SCOPED_TRACE(dye ? "dye" : "profession");
        auto c = Make();
        // With the name valid, CanCreate depends on the request alone.
        c->SetNameValid(1);
        EXPECT_TRUE(c->CanCreate());
        // Making the name valid has itself broadcast the change, so that is forgotten before the
        // request is made.
        heard.clear();
        if (dye)
            c->SetSlotDye(4, OtherDye(*c, 4));
        else
            c->RequestProfessionSoon(2);
        EXPECT_FALSE(c->CanCreate());
        EXPECT_TRUE(Heard(CR_MSG_CAN_CREATE_CHANGED));
        heard.clear();
        // One millisecond short of the time-out the request still counts as in flight; the next
        // tick, at exactly the time-out, gives it up.
        g_now += CR_REQUEST_TIMEOUT_MS - 1;
        c->Tick();
        EXPECT_TRUE(c->IsBusy());
        EXPECT_EQ(c->TimeoutBox(), 0u);
        g_now += 1;
        c->Tick();
        EXPECT_FALSE(c->IsBusy());
        EXPECT_FALSE(c->IsSlotBusy(4));
        EXPECT_TRUE(c->CanCreate());
        EXPECT_TRUE(Heard(CR_MSG_CAN_CREATE_CHANGED));
        EXPECT_TRUE(pregametest::LogsShow(logs, "did not answer"));
        ASSERT_NE(c->TimeoutBox(), 0u);
        EXPECT_TRUE(FrameIsValid(c->TimeoutBox()));
        // A late answer afterwards changes nothing.
        c->OnProfessionSet(2);
        EXPECT_TRUE(c->CanCreate());
        // Nothing above closes the box, so each round removes its own.
        FrameDestroy(c->TimeoutBox());
    }
}

// The broadcast follows a change of the result, so setting the same name state twice is heard
// once.
TEST_F(CrContextTest, CanCreateNeedsAValidNameAndNothingInFlight) {
    auto c = Make();
    EXPECT_FALSE(c->CanCreate());
    c->SetNameValid(1);
    EXPECT_TRUE(c->CanCreate());
    EXPECT_TRUE(Heard(CR_MSG_CAN_CREATE_CHANGED));
    heard.clear();
    c->SetNameValid(1);  // no change, no broadcast
    EXPECT_FALSE(Heard(CR_MSG_CAN_CREATE_CHANGED));
    c->RequestProfessionSoon(3);
    EXPECT_FALSE(c->CanCreate());
    c->OnProfessionSet(3);
    EXPECT_TRUE(c->CanCreate());
}

TEST_F(CrContextTest, AnAppearanceChoiceStoresTheOptionsValueForTheCurrentColumn) {
    auto c = Make();
    ASSERT_TRUE(c->SetChapter(3));
    c->OnProfessionSet(1);
    // Drops the broadcasts of the chapter and profession, so that the count below covers the one
    // field.
    heard.clear();
    c->SetAppearanceField(CR_FIELD_HAIR_STYLE, 2);
    // The first 2 is the chosen option, the second is the column of chapter 3; the 1 is the
    // profession just answered.
    EXPECT_EQ(c->GetAppearanceField(CR_FIELD_HAIR_STYLE), CrOptionToValue(CR_FIELD_HAIR_STYLE, 2, 2, c->GetSex(), 1));
    EXPECT_NE(c->GetAppearanceField(CR_FIELD_HAIR_STYLE), 2u);  // column 2 numbers its own ids
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::pair<uint32_t, uint32_t>{CR_MSG_FIELD_CHANGED, CR_FIELD_HAIR_STYLE}));
    // The context keeps one appearance word for each sex; the other one is remembered here to show
    // that it stays untouched.
    const uint32_t otherSex = c->GetAppearanceForSex(1 - c->GetSex());
    c->SetAppearanceField(CR_FIELD_FACE, 1);
    EXPECT_EQ(c->GetAppearanceForSex(1 - c->GetSex()), otherSex);  // only the current word changes
}

TEST(CrContextRandomAppearance, EveryWordHoldsOptionsTheTablesOfferAndAllow) {
    // This test has no fixture, so it makes the block that holds the random generator itself.
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    RandSeed(3, 4);
    // Covers 3 columns, 2 sexes and professions 0 to 10, with 20 draws each: 1320 words.
    for (uint32_t slot = 0; slot < 3; ++slot)
        for (uint32_t sex = 0; sex < 2; ++sex)
            for (uint32_t p = 0; p <= 10; ++p)
                for (int round = 0; round < 20; ++round) {
                    SCOPED_TRACE(testing::Message() << slot << "/" << sex << "/" << p);
                    const uint32_t w = CrContextRandomAppearance(slot, p, sex);
                    ASSERT_NE(w, 0u);
                    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_CHAPTER, w), slot);
                    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_PROFESSION, w), p);
                    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_SEX, w), sex);
                    for (uint32_t field : {CR_FIELD_FACE, CR_FIELD_HAIR_STYLE, CR_FIELD_HAIR_COLOR, CR_FIELD_SKIN_COLOR}) {
                        // The word stores a value, not an option number, so it is converted back
                        // for the same column, sex and profession before being compared with the
                        // option count.
                        const uint32_t o = CrValueToOption(field, CharCliAppearanceGetField(field, w), slot, sex, p);
                        EXPECT_LT(o, CrOptionCount(field, slot, sex, p)) << "field " << field;
                        uint32_t               n    = 0;
                        // Hair and skin colours have lists with flags; for face and hair style the
                        // pointer stays null and the flag check is skipped.
                        const ConstColorEntry* list = field == CR_FIELD_HAIR_COLOR ? ConstColorHairGetList(slot, sex, p, &n)
                                                      : field == CR_FIELD_SKIN_COLOR ? ConstColorSkinGetList(slot, sex, p, &n)
                                                                                     : nullptr;
                        if (list) {
                            // The option number is the index into the colour list, and bit 0 of
                            // the flags marks a colour that may be drawn at random.
                            EXPECT_EQ(list[o].flags & 1, 1u) << "a colour not offered at random";
                        }
                    }
                }
    ExeSetContext(nullptr);
    PropDestroy(block);
}

}  // namespace
