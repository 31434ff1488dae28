/*
 * Lists animation reports per agent in a table window and paints a one-colour overlay that fades,
 * both as children of the game view. GmViewAnimReport makes the monitor on demand and hands it the
 * first report; later the monitor hears the broadcasts itself, finds or adds the agent's row in
 * its frame list and sends the row the same report. Headings and rows both take their columns from
 * GmAnimColumns, so they share the same proportions. GmOverlayProc holds a colour material from
 * creation to destruction, and GmViewFlash starts the fade that ends such a frame.
 */
#include "Ui/Game/Hud/GmAnim.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr const char* kSource = "GmAnim";
constexpr uint32_t kStyleQuery = 0x20;
constexpr uint32_t kHeadingBits = 0x80300;
constexpr uint32_t kRowTextBits = 768;
constexpr uint32_t kRowBits = 768;
constexpr uint32_t kListBits = 131840;
constexpr uint32_t kSeparatorBits = 768;
constexpr uint32_t kFont = 8;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTextLiteral = 8;   // "%str1%"
constexpr uint32_t kTextNumber = 4;    // "%num1%"
constexpr uint32_t kMaterialFlags = 0x3e0;
constexpr uint32_t kFlashFadeFlags = 5;  // destroyed at the end, starting at once
constexpr uint32_t kFlashLayer = 8;
constexpr const char16_t* kHeadings[4] = {u"Agent", u"Name", u"Sequence", u"Animation"};

// Wraps a plain string as an encoded text, the form the text controls are given in this code.
const uint16_t* Literal(const char16_t* s) { return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, s, TEXT_PARAM_END); }

// Per-row state, owned by the row frame through its user data: created in FRAME_MSG_CREATE and
// deleted in FRAME_MSG_DESTROY.
struct Row {
    FrameId frame = 0;
    float   tallest = 0;
};
// Gives null while the user data is 0, that is, before the row's create step has stored its state
// and after destroy has cleared it.
Row* RowOf(FrameMsgRecord* rec) { return rec->frame && rec->userData ? reinterpret_cast<Row*>(*rec->userData) : nullptr; }

void SetRowTexts(FrameId row, const GmAnimReport* r) {
    CtlTextSetText(FrameGetChild(row, 0), TextEncodeIdArgs(kTextNumber, TEXT_PARAM_NUM1, uint32_t(r->agent), TEXT_PARAM_END));
    // A null text in the report becomes an encoded empty one, so a row that is updated does not
    // keep the text of an earlier report.
    const uint16_t* empty = Literal(u"");
    CtlTextMlSetText(FrameGetChild(row, 1), r->name ? r->name : empty);
    CtlTextSetText(FrameGetChild(row, 2), r->sequence ? r->sequence : empty);
    CtlTextSetText(FrameGetChild(row, 3), r->animation ? r->animation : empty);
}

FrameId List(FrameId monitor) { return FrameGetChild(monitor, GM_ANIM_CHILD_LIST); }

bool Empty(FrameId list) {
    // Preset to 1, so a list that does not answer counts as empty.
    uintptr_t empty = 1;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, 0, reinterpret_cast<uintptr_t>(&empty));
    return empty != 0;
}

void AddReport(FrameId monitor, const GmAnimReport* r) {
    const FrameId list = List(monitor);
    // List items have 32-bit ids while the report's agent is pointer-sized. A larger value is
    // dropped, because the cast would cut it down to some other agent's id.
    if (!list || r->agent > 0xFFFFFFFFu) return;
    FrameId row = CtlFrameListGetItem(list, uint32_t(r->agent));
    if (!row) {
        row = CtlFrameListAddItem(list, kRowBits, uint32_t(r->agent), GmAnimRowProc, reinterpret_cast<uintptr_t>(r));
        // Only a report that adds a row enables the monitor; an update of an existing row leaves
        // its enabled state as it is.
        FrameEnable(monitor, true);
    }
    // Sent to new rows as well: the row's create step only builds the four text children and does
    // not read the report passed as its creation value.
    if (row) FrameSendMessage(row, GM_ANIM_MSG_REPORT, reinterpret_cast<uintptr_t>(r), 0);
}

void RemoveRow(FrameId monitor, uintptr_t agent) {
    const FrameId list = List(monitor);
    // A removal for an agent without a row stops here and leaves the monitor's enabled state
    // alone.
    if (!list || agent > 0xFFFFFFFFu || !CtlFrameListGetItem(list, uint32_t(agent))) return;
    CtlFrameListRemoveItem(list, uint32_t(agent));
    // Evaluated after the removal, so taking out the last row disables the monitor.
    FrameEnable(monitor, !Empty(list));
}

