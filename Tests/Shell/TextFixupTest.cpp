// Grammar fix-ups of every language, the rule lookup, and the tags the
// table lacks.
#include "Base/rtl/Str.h"
#include "Tests/Shell/TextTestUtil.h"

namespace {

using texttest::Narrow;
using texttest::TextFixture;
using texttest::Logged;

// Runs texts with bracketed tags through the grammar fix-ups and compares what is shown, then
// checks the rule table behind them. Run feeds one text to the fix-up code for a given language
// and gender. The lookup test goes to the table directly, by key, language and position, and pins
// row numbers, so adding or moving a row in TextFixupRules means renumbering the expectations
// there.
class TextFixup : public TextFixture {
protected:
    // Works on a fresh output array each time and returns a copy, since the array is gone after
    // the call. The output is read up to its closing 0.
    std::u16string Run(uint32_t language, const std::u16string& text, uint32_t gender = 0) {
        Array<TextWord> out(128);
        TextFixupRun(C(), &out, text.c_str(), language, gender);
        return std::u16string(reinterpret_cast<const char16_t*>(out.data));
    }
};

// One text and what it must show. Gender comes last and defaults to 0, so that only rows about
// gendered forms need to give it.
struct Case {
    uint32_t language;
    const char16_t* text;
    const char16_t* shown;
    uint32_t gender = 0;
};

// Covers how tags act on their neighbours: an article tag looks ahead to the word and its gender
// or plural marks, while an ending such as [s] looks back to the number. So "3[plur] sword[s]"
// gives "3 swords" and "1[sing] sword[s]" gives "1 sword".
TEST_F(TextFixup, EveryLanguagesRules) {
    // Some rows differ only in a detail that matters. [nosep] directly before the number removes
    // the separator, giving "1234", but with a space between them "1,234" stays. [sep] is a comma
    // in languages 0 and 6 and a point in 2 and 3. In Korean, 서울 ends in a consonant yet takes 로,
    // because that consonant is rieul, while 집 takes 으로. After Latin letters, as in "Tom", both
    // forms are shown: "이(가)".
    const Case cases[] = {
        // English
        {0, u"[an] apple", u"an apple"},
        {0, u"[an] 8-bit thing", u"an 8-bit thing"},
        {0, u"[an] Umbrella", u"an Umbrella"},
        {0, u"[an] pear", u"a pear"},
        {0, u"take [an]", u"take a(n)"},
        {0, u"[the][proper] Ann", u"Ann"},
        {0, u"[an][u] [proper]Ann", u"Ann"},
        {0, u"[the] [u]sword", u"sword"},
        {0, u"[the] sword", u"the sword"},
        {0, u"3[plur] sword[s]", u"3 swords"},
        {0, u"1[sing] sword[s]", u"1 sword"},
        {0, u"sword[s]", u"sword"},
        {0, u"1[sep]234[plur]", u"1,234"},
        {0, u"[nosep]1[sep]234[plur]", u"1234"},
        {0, u"[nosep] 1[sep]234[plur]", u" 1,234"},
        {0, u"\\[the] a\\\\b", u"[the] a\\b"},
        {0, u"[lbracket]x[rbracket][null][b]", u"[x]"},
        {0, u"<c=#fff>[an] owl</c>", u"<c=#fff>an owl</c>"},
        {0, u"2[plur] goose[\"geese\"]", u"2 geese"},
        {0, u"goose[\"geese\"]", u"goose"},
        {0, u"2[plur] mouse[pl:\"mice\"]", u"2 mice"},
        {0, u"actor[f:\"actress\"]", u"actress", 1},
        {0, u"actor[f:\"actress\"]", u"actor", 0},
        // "unkuzav" is a name with the female override marker's hash: it
        // overrides the decode's gender.
        {0, u"[unkuzav]actor[f:\"actress\"]", u"actress", 0},
        {3, u"[unkuzav]Schauspieler[f:\"Schauspielerin\"]", u"Schauspielerin", 0},
        // Korean, including the rieul final of "(으)로"
        {1, u"사과[이가]", u"사과가"},
        {1, u"책[이가]", u"책이"},
        {1, u"Tom[이가]", u"Tom이(가)"},
        {1, u"[은는]", u"은(는)"},
        {1, u"집[으로로]", u"집으로"},
        {1, u"서울[으로로]", u"서울로"},
        {1, u"학교[으로로]", u"학교로"},
        {1, u"7[으로로]", u"7로"},
        {1, u"3[을를]", u"3을"},
        {1, u"2[과와]", u"2와"},
        // French
        {2, u"[le] [f]maison", u"la maison"},
        {2, u"[le] [m]arbre", u"l'arbre"},
        {2, u"[le] [m]chat", u"le chat"},
        {2, u"[le] chose", u"le(la) chose"},
        {2, u"[le] [pm]chats", u"les chats"},
        {2, u"[un] [f]pomme", u"une pomme"},
        {2, u"[un] [m]chat", u"un chat"},
        {2, u"[un] chose", u"un(e) chose"},
        {2, u"[un] [proper][f]Marie", u"la Marie"},
        {2, u"[un] [p]chats", u"des chats"},
        {2, u"2[plur] cheval[al]", u"2 chevaux"},
        {2, u"2[plur] bateau[x]", u"2 bateaux"},
        {2, u"1[sep]234[plur] pomme[s]", u"1.234 pommes"},
        // German
        {3, u"[einen] [m]Hund", u"einen Hund"},
        {3, u"[ein] [proper][m]Hans", u"der Hans"},
        {3, u"[ein] 3[plur] Hunde", u"3 Hunde"},
        {3, u"[der] [f]Katze", u"die Katze"},
        {3, u"[des] [n]Kindes", u"des Kindes"},
        {3, u"[dem] [f]Frau", u"der Frau"},
        {3, u"[der] [pm]Hunde", u"die Hunde"},
        {3, u"[ein] Ding", u"ein Ding"},
        {3, u"[eines] [f]Frau", u"einer Frau"},
        {3, u"2[plur] Hund[e]", u"2 Hunde"},
        {3, u"2[plur] Frau[en]", u"2 Frauen"},
        {3, u"1[sep]000[plur] Kind[er]", u"1.000 Kinder"},
        {3, u"[der] [u]Hund", u"Hund"},
        // Italian
        {4, u"[il] [m]sbaglio", u"lo sbaglio"},
        {4, u"[il] [m]zaino", u"lo zaino"},
        {4, u"[il] [m]amico", u"l'amico"},
        {4, u"[il] [m]libro", u"il libro"},
        {4, u"[il] [p][m]libri", u"i libri"},
        {4, u"[il] [f]casa", u"la casa"},
        {4, u"[il] [pf]case", u"le case"},
        {4, u"[un] [f]amica", u"un'amica"},
        {4, u"[un] [m]gnomo", u"uno gnomo"},
        {4, u"[un] [pm]libri", u"dei libri"},
        {4, u"[un] [m]iena", u"uno iena"},
        {4, u"vedi [il]", u"vedi "},
        {4, u"2[plur] libro[i]", u"2 libri"},
        {4, u"2[plur] amico[hi]", u"2 amichi"},
        {4, u"2[plur] casa[e]", u"2 case"},
        // Spanish
        {5, u"[el] [m]perro", u"el perro"},
        {5, u"[el] [pf]casas", u"las casas"},
        {5, u"[un] [f]casa", u"una casa"},
        {5, u"[un] 3[plur] [m]perros", u"unos 3 perros"},
        {5, u"[un] [proper][f]Ana", u"la Ana"},
        {5, u"2[plur] perro[s]", u"2 perros"},
        {5, u"2[plur] flor[es]", u"2 flores"},
        // A language without rules of its own still gets the shared tags.
        {6, u"1[sep]000[plur]", u"1,000"},
    };
    // Reports the language and the source text with a failure, since many rows share this one
    // expectation.
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(c.shown), Run(c.language, c.text, c.gender))
            << c.language << " " << Narrow(c.text);
}

