// The markup engine: keyword tables, parameter conversion, the style stack,
// floating images and the single layout pass.
#include "Engine/Controls/CtlTextMlMarkup.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/TokenTable.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace CtlTextMl {
namespace {

// A tag name carries neither '>' nor parameters, so the rest of the tag is left for
// ConvertParamSeries: "<c=#FF0000>" matches "<c" and leaves "=#FF0000>". In a paired tag the low
// byte of the id is the tag number that Go puts on the stack and later searches for.
constexpr TokenPair kTags[] = {
    {u"<brx", MARKUP_TAG_BRX},
    {u"<br", MARKUP_TAG_BR},
    {u"<img", MARKUP_TAG_IMG},
    {u"<p", MARKUP_TAG_P},
    {u"<quote", MARKUP_TAG_QUOTE},
    {u"<a", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_A)},
    {u"</a", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_A)},
    {u"<b", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_B)},
    {u"</b", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_B)},
    {u"<c", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_C)},
    {u"</c", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_C)},
    {u"<font", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_FONT)},
    {u"</font", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_FONT)},
    {u"<indent", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_INDENT)},
    {u"</indent", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_INDENT)},
    {u"<li", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_LI)},
    {u"</li", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_LI)},
    {u"<u", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_U)},
    {u"</u", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_U)},
    {u"<s", int32_t(MARKUP_TAG_OPEN | MARKUP_TAG_S)},
    {u"</s", int32_t(MARKUP_TAG_CLOSE | MARKUP_TAG_S)},
};
// The count is repeated as a plain number in T(), so a new row means changing both places.
static_assert(sizeof(kTags) / sizeof(kTags[0]) == 21);

// An id is used as a bit number in MarkupTagParams::mask and as an index into kParamTypes, so the
// ids have to stay within 0 to 10. The bare "=" is the tag's own value, as in "<a=5>".
constexpr TokenPair kParams[] = {
    {u"halign=", MARKUP_PARAM_HALIGN},       {u"artSize=", MARKUP_PARAM_ART_SIZE},
    {u"consumeV=", MARKUP_PARAM_CONSUME_V},  {u"fileId=", MARKUP_PARAM_FILE_ID},
    {u"color=", MARKUP_PARAM_COLOR},         {u"size=", MARKUP_PARAM_SIZE},
    {u"hoverColor=", MARKUP_PARAM_HOVER_COLOR}, {u"textFlow=", MARKUP_PARAM_TEXT_FLOW},
    {u"viewPos=", MARKUP_PARAM_VIEW_POS},    {u"viewSize=", MARKUP_PARAM_VIEW_SIZE},
    {u"=", MARKUP_PARAM_VALUE},
};
static_assert(sizeof(kParams) / sizeof(kParams[0]) == 11);

// Image checks the alignment as a range from center to right, so left has to lie between those two
// ids.
constexpr TokenPair kAligns[] = {
    {u"center", MARKUP_ALIGN_CENTER}, {u"left", MARKUP_ALIGN_LEFT}, {u"right", MARKUP_ALIGN_RIGHT}};

// The named colours; the id is the ARGB value.
constexpr TokenPair kColours[] = {
    {u"CinName", int32_t(0xFFFFD373)},      {u"ItemBonus", int32_t(0xFFA0F5F8)},
    {u"ItemCommon", int32_t(0xFFFFFFFF)},   {u"ItemAssign", int32_t(0xFF6CC16D)},
    {u"ItemEnhance", int32_t(0xFFA0F5F8)},  {u"ItemCustom", int32_t(0xFFA0A0A0)},
    {u"ItemUncommon", int32_t(0xFFB38AEC)}, {u"ItemRestrict", int32_t(0xFFF67D4D)},
    {u"ItemRare", int32_t(0xFFFFD24F)},     {u"ItemSell", int32_t(0xFFFFFF00)},
    {u"ItemUnique", int32_t(0xFF00FF00)},   {u"Label", int32_t(0xFFFFEAB8)},
    {u"ItemUniquePvp", int32_t(0xFFED1C24)}, {u"Quest", int32_t(0xFF00FF00)},
    {u"ItemDull", int32_t(0xFFA0A0A0)},     {u"SkillDull", int32_t(0xFFA0A0A0)},
    {u"ItemBasic", int32_t(0xFFFFFFFF)},    {u"Warning", int32_t(0xFFED0002)},
};
static_assert(sizeof(kColours) / sizeof(kColours[0]) == 18);

enum ParamType { TYPE_ALIGN, TYPE_COLOUR, TYPE_COORD, TYPE_UNSIGNED };
// Indexed by parameter id, not by the row of kParams. A wrong entry would make ConvertParamSeries
// read the value with the wrong converter.
constexpr ParamType kParamTypes[11] = {TYPE_ALIGN,    TYPE_COORD,  TYPE_UNSIGNED, TYPE_UNSIGNED,
                                       TYPE_COLOUR,   TYPE_COORD,  TYPE_COLOUR,   TYPE_UNSIGNED,
                                       TYPE_COORD,    TYPE_COORD,  TYPE_UNSIGNED};

