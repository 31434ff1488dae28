/*
 * Shows one store item with its description, prices, purchase buttons and, for skill packs, a
 * skill list that can be opened over the page. ShowItem is the centre: direct messages, cart
 * broadcasts and region changes lead to it, and it sets m_item, refreshes the purchase state and
 * then refills the children. The cart is not stored but asked for by broadcast whenever it is
 * needed, so it may be missing at any call. OnRect and OnQuerySize both depend on the item's
 * detailKind and on which children are shown and enabled, and must be changed together.
 */
#include "Ui/Store/StoreDetails.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Base/rtl/File.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Pregame/UiServices.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"
#include "Ui/Store/StoreSkillList.h"

namespace {
constexpr uint32_t kChildStyle = 0x300, kToggleStyle = 0x8301, kButtonStyle = 0x20302, kStatusStyle = 0x301;
constexpr uint32_t kTextToggle = 54218, kTextAdd = 32948, kTextPhone = 71948, kTextStatus = 54242;
constexpr uint32_t kStatusColour = 0xFFFC423B;
constexpr uint32_t kKindSkillPack = 3;

// The owner of the cart writes its address through the pointer sent along. If no one answers, the
// result is null, so callers have to check it.
CStoreCart* AskCart() {
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    return cart;
}

FrameId Button(FrameId parent, uint32_t style, uint32_t id, uint32_t label, const char16_t* name) {
    return FrameCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(label)), name);
}
}  // namespace

// The name put into the STORE_ADD_NEEDS_SPECIFIC message. Items other than 51 to 53 share the
// default text.
uint32_t StoreDetailsCampaignText(uint32_t item) {
    switch (item) {
    case 51: return 32950;
    case 52: return 51655;
    case 53: return 71951;
    default: return 82763;
    }
}

uint32_t StoreDetailsStatusText(uint32_t reason) {
    switch (reason) {
    case STORE_ADD_NEEDS_CAMPAIGN: return 78980;
    case STORE_ADD_NEEDS_FIRST: return 57695;
    case STORE_ADD_NEEDS_SPECIFIC: return 78935;
    default: return kTextStatus;
    }
}

// Views the bytes that ShowItem last copied into m_amount, so that buffer must hold a whole
// StoreAmountRecord.
const StoreAmountRecord& CStoreDetails::Amount() const { return *reinterpret_cast<const StoreAmountRecord*>(m_amount); }

void CStoreDetails::OnCreate(uintptr_t) {
    FrameCreate(frame, kChildStyle, STORE_DETAILS_CHILD_PICTURE, CtlImgProc, 0, u"ImgPicture");
    FrameCreate(frame, kChildStyle, STORE_DETAILS_CHILD_DESCRIPTION, CtlTextMlProc, 0, u"TxtDescription");
    if (const FrameId s = FrameCreate(frame, kChildStyle, STORE_DETAILS_CHILD_SKILLS, StoreSkillListProc, 0, u"SkillList")) {
        FrameAddHandler(s, UiCtlDlgProc, UI_DLG_CLOSE);
        FrameSetLayer(s, 1);
        // The list starts both disabled and hidden. The two states are changed together
        // everywhere, because the toggle reads just the enabled state to decide whether to open or
        // close.
        FrameEnable(s, false);
        FrameShow(s, false);
    }
    Button(frame, kToggleStyle, STORE_DETAILS_CHILD_TOGGLE, kTextToggle, u"BtnSkills");
    Button(frame, kButtonStyle, STORE_DETAILS_CHILD_ADD, kTextAdd, u"BtnAddToCart");
    Button(frame, kButtonStyle, STORE_DETAILS_CHILD_PHONE, kTextPhone, u"BtnBuyByPhone");
    if (const FrameId t = FrameCreate(frame, kStatusStyle, STORE_DETAILS_CHILD_STATUS, CtlTextProc, 0, u"TxtStatus")) {
        CtlTextSetText(t, TextEncodeId(kTextStatus));
        FrameSetTextStyle(t, 7);
        // The colour is passed by address, which is why it is a constant with static storage and
        // not a literal.
        FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kStatusColour), 0);
    }
    const CStoreCart*       cart = AskCart();
    const StoreAmountRecord start{{0, 0, 0, 0}, cart ? cart->Currency() : 0, 0};
    if (const FrameId p = FrameCreate(frame, kChildStyle, STORE_DETAILS_CHILD_PRICE, StorePriceTextProc,
                                      reinterpret_cast<uintptr_t>(&start), u"TxtPrice"))
        FrameSetTextStyle(p, 7);
    // These messages are broadcast by others and reach Handle through this registration; the
    // remaining ones in Handle are the show and controller requests.
    for (uint32_t m : {StoreMsgCartItemAdded, StoreMsgCartItemRemoved, StoreMsgCartItemReplaced, StoreMsgCartRegionDone,
                       StoreMsgCartQuantity})
        FrameRegisterBroadcast(frame, m);
}