// An unknown tag stays in the text with its brackets, so a mistake in the data is visible, and the
// log names the tag, the language, the position and the whole text. A tag after a space is
// reported as position 1, one directly after a letter as position 0.
TEST_F(TextFixup, TagsTheTableLacksAreLoggedAndShownAsWritten) {
    EXPECT_EQ(u"a [zork] b", Run(0, u"a [zork] b"));
    EXPECT_TRUE(LoggedContains("Invalid text fixup [zork] hash"));
    EXPECT_TRUE(LoggedContains("language 0 position 1"));
    EXPECT_TRUE(LoggedContains("in text string \"a [zork] b\""));
    // A Korean particle in an English text is unknown there.
    Logged().clear();
    // The tag is known in language 1, where it turns "책" into "책이", so this shows that a rule
    // found by name must also match the language.
    EXPECT_EQ(u"x[이가]", Run(0, u"x[이가]"));
    EXPECT_TRUE(LoggedContains("position 0"));
}

// Several rows can share a key, so language and position decide between them: key 2612514483 in
// language 3 gives row 41 at position 0 and row 42 at position 1. Keys 0 and 0xFFFFFFFF must miss,
// so the search has to end properly at both ends of the table.
TEST_F(TextFixup, RuleLookup) {
    struct LookupCase { uint32_t key, language, position; int row; } cases[] = {
        {866511554u, 18, 0, 13}, {866511554u, 3, 0, 16}, {866511554u, 1, 0, -1}, {866511554u, 0, 1, -1},
        {2612514483u, 3, 0, 41}, {2612514483u, 3, 1, 42}, {2612514483u, 0, 0, -1}, {2612514483u, 0, 2, 42},
        {1201176704u, 1, 2, -1}, {1201176704u, 2, 2, 23}, {0, 0, 2, -1}, {0xFFFFFFFFu, 18, 2, -1},
        {2016226546u, 9, 1, 34},
    };
    for (const LookupCase& c : cases) {
        const TextFixupRule* r = TextFixupFindRule(c.key, c.language, c.position);
        // A found rule points into TextFixupRules, so subtracting the table's start gives its row;
        // null, for no match, becomes -1.
        EXPECT_EQ(c.row, r ? int(r - TextFixupRules) : -1) << c.key << " " << c.language << " " << c.position;
    }
    // The table is sorted by key and every row's name hashes to its key.
    for (uint32_t i = 1; i < TEXT_FIXUP_RULE_COUNT; ++i) EXPECT_LE(TextFixupRules[i - 1].key, TextFixupRules[i].key);
    // Names that open a quoted form include the quote in the hashed name: [f:"actress"] is looked
    // up as f:" and ["geese"] as the quote alone, so the word inside does not affect the key.
    const struct { const char16_t* name; int row; } names[] = {
        {u"m", 1}, {u"proper", 2}, {u"u", 3}, {u"e", 4}, {u"과와", 6}, {u"einem", 7}, {u"an", 11}, {u"s", 14},
        {u"_", 17}, {u"rbracket", 19}, {u"plur", 25}, {u"lbracket", 29}, {u"sep", 34}, {u"f:\"", 37},
        {u"null", 40}, {u"sing", 43}, {u"the", 48}, {u"al", 49}, {u"\"", 54}, {u"b", 55}, {u"pl:\"", 57},
        {u"x", 58},
    };
    // The keys are stored as numbers, so this ties them to StrHashI: a change to the hash, or a
    // mistyped key in one of these rows, fails here by name.
    for (const auto& n : names) EXPECT_EQ(TextFixupRules[n.row].key, StrHashI(n.name)) << Narrow(n.name);
}

}  // namespace
