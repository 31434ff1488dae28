// The multi-line edit box: wrapped lines, the visible window, the scroll bar
// and line and page navigation.
#include "Engine/Controls/CtlEditMulti.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrText.h"

namespace {

// Keeps the text as wrapped lines and shows a window of them, starting at `firstLine`. Layout is
// the centre: key, wheel, scroll bar, hit test and drawing code call it before using `lines`,
// because a new text or size does not rebuild them by itself. It leaves at least one line, a
// window that lies inside the lines and a scroll bar that agrees with it. ShowFrom moves the
// window between layouts, and `windowStart` carries its place to the next layout as a character
// index. The y axis points up, so later lines have lower y values.
constexpr float kTall = 1.0e7f;

FrameId Bar(FrameId frame) { return FrameGetChild(frame, CTL_EDIT_CHILD_SCROLL); }

}  // namespace

CtlEditMultiState::CtlEditMultiState(FrameId f, uint32_t s) : CtlEditState(f, s) {}

CtlEditState* CtlEditMultiCreate(FrameId frame, uint32_t style) { return new CtlEditMultiState(frame, style); }

void CtlEditMultiState::OnCreated() {
    CtlEditChildProcs procs{nullptr, nullptr, CtlScrollProc};
    // Sent before the bar is created, so that the receiver can replace its procedure; a null
    // answer falls back to the default one.
    FrameSendMessage(frame, CTL_EDIT_CHILD_PROCS, reinterpret_cast<uintptr_t>(&procs), 0);
    const FrameId bar = FrameCreate(frame, 0, CTL_EDIT_CHILD_SCROLL, procs.scrollBar ? procs.scrollBar : CtlScrollProc,
                                    0, nullptr);
    // The bar is created even when unwanted and only disabled, since Layout asserts that it exists
    // and asks whether it is enabled.
    if (style & CTL_EDIT_NO_SCROLLBAR) FrameEnable(bar, false);
    FrameAddLayoutNode(frame, CTL_EDIT_CHILD_SCROLL, 0xA00, uint32_t(-1));
    FrameSetMouseMask(frame, FRAME_MOUSE_WHEEL, 0);
    FrameSetScrollOffset(frame, {0, 0});
}

void CtlEditMultiState::OnRect(const FrameClientInfo* info) {
    contentWidth = info->right - info->left;
    contentHeight = info->top - info->bottom;
}

void CtlEditMultiState::SetText(const char16_t* s) {
    ASSERT(s != nullptr);
    // Without lines the next Layout starts from the first character instead of reusing old breaks.
    lines.clear();
    firstLine = visibleLines = maxFirstLine = windowStart = 0;
    pendingFirst = -1;
    caret = anchor = 0;
    uint32_t n = 0;
    while (s[n]) ++n;
    text.Assign(s, n);
    FinishComposition();
    ApplyFilters(false, true);
    Redraw();
}

uint32_t CtlEditMultiState::LineOf(uint32_t index) const {
    // The last line whose start is at or before the index.
    auto it = std::upper_bound(lines.begin(), lines.end(), index,
                               [](uint32_t i, const Line& l) { return i < l.start; });
    return it == lines.begin() ? 0 : uint32_t(it - lines.begin() - 1);
}

// In a height of 50, lines of 20 add up to 20, 40 and 60, so two fit. The first line counts even
// if it is taller than the area, which keeps the window from being empty.
uint32_t CtlEditMultiState::FitFrom(uint32_t first) const {
    const float height = area.top - area.bottom;
    float used = 0;
    uint32_t n = 0;
    for (uint32_t i = first; i < lines.size(); ++i) {
        used += lines[i].height;
        if (used > height && n > 0) break;
        ++n;
    }
    return n;
}

