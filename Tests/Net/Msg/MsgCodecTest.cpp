// The codec: golden byte strings from both encoders, the decoder fed every
// split of them, and the limits the decoder enforces on received data.
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Shared by the codec tests: Take appends one 64-byte copy per decoded message, and nothing
// empties it in between. A test has to clear it before its own feeds, or records from an earlier
// test enter its counts.
std::vector<Bytes> g_records;
int g_stopAfter = -1;  // handler returns 0 once this many records were taken

// Reads 64 bytes from record whatever the message's real size, so the decoder's buffer must be at
// least that long; Decoder's constructor sees to it. The record is copied, so a later message
// can't change what a test compares. With g_stopAfter at 1 the first record makes the size 1, 1 <
// 1 is false, and the handler returns 0.
int Take(const void* record, void*) {
    // Every test message's record fits in 64 bytes; the size check is the
    // caller's expected record.
    g_records.emplace_back(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + 64);
    return g_stopAfter < 0 || int(g_records.size()) < g_stopAfter;
}

// Appends instead of assigning, so an encoder may hand over one message in as many pieces as it
// likes and the result still compares as a whole.
void Collect(void* user, const void* data, uint32_t n) {
    auto* b = static_cast<Bytes*>(user);
    b->insert(b->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

// Descriptors of the golden cases.
const uint32_t kStr[] = {5, MsgField(MSG_FIELD_STRING, 4, 1)};
// The U32 stands once, ahead of the group; the small field after it repeats per element. An
// element takes four bytes in the record but one on the wire.
const uint32_t kGroup[] = {7, MsgField(MSG_FIELD_U32, 0), MsgField(MSG_FIELD_GROUP, 3), MsgField(MSG_FIELD_SMALL, 1)};
const uint32_t kSmall[] = {11, MsgField(MSG_FIELD_SMALLB, 2)};
const uint32_t kEmpty[] = {12};
// The count is in elements and its shift turns it into bytes: a maximum of 4 with shift 1 allows 4
// << 1 = 8 bytes of data.
const uint32_t kVar[] = {9, MsgField(MSG_FIELD_COUNT, 4, 1), MsgField(MSG_FIELD_VAR, 0)};
// Fixed-size fields of 8, 12 and 3 bytes, 23 together. The odd total lets the death test pass a
// record that is exactly one byte short.
const uint32_t kWide[] = {10, MsgField(MSG_FIELD_BYTES8, 0), MsgField(MSG_FIELD_BYTES12, 0),
                          MsgField(MSG_FIELD_FIXED, 3)};
const uint32_t kGroup0[] = {8, MsgField(MSG_FIELD_GROUP, 2), MsgField(MSG_FIELD_U32B, 0)};

constexpr uint32_t kChannel = 0x40;

// Both the tests and each Decoder call this, in whatever order gtest runs them, so the flag keeps
// the channel from being registered twice in one process.
void RegisterOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    // The number beside a descriptor is its length in words with the code included: kGroup is the
    // code and three fields, so 4. Codes run from 5 to 12 with 6 left out, and two tests rely on
    // that gap.
    const MsgSendEntry send[] = {{kStr, 2}, {kGroup, 4}, {kSmall, 2}, {kEmpty, 1}, {kVar, 3}, {kWide, 4}, {kGroup0, 3}};
    const MsgRecvEntry recv[] = {{kStr, 2, Take},   {kGroup, 4, Take}, {kSmall, 2, Take}, {kEmpty, 1, Take},
                                 {kVar, 3, Take},   {kWide, 4, Take},  {kGroup0, 3, Take}};
    MsgChannelRegister(kChannel, 0, send, 7, recv, 7);
}

// One message in its three forms. Both encoders must turn the sender's form into wire, and the
// decoder must turn wire into decoded, so a new entry is covered in both directions. It also needs
// a case in Words for its code.
struct Golden {
    const char*     name;
    const uint32_t* desc;
    uint32_t        words;
    Bytes           record;  // as the sender lays it out (N elements for a group)
    Bytes           wire;
    Bytes           decoded; // the unpacked record the decoder produces (zeros beyond)
};

Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Golden> Goldens() {
    std::vector<Golden> g;
    // The record holds all four units of the string field, terminator and padding included. The
    // wire has a two-byte length of 2 and then just the two units, without a terminator.
    Bytes str = Cat({U32(5), {0x61, 0, 0x62, 0, 0, 0, 0, 0}});
    g.push_back({"string", kStr, 2, str, {0x05, 0x00, 0x02, 0x00, 0x61, 0x00, 0x62, 0x00}, str});
    // Three element slots for a maximum of 3, though the count is 2. The wire carries the count as
    // one byte and then 0x11 and 0x22; the unused third slot isn't sent.
    Bytes grp = Cat({U32(7), U32(9), U32(2), U32(0x11), U32(0x22), U32(0)});
    g.push_back({"group", kGroup, 4, grp, {0x07, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x11, 0x22}, grp});
    Bytes sm = Cat({U32(11), U32(0x1234)});
    g.push_back({"small", kSmall, 2, sm, {0x0B, 0x00, 0x34, 0x12}, sm});
    g.push_back({"empty", kEmpty, 1, U32(12), {0x0C, 0x00}, U32(12)});
    // Count 3 with shift 1 means 6 data bytes. The two zeros after them fill the record up to the
    // maximum of 8 and stay off the wire.
    Bytes var = Cat({U32(9), U32(3), {1, 2, 3, 4, 5, 6, 0, 0}});
    g.push_back({"variable", kVar, 3, var, {0x09, 0x00, 0x03, 0x00, 1, 2, 3, 4, 5, 6}, var});
    Bytes wide;
    for (int i = 0; i < 23; ++i) wide.push_back(uint8_t(0xA0 + i));
    g.push_back({"wide", kWide, 4, Cat({U32(10), wide}), Cat({{0x0A, 0x00}, wide}), Cat({U32(10), wide})});
    // The sender still lays out both element slots, 16 bytes in all, but with a count of 0 the
    // wire ends after the count byte.
    Bytes g0 = Cat({U32(8), U32(0), U32(0), U32(0)});
    g.push_back({"group of none", kGroup0, 3, g0, {0x08, 0x00, 0x00}, Cat({U32(8), U32(0)})});
    return g;
}

// The word form of a golden record.
std::vector<MsgWord> Words(const Golden& c, std::vector<std::u16string>& keep) {
    // Takes four record bytes as one word. The word encoder gets the 8-byte and 12-byte fields by
    // value this way, as two and three words, while the 3-byte field goes in as a pointer.
    auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, c.record.data() + at, 4); return MsgWord(v); };
    const uint8_t* r = c.record.data();
    switch (c.desc[0]) {
    // The word holds a pointer into the string, so keep must outlive the encoder call. Adding a
    // second string could move the first and leave its pointer dangling; the caller therefore uses
    // a new vector for each case.
    case 5: keep.push_back(u"ab"); return {5, MsgWord(keep.back().c_str())};
    case 7: return {7, 9, 2, 0x11, 0x22};
    case 11: return {11, 0x1234};
    case 12: return {12};
    // The data starts at offset 8, after the four-byte code and the four-byte count.
    case 9: return {9, 3, MsgWord(r + 8)};
    case 10: return {10, u32(4), u32(8), u32(12), u32(16), u32(20), MsgWord(r + 24)};
    case 8: return {8, 0};
    }
    return {};
}