bool CStoreDetails::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
    switch (rec->msg) {
    case STORE_DETAILS_MSG_SHOW: ShowItem(int32_t(w)); break;
    case StoreMsgCartItemAdded:
    case StoreMsgCartItemRemoved:
    case StoreMsgCartQuantity:
        // A cart change can alter the price, the discount and the buttons, so the shown item is
        // filled in again from the start. With no item shown there is nothing to refresh.
        if (m_item >= 0) ShowItem(m_item);
        break;
    case StoreMsgCartItemReplaced:
        // w is the item that was replaced and l the one that took its place; the page follows only
        // when it was showing the old one.
        if (m_item >= 0 && uintptr_t(m_item) == w) ShowItem(int32_t(l));
        break;
    case StoreMsgCartRegionDone: OnRegionDone(); break;
    case STORE_DETAILS_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreDetails**>(w) = this;
        break;
    default: return false;
    }
    *result = 0;
    return true;
}

void CStoreDetails::ShowItem(int32_t item) {
    if (item < 0 || uint32_t(item) >= STORE_ITEM_COUNT) {
        // An id outside the catalogue just clears m_item. The children keep their last content,
        // while later cart messages and button presses are ignored because they test m_item.
        m_item = -1;
        return;
    }
    // Must be set before RefreshPurchaseState, which takes the item from this field.
    m_item = item;
    const StoreItemDef* def = ConstStoreGetItem(uint32_t(item));
    RefreshPurchaseState();
    const CStoreCart* cart = AskCart();
    StoreAmountRecord a{};
    StoreGetPrices(uint32_t(item), a.price);
    a.slot = cart ? cart->Currency() : 0;
    // The slot indexes the four prices, so a currency beyond 3 falls back to the first one.
    if (a.slot > 3) a.slot = 0;
    if (cart && cart->IsDiscounted(uint32_t(item), false)) {
        if (item == 63) {
            if (cart->IsDiscounted(uint32_t(item), true)) {
                // The full price is saved before StoreGetHalfPrices overwrites the array. For
                // other items the price stays as it is and the second amount is worked out from it
                // by the cart.
                a.second = a.price[a.slot];
                StoreGetHalfPrices(uint32_t(item), a.price);
            }
        } else {
            a.second = cart->ListPrice(a.price[a.slot]);
        }
    }
    std::memcpy(m_amount, &a, sizeof a);
    if (const FrameId p = FrameGetChild(frame, STORE_DETAILS_CHILD_PRICE))
        FrameSendMessage(p, STORE_PRICE_TEXT_MSG_SET_AMOUNT, reinterpret_cast<uintptr_t>(&a), 0);
    for (uint32_t f : def->images)
        if (f) StoreFileRequestOnce(f);
    const FrameId description = FrameGetChild(frame, STORE_DETAILS_CHILD_DESCRIPTION);
    const FrameId toggle = FrameGetChild(frame, STORE_DETAILS_CHILD_TOGGLE);
    const FrameId picture = FrameGetChild(frame, STORE_DETAILS_CHILD_PICTURE);
    const FrameId skills = FrameGetChild(frame, STORE_DETAILS_CHILD_SKILLS);
    // The description names the item's pictures by archive file id only.
    if (def->detailKind == 0 || def->detailKind == 1) {
        if (description && def->descriptionText)
            CtlTextMlSetText(description,
                             TextEncodeIdArgs(def->descriptionText, TEXT_PARAM_NUM1, def->images[0], TEXT_PARAM_NUM2,
                                              def->images[1], TEXT_PARAM_NUM3, def->images[2], TEXT_PARAM_SEG1,
                                              TextEncodeId(def->titleText), TEXT_PARAM_END));
        if (toggle) FrameEnable(toggle, false);
        if (picture) FrameEnable(picture, false);
    } else if (def->detailKind == kKindSkillPack) {
        // The skill list writes its counts into this record, so it has to be filled before the
        // description is built. With 10 core and 5 campaign skills the text gets 15, 10 and 5 as
        // numbers 3 to 5, and the third picture moves to number 6. Without the list frame the
        // counts stay 0.
        StoreSkillFillRecord counts{uint32_t(item), 0, 0};
        if (skills) FrameSendMessage(skills, STORE_SKILL_MSG_FILL, reinterpret_cast<uintptr_t>(&counts), 0);
        if (description && def->descriptionText)
            CtlTextMlSetText(description,
                             TextEncodeIdArgs(def->descriptionText, TEXT_PARAM_NUM1, def->images[0], TEXT_PARAM_NUM2,
                                              def->images[1], TEXT_PARAM_NUM3, counts.core + counts.campaign,
                                              TEXT_PARAM_NUM4, counts.core, TEXT_PARAM_NUM5, counts.campaign,
                                              TEXT_PARAM_NUM6, def->images[2], TEXT_PARAM_SEG1,
                                              TextEncodeId(def->titleText), TEXT_PARAM_END));
        if (toggle) {
            FrameEnable(toggle, true);
            // The skill list is closed further down, so the toggle is unchecked to match.
            FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, 0, 0);
        }
        if (picture && def->images[3]) {
            char16_t name[4];
            FileNameFromId(def->images[3], name);
            // The picture is enabled only once a material was obtained for it.
            if (HGrMaterial m = StoreMaterialFromImageStaged(name, 0)) {
                CtlImgImage image{m, {1, 1}, {0, 0}, 128, 128};
                StoreShowImage(picture, image);
                FrameEnable(picture, true);
            }
        }
    }
    // Runs for each valid item whatever its kind, so an open skill list also closes when a cart
    // change shows the same item again.
    if (skills) {
        FrameEnable(skills, false);
        FrameShow(skills, false);
    }
    FrameInvalidate(frame);
}

