// The item client on the game channel: inventories, bags and items built by
// server messages, the records' bounds, the file table, the queries, and the
// requests, read back from a loopback game connection and compared byte for
// byte with the request layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Client/State/ItemCliViewHooks.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Text.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Net/Msg/NetFixtures.h"

namespace {

// One channel id ties the fixture together: both message tables are registered on it, SetUp
// acquires it, and the loopback connection is opened on it. A test that used another id would
// decode against a channel with no item messages registered by this fixture.
constexpr uint32_t kChan = 0x32;
// The agent that owns the inventory in these tests. Agents 9 and 77 are used where a message has
// to name an agent without one.
constexpr AgentId kPlayer = 5;

// One notification as Listen saw it. The payload is copied word by word during the call, so a test
// can compare it later without relying on the sender's memory.
struct Note {
    uint32_t              code;
    std::vector<uint32_t> words;
};
// File-scope because the frame procedure and the hooks are plain functions with no test object to
// write to. These globals outlive a test, so SetUp has to clear them.
std::vector<Note> g_notes;

// The item client's calls of the agent views, one line each ("SetOwner 3 4").
std::vector<std::string> g_viewCalls;
void RecordSetOwner(uint32_t agent, uint32_t owner) {
    g_viewCalls.push_back("SetOwner " + std::to_string(agent) + " " + std::to_string(owner));
}
void RecordCreate(uint32_t agent, uint32_t item) {
    g_viewCalls.push_back("Create " + std::to_string(agent) + " " + std::to_string(item));
}
void RecordDestroy(uint32_t agent) { g_viewCalls.push_back("Destroy " + std::to_string(agent)); }
// Filled by position, so the order must stay owner, create, destroy. The first two functions have
// the same signature, and swapping them would still compile.
constexpr ItemCliViewHooks kRecordingViews{RecordSetOwner, RecordCreate, RecordDestroy};

// Payload words of each notification read here (0: no payload record).
uint32_t PayloadWords(uint32_t code) {
    // A code absent here gets 0 words, so its note records the code with an empty word list even
    // if a payload came with it. A test that compares the words of a new notification needs its
    // code added to one of these cases.
    switch (code) {
    case 0x10000103: case 0x10000104: case 0x100000f0: case 0x100000f4: case 0x100000f5: case 0x100000f6:
    case 0x100000f7: case 0x100000f8: case 0x100000fe: case 0x10000109: return 1;
    case 0x10000101: case 0x100000f1: case 0x100000e7: case 0x10000106: return 2;
    case 0x10000102: case 0x10000100: return 3;
    case 0x100000fa: case 0x10000105: return 5;
    }
    return 0;
}

// Frame messages below 0x10000000 pass on to the next handler so that the frame behaves normally.
// From that value up they count as notifications, are recorded and end here with 0.
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    Note n{r->msg, {}};
    // A null payload leaves the words empty instead of being read, even when the code is listed
    // with a length.
    if (uint32_t k = PayloadWords(r->msg); k && w) n.words.assign(reinterpret_cast<const uint32_t*>(w),
                                                                  reinterpret_cast<const uint32_t*>(w) + k);
    g_notes.push_back(n);
    return 0;
}

std::vector<std::string> g_log;
// Keeps lines of level 2 only, so an empty g_log means no line of that level, not that nothing was
// logged. Each UTF-16 unit is cut to one char, which keeps ASCII text comparable and would mangle
// anything else.
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back((char)*text);
    if (level == 2) g_log.push_back(s);
}

using charclitest::Append;
using charclitest::R;

// Messages 354/357: item, file, type, byte, u16, model + 1, variant, flags, word.
R General(uint32_t code, uint32_t item, uint32_t file, uint32_t type, uint32_t flags = 0) {
    // Fills the nine leading fields only. 354 is complete with them, while 357 and 358 append more
    // fields to the returned record. The fixed 11 is read back as model id 10, and the 2 after it
    // as the variant.
    R r(code);
    r.U(item).U(file).U(type).U(0).U(0).U(11).U(2).U(flags).U(0);
    return r;
}
// An item name as the server sends it: a plain name wrapped as the literal
// argument of text 2729, ending with the argument's end word.
std::u16string Encoded(const std::u16string& plain) {
    // The result is three units longer than the plain text: "kept" becomes two leading words, four
    // characters and the end word 1, seven in all. The name test drops the last unit to get an
    // unclosed argument.
    std::u16string e{char16_t(0x100 + 2729), char16_t(0x100 + 7)};
    e += plain;
    e.push_back(1);
    return e;
}
// Message 357 with `name` sent as it stands (already encoded, or not).
R NamedRaw(uint32_t item, uint32_t type, const std::u16string& name, const std::vector<uint32_t>& mods = {},
           uint32_t value = 0, uint32_t quantity = 1, uint32_t flags = 0) {
    // The field order after the shared head is value, quantity, name, modifier list and a closing
    // word. Messages 358 built by hand in the name test repeat the same tail.
    R r = General(357, item, 0x1234, type, flags);
    r.U(value).U(quantity).S(name, 64).L(mods, 64).U(0);
    return r;
}
// Message 357 with a plain name, encoded.
R Named(uint32_t item, uint32_t type, const std::u16string& plain, const std::vector<uint32_t>& mods = {},
        uint32_t value = 0, uint32_t quantity = 1, uint32_t flags = 0) {
    return NamedRaw(item, type, Encoded(plain), mods, value, quantity, flags);
}
// Packs the id from bit 20, the argument from bit 8 and the value from bit 0, without masking. A
// value above 255 therefore spills into the argument bits: Mod(592, 7, 7 << 8) sets the same 0x700
// twice and leaves the low byte 0, and Mod(630, 0, 340) stores 0x154, so its argument bits read 1.
uint32_t Mod(uint32_t id, uint32_t arg, uint32_t value) { return id << 20 | arg << 8 | value; }

// Downloader stand-in: the requests and the completion callback.
std::vector<std::vector<uint32_t>> g_requested;
// Grows in step with g_requested, so index n in both lists belongs to the same request. It holds
// the third argument of the request hook.
std::vector<uint32_t>              g_priorities;
// Null means that no completion callback is registered. Tests read it to see whether the file
// table is waiting, and call it to play the end of a download batch.
void (*g_callback)() = nullptr;
// Copies the ids out of the caller's array, because the tests look at them after the call has
// returned.
void Request(uint32_t n, const uint32_t* ids, uint32_t flags) {
    g_requested.emplace_back(ids, ids + n);
    g_priorities.push_back(flags);
}
void AddCallback(void (*fn)(), uint32_t) { g_callback = fn; }
// Clears the slot only for the function that is in it, so removing some other callback does not
// lose the registered one.
void RemoveCallback(void (*fn)()) {
    if (g_callback == fn) g_callback = nullptr;
}
const ItemCliDownloadHooks kDn = {Request, AddCallback, RemoveCallback};