// The flag is separate from the tables so that MarkupShutdown can empty them and a later use can
// fill them again.
struct Tables {
    bool       built = false;
    TokenTable tags, params, aligns, colours;
};
// Builds the tables on first use, so parsing works whether or not MarkupStartup ran. The flag is
// tested and set without a lock.
Tables& T() {
    static Tables t;
    if (!t.built) {
        TokenTableInit(&t.tags, 21, kTags);
        TokenTableInit(&t.params, 11, kParams);
        TokenTableInit(&t.aligns, 3, kAligns);
        TokenTableInit(&t.colours, 18, kColours);
        t.built = true;
    }
    return t;
}

// An open tag with its parameters as parsed. Recompute works the style out from these entries, so
// no earlier style has to be saved here.
struct StackEntry {
    uint32_t        tag;
    MarkupTagParams params;
};
// Shared by every control; keeps its storage between runs.
Array<StackEntry>& Stack() {
    // Since there is one stack for all runs and Go empties it at its start, a run has to finish
    // before the next begins. The text and image callbacks must therefore not start another Markup
    // run.
    static Array<StackEntry> s(3);
    return s;
}

// Holds its own material handle, which MarkupSetBullet replaces and closes. Until a view size is
// set, "<li" draws a bullet only if the tag brings its own size, and then only with a material
// present.
MarkupBullet g_bullet{};

// Formats into a 1024-character buffer, cuts just after the first '>' (so a
// context shows the text up to the end of its tag) and logs at level 2.
void Report(const char16_t* format, ...) {
    // Since the cut falls on the first '>' of the whole message, a '>' in a format string would
    // lose the context behind it. For this reason the examples in the messages show tags without
    // angle brackets.
    char16_t buf[1024];
    va_list args;
    va_start(args, format);
    StrPrintfV(buf, 1024, format, args);
    va_end(args);
    // Writing c[1] stays inside the buffer, because c stands on a character before the terminator.
    for (char16_t* c = buf; *c; ++c) {
        if (*c == u'>') {
            c[1] = 0;
            break;
        }
    }
    // The finished text goes through "%s", so a percent sign in the markup is not taken as a
    // format a second time.
    LogMsg(LOG_LEVEL_ERROR, u"%s", buf);
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }
// The terminator also gives -1, so loops over hex digits stop at the end of the text without a
// length check.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A name after '@' or '$': at most 79 characters, ended by a blank, '>' or the end.
bool ReadName(const char16_t** cursor, char16_t (&name)[80]) {
    const char16_t* p = *cursor;
    uint32_t n = 0;
    while (*p && !IsSpace(*p) && *p != u'>') {
        // Fails on the 80th character and leaves the caller's cursor alone, so an overlong name is
        // refused rather than shortened to one that might match.
        if (n == 79) return false;
        name[n++] = *p++;
    }
    name[n] = 0;
    *cursor = p;
    return n != 0;
}

float DefaultStyleHeight(uint32_t style) { return FrameGetStyleFontHeight(style); }
bool DefaultFileExists(uint32_t id) { return FileHasStream(nullptr, id, 0) != 0; }
// Returns null when the texture can't be made. Otherwise the caller owns the material and has to
// close it; the texture handle is needed only while the material is created and is closed here.
HandleRecord* MaterialForPath(const char16_t* path) {
    HGrTexture texture = GrTextureCreateFromFile(path, 0x30);
    if (!texture) return nullptr;
    const int32_t op = 7;
    const uint32_t stageFlags = 410;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, 0x3E0, 0);
    HandleClose(texture);
    return material;
}
HandleRecord* DefaultMaterialForFile(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    return MaterialForPath(name);
}
const MarkupEnv kDefaultEnv = {DefaultStyleHeight, FrameSnapToPixel, FrameFindTextStyle, DefaultFileExists,
                               DefaultMaterialForFile};

// Reads n numbers in parentheses: "(200, 100)" gives 200 and 100 and leaves the cursor behind the
// ')'. After a failure the output may be partly written, so callers must go by the result, as
// ConvertParamSeries does by leaving the mask bit unset.
bool ConvertCoordinate(const char16_t** cursor, float* out, uint32_t n, const char16_t* context) {
    const char16_t* p = *cursor;
    if (*p != u'(') {
        Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. "
               u"Example: \"(200, 100)\" Context: \"%s\".", context);
        // Neither the cursor nor the output has been touched at this point.
        return false;
    }
    ++p;
    for (uint32_t i = 0; i < n; ++i) {
        while (IsSpace(*p)) ++p;
        uint32_t v = 0;
        // Separator warnings are off because a comma after the number is the normal delimiter
        // here.
        if (!ConvertParamUnsigned(&p, &v, false)) {
            Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                   u"dimension(s) could be parsed out. Context: \"%s\".", n, i, context);
            for (uint32_t j = i; j < n; ++j) out[j] = 0;
            *cursor = p;
            return false;
        }
        out[i] = float(v);
        while (IsSpace(*p)) ++p;
        if (i + 1 < n) {
            if (*p == u',') {
                ++p;
                continue;
            }
            // Too few numbers: "(5)" stores 5 and 0 but still fails, so the parameter counts as
            // not given.
            if (*p == u')' || *p == u'>' || !*p) {
                Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                       u"dimension(s) could be parsed out. Context: \"%s\".", n, i + 1, context);
                for (uint32_t j = i + 1; j < n; ++j) out[j] = 0;
            } else {
                Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but "
                       u"could not be found. Context: \"%s\".", context);
            }
            *cursor = p;
            return false;
        }
    }
    if (*p == u')' || *p == u'>') {
        ++p;
    } else if (*p) {
        Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate's "
               u"end was not found after %u dimensions were parsed out. Context: \"%s\".", n, n, context);
        *cursor = p;
        return false;
    }
    *cursor = p;
    return true;
}

