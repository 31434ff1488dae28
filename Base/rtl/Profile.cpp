// Profiles. Files are only opened by ProfileLoad and parsed by the next
// operation that reads or changes the profile, in load order, so several
// files merge value by value.
//
// The writer quotes a value whose text the reader would otherwise change (a
// comma, a quote, a semicolon, blanks at either end, a line break), doubling
// quotes inside it, and ends a line whose last value is empty with an extra
// comma; a plain value is written as it is, so files stay as they were.
#include "Base/rtl/Profile.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

// The tables may grow well past the runtime's usual 1,024 buckets: a file
// is outside data, and with a fixed bucket count a file of n sections (or
// a section of n keys) costs time growing with n squared to read.
constexpr uint32_t kMaxBuckets = 1u << 20;

// Named records of the two hash tables: the name comes first, as the string
// lookup expects.
struct ProfKey {
    char16_t*        name;
    HashLink         link;
    // Owned strings. An entry is null when a higher index was set before it.
    Array<char16_t*> values{4};
};

struct ProfSection {
    char16_t* name;
    HashLink  link;
    Hash      keys;
};

// Distance from the start of a record to its link, which the hash table needs to reach the link.
// It is measured on a static buffer with T's size and alignment, so no T is constructed.
template <class T>
uint32_t LinkOffset() {
    alignas(T) static const char probe[sizeof(T)] = {};
    return uint32_t(reinterpret_cast<const char*>(&reinterpret_cast<const T*>(probe)->link) - probe);
}

void InitTable(Hash* h, uint32_t linkOffset) {
    HashInit(h, linkOffset, 8);
    h->maxBuckets = kMaxBuckets;
}

// Two levels of hash tables, sections and then their keys, which own their records and strings.
// Enumerators hold references too, so the object can outlive the caller's own handle.
class ProfileObject final : public HandleObject {
public:
    ProfileObject() { InitTable(&sections, LinkOffset<ProfSection>()); }
    ~ProfileObject() override {
        // Files that were loaded but not parsed yet are still open here.
        for (HFile f : pending) HandleClose(f);
        while (void* s = HashFirst(&sections)) {
            auto* sec = static_cast<ProfSection*>(s);
            // Each record leaves its table before it is freed, so HashFirst moves on to the next
            // one and the table does not point at freed memory.
            HashRemove(&sections, sec);
            while (void* k = HashFirst(&sec->keys)) {
                auto* key = static_cast<ProfKey*>(k);
                HashRemove(&sec->keys, key);
                for (char16_t* v : key->values) MemFree(v);
                MemFree(key->name);
                // The record was built by placement new in MemAlloc memory, so the destructor,
                // which releases the values array, and the MemFree are separate steps.
                key->~ProfKey();
                MemFree(key);
            }
            MemFree(sec->name);
            sec->~ProfSection();
            MemFree(sec);
        }
    }

    ProfSection* FindSection(const char16_t* name) { return static_cast<ProfSection*>(HashFindString(&sections, name)); }
    // Finds or creates, so a section header that comes again, in the same file or a later one,
    // adds to the section already there.
    ProfSection* Section(const char16_t* name) {
        if (ProfSection* s = FindSection(name)) return s;
        auto* s = new (MemAlloc(sizeof(ProfSection), 0, "Profile", __LINE__)) ProfSection{};
        s->name = StrClone(name);
        InitTable(&s->keys, LinkOffset<ProfKey>());
        HashAdd(&sections, s, StrHashI(name));
        return s;
    }
    static ProfKey* FindKey(ProfSection* s, const char16_t* name) {
        return static_cast<ProfKey*>(HashFindString(&s->keys, name));
    }
    static ProfKey* Key(ProfSection* s, const char16_t* name) {
        if (ProfKey* k = FindKey(s, name)) return k;
        auto* k = new (MemAlloc(sizeof(ProfKey), 0, "Profile", __LINE__)) ProfKey{};
        k->name = StrClone(name);
        HashAdd(&s->keys, k, StrHashI(name));
        return k;
    }
    // Fills the gap below index with nulls: setting index 2 of a key with one value makes three
    // entries, of which entry 1 is null and reads as missing.
    static void SetValue(ProfKey* k, uint32_t index, const char16_t* value) {
        while (k->values.count <= index) ArrayAdd(&k->values, static_cast<char16_t*>(nullptr));
        OwnedStrSet(&k->values.data[index], value);
    }