// Holds one decoding state over any number of Feed calls. MsgDecoderInit is given the address of
// buffer_, so the buffer must not be resized afterwards.
class Decoder {
public:
    Decoder() {
        RegisterOnce();
        channel_ = MsgChannelAcquire(kChannel, 0, &size_);
        // Short messages could make the channel's record size less than the 64 bytes Take copies.
        // The zero fill also gives the expected records their zeros beyond the decoded fields.
        buffer_.assign(size_ < 64 ? 64 : size_, 0);
        MsgDecoderInit(&d_, channel_, buffer_.data(), uint32_t(buffer_.size()));
    }
    ~Decoder() { MsgChannelRelease(channel_); }
    // 1 while decoding goes on.
    int Feed(const uint8_t* p, size_t n, uint32_t* why) {
        // Only the input window is replaced; bits held from an unfinished field stay in the
        // reader. The caller's bytes are needed just for this call, which is why a test can feed
        // the address of a loop variable.
        d_.reader.cursor = p;
        d_.reader.end = p + n;
        return MsgDecoderRun(&d_, nullptr, why);
    }

private:
    MsgChannel* channel_;
    uint32_t size_ = 0;
    Bytes buffer_;
    MsgDecoder d_;
};

}  // namespace

TEST(MsgCodec, BothEncodersWriteTheGoldenBytes) {
    RegisterOnce();
    MsgChannel* ch = MsgChannelAcquire(kChannel, 0, nullptr);
    for (const Golden& c : Goldens()) {
        SCOPED_TRACE(c.name);
        Bytes fromRecord, fromWords;
        MsgOut a{&fromRecord, Collect}, b{&fromWords, Collect};
        MsgEncodeRecord(MsgChannelSendEntry(ch, c.desc[0]), uint32_t(c.record.size()), c.record.data(), &a);
        std::vector<std::u16string> keep;
        std::vector<MsgWord> w = Words(c, keep);
        MsgEncodeWords(MsgChannelSendEntry(ch, c.desc[0]), w.data(), uint32_t(w.size()), &b);
        EXPECT_EQ(fromRecord, c.wire);
        EXPECT_EQ(fromWords, c.wire);
    }
    MsgChannelRelease(ch);
}