// Recovery after a bad parameter: skipping to the next blank or '>' lets the parameters behind it
// still be read.
void SkipToBreak(const char16_t** cursor) {
    const char16_t* p = *cursor;
    while (*p && !IsSpace(*p) && *p != u'>') ++p;
    *cursor = p;
}

// Makes the hover colour of a link that names only its normal colour. Alpha is kept and 30 is
// added to each colour channel up to 255: 0xFFF67D4D becomes 0xFFFF9B6B, where F6 (246) would
// reach 276 and stops at 255.
uint32_t RaiseChannels(uint32_t argb) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = ((argb >> shift) & 0xFF) + 30;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}

// Top is the larger value, as y grows upwards. A box is empty only if it has neither width nor
// height, so one with height but no width still counts in Merge.
bool BoxEmpty(const FrameRect& r) { return !(r.right > r.left) && !(r.top > r.bottom); }

// The state of one layout pass. R is the area still free for text; it shrinks from the top as
// lines are used and from the sides while images float. The pen is relative to the top left of R,
// so moving R.top moves the pen with it. h0 is the base font height, h that of the current style,
// and L the line pitch, h + 2.
struct Run {
    const MarkupInput& in;
    const MarkupEnv&   env;
    MarkupStyle        style;
    FrameRect          R;
    FramePoint         pen{0, 0};
    float              h0, h = 0, L = 0;
    bool               textPlaced = false;
    bool               outSet = false;
    bool               floatsLogged = false;
    Array<MarkupFloat> floats{12};

    // Keeps references to the input and the environment, so both have to outlive the run. The base
    // style and the rectangle are copied, because the run changes them while Recompute and
    // EndFloats go back to the originals.
    Run(const MarkupInput& i, const MarkupEnv& e) : in(i), env(e), style(*i.base), R(i.rect), h0(i.fontHeight) {}

