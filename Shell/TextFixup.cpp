// Grammar fix-ups: the last step of decoding turns the square-bracket
// grammar markup of a resolved text into what is shown: articles, plural
// endings, Korean particles, thousands separators and brackets, chosen from
// the marks around each tag in the text's language.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/TextInt.h"

namespace {

// Turns one zero-terminated text into output units in three passes over a shared item list. Cut
// slices the text into runs of one class, LookUp attaches a rule to the tag runs, and a last loop
// walks the runs left to right, copying plain ones and letting Tag write for the rest. Marker tags
// write nothing themselves; the article, ending and particle code scans the item list around its
// own position to find them. Items are pointers into the source text, so that text must stay in
// place for the whole run. The list is borrowed from the context, so two runs cannot be nested on
// one context.
const char kSource[] = "TextFixup";

// Classes of the runs that Cut makes. PlainClassTable writes kWord and kSeparator as the bare
// numbers 2 and 3, so renumbering here means changing the table too.
enum : uint32_t { kTag = 0, kAngle = 1, kWord = 2, kSeparator = 3 };
// Language numbers are compared with the rules' own language field and handed to
// TextFixupFindRule. Tag also relies on French to Spanish being one unbroken range when it picks
// the thousands separator.
enum : uint32_t { kEnglish = 0, kKorean = 1, kFrench = 2, kGerman = 3, kItalian = 4, kSpanish = 5 };
// Classes of rules, a different set from the item classes above although both start at 0. Boundary
// and article rules end the scans, marker rules are what the scans look for.
enum : uint32_t { kClassBoundary = 0, kClassChar = 1, kClassGender = 2, kClassPlural = 3, kClassMarker = 4,
                  kClassArticle = 5, kClassParticle = 6 };

// Keys (StrHashI of the names) of the tags the rules tell apart.
enum : uint32_t {
    kKeyMale = 0x0477E01Au, kKeyFemale = 0x7E23DCAAu,
    kKeyM = 193050466u, kKeyF = 1103992978u, kKeyN = 2612514483u, kKeyPm = 3537047912u, kKeyPf = 631346411u,
    kKeyPn = 469753480u, kKeyP = 2684214105u, kKeyProper = 207286252u, kKeyU = 249582594u,
    kKeyNosep = 797829054u, kKeyPlur = 1221997496u, kKeySing = 2672008909u,
    kKeyRbracket = 1174086064u, kKeyLbracket = 1775630098u, kKeySep = 2016226546u, kKeyNull = 2486806338u,
    kKeyGenderText = 2181008818u, kKeyPluralText = 3900393415u, kKeyPlText = 4079463698u,
    kKeyS = 866511554u, kKeyX = 4167578316u, kKeyAl = 3487412850u, kKeyE = 249582642u, kKeyEn = 1201176624u,
    kKeyEr = 2001996044u, kKeyEs = 2942741603u, kKeyA = 1526871743u, kKeyI = 1863163165u, kKeyHi = 1846361893u,
    kKeyUnderscore = 936022371u,
    kKeyAn = 756582372u, kKeyThe = 3227984926u, kKeyUn = 1201176704u, kKeyLe = 2679094220u, kKeyDer = 2049259410u,
    kKeyDen = 737787230u, kKeyDem = 3689932589u, kKeyDes = 2181798029u, kKeyEin = 3012626176u,
    kKeyEinen = 2258728354u, kKeyEinem = 380853237u, kKeyEines = 1588564053u, kKeyIl = 3890052522u,
    kKeyEl = 1725821766u,
    kKeyIga = 3848065850u, kKeyEunneun = 1189525309u, kKeyEulreul = 4070312078u, kKeyGwawa = 256045730u,
    kKeyEuro = 1933144769u,
};

// The plural forms stand three places after their singulars, so GenderAndNumber can add 3: kF (1)
// becomes kPf (4). Its key array follows the same order.
enum Gender : uint32_t { kM, kF, kN, kPm, kPf, kPn };

// Digits, ASCII letters and everything from 192 up count as word units, which covers accented
// letters and Hangul syllables. Zero and the control units fall on the separator side.
bool IsSeparator(uint32_t u) {
    return u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 191);
}

bool IsDigit(uint32_t u) { return u >= '0' && u <= '9'; }

