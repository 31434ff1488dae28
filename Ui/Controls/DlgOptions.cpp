// The options window (see DlgOptions.h).
#include "Ui/Controls/DlgOptions.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlPage.h"

// Indexed by page number, so the order here must follow the page enum. The ids don't run in that
// order: page 3 takes 38699 and page 4 takes 38698.
const uint32_t kDlgOptionsTabText[DLG_OPTIONS_PAGES] = {38697, 38700, 38701, 38699, 38698};

namespace {

const char kSource[] = "DlgOptions";
// Pages below this index sit in a scrolling view. PageCount also returns it for the pre-game form,
// so changing it changes which pages that form has.
constexpr uint32_t kScrollingPages = 3;
constexpr uint32_t kChildVersion = 0, kChildPages = 1;
// A stored record that places the window: left and top anchored.
constexpr uint32_t kPlacedFlags = 12, kAnchorLeftTop = 18;
// Placement flags: along the bottom, from the left, taking the height used.
constexpr uint32_t kPlaceBottomRow = 261;
constexpr uint32_t kSizeExactHeight = 0x8;

// Read only while a window is being created, so a procedure registered later shows up in the next
// window and not in one already open.
FrameProc g_pages[DLG_OPTIONS_PAGES] = {};
// Shared by both forms of the window, so it can hold page 3 or 4 when the pre-game form, which has
// neither, opens next. DlgOptionsCreate checks it against the form's own page count.
uint32_t  g_lastPage = 0;

uint32_t EmptyPage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return FrameCallNext(rec, wparam, lparam);
}

bool PreGame(FrameId dialog) { return FrameTestStyle(dialog, DLG_OPTIONS_PRE_GAME) != 0; }

uint32_t WindowIndex(FrameId dialog) {
    return PreGame(dialog) ? DLG_OPTIONS_WINDOW_PRE_GAME : DLG_OPTIONS_WINDOW_IN_GAME;
}

uint32_t PageCount(FrameId dialog) { return PreGame(dialog) ? kScrollingPages : DLG_OPTIONS_PAGES; }

}  // namespace

void DlgOptionsSetPage(uint32_t page, FrameProc proc) {
    ASSERT_AT(page < DLG_OPTIONS_PAGES, kSource, 50);
    g_pages[page] = proc;
}

uint32_t DlgOptionsLastPage() { return g_lastPage; }
// Takes any number unchecked; one the form has no page for makes the window open on page 0.
void     DlgOptionsSetLastPage(uint32_t page) { g_lastPage = page; }

void DlgOptionsCreate(FrameId dialog) {
    const FrameId label = FrameCreate(dialog, 0, kChildVersion, CtlTextProc, 0, nullptr);
    CtlTextSetText(label, TextEncodeIdArgs(DLG_OPTIONS_TEXT_BUILD, TEXT_PARAM_NUM1, GetBuildId(), TEXT_PARAM_STR1,
                                           GetProductShortName(), TEXT_PARAM_END));
    CtlSet75(label, 16);
    const FrameId pages = FrameCreate(dialog, 0x20000, kChildPages, UiCtlPageSkinProc, 0, nullptr);
    // Static because its address goes to the views as their creation parameter and so stays valid
    // after this function returns.
    static const CtlViewContent kList = {0, CtlFrameListProc, 0};
    const uint32_t count = PageCount(dialog);
    for (uint32_t i = 0; i < count; ++i) {
        const FrameProc content = g_pages[i];
        const auto tab = reinterpret_cast<uintptr_t>(TextEncodeId(kDlgOptionsTabText[i]));
        if (i < kScrollingPages) {
            const FrameId page = CtlPageAddPage(pages, tab, 0, int32_t(i), UiCtlViewSkinProc,
                                                reinterpret_cast<uintptr_t>(&kList));
            if (content) CtlFrameListAddItem(CtlViewGetContent(page), 0, 0, content, 0);
        } else {
            CtlPageAddPage(pages, tab, 0, int32_t(i), content ? content : EmptyPage, 0);
        }
        // Adding a page runs the registered procedures, which may destroy the window. Nothing
        // below may then touch it or its children.
        if (!FrameIsValid(dialog)) return;
    }
    // The customisation style wins only where that page exists. With the pre-game form's count of
    // 3, a remembered page 4 fails the test and the window opens on page 0, while a remembered 2
    // is kept.
    uint32_t first = 0;
    if (FrameTestStyle(dialog, DLG_OPTIONS_CUSTOMIZE) && count > DLG_OPTIONS_PAGE_CUSTOMIZE)
        first = DLG_OPTIONS_PAGE_CUSTOMIZE;
    else if (g_lastPage < count)
        first = g_lastPage;
    FrameSendMessage(pages, CTL_PAGE_MSG_SET_CURRENT, first, 0);
    // Passing 0 leaves the remembered page as it was, yet the broadcast still goes out, so
    // listeners learn the state of the opening page too.
    DlgOptionsOnPage(dialog, first, 0);
    DlgOptionsRestorePlacement(dialog, 1, WindowIndex(dialog));
}