void CStoreDetails::RefreshPurchaseState() {
    if (m_item < 0) return;
    const CStoreCart* cart = AskCart();
    const uint32_t    item = uint32_t(m_item);
    // A missing cart counts as unavailable, which hides both buttons.
    const uint32_t    reason = cart ? cart->CanAdd(item) : STORE_ADD_UNAVAILABLE;
    for (uint32_t b : {STORE_DETAILS_CHILD_ADD, STORE_DETAILS_CHILD_PHONE})
        if (const FrameId f = FrameGetChild(frame, b)) FrameShow(f, reason == STORE_ADD_OK);
    if (const FrameId p = FrameGetChild(frame, STORE_DETAILS_CHILD_PRICE)) FrameEnable(p, reason == STORE_ADD_OK);
    // The phone button has two conditions: it is shown when the item can be added, and enabled
    // when the cart also allows buying it by phone. The layout gives it room only when both hold.
    if (const FrameId f = FrameGetChild(frame, STORE_DETAILS_CHILD_PHONE)) FrameEnable(f, cart && cart->CanBuyByPhone(item));
    if (const FrameId s = FrameGetChild(frame, STORE_DETAILS_CHILD_STATUS)) {
        // An item that cannot be added because it is already in the cart shows neither the buttons
        // nor a status. The text appears when the quantity is 0 and there is a cart to give a
        // reason.
        const bool show = reason != STORE_ADD_OK && cart && cart->GetQuantity(item) == 0;
        FrameEnable(s, show);
        FrameShow(s, show);
        if (show) {
            const uint32_t text = StoreDetailsStatusText(reason);
            CtlTextSetText(s, reason == STORE_ADD_NEEDS_SPECIFIC
                                  ? TextEncodeIdArgs(text, TEXT_PARAM_SEG1, TextEncodeId(StoreDetailsCampaignText(item)),
                                                     TEXT_PARAM_END)
                                  : TextEncodeId(text));
        }
    }
}

