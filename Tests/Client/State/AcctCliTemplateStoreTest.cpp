// The build template store against real folders: listing, decoding codes
// made by the independent encoder (Tools/Data/tplcode), saving, renaming,
// deleting, and names that must stay inside the kind folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/rtl/Log.h"
#include "Client/State/AcctCliTemplateStore.h"
#include "Tests/Base/Exe/DiskGate.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Tests/Support/TestScratch.h"

namespace fs = std::filesystem;

namespace {

// Codes made by Tools/Data/tplcode from the records beside them.
struct SkillCase {
    // The code string; its length comes from strlen when it is decoded, so it has no line end or
    // padding.
    const char*   code;
    SkillTemplate record;
};
// In each record the third number matches the length of the two lists after it: 3, 0 and 12, so
// the cases cover a partly filled, an empty and a long table. List entries left out here are zero.
// The tests compare with memcmp over the whole struct, so decoding has to leave the unused slots
// zero as well.
const SkillCase kSkillCodes[] = {
    {"OwcDjWgoTAgAwAQXNAQTA9BAE", {3, 7, 3, {12, 5, 40}, {10, 8, 3}, {1, 2, 3, 3421, 0, 77, 500, 1024}}},
    {"OgCAAAAAAAAAAAAAAQCA", {10, 0, 0, {}, {}, {0, 0, 0, 0, 0, 0, 0, 9}}},
    {"OQoMAEECywQQFlhdcIYSKzxLuburu7uLvbvrv7vL",
     {1, 10, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 50, 49}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11},
      {3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007}}},
};
struct EquipCase {
    const char*   code;
    EquipTemplate record;
};
// The leading number is the count of items, 3 and 7. Within an item the third value matches the
// length of the inner list, as in {0, 339, 3, {389, 1, 2}, 13}. The cases cover inner lists of
// zero to three entries.
const EquipCase kEquipCodes[] = {
    {"PwgpehDgAaJCAYA6AF", {3, {{0, 339, 3, {389, 1, 2}, 13}, {2, 17, 0, {}, 0}, {8, 1, 1, {7}, 5}}}},
    {"PwhAAECoBEyAkAFQGCsBOACGqAQlBosDgB",
     {7,
      {{0, 1, 0, {}, 0},
       {1, 2, 1, {3}, 1},
       {2, 3, 2, {4, 5}, 2},
       {3, 4, 3, {6, 7, 8}, 3},
       {4, 5, 0, {}, 4},
       {5, 6, 0, {}, 5},
       {6, 7, 0, {}, 6}}}},
};

// The hooks take no context argument, so the fixture hands them their data through globals. SetUp
// fills this one before it installs UserDir.
std::string g_userDir;
// Copies at most n - 1 characters and then terminates, so a longer path is cut: with n = 4, "user"
// becomes "use". The terminator is written even when nothing is copied, so n must be at least 1.
// Each byte is widened by itself, which suits ASCII paths.
void UserDir(char16_t* out, uint32_t n) {
    uint32_t i = 0;
    for (; i + 1 < n && i < g_userDir.size(); ++i) out[i] = char16_t(g_userDir[i]);
    out[i] = 0;
}
// SetUp empties this list, so every skill is allowed unless a test names some itself.
std::vector<uint32_t> g_disallowed;
int SkillAllowed(uint32_t id) {
    for (uint32_t d : g_disallowed)
        if (d == id) return 0;
    return 1;
}

struct Note {
    // Lies within ACCT_TPL_MSG_ADDED to ACCT_TPL_MSG_CHANGED, because Listen drops the rest.
    uint32_t msg;
    // The first parameter of the broadcast as it came. The tests read it as the template id for
    // the added and changed messages.
    uintptr_t value;
};
std::vector<Note> g_notes;
// Records only the template messages. Other messages that reach the frame are left out, so the
// tests can check the exact size of g_notes.
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t) {
    if (r->msg >= ACCT_TPL_MSG_ADDED && r->msg <= ACCT_TPL_MSG_CHANGED) g_notes.push_back({r->msg, w});
    return 0;
}

std::vector<std::string> g_log;
// Keeps the low byte of each character, which is enough for the ASCII fragment that the case test
// searches for.
void Sink(int32_t, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_log.push_back(s);
}

// Stops at the first zero character, so the input must be terminated. It lets gtest compare and
// print wide names as plain strings.
std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(char(*s));
    return out;
}