    void ParsePending();
    void ParseText(const char16_t* text, uint32_t units);

    Hash         sections;
    // Open files in load order, waiting for ParsePending.
    Array<HFile> pending{4};
};

// Enumerators hold one reference to their profile.
class ProfEnum final : public HandleObject {
public:
    // The reference keeps table and next valid, since both point into the profile's own memory.
    explicit ProfEnum(ProfileObject* p) : profile(p) { HandleObjectAddRef(p); }
    ~ProfEnum() override { HandleObjectRelease(profile); }
    ProfileObject* profile;
    const Hash*    table = nullptr;
    // The record the next call will return, fetched one step ahead; null at the end. Records are
    // removed only when the profile is destroyed, so it cannot dangle.
    void*          next = nullptr;
};

// Entry for the operations that need the contents: whatever ProfileLoad has queued is parsed
// before the object is handed out.
ProfileObject* Resolve(HProfile h) {
    auto* p = HandleGetAs<ProfileObject>(h, 0);
    ASSERT(p);
    p->ParsePending();
    return p;
}

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The INI state machine over one text.
class Parser {
public:
    Parser(ProfileObject* p, const char16_t* text, uint32_t units) : m_p(p), m_text(text), m_units(units) {}

    void Run() {
        // Starting at 1 also lets IsCommentStart look at the character before m_i without a bounds
        // check.
        m_i = 1;  // past U+FEFF
        while (m_i < m_units) {
            const char16_t c = m_text[m_i];
            // The comment test comes first, because a semicolon that fails it is ordinary text and
            // begins a key.
            if (IsCommentStart()) SkipLine();
            else if (c == u'[') Header();
            else if (IsWhite(c)) ++m_i;
            else KeyLine();
        }
    }

private:
    bool IsCommentStart() const {
        // A semicolon inside a word is text: "a=b;c" gives the value "b;c", while "a=b ;c" gives
        // "b".
        return m_text[m_i] == u';' && (IsWhite(m_text[m_i - 1]) || m_text[m_i - 1] == 0xFEFF);
    }
    void SkipLine() {
        while (m_i < m_units && !IsLineEnd(m_text[m_i])) ++m_i;
    }
    // A header without its closing bracket ends at the line end and still opens the section. The
    // name is taken as it stands, blanks included.
    void Header() {
        ++m_i;
        Array<char16_t> name(64);
        while (m_i < m_units && m_text[m_i] != u']' && !IsLineEnd(m_text[m_i])) ArrayAdd(&name, m_text[m_i++]);
        // Only the bracket is consumed, so in "[s] a=1" the rest of the line is read as a key of
        // s.
        if (m_i < m_units && m_text[m_i] == u']') ++m_i;
        ArrayAdd(&name, char16_t(0));
        m_section = m_p->Section(name.data);
    }
    void KeyLine() {
        Array<char16_t> name(64);
        // Taking one character untested also guarantees that Run moves forward on each key line. A
        // line "=x" therefore makes a key named "=x".
        ArrayAdd(&name, m_text[m_i++]);  // the first character is the key's, whatever it is
        while (m_i < m_units && m_text[m_i] != u'=' && !IsLineEnd(m_text[m_i]) && !IsCommentStart())
            ArrayAdd(&name, m_text[m_i++]);
        const bool atEnd = m_i >= m_units;
        // Blanks before the equals sign are dropped, but a name cut off by the end of the text
        // keeps them, as Values does for its last element.
        if (!atEnd)
            while (name.count && IsWhite(name.data[name.count - 1])) --name.count;
        ArrayAdd(&name, char16_t(0));
        if (!m_section) m_section = m_p->Section(u"");  // keys before any header
        // The key exists from here on even if no value follows. A repeated key is overwritten from
        // index 0 and keeps what lies beyond: "a=1,2,3" and then "a=9" leaves 9, 2, 3.
        ProfKey* key = ProfileObject::Key(m_section, name.data);
        if (m_i < m_units && m_text[m_i] == u'=') {
            ++m_i;
            Values(key);
        }
    }
    // Splits the rest of the line into elements. For a= x ,"p,q" the blank before x is skipped,
    // the one after it is cut at the comma, and the quoted comma is text, which gives the two
    // values x and p,q.
    void Values(ProfKey* key) {
        uint32_t n = 0;
        Array<char16_t> v(64);
        uint32_t keep = 0;      // length up to the last character that must stay
        bool started = false;   // a character or a quote of this element was seen
        bool quoted = false;
        auto store = [&](bool trim) {
            // Cuts the blanks that were added after the last character worth keeping.
            if (trim) v.count = keep;
            ArrayAdd(&v, char16_t(0));
            ProfileObject::SetValue(key, n++, v.data);
            ArrayTruncate(&v, 0);
            keep = 0;
            started = false;
        };
        while (m_i < m_units) {
            const char16_t c = m_text[m_i];
            // Handled before everything else, so commas, semicolons and line ends between quotes
            // are text. A quote left open runs on to the end of the text.
            if (quoted) {
                ++m_i;
                if (c == u'"') {
                    // m_i is already past the first quote, so this looks at the character after
                    // it: "a""b" in quotes reads as a"b.
                    if (m_i < m_units && m_text[m_i] == u'"') {  // a doubled quote is a literal quote
                        ArrayAdd(&v, c);
                        keep = v.count;
                        ++m_i;
                    } else {
                        quoted = false;
                    }
                } else if (c != u'\r') {
                    // A carriage return is left out, so a CR LF pair inside quotes is read as a
                    // single line feed.
                    ArrayAdd(&v, c);
                    keep = v.count;
                }
                continue;
            }
            // A quote may also open in the middle of an element: x"a b"y reads as xa by.
            if (c == u'"') {
                quoted = true;
                started = true;
                ++m_i;
            } else if (c == u',') {
                ++m_i;
                // A comma stores its element even when empty, so "a=,," makes two empty values.
                store(true);
            } else if (IsLineEnd(c) || IsCommentStart()) {
                if (keep) store(true);  // an empty last element stores nothing
                // The line end or the comment is left in place for Run to skip.
                return;
            } else if (!started && IsWhite(c)) {
                ++m_i;
            } else {
                ArrayAdd(&v, c);
                started = true;
                // Blanks go into v but do not move keep, so inner ones survive and trailing ones
                // do not: "a b " has 4 characters and keep is 3.
                if (!IsBlank(c)) keep = v.count;
                ++m_i;
            }
        }
        // The end of the text: the element is kept as read, blanks and all.
        if (v.count) store(false);
    }