// Swaps the shown item for one that fits the new region. The first pass wants the same product
// code, the second accepts the first item of the category that fits; region 0 fits every region.
// If neither pass finds one, the old item stays.
void CStoreDetails::OnRegionDone() {
    if (m_item < 0) return;
    const uint32_t      region = StoreRegion();
    const StoreItemDef* shown = ConstStoreGetItem(uint32_t(m_item));
    if (shown->region == region) return;
    uint32_t        n = 0;
    // The masks reduce the category to 0 or 1, the two lists this page looks in.
    const uint32_t* items = ConstStoreGetCategory(shown->category & 0xFF & 1, &n);
    const uint32_t  code = StoreItemProductCode(uint32_t(m_item));
    for (uint32_t pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < n; ++i) {
            const StoreItemDef* d = ConstStoreGetItem(items[i]);
            if (d->region != region && d->region != 0) continue;
            if (pass == 0 && StoreItemProductCode(items[i]) != code) continue;
            ShowItem(int32_t(items[i]));
            return;
        }
}

// Maps link number n of an item's description to a URL id, with 0 for no link. Link 1 depends on
// the district region and not on the item. Links 2 and 3 come from the item ranges, which do not
// overlap, so the row order does not matter: item 60 gives 43 and 45, item 70 gives 50 and 0.
uint32_t StoreDetailsLink(uint32_t item, uint32_t n, int32_t districtRegion) {
    if (n == 1) return districtRegion == 2 ? 49 : 48;
    struct Row {
        uint32_t first, last, link2, link3;
    };
    constexpr Row kRows[] = {{58, 58, 41, 46}, {59, 59, 42, 46}, {60, 60, 43, 45}, {61, 61, 40, 0},
                             {62, 62, 44, 47}, {68, 86, 50, 0},  {90, 99, 50, 0},  {87, 89, 51, 0}};
    if (n != 2 && n != 3) return 0;
    for (const Row& r : kRows)
        if (item >= r.first && item <= r.last) return n == 2 ? r.link2 : r.link3;
    return 0;
}

void CStoreDetails::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n) return;
    CStoreCart* cart = AskCart();
    switch (n->childId) {
    case STORE_DETAILS_CHILD_ADD:
        if (n->code == 6 && m_item >= 0 && cart) {
            const FrameRect  r = FrameGetClientRect(FrameGetChild(frame, STORE_DETAILS_CHILD_DESCRIPTION));
            // The description's origin is mapped into this frame's coordinates, so the parent gets
            // the place and size the picture starts from. The record is a local variable, so the
            // parent must use or copy it before this case ends.
            const FramePoint at = FrameMapPoint(FrameGetChild(frame, STORE_DETAILS_CHILD_DESCRIPTION), {0, 0}, frame);
            StoreFlyInRecord fly{ConstStoreGetItem(uint32_t(m_item))->images[0], at.x, at.y, r.right - r.left,
                                 r.top - r.bottom, 0, 0, 0, 0};
            FrameNotifyParent(frame, 6, reinterpret_cast<uintptr_t>(&fly), 0);
            cart->Add(uint32_t(m_item));
            // Updates the buttons and status right after the add, without relying on the cart's
            // broadcast.
            RefreshPurchaseState();
            StorePlayClick();
        }
        break;
    case STORE_DETAILS_CHILD_DESCRIPTION:
        if (n->code == 7 && m_item >= 0)
            if (const uint32_t link = StoreDetailsLink(uint32_t(m_item), uint32_t(n->wparam), GcGetDistrictRegion()))
                UiOpenUrlById(link);
        break;
    case STORE_DETAILS_CHILD_PHONE:
        if (n->code == 6 && m_item >= 0 && cart) {
            cart->BuyByPhone(uint32_t(m_item));
            StorePlayClick();
        }
        break;
    case STORE_DETAILS_CHILD_TOGGLE:
        if (n->code == 6)
            if (const FrameId s = FrameGetChild(frame, STORE_DETAILS_CHILD_SKILLS)) {
                // The new state is the opposite of the list's own, not read from the button's
                // check mark. That is why the other places that close the list also uncheck the
                // button.
                const bool on = !FrameIsEnabled(s);
                FrameEnable(s, on);
                FrameShow(s, on);
                StorePlayClick();
            }
        break;
    case STORE_DETAILS_CHILD_SKILLS:
        // The list asks to be closed, as its dialog handler was added with UI_DLG_CLOSE. It is
        // hidden here and not destroyed, so the toggle can open it again.
        if (n->code == 1)
            if (const FrameId s = FrameGetChild(frame, STORE_DETAILS_CHILD_SKILLS)) {
                FrameEnable(s, false);
                FrameShow(s, false);
                if (const FrameId t = FrameGetChild(frame, STORE_DETAILS_CHILD_TOGGLE)) FrameSendMessage(t, CTL_BTN_SET_CHECKED, 0, 0);
            }
        break;
    default: break;
    }
}