// Gives each test its own user folder, frame tree and store. The globals outlive a test, so SetUp
// clears the recorded notes and log lines before the body runs.
class TemplateStore : public ::testing::Test {
protected:
    void SetUp() override {
        g_userDir = scratch_.Path("user");
        skills_ = g_userDir + "/Templates/Skills";
        equipment_ = g_userDir + "/Templates/Equipment";
        // Both kind folders exist before the hooks are installed, so a test can load a kind
        // without writing a file first.
        fs::create_directories(skills_);
        fs::create_directories(equipment_);
        AcctCliTemplateHooks hooks{UserDir, SkillAllowed};
        AcctCliTemplateSetHooks(&hooks);
        g_disallowed.clear();
        root_ = FrameRootCreate();
        FrameId f = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        // The message numbers from added to changed are consecutive. Listen filters on the same
        // range, so a new message outside it would need both places changed.
        for (uint32_t m = ACCT_TPL_MSG_ADDED; m <= ACCT_TPL_MSG_CHANGED; ++m) FrameRegisterBroadcast(f, m);
        g_notes.clear();
        g_log.clear();
        LogAddSink(Sink);
    }
    // The store is cleared while the frame root and the hooks are still in place, so anything it
    // does while letting go of its templates finds both. Dead frame ids are released only after
    // the root is gone.
    void TearDown() override {
        LogRemoveSink(Sink);
        store_.Clear();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        AcctCliTemplateSetHooks(nullptr);
    }
    // Binary mode keeps "\r\n" and file sizes exactly as given. The stream is a temporary that
    // closes at the end of its statement, so the text is written out before the caller loads the
    // folder.
    static void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The file's content once the file layer has finished writing it.
    static std::string Read(const std::string& path) {
        std::u16string wide(path.begin(), path.end());
        // The store's writes may still be under way when a save returns, so reading at once could
        // see an old or partial file. A failed wait marks the test as failed but still goes on to
        // read.
        EXPECT_TRUE(ExeFileWaitClosed(wide.c_str(), 10000)) << path;
        std::ifstream in(path, std::ios::binary);
        // A file that is absent gives an empty string, which then fails the comparison with any
        // code.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The shown names of the kind's templates, by enumeration.
    std::vector<std::string> Names(uint32_t kind) {
        std::vector<std::string> out;
        // Zero starts an enumeration. NextEntry moves the cursor to the next entry and returns 0
        // at the end.
        uint32_t cursor = 0;
        while (store_.NextEntry(kind, 0, &cursor)) out.push_back(Narrow(store_.GetName(cursor)));
        return out;
    }
    // Searches from the start and returns the id, or 0 when there is none, so 0 must not be a
    // valid template id.
    uint32_t Find(uint32_t kind, const char16_t* name) {
        uint32_t cursor = 0;
        return store_.FindEntry(kind, name, &cursor) ? cursor : 0;
    }

    // Declared first and so destroyed last: the store goes away before the folder that its
    // templates live in.
    TestScratch          scratch_{"tplstore"};
    std::string          skills_, equipment_;
    FrameId              root_ = 0;
    AcctCliTemplateStore store_;
};

TEST(TemplateName, CleaningTable) {
    struct Case {
        // A backslash is kept as a folder separator, but doubled or trailing ones go; slashes,
        // colons, wildcards and control characters are dropped. In the first row the outer spaces,
        // the dots, the slash and the question mark all go, which leaves "MyBuild".
        const char16_t* in;
        const char*     out;
        uint32_t        n;
    } cases[] = {
        {u"  ..My/Build?  ", "MyBuild", 260},
        {u"...", "", 260},
        {u"..\\..\\x", "x", 260},        // no parent folder survives
        {u"/x", "x", 260},
        {u"C:x", "Cx", 260},
        {u"Sub\\\\Deep\\Fast\\ ", "Sub\\Deep\\Fast", 260},
        {u"\x01\x1f a*b<c>d|e\"f", "abcdef", 260},
        {u"Longname", "Lon", 4},       // n - 1 characters at most
    };
    for (const Case& c : cases) {
        // Left unset on purpose of the check: Narrow reads up to the terminator, so SanitizeName
        // must write one even when no character survives.
        char16_t out[260];
        int r = AcctCliTemplateStore::SanitizeName(out, c.in, c.n);
        EXPECT_EQ(Narrow(out), c.out) << Narrow(c.in);
        // The result must be exactly 1 for a name with something left and 0 for an empty one, as
        // for "...".
        EXPECT_EQ(r, c.out[0] != 0) << Narrow(c.in);
    }
}

TEST(TemplateCodec, IndependentEncoderCodesDecodeAndEncodeTheSame) {
    for (const SkillCase& c : kSkillCodes) {
        SkillTemplate t;
        ASSERT_EQ(AcctTemplateDecodeSkills(c.code, uint32_t(std::strlen(c.code)), &t), 1) << c.code;
        EXPECT_EQ(std::memcmp(&t, &c.record, sizeof t), 0) << c.code;
        Array<char> text;
        ASSERT_EQ(AcctTemplateEncodeSkills(&c.record, &text), 1);
        // The string is built from data and count, so this also proves that count leaves out any
        // terminator.
        EXPECT_EQ(std::string(text.data, text.count), c.code);
        std::u16string wide(c.code, c.code + std::strlen(c.code));
        EXPECT_EQ(AcctTemplateCodeKind(wide.c_str()), ACCT_TEMPLATE_SKILLS);
        EquipTemplate wrongKind;
        // A valid code of one kind must be refused by the decoder of the other kind; the equipment
        // decoder may not read a skill code as items.
        EXPECT_EQ(AcctTemplateDecodeEquipment(c.code, uint32_t(std::strlen(c.code)), &wrongKind), 0);
    }
    for (const EquipCase& c : kEquipCodes) {
        EquipTemplate t;
        ASSERT_EQ(AcctTemplateDecodeEquipment(c.code, uint32_t(std::strlen(c.code)), &t), 1) << c.code;
        EXPECT_EQ(std::memcmp(&t, &c.record, sizeof t), 0) << c.code;
        Array<char> text;
        ASSERT_EQ(AcctTemplateEncodeEquipment(&c.record, &text), 1);
        EXPECT_EQ(std::string(text.data, text.count), c.code);
        std::u16string wide(c.code, c.code + std::strlen(c.code));
        EXPECT_EQ(AcctTemplateCodeKind(wide.c_str()), ACCT_TEMPLATE_EQUIPMENT);
    }
    // Out-of-range values: refused by both sides.
    SkillTemplate bad = kSkillCodes[0].record;
    // One above 3421, the value that the unchanged record holds and that encodes, so this pins the
    // upper limit.
    bad.skills[0] = 3422;
    Array<char> text;
    EXPECT_EQ(AcctTemplateEncodeSkills(&bad, &text), 0);
    EXPECT_EQ(AcctTemplateCodeKind(u"OwcD"), ACCT_TEMPLATE_INVALID);  // ends early
    EXPECT_EQ(AcctTemplateCodeKind(u"!OwcDjWgoTAgAwAQXNAQTA9BAE"), ACCT_TEMPLATE_INVALID);
    EXPECT_EQ(AcctTemplateCodeKind(u""), ACCT_TEMPLATE_INVALID);
}

TEST_F(TemplateStore, LoadsFoldersAndFilesAndDecodesOnDemand) {
    // The line end after the code must not stop it from decoding, since a text editor may add one.
    Write(skills_ + "/Sub/Fast.txt", std::string(kSkillCodes[0].code) + "\r\n");
    Write(skills_ + "/Top.txt", kSkillCodes[1].code);
    Write(skills_ + "/Broken.txt", "not a code");
    Write(skills_ + "/Notes.md", kSkillCodes[1].code);
    Write(equipment_ + "/Set.txt", kEquipCodes[0].code);
    fs::create_directories(skills_ + "/Shelf.txt");  // a folder, named like a template file
    store_.LoadKind(0);
    ASSERT_TRUE(store_.IsLoaded(0));
    EXPECT_FALSE(store_.IsLoaded(1));
    ASSERT_EQ(g_notes.size(), 1u);  // "loaded" only: loading adds silently
    EXPECT_EQ(g_notes[0].msg, uint32_t(ACCT_TPL_MSG_LOADED));

    uint32_t fast = Find(0, u"Fast");
    ASSERT_NE(fast, 0u);
    EXPECT_EQ(Narrow(store_.GetName(fast)), "Fast");
    EXPECT_EQ(store_.GetFolder(fast), 0u);
    uint32_t folder = 0;
    ASSERT_EQ(store_.FindFolder(0, u"Sub", &folder), 1);
    EXPECT_EQ(Narrow(store_.GetFolderPath(folder)), "Sub");
    // The cursor still holds the folder just found, so the search goes on behind it and finds no
    // second "Sub".
    EXPECT_EQ(store_.FindFolder(0, u"Sub", &folder), 0);
    EXPECT_EQ(Names(0).size(), 3u);  // Fast, Top, Broken; not the .md file, nor the folder

    SkillTemplate t;
    uint32_t status = 0;
    ASSERT_EQ(store_.GetSkills(fast, &t, &status), 1);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_OK));
    EXPECT_EQ(std::memcmp(&t, &kSkillCodes[0].record, sizeof t), 0);

    uint32_t broken = Find(0, u"Broken");
    // A file without a valid code is still listed; the failure shows only when its content is
    // asked for.
    EXPECT_EQ(store_.GetSkills(broken, &t, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_BAD_CODE));
    EXPECT_TRUE(fs::exists(skills_ + "/Broken.txt"));
    EXPECT_EQ(Find(0, u"Broken"), broken);  // the record stays

    // The file vanished: status 2.
    fs::remove(skills_ + "/Top.txt");
    EXPECT_EQ(store_.GetSkills(Find(0, u"Top"), &t, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_FILE_ERROR));

    store_.LoadKind(1);
    EquipTemplate e;
    ASSERT_EQ(store_.GetEquipment(Find(1, u"Set"), &e, &status), 1);
    EXPECT_EQ(std::memcmp(&e, &kEquipCodes[0].record, sizeof e), 0);

    g_notes.clear();
    // Top counts too, although its file is gone: its record stayed in the store. Equipment is
    // loaded separately and must survive.
    store_.UnloadKind(0);
    EXPECT_EQ(g_notes.size(), 3u);  // one "removed" per skill template
    EXPECT_FALSE(store_.IsLoaded(0));
    EXPECT_NE(Find(1, u"Set"), 0u);
}

