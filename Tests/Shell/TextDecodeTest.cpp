// The string cache and decoding: delivery order, nested strings, eviction,
// damaged and missing files, record unpacking, cancelling and the check of
// the finished text.
#include "Base/Crypt/CptApi.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Tests/Shell/TextTestUtil.h"
#include "Tests/Support/Scaling.h"

namespace {

using texttest::PlainRecord;
using texttest::TextFixture;
using texttest::Words;
using texttest::Logged;

class TextDecode : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        Register(0, 2, 16);
        WriteFile(0, 0, 16, {u"zero", u"one", u"%num1% item[s]", u"<%str1%>", u"a%%b", u"%bogus%x", u"cut %num1",
                             u"%NUM1%", u"[the] %str1%", u"outer(%str1%)", u"tab\there", u"%str2%|%str1%", u"123456789\x1f"});
        WriteFile(0, 1, 16, {u"sixteen"});
    }
};

TEST_F(TextDecode, SubstitutionAndNumberMarkup) {
    struct Case { const TextWord* text; std::u16string shown; } cases[] = {
        {TextEncodeId(0), u"zero"},
        {TextEncodeIdArgs(2, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END), u"1 item"},
        {TextEncodeIdArgs(2, TEXT_PARAM_NUM1, 0u, TEXT_PARAM_END), u"0 items"},
        {TextEncodeIdArgs(2, TEXT_PARAM_NUM1, 1234567u, TEXT_PARAM_END), u"1,234,567 items"},
        {TextEncodeIdArgs(3, TEXT_PARAM_STR1, u"x[y]", TEXT_PARAM_END), u"<x[y]>"},
        {TextEncodeId(4), u"a%b"},
        {TextEncodeId(5), u"x"},             // a name that selects nothing goes with its percent signs
        {TextEncodeIdArgs(6, TEXT_PARAM_NUM1, 5u, TEXT_PARAM_END), u"cut "},
        {TextEncodeIdArgs(7, TEXT_PARAM_NUM1, 12u, TEXT_PARAM_END), u"12"},
        {TextEncodeId(7), u""},              // a missing parameter shows nothing
        {TextEncodeIdArgs(11, TEXT_PARAM_STR1, u"b", TEXT_PARAM_STR2, u"a", TEXT_PARAM_STR1, u"z", TEXT_PARAM_END),
         u"a|b"},
        {TextConcatId(TextEncodeId(0), 1), u"zeroone"},
        {TextEncodeId(16), u"sixteen"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, Decode(c.text).text) << texttest::Narrow(c.shown);
}

TEST_F(TextDecode, NestedStringsResolveFromTheInsideOut) {
    const TextWord* inner = TextEncodeIdArgs(3, TEXT_PARAM_STR1, u"in", TEXT_PARAM_END);
    const TextWord* text = TextEncodeIdArgs(9, TEXT_PARAM_SEG1, inner, TEXT_PARAM_END);
    Array<uint32_t> ids(64);
    TextParseCollectIds(C(), text, text + TextLength(text) + 1, &ids);
    ASSERT_EQ(1u, ids.count);
    EXPECT_EQ(3u, ids[0]);
    EXPECT_EQ(u"outer(<in>)", Decode(text).text);
    // Same id twice, both resolvable: one delivery serves both.
    EXPECT_EQ(u"zerozero", Decode(TextConcatId(TextEncodeId(0), 0)).text);
    // A resolved inner segment with an article before it.
    EXPECT_EQ(u"the <Bob>",
              Decode(TextEncodeIdArgs(8, TEXT_PARAM_SEG1, TextEncodeIdArgs(3, TEXT_PARAM_STR1, u"Bob", TEXT_PARAM_END),
                                      TEXT_PARAM_END))
                  .text);
}

TEST_F(TextDecode, CachedStringsCallBackBeforeTheDecodeReturns) {
    Decode(TextEncodeId(1));  // loads the file
    Result r;
    TextDecodeAsync(TextEncodeId(1), OnDecoded, reinterpret_cast<uintptr_t>(&r));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(u"one", r.text);
}

TEST_F(TextDecode, CancelledRequestsNeverCallBackAndAreReused) {
    // File 1 is not there yet: the decode waits for it.
    ASSERT_EQ(0, unlink(FilePath(0, 1).c_str()));
    Result r;
    TextDecodeAsync(TextEncodeId(16), OnDecoded, reinterpret_cast<uintptr_t>(&r));
    EXPECT_FALSE(r.done);
    TextCancelDecode(OnDecoded, reinterpret_cast<uintptr_t>(&r));
    TextCancelDecode(OnDecoded, reinterpret_cast<uintptr_t>(&r));  // twice: nothing
    TextCancelDecode(OnDecoded, 12345);                           // no such pair: nothing
    EXPECT_EQ(0u, ListCount(&C()->freeRequests));
    WriteFile(0, 1, 16, {u"sixteen"});
    StepUntil([&] { return ListCount(&C()->freeRequests) == 1; });
    EXPECT_FALSE(r.done);
    EXPECT_EQ(1u, ListCount(&C()->freeRequests));
    EXPECT_EQ(0u, ListCount(&C()->active));
}

TEST_F(TextDecode, ControlCharactersEmptyTheTextAndAreLogged) {
    Result r = Decode(TextEncodeId(10));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(u"", r.text);
    // "tab\there" is 8 units: one line of eight; the tab travels as 26.
    EXPECT_TRUE(LoggedContains("Invalid string:"));
    EXPECT_TRUE(LoggedContains("0074 0061 0062 001a 0068 0065 0072 0065 "));
    // Ten units: two lines, of eight and two.
    Logged().clear();
    EXPECT_EQ(u"", Decode(TextEncodeId(12)).text);
    EXPECT_TRUE(LoggedContains("0031 0032 0033 0034 0035 0036 0037 0038 "));
    EXPECT_TRUE(LoggedContains("0039 001f "));
}

TEST_F(TextDecode, IdsOutsideTheFilesShowNoTextInsteadOfAsserting) {
    // Row 0 has two files of 16 strings: id 40 lies beyond them.
    Result r = Decode(TextEncodeId(40));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(u"", r.text);
    EXPECT_TRUE(LoggedContains("string 40 is not in the files of language 0"));
    // Language 11 has no files at all.
    TextSetLanguage(11);
    r = Decode(TextEncodeId(1));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(u"", r.text);
}

TEST_F(TextDecode, AnEmptyTextIsReportedMissingOncePerIdAndLanguage) {
    // Ids 13 to 15 are empty in file 0, id 17 in file 1; a text that is
    // there is not reported.
    EXPECT_EQ(u"zero", Decode(TextEncodeId(0)).text);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(u"", Decode(TextEncodeId(14)).text);
        EXPECT_EQ(u"", Decode(TextEncodeId(17)).text);
        // Evicted and asked for again: still said only once.
        TextUpdate(60001);
    }
    EXPECT_EQ(1, LoggedCount("text id 14 is missing from the data (language 0)"));
    EXPECT_EQ(1, LoggedCount("text id 17 is missing from the data (language 0)"));
    EXPECT_EQ(2, LoggedCount("is missing from the data"));

    // A text the program carries itself fills an empty one (with its
    // placeholders); only the rest is reported.
    TextSetFallback([](uint32_t language, uint32_t id) -> const char16_t* {
        return language == 0 && id == 15 ? u"own %str1%" : nullptr;
    });
    EXPECT_EQ(u"own x", Decode(TextEncodeIdArgs(15, TEXT_PARAM_STR1, u"x", TEXT_PARAM_END)).text);
    EXPECT_EQ(u"", Decode(TextEncodeId(13)).text);
    TextSetFallback(nullptr);
    EXPECT_EQ(0, LoggedCount("text id 15 is missing"));
    EXPECT_EQ(1, LoggedCount("text id 13 is missing"));
}

