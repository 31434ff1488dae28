// Walks encoded strings: validation (asserting for strings built inside the
// program, yes or no for text from outside), the ids that can be looked up
// next, the deciphering key of an id, the rewrite once an id's text has
// arrived (placeholders substituted, numbers with their grammar markup), and
// the parameter replacement of TextReplaceParams.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/TextInt.h"

namespace {

// The checks that pass this name also pass a fixed number, so the place they report does not
// follow the lines of this file when it is edited.
const char kSource[] = "TextParser";

// Records the running parse for the dump; one at a time per context.
struct ParseScope {
    TextContext* c;
    ParseScope(TextContext* context, const TextWord* data, const TextWord* term) : c(context) {
        // A non-null parseStart means a parse is running. A second scope on the same context would
        // overwrite the record and then clear it under the outer one, so scopes must follow each
        // other, never nest.
        ASSERT_AT(c->parseStart == nullptr, kSource, 34);
        ASSERT_AT(c->parseTerm == nullptr, kSource, 35);
        ASSERT_AT(data != nullptr, kSource, 36);
        ASSERT_AT(term != nullptr, kSource, 37);
        c->parseStart = data;
        c->parseTerm = term;
    }
    ~ParseScope() {
        ASSERT_AT(c->parseStart != nullptr, kSource, 64);
        ASSERT_AT(c->parseTerm != nullptr, kSource, 65);
        c->parseStart = c->parseTerm = nullptr;
        // The substitution fields are set after construction by the resolving functions. They are
        // cleared here because the text is borrowed, and a later dump would otherwise read a
        // pointer that may no longer be valid.
        c->substId = 0;
        c->substText = nullptr;
    }
};

// Checks a string against its grammar and tests every position against term before reading it. The
// quick walks further down have no bounds of their own and depend on this check having passed. A
// null from any step is handed straight up, so the first broken rule ends the walk.
struct Walker {
    TextContext*    c;
    const TextWord* term;
    int             assertMode;
    bool            failed = false;
    uint32_t        depth = 0;

    // False (after the dump and the assertion in assert mode) when a rule
    // is broken.
    bool Check(bool ok, const char* expr, int line) {
        if (ok) return true;
        // The dump prints the range that ParseScope recorded, so a Walker in assert mode has to
        // run inside such a scope.
        if (assertMode) {
            TextParseDump(c);
            EdAssertFail(expr, kSource, line);
        }
        failed = true;
        return false;
    }

