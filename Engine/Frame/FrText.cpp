// Text layout with line breaking, and decoding of encoded texts for frames.
#include "Engine/Frame/FrText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrFont.h"

using namespace IFrame;

namespace {

// Characters that never start a line, and that never end one (sorted).
const char16_t kNoLineStart[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00B0, 0x00B7,
    0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033, 0x3001, 0x3002, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
    0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01,
    0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F,
    0xFFE0,
};
// The assertion checks only the number of entries; their ascending order, which the binary search
// in InList needs, must be kept by hand when a character is added.
static_assert(sizeof(kNoLineStart) / sizeof(kNoLineStart[0]) == 71, "no-line-start list");
const char16_t kNoLineEnd[] = {
    0x0028, 0x005B, 0x005C, 0x007B, 0x00A5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};
static_assert(sizeof(kNoLineEnd) / sizeof(kNoLineEnd[0]) == 23, "no-line-end list");

template <size_t N>
bool InList(const char16_t (&list)[N], char16_t c) {
    return std::binary_search(list, list + N, c);
}

// Takes in the line feed, the tab and every other control character besides the space, so trimming
// and break rules treat them alike.
bool IsBlank(char16_t c) { return c <= 32; }

struct Line {
    // start counts from the beginning of the text. consumed is what the caller steps over and may
    // exceed drawn, since it includes trimmed blanks and the line feed.
    uint32_t start, drawn, consumed;
    float    width;
};

struct Font {
    HGrFont  handle = nullptr;
    float    H = 0;
    uint32_t flags = 0;
};

// The limit is raised to zero because an indent can exceed the width, and the count is held to n
// so that callers may index every fitted character.
void Fit(const Font& f, const char16_t* text, uint32_t n, float limit, uint32_t* count, float* width) {
    *count = 0;
    *width = 0;
    if (n == 0) return;
    GrFontMeasure(f.handle, text, n, std::max(0.0f, limit), f.H, f.flags, count, width);
    *count = std::min(*count, n);
}

// Breaks one line at text[p], n characters left.
Line BreakLine(const Font& f, const char16_t* text, uint32_t p, uint32_t n, float W, float indent, bool single) {
    uint32_t fitted;
    float width;
    Fit(f, text + p, n, W - indent, &fitted, &width);
    if (single) return {p, fitted, fitted, width};
    // e is the end of the candidate line: the first line feed among the fitted characters, or the
    // place just past them. A line feed exactly at that place is not seen here; the break search
    // below takes it as a blank and consumes it.
    uint32_t e = p + fitted;
    for (uint32_t i = p; i < p + fitted; ++i) {
        if (text[i] == u'\n') {
            e = i;
            break;
        }
    }
    Line line;
    if (e < p + fitted && text[e] == u'\n') {
        // A line feed always ends the line, also right at its start or
        // after a character that may not end a line.
        uint32_t end = e;
        while (end > p && IsBlank(text[end - 1])) --end;
        // With "ab \ncd" and p at 0, e is 3 and end falls to 2: two characters are drawn and four
        // consumed, so the next line starts at "cd".
        line = {p, end - p, e + 1 - p, 0};
    } else if (e == p + n || (e == p + fitted && fitted >= n)) {
        line = {p, e - p, e - p, 0};
    } else {
        // The search starts at the first character that did not fit, so a line filled exactly up
        // to a break keeps all it holds. It stops before p, so a break found here always consumes
        // something.
        uint32_t b = e;
        bool found = false;
        for (; b > p; --b) {
            if (FrameTextBreakAllowed(text, b)) {
                found = true;
                break;
            }
        }
        if (found) {
            uint32_t end = b;
            while (end > p && IsBlank(text[end - 1])) --end;
            // Just one blank at the break is swallowed; further ones open the next line. In "one
            // two" with six characters fitted, the search goes back from 6 to the blank at 3:
            // three are drawn, four consumed.
            const uint32_t next = IsBlank(text[b]) ? b + 1 : b;
            line = {p, end - p, next - p, 0};
        } else if (indent != 0) {
            // Nothing breakable fits beside the indent, so this line stays empty and the same text
            // is tried again on the next line, which has the full width.
            line = {p, 0, 0, 0};
        } else {
            // A word longer than a whole line is cut after the last character that fits.
            line = {p, e - p, e - p, 0};
        }
    }
    // The first measurement holds only when every fitted character is drawn. A shortened line is
    // measured again, with a limit too large to cut it, since alignment and bounds depend on its
    // width.
    if (line.drawn == fitted) {
        line.width = width;
    } else if (line.drawn) {
        uint32_t c;
        Fit(f, text + p, line.drawn, 1e30f, &c, &line.width);
    }
    return line;
}

// Of the four grouped bits only one survives, the first one set in the order of kOrder; other bits
// pass unchanged. For example 0x52 becomes 0x42, because 0x40 comes before 0x10.
uint32_t ReduceFlags(uint32_t flags) {
    static const uint32_t kOrder[4] = {0x1, 0x8, 0x40, 0x10};
    const uint32_t group = 0x1 | 0x8 | 0x10 | 0x40;
    for (uint32_t bit : kOrder)
        if (flags & bit) return (flags & ~group) | bit;
    return flags;
}

// The first rectangle replaces the bounds instead of joining them; otherwise the zero start value
// would stretch them to the origin.
void Grow(FrameRect* b, const FrameRect& r, bool* empty) {
    if (*empty) {
        *b = r;
        *empty = false;
        return;
    }
    b->left = std::min(b->left, r.left);
    b->bottom = std::min(b->bottom, r.bottom);
    b->right = std::max(b->right, r.right);
    b->top = std::max(b->top, r.top);
}

// --- decoding for frames
struct Request {
    FrameId  frame;
    uint32_t cookie;
};
// Both maps describe the same requests and must change together. The serial is the user value
// given to the service, and a fresh one for each request keeps a late answer to a replaced request
// from matching its successor.
std::map<uintptr_t, Request>  g_requests;   // by serial
std::map<uint64_t, uintptr_t> g_byKey;      // {frame, cookie} -> serial
uintptr_t                     g_serial = 0;
FrameTextServices             g_text{};

// The frame id fills the high half, so all entries of one frame lie side by side in the ordered
// map; FrTextOnDestroy relies on that.
uint64_t Key(FrameId f, uint32_t cookie) { return uint64_t(f) << 32 | cookie; }

void OnDecoded(uintptr_t user, const char16_t* text) {
    auto it = g_requests.find(user);
    if (it == g_requests.end()) return;  // cancelled
    const Request r = it->second;
    // The request is copied and removed before the dispatch, so a handler may at once ask for
    // another decode with the same cookie without cancelling anything.
    g_requests.erase(it);
    g_byKey.erase(Key(r.frame, r.cookie));
    if (!FrameIsValid(r.frame)) return;
    // The record lives on the stack and only points at the text, so the handler must copy what it
    // wants to keep.
    FrameDecodedTextRecord rec{r.cookie, text};
    FrameDispatch(r.frame, FRAME_MSG_TEXT_DECODED, reinterpret_cast<uintptr_t>(&rec), 0);
}

void CancelSerial(uintptr_t serial) {
    auto it = g_requests.find(serial);
    if (it == g_requests.end()) return;
    g_byKey.erase(Key(it->second.frame, it->second.cookie));
    g_requests.erase(it);
    if (g_text.cancel) g_text.cancel(OnDecoded, serial);
}

}  // namespace