TEST_F(TextDecode, EvictionAfterAMinuteAtMost128AStep) {
    Decode(TextEncodeId(1));
    auto* e = static_cast<TextStringEntry*>(HashFirst(&C()->cache.strings));
    ASSERT_TRUE(e);
    const uint32_t used = e->lastUse, stored = HashCount(&C()->cache.strings);
    TextUpdate(used + 60000 - C()->cache.total);
    EXPECT_EQ(stored, HashCount(&C()->cache.strings)) << "used 60000 ms ago stays";
    TextUpdate(1);
    EXPECT_EQ(0u, HashCount(&C()->cache.strings)) << "used 60001 ms ago goes";

    // 200 evictable entries take two steps.
    for (uint32_t id = 0; id < 200; ++id) {
        auto* s = new (MemAlloc(sizeof(TextStringEntry), 0, "test", 1)) TextStringEntry;
        s->id = 1000 + id;
        s->language = 0;
        s->lastUse = C()->cache.total;
        s->record = static_cast<uint8_t*>(MemAlloc(6, 0, "test", 2));
        HashAdd(&C()->cache.strings, s, s->id);
    }
    const uint32_t before = HashCount(&C()->cache.strings);
    TextUpdate(60001);
    EXPECT_EQ(before - 128, HashCount(&C()->cache.strings));
    TextUpdate(0);
    EXPECT_EQ(0u, HashCount(&C()->cache.strings));
}