    // The value 0xFFFFFFFF means no text style of its own and gives the base height; Recompute
    // sets it for a "<font" without a value.
    float HeightOf(const MarkupStyle& s) const {
        return s.textStyle == 0xFFFFFFFFu ? h0 : env.styleFontHeight(s.textStyle);
    }
    void NewLine(float advance) {
        // pen.y is negative once the pen has moved down. With the top at 100, pen.y at -14 and an
        // advance of 12, the new top is 74. The pen is cleared afterwards, or its offset would
        // count twice.
        R.top = R.top + pen.y - advance;
        pen = {0, 0};
    }
    void Recompute() {
        // Starts from the base style and replays the open tags from the outermost inwards, so a
        // closing tag needs no undo step. In "<c=@Warning>a<c=@Quest>b</c>c" the last letter gets
        // the Warning colour back because only that entry is left.
        style = *in.base;
        Array<StackEntry>& stack = Stack();
        for (uint32_t i = 0; i < stack.count; ++i) {
            const MarkupTagParams& p = stack[i].params;
            const bool hasValue = p.mask & (1u << MARKUP_PARAM_VALUE);
            switch (stack[i].tag) {
            case MARKUP_TAG_A:
                style.linkFlag  = 1;
                style.linkValue = hasValue ? p.value : 0xFFFFFFFFu;
                if (p.mask & (1u << MARKUP_PARAM_COLOR)) {
                    // The derived hover colour is set first, so an explicit hoverColor in the same
                    // tag overrides it below.
                    style.linkColour      = p.color;
                    style.linkHoverColour = RaiseChannels(p.color);
                }
                if (p.mask & (1u << MARKUP_PARAM_HOVER_COLOR)) style.linkHoverColour = p.hoverColor;
                break;
            case MARKUP_TAG_B: style.textFlags |= MARKUP_FLAG_BOLD; break;
            case MARKUP_TAG_C: style.textColour = hasValue ? p.value : 0xFFFFFFFFu; break;
            case MARKUP_TAG_FONT: style.textStyle = hasValue ? p.value : 0xFFFFFFFFu; break;
            case MARKUP_TAG_INDENT:
            // Counts levels rather than setting a flag: a "<li" inside an "<indent" stands two
            // levels in.
            case MARKUP_TAG_LI: ++style.indent; break;
            case MARKUP_TAG_U: style.textFlags |= MARKUP_FLAG_UNDERLINE; break;
            case MARKUP_TAG_S: style.textFlags |= MARKUP_FLAG_STRIKE; break;
            default: break;
            }
        }
    }
    // Grows the caller's rectangle to cover the box. The first box that isn't empty is copied
    // whole; joining it to the zeroed rectangle would stretch the result to the origin.
    void Merge(const FrameRect& box) {
        if (!in.outRect || BoxEmpty(box)) return;
        FrameRect& o = *in.outRect;
        if (!outSet) {
            o      = box;
            outSet = true;
            return;
        }
        if (box.left < o.left) o.left = box.left;
        if (box.bottom < o.bottom) o.bottom = box.bottom;
        if (box.right > o.right) o.right = box.right;
        if (box.top > o.top) o.top = box.top;
    }
    // Drops the floating images whose lower edge the text has reached and gives their width back.
    // R.bottom is the highest lower edge among the floats, or the bottom of the input rectangle if
    // that is higher. With floats ending at 60 and 40 above a bottom of 0, it goes from 60 to 40
    // and then to 0.
    void EndFloats() {
        bool removed = false, restored = false;
        for (uint32_t i = 0; i < floats.count;) {
            const MarkupFloat f = floats[i];
            if (f.rect.bottom >= R.bottom) {
                removed = true;
                // A float with textFlow=0 is dropped without widening the area, so text below the
                // image keeps the narrower column.
                if (f.flow) {
                    pen.x = 0;
                    if (f.rect.left < R.left) {
                        R.left   = in.rect.left;
                        restored = true;
                    }
                    if (f.rect.right > R.right) {
                        R.right  = in.rect.right;
                        restored = true;
                    }
                }
                // The last entry takes the freed place and i stays put, so the moved entry is
                // tested next. The order of the floats doesn't matter here.
                floats[i] = floats[floats.count - 1];
                ArrayTruncate(&floats, floats.count - 1);
            } else {
                ++i;
            }
        }
        if (removed) R.bottom = in.rect.bottom;
        if (restored) {
            // The sides have moved, so the text goes on in a fresh area below the current line:
            // with the top at 100, pen.y at -28 and h at 12, the new top is 58.
            R.top = R.top + pen.y - h - 2;
            pen.y = 0;
        }
        // The floats that remain still limit the height, so the bottom is raised again after the
        // reset above.
        for (const MarkupFloat& f : floats)
            if (f.rect.bottom > R.bottom) R.bottom = f.rect.bottom;
    }
    void Bullet(const MarkupTagParams& p, const char16_t* context) {
        const float* size = (p.mask & (1u << MARKUP_PARAM_SIZE)) ? p.size : g_bullet.viewSize;
        if (!(size[0] > 0 && size[1] > 0)) {
            // As for images: a bullet of no area is refused, not drawn.
            if (p.mask & (1u << MARKUP_PARAM_SIZE))
                Report(u"CtlTextMl::Markup() ERROR: The bullet size of a list item must have dimensions greater "
                       u"than zero. Context: \"%s\".", context);
            // A missing default size ends here silently; only a size written in the tag is
            // reported.
            return;
        }
        // The item's indent is not yet in R.left, because Go applies it on its next turn. The
        // bullet's right edge is set half a base height before the coming text edge: with R.left
        // 0, h0 12, a width of 8 and no offset, the text starts at 36 and the bullet covers 22 to
        // 30.
        const FramePoint pos{R.left + 3 * h0 - 0.5f * h0 - size[0] + g_bullet.offset[0],
                             R.top - size[1] + g_bullet.offset[1]};
        if (in.image && g_bullet.material)
            in.image(style, g_bullet.material, pos, {size[0], size[1]}, g_bullet.artSize, g_bullet.viewPos,
                     g_bullet.viewSize, in.user);
    }
    // Places an image tag; returns the element box (empty when dropped).
    FrameRect Image(MarkupTagParams p, const char16_t* context) {
        const uint32_t m = p.mask;
        auto has = [m](uint32_t bit) { return (m & (1u << bit)) != 0; };
        if (has(MARKUP_PARAM_VIEW_SIZE) && !has(MARKUP_PARAM_ART_SIZE))
            Report(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without "
                   u"also specifying the artwork size. Context: \"%s\".", context);
        if (has(MARKUP_PARAM_FILE_ID) && has(MARKUP_PARAM_VALUE))
            Report(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and "
                   u"a file ID. Only one will be used. Context: \"%s\".", context);
        HandleRecord* material = nullptr;
        // An image index wins over a file ID when both are given.
        if (has(MARKUP_PARAM_VALUE)) {
            if (p.value >= in.materialCount) {
                // The maximum index is shown as 0 for an empty list, since 0 - 1 would print as
                // 4294967295.
                Report(u"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image "
                       u"filenames have been specified (max image index = %u). Context: \"%s\".",
                       p.value, in.materialCount, in.materialCount ? in.materialCount - 1 : 0u, context);
                return {};
            }
            if (!in.materials[p.value]) {
                Report(u"CtlTextMl::MarkupTagImage() ERROR: The image of index %u could not be loaded. Context: "
                       u"\"%s\".", p.value, context);
                return {};
            }
            // The caller keeps its own handle in the list. Taking a duplicate lets the single
            // HandleClose below serve both this case and a material made from a file.
            material = HandleDuplicate(in.materials[p.value]);
        } else if (has(MARKUP_PARAM_FILE_ID)) {
            if (!env.fileExists(p.fileId)) {
                Report(u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist "
                       u"in this client's archive. Context: \"%s\".", p.fileId, context);
                return {};
            }
            material = env.materialForFile(p.fileId);
            if (!material) {
                Report(u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u could not be "
                       u"loaded. Context: \"%s\".", p.fileId, context);
                return {};
            }
        } else {
            Report(u"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be "
                   u"specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%s\".", context);
            return {};
        }
        // From here on the function owns a material handle, so errors fall through to the
        // HandleClose at the end instead of returning early.
        FrameRect box{};
        if (!has(MARKUP_PARAM_SIZE)) {
            Report(u"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. "
                   u"Example: \"size=(32,32)\" Context: \"%s\".", context);
        } else {
            // The defaults go into the by-value copy of the parameters. "<img=0 size=(32,32)>"
            // gets an art size and view size of 32 by 32 and a view position of 0,0. They have to
            // be filled in before the size check, which tests all three sizes.
            if (!has(MARKUP_PARAM_HALIGN)) p.halign = MARKUP_ALIGN_LEFT;
            if (!has(MARKUP_PARAM_ART_SIZE)) std::memcpy(p.artSize, p.size, sizeof p.size);
            if (!has(MARKUP_PARAM_VIEW_POS)) p.viewPos[0] = p.viewPos[1] = 0;
            if (!has(MARKUP_PARAM_VIEW_SIZE)) std::memcpy(p.viewSize, p.size, sizeof p.size);
            if (!has(MARKUP_PARAM_CONSUME_V)) p.consumeV = 0;
            if (!(p.size[0] > 0 && p.size[1] > 0 && p.artSize[0] > 0 && p.artSize[1] > 0 && p.viewSize[0] > 0 &&
                  p.viewSize[1] > 0)) {
                Report(u"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than "
                       u"zero. Context: \"%s\".", context);
            } else if (p.halign < MARKUP_ALIGN_CENTER || p.halign > MARKUP_ALIGN_RIGHT) {
                Report(u"CtlTextMl::MarkupTagImage() ERROR: The alignment %u of an image tag is not one of center, "
                       u"left or right. Context: \"%s\".", p.halign, context);
            } else {
                box = Place(p, material);
            }
        }
        HandleClose(material);
        return box;
    }
    // Draws the image at the top of the free area, then either moves the area below it or narrows
    // the area beside it. Needs in.image, which Go checks before it calls Image.
    FrameRect Place(const MarkupTagParams& p, HandleRecord* material) {
        // After text, the image starts below the current line; with no text placed yet it starts
        // right at the top edge.
        if (textPlaced) R.top = R.top + pen.y - h - 2;
        pen = {0, 0};
        const float w = p.size[0], ht = p.size[1];
        const float top = R.top;
        // In an area from 0 to 200, an image 50 wide starts at 0 for left, 75 for center and 150
        // for right.
        float left = R.left;
        if (p.halign == MARKUP_ALIGN_CENTER) left = (R.left + R.right - w) / 2;
        else if (p.halign == MARKUP_ALIGN_RIGHT) left = R.right - w;
        in.image(style, material, {left, top - ht}, {w, ht}, p.artSize, p.viewPos, p.viewSize, in.user);
        const FrameRect box{left, top - ht, left + w, top};
        // A centered image would split the lines in two, so it takes its rows for itself, as does
        // an image with a consumeV other than 0.
        bool takeRows = p.halign == MARKUP_ALIGN_CENTER || p.consumeV != 0;
        if (!takeRows && floats.count >= MARKUP_MAX_FLOATS) {
            if (!floatsLogged)
                LogMsg(LOG_LEVEL_ERROR, u"CtlTextMl::MarkupTagImage() ERROR: More than %u images float beside the "
                       u"text; further ones take their own rows.", MARKUP_MAX_FLOATS);
            floatsLogged = true;
            takeRows = true;
        }
        if (takeRows) {
            R.top = box.bottom;
        } else {
            if (p.halign == MARKUP_ALIGN_LEFT) R.left = box.right;
            else R.right = box.left;
            // Ends the narrowed area at the highest lower edge, so the text callback stops there
            // and EndFloats can widen the area for the rest.
            if (box.bottom > R.bottom) R.bottom = box.bottom;
            // Without textFlow the value is 1, so the text takes the full width again below the
            // image.
            const uint32_t flow = (p.mask & (1u << MARKUP_PARAM_TEXT_FLOW)) ? p.textFlow : 1u;
            ArrayAdd(&floats, MarkupFloat{flow, box});
        }
        return box;
    }