    // Skips a value; null when it is malformed.
    const TextWord* SkipValue(const TextWord* data) {
        // A value is a run of words in which all but the last carry WORD_BIT_MORE. A run still
        // open at term is malformed.
        for (;;) {
            if (!Check(data < term, "data < term", 120)) return nullptr;
            const TextWord w = *data++;
            // ReadValue subtracts WORD_VALUE_BASE from the masked word without a test, so a
            // smaller word has to be refused here.
            if (!Check((w & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE", 122))
                return nullptr;
            if (!(w & WORD_BIT_MORE)) return data;
        }
    }

    // Skips literal characters up to and including the word 1.
    const TextWord* SkipLiteral(const TextWord* data) {
        while (data < term && *data >= STRING_CHAR_FIRST) ++data;
        // The loop stops at term or at the first word below STRING_CHAR_FIRST, and of those words
        // only the terminator is accepted. An empty run, with the terminator at once, is well
        // formed.
        if (!Check(data < term, "data < term", 140)) return nullptr;
        if (!Check(*data == TERM_INTERMEDIATE, "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)", 143))
            return nullptr;
        return data + 1;
    }

    // One level of pieces; returns the position after the word that ends
    // it (0 for the whole string, 1 for a segment).
    const TextWord* Level(const TextWord* data, bool top) {
        // The whole string counts as level 1, so with a limit of 64 there can be 63 segments
        // nested inside it, and the 65th level is refused. Each successful return takes its level
        // off again; a failure need not, as the walk is over.
        if (!Check(++depth <= TEXT_MAX_DEPTH, "depth <= TEXT_MAX_DEPTH", 160)) return nullptr;
        for (;;) {
            if (!Check(data < term, "data < term", 170)) return nullptr;
            TextWord w = *data;
            if (w == TERM_INTERMEDIATE) {
                if (!Check(!top, "*data != TERM_INTERMEDIATE", 174)) return nullptr;
                // A segment's terminator cannot be the last word, because the enclosing levels
                // still have to be closed after it.
                if (!Check(data + 1 < term, "data + 1 < term", 175)) return nullptr;
                --depth;
                return data + 1;
            }
            if (w == TERM_FINAL) {
                if (!Check(top, "*data != TERM_FINAL", 180)) return nullptr;
                // The final word must be the last one before term, so a string with words left
                // over after its end is refused.
                if (!Check(data + 1 == term, "data + 1 == term", 181)) return nullptr;
                --depth;
                return data + 1;
            }
            if (w == CONCAT_LITERAL) {
                if (!(data = SkipLiteral(data + 1))) return nullptr;
                continue;
            }
            // The concatenation word is optional: a piece may also begin directly with its id, as
            // the first one of a level can.
            if (w == CONCAT_STRING) ++data;
            if (!(data = SkipValue(data))) return nullptr;
            // The id's last word lacks WORD_BIT_MORE, so a following word that has it begins the
            // key. A key therefore takes at least two words, and a parameter word, which comes
            // without the bit, is not mistaken for one.
            if (data < term && (*data & WORD_BIT_MORE)) {
                if (!(data = SkipValue(data))) return nullptr;
            }
            if (!Check(data <= term, "data <= term", 200)) return nullptr;
            for (;;) {
                if (!Check(data < term, "data < term", 205)) return nullptr;
                w = *data;
                // Terminators and concatenation words end the parameter list. The word is not
                // consumed; the outer loop reads it again as the start of the next piece or the
                // end of the level.
                if (w <= CONCAT_LITERAL) break;
                // A segment is a level of its own, and the recursive call returns just past its
                // terminator, where the next parameter or the end of the list is expected.
                if (TextIsParamSegment(w)) {
                    if (!(data = Level(data + 1, false))) return nullptr;
                    continue;
                }
                if (!Check(TextIsParam(w), "IsParam(data)", 212)) return nullptr;
                if (!Check(!TextIsParamSegment(w), "!IsParamSegment(data)", 213)) return nullptr;
                if (TextIsParamLiteral(w)) {
                    if (!(data = SkipLiteral(data + 1))) return nullptr;
                } else {
                    if (!Check(TextIsParamNumeric(w), "IsParamNumeric(data)", 218)) return nullptr;
                    if (!(data = SkipValue(data + 1))) return nullptr;
                }
            }
        }
    }
};

// ---------------------------------------------------------------- walks of
// strings known to be well formed

uint32_t ReadValue(const TextWord** data) {
    // Folds the words from the most significant down: two words that carry 2 and 5 give 2 *
    // WORD_VALUE_RANGE + 5. The pointer ends after the last word. The sum is kept in 32 bits,
    // which is why keys are read by ReadValue64.
    uint32_t v = 0;
    for (;;) {
        const TextWord w = *(*data)++;
        v = v * WORD_VALUE_RANGE + ((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(w & WORD_BIT_MORE)) return v;
    }
}

uint64_t ReadValue64(const TextWord** data) {
    uint64_t v = 0;
    for (;;) {
        const TextWord w = *(*data)++;
        v = v * WORD_VALUE_RANGE + ((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(w & WORD_BIT_MORE)) return v;
    }
}

const TextWord* SkipValueQuick(const TextWord* data) {
    while (*data++ & WORD_BIT_MORE) {}
    return data;
}

const TextWord* SkipLiteralQuick(const TextWord* data) {
    while (*data++ != TERM_INTERMEDIATE) {}
    return data;
}

// Skips the id and key of a text piece (data at its first id word).
const TextWord* SkipIdAndKey(const TextWord* data, uint32_t* id, uint64_t* key) {
    const uint32_t v = ReadValue(&data);
    if (id) *id = v;
    uint64_t k = 0;
    // Uses the same test as the Walker to tell a key from a parameter or the next piece. A piece
    // without a key reports 0.
    if (*data & WORD_BIT_MORE) k = ReadValue64(&data);
    if (key) *key = k;
    return data;
}

const TextWord* SkipLevel(const TextWord* data);

// Skips a parameter (data at its parameter word).
const TextWord* SkipParam(const TextWord* data) {
    // Calls SkipLevel for a segment, which calls back here for the parameters inside it. The
    // recursion is as deep as the string's nesting, which validation limits.
    const TextWord w = *data++;
    if (TextIsParamSegment(w)) return SkipLevel(data);
    if (TextIsParamLiteral(w)) return SkipLiteralQuick(data);
    return SkipValueQuick(data);
}

const TextWord* SkipLevel(const TextWord* data) {
    for (;;) {
        const TextWord w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) return data + 1;
        if (w == CONCAT_LITERAL) {
            data = SkipLiteralQuick(data + 1);
            continue;
        }
        if (w == CONCAT_STRING) ++data;
        data = SkipIdAndKey(data, nullptr, nullptr);
        while (*data > CONCAT_LITERAL) data = SkipParam(data);
    }
}

// Whether a level holds a text piece of its own.
bool LevelHasPiece(const TextWord* data) {
    for (;;) {
        const TextWord w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) return false;
        // Looking at the level itself is enough: anything nested deeper must be a parameter of a
        // piece that stands on this level.
        if (w != CONCAT_LITERAL) return true;
        data = SkipLiteralQuick(data + 1);
    }
}

// Whether any segment among the parameters starting at `data` holds a piece.
bool SegmentsHoldPiece(const TextWord* data) {
    while (*data > CONCAT_LITERAL) {
        if (TextIsParamSegment(*data) && LevelHasPiece(data + 1)) return true;
        data = SkipParam(data);
    }
    return false;
}

// Lists the ids whose text can be fetched now, that is pieces without another piece in their
// segments. If piece 5 has a segment holding piece 7, only 7 is listed; 5 follows from
// Resolver::Level once 7 is replaced. An id that occurs twice is listed twice.
const TextWord* CollectLevel(const TextWord* data, Array<uint32_t>* ids, bool* levelHasPiece) {
    for (;;) {
        const TextWord w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) return data + 1;
        if (w == CONCAT_LITERAL) {
            data = SkipLiteralQuick(data + 1);
            continue;
        }
        if (w == CONCAT_STRING) ++data;
        *levelHasPiece = true;
        uint32_t id;
        data = SkipIdAndKey(data, &id, nullptr);
        // One flag serves all segments of the piece. CollectLevel only ever sets it, so a later
        // segment of plain literals does not undo an earlier one.
        bool segmentHasPiece = false;
        while (*data > CONCAT_LITERAL) {
            if (TextIsParamSegment(*data)) data = CollectLevel(data + 1, ids, &segmentHasPiece);
            else data = SkipParam(data);
        }
        if (!segmentHasPiece) ArrayAdd(ids, id);
    }
}

// Calls visit(id, key) for every text piece of a level and of the levels in
// its parameters, in the order they are written; returns the data after the
// level's terminator.
template <class Visit>
const TextWord* VisitPieces(const TextWord* data, Visit& visit) {
    for (;;) {
        const TextWord w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) return data + 1;
        if (w == CONCAT_LITERAL) {
            data = SkipLiteralQuick(data + 1);
            continue;
        }
        if (w == CONCAT_STRING) ++data;
        uint32_t id;
        uint64_t k;
        data = SkipIdAndKey(data, &id, &k);
        // The outer piece is visited before those in its segments. Callers that let the last visit
        // win depend on this order.
        visit(id, k);
        while (*data > CONCAT_LITERAL) {
            if (TextIsParamSegment(*data)) data = VisitPieces(data + 1, visit);
            else data = SkipParam(data);
        }
    }
}

// ---------------------------------------------------------------- rewrite

struct Pair {
    bool allResolved = true;
    bool replaced = false;
};

inline void Put(Array<TextWord>* out, uint32_t w) { TextPush(out, w); }


// Writes the digits with a mark between groups of three and a plural mark at the end: 1234567
// becomes 1[sep]234[sep]567[plur], 1 becomes 1[sing] and 0 becomes 0[plur].
void FormatNumber(Array<TextWord>* out, uint32_t v) {
    // At most ten digits, three separators and the plural mark.
    TextWord text[10 + 3 * 5 + 6];
    uint32_t k = 0;
    char digits[10];
    uint32_t n = 0;
    uint32_t x = v;
    // Digits come out lowest first and are read back in reverse below. The test stands at the end
    // so that 0 still yields one digit.
    do {
        digits[n++] = char(x % 10);
        x /= 10;
    } while (x);
    auto put = [&](const char* s) {
        for (; *s; ++s) text[k++] = (uint8_t)*s;
    };
    while (n) {
        const uint32_t digit = (uint8_t)digits[--n];
        ASSERT_AT(digit < 10, kSource, 330);
        text[k++] = TextWord(u'0' + digit);
        // Here n is the number of digits still to come, so a separator falls before each full
        // group of three and not after the last digit.
        if (n && n % 3 == 0) put("[sep]");
    }
    put(v == 1 ? "[sing]" : "[plur]");
    TextWord* dst = ArrayAppend(out, k);
    for (uint32_t i = 0; i < k; ++i) dst[i] = text[i];
}

// Placeholder number of the five units after a percent sign: 1..6 for
// %num1% .. %num6%, 7..9 for %str1% .. %str3%, 0 for any other.
uint32_t PlaceholderNumber(const char16_t* name) {
    static const uint32_t* hashes = [] {
        static uint32_t h[9];
        static const char16_t* names[9] = {u"num1%", u"num2%", u"num3%", u"num4%", u"num5%",
                                           u"num6%", u"str1%", u"str2%", u"str3%"};
        for (uint32_t i = 0; i < 9; ++i) h[i] = StrHashI(names[i], 5);
        return h;
    }();
    // The nine names themselves (any case) are recognised without hashing;
    // any other name goes by its hash, as the names do.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // The tests run from left to right and stop at a zero unit, so a name cut short by the end of
    // the text is not read past it here.
    if (name[0] && name[1] && name[2] && name[3] && name[4] == u'%') {
        const char16_t a = lower(name[0]), b = lower(name[1]), d = lower(name[2]), n = name[3];
        if (a == u'n' && b == u'u' && d == u'm' && n >= u'1' && n <= u'6') return uint32_t(n - u'0');
        if (a == u's' && b == u't' && d == u'r' && n >= u'1' && n <= u'3') return uint32_t(n - u'0' + 6);
    }
    const uint32_t h = StrHashI(name, 5);
    for (uint32_t i = 0; i < 9; ++i)
        if (hashes[i] == h) return i + 1;
    return 0;
}

// The number of a parameter word for the placeholders, 0 for none.
uint32_t ParamNumber(TextWord w) {
    // Literal kinds 7..9 and segment kinds 10..12 share the numbers of %str1% to %str3%: 0x10B
    // gives 11 - 3 = 8, as 0x108 does. Kinds 13..15 have no placeholder. A word below 0x100 wraps
    // to a large number and also gives 0.
    const uint32_t kind = w - 0x100u;
    if (kind >= 1 && kind <= 9) return kind;
    if (kind >= 10 && kind <= 12) return kind - 3;
    return 0;
}

// Writes the characters of a resolved segment (literal runs only).
const TextWord* WriteSegment(const TextWord* data, Array<TextWord>* out) {
    for (;;) {
        const TextWord w = *data++;
        if (w == TERM_INTERMEDIATE) return data;
        ASSERT_AT(w == CONCAT_LITERAL, kSource, 372);  // "*data == CONCAT_LITERAL"
        for (TextWord ch; (ch = *data++) != TERM_INTERMEDIATE;) Put(out, ch);
    }
}

// The first parameter with the number is used and later ones are ignored. Without a match nothing
// is written, so the placeholder vanishes from the text.
void WriteParam(const TextWord* params, uint32_t number, Array<TextWord>* out) {
    for (const TextWord* p = params; *p > CONCAT_LITERAL; p = SkipParam(p)) {
        if (ParamNumber(*p) != number) continue;
        const TextWord* operand = p + 1;
        if (TextIsParamSegment(*p)) {
            WriteSegment(operand, out);
        } else if (TextIsParamLiteral(*p)) {
            for (; *operand != TERM_INTERMEDIATE; ++operand) Put(out, *operand);
        } else {
            ASSERT_AT(TextIsParamNumeric(*p), kSource, 390);  // "IsParamNumeric(checkData)"
            FormatNumber(out, ReadValue(&operand));
        }
        return;
    }
}

// Writes text T with the piece's parameters substituted. A unit from 1 to
// 9 cannot be carried in a literal run: it travels as the control unit 26,
// so that the finished text fails its check and shows empty, as a text
// with any other control character does.
void Substitute(const char16_t* t, const TextWord* params, Array<TextWord>* out) {
    // Each round copies the plain run up to a percent sign and then handles what follows it. With
    // the first number set to 5, "Hit %num1% foes" gives "Hit 5[plur] foes".
    for (;;) {
        const char16_t* run = t;
        while (*t && *t != u'%') ++t;
        if (t > run) {
            TextWord* dst = ArrayAppend(out, (uint32_t)(t - run));
            for (; run < t; ++run) *dst++ = *run >= STRING_CHAR_FIRST ? *run : 26;
        }
        if (!*t) return;
        // A doubled percent sign stands for one, and must be tested before the name is looked up.
        if (t[1] == u'%') {
            Put(out, u'%');
            t += 2;
            continue;
        }
        const uint32_t number = PlaceholderNumber(t + 1);
        const char16_t* q = t + 1;
        while (*q && *q != u'%') ++q;
        // A percent sign without a partner ends the text there: the sign and all that follows it
        // are left out.
        if (!*q) return;
        t = q + 1;
        // An unknown name is removed along with its percent signs, so "a%foo%b" gives "ab".
        if (number) WriteParam(params, number, out);
    }
}

// Copies a well-formed string to out and turns pieces whose text is known into literal runs. Ids
// that become ready through this go to ids. The source must not lie in out, since growing out can
// move its words while they are still being read.
struct Resolver {
    uint32_t            id;
    const char16_t*     text;
    const TextArrivals* arrived;  // several ids at once, or null for the one above
    Array<TextWord>*    out;
    Array<uint32_t>*    ids;

