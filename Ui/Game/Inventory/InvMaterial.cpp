// Material storage (see InvMaterial.h).
#include "Ui/Game/Inventory/InvMaterial.h"

#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"

// Shows the material bag as a grid of cells and turns drops on it into move requests. The pane
// keeps a copy of the bag's items, indexed by material type, and has one cell for each stored
// type. Item client notifications update the copy, and the pane then sends the cells concerned
// their item, from which a cell derives its quantity, colour, picture, tooltip and cursor. A drop
// changes no item here: the pane broadcasts a move request, and the cells follow when
// notifications arrive. The cells share three image lists, which live as long as any cell does.
bool InvMaterialTypeShown(uint32_t type) {
    return type < CONST_MATERIAL_TYPE_COUNT && !(ConstItemGetMaterialType(type).flags & CONST_MATERIAL_NOT_STORED);
}

// The 1 keeps position 0 off child id 0, so ids start at 1, where the pane's OnRect starts its
// walk. There is no range check: the callers here test InvMaterialTypeShown first.
uint32_t InvMaterialCellId(uint32_t type) { return ConstItemGetMaterialType(type).position + 1u; }

namespace {

constexpr const char* kSource = "InvMaterial";
constexpr uint32_t kNone = CONST_MATERIAL_TYPE_NONE;
constexpr uint32_t kBorderLayerBit = 0x20, kBorderLayer = 7, kIconLayer = 8;
constexpr uint32_t kQuantityStyle = 0x28000;
constexpr uint32_t kIconsPerRow = 8, kIconSize = 16, kCells = 38;
constexpr uint32_t kBagItemType = 3;
constexpr uint32_t kCursorIconState = 42;
constexpr float    kCursorW = 39, kCursorH = 48, kCursorHotX = 19.5f, kCursorHotY = 24;
constexpr uint32_t kTipFlags = 255;
constexpr uint32_t kShift = 0x4;

// ------------------------------------------------------------ image lists
// Three lists of the cells' pictures (the cell frame with a material's icon
// blended on top): 0 bright, 1 as drawn, 2 dim. Made with the first cell,
// released with the last.
HFrameImageList s_lists[3] = {};
uint32_t        s_cellsLive = 0;

// The caller owns the returned texture and closes it. The adjustment is the list's index. A file
// that can't be loaded gives null, and the lists are then built without that layer.
HGrTexture Load(uint32_t file, int adjust) {
    char16_t name[4];
    FileNameFromId(file, name);
    HGrTexture t = GrTextureCreateFromFile(name, 64);
    if (!t) return nullptr;
    if (adjust == 0) GrTextureAdjustColors(t, 0.0f, 1.0f, 0.0f, 1.0f, 1.25f);
    if (adjust == 2) GrTextureAdjustColors(t, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
    return t;
}

void ListsAcquire() {
    if (s_cellsLive++) return;
    for (int k = 0; k < 3; ++k) {
        s_lists[k] = FrameImageListCreate(19, 7, 0x180, kIconSize, kIconSize);
        HGrTexture frame = Load(INV_MATERIAL_IMAGE_FRAME, k), icons = Load(INV_MATERIAL_IMAGE_ICONS, k);
        for (uint32_t i = 0; i < kCells && s_lists[k]; ++i) {
            // OnContent uses the material type as the cell index, so the cells must be handed out
            // in order from 0: picture i belongs to type i.
            const uint32_t cell = FrameImageListAllocCell(s_lists[k]);
            if (frame) FrameImageListBlit(s_lists[k], cell, frame, 0, 0, 0, 0);
            if (icons) {
                // Icons lie in rows of 8 squares of 16. Type 10 is in column 2 of row 1, so its
                // square runs from (32, 16) to (48, 32). It is drawn after the frame, which would
                // otherwise cover it.
                const uint32_t x = (i % kIconsPerRow) * kIconSize, y = (i / kIconsPerRow) * kIconSize;
                FrameImageListBlitRect(s_lists[k], cell, 0, 0, icons, x, y, x + kIconSize, y + kIconSize, 1, 0);
            }
        }
        if (frame) HandleClose(frame);
        if (icons) HandleClose(icons);
    }
}

void ListsRelease() {
    // Does nothing at a count of 0, which would otherwise wrap to a huge value and stop the next
    // ListsAcquire from building the lists.
    if (!s_cellsLive || --s_cellsLive) return;
    for (HFrameImageList& l : s_lists)
        if (l) HandleClose(l), l = nullptr;
}

// ------------------------------------------------------------------- cell
class CInvElementSlot : public CUiFrame {
public:
    // The parameter is the material type alone; the item comes later by
    // INV_MATERIAL_CELL_MSG_SET_ITEM, so the cell first shows a quantity of 0. The quantity child
    // is created before Refresh, which looks it up to set its text.
    void OnCreate(uintptr_t w) override {
        ListsAcquire();
        type_ = uint32_t(w);
        FrameCreate(frame, kQuantityStyle, INV_MATERIAL_CELL_CHILD_QUANTITY, CtlTextProc, 0, nullptr);
        Refresh();
    }
    void OnDestroy() override { ListsRelease(); }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case INV_MATERIAL_CELL_MSG_LIGHT:
            lit_ = w != 0;
            Refresh();
            return true;
        case INV_MATERIAL_CELL_MSG_SET_ITEM:
            // All three calls below read item_, so it is set first. The pane also sends the item
            // the cell already has when its quantity changed, so an equal value must not be
            // skipped.
            item_ = uint32_t(w);
            Refresh();
            SetTooltip();
            RefreshCursor();
            return true;
        case INV_MATERIAL_CELL_MSG_STATE:
            if (l) *reinterpret_cast<InvMaterialCellState*>(l) = State();
            return true;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (m && m->button == 0 && !m->doubleClick) press_ = {m->x, m->y}, pressed_ = true;
            return true;
        }
        case FRAME_MSG_MOUSE_MOVE:
            if (const auto* m = reinterpret_cast<const FrameMouseRecord*>(w)) PickUp(m);
            return false;
        case FRAME_MSG_MOUSE_UP: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (!m || m->button != 0) return true;
            // A click needs a press that began here, a release over the cell and no drag in
            // between. Both flags are read before the next line clears them.
            const bool click = m->over && pressed_ && !dragging_;
            pressed_ = dragging_ = false;
            if (click) {
                const FramePoint p = FrameMapPoint(frame, {m->x, m->y}, FrameGetParent(frame));
                FrameNotifyParent(frame, INV_MATERIAL_CELL_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&p), 0);
            }
            return true;
        }
        case FRAME_MSG_DRAG_END: {
            const FrameId self = frame;
            FrameDetachCursorFrame();
            RefreshCursor();
            FrameNotifyParent(self, INV_MATERIAL_CELL_NOTIFY_DRAG_ENDED, w, 0);
            return true;
        }
        case FRAME_MSG_DRAG_MOVE: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (d && (d->value == INV_DRAG_ITEM || d->value == INV_DRAG_BAG_ITEM)) {
                if (d->result == 0) InvSetCursorFile(frame, INV_CURSOR_NO_DROP, INV_CURSOR_NO_OVERLAY);
                else InvSetCursorFile(frame, INV_CURSOR_DROP, 0);
            }
            return true;
        }
        default: return false;
        }
    }

    // The quantity text at (0, -3), leaving the icon's square at the right.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        // In a cell of 60 x 16 the text is 37 wide while the icon's square starts at 44, so 7 stay
        // free between them.
        if (const FrameId q = FrameGetChild(frame, INV_MATERIAL_CELL_CHILD_QUANTITY))
            FrameSetRect(q, {0, -3}, {info->width - 23, info->height});
    }

    // The icon of the chosen list in the square at the right end of the cell.
    void OnContent(uintptr_t w) override {
        const auto* r = reinterpret_cast<const FrameContentRecord*>(w);
        if (!r || !(r->layers & (1u << kIconLayer))) return;
        const InvMaterialCellState s = State();
        if (s_lists[s.list] && type_ < kCells)
            FrameAddImageListCell(frame, {r->width - r->height, 0, r->width, r->height}, s_lists[s.list], type_, kIconLayer,
                                  nullptr);
    }

