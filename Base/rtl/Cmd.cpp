// Table-driven command-line parser.
#include "Base/rtl/Cmd.h"

#include "Base/Exe/ExeThread.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

#include <cstring>

namespace {

const char kSource[] = "Cmd";

// Token separators of the command line, and of option names inside a token.
const char16_t kTokenSeparators[] = u" \"\t\r\n\x1A";
const char16_t kNameSeparators[] = u" \"\t\r\n\x1A-/=:+";

// Response files may name response files; a file that names itself (or a
// loop of them) is refused at this depth instead of recursing without end.
constexpr uint32_t kMaxResponseDepth = 16;

const char16_t kEmptyText[] = u"";

bool IsNameSeparator(char16_t c) {
    for (const char16_t* s = kNameSeparators; *s; ++s)
        if (*s == c) return true;
    return false;
}

}  // namespace

struct CmdEntry {
    uint32_t        word;
    const char16_t* name;
    uint32_t        id;
    uintptr_t       value;       // flag 0/1, integer, float bits, or the string
    char16_t*       text;        // the parser's copy of the last string value
    uint32_t        nameLength;  // 0 without a name
    uint32_t        seen;        // 1 once the option was given
};

namespace {

uint32_t Kind(const CmdEntry& e) { return e.word & CMD_KIND_MASK; }
uint32_t DefaultFlag(const CmdEntry& e) { return (e.word & CMD_FLAG_DEFAULT_ON) ? 1 : 0; }

struct CmdParser : HandleObject {
    ArrayFixed<CmdEntry> entries;
    ArrayFixed<uint32_t> byId;        // entry index by id, 0xFFFFFFFF = none
    uint32_t             requiredCount = 0;
    ArrayFixed<uint32_t> positional;  // required entries first, then optional ones

    ~CmdParser() override {
        for (CmdEntry& e : entries) MemFree(e.text);
    }
};

struct ParseState {
    CmdParser*      parser;
    CmdErrorProc    errorProc;
    CmdExtraArgProc extraProc;
    void*           user;
    int32_t         pending;   // entry waiting for its value in the next token, -1 none
    uint32_t        consumed;  // positional arguments filled
    uint32_t        depth;     // response-file nesting
    const char16_t* folder;    // folder of the response file being read; null on the command line
    uint32_t        errors;    // problems reported so far
};

CmdParser* Resolve(HCmdParser handle) {
    return HandleGetAs<CmdParser>(reinterpret_cast<Handle>(handle), CMD_ACCESS_KEY);
}

void ReportError(ParseState& st, uint32_t kind, const char16_t* text1, const char16_t* text2) {
    static const char16_t* const kMessages[] = {
        u"Invalid argument: %s",
        u"Invalid file: %s",
        u"Argument %s invalid value: %s",
        u"Too few arguments",
        u"Too many arguments: %s",
        u"Argument %s needs a value",
    };
    ASSERT_AT(kind < sizeof kMessages / sizeof kMessages[0], kSource, 180);
    ++st.errors;
    if (!text1) text1 = kEmptyText;
    if (!text2) text2 = kEmptyText;
    const uint32_t units = StrLen(text1) + StrLen(text2) + 256;
    auto* message = static_cast<char16_t*>(MemAlloc(2 * units, 0, kSource, 157));
    StrPrintf(message, units, kMessages[kind], text1, text2);
    if (st.errorProc) st.errorProc(message, kind, text1, text2, st.user);
    MemFree(message);
}

// Compares a name with text, A..Z folded unless the entry is case-sensitive.
bool NameMatches(const CmdEntry& e, uint32_t from, const char16_t* text, uint32_t length) {
    const bool fold = !(e.word & CMD_CASE_SENSITIVE);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t a = e.name[from + i], b = text[i];
        if (fold) {
            if (a >= u'A' && a <= u'Z') a = (char16_t)(a + 32);
            if (b >= u'A' && b <= u'Z') b = (char16_t)(b + 32);
        }
        if (a != b) return false;
    }
    return true;
}

