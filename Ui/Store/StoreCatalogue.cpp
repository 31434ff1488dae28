/*
 * Runs the catalogue page's sliding layout and selection, and the item tiles that choose from it.
 * A category change sends the list's spring in or out and selects the first item the cart lists; a
 * selection swaps the two details views. These steps set spring targets, and OnMessage67 then
 * moves the springs and places the frames before a render. Page and tiles meet in the
 * StoreMsgSelectItem broadcast: a clicked tile sends it, the page reacts and sends it on, and
 * tiles set their markers by it.
 */
#include "Ui/Store/StoreCatalogue.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlAnimSelection.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreDecoration.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"
#include "Ui/Store/StorePages.h"

// The order also decides what a category opens with: SetCategory takes the first entry the cart
// lists, so 66 comes up when 17 is not listed.
const uint32_t StoreCatalogueOrder0[25] = {17, 66, 14, 65, 7,  8,  9,  10, 11, 12, 64, 31, 32,
                                           33, 34, 35, 36, 0,  1,  2,  3,  4,  5,  67, 63};
const uint32_t StoreCatalogueOrder1[41] = {90, 91, 92, 87, 88, 89, 83, 86, 84, 80, 85, 81, 82, 76,
                                           74, 75, 79, 77, 78, 73, 71, 72, 70, 68, 69, 61, 58, 59,
                                           60, 62, 56, 49, 54, 55, 37, 38, 39, 40, 41, 42, 19};

// The counts repeat the array sizes and have to change with them. Any other category gives null
// with a count of 0, so a loop bounded by the count does not touch the pointer.
const uint32_t* StoreCatalogueOrder(uint32_t category, uint32_t* count) {
    if (category == 0) {
        *count = 25;
        return StoreCatalogueOrder0;
    }
    if (category == 1) {
        *count = 41;
        return StoreCatalogueOrder1;
    }
    *count = 0;
    return nullptr;
}

namespace {
constexpr float kFadeSeconds = 0.25f;
constexpr uint32_t kViewStyle = 0x20300, kFlyLayer = 3;

// Stays null when nothing answers the broadcast, so callers test the result.
CStoreCart* AskCart() {
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    return cart;
}

// The height is top minus bottom because y grows upwards.
FrameSize ClientSize(FrameId f) {
    const FrameRect r = FrameGetClientRect(f);
    return {r.right - r.left, r.top - r.bottom};
}
}  // namespace

// At list position 0 the list's x is -340, and with its width of 290 it lies wholly left of the
// page; at 1 it is -10. A view at position 1 stands at x 315, and at 0 a full page width further
// right, so 1315 on a page 1000 wide. Its top edge stays 25 below the page's top.
StoreCataloguePlace StoreCataloguePlacement(float list, float view, float viewHeight, float w, float h) {
    StoreCataloguePlace p;
    p.listPos = {list * 330.0f - 340.0f, 66.0f};
    p.listSize = {290.0f, std::max(0.0f, h - 66.0f)};
    p.viewPos = {(1.0f - view) * w + 290.0f + 25.0f, h - viewHeight - 25.0f};
    return p;
}

// ------------------------------------------------------------ the page
void CStoreCataloguePage::OnCreate(uintptr_t w) {
    m_param = w;
    if (const FrameId list = FrameCreate(frame, 0, STORE_CATALOGUE_CHILD_LIST, StoreCategoryListProc, w, u"List"))
        FrameAddHandler(list, StoreFrameDecoration, 0);
    for (uint32_t v : {STORE_CATALOGUE_CHILD_VIEW1, STORE_CATALOGUE_CHILD_VIEW2})
        if (const FrameId view = FrameCreate(frame, kViewStyle, v, StoreItemDetailsProc, w, u"Details")) {
            FrameAddHandler(view, StoreFrameDecoration, 0);
            FrameSetAlpha(view, 0.0f);
        }
    // Stays at none if nothing answers. SetCategory still acts on it, because m_category starts at
    // a value that matches no category.
    uint32_t category = STORE_CATEGORY_NONE;
    FrameBroadcast(StoreMsgGetCategory, reinterpret_cast<uintptr_t>(&category), 0);
    SetCategory(category);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    FrameRegisterBroadcast(frame, StoreMsgSelectItem);
    FrameRegisterBroadcast(frame, StoreMsgCategoryChanged);
}

