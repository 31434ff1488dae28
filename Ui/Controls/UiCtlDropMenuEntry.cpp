// The drop menu's rows (see UiCtlDropMenuEntry.h).
#include "Ui/Controls/UiCtlDropMenuEntry.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlDropMenu.h"

namespace {

constexpr uint32_t kIconStyle = 0x1300;
constexpr uint32_t kTextStyle = 0xA0200;
constexpr uint32_t kLabelTextStyle = 8;
// Placement of the icon (left, centred, its width taken from the row) and
// of the text (filling the rest). Measured, the text answers its own size
// (left, centred): the filling placement would measure as all the space
// offered, and a list offering unbounded space would get rows that tall.
constexpr uint32_t kIconPlace = 0x86, kTextPlace = 0x60, kTextMeasure = 0x06;
// The hover highlight: a light wash over the row.
constexpr uint32_t kSelection = 0x30FFFFFFu, kSelectionHover = 0x60FFFFFFu;

FrameId Icon(FrameId e) { return FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_ICON); }
FrameId Text(FrameId e) { return FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_TEXT); }
// The second test covers the pointer resting on the icon or the text, which are frames of their
// own, so the row counts as hovered there too.
bool    Over(FrameId e) { return FrameIsMouseOver(e) || FrameIsAncestorOf(e, FrameGetMouseFrame()); }

// Brings the children and the row in line with the current enabled and hover state. Both children
// are looked up on each call and either may be absent, because creation makes only those the entry
// data asks for.
void Refresh(FrameId e) {
    const uint32_t colour = UiCtlDropMenuEntryColour(e);
    // The message carries the address of a local, so the colour can be read only while the send
    // runs.
    if (const FrameId t = Text(e)) FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    // A disabled row never lights its icon, even with the pointer on it.
    if (const FrameId i = Icon(e)) FrameSendMessage(i, UI_DROPBTN_HIGHLIGHT, FrameIsEnabled(e) && Over(e) ? 1 : 0, 0);
    FrameInvalidate(e);
}

// Lays the icon and the text out in r; with an extent, measures instead.
void Arrange(FrameId e, FrameRect r, FrameSize* extent) {
    r.left += 2.0f;
    r.right -= 2.0f;
    // The 4 is the two side margins of 2 just cut from r. An icon measuring 20 by 20 and a text of
    // 50 by 16 give used = 4 + 20 + 4 + 50 = 78 and tall = 20.
    float used = 4.0f, tall = 0.0f;
    if (const FrameId i = Icon(e)) {
        FrameSize s{0, 0};
        if (extent) FramePlaceMeasure(i, kIconPlace, &r, nullptr, &s);
        else FramePlace(i, kIconPlace, &r, nullptr);
        // The gap between icon and text. It is taken from r and added to used alike, so the
        // measured width has room for what the placing pass leaves out.
        r.left += 4.0f;
        used += s.width + 4.0f, tall = std::max(tall, s.height);
    }
    if (const FrameId t = Text(e)) {
        FrameSize s{0, 0};
        if (extent) FramePlaceMeasure(t, kTextMeasure, &r, nullptr, &s);
        else FramePlace(t, kTextPlace, &r, nullptr);
        used += s.width, tall = std::max(tall, s.height);
    }
    if (extent) *extent = {used, tall};
}

}  // namespace

uint32_t UiCtlDropMenuEntryColour(FrameId e) {
    // Tested before the pointer, so a disabled row keeps the grey text while hovered.
    if (!FrameIsEnabled(e)) return UI_DROPMENU_ENTRY_GREY;
    return Over(e) ? UI_DROPMENU_ENTRY_HOVER : UI_DROPMENU_ENTRY_NORMAL;
}