// Each test gets a fresh property block, frame tree, decoder and set of recorders. Server messages
// go in through Send, the item client changes its state, and the results come back by its queries,
// by g_notes for broadcasts, by g_log for refusals and by the hook recorders.
class ItemCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The static's initializer runs once per process, so the message tables are registered a
        // single time however many tests use the fixture.
        static bool once = [] {
            AgMsgRegister(kChan);
            ItemCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        ItemCliBindTextSystem();
        ItemCliSetDownloadHooks(&kDn);
        // The context has to be set before ItemCliGet runs. That call is made for its effect
        // alone, its result being dropped, and TearDown later takes the context away before it
        // destroys the block.
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        ItemCliGet();
        // A square of 5000 units each way around the origin, so the item agent that a later test
        // puts at (0, 0) lies inside the map.
        float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        FrameId root = FrameRootCreate();
        FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        // Both ends are included, which makes 42 codes and covers those that PayloadWords lists. A
        // notification outside this range is not registered for the frame, so a new code may need
        // the range widened too.
        for (uint32_t n = 0x100000e0; n <= 0x10000109; ++n) FrameRegisterBroadcast(f, n);
        // The acquire call writes largest_, which then sizes the buffer handed to the decoder. The
        // order cannot change, and buffer_ must not be resized while d_ holds its data pointer.
        channel_ = MsgChannelAcquire(kChan, 0, &largest_);
        buffer_.assign(largest_, 0);
        MsgDecoderInit(&d_, channel_, buffer_.data(), largest_);
        // Cleared after the frames and the channel are set up, so that neither an earlier test nor
        // the setup itself leaves notes behind for the first comparison.
        g_notes.clear();
        g_log.clear();
        g_requested.clear();
        g_priorities.clear();
        g_callback = nullptr;
        g_viewCalls.clear();
        ItemCliSetViewHooks(&kRecordingViews);
        CpsPlaceholderClear();
        LogAddSink(Sink);
    }
    // Undoes SetUp while the context is still in place: sink, view hooks, connection and channel
    // go first, then agents and frames. The context is cleared before its block is destroyed, and
    // the download hooks stay installed until after that.
    void TearDown() override {
        LogRemoveSink(Sink);
        ItemCliSetViewHooks(nullptr);
        ItemCliSetConnection(nullptr);
        MsgChannelRelease(channel_);
        AgRemoveAllAgents(1);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ExeSetContext(nullptr);
        PropDestroy(block_);
        ItemCliSetDownloadHooks(nullptr);
    }
    // All records of a test run through the one decoder d_, in the order they are sent, so each
    // sees the state left by those before it.
    void Send(const R& r) { charclitest::DecodeRecord(channel_, &d_, r); }
    // The player's inventory: bag 0 (id 100, 20 slots), bag 1 (id 101, 5
    // slots), the equipment (id 102, 9 slots).
    void Inventory() {
        // 327 makes the inventory that the 322 messages then fill. Their fields are agent, kind,
        // index within the kind, bag id, slot count and the item forming the bag, or 0. Later
        // messages name a bag by its id, while most queries take its index.
        Send(R(327).U(kPlayer).U(0));
        Send(R(322).U(kPlayer).U(1).U(0).U(100).U(20).U(0));
        Send(R(322).U(kPlayer).U(1).U(1).U(101).U(5).U(0));
        Send(R(322).U(kPlayer).U(2).U(0).U(102).U(9).U(0));
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code);
        return c;
    }
    // Returns one entry per slot with 0 for an empty one, so the position in the result is the
    // slot number.
    std::vector<uint32_t> Bag(uint32_t index) {
        std::vector<uint32_t> ids;
        ItemCliBagGetItems(index, &ids);
        return ids;
    }

    PropBlock*           block_ = nullptr;
    MsgChannel*          channel_ = nullptr;
    uint32_t             largest_ = 0;
    std::vector<uint8_t> buffer_;
    MsgDecoder           d_{};
};

