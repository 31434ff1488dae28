// The markup engine with a fixed-pitch layout of its own (every character 10
// units wide, font height 10, so a line is 12): tags and their styles, the
// colour values, quotations and the quoting helper against every tag, the
// nesting cap, images (errors, floats, dropped images) and the exact log texts.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlTextMlMarkup.h"
#include "Engine/Controls/CtlTextMlQuote.h"

using namespace CtlTextMl;

namespace {

constexpr float kW = 10;   // character advance
constexpr float kH0 = 10;  // the control's font height

// One call of the text callback. y grows upward, so a rectangle {0, 0, 200, 120} has its top at
// 120, and the pen counts from the left and top edges with y going negative. A run's first line
// therefore begins at rect.top + pen.y, the sum the tests compare.
struct RunRec {
    std::u16string text;
    MarkupStyle    style;
    FrameRect      rect;  // what the engine offered
    FramePoint     pen;   // pen before the run
};
// One placed image. pos is the lower left corner, so an image 20 high under a top of 120 is
// recorded at y 100. The material pointer is kept without a handle of its own and may only be
// compared after the layout, not followed.
struct ImgRec {
    HandleRecord* material;
    FramePoint    pos;
    FrameSize     size;
    float         art[2];
};
// Collects the callbacks' output in call order. It reaches them through the user word, so it must
// stay in place until the Markup call returns.
struct Sink {
    std::vector<RunRec> runs;
    std::vector<ImgRec> images;
    // Joins the runs, so a test can check what is shown without depending on where the engine
    // splits the text.
    std::u16string Text() const {
        std::u16string t;
        for (const RunRec& r : runs) t += r.text;
        return t;
    }
};

// Style 1, the index FindStyle gives for "Big", is twice as high as the rest. This is what makes a
// font change visible in the line positions.
float StyleHeight(uint32_t style) { return style == 1 ? 20.f : kH0; }
// Whole values pass unchanged, so rounding shows only where a fraction is handed in.
float Snap(float v) { return std::ceil(v); }
// Receives the name without its "$", because "$big" in a tag matches "Big" here, ignoring case.
// The -1 for an unknown name is what turns "<font=$nope>" into a logged error.
int32_t FindStyle(const char16_t* name) { return StrCompareNI(name, u"Big", 0xFFFFFFFFu) == 0 ? 1 : -1; }
// 404 is the one id that does not exist. With the null material below, 404 and 5 reach two
// different messages: no such file, and a file that could not be loaded.
bool FileExists(uint32_t id) { return id != 404; }
// Stays null throughout these tests, so an image named by fileId never gets a material and is
// dropped.
HandleRecord* g_fileMaterial = nullptr;
HandleRecord* MaterialForFile(uint32_t) { return g_fileMaterial; }
const MarkupEnv kEnv{StyleHeight, Snap, FindStyle, FileExists, MaterialForFile};

// Fixed-pitch layout: characters fill the line from the pen; a character that
// does not fit starts the next line; a line below the rectangle stops the run.
void TextProc(const MarkupStyle& style, const FrameRect& rect, FramePoint* pen, FrameRect* box, uint32_t* count,
              const char16_t* text, uintptr_t user) {
    // The count goes in as the characters offered and comes out as those consumed. A smaller
    // result tells the engine where to go on, for example at the full width below a float. The box
    // comes out as the area covered: 34 characters beside a 30-wide image give {30, 98, 200, 120}.
    Sink* s = reinterpret_cast<Sink*>(user);
    // 0xFFFFFFFF means that no named style is set, so the control's own height applies.
    const float h = style.textStyle == 0xFFFFFFFFu ? kH0 : StyleHeight(style.textStyle);
    // Copies the pen before the loop moves it; taken later, the record would hold the end of the
    // run instead of its start.
    RunRec rec{{}, style, rect, *pen};
    uint32_t n = 0;
    float top = rect.top + pen->y;
    *box = {rect.left + pen->x, top - h, rect.left + pen->x, top};
    while (n < *count) {
        // A newline takes no width and never wraps. The width is tested once per character: after
        // a wrap the character is placed even if the rectangle is narrower than 10, so each pass
        // consumes one and the loop ends.
        if (text[n] != u'\n' && rect.left + pen->x + kW > rect.right) {
            // The next line must fit with its whole height, not just its top. With h 10 and the
            // current top at 18, it would reach from 6 down to -4, so a bottom of 0 stops the run
            // here and leaves the pen on the current line.
            if (top - (h + 2) - h < rect.bottom) break;
            pen->y -= h + 2;
            pen->x = 0;
            top = rect.top + pen->y;
            box->bottom = top - h;
            // A run can start in the middle of a line, so its box begins at the pen; from the
            // second line on it reaches back to the left edge.
            box->left = rect.left;
        }
        if (text[n] != u'\n') pen->x += kW;
        if (rect.left + pen->x > box->right) box->right = rect.left + pen->x;
        rec.text += text[n];
        ++n;
    }
    *count = n;
    // Recorded even when nothing was consumed, so such a call appears as a run with empty text.
    s->runs.push_back(rec);
}

// Stores the call without drawing or taking a handle. The style and the last two float arrays are
// not recorded, so the tests say nothing about them.
void ImageProc(const MarkupStyle&, HandleRecord* material, FramePoint pos, FrameSize size, const float art[2],
               const float*, const float*, uintptr_t user) {
    reinterpret_cast<Sink*>(user)->images.push_back({material, pos, size, {art[0], art[1]}});
}

// The second and fourth values are the link colours that a link without colours of its own must
// show. 0xFFFFFFFF is the text style for "none", and the text flags and text colour are 0, so a
// style set by a tag stands out from the base.
const MarkupStyle kBase{0, 0xFF64BEEBu, 256, 0xFF78D2FFu, 0, 0, 0xFFFFFFFFu, 0, 0};

struct Result {
    Sink        sink;
    FrameRect   out{};
    std::string log;
};

// Turns the text into plain char for messages and log comparison; each unit from 128 up becomes
// one "?", which keeps the length.
std::string Narrow(const char16_t* t) {
    std::string s;
    for (; *t; ++t) s += char(*t < 128 ? *t : '?');
    return s;
}

// Runs the markup engine once over the text and returns the callbacks, the out rectangle and the
// log lines together. Passing images = false leaves the image callback null, which selects the
// collecting mode.
Result Layout(const std::u16string& text, FrameRect rect = {0, 0, 200, 120}, HandleRecord* const* mats = nullptr,
           uint32_t matCount = 0, bool images = true) {
    Result r;
    // Opened before the engine runs so that the messages of this call can be read afterwards.
    LogReader* reader = LogReaderOpen(0);
    // Zeroed first, so the fields not assigned below reach the engine as null or 0.
    MarkupInput in{};
    in.base          = &kBase;
    in.rect          = rect;
    in.fontHeight    = kH0;
    in.outRect       = &r.out;
    in.text          = text.c_str();
    in.materials     = mats;
    in.materialCount = matCount;
    in.image         = images ? ImageProc : nullptr;
    in.textProc      = TextProc;
    in.user          = reinterpret_cast<uintptr_t>(&r.sink);
    in.env           = &kEnv;
    Markup(in);
    // The level is read because the reader hands it out, but it is not kept: errors and warnings
    // differ in the log only by their text. Each line gets its newline here, so the expected logs
    // end in one.
    int32_t level;
    while (const char16_t* t = LogReaderNext(reader, &level)) r.log += Narrow(t) + "\n";
    LogReaderClose(reader);
    return r;
}

// Compares the whole text of a run, so text the engine split over two runs is not found. The
// pointer leads into r, which must outlive it.
const RunRec* Find(const Result& r, const std::u16string& text) {
    for (const RunRec& run : r.sink.runs)
        if (run.text == text) return &run;
    return nullptr;
}

// The first run whose text starts with `prefix`, as a style.
MarkupStyle StyleOf(const Result& r, const std::u16string& text) {
    const RunRec* run = Find(r, text);
    EXPECT_TRUE(run) << "no run " << Narrow(text.c_str()) << " in " << Narrow(r.sink.Text().c_str());
    // A missing run has already failed the test above; the empty style lets the remaining checks
    // run instead of following a null pointer.
    return run ? run->style : MarkupStyle{};
}

TEST(CtlTextMlColour, ValuesOfTheColourTagAgainstTheWrittenTable) {
    // argb is the complete colour word. "#" takes six digits and gets alpha FF, "0x" takes up to
    // eight and drops the rest (0x123456789 gives 0x12345678), and a decimal is used as it is, so
    // 255 is blue with alpha 0. A decimal too large for 32 bits saturates at 0xFFFFFFFF.
    struct Case {
        const char16_t* tag;
        uint32_t        argb;
    };
    // Written from the table of names and the value rules, not from the code.
    const Case cases[] = {
        {u"<c=@CinName>", 0xFFFFD373},      {u"<c=@ItemBonus>", 0xFFA0F5F8},  {u"<c=@ItemCommon>", 0xFFFFFFFF},
        {u"<c=@ItemAssign>", 0xFF6CC16D},   {u"<c=@ItemEnhance>", 0xFFA0F5F8}, {u"<c=@ItemCustom>", 0xFFA0A0A0},
        {u"<c=@ItemUncommon>", 0xFFB38AEC}, {u"<c=@ItemRestrict>", 0xFFF67D4D}, {u"<c=@ItemRare>", 0xFFFFD24F},
        {u"<c=@ItemSell>", 0xFFFFFF00},     {u"<c=@ItemUnique>", 0xFF00FF00}, {u"<c=@Label>", 0xFFFFEAB8},
        {u"<c=@ItemUniquePvp>", 0xFFED1C24}, {u"<c=@Quest>", 0xFF00FF00},    {u"<c=@ItemDull>", 0xFFA0A0A0},
        {u"<c=@SkillDull>", 0xFFA0A0A0},    {u"<c=@ItemBasic>", 0xFFFFFFFF},  {u"<c=@Warning>", 0xFFED0002},
        {u"<c=@quest>", 0xFF00FF00},        {u"<C=@WARNING>", 0xFFED0002},
        {u"<c=#ff0000>", 0xFFFF0000},       {u"<c=#32F00d>", 0xFF32F00D},     {u"<c=#000000>", 0xFF000000},
        {u"<c=0x80FF0000>", 0x80FF0000},    {u"<c=0x123456789>", 0x12345678}, {u"<c=255>", 255},
        {u"<c=99999999999>", 0xFFFFFFFF},   {u"<c>", 0xFFFFFFFF},
        // Failed values leave the tag without "=": white.
        {u"<c=#12345g>", 0xFFFFFFFF},       {u"<c=@NoSuchColour>", 0xFFFFFFFF}, {u"<c=red>", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // The "x" is needed because a style is seen only through a run, and a tag alone produces
        // none.
        const Result r = Layout(std::u16string(c.tag) + u"x");
        EXPECT_EQ(StyleOf(r, u"x").textColour, c.argb) << Narrow(c.tag);
    }
    // One bad value logs twice, the number parser first and the parameter loop after it. Each
    // quotes the text from where it stood, so the first context starts at "#" and the second at
    // "=".
    const Result bad = Layout(u"<c=#12345g>x");
    EXPECT_NE(bad.log.find("CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that "
                           "should be a set of six hex digits. Both upper and lower case letters are accepted. "
                           "Example of a correct number: \"#32F00d\". Context: \"#12345g>"),
              std::string::npos) << bad.log;
    EXPECT_NE(bad.log.find("CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: "
                           "\"=#12345g>\n"),
              std::string::npos) << bad.log;
}

TEST(CtlTextMlTags, StylesFollowTheStackAndTagsAreCaseInsensitive) {
    // A closing tag removes the open tag of its own kind even when another was opened later. In
    // "<b><u>d</b>e" the "</b>" takes out the bold from below the underline, so "e" is still
    // underlined.
    const Result r = Layout(u"a<b>b</b>c<b><u>d</b>e</u>f<s>g</s><b>h</b></b>i");
    EXPECT_EQ(StyleOf(r, u"a").textFlags, 0u);
    EXPECT_EQ(StyleOf(r, u"b").textFlags, MARKUP_FLAG_BOLD);
    EXPECT_EQ(StyleOf(r, u"c").textFlags, 0u);
    EXPECT_EQ(StyleOf(r, u"d").textFlags, MARKUP_FLAG_BOLD | MARKUP_FLAG_UNDERLINE);
    EXPECT_EQ(StyleOf(r, u"e").textFlags, MARKUP_FLAG_UNDERLINE);
    EXPECT_EQ(StyleOf(r, u"g").textFlags, MARKUP_FLAG_STRIKE);
    EXPECT_EQ(StyleOf(r, u"i").textFlags, 0u);  // a second "</b" finds nothing to remove
    EXPECT_EQ(r.log, "");

    // "<bold" is "<b" with the parameter text "old".
    const Result bold = Layout(u"<bold>x");
    EXPECT_EQ(StyleOf(bold, u"x").textFlags, MARKUP_FLAG_BOLD);
    EXPECT_EQ(bold.log, "CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"old>\n");

    // An unknown tag is skipped up to its ">", parameters included, and the text on both sides is
    // still shown.
    const Result bad = Layout(u"a<zz b>c");
    EXPECT_EQ(bad.sink.Text(), u"ac");
    EXPECT_EQ(bad.log, "CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"<zz b>\n");
}

TEST(CtlTextMlTags, LineBreaksMoveByTheirHeights) {
    struct Case {
        const char16_t* tag;
        float           drop;  // how far the next line's top lies below the first's
    };
    // The drops are multiples of the font height 10: one for "<br>" and "<li>", one and a half for
    // "<brx>", two for "<p>". The 12 of a wrapped line comes from TextProc and plays no part here.
    const Case cases[] = {{u"<br>", 10}, {u"<BR>", 10}, {u"<brx>", 15}, {u"<p>", 20}, {u"<li>", 10}};
    for (const Case& c : cases) {
        const Result r = Layout(std::u16string(u"ab") + c.tag + u"cd");
        ASSERT_EQ(r.sink.runs.size(), 2u) << Narrow(c.tag);
        const RunRec& second = r.sink.runs[1];
        EXPECT_EQ(second.pen.x, 0) << Narrow(c.tag);
        // The engine may move down through the rectangle's top or through the pen, so only the sum
        // of both is compared with the first line's top of 120.
        EXPECT_EQ(120 - (second.rect.top + second.pen.y), c.drop) << Narrow(c.tag);
    }
    // A change of the font height starts a new line.
    const Result big = Layout(u"ab<font=$big>cd</font>ef<font=$nope>g");
    EXPECT_EQ(StyleOf(big, u"cd").textStyle, 1u);
    EXPECT_EQ(StyleOf(big, u"ef").textStyle, 0xFFFFFFFFu);
    EXPECT_EQ(Find(big, u"cd")->pen.x, 0);
    EXPECT_EQ(Find(big, u"cd")->rect.top, 110);
    EXPECT_EQ(Find(big, u"ef")->rect.top, 90);  // the big line's height (20) below
    EXPECT_NE(big.log.find("CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: "
                           "\"=$nope>"),
              std::string::npos) << big.log;
}

TEST(CtlTextMlTags, LinksCarryTheirValueAndColours) {
    // Three links: a value and no colours, a colour alone, and both colours given.
    const Result r = Layout(u"<a=7>word</a> <a color=#102030>x</a><a color=#F0F0F0 hoverColor=#010203>y</a>");
    const MarkupStyle w = StyleOf(r, u"word");
    EXPECT_EQ(w.linkFlag, 1u);
    EXPECT_EQ(w.linkValue, 7u);
    EXPECT_EQ(w.linkColour, 0xFF64BEEBu);
    EXPECT_EQ(w.linkHoverColour, 0xFF78D2FFu);
    EXPECT_EQ(StyleOf(r, u" ").linkFlag, 0u);
    const MarkupStyle x = StyleOf(r, u"x");
    // A link without a value carries 0xFFFFFFFF, which keeps it apart from a link whose value is
    // 0.
    EXPECT_EQ(x.linkValue, 0xFFFFFFFFu);
    EXPECT_EQ(x.linkColour, 0xFF102030u);
    // Without hoverColor the hover colour is derived from the link's own by adding 0x1E to each
    // channel: 10, 20, 30 become 2E, 3E, 4E. A given hoverColor, as for "y", is taken unchanged.
    EXPECT_EQ(x.linkHoverColour, 0xFF2E3E4Eu);
    const MarkupStyle y = StyleOf(r, u"y");
    EXPECT_EQ(y.linkHoverColour, 0xFF010203u);
}

TEST(CtlTextMlQuote, QuotationsShowTagsLiterallyAndStopAtTheEnd) {
    struct Case {
        const char16_t* text;
        const char16_t* shown;
        uint32_t        lastFlags;  // flags of the last run
    };
    // The length counts characters after the tag. "<quote=4><b>xy" quotes "<b>x", and "y" is read
    // normally again with no bold set. "<b><quote=2></b>x" quotes only "</"; the following "b>x"
    // holds no "<" and is plain text, so the bold stays open.
    const Case cases[] = {
        {u"<quote=4><b>xy", u"<b>xy", 0},
        {u"<quote><b>x</b><br>", u"<b>x</b><br>", 0},
        {u"<quote=99><b>x", u"<b>x", 0},                 // beyond the end: the rest
        {u"<quote=4294967295><b>x", u"<b>x", 0},
        {u"<quote=99999999999999999999><b>x", u"<b>x", 0},  // saturates, never wraps to a small length
        {u"<quote=4294967296><b>x", u"<b>x", 0},            // 2^32 is not an empty quotation
        {u"<quote=-3><b>x", u"<b>x", 0},                 // not a length: the rest is plain
        {u"<quote=0><b>x", u"x", MARKUP_FLAG_BOLD},
        {u"<b><quote=2></b>x", u"</b>x", MARKUP_FLAG_BOLD},
    };
    for (const Case& c : cases) {
        const Result r = Layout(c.text);
        EXPECT_EQ(r.sink.Text(), c.shown) << Narrow(c.text);
        // Stops the test here when there are no runs, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(r.sink.runs.empty());
        EXPECT_EQ(r.sink.runs.back().style.textFlags, c.lastFlags) << Narrow(c.text);
    }
}

// A name from outside holding any of the tags, joined into markup through the
// quoting helper, shows exactly as written and leaves the style alone.
TEST(CtlTextMlQuote, AnOutsideNameWithEachTagShowsLiterally) {
    const char16_t* names[] = {
        u"<brx>",  u"<br>",     u"<img fileId=1 size=(8,8)>", u"<p>",    u"<quote=1>x", u"<a=7>Evil",
        u"</a>",   u"<b>Bold",  u"</b>",  u"<c=#ff0000>Red", u"</c>", u"<font=$Big>", u"</font>", u"<indent>",
        u"</indent>", u"<li>",  u"</li>", u"<u>",     u"</u>", u"<s>", u"</s>",
        u"<quote>", u"<a=1><c=@Warning>Admin</c></a><img=0 size=(4,4)>",
    };
    for (const char16_t* name : names) {
        // The helper appends to a text that already holds markup of its own.
        Array<char16_t> markup(16);
        for (char16_t ch : std::u16string(u"<b>Hi ")) ArrayAdd(&markup, ch);
        // The helper is given a terminated text, as a caller would have it. It has to write over
        // this zero, or the markup would end before the name.
        ArrayAdd(&markup, char16_t(0));
        CtlTextMlAppendQuoted(&markup, name);
        // Removes the terminator the helper wrote. Layout reads the data up to the first zero, so
        // one left here would hide the "!</b>" that follows.
        ArrayTruncate(&markup, markup.count - 1);
        for (char16_t ch : std::u16string(u"!</b>")) ArrayAdd(&markup, ch);
        ArrayAdd(&markup, char16_t(0));

        // Unquoted, the same name is read as markup.
        const std::u16string raw = u"<b>Hi " + std::u16string(name) + u"!</b>";
        // Guards the list itself: a name that showed literally even without quoting would prove
        // nothing about the helper. The width of 2000 keeps each text on one line, so a pen.y
        // other than 0 below could come only from a tag.
        EXPECT_NE(Layout(raw, {0, 0, 2000, 120}).sink.Text(), u"Hi " + std::u16string(name) + u"!") << Narrow(name);

        const Result r = Layout(markup.data, {0, 0, 2000, 120});
        EXPECT_EQ(r.sink.Text(), u"Hi " + std::u16string(name) + u"!") << Narrow(name);
        for (const RunRec& run : r.sink.runs) {
            // The bold comes from the surrounding "<b>". A quoted "</b>" in the name must not end
            // it, and the "!" after the name must still have it.
            EXPECT_EQ(run.style.textFlags, MARKUP_FLAG_BOLD) << Narrow(name);
            EXPECT_EQ(run.style.textColour, 0u) << Narrow(name);
            EXPECT_EQ(run.style.linkFlag, 0u) << Narrow(name);
            EXPECT_EQ(run.style.indent, 0u) << Narrow(name);
            EXPECT_EQ(run.pen.y, 0) << Narrow(name);  // no break
        }
        EXPECT_TRUE(r.sink.images.empty()) << Narrow(name);
        EXPECT_EQ(r.log, "") << Narrow(name);
    }
    // The helper cuts at the length it is given.
    Array<char16_t> cut(16);
    // The quotation's length is that of the cut text, 4, not that of the whole name; a larger one
    // would also quote whatever is appended next. The array holds nothing yet, so the helper also
    // works without a terminator to write over.
    CtlTextMlAppendQuoted(&cut, u"<b>xyz", 4);
    EXPECT_EQ(std::u16string(cut.data), u"<quote=4><b>x");
}

TEST(CtlTextMlLimits, EndlessOpeningTagsStopAtTheDepthCap) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"<b>";
    text += u"x";
    for (uint32_t i = 0; i < MARKUP_MAX_DEPTH; ++i) text += u"</b>";
    text += u"y";
    const Result r = Layout(text);
    EXPECT_EQ(StyleOf(r, u"x").textFlags, MARKUP_FLAG_BOLD);
    // Only the capped number of tags was held, so as many closing tags end them all.
    EXPECT_EQ(StyleOf(r, u"y").textFlags, 0u);
    // Exact equality also shows that the message comes once, not for each of the 99,936 tags
    // refused.
    EXPECT_EQ(r.log, "CtlTextMl::Markup() ERROR: Tags are nested deeper than 64; further opening tags are ignored. "
                     "Context: \"<b>\n");

    // Indents are capped the same way.
    std::u16string deep;
    for (int i = 0; i < 1000; ++i) deep += u"<indent>";
    deep += u"z";
    // The width must hold the full indent: 64 levels of 3 font heights are 1920 units, far beyond
    // the usual 200.
    const Result d = Layout(deep, {0, 0, 1e6f, 120});
    EXPECT_EQ(StyleOf(d, u"z").indent, MARKUP_MAX_DEPTH);
    EXPECT_EQ(Find(d, u"z")->rect.left, MARKUP_MAX_DEPTH * 3 * kH0);
}

TEST(CtlTextMlImages, ErrorsAreLoggedWithTheirContextAndTheImageDropped) {
    HandleRecord* fake = reinterpret_cast<HandleRecord*>(0x1000);  // never dereferenced: no image is placed
    (void)fake;
    // Two entries without a material: indices 0 and 1 are in range but cannot be loaded, while 2
    // is out of range and gets a different message.
    HandleRecord* const none[2] = {nullptr, nullptr};
    struct Case {
        const char16_t* text;
        const char*     log;
    };
    // The logs run from the inner parser to the outer. A size that cannot be read does not end the
    // tag, so the image index is still checked and reported. In "halign=left halign=right" the
    // second name is ignored but its value is not skipped: "right" is then read as a parameter
    // name, which gives the second message.
    const Case cases[] = {
        {u"<img=2 size=(32,32)>",
         "CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 2, but only 2 image filenames have "
         "been specified (max image index = 1). Context: \"<img=2 size=(32,32)>\n"},
        {u"<img=1 size=(32,32)>",  // its material could not be made
         "CtlTextMl::MarkupTagImage() ERROR: The image of index 1 could not be loaded. Context: \"<img=1 "
         "size=(32,32)>\n"},
        {u"<img fileId=404 size=(8,8)>",
         "CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID 404 does not exist in this "
         "client's archive. Context: \"<img fileId=404 size=(8,8)>\n"},
        {u"<img fileId=5 size=(8,8)>",  // exists, but gives no material
         "CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID 5 could not be loaded. Context: "
         "\"<img fileId=5 size=(8,8)>\n"},
        {u"<img size=(8,8)>",
         "CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be specified. "
         "Examples: \"img=3\" or \"img fileId=1337\". Context: \"<img size=(8,8)>\n"},
        {u"<img=2 size=(32)>",
         "CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but only 1 dimension(s) could "
         "be parsed out. Context: \"size=(32)>\n"
         "CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"size=(32)>\n"
         "CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 2, but only 2 image filenames have "
         "been specified (max image index = 1). Context: \"<img=2 size=(32)>\n"},
        {u"<img=0 size=32,32>",
         "CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. Example: "
         "\"(200, 100)\" Context: \"size=32,32>\n"
         "CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"size=32,32>\n"
         "CtlTextMl::MarkupTagImage() ERROR: The image of index 0 could not be loaded. Context: \"<img=0 "
         "size=32,32>\n"},
        {u"<img=0 size=(3 4)>",
         "CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be "
         "found. Context: \"size=(3 4)>\n"
         "CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"size=(3 4)>\n"
         "CtlTextMl::MarkupTagImage() ERROR: The image of index 0 could not be loaded. Context: \"<img=0 size=(3 "
         "4)>\n"},
        {u"<img halign=left halign=right>",
         "CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full Context: "
         "\" halign=left halign=right>\n"
         "CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"right>\n"
         "CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be specified. "
         "Examples: \"img=3\" or \"img fileId=1337\". Context: \"<img halign=left halign=right>\n"},
    };
    for (const Case& c : cases) {
        const Result r = Layout(std::u16string(c.text) + u"after", {0, 0, 200, 120}, none, 2);
        EXPECT_EQ(r.log, c.log) << Narrow(c.text);
        EXPECT_TRUE(r.sink.images.empty()) << Narrow(c.text);
        EXPECT_EQ(r.sink.Text(), u"after") << Narrow(c.text);  // the rest is still shown
    }
}

// An empty object is enough, because the image callback here only records the handle and nothing
// is drawn.
struct TestMaterial : HandleObject {};

class CtlTextMlLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the material is created, so TearDown can expect the same number once the
        // material is closed; a handle the engine failed to close would leave it higher.
        liveBefore = HandleLiveCount();
        material   = HandleCreate(new TestMaterial, "HGrMaterial", 0);
    }
    void TearDown() override {
        HandleClose(material);
        // Every second handle the engine took was closed again.
        EXPECT_EQ(HandleLiveCount(), liveBefore);
    }
    uint32_t      liveBefore = 0;
    HandleRecord* material   = nullptr;
};

TEST_F(CtlTextMlLayout, ALeftFloatNarrowsTheTextUntilItPassesTheImageBottom) {
    // 40 characters: 17 fit beside the 30-wide image per line, two lines fit
    // beside its 20 units of height, the rest goes on at the full width.
    const Result r = Layout(u"<img=0 size=(30,20)>" + std::u16string(40, u'a'), {0, 0, 200, 120}, &material, 1);
    ASSERT_EQ(r.sink.images.size(), 1u);
    EXPECT_NE(r.sink.images[0].material, nullptr);  // a second handle, closed after the callback
    EXPECT_EQ(r.sink.images[0].pos.x, 0);
    EXPECT_EQ(r.sink.images[0].pos.y, 100);
    EXPECT_EQ(r.sink.images[0].size.width, 30);
    EXPECT_EQ(r.sink.images[0].art[0], 30);  // artSize defaults to size
    ASSERT_EQ(r.sink.runs.size(), 2u);
    EXPECT_EQ(r.sink.runs[0].rect.left, 30);
    // (200 - 30) / 10 is 17 characters a line. The second line runs from 108 to 98, past the
    // image's bottom at 100, but it starts above it and so stays narrowed. A third would start at
    // 96, below the image, and the run ends there after 34.
    EXPECT_EQ(r.sink.runs[0].text.size(), 34u);
    EXPECT_EQ(r.sink.runs[1].rect.left, 0);
    // The last line beside the image ends at 98; the next starts 2 lower.
    EXPECT_EQ(r.sink.runs[1].rect.top + r.sink.runs[1].pen.y, 96);
    EXPECT_EQ(r.sink.runs[1].pen.x, 0);
    EXPECT_EQ(r.out.left, 0);
    EXPECT_EQ(r.out.top, 120);
    EXPECT_EQ(r.out.right, 200);
    EXPECT_EQ(r.log, "");
}

TEST_F(CtlTextMlLayout, AlignmentAndConsumeVPlaceTheImageAndTheText) {
    struct Case {
        const char16_t* tag;
        float           imageX, imageTop, textLeft, textRight, textTop;
    };
    // A right float stands at 200 - 30 = 170 and text ends there. A centred image stands at (200 -
    // 30) / 2 = 85 and takes its own row even without consumeV, so text starts below it at 100.
    // After "ab" the image starts at 108, the line height plus the gap of 2, and "cd" goes beside
    // the image, not on after "ab".
    const Case cases[] = {
        {u"<img=0 size=(30,20) consumeV=1>", 0, 120, 0, 200, 100},
        {u"<img=0 size=(30,20) halign=right>", 170, 120, 0, 170, 120},
        {u"<img=0 size=(30,20) halign=center>", 85, 120, 0, 200, 100},
        {u"<img=0 size=(30,20) halign=middle>", 0, 120, 30, 200, 120},  // unknown: logged, left
        {u"ab<img=0 size=(30,20)>", 0, 108, 30, 200, 108},              // below the text placed before
    };
    for (const Case& c : cases) {
        const Result r = Layout(std::u16string(c.tag) + u"cd", {0, 0, 200, 120}, &material, 1);
        ASSERT_EQ(r.sink.images.size(), 1u) << Narrow(c.tag);
        EXPECT_EQ(r.sink.images[0].pos.x, c.imageX) << Narrow(c.tag);
        // pos.y is the lower edge and each image is 20 high, so adding 20 gives the top.
        EXPECT_EQ(r.sink.images[0].pos.y + 20, c.imageTop) << Narrow(c.tag);
        const RunRec* cd = Find(r, u"cd");
        ASSERT_TRUE(cd) << Narrow(c.tag);
        EXPECT_EQ(cd->rect.left, c.textLeft) << Narrow(c.tag);
        EXPECT_EQ(cd->rect.right, c.textRight) << Narrow(c.tag);
        EXPECT_EQ(cd->rect.top + cd->pen.y, c.textTop) << Narrow(c.tag);
    }
    EXPECT_EQ(Layout(u"<img=0 size=(30,20) halign=middle>", {0, 0, 200, 120}, &material, 1).log,
              "CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"halign=middle>\n");
    // Without an image callback (the collecting mode) images are skipped.
    EXPECT_TRUE(Layout(u"<img=0 size=(30,20)>cd", {0, 0, 200, 120}, &material, 1, false).sink.images.empty());
}

TEST_F(CtlTextMlLayout, BulletsSitHalfAFontHeightLeftOfTheIndentedItem) {
    const float art[2] = {16, 16}, pos[2] = {0, 0}, view[2] = {16, 16}, offset[2] = {0, 3};
    // The bullet stays set across layouts and takes over the duplicated handle, which the test
    // does not close itself.
    MarkupSetBullet(HandleDuplicate(material), art, pos, view, offset);
    const Result r = Layout(u"ab<li>item</li>cd<li size=(8,8)>x");
    // Clearing the bullet releases its handle. Without this, TearDown would count one handle too
    // many and later layouts would still draw the bullet.
    MarkupSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(r.sink.images.size(), 2u);
    // The item is indented by 3 font heights, 30. The bullet's right edge is 5 left of that and
    // its width is 16, so x is 9.
    EXPECT_EQ(r.sink.images[0].pos.x, 30 - 5 - 16);
    // The item's line starts at 110, one font height below "ab". The bullet hangs 16 down from
    // there and the offset lifts it by 3, which gives 97.
    EXPECT_EQ(r.sink.images[0].pos.y, 110 - 16 + 3);
    EXPECT_EQ(r.sink.images[1].size.width, 8);
    EXPECT_EQ(Find(r, u"item")->rect.left, 30);
    EXPECT_EQ(Find(r, u"item")->style.indent, 1u);
    EXPECT_EQ(Find(r, u"cd")->rect.left, 0);
    EXPECT_EQ(r.log, "");

    // A bullet of no area is refused with its context; the item still indents.
    MarkupSetBullet(HandleDuplicate(material), art, pos, view, offset);
    const Result flat = Layout(u"<li size=(0,8)>x");
    MarkupSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(flat.sink.images.empty());
    EXPECT_EQ(Find(flat, u"x")->rect.left, 30);
    EXPECT_EQ(flat.log, "CtlTextMl::Markup() ERROR: The bullet size of a list item must have dimensions greater than "
                        "zero. Context: \"<li size=(0,8)>\n");
}

TEST_F(CtlTextMlLayout, ManyFloatsAreCappedAndTextThatDoesNotFitIsCut) {
    std::u16string text;
    for (int i = 0; i < 1000; ++i) text += u"<img=0 size=(1,1)>";
    const Result r = Layout(text + u"x", {0, 0, 2000, 120}, &material, 1);
    // Images past the cap are still drawn; they lose only their place beside the text. The log
    // below holds a single message for all of them.
    EXPECT_EQ(r.sink.images.size(), 1000u);
    EXPECT_EQ(r.log, "CtlTextMl::MarkupTagImage() ERROR: More than 64 images float beside the text; further ones "
                     "take their own rows.\n");
    // A text taller than its rectangle stops at the first run that cannot go
    // on: 5 characters a line, the 30 units rounded up to three lines.
    const Result cut = Layout(std::u16string(100, u'a') + u"<br>b", {0, 0, 50, 30});
    // With the bottom left at 0, TextProc would stop after two lines, as the third would end at
    // -4. Fifteen characters show that the engine offered a lower bottom. The "<br>b" is missing
    // because nothing is placed after a run that was cut.
    EXPECT_EQ(cut.sink.Text(), std::u16string(15, u'a'));
}

}  // namespace