    // Each turn of the loop handles one tag or one stretch of plain text. A tag only changes the
    // stack and sets a flag; the next turn recomputes the style before it handles anything else.
    void Go() {
        Array<StackEntry>& stack = Stack();
        // Tags left open at the end of an earlier run would otherwise style this text.
        ArrayTruncate(&stack, 0);
        if (in.outRect) *in.outRect = {};
        const char16_t* p   = in.text;
        const char16_t* end = in.text + StrLen(in.text);
        bool changed = false, quoting = false, stop = false, depthLogged = false;
        uint32_t quoteLeft = 0;
        while (p < end && !stop) {
            h = HeightOf(style);
            L = h + 2;
            FrameRect box{};
            if (changed) {
                changed = false;
                const uint32_t oldIndent = style.indent;
                Recompute();
                const float nh = HeightOf(style);
                // Fonts of different height don't share a line. The line is closed with the old
                // height before h takes the new one.
                if (nh != h) {
                    NewLine(h);
                    h = nh;
                    L = h + 2;
                }
                // The step is three base heights a level, whatever the current font, so closing a
                // level takes back just what opening it added: with h0 at 12, 36 each way. The
                // levels are unsigned and become floats before subtracting, as 0 - 1 would wrap.
                if (style.indent != oldIndent)
                    R.left += (float(style.indent) - float(oldIndent)) * 3 * h0;
            }
            if (!quoting && *p == u'<') {
                const char16_t* tagStart = p;
                int32_t id = -1;
                // An unknown tag is dropped through its '>', so its characters are not shown as
                // text.
                if (!TokenTableMatch(&T().tags, &p, &id) || id == int32_t(MARKUP_TAG_INVALID)) {
                    Report(u"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".", tagStart);
                    while (p < end && *p != u'>') ++p;
                    if (p < end) ++p;
                    continue;
                }
                MarkupTagParams params{};
                // The result is not needed: bad parameters are already logged, and the tag takes
                // effect with those that could be read.
                ConvertParamSeries(&p, &params, &env);
                if (*p == u'>') ++p;
                const uint32_t tag = uint32_t(id);
                if (tag & MARKUP_TAG_OPEN) {
                    const uint32_t n = tag & 0xFF;
                    changed = true;
                    if ((tag & MARKUP_TAG_CLOSE) == MARKUP_TAG_CLOSE) {
                        // Removes the innermost open tag of the same kind, even if others were
                        // opened after it: in "<b><u>x</b>y" the y stays underlined. A closing tag
                        // without a partner removes nothing.
                        for (uint32_t i = stack.count; i-- > 0;) {
                            if (stack[i].tag == n) {
                                for (uint32_t j = i + 1; j < stack.count; ++j) stack[j - 1] = stack[j];
                                ArrayTruncate(&stack, stack.count - 1);
                                break;
                            }
                        }
                    } else if (stack.count >= MARKUP_MAX_DEPTH) {
                        // Logged once per run: a text of endless tags gives one line.
                        if (!depthLogged)
                            Report(u"CtlTextMl::Markup() ERROR: Tags are nested deeper than %u; further opening "
                                   u"tags are ignored. Context: \"%s\".", MARKUP_MAX_DEPTH, tagStart);
                        depthLogged = true;
                    } else {
                        ArrayAdd(&stack, StackEntry{n, params});
                        if (n == MARKUP_TAG_LI) {
                            // The line break comes first because Bullet places the image from
                            // R.top.
                            NewLine(h);
                            Bullet(params, tagStart);
                        }
                    }
                } else {
                    switch (tag) {
                    // With h at 12, "<br" moves down 12, "<brx" 18 before snapping, and "<p" 24.
                    case MARKUP_TAG_BR: NewLine(h); break;
                    case MARKUP_TAG_BRX: NewLine(env.snapToPixel(1.5f * h)); break;
                    case MARKUP_TAG_P: NewLine(2 * h); break;
                    case MARKUP_TAG_QUOTE:
                        // The next quoteLeft characters go out as plain text, tags included: after
                        // "<quote=3>" the characters "<b>" are shown rather than obeyed.
                        quoting   = true;
                        // Without a length the rest of the text is plain.
                        quoteLeft = (params.mask & (1u << MARKUP_PARAM_VALUE)) ? params.value : 0xFFFFFFFFu;
                        // A length of 0 ends the quotation at once, otherwise the text callback
                        // would get an empty run.
                        if (!quoteLeft) quoting = false;
                        break;
                    case MARKUP_TAG_IMG:
                        // Without an image callback the tag is skipped, with no checks and no
                        // space used.
                        if (in.image) box = Image(params, tagStart);
                        break;
                    default: break;
                    }
                }
            } else {
                // A quotation stops at the end of the text whatever its length.
                const uint32_t rest = uint32_t(end - p);
                uint32_t n;
                if (quoting) {
                    n = quoteLeft < rest ? quoteLeft : rest;
                } else {
                    n = 0;
                    while (n < rest && p[n] != u'<') ++n;
                }
                FrameRect call = R;
                // Lowers the bottom to a whole number of lines, so a line that starts beside a
                // float may pass its lower edge. With the top at 100, the bottom at 60 and L at
                // 14, 2.86 lines fit; the bottom moves to 58, which makes three. An exact fit gets
                // one further line.
                const float u = (R.top - R.bottom) / L;
                call.bottom -= L * (1 - (u - std::floor(u)));
                uint32_t count = n;
                // The callback places as much as fits, moves the pen, sets the box and lowers
                // count to the number of characters it used.
                in.textProc(style, call, &pen, &box, &count, p, in.user);
                ASSERT(count <= n);
                // Either sign means that the text has reached the lower end of the area: no
                // further line fits above it, or the callback left characters over.
                if (box.bottom + h <= R.bottom || count < n) EndFloats();
                if (count) {
                    textPlaced = true;
                    // pen.y is kept, since lowering R.top already moves the pen down a line. The
                    // box grows by the same line so that the measured rectangle includes it. This
                    // has to come before p moves on, because it looks at the last character used.
                    if (p[count - 1] == u'\n') {
                        R.top -= L;
                        pen.x = 0;
                        box.bottom -= L;
                    }
                }
                p += count;
                if (quoting) {
                    quoteLeft -= count;
                    if (!quoteLeft) quoting = false;
                }
                // Leftover text gets another turn only if the area ended at a float above the real
                // bottom. A run that used no characters always ends the pass, or the loop would
                // repeat the same call forever.
                if (count < n && (call.bottom <= in.rect.bottom || count == 0)) stop = true;
            }
            // For tags other than images the box is still empty and Merge ignores it.
            Merge(box);
        }
    }
};

}  // namespace

