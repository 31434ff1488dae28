// The vendor item row (see VnItem.h).
#include "Ui/Game/Vendor/VnItem.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Vendor/PlaceholderVnRowServices.h"

namespace {

// Runs one item row of the vendor lists: a picture, a name, a selection mark and, in the detail
// style, a scrollable description. VnItemProc creates the row object with the frame and finds it
// again by frame id for later messages, which VnItemDispatch and RowProcBody answer. A new item, a
// new quantity and a change notification all end in Refresh, which reads the texts from the item
// client again. The row stores just the item id and a quantity, so the item may disappear while
// the row still names it.
constexpr const char* kSource = "VnItem";
constexpr uint32_t kChildStyle = 0x300;
constexpr uint32_t kDescViewStyle = 0x20000;
constexpr uint32_t kDescTextStyle = 0x40000;
constexpr uint32_t kNameTextFlags = 16;
constexpr uint32_t kDetailTextStyle = 7;
constexpr uint32_t kImageFlagsMarked = 0x42, kImageFlagsPlain = 0x02;
constexpr uint32_t kNoEquipSlot = 9;
constexpr uint32_t kTipAllFlags = 255;
// One list for both subscribing and unsubscribing, so the two stay matched when a notification is
// added.
const uint32_t kNotes[] = {VN_ITEM_NOTE_ICON_CHANGED, VN_ITEM_NOTE_ITEM_CHANGED};

bool Detail(const CVnItem* r) { return FrameTestStyle(r->frame, VN_ITEM_STYLE_DETAIL); }
FrameId Child(const CVnItem* r, uint32_t id) { return FrameGetChild(r->frame, id); }

uint32_t RowProcBody(CVnItem* r, FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_MOUSE_DOWN:
        VnItemClick(r->frame, reinterpret_cast<const FrameMouseRecord*>(w));
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_HOVER:
        // Detail rows show a single item and take no hover highlight.
        if (!Detail(r))
            if (const FrameId sel = Child(r, VN_ITEM_CHILD_SELECTION))
                FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT1, w, 0);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_MOVED:  // the tooltip follows the row
        VnItemPlaceTooltip(r->frame);
        return FrameCallNext(rec, w, l);
    case VN_ITEM_MSG_DESELECT:
    case VN_ITEM_MSG_SELECT:
        // Both messages share this path: the comparison yields 1 for select and 0 for deselect.
        if (const FrameId sel = Child(r, VN_ITEM_CHILD_SELECTION))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT2, rec->msg == VN_ITEM_MSG_SELECT, 0);
        return 0;
    // Drops the id alone; the children keep their contents until another item is set. With id 0
    // the row also ignores the change notifications below.
    case VN_ITEM_MSG_CLEAR: r->item = 0; return 0;
    case VN_ITEM_MSG_GET_ITEM_73:
    case VN_ITEM_MSG_GET_ITEM:
        // The id is given both through the optional pointer and as the result, so a caller may
        // pass 0 and use the return value.
        if (w) *reinterpret_cast<uint32_t*>(w) = r->item;
        return r->item;
    case VN_ITEM_MSG_SET_ITEM:
        if (w) VnItemSetItem(r, reinterpret_cast<const uint32_t*>(w));
        return 0;
    case VN_ITEM_MSG_SET_QUANTITY:
        // An unchanged quantity skips rebuilding the texts. Quantity 0 means the item's own
        // quantity is shown.
        if (r->quantity != uint32_t(w)) {
            r->quantity = uint32_t(w);
            r->Refresh(false);
        }
        return 0;
    case VN_ITEM_NOTE_ITEM_CHANGED:
        // The notification names one item and reaches every subscribed row, so each compares ids;
        // testing r->item keeps an empty row from matching id 0.
        if (w && r->item && *reinterpret_cast<const uint32_t*>(w) == r->item) r->Refresh(false);
        return 0;
    case VN_ITEM_NOTE_ICON_CHANGED:
        if (w && r->item && *reinterpret_cast<const uint32_t*>(w) == r->item) {
            // The texts do not depend on the icon, so only the image's flags are set and the image
            // redrawn.
            VnItemSetImageFlags(r);
            if (const FrameId img = Child(r, VN_ITEM_CHILD_IMAGE)) FrameInvalidate(img);
        }
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

}  // namespace

void CVnItem::Refresh(bool firstTime) { VnItemRefresh(this, firstTime); }
void CVnItem::SetTooltip() { VnItemSetTooltip(this); }

// A frame can have one row object at most; a second registration would make the lookup by frame
// ambiguous.
void VnItemRegister(CVnItem* row) {
    ASSERT_AT(row && !VnItemFind(row->frame), kSource, __LINE__);
    GmLive<CVnItem>::Add(row);
}

CVnItem* VnItemFind(FrameId frame) { return frame ? GmLive<CVnItem>::Find(frame) : nullptr; }

uint32_t VnItemGetItem(FrameId row) {
    // Stays 0, meaning no item, when the frame is invalid or does not answer the message.
    uint32_t item = 0;
    if (FrameIsValid(row)) FrameSendMessage(row, VN_ITEM_MSG_GET_ITEM, reinterpret_cast<uintptr_t>(&item), 0);
    return item;
}

uint32_t VnItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    CVnItem* r = VnItemFind(rec->frame);
    if (rec->msg == FRAME_MSG_CREATE) {
        ASSERT_AT(!r, kSource, __LINE__);
        r = new CVnItem(rec->frame);
        // Registered before the children are made, so a message reaching the row during their
        // creation already finds its object.
        VnItemRegister(r);
        VnItemCreate(r, reinterpret_cast<const uint32_t*>(w));
        return FrameCallNext(rec, w, l);
    }
    if (!r) return FrameCallNext(rec, w, l);
    return VnItemDispatch(r, rec, w, l);
}