// Answers every message itself with 0 and passes nothing on, unlike the label and footer
// procedures below.
uint32_t UiCtlDropMenuEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t) {
    const FrameId frame = rec->frame;
    if (!frame) return 0;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* d = reinterpret_cast<const UiCtlDropMenuEntryData*>(wparam);
        ASSERT(d != nullptr);
        if (d->iconProc) FrameCreate(frame, kIconStyle, UI_DROPMENU_ENTRY_CHILD_ICON, d->iconProc, d->iconData, nullptr);
        if (d->text)
            FrameCreate(frame, kTextStyle, UI_DROPMENU_ENTRY_CHILD_TEXT, CtlTextProc, reinterpret_cast<uintptr_t>(d->text),
                        nullptr);
        // Has to follow the creation of the children: run earlier, it would find no text to
        // colour.
        Refresh(frame);
        return 0;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        // Draws only when layer 0 is asked for. A row that is not hovered, or is disabled, still
        // gets the fainter of the two washes.
        if (c && (c->layers & 1u))
            uichrome::AddSolid(frame, {c->client[0], c->client[1], c->client[2], c->client[3]},
                               Over(frame) && FrameIsEnabled(frame) ? kSelectionHover : kSelection, 0);
        return 0;
    }
    case FRAME_MSG_VISIBILITY:
    case FRAME_MSG_HOVER: Refresh(frame); return 0;
    case FRAME_MSG_INSETS_QUERY: uichrome::SetInsets(wparam, 0, 2, 0, 2); return 0;
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // The parent hears of the choice only for a left release whose record has its over flag
        // set, and it gets no data beyond the code.
        if (m && m->button == FRAME_BUTTON_LEFT && m->over) FrameNotifyParent(frame, UI_DROPMENU_ENTRY_ACTIVATED, 0, 0);
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        // The size query below runs the same routine, so placing and measuring share their margins
        // and gap.
        Arrange(frame, {0, 0, info->width, info->height}, nullptr);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(wparam);
        FrameSize s{0, 0};
        Arrange(frame, {0, 0, q->availWidth, q->availHeight}, &s);
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    default: return 0;
    }
}

uint32_t UiCtlDropMenuLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlTextProc; break;
    case FRAME_MSG_CREATE:
        // Set before the create message goes on to the text control, which happens after the
        // break.
        if (rec->frame) FrameSetTextStyle(rec->frame, kLabelTextStyle);
        break;
    case FRAME_MSG_INSETS_QUERY:
        // A font height of 16 gives insets of 8 above and below. Without the style, or without a
        // frame, all four are 0.
        if (rec->frame && FrameTestStyle(rec->frame, UI_DROPMENU_LABEL_SPACED)) {
            const float half = FrameGetFontHeight(rec->frame) / 2;
            uichrome::SetInsets(wparam, 0, half, 0, half);
        } else {
            uichrome::SetInsets(wparam, 0, 0, 0, 0);
        }
        // Returning here keeps the text control from answering the insets in its own way.
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiCtlFooterPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_INSETS_QUERY: uichrome::SetInsets(wparam, 0, 20, 0, 0); return 0;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (!frame || !c) break;
        // The strip at the bottom: the content rectangle widened by 3 on
        // each side and lowered by 12, inset by 8, 32 units high.
        const FrameRect r{c->client[0] - 3 + 8, c->client[1] - 12 + 8, c->client[2] + 3 - 8, 0};
        // A client rectangle with left 10, bottom 30 and right 200 gives a strip from 15 to 195
        // across and from 26 to 58 in height.
        const FrameRect strip{r.left, r.bottom, r.right, r.bottom + 32};
        if (c->layers & 1u) {
            char16_t name[4];
            FileNameFromId(UI_FOOTER_PANEL_ART, name);
            FrameAddBorderImageThirds(frame, strip, name, {128, 32}, uichrome::kImageOp, 0, 0, nullptr);
        }
        // The title has a layer of its own, asked for separately from the image; the same 3 is the
        // last argument of the text call.
        if (c->layers & uichrome::Bit(3)) {
            if (const char16_t* title = FrameGetTitle(frame)) {
                uint32_t n = 0;
                while (title[n]) ++n;
                const FrameRect text{strip.left + 32, strip.bottom + 20, strip.right - 32, strip.top};
                // The text loses 32 at each end of the strip, which is itself 10 narrower than the
                // client area. At a client width of 74 or less nothing is left and the title is
                // skipped.
                if (n && text.right > text.left)
                    FrameAddText(frame, title, n, text, 0, -1, 0, UI_FOOTER_PANEL_TITLE_COLOUR, nullptr, nullptr, 3);
            }
        }
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
