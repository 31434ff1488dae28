/*
 * Keeps a scrolled column of item tiles in step with the current category and the cart, and
 * animates it with a spring. A category change only stores the category and sends the spring to 0;
 * the per-render step notices that the column is out of view, rebuilds the tiles and sends the
 * spring back to 1. Cart changes rebuild at once and keep the scroll position. m_rows holds the
 * item ids in display order, and the tile frames use the same ids as child ids, so the two must
 * change together.
 */
#include "Ui/Store/StoreCategoryList.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreCatalogue.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreMsg.h"

// Indexed by item id. Ranks repeat, for example items 8 and 19 both have 10, so the order of equal
// items depends on how StoreCategoryInsert places them.
const uint8_t StoreCategoryOrder[100] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,  10,
    99, 99, 99, 99, 99, 99, 99, 38, 39, 40, 41, 2,  3,  4,  5,  6,  7,  50, 50, 50,
    50, 50, 50, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 29, 50, 20, 21,
    22, 11, 61, 1,  2,  3,  4,  1,  30, 31, 0,  36, 37, 0,  45, 46, 0,  32, 33, 0,
    40, 41, 42, 0,  43, 44, 0,  23, 24, 25, 38, 39, 0,  47, 48, 0,  34, 35, 0,  0,
};

namespace {
constexpr uint32_t kTitles[2] = {32943, 32944};
constexpr uint32_t kIconImage = 200559, kChildStyle = 0x300;
constexpr float    kFadeSeconds = 0.125f;

// Ids past the table get 255, above the table's highest rank of 99, so they stand last.
uint8_t Rank(uint32_t item) { return item < 100 ? StoreCategoryOrder[item] : 255; }

float TileHeight(FrameId f) { return 128 + FrameGetFontHeight(f); }

// The scrolled frame that holds the tiles: as high as its tiles stand.
uint32_t RowsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY && wparam) {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        uint32_t    n = 0;
        // The height comes from the number of child frames, as this procedure has no access to the
        // list object. Three tiles at a font height of 20 give 3 * (128 + 20) = 444.
        for (FrameId c = FrameEnumChild(rec->frame, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(rec->frame, FRAME_REL_NEXT, c)) ++n;
        q->answer[0] = q->availWidth;
        q->answer[1] = float(n) * TileHeight(rec->frame);
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}
}  // namespace

void StoreCategoryInsert(std::vector<uint32_t>* rows, uint32_t item) {
    const uint8_t r = Rank(item);
    if (rows->empty() || r <= Rank(rows->front())) {
        rows->insert(rows->begin(), item);
        return;
    }
    size_t last = 0;
    // Equal ranks behave differently at the head and further down. Item 19 (rank 10) put into {8}
    // (rank 10) goes in front and gives {19, 8}, while put into {18, 8} (ranks 0 and 10) it goes
    // after the last match and gives {18, 8, 19}.
    for (size_t i = 0; i < rows->size(); ++i)
        if (Rank((*rows)[i]) <= r) last = i;
    rows->insert(rows->begin() + long(last) + 1, item);
}

void CStoreCategoryList::OnCreate(uintptr_t) {
    uint32_t unused = 2;
    FrameBroadcast(StoreMsgGetCategory, reinterpret_cast<uintptr_t>(&unused), 0);
    const CtlViewContent rows{0, RowsProc, 0};
    FrameCreate(frame, 0x20300 | CTL_VIEW_VBAR_RIGHT, STORE_CATLIST_CHILD_VIEW, CtlViewProc, reinterpret_cast<uintptr_t>(&rows),
                u"ListView");
    FrameCreate(frame, kChildStyle, STORE_CATLIST_CHILD_HEADER, StoreCategoryHeaderProc, 0, u"Header");
    for (uint32_t m : {uint32_t(FRAME_MSG_BEFORE_RENDER), STORE_CATLIST_ACCESS_RIGHTS, uint32_t(StoreMsgCartItemAdded),
                       uint32_t(StoreMsgCategoryChanged), uint32_t(StoreMsgSelectItem), uint32_t(StoreMsgCartItemRemoved),
                       uint32_t(StoreMsgCartQuantity), uint32_t(StoreMsgCartRegionDone)})
        FrameRegisterBroadcast(frame, m);
}