constexpr uint8_t kSpecial = 0xFF;
// Class of each unit below 256 outside markup; kSpecial for the units that
// start markup or an escape (and the words 1 and 3).
struct PlainClassTable {
    uint8_t c[256];
    constexpr PlainClassTable() : c{} {
        for (uint32_t u = 0; u < 256; ++u) c[u] = IsSeparatorUnit(u) ? 3 : 2;
        // The closing "]" and ">" are not special: outside markup they are ordinary separators,
        // and inside markup the table is not consulted.
        c[1] = c[3] = c[0x5B] = c[0x3C] = c[0x5C] = kSpecial;  // "[", "<" and the backslash
    }
    // Must give the same answer as IsSeparator. The table serves the fast path of Cut, but the
    // unit right after an escape pair goes through IsSeparator, and a difference would split words
    // there.
    static constexpr bool IsSeparatorUnit(uint32_t u) {
        return u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 191);
    }
};
constexpr PlainClassTable kPlainClassTable;
constexpr const uint8_t* kPlainClass = kPlainClassTable.c;

// State of a single run. TextFixupRun fills the first six fields by position, so their order
// matters. The text must not live in the storage of the output array, which grows while items
// still point into the text.
struct Fixup {
    TextContext*          c;
    Array<TextWord>*      out;
    const TextWord*       text;
    uint32_t              language;
    // Zero is male; Tag treats any other value as female. A marker in the text can override it,
    // see OverrideGender.
    uint32_t              gender;
    Array<TextFixupItem>* items;
    // Units the drop-space scan removed (one per item at most).
    Array<const TextWord*> dropped{16};

    uint32_t Count() const { return items->count; }
    const TextFixupItem& Item(uint32_t i) const { return items->data[i]; }
    bool IsTag(uint32_t i, uint32_t key) const {
        const TextFixupItem& it = Item(i);
        return it.cls == kTag && it.rule && it.rule->key == key;
    }
    // The class test is needed because one key can serve two purposes: kKeyN is the neuter marker
    // for the scans, yet German also writes it as the ending "n". A key comparison alone would
    // take such an ending for a gender mark.
    bool IsMarker(uint32_t i, uint32_t key) const {
        const TextFixupItem& it = Item(i);
        return it.cls == kTag && it.rule && it.rule->key == key && it.rule->cls == kClassMarker;
    }
    // Ends the scans at the next or previous article or boundary, so that the marks of one noun do
    // not decide the article or ending of another.
    bool IsStop(uint32_t i) const {
        const TextFixupItem& it = Item(i);
        return it.cls == kTag && it.rule && (it.rule->cls == kClassArticle || it.rule->cls == kClassBoundary);
    }

    void Put(uint32_t u) { TextPush(out, u); }
    void PutAscii(const char* s) {
        for (; *s; ++s) Put((uint8_t)*s);
    }
    void PutWide(const char16_t* s) {
        for (; *s; ++s) Put(*s);
    }

    // ------------------------------------------------------------ cutting
    // Fields are passed one by one: the cut keeps them in registers.
    void AddItem(const TextWord* start, const TextWord* end, uint32_t cls) {
        if (items->count < items->capacity) {
            TextFixupItem& it = items->data[items->count++];
            it.start = start;
            it.end = end;
            it.cls = cls;
            // The rule stays null until LookUp, which is why the tests above check it before
            // reading it.
            it.rule = nullptr;
        } else {
            ArrayAdd(items, TextFixupItem{start, end, cls, nullptr});
        }
    }