bool FrameTextIsWide(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

// Tells whether a line may end just before text[pos]; both that character and the one before it
// are read.
bool FrameTextBreakAllowed(const char16_t* text, uint32_t pos) {
    const char16_t b = text[pos];
    if (pos == 0) return IsBlank(b);
    const char16_t a = text[pos - 1];
    // Between two narrow characters a break needs a blank at pos. A blank just before pos is not
    // enough, so in "a b" the break lies at 1, not at 2. A wide character on either side allows
    // one, subject to the two lists.
    if (b > 32 && !FrameTextIsWide(b) && !FrameTextIsWide(a)) return false;
    if (InList(kNoLineStart, b) || InList(kNoLineEnd, a)) return false;
    return true;
}

// The text ends at count or at its first zero, whichever comes first. With FRAME_RESULT_CONTINUE,
// results->continuation is both input and output: it says where the previous run ended and is
// moved on to the end of this one.
void FrameLayoutText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rectIn,
                     uint32_t layoutFlags, int32_t textStyle, uint32_t fontFlags, uint32_t colour,
                     FrameTextResults* results, FrameModelList* models) {
    ASSERT(frame != 0 && text != nullptr);
    ASSERT(results != nullptr || models != nullptr);
    CFrame* fr = FrameFromId(frame);
    // Step 1.
    const FrameTextStyle style = FrameGetTextStyle(textStyle < 0 ? fr->textStyle : uint32_t(textStyle));
    Font font;
    uint32_t styleWord = 0;
    // The font handle obtained here is closed in step 9, so a return added in between would have
    // to close it too.
    FrameGetFont(style.fontStyle, &font.handle, &font.H, &styleWord);
    ASSERT(font.H != 0);
    font.flags = ReduceFlags(fontFlags | style.fontFlags | styleWord);
    // A colour with zero alpha stands for the colour of the text style.
    if ((colour >> 24) == 0) {
        ASSERT((style.colour >> 24) != 0);
        colour = style.colour;
    }
    const float P = FrameGetPixelSize();
    const float H = font.H;
    const bool cont = results && (results->flags & FRAME_RESULT_CONTINUE);
    // Step 2.
    FrameRect rect = rectIn;
    // continuation.y goes down from zero as lines are added, so adding it lowers the top past
    // them, but not below the bottom.
    if (cont) rect.top = std::max(rect.bottom, rect.top + results->continuation.y);
    // Step 3.
    float W = rect.right - rect.left, height = rect.top - rect.bottom;
    if (W < 0 || height < 0) W = height = 0;
    // Step 4.
    uint32_t budget;
    const bool single = layoutFlags & FRAME_TEXT_SINGLE;
    // N lines need N * H plus 2 between neighbours, hence the 2 added to both sides of the
    // division. With H 12, a height of 40 gives 42 / 14, or 3 lines. Rounding admits a line that
    // fits by about half, and at least one line is always tried.
    if (single) budget = 1;
    else if (height > 4194303.0f) budget = 1000;
    else budget = std::max<uint32_t>(1, uint32_t(std::lround((height + 2) / (H + 2))));
    // Step 5.
    uint32_t n = 0;
    while (n < count && text[n]) ++n;
    std::vector<Line> lines;
    uint32_t p = 0;
    const float indent = cont ? results->continuation.x : 0;
    while (lines.size() < budget && p < n) {
        const Line l = BreakLine(font, text, p, n - p, W, lines.empty() ? indent : 0, single);
        lines.push_back(l);
        p += l.consumed;
        // A line without an indent that takes nothing (the next character is
        // wider than the whole width) would repeat to the budget: stop.
        if (l.consumed == 0 && !(lines.size() == 1 && indent != 0)) break;
    }
    // Step 6.
    if (results && (results->flags & FRAME_RESULT_CONSUMED)) results->consumed = p;
    bool empty = true;
    FrameRect bounds{0, 0, 0, 0};
    // Step 7.
    const float lc = float(lines.size());
    // y is the lower edge of the first line, and larger values are higher up. Bottom alignment
    // therefore lifts the first line by the room of the lines that follow.
    float y;
    if (layoutFlags & FRAME_TEXT_BOTTOM) y = rect.bottom + (lc - 1) * (H + 2);
    else if (layoutFlags & FRAME_TEXT_VCENTRE) y = ((H + 2) * lc - 2 + rect.top + rect.bottom) / 2 - H;
    else y = rect.top - H;
    y = std::min(y, rect.top);
    // Step 8.
    const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        float x;
        if (layoutFlags & FRAME_TEXT_RIGHT) x = rect.right - l.width;
        else if (layoutFlags & FRAME_TEXT_CENTRE) x = (rect.right + rect.left) / 2 - l.width / 2;
        else x = rect.left;
        if (cont) {
            // Half the indent centres the line in the space the indent leaves free. The right flag
            // is tested as well because it wins over the centre flag above.
            if (i == 0) x += (layoutFlags & FRAME_TEXT_CENTRE) && !(layoutFlags & FRAME_TEXT_RIGHT) ? indent / 2 : indent;
            else results->continuation.y -= H + 2 * P;
            results->continuation.x = x + l.width - rect.left;
        }
        // The rectangle is built from the snapped point, so the reported lines and bounds agree
        // with where the models are placed.
        const FramePoint o = FrameSnapPoint({x, y});
        const FrameRect r{o.x, o.y, o.x + l.width, o.y + H};
        Grow(&bounds, r, &empty);
        if (results && (results->flags & FRAME_RESULT_LINES) && results->lines)
            ArrayAdd(results->lines, FrameTextLine{text + l.start, l.drawn, l.consumed, r});
        if (models && H != 0) {
            HGrModel m = GrFontBuildModel(font.handle, text + l.start, l.drawn, H, FntPoint3{r.left, r.bottom, 0},
                                          FntClip{r.left, r.bottom, r.right, r.top}, bytes, font.flags);
            // The reference to the model goes into the list, and the list's owner has to close it,
            // as FrameAddText does for its temporary list.
            if (m) ArrayAdd(models, static_cast<HandleRecord*>(m));
        }
        y -= H + 2 * P;
    }
    if (results && (results->flags & FRAME_RESULT_BOUNDS)) results->bounds = bounds;
    // Step 9.
    HandleClose(font.handle);
}

