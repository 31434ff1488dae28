// Match scores and player groups, with their server messages. The score
// words arrive ahead in pending list C; a reset or row whose words do not
// fit its column mask is refused whole.
#include "Client/State/CharCliScore.h"

#include <algorithm>
#include <bit>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// List C collects score words over several messages; beyond this many the
// next message is refused, so that a server cannot grow it without bound.
constexpr uint32_t kMaxListC = 0x10000;

CharCliScoreTable* Scores() { return CharCliGet()->scores; }

// Grows the column list so that index i exists. The resize may move the columns, so a reference
// into entries has to be taken after this call, as both fillers below do.
void Cover(uint32_t i) {
    if (Scores()->entries.size() <= i) Scores()->entries.resize(i + 1);
}

}  // namespace

// Words come column by column in ascending bit order, then row by row, three per row. With rows 2
// and mask 0b101 the count must be 2 * 2 * 3 = 12: words 0 to 5 fill column 0 and words 6 to 11
// fill column 2.
const char* CharCliScoreReset(uint32_t rows, uint32_t mask, uint32_t count, const uint32_t* words) {
    // Computed in 64 bits, because a product wrapped to 32 could match a count that does not fit.
    // The test comes before the clear, so a refusal leaves the old scores standing.
    uint64_t need = (uint64_t)rows * (uint64_t)std::popcount(mask) * 3;
    if (need != count) return "score words do not match the rows and columns";
    CharCliScoreTable* t = Scores();
    t->entries.clear();
    uint32_t at = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        if (!(mask >> i & 1)) continue;
        Cover(i);
        auto& col = t->entries[i].rows;
        col.resize(rows);
        for (auto& row : col)
            for (uint32_t& w : row) w = words[at++];
    }
    ASSERT(at == count);
    t->rowCount = rows;
    return nullptr;
}

// Rows can only be added in order: row must equal rowCount, so after a reset to 4 rows the next
// one accepted is row 4.
const char* CharCliScoreAppendRow(uint32_t row, uint32_t mask, uint32_t count, const uint32_t* words) {
    CharCliScoreTable* t = Scores();
    if ((uint64_t)std::popcount(mask) * 3 != count) return "score words do not match the columns";
    if (row != t->rowCount) return "score row is not the next row";
    uint32_t at = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        if (!(mask >> i & 1)) continue;
        Cover(i);
        auto& col = t->entries[i].rows;
        // A column first seen now, or left out of earlier rows, is padded with zero rows. A column
        // new at row 3 gets zeros for rows 0 to 2.
        if (col.size() < (size_t)row + 1) col.resize((size_t)row + 1, {0, 0, 0});
        for (uint32_t& w : col[row]) w = words[at++];
    }
    t->rowCount = row + 1;
    return nullptr;
}

// Leaves the cursor one past the column found, so passing the same variable back continues the
// walk. Columns without rows are skipped.
uint32_t CharCliScoreEnum(uint32_t* cursor) {
    CharCliScoreTable* t = Scores();
    while (*cursor < t->entries.size()) {
        uint32_t i = (*cursor)++;
        if (!t->entries[i].rows.empty()) return i;
    }
    return 0;
}

// Appends to out without clearing it, one value per stored row.
void CharCliScoreGetColumn(uint32_t entry, uint32_t word, std::vector<uint32_t>* out) {
    CharCliScoreTable* t = Scores();
    ASSERT(entry < t->entries.size() && word <= 2);
    for (const auto& row : t->entries[entry].rows) out->push_back(row[word]);
}

void CharCliScoreClear() {
    Scores()->entries.clear();
    Scores()->entries.shrink_to_fit();
    Scores()->rowCount = 0;
}

// The broadcasts go to the numbers of the linked members, one each.
const char* CharCliPlayerGroupSet(uint32_t player, uint32_t value) {
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(player);
    if (!p) return "player number above the table bound";
    p->group.own = player;
    p->group.value = value;
    for (uint32_t i = 0; i < p->group.members.count; ++i) Broadcast(0x48, (uintptr_t)p->group.members[i]);
    return nullptr;
}

