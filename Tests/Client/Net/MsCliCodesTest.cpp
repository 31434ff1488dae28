// The mission client's invented game-channel codes: the table in
// Client/State/MsCliInvented.md is the compiled one, and none of its codes
// collides with another registration on the game channel or with a code the
// later game-view and window code names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>
#include <cctype>
#include <set>
#include <string>

#include "Client/Net/GcMsg.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CiCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/GuCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Agent/Agent.h"
#include "Net/Msg/MsgDesc.h"

namespace {

// Codes the game view, trade, party, guild, world-map and journal windows
// name for their game-server traffic: none reaches 249.
constexpr uint32_t kLaterCodesBelow = 249;

// The directions are kept apart because the same number may stand for one message to the server
// and another to the client. Collisions are looked for only within one direction.
struct Codes {
    std::set<uint32_t> send, recv;
};

// Collects the codes of the game link, agent, character, item and account tables; the first word
// of a descriptor is its code. The mission, chat, cinematic, trade, guild and party clients are
// left out, so each test adds those it compares against.
Codes Others() {
    Codes c;
    auto sends = [&](const MsgSendEntry* e, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) c.send.insert(e[i].desc[0]);
    };
    auto recvs = [&](const MsgRecvEntry* e, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) c.recv.insert(e[i].desc[0]);
    };
    const GcMsgTable gs = GcMsgGameSend(), gr = GcMsgGameRecv();
    for (uint32_t i = 0; i < gs.count; ++i) c.send.insert(gs.entries[i].desc[0]);
    for (uint32_t i = 0; i < gr.count; ++i) c.recv.insert(gr.entries[i].desc[0]);
    sends(AgMsgSendTable(), AG_MSG_SEND_COUNT);
    recvs(AgMsgRecvTable(), AG_MSG_RECV_COUNT);
    uint32_t n = 0;
    // The table is fetched in a statement of its own because the call also sets n. Inside the
    // argument list of sends, n could be read before the call had changed it. Each later pair
    // keeps this order too.
    const MsgSendEntry* s = CharCliMsgSendTable(&n);
    sends(s, n);
    const MsgRecvEntry* r = CharCliMsgRecvTable(&n);
    recvs(r, n);
    s = ItemCliMsgSendTable(&n);
    sends(s, n);
    r = ItemCliMsgRecvTable(&n);
    recvs(r, n);
    r = AcctCliMsgRecvTable(&n);
    recvs(r, n);
    return c;
}

// The rows of one section of the table ("# <heading>..." up to the next
// heading): codes by direction and the number of fields of each.
struct Section {
    Codes                      codes;
    // Keyed by the code alone, without its direction; a second entry for the same code replaces
    // the first.
    std::map<uint32_t, size_t> fields;
};
// A heading matches by its beginning, so text after the given words does no harm. A heading that
// is not found gives an empty section, which the callers notice through the code counts they check
// first.
Section ReadSection(const std::string& heading) {
    std::ifstream in(VY_SOURCE_DIR "/Client/State/MsCliInvented.md");
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(in.good());
    Section out;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // With 0 as its position, rfind looks only at the start of the line. A deeper heading such
        // as "## Notes" does not begin with "# " and so does not end the section.
        if (line.rfind("# ", 0) == 0) {
            if (inside) break;
            inside = line.rfind("# " + heading, 0) == 0;
        }
        if (!inside) continue;
        // Rows: | code | direction | message | fields |
        std::vector<std::string> cells;
        // Each turn takes the text between two bars, and the closing bar opens the next cell. One
        // blank is expected on each side of the text: in "| 250 | ..." the bars are at 0 and 6, so
        // 3 characters from position 2 give "250".
        for (size_t at = 0; (at = line.find('|', at)) != std::string::npos;) {
            const size_t next = line.find('|', at + 1);
            if (next == std::string::npos) break;
            cells.push_back(line.substr(at + 2, next - at - 3));
            at = next;
        }
        // Skips the header row and the line of dashes below it, since their first cell does not
        // begin with a digit. The cast is needed because isdigit is undefined for negative char
        // values.
        if (cells.size() != 4 || cells[0].empty() || !std::isdigit((unsigned char)cells[0][0])) continue;
        const uint32_t code = std::stoul(cells[0]);
        EXPECT_TRUE(cells[1] == "server to client" || cells[1] == "client to server") << line;
        (cells[1] == "server to client" ? out.codes.recv : out.codes.send).insert(code);
        // Fields are separated by commas outside parentheses.
        size_t count = 1;
        // The count starts at 1 and grows with each comma at depth 0, so "a, b (c, d), e" gives 3:
        // the comma inside the parentheses is passed over.
        int depth = 0;
        for (char ch : cells[3]) {
            depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
            count += ch == ',' && depth == 0;
        }
        // Without this case the text "(none)" would count as one field, as it holds no comma.
        out.fields[code] = cells[3] == "(none)" ? 0 : count;
    }
    return out;
}