TEST_F(ItemCli, MessagesBuildTheInventoryItemsAndGold) {
    Inventory();
    ASSERT_TRUE(ItemCliHasInventory());
    EXPECT_EQ(ItemCliGetInventoryAgent(), kPlayer);
    EXPECT_EQ(ItemCliBagGetId(0), 100u);
    EXPECT_EQ(ItemCliBagGetId(1), 101u);
    EXPECT_EQ(ItemCliBagGetId(-1), 0u);
    EXPECT_EQ(ItemCliBagGetSlotCount(1), 5u);
    // Value i % 7 and quantity 1 + i % 3 make the later answers predictable. Item 5 has quantity 1
    // + 2 = 3, and the value 2 belongs to items 2, 9, 16 and so on.
    for (uint32_t i = 1; i <= 200; ++i) Send(Named(i, 1, u"sword", {}, i % 7, 1 + i % 3));
    // The fields of 321 are agent, item, bag id and slot. Items 1 to 20 fill slots 0 to 19, so the
    // bag is full, and items 22 to 200 exist without being placed.
    for (uint32_t i = 1; i <= 20; ++i) Send(R(321).U(kPlayer).U(i).U(100).U(i - 1));
    Send(R(321).U(kPlayer).U(21).U(102).U(0));
    EXPECT_TRUE(g_log.empty()) << g_log[0];
    std::vector<uint32_t> bag0 = Bag(0);
    ASSERT_EQ(bag0.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(bag0[i], i + 1);
    // The answer follows the number of occupied slots: 20 here, and 18 further down once item 1
    // has left and item 2 has been swapped into another bag.
    EXPECT_EQ(ItemCliBagGetFlags(0), 20u);
    EXPECT_EQ(ItemCliItemGetBagIndex(3), 0u);
    EXPECT_EQ(ItemCliItemGetEquipSlot(3), 9u);  // a normal bag
    EXPECT_EQ(ItemCliItemGetEquipSlot(21), 0u);
    EXPECT_EQ(ItemCliItemGetBagIndex(150), 21u);  // in no bag
    EXPECT_EQ(ItemCliItemGetInventoryAgent(21), kPlayer);
    EXPECT_EQ(ItemCliItemGetInventoryAgent(150), 0u);
    EXPECT_EQ(ItemCliItemGetInventoryAgent(9999), 0u);
    EXPECT_EQ(ItemCliItemGetQuantity(5), 3u);
    EXPECT_EQ(ItemCliItemGetModelId(5), 10u);
    EXPECT_EQ(ItemCliItemGetModelVariant(5), 2u);
    uint32_t ids[8], n = 0;
    // 21 items are carried but the array holds 8, so the count must stop at the capacity that was
    // passed in.
    ItemCliAgentCollectItems(kPlayer, 8, ids, &n);
    EXPECT_EQ(n, 8u);
    // Starts at 9 so that the 1 checked below can only come from the call having written it.
    uint32_t state = 9;
    EXPECT_EQ(ItemCliAgentGetEquipped(kPlayer, 0, &state), 21u);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(ItemCliFindCarriedItemByValue(2, 0), 2u);
    // The second argument is the item to continue after: from 0 the search finds item 2, and from
    // item 2 it goes on to item 9, as 9 % 7 is also 2.
    EXPECT_EQ(ItemCliFindCarriedItemByValue(2, 2), 9u);

    // 323 and 324 put gold in, and 338 and 339 take it out: 1500 - 200 leaves 1300 carried, and 70
    // - 20 leaves 50 in storage.
    Send(R(323).U(kPlayer).U(1500));
    Send(R(338).U(kPlayer).U(200));
    Send(R(324).U(kPlayer).U(70));
    Send(R(339).U(kPlayer).U(20));
    EXPECT_EQ(ItemCliGetGold(), 1300);
    EXPECT_EQ(ItemCliGetStorageGold(), 50);
    EXPECT_EQ(g_notes.back().code, 0x10000102u);
    // The note carries both totals after the change, although the last message touched only the
    // stored gold.
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{kPlayer, 1300, 50}));

    // Moves, swaps and takes.
    Send(R(334).U(kPlayer).U(1).U(101).U(4));
    EXPECT_EQ(Bag(1), (std::vector<uint32_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(Bag(0)[0], 0u);
    // At this point item 1 is in bag 1, slot 4, and item 2 in bag 0, slot 1. The swap exchanges
    // the two places across bags, so each item ends up exactly where the other was.
    Send(R(341).U(kPlayer).U(1).U(2));
    EXPECT_EQ(Bag(1)[4], 2u);
    EXPECT_EQ(Bag(0)[1], 1u);
    Send(R(336).U(kPlayer).U(1));
    EXPECT_EQ(ItemCliItemIsPlaced(1), 0);
    EXPECT_EQ(ItemCliBagGetFlags(0), 18u);
    // A known item again (355) is replaced: it leaves its bag.
    Send(General(355, 2, 0x1234, 1));
    EXPECT_EQ(Bag(1)[4], 0u);
    EXPECT_EQ(ItemCliItemIsPlaced(2), 0);

    // Weapon sets.
    Send(R(330).U(kPlayer).U(1).U(21).U(3));
    // 330 fills set 1 and 331 then makes it the active one. Bits are numbered by set, so an item
    // that is only in set 1 answers 1 << 1 = 2.
    Send(R(331).U(kPlayer).U(1));
    uint32_t set[2];
    ItemCliGetWeaponSet(1, set);
    EXPECT_EQ(set[0], 21u);
    EXPECT_EQ(set[1], 3u);
    EXPECT_EQ(ItemCliGetActiveWeaponSet(), 1u);
    EXPECT_EQ(ItemCliItemGetWeaponSetBits(21), 2u);

    ItemCliReset();
    EXPECT_FALSE(ItemCliHasInventory());
    EXPECT_FALSE(ItemCliItemExists(5));
}

TEST_F(ItemCli, ServerDataNamingWhatIsNotThereIsLoggedAndDropped) {
    Inventory();
    Send(Named(1, 1, u"a"));
    Send(Named(2, 1, u"b"));
    // Item 1 takes slot 0 of bag 101 so that the "slot taken" case has something to collide with.
    // Item 2 exists but stays unplaced, which leaves each bad 321 wrong in one way only.
    Send(R(321).U(kPlayer).U(1).U(101).U(0));
    struct Case {
        const char* what;
        R           msg;
        const char* log;
    } cases[] = {
        {"unknown item", R(321).U(kPlayer).U(77).U(100).U(0), "Item message 321 dropped: unknown item"},
        {"unknown bag", R(321).U(kPlayer).U(2).U(555).U(0), "Item message 321 dropped: unknown bag"},
        {"no inventory", R(321).U(9).U(2).U(100).U(0), "Item message 321 dropped: agent has no inventory"},
        {"slot past the bag", R(321).U(kPlayer).U(2).U(101).U(5), "Item message 321 dropped: slot outside the bag"},
        {"slot taken", R(321).U(kPlayer).U(2).U(101).U(0), "Item message 321 dropped: slot not empty"},
        {"move past the bag", R(334).U(kPlayer).U(1).U(101).U(200), "Item message 334 dropped: slot outside the bag"},
        {"second inventory", R(327).U(kPlayer).U(0), "Item message 327 dropped: agent already has an inventory"},
        {"gold without inventory", R(323).U(9).U(5), "Item message 323 dropped: agent has no inventory"},
        {"file id 0 in 354", General(354, 3, 0, 17), "FileId=0, type=17"},
        {"file id 0 in 357", R(357).U(3).U(0).U(4).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(1).S(u"Q", 64).L({}, 64).U(0),
         "FileId=0, item name=81. type=4"},
        {"item id past the bound", General(354, ITEMCLI_MAX_ITEM_ID + 1, 1, 1),
         "Item message 354 dropped: item id above the table bound"},
        {"book id past the bound",
         R(315).U(ITEMCLI_MAX_BOOK_ID + 1).U(0).S(u"", 8).S(u"", 8).S(u"", 8).S(u"", 8),
         "Item message 315 dropped: book id above the table bound"},
        {"weapon set 4", R(331).U(kPlayer).U(4), "Item message 331 dropped: weapon set above 3"},
        {"bag swap past 4", R(335).U(kPlayer).U(0).U(9), "Item message 335 dropped: bag index above 4"},
        {"equipment twice", R(322).U(kPlayer).U(2).U(0).U(103).U(9).U(0),
         "Item message 322 dropped: the inventory's bag slot is taken"},
        {"composer of an unknown item", R(345).U(88).U(1), "Item message 345 dropped: unknown item"},
        {"assignment of an unknown item", R(312).U(88).U(1).U(0), "Item message 312 dropped: unknown item"},
    };
    // Only the first line is compared, since a message may log more than one. In the 357 case the
    // logged name 81 is the code of "Q". That name is not an encoded text either, so the file id
    // complaint has to come first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        Send(c.msg);
        ASSERT_GE(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], c.log);
    }
    // Nothing stored was lost.
    EXPECT_EQ(Bag(1), (std::vector<uint32_t>{1, 0, 0, 0, 0}));
    // The checks from here on cover what the refused messages tried to change: no stray bag or
    // item, no active set 4, and bag 0 still in place after the swap with index 9.
    EXPECT_EQ(ItemCliBagGetId(6), 0u);
    EXPECT_FALSE(ItemCliItemExists(3));
    // The item table may hold ids 0 to ITEMCLI_MAX_ITEM_ID, hence the + 1. The refused id one past
    // the bound must not have made it grow.
    EXPECT_EQ(ItemCliGet()->items.size() <= ITEMCLI_MAX_ITEM_ID + 1, true);
    EXPECT_EQ(ItemCliGetActiveWeaponSet(), 0u);
    EXPECT_EQ(ItemCliBagGetId(0), 100u);
}