TEST_F(TemplateStore, SkillsWhoseDefinitionForbidsThemReadBackEmpty) {
    Write(skills_ + "/A.txt", kSkillCodes[0].code);
    g_disallowed = {77, 3421};
    store_.LoadKind(0);
    SkillTemplate t;
    uint32_t status;
    ASSERT_EQ(store_.GetSkills(Find(0, u"A"), &t, &status), 1);
    // Forbidden skills turn to zero in place and the others keep their slots: {1, 2, 3, 3421, 0,
    // 77, 500, 1024} loses its fourth and sixth entries, and nothing moves up.
    const uint32_t want[8] = {1, 2, 3, 0, 0, 0, 500, 1024};
    EXPECT_EQ(std::memcmp(t.skills, want, sizeof want), 0);
}

TEST_F(TemplateStore, SavingWritesTheCodeTheIndependentDecoderReads) {
    store_.LoadKind(0);
    g_notes.clear();
    uint32_t status = 0;
    // Only the Skills folder exists so far, so the save must create "Deep" as well. It still sends
    // a single note, for the template.
    ASSERT_EQ(store_.SaveSkills(0, u"Deep\\Mine", &kSkillCodes[2].record, 1, &status), 1);
    EXPECT_EQ(Read(skills_ + "/Deep/Mine.txt"), kSkillCodes[2].code);  // exactly the code, no line end
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].msg, uint32_t(ACCT_TPL_MSG_ADDED));
    uint32_t id = uint32_t(g_notes[0].value);

    // Again, over it, with a shorter code: same id, "changed", file replaced.
    ASSERT_EQ(store_.SaveSkills(0, u"deep\\MINE", &kSkillCodes[1].record, 1, &status), 1);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].msg, uint32_t(ACCT_TPL_MSG_CHANGED));
    EXPECT_EQ(g_notes[1].value, id);
    EXPECT_EQ(Read(skills_ + "/Deep/Mine.txt"), kSkillCodes[1].code);  // the spelling the store holds
    // This needs a file system that tells case apart: a path built from the caller's spelling
    // would then show up as a second folder.
    EXPECT_FALSE(fs::exists(skills_ + "/deep"));

    // The dots are stripped by the name cleaning and nothing is left to name a file.
    EXPECT_EQ(store_.SaveSkills(0, u"...", &kSkillCodes[1].record, 1, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_EMPTY_NAME));
    SkillTemplate bad = kSkillCodes[1].record;
    // A record that cannot be encoded must be refused before a file is created, which the check on
    // Bad.txt confirms.
    bad.primary = 0;
    EXPECT_EQ(store_.SaveSkills(0, u"Bad", &bad, 1, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_BAD_CODE));
    EXPECT_FALSE(fs::exists(skills_ + "/Bad.txt"));

    // Equipment was never loaded in this test; saving works without it.
    ASSERT_EQ(store_.SaveEquipment(0, u"Gear", &kEquipCodes[1].record, 1, &status), 1);
    EXPECT_EQ(Read(equipment_ + "/Gear.txt"), kEquipCodes[1].code);
}