    const char16_t* TextOf(uint32_t y) const {
        if (!arrived) return y == id ? text : nullptr;
        const auto it = arrived->find(y);
        return it != arrived->end() ? it->second.c_str() : nullptr;
    }

    const TextWord* Level(const TextWord* data, Pair* enclosing) {
        for (;;) {
            const TextWord w = *data;
            if (w == TERM_INTERMEDIATE || w == TERM_FINAL) {
                Put(out, w);
                return data + 1;
            }
            if (w == CONCAT_LITERAL) {
                const TextWord* end = SkipLiteralQuick(data + 1);
                for (; data < end; ++data) Put(out, *data);
                continue;
            }
            // Remembered before the concatenation word is skipped, so that a piece kept for later
            // is copied together with that word.
            const TextWord* pieceStart = data;
            if (w == CONCAT_STRING) ++data;
            uint32_t y;
            const TextWord* params = SkipIdAndKey(data, &y, nullptr);
            const char16_t* t = TextOf(y);
            // A piece waits while its segments hold pieces, even if its own text is at hand, since
            // WriteSegment can only write literals. The test reads the source, not the output, so
            // a piece whose segments are filled in this walk is replaced in a later one at the
            // earliest.
            if (t && !SegmentsHoldPiece(params)) {
                enclosing->replaced = true;
                Put(out, CONCAT_LITERAL);
                Substitute(t, params, out);
                Put(out, TERM_INTERMEDIATE);
                data = params;
                while (*data > CONCAT_LITERAL) data = SkipParam(data);
                continue;
            }
            // Tells the enclosing piece that it has to wait for another walk.
            enclosing->allResolved = false;
            for (const TextWord* p = pieceStart; p < params; ++p) Put(out, *p);
            data = params;
            Pair mine;
            while (*data > CONCAT_LITERAL) {
                if (TextIsParamSegment(*data)) {
                    Put(out, *data);
                    data = Level(data + 1, &mine);
                } else {
                    const TextWord* end = SkipParam(data);
                    for (; data < end; ++data) Put(out, *data);
                }
            }
            // The piece is ready when nothing in its segments is left open and at least one piece
            // there was replaced in this walk. Without the second condition, a piece that had no
            // nested pieces, and which CollectLevel lists already, would be reported again.
            if (mine.allResolved && mine.replaced) ArrayAdd(ids, y);
        }
    }
};

// Copies a well-formed string and swaps numeric parameters of kinds lo to hi for the text that the
// callback returns for their value. Everything else, ids and keys included, passes through word by
// word.
struct Replacer {
    TextContext*     c;
    uint32_t         lo, hi;
    TextReplaceProc  callback;
    Array<TextWord>* out;