    ProfileObject*  m_p;
    const char16_t* m_text;
    uint32_t        m_units;
    uint32_t        m_i = 0;
    // Null until the first header of this text. Each text gets its own Parser, so keys at the top
    // of a second file go to the unnamed section, not to the last one of the file before.
    ProfSection*    m_section = nullptr;
};

void ProfileObject::ParsePending() {
    if (!pending.count) return;
    Array<HFile> files;
    ArrayAssign(&files, pending);
    // The list is emptied before any file is read, so each file is parsed and closed once.
    ArrayTruncate(&pending, 0);
    for (HFile f : files) {
        uint32_t bytes = 0;
        char16_t* text = FileReadText(f, &bytes);
        if (text) {
            // The size comes in bytes and the parser counts 16-bit units; an odd last byte is
            // dropped, so 7 bytes give 3 units.
            ParseText(text, bytes / 2);
            FileFreeData(f, text);
        }
        HandleClose(f);
    }
}

void ProfileObject::ParseText(const char16_t* text, uint32_t units) {
    // Text that is empty or lacks the byte order mark is logged and skipped, and the profile stays
    // as it was.
    if (units && text[0] == 0xFEFF) Parser(this, text, units).Run();
    else LogMsgA(LOG_LEVEL_ERROR, "Profile: Invalid unicode file");
}

// Does the reader need quotes to give this value back unchanged?
bool NeedsQuotes(const char16_t* v) {
    // Quotes would not help an empty value, because the reader drops an empty last element even
    // when it is quoted; ProfileWriteText adds a comma instead.
    if (!*v) return false;
    if (IsWhite(v[0]) || IsWhite(v[StrLen(v) - 1])) return true;
    for (const char16_t* p = v; *p; ++p)
        if (*p == u',' || *p == u'"' || *p == u';' || IsLineEnd(*p)) return true;
    return false;
}

void Append(Array<char16_t>* out, const char16_t* s) {
    for (; *s; ++s) ArrayAdd(out, *s);
}