// The last member takes the freed place, so order is not kept: removing 5 from {5, 7, 9} leaves
// {9, 7}. A player not in the list changes nothing.
void CharCliPlayerGroupRemoveMember(CharCliPlayerRecord* g, uint32_t player) {
    for (uint32_t i = 0; i < g->group.members.count; ++i)
        if (g->group.members[i] == player) {
            g->group.members[i] = g->group.members[g->group.members.count - 1];
            ArrayAdjustSize(&g->group.members, g->group.members.capacity, g->group.members.count - 1);
            return;
        }
}

const char* CharCliPlayerGroupRelink(uint32_t player, uint32_t linked) {
    CharCliContext* c = CharCliGet();
    CharCliPlayerRecord* p = c->players.Grow(player);
    if (!p) return "player number above the table bound";
    // Repeating the current link ends here, which keeps the player from being listed twice in the
    // same group.
    if (p->linkedPlayer == linked) return nullptr;
    // The new group must be a known player; checked before anything moves.
    if (linked >= c->players.items.count) return "linked player outside the player table";
    if (p->linkedPlayer)
        if (CharCliPlayerRecord* old = c->players.Find(p->linkedPlayer)) CharCliPlayerGroupRemoveMember(old, player);
    p->linkedPlayer = linked;
    ArrayAdd(&c->players.Find(linked)->group.members, player);
    Broadcast(0x48, (uintptr_t)player);
    return nullptr;
}

namespace {

Why Msg192(Rd& r) {
    std::vector<uint32_t> words = r.L(64);
    Array<uint32_t>& list = CharCliGet()->wordsC;
    // Checked before the first word is added, so a refused message leaves the list as it was.
    if (list.count + words.size() > kMaxListC) return "pending score words above their bound";
    for (uint32_t w : words) ArrayAdd(&list, w);
    return nullptr;
}

Why Msg194(Rd& r) {
    uint32_t rows = r.U(), mask = r.U();
    Array<uint32_t>& list = CharCliGet()->wordsC;
    const char* why = CharCliScoreReset(rows, mask, list.count, list.data);
    // The list is emptied even when the reset was refused, so that leftover words do not mix with
    // the next message's.
    ArrayAdjustSize(&list, 0, 0);
    if (why) return why;
    Broadcast(0x158, (uintptr_t)0);
    return nullptr;
}

Why Msg195(Rd& r) {
    uint32_t row = r.U(), mask = r.U();
    Array<uint32_t>& list = CharCliGet()->wordsC;
    const char* why = CharCliScoreAppendRow(row, mask, list.count, list.data);
    ArrayAdjustSize(&list, list.capacity, 0);
    if (why) return why;
    uint32_t rows = Scores()->rowCount;
    // Carries the new row total, not the index: after row 4 is appended it sends 5.
    Broadcast(0x159, rows);
    return nullptr;
}

Why Msg177(Rd& r) {
    // The 16-bit field is sign-extended, so 0xFFFF reads as -1 and is refused below.
    int32_t player = (int16_t)r.U16();
    uint32_t value = r.U() & 0xFF;
    if (player < 0) return "negative player number";
    return CharCliPlayerGroupSet((uint32_t)player, value);
}

// Each schema is the message code followed by its field types, in the order in which the handler
// reads them.
const uint32_t k177[] = {177, I16, I8};
const uint32_t k192[] = {192, CHCLI_LIST(64)};
const uint32_t k194[] = {194, I32, I32};
const uint32_t k195[] = {195, I32, I32};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(177, Msg177), CHCLI_ENTRY(192, Msg192), CHCLI_ENTRY(194, Msg194),
                              CHCLI_ENTRY(195, Msg195)};

}  // namespace

void CharCliScoreMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