// The compiled catalogue of a client module: codes and field counts.
Section Compiled(const MsgSendEntry* (*sendTable)(uint32_t*), const MsgRecvEntry* (*recvTable)(uint32_t*)) {
    // Builds the same structure as ReadSection from the compiled tables, so the two can be
    // compared directly. Each table function sets n before the loop reads it.
    Section  out;
    uint32_t n;
    const MsgSendEntry* s = sendTable(&n);
    for (uint32_t i = 0; i < n; ++i) {
        out.codes.send.insert(s[i].desc[0]);
        // The word count includes the code in the first word, so a descriptor of two words has one
        // field.
        out.fields[s[i].desc[0]] = s[i].words - 1;
    }
    const MsgRecvEntry* r = recvTable(&n);
    for (uint32_t i = 0; i < n; ++i) {
        out.codes.recv.insert(r[i].desc[0]);
        out.fields[r[i].desc[0]] = r[i].words - 1;
    }
    return out;
}

TEST(MsCliCodesTest, TableMatchesTheCatalogueAndCollidesWithNothing) {
    const Section mission = ReadSection("Mission client");
    const Codes& table = mission.codes;
    const std::map<uint32_t, size_t>& fields = mission.fields;
    // Stops the test if the section was not found or has lost a row; otherwise the loops over the
    // table below could pass without checking anything.
    ASSERT_EQ(table.recv.size() + table.send.size(), 6u);

    // Not const, because message 145 is taken out of the compiled codes before they are compared.
    Section compiledSection = Compiled(MsCliMsgSendTable, MsCliMsgRecvTable);
    Codes& compiled = compiledSection.codes;
    std::map<uint32_t, size_t>& compiledFields = compiledSection.fields;
    // Message 145 is the system's own, not invented.
    EXPECT_EQ(compiled.send.erase(145), 1u);
    EXPECT_EQ(compiled.send, table.send);
    EXPECT_EQ(compiled.recv, table.recv);
    // Goes through the table's rows and does not compare the whole maps, as the compiled map still
    // holds message 145. A code without a compiled entry reads as 0 fields.
    for (const auto& [code, count] : fields) EXPECT_EQ(compiledFields[code], count) << code;

    const Codes others = Others();
    // Empty sets would let every collision check below pass, so both must hold something.
    EXPECT_FALSE(others.send.empty());
    EXPECT_FALSE(others.recv.empty());
    for (uint32_t code : table.send) {
        EXPECT_EQ(others.send.count(code), 0u) << code;
        EXPECT_GE(code, kLaterCodesBelow) << code;
    }
    for (uint32_t code : table.recv) {
        EXPECT_EQ(others.recv.count(code), 0u) << code;
        EXPECT_GE(code, kLaterCodesBelow) << code;
    }
    EXPECT_EQ(others.send.count(145), 0u) << "client message 145 is the mission client's";
}