    void Cut() {
        // Counts the units an escape still covers. A backslash sets it to 2, the next unit lowers
        // it to 1 and becomes a separator whatever it is, and the one after lowers it to 0 and is
        // classed normally. In "\[a" the bracket therefore opens no tag and "a" is a word.
        uint32_t countdown = 0;
        bool inTag = false, inAngle = false;
        const TextWord* curStart = nullptr;
        const TextWord* curEnd = nullptr;
        uint32_t curCls = 0;
        for (const TextWord* p = text; *p; ++p) {
            const TextWord u = *p;
            uint32_t cls;
            bool tagStart = false;
            // Plain letters, digits and separators outside any markup take
            // their class from the table.
            if (!(countdown | inTag | inAngle) && (u >= 256 || kPlainClass[u] != kSpecial)) {
                cls = u >= 256 ? (uint32_t)kWord : (uint32_t)kPlainClass[u];
            } else if (u == TERM_INTERMEDIATE || u == CONCAT_LITERAL) {
                cls = kSeparator;
            } else {
                // Lowered before the backslash test, so in a double backslash the second one is
                // the escaped unit and does not begin another escape.
                if (countdown) --countdown;
                if (u == u'\\' && countdown == 0) {
                    countdown = 2;
                    cls = kSeparator;
                } else if (countdown) {
                    cls = kSeparator;
                } else if (inTag || u == u'[') {
                    // Inside a tag letters, spaces and punctuation share this class, so a tag with
                    // quoted text stays one item. The closing bracket still belongs to the tag, as
                    // inTag is cleared after the class is set.
                    cls = kTag;
                    if (u == u'[') {
                        inTag = true;
                        tagStart = true;
                    } else if (u == u']') {
                        inTag = false;
                    }
                } else if (inAngle || u == u'<') {
                    cls = kAngle;
                    if (u == u'<') inAngle = true;
                    else if (u == u'>') inAngle = false;
                } else {
                    cls = IsSeparator(u) ? kSeparator : kWord;
                }
            }
            // Neighbouring units of one class join into one item, except that "[" opens a new one.
            // Without that, "[the][proper]" would be a single item and its key would match neither
            // name.
            if (curStart && cls == curCls && !tagStart) {
                curEnd = p;
                continue;
            }
            if (curStart) AddItem(curStart, curEnd, curCls);
            curStart = curEnd = p;
            curCls = cls;
        }
        // The last run has no following class change to close it. An empty text yields no items,
        // and Run then writes just the terminating zero.
        if (curStart) AddItem(curStart, curEnd, curCls);
    }

    // ------------------------------------------------------------ lookup
    static uint32_t Units(const TextFixupItem& it) { return (uint32_t)(it.end - it.start) + 1; }

    // Both hash calls leave out the opening bracket. A plain tag hashes what lies between the
    // brackets. A quoted tag hashes its name up to and including the opening quote, so the key
    // does not depend on the quoted text. The search for that quote ends at the latest at the one
    // before the closing bracket. An empty tag gives 0.
    uint32_t TagKey(const TextFixupItem& it) const {
        const uint32_t n = Units(it);
        const char16_t* s = reinterpret_cast<const char16_t*>(it.start);
        if (n >= 4 && it.end[-1] == u'"') {
            uint32_t len = 1;
            while (s[len] != u'"') ++len;
            return StrHashI(s + 1, len);
        }
        const uint32_t len = n >= 2 ? n - 2 : 0;
        if (!len) return 0;
        return StrHashI(s + 1, len);
    }

    void LookUp() {
        // Tells whether a tag stands at the start of a word or is attached to one. Tags leave it
        // unchanged, so several tags in a row after a word all count as attached to it. The rule
        // search uses this to tell apart rules with the same key.
        bool wordStart = true;
        for (uint32_t i = 0; i < items->count; ++i) {
            TextFixupItem& it = items->data[i];
            if (it.cls == kAngle || it.cls == kSeparator) {
                wordStart = true;
                continue;
            }
            if (it.cls == kWord) {
                wordStart = false;
                continue;
            }
            const uint32_t key = TagKey(it);
            const uint32_t position = wordStart ? 1 : 0;
            it.rule = TextFixupFindRule(key, language, position);
            // English rules are the fallback for the other languages. Tag later dispatches on the
            // language of the rule found, so such a tag is handled by English().
            if (!it.rule && language != kEnglish) it.rule = TextFixupFindRule(key, kEnglish, position);
            if (!it.rule) {
                char16_t tag[16];
                const uint32_t n = Units(it) < 15 ? Units(it) : 15;
                for (uint32_t k = 0; k < n; ++k) tag[k] = it.start[k];
                tag[n] = 0;
                LogMsg(LOG_LEVEL_ERROR, u"Invalid text fixup %s hash %u language %u position %u", tag, key, language, position);
                LogMsg(LOG_LEVEL_ERROR, u"in text string \"%s\"", reinterpret_cast<const char16_t*>(text));
                // An unknown tag is shown as written: as a separator it goes through CopyItem.
                // Items still classed kTag after this pass have a rule, which Tag relies on when
                // it reads the rule without a check.
                it.cls = kSeparator;
            }
        }
    }

    // ------------------------------------------------------------ scans
    // The space after the tag goes; marker tags written directly after it
    // ("[the][proper] Ann") are passed over.
    void DropSpace(uint32_t i) {
        uint32_t k = i + 1;
        while (k < Count() && Item(k).cls == kTag && Item(k).rule && Item(k).rule->cls == kClassMarker) ++k;
        if (k >= Count()) return;
        const TextFixupItem& next = Item(k);
        // Nothing is dropped when a word or another kind of tag follows directly, or when the
        // separator run starts with something other than a space.
        if (next.cls != kSeparator) return;
        const TextWord* p = next.start;
        while (p <= next.end && (*p == TERM_INTERMEDIATE || *p == CONCAT_LITERAL)) ++p;
        // The space is only noted here, by its address in the source, because its run is copied
        // later. CopyItem skips it when it gets there, which works because Run goes strictly
        // forward.
        if (p <= next.end && *p == u' ') ArrayAdd(&dropped, p);
    }

