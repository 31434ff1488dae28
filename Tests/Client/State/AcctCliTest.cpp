// The account client on the game channel: feature triples, the unlock bit
// sets, PvP upgrade data committed and staged, the account text, the reset,
// and the template operations on the context's store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/AcctCli.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Registration and MsgChannelAcquire must use the same number, or the channel would not carry the
// messages registered in SetUp.
constexpr uint32_t kChan = 0x33;

// Which of words and text is filled depends on the code. Notes without a case in Listen are kept
// with both empty.
struct Note {
    uint32_t              code;
    std::vector<uint32_t> words;
    std::u16string        text;
};
std::vector<Note> g_notes;

// Copies the payload during the call, so that the notes do not depend on the sender's memory
// afterwards. Messages below 0x10000000 are passed on unrecorded, which keeps them out of the note
// counts.
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    Note n{r->msg, {}, {}};
    const uint32_t* p = reinterpret_cast<const uint32_t*>(w);
    switch (r->msg) {
    case ACCTCLI_NOTE_FEATURE: n.words.assign(p, p + 3); break;
    case ACCTCLI_NOTE_UNLOCK_SET: n.words.assign(p, p + 4); break;
    case ACCTCLI_NOTE_UNLOCK_CLEARED: case ACCTCLI_NOTE_UPGRADE_DROPPED: case ACCTCLI_NOTE_SKILL_CLEARED:
        n.words.assign(p, p + 1);
        break;
    case ACCTCLI_NOTE_SKILL_SET: n.words.assign(p, p + 2); break;
    case ACCTCLI_NOTE_UPGRADE_SET: {
        // Mirrors the payload layout, with a pointer between the plain numbers. The note holds id,
        // count and first, and then the words behind the pointer: {12, 2, 0xABC, 1, 2} for two
        // words on upgrade 12.
        struct P {
            uint32_t        id, count;
            const uint32_t* words;
            uint32_t        first;
        } q;
        std::memcpy(&q, p, sizeof(q));
        n.words = {q.id, q.count, q.first};
        n.words.insert(n.words.end(), q.words, q.words + q.count);
        break;
    }
    case ACCTCLI_NOTE_TEXT: n.text = reinterpret_cast<const char16_t*>(w); break;
    }
    g_notes.push_back(n);
    return 0;
}

std::vector<std::string> g_log;
// Keeps level 2 lines only, so the test of refused ids can count exactly three.
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back((char)*text);
    if (level == 2) g_log.push_back(s);
}

// Builds the bytes of one message: the code first, then the fields in the order of the chained
// calls. The order and widths must match the message's registered layout.
struct R {
    std::vector<uint8_t> b;
    explicit R(uint32_t code) { U(code); }
    R& U(uint32_t v) {
        // Lowest byte first, whatever the host: 3421 is 0x0D5D and is written as 5D 0D 00 00.
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        return *this;
    }
    // Writes the count, the words, and then zeros up to reserved words. Words({1, 0, 0}, 8) gives
    // the count 3, three words and five zeros, 36 bytes in all. The count tells sent zeros from
    // padding.
    R& Words(const std::vector<uint32_t>& v, uint32_t reserved = 0) {
        U((uint32_t)v.size());
        for (uint32_t w : v) U(w);
        for (size_t i = v.size(); i < reserved; ++i) U(0);
        return *this;
    }
    // A field of fixed width without a length: "Welcome" in 122 characters is 244 bytes, seven
    // letters and 115 zeros. Text of n characters or more is cut and has no terminator.
    R& S(const std::u16string& s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            char16_t c = i < s.size() ? s[i] : 0;
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
};

std::string g_dir;
// Cuts the path to n - 1 characters and always terminates it, so n must be at least 1.
void UserDir(char16_t* out, uint32_t n) {
    uint32_t i = 0;
    for (; i + 1 < n && i < g_dir.size(); ++i) out[i] = char16_t(g_dir[i]);
    out[i] = 0;
}

class AcctCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The static initialiser runs once per process, so the registration is not repeated for
        // each test.
        static bool once = [] {
            AcctCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        // Each test gets a new context block, set before AcctCliGet is called, so features,
        // unlocks and templates do not carry over from one test to the next.
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        AcctCliGet();
        FrameId root = FrameRootCreate();
        FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        // Only broadcasts listed here reach Listen. A test that expects another note needs its
        // number added to this list.
        for (uint32_t n : {0x10000001u, 0x10000002u, 0x10000003u, 0x100000A4u, 0x100000A5u, 0x100000A6u,
                           0x100000BBu, 0x100000BCu, 0x100000BDu, 0x100000C0u, 0x100000C1u, 0x100000C3u,
                           0x100000F9u})
            FrameRegisterBroadcast(f, n);
        channel_ = MsgChannelAcquire(kChan, 0, &largest_);
        // Sized to the largest message of the channel, as the acquire call reported it. The
        // decoder is given this memory's address, so the vector must not be resized afterwards.
        buffer_.assign(largest_, 0);
        MsgDecoderInit(&d_, channel_, buffer_.data(), largest_);
        g_notes.clear();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        MsgChannelRelease(channel_);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        // The context is unset before its block is destroyed, so it never points to a dead block.
        ExeSetContext(nullptr);
        PropDestroy(block_);
        AcctCliTemplateSetHooks(nullptr);
    }
    // The tests check state and notes straight after this call, without pumping any queue.
    void Send(const R& r) { charclitest::DecodeRecord(channel_, &d_, r); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code);
        return c;
    }

    PropBlock*           block_ = nullptr;
    MsgChannel*          channel_ = nullptr;
    uint32_t             largest_ = 0;
    std::vector<uint8_t> buffer_;
    MsgDecoder           d_{};
};