const MarkupEnv& MarkupDefaultEnv() { return kDefaultEnv; }

void MarkupStartup() { (void)T(); }
// Empties the tables and the shared stack and clears the flag, so later parsing builds the tables
// anew. The bullet's material is not released here; MarkupSetBullet with a null material does
// that.
void MarkupShutdown() {
    Tables& t = T();
    ArrayAdjustSize(&t.tags.entries, 0, 0);
    ArrayAdjustSize(&t.params.entries, 0, 0);
    ArrayAdjustSize(&t.aligns.entries, 0, 0);
    ArrayAdjustSize(&t.colours.entries, 0, 0);
    t.built = false;
    ArrayAdjustSize(&Stack(), 0, 0);
}

// Takes over the caller's material handle and closes the one held before. A null array is stored
// as zeros, and with a zero view size a plain "<li" shows no bullet.
void MarkupSetBullet(HandleRecord* material, const float artSize[2], const float viewPos[2], const float viewSize[2],
                     const float offset[2]) {
    if (g_bullet.material) HandleClose(g_bullet.material);
    g_bullet.material = material;
    for (int i = 0; i < 2; ++i) {
        g_bullet.artSize[i]  = artSize ? artSize[i] : 0;
        g_bullet.viewPos[i]  = viewPos ? viewPos[i] : 0;
        g_bullet.viewSize[i] = viewSize ? viewSize[i] : 0;
        g_bullet.offset[i]   = offset ? offset[i] : 0;
    }
}