// The cinematic client's section of the same file is its compiled table,
// and none of its codes collides with the other clients' or the mission
// and chat clients' registrations.
TEST(MsCliCodesTest, TheCinematicSectionMatchesItsCatalogueAndCollidesWithNothing) {
    // This test reads the rows itself and keeps only code and direction; field counts are not
    // compared here.
    std::ifstream in(VY_SOURCE_DIR "/Client/State/MsCliInvented.md");
    ASSERT_TRUE(in.good());
    std::map<uint32_t, std::string> table;  // code -> direction
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // Each top heading switches the flag on or off, so reading goes on to the end of the file
        // and only the rows under the wanted heading count.
        if (line.rfind("# ", 0) == 0) inSection = line.rfind("# Cinematic client", 0) == 0;
        // The third character is the first of the code, after the bar and a blank. The length is
        // tested first so that it can be read.
        if (!inSection || line.size() < 3 || line[0] != '|' || !std::isdigit((unsigned char)line[2])) continue;
        // The second and third bars enclose the direction. In "| 300 | client to server |" they
        // are at 6 and 25, so 16 characters from position 8 are taken.
        const size_t a = line.find('|', 1), b = line.find('|', a + 1);
        table[std::stoul(line.substr(2))] = line.substr(a + 2, b - a - 3);
    }
    std::map<uint32_t, std::string> compiled;
    uint32_t n = 0;
    const MsgSendEntry* s = CiCliMsgSendTable(&n);
    for (uint32_t i = 0; i < n; ++i) compiled[s[i].desc[0]] = "client to server";
    const MsgRecvEntry* r = CiCliMsgRecvTable(&n);
    for (uint32_t i = 0; i < n; ++i) compiled[r[i].desc[0]] = "server to client";
    // Fixes the number of codes as well, so the comparison below cannot succeed with two empty
    // maps.
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(compiled, table);

    Codes others = Others();
    auto add = [&](const MsgSendEntry* se, uint32_t sn, const MsgRecvEntry* re, uint32_t rn) {
        for (uint32_t i = 0; i < sn; ++i) others.send.insert(se[i].desc[0]);
        for (uint32_t i = 0; i < rn; ++i) others.recv.insert(re[i].desc[0]);
    };
    uint32_t sn = 0, rn = 0;
    // Both calls set their counts before add reads them; the same two variables then serve the
    // chat client.
    const MsgSendEntry* ms = MsCliMsgSendTable(&sn);
    const MsgRecvEntry* mr = MsCliMsgRecvTable(&rn);
    add(ms, sn, mr, rn);
    ms = CommCliMsgSendTable(&sn);
    mr = CommCliMsgRecvTable(&rn);
    add(ms, sn, mr, rn);
    for (const auto& [code, direction] : table) {
        // Picks the set of the same direction, so a number used the other way is no collision.
        const bool send = direction == "client to server";
        EXPECT_EQ((send ? others.send : others.recv).count(code), 0u) << code;
        EXPECT_GE(code, kLaterCodesBelow) << code;
    }
}

TEST(MsCliCodesTest, TheTradeClientsTableMatchesItsCatalogueAndCollidesWithNothing) {
    const Section table = ReadSection("Trade client");
    ASSERT_EQ(table.codes.send.size(), 7u);
    ASSERT_EQ(table.codes.recv.size(), 10u);
    // No code is exempt here, so codes and field counts are compared whole, and a surplus on
    // either side fails.
    const Section compiled = Compiled(TradeCliMsgSendTable, TradeCliMsgRecvTable);
    EXPECT_EQ(compiled.codes.send, table.codes.send);
    EXPECT_EQ(compiled.codes.recv, table.codes.recv);
    EXPECT_EQ(compiled.fields, table.fields);
    // Nothing else on the game channel, the mission, chat and cinematic
    // clients' codes included, uses them.
    Codes others = Others();
    const Section mission = Compiled(MsCliMsgSendTable, MsCliMsgRecvTable);
    const Section chat = Compiled(CommCliMsgSendTable, CommCliMsgRecvTable);
    const Section cinematic = Compiled(CiCliMsgSendTable, CiCliMsgRecvTable);
    for (const Section* o : {&mission, &chat, &cinematic}) {
        others.send.insert(o->codes.send.begin(), o->codes.send.end());
        others.recv.insert(o->codes.recv.begin(), o->codes.recv.end());
    }
    for (uint32_t code : table.codes.send) {
        EXPECT_EQ(others.send.count(code), 0u) << code;
        EXPECT_GE(code, kLaterCodesBelow) << code;
    }
    for (uint32_t code : table.codes.recv) {
        EXPECT_EQ(others.recv.count(code), 0u) << code;
        EXPECT_GE(code, kLaterCodesBelow) << code;
    }
}