TEST_F(TemplateStore, NamesNeverLeaveTheKindFolder) {
    store_.LoadKind(0);
    uint32_t status = 0;
    // The first two names both clean to "x", so the second save goes over the first one's file;
    // the third becomes "Cx".
    for (const char16_t* name : {u"..\\..\\x", u"/x", u"C:x"}) {
        ASSERT_EQ(store_.SaveSkills(0, name, &kSkillCodes[0].record, 1, &status), 1) << Narrow(name);
    }
    EXPECT_EQ(Read(skills_ + "/x.txt"), kSkillCodes[0].code);
    EXPECT_EQ(Read(skills_ + "/Cx.txt"), kSkillCodes[0].code);
    // Two levels above Skills is the user folder, where "..\..\x" would land if it were used as it
    // stands. The next check covers one level up.
    EXPECT_FALSE(fs::exists(g_userDir + "/x.txt"));
    EXPECT_FALSE(fs::exists(g_userDir + "/Templates/x.txt"));

    // A link inside the folder that points outside: neither listed, nor
    // read, nor written through.
    std::string outside = scratch_.Path("outside");
    Write(outside + "/Secret.txt", kSkillCodes[1].code);
    fs::create_symlink(outside, skills_ + "/Link");
    fs::create_symlink(outside + "/Secret.txt", skills_ + "/File.txt");
    // A new store, because store_ listed the folder before the links were made.
    AcctCliTemplateStore fresh;
    fresh.LoadKind(0);
    uint32_t cursor = 0;
    EXPECT_EQ(fresh.FindEntry(0, u"Secret", &cursor), 0);
    // Reset before each search so that it covers the whole list.
    cursor = 0;
    EXPECT_EQ(fresh.FindFolder(0, u"Link", &cursor), 0);
    cursor = 0;
    EXPECT_EQ(fresh.FindEntry(0, u"File", &cursor), 0);
    // Saving takes a different route from listing: store_ has no record of the link, so the
    // refusal must come from looking at the path on disk.
    EXPECT_EQ(store_.SaveSkills(0, u"Link\\Planted", &kSkillCodes[0].record, 1, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_FILE_ERROR));
    EXPECT_EQ(store_.SaveSkills(0, u"File", &kSkillCodes[0].record, 1, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_FILE_ERROR));
    EXPECT_FALSE(fs::exists(outside + "/Planted.txt"));
    EXPECT_EQ(Read(outside + "/Secret.txt"), kSkillCodes[1].code);
}

