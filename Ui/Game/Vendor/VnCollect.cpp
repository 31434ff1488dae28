// The collector page (see VnCollect.h).
#include "Ui/Game/Vendor/VnCollect.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/VnElementCache.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnService.h"

namespace {

// Runs the collector's page: it finds the carried stacks whose collect value equals the wanted
// item's, tells the player how many pieces are lacking, and trades them for a chosen reward. The
// sorted stack list is filled once on creation and then kept current by inventory notices; each
// recount sets the covered flag, which together with a chosen reward decides whether the collect
// button shows. Collecting picks the stacks to pay with through VnCollectPay and sends one
// transaction. Without a wanted item the count is 0, so the page is covered from the start and
// gives the reward for nothing.
constexpr const char* kSource = "VnCollect";
constexpr uint32_t kMarked = 0x40;  // info flag: the item's collect value is the marked one
constexpr uint32_t kNoteItemPlaced = 0x100000EBu, kNoteItemLeft = 0x100000EEu;
constexpr float kButtonWidth = 100, kButtonHeight = 28, kRewardHeight = 104, kMinList = 90, kTopBand = 48;
// A text whose string parameter carries the NPC's words, so that plain text can go through the
// encoded text call.
constexpr uint32_t kTextLiteral = 8;
const uint32_t kItemNotes[] = {kNoteItemPlaced, kNoteItemLeft, VN_ITEM_NOTE_ITEM_CHANGED, VN_ITEM_NOTE_ICON_CHANGED};

// Items have two collect values and the wanted item's flag picks which one counts. The output is
// to be used only when this returns true.
bool CollectValue(uint32_t item, bool marked, uint32_t* value) {
    return marked ? ItemCliItemGetCollectValueAlt(item, value) != 0 : ItemCliItemGetCollectValue(item, value) != 0;
}

// A nonzero wanted means its collect value and count are known. It is set in OnCreate alone, which
// lets OnDestroy use it to decide whether item notices were subscribed.
class CVnCollect : public CUiFrame {
public:
    VnRequest             request{VN_KIND_COLLECT, false};
    // covered is the result of the last Update: the stacks hold at least wantedCount pieces.
    // marked must be the same for the wanted item and for the stacks compared with it.
    bool                  covered = false, marked = false;
    uint32_t              wantedCount = 0, wantedValue = 0, wanted = 0;
    // Must stay sorted and without repeats, since Holds, insertion and removal all use binary
    // search.
    std::vector<uint32_t> stacks;  // matching item ids, ascending

