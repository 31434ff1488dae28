/*
 * Shows item tooltips through six frame procedures that share one handler, Tip, and differ only in
 * the kind and mode they pass to it. Creation copies the caller's parameter block into a
 * CGmTipItem kept in the frame's user data, builds the text children and fills them. An
 * item-changed broadcast runs the same composing step again, so the texts follow the item while
 * the box is open. Size queries and placement walk the same rows separately, so a change to a gap
 * or row in one has to be made in the other.
 */
#include "Ui/Game/GmTip.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmItemHelpers.h"

namespace {

constexpr uint32_t kTextEmpty = 1;
constexpr uint32_t kTextBatch = 1060, kTextBatchNone = 1061;
constexpr uint32_t kTitleStyle = 7;
constexpr uint32_t kTextChildStyle = 0x300;
constexpr uint32_t kPlaceStack = 0x114, kTrimTop = 0x10;
constexpr float    kTitleGap = 5;

enum Kind : uint32_t { KIND_SINGLE, KIND_QUANTITY, KIND_PAIR, KIND_BATCH };

// State of one open tooltip, allocated in Create and deleted on the destroy message. The second
// item slot stays 0 except for pairs, and quantity and batch stay 0 outside their own kinds.
struct CGmTipItem {
    FrameId  frame;
    Kind     kind;
    uint32_t item[2];
    uint32_t quantity;  // the quantity tooltip's shown quantity
    uint32_t batch;     // the batch tooltip's batch size
    uint32_t flags;
    uint32_t mode;
    bool     ownerLevel;
};

CGmTipItem* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CGmTipItem*>(*rec->userData); }

// The level of the character that owns an inventory item, 0 when the item
// lies in no known character's inventory.
uint32_t OwnerLevel(uint32_t item) {
    // Two lookups are needed: the item gives its inventory's agent, and that agent gives the
    // character wearing or carrying it. A miss at either step ends in level 0.
    const AgentId inventory = ItemCliItemGetInventoryAgent(item);
    if (!inventory) return 0;
    const AgentId owner = GmItemGetEquipmentOwner(inventory);
    return owner && AvCharExists(owner) ? AvCharGetLevel(owner) : 0;
}

// Composes one item's name into `title` and its description into `body`.
// An item the client no longer holds (the server removed it while the
// pointer rested on its icon) shows empty texts.
void Compose(FrameId title, FrameId body, uint32_t x, uint32_t quantity, uint32_t flags, bool ownerLevel,
             uint32_t mode) {
    ASSERT(x != 0);
    const ItemCliText16 *name = nullptr, *description = nullptr;
    switch (mode) {
    case GM_TIP_MODE_PVP_ITEM:
        // An id at or beyond the table's count is not looked up. Both texts then stay null and are
        // shown as empty.
        if (x < ITEMCLI_PVP_ITEM_COUNT) ItemCliPvpItemGetTexts(x, flags, &description, &name);
        break;
    case GM_TIP_MODE_UPGRADE:
        if (x < ITEMCLI_PVP_UPGRADE_COUNT) ItemCliPvpUpgradeGetTexts(x, flags, 0, nullptr, &description, &name);
        break;
    default:
        if (!ItemCliItemExists(x)) {
            LogMsgA(LOG_LEVEL_NOTICE, "GmTipItem: item %u is no longer known; its tooltip shows no texts", x);
            break;
        }
        ItemCliItemGetTexts(x, flags, quantity, ownerLevel ? OwnerLevel(x) : 0, &description, &name);
        break;
    }
    if (title) {
        // A null text is replaced by the empty text instead of being skipped; otherwise the child
        // would keep showing the previous composition.
        CtlTextMlSetText(title, name ? name : TextEncodeId(kTextEmpty));
        FrameSetTextStyle(title, kTitleStyle);
    }
    if (body) CtlTextMlSetText(body, description ? description : TextEncodeId(kTextEmpty));
}

FrameId Child(const CGmTipItem* t, uint32_t id) { return FrameGetChild(t->frame, id); }