HandleRecord* MarkupMaterialForPath(const char16_t* path) { return MaterialForPath(path); }

// Reads "#RRGGBB", "@colour", "$style", "0x" hex or decimal. On failure the value is 0xFFFFFFFF
// and the cursor has not moved, so the caller decides how to skip. As 0xFFFFFFFF can also be a
// valid result, only the return value tells the two apart.
bool ConvertParamUnsigned(const char16_t** cursor, uint32_t* value, bool separatorWarnings, const MarkupEnv* env) {
    const MarkupEnv& e = env ? *env : kDefaultEnv;
    const char16_t* p = *cursor;
    *value = 0xFFFFFFFFu;
    if (*p == u'#') {
        uint32_t rgb = 0;
        // Needs six digits and adds full alpha: "#32F00d" gives 0xFF32F00D. The loop stops at the
        // terminator, so a short text is not read past its end.
        for (int i = 1; i <= 6; ++i) {
            const int d = HexDigit(p[i]);
            if (d < 0) {
                Report(u"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that "
                       u"should be a set of six hex digits. Both upper and lower case letters are accepted. Example "
                       u"of a correct number: \"#32F00d\". Context: \"%s\".", p);
                return false;
            }
            rgb = rgb << 4 | uint32_t(d);
        }
        *value  = 0xFF000000u | rgb;
        *cursor = p + 7;
        return true;
    }
    if (*p == u'@' || *p == u'$') {
        const char16_t* q = p + 1;
        char16_t name[80];
        if (!ReadName(&q, name)) return false;
        if (*p == u'@') {
            int32_t id;
            if (!TokenTableFind(&T().colours, name, &id)) return false;
            *value = uint32_t(id);
        } else {
            // Only this form uses the environment, so a null env matters just for "$" names, which
            // then go to the default lookup.
            const int32_t style = e.findTextStyle(name);
            if (style < 0) return false;
            *value = uint32_t(style);
        }
        *cursor = q;
        return true;
    }
    // Has to come before the decimal case, which would read "0x1F" as 0 and stop at the x. At most
    // eight digits are taken, and no alpha is added, unlike with '#'.
    if (p[0] == u'0' && p[1] == u'x') {
        p += 2;
        uint32_t v = 0;
        for (int i = 0; i < 8; ++i, ++p) {
            const int d = HexDigit(*p);
            if (d < 0) break;
            v = v << 4 | uint32_t(d);
        }
        *value  = v;
        *cursor = p;
        return true;
    }
    if (*p >= u'0' && *p <= u'9') {
        // Saturates: a number beyond 32 bits reads as the largest value
        // rather than wrapping to a small one.
        uint64_t v = 0;
        while (*p >= u'0' && *p <= u'9') {
            v = v * 10 + uint32_t(*p - u'0');
            // Clamping after each digit also keeps the next multiplication well within 64 bits,
            // however long the number is.
            if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
            ++p;
        }
        // Only warns: "1,234" still succeeds with the value 1 and leaves the cursor on the comma.
        if (separatorWarnings && (*p == u',' || *p == u'.'))
            Report(u"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of "
                   u"text for an unsigned integer. If this is because of a numerical substitution being made during "
                   u"text decoding, please use \"[nosep]\" to remove these digit serperators. Context: \"%s\".",
                   *cursor);
        *value  = uint32_t(v);
        *cursor = p;
        return true;
    }
    return false;
}