// Every description and tooltip of an item hands its name to the text
// system, which asserts on a malformed text: the name is checked where it
// arrives. A record with a bad name is dropped whole (357 makes nothing, 358
// destroys nothing, 356 leaves the old name), an empty name is no name.
TEST_F(ItemCli, AnItemNameThatIsNotAValidEncodedTextIsRefusedWhereItArrives) {
    Inventory();
    Send(Named(1, 1, u"kept"));
    ASSERT_TRUE(ItemCliItemExists(1));
    const std::u16string kept = Encoded(u"kept");
    std::u16string unclosed = Encoded(u"open");
    // Drops the end word, so the literal argument runs into the end of the string without being
    // closed.
    unclosed.pop_back();
    const std::u16string pastTables{char16_t(0x100 | WORD_BIT_MORE), char16_t(0x7FFF), char16_t(0x7FFF)};
    struct Bad {
        const char*    what;
        std::u16string name;
    } bads[] = {{"plain characters", u"sword"}, {"literal never closed", unclosed}, {"id past the tables", pastTables}};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        // Shows first that the text system itself rejects the name. Without this a name that had
        // become valid would fail further down with a less direct message.
        ASSERT_EQ(TextIsValid(reinterpret_cast<const TextWord*>(b.name.c_str())), 0);
        // Pairs a code with its record. 357 aims at item 2, which does not exist yet, while 358
        // and 356 aim at item 1, which does, so both creating and changing are covered.
        struct Msg {
            uint32_t code;
            R        msg;
        } msgs[] = {
            {357, NamedRaw(2, 1, b.name)},
            {358, [&] {
                 R r = General(358, 1, 0x1234, 1);
                 r.U(0).U(1).S(b.name, 64).L({}, 64).U(0);
                 return r;
             }()},
            {356, R(356).U(1).U(0).U(1).S(b.name, 64).L({}, 64).U(0)},
        };
        for (const Msg& m : msgs) {
            g_log.clear();
            Send(m.msg);
            // Exactly one line, so the refusal must neither be repeated nor set off a second
            // complaint about the same record.
            ASSERT_EQ(g_log.size(), 1u) << m.code;
            EXPECT_EQ(g_log[0], "Item message " + std::to_string(m.code) +
                                    " dropped: item name is not a valid encoded text");
        }
        // Item 2 was not made, and item 1 still exists under its old name. The loop depends on
        // this, since the next bad name is again tried on item 1.
        EXPECT_FALSE(ItemCliItemExists(2));
        ASSERT_TRUE(ItemCliItemExists(1));
        const ItemCliText16* name = ItemCliItemGetName(1, 0xE5, 0);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), kept);
        EXPECT_EQ(TextIsValid(name), 1);
    }
    // An empty name and a well-formed one are taken.
    g_log.clear();
    // An empty string has no encoded words to check and must not be mistaken for a malformed one,
    // so the item is created.
    Send(NamedRaw(3, 1, u""));
    Send(R(356).U(1).U(0).U(1).S(Encoded(u"renamed"), 64).L({}, 64).U(0));
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(ItemCliItemExists(3));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ItemCliItemGetName(1, 0xE5, 0))), Encoded(u"renamed"));
}

TEST_F(ItemCli, ResizingABagSmallerTakesOutTheItemsOfVanishedSlots) {
    Inventory();
    // Item i goes to slot i - 1, so the five slots of bag 1 are full before it shrinks.
    for (uint32_t i = 1; i <= 5; ++i) {
        Send(Named(i, 1, u"x"));
        Send(R(321).U(kPlayer).U(i).U(101).U(i - 1));
    }
    // The fields of 332 are agent, bag id and new slot count. With 2 slots left, items 1 and 2
    // stay, and items 3 to 5 lose their place without being destroyed.
    Send(R(332).U(kPlayer).U(101).U(2));
    EXPECT_EQ(Bag(1), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(ItemCliBagGetFlags(1), 2u);
    for (uint32_t i = 3; i <= 5; ++i) {
        EXPECT_EQ(ItemCliItemIsPlaced(i), 0) << i;
        EXPECT_EQ(ItemCliItemGetBagIndex(i), 21u) << i;
    }
    // Growing again gives empty slots; the taken items can be put back.
    Send(R(332).U(kPlayer).U(101).U(4));
    // Slots 2 and 3 come back empty: the bag does not remember that items 3 and 4 used to be
    // there.
    EXPECT_EQ(Bag(1), (std::vector<uint32_t>{1, 2, 0, 0}));
    Send(R(321).U(kPlayer).U(5).U(101).U(3));
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(Bag(1), (std::vector<uint32_t>{1, 2, 0, 5}));
}

TEST_F(ItemCli, BagsAreReplacedProvidedAndRemoved) {
    Inventory();
    Send(Named(40, 3, u"pack"));
    Send(Named(41, 1, u"x"));
    // 322 for a known bag id replaces the bag object.
    Send(R(321).U(kPlayer).U(41).U(101).U(0));
    ItemClient::CBag* old = ItemCliBagFindByServerId(101);
    // Same id 101, now with 8 slots and formed by item 40. The contents do not carry over, so item
    // 41, which was in the old bag, ends up unplaced.
    Send(R(322).U(kPlayer).U(1).U(1).U(101).U(8).U(40));
    EXPECT_EQ(ItemCliBagGetSlotCount(1), 8u);
    EXPECT_EQ(ItemCliBagGetItem(1), 40u);
    EXPECT_EQ(ItemCliItemIsPlaced(41), 0);
    EXPECT_NE(ItemCliBagFindByServerId(101), nullptr);
    (void)old;
    uint32_t index, count;
    ItemCliItemGetProvidedBag(40, &index, &count);
    EXPECT_EQ(index, 1u);
    // The count is 0 although the bag has 8 slots, so it tells what the bag holds and not its
    // size.
    EXPECT_EQ(count, 0u);
    // 337 removes it; its forming item loses it.
    Send(R(337).U(kPlayer).U(101));
    EXPECT_EQ(ItemCliBagGetId(1), 0u);
    ItemCliItemGetProvidedBag(40, &index, &count);
    // 21 is the answer for "no bag", the same one that ItemCliItemGetBagIndex gives for an
    // unplaced item.
    EXPECT_EQ(index, 21u);
    // 329 makes a bag provided by an item at an index.
    Send(R(329).U(kPlayer).U(3).U(130).U(10).U(40));
    EXPECT_EQ(ItemCliBagGetId(3), 130u);
    EXPECT_EQ(ItemCliBagGetItem(3), 40u);
    // 343 puts the item back into a bag, detaching the bag it formed.
    Send(R(343).U(kPlayer).U(40).U(100).U(7));
    // Item 40 cannot form bag 130 and lie in bag 100 at once, so placing it empties index 3.
    EXPECT_EQ(ItemCliBagGetId(3), 0u);
    EXPECT_EQ(Bag(0)[7], 40u);
    // 335: equal indices do nothing; others swap.
    Send(R(335).U(kPlayer).U(0).U(0));
    EXPECT_EQ(ItemCliBagGetId(0), 100u);
    // Index 4 has no bag, so the swap amounts to a move: bag 100 goes to index 4 and index 0
    // becomes empty. Item 40 reports index 4 afterwards because it follows its bag.
    Send(R(335).U(kPlayer).U(0).U(4));
    EXPECT_EQ(ItemCliBagGetId(4), 100u);
    EXPECT_EQ(ItemCliBagGetId(0), 0u);
    EXPECT_EQ(ItemCliItemGetBagIndex(40), 4u);
    // 325 without an inventory does nothing; with one it goes.
    Send(R(325).U(77));
    // Unlike 321 or 323, message 325 for an agent without an inventory is accepted in silence.
    EXPECT_TRUE(g_log.empty());
    Send(R(325).U(kPlayer));
    EXPECT_FALSE(ItemCliHasInventory());
    // Removing the inventory unplaces the item that was in one of its bags.
    EXPECT_EQ(ItemCliItemIsPlaced(40), 0);
}

// Each row sends one message and lists the notes it must cause. Lists shorter than three are
// filled up with zeros in the payload: {7, 8} arrives as 7, 8, 0 and {3} as 3, 0, 0. Some codes
// depend on the fields: 351 notes only the equal pair here, and 353 picks between three notes and
// a removal.
TEST_F(ItemCli, ShortMessagesBroadcastAsTheTableSays) {
    struct Case {
        R                     msg;
        std::vector<uint32_t> codes;
        std::vector<uint32_t> words;  // of the last note
    } cases[] = {
        {R(313).U(9), {0x100000f0}, {9}},
        {R(314).U(1).U(2), {0x100000f1}, {1, 2}},
        {R(319).U(3).U(8), {0x100000e7}, {0, 8}},
        {R(319).U(2).U(8), {}, {}},
        {R(344).U(1).U(2).U(3), {0x10000100}, {1, 2, 3}},
        {R(351).U(4).U(4), {0x100000f4}, {4}},
        {R(351).U(4).U(5), {}, {}},
        {R(353).U(5).U(5), {0x100000f8}, {5}},
        {R(353).U(4).U(0), {0x100000f5}, {4}},
        {R(359).U(1).U(2).L({7, 8}, 3), {0x100000fa}, {1, 2, 7, 8, 0}},
        {R(360), {0x100000fb}, {}},
        {R(363).U(6), {0x100000fe}, {6}},
        {R(365).U(1).U(9), {0x10000106}, {1, 9}},
        {R(366).U(1).U(2).L({3}, 3), {0x10000105}, {1, 2, 3, 0, 0}},
        {R(367), {0x10000107}, {}},
        {R(369).U(2), {0x10000109}, {2}},
        {R(320).U(1).U(2).U(3), {}, {}},
    };
    for (const Case& c : cases) {
        g_notes.clear();
        Send(c.msg);
        EXPECT_EQ(Codes(), c.codes) << c.codes.size();
        // An empty word list in a row means the payload is not compared. It serves both rows that
        // expect no note and notes without a payload.
        if (!c.words.empty()) {
            ASSERT_FALSE(g_notes.empty());
            EXPECT_EQ(g_notes.back().words, c.words);
        }
    }
    // 353 with a = 0, b = 7 destroys item 7.
    Send(Named(7, 1, u"x"));
    // Creating item 7 may leave notes of its own, so they are cleared to see only what 353 sends.
    g_notes.clear();
    Send(R(353).U(0).U(7));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x100000f6}));
    EXPECT_FALSE(ItemCliItemExists(7));
    // 364 reaches the agent views.
    Send(R(364).U(3).U(4));
    // The recorder was last cleared in SetUp, so this exact match also shows that no earlier
    // message in the test reached a view hook.
    EXPECT_EQ(g_viewCalls, (std::vector<std::string>{"SetOwner 3 4"}));
}