    // The next word's first unit, lower-cased; 0 when there is none.
    uint32_t NextWordFirst(uint32_t i, uint32_t* second = nullptr) const {
        for (uint32_t k = i + 1; k < Count(); ++k) {
            const TextFixupItem& it = Item(k);
            if (it.cls != kWord) continue;
            // A word of a single unit reports 0 as its second. When no word follows, the variable
            // is not written at all, so the caller has to preset it.
            if (second) *second = it.start < it.end ? StrCharLower(it.start[1]) : 0;
            return StrCharLower(it.start[0]);
        }
        return 0;
    }

    // Reads the source text, not the output, so an ending or replacement written by an earlier tag
    // is not seen here. Returns 0 when no word precedes.
    uint32_t PrecedingWordLast(uint32_t i) const {
        for (uint32_t k = i; k-- > 0;) {
            if (Item(k).cls == kWord) return *Item(k).end;
        }
        return 0;
    }

    // Looks past words and separators up to the next stop, so a marker may stand before or after
    // the noun it describes.
    bool ForwardHas(uint32_t i, uint32_t key) const {
        for (uint32_t k = i + 1; k < Count() && !IsStop(k); ++k)
            if (IsMarker(k, key)) return true;
        return false;
    }

    // A nosep marker holds for the rest of an unbroken number: words and other tags are stepped
    // over, so it reaches several separators in a row. The first separator run or boundary tag on
    // the way back ends its effect.
    bool Nosep(uint32_t i) const {
        for (uint32_t k = i; k-- > 0;) {
            const TextFixupItem& it = Item(k);
            if (it.cls == kSeparator) return false;
            if (it.cls == kTag && it.rule && it.rule->cls == kClassBoundary) return false;
            if (IsMarker(k, kKeyNosep)) return true;
        }
        return false;
    }

    // The first male or female marker anywhere in the text wins, even one that stands after the
    // tag being written. The scan does not stop at articles.
    uint32_t OverrideGender(uint32_t fallback) const {
        for (uint32_t k = 0; k < Count(); ++k) {
            if (IsMarker(k, kKeyMale)) return 0;
            if (IsMarker(k, kKeyFemale)) return 1;
        }
        return fallback;
    }

    // A plural gender mark counts for its gender alone; number is settled by ArticlePlural. Neuter
    // is also the answer when there is no mark, which callers use as "unknown".
    Gender ForwardGender(uint32_t i) const {
        for (uint32_t k = i + 1; k < Count() && !IsStop(k); ++k) {
            if (IsMarker(k, kKeyM) || IsMarker(k, kKeyPm)) return kM;
            if (IsMarker(k, kKeyF) || IsMarker(k, kKeyPf)) return kF;
            if (IsMarker(k, kKeyN) || IsMarker(k, kKeyPn)) return kN;
        }
        return kN;
    }

    bool WordBeginsWithNonDigit(uint32_t k) const { return Item(k).cls == kWord && !IsDigit(Item(k).start[0]); }

    // The first deciding mark wins. kKeyPlur counts only if no word has been passed except ones
    // starting with a digit: with a "5" between article and mark the article is plural, with a
    // noun between them it is not.
    bool ArticlePlural(uint32_t i) const {
        bool passedWord = false;
        for (uint32_t k = i + 1; k < Count() && !IsStop(k); ++k) {
            if (WordBeginsWithNonDigit(k)) passedWord = true;
            if (IsMarker(k, kKeyPm) || IsMarker(k, kKeyPf) || IsMarker(k, kKeyPn) || IsMarker(k, kKeyP)) return true;
            if (IsMarker(k, kKeySing)) return false;
            if (IsMarker(k, kKeyPlur)) return !passedWord;
        }
        return false;
    }

