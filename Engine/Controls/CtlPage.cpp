#include "Engine/Controls/CtlPage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"

namespace {

constexpr uint32_t kPageStyleAdd = 0x200;
constexpr uint32_t kTabStyle = 0x10100;
constexpr int32_t  kLayerCurrentTab = 1, kLayerOtherTab = -1;
constexpr CtlPageMetrics kDefaultMetrics{nullptr, nullptr, 0, 1.0f, 0, 20.0f, 0};

struct PageCtl {
    explicit PageCtl(FrameId f) : frame(f) {}
    FrameId  frame;
    int32_t  current = -1;
    uint32_t placedRows = 0;  // tab rows of the last placement
};

PageCtl* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<PageCtl*>(*rec->userData);
}

bool    IsTab(FrameId child) { return int32_t(FrameGetChildId(child)) < 0; }
int32_t PageOfTab(uint32_t tabChildId) {
    ASSERT(int32_t(tabChildId) < 0);
    return ~int32_t(tabChildId);
}
FrameId TabOf(FrameId control, int32_t page) {
    ASSERT(page >= 0);
    return FrameGetChild(control, CtlPageTabChildId(page));
}
FrameId PageOf(FrameId control, int32_t page) {
    ASSERT(page >= 0);
    return FrameGetChild(control, uint32_t(page));
}

