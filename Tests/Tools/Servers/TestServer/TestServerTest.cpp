// The loopback test server on its own: script text, loopback-only listening,
// classification by first bytes, bounded steps, and its key agreement
// against a client connection; the file service reading client messages.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Shell/Text.h"
#include "Client/State/PyCli.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcMsg.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDeploy.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <memory>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Connects to the loopback server and returns the descriptor, which the caller must close. A
// failed connection closes its own socket and returns -1, so callers need only test the result.
int Dial(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the whole buffer in one call. MSG_NOSIGNAL turns a write to a connection the server has
// closed into an error instead of a SIGPIPE that would kill the test program. The ASSERT leaves
// only this function, so the calling test goes on after a failure.
void Put(int fd, const std::vector<uint8_t>& b) { ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

// Reads up to n bytes and gives back fewer when the peer closes, the read fails or nothing comes
// for five seconds, so callers check the size. With n = 0 it returns at once and does not touch
// the socket.
std::vector<uint8_t> Get(int fd, size_t n) {
    std::vector<uint8_t> out;
    uint8_t buf[512];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) break;
        // The length is capped at what is still wanted, so bytes behind the nth stay in the socket
        // for the next call: a test can take the 22 bytes of the key agreement first and the 6
        // bytes of the reply after them.
        ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

// A script that does not parse fails the test but is still returned, since the check is an EXPECT;
// the caller then runs with whatever the parser left in it.
ts::Script Parse(const char* text) {
    ts::Script s;
    std::string error;
    EXPECT_TRUE(ts::ParseScript(text, &s, &error)) << error;
    return s;
}

// What a client sends first to be taken as a login connection. Bytes appended to it are not part
// of the classification: they go to the script or the handshake that runs next.
const std::vector<uint8_t> kLoginPreamble = {0, 4, 12, 0, 0xFB, 0x8F, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};

}  // namespace

TEST(TestServer, ScriptTextIsReadOrRefusedWithTheLine) {
    ts::Script s;
    std::string error;
    ASSERT_TRUE(ts::ParseScript("# comment\nhandshake\nexpect 01 00 2a000000\nsend-raw 0206 07000000\n"
                                "skip 4\npause 5\nstep-timeout 100\nclose\n", &s, &error)) << error;
    // Seven commands give six steps, because step-timeout is a setting of the whole script and not
    // a step. Step numbers in results therefore skip it.
    ASSERT_EQ(s.steps.size(), 6u);
    // Spaces between hex digits carry no meaning: "01 00 2a000000" is read as the same six bytes
    // as if it were written in one piece.
    EXPECT_EQ(s.steps[1].bytes, (std::vector<uint8_t>{1, 0, 0x2a, 0, 0, 0}));
    EXPECT_EQ(s.stepTimeoutMs, 100u);
    const char* bad[] = {"expect 0", "expect zz", "send", "handshake 0102", "skip -1", "pause 9999999", "frobnicate",
                         "step-timeout 0"};
    for (const char* b : bad) {
        EXPECT_FALSE(ts::ParseScript(std::string("close\n") + b + "\n", &s, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    std::string many;
    // The loop includes its upper bound, so the script has one step more than TS_MAX_STEPS.
    for (int i = 0; i <= int(ts::TS_MAX_STEPS); ++i) many += "pause 0\n";
    EXPECT_FALSE(ts::ParseScript(many, &s, &error));
}

TEST(TestServer, TradeScriptsAreReadOrRefusedWithTheLine) {
    ts::LoginTrade t;
    std::string    error;
    std::ifstream  in(VY_SOURCE_DIR "/Tools/Servers/TestServer/scripts/trade-refusals.txt");
    ASSERT_TRUE(ts::ParseTradeScript(std::string(std::istreambuf_iterator<char>(in), {}), &t, &error)) << error;
    EXPECT_EQ(t.partner, 2u);
    EXPECT_EQ(t.items, (std::vector<std::pair<uint32_t, uint32_t>>{{60, 1}, {61, 5}}));
    EXPECT_EQ(t.gold, 1200u);
    EXPECT_EQ(t.refuseAdd, std::set<uint32_t>{48});
    EXPECT_EQ(t.refuseRemove, std::set<uint32_t>{49});
    EXPECT_TRUE(t.partnerAccepts);
    EXPECT_EQ(t.carried, (std::vector<std::pair<uint32_t, uint32_t>>{{47, 1}, {48, 1}, {49, 1}, {50, 10}}));
    // 4294967296 is 2 to the 32nd, one more than a uint32_t holds; it must be refused and not wrap
    // round to 0. The other rows lack a number, have one too few or too many, or use a word the
    // parser does not know.
    const char* bad[] = {"partner", "partner x", "gold -1", "gold 4294967296", "item 5", "prompt 1 2", "trade 1",
                         "carry 5"};
    for (const char* b : bad) {
        ts::LoginTrade kept;
        // A marker value: it would be lost if the parser cleared or overwrote the caller's struct
        // before it had read the script to its end.
        kept.partner = 7;
        EXPECT_FALSE(ts::ParseTradeScript(std::string("gold 1\n") + b + "\n", &kept, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_EQ(kept.partner, 7u) << "a refused script changes nothing";
    }
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "item " + std::to_string(i + 1) + " 1\n";
    EXPECT_FALSE(ts::ParseTradeScript(eight, &t, &error));
    std::string bagful;
    for (int i = 0; i < 21; ++i) bagful += "carry " + std::to_string(i + 1) + " 1\n";
    EXPECT_FALSE(ts::ParseTradeScript(bagful, &t, &error));
    EXPECT_NE(error.find("line 21"), std::string::npos) << error;
}

// Before the partner opens the trade the client learns who the partner is
// (the player record naming its agent), the items it will offer, and the
// player's bag with the items the player can offer; without carried items
// no inventory is sent.
TEST(TestServer, TheTradePartnerAndTheItemsOfBothSidesAreKnownBeforeTheTradeOpens) {
    ts::LoginTrade t;
    t.partner = 2;
    t.items = {{60, 1}, {61, 5}};
    t.carried = {{48, 1}, {50, 10}};
    ts::TradeEntry e;
    ts::TradeEntryMessages(t, 1000, 1006, &e);
    // A text field travels as a pointer inside a MsgWord. This reads the UTF-16 text behind it up
    // to its terminating zero.
    auto text = [](MsgWord w) { return std::u16string(reinterpret_cast<const char16_t*>(w)); };
    std::vector<std::vector<uint32_t>> heads;  // code and first fields
    for (const auto& m : e.messages) {
        ASSERT_FALSE(m.empty());
        std::vector<uint32_t> h;
        // A record of code 357 has 16 words, of which only the code, the item and the quantity are
        // kept: item 60 with quantity 1 becomes {357, 60, 1}. Other messages are copied whole at
        // first.
        const size_t n = m[0] == 357 ? 2 : m.size();
        for (size_t i = 0; i < n; ++i) h.push_back(uint32_t(m[i]));
        if (m[0] == 357) h.push_back(uint32_t(m[11]));  // the quantity
        // Message 89 ends in a pointer to the partner's name, which has no fixed value to compare,
        // so only its first three words stay. The text itself is checked further down.
        if (m[0] == 89) h.resize(3);
        heads.push_back(h);
    }
    // The order is part of the expectation. An item's record 357 comes before the 321 that places
    // it, and the bag's own record before the 322 that names it. The last number of message 321
    // counts the carried items from 0, so 48 gets 0 and 50 gets 1.
    EXPECT_EQ(heads, (std::vector<std::vector<uint32_t>>{{89, 2, 1006},
                                                         {357, 60, 1},
                                                         {357, 61, 5},
                                                         {327, 1000, 0},
                                                         {357, ts::kTradeBagItem, 1},
                                                         {322, 1000, 1, 0, ts::kTradeBagId, 20, ts::kTradeBagItem},
                                                         {322, 1000, 2, 0, ts::kTradeEquipmentId, 9, 0},
                                                         {357, 48, 1},
                                                         {321, 1000, 48, ts::kTradeBagId, 0},
                                                         {357, 50, 10},
                                                         {321, 1000, 50, ts::kTradeBagId, 1}}));
    // An ASSERT, because the next line reads word 7 and must not run past a shorter message.
    ASSERT_EQ(e.messages[0].size(), 8u);
    EXPECT_EQ(text(e.messages[0][7]), u"Bram Trader");
    for (const auto& m : e.messages)
        if (m[0] == 357) {
            ASSERT_EQ(m.size(), 16u) << "general fields, name fields, an empty modifier list";
            EXPECT_EQ(uint32_t(m[2]), ts::kTradeItemFile) << "a file the game data holds";
            EXPECT_EQ(uint32_t(m[6]), ts::kTradeItemIcon + 1) << "the icon picture of the game data, as model plus one";
            // An item's name is built from its number, so 60 is called "Item 60"; the bag is the
            // one exception. Digits are plain ASCII, so each char can be widened to char16_t by
            // itself.
            const std::string id = std::to_string(uint32_t(m[1]));
            const bool bag = uint32_t(m[1]) == ts::kTradeBagItem;
            EXPECT_EQ(uint32_t(m[3]), bag ? ts::kTradeBagItemType : ts::kTradeItemType);
            EXPECT_EQ(text(m[12]), ts::TradeItemName(bag ? u"Backpack" : u"Item " + std::u16string(id.begin(), id.end())));
        }
    // The names are the client's own encoding of a literal in text 2729.
    const std::u16string name = ts::TradeItemName(u"Item [7]");
    // The expected value comes from the client's own encoder. The brackets in the name check that
    // such characters come through the server's encoder in the same form and leave a valid text.
    const TextWord* want = TextEncodeIdArgs(2729, TEXT_PARAM_STR1, u"Item [7]", TEXT_PARAM_END);
    EXPECT_EQ(name, std::u16string(reinterpret_cast<const char16_t*>(want)));
    EXPECT_TRUE(TextIsValid(reinterpret_cast<const TextWord*>(name.c_str())));
    // The same entry, still holding the eleven messages from above, is filled again. A count of
    // three therefore also shows that TradeEntryMessages replaces the old contents instead of
    // adding to them.
    t.carried.clear();
    ts::TradeEntryMessages(t, 1000, 1006, &e);
    EXPECT_EQ(e.messages.size(), 3u) << "the partner and its two items";
}

// The merchant's offer: the NPC's name before its services (the frame's
// title), the player's gold in an inventory, and every good's item record
// (name and value) before the list that names it, so that the goods show
// with their prices and can be bought.
TEST(TestServer, TheMerchantNamesItselfAndDescribesItsGoods) {
    ts::LoginVendor v;
    std::string     error;
    ASSERT_TRUE(ts::ParseVendorScript("npc 6\nname Mira the Merchant\ngold 5000\ngood 70 40\ngood 71\nsell\n", &v,
                                      &error))
        << error;
    auto text = [](MsgWord w) { return std::u16string(reinterpret_cast<const char16_t*>(w)); };
    // Both states of the connection are tried: when the player's inventory has been sent already,
    // the offer must not create it a second time.
    for (const bool inventorySent : {false, true}) {
        ts::VendorEntry e;
        ts::VendorEntryMessages(v, 1000, inventorySent, &e);
        std::vector<std::vector<uint32_t>> heads;  // code and first fields
        for (const auto& m : e.messages) {
            ASSERT_FALSE(m.empty());
            std::vector<uint32_t> h;
            for (size_t i = 0; i < std::min<size_t>(m.size(), 2); ++i) h.push_back(uint32_t(m[i]));
            // The gold amount is the third word of message 323, so that message keeps one word
            // more than the others.
            if (m[0] == 323) h.push_back(uint32_t(m[2]));
            heads.push_back(h);
        }
        std::vector<std::vector<uint32_t>> want{{156, 6}, {327, 1000}, {323, 1000, 5000}, {357, 70}, {357, 71},
                                                {197, 6},  {132, 3},    {198, 1},          {198, 11}};
        // Removes {327, 1000}, the second entry, which creates the inventory. Everything else
        // stays the same and in the same order, the gold message included.
        if (inventorySent) want.erase(want.begin() + 1);
        EXPECT_EQ(heads, want) << "inventory sent: " << inventorySent;
        ASSERT_EQ(e.messages[0].size(), 3u);
        EXPECT_EQ(text(e.messages[0][2]), ts::TradeItemName(u"Mira the Merchant")) << "an encoded text";
        std::vector<uint32_t> values;
        for (const auto& m : e.messages)
            if (m[0] == 357) {
                ASSERT_EQ(m.size(), 16u) << "general fields, name fields, an empty modifier list";
                EXPECT_EQ(uint32_t(m[2]), ts::kTradeItemFile) << "a file the game data holds";
                // Word 10 of the item record is the value. Good 70 was scripted with 40; good 71
                // has no number and takes kVendorGoodValue.
                values.push_back(uint32_t(m[10]));
                const std::string id = std::to_string(uint32_t(m[1]));
                EXPECT_EQ(text(m[12]), ts::TradeItemName(u"Item " + std::u16string(id.begin(), id.end())));
            }
        EXPECT_EQ(values, (std::vector<uint32_t>{40, ts::kVendorGoodValue})) << "a good without a value gets the default";
        // Message 132 holds a count in word 1 and a pointer to that many 32-bit numbers in word 2.
        // Here the count is 3: a leading 0, then goods 70 and 71.
        const auto& goods = *std::find_if(e.messages.begin(), e.messages.end(), [](const auto& m) { return m[0] == 132; });
        const auto* list = reinterpret_cast<const uint32_t*>(goods[2]);
        EXPECT_EQ(std::vector<uint32_t>(list, list + 3), (std::vector<uint32_t>{0, 70, 71}));
    }
    // A trader's goods are described too, each once.
    ts::LoginVendor trader;
    // Item 70 is both a good and a trade, and is described once with the good's value 40. Item 72
    // is only traded, so its record has the value 0, neither its trade price 9 nor the default for
    // goods. The prices 150 and 9 do not appear in the records.
    ASSERT_TRUE(ts::ParseVendorScript("npc 6\ngood 70 40\ntrade 70 150\ntrade 72 9\n", &trader, &error)) << error;
    ts::VendorEntry t;
    ts::VendorEntryMessages(trader, 1000, false, &t);
    std::vector<std::pair<uint32_t, uint32_t>> described;  // {item, value}
    for (const auto& m : t.messages)
        if (m[0] == 357) described.emplace_back(uint32_t(m[1]), uint32_t(m[10]));
    EXPECT_EQ(described, (std::vector<std::pair<uint32_t, uint32_t>>{{70, 40}, {72, 0}}));
    // No name, no gold: neither is sent.
    ts::LoginVendor plain;
    ASSERT_TRUE(ts::ParseVendorScript("npc 6\nsell\n", &plain, &error)) << error;
    ts::VendorEntry e;
    ts::VendorEntryMessages(plain, 1000, false, &e);
    ASSERT_EQ(e.messages.size(), 2u);
    // The services message comes first, so nothing was put before it: a script without a name has
    // no message 156, and one without gold has no inventory or gold message in front.
    EXPECT_EQ(uint32_t(e.messages[0][0]), 197u);
}

TEST(TestServer, GuildScriptsAreReadOrRefusedWithTheLine) {
    ts::LoginGuild g;
    std::string    error;
    std::ifstream  in(VY_SOURCE_DIR "/Tools/Servers/TestServer/scripts/guild-officer.txt");
    ASSERT_TRUE(ts::ParseGuildScript(std::string(std::istreambuf_iterator<char>(in), {}), &g, &error)) << error;
    EXPECT_TRUE(g.on);
    EXPECT_EQ(g.guild, 4u);
    EXPECT_EQ(g.rank, 4u);
    EXPECT_EQ(g.leader, 9u);
    EXPECT_EQ(g.name, u"Keepers of the Loop");
    EXPECT_EQ(g.level, 45u);
    ASSERT_EQ(g.invitations.size(), 2u);
    EXPECT_EQ(g.invitations[0].guild, u"Allied Keep");
    EXPECT_EQ(g.invitations[1].index, 2u);
    EXPECT_EQ(g.invitations[1].kind, 2u);
    // Keyed by request code, with the result to answer as the value. The rows below show the
    // limits of the key: 186 and 193 are read, 185 and 199 are refused.
    EXPECT_EQ(g.refuse, (std::map<uint32_t, uint32_t>{{186, 25}, {193, 26}}));
    EXPECT_EQ(g.motdAuthor, u"Bea Keeper");
    EXPECT_EQ(g.motd, u"Welcome to the Loop. Raids on Fridays.");
    EXPECT_EQ(g.events, (std::vector<std::u16string>{u"Bea Keeper founded the guild.", u"Ada Prime joined the guild."}));
    ASSERT_EQ(g.members.size(), 5u);
    EXPECT_EQ(g.members[0].name, u"Bea Keeper");
    EXPECT_EQ(g.members[0].rank, 5u);
    EXPECT_EQ(g.members[3].minutes, 180u);
    ASSERT_EQ(g.allies.size(), 3u);
    EXPECT_EQ(g.allies[0].role, 3u);
    EXPECT_EQ(g.allies[2].name, u"Far Watch");
    // Besides missing and surplus fields, these rows test the length limits, which differ by
    // field: a guild name of 32 characters, a member name of 20 and a message author of 26 are
    // each too long. The message of the day also needs an author before its colon and a text to
    // follow.
    const char* bad[] = {"guild 4",           "guild 4 6",       "guild 0 3",  "guild 4 3 x", "leader",
                         "invite 1 2",        "invite 1 3 Name", "refuse 185 1", "refuse 199 1", "refuse 186 -1",
                         "invite 1 0 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "member 1",
                         "name",              "level",           "level 4 5", "name ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
                         "motd",              "motd no author",  "motd : text", "motd ABCDEFGHIJKLMNOPQRSTUVWXYZ: text",
                         "event",             "member 3 0 0",    "member 6 0 0 Name", "member 3 4 0 Name",
                         "member 3 0 0 ABCDEFGHIJKLMNOPQRST", "ally 0 2 Name",  "ally 5 4 Name",
                         "ally 5 2"};
    for (const char* b : bad) {
        ts::LoginGuild kept;
        kept.rank = 7;
        EXPECT_FALSE(ts::ParseGuildScript(std::string("leader 1\n") + b + "\n", &kept, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_EQ(kept.rank, 7u) << "a refused script changes nothing";
    }
}

TEST(TestServer, VendorScriptsAreReadWholeOrRefused) {
    ts::LoginVendor v;
    std::string     error;
    std::ifstream   in(VY_SOURCE_DIR "/Tools/Servers/TestServer/scripts/vendor-merchant.txt");
    ASSERT_TRUE(ts::ParseVendorScript(std::string(std::istreambuf_iterator<char>(in), {}), &v, &error)) << error;
    EXPECT_EQ(v.npc, 6u);
    EXPECT_EQ(v.name, u"Mira the Merchant") << "the vendor frame is titled with the NPC's name";
    EXPECT_EQ(v.goods, (std::vector<uint32_t>{70, 71}));
    // Runs parallel to goods: entry i is the value of good i, here 40 for item 70 and 900 for item
    // 71.
    EXPECT_EQ(v.goodValues, (std::vector<uint32_t>{40, 900}));
    EXPECT_EQ(v.gold, 5000u);
    EXPECT_TRUE(v.skills.empty());
    ts::LoginVendor trainer;
    ASSERT_TRUE(ts::ParseVendorScript("npc 2\nskill 5\nskill 6\n", &trainer, &error)) << error;
    EXPECT_EQ(trainer.skills, (std::vector<uint32_t>{5, 6}));
    EXPECT_TRUE(v.sell);
    EXPECT_EQ(v.refuse, std::set<uint32_t>{11});
    // A good takes one number or two, never three, and none above the range of a uint32_t. The
    // long name has 29 characters, which is over the limit for an NPC.
    const char* bad[] = {"npc", "npc x", "good -1", "sell 1", "refuse", "vendor 1", "good 4294967296",
                         "name", "name ABCDEFGHIJKLMNOPQRSTUVWXYZ012",
                         "good 1 2 3", "gold", "gold 1 2"};
    for (const char* b : bad) {
        ts::LoginVendor kept;
        kept.npc = 7;
        EXPECT_FALSE(ts::ParseVendorScript(std::string("npc 1\n") + b + "\n", &kept, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_EQ(kept.npc, 7u) << "a refused script changes nothing";
    }
    std::string many = "npc 1\n";
    // Sixteen goods are one script too large, though sixteen trades would be within their own
    // limit; the two lists are bounded separately.
    for (int i = 0; i < 16; ++i) many += "good " + std::to_string(i + 1) + "\n";
    EXPECT_FALSE(ts::ParseVendorScript(many, &v, &error));
    // A trader's goods and prices; at most 16, two numbers each.
    std::ifstream traderIn(VY_SOURCE_DIR "/Tools/Servers/TestServer/scripts/vendor-trader.txt");
    ts::LoginVendor trader;
    ASSERT_TRUE(ts::ParseVendorScript(std::string(std::istreambuf_iterator<char>(traderIn), {}), &trader, &error))
        << error;
    EXPECT_EQ(trader.trades, (std::vector<std::pair<uint32_t, uint32_t>>{{70, 150}, {71, 2400}}));
    EXPECT_EQ(trader.skills, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(trader.unlocks, (std::vector<uint32_t>{3, 4}));
    EXPECT_FALSE(ts::ParseVendorScript("npc 1\nunlock-skill\n", &v, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    for (const char* b : {"trade 5", "trade 5 6 7", "trade x 5"}) {
        EXPECT_FALSE(ts::ParseVendorScript(std::string("npc 1\n") + b + "\n", &v, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    std::string manyTrades = "npc 1\n";
    for (int i = 0; i < 17; ++i) manyTrades += "trade " + std::to_string(i + 1) + " 5\n";
    EXPECT_FALSE(ts::ParseVendorScript(manyTrades, &v, &error));
    EXPECT_NE(error.find("line 18"), std::string::npos) << error;
    // The NPC is missing from the whole script here, so this is a check on the finished script and
    // not on a single line.
    EXPECT_FALSE(ts::ParseVendorScript("good 5\n", &v, &error)) << "services need an NPC";
    EXPECT_FALSE(ts::ParseVendorScript("name Nobody's\n", &v, &error)) << "a name needs an NPC";
}

TEST(TestServer, ListensOnLoopbackOnlyAndReportsItsPort) {
    ts::TestServer outside;
    // Start takes the address in host byte order and refuses both the wildcard and a single
    // address outside loopback, so the server cannot be opened to the network by a wrong argument.
    EXPECT_FALSE(outside.Start(0, 0x00000000));  // every interface: refused
    EXPECT_FALSE(outside.Start(0, 0xC0A80001));
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // The tests dial the port reported here, so it has to be the number the system really
    // assigned, not the 0 that was asked for.
    EXPECT_NE(server.Port(), 0);
}

TEST(TestServer, ConnectionsAreToldApartByTheirFirstBytes) {
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // The expect step names only the byte behind the preamble. It can succeed only if
    // classification took the 16 bytes of the preamble and left 0x55 for the script.
    server.QueueScript(ts::Kind::Login, Parse("expect 55\nsend 66\nclose\n"));
    server.QueueScript(ts::Kind::Game, Parse("send 77\nclose\n"));
    // A handler answers with a text that becomes the record's result. The empty text stands for
    // success and is recorded as "ok".
    server.SetHandler(ts::Kind::File, [](ts::Conn& c) {
        const uint8_t answer[] = {9, 9};
        return c.Write(answer, 2) ? std::string() : std::string("cannot answer");
    });
    // One connection each: what the client sends first, what it should get back, and the kind and
    // result the server should record. An empty answer means nothing is read from the socket.
    struct Case {
        std::vector<uint8_t> first;
        std::vector<uint8_t> answer;
        const char* kind;
        const char* result;
    } cases[] = {
        {[] { auto b = kLoginPreamble; b.push_back(0x55); return b; }(), {0x66}, "login", "ok"},
        {[] { std::vector<uint8_t> b(64, 0); b[1] = 5; return b; }(), {0x77}, "game", "ok"},
        {std::vector<uint8_t>{1, 0, 0, 0, 0, 0xF1, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {9, 9}, "file", "ok"},
        {{0, 9}, {}, "unknown", "unknown preamble"},
        // A second login connection finds no script left.
        {kLoginPreamble, {}, "login", "nothing to run for a login connection"},
    };
    // Records are numbered in the order of connection. Each connection is waited for before the
    // next is dialled, so a plain counter finds the right record.
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int fd = Dial(server.Port());
        ASSERT_GE(fd, 0);
        Put(fd, c.first);
        EXPECT_EQ(Get(fd, c.answer.size()), c.answer);
        ASSERT_TRUE(server.WaitDone(index, 10000));
        ts::ConnRecord r = server.Record(index++);
        EXPECT_STREQ(ts::KindName(r.kind), c.kind);
        EXPECT_EQ(r.result, c.result);
        // Only the start of the recorded input is compared. The min keeps the range valid when
        // fewer bytes were recorded, which then shows as a difference and not as a read past the
        // end.
        EXPECT_EQ(std::vector<uint8_t>(r.wireIn.begin(), r.wireIn.begin() + std::min(r.wireIn.size(), c.first.size())),
                  c.first);
        close(fd);
    }
}

TEST(TestServer, StepsEndWithinTheirTime) {
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // Nothing follows the preamble, so the expect step can end only by its own limit of 200 ms.
    server.QueueScript(ts::Kind::Login, Parse("step-timeout 200\nexpect 01\n"));
    int fd = Dial(server.Port());
    Put(fd, kLoginPreamble);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.WaitDone(0, 10000));
    // The bound is much wider than the 200 ms to allow for a busy machine, yet below the ten
    // seconds of WaitDone, so a step that ignored its limit would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(server.Record(0).result, "step 1: expected bytes did not arrive");
    close(fd);
}

namespace {
// Counts the messages that reached the handler below. It is shared by the whole program and never
// reset, so the check for exactly 1 holds only while a single test uses it.
int g_pings;
int Ping(const void*, void*) { return ++g_pings, 1; }
// Output hook of a client connection. The user value is a pointer to the descriptor, not the
// descriptor itself, so that variable must stay in place as long as the connection can write.
void ToSocket(void* user, const void* data, uint32_t n) { send(*static_cast<int*>(user), data, n, MSG_NOSIGNAL); }
}  // namespace

TEST(TestServer, KeyAgreementAndCipherMeetAClientConnection) {
    // The layout of a message: its code, 1, and then one 32-bit field. The same layout serves for
    // sending and receiving, and only the receiving entry has a handler.
    const uint32_t ping[] = {1, MsgField(MSG_FIELD_U32, 0)};
    const MsgSendEntry send[] = {{ping, 2}};
    const MsgRecvEntry recv[] = {{ping, 2, Ping}};
    MsgChannelRegister(0x31, 0, send, 1, recv, 1);
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // The script works on plain bytes in little-endian order: code 1 is 0100 and 0x12345678 is
    // 78563412. The handshake has to come first, since without the agreed key neither side could
    // read the other.
    server.QueueScript(ts::Kind::Login, Parse("handshake\nexpect 0100 78563412\nsend 0100 01000000\nclose\n"));
    int fd = Dial(server.Port());
    // The preamble goes out unencrypted and ahead of anything the connection writes, because the
    // server classifies by the first bytes it sees.
    Put(fd, kLoginPreamble);
    uint32_t size;
    const void* params = MsgGetDhParams(&size);
    const uint8_t key[20] = {3, 1, 4, 1, 5, 9, 2, 6};
    MsgConn* c = MsgConnCreate(nullptr, 0x31, nullptr, size, params, 20, key);
    ASSERT_NE(c, nullptr);
    MsgConnSetRawOutput(c, ToSocket, &fd);
    // Exactly the server's control message 1 and nothing behind it. Feeding it completes the
    // agreement, so the state must be established before the first message is sent.
    std::vector<uint8_t> ctrl = Get(fd, 22);
    ASSERT_EQ(ctrl.size(), 22u);
    ASSERT_EQ(MsgConnFeed(c, ctrl.data(), 22, nullptr), 1);
    ASSERT_EQ(MsgConnGetState(c), uint32_t(MSG_CONN_ESTABLISHED));
    const uint32_t rec[] = {1, 0x12345678};
    // Eight is the size of the record in memory, two 32-bit words. On the wire the code shrinks to
    // two bytes, so the server sees six.
    MsgConnSend(c, 8, rec);
    MsgConnFlush(c);
    std::vector<uint8_t> reply = Get(fd, 6);
    ASSERT_EQ(MsgConnFeed(c, reply.data(), uint32_t(reply.size()), nullptr), 1);
    // The reply arrives as ciphertext, so a handler call shows that both sides derived the same
    // key and that the server's output is decrypted from the right position.
    EXPECT_EQ(g_pings, 1);
    ASSERT_TRUE(server.WaitDone(0, 10000));
    ts::ConnRecord r = server.Record(0);
    EXPECT_EQ(r.result, "ok");
    EXPECT_EQ(r.control1, ctrl);
    // plainOut holds what the script sent before it was encrypted, while control message 1 is
    // recorded apart in control1.
    EXPECT_EQ(r.plainOut, (std::vector<uint8_t>{1, 0, 1, 0, 0, 0}));
    EXPECT_NE(r.wireOut, std::vector<uint8_t>(ctrl.begin(), ctrl.end()));  // ciphertext recorded too
    // The connection goes before the socket, because its output hook still uses the descriptor.
    MsgConnDestroy(c, 0, 0);
    close(fd);
}

namespace {
// A client public value as bytes: the prime plus `low` (the prime is odd, so
// no carry or borrow), or just `low`.
std::vector<uint8_t> PublicValue(int low, bool fromPrime) {
    // The parameters come as a block of bytes and are copied into the struct, which avoids reading
    // them through a pointer that may not be aligned.
    uint8_t block[MSG_DH_PARAMS_SIZE];
    MsgDeployDefaultDhParams(block);
    MsgDhParams params;
    std::memcpy(&params, block, sizeof params);
    std::vector<uint8_t> v(64, 0);
    if (fromPrime) std::memcpy(v.data(), params.prime, 64);
    // Byte 0 is the lowest of the 64, so a small change touches only this one: without the prime,
    // low = 2 gives 2 followed by 63 zero bytes.
    v[0] = uint8_t(v[0] + low);
    return v;
}
}  // namespace

TEST(TestServer, KeyAgreementRefusesClientValuesOutsideTwoToPrimeMinusTwo) {
    // The values on both sides of each limit. The refused ones must stay first, because the second
    // half of the test sends rows 0 to 3 and expects each to fail.
    struct Row { const char* name; std::vector<uint8_t> value; bool ok; } rows[] = {
        {"0", PublicValue(0, false), false},      {"1", PublicValue(1, false), false},
        {"p - 1", PublicValue(-1, true), false},  {"p", PublicValue(0, true), false},
        {"2", PublicValue(2, false), true},       {"p - 2", PublicValue(-2, true), true},
    };
    for (const Row& r : rows) {
        uint8_t secret[20];
        EXPECT_EQ(ts::ServerSecret(r.value.data(), uint32_t(r.value.size()), secret), r.ok) << r.name;
    }
    // Over the wire: the connection ends with the refusal and the server
    // sends no control message 1.
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // Each connection uses up one queued script, so four clients need four.
    for (size_t i = 0; i < 4; ++i) server.QueueScript(ts::Kind::Login, Parse("handshake\nclose\n"));
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        int fd = Dial(server.Port());
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> first = kLoginPreamble;
        // The client's key message starts with two bytes, 0 and its full length: 2 for this header
        // and 64 for the value make 66.
        first.push_back(0);
        first.push_back(66);
        first.insert(first.end(), rows[i].value.begin(), rows[i].value.end());
        Put(fd, first);
        // Empty only if the server closes without a byte of answer; Get also returns early then
        // and does not wait out its five seconds.
        EXPECT_TRUE(Get(fd, 22).empty());
        ASSERT_TRUE(server.WaitDone(i, 10000));
        const ts::ConnRecord rec = server.Record(i);
        EXPECT_EQ(rec.result, "step 1: key agreement refused: the client's public value is outside 2 .. p - 2");
        EXPECT_TRUE(rec.control1.empty());
        close(fd);
    }
}

namespace {

// A client of the login handler: preamble, key agreement, then raw
// message bytes through the cipher.
struct LoginClient {
    // The connection keeps a pointer to this field for its output, so a LoginClient must not be
    // copied or moved once it is built.
    int      fd = -1;
    MsgConn* conn = nullptr;
    explicit LoginClient(uint16_t port) {
        // Several tests make clients in the same process, and the channel needs registering just
        // once. It has no message tables, because the tests write finished message bytes and no
        // messages by number.
        static bool registered = false;
        if (!registered) {
            MsgChannelRegister(0x33, 0, nullptr, 0, nullptr, 0);
            registered = true;
        }
        fd = Dial(port);
        EXPECT_GE(fd, 0);
        Put(fd, kLoginPreamble);
        uint32_t size;
        const void* params = MsgGetDhParams(&size);
        const uint8_t key[20] = {2, 7, 1, 8, 2, 8};
        conn = MsgConnCreate(nullptr, 0x33, nullptr, size, params, 20, key);
        MsgConnSetRawOutput(conn, ToSocket, &fd);
        // Takes only the 22 bytes of the key agreement. What the server sends later is left for
        // ServerClosed, which drops it.
        std::vector<uint8_t> ctrl = Get(fd, 22);
        EXPECT_EQ(ctrl.size(), 22u);
        // EXPECT and not ASSERT throughout, since an ASSERT returns a value and cannot be used in
        // a constructor.
        EXPECT_EQ(MsgConnFeed(conn, ctrl.data(), uint32_t(ctrl.size()), nullptr), 1);
    }
    // Hangs up after the last byte, and reads until the server closes too
    // (closing with unread bytes would reset the connection and lose what
    // the server has not read yet).
    ~LoginClient() {
        if (conn) MsgConnDestroy(conn, 0, 0);
        if (fd < 0) return;
        shutdown(fd, SHUT_WR);
        // The wait applies to each quiet stretch, not to the total, so a server that is still
        // working through a long backlog and answering is given the time it needs.
        ServerClosed(30000);
        close(fd);
    }
    // Takes whole messages, parts of one or many in a row, as plain bytes with a two-byte code in
    // front. The flush sends them off at once; the tests that drip bytes or measure time depend on
    // that.
    void Send(const std::vector<uint8_t>& plain) {
        MsgConnWrite(conn, uint32_t(plain.size()), plain.data());
        MsgConnFlush(conn);
    }
    // True once the server has closed (what it sends meanwhile is read and dropped).
    bool ServerClosed(int ms) {
        // The time limit starts again whenever data arrives. With a short limit the tests also use
        // this as a pause: it waits out the time on an open, quiet connection and returns false.
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, ms) != 1) return false;
            uint8_t buf[4096];
            // Zero is an orderly close and a negative value an error such as a reset; both mean
            // that the server is gone.
            if (recv(fd, buf, sizeof buf, 0) <= 0) return true;
        }
    }
};

// The count includes the entries "." and ".." and the descriptor opened for the listing itself.
// That surplus is the same each time, so only the comparison of two counts means anything.
size_t OpenFds() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

// Megabytes of valid keep-alives: the server records the first megabyte of
// each stream and the first requests, counts the rest, and answers on.
TEST(TestServer, AFloodOfKeepAlivesIsCountedNotKept) {
    auto world = std::make_shared<ts::LoginWorld>();
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    ASSERT_TRUE(server.Start());
    // A keep-alive is 6 bytes, so a block of 1000 is 6000. The division rounds down and the 1 adds
    // a block, which puts the total above three times TS_RECORD_MAX. The result counts messages,
    // not bytes.
    const size_t count = (3 * ts::TS_RECORD_MAX / 6000 + 1) * 1000;  // three megabytes and a bit, in blocks
    {
        // The inner scope ends the client before the wait below: its destructor hangs up, and only
        // then can the server finish the connection with "ok".
        LoginClient client(server.Port());
        std::vector<uint8_t> block;
        // Code 0 in two bytes, then a 32-bit number of which the two low bytes hold i, enough for
        // 0 to 999.
        for (uint32_t i = 0; i < 1000; ++i) block.insert(block.end(), {0, 0, uint8_t(i), uint8_t(i >> 8), 0, 0});
        for (size_t sent = 0; sent < count; sent += 1000) client.Send(block);  // 1000 keep-alives
    }
    ASSERT_TRUE(server.WaitDone(0, 60000));
    const ts::ConnRecord r = server.Record(0);
    EXPECT_EQ(r.result, "ok");
    // At least, not exactly: the preamble and the key agreement are counted as well.
    EXPECT_GE(r.bytesIn, 6 * count);
    EXPECT_EQ(r.wireIn.size(), size_t(ts::TS_RECORD_MAX));
    EXPECT_EQ(r.plainIn.size(), size_t(ts::TS_RECORD_MAX));
    // The handler runs on a thread of the server and writes to the world, so the tests read it
    // under its lock.
    std::lock_guard<std::mutex> g(world->lock);
    EXPECT_EQ(world->login.size(), size_t(ts::TS_KEPT_REQUESTS));
    // Every keep-alive is either kept or counted; together they give the number sent, so none was
    // lost between the two.
    EXPECT_EQ(world->login.size() + world->unrecorded, count);
}

// Finished connections give their thread and socket back at once, and
// only the latest finished records keep their bytes.
TEST(TestServer, FinishedConnectionsAreReleased) {
    ts::TestServer server;
    ASSERT_TRUE(server.Start());
    // Taken after Start, so that the listening socket is in both counts and only sockets left over
    // from connections could make a difference.
    const size_t before = OpenFds();
    // 44 more than the records that keep their bytes, so the oldest ones must have been released
    // while the last is still whole.
    const size_t n = ts::TS_KEPT_RECORDS + 44;
    for (size_t i = 0; i < n; ++i) {
        int fd = Dial(server.Port());
        ASSERT_GE(fd, 0);
        close(fd);  // half-open and gone: no preamble
        ASSERT_TRUE(server.WaitDone(i, 10000));
    }
    // A finished record does not yet mean that the thread and the socket are gone. The descriptors
    // are counted only after the number of live connections has reached 0.
    EXPECT_TRUE(server.WaitLive(0, 10000));
    EXPECT_EQ(OpenFds(), before);
    // Releasing takes a record's bytes but not its place: the numbering goes on and an old index
    // can still be asked for.
    EXPECT_EQ(server.ConnectionCount(), n);
    EXPECT_TRUE(server.Record(0).released);
    EXPECT_EQ(server.Record(0).result, "released");
    EXPECT_FALSE(server.Record(n - 1).released);
    EXPECT_EQ(server.Record(n - 1).result, "no preamble");
}

// A client that sends nothing, or drips a message a byte at a time, is
// dropped once the message time passes; the time is a setting.
TEST(TestServer, SlowMessagesAreDroppedAfterTheMessageTime) {
    auto world = std::make_shared<ts::LoginWorld>();
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    // The limit applies both to the wait for the preamble and to the arrival of a whole message,
    // and the two clients below test one each.
    server.SetMessageTimeout(300);
    EXPECT_EQ(server.MessageTimeout(), 300u);
    ASSERT_TRUE(server.Start());
    int silent = Dial(server.Port());
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(server.WaitDone(0, 10000));
    EXPECT_EQ(server.Record(0).result, "no preamble");
    close(silent);

    LoginClient client(server.Port());
    // Message 17: a text of 255 characters, one byte every 50 ms; each
    // byte comes well within the idle time, the whole never within 300 ms.
    std::vector<uint8_t> text = {17, 0, 255, 0};
    // The length in the header counts characters of two bytes, so the message is 4 + 2 * 255 = 514
    // bytes long. At one byte every 50 ms it would take over 25 seconds.
    text.resize(4 + 2 * 255, 'a');
    size_t dripped = 0;
    bool closed = false;
    while (!closed && dripped < text.size()) {
        client.Send({text[dripped++]});
        // Checks for the close and sets the pace of the drip in the same call.
        closed = client.ServerClosed(50);
    }
    EXPECT_TRUE(closed);
    // Around six bytes fit into 300 ms at this pace. Forty leaves room for a slow machine and is
    // still far from the 514 that would complete the message.
    EXPECT_LT(dripped, size_t(40));
    ASSERT_TRUE(server.WaitDone(1, 10000));
    EXPECT_EQ(server.Record(1).result, "a message did not arrive whole within 300 ms");
}

namespace {

// Polls the world until `done` holds (its lock held), for at most ten seconds.
bool WaitWorld(ts::LoginWorld& w, const std::function<bool(ts::LoginWorld&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            // The lock is held only for the check and released before the yield, so the server's
            // threads can make the change being waited for.
            std::lock_guard<std::mutex> g(w.lock);
            if (done(w)) return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
}

}  // namespace

// A held request stays unanswered until the test releases it; then it is
// answered once, and requests of that code that arrive later are not held.
TEST(TestServer, HeldRequestsAreAnsweredOnceReleased) {
    auto world = std::make_shared<ts::LoginWorld>();
    world->holdCodes = {53};
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    ASSERT_TRUE(server.Start());
    {
        LoginClient client(server.Port());
        // Code 53 in two bytes and a serial number in four, low byte first.
        client.Send({53, 0, 7, 0, 0, 0});  // the offer query, serial 7
        // The request has to be in the world's list before the check that it is unanswered;
        // otherwise that check would pass simply because nothing had arrived.
        ASSERT_TRUE(WaitWorld(*world, [](ts::LoginWorld& w) { return w.login.size() == 1; }));
        {
            std::lock_guard<std::mutex> g(world->lock);
            EXPECT_EQ(world->heldAnswered, 0u);
            // Set under the lock, which must be given up again before WaitWorld takes it: the
            // mutex is not recursive and the test would block itself.
            world->releaseHeld = true;
        }
        EXPECT_TRUE(WaitWorld(*world, [](ts::LoginWorld& w) { return w.heldAnswered == 1; }));
        client.Send({53, 0, 8, 0, 0, 0});
        EXPECT_TRUE(WaitWorld(*world, [](ts::LoginWorld& w) { return w.login.size() == 2; }));
    }
    ASSERT_TRUE(server.WaitDone(0, 10000));
    std::lock_guard<std::mutex> g(world->lock);
    // Still 1 after the second request of the same code, so that one was never held and did not
    // add to the count.
    EXPECT_EQ(world->heldAnswered, 1u);
    EXPECT_EQ(world->heldClosed, 0u);
}

// A login connection ends only after its idle time without client data: the
// client's keep-alives keep it, and the default limit outlasts the client's
// keep-alive period (a player standing in a map must not lose the link).
// The game links' default query period, which the client answers, is
// likewise shorter than their idle limit.
TEST(TestServer, ALoginConnectionEndsOnlyAfterItsIdleTime) {
    {
        const ts::LoginWorld defaults;
        EXPECT_GT(defaults.loginIdleMs, uint32_t(GC_AUTH_KEEPALIVE_MS));
        EXPECT_LT(defaults.frameQueryMs, defaults.gameIdleMs);
    }
    auto world = std::make_shared<ts::LoginWorld>();
    // Short enough to test, yet four times the interval of the keep-alives below, so a delayed one
    // does not end the connection early.
    world->loginIdleMs = 800;
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    ASSERT_TRUE(server.Start());
    LoginClient client(server.Port());
    const auto start = std::chrono::steady_clock::now();
    auto lastSent = start;
    // Keep-alives every 200 ms for three times the idle limit.
    for (uint32_t ms = 0; ms < 2400; ms += 200) {
        client.Send({0, 0, uint8_t(ms), uint8_t(ms >> 8), 0, 0});
        lastSent = std::chrono::steady_clock::now();
        // Doubles as the pause of 200 ms between keep-alives, so the twelve rounds last about 2400
        // ms.
        EXPECT_FALSE(client.ServerClosed(200)) << "closed after " << ms << " ms";
    }
    EXPECT_FALSE(server.Record(0).done);
    // Silence: the server closes once the idle time has passed since the
    // last keep-alive.
    EXPECT_TRUE(client.ServerClosed(10000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastSent);
    // Measured from the last keep-alive, not from the start: the idle time must begin again with
    // each message received.
    EXPECT_GE(waited.count(), 800);
    ASSERT_TRUE(server.WaitDone(0, 10000));
    EXPECT_EQ(server.Record(0).result, "idle for 800 ms");
    // The rounds of 2400 ms and the idle time of 800 ms make about 3200 ms; the check leaves a
    // margin of 200.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

namespace {

// Builds a client message: sequence, type, a 16-bit size and the words, low byte first. The size
// includes the 4 bytes of the header, so two words give 12. Only its low byte is written, which is
// enough for up to 62 words.
std::vector<uint8_t> FileMessage(uint8_t seq, uint8_t type, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> m{seq, type, uint8_t(4 + 4 * words.size()), 0};
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) m.push_back(uint8_t(w >> (8 * i)));
    return m;
}

}  // namespace

// The file service reads what the client sent in whatever pieces it comes:
// several messages in one segment, a message a byte at a time, and a
// message that cannot be read right behind good ones. Each good message is
// taken in order before the connection ends on the bad one.
TEST(TestServer, FileMessagesAreReadInWhateverPiecesTheyArrive) {
    const std::vector<uint8_t> preamble{1, 0, 0, 0, 0, 0xF1, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> window = FileMessage(0xF1, 16, {4, 8192});
    const std::vector<uint8_t> request = FileMessage(0xF1, 3, {0x51, 0});
    const std::vector<uint8_t> ack = FileMessage(0xF2, 7, {10000});
    const std::vector<uint8_t> keepAlive = FileMessage(0xF2, 8, {});
    // Gives a size of 2, less than the 4 bytes of its own header. No reader could step over it to
    // a next message, so the connection has to end here.
    const std::vector<uint8_t> badSize{0xF2, 8, 2, 0};
    struct Case {
        const char* name;
        bool        byteByByte;  // else every part in one send
    } cases[] = {{"all in one segment", false}, {"a byte at a time", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Declared before the server, and so destroyed after it, because the server's handler is
        // made from this service.
        ts::FileService service;
        service.AddFile(0x51, std::vector<uint8_t>(10000, 'f'));
        // 10000 bytes in chunks of 4000 make three: 4000, 4000 and 2000. The length of the
        // expected answer depends on this number.
        service.SetChunk(4000);
        ts::TestServer server;
        ASSERT_TRUE(server.Start());
        server.SetHandler(ts::Kind::File, service.MakeHandler(0));
        int fd = Dial(server.Port());
        ASSERT_GE(fd, 0);
        int one = 1;
        // Without TCP_NODELAY the system could hold back single bytes and join them into larger
        // segments, and the byte-by-byte case would no longer test what it says.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto put = [&](std::vector<uint8_t> bytes) {
            if (!k.byteByByte) return Put(fd, bytes);
            for (uint8_t b : bytes) Put(fd, {b});
        };
        std::vector<uint8_t> first = preamble;
        first.insert(first.end(), window.begin(), window.end());
        first.insert(first.end(), request.begin(), request.end());
        put(first);
        // The announcement, the file's header and its 10000 bytes in chunks.
        const std::vector<uint8_t> answer = Get(fd, 32 + 20 + 3 * 4 + 10000);
        ASSERT_EQ(answer.size(), 32u + 20 + 3 * 4 + 10000);
        // The second byte of a message is its type, so these look at the start of each part: the
        // announcement at 0, the file header at 32 and the first chunk at 52.
        EXPECT_EQ(answer[1], 2);
        EXPECT_EQ(answer[32 + 1], 5);
        EXPECT_EQ(answer[52 + 1], 6);
        std::vector<uint8_t> last = ack;
        last.insert(last.end(), keepAlive.begin(), keepAlive.end());
        last.insert(last.end(), badSize.begin(), badSize.end());
        put(last);
        // The bad message is the last one sent and messages are taken in order, so once its error
        // shows, the acknowledgement and the keep-alive have been counted.
        ASSERT_TRUE(service.WaitFor([](const ts::FileStats& s) { return !s.protocolErrors.empty(); }, 10000));
        ASSERT_TRUE(server.WaitDone(0, 10000));
        const ts::FileStats s = service.Stats();
        ASSERT_EQ(s.requests.size(), 1u);
        EXPECT_EQ(s.requests[0].fileId, 0x51u);
        EXPECT_EQ(s.windows, std::vector<uint32_t>{8192});
        EXPECT_EQ(s.acked, 10000u);
        EXPECT_EQ(s.acks, 1u);
        EXPECT_EQ(s.keepAlives, 1u);
        EXPECT_EQ(s.protocolErrors, "bad client message size; ");
        EXPECT_EQ(s.sent, std::vector<uint32_t>{0x51});
        close(fd);
        server.Stop();
    }
}

// The sign-in (message 56) carries the portal's game token, which names the
// game account the player chose: the server signs in a token of one of the
// account's own game accounts and refuses any other with result 5.
TEST(TestServer, ASignInIsTakenOnlyForAGameAccountOfTheAccountsList) {
    auto world = std::make_shared<ts::LoginWorld>();
    world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
    ASSERT_TRUE(server.Start());
    const struct {
        const char16_t* game;
        bool            taken;
    } cases[] = {{u"Ada1", true}, {u"Bea1", false}, {u"Nobody", false}};
    uint8_t user[16];
    // All three cases sign in as the same user and differ only in the game account.
    ts::PortalUserId("ada@example.com", user);
    uint32_t serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game, c.game + std::char_traits<char16_t>::length(c.game)));
        uint8_t token[16];
        // The token is made in the same way for each name, so it is well formed even for an
        // account of somebody else or one that does not exist. Only the list of accounts can tell
        // them apart.
        ts::PortalGameToken("velmora-loopback-portal-secret", user, c.game, token);
        std::vector<uint8_t> m = {56, 0};
        ++serial;
        // The message is the code, the serial, the 16 bytes of the user, the 16 bytes of the token
        // and two empty texts, each with a two-byte length of 0: 42 bytes.
        for (int i = 0; i < 4; ++i) m.push_back(uint8_t(serial >> (8 * i)));
        m.insert(m.end(), user, user + 16);
        m.insert(m.end(), token, token + 16);
        m.insert(m.end(), {0, 0, 0, 0});  // no character, no second name
        // The world is shared by all three connections and its counters keep growing, so each case
        // compares with the values before it.
        uint32_t signedIn, refused;
        {
            std::lock_guard<std::mutex> g(world->lock);
            signedIn = world->signedIn;
            refused = world->refusedTokens;
        }
        {
            LoginClient client(server.Port());
            client.Send(m);
            // Waits for the sum, which grows by one whichever way the server decides. A wrong
            // decision then fails the checks below at once and not by running out of time.
            ASSERT_TRUE(WaitWorld(*world, [&](ts::LoginWorld& w) { return w.signedIn + w.refusedTokens > signedIn + refused; }));
        }
        std::lock_guard<std::mutex> g(world->lock);
        EXPECT_EQ(world->signedIn - signedIn, c.taken ? 1u : 0u);
        EXPECT_EQ(world->refusedTokens - refused, c.taken ? 0u : 1u);
    }
    ASSERT_TRUE(server.WaitDone(0, 10000));
    std::lock_guard<std::mutex> g(world->lock);
    EXPECT_EQ(world->signedIn, 1u);
    EXPECT_EQ(world->refusedTokens, 2u);
}

TEST(TestServer, PartyScriptsAreReadWholeOrRefused) {
    ts::LoginParty p;
    std::string    error;
    std::ifstream  in(VY_SOURCE_DIR "/Tools/Servers/TestServer/scripts/party-outpost.txt");
    ASSERT_TRUE(ts::ParsePartyScript(std::string(std::istreambuf_iterator<char>(in), {}), &p, &error)) << error;
    EXPECT_TRUE(p.on);
    EXPECT_EQ(p.party, 7u);
    EXPECT_EQ(p.leader, 1u);
    EXPECT_EQ(p.players, std::vector<uint32_t>{2});
    EXPECT_EQ(p.henchmen, std::vector<uint32_t>{901});
    ASSERT_EQ(p.listings.size(), 2u);
    EXPECT_EQ(p.listings[0].list, 0u);
    EXPECT_EQ(p.listings[0].party, 40u);
    EXPECT_EQ(p.listings[1].list, 1u);
    EXPECT_EQ(p.listings[1].leader, 4u);
    // Wrong counts, a party number of 0, text or a negative number where a plain number belongs,
    // and a word this parser does not know. The good line in front sets party 7, which must not
    // reach the struct holding 9.
    const char* bad[] = {"party 0 1", "party 7 2", "party 7", "player", "player 1 2", "henchman x",
                         "inviting 40", "member 3", "invited -1 2"};
    for (const char* b : bad) {
        ts::LoginParty kept;
        kept.party = 9;
        EXPECT_FALSE(ts::ParsePartyScript(std::string("party 7 1\n") + b + "\n", &kept, &error)) << b;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_EQ(kept.party, 9u) << "a refused script changes nothing";
    }
    // The party line is not just optional here: a script with members but no party is refused as a
    // whole.
    EXPECT_FALSE(ts::ParsePartyScript("player 2\n", &p, &error)) << "members need a party";
}

// The scripted party answers the party client's requests as its feed would
// tell them: invitations join, removals and leaving go, answered listings
// leave their list (an accepted one's leader joins), and what names nobody
// in the party changes nothing.
TEST(TestServer, TheScriptedPartyAnswersThePartyRequests) {
    ts::LoginParty p;
    std::string    error;
    ASSERT_TRUE(ts::ParsePartyScript("party 7 1\nplayer 2\nhenchman 901\ninviting 40 3\ninvited 41 4\n", &p, &error));
    // Sends one request and tells whether the party answered it. PartyAnswer changes the same
    // party each time, so the calls below build on one another and their order matters.
    auto ask = [&](uint32_t code, std::vector<uint32_t> numbers, std::u16string text = u"") {
        ts::Request q;
        q.code = code;
        q.numbers = numbers;
        if (!text.empty()) q.texts.push_back(text);
        std::vector<uint8_t> out;
        ts::PartyAnswer(q, &p, &out);
        return !out.empty();
    };
    {
        // The invited name's player record comes before it joins.
        ts::Request q;
        q.code = PY_CLI_MSG_INVITE_NAME;
        q.texts.push_back(u"Somebody");
        std::vector<uint8_t> out;
        ts::PartyAnswer(q, &p, &out);
        // The new player gets number 101. The record 88 that ties the number to the name stands in
        // front of the join, which carries only the number, so the client can show the name as
        // soon as the player appears.
        std::vector<uint8_t> want = ts::Encode(GC_CHANNEL_GAME, {88, 101, reinterpret_cast<MsgWord>(u"Somebody")});
        const std::vector<uint8_t> joined = ts::Encode(GC_CHANNEL_GAME, {PY_CLI_MSG_PLAYER_JOINED, 7, 101});
        want.insert(want.end(), joined.begin(), joined.end());
        EXPECT_EQ(out, want);
    }
    EXPECT_TRUE(ask(PY_CLI_MSG_ADD_HENCHMAN, {902}));
    EXPECT_FALSE(ask(PY_CLI_MSG_ADD_HENCHMAN, {902}));  // already in
    EXPECT_TRUE(ask(PY_CLI_MSG_ACCEPT_INVITATION, {40}));
    EXPECT_FALSE(ask(PY_CLI_MSG_DECLINE_INVITATION, {40}));  // answered already
    EXPECT_TRUE(ask(PY_CLI_MSG_CANCEL_INVITATION, {41}));
    // Player 2 from the script, 101 invited by name, and 3, the leader of listing 40, who joined
    // when it was accepted. Leader 4 is missing because listing 41 was cancelled.
    EXPECT_EQ(p.players, (std::vector<uint32_t>{2, 101, 3}));
    EXPECT_EQ(p.henchmen, (std::vector<uint32_t>{901, 902}));
    EXPECT_TRUE(p.listings.empty());
    EXPECT_TRUE(ask(PY_CLI_MSG_KICK_PLAYER, {2}));
    // The same request a second time finds nobody to remove, so it gets no answer and leaves the
    // list as it is.
    EXPECT_FALSE(ask(PY_CLI_MSG_KICK_PLAYER, {2}));
    EXPECT_TRUE(ask(PY_CLI_MSG_KICK_HENCHMAN, {901}));
    EXPECT_EQ(p.players, (std::vector<uint32_t>{101, 3}));
    EXPECT_TRUE(ask(PY_CLI_MSG_LEAVE, {}));
    // Party number 0 means that there is no party, which is also why a script may not use it. From
    // here on even an invitation has no effect.
    EXPECT_EQ(p.party, 0u);
    EXPECT_FALSE(ask(PY_CLI_MSG_INVITE_PLAYER, {5}));  // no party any more
}