FrameSize FrameMeasureText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rect,
                           uint32_t layoutFlags, int32_t textStyle, uint32_t fontFlags, FrameTextResults* results) {
    FrameTextResults local{FRAME_RESULT_BOUNDS, {}, 0, nullptr, {0, 0}};
    FrameTextResults* r = results ? results : &local;
    const uint32_t saved = r->flags;
    // Bounds are needed for the returned size even if the caller did not ask for them; the
    // caller's flags are put back afterwards. Text without any line measures 0 by 0.
    r->flags |= FRAME_RESULT_BOUNDS;
    FrameLayoutText(frame, text, count, rect, layoutFlags, textStyle, fontFlags, 0xFF000000u, r, nullptr);
    r->flags = saved;
    const FrameRect& b = r->bounds;
    return {b.right - b.left, b.top - b.bottom};
}

void FrameAddText(FrameId frame, const char16_t* text, uint32_t count, const FrameRect& rect, uint32_t layoutFlags,
                  int32_t textStyle, uint32_t fontFlags, uint32_t colour, FrameTextResults* results,
                  FrameModelList* models, uint32_t layer) {
    FrameModelList temp(8);
    FrameModelList* list = models ? models : &temp;
    // A caller's list may already hold models, so only those appended after this count are added
    // to the frame.
    const uint32_t before = list->count;
    FrameLayoutText(frame, text, count, rect, layoutFlags, textStyle, fontFlags, colour, results, list);
    const uint32_t added = list->count - before;
    if (added && FrameIsValid(frame)) FrameAddModels(frame, added, list->data + before, layer);
    if (!models) {
        // The layer holds its own references; the temporary list's go.
        for (uint32_t i = 0; i < temp.count; ++i) HandleClose(temp.data[i]);
    }
}