    // Unlike ArticlePlural this scan runs on to the stop. The first gender mark fixes the gender,
    // while a later number mark overrides an earlier one. kKeySing cancels kKeyP and kKeyPlur, but
    // not a gender mark that is itself plural.
    Gender GenderAndNumber(uint32_t i) const {
        bool fixed = false, plural = false, passedWord = false;
        Gender g = kN;
        for (uint32_t k = i + 1; k < Count() && !IsStop(k); ++k) {
            if (WordBeginsWithNonDigit(k)) passedWord = true;
            if (!fixed) {
                static const uint32_t keys[6] = {kKeyM, kKeyF, kKeyN, kKeyPm, kKeyPf, kKeyPn};
                for (uint32_t g2 = 0; g2 < 6; ++g2) {
                    if (IsMarker(k, keys[g2])) {
                        g = Gender(g2);
                        fixed = true;
                    }
                }
            }
            if (IsMarker(k, kKeyP)) plural = true;
            if (IsMarker(k, kKeyPlur) && !passedWord) plural = true;
            if (IsMarker(k, kKeySing)) plural = false;
        }
        // Marks kF and kP together give 1 + 3 = kPf. The bound keeps a gender that is already
        // plural from being moved past the end of the enum.
        if (plural && g <= kN) g = Gender(g + 3);
        return g;
    }

    // The nearest number mark before the tag decides, so a later singular overrides an earlier
    // plural. The scan gives up at the preceding article or boundary and then reports singular.
    bool BackwardPlural(uint32_t i) const {
        for (uint32_t k = i; k-- > 0 && !IsStop(k);) {
            if (IsMarker(k, kKeyPm) || IsMarker(k, kKeyPf) || IsMarker(k, kKeyPn) || IsMarker(k, kKeyP) ||
                IsMarker(k, kKeyPlur))
                return true;
            if (IsMarker(k, kKeySing)) return false;
        }
        return false;
    }

    // ------------------------------------------------------------ output
    void RemovePrecedingWord() {
        while (out->count && !IsSeparator(out->data[out->count - 1])) ArrayTruncate(out, out->count - 1);
    }

    // Needs a quoted tag. The first quote opens the text and the unit before the closing bracket
    // ends it, so quotes in between are copied as text.
    void PutQuoted(const TextFixupItem& it) {
        const TextWord* p = it.start;
        while (*p != u'"') ++p;
        for (++p; p < it.end - 1; ++p)
            if (*p != TERM_INTERMEDIATE && *p != CONCAT_LITERAL) Put(*p);
    }

    // An escape still open at the end of one copied item carries over to the next CopyItem call.
    // Tags handled in between do not touch it.
    bool pendingEscape = false;

    void CopyItem(const TextFixupItem& it) {
        // Written through a local cursor: the output never holds more units
        // than the item.
        ArrayReserve(out, out->count + (uint32_t)(it.end - it.start) + 2);
        // Taken after the reserve, which may move the storage. The array's count is stale until
        // the end of the function, so nothing in the loop may push to it.
        TextWord* dst = out->data + out->count;
        bool escape = pendingEscape;
        for (const TextWord* p = it.start; p <= it.end; ++p) {
            const TextWord u = *p;
            if (u == TERM_INTERMEDIATE || u == CONCAT_LITERAL) continue;
            // An escaped unit is written as it stands, before the backslash, dropped-space and
            // range checks can act on it. This is how an escaped bracket or backslash reaches the
            // output without its escape.
            if (escape) {
                escape = false;
                *dst++ = u;
                continue;
            }
            if (u == u'\\') {
                escape = true;
                continue;
            }
            // Matching is by address, so just the noted space goes and other spaces in the same
            // run stay. Most texts note none, hence the count test first.
            if (dropped.count) {
                bool drop = false;
                for (const TextWord* d : dropped)
                    if (d == p) drop = true;
                if (drop) continue;
            }
            ASSERT_AT(u >= STRING_CHAR_FIRST, kSource, 165);
            *dst++ = u;
        }
        pendingEscape = escape;
        out->count = (uint32_t)(dst - out->data);
    }

