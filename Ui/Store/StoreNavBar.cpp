/*
 * Runs the strip of store buttons and the cart pane that hangs below it. Clicks and the pane's own
 * messages arrive in OnChildNotify, which either passes a request to the parent frame or calls
 * SetPaneOpen. That call moves nothing itself: it sets the target of the spring m_pane, and
 * Animate, given each frame's time, turns the spring's position into the pane's rectangle, opacity
 * and mouse behaviour. The pane's report of whether the cart is filled drives the checkout button,
 * the cart button's pulse and the pane together.
 */
#include "Ui/Store/StoreNavBar.h"

#include <algorithm>

#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreButton.h"
#include "Ui/Store/StoreCartPane.h"
#include "Ui/Store/StoreMsg.h"

namespace {
constexpr uint32_t kTextCart = 32947, kTextCheckout = 38536, kTextLeave = 38551;
constexpr uint32_t kCartStyle = 0x4300, kCheckoutStyle = 0x8300, kLeaveStyle = 0x2300, kPaneStyle = 0x300;
constexpr float    kPaneFadeSeconds = 0.25f, kSeenFadeSeconds = 0.125f, kButtonHeight = 32;
constexpr uint32_t kFadeStartAtOnce = 4;
constexpr int32_t  kPaneLayer = 2;

FrameId StoreButton(FrameId parent, uint32_t style, uint32_t id, uint32_t label) {
    return FrameCreate(parent, style, id, StoreButtonProc, reinterpret_cast<uintptr_t>(TextEncodeId(label)), nullptr);
}

// A button's width at the bar's button height.
float PreferredWidth(FrameId f) { return f ? FrameMeasure(f, {0, kButtonHeight}).width : 0.0f; }
}  // namespace

void CStoreNavBar::OnCreate(uintptr_t w) {
    StoreButton(frame, kCartStyle, STORE_NAVBAR_CHILD_CART, kTextCart);
    // Checkout starts hidden and appears when the pane reports a filled cart.
    if (const FrameId checkout = StoreButton(frame, kCheckoutStyle, STORE_NAVBAR_CHILD_CHECKOUT, kTextCheckout))
        FrameShow(checkout, false);
    StoreButton(frame, kLeaveStyle, STORE_NAVBAR_CHILD_LEAVE, kTextLeave);
    if (const FrameId pane = FrameCreate(frame, kPaneStyle, STORE_NAVBAR_CHILD_PANE, StoreCartPaneProc, w, u"CartPane")) {
        // From 0 to 0: the pane starts fully transparent, matching a spring that starts at 0.
        FrameFade(pane, 0.0f, 0.0f, kPaneFadeSeconds, kFadeStartAtOnce);
        FrameSetLayer(pane, kPaneLayer);
    }
    FrameSetMouseMask(frame, 0, ~0u);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    FrameRegisterBroadcast(frame, StoreMsgShopReset);
}

// Without a pane the target stays 0. It is written as exactly 1 or 0, which is why TogglePane and
// Animate can compare it with ==.
void CStoreNavBar::SetPaneOpen(bool open) {
    if (FrameGetChild(frame, STORE_NAVBAR_CHILD_PANE)) m_pane.target = open ? 1.0f : 0.0f;
}