TEST_F(AcctCli, FeaturesStaySortedAndAnswerZeroWhenAbsentOrUsedUp) {
    // Sent out of order, with id % 7 + 1 as the count: 36 gives 2, 5 gives 6, 100 gives 3 and 4
    // gives 5, each with one used.
    for (uint32_t id : {36u, 5u, 100u, 4u}) Send(R(16).U(id).U(id % 7 + 1).U(1));
    Send(R(16).U(5).U(3).U(3));  // replaced in place
    // With a count of 2 and 9 used, a plain unsigned subtraction would wrap to a huge number; the
    // answer must be 0.
    Send(R(16).U(4).U(2).U(9));  // used above the count
    const auto& f = AcctCliGet()->features;
    // Still four, because the two repeated ids replaced their entries.
    ASSERT_EQ(f.size(), 4u);
    for (size_t i = 1; i < f.size(); ++i) EXPECT_LT(f[i - 1].id, f[i].id);
    EXPECT_EQ(AcctCliFeatureGetCount(5), 3u);
    EXPECT_EQ(AcctCliFeatureGetAvailable(5), 0u);
    EXPECT_EQ(AcctCliFeatureGetAvailable(4), 0u);
    EXPECT_EQ(AcctCliFeatureGetAvailable(36), 1u);
    EXPECT_EQ(AcctCliFeatureGetCount(7), 0u);
    EXPECT_EQ(AcctCliFeatureGetAvailable(7), 0u);
    EXPECT_EQ(g_notes.back().code, ACCTCLI_NOTE_FEATURE);
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{4, 2, 9}));
    Send(R(23).S(u"Welcome", 122));
    EXPECT_EQ(g_notes.back().code, ACCTCLI_NOTE_TEXT);
    EXPECT_EQ(g_notes.back().text, u"Welcome");
}

TEST_F(AcctCli, BitSetsGrowOnSetAndDropTrailingZeroWordsOnClear) {
    Send(R(29).U(3421).U(0));
    // Bit 3421 lies in word 106, as 3421 / 32 is 106, so the set must grow to 107 words.
    EXPECT_EQ(AcctCliUnlockGetSkillBits().size(), 107u);
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{3421, 0}));
    Send(R(19).U(3421));
    // The cleared bit was the only one, so all 107 words are trailing zeros and go.
    EXPECT_TRUE(AcctCliUnlockGetSkillBits().empty());
    EXPECT_EQ(g_notes.back().code, ACCTCLI_NOTE_SKILL_CLEARED);
    // Bit 40 alone in the second word; with and without bit 3 in the first.
    const uint32_t v[3] = {1, 2, 3};
    (void)v;
    Send(R(24).U(3).U(7).U(8).U(9).U(0));
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{3, 7, 8, 9}));
    Send(R(24).U(40).U(0).U(0).U(0).U(1));  // quiet
    // The last note is still the one for bit 3: a final field of 1 sets the bit without a
    // broadcast.
    EXPECT_EQ(g_notes.back().words[0], 3u);
    const AcctCliUnlockStore& u = AcctCliGet()->unlocks;
    EXPECT_EQ(u.UnlockBits().size(), 2u);
    Send(R(17).U(40));
    // Without bit 40 the second word is zero and is dropped, which leaves 8, the value of bit 3.
    EXPECT_EQ(u.UnlockBits(), (std::vector<uint32_t>{8}));
    // Bit 200 would be in word 6 of a set that holds one word; clearing must neither grow the set
    // nor read past it.
    Send(R(17).U(200));  // beyond the set: nothing
    EXPECT_EQ(u.UnlockBits(), (std::vector<uint32_t>{8}));
    Send(R(17).U(3));
    EXPECT_TRUE(u.UnlockBits().empty());
    // Replacing takes the words as sent, trailing zeros included.
    Send(R(25).Words({1, 0, 0}, 8));
    EXPECT_EQ(u.UnlockBits(), (std::vector<uint32_t>{1, 0, 0}));
    Send(R(30).Words({5, 0}, 128));
    EXPECT_EQ(u.SkillBits(), (std::vector<uint32_t>{5, 0}));
    EXPECT_EQ(Codes().back(), ACCTCLI_NOTE_SKILLS_REPLACED);
}