private:
    InvMaterialCellState State() const {
        // The quantity is read afresh each time, so an item that is gone counts as 0. The order of
        // the cases matters: a lit cell is bright even when empty. A stack of 250 gives list 0
        // while lit and list 1 otherwise.
        const uint32_t q = item_ && ItemCliItemExists(item_) ? ItemCliItemGetQuantity(item_) : 0;
        if (lit_) return {type_, item_, q, INV_MATERIAL_COLOUR_LIT, 0};
        if (q > 0) return {type_, item_, q, INV_MATERIAL_COLOUR_HELD, 1};
        return {type_, item_, q, INV_MATERIAL_COLOUR_EMPTY, 2};
    }
    void Refresh() {
        const InvMaterialCellState s = State();
        if (const FrameId t = FrameGetChild(frame, INV_MATERIAL_CELL_CHILD_QUANTITY)) {
            CtlTextSetText(t, TextEncodeIdArgs(INV_MATERIAL_TEXT_QUANTITY, TEXT_PARAM_NUM1, s.quantity, TEXT_PARAM_END));
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&s.colour), 0);
        }
        FrameInvalidate(frame);
    }
    void SetTooltip() {
        // Without an item the cell would name its material (the material
        // tooltip of the item tooltips); until that exists it has none.
        if (!item_) {
            FrameClearTooltip(frame);
            return;
        }
        const GmTipItemParams tip{item_, kTipFlags};
        FrameSetTooltip(frame, 0, GmTipItemProc, &tip, sizeof tip);
        FrameSetTooltipPlacement(frame, 12, 3, {0, 0});
    }
    void RefreshCursor() {
        if (item_) {
            char16_t name[4];
            FileNameFromId(INV_CURSOR_HOLD, name);
            FrameSetCursorFile(frame, name, 7, 14);
        } else {
            FrameResetCursor(frame);
        }
    }
    void PickUp(const FrameMouseRecord* m) {
        if (!pressed_ || dragging_ || !item_) return;
        const float dx = m->x - press_.x, dy = m->y - press_.y;
        // Distances are compared as squares: a move of (2, 2) gives 8 and stays a click, (3, 0)
        // gives 9 and becomes a drag.
        if (dx * dx + dy * dy < 9) return;
        if (!ItemCliItemExists(item_)) {
            LogMsgA(LOG_LEVEL_ERROR, "%s: item %u is gone; it is not picked up", kSource, item_);
            return;
        }
        const GmCtlItemImageParams icon{kCursorIconState, 0, item_, GM_ITEM_SOURCE_ITEM};
        FrameAttachCursorFrame(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&icon), kCursorW, kCursorH, kCursorHotX,
                               kCursorHotY);
        // A bag travels as its own kind, which DragOver in the pane refuses.
        const uint32_t kind = ItemCliItemGetInfo(item_)->type == kBagItemType ? INV_DRAG_BAG_ITEM : INV_DRAG_ITEM;
        dragging_ = true;
        FrameBeginDrag(frame, 0, 0, kind, &item_, sizeof item_);
        FrameInvalidate(frame);
    }

    uint32_t   type_ = kNone, item_ = 0;
    FramePoint press_{0, 0};
    bool       pressed_ = false, dragging_ = false, lit_ = false;
};