void DlgOptionsRestorePlacement(FrameId dialog, uint32_t useStoredSize, uint32_t windowIndex) {
    PrWindowRecord r;
    PrGetWindow(windowIndex, &r);
    // Any other flags leave the window where it already is.
    if ((r.flags & ~PR_WINDOW_OPEN) != kPlacedFlags) return;
    // The record holds {left, top, right, bottom}, measured from the upper
    // left corner of the parent.
    float left = r.number[0], top = r.number[1];
    // A record of {100, 50, 500, 350} gives a window 400 wide and 300 high, 50 below the parent's
    // upper edge.
    float width = r.number[2] - r.number[0], height = r.number[3] - r.number[1];
    if (!useStoredSize) {
        FramePoint pos;
        FrameSize  size, parent;
        uint32_t   anchors = 0;
        FrameGetGeometry(dialog, &pos, &size, &parent, &anchors);
        width = size.width, height = size.height;
    }
    // The finite tests are needed besides the sign tests, because a NaN compares false with 0 and
    // would pass them.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height) ||
        width <= 0 || height <= 0) {
        LogMsg(LOG_LEVEL_ERROR, u"Options: stored placement of window %u ignored (size %d x %d).", windowIndex,
               std::isfinite(width) ? int(width) : 0, std::isfinite(height) ? int(height) : 0);
        return;
    }
    // A placement saved on a larger screen comes back whole on this one.
    FramePoint pos;
    FrameSize  size, parent;
    uint32_t   anchors = 0;
    FrameGetGeometry(dialog, &pos, &size, &parent, &anchors);
    // The size is limited before the position, so the room left over can't be negative. A window
    // 400 wide stored at left 1500 comes to 880 in a parent 1280 wide. A parent without a size yet
    // skips the limits, which would otherwise shrink the window to nothing.
    if (parent.width > 0 && parent.height > 0) {
        width = std::fmin(width, parent.width), height = std::fmin(height, parent.height);
        left = std::fmax(0.0f, std::fmin(left, parent.width - width));
        top = std::fmax(0.0f, std::fmin(top, parent.height - height));
    }
    FrameSetPlacement(dialog, FramePlacement{kAnchorLeftTop, left, top + height, left + width, top});
}

void DlgOptionsOnNotify(FrameId dialog, const FrameNotifyRecord* notice) {
    if (!notice || notice->childId != kChildPages || notice->code != CTL_PAGE_NOTIFY_CHOSEN) return;
    // What the player chooses is remembered, also in a window opened on the
    // customisation page (only that opening page is not).
    DlgOptionsOnPage(dialog, uint32_t(notice->wparam), 1);
}

void DlgOptionsOnPage(FrameId dialog, uint32_t page, uint32_t remember) {
    if (remember) {
        // The page to remember is read from the page control and not taken from the argument,
        // which only decides the broadcast below.
        if (const FrameId pages = FrameGetChild(dialog, kChildPages)) g_lastPage = uint32_t(CtlGet73(pages));
    }
    FrameBroadcast(DLG_OPTIONS_MSG_CUSTOMIZING, page == DLG_OPTIONS_PAGE_CUSTOMIZE ? 1 : 0, 0);
}

void DlgOptionsLayout(FrameId dialog, FrameSize size) {
    if (size.width == 0 || size.height == 0) return;
    FrameRect rect{0, 0, size.width, size.height};
    // The build line goes first because placing it takes its height off rect. If it used 20 of 400
    // units, the pages would get the remaining 380.
    if (const FrameId version = FrameGetChild(dialog, kChildVersion)) FramePlace(version, kPlaceBottomRow, &rect, nullptr);
    if (const FrameId pages = FrameGetChild(dialog, kChildPages)) {
        FramePlaceRequest rule{kSizeExactHeight, 0, rect.top - rect.bottom, 0, 0, 0, 0};
        FramePlace(pages, kPlaceBottomRow, &rect, &rule);
    }
}

// The inverse of DlgOptionsRestorePlacement. Frame positions count upward from the parent's lower
// edge and the record counts downward from the upper one. In a parent 768 high, a window at y 418
// with height 300 is stored with top 50 and bottom 350.
void DlgOptionsSavePlacement(FrameId dialog) {
    FramePoint pos;
    FrameSize  size, parent;
    uint32_t   anchors = 0;
    FrameGetGeometry(dialog, &pos, &size, &parent, &anchors);
    const uint32_t index = WindowIndex(dialog);
    PrWindowRecord r;
    // The record is written whole, so the open bit is read back and carried over; otherwise moving
    // the window would clear it.
    r.flags = kPlacedFlags | (PrGetWindowVisible(index) ? PR_WINDOW_OPEN : 0u);
    r.number[0] = pos.x;
    r.number[1] = parent.height - (pos.y + size.height);
    r.number[2] = pos.x + size.width;
    r.number[3] = parent.height - pos.y;
    PrSetWindow(index, &r);
}

// Each message also goes on to the next procedure once its own work here is done.
uint32_t DlgOptionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: DlgOptionsCreate(rec->frame); break;
    case FRAME_MSG_NOTIFY: DlgOptionsOnNotify(rec->frame, reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (info) DlgOptionsLayout(rec->frame, FrameSize{info->width, info->height});
        break;
    }
    case FRAME_MSG_MOVE_END: case FRAME_MSG_RESIZE_END: DlgOptionsSavePlacement(rec->frame); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