// The separator under the headings: one line across.
uint32_t SeparatorProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT && w) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // The line is one unit thick and lies at the high-y edge of the separator, next to the
        // headings, since y grows upwards here.
        if (c->layers & 1) FrameAddOutline(rec->frame, FrameRect{0, c->height - 1, c->width, c->height}, 0xFF808080u, 0, 0, nullptr);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

void LayoutMonitor(FrameId monitor, float w, float h) {
    float x[4], width[4];
    GmAnimColumns(w, x, width);
    const FrameId first = FrameGetChild(monitor, 0);
    // The first heading alone sets the height of the heading band; without it the band is 0. All
    // four headings use the same font.
    const float band = first ? FrameMeasure(first, FrameSize{width[0], h}).height : 0.0f;
    for (uint32_t i = 0; i < 4; ++i)
        if (const FrameId heading = FrameGetChild(monitor, i))
            FrameSetRect(heading, FramePoint{x[i], h - band}, FrameSize{width[i], band});
    // From the top down come headings, separator and list, with y counted from the bottom. For
    // height 200 and a band of 16, the headings start at y 184, the separator at 182, and the list
    // fills 0 to 182.
    if (const FrameId sep = FrameGetChild(monitor, 4)) FrameSetRect(sep, FramePoint{0, h - band - 2}, FrameSize{w, 2});
    // The list height is held at 0 when the window is lower than the headings and the separator
    // together.
    if (const FrameId list = List(monitor))
        FrameSetRect(list, FramePoint{0, 0}, FrameSize{w, std::max(h - band - 2, 0.0f)});
}
}  // namespace

void GmAnimColumns(float w, float x[4], float width[4]) {
    // The starts are fixed shares of the width, and the first three columns end 1.5% before the
    // next one starts. For a width of 1000 the columns start at 0, 100, 450 and 625, and the first
    // three are 85, 335 and 160 wide.
    const float xs[4] = {0, 0.1f * w, 0.45f * w, 0.625f * w};
    const float ws[4] = {0.085f * w, 0.335f * w, 0.16f * w, w - 0.61f * w};
    for (uint32_t i = 0; i < 4; ++i) {
        // Fails for a negative width, so callers must pass 0 or more.
        ASSERT_AT(ws[i] >= 0, kSource, 120);
        x[i] = xs[i];
        width[i] = ws[i];
    }
}