void CStoreNavBar::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n) return;
    switch (n->childId) {
    case STORE_NAVBAR_CHILD_CART:
        if (n->code == FRAME_NOTIFY_FIRST_USER) TogglePane();
        break;
    case STORE_NAVBAR_CHILD_CHECKOUT:
        if (n->code == FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(frame, STORE_NAVBAR_NOTIFY_CHECKOUT, 0, 0);
        break;
    case STORE_NAVBAR_CHILD_LEAVE:
        if (n->code == FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(frame, STORE_NAVBAR_NOTIFY_LEAVE, 0, 0);
        break;
    case STORE_NAVBAR_CHILD_PANE: {
        const FrameId cart = FrameGetChild(frame, STORE_NAVBAR_CHILD_CART);
        if (n->code == STORE_PANE_NOTIFY_CHECKOUT) {
            FrameNotifyParent(frame, STORE_NAVBAR_NOTIFY_CHECKOUT, 0, 0);
        } else if (n->code == STORE_PANE_NOTIFY_CLOSE) {
            SetPaneOpen(false);
            if (cart) FrameInvalidate(cart);
        } else if (n->code == STORE_PANE_NOTIFY_FILLED) {
            // With a filled cart the button pulses, checkout shows and the pane opens; with wparam
            // 0 all three are undone.
            const bool filled = n->wparam != 0;
            if (cart) FrameSendMessage(cart, STORE_BUTTON_MSG_PULSE, filled ? 1 : 0, 0);
            if (const FrameId checkout = FrameGetChild(frame, STORE_NAVBAR_CHILD_CHECKOUT)) {
                FrameShow(checkout, filled);
                FrameInvalidate(checkout);
            }
            SetPaneOpen(filled);
        }
        break;
    }
    default: break;
    }
}

void CStoreNavBar::Animate(float dt) {
    UiSpringStep(&m_pane, dt);
    const FrameId pane = FrameGetChild(frame, STORE_NAVBAR_CHILD_PANE);
    if (!pane) return;
    const float     p = m_pane.current;
    const FrameRect r = FrameGetClientRect(frame);
    // y grows upwards, so the top edge stays 61 below the bar's bottom while the pane grows
    // downwards: at p = 0.5 it is 185 high with its bottom at -246, at p = 1 it is 370 high with
    // its bottom at -431.
    FrameSetRect(pane, {(r.right - r.left) - STORE_NAVBAR_PANE_WIDTH - STORE_NAVBAR_PANE_RIGHT,
                        -(STORE_NAVBAR_PANE_HEIGHT * p) - STORE_NAVBAR_PANE_BELOW},
                 {STORE_NAVBAR_PANE_WIDTH, STORE_NAVBAR_PANE_HEIGHT * p});
    // A fade resumes from the pane's current opacity, so asking for it again
    // on each frame continues it rather than starting it over.
    if (m_pane.target == 0.0f && p < STORE_NAVBAR_PANE_SEEN)
        FrameFade(pane, 1.0f, 0.0f, kSeenFadeSeconds, 0);
    else if (m_pane.target == 1.0f && p > STORE_NAVBAR_PANE_SEEN)
        FrameFade(pane, 0.0f, 1.0f, kSeenFadeSeconds, 0);
    // Seen once it opens past the mark, and until it closes below it.
    PanePointer(pane, m_pane.target == 0.0f ? p >= STORE_NAVBAR_PANE_SEEN : p > STORE_NAVBAR_PANE_SEEN);
}

// Runs on each animated frame. Unseen, it notes each frame's mask once and clears it; seen, it
// gives the masks back and empties the list, so further calls find nothing to do until the pane
// hides again.
void CStoreNavBar::PanePointer(FrameId pane, bool seen) {
    // Checked before a stored id is used: the frame may be gone, or its id may now belong to a
    // frame outside the pane.
    auto inPane = [pane](FrameId f) { return FrameIsValid(f) && (f == pane || FrameIsAncestorOf(pane, f)); };
    if (seen) {
        for (const auto& [f, mask] : m_paneMasks)
            if (inPane(f)) FrameSetMouseMask(f, mask, ~0u);
        m_paneMasks.clear();
        return;
    }
    // Frames made while the pane is unseen (a new row) are taken on the
    // next frame, so the whole tree is walked each time; frames gone from
    // it leave the list, so that a reused id is taken afresh.
    std::erase_if(m_paneMasks, [&](const auto& e) { return !inPane(e.first); });
    std::vector<FrameId> open{pane};
    while (!open.empty()) {
        const FrameId f = open.back();
        open.pop_back();
        // A frame already listed is skipped: its mask has been cleared, and storing that would
        // lose the mask it must get back.
        if (std::none_of(m_paneMasks.begin(), m_paneMasks.end(), [f](const auto& e) { return e.first == f; })) {
            m_paneMasks.emplace_back(f, FrameSetMouseMask(f, 0, 0));
            FrameSetMouseMask(f, 0, ~0u);
        }
        // Children are walked even below frames already listed, because a new row can appear under
        // an old parent.
        for (FrameId c = FrameEnumChild(f, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(f, FRAME_REL_NEXT, c)) open.push_back(c);
    }
}

void CStoreNavBar::OnMessage67(uintptr_t w) {
    if (const auto* r = reinterpret_cast<const FrameRenderRecord*>(w)) Animate(r->frameTime);
}

void CStoreNavBar::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info) return;
    const float h = FrameGetFontHeight(frame) / 2;
    float       right = info->width;
    // From the right: leaving, the cart, then the checkout button.
    for (uint32_t id : {STORE_NAVBAR_CHILD_LEAVE, STORE_NAVBAR_CHILD_CART, STORE_NAVBAR_CHILD_CHECKOUT}) {
        const FrameId b = FrameGetChild(frame, id);
        if (!b) continue;
        const float width = PreferredWidth(b);
        // With font height 16 and a bar 1000 wide, a leave button 120 wide stands at x = 880, and
        // the cart button's right edge is then 1000 - 120 - 8 = 872.
        FrameSetRect(b, {right - width, info->height - kButtonHeight}, {std::max(1.0f, width), kButtonHeight});
        right -= width + h;
    }
}