// Messages handled here return true with a result of 0. The selected item is read as signed so
// that -1 can stand for no selection.
bool CStoreCataloguePage::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case STORE_CATALOGUE_MSG_RESET:
        SetCategory(STORE_CATEGORY_NONE);
        FrameBroadcast(StoreMsgShopReset, 0, 0);
        break;
    case StoreMsgCategoryChanged: SetCategory(uint32_t(w)); break;
    case StoreMsgSelectItem: ShowItem(int32_t(w)); break;
    case STORE_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreCataloguePage**>(w) = this;
        break;
    default: return false;
    }
    *result = 0;
    return true;
}

// An unknown category is logged and treated as none. Choosing none slides the list out but leaves
// the details view and its item alone.
void CStoreCataloguePage::SetCategory(uint32_t c) {
    if (c == m_category) return;
    if (c > STORE_CATEGORY_NONE) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: the catalogue was given category %u; it shows 0, 1 or none", c);
        c = STORE_CATEGORY_NONE;
    }
    m_category = c;
    // The list is sent out first and called back only if a listed item turns up, so a category
    // with nothing to offer, or a missing cart, keeps it off the page. Setting 0 and then 1 in one
    // call causes no jerk, as springs move only in OnMessage67.
    m_list.target = 0.0f;
    if (c == STORE_CATEGORY_NONE) return;
    const CStoreCart* cart = AskCart();
    uint32_t          n = 0;
    const uint32_t*   order = StoreCatalogueOrder(c, &n);
    for (uint32_t i = 0; cart && i < n; ++i)
        if (cart->IsListed(order[i])) {
            m_list.target = 1.0f;
            ShowItem(int32_t(order[i]));
            return;
        }
}

// Swaps the views: the hidden one takes the new item and comes in while the other goes out. The
// first selection uses view 1, since m_visible starts at view 2.
void CStoreCataloguePage::ShowItem(int32_t item) {
    if (item == m_shown) return;
    // Recorded before the broadcast below, which comes back to this page through Handle; the equal
    // item then ends the second call at once. Without this the two would call each other without
    // end.
    m_shown = item;
    const uint32_t old = m_visible;
    m_visible = old == STORE_CATALOGUE_CHILD_VIEW1 ? STORE_CATALOGUE_CHILD_VIEW2 : STORE_CATALOGUE_CHILD_VIEW1;
    ViewSpringOf(m_visible).target = 1.0f;
    ViewSpringOf(old).target = 0.0f;
    if (const FrameId o = FrameGetChild(frame, old)) FrameFade(o, 1.0f, 0.0f, kFadeSeconds, 0);
    const FrameId v = FrameGetChild(frame, m_visible);
    if (v) FrameFade(v, 0.0f, 1.0f, kFadeSeconds, 0);
    // With no item the swap still happens, but nothing is loaded into the view and no selection is
    // announced.
    if (item == -1) return;
    if (v) FrameSendMessage(v, STORE_CATALOGUE_MSG_RESET, uintptr_t(item), 0);
    FrameBroadcast(StoreMsgSelectItem, uintptr_t(item), 0);
}

// Steps the springs by the frame time and then places the frames, so each render shows the
// positions just computed.
void CStoreCataloguePage::OnMessage67(uintptr_t w) {
    const auto* r = reinterpret_cast<const FrameRenderRecord*>(w);
    if (!r) return;
    UiSpringStep(&m_view1, r->frameTime);
    UiSpringStep(&m_view2, r->frameTime);
    UiSpringStep(&m_list, r->frameTime);
    const FrameSize page = ClientSize(frame);
    // On a page of 1000 by 600 a view is 660 by 415. The clamp keeps a small page from giving a
    // negative size.
    const FrameSize viewSize{std::max(0.0f, page.width - 290.0f - 50.0f), std::max(0.0f, page.height - 75.0f - 110.0f)};
    if (const FrameId list = FrameGetChild(frame, STORE_CATALOGUE_CHILD_LIST)) {
        // Only the list's fields are used from this call, so the view arguments can be 0.
        const StoreCataloguePlace p = StoreCataloguePlacement(m_list.current, 0, 0, page.width, page.height);
        FrameSetRect(list, p.listPos, p.listSize);
    }
    for (uint32_t v : {STORE_CATALOGUE_CHILD_VIEW1, STORE_CATALOGUE_CHILD_VIEW2})
        if (const FrameId view = FrameGetChild(frame, v)) {
            const StoreCataloguePlace p =
                StoreCataloguePlacement(0, ViewSpringOf(v).current, viewSize.height, page.width, page.height);
            FrameSetRect(view, p.viewPos, viewSize);
        }
}