// An item lying in the world is an agent whose key is its item id: its view
// comes and goes with it, and the end of its reservation re-owns the view.
TEST_F(ItemCli, ItemAgentsComeAndGoWithTheirViews) {
    Send(Named(7, 1, u"x"));
    AgAddInfo i{};
    // The agent id 40 and the item id 7 differ on purpose: the recorded calls show which of the
    // two each hook receives.
    i.id = 40;
    i.key = 7;
    i.kind = AG_CLIENT_ITEM;
    i.radius = 10;
    i.facingX = 1;
    i.position = PathPoint{0, 0, 0, 0};
    AgAddAgent(i);
    // The view call is checked only after the agent events have been delivered. The removal
    // further down needs the same call before "Destroy" can be expected.
    AgDeliverEvents();
    EXPECT_EQ(g_viewCalls, (std::vector<std::string>{"Create 40 7"}));
    g_viewCalls.clear();
    // 349 names the item, yet the hook receives agent 40, so the client has to find the agent by
    // its key. Once the agent is gone that lookup finds nothing and no hook is called.
    Send(R(349).U(7).U(12));
    EXPECT_EQ(g_viewCalls, (std::vector<std::string>{"SetOwner 40 12"}));
    g_viewCalls.clear();
    AgRemoveAgent(40);
    AgDeliverEvents();
    EXPECT_EQ(g_viewCalls, (std::vector<std::string>{"Destroy 40"}));
    // Without an agent the release reaches no view.
    g_viewCalls.clear();
    Send(R(349).U(7).U(13));
    EXPECT_TRUE(g_viewCalls.empty());
}

TEST_F(ItemCli, FileTableAsksOnceAndTellsEachWaitingItemWhenTheBatchCompletes) {
    // Kept as a reference across ItemCliReset at the end of the test, so a reset must empty the
    // file table in place and not replace the object.
    ItemClient::CFileTable& t = ItemCliGet()->files;
    // Notify mode off: files are asked for, nothing is told.
    Send(R(318).U(1).U(500));
    ASSERT_EQ(g_requested.size(), 1u);
    EXPECT_EQ(g_priorities[0], 20u);
    EXPECT_EQ(g_callback, nullptr);
    // Known ids: nothing asked, nothing queued.
    ItemCliEnableFileNotify();
    Send(R(318).U(2).U(500));
    // File 500 became known through item 1, so item 2 adds neither a request nor a place in the
    // waiting list.
    EXPECT_EQ(g_requested.size(), 1u);
    EXPECT_TRUE(t.notifyItems.empty());
    // Two items before one batch completes: one note each, in order.
    Send(R(318).U(8).U(501));
    Send(R(318).U(6).U(502));
    ASSERT_NE(g_callback, nullptr);
    // One request for each new file, 500, 501 and 502. The two waiting items share a single
    // callback registration.
    EXPECT_EQ(g_requested.size(), 3u);
    g_notes.clear();
    // Plays the end of the download batch. The notes must follow the order in which the items were
    // queued, 8 before 6, and not the order of their ids.
    g_callback();
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{0x10000104, 0x10000104}));
    EXPECT_EQ(g_notes[0].words[0], 8u);
    EXPECT_EQ(g_notes[1].words[0], 6u);
    // This includes file 500, which was asked for before notifying was on: the callback marks the
    // whole table as loaded.
    for (auto& [id, def] : t.defs) EXPECT_EQ(def.loaded, 1u) << id;
    EXPECT_EQ(t.callbackRegistered, 0u);
    // Item information with bit 31 asks for the item's file; flag 4 does not.
    Send(General(354, 9, 0x80000000u | 600, 1));
    // Bit 31 only marks the file id and is stripped before the request, so 600 is asked for. The
    // item with flag 4 adds no request, which leaves this one as the last.
    EXPECT_EQ(g_requested.back(), (std::vector<uint32_t>{600}));
    Send(General(354, 10, 0x80000000u | 601, 1, 4));
    EXPECT_EQ(g_requested.back(), (std::vector<uint32_t>{600}));
    // An item with flag 4 put into a bag asks for its model's manifest files.
    CpsPlaceholderSetManifest(601, {7001, 7002});
    Send(R(327).U(kPlayer).U(0));
    Send(R(322).U(kPlayer).U(1).U(0).U(100).U(4).U(0));
    Send(R(321).U(kPlayer).U(10).U(100).U(0));
    // The manifest is set under 601, the file id of item 10 without bit 31. Its files are asked
    // for only when the item enters a bag, and with 16 instead of the 20 seen for message 318.
    EXPECT_EQ(g_requested.back(), (std::vector<uint32_t>{7001, 7002}));
    EXPECT_EQ(g_priorities.back(), 16u);
    // A reset drops the callback and switches notifying off.
    Send(R(318).U(3).U(503));
    ASSERT_NE(g_callback, nullptr);
    ItemCliReset();
    EXPECT_EQ(g_callback, nullptr);
    EXPECT_EQ(t.notifyMode, 0u);
    EXPECT_TRUE(t.defs.empty());
}