// Longest name (the later entry among equal lengths) whose units from `skip`
// on are a prefix of text[0, rest); with a previous flag only names that
// share its first `skip` units and are longer than that take part.
int32_t MatchAt(const CmdParser& p, const char16_t* text, uint32_t rest, int32_t previous,
                uint32_t skip, uint32_t* matched) {
    int32_t best = -1;
    uint32_t bestLength = 0;
    for (uint32_t i = 0; i < p.entries.count; ++i) {
        const CmdEntry& e = p.entries.data[i];
        if (!e.nameLength) continue;
        if (previous >= 0) {
            if (e.nameLength <= skip) continue;
            if (!NameMatches(e, 0, p.entries.data[previous].name, skip)) continue;
        }
        const uint32_t length = e.nameLength - skip;
        if (length > rest || !NameMatches(e, skip, text, length)) continue;
        if (length == rest) {
            *matched = length;
            return (int32_t)i;
        }
        if (length >= bestLength) {
            best = (int32_t)i;
            bestLength = length;
        }
    }
    *matched = bestLength;
    return best;
}

int32_t MatchName(const CmdParser& p, const char16_t* text, uint32_t rest, int32_t previous,
                  uint32_t* matched) {
    if (previous >= 0) {
        for (uint32_t l = p.entries.data[previous].nameLength; l >= 1; --l) {
            int32_t e = MatchAt(p, text, rest, previous, l, matched);
            if (e >= 0) return e;
        }
    }
    return MatchAt(p, text, rest, -1, 0, matched);
}

void SetValue(ParseState& st, CmdEntry& e, const char16_t* text) {
    e.seen = 1;
    const char16_t* end = text;
    switch (Kind(e)) {
        case CMD_KIND_FLAG:
            if (!*text) e.value = 1 - DefaultFlag(e);
            else if (*text == u'+') e.value = 1;
            else if (*text == u'-') e.value = 0;
            else ReportError(st, CMD_ERROR_INVALID_VALUE, e.name, text);
            return;
        case CMD_KIND_FLOAT: {
            float f = (float)StrParseFloat(text, &end);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            e.value = bits;
            break;
        }
        case CMD_KIND_INT:
            if (!StrNumberFits(text, 0, true)) return ReportError(st, CMD_ERROR_INVALID_VALUE, e.name, text);
            e.value = (uint32_t)StrParseInt(text, &end, 0);
            break;
        case CMD_KIND_UNSIGNED:
            if (!StrNumberFits(text, 0, false)) return ReportError(st, CMD_ERROR_INVALID_VALUE, e.name, text);
            e.value = StrParseUnsigned(text, &end, 0);
            break;
        case CMD_KIND_STRING:
            MemFree(e.text);
            e.text = StrClone(text);
            e.value = reinterpret_cast<uintptr_t>(e.text);
            return;
        default:
            EdAssertFail("invalid option kind", kSource, 333);
    }
    if (*end || end == text) ReportError(st, CMD_ERROR_INVALID_VALUE, e.name, text);
}

// Whether a token names options: a switch character followed by a name of
// the table. Such a token is never taken as the value of an option before
// it ("-fps -exit" is a missing value, not fps = "-exit"); a number such as
// "-5" names no option and stays a value.
bool IsOptionWord(const CmdParser& p, const char16_t* token) {
    if (token[0] != u'-' && token[0] != u'/') return false;
    const char16_t* name = token;
    while (*name && IsNameSeparator(*name)) ++name;
    const char16_t* nameEnd = name;
    while (*nameEnd && !IsNameSeparator(*nameEnd)) ++nameEnd;
    uint32_t matched = 0;
    return nameEnd > name && MatchName(p, name, uint32_t(nameEnd - name), -1, &matched) >= 0;
}

// The units [from, to) as a terminated text.
void CopyRange(Array<char16_t>* text, const char16_t* from, const char16_t* to) {
    for (const char16_t* c = from; c < to; ++c) ArrayAdd(text, *c);
    ArrayAdd(text, char16_t(0));
}