TEST_F(TextDecode, AStringStuckLoadingDoesNotStopEviction) {
    // File 1 never arrives; its string keeps waiting at the old end of the
    // list while the strings of file 0 grow old behind it.
    ASSERT_EQ(0, unlink(FilePath(0, 1).c_str()));
    Result stuck;
    TextDecodeAsync(TextEncodeId(16), OnDecoded, reinterpret_cast<uintptr_t>(&stuck));
    Decode(TextEncodeId(1));
    ASSERT_GT(HashCount(&C()->cache.strings), 2u);
    TextUpdate(60001);
    EXPECT_EQ(1u, HashCount(&C()->cache.strings));
    EXPECT_FALSE(stuck.done);
    // The file arrives after all: the waiting decode completes.
    WriteFile(0, 1, 16, {u"late"});
    StepUntil([&] { return stuck.done; });
    EXPECT_EQ(u"late", stuck.text);
}

TEST_F(TextDecode, ADamagedFileIsRejectedOnceAndItsStringsShowNoText) {
    // The third record runs one byte past the end of the content.
    std::vector<uint8_t> bytes;
    for (auto t : {u"aa", u"bb"}) {
        auto r = PlainRecord(t);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    auto r = PlainRecord(u"cc");
    r.pop_back();
    bytes.insert(bytes.end(), r.begin(), r.end());
    WriteBytes(FilePath(0, 1), bytes);
    Result third = Decode(TextEncodeId(18));
    EXPECT_TRUE(third.done);
    EXPECT_EQ(u"", third.text);
    EXPECT_EQ(1, LoggedCount("Invalid text string file data at language 0 string 18"));
    // Records before the damage were kept; later misses do not reload it.
    EXPECT_EQ(u"bb", Decode(TextEncodeId(17)).text);
    EXPECT_EQ(u"", Decode(TextEncodeId(20)).text);
    EXPECT_EQ(1, LoggedCount("Invalid text string file data"));
}

TEST_F(TextDecode, RecordsThatCannotBeWalkedMarkTheFileDamaged) {
    struct Case { std::vector<uint8_t> record; } cases[] = {
        {{6, 0, 0, 0, 17, 0}},  // 17 bits
        {{6, 0, 0, 0, 0, 0}},   // no bits
        {{3, 0, 0, 0, 16, 0}},  // smaller than its header
        {{0, 0, 0, 0, 16, 0}},
    };
    uint32_t index = 0;
    for (const Case& c : cases) {
        Logged().clear();
        WriteBytes(FilePath(0, 1), c.record);
        const uint32_t id = 16 + index++;
        // Each case needs a file not yet known to be damaged: a fresh context.
        ExeSetContext(nullptr);
        PropDestroy(block);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        Register(0, 2, 16);
        EXPECT_EQ(u"", Decode(TextEncodeId(id)).text);
        EXPECT_TRUE(LoggedContains("Invalid text string file data at language 0 string 16")) << index;
    }
}

TEST_F(TextDecode, RecordUnpacking) {
    auto decode = [&](std::vector<uint8_t> r, uint64_t key = 0) {
        r[0] = uint8_t(r.size());
        return std::u16string(TextDecodeRecord(C(), key, r.data()));
    };
    EXPECT_EQ(u"", decode({0, 0, 0, 0, 16, 0}));
    EXPECT_EQ(u"", decode({0, 0, 0x00, 0x04, 6, 0}));
    // Six bits, base 0x400, code 33: unit 0x401.
    EXPECT_EQ(u"\u0401", decode({0, 0, 0x00, 0x04, 6, 0, 33}));
    // Codes 1..31 from the shared table: 2 is the space, 15 the digit 0.
    EXPECT_EQ(u" 0", decode({0, 0, 0x41, 0, 8, 0, 2, 15}));
    // Base 0 with 16 bits and an odd payload: packed 16-bit codes.
    EXPECT_EQ(std::u16string(u"\u0021"), decode({0, 0, 0, 0, 16, 0, 0x41, 0x00, 0x00}).substr(0, 1));
    EXPECT_EQ(u"hi", decode({0, 0, 0, 0, 16, 0, 'h', 0, 'i', 0}));

    // An enciphered payload: the key's eight bytes, little-endian, derive the
    // stream key.
    const uint64_t key = 0x1122334455667788ull;
    uint8_t kb[8];
    for (int i = 0; i < 8; ++i) kb[i] = uint8_t(key >> (8 * i));
    Array<uint8_t> derived(20), cipher(16);
    CptKeyDerive(CPT_KIND_RC4, 8, kb, &derived);
    Handle k = CptKeyCreate(CPT_KIND_RC4, derived.count, derived.data);
    const uint8_t plain[4] = {'o', 0, 'k', 0};
    CptKeyCrypt(k, &cipher, 4, plain);
    HandleClose(k);
    std::vector<uint8_t> r = {0, 0, 0, 0, 16, 0};
    r.insert(r.end(), cipher.data, cipher.data + 4);
    EXPECT_EQ(u"ok", decode(r, key));
    EXPECT_NE(u"ok", decode(r, 0));
}

TEST_F(TextDecode, TheKeyOfThePieceIsUsed) {
    // A server string: id 1 with a key; the record is deciphered with it.
    const uint64_t key = 0x7F00ull * 0x7F00ull + 77;
    uint8_t kb[8];
    for (int i = 0; i < 8; ++i) kb[i] = uint8_t(key >> (8 * i));
    Array<uint8_t> derived(20), cipher(16);
    CptKeyDerive(CPT_KIND_RC4, 8, kb, &derived);
    Handle k = CptKeyCreate(CPT_KIND_RC4, derived.count, derived.data);
    const uint8_t plain[6] = {'s', 0, 'e', 0, 'c', 0};
    CptKeyCrypt(k, &cipher, 6, plain);
    HandleClose(k);
    std::vector<uint8_t> rec = {12, 0, 0, 0, 16, 0};
    rec.insert(rec.end(), cipher.data, cipher.data + 6);
    std::vector<uint8_t> file;
    for (int i = 0; i < 16; ++i) {
        auto r = i == 1 ? rec : PlainRecord(u"");
        file.insert(file.end(), r.begin(), r.end());
    }
    WriteBytes(FilePath(0, 0), file);
    Array<TextWord> words(16);
    ArrayAdd(&words, (TextWord)0x0101);
    TextAppendValue(&words, 0);  // placeholder, replaced below
    ArrayTruncate(&words, 1);
    // Key value words: 0x7F00^2 + 77 in three words, the first with bit 15.
    for (TextWord w : {TextWord(0x8101), TextWord(0x8100), TextWord(0x0100 + 77)}) ArrayAdd(&words, w);
    ArrayAdd(&words, (TextWord)0);
    ASSERT_TRUE(TextIsValid(words.data));
    EXPECT_EQ(u"sec", Decode(words.data).text);
}

}  // namespace

