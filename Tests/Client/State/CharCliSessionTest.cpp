// One scripted character session over a loopback game connection: the
// server fills the player's stores, answers an attribute raise and two skill
// uses, drives observer mode on its clock, transfers the explored map and
// opens a dialog; the client's requests are read back byte for byte and the
// queries checked at the end. Each step is traced so a failure names it.
#include "Tests/Client/State/CharCliFixture.h"

namespace {

using charclitest::Wire;

// Counts how often one code was broadcast since `g_notes` was last cleared. `Listen` stores codes
// with 0x10000000 already taken off, so pass 0x65 rather than 0x10000065.
size_t Count(const std::vector<Note>& notes, uint32_t code) {
    return (size_t)std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.code == code; });
}

// A suite of its own: the set-up is this source's copy of the fixture.
class CharCliSession : public CharCliStores {};

// The blocks form one session and can't be reordered: each builds on stores the earlier ones
// filled, and the last reads them all back. Each block also reads what the client sent before it
// ends, because a request left unread would fail the next check that nothing was sent.
TEST_F(CharCliSession, AScriptedSessionFillsAnswersAndQueriesTheCharacterClient) {
    // Replaces the sender `SetUp` installed, so requests land in `lb.Sent()` and `g_sent` stays
    // empty.
    CharLoopback lb(channel_);
    CharCliContext* c = CharCliGet();
    CharCliAgentState* me = AddControlled(5, 10, 20);
    ASSERT_NE(me, nullptr);
    MsCliTestSetInstanceType(1);
    // Attributes 10 to 13 get profession 2, the one record 184 gives agent 5 below. `SetUp` resets
    // this table, so each test has to fill in what it needs.
    for (uint32_t a = 10; a <= 13; ++a) ConstPlaceholderSetAttribProfession(a, 2);
    std::vector<std::vector<uint32_t>> ranks;
    std::vector<std::vector<uint32_t>> dialogs;
    // Both payloads must be copied during the broadcast, while they are valid; `PayloadWords` has
    // no entry for either code, so the notes hold none of their words. The guard is declared after
    // `ranks` and `dialogs`, so it is destroyed first and the hook never outlives the vectors it
    // captures.
    DeepGuard g([&](uint32_t code, uintptr_t p) {
        if (code == 0x10b) {
            struct P { uint32_t count; const uint32_t* tags; };
            const P& r = *reinterpret_cast<const P*>(p);
            ranks.push_back(WordsAt(r.tags, r.count));
        } else if (code == 0xb2) {
            dialogs.push_back(WordsAt(reinterpret_cast<const uint32_t*>(p), 6));
        }
    });

    {
        SCOPED_TRACE("the server fills the player's stores");
        lb.Send(R(158).U(5).F(0.5f).F(0.25f));
        lb.Send(R(157).U(5).U(3));
        lb.Send(R(65).U(5).U(9).U(101).U(77).U(8));
        lb.Send(R(184).U(5).U(2).U(5).U(0));
        // Agent 5 starts with 20 free points; raising attribute 10 at cost 5 leaves the 15
        // expected later.
        lb.Send(R(56).U(5).U(20).U(30));
        lb.Send(R(60).U(5).U(10).U(4).U(4));  // rank 4: the next costs 5
        // Puts skill 30 in slot 0 and skill 31 in slot 1, both with copy 0. The skill-use steps
        // name slots, and their requests carry these ids.
        lb.Send(R(219).U(5).L({30, 31}, 8).L({0, 0}, 8).U(1));
        // One bit per skill: 0x40000000 is bit 30, so `GetState(30)` reads 1 at the end.
        lb.Send(R(220).L({0x40000000}, 128));
        lb.Send(R(115).U(4).U(12).U(0xFF).U(2).U(300).U(400).U(5).U(0));
        lb.Send(R(114).U(4).U(30).U(7).U(1));
        lb.Send(R(179).U(12).U(5).S(u"Rex", 32).U(1).U(2).U(0));
        lb.Send(R(73).U(12).F(1.5f).F(-2).U(3).U(44).U(0x10).S(u"Rats", 8).S(u"", 8).S(u"", 8).U(7));
        lb.Send(R(247).U(1).U(0).U(0).U(0).U(0).U(0).U(0).U(0).U(0).S(u"A", 8).S(u"B", 8));
        // Cleared here so that the count of 0x65 below covers just the next two records.
        g_notes.clear();
        lb.Send(R(246).U(1).U(5));
        lb.Send(R(239).U(4).U(2));
        // `Sink` keeps only level 2 messages, so an empty log means none of that level was
        // written.
        EXPECT_EQ(g_log, std::vector<std::string>{});
        EXPECT_EQ(Count(g_notes, 0x65), 1u);  // the title track's progress
        EXPECT_TRUE(lb.Sent().empty());
        ASSERT_NE(CharCliPoolFind(5), nullptr);
        EXPECT_FLOAT_EQ(CharCliPoolFind(5)->pool2.value, 0.5f);
        EXPECT_EQ(CharCliMoraleGet(5), 3);
        EXPECT_EQ(CharCliGet()->skillBars->IsSlotPending(5, 0), 0);
    }

    {
        SCOPED_TRACE("an attribute is raised, then the server confirms it");
        g_notes.clear();
        CharCliAttribRequestIncrease(5, 10);
        EXPECT_EQ(lb.Sent(), Wire(15).W32(5).W32(0).W32(10).b);  // agent, change id, attribute
        // The client applies the raise before any answer: rank 4 becomes 5, and 20 points become
        // 15.
        EXPECT_EQ(CharCliAttribGet(5, 10)->rank, 5);
        EXPECT_EQ(CharCliAttribGetFreePoints(5), 15);
        EXPECT_GE(Count(g_notes, 0x30), 1u);  // the entry is shown at once
        // The server repeats the values the client already shows, and the last record carries the
        // request's change id 0. Afterwards the rank must still be 5, not 6, and no change may be
        // left pending.
        lb.Send(R(60).U(5).U(10).U(5).U(5));
        lb.Send(R(57).U(5).U(15));
        lb.Send(R(55).U(5).U(0));
        EXPECT_EQ(CharCliAttribGet(5, 10)->rank, 5);
        EXPECT_EQ(CharCliAttribGet(5, 10)->effectiveRank, 5);
        EXPECT_EQ(CharCliAttribGetFreePoints(5), 15);
        EXPECT_TRUE(c->attribs->Find(5)->pending.empty());
        EXPECT_EQ(CharCliAttribGet(5, 10)->raiseCost, 6);
        ASSERT_NE(Last(0x2e), nullptr);
        EXPECT_EQ(Last(0x2e)->words, (std::vector<uint32_t>{5, 15}));
        EXPECT_TRUE(lb.Sent().empty());
    }

    {
        SCOPED_TRACE("a skill use the server confirms with a recharge");
        EXPECT_EQ(CharCliSkillUseSlot(5, 0, 77, 1), 1);
        EXPECT_EQ(lb.Sent(), Wire(76).W32(30).W32(0).W32(77).W8(1).b);  // skill, copy, target, flag
        EXPECT_EQ(c->skillBars->IsSlotPending(5, 0), 1);
        lb.Send(R(227).U(5).U(30).U(0));
        lb.Send(R(230).U(5).U(30).U(0).U(4));
        EXPECT_EQ(c->skillBars->IsSlotPending(5, 0), 0);
        // The result is 1 when the use is sent, otherwise the wait in milliseconds. Record 230
        // gave a recharge of 4, and no tick has passed, so all 4000 remain.
        EXPECT_EQ(CharCliSkillUseSlot(5, 0, 77, 1), 4000);  // recharging: nothing sent
        EXPECT_TRUE(lb.Sent().empty());
    }
    {
        SCOPED_TRACE("a skill use the server refuses");
        EXPECT_EQ(CharCliSkillUseSlot(5, 1, 0, 0), 1);
        EXPECT_EQ(lb.Sent(), Wire(76).W32(31).W32(0).W32(0).W8(0).b);
        EXPECT_EQ(c->skillBars->IsSlotPending(5, 1), 1);
        lb.Send(R(228).U(5).U(31).U(0));
        EXPECT_EQ(c->skillBars->IsSlotPending(5, 1), 0);
        // No recharge came with the refusal: the skill can be tried again.
        EXPECT_EQ(CharCliSkillUseSlot(5, 1, 0, 0), 1);
        EXPECT_EQ(lb.Sent(), Wire(76).W32(31).W32(0).W32(0).W8(0).b);
        lb.Send(R(228).U(5).U(31).U(0));
    }

    {
        SCOPED_TRACE("observer mode ranks the sides on the server clock");
        auto player = [&](uint32_t number, AgentId agent, uint32_t side, float x, float y) {
            lb.Send(R(33).U(agent).U(CHARCLI_PLAYER_ID_BASE + number).U(AG_CLIENT_CHARACTER).U(AGF_SOLID).F(x).F(y)
                        .U(0).F(1).F(0).U(0).F(100).F(1).F(20).U(side).F(10).U(0).U(0).U(0).U(0).F(0).F(0)
                        .F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0));
            // Sets the side on the client's agent and links the player number to it directly in
            // the stores, with no player record sent. Number 7 is left out because `AddControlled`
            // gave it to the player's own character.
            AgGet(AG_TABLE_CLIENT, agent)->allegiance = side;
            c->players.Grow(number)->agent = agent;
        };
        player(1, 10, 7, 0, 0);
        player(2, 11, 7, 100, 0);
        player(3, 12, 9, 0, 100);
        lb.Send(R(141).U(2).F(0).F(0).U(0).U(0).U(0).U(0).S(u"Flag", 8));
        lb.Send(R(174).U(2).U(0));  // focus on the marker: two near side 7, one near side 9
        ASSERT_EQ(ranks.size(), 1u);
        EXPECT_EQ(ranks[0], (std::vector<uint32_t>{7, 9}));
        // 4999 falls one short of the 5000 interval, so no ranking comes. The next 1 completes it,
        // and a further 5000 brings another: three with the one made on focus.
        lb.Send(R(31).U(4999));
        EXPECT_EQ(ranks.size(), 1u);
        lb.Send(R(31).U(1));
        lb.Send(R(31).U(5000));
        EXPECT_EQ(ranks.size(), 3u);
        // Side 9 gathers at the marker between two ticks.
        player(4, 13, 9, 0, 0);
        player(6, 14, 9, 0, 0);
        lb.Send(R(31).U(5000));
        ASSERT_EQ(ranks.size(), 4u);
        // Side 9 now has three players near the marker against two for side 7, so the order flips.
        EXPECT_EQ(ranks[3], (std::vector<uint32_t>{9, 7}));
        EXPECT_EQ(c->observer->focusMarker, 2u);
        EXPECT_TRUE(lb.Sent().empty());
    }

    {
        SCOPED_TRACE("the explored map arrives in two chunks");
        // Band 0: 5 clear, 3 explored, 23 clear; band 1: its first row explored.
        lb.Send(R(139).U(32).U(32).U(9));
        lb.Send(R(138).L({0x02050003, 0x00000217}, 64));
        EXPECT_TRUE(c->explored->receiving);
        EXPECT_EQ(CharCliExploredMapGet(5, 0), 0);  // nothing is shown before the last chunk
        lb.Send(R(138).L({0x1f}, 64));
        EXPECT_FALSE(c->explored->receiving);
        // The cells sit on both edges of each run: in row 0, x 5 to 7 is explored while 4 and 8
        // are clear. Band 1 starts at y 16, so row 16 is explored and row 17 is not.
        struct { uint32_t x, y; int explored; } cells[] = {
            {4, 0, 0}, {5, 0, 1}, {7, 0, 1}, {8, 0, 0}, {0, 16, 1}, {31, 16, 1}, {0, 17, 0}, {31, 31, 0}};
        for (const auto& cell : cells)
            EXPECT_EQ(CharCliExploredMapGet(cell.x, cell.y), cell.explored) << cell.x << "," << cell.y;
        uint32_t w = 0, h = 0;
        CharCliGetExploredMapInfo(&w, &h);
        EXPECT_EQ(w, 32u);
        EXPECT_EQ(h, 32u);
        EXPECT_EQ(g_log, std::vector<std::string>{});
    }

    {
        SCOPED_TRACE("a dialog is opened and answered");
        AddAgent(40, CHARCLI_NPC_ID_BASE + 1, 10, 0);
        lb.Send(R(197).U(40));
        EXPECT_EQ(CharCliDialogAgent(), 40u);
        EXPECT_EQ(CharCliDialogPending(), 1u);
        lb.Send(R(201).U(2).U(7).U(8));
        ASSERT_EQ(dialogs.size(), 1u);
        // The broadcast joins the record's 2, 7 and 8 with agent 40, remembered from record 197.
        EXPECT_EQ(dialogs[0], (std::vector<uint32_t>{2, 40, 0, 1, 7, 8}));
        EXPECT_EQ(CharCliSendDialogAnswer(3), 1);
        EXPECT_EQ(lb.Sent(), Wire(65).W32(3).b);
    }

    {
        SCOPED_TRACE("the queries read the session back");
        EXPECT_EQ(CharCliPlayerGetAgent(1), 10u);
        EXPECT_EQ(CharCliMoraleGet(5), 3);
        uint32_t cursor = 0;
        const CharCliBuffTarget* t = CharCliBuffTargetEnum(5, &cursor);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->skill, 101u);
        EXPECT_EQ(t->source, 9u);
        EXPECT_EQ(CharCliCharacterGetPrimaryProfession(5), 2u);
        EXPECT_EQ(CharCliAttribGet(5, 10)->rank, 5);
        EXPECT_EQ(c->unlocks->GetState(30), 1u);
        ASSERT_NE(CharCliHeroFindInPool(4), nullptr);
        EXPECT_EQ(CharCliHeroFindInPool(4)->agent, 30u);
        CharCliPetRecord pet{};
        // The pet is still found by agent id 12, although the observer step has since added a
        // player's agent under that id.
        EXPECT_EQ(CharCliPetFind(12, &pet), 1);
        EXPECT_EQ(pet.owner, 5u);
        EXPECT_EQ(std::u16string(pet.name), u"Rex");
        uint32_t quest = 0, point[4] = {}, map = 0;
        CharCliQuestGetActive(&quest, point, &map);
        EXPECT_EQ(quest, 12u);
        EXPECT_EQ(map, 44u);
        EXPECT_EQ(CharCliTitleTrack(1)->words[1], 5u);
        EXPECT_EQ(CharCliGetStat(4), 2);
        EXPECT_EQ(CharCliExploredMapGet(0, 16), 1);
        EXPECT_EQ(CharCliDialogAgent(), 40u);
        EXPECT_EQ(g_log, std::vector<std::string>{});
        EXPECT_TRUE(lb.Sent().empty());
    }
}

}  // namespace