    void English(uint32_t i, uint32_t key) {
        if (key == kKeyThe) {
            // Proper names and nouns marked kKeyU take no article. The space after the tag goes as
            // well, or the text would be left with a stray one.
            if (ForwardHas(i, kKeyProper) || ForwardHas(i, kKeyU)) return DropSpace(i);
            return PutAscii("the");
        }
        if (key == kKeyAn) {
            if (ForwardHas(i, kKeyProper) || ForwardHas(i, kKeyU)) return DropSpace(i);
            const uint32_t first = NextWordFirst(i);
            // With no word after the tag the sound is unknown, so both forms are shown.
            if (!first) return PutAscii("a(n)");
            // The choice goes by the first unit of the following word in the source. "8" is
            // included because "eight" begins with a vowel.
            if (first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u' || first == '8')
                return PutAscii("an");
            return PutAscii("a");
        }
        if (key == kKeyS && BackwardPlural(i)) PutAscii("s");
    }

    // A word beginning with a vowel takes the elided article; the accented
    // vowels count as vowels too ("l'épée", "l'île").
    static bool FrenchVowel(uint32_t u) {
        switch (u) {
            case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
            case 0xE0: case 0xE2: case 0xE4: case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEE: case 0xEF:
            case 0xF4: case 0xF6: case 0xF9: case 0xFB: case 0xFC: case 0xFF:
                return true;
            default:
                return false;
        }
    }

    void French(uint32_t i, uint32_t key) {
        if (key == kKeyUn || key == kKeyLe) {
            if (ForwardHas(i, kKeyU)) return DropSpace(i);
            // Before a proper name the indefinite tag falls through to the definite article below.
            if (key == kKeyUn && !ForwardHas(i, kKeyProper)) {
                if (ArticlePlural(i)) return PutAscii("des");
                const Gender g = ForwardGender(i);
                return PutAscii(g == kM ? "un" : g == kF ? "une" : "un(e)");
            }
            // Plural is tested before the vowel, because "les" is not shortened. A feminine "épée"
            // gives "l'" in the singular, but "les" in the plural.
            if (ArticlePlural(i)) return PutAscii("les");
            if (FrenchVowel(NextWordFirst(i))) {
                PutAscii("l'");
                return DropSpace(i);
            }
            const Gender g = ForwardGender(i);
            return PutAscii(g == kM ? "le" : g == kF ? "la" : "le(la)");
        }
        if (!BackwardPlural(i)) return;
        if (key == kKeyS) PutAscii("s");
        else if (key == kKeyX) PutAscii("x");
        else if (key == kKeyAl && out->count && out->data[out->count - 1] == u'l') {
            // "cheval" -> "chevaux": the final l becomes "ux".
            ArrayTruncate(out, out->count - 1);
            PutAscii("ux");
        }
    }

    void German(uint32_t i, uint32_t key) {
        struct Forms { uint32_t key; const char* plural; const char* m; const char* f; const char* n; };
        // Rows are the four cases and the columns plural, masculine, feminine and neuter. The
        // tag's own word names the case, not the final form: kKeyDem before a feminine noun gives
        // "der", before a plural one "den".
        static const Forms definite[4] = {{kKeyDer, "die", "der", "die", "das"},
                                          {kKeyDen, "die", "den", "die", "das"},
                                          {kKeyDem, "den", "dem", "der", "dem"},
                                          {kKeyDes, "der", "des", "der", "des"}};
        // Rows match the definite table case by case, so an index valid in one fits the other. The
        // null plural stands for the missing plural of "ein".
        static const Forms indefinite[4] = {{kKeyEin, nullptr, "ein", "eine", "ein"},
                                            {kKeyEinen, nullptr, "einen", "eine", "ein"},
                                            {kKeyEinem, nullptr, "einem", "einer", "einem"},
                                            {kKeyEines, nullptr, "eines", "einer", "eines"}};
        for (uint32_t k = 0; k < 4; ++k) {
            const Forms* forms = nullptr;
            if (key == definite[k].key) forms = &definite[k];
            else if (key == indefinite[k].key) forms = &indefinite[k];
            if (!forms) continue;
            if (ForwardHas(i, kKeyU)) return DropSpace(i);
            // A proper name turns the indefinite article into the definite one of the same case:
            // kKeyEinem uses the row of kKeyDem, and a masculine name gets "dem".
            if (forms == &indefinite[k] && ForwardHas(i, kKeyProper)) forms = &definite[k];
            if (ArticlePlural(i)) {
                // Plural nouns have no indefinite article, so both the article and its space
                // disappear.
                if (!forms->plural) return DropSpace(i);
                return PutAscii(forms->plural);
            }
            const Gender g = ForwardGender(i);
            return PutAscii(g == kM ? forms->m : g == kF ? forms->f : forms->n);
        }
        if (!BackwardPlural(i)) return;
        if (key == kKeyE) PutAscii("e");
        else if (key == kKeyEn) PutAscii("en");
        else if (key == kKeyEr) PutAscii("er");
        else if (key == kKeyN) PutAscii("n");
        else if (key == kKeyS) PutAscii("s");
    }

    static bool ItalianVowel(uint32_t u) {
        switch (u) {
            case 'a': case 0xE0: case 0xE4: case 'e': case 0xE8: case 0xEB: case 'i': case 0xEC: case 0xEF:
            case 'o': case 0xF2: case 0xF6: case 'u': case 0xF9: case 0xFC:
                return true;
            default:
                return false;
        }
    }

    // Sorts the next word by the article it needs: 0 ordinary consonant, 1 vowel sound, 2 the
    // group that takes "lo" and "uno", 3 no word at all. "studente" starts with s plus a consonant
    // and gives 2.
    uint32_t ItalianClass(uint32_t i) const {
        uint32_t second = 0;
        const uint32_t first = NextWordFirst(i, &second);
        if (!first) return 3;
        const bool iLike = first == 'i' || first == 0xEC || first == 0xEF;
        // Must come before the general vowel test, which would put i plus a vowel into class 1.
        if (iLike && ItalianVowel(second)) return 2;
        if (ItalianVowel(first) || first == 'h' || first == 'y') return 1;
        if (first == 's' && second && !ItalianVowel(second)) return 2;
        if (first == 'z' || first == 'x') return 2;
        if ((first == 'g' && second == 'n') || (first == 'p' && (second == 'n' || second == 's'))) return 2;
        return 0;
    }

    void Italian(uint32_t i, uint32_t key) {
        if (key == kKeyUn || key == kKeyIl) {
            if (ForwardHas(i, kKeyU)) return DropSpace(i);
            // Picks the definite table, also for an indefinite tag when a proper name follows.
            const bool il = key == kKeyIl || ForwardHas(i, kKeyProper);
            const uint32_t cls = ItalianClass(i);
            if (cls == 3) return;
            const Gender g = GenderAndNumber(i);
            // Columns m, f, pm, pf, other; an entry ending in "'" drops the space.
            static const char* const un[3][5] = {{"un", "una", "dei", "delle", "un"},
                                                 {"un", "un'", "degli", "delle", "un"},
                                                 {"uno", "una", "degli", "delle", "uno"}};
            static const char* const the[3][5] = {{"il", "la", "i", "le", "il"},
                                                  {"l'", "l'", "gli", "le", "l'"},
                                                  {"lo", "la", "gli", "le", "lo"}};
            const uint32_t column = g == kM ? 0 : g == kF ? 1 : g == kPm ? 2 : g == kPf ? 3 : 4;
            // For kKeyUn before a feminine "amica" the class is 1 and the column 1, which gives
            // "un'". The apostrophe then drops the space, so the result is "un'amica". A masculine
            // plural "studenti" with kKeyIl has class 2 and column 2 and gets "gli".
            const char* form = (il ? the : un)[cls][column];
            PutAscii(form);
            if (form[StrLenA(form) - 1] == '\'') DropSpace(i);
            return;
        }
        // Italian plurals replace the final vowel instead of adding to it, so a word without one
        // stays as it is. From "lago" the "o" is cut and "hi" added, giving "laghi". The test
        // looks at the output, where the word has already been copied.
        if (!BackwardPlural(i) || !out->count || !ItalianVowel(StrCharLower(out->data[out->count - 1]))) return;
        ArrayTruncate(out, out->count - 1);
        if (key == kKeyA) PutAscii("a");
        else if (key == kKeyE) PutAscii("e");
        else if (key == kKeyI) PutAscii("i");
        else if (key == kKeyHi) PutAscii("hi");
    }

    void Spanish(uint32_t i, uint32_t key) {
        if (key == kKeyUn || key == kKeyEl) {
            if (ForwardHas(i, kKeyU)) return DropSpace(i);
            const bool el = key == kKeyEl || ForwardHas(i, kKeyProper);
            const Gender g = GenderAndNumber(i);
            // Neuter, which also means that no gender was marked, falls back to the masculine
            // singular.
            if (el) return PutAscii(g == kM ? "el" : g == kF ? "la" : g == kPm ? "los" : g == kPf ? "las" : "el");
            return PutAscii(g == kM ? "un" : g == kF ? "una" : g == kPm ? "unos" : g == kPf ? "unas" : "un");
        }
        if (!BackwardPlural(i)) return;
        if (key == kKeyS) PutAscii("s");
        else if (key == kKeyEs) PutAscii("es");
    }

    void Korean(uint32_t i, uint32_t key) {
        // 0 undetermined, 1 after a consonant, 2 after a vowel, 3 after the
        // final consonant rieul, which takes the vowel form of "(으)로".
        const uint32_t u = PrecedingWordLast(i);
        uint32_t after = 0;
        if (u >= 0xAC00 && u <= 0xD7A3) {
            // Hangul syllables are laid out in groups of 28, one for each possible final
            // consonant, with 0 for none and 8 for rieul. For "물" (0xBB3C) the offset is 3900, and
            // 3900 % 28 = 8, so it counts as rieul.
            const uint32_t final = (u - 0xAC00) % 28;
            after = final == 0 ? 2 : final == 8 ? 3 : 1;
        } else if (u == '2' || u == '4' || u == '5' || u == '9') {
            // Digits are judged by the sound of their Korean reading: 2, 4, 5 and 9 end in a
            // vowel, 1, 7 and 8 in rieul, and 0, 3 and 6 in another consonant.
            after = 2;
        } else if (u == '1' || u == '7' || u == '8') {
            after = 3;
        } else if (u == '0' || u == '3' || u == '6') {
            after = 1;
        }
        struct Forms { uint32_t key; const char16_t* consonant; const char16_t* vowel; const char16_t* either; };
        static const Forms forms[5] = {{kKeyIga, u"이", u"가", u"이(가)"},
                                       {kKeyEunneun, u"은", u"는", u"은(는)"},
                                       {kKeyEulreul, u"을", u"를", u"을(를)"},
                                       {kKeyGwawa, u"과", u"와", u"과(와)"},
                                       {kKeyEuro, u"으로", u"로", u"(으)로"}};
        for (const Forms& f : forms) {
            if (f.key != key) continue;
            // After Latin letters or with no preceding word the sound is not known, so the
            // combined form is shown.
            if (after == 0) return PutWide(f.either);
            // Rieul acts as a vowel for kKeyEuro alone: "물" takes "로" there, but "을" with
            // kKeyEulreul.
            if (after == 2 || (after == 3 && key == kKeyEuro)) return PutWide(f.vowel);
            return PutWide(f.consonant);
        }
    }

    void Tag(uint32_t i) {
        const TextFixupItem& it = Item(i);
        const TextFixupRule* rule = it.rule;
        if (rule->cls == kClassMarker || rule->cls == kClassBoundary) return;  // these write nothing
        const uint32_t key = rule->key;
        if (key == kKeyRbracket) Put(u']');
        else if (key == kKeyLbracket) Put(u'[');
        else if (key == kKeySep) {
            // The mark follows the language of the text, not that of the rule, which may be an
            // English fallback. English and Korean get a comma, the other four a period.
            if (!Nosep(i)) Put(language >= kFrench && language <= kSpanish ? u'.' : u',');
        } else if (key == kKeyGenderText) {
            if (OverrideGender(gender) != 0) {
                // The word already written is taken back first and the quoted text put in its
                // place, so "he" followed by a tag quoting "she" shows "she" for a female. For a
                // male the tag writes nothing and the word stays.
                RemovePrecedingWord();
                PutQuoted(it);
            }
        } else if (key == kKeyPluralText || key == kKeyPlText) {
            if (BackwardPlural(i)) {
                RemovePrecedingWord();
                PutQuoted(it);
            }
        }
        // The general tags handled above also reach this switch.
        switch (rule->language) {
            case kEnglish: English(i, key); break;
            case kKorean: Korean(i, key); break;
            case kFrench: French(i, key); break;
            case kGerman: German(i, key); break;
            case kItalian: Italian(i, key); break;
            case kSpanish: Spanish(i, key); break;
            default: break;
        }
    }

    void Run() {
        Cut();
        LookUp();
        // The order matters in both directions: a tag must note a dropped space before its run is
        // copied, and replacements and endings expect the preceding word at the end of the output.
        for (uint32_t i = 0; i < Count(); ++i) {
            if (Item(i).cls == kTag) Tag(i);
            else CopyItem(Item(i));
        }
        // The terminating zero is part of the output's count.
        Put(0);
    }
};

}  // namespace

void TextFixupRun(TextContext* c, Array<TextWord>* output, const char16_t* text, uint32_t language, uint32_t gender) {
    // The list has to be empty on entry, as Run handles whatever it holds from index 0.
    ASSERT_AT(c->fixupItems.count == 0, kSource, 26);
    Fixup f{c, output, reinterpret_cast<const TextWord*>(text), language, gender, &c->fixupItems};
    f.Run();
    // Empties the list for the next run; its items point into a text that may not outlive this
    // call.
    ArrayTruncate(&c->fixupItems, 0);
}