uint32_t FrameSendTextDraw(FrameId frame, uint32_t msg, const char16_t* text, uint32_t count, const FrameRect& rect,
                           uint32_t layoutFlags, uint32_t fontFlags, uintptr_t callerValue, FrameTextResults* results,
                           FrameModelList* models) {
    ASSERT(msg >= FRAME_MSG_FIRST_USER && text != nullptr);
    FrameTextDrawRecord rec{text, count, rect, layoutFlags, fontFlags, callerValue, results, models};
    return FrameSendMessage(frame, msg, reinterpret_cast<uintptr_t>(&rec), 0);
}

void FrameAddTextRecord(FrameId frame, const FrameTextDrawRecord& r) {
    const FrameTextStyle style = FrameGetTextStyle(FrameFromId(frame)->textStyle);
    // The style index -1 makes the layout use the frame's own text style, the same one the colour
    // is taken from here.
    FrameAddText(frame, r.text, r.count, r.rect, r.layoutFlags, -1, r.fontFlags, style.colour, r.results, r.models, 6);
}

// ---------------------------------------------------------------- decoding
void FrameSetTextServices(const FrameTextServices* services) { g_text = services ? *services : FrameTextServices{}; }
const FrameTextServices& FrameGetTextServices() { return g_text; }

void FrameDecodeText(FrameId frame, const uint16_t* encoded, uint32_t cookie) {
    ASSERT(encoded != nullptr);
    FrameFromId(frame);
    auto it = g_byKey.find(Key(frame, cookie));
    // A frame has at most one pending decode for each cookie: a new request cancels the older one.
    if (it != g_byKey.end()) CancelSerial(it->second);
    const uintptr_t serial = ++g_serial;
    // Both entries are made before the service is called, because OnDecoded ignores a serial it
    // cannot find. With no service bound the request simply stays pending and is counted.
    g_requests[serial] = Request{frame, cookie};
    g_byKey[Key(frame, cookie)] = serial;
    if (g_text.decode) g_text.decode(encoded, OnDecoded, serial);
}

uint32_t FrameDecodePendingCount() { return uint32_t(g_requests.size()); }

void IFrame::FrTextOnDestroy(CFrame* f) {
    const FrameId id = f->messages.id;
    auto it = g_byKey.lower_bound(Key(id, 0));
    // The serials are gathered first because CancelSerial erases from g_byKey, which would
    // invalidate the iterator of a loop still walking it.
    std::vector<uintptr_t> serials;
    for (; it != g_byKey.end() && (it->first >> 32) == id; ++it) serials.push_back(it->second);
    for (uintptr_t s : serials) CancelSerial(s);
}