uint32_t VnItemDispatch(CVnItem* r, FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_DESTROY) {
        GmSubscribe(rec->frame, kNotes, false);
        GmLive<CVnItem>::Remove(r);
        return FrameCallNext(rec, w, l);
    }
    return RowProcBody(r, rec, w, l);
}

// Children come first, then the form that lays them out, then the item, because setting an item
// sends to children that must exist. A null record or an id of 0 leaves the row empty.
void VnItemCreate(CVnItem* r, const uint32_t* record) {
    const FrameId f = r->frame;
    GmSubscribe(f, kNotes, true);
    const GmCtlItemImageParams image{2, 0, 0, 0};
    FrameCreate(f, kChildStyle, VN_ITEM_CHILD_IMAGE, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&image),
                u"ImgItem");
    if (const FrameId name = FrameCreate(f, kChildStyle, VN_ITEM_CHILD_NAME, CtlTextMlProc, 0, u"TxtName")) {
        FrameSetMouseMask(name, 0, ~0u);
        FrameSendMessage(name, CTL_TEXTML_SET_TEXT_FLAGS, kNameTextFlags, 0);
        if (Detail(r)) FrameSetTextStyle(name, kDetailTextStyle);
    }
    if (const FrameId sel = FrameCreate(f, kChildStyle, VN_ITEM_CHILD_SELECTION, GmCtlSelectionProc, 0, u"Selection"))
        FrameSetLayer(sel, -1);
    if (Detail(r)) {
        // The description text is the content of a scrolling view, not a direct child, so
        // VnItemRefresh has to ask the view for it.
        const CtlViewContent content{kDescTextStyle, CtlTextMlProc, 0};
        FrameCreate(f, kChildStyle | kDescViewStyle, VN_ITEM_CHILD_DESC, UiCtlViewSkinProc,
                    reinterpret_cast<uintptr_t>(&content), u"TxtDesc");
    }
    if (FrameTestStyle(f, VN_ITEM_STYLE_FORM)) FrameApplyForm(f, Detail(r) ? u"VnItem-Detail" : u"VnItem");
    if (record && record[0]) VnItemSetItem(r, record);
}

void VnItemSetItem(CVnItem* r, const uint32_t* record) {
    // Stored first, since the picture, the tooltip and the refresh below all work from r->item.
    // The row's quantity is left as it was.
    r->item = record[0];
    const GmCtlItemImageShow show{0, r->item, 0};
    if (const FrameId img = Child(r, VN_ITEM_CHILD_IMAGE))
        FrameSendMessage(img, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
    if (!Detail(r)) r->SetTooltip();
    r->Refresh(true);
}

// Marks an item that belongs to an equipment set or sits in an equipment slot. A placed item with
// set mask 0 and slot 9 stays plain; the same item in slot 2 is marked. Existence is tested before
// the item is asked for anything else.
void VnItemSetImageFlags(CVnItem* r) {
    const bool marked = r->item && ItemCliItemExists(r->item) && ItemCliItemIsPlaced(r->item) &&
                        (ItemCliItemGetEquipSetMask(r->item) != 0 || ItemCliItemGetEquipSlot(r->item) != kNoEquipSlot);
    if (const FrameId img = Child(r, VN_ITEM_CHILD_IMAGE))
        FrameSendMessage(img, GM_ITEM_IMAGE_MSG_SET_FLAGS, marked ? kImageFlagsMarked : kImageFlagsPlain, 0);
}

void VnItemRefresh(CVnItem* r, bool) {
    // Done before the existence test, so an item that has gone loses its mark although its texts
    // stay.
    VnItemSetImageFlags(r);
    if (!r->item || !ItemCliItemExists(r->item)) return;
    // With quantity 5 the texts are asked for with that number; with 0 the flag for the item's own
    // quantity is used instead.
    const uint8_t base = r->quantity ? VN_ITEM_FLAGS_QUANTITY : VN_ITEM_FLAGS_OWN_QUANTITY;
    uint8_t flags = base;
    r->AdjustTextFlags(&flags);
    const ItemCliText16 *name = nullptr, *desc = nullptr;
    ItemCliItemGetTextsDefault(r->item, flags, r->quantity, &desc, &name);
    if (const FrameId n = Child(r, VN_ITEM_CHILD_NAME)) CtlTextMlSetText(n, name ? name : TextEncodeId(VN_ITEM_TEXT_EMPTY));
    if (!Detail(r)) return;
    // AdjustTextFlags is meant for the name alone. If it changed the flags, the description is
    // fetched again with the unadjusted ones; if not, the first fetch already fits.
    if (flags != base) ItemCliItemGetTextsDefault(r->item, base, r->quantity, &desc, nullptr);
    // A null and an empty description both become the VN_ITEM_TEXT_EMPTY text, which replaces what
    // the previous item left in the view.
    const ItemCliText16* shown = desc && *desc ? desc : TextEncodeId(VN_ITEM_TEXT_EMPTY);
    if (const FrameId view = Child(r, VN_ITEM_CHILD_DESC))
        if (const FrameId text = CtlViewGetContent(view)) CtlTextMlSetText(text, shown);
}

// The parameters carry the id held at this moment, so this has to run again whenever the row gets
// another item, as VnItemSetItem does.
void VnItemSetTooltip(CVnItem* r) {
    const GmTipItemParams tip{r->item, kTipAllFlags};
    FrameSetTooltip(r->frame, 0, GmTipItemProc, &tip, sizeof tip);
}