void CtlEditMultiState::Layout() {
    const float font = FrameGetFontHeight(frame);
    const float indicator = imeIndicator ? 1.2f * font : 0.0f;
    area = {0, 0, contentWidth, contentHeight};
    // Room for the input method indicator, held to the right edge so that the width cannot go
    // negative.
    area.left = std::min(area.left + indicator, area.right);
    const FrameId bar = Bar(frame);
    ASSERT(bar != 0);
    const bool barOn = FrameIsEnabled(bar);
    // A disabled bar takes no room, and the text gets the full width.
    if (barOn) {
        const FrameSize s = FrameMeasure(bar, {contentWidth, contentHeight});
        area.right = std::max(area.right - s.width - font / 4, area.left);
    }
    uint32_t count = 0;
    const char16_t* shown = DisplayText(&count);
    // Lines before the first changed character keep their breaks, so only
    // the text from the line before it is laid out again (a word may move
    // back onto that line). The virtual last line is dropped first.
    const float width = std::max(area.right - area.left, 1.0f);
    if (!lines.empty() && lines.back().consumed == 0 && lines.back().drawn == 0) lines.pop_back();
    uint32_t from = 0;
    if (width == laidWidth && !lines.empty()) {
        const uint32_t same = uint32_t(std::mismatch(laid.begin(), laid.end(), shown, shown + count).first - laid.begin());
        uint32_t line = LineOf(std::min(same, lines.back().start));
        if (line > 0) --line;
        from = std::min(lines[line].start, same);
        lines.resize(line);
    } else {
        lines.clear();
    }
    if (count > from) {
        Array<FrameTextLine> out{64};
        FrameTextResults results{FRAME_RESULT_LINES, {}, 0, &out, {0, 0}};
        // Measured at a height far above that of the area, so that lines beyond the window are
        // reported too.
        FrameMeasureText(frame, shown + from, count - from, {0, 0, width, kTall}, 0, -1, 0, &results);
        for (uint32_t i = 0; i < out.count; ++i) {
            const FrameTextLine& l = out.data[i];
            // The start is counted from the whole display text, not from `from`, so new lines join
            // the kept ones without a shift.
            lines.push_back({uint32_t(l.text - shown), l.drawn, l.consumed, std::max(l.rect.top - l.rect.bottom, font)});
        }
    }
    laid.assign(shown, count);
    laidWidth = width;
    // An empty text, or one ending with a newline, has a last empty line for
    // the caret.
    if (lines.empty() || shown[count - 1] == u'\n') lines.push_back({count, 0, 0, font});
    // At least one line exists from here on, which n - 1 and lines[firstLine] below depend on.
    const uint32_t n = uint32_t(lines.size());
    float total = 0;
    for (const Line& l : lines) total += l.height;
    const float height = area.top - area.bottom;
    if (total <= height) {
        maxFirstLine = firstLine = 0;
        visibleLines = n;
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, n, 0);
        const CtlScrollRange range{0, n - 1};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
    } else {
        // The largest first line whose remainder still fits.
        float tail = 0;
        maxFirstLine = n - 1;
        for (uint32_t i = n; i-- > 0;) {
            tail += lines[i].height;
            if (tail > height) break;
            maxFirstLine = i;
        }
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, 1, 0);
        const CtlScrollRange range{0, maxFirstLine};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        uint32_t first = pendingFirst >= 0 ? std::min(uint32_t(pendingFirst), n - 1) : LineOf(windowStart);
        pendingFirst = -1;
        firstLine = std::min(first, maxFirstLine);
        visibleLines = FitFrom(firstLine);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, firstLine, 0);
    }
    ASSERT(firstLine + visibleLines <= n);
    windowStart = lines[firstLine].start;
    // An edit (typing, a paste, the input method) brings the caret into view.
    if (text.Count() != laidCount) {
        // Scrolling leaves the count alone, so a window moved away from the caret by the wheel or
        // the bar stays there.
        laidCount = text.Count();
        FollowCaret();
    }
    if (desiredFlag) {
        // Worked out here rather than where the caret moved, because it needs the lines as they
        // are now.
        desiredX = XIn(LineOf(caret), caret);
        desiredFlag = false;
    }
}

// The index is clamped to the drawn part. For a line at 10 with 5 drawn, index 8 gives 8 - 8 = 0
// characters, 12 gives 12 - 10 = 2 and 40 gives 15 - 10 = 5.
float CtlEditMultiState::XIn(uint32_t line, uint32_t index) {
    uint32_t count = 0;
    const char16_t* shown = DisplayText(&count);
    const Line& l = lines[line];
    const uint32_t n = std::min(index, l.start + l.drawn) - std::min(index, l.start);
    return area.left + TextWidth(shown + l.start, n);
}

// The caret place nearest to x: a point left of the text gives the line's start, one past it the
// end of the drawn part, and one halfway across a character the place before it.
uint32_t CtlEditMultiState::NearestIn(uint32_t line, float x) {
    uint32_t count = 0;
    const char16_t* shown = DisplayText(&count);
    const Line& l = lines[line];
    float before = area.left;
    for (uint32_t i = 0; i < l.drawn; ++i) {
        const float after = area.left + TextWidth(shown + l.start, i + 1);
        if (x < after) return l.start + ((x - before) <= (after - x) ? i : i + 1);
        before = after;
    }
    return l.start + l.drawn;
}

bool CtlEditMultiState::ShowFrom(uint32_t first) {
    first = std::min(first, maxFirstLine);
    if (first == firstLine) return false;
    firstLine = first;
    // Needed along with firstLine, since the next Layout finds the window again from this index.
    windowStart = lines[first].start;
    visibleLines = FitFrom(first);
    FrameSendMessage(Bar(frame), CTL_SCROLL_MSG_SET_POS, firstLine, 0);
    return true;
}