namespace {

// A text of many pieces, each naming a string of its own (as a server's
// coded string can, up to about 3,900 pieces), decodes in time linear in
// its pieces: doubling them at most doubles the time, where rewriting the
// whole text once per arriving string would give about 4.
class TextDecodeScaling : public TextFixture {
protected:
    static constexpr uint32_t kStrings = 8192;
    void SetUp() override {
        TextFixture::SetUp();
        Register(0, 1, kStrings);
        WriteFile(0, 0, kStrings, std::vector<std::u16string>(kStrings, u"ab"));
    }
};

TEST_F(TextDecodeScaling, TimeGrowsLinearlyWithThePieces) {
    ASSERT_EQ(u"ab", Decode(TextEncodeId(1)).text);  // the file is in memory from here on
    const double ratio = scaling::DoublingRatio(1024, 3, [&](uint32_t n) {
        Array<TextWord> text(128);
        TextEncodeToArray(&text, 0);
        for (uint32_t id = 1; id < n; ++id) TextAppendToArray(&text, id);
        Result r;
        scaling::Stopwatch watch;
        TextDecodeAsync(text.data, OnDecoded, reinterpret_cast<uintptr_t>(&r));
        const double seconds = watch.Seconds();
        EXPECT_TRUE(r.done);  // every string was cached: it called back at once
        EXPECT_EQ(r.text.size(), 2 * size_t(n));
        return seconds;
    });
    EXPECT_LT(ratio, 3.0);
}

}  // namespace