// Starts the picture's flight from a details view to the cart button. The notification has to
// carry a StoreFlyInRecord in wparam; one without it is ignored.
void CStoreCataloguePage::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n || n->code != 6 || !n->wparam) return;
    if (n->childId != STORE_CATALOGUE_CHILD_VIEW1 && n->childId != STORE_CATALOGUE_CHILD_VIEW2) return;
    // Works on a copy, as the start point is turned from the view's coordinates into the page's
    // and the end is filled in below.
    StoreFlyInRecord fly = *reinterpret_cast<const StoreFlyInRecord*>(n->wparam);
    const FramePoint start = FrameMapPoint(n->frame, FramePoint{fly.startX, fly.startY}, frame);
    fly.startX = start.x;
    fly.startY = start.y;
    // The store frame writes the NavBar's cart button rectangle; without an
    // answer the image flies to the page's origin.
    FrameRect cart{};
    FrameNotifyParent(frame, 6, reinterpret_cast<uintptr_t>(&cart), 0);
    fly.endWidth = cart.right - cart.left;
    fly.endHeight = cart.top - cart.bottom;
    // The flight ends at the middle of the button's top edge: left 700, right 760 and top 590 give
    // (730, 590).
    fly.endX = cart.left + fly.endWidth / 2;
    fly.endY = cart.top;
    // There is one child id for the flying image, so a second add replaces a flight still under
    // way.
    if (const FrameId old = FrameGetChild(frame, STORE_CATALOGUE_CHILD_FLY)) FrameDestroy(old);
    // The record is a local, so its address is good only until this method returns.
    if (const FrameId f = FrameCreate(frame, 0x20, STORE_CATALOGUE_CHILD_FLY, StoreFlyImageProc,
                                      reinterpret_cast<uintptr_t>(&fly), u"FlyIn"))
        FrameSetLayer(f, kFlyLayer);
}

uint32_t StoreCataloguePageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreCataloguePage>::Proc(rec, wparam, lparam);
}

// ------------------------------------------------------------ the tile
FrameImageSize StoreItemPictureSize(uint32_t item) {
    // The size serves twice in OnImageReady: as the drawn size and as the part of the texture to
    // show.
    if (item == 54) return {230, 230};
    if (item >= 37 && item <= 42) return {185, 256};
    return {256, 256};
}

namespace {
constexpr uint32_t kIconImage = 200559, kNameStyle = 0x4300, kNameTextStyle = 1, kSelectionStyle = 0x1380;
constexpr uint32_t kPictureMouse = 16, kTileMouse = 1;

// Without a material the frame keeps the picture it had.
void SetPicture(FrameId picture, uint32_t file, FrameImageSize texels, float w, float h) {
    char16_t name[4];
    FileNameFromId(file, name);
    HGrMaterial material = StoreMaterialFromImage(name, 0);
    if (!material) return;
    // The divisor takes the texture as 256 texels a side, so a 185 by 256 picture uses about 0.72
    // of the width and the full height.
    CtlImgImage image{material, {texels.width / 256.0f, texels.height / 256.0f}, {0, 0}, w, h};
    StoreShowImage(picture, image);
}
}  // namespace

bool CStoreItemTile::Compact() const { return FrameTestStyle(frame, STORE_TILE_COMPACT) != 0; }

// Has to run before OnCreate, which looks the item up by m_item.
void CStoreItemTile::Init(uintptr_t creation) { m_item = uint32_t(creation); }