void ComposeFirst(const CGmTipItem* t) {
    // Kinds other than the quantity tooltip pass 0 here, so a batch tooltip's title does not carry
    // its batch size.
    const uint32_t quantity = t->kind == KIND_QUANTITY ? t->quantity : 0;
    Compose(Child(t, GM_TIP_CHILD_TITLE), Child(t, GM_TIP_CHILD_BODY), t->item[0], quantity, t->flags,
            t->ownerLevel, t->mode);
}
// The second item of a pair is composed as a plain inventory item, without the owner's level,
// whatever the first one uses.
void ComposeSecond(const CGmTipItem* t) {
    Compose(Child(t, GM_TIP_CHILD_TITLE2), Child(t, GM_TIP_CHILD_BODY2), t->item[1], 0, t->flags, false,
            GM_TIP_MODE_ITEM);
}
// The batch tooltip's line: how many whole batches the stack holds.
void ComposeBatch(const CGmTipItem* t) {
    const FrameId line = Child(t, GM_TIP_CHILD_BODY2);
    if (!line || !ItemCliItemExists(t->item[0])) return;
    // Integer division drops the incomplete batch. With 23 in the stack and a batch of 5, n is 4
    // and the line gets the numbers 4 and 5; with 3 in the stack n is 0 and the other text gets
    // just the 5.
    const uint32_t        n = ItemCliItemGetQuantity(t->item[0]) / t->batch;
    const ItemCliText16*  name = ItemCliItemGetDescription(t->item[0], t->flags, 0);
    const uint16_t*       text =
        n ? TextEncodeIdArgs(kTextBatch, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, n, TEXT_PARAM_NUM2, t->batch,
                             TEXT_PARAM_END)
          : TextEncodeIdArgs(kTextBatchNone, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, t->batch, TEXT_PARAM_END);
    CtlTextMlSetText(line, text);
}

FrameId MakeText(FrameId parent, uint32_t id) {
    const FrameId f = FrameCreate(parent, kTextChildStyle, id, CtlTextMlProc, 0, nullptr);
    FrameSetMouseMask(f, 0, 0xFFFFFFFFu);
    return f;
}

// Reads the parameter block as 32-bit words whose meaning depends on the kind: the item is first
// and the flags are last, at index 1 for a single item and index 2 for the others. The children
// have to exist before the compose calls, which find them by id and pass over a missing one.
void Create(FrameMsgRecord* rec, Kind kind, uint32_t mode, uintptr_t wparam) {
    ASSERT(*rec->userData == 0);
    const auto* w = reinterpret_cast<const uint32_t*>(wparam);
    ASSERT(w != nullptr);
    auto* t = new CGmTipItem{rec->frame, kind, {w[0], 0}, 0, 0, 0, mode, false};
    *rec->userData = reinterpret_cast<uintptr_t>(t);
    switch (kind) {
    case KIND_SINGLE:
        t->flags = w[1];
        // Read once at creation and for single items alone; changing the frame style later has no
        // effect on the texts.
        t->ownerLevel = FrameTestStyle(rec->frame, GM_TIP_STYLE_OWNER_LEVEL) != 0;
        break;
    case KIND_QUANTITY: t->quantity = w[1], t->flags = w[2]; break;
    case KIND_PAIR: t->item[1] = w[1], t->flags = w[2]; break;
    case KIND_BATCH:
        t->batch = w[1], t->flags = w[2];
        // ComposeBatch divides by this value.
        ASSERT(t->batch != 0);
        break;
    }
    MakeText(rec->frame, GM_TIP_CHILD_TITLE);
    MakeText(rec->frame, GM_TIP_CHILD_BODY);
    // The batch line uses the same child id as a pair's second body. A tooltip has one kind for
    // its whole life, so the two never meet.
    if (kind == KIND_BATCH) FrameCreate(rec->frame, 0, GM_TIP_CHILD_BODY2, CtlTextMlProc, 0, nullptr);
    ComposeFirst(t);
    if (kind == KIND_PAIR) {
        MakeText(rec->frame, GM_TIP_CHILD_TITLE2);
        MakeText(rec->frame, GM_TIP_CHILD_BODY2);
        ComposeSecond(t);
    }
    if (kind == KIND_BATCH) ComposeBatch(t);
    FrameRegisterBroadcast(rec->frame, ITEMCLI_NOTE_ITEM_CHANGED);
}

// A pair may hold the same item twice, so both halves are tested independently instead of stopping
// at the first match.
void OnItemChanged(const CGmTipItem* t, uint32_t item) {
    if (!item) return;
    if (t->item[0] == item) {
        ComposeFirst(t);
        if (t->kind == KIND_BATCH) ComposeBatch(t);
    }
    if (t->kind == KIND_PAIR && t->item[1] == item) ComposeSecond(t);
}

// Places a title and its body from the top of `r`.
void PlacePair(FrameId title, FrameId body, FrameRect* r) {
    if (title) FramePlace(title, kPlaceStack, r, nullptr);
    FrameRectTrim(kTrimTop, r, kTitleGap);
    if (body) FramePlace(body, kPlaceStack, r, nullptr);
}