void CtlEditMultiState::FollowCaret() {
    const uint32_t line = LineOf(caret);
    if (line >= firstLine && line < firstLine + visibleLines) return;
    // One line down when that shows it, else the window starting with it.
    if (line == firstLine + visibleLines && firstLine + 1 <= maxFirstLine) ShowFrom(firstLine + 1);
    else ShowFrom(line);
}

void CtlEditMultiState::HitTest(FramePoint p) {
    Layout();
    // The last visible line stands for a point below all lines; one above the area ends the loop
    // at the first line.
    uint32_t hit = firstLine + (visibleLines ? visibleLines - 1 : 0);
    float top = area.top;
    for (uint32_t i = firstLine; i < firstLine + visibleLines; ++i) {
        const float bottom = top - lines[i].height;
        if (bottom < p.y) {
            hit = i;
            break;
        }
        top = bottom;
    }
    caret = HintShown() ? 0 : NearestIn(hit, p.x);
    // The column that Up and Down aim for is taken from the new caret at the next Layout.
    desiredFlag = true;
}

void CtlEditMultiState::OnKey(const FrameKeyRecord* k) {
    if (k->modifiers & CTL_EDIT_MOD_ALT) return;
    const bool ctrl = (k->modifiers & CTL_EDIT_MOD_CTRL) != 0, shift = (k->modifiers & CTL_EDIT_MOD_SHIFT) != 0;
    Layout();
    const uint32_t len = text.Length();
    const uint32_t line = LineOf(caret);
    const uint32_t last = uint32_t(lines.size()) - 1;
    switch (k->code) {
    case CTL_EDIT_KEY_ENTER:
    case CTL_EDIT_KEY_PAD_ENTER:
        InsertChar(u'\n');
        // The insertion may have led to the box being destroyed, and its members must not be used
        // after that.
        if (!FrameIsValid(frame)) return;
        FrameNotifyParent(frame, CTL_EDIT_ENTER, 0, 0);
        return;
    case CTL_EDIT_KEY_END:
    case CTL_EDIT_KEY_HOME:
        if (ctrl) break;
        if (k->code == CTL_EDIT_KEY_END) {
            caret = lines[line].start + lines[line].drawn;
            // The column moves to the edge as well, so Down or Up after End aims for the right
            // side of the next line, and after Home for the left.
            desiredX = area.right;
        } else {
            caret = lines[line].start;
            desiredX = area.left;
        }
        if (!shift) anchor = caret;
        Redraw();
        TellImeSelection();
        return;
    case CTL_EDIT_KEY_PAGE_DOWN:
    case CTL_EDIT_KEY_PAGE_UP: {
        const bool down = k->code == CTL_EDIT_KEY_PAGE_DOWN;
        // At the end of the text already going down, or at its start going up, nothing changes.
        if (down ? caret == len : caret == 0) return;
        uint32_t first = firstLine;
        if (down) {
            first = std::min(firstLine + visibleLines, maxFirstLine);
        } else {
            // The window that ends just before the first visible line.
            const float height = area.top - area.bottom;
            float used = 0;
            first = firstLine;
            while (first > 0 && used + lines[first - 1].height <= height) used += lines[--first].height;
            // The line before is taller than the area by itself, so the window still moves by one.
            if (first == firstLine && first > 0) --first;
        }
        ShowFrom(first);
        // Read after ShowFrom, which may have clamped the line. The desired column is not touched,
        // so a later Up or Down returns to it.
        caret = lines[firstLine].start;
        if (!shift) anchor = caret;
        Redraw();
        TellImeSelection();
        return;
    }
    case CTL_EDIT_KEY_DOWN:
    case CTL_EDIT_KEY_UP: {
        const bool down = k->code == CTL_EDIT_KEY_DOWN;
        if (down ? (line == last && caret == len) : (line == 0 && caret == 0)) return;
        const uint32_t target = down ? std::min(line + 1, last) : (line ? line - 1 : 0);
        // The desired column is kept rather than taken from the new caret. At 80, passing over a
        // line only 30 wide puts the caret at its end, and the next long line brings it back to
        // about 80.
        caret = NearestIn(target, desiredX);
        if (!shift) anchor = caret;
        FollowCaret();
        Redraw();
        TellImeSelection();
        return;
    }
    default: break;
    }
    CtlEditState::OnKey(k);
    if (!FrameIsValid(frame)) return;
    // The key may have changed the text or moved the caret, so the lines are settled again before
    // the window is checked.
    Layout();
    const uint32_t now = LineOf(caret);
    if (now < firstLine || now >= firstLine + visibleLines) FollowCaret();
    else desiredFlag = true;
    Redraw();
}