TEST_F(ItemCli, ModifierQueriesTakeTheFirstWordWithTheIdOrTheDefault) {
    Send(Named(1, 1, u"plain"));
    // One item carries a word for most of the queries. The two 590 words differ, 5 and then 9, so
    // the dye answer of 5 shows that the first word wins.
    Send(Named(2, 8, u"rune", {Mod(603, 12, 12), Mod(590, 0, 5), Mod(590, 0, 9), Mod(592, 7, 7 << 8),
                               Mod(606, 3, 3 << 8), Mod(647, 0, 40), Mod(648, 0, 2)}));
    Send(Named(3, 1, u"upgrade-looking", {Mod(603, 12, 12 << 8)}));
    // Only id 50 gets an entry, which makes items 5 and 6 the failing cases: 340 and 51 both
    // answer 0. Item 1 has no 630 word and answers 0 as well.
    ConstItemPvpPlaceholderSet(50, {1, 2, 0, {}});
    Send(Named(4, 1, u"pvp", {Mod(630, 0, 50)}, 0, 1, 0x10000000));
    Send(Named(5, 1, u"pvp", {Mod(630, 0, 340)}, 0, 1, 0x10000000));
    Send(Named(6, 1, u"pvp", {Mod(630, 0, 51)}, 0, 1, 0x10000000));
    // Starts at 99 so that the 0 below proves the output is written even when only the default is
    // returned.
    uint32_t out = 99;
    EXPECT_EQ(ItemCliItemGetDyeColor(1, &out), 14u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(ItemCliItemGetDyeColor(2, &out), 5u);
    EXPECT_EQ(out, 5u);
    struct Case {
        uint32_t (*query)(uint32_t);
        uint32_t item, expected;
    } cases[] = {
        {ItemCliItemGetMaterialType, 1, 41},  {ItemCliItemGetMaterialType, 2, 7},
        {ItemCliUpgradeGetItemType, 2, 12},   {ItemCliUpgradeGetItemType, 3, 46},
        {ItemCliItemGetSalvageKind, 1, 10},   {ItemCliItemGetSalvageKind, 2, 3},
        {ItemCliItemGetBookId, 1, 33},        {ItemCliItemGetBookId, 2, 40},
        {ItemCliItemGetBookPage, 2, 2},       {ItemCliItemGetUnlockId, 1, 0},
        {ItemCliItemGetModifier587, 1, 14},   {ItemCliItemGetModifier598, 1, 0},
        {ItemCliItemGetPvpItemId, 4, 50},     {ItemCliItemGetPvpItemId, 5, 0},
        {ItemCliItemGetPvpItemId, 6, 0},      {ItemCliItemGetPvpItemId, 1, 0},
    };
    // Item 1 has no modifiers and so shows each default: 41 for the material, 10 for the salvage
    // kind, 33 for the book id, 14 for word 587. Item 3 does carry a 603 word but is not of type
    // 8, and it answers 46 like an item without one.
    for (const Case& c : cases) EXPECT_EQ(c.query(c.item), c.expected) << c.item;
    EXPECT_EQ(ItemCliTypeGetEquipSlot(46), 9u);
    EXPECT_EQ(ItemCliTypeGetEquipSlot(16), 4u);
    // The mask has one bit per class, so class 0 gives 1 << 0 = 1.
    EXPECT_EQ(ItemCliItemGetEquipSlotMask(1), 1u);  // type 1: class 0
    EXPECT_EQ(ItemCliItemIsEquippable(1), 1);
    EXPECT_EQ(ItemCliItemIsEquippable(2), 0);  // type 8: class 9
    // Upgrades: type 8, matching profession, a 603 word naming the type.
    EXPECT_EQ(ItemCliCanApplyUpgrade(3, 2), 0);  // type 1 item, 603 names 12
    // Type 12 matches the argument 12 in item 2's 603 word, so the upgrade fits until message 350
    // changes the upgrade's profession.
    Send(Named(9, 12, u"staff"));
    EXPECT_EQ(ItemCliCanApplyUpgrade(9, 2), 1);
    Send(R(350).U(2).U(4));
    EXPECT_EQ(ItemCliCanApplyUpgrade(9, 2), 0);  // the upgrade's profession is not the item's
    EXPECT_EQ(ItemCliCanApplyUpgrade(9, 1), 0);  // not an upgrade
    // Book texts at [647 value][column].
    Send(R(315).U(40).U(2).S(u"a", 8).S(u"b", 8).S(u"c", 8).S(u"d", 8));
    const char16_t* t[4];
    ASSERT_EQ(ItemCliItemGetBookTexts(2, 2, t), 1);
    EXPECT_EQ(std::u16string(t[3]), u"d");
    EXPECT_EQ(ItemCliItemGetBookTexts(2, 3, t), 0);
    // A failed lookup also clears the output, so the texts from the successful call above cannot
    // be taken for its result.
    EXPECT_EQ(t[0], nullptr);
    EXPECT_EQ(ItemCliItemGetBookTexts(1, 0, t), 0);
    // Customising.
    EXPECT_EQ(ItemCliItemCanCustomize(1), 1);
    Send(R(317).U(1).S(u"Mine", 32));
    EXPECT_EQ(ItemCliItemIsCustomized(1), 1);
    EXPECT_EQ(ItemCliItemCanCustomize(1), 0);
    // An empty text takes the customisation away again, so 317 both sets and removes it.
    Send(R(317).U(1).S(u"", 32));
    EXPECT_EQ(ItemCliItemIsCustomized(1), 0);
    uint32_t v;
    EXPECT_EQ(ItemCliItemGetCollectValue(9999, &v), 0);
    EXPECT_EQ(ItemCliItemGetCollectValueAlt(1, &v), 0);
}

TEST_F(ItemCli, ViewModifierQueriesReadTheArgumentAndAnswerDefaultsForUnknownItems) {
    Send(Named(1, 6, u"bow", {Mod(598, 2, 2 << 8), Mod(587, 5, 5 << 8)}));
    Send(Named(2, 6, u"plain bow"));
    // The value bits alone (no argument) do not count as the flag.
    Send(Named(3, 6, u"odd bow", {Mod(598, 0, 7), Mod(587, 0, 9)}));
    struct Case {
        uint32_t item, flag598, value587;
    } cases[] = {{1, 2, 5}, {2, 0, 14}, {3, 0, 0}, {4242, 0, 14}};
    // Item 1 answers with the arguments, 2 and 5. Item 3 has both words with argument 0 and
    // answers 0 for 587, not 14: the default stands for a missing word, not for a zero one. The
    // unknown item 4242 answers like item 2, which has no words.
    for (const Case& c : cases) {
        EXPECT_EQ(ItemCliGetModifierFlag598(c.item), c.flag598) << c.item;
        EXPECT_EQ(ItemCliGetModifierValue587(c.item), c.value587) << c.item;
    }
}

// Copies up to the end word without including it, and a null text gives an empty vector. A caller
// that passes the copy back as a text has to append the 0 first, as the name test does with z and
// custom.
std::vector<TextWord> Copy(const ItemCliText16* t) {
    std::vector<TextWord> w;
    if (t)
        for (; *t; ++t) w.push_back(*t);
    return w;
}

TEST_F(ItemCli, NamesComeFromTheCacheOrTheComposerAndGoldIsFormatted) {
    std::vector<TextWord> enc = Copy(TextEncodeId(12));
    std::u16string name(enc.begin(), enc.end());
    Send(NamedRaw(1, 1, name, {}, 0, 4, 0x40000000));
    // Taken after the item has arrived, so that only the calls made by the queries below are
    // counted.
    const uint32_t calls = ItemCliComposerCalls();
    EXPECT_EQ(Copy(ItemCliItemGetName(1, 0xE5, 0)), enc);
    EXPECT_EQ(ItemCliComposerCalls(), calls);
    ItemCliItemGetName(1, 0xE5, 3);
    // The same flags with argument 3 instead of 0 cannot be answered from the cached name and cost
    // one composer call, which receives the item's quantity of 4 and the argument.
    EXPECT_EQ(ItemCliComposerCalls(), calls + 1);
    EXPECT_EQ(ItemCliComposerLastCall().quantity, 4u);
    EXPECT_EQ(ItemCliComposerLastCall().argument, 3u);
    // Customisation text and the 77462 suffix.
    Send(R(317).U(1).S(u"Mine", 32));
    std::vector<TextWord> z = enc;
    // Puts back the end word that Copy left out, since TextConcatId reads z as a complete text.
    z.push_back(0);
    std::vector<TextWord> custom = Copy(TextConcatIdArgs(TextConcatId(z.data(), 2), 2503, (uint32_t)TEXT_PARAM_STR1,
                                                         u"Mine", (uint32_t)TEXT_PARAM_END));
    EXPECT_EQ(Copy(ItemCliItemGetName(1, 0xE5, 0)), custom);
    custom.push_back(0);
    // 0xF5 differs from 0xE5 only in bit 0x10, and that bit asks for the suffix, which goes after
    // the customisation text.
    EXPECT_EQ(Copy(ItemCliItemGetName(1, 0xF5, 0)), Copy(TextConcatId(TextConcatId(custom.data(), 2), 77462)));
    // 316 recomposes with the new quantity.
    Send(R(316).U(1).U(0x10007));
    // The message carried 0x10007. The high bit is cut off and 7 stays.
    EXPECT_EQ(ItemCliItemGetQuantity(1), 7u);
    EXPECT_EQ(ItemCliComposerLastCall().quantity, 7u);
    EXPECT_EQ(ItemCliComposerLastCall().flags, 255u);
    EXPECT_EQ(g_notes.back().code, 0x10000103u);

    // Amounts split at 1000. 999 is written as a single number, 5000 as 5 with no rest, and 5020
    // as 5 and 20, where the flag chooses between texts 2500 and 2501.
    struct Gold {
        uint32_t amount, flag;
        std::vector<TextWord> text;
    } golds[] = {
        {999, 0, Copy(TextEncodeIdArgs(2498, 1u, 999u, 0u))},
        {5000, 0, Copy(TextEncodeIdArgs(2499, 1u, 5u, 0u))},
        {5020, 1, Copy(TextEncodeIdArgs(2500, 1u, 5u, 2u, 20u, 0u))},
        {5020, 0, Copy(TextEncodeIdArgs(2501, 1u, 5u, 2u, 20u, 0u))},
    };
    for (const Gold& g : golds) EXPECT_EQ(Copy(ItemCliFormatGold(g.amount, g.flag)), g.text) << g.amount;
}

using charclitest::Loopback;
using charclitest::Wire;

// The loopback connection carries the item client's requests.
struct ItemLoopback : Loopback {
    // The base is constructed first, so conn is ready when it is handed to the item client.
    explicit ItemLoopback(MsgChannel* c) : Loopback(kChan, c) { ItemCliSetConnection(conn); }
    // Runs before the base destructor, so the item client lets go of the connection while it still
    // exists.
    ~ItemLoopback() { ItemCliSetConnection(nullptr); }
};

TEST_F(ItemCli, ALoopbackItemSessionSendsRequestsLaidOutByteForByte) {
    ItemLoopback lb(channel_);
    lb.Send(R(327).U(kPlayer).U(0));
    lb.Send(R(322).U(kPlayer).U(1).U(0).U(100).U(20).U(0));
    lb.Send(R(322).U(kPlayer).U(1).U(1).U(101).U(5).U(0));
    lb.Send(R(322).U(kPlayer).U(3).U(0).U(106).U(5).U(0));  // kind 3: bag 6
    lb.Send(R(322).U(kPlayer).U(2).U(0).U(102).U(9).U(0));
    // Each stack holds 5, which is the limit the split cases test: 5 is sent and 6 is not. Item 50
    // gets type 3 for the bag request.
    for (uint32_t i = 1; i <= 200; ++i) lb.Send(Named(i, i == 50 ? 3 : 1, u"item", {}, 0, 5));
    for (uint32_t i = 1; i <= 20; ++i) lb.Send(R(321).U(kPlayer).U(i).U(100).U(i - 1));
    lb.Send(R(323).U(kPlayer).U(900));
    ASSERT_TRUE(g_log.empty()) << g_log[0];
    // Receiving the whole session must not make the client send anything. Each case below compares
    // against its own bytes alone.
    EXPECT_TRUE(lb.Sent().empty());

    // The request is a plain function pointer, so the lambdas cannot capture and use constants and
    // literals. Expected bytes follow from the state built above. Bag 0 is full, so item 150 goes
    // to bag 1, slot 0, sent as id 101. Item 7 is already in bag 0, slot 6, so moving it there
    // sends nothing. An empty expectation means that no request may leave.
    struct Case {
        const char*          what;
        std::vector<uint8_t> expected;
        void (*request)();
    } cases[] = {
        {"move with bag 21 sends bag id 0", Wire(109).W32(3).W32(2).W32(0).W32(4).b,
         [] { EXPECT_EQ(ItemCliSendMoveItem(3, 2, 21, 4), 1); }},
        {"move to bag 1", Wire(109).W32(3).W32(17).W32(101).W32(0).b,
         [] { EXPECT_EQ(ItemCliSendMoveItem(3, 17, 1, 0), 1); }},
        {"move to an absent bag sends nothing", {}, [] { EXPECT_EQ(ItemCliSendMoveItem(3, 2, 9, 0), 0); }},
        {"destroy", Wire(111).W32(7).b, [] { ItemCliSendDestroyItem(7); }},
        {"move to a bag", Wire(120).W32(7).W32(101).W32(2).b, [] { EXPECT_EQ(ItemCliSendMoveToBag(7, 1, 2), 1); }},
        {"move onto its own slot sends nothing", {}, [] { EXPECT_EQ(ItemCliSendMoveToBag(7, 0, 6), 0); }},
        {"move to the first bag with room", Wire(120).W32(150).W32(101).W32(0).b,
         [] { EXPECT_EQ(ItemCliSendMoveToBag(150, -1, 0), 1); }},
        {"split", Wire(123).W32(7).W32(5).W32(101).W32(1).b,
         [] { EXPECT_EQ(ItemCliSendSplitToBag(7, 5, 1, 1), 1); }},
        {"split more than the stack sends nothing", {}, [] { EXPECT_EQ(ItemCliSendSplitToBag(7, 6, 1, 1), 0); }},
        {"121 acts only on bag 6", Wire(121).W32(106).b, [] {
             // Index 5 must send nothing, and index 6 sends the bag's id, 106. Only one message is
             // expected for the two calls.
             ItemCliSendMsg121(5);
             ItemCliSendMsg121(6);
         }},
        {"122 sends the index", Wire(122).W32(1).W32(3).b, [] {
             // The indices -1 and 9 are dropped, so the single message expected is the one for
             // index 1. It carries the index itself and not the bag id.
             ItemCliSendMsg122(-1, 3);
             ItemCliSendMsg122(9, 3);
             ItemCliSendMsg122(1, 3);
         }},
        {"gold", Wire(130).W32(800).W32(100).b,
         [] { ItemCliSendChangeGold(ItemCliGetGold() - 100, ItemCliGetStorageGold() + 100); }},
        {"112 with two slots", Wire(112).W32(1).W32(2).W32(3).W32(4).W32(0).W32(0).b, [] {
             // Two items are given, but the layout has four item words, so the last two go out as
             // zeros after the count of 2.
             const uint32_t items[2] = {3, 4};
             ItemCliSendMsg112(1, 2, items);
         }},
        {"equip bag", Wire(113).W32(50).W32(3).b, [] { ItemCliSendEquipBag(50, 2); }},
        {"no-field requests", Wire(126).W16(127).W16(128).W16(135).W16(136).b, [] {
             // Each of these requests is only its 16-bit code, so five calls make ten bytes, in
             // the order of the calls.
             ItemCliSendSalvageConfirm();
             ItemCliSendMsg127();
             ItemCliSendSalvageEnd();
             ItemCliSendMsg135();
             ItemCliSendMsg136();
         }},
        {"slot colour", Wire(138).W32(8).W32(13).b, [] { ItemCliSendSlotColor(8, 13); }},
        {"create equipment with u16 upgrades",
         Wire(140).W32(kPlayer).W32(339).W32(2).W16(389).W16(7).W16(0).W32(3).W32(9).W32(1).b, [] {
             // The upgrades are narrowed to 16 bits and always take three places on the wire: 389,
             // 7 and a 0 for the unused one, after the count of 2.
             const uint32_t ups[2] = {389, 7};
             ItemCliSendCreateEquipment(kPlayer, 339, 2, ups, 3, 9, 1);
         }},
        {"equipment set request", Wire(139).W32(kPlayer).b, [] { ItemCliAgentRequestEquipSet(kPlayer); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.request();
        EXPECT_EQ(lb.Sent(), c.expected);
    }
    // Nothing changed locally: the server's answers do that.
    EXPECT_EQ(ItemCliItemGetBagIndex(3), 0u);
    // The gold request asked for 800, but the client keeps 900 until the server answers.
    EXPECT_EQ(ItemCliGetGold(), 900);
    // The equipment set arrives: ready, copied out.
    uint8_t set[200];
    // Nothing has arrived yet, so the request sent above does not by itself make a set available.
    EXPECT_EQ(ItemCliAgentGetEquipSet(kPlayer, set), 0);
    R equip(352);
    equip.U(kPlayer).U(2);
    // Seven entries of seven words make 49. The count sent before them is 2, so the first 14 words
    // hold data and the rest are zero.
    for (uint32_t i = 1; i <= 49; ++i) equip.U(i <= 14 ? i : 0);  // the record holds seven entries
    lb.Send(equip);
    EXPECT_EQ(g_notes.back().code, 0x100000f7u);
    ASSERT_EQ(ItemCliAgentGetEquipSet(kPlayer, set), 1);
    uint32_t words[15];
    // Reads the first 15 words, 60 of the 200 bytes: the entry count and the two used entries. The
    // bytes are copied out because a uint8_t array need not be aligned for uint32_t.
    std::memcpy(words, set, sizeof(words));
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[14], 14u);
    EXPECT_EQ(ItemCliAgentHasEquipSet(kPlayer), 1);
    // The server's answers to the moves, then a destroy.
    lb.Send(R(334).U(kPlayer).U(7).U(101).U(2));
    lb.Send(R(334).U(kPlayer).U(3).U(102).U(0));
    lb.Send(R(353).U(0).U(150));
    EXPECT_EQ(Bag(1)[2], 7u);
    EXPECT_EQ(ItemCliItemGetEquipSlot(3), 0u);
    // 353 with a first field of 0 destroys the item named by the second.
    EXPECT_FALSE(ItemCliItemExists(150));
    EXPECT_TRUE(g_log.empty()) << g_log[0];
}

}  // namespace

namespace {

// The fuzz target's item seed is a real session: fed whole, it decodes to
// the end and builds what it says.
TEST_F(ItemCli, TheFuzzSeedSessionDecodesAndBuildsItsInventory) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/ItemAcctMsg/corpus/items", std::ios::binary);
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector. Stopping here keeps the pointer
    // arithmetic below from running on it.
    ASSERT_GT(seed.size(), 100u);
    // Decoding starts at the second byte, so the first byte of the seed is not part of the message
    // stream. The decoder reads straight from seed, which must stay alive and unchanged until the
    // run ends.
    d_.reader.cursor = seed.data() + 1;
    d_.reader.end = seed.data() + seed.size();
    uint32_t why = 0;
    // The whole session goes through a single run instead of one record per call as in Send. On
    // failure the output names the reason and the last message code.
    ASSERT_EQ(MsgDecoderRun(&d_, nullptr, &why), 1) << MsgDecodeReason(why) << " " << d_.lastCode;
    // It ends by removing the inventory; the items stay. The information of
    // item 8 with file id 0 was refused and logged: the item keeps its own.
    EXPECT_FALSE(ItemCliHasInventory());
    EXPECT_TRUE(ItemCliItemExists(10));
    EXPECT_TRUE(ItemCliItemExists(7));
    // Still the earlier file id, so the refused record did not overwrite part of the item before
    // it was dropped.
    EXPECT_EQ(ItemCliItemGetInfo(8)->fileId, 0x1234u);
    EXPECT_FALSE(ItemCliItemExists(6));  // destroyed by 353
    EXPECT_EQ(ItemCliItemGetQuantity(4), 7u);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log[0], "FileId=0, type=1");
}

}  // namespace