// Inside the quotes each quote is doubled, to match the reader: a"b is written as "a""b".
void AppendValue(Array<char16_t>* out, const char16_t* v) {
    if (!NeedsQuotes(v)) {
        Append(out, v);
        return;
    }
    ArrayAdd(out, u'"');
    for (; *v; ++v) {
        if (*v == u'"') ArrayAdd(out, u'"');
        ArrayAdd(out, *v);
    }
    ArrayAdd(out, u'"');
}

// Null stands for a missing section, a missing key, an index past the end and an entry that was
// never set. The string belongs to the profile, so callers must not free it.
const char16_t* Lookup(ProfileObject* p, const char16_t* section, const char16_t* key, uint32_t index) {
    ASSERT(section && key);
    ProfSection* s = p->FindSection(section);
    if (!s) return nullptr;
    ProfKey* k = ProfileObject::FindKey(s, key);
    if (!k || index >= k->values.count) return nullptr;
    return k->values.data[index];
}

bool OnlyWhiteAfter(const char16_t* end) {
    for (; *end; ++end)
        if (!(*end == u'\t' || *end == u'\n' || *end == 0x0B || *end == 0x0C || *end == u'\r' || *end == u' '))
            return false;
    return true;
}

// Shared tail of the numeric getters: reports text that is not a number of
// the kind, or that has something after the number.
bool CheckNumber(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* end,
                 const char16_t* kind) {
    // The parser consumed nothing, so there is no number at all.
    if (end == value) {
        LogMsg(LOG_LEVEL_ERROR, u"The profile string [%s]:%s:'%s' is not a valid %s.", section, key, value, kind);
        return false;
    }
    // Trailing text is only a notice and the number before it is still used.
    if (!OnlyWhiteAfter(end))
        LogMsg(LOG_LEVEL_NOTICE, u"The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.", section, key, value);
    return true;
}

}  // namespace

HProfile ProfileCreate() {
    return HandleCreate(new ProfileObject, "HProfile", 0);
}

// Goes round Resolve on purpose of order: the file only joins the queue. A result of 1 means that
// it could be opened; bad contents show up later, in the log.
int ProfileLoad(HProfile profile, const char16_t* fileName) {
    auto* p = HandleGetAs<ProfileObject>(profile, 0);
    ASSERT(p && fileName);
    uint32_t error = 0;
    HFile f = FileOpen(fileName, FILE_FLAG_READ, &error);
    if (!f) return 0;
    ArrayAdd(&p->pending, f);
    return 1;
}

void ProfileParseText(HProfile profile, const char16_t* text, uint32_t units) {
    // Queued files are parsed first, so this text overrides the values they set.
    Resolve(profile)->ParseText(text, units);
}

void ProfileWriteText(HProfile profile, Array<char16_t>* text) {
    ProfileObject* p = Resolve(profile);
    // ParseText refuses text without this mark. It has to be the first unit, so the caller passes
    // an empty array.
    ArrayAdd(text, char16_t(0xFEFF));
    // Sections and keys come out in the order of the hash tables, and comments from the loaded
    // files are not kept.
    for (void* s = HashFirst(&p->sections); s; s = HashNext(&p->sections, s)) {
        auto* sec = static_cast<ProfSection*>(s);
        ArrayAdd(text, u'[');
        Append(text, sec->name);
        Append(text, u"]\r\n");
        for (void* k = HashFirst(&sec->keys); k; k = HashNext(&sec->keys, k)) {
            auto* key = static_cast<ProfKey*>(k);
            Append(text, key->name);
            ArrayAdd(text, u'=');
            for (uint32_t i = 0; i < key->values.count; ++i) {
                if (i) ArrayAdd(text, u',');
                // An entry that was never set is written as an empty one and reads back as an
                // empty string, not as missing.
                AppendValue(text, key->values.data[i] ? key->values.data[i] : u"");
            }
            // A last value that is empty only survives when a comma follows it.
            if (key->values.count) {
                const char16_t* last = key->values.data[key->values.count - 1];
                // The values x and empty are written as "x,,": the first comma ends x, the second
                // ends the empty value.
                if (!last || !*last) ArrayAdd(text, u',');
            }
            Append(text, u"\r\n");
        }
        Append(text, u"\r\n");
    }
}

int ProfileSave(HProfile profile, const char16_t* fileName) {
    // Queued files are read and closed before the output is opened, since the output may be one of
    // them.
    Resolve(profile);
    ASSERT(fileName);
    uint32_t error = 0;
    HFile f = FileOpen(fileName, FILE_FLAG_WRITE, &error);
    if (!f) return 0;
    Array<char16_t> text(65536);
    ProfileWriteText(profile, &text);
    FileWrite(f, text.data, text.count * 2);
    HandleClose(f);
    return 1;
}