    void OnCreate(uintptr_t w) override {
        const auto* r = reinterpret_cast<const VnCollectRecord*>(w);
        ASSERT_AT(r && r->head.kind == VN_KIND_COLLECT, kSource, __LINE__);
        const FrameId f = frame;
        if (r->first && ItemCliItemExists(r->first)) {
            const ItemClient::ItemInfo* info = ItemCliItemGetInfo(r->first);
            marked = info && (info->itemFlags & kMarked);
            // wanted is assigned only once the value is found, so the rest of the page can take a
            // nonzero wanted as tradable.
            if (CollectValue(r->first, marked, &wantedValue)) {
                wanted = r->first;
                wantedCount = ItemCliItemGetQuantity(wanted);
            } else {
                // An item the client knows only in part has no collect value
                // yet: the page offers nothing to trade rather than matching
                // every stack of value 0.
                LogMsgA(LOG_LEVEL_ERROR, "VnCollect: wanted item %u has no collect value; nothing can be traded",
                        r->first);
                refused = true;
            }
        } else if (r->first) {
            LogMsgA(LOG_LEVEL_ERROR, "VnCollect: wanted item %u is unknown; nothing can be traded", r->first);
            refused = true;
        }
        // These three children exist only with a valid wanted item; later code looks each one up
        // and skips it when it is absent.
        if (wanted) {
            const GmCtlItemImageParams image{2, 0, wanted, 0};
            FrameCreate(f, 0x100, VN_COLLECT_CHILD_IMAGE, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&image),
                        nullptr);
            if (const FrameId t = FrameCreate(f, 0x28100, VN_COLLECT_CHILD_WANTED, CtlTextProc, 0, nullptr)) {
                FrameSetTextStyle(t, 9);
                CtlTextSetText(t, TextEncodeIdArgs(VN_COLLECT_TEXT_WANTED, TEXT_PARAM_NUM1, wantedCount, TEXT_PARAM_END));
            }
            if (const FrameId t = FrameCreate(f, 0x18100, VN_COLLECT_CHILD_LACKING, CtlTextProc, 0, nullptr))
                FrameSetTextStyle(t, 2);
        }
        if (const FrameId t = FrameCreate(f, 0x100, VN_COLLECT_CHILD_TEXT, CtlTextMlProc, 0, nullptr))
            CtlTextMlSetText(t, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, r->text ? r->text : u"",
                                                 TEXT_PARAM_END));
        // A refused item still gets the trade wording, since the NPC does ask for something; the
        // take wording is for a collector who wants nothing.
        if (const FrameId b = FrameCreate(f, 0x20100, VN_COLLECT_CHILD_COLLECT, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(b, TextEncodeId(wanted || refused ? VN_COLLECT_TEXT_TRADE : VN_COLLECT_TEXT_TAKE));
        if (const FrameId b = FrameCreate(f, 0x20100, VN_COLLECT_CHILD_EXIT, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(b, TextEncodeId(VN_TEXT_EXIT));
        FrameCreate(f, 0x3100, VN_COLLECT_CHILD_REWARD, VnItemProc, 0, nullptr);
        const CtlViewContent content{0x18100, CtlSelFrameListProc, 0};
        const FrameId view = FrameCreate(f, 0x20100, VN_COLLECT_CHILD_LIST, UiCtlViewSkinProc,
                                         reinterpret_cast<uintptr_t>(&content), nullptr);
        const FrameId list = view ? CtlViewGetContent(view) : 0;
        for (uint32_t i = 0; list && r->items && i < r->count; ++i) {
            const uint32_t item = r->items[i];
            // The item id is the row's key, so zero ids and repeated rewards are left out.
            if (!item || CtlFrameListGetItem(list, item)) continue;
            const uint32_t param[1] = {item};
            CtlFrameListAddItem(list, VN_ITEM_STYLE_FORM, item, VnItemProc, reinterpret_cast<uintptr_t>(param));
        }
        // Gather must run before Update, which counts the stacks it finds. From then on the item
        // notices subscribed below keep the list current.
        Gather();
        Update();
        if (wanted) GmSubscribe(f, kItemNotes, true);
        VnSubscribeRequests(f, true);
    }
    void OnDestroy() override {
        if (wanted) GmSubscribe(frame, kItemNotes, false);
        VnSubscribeRequests(frame, false);
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == VN_COLLECT_CHILD_LIST) {
            const FrameId reward = Child(VN_COLLECT_CHILD_REWARD);
            if (n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
                if (reward) FrameSendMessage(reward, VN_ITEM_MSG_CLEAR, 0, 0);
                ShowButton();
            } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
                const uint32_t item[1] = {uint32_t(n->wparam)};
                if (reward) FrameSendMessage(reward, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(item), 0);
                // The button is judged after the reward row has its new item, because ShowButton
                // reads the item from that row.
                ShowButton();
            } else if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam &&
                       reinterpret_cast<const FrameNotifyRecord*>(n->wparam)->code == 8) {
                // Acts as a press of the button, but only while it is shown, which means that a
                // reward is chosen and the count is covered.
                if (const FrameId b = Child(VN_COLLECT_CHILD_COLLECT); b && FrameIsShown(b)) Collect();
            }
        } else if (n->code == FRAME_NOTIFY_FIRST_USER) {
            if (n->childId == VN_COLLECT_CHILD_COLLECT) Collect();
            else if (n->childId == VN_COLLECT_CHILD_EXIT) VnNotifyClose(frame);
        }
    }