TEST_F(AcctCli, UpgradeDataIsOverwrittenAppendedAndKeptBounded) {
    ConstItemPvpPlaceholderSetUpgrade(12, {0xABC, 77, 0, {9, 9}});
    Send(R(26).U(12).U(0).Words({1, 2}, 64));
    ASSERT_EQ(g_notes.back().code, ACCTCLI_NOTE_UPGRADE_SET);
    // The third word, 0xABC, is not in the message: it comes from the constant-table entry set
    // above.
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{12, 2, 0xABC, 1, 2}));
    const AcctCliUnlockStore& u = AcctCliGet()->unlocks;
    Send(R(26).U(12).U(1).Words({3, 4}, 64));  // same count: in place, quiet
    EXPECT_EQ(u.Committed().pool, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(g_notes.size(), 1u);
    Send(R(26).U(12).U(1).Words({5, 6, 7}, 64));  // another count: appended
    EXPECT_EQ(u.Committed().pool, (std::vector<uint32_t>{3, 4, 5, 6, 7}));
    // The new words start behind the old 3 and 4, which stay in the pool unused, so the entry's
    // offset moves from 0 to 2.
    EXPECT_EQ(u.FindCommitted(12)->offset, 2u);
    // Repeated changes of the count keep the pool within a bound.
    for (uint32_t i = 0; i < 2000; ++i) {
        // The count runs from 1 to 64 and starts over, so it differs from the one before each time
        // and no update fits in place. Appending alone would add 64,616 words, so the bound holds
        // only if dead words are reclaimed.
        std::vector<uint32_t> w(1 + i % 64, i);
        Send(R(26).U(12).U(1).Words(w, 64));
    }
    EXPECT_LE(u.Committed().pool.size(), 2u * 64 + 64 + 64);
    const AcctCliUpgradeIndex* e = u.FindCommitted(12);
    ASSERT_NE(e, nullptr);
    // The last round has i = 1999, and 1999 % 64 is 15, so 16 words of value 1999 must have
    // survived the reclaiming.
    EXPECT_EQ(e->count, 1999u % 64 + 1);
    EXPECT_EQ(u.Committed().pool[e->offset], 1999u);
    // Ids of 390 and above are refused.
    g_log.clear();
    // All three messages that take an upgrade id are tried, including 390, the first one refused.
    Send(R(26).U(390).U(0).Words({1}, 64));
    Send(R(27).U(500).Words({1}, 64));
    Send(R(18).U(390));
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], "Account message 26 dropped: PvP upgrade id above 389");
    // Upgrade 12 needs one word of bits; had 390 been accepted, the set would have grown to 13
    // words.
    EXPECT_EQ(u.Committed().hasData.size(), 1u);
    // Dropping clears the bit and the entry; an upgrade without account
    // data is described from its constant-table defaults.
    Send(R(18).U(12));
    EXPECT_EQ(g_notes.back().code, ACCTCLI_NOTE_UPGRADE_DROPPED);
    EXPECT_EQ(u.FindCommitted(12), nullptr);
    const uint16_t *d, *n;
    // The modifiers seen by the composer are the two nines of the constant-table entry, not the 16
    // words that the account held before.
    AcctCliUnlockGetUpgradeData(12, 0, &d, &n);
    EXPECT_EQ(ItemCliComposerLastCall().modifierCount, 2u);
    EXPECT_EQ(ItemCliComposerLastCall().modifiers[0], 9u);
    EXPECT_EQ(ItemCliComposerLastCall().type, 8u);
}