TEST(MsgCodec, DecoderResumesAtEveryByteOfEveryField) {
    for (const Golden& c : Goldens()) {
        SCOPED_TRACE(c.name);
        Bytes want = c.decoded;
        // Take stores 64 bytes, so the expected record is padded with zeros to the same length.
        // Stray bytes written past the record's end would show up as a mismatch.
        want.resize(64, 0);
        // Both ends are included: cut 0 makes the first feed empty and the last cut makes the
        // second one empty. An empty feed must return 1 and deliver nothing.
        for (size_t cut = 0; cut <= c.wire.size(); ++cut) {
            g_records.clear();
            Decoder d;
            uint32_t why;
            EXPECT_EQ(d.Feed(c.wire.data(), cut, &why), 1);
            EXPECT_EQ(d.Feed(c.wire.data() + cut, c.wire.size() - cut, &why), 1);
            ASSERT_EQ(g_records.size(), 1u) << "cut at " << cut;
            EXPECT_EQ(g_records[0], want) << "cut at " << cut;
        }
        // One byte at a time, twice in a row: the second message starts clean.
        g_records.clear();
        Decoder d;
        uint32_t why;
        for (int rep = 0; rep < 2; ++rep)
            for (uint8_t byte : c.wire) ASSERT_EQ(d.Feed(&byte, 1, &why), 1);
        ASSERT_EQ(g_records.size(), 2u);
        EXPECT_EQ(g_records[1], want);
    }
}