bool CStoreCategoryList::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case STORE_CATLIST_ACCESS_RIGHTS:
    case StoreMsgCartItemAdded:
    case StoreMsgCartItemRemoved:
    case StoreMsgCartQuantity: RebuildKeepScroll(); break;
    case StoreMsgCategoryChanged: SetCategory(uint32_t(w)); break;
    case StoreMsgSelectItem: m_selected = int32_t(w); return false;  // the tiles hear it too
    case StoreMsgCartRegionDone: Rebuild(); break;
    case STORE_CATLIST_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreCategoryList**>(w) = this;
        break;
    default: return false;
    }
    *result = 0;
    return true;
}

void CStoreCategoryList::SetCategory(uint32_t c) {
    if (c == m_category) return;
    // 2 stands for no category, and larger values are clamped to it. The tiles are not touched
    // here: with the spring at target 1 the column starts sliding out and the header title fades,
    // and Step refills later. If the target is already 0, the pending refill simply picks up the
    // newest category.
    m_category = c > 2 ? 2 : c;
    if (m_spring.target != 0.0f) {
        m_spring.target = 0.0f;
        if (const FrameId h = FrameGetChild(frame, STORE_CATLIST_CHILD_HEADER)) FrameSendMessage(h, STORE_CATHEADER_MSG_SHOW, 2, 0);
    }
}

FrameId CStoreCategoryList::RowsFrame() const {
    const FrameId view = FrameGetChild(frame, STORE_CATLIST_CHILD_VIEW);
    return view ? CtlViewGetContent(view) : 0;
}

// Destroys the old tiles while m_rows still names them, then fills both from the catalogue.
// Without a category it changes nothing. If no one answers the cart broadcast, cart stays null and
// the list ends up empty.
void CStoreCategoryList::Rebuild() {
    if (m_category == 2) return;
    const FrameId view = RowsFrame();
    for (uint32_t item : m_rows)
        if (const FrameId t = view ? FrameGetChild(view, item) : 0) FrameDestroy(t);
    m_rows.clear();
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    uint32_t        n = 0;
    const uint32_t* items = ConstStoreGetCategory(m_category, &n);
    for (uint32_t i = 0; cart && i < n; ++i) {
        const uint32_t item = items[i];
        // The item is also the tile's child id, so a duplicate in the catalogue is skipped to keep
        // the ids unique.
        if (item >= STORE_ITEM_COUNT || !cart->IsListed(item) || std::count(m_rows.begin(), m_rows.end(), item)) continue;
        if (view) FrameCreate(view, 0, item, StoreItemTileProc, item, u"Tile");
        StoreCategoryInsert(&m_rows, item);
    }
    PlaceRows();
    if (const FrameId v = FrameGetChild(frame, STORE_CATLIST_CHILD_VIEW)) {
        // The layout is brought up to date first, so that the content height counts the new tiles
        // when the scroll position is set.
        FrameInvalidateLayout(v);
        FrameUpdateLayout(v);
        CtlViewSetVScrollPos(v, 0);
    }
    if (const FrameId h = FrameGetChild(frame, STORE_CATLIST_CHILD_HEADER))
        FrameSendMessage(h, STORE_CATHEADER_MSG_SHOW, m_category, 0);
}

// A cart or access change refills the list where the player had scrolled it.
void CStoreCategoryList::RebuildKeepScroll() {
    const FrameId      view = FrameGetChild(frame, STORE_CATLIST_CHILD_VIEW);
    CtlViewScrollState before{};
    // Read before the rebuild, because Rebuild sets the position to 0.
    if (view) CtlViewGetVScroll(&before, view);
    Rebuild();
    if (view) CtlViewSetVScrollPos(view, before.position);
}

// Tiles top down in row order, over the rows frame's width.
void CStoreCategoryList::PlaceRows() {
    const FrameId rows = RowsFrame();
    if (!rows) return;
    const FrameRect r = FrameGetClientRect(rows);
    const float     th = TileHeight(frame), w = std::max(0.0f, r.right - r.left);
    // Coordinates grow upward, so the first row starts at the top of the stack. Three tiles of
    // height 148 start from 444 and land at 296, 148 and 0. A row without a tile frame takes no
    // space.
    float           y = float(m_rows.size()) * th;
    for (uint32_t item : m_rows)
        if (const FrameId t = FrameGetChild(rows, item)) {
            y -= th;
            FrameSetRect(t, {0, y}, {w, th});
        }
}