TEST_F(TemplateStore, OversizedFilesAreRefusedWithStatusZero) {
    // The file is larger than the limit by the length of the code. Edge.txt is filled up to
    // exactly the limit and must still decode, so the limit itself is allowed.
    Write(skills_ + "/Huge.txt", std::string(kSkillCodes[0].code) + std::string(ACCT_TPL_FILE_MAX_BYTES, ' '));
    Write(skills_ + "/Edge.txt",
          std::string(kSkillCodes[0].code) + std::string(ACCT_TPL_FILE_MAX_BYTES - std::strlen(kSkillCodes[0].code), '\n'));
    store_.LoadKind(0);
    SkillTemplate t;
    // Starts at a value that neither outcome below expects, so a call that left it untouched would
    // be noticed.
    uint32_t status = 9;
    EXPECT_EQ(store_.GetSkills(Find(0, u"Huge"), &t, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_BAD_CODE));
    EXPECT_TRUE(fs::exists(skills_ + "/Huge.txt"));
    EXPECT_EQ(store_.GetSkills(Find(0, u"Edge"), &t, &status), 1);
}

TEST_F(TemplateStore, NamesDifferingOnlyInCaseAreOneTemplate) {
    // The two names are two files only where the file system tells case apart; elsewhere the
    // second write would replace the first and no clash would be logged.
    Write(skills_ + "/Fast.txt", kSkillCodes[0].code);
    Write(skills_ + "/FAST.txt", kSkillCodes[1].code);
    store_.LoadKind(0);
    EXPECT_EQ(Names(0).size(), 1u);
    bool logged = false;
    for (const std::string& line : g_log) logged |= line.find("in another case") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TemplateStore, RenameDeleteAndIdReuse) {
    Write(skills_ + "/Old.txt", kSkillCodes[0].code);
    Write(skills_ + "/Taken.txt", kSkillCodes[1].code);
    store_.LoadKind(0);
    uint32_t old = Find(0, u"Old"), status = 0;

    // Onto an existing name: status 2, both kept.
    EXPECT_EQ(store_.Rename(old, u"Taken", &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_FILE_ERROR));
    EXPECT_EQ(Read(skills_ + "/Old.txt"), kSkillCodes[0].code);

    // Never decoded before: the file's build moves, not an empty one.
    ASSERT_EQ(store_.Rename(old, u"New", &status), 1);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_OK));
    EXPECT_FALSE(fs::exists(skills_ + "/Old.txt"));
    EXPECT_EQ(Read(skills_ + "/New.txt"), kSkillCodes[0].code);
    EXPECT_EQ(Find(0, u"Old"), 0u);

    // Saved twice and renamed while the disk thread still holds both writes:
    // the rename's delete of the old file waits for them.
    {
        DiskGate gate;
        ASSERT_EQ(store_.SaveSkills(0, u"Busy", &kSkillCodes[0].record, 1, &status), 1);
        // The second save holds another record, so the content of Moved.txt shows which of the two
        // was carried over.
        ASSERT_EQ(store_.SaveSkills(0, u"Busy", &kSkillCodes[2].record, 1, &status), 1);
        // Must come before the rename, which blocks on the held writes: from here on the gate
        // opens once something waits for it.
        gate.OpenWhenWaitedFor();
        ASSERT_EQ(store_.Rename(Find(0, u"Busy"), u"Moved", &status), 1) << status;
        // Proves that the rename really waited; without this the test could pass with writes that
        // had already finished.
        EXPECT_NE(gate.WaitedFor(), u"");
    }
    EXPECT_FALSE(fs::exists(skills_ + "/Busy.txt"));
    EXPECT_EQ(Read(skills_ + "/Moved.txt"), kSkillCodes[2].code);
    EXPECT_EQ(Find(0, u"Busy"), 0u);

    // An undecodable file is not renamed (and stays).
    Write(skills_ + "/Junk.txt", "%%%");
    // Junk.txt was written after store_ had loaded the kind, so a new store is used to list it.
    AcctCliTemplateStore fresh;
    fresh.LoadKind(0);
    uint32_t cursor = 0;
    ASSERT_EQ(fresh.FindEntry(0, u"Junk", &cursor), 1);
    EXPECT_EQ(fresh.Rename(cursor, u"Junk2", &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_BAD_CODE));
    EXPECT_TRUE(fs::exists(skills_ + "/Junk.txt"));
    EXPECT_FALSE(fs::exists(skills_ + "/Junk2.txt"));
    fresh.Clear();

    uint32_t taken = Find(0, u"Taken");
    g_notes.clear();
    ASSERT_EQ(store_.Delete(taken, &status), 1);
    EXPECT_FALSE(fs::exists(skills_ + "/Taken.txt"));
    ASSERT_EQ(store_.SaveSkills(0, u"Next", &kSkillCodes[1].record, 1, &status), 1);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].msg, uint32_t(ACCT_TPL_MSG_REMOVED));
    EXPECT_EQ(g_notes[1].value, taken);  // the freed id is used again

    // A file that cannot be deleted keeps its record.
    uint32_t next = Find(0, u"Next");
    // Removing the file behind the store's back makes the delete fail.
    fs::remove(skills_ + "/Next.txt");
    EXPECT_EQ(store_.Delete(next, &status), 0);
    EXPECT_EQ(status, uint32_t(ACCT_TPL_STATUS_FILE_ERROR));
    EXPECT_EQ(Find(0, u"Next"), next);
}

}  // namespace