// One token that starts with a switch character. Returns 1 when it was parsed
// as options, 0 when a name did not match (reported).
int ParseOptionToken(ParseState& st, const char16_t* token) {
    CmdParser& p = *st.parser;
    const char16_t* pos = token;
    for (;;) {
        while (*pos && IsNameSeparator(*pos)) ++pos;
        if (!*pos) return 1;
        const char16_t* pieceEnd = pos;
        while (*pieceEnd && !IsNameSeparator(*pieceEnd)) ++pieceEnd;

        int32_t previous = -1;
        int32_t e;
        const char16_t* attached = nullptr;
        for (;;) {
            uint32_t matched = 0;
            e = MatchName(p, pos, (uint32_t)(pieceEnd - pos), previous, &matched);
            if (e < 0) {
                // Only the name piece is reported, never a value after it.
                Array<char16_t> rest;
                CopyRange(&rest, pos, pieceEnd);
                ReportError(st, CMD_ERROR_INVALID_ARGUMENT, rest.data, nullptr);
                return 0;
            }
            pos += matched;
            CmdEntry& entry = p.entries.data[e];
            if (pos == pieceEnd) break;
            if (Kind(entry) != CMD_KIND_FLAG) {
                attached = pos;
                break;
            }
            // Grouped single flags: this one is set, the rest names more.
            entry.value = 1 - DefaultFlag(entry);
            entry.seen = 1;
            previous = e;
        }
        CmdEntry& entry = p.entries.data[e];
        if (*pieceEnd == u'=' || *pieceEnd == u':') {
            SetValue(st, entry, pieceEnd + 1);
            return 1;
        }
        if (Kind(entry) != CMD_KIND_FLAG) {
            if (attached) {
                Array<char16_t> value;
                CopyRange(&value, attached, pieceEnd);
                SetValue(st, entry, value.data);
            } else {
                st.pending = e;
            }
            return 1;
        }
        entry.seen = 1;
        pos = pieceEnd;
        if (*pos == u'+') {
            entry.value = 1;
            ++pos;
        } else if (*pos == u'-') {
            entry.value = 0;
            ++pos;
        } else {
            entry.value = 1 - DefaultFlag(entry);
        }
    }
}

int ParseText(ParseState& st, const char16_t* text);

// Reads a response file as wide text (after its byte-order mark).
bool ReadResponseFile(const char16_t* name, Array<char16_t>* text) {
    HFile file = FileOpen(name, FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr);
    if (!file) return false;
    uint32_t bytes = 0;
    char16_t* content = FileReadText(file, &bytes);
    ASSERT_AT(bytes >= 2 && content[0] == 0xFEFF, kSource, 425);
    const uint32_t units = bytes / 2;
    uint32_t i = 1;
    // A UTF-8 file that starts with its own byte-order mark reads as a second
    // U+FEFF: it is not part of the first word.
    while (i < units && content[i] == 0xFEFF) ++i;
    for (; i < units && content[i]; ++i) ArrayAdd(text, content[i]);
    ArrayAdd(text, char16_t(0));
    FileFreeData(file, content);
    HandleClose(file);
    return true;
}

// A relative name inside a response file is taken from that file's folder,
// as a user who writes one expects; on the command line it is relative to
// the current folder, like any other file name the user types.
int ParseResponseFile(ParseState& st, const char16_t* name) {
    char16_t path[OS_PATH_MAX];
    if (st.folder && name[0] && PathIsRel(name)) PathJoin(path, OS_PATH_MAX, st.folder, name);
    else StrCopy(path, name, OS_PATH_MAX);
    Array<char16_t> text;
    if (!name[0] || st.depth >= kMaxResponseDepth || !ReadResponseFile(path, &text)) {
        ReportError(st, CMD_ERROR_INVALID_FILE, name, nullptr);
        return 0;
    }
    char16_t folder[OS_PATH_MAX];
    PathGetDir(folder, path, OS_PATH_MAX);
    const char16_t* outer = st.folder;
    st.folder = folder;
    ++st.depth;
    int result = ParseText(st, text.data);
    --st.depth;
    st.folder = outer;
    return result;
}

int ParseText(ParseState& st, const char16_t* text) {
    CmdParser& p = *st.parser;
    const char16_t* cursor = text;
    for (;;) {
        Array<char16_t> token;
        if (!StrTokenArray(&cursor, &token, kTokenSeparators)) return 1;
        const char16_t* t = token.data;
        if (st.pending >= 0) {
            CmdEntry& e = p.entries.data[st.pending];
            st.pending = -1;
            if (!IsOptionWord(p, t)) {
                SetValue(st, e, t);
                continue;
            }
            ReportError(st, CMD_ERROR_NO_VALUE, e.name, nullptr);
        }
        // Every problem is reported once and parsing goes on, so that the
        // user sees all of them; the result tells the caller there were some.
        if (t[0] == u'-' || t[0] == u'/') {
            ParseOptionToken(st, t);
            continue;
        }
        if (t[0] == u'@') {
            ParseResponseFile(st, t + 1);
            continue;
        }
        if (st.consumed < p.positional.count) {
            SetValue(st, p.entries.data[p.positional.data[st.consumed]], t);
            ++st.consumed;
            continue;
        }
        if (!st.extraProc || !st.extraProc(t, st.user)) ReportError(st, CMD_ERROR_TOO_MANY, t, nullptr);
    }
}

}  // namespace