// ------------------------------------------------------------------- pane
class CInvElementBag : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        FrameSetMouseMask(frame, 8, 0);
        bag_ = uint32_t(w);
        Read();
        // Every stored material has its cell, also before the bag arrived:
        // slot t of the bag holds material type t.
        for (uint32_t t = 0; t < CONST_MATERIAL_TYPE_COUNT; ++t) {
            if (!InvMaterialTypeShown(t)) continue;
            const FrameId cell = FrameCreate(frame, 0, InvMaterialCellId(t), InvElementSlotProc, t, nullptr);
            if (cell) FrameSendMessage(cell, INV_MATERIAL_CELL_MSG_SET_ITEM, ItemAt(t), 0);
            ++cells_;
        }
        for (uint32_t code : kNotes) FrameRegisterBroadcast(frame, code);
    }
    void OnDestroy() override {
        for (uint32_t code : kNotes) FrameUnregisterBroadcast(frame, code);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        // Valid only for messages that carry words. For ITEMCLI_NOTE_ITEM_CHANGED wparam is the
        // item id itself, and n must not be read there.
        const auto* n = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case FRAME_MSG_DROP_QUERY:
            if (w) DragOver(reinterpret_cast<const FrameDragRecord*>(w));
            return true;
        case FRAME_MSG_DROP_TARGET:
            if (!w) Leave();
            return true;
        case FRAME_MSG_DROPPED: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (d && d->value == INV_DRAG_ITEM && d->data)
                DropRequest(*static_cast<const uint32_t*>(d->data), (d->modifiers & kShift) != 0);
            // DropRequest has already cleared the highlight for a material with a cell. This
            // covers a drop it refused, where lit_ may hold a type that has no cell.
            if (lit_ != kNone) {
                lit_ = kNone;
                FrameInvalidate(frame);
            }
            return true;
        }
        case INV_MATERIAL_MSG_DROP:
            if (const auto* drop = reinterpret_cast<const InvSlotDrop*>(w)) DropRequest(drop->item, drop->split != 0);
            return true;
        case INV_MATERIAL_MSG_CELL_COUNT:
            *result = cells_;
            if (l) *reinterpret_cast<uint32_t*>(l) = cells_;
            return true;
        case INV_MATERIAL_MSG_LIT:
            *result = lit_;
            if (l) *reinterpret_cast<uint32_t*>(l) = lit_;
            return true;
        case ITEMCLI_NOTE_BAG_REPLACED:
            if (n && Mine(n[0]) && n[1] == bag_) {
                Read();
                // Goes over every type, not just the slots of the new bag, so that cells beyond a
                // shorter bag are emptied.
                for (uint32_t t = 0; t < CONST_MATERIAL_TYPE_COUNT; ++t) RefreshCell(t);
            }
            return true;
        case ITEMCLI_NOTE_SLOT_PLACED:
        case ITEMCLI_NOTE_SLOT_LEFT:
            // The words are agent, item, bag and slot. The limit on the slot keeps a stray number
            // from growing the copy without bound. Slot 12 in a copy of 10 enlarges it to 13, the
            // new entries 0.
            if (n && Mine(n[0]) && n[2] == bag_ && n[3] < 0x10000) {
                if (items_.size() <= n[3]) items_.resize(n[3] + 1, 0);
                items_[n[3]] = rec->msg == ITEMCLI_NOTE_SLOT_PLACED ? n[1] : 0;
                RefreshCell(n[3]);
            }
            return true;
        case ITEMCLI_NOTE_ITEM_CHANGED: {
            const uint32_t item = uint32_t(w);
            Read();
            // The cell is sent the item it already holds, which makes it read the new quantity. An
            // item from elsewhere matches no slot, and no cell is told.
            for (uint32_t t = 0; t < items_.size() && t < CONST_MATERIAL_TYPE_COUNT; ++t)
                if (items_[t] == item) RefreshCell(t);
            return true;
        }
        default: return false;
        }
    }

    void OnContent(uintptr_t w) override {
        const auto* r = reinterpret_cast<const FrameContentRecord*>(w);
        if (!r || !(r->layers & kBorderLayerBit)) return;
        char16_t name[4];
        FileNameFromId(INV_MATERIAL_IMAGE_BORDER, name);
        FrameAddBorderImageThirds(frame, {0, 0, r->width, r->height}, name, {32, 32}, 0, 0, kBorderLayer, nullptr);
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n && n->code == INV_MATERIAL_CELL_NOTIFY_DRAG_ENDED)
            FrameNotifyParent(frame, INV_MATERIAL_NOTIFY_DRAG_ENDED, n->wparam, 0);
    }

    // Rows of three cells of 60 x 16 at x = 4, 74 and 144, the first row at
    // the top, each further row 20 lower.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        uint32_t i = 0;
        for (uint32_t id = 1; id <= CONST_MATERIAL_TYPE_COUNT; ++id) {
            // i counts the cells found, not the ids, so ids without a cell leave no gap. y grows
            // upwards: the fifth cell (i = 4) lands at x 74, its lower edge 40 below the pane's
            // top.
            const FrameId cell = FrameGetChild(frame, id);
            if (!cell) continue;
            FrameSetRect(cell, {4.0f + 70.0f * float(i % 3), info->height - 20.0f - 20.0f * float(i / 3)}, {60, 16});
            ++i;
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        q->answer[0] = 208;
        // Rows are rounded up: 36 cells make 12 rows and a height of 244, 37 make 13 and 264.
        q->answer[1] = 4.0f + 20.0f * float((cells_ + 2) / 3);
    }