std::vector<FrameId> Children(FrameId control) {
    std::vector<FrameId> out;
    for (FrameId c = FrameEnumChild(control, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(control, FRAME_REL_NEXT, c))
        out.push_back(c);
    return out;
}

uint32_t TabCount(FrameId control) {
    uint32_t n = 0;
    for (FrameId c : Children(control)) n += IsTab(c);
    return n;
}

bool SingleTab(FrameId control) {
    return FrameTestStyle(control, CTL_PAGE_SINGLE_TAB) && TabCount(control) < 2;
}

CtlPageMetrics AskMetrics(FrameId control, bool singleTab) {
    CtlPageMetrics m = kDefaultMetrics;
    FrameSendMessage(control, CTL_PAGE_MSG_METRICS, singleTab, reinterpret_cast<uintptr_t>(&m));
    return m;
}

// The frame's user value remembers the handler pushed from the metrics as
// its index + 1 (0: none), so that it can be replaced when the control goes
// from one tab to several.
void PushSkin(FrameId child, FrameProc proc) {
    const uintptr_t held = FrameGetUserData(child);
    if (held) {
        if (proc) {
            FrameSetHandler(child, uint32_t(held - 1), proc, 0);
            return;
        }
        FrameRemoveHandler(child, uint32_t(held - 1));
        FrameSetUserData(child, 0);
        return;
    }
    if (proc) FrameSetUserData(child, uintptr_t(FrameAddHandler(child, proc, 0)) + 1);
}

void Requeue(FrameId control) {
    FrameInvalidate(control);
    FrameInvalidateLayout(control);
}

void SetCurrent(PageCtl* c, int32_t page, bool notify) {
    ASSERT(page >= 0);
    if (page == c->current) return;
    const FrameId control = c->frame;
    if (c->current >= 0) {
        if (FrameId old = PageOf(control, c->current)) FrameEnable(old, false);
        if (FrameId tab = TabOf(control, c->current)) {
            CtlSet71(tab, 0);
            FrameSetLayer(tab, kLayerOtherTab);
        }
    }
    const FrameId next = PageOf(control, page);
    if (next) FrameEnable(next, true);
    if (FrameId tab = TabOf(control, page)) {
        CtlSet71(tab, 1);
        FrameSetLayer(tab, kLayerCurrentTab);
    }
    Requeue(control);
    if (FrameTestStyle(control, CTL_PAGE_CURRENT_HEIGHT | CTL_PAGE_CURRENT_WIDTH)) FrameUpdateLayout(control);
    c->current = page;
    if (next) FrameBringToFront(next);
    if (notify) FrameNotifyParent(control, CTL_PAGE_NOTIFY_CHOSEN, uintptr_t(page), 0);
}

FrameId AddPage(PageCtl* c, const CtlPageCreate& r) {
    const FrameId control = c->frame;
    ASSERT(r.pageId >= 0);
    ASSERT(PageOf(control, r.pageId) == 0 && TabOf(control, r.pageId) == 0);
    const bool first = !FrameEnumChild(control, FRAME_REL_FIRST, 0);
    const FrameId page =
        FrameCreate(control, r.pageStyle | kPageStyleAdd, uint32_t(r.pageId), r.pageProc, r.pageParam, nullptr);
    FrameEnable(page, false);
    const FrameId tab = FrameCreate(control, kTabStyle, CtlPageTabChildId(r.pageId), CtlBtnProc, r.buttonParam,
                                    nullptr);
    FrameSetLayer(tab, kLayerOtherTab);
    const CtlPageMetrics m = AskMetrics(control, SingleTab(control));
    PushSkin(tab, m.tabProc);
    PushSkin(page, m.pageProc);
    const bool singleStyle = FrameTestStyle(control, CTL_PAGE_SINGLE_TAB) != 0;
    if (first) {
        SetCurrent(c, r.pageId, false);
        if (singleStyle) FrameEnable(tab, false);
    } else if (singleStyle) {
        // From one tab to several: every earlier page and tab takes the
        // procedures of the several-tab metrics, and every tab shows.
        for (FrameId child : Children(control)) {
            if (child == page || child == tab) continue;
            const bool isTab = IsTab(child);
            PushSkin(child, isTab ? m.tabProc : m.pageProc);
            if (isTab) FrameEnable(child, true);
        }
    }
    Requeue(control);
    return page;
}

void Place(PageCtl* c, float W, float H) {
    const FrameId control = c->frame;
    const bool single = SingleTab(control);
    const CtlPageMetrics m = AskMetrics(control, single);
    const bool wrap = FrameTestStyle(control, CTL_PAGE_WRAP) != 0;
    float y = H;
    uint32_t rows = 0;
    if (!single) {
        std::vector<FrameId> tabs;
        std::vector<float>   widths;
        for (FrameId child : Children(control)) {
            if (!IsTab(child) || !FrameIsEnabled(child)) continue;
            tabs.push_back(child);
            widths.push_back(FrameMeasure(child, {0, 0}).width);
        }
        float cap = std::numeric_limits<float>::infinity();
        if (!wrap && !tabs.empty()) {
            const float avail = std::max(W - m.stripLeft, 0.0f);
            const float share = avail / float(tabs.size());
            for (;;) {
                float sum = 0, widest = 0;
                bool  anyBelow = false;
                for (float w : widths) {
                    sum += std::min(w, cap) + m.tabGap;
                    if (w < cap && w >= widest) widest = w, anyBelow = true;
                }
                if (sum <= avail) break;
                // Every tab at the cap already (or the widest is narrow
                // enough): an equal share each.
                if (!anyBelow || widest < share) {
                    cap = share;
                    break;
                }
                cap = widest;
            }
        }
        float x = m.stripLeft;
        y = H - m.rowHeight;
        rows = tabs.empty() ? 0 : 1;
        for (size_t i = 0; i < tabs.size(); ++i) {
            const float width = std::max(std::min(widths[i], cap), m.minTabWidth);
            // A tab that does not fit starts a new row, unless it is the
            // first of its row (it would leave an empty row behind).
            if (wrap && x > m.stripLeft && x + width + m.tabGap > W) {
                x = m.stripLeft;
                y -= m.rowHeight;
                ++rows;
            }
            FrameSetRect(tabs[i], {x, y}, {width, m.rowHeight});
            x += width + m.tabGap;
        }
        y -= m.pageGap;
    }
    const float d = std::max(y, 0.0f);
    for (FrameId child : Children(control))
        if (!IsTab(child)) FrameSetRect(child, {0, 0}, {W, d});
    // The size answer counts the placed rows: a change of their number asks
    // for the control to be measured again.
    if (wrap && rows != c->placedRows) {
        c->placedRows = rows;
        FrameUpdateLayout(control);
    }
}

void Measure(PageCtl* c, const FrameSizeQuery& q) {
    const FrameId control = c->frame;
    float w = 0, h = 0;
    float topY = -std::numeric_limits<float>::infinity(), lowY = std::numeric_limits<float>::infinity();
    float tallest = 0;
    bool  anyTab = false;
    for (FrameId child : Children(control)) {
        if (IsTab(child)) {
            FramePoint pos;
            FrameSize  size;
            FrameGetGeometry(child, &pos, &size, nullptr, nullptr);
            topY = std::max(topY, pos.y);
            lowY = std::min(lowY, pos.y);
            tallest = std::max(tallest, size.height);
            anyTab = true;
            continue;
        }
        const FrameSize s = FrameMeasure(child, {q.availWidth, q.availHeight});
        const bool current = int32_t(FrameGetChildId(child)) == c->current;
        if (FrameTestStyle(control, CTL_PAGE_CURRENT_WIDTH)) {
            if (current) w = s.width;
        } else {
            w = std::max(w, s.width);
        }
        if (FrameTestStyle(control, CTL_PAGE_CURRENT_HEIGHT)) {
            if (current) h = s.height;
        } else {
            h = std::max(h, s.height);
        }
    }
    const bool single = SingleTab(control);
    const CtlPageMetrics m = AskMetrics(control, single);
    if (FrameTestStyle(control, CTL_PAGE_WRAP) && anyTab && tallest > 0)
        h += std::floor((topY - lowY) / tallest + 0.5f) * m.rowHeight;
    if (!single) h += m.rowHeight;
    q.answer[0] = w;
    q.answer[1] = h;
}

}  // namespace

