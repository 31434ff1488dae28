// The trash (see InvTrash.h).
#include "Ui/Game/Inventory/InvTrash.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

// Takes an item or bag dropped on the trash, asks the player to confirm and then asks the item
// client to destroy it. Answer judges both the hovering drag and the final drop, so the two follow
// one rule. The item id travels as user data of the confirm box, and the box's notification brings
// it back for a last existence check.
constexpr uint32_t kBackpack = 0;

// The answer to a drag over the trash: an item, or a bag item whose bag is
// empty and not the backpack.
int32_t Answer(uint32_t kind, const void* data) {
    if ((kind != INV_DRAG_ITEM && kind != INV_DRAG_BAG_ITEM) || !data) return INV_DROP_REFUSE;
    const uint32_t item = *static_cast<const uint32_t*>(data);
    if (!item || !ItemCliItemExists(item)) return INV_DROP_REFUSE;
    if (kind == INV_DRAG_BAG_ITEM) {
        // Both start at values that pass the test below, so a refusal needs the call to report
        // contents or the backpack's index 0.
        uint32_t index = ITEMCLI_BAG_NONE, count = 0;
        ItemCliItemGetProvidedBag(item, &index, &count);
        if (count != 0 || index == kBackpack) return INV_DROP_REFUSE;
    }
    return INV_TRASH_DROP_ANSWER;
}

void Confirm(FrameId trash, uint32_t item) {
    // A second drop replaces the open question, so only one box uses the child id and the newest
    // item is the one asked about.
    if (const FrameId old = FrameGetChild(trash, INV_TRASH_CHILD_BOX)) FrameDestroy(old);
    const uint16_t* prompt =
        TextEncodeIdArgs(INV_TRASH_TEXT_CONFIRM, TEXT_PARAM_SEG1,
                         ItemCliItemGetDescription(item, 255, ItemCliItemGetQuantity(item)), TEXT_PARAM_END);
    const FrameId box = DlgMsg(trash, INV_TRASH_BOX_STYLE, INV_TRASH_CHILD_BOX, prompt);
    if (!box) return;
    FrameAddHandler(box, UiCtlDlgProc, 0);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, INV_TRASH_TEXT_YES);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON2, INV_TRASH_TEXT_NO);
    // The yes handler finds the item only through this value.
    FrameSetUserData(box, item);
}

}  // namespace

uint32_t InvTrashProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        FrameSetMouseMask(frame, 8, 0);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_PAINT: {
        const auto* r = reinterpret_cast<const FrameContentRecord*>(w);
        if (r && (r->layers & (1u << INV_TRASH_CONTENT_LAYER))) {
            char16_t name[4];
            FileNameFromId(INV_TRASH_IMAGE, name);
            // The whole 32 by 32 picture is stretched over the frame, whatever size the layout
            // gave it.
            const uint32_t source[4] = {0, 0, 32, 32};
            FrameAddImageFile(frame, {0, 0, r->width, r->height}, name, {32, 32}, source, 0, 0,
                              INV_TRASH_CONTENT_LAYER, nullptr);
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (d && d->result) *reinterpret_cast<int32_t*>(d->result) = Answer(d->value, d->data);
        return 0;
    }
    case FRAME_MSG_DROPPED: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // Asked again because the item or bag may have changed since the hover; a match also means
        // data is not null.
        if (d && Answer(d->value, d->data) == INV_TRASH_DROP_ANSWER) Confirm(frame, *static_cast<const uint32_t*>(d->data));
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only the yes button destroys; other results from the box do nothing here.
        if (n && n->childId == INV_TRASH_CHILD_BOX && n->code == DLG_MSG_RESULT_BUTTON5) {
            const uint32_t item = uint32_t(FrameGetUserData(n->frame));
            // The item may have gone while the box was open (sold, moved
            // to another character, destroyed by the server).
            if (item && ItemCliItemExists(item)) ItemCliSendDestroyItem(item);
            else LogMsgA(LOG_LEVEL_NOTICE, "InvTrash: item %u is gone; nothing destroyed", item);
        }
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        // The bag row's layout gives the trash the size of a bag slot.
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The size is fixed, so the next handler is not asked.
        if (q && q->answer) q->answer[0] = 39, q->answer[1] = 48;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