private:
    // Used both to register and to unregister, so the two stay in step; a notification that Handle
    // is to receive has to be listed here.
    static constexpr uint32_t kNotes[4] = {ITEMCLI_NOTE_BAG_REPLACED, ITEMCLI_NOTE_SLOT_PLACED, ITEMCLI_NOTE_SLOT_LEFT,
                                           ITEMCLI_NOTE_ITEM_CHANGED};

    static bool Mine(uint32_t agent) { return ItemCliHasControlledInventory() && agent == ItemCliGetInventoryAgent(); }
    // Gives kNone for no item and for one that is gone, so callers need just InvMaterialTypeShown
    // to refuse both.
    static uint32_t TypeOf(uint32_t item) {
        return item && ItemCliItemExists(item) ? ItemCliItemGetMaterialType(item) : kNone;
    }
    void Read() {
        // Cleared first, so that without a controlled inventory the pane shows empty cells, not
        // the last contents.
        items_.clear();
        if (ItemCliHasControlledInventory()) ItemCliBagGetItems(bag_, &items_);
    }
    uint32_t ItemAt(uint32_t slot) const { return slot < items_.size() ? items_[slot] : 0; }
    FrameId  Cell(uint32_t type) const {
        return InvMaterialTypeShown(type) ? FrameGetChild(frame, InvMaterialCellId(type)) : 0;
    }
    void RefreshCell(uint32_t slot) {
        if (const FrameId c = Cell(slot)) FrameSendMessage(c, INV_MATERIAL_CELL_MSG_SET_ITEM, ItemAt(slot), 0);
    }
    void Light(uint32_t type, bool on) const {
        if (const FrameId c = Cell(type)) FrameSendMessage(c, INV_MATERIAL_CELL_MSG_LIGHT, on, 0);
    }

    void DragOver(const FrameDragRecord* d) {
        int32_t answer = 0;
        uint32_t m = kNone;
        if (d->value == INV_DRAG_ITEM && d->data) {
            m = TypeOf(*static_cast<const uint32_t*>(d->data));
            if (InvMaterialTypeShown(m)) answer = INV_MATERIAL_DROP_ANSWER;
        }
        // The answer is written before the early return below, since each query needs one, also
        // when the highlight stays the same.
        if (d->result) *reinterpret_cast<int32_t*>(d->result) = answer;
        if (m == lit_) return;
        if (lit_ != kNone) Light(lit_, false);
        // lit_ takes the type even if it has no cell: nothing is lit then, but the next query for
        // the same item returns early.
        lit_ = m;
        if (InvMaterialTypeShown(m)) Light(m, true);
        FrameInvalidate(frame);
    }
    void Leave() {
        if (lit_ != kNone) Light(lit_, false);
        lit_ = kNone;
    }
    void DropRequest(uint32_t item, bool split) {
        const uint32_t t = TypeOf(item);
        if (!InvMaterialTypeShown(t)) return;
        Light(t, false);
        lit_ = kNone;
        // The slot asked for is the material type. A split needs at least 2 in the stack: Shift
        // with a single piece gives 0 and asks to move it whole.
        const uint32_t words[4] = {item, bag_, t, split && ItemCliItemGetQuantity(item) >= 2 ? 1u : 0u};
        FrameBroadcast(INV_NOTIFY_MOVE, reinterpret_cast<uintptr_t>(words), 0);
    }

    uint32_t              bag_ = INV_MATERIAL_BAG, cells_ = 0, lit_ = kNone;
    // Entry t is the item in slot t, 0 for none. The copy may be shorter than the number of types;
    // ItemAt reads missing slots as empty.
    std::vector<uint32_t> items_;
};

}  // namespace

uint32_t InvElementBagProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvElementBag>::Proc(rec, wparam, lparam);
}

uint32_t InvElementSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvElementSlot>::Proc(rec, wparam, lparam);
}