namespace {
bool Present(FrameId f) { return f && FrameIsShown(f) && FrameIsEnabled(f); }
FrameSize Preferred(FrameId f) { return f ? FrameGetPreferredSize(f) : FrameSize{0, 0}; }
// Measures wrapped text at a fixed width. The width is kept at 1 or more, since narrow frames can
// make the callers' subtractions negative.
float HeightAt(FrameId f, float width) { return f ? FrameMeasure(f, {std::max(1.0f, width), 0}).height : 0.0f; }
}  // namespace

// With no item the answer is 0, so the page is laid out like a plain item.
uint32_t CStoreDetails::Kind() const {
    return m_item >= 0 ? ConstStoreGetItem(uint32_t(m_item))->detailKind : 0;
}

void CStoreDetails::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info) return;
    const float   g = FrameGetFontHeight(frame) / 2, W = info->width, H = info->height;
    const uint32_t kind = Kind();
    auto child = [&](uint32_t id) { return FrameGetChild(frame, id); };
    // The description from the top, the full width less 30 on the right.
    FrameRect q{kind == 1 ? 0.0f : g, 0, W, H - g};
    if (const FrameId d = child(STORE_DETAILS_CHILD_DESCRIPTION)) {
        const float width = std::max(1.0f, q.right - q.left - 30), h = HeightAt(d, width);
        FrameSetRect(d, {q.left, q.top - h}, {width, std::max(1.0f, h)});
        q.top -= h;
    }
    // A column of the add-to-cart button with the enabled ones of the others
    // stacked upward above it, g apart, at x (its right edge when `right`).
    auto column = [&](float x, float bottom, bool right, std::initializer_list<uint32_t> above) {
        float y = bottom;
        bool  first = true;
        for (uint32_t id : above) {
            const FrameId f = child(id);
            // The first child found keeps its slot even when hidden, so the add button's place
            // stays reserved and the others do not drop down. With bottom 10, gap 10 and a button
            // 24 high, the next present child stands at y 44.
            if (!f || (!first && !Present(f))) continue;
            const FrameSize s = Preferred(f);
            FrameSetRect(f, {right ? x - s.width : x, y}, {std::max(1.0f, s.width), std::max(1.0f, s.height)});
            y += s.height + g;
            first = false;
        }
    };
    if (kind == 3) {
        q.top -= 25;
        q.bottom += g;
        q.right -= g;
        const FrameSize toggle = Preferred(child(STORE_DETAILS_CHILD_TOGGLE));
        if (const FrameId t = child(STORE_DETAILS_CHILD_TOGGLE)) FrameSetRect(t, {q.left, q.bottom}, {std::max(1.0f, toggle.width), std::max(1.0f, toggle.height)});
        if (const FrameId p = child(STORE_DETAILS_CHILD_PICTURE)) FrameSetRect(p, {q.left, q.bottom + toggle.height}, {128, 128});
        // The status text gets the space between the picture block and the button column. With q
        // from 10 to 390, a gap of 10 and a toggle 90 wide, left is 10 + 128 + 10 = 148; a button
        // column 100 wide then leaves 390 - 100 - 10 - 148 = 132.
        const float left = q.left + std::max(toggle.width, 128.0f) + g;
        column(q.right, q.bottom, true, {STORE_DETAILS_CHILD_ADD, STORE_DETAILS_CHILD_PHONE, STORE_DETAILS_CHILD_PRICE});
        float buttons = Preferred(child(STORE_DETAILS_CHILD_ADD)).width;
        for (uint32_t id : {STORE_DETAILS_CHILD_PHONE, STORE_DETAILS_CHILD_PRICE})
            if (Present(child(id))) buttons = std::max(buttons, Preferred(child(id)).width);
        if (const FrameId st = child(STORE_DETAILS_CHILD_STATUS)) {
            const float width = std::max(1.0f, q.right - buttons - g - left), h = HeightAt(st, width);
            FrameSetRect(st, {left, q.bottom}, {width, std::max(1.0f, h)});
        }
    } else {
        // Kind 1 keeps a picture strip of the frame's full width at the bottom, with the column
        // above it on the left. Kind 0 has no strip and puts the column on the right.
        if (kind == 1) {
            const float h = Preferred(child(STORE_DETAILS_CHILD_PICTURE)).height;
            if (const FrameId p = child(STORE_DETAILS_CHILD_PICTURE)) FrameSetRect(p, {0, 0}, {W, std::max(1.0f, h)});
            q.bottom += h;
            q.left = g;
        }
        q.top -= g;
        q.bottom += g;
        q.right -= g;
        column(kind == 1 ? q.left : q.right, q.bottom, kind != 1,
               {STORE_DETAILS_CHILD_ADD, STORE_DETAILS_CHILD_PHONE, STORE_DETAILS_CHILD_STATUS, STORE_DETAILS_CHILD_PRICE});
    }
    // The skill list covers the middle 80 percent of the page and overlaps the other children, so
    // it takes no part in the stacking above or in OnQuerySize.
    if (const FrameId s = child(STORE_DETAILS_CHILD_SKILLS))
        FrameSetRect(s, {W * 0.1f, H * 0.1f}, {W * 0.8f, H * 0.8f});
}