void Layout(const CGmTipItem* t, const FrameClientInfo* info) {
    FrameRect     r{0, 0, info->width, info->height};
    const float   font = FrameGetFontHeight(t->frame);
    PlacePair(Child(t, GM_TIP_CHILD_TITLE), Child(t, GM_TIP_CHILD_BODY), &r);
    if (t->kind == KIND_PAIR) {
        // Half a font height separates the two items of a pair, while the batch line below gets a
        // full one. SizeQuery adds the same amounts.
        FrameRectTrim(kTrimTop, &r, font * 0.5f);
        PlacePair(Child(t, GM_TIP_CHILD_TITLE2), Child(t, GM_TIP_CHILD_BODY2), &r);
    } else if (t->kind == KIND_BATCH) {
        FrameRectTrim(kTrimTop, &r, font);
        if (const FrameId line = Child(t, GM_TIP_CHILD_BODY2)) FramePlace(line, kPlaceStack, &r, nullptr);
    }
}

FrameSize Measure(FrameId f, FrameSize avail) { return f ? FrameMeasure(f, avail) : FrameSize{0, 0}; }

// A title over its body in {w, h}: the body gets what the title leaves.
FrameSize MeasurePair(FrameId title, FrameId body, float w, float h) {
    const FrameSize ts = Measure(title, {w, h});
    const float     tw = std::min(std::max(ts.width, 0.0f), w), th = std::min(ts.height, h);
    const FrameSize bs = Measure(body, {w, h - th});
    float           height = th;
    if (bs.height != 0) height = std::min(height + kTitleGap, h);
    height = std::min(height + bs.height, h);
    return {std::min(std::max(tw, bs.width), w), height};
}

void SizeQuery(const CGmTipItem* t, FrameSizeQuery* q) {
    const float     w = std::min(q->availWidth, GM_TIP_MAX_WIDTH), h = q->availHeight;
    const float     font = FrameGetFontHeight(t->frame);
    const FrameSize first = MeasurePair(Child(t, GM_TIP_CHILD_TITLE), Child(t, GM_TIP_CHILD_BODY), w, h);
    FrameSize       answer = first;
    if (t->kind == KIND_PAIR) {
        const FrameSize second = MeasurePair(Child(t, GM_TIP_CHILD_TITLE2), Child(t, GM_TIP_CHILD_BODY2), w,
                                             std::max(0.0f, h - first.height));
        answer = {std::max(first.width, second.width), first.height + second.height + font * 0.5f};
    } else if (t->kind == KIND_BATCH) {
        const float     h0 = std::min(h, first.height + font);
        const FrameSize line = Measure(Child(t, GM_TIP_CHILD_BODY2), {w, h - h0});
        answer = {std::min(std::max(first.width, line.width), w), std::min(h, h0 + line.height)};
    }
    q->answer[0] = answer.width;
    q->answer[1] = answer.height;
}

// The class query is answered without touching the user data. Layout, size and item messages fetch
// the state only when there is a frame, and do nothing if it is null, as it is before creation and
// after destruction.
uint32_t Tip(Kind kind, uint32_t mode, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(wparam)); break;
    case FRAME_MSG_CREATE: Create(rec, kind, mode, wparam); break;
    case FRAME_MSG_DESTROY:
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const CGmTipItem* t = frame ? Of(rec) : nullptr)
            Layout(t, reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (const CGmTipItem* t = frame ? Of(rec) : nullptr) SizeQuery(t, reinterpret_cast<FrameSizeQuery*>(wparam));
        break;
    case ITEMCLI_NOTE_ITEM_CHANGED:
        if (const CGmTipItem* t = frame ? Of(rec) : nullptr; t && wparam)
            OnItemChanged(t, *reinterpret_cast<const uint32_t*>(wparam));
        break;
    default: break;
    }
    // Handling a message may have destroyed the frame; the record is then not passed on to the
    // next handler.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

uint32_t GmTipItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_SINGLE, GM_TIP_MODE_ITEM, rec, w, l);
}
uint32_t GmTipPvpItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_SINGLE, GM_TIP_MODE_PVP_ITEM, rec, w, l);
}
uint32_t GmTipUpgradeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_SINGLE, GM_TIP_MODE_UPGRADE, rec, w, l);
}
uint32_t GmTipItemQuantityProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_QUANTITY, GM_TIP_MODE_ITEM, rec, w, l);
}
uint32_t GmTipItemPairProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_PAIR, GM_TIP_MODE_ITEM, rec, w, l);
}
uint32_t GmTipItemBatchProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(KIND_BATCH, GM_TIP_MODE_ITEM, rec, w, l);
}

void GmTipBindControlProcs() {
    // Static, so the address handed over stays valid after this function returns. The entries are
    // positional and share one signature, so the compiler would not notice two of them being
    // swapped.
    static const GmCtlItemTipSource kTips{GmTipItemProc, GmTipItemQuantityProc, GmTipPvpItemProc, GmTipUpgradeProc};
    GmCtlItemImageSetTipSource(&kTips);
}