void CtlEditMultiState::OnWheel(const FrameMouseRecord* m) {
    Layout();
    const int32_t amount = int32_t(m->button);
    // One line per message whatever the amount; the test for 0 keeps the unsigned line number from
    // wrapping.
    if (ShowFrom(amount < 0 ? firstLine + 1 : (firstLine ? firstLine - 1 : 0))) Redraw();
}

void CtlEditMultiState::OnChildNotify(const FrameNotifyRecord* n) {
    if (n->childId != CTL_EDIT_CHILD_SCROLL || n->frame != Bar(frame)) return;
    Layout();
    switch (n->code) {
    case CTL_SCROLL_STEP_FORWARD: ShowFrom(firstLine + 1); break;
    case CTL_SCROLL_STEP_BACK: ShowFrom(firstLine ? firstLine - 1 : 0); break;
    case CTL_SCROLL_PAGE_FORWARD: ShowFrom(firstLine + visibleLines); break;
    // The unsigned difference is formed only when it stays above 0.
    case CTL_SCROLL_PAGE_BACK: ShowFrom(firstLine > visibleLines ? firstLine - visibleLines : 0); break;
    case CTL_SCROLL_SET_POSITION:
        ASSERT(int32_t(n->wparam) >= 0);
        // Only noted here; the next Layout limits it and turns it into the first line.
        pendingFirst = int32_t(n->wparam);
        break;
    default: return;
    }
    Redraw();
}

void CtlEditMultiState::Draw(const FrameContentRecord* c) {
    contentWidth = c->client[2];
    contentHeight = c->client[3];
    PaintElement(CTL_EDIT_ELEM_BACK, {c->client[0], c->client[1], c->client[2], c->client[3]}, 0);
    if (!FrameIsValid(frame)) return;
    Layout();
    uint32_t count = 0;
    const char16_t* shown = DisplayText(&count);
    const uint32_t lo = SelLow(), hi = SelHigh();
    const bool caretDrawn = !readOnly && caret == anchor && !imeSelection;
    const uint32_t caretLine = LineOf(caret);
    float top = area.top;
    for (uint32_t i = firstLine; i < firstLine + visibleLines; ++i) {
        const Line& l = lines[i];
        const FrameRect row{area.left, top - l.height, area.right, top};
        if (l.drawn) {
            FrameSendTextDraw(frame, CTL_EDIT_TEXT_DRAW, shown + l.start, l.drawn, row, FRAME_TEXT_SINGLE, 0, 0,
                              nullptr, nullptr);
            if (!FrameIsValid(frame)) return;
        }
        // Counts the break as part of the line. With 5 characters drawn and 6 consumed, a
        // selection from 2 to 6 reaches the right edge, while one from 2 to 5 stops at the text.
        const uint32_t end = l.start + std::max(l.consumed, l.drawn);
        if (lo != hi && lo < end && hi > l.start) {
            const float x0 = XIn(i, std::max(lo, l.start)), x1 = hi >= end ? area.right : XIn(i, hi);
            if (x1 > x0) PaintElement(CTL_EDIT_ELEM_SELECTION, {x0, row.bottom, std::min(x1, area.right), row.top},
                                      imeSelection ? 7 : 8);
        }
        if (i == caretLine) {
            const float x = XIn(i, caret);
            if (caretDrawn) PaintElement(CTL_EDIT_ELEM_CARET, {x - 1, row.bottom, x + 1, row.top}, 7);
            // Recorded even when no caret is drawn, for instance while text is selected.
            imeAnchor = {x, row.bottom};
        }
        // Neighbouring characters with the same code are painted as one element; code 0 paints
        // nothing.
        for (uint32_t a = l.start; a < l.start + l.drawn && a < attributes.count;) {
            const uint32_t code = attributes.data[a];
            uint32_t b = a + 1;
            while (b < l.start + l.drawn && b < attributes.count && attributes.data[b] == code) ++b;
            if (code) PaintElement(code + 2, {XIn(i, a), row.bottom, XIn(i, b), row.top}, 4);
            a = b;
        }
        for (uint32_t r = 0; composing && r < runs.count; ++r) {
            // Clipped to the drawn part of this line, so a run that wraps is painted piece by
            // piece.
            const uint32_t s = std::max(runs.data[r].start, l.start), e = std::min(runs.data[r].end, l.start + l.drawn);
            if (e > s && runs.data[r].attribute <= 8) PaintElement(runs.data[r].attribute + 5, {XIn(i, s), row.bottom, XIn(i, e), row.top}, 4);
        }
        top = row.bottom;
    }
    if (imeIndicator) {
        const float side = std::max(16.0f, FrameGetFontHeight(frame));
        const float left = c->outer[0] + 1, mid = c->client[3] / 2;
        PaintElement(CTL_EDIT_ELEM_INDICATOR, {left, mid - side / 2, left + side, mid + side / 2}, 9);
        PlaceImeWindows(area.right);
    }
}