void CStoreItemTile::OnCreate(Ui::CCtlLayout*) {
    const StoreItemDef* def = ConstStoreGetItem(m_item);
    if (const FrameId t = FrameCreate(frame, kNameStyle, STORE_TILE_CHILD_NAME, CtlTextProc, 0, u"TxtName")) {
        // An item without a name text (an empty catalogue row) shows none.
        if (def->nameText) CtlTextSetText(t, TextEncodeId(def->nameText));
        FrameSetTextStyle(t, kNameTextStyle);
    }
    if (!Compact())
        if (const FrameId icon = FrameCreate(frame, 0, STORE_TILE_CHILD_ICON, CtlImgProc, 0, u"ImgIcon"))
            SetPicture(icon, kIconImage, {256, 256}, 16, 16);
    if (const FrameId p = FrameCreate(frame, 0, STORE_TILE_CHILD_PICTURE, CtlImgProc, 0, u"ImgItem")) {
        FrameAddHandler(p, StoreHoverHighlight, 0);
        FrameSetMouseMask(p, kPictureMouse, 0);
    }
    // The picture frame must exist by now, since OnImageReady looks it up. If the request does not
    // answer true, the picture comes later with the StoreMsgImageReady broadcast.
    if (def->images[0] && StoreFileRequestOnce(def->images[0])) OnImageReady(def->images[0]);
    FrameRegisterBroadcast(frame, StoreMsgImageReady);
    FrameRegisterBroadcast(frame, StoreMsgSelectItem);
    FrameSetMouseMask(frame, kTileMouse, 0);
}

// Hears of images meant for other tiles too, so it compares the file with its own item's. File 0
// is turned away first, because an item without an image has 0 there and would match.
void CStoreItemTile::OnImageReady(uint32_t file) {
    const StoreItemDef* def = ConstStoreGetItem(m_item);
    if (file == 0 || file != def->images[0]) return;
    const FrameId picture = FrameGetChild(frame, STORE_TILE_CHILD_PICTURE);
    if (!picture) return;
    const FrameImageSize s = StoreItemPictureSize(m_item);
    SetPicture(picture, file, s, float(s.width), float(s.height));
    m_pictureFile = file;
}

// Puts the marker on the selected tile and takes it off others. It may be called repeatedly for
// one selection, as the page sends the broadcast on: a marker already there is kept.
void CStoreItemTile::ShowSelection(uint32_t item) {
    if (Compact()) return;
    const FrameId marker = FrameGetChild(frame, STORE_TILE_CHILD_SELECTION);
    if (item == m_item) {
        if (!marker)
            if (const FrameId m = FrameCreate(frame, kSelectionStyle, STORE_TILE_CHILD_SELECTION, UiCtlAnimSelectionProc,
                                              0, u"Selection"))
                FrameSetLayer(m, 1);
    } else if (marker) {
        FrameDestroy(marker);
    }
    FrameInvalidate(frame);
}

// The broadcasts and the mouse press return false even when acted on; the direct queries set a
// result and return true.
bool CStoreItemTile::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case StoreMsgImageReady: OnImageReady(uint32_t(w)); return false;
    case StoreMsgSelectItem: ShowSelection(uint32_t(w)); return false;
    case STORE_TILE_MSG_GET_ITEM: *result = m_item; return true;
    case STORE_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreItemTile**>(w) = this;
        *result = 0;
        return true;
    case STORE_TILE_MSG_SHOW_SELECTION:
        // Here the item comes through a pointer, unlike in the broadcast, and null clears the
        // marker.
        ShowSelection(w ? *reinterpret_cast<const uint32_t*>(w) : STORE_ITEM_NONE);
        *result = 0;
        return true;
    case FRAME_MSG_MOUSE_DOWN:
        if (w && reinterpret_cast<const FrameMouseRecord*>(w)->button == 0) {
            // The category goes first because a category change that reaches the page selects that
            // category's first listed item. Sent afterwards, this tile's item is the selection
            // that stays.
            FrameBroadcast(StoreMsgShowCategory, ConstStoreGetItem(m_item)->category, 0);
            FrameBroadcast(StoreMsgSelectItem, m_item, 0);
            StorePlayClick();
        }
        return false;
    default: return false;
    }
}

uint32_t StoreItemTileProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<CStoreItemTile>::Proc(rec, wparam, lparam);
}