Handle ProfileSectionEnumOpen(HProfile profile) {
    ProfileObject* p = Resolve(profile);
    auto* e = new ProfEnum(p);
    e->table = &p->sections;
    e->next = HashFirst(&p->sections);
    return HandleCreate(e, "HProfSectionEnum", 0);
}

const char16_t* ProfileSectionEnumNext(Handle sections) {
    auto* e = HandleGetAs<ProfEnum>(sections, 0);
    ASSERT(e);
    if (!e->next) return nullptr;
    auto* s = static_cast<ProfSection*>(e->next);
    // Steps on before returning. The name belongs to the profile, and the enumerator's reference
    // keeps that alive.
    e->next = HashNext(e->table, s);
    return s->name;
}

Handle ProfileKeyEnumOpen(HProfile profile, const char16_t* section) {
    ProfileObject* p = Resolve(profile);
    ASSERT(section);
    auto* e = new ProfEnum(p);
    // For an unknown section table and next stay null, so the first ProfileKeyEnumNext returns
    // null, as for a section without keys.
    if (ProfSection* s = p->FindSection(section)) {
        e->table = &s->keys;
        e->next = HashFirst(&s->keys);
    }
    return HandleCreate(e, "HProfKeyEnum", 0);
}

const char16_t* ProfileKeyEnumNext(Handle keys) {
    auto* e = HandleGetAs<ProfEnum>(keys, 0);
    ASSERT(e);
    if (!e->next) return nullptr;
    auto* k = static_cast<ProfKey*>(e->next);
    e->next = HashNext(e->table, k);
    return k->name;
}

// Gives the stored text as it is: null when missing, an empty string when set but empty.
// ProfileGetString returns the default for both.
const char16_t* ProfileFindValue(HProfile profile, const char16_t* section, const char16_t* key, uint32_t index) {
    return Lookup(Resolve(profile), section, key, index);
}

int32_t ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, int32_t def, uint32_t index) {
    const char16_t* v = ProfileFindValue(profile, section, key, index);
    if (!v) return def;
    // With end at the start of the text, CheckNumber sees "nothing consumed" unless the parser
    // moves it.
    const char16_t* end = v;
    const int32_t n = StrParseInt(v, &end, 0);
    return CheckNumber(section, key, v, end, u"integer") ? n : def;
}

uint32_t ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t def,
                            uint32_t index) {
    const char16_t* v = ProfileFindValue(profile, section, key, index);
    if (!v) return def;
    const char16_t* end = v;
    const uint32_t n = StrParseUnsigned(v, &end, 0);
    return CheckNumber(section, key, v, end, u"unsigned integer") ? n : def;
}

float ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key, float def, uint32_t index) {
    const char16_t* v = ProfileFindValue(profile, section, key, index);
    if (!v) return def;
    const char16_t* end = v;
    const float n = float(StrParseFloat(v, &end));
    if (!CheckNumber(section, key, v, end, u"float")) return def;
    // "nan", "inf" and numbers past the float range convert, but no reader
    // of a profile can use them.
    if (!std::isfinite(n)) {
        LogMsg(LOG_LEVEL_ERROR, u"The profile string [%s]:%s:'%s' is not a finite float.", section, key, v);
        return def;
    }
    return n;
}

const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* def,
                                 uint32_t index) {
    const char16_t* v = ProfileFindValue(profile, section, key, index);
    return (v && *v) ? v : def;
}

// The value is stored as unsigned decimal text, so -1 becomes "4294967295". Its 10 digits and the
// terminator fit the 16 units.
void ProfileSetInt(HProfile profile, const char16_t* section, const char16_t* key, uint32_t value, uint32_t index) {
    char16_t text[16];
    StrPrintf(text, 16, u"%u", value);
    ProfileSetString(profile, section, key, text, index);
}

void ProfileSetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* value,
                      uint32_t index) {
    // Parsing the queued files now keeps them from overwriting the new value later.
    ProfileObject* p = Resolve(profile);
    ASSERT(section && key && value);
    // Creates the section and the key when they are missing. The change stays in memory until
    // ProfileSave.
    ProfileObject::SetValue(ProfileObject::Key(p->Section(section), key), index, value);
}