uint32_t GmAnimRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Row* r = RowOf(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            r = new Row;
            r->frame = rec->frame;
            *rec->userData = reinterpret_cast<uintptr_t>(r);
            for (uint32_t i = 0; i < 4; ++i) {
                // The name column is a markup text and the other three are plain texts, which is
                // why only those get the font and colour messages below. SetRowTexts relies on the
                // same split when it picks its setter.
                const FrameId t = FrameCreate(rec->frame, kRowTextBits, i, i == 1 ? CtlTextMlProc : CtlTextProc, 0, nullptr);
                if (i != 1) {
                    FrameSendMessage(t, CTL_TEXT_SET_STYLE, kFont, 0);
                    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
                }
            }
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            break;
        }
        case FRAME_MSG_DESTROY:
            // The user data is cleared along with the delete, so a later RowOf on this frame gives
            // null and not a dangling pointer.
            delete r;
            *rec->userData = 0;
            break;
        case GM_ANIM_MSG_REPORT:
            if (w) SetRowTexts(rec->frame, reinterpret_cast<const GmAnimReport*>(w));
            return 0;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            float x[4], width[4];
            GmAnimColumns(info->width, x, width);
            for (uint32_t i = 0; i < 4; ++i)
                if (const FrameId t = FrameGetChild(rec->frame, i))
                    FrameSetRect(t, FramePoint{x[i], 0}, FrameSize{width[i], info->height});
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            float x[4], width[4];
            GmAnimColumns(q->availWidth, x, width);
            float h = 0;
            for (uint32_t i = 0; i < 4; ++i)
                if (const FrameId t = FrameGetChild(rec->frame, i))
                    h = std::max(h, FrameMeasure(t, FrameSize{width[i], 10000}).height);
            // A row never shrinks: a name that gets shorter keeps its height.
            if (r) h = r->tallest = std::max(r->tallest, h);
            q->answer[0] = q->availWidth;
            q->answer[1] = h;
            return 0;
        }
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmAnimProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= kStyleQuery;
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // Closing only disables the monitor. Its rows and broadcast registrations stay, and
            // the next report for an agent without a row enables it again.
            FrameEnable(rec->frame, false);
            return 1;
        case FRAME_MSG_CREATE: {
            FrameSetTitle(rec->frame, Literal(u"Animation Monitor"));
            for (uint32_t i = 0; i < 4; ++i) {
                const FrameId t = FrameCreate(rec->frame, kHeadingBits, i, CtlTextProc, 0, nullptr);
                FrameSendMessage(t, CTL_TEXT_SET_STYLE, kFont, 0);
                FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&GM_ANIM_HEADING_COLOUR), 0);
                CtlTextSetText(t, Literal(kHeadings[i]));
            }
            FrameCreate(rec->frame, kSeparatorBits, 4, SeparatorProc, 0, nullptr);
            const FrameId list = FrameCreate(rec->frame, kListBits, GM_ANIM_CHILD_LIST, CtlFrameListProc, 0, nullptr);
            FrameSetMouseMask(list, 0, 0xFFFFFFFFu);
            FrameAddHandler(rec->frame, UiCtlDlgProc, GM_ANIM_CHROME_FLAGS);
            FrameRegisterBroadcast(rec->frame, GM_ANIM_MSG_REPORT);
            FrameRegisterBroadcast(rec->frame, GM_ANIM_MSG_REMOVE);
            // It starts disabled because it has no rows yet; AddReport enables it with the first
            // one.
            FrameEnable(rec->frame, false);
            break;
        }
        case FRAME_MSG_DESTROY:
            FrameUnregisterBroadcast(rec->frame, GM_ANIM_MSG_REPORT);
            FrameUnregisterBroadcast(rec->frame, GM_ANIM_MSG_REMOVE);
            break;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            LayoutMonitor(rec->frame, info->width, info->height);
            return 0;
        }
        case GM_ANIM_MSG_REPORT:
            if (w) AddReport(rec->frame, reinterpret_cast<const GmAnimReport*>(w));
            return 0;
        case GM_ANIM_MSG_REMOVE:
            RemoveRow(rec->frame, w);
            return 0;
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmOverlayProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            const auto* colour = reinterpret_cast<const uint32_t*>(w);
            // The creation value must point to a colour that is not 0. GmViewFlash checks both
            // before it creates the frame.
            ASSERT_AT(colour && *colour, kSource, 210);
            // The colour is read only here, so the caller's record need not outlive the creation.
            // The frame owns the material through its user data until destroy closes it.
            FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(GrBuildColorMaterial(*colour, kMaterialFlags, 0)));
            break;
        }
        case FRAME_MSG_DESTROY:
            if (Handle m = reinterpret_cast<Handle>(FrameGetUserData(rec->frame))) HandleClose(m);
            FrameSetUserData(rec->frame, 0);
            break;
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (Handle m = reinterpret_cast<Handle>(FrameGetUserData(rec->frame)))
                FrameAddImage(rec->frame, FrameRect{0, 0, c->width, c->height}, m, FramePoint{1, 1}, FramePoint{0, 0},
                              kFlashLayer, nullptr);
            return 0;
        }
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

// Creates the monitor for the first report; value points to a GmAnimReport. An existing monitor
// also ends the search below, since it receives the reports through its own registration.
void GmViewAnimReport(FrameId view, uintptr_t value) {
    if (!value) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: an animation report without its record; ignored");
        return;
    }
    // Child 0 is also the match-up display's: while it stands, no monitor.
    // A map title label has id 0 too, but does not hold the monitor back.
    for (FrameId c = FrameEnumChild(view, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(view, FRAME_REL_NEXT, c))
        if (FrameGetChildId(c) == GM_VIEW_CHILD_ANIM_MONITOR && !FrameHasHandler(c, GmLabelProc)) return;
    const FrameId monitor = GmViewCreateChild(view, 0, GM_VIEW_CHILD_ANIM_MONITOR, 0, GmAnimProc, 0, u"AnimMonitor");
    if (!monitor) return;
    FrameApplyForm(view, u"GmView");
    // The new monitor is given the report that caused its creation directly, so its first row
    // appears at once.
    FrameSendMessage(monitor, GM_ANIM_MSG_REPORT, value, 0);
}

void GmViewFlash(FrameId view, uintptr_t value) {
    const auto* colour = reinterpret_cast<const uint32_t*>(value);
    if (!colour || !*colour) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a screen flash without a colour; ignored");
        return;
    }
    const FrameId flash = GmViewCreateChild(view, 128, GM_VIEW_CHILD_FLASH, 1, GmOverlayProc, value, nullptr);
    // The fade goes from GM_FLASH_OPACITY to 0. Its flags destroy the frame at the end, and that
    // is what releases the overlay's material.
    if (flash) FrameFade(flash, GM_FLASH_OPACITY, 0.0f, GM_FLASH_SECONDS, kFlashFadeFlags);
}