uint32_t CtlPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_CREATE:
        ASSERT(*rec->userData == 0);
        *rec->userData = reinterpret_cast<uintptr_t>(new PageCtl(rec->frame));
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(rec->userData && *rec->userData);
        delete reinterpret_cast<PageCtl*>(*rec->userData);
        *rec->userData = 0;
        break;
    case FRAME_MSG_NOTIFY: {
        PageCtl* c = Get(rec);
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (!FrameIsValid(n->frame) || FrameGetParent(n->frame) != rec->frame) break;
        const int32_t id = int32_t(n->childId);
        // The frame system's own notices (codes below 6) stay with the
        // control; a page's control codes go up wrapped.
        if (n->code < FRAME_NOTIFY_FIRST_USER) break;
        if (id >= 0) {
            const CtlPageNotice notice{id, n->code, n->wparam};
            FrameNotifyParent(rec->frame, CTL_PAGE_NOTIFY_PAGE, reinterpret_cast<uintptr_t>(&notice), 0);
        } else if (n->code == FRAME_NOTIFY_FIRST_USER) {
            SetCurrent(c, PageOfTab(n->childId), true);
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        Place(Get(rec), info->width, info->height);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: Measure(Get(rec), *reinterpret_cast<const FrameSizeQuery*>(wparam)); break;
    case CTL_PAGE_MSG_ADD: {
        ASSERT(wparam != 0);
        const FrameId page = AddPage(Get(rec), *reinterpret_cast<const CtlPageCreate*>(wparam));
        if (lparam) *reinterpret_cast<FrameId*>(lparam) = page;
        return 0;
    }
    case CTL_PAGE_MSG_HIDE_TAB:
    case CTL_PAGE_MSG_SHOW_TAB: {
        Get(rec);
        if (FrameId tab = TabOf(rec->frame, int32_t(intptr_t(wparam))))
            FrameShow(tab, rec->msg == CTL_PAGE_MSG_SHOW_TAB);
        return 0;
    }
    case CTL_PAGE_MSG_GET_CURRENT:
        ASSERT(lparam != 0);
        *reinterpret_cast<uintptr_t*>(lparam) = uintptr_t(intptr_t(Get(rec)->current));
        return 0;
    case CTL_PAGE_MSG_GET_PAGE:
        ASSERT(lparam != 0);
        Get(rec);
        *reinterpret_cast<uintptr_t*>(lparam) = PageOf(rec->frame, int32_t(intptr_t(wparam)));
        return 0;
    case CTL_PAGE_MSG_TAB_TO_PAGE:
        ASSERT(lparam != 0);
        *reinterpret_cast<uintptr_t*>(lparam) = uintptr_t(PageOfTab(uint32_t(wparam)));
        return 0;
    case CTL_PAGE_MSG_TAB_VISIBLE: {
        ASSERT(lparam != 0);
        const FrameId tab = TabOf(rec->frame, int32_t(intptr_t(wparam)));
        ASSERT(tab != 0);
        *reinterpret_cast<uintptr_t*>(lparam) = FrameIsVisible(tab) ? 1 : 0;
        return 0;
    }
    case CTL_PAGE_MSG_SET_CURRENT: SetCurrent(Get(rec), int32_t(intptr_t(wparam)), false); return 0;
    case CTL_PAGE_MSG_METRICS:
        ASSERT(lparam != 0);
        *reinterpret_cast<CtlPageMetrics*>(lparam) = kDefaultMetrics;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

FrameId CtlPageAddPage(FrameId control, uintptr_t buttonParam, uint32_t pageStyle, int32_t pageId, FrameProc pageProc,
                       uintptr_t pageParam) {
    const CtlPageCreate r{buttonParam, pageStyle, pageId, pageProc, pageParam};
    FrameId page = 0;
    FrameSendMessage(control, CTL_PAGE_MSG_ADD, reinterpret_cast<uintptr_t>(&r), reinterpret_cast<uintptr_t>(&page));
    return page;
}