void CStoreDetails::OnQuerySize(uintptr_t w) {
    const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
    if (!q || !q->answer) return;
    const uint32_t kind = Kind();
    q->answer[0] = q->availWidth;
    // For other kinds just the width is answered, and the height keeps the value it came with.
    if (kind != 0 && kind != 1 && kind != 3) return;
    auto child = [&](uint32_t id) { return FrameGetChild(frame, id); };
    const float g = FrameGetFontHeight(frame) / 2, W = q->availWidth;
    float       h = g + HeightAt(child(STORE_DETAILS_CHILD_DESCRIPTION), W - 30);
    if (kind == 1) h += Preferred(child(STORE_DETAILS_CHILD_PICTURE)).height;
    const float add = Preferred(child(STORE_DETAILS_CHILD_ADD)).height;
    // In a skill pack the status stands beside the add button, so the taller of the two counts
    // here and the loop below leaves the status out.
    if (kind == 3) {
        h += std::max(add, HeightAt(child(STORE_DETAILS_CHILD_STATUS), W - 128)) + FrameGetFontHeight(frame) + 25;
    } else {
        h += add;
    }
    h += g;
    // Each optional child adds its height and a gap when present. For kind 0 with a gap of 10, a
    // description of 200, an add button of 24 and a price of 16, the sum is 10 + 200 + 24 + 10 +
    // 26 = 270.
    for (uint32_t id : {STORE_DETAILS_CHILD_PHONE, STORE_DETAILS_CHILD_STATUS, STORE_DETAILS_CHILD_PRICE})
        if (Present(child(id)) && !(kind == 3 && id == STORE_DETAILS_CHILD_STATUS)) h += Preferred(child(id)).height + g;
    q->answer[1] = h;
}

uint32_t StoreItemDetailsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreDetails>::Proc(rec, wparam, lparam);
}