namespace {

// String files named by archive file id: the request callback is asked once
// per file, on its first load attempt, and the load goes on polling until
// the file is there.
std::vector<uint32_t> s_requested;
void Requested(uint32_t fileId) { s_requested.push_back(fileId); }

class TextArchiveFiles : public TextFixture {
protected:
    HArchive archive = nullptr;
    char16_t names[2][4];
    void SetUp() override {
        TextFixture::SetUp();
        s_requested.clear();
        const std::u16string path = texttest::Wide(dir + "/Text.dat");
        uint32_t error = 0;
        archive = FileOpenArchive(path.c_str(), 3, &error, nullptr);
        ASSERT_TRUE(archive) << error;
        ExeSetContext(nullptr);  // the default archive is set outside any context
        FileSetDefaultArchive(archive);
        ExeSetContext(block);
        FileNameFromId(5000, names[0]);
        FileNameFromId(5001, names[1]);
        const char16_t* list[2] = {names[0], names[1]};
        TextSetCacheCallback(Requested, 16);
        TextSetLanguageFiles(0, 2, list);
    }
    void TearDown() override {
        ExeSetContext(nullptr);
        FileSetDefaultArchive(nullptr);
        HandleClose(archive);
        ExeSetContext(block);
        TextFixture::TearDown();
    }
    void Store(uint32_t fileId, const std::u16string& first) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < 16; ++i) {
            auto r = PlainRecord(i == 0 ? first : u"");
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        HFile f = FileOpenArchiveId(fileId, FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, bytes.data(), (uint32_t)bytes.size());
        HandleClose(f);
    }
};

TEST_F(TextArchiveFiles, AMissingFileIsRequestedOnceAndReadWhenItArrives) {
    Result r;
    TextDecodeAsync(TextEncodeId(16), OnDecoded, reinterpret_cast<uintptr_t>(&r));
    ASSERT_EQ(std::vector<uint32_t>{5001}, s_requested);
    for (int i = 0; i < 40; ++i) TextUpdate(16);  // retried on its schedule, not requested again
    EXPECT_FALSE(r.done);
    EXPECT_EQ(std::vector<uint32_t>{5001}, s_requested);
    Store(5001, u"arrived");
    StepUntil([&] { return r.done; });
    EXPECT_EQ(u"arrived", r.text);
    // Evicted and needed again: the file is read from the archive without a
    // new request.
    TextUpdate(60001);
    EXPECT_EQ(u"arrived", Decode(TextEncodeId(16)).text);
    EXPECT_EQ(std::vector<uint32_t>{5001}, s_requested);
}

}  // namespace