void CStoreCategoryList::Step(float seconds) {
    UiSpringStep(&m_spring, seconds);
    // Reached when the column has slid out, and also on the first step, since the spring starts
    // with target and position at 0. Raising the target makes the refill happen once per slide.
    if (m_spring.target == 0.0f && m_spring.current < 0.01f) {
        m_spring.target = 1.0f;
        Rebuild();
        const FrameId view = RowsFrame();
        uint32_t      selected = uint32_t(m_selected);
        // The refilled tiles are new frames and have not heard the earlier selection, so it is
        // sent again. With nothing selected, -1 becomes 0xFFFFFFFF, which is no tile's item id.
        for (uint32_t item = 0; view && item < STORE_ITEM_COUNT; ++item)
            if (const FrameId t = FrameGetChild(view, item))
                FrameSendMessage(t, STORE_TILE_MSG_SHOW_SELECTION, reinterpret_cast<uintptr_t>(&selected), 0);
    }
}

void CStoreCategoryList::OnMessage67(uintptr_t w) {
    const auto* r = reinterpret_cast<const FrameRenderRecord*>(w);
    if (!r) return;
    Step(r->frameTime);
    const FrameRect rootRect = FrameGetClientRect(FrameGetRoot());
    const FrameRect own = FrameGetClientRect(frame);
    const float     rootH = rootRect.top - rootRect.bottom, w2 = own.right - own.left, h = own.top - own.bottom;
    const float     headerH = 2 * FrameGetFontHeight(frame);
    if (const FrameId view = FrameGetChild(frame, STORE_CATLIST_CHILD_VIEW)) {
        // The spring value moves the view by whole root heights: with a root 800 high, 0 puts it
        // at -800, 0.25 at -600 and 1 at 0. The header takes two font heights from the top, so a
        // font height of 20 in a frame 600 high leaves 560 for the view.
        FrameSetRect(view, {10, (m_spring.current - 1.0f) * rootH}, {std::max(0.0f, w2 - 10), std::max(0.0f, h - headerH)});
        PlaceRows();
    }
    if (const FrameId hd = FrameGetChild(frame, STORE_CATLIST_CHILD_HEADER))
        FrameSetRect(hd, {10, std::max(0.0f, h - headerH)}, {std::max(0.0f, w2 - 10), headerH});
}

// The children get their rectangles in OnMessage67 instead, as the view's place depends on the
// spring.
void CStoreCategoryList::OnRect(uintptr_t) {}

uint32_t StoreCategoryListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreCategoryList>::Proc(rec, wparam, lparam);
}

uint32_t StoreCategoryHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (const FrameId icon = FrameCreate(rec->frame, kChildStyle, 1, CtlImgProc, 0, u"ImgIcon")) {
            char16_t name[4];
            FileNameFromId(kIconImage, name);
            if (HGrMaterial m = StoreMaterialFromImage(name, 0)) {
                CtlImgImage image{m, {1, 1}, {0, 0}, 16, 16};
                StoreShowImage(icon, image);
            }
        }
        if (const FrameId t = FrameCreate(rec->frame, kChildStyle, 0, CtlTextProc, 0, u"TxtTitle")) {
            FrameSetTextStyle(t, 8);
            // The title stays invisible until the first STORE_CATHEADER_MSG_SHOW with a category
            // fades it in.
            FrameSetAlpha(t, 0.0f);
        }
        return r;
    }
    case STORE_CATHEADER_MSG_SHOW:
        if (const FrameId t = FrameGetChild(rec->frame, 0)) {
            // Values from 2 up fade the title out and keep its text. The test also keeps the
            // kTitles index in range.
            if (wparam >= 2) {
                FrameFade(t, 1.0f, 0.0f, kFadeSeconds, 0);
            } else {
                FrameFade(t, 0.0f, 1.0f, kFadeSeconds, 0);
                CtlTextSetText(t, TextEncodeId(kTitles[wparam]));
            }
        }
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (wparam) {
            const auto& info = *reinterpret_cast<const FrameClientInfo*>(wparam);
            const float g = FrameGetFontHeight(rec->frame) / 2;
            if (const FrameId t = FrameGetChild(rec->frame, 0))
                FrameSetRect(t, {g, 16}, {std::max(0.0f, info.width - 2 * g), std::max(0.0f, info.height - 16)});
            if (const FrameId i = FrameGetChild(rec->frame, 1)) FrameSetRect(i, {g, 0}, {std::max(0.0f, info.width - 2 * g), 16});
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