HCmdParser CmdParserCreate(const CmdOption* table, uint32_t count) {
    ASSERT_AT(table || !count, kSource, 540);
    // Freed by the handle manager through the virtual destructor.
    auto* p = new (MemAlloc(sizeof(CmdParser), 0, kSource, 563)) CmdParser;
    ArrayAdjustSize(&p->entries, count, count);
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CmdOption& o = table[i];
        CmdEntry& e = p->entries.data[i];
        e = CmdEntry{o.word, o.name, o.id, 0, nullptr, 0, 0};
        const uint32_t position = o.word & CMD_POS_MASK;
        ASSERT_AT(position == CMD_POS_NAMED ? o.name != nullptr : o.name == nullptr, kSource, 106);
        if (o.name) e.nameLength = StrLen(o.name);
        switch (Kind(e)) {
            case CMD_KIND_FLAG: e.value = DefaultFlag(e); break;
            case CMD_KIND_FLOAT:
            case CMD_KIND_INT:
            case CMD_KIND_UNSIGNED: e.value = 0; break;
            case CMD_KIND_STRING: e.value = reinterpret_cast<uintptr_t>(kEmptyText); break;
            default: EdAssertFail("invalid option kind", kSource, 364);
        }
        if (position == CMD_POS_REQUIRED) ++p->requiredCount;
        if (o.id > highest) highest = o.id;
    }
    // Ids beyond this table are found by a linear search.
    uint32_t size = count ? highest + 1 : 0;
    if (size > 2 * count) size = 2 * count;
    ArrayAdjustSize(&p->byId, size, size);
    for (uint32_t i = 0; i < size; ++i) p->byId.data[i] = 0xFFFFFFFFu;
    for (uint32_t i = count; i-- > 0;)
        if (table[i].id < size) p->byId.data[table[i].id] = i;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t position = table[i].word & CMD_POS_MASK;
            if (position == CMD_POS_NAMED) continue;
            if ((position == CMD_POS_REQUIRED) == (pass == 0)) {
                uint32_t n = p->positional.count;
                ArrayAdjustSize(&p->positional, n + 1, n + 1);
                p->positional.data[n] = i;
            }
        }
    }
    return reinterpret_cast<HCmdParser>(HandleCreate(p, "HCmdParser", CMD_ACCESS_KEY));
}

void CmdParserClose(HCmdParser parser) { HandleClose(reinterpret_cast<Handle>(parser)); }

int CmdParserParse(HCmdParser parser, CmdExtraArgProc extraArgumentProc, CmdErrorProc errorProc,
                   const char16_t* commandLine, void* user) {
    CmdParser* p = Resolve(parser);
    ASSERT_AT(p, kSource, 452);
    ParseState st{p, errorProc, extraArgumentProc, user, -1, 0, 0, nullptr, 0};
    const char16_t* text = commandLine;
    if (!text) {
        // The process command line without the executable's path.
        text = ExeGetCommandLine();
        Array<char16_t> program;
        StrTokenArray(&text, &program, kTokenSeparators);
        while (*text == u' ') ++text;
    }
    ParseText(st, text);
    if (st.pending >= 0) ReportError(st, CMD_ERROR_NO_VALUE, p->entries.data[st.pending].name, nullptr);
    if (st.consumed < p->requiredCount) ReportError(st, CMD_ERROR_TOO_FEW, nullptr, nullptr);
    return st.errors == 0;
}

CmdEntry* CmdParserFindOption(HCmdParser parser, uint32_t id) {
    ASSERT_AT(parser, kSource, 531);
    CmdParser* p = Resolve(parser);
    if (id < p->byId.count) {
        uint32_t i = p->byId.data[id];
        if (i != 0xFFFFFFFFu) return &p->entries.data[i];
    } else {
        for (CmdEntry& e : p->entries)
            if (e.id == id) return &e;
    }
    EdAssertFail("option id not in the table", kSource, 535);
}

uint32_t CmdParserGetFlag(HCmdParser parser, uint32_t id) {
    return (uint32_t)CmdParserFindOption(parser, id)->value;
}

uint32_t CmdParserGetNumber(HCmdParser parser, uint32_t id) {
    return (uint32_t)CmdParserFindOption(parser, id)->value;
}

const char16_t* CmdParserGetString(HCmdParser parser, uint32_t id) {
    CmdEntry* e = CmdParserFindOption(parser, id);
    ASSERT_AT(Kind(*e) == CMD_KIND_STRING, kSource, 548);
    return reinterpret_cast<const char16_t*>(e->value);
}

int CmdParserWasSeen(HCmdParser parser, uint32_t id) {
    return (int)CmdParserFindOption(parser, id)->seen;
}