// The guild client keeps the game's request messages 186 to 198 and hears
// the guild state on codes of its own; neither collides with anything else
// on the game channel.
TEST(MsCliCodesTest, TheGuildClientsTableMatchesItsCatalogueAndCollidesWithNothing) {
    // The 13 client messages are exactly 186 to 198, since 198 - 186 + 1 = 13: the count and the
    // loop below together leave no room for another code. They lie below 249, so only the codes
    // from the server are held to a range.
    const Section table = ReadSection("Guild client");
    ASSERT_EQ(table.codes.send.size(), 13u);
    ASSERT_EQ(table.codes.recv.size(), 16u);
    const Section compiled = Compiled(GuCliMsgSendTable, GuCliMsgRecvTable);
    EXPECT_EQ(compiled.codes.send, table.codes.send);
    EXPECT_EQ(compiled.codes.recv, table.codes.recv);
    EXPECT_EQ(compiled.fields, table.fields);
    for (uint32_t code = 186; code <= 198; ++code) EXPECT_EQ(table.codes.send.count(code), 1u) << code;
    Codes others = Others();
    for (const Section& o : {Compiled(MsCliMsgSendTable, MsCliMsgRecvTable),
                             Compiled(CommCliMsgSendTable, CommCliMsgRecvTable),
                             Compiled(CiCliMsgSendTable, CiCliMsgRecvTable),
                             Compiled(TradeCliMsgSendTable, TradeCliMsgRecvTable)}) {
        others.send.insert(o.codes.send.begin(), o.codes.send.end());
        others.recv.insert(o.codes.recv.begin(), o.codes.recv.end());
    }
    for (uint32_t code : table.codes.send) EXPECT_EQ(others.send.count(code), 0u) << code;
    for (uint32_t code : table.codes.recv) {
        EXPECT_EQ(others.recv.count(code), 0u) << code;
        // The guild's own range directly follows the party's, which ends at 569.
        EXPECT_GE(code, 570u) << code;
        EXPECT_LE(code, 599u) << code;
    }
}

TEST(MsCliCodesTest, ThePartyClientsTableMatchesItsCatalogueAndCollidesWithNothing) {
    const Section table = ReadSection("Party client");
    // The queue withdrawal, party mode, join answers, henchman invitation,
    // leave and ready state keep the numbers the game server gives them; every other
    // code is invented in the party range.
    const std::set<uint32_t> numbered = {160, 162, 163, 165, 166, 169, 182};
    // These seven must be in the table, as the range check further down lets them through.
    for (uint32_t code : numbered) EXPECT_EQ(table.codes.send.count(code), 1u) << code;
    ASSERT_GE(table.codes.recv.size(), 1u);
    const Section compiled = Compiled(PyCliMsgSendTable, PyCliMsgRecvTable);
    EXPECT_EQ(compiled.codes.send, table.codes.send);
    EXPECT_EQ(compiled.codes.recv, table.codes.recv);
    EXPECT_EQ(compiled.fields, table.fields);
    Codes others = Others();
    // The guild client is not among these. Its test holds its requests to 186 to 198 and its other
    // codes to 570 to 599, which meet neither the seven numbers here, at most 182, nor the range
    // 540 to 569.
    const Section modules[] = {Compiled(MsCliMsgSendTable, MsCliMsgRecvTable),
                               Compiled(CommCliMsgSendTable, CommCliMsgRecvTable),
                               Compiled(CiCliMsgSendTable, CiCliMsgRecvTable),
                               Compiled(TradeCliMsgSendTable, TradeCliMsgRecvTable)};
    for (const Section& o : modules) {
        others.send.insert(o.codes.send.begin(), o.codes.send.end());
        others.recv.insert(o.codes.recv.begin(), o.codes.recv.end());
    }
    for (uint32_t code : table.codes.send) {
        EXPECT_EQ(others.send.count(code), 0u) << code;
        // A code that keeps its number is still checked for collisions above; only the range check
        // is skipped for it.
        if (numbered.count(code)) continue;
        EXPECT_GE(code, 540u) << code;
        EXPECT_LE(code, 569u) << code;
    }
    for (uint32_t code : table.codes.recv) {
        EXPECT_EQ(others.recv.count(code), 0u) << code;
        EXPECT_GE(code, 540u) << code;
        EXPECT_LE(code, 569u) << code;
    }
}

}  // namespace