    const TextWord* Level(const TextWord* data) {
        for (;;) {
            const TextWord w = *data;
            if (w == TERM_INTERMEDIATE || w == TERM_FINAL) {
                Put(out, w);
                return data + 1;
            }
            if (w == CONCAT_LITERAL) {
                const TextWord* end = SkipLiteralQuick(data + 1);
                for (; data < end; ++data) Put(out, *data);
                continue;
            }
            const TextWord* params = SkipIdAndKey(w == CONCAT_STRING ? data + 1 : data, nullptr, nullptr);
            for (; data < params; ++data) Put(out, *data);
            while (*data > CONCAT_LITERAL) {
                const TextWord p = *data;
                ASSERT_AT(TextIsParam(p), "textint", 414);
                const uint32_t kind = p - 0x100u;
                if (TextIsParamSegment(p)) {
                    Put(out, p);
                    data = Level(data + 1);
                } else if (TextIsParamNumeric(p) && kind >= lo && kind <= hi) {
                    const TextWord* operand = data + 1;
                    const uint32_t value = ReadValue(&operand);
                    data = operand;
                    // The callback may build text of its own: no parse is
                    // recorded while it runs.
                    const TextWord* start = c->parseStart;
                    const TextWord* term = c->parseTerm;
                    c->parseStart = c->parseTerm = nullptr;
                    const TextWord* s = callback(value);
                    c->parseStart = start;
                    c->parseTerm = term;
                    if (s) {
                        // The new kind keeps the distance from lo. With lo 1, parameter 0x102
                        // becomes segment 0x10B if the callback returns text, or the empty literal
                        // 0x108 if it returns null.
                        Put(out, 0x100 + 10 + (kind - lo));
                        for (; *s; ++s) Put(out, *s);
                    } else {
                        Put(out, 0x100 + 7 + (kind - lo));
                    }
                    // The copy above stops before the callback text's final 0. This word takes its
                    // place, because the text is now a nested segment, and it also closes the
                    // empty literal of the null case.
                    Put(out, TERM_INTERMEDIATE);
                } else {
                    const TextWord* end = SkipParam(data);
                    for (; data < end; ++data) Put(out, *data);
                }
            }
        }
    }
};

void DumpUnits(const TextWord* data, uint32_t count) {
    // Eight units of four hex digits and a space, plus the terminator. Each print overwrites the
    // terminator of the one before, so a line is complete at any length and a short last one can
    // be logged as it is.
    char line[8 * 5 + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        StrPrintfA(line + n * 5, 6, "%04x ", data[i]);
        if (++n == 8) {
            LogMsgA(LOG_LEVEL_ERROR, "%s", line);
            n = 0;
        }
    }
    if (n) LogMsgA(LOG_LEVEL_ERROR, "%s", line);
}

}  // namespace

// Prints whatever the context has recorded at the moment. The substitute text appears only during
// a resolving walk, as other parses leave it null.
void TextParseDump(TextContext* c) {
    if (c->parseStart && c->parseTerm && c->parseTerm > c->parseStart) {
        LogMsgA(LOG_LEVEL_ERROR, "Text parser data string:");
        DumpUnits(c->parseStart, (uint32_t)(c->parseTerm - c->parseStart));
        LogMsgA(LOG_LEVEL_ERROR, "%s", "");
    }
    if (c->substText) {
        LogMsgA(LOG_LEVEL_ERROR, "Text parser substitute string %u:", c->substId);
        uint32_t n = 0;
        while (c->substText[n]) ++n;
        DumpUnits(reinterpret_cast<const TextWord*>(c->substText), n);
        LogMsgA(LOG_LEVEL_ERROR, "%s", "");
    }
}

// Success returns term itself, because the final word must be the last one. Data and term must not
// be null in either mode: ParseScope asserts on them before the Walker starts.
const TextWord* TextParseValidate(TextContext* c, const TextWord* data, const TextWord* term, int assertMode) {
    ParseScope scope(c, data, term);
    Walker walker{c, term, assertMode};
    return walker.Level(data, true);
}

void TextParseCollectIds(TextContext* c, const TextWord* data, const TextWord* term, Array<uint32_t>* ids) {
    ParseScope scope(c, data, term);
    // CollectLevel reports here whether the string holds pieces. Only an enclosing piece needs
    // that answer, and the top level has none.
    bool any = false;
    CollectLevel(data, ids, &any);
}

// The result is 0 both for an id that does not occur and for one whose last piece carries no key.
void TextParseFindKey(TextContext* c, const TextWord* data, const TextWord* term, uint32_t id, uint64_t* key) {
    ParseScope scope(c, data, term);
    *key = 0;
    // The last piece of the id in the walk gives the key.
    auto visit = [id, key](uint32_t pieceId, uint64_t k) {
        if (pieceId == id) *key = k;
    };
    VisitPieces(data, visit);
}

void TextParseResolve(TextContext* c, const TextWord* data, const TextWord* term, uint32_t id, const char16_t* text,
                      Array<TextWord>* out, Array<uint32_t>* ids) {
    ParseScope scope(c, data, term);
    ASSERT_AT(text != nullptr, kSource, 49);
    ASSERT_AT(out != nullptr && ids != nullptr, kSource, 50);
    c->substId = id;
    c->substText = text;
    // The null in third place makes TextOf compare against the single id; TextParseResolveAll
    // passes the map there and leaves id and text unused.
    Resolver r{id, text, nullptr, out, ids};
    Pair top;
    r.Level(data, &top);
}

void TextParseResolveAll(TextContext* c, const TextWord* data, const TextWord* term, const TextArrivals& arrived,
                         Array<TextWord>* out, Array<uint32_t>* ids) {
    ParseScope scope(c, data, term);
    ASSERT_AT(!arrived.empty(), kSource, 49);
    ASSERT_AT(out != nullptr && ids != nullptr, kSource, 50);
    // A failed check names one of the substituted strings.
    c->substId = arrived.begin()->first;
    c->substText = arrived.begin()->second.c_str();
    Resolver r{0, nullptr, &arrived, out, ids};
    Pair top;
    r.Level(data, &top);
}

void TextParseCollectKeys(TextContext* c, const TextWord* data, const TextWord* term,
                          std::unordered_map<uint32_t, uint64_t>* keys) {
    ParseScope scope(c, data, term);
    // The last piece of an id in the walk, as TextParseFindKey.
    auto visit = [keys](uint32_t id, uint64_t k) { (*keys)[id] = k; };
    VisitPieces(data, visit);
}

int TextParseReplace(TextContext* c, const TextWord* data, const TextWord* term, uint32_t kindLo, uint32_t kindHi,
                     TextReplaceProc callback, Array<TextWord>* out) {
    // The range has to lie within 1..6 or within 13..15. One from 6 to 13 would have numeric ends,
    // yet span the literal and segment kinds between them.
    ASSERT_AT(kindLo <= kindHi && TextIsParamNumeric(0x100 + kindLo) && TextIsParamNumeric(0x100 + kindHi) &&
                  (kindHi <= 6 || kindLo >= 13),
              "textint", 405);
    // The Replacer walks without bounds, so a malformed string is turned away first, with nothing
    // written to out.
    if (!TextParseValidate(c, data, term, 0)) return 0;
    {
        // The inner block ends this scope before the second validation opens its own; otherwise
        // the assertion against nested parses would fire.
        ParseScope scope(c, data, term);
        Replacer r{c, kindLo, kindHi, callback, out};
        r.Level(data);
    }
    // The callback's words were copied unchecked, so the result is validated as a whole. The check
    // starts at out->data, which means out must be empty on entry. After a return of 0 it may hold
    // the rejected words.
    return TextParseValidate(c, out->data, out->data + out->count, 0) != nullptr;
}

int TextIdsInTables(TextContext* c, const TextWord* data, const TextWord* term) {
    ParseScope scope(c, data, term);
    uint32_t limit = TEXT_ID_LIMIT;
    const uint32_t language = c->language;
    if (language < TEXT_LANGUAGE_ROWS && c->cache.stringsPerFile && c->cache.rows[language].count) {
        // Multiplied in 64 bits so that the product cannot wrap. With 1024 strings per file and 10
        // files in the row the limit is 10240; without a usable row it stays at TEXT_ID_LIMIT.
        const uint64_t rowLimit = (uint64_t)c->cache.stringsPerFile * c->cache.rows[language].count;
        if (rowLimit < limit) limit = (uint32_t)rowLimit;
    }
    bool ok = true;
    // The walk has no early exit, so ok is only ever cleared and one id out of range decides the
    // result. A string without pieces passes.
    auto visit = [limit, &ok](uint32_t id, uint64_t) {
        if (id >= limit) ok = false;
    };
    VisitPieces(data, visit);
    return ok;
}