    // Lays the page out with y growing upwards from the bottom edge: count, image and text in a
    // band at the top, buttons at the bottom, the reward above them and the list in what remains.
    // x moves right past each child that exists, so with both count and image the text starts at
    // 52 + 43 = 95.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float width = info->width, height = info->height;
        float top = height, bottom = 0, x = 0;
        if (const FrameId t = Child(VN_COLLECT_CHILD_WANTED)) {
            FrameSetRect(t, {0, top - kTopBand}, {48, kTopBand});
            x += 48 + 4;
        }
        if (const FrameId img = Child(VN_COLLECT_CHILD_IMAGE)) {
            FrameSetRect(img, {x, top - kTopBand}, {39, kTopBand});
            x += 39 + 4;
        }
        // The band is at least as high as the image when there is one; a longer text makes it
        // higher and pushes the list down.
        float band = wanted ? kTopBand : 0;
        if (const FrameId t = Child(VN_COLLECT_CHILD_TEXT)) {
            const float h = std::max(band, FrameMeasure(t, {width - x, 0}).height);
            FrameSetRect(t, {x, top - h}, {std::max(0.0f, width - x), h});
            band = h;
        }
        top -= band + 8;
        // Buttons are placed from the right edge, exit first. At width 400 exit starts at 300 and
        // collect at 196, leaving right at 192 as the end of the lacking text.
        float right = width;
        for (uint32_t id : {uint32_t(VN_COLLECT_CHILD_EXIT), uint32_t(VN_COLLECT_CHILD_COLLECT)}) {
            if (const FrameId b = Child(id)) FrameSetRect(b, {right - kButtonWidth, 0}, {kButtonWidth, kButtonHeight});
            right -= kButtonWidth + 4;
        }
        if (const FrameId l = Child(VN_COLLECT_CHILD_LACKING); l && FrameIsEnabled(l)) {
            const FrameSize s = FrameMeasure(l, {right, kButtonHeight});
            FrameSetRect(l, {std::max(0.0f, right - s.width), 0}, {s.width, kButtonHeight});
        }
        bottom = kButtonHeight + 5;
        if (const FrameId reward = Child(VN_COLLECT_CHILD_REWARD)) {
            // The reward gets room only if the list keeps 90. With a 48 band, height 300 leaves
            // 244 - 33 - 104 = 107, so it fits; height 280 leaves 87, so the reward is disabled
            // and the list takes its space.
            const bool room = top - bottom - kRewardHeight >= kMinList;
            FrameEnable(reward, room);
            if (room) {
                FrameSetRect(reward, {0, bottom}, {width, kRewardHeight});
                bottom += kRewardHeight;
            }
        }
        if (const FrameId view = Child(VN_COLLECT_CHILD_LIST))
            FrameSetRect(view, {0, bottom}, {width, std::max(0.0f, top - bottom)});
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_MSG_RESET: break;
        case VN_NOTE_REQUEST_DONE:
            if (request.Done(words)) VnPlaySound(VN_SOUND_CRAFT_DONE);
            break;
        case VN_NOTE_REQUEST_FAILED:
            if (request.Failed(words)) VnShowError(frame, VN_COLLECT_CHILD_ERROR, VN_KIND_COLLECT, words[1]);
            break;
        case kNoteItemPlaced:
            // Holds keeps a stack that is already listed, such as one placed again, from being
            // counted twice. Inserting at the lower bound keeps the order: 7 goes between 5 and 9.
            if (words && OwnCarried(words) && Matches(words[1]) && !Holds(words[1])) {
                stacks.insert(std::lower_bound(stacks.begin(), stacks.end(), words[1]), words[1]);
                // One more stack cannot undo a covered count, so the recount is skipped then.
                if (!covered) Update();
            }
            break;
        case kNoteItemLeft:
            if (words && OwnCarried(words) && Holds(words[1])) {
                // Holds was tested first, so the lower bound is the item itself; erasing at the
                // end of the list would be undefined.
                stacks.erase(std::lower_bound(stacks.begin(), stacks.end(), words[1]));
                Update();
            }
            break;
        case VN_ITEM_NOTE_ITEM_CHANGED:
            // A changed item may have a new quantity, so the pieces are counted again.
            if (words && Holds(words[0])) Update();
            break;
        case VN_ITEM_NOTE_ICON_CHANGED:
            if (words && words[0] == wanted)
                if (const FrameId img = Child(VN_COLLECT_CHILD_IMAGE)) FrameInvalidate(img);
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    // Tells a wanted item that could not be used from a collector who wants nothing. In both cases
    // wanted is 0, and without this flag the first would count as covered and offer the reward
    // free.
    bool refused = false;

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    // The notice words are agent, item and bag. Bags 0 to 4 are the carried ones; equipment, bag
    // 21, does not count.
    static bool OwnCarried(const uint32_t* w) {
        return ItemCliHasControlledInventory() && w[0] == ItemCliGetInventoryAgent() && w[2] <= 4;
    }
    bool Holds(uint32_t item) const { return std::binary_search(stacks.begin(), stacks.end(), item); }
    // The wanted item is itself excluded, as it has the wanted value but is the NPC's sample and
    // no payment.
    bool Matches(uint32_t item) const {
        uint32_t v = 0;
        return wanted && item != wanted && CollectValue(item, marked, &v) && v == wantedValue;
    }
    void Gather() {
        stacks.clear();
        if (!wanted || !ItemCliHasControlledInventory()) return;
        uint32_t ids[VN_ELEMENT_LIST_LIMIT] = {}, count = 0;
        ItemCliAgentCollectItems(ItemCliGetInventoryAgent(), VN_ELEMENT_LIST_LIMIT, ids, &count);
        for (uint32_t i = 0; i < count && i < VN_ELEMENT_LIST_LIMIT; ++i)
            if (Matches(ids[i])) stacks.push_back(ids[i]);
        // The inventory's order is not relied on; the binary searches need ascending ids.
        std::sort(stacks.begin(), stacks.end());
    }
    // Sums in 64 bits so that large stacks cannot wrap, and stops once the count is reached.
    // Stacks of 3 and 4 against 10 wanted give 3 lacking; a wanted count of 0 gives 0.
    uint32_t Lacking() const {
        uint64_t have = 0;
        for (uint32_t item : stacks) {
            if (have >= wantedCount) break;
            have += ItemCliItemGetQuantity(item);
        }
        return have >= wantedCount ? 0u : uint32_t(wantedCount - have);
    }
    void Update() {
        // A refused item counts as one piece lacking, which keeps covered false and the button
        // hidden for good.
        const uint32_t lacking = refused ? 1 : Lacking();
        covered = lacking == 0;
        if (const FrameId t = Child(VN_COLLECT_CHILD_LACKING)) {
            FrameEnable(t, lacking != 0);
            if (lacking)
                CtlTextSetText(t, TextEncodeIdArgs(VN_COLLECT_TEXT_LACKING, TEXT_PARAM_NUM1, lacking, TEXT_PARAM_SEG1,
                                                   ItemCliItemGetDescription(wanted, 0, 1), TEXT_PARAM_END));
        }
        ShowButton();
    }
    void ShowButton() {
        const bool reward = VnItemGetItem(Child(VN_COLLECT_CHILD_REWARD)) != 0;
        if (const FrameId b = Child(VN_COLLECT_CHILD_COLLECT)) FrameShow(b, reward && covered);
    }
    void Collect() {
        const uint32_t reward = VnItemGetItem(Child(VN_COLLECT_CHILD_REWARD));
        ASSERT_AT(reward != 0, kSource, __LINE__);
        std::vector<VnCollectGive> given;
        if (wanted) {
            std::vector<VnCollectGive> all;
            // The amount starts at 0 and is not read by VnCollectPay, which works from the
            // quantity and fills in its own amounts.
            for (uint32_t item : stacks) all.push_back({item, 0, ItemCliItemGetQuantity(item)});
            given = VnCollectPay(all, wantedCount);
            uint64_t sum = 0;
            for (const VnCollectGive& g : given) sum += g.amount;
            // The button shows only while the stacks cover the count; a
            // request of more than 16 stacks cannot be sent at all.
            if (sum < wantedCount || given.size() > VN_COLLECT_MAX_STACKS) {
                LogMsgA(LOG_LEVEL_NOTICE, "VnCollect: %u stacks give %llu of %u wanted; not collected",
                        uint32_t(given.size()), static_cast<unsigned long long>(sum), wantedCount);
                return;
            }
        }
        std::vector<uint32_t> items, amounts;
        // Both vectors grow together, so each amount stands at the index of its item.
        for (const VnCollectGive& g : given) items.push_back(g.item), amounts.push_back(g.amount);
        const uint32_t received[1] = {reward};
        // No gold is given, and one reward is asked for without a quantity. With nothing to pay
        // the item count is 0 and the amounts pointer is null.
        if (!CharCliSendMerchantTransaction(VN_KIND_COLLECT, 0, uint32_t(items.size()), items.data(),
                                            items.empty() ? nullptr : amounts.data(), 0, 1, received, nullptr)) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnCollect: reward %u not asked for: the character cannot trade now", reward);
            return;
        }
        request.pending = true;
    }
};

}  // namespace

// Stacks are used up from the smallest, and the last one gives only what is still needed:
// quantities 5, 2 and 4 for 8 wanted are sorted to 2, 4, 5 and give 2, 4 and 2. Equal stacks keep
// their incoming order. If the stacks fall short, the result sums to less than wanted, which the
// caller has to check. The argument is a copy, so sorting leaves the caller's list alone.
std::vector<VnCollectGive> VnCollectPay(std::vector<VnCollectGive> stacks, uint32_t wanted) {
    std::stable_sort(stacks.begin(), stacks.end(),
                     [](const VnCollectGive& a, const VnCollectGive& b) { return a.quantity < b.quantity; });
    std::vector<VnCollectGive> out;
    uint32_t                   left = wanted;
    for (const VnCollectGive& s : stacks) {
        if (left == 0) break;
        const uint32_t give = std::min(s.quantity, left);
        // An empty stack is passed over, since an entry of amount 0 would use up one of the
        // request's places.
        if (give == 0) continue;
        out.push_back({s.item, give, s.quantity});
        left -= give;
    }
    return out;
}

uint32_t VnCollectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnCollect>::Proc(rec, w, l);
}