// Reads parameters up to, but not including, the '>' or the end of the text. A bad one is logged
// and skipped and the rest are still read; the result is then false. Only the mask is reset, so a
// field may be used only if its bit is set.
bool ConvertParamSeries(const char16_t** cursor, MarkupTagParams* params, const MarkupEnv* env) {
    const char16_t* p     = *cursor;
    const char16_t* start = p;
    params->mask = 0;
    bool ok = true;
    for (;;) {
        while (IsSpace(*p)) ++p;
        if (!*p || *p == u'>') break;
        const char16_t* name = p;
        int32_t id = -1;
        if (!TokenTableMatch(&T().params, &p, &id)) {
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%s\".", name);
            SkipToBreak(&p);
            ok = false;
            continue;
        }
        // Guards both the index into kParamTypes and the shift that forms the mask bit.
        ASSERT(id >= 0 && id <= 10);
        // The first good value stays. A value that failed has set no bit, so a later repetition of
        // that parameter can still supply it.
        if (params->mask & (1u << id)) {
            Report(u"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full "
                   u"Context: \"%s\".", start);
            continue;
        }
        bool good = false;
        uint32_t v = 0;
        switch (kParamTypes[id]) {
        case TYPE_ALIGN: {
            int32_t a;
            good = TokenTableMatch(&T().aligns, &p, &a) != 0;
            if (good) params->halign = uint32_t(a);
            else Report(u"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".", name);
            break;
        }
        case TYPE_COLOUR:
            good = ConvertParamUnsigned(&p, &v, true, env);
            if (!good) Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\".", name);
            else if (id == int32_t(MARKUP_PARAM_COLOR)) params->color = v;
            else params->hoverColor = v;
            break;
        case TYPE_COORD: {
            float* out = id == int32_t(MARKUP_PARAM_ART_SIZE)   ? params->artSize
                         : id == int32_t(MARKUP_PARAM_SIZE)     ? params->size
                         : id == int32_t(MARKUP_PARAM_VIEW_POS) ? params->viewPos
                                                                : params->viewSize;
            // A failed coordinate may have written part of the field, which does no harm because
            // the bit stays unset.
            good = ConvertCoordinate(&p, out, 2, name);
            if (!good)
                Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%s\".",
                       name);
            break;
        }
        case TYPE_UNSIGNED:
            good = ConvertParamUnsigned(&p, &v, true, env);
            if (!good) {
                Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".",
                       name);
            } else if (id == int32_t(MARKUP_PARAM_CONSUME_V)) params->consumeV = v;
            else if (id == int32_t(MARKUP_PARAM_FILE_ID)) params->fileId = v;
            else if (id == int32_t(MARKUP_PARAM_TEXT_FLOW)) params->textFlow = v;
            else params->value = v;
            break;
        }
        if (good) {
            params->mask |= 1u << id;
        } else {
            ok = false;
            SkipToBreak(&p);
        }
    }
    *cursor = p;
    return ok;
}

// Runs one complete layout pass. The base style, the text and the text callback are required; the
// image callback, the output rectangle and the environment may be null.
void Markup(const MarkupInput& in) {
    ASSERT(in.base && in.text && in.textProc);
    Run run(in, in.env ? *in.env : kDefaultEnv);
    run.Go();
}

}  // namespace CtlTextMl