TEST_F(AcctCli, StagedUpgradesCommitSortedWhateverOrderTheyCameIn) {
    ConstItemPvpPlaceholderSetUpgrade(30, {0, 0, 0, {}});
    Send(R(27).U(30).Words({30}, 64));
    Send(R(27).U(2).Words({2, 2}, 64));
    Send(R(27).U(17).Words({17}, 64));
    Send(R(27).U(2).Words({22}, 64));  // sent twice: the last one holds
    const AcctCliUnlockStore& u = AcctCliGet()->unlocks;
    // Staged data alone does not count as loaded; that takes the commit, message 28.
    EXPECT_EQ(AcctCliUnlockIsLoaded(), 0u);
    // A reset between sessions empties only the staging area.
    Send(R(26).U(5).U(1).Words({5}, 64));
    AcctCliReset();
    EXPECT_TRUE(u.Staging().index.empty());
    EXPECT_NE(u.FindCommitted(5), nullptr);
    // The reset threw the staged entries away, so they are sent again, in the same mixed order.
    Send(R(27).U(30).Words({30}, 64));
    Send(R(27).U(2).Words({2, 2}, 64));
    Send(R(27).U(17).Words({17}, 64));
    Send(R(27).U(2).Words({22}, 64));
    Send(R(28));
    EXPECT_EQ(Codes().back(), ACCTCLI_NOTE_UPGRADES_COMMITTED);
    EXPECT_EQ(AcctCliUnlockIsLoaded(), 1u);
    EXPECT_EQ(u.FindCommitted(5), nullptr);  // replaced by the staged set
    ASSERT_EQ(u.Committed().index.size(), 3u);
    // Each id is looked up, since a search over a sorted index could miss entries that were
    // committed in arrival order. Upgrade 2 must hold 22 from its second message, not the earlier
    // pair.
    for (uint32_t id : {2u, 17u, 30u}) {
        const AcctCliUpgradeIndex* e = u.FindCommitted(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(u.Committed().pool[e->offset], id == 2 ? 22u : id);
        const uint16_t *d, *n;
        AcctCliUnlockGetUpgradeData(id, 0, &d, &n);  // found, not fatal
    }
    EXPECT_EQ(AcctCliUnlockGetUpgradeDataBits()[0], (1u << 2) | (1u << 17) | (1u << 30));
    EXPECT_TRUE(u.Staging().pool.empty());
    // An empty commit leaves the committed data empty.
    Send(R(28));
    EXPECT_TRUE(u.Committed().index.empty());
}

TEST_F(AcctCli, TemplateOperationsWorkOnTheContextsStore) {
    TestScratch scratch("AcctCli");
    // Set before the hooks are installed, because UserDir reads it when the store asks for the
    // folder.
    g_dir = scratch.Dir();
    // Saved twice and renamed at once: the file layer may still be writing
    // the saves on its disk thread when the rename deletes the old file.
    const AcctCliTemplateHooks hooks = {UserDir, nullptr};
    AcctCliTemplateSetHooks(&hooks);
    AcctCliTemplateLoadKind(ACCT_TEMPLATE_SKILLS);
    EXPECT_EQ(AcctCliTemplateIsKindLoaded(ACCT_TEMPLATE_SKILLS), 1);
    SkillTemplate s{};
    s.primary = 3;
    s.skills[0] = 12;
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Build", &s, nullptr), 1);
    // The save entry point always overwrites.
    s.skills[1] = 40;
    uint32_t status = 0;
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Build", &s, &status), 1);
    EXPECT_EQ(status, 3u);
    uint32_t cursor = 0;
    ASSERT_EQ(AcctCliTemplateEnum(ACCT_TEMPLATE_SKILLS, 0, &cursor), 1);
    EXPECT_EQ(std::u16string(AcctCliTemplateGetName(cursor)), u"Build");
    EXPECT_EQ(AcctCliTemplateGetFlags(cursor), ACCT_TEMPLATE_SKILLS);
    SkillTemplate read{};
    ASSERT_EQ(AcctCliTemplateDecodeSkills(cursor, &read, nullptr), 1);  // rename saves the decoded data
    ASSERT_EQ(AcctCliTemplateRename(cursor, u"Other", &status), 1) << status;
    // The enumeration starts over, so the check does not rely on the renamed template keeping its
    // id.
    cursor = 0;
    ASSERT_EQ(AcctCliTemplateEnum(ACCT_TEMPLATE_SKILLS, 0, &cursor), 1);
    SkillTemplate back{};
    ASSERT_EQ(AcctCliTemplateDecodeSkills(cursor, &back, nullptr), 1);
    EXPECT_EQ(back.skills[1], 40u);
    EXPECT_TRUE(std::filesystem::exists(g_dir + "/Templates/Skills/Other.txt"));
    EXPECT_FALSE(std::filesystem::exists(g_dir + "/Templates/Skills/Build.txt"));
    ASSERT_EQ(AcctCliTemplateDelete(cursor, nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(g_dir + "/Templates/Skills/Other.txt"));
    // The reset keeps the templates.
    AcctCliTemplateSaveSkills(0, u"Kept", &s, nullptr);
    // Unlike staged upgrades, which the same reset empties, the saved template must still be
    // listed.
    AcctCliReset();
    cursor = 0;
    EXPECT_EQ(AcctCliTemplateEnum(ACCT_TEMPLATE_SKILLS, 0, &cursor), 1);
}

}  // namespace