// Each refused length or count is the last thing in its input, so the decoder has to refuse on
// that value alone, before any element arrives. With a string maximum of 4, length 3 passes and 4
// fails, since the terminator needs a unit; a count of 4 against 4 still passes.
TEST(MsgCodec, ReceivedDataBeyondItsLimitsStopsDecoding) {
    struct Case {
        const char* name;
        Bytes       wire;
        int         result;
        uint32_t    why;
        size_t      records;
    } cases[] = {
        {"string of N-1 units", {5, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0}, 1, MSG_DECODE_OK, 1},
        {"string of N units", {5, 0, 4, 0}, 0, MSG_DECODE_STRING_TOO_LONG, 0},
        {"count at its maximum", {9, 0, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 1, MSG_DECODE_OK, 1},
        {"count above its maximum", {9, 0, 5, 0}, 0, MSG_DECODE_COUNT_TOO_BIG, 0},
        {"group above its maximum", {7, 0, 1, 0, 0, 0, 4}, 0, MSG_DECODE_GROUP_TOO_BIG, 0},
        {"unknown code in the table's gap", {6, 0}, 0, MSG_DECODE_UNKNOWN_CODE, 0},
        {"code past the table", {0x34, 0x12}, 0, MSG_DECODE_UNKNOWN_CODE, 0},
        {"a good message, then an unknown one", {12, 0, 99, 0, 12, 0}, 0, MSG_DECODE_UNKNOWN_CODE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_records.clear();
        Decoder d;
        // A starting value other than the expected ones shows that the decoder sets the reason on
        // success too.
        uint32_t why = 99;
        EXPECT_EQ(d.Feed(c.wire.data(), c.wire.size(), &why), c.result);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(g_records.size(), c.records);
    }
}

// The input holds three complete messages, yet only the first may reach the handler. The two left
// over must not be decoded in the same call.
TEST(MsgCodec, HandlerReturningZeroStopsBeforeTheNextMessage) {
    g_records.clear();
    g_stopAfter = 1;
    Decoder d;
    const Bytes wire = {12, 0, 12, 0, 12, 0};
    uint32_t why;
    EXPECT_EQ(d.Feed(wire.data(), wire.size(), &why), 0);
    EXPECT_EQ(why, MSG_DECODE_HANDLER_STOP);
    EXPECT_EQ(g_records.size(), 1u);
    // The limit is global; left at 1 it would end decoding early in whichever test runs next.
    g_stopAfter = -1;
}

TEST(MsgCodec, ByteReaderTakesLowBytesFirstAndKeepsAPartialRead) {
    const uint8_t in[] = {0x78, 0x56, 0x34, 0x12};
    // The end is set after two of the four bytes, so a 32-bit read runs dry halfway.
    MsgByteReader r{in, in + 2, 0, 0};
    uint32_t v = 0;
    EXPECT_EQ(MsgByteReaderRead(&r, 32, 0xFFFFFFFF, &v, 4), 0);  // two bytes held
    // Only the end moves. The cursor already stands behind the two bytes taken, and reading them
    // again would give a wrong value.
    r.end = in + 4;
    EXPECT_EQ(MsgByteReaderRead(&r, 32, 0xFFFFFFFF, &v, 4), 1);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(r.bits, 0u);
    r = MsgByteReader{in, in + 4, 0, 0};
    v = 0;
    EXPECT_EQ(MsgByteReaderRead(&r, 16, 0x00FF, &v, 4), 1);  // the mask keeps the low byte only
    EXPECT_EQ(v, 0x78u);
}

// Works on raw type numbers. A string of at most 4 units adds 8 bytes, and a count of at most 10
// with shift 2 adds 4 + 40. Byte fields aren't rounded up: 5 and 1 after the code give 10.
TEST(MsgCodec, ValidationSizesRecordsAndGroups) {
    struct Case { std::vector<uint32_t> desc; uint32_t size; } cases[] = {
        {{1}, 4},
        {{1, MsgField(0, 0), MsgField(2, 0), MsgField(3, 0)}, 4 + 4 + 8 + 12},
        {{1, MsgField(5, 5), MsgField(9, 1)}, 4 + 5 + 1},
        {{1, MsgField(7, 4, 1)}, 4 + 8},
        {{1, MsgField(11, 10, 2), MsgField(6, 0)}, 4 + 4 + 40},
        // fields after the group are counted N + 1 times
        {{1, MsgField(0, 0), MsgField(12, 3), MsgField(4, 1)}, 4 + 4 + 4 + 4 * 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsgDescValidate(c.desc.data(), uint32_t(c.desc.size()), 512), c.size);
}

using MsgCodecDeathTest = ::testing::Test;

TEST(MsgCodecDeathTest, CatalogueAndSenderErrorsAreFatal) {
    // In this style gtest starts the test program again for each death check and runs the test up
    // to that statement, so the setup above a check has to be repeatable in a new process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* name; std::vector<uint32_t> desc; uint32_t limit; } bad[] = {
        {"type above 12", {1, 13}, 512},
        {"small field of 5 bytes", {1, MsgField(4, 5)}, 512},
        {"fixed field beyond the wire limit", {1, MsgField(5, 513)}, 512},
        {"odd string maximum", {1, MsgField(7, 3, 1)}, 512},
        {"string without shift 1", {1, MsgField(7, 4, 0)}, 512},
        {"variable field without a count", {1, MsgField(6, 0)}, 512},
        {"count not followed by a variable field", {1, MsgField(11, 4), MsgField(0, 0)}, 512},
        {"two groups", {1, MsgField(12, 2), MsgField(0, 0), MsgField(12, 2), MsgField(0, 0)}, 512},
        {"group of 129", {1, MsgField(12, 129), MsgField(0, 0)}, 4096},
        {"group with nothing after it", {1, MsgField(12, 2)}, 512},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // The pattern is a list of alternatives, and a case passes when any one of them is in the
        // output. If an assertion in MsgDescValidate is reworded, its text here has to change with
        // it.
        EXPECT_DEATH(MsgDescValidate(c.desc.data(), uint32_t(c.desc.size()), c.limit), "Assertion: (groupCount == 0|i \\+ 1 < words|n >= 1 && n <= 4 && n <= wireLimit|n >= 1 && n <= MSG_GROUP_MAX|n >= 1 && n <= wireLimit|n >= 1 && n <= wireLimit / 2 && n % 2 == 0 && s == 1|needVar|type <= MSG_FIELD_TYPE_MAX|type == 6 \\|\\| type == 10)");
    }
    RegisterOnce();
    MsgChannel* ch = MsgChannelAcquire(kChannel, 0, nullptr);
    Bytes sink;
    MsgOut out{&sink, Collect};
    // A record one byte short, and a string that is not shorter than its maximum.
    Bytes shortRecord = Cat({U32(10), Bytes(22, 0)});
    // The record has 4 + 22 = 26 bytes where code 10 needs 4 + 23 = 27. The message names the
    // code, so the match also shows which descriptor was meant.
    EXPECT_DEATH(MsgEncodeRecord(MsgChannelSendEntry(ch, 10), uint32_t(shortRecord.size()), shortRecord.data(), &out),
                 "MsgDefErr: 10");
    // All four units are letters, so the length found is 4 and 4 < 4 fails: the terminator has no
    // place.
    Bytes full = Cat({U32(5), {'a', 0, 'b', 0, 'c', 0, 'd', 0}});
    EXPECT_DEATH(MsgEncodeRecord(MsgChannelSendEntry(ch, 5), uint32_t(full.size()), full.data(), &out), "Assertion: l < n");
    // Code 10 takes seven words: the code, two, three and a pointer. Three are given.
    const MsgWord tooFew[] = {10, 1, 2};
    EXPECT_DEATH(MsgEncodeWords(MsgChannelSendEntry(ch, 10), tooFew, 3, &out), "MsgDefErr: 10");
    // Code 6 lies between registered codes, so the table has a slot for it, but one without a
    // descriptor.
    EXPECT_DEATH(MsgChannelSendEntry(ch, 6), "Assertion: e->desc != nullptr");
    MsgChannelRelease(ch);
}