void CStoreNavBar::OnQuerySize(uintptr_t w) {
    const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
    if (!q || !q->answer) return;
    // The font height covers the two half-height gaps between three buttons: 16 + 100 + 120 + 90
    // asks for 326.
    float width = FrameGetFontHeight(frame);
    for (uint32_t id : {STORE_NAVBAR_CHILD_CART, STORE_NAVBAR_CHILD_CHECKOUT, STORE_NAVBAR_CHILD_LEAVE})
        width += PreferredWidth(FrameGetChild(frame, id));
    q->answer[0] = width;
    q->answer[1] = kButtonHeight;
}

bool CStoreNavBar::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    switch (rec->msg) {
    case STORE_NAVBAR_MSG_CART_RECT:
        if (auto* out = reinterpret_cast<FrameRect*>(w)) {
            *out = FrameRect{};
            if (const FrameId cart = FrameGetChild(frame, STORE_NAVBAR_CHILD_CART)) {
                // Both rectangles are in one shared space; taking off the bar's lower left corner
                // makes the result relative to the bar. Without a cart button the caller gets the
                // zeroed rectangle.
                const FrameRect b = FrameGetOuterRect(cart), own = FrameGetClientRect(frame);
                *out = {b.left - own.left, b.bottom - own.bottom, b.right - own.left, b.top - own.bottom};
            }
        }
        break;
    case STORE_NAVBAR_MSG_PULSE:
        if (const FrameId cart = FrameGetChild(frame, STORE_NAVBAR_CHILD_CART))
            FrameSendMessage(cart, STORE_BUTTON_MSG_PULSE, w ? 1 : 0, 0);
        break;
    case StoreMsgShopReset:
        SetPaneOpen(false);
        if (const FrameId cart = FrameGetChild(frame, STORE_NAVBAR_CHILD_CART))
            FrameSendMessage(cart, STORE_BUTTON_MSG_PULSE, 0, 0);
        return false;  // every page hears the reset
    case STORE_NAVBAR_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreNavBar**>(w) = this;
        break;
    default: return false;
    }
    *result = 0;
    return true;
}

uint32_t StoreNavBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreNavBar>::Proc(rec, wparam, lparam);
}

CStoreNavBar* StoreNavBarGet(FrameId bar) {
    // Stays null if there is no bar or nothing answers the message.
    CStoreNavBar* c = nullptr;
    if (bar) FrameSendMessage(bar, STORE_NAVBAR_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
    return c;
}
