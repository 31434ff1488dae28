// The store's navigation bar (sub-frame "NavBar", the browsing states): a
// strip transparent to the mouse with three store buttons at its right end
// (the cart, the checkout, leaving the store) and the cart pane, which
// slides down out of the bar on a spring and fades in and out as it opens
// and closes.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiSpring.h"

enum : uint32_t {
    STORE_NAVBAR_CHILD_CART = 0, STORE_NAVBAR_CHILD_CHECKOUT = 1, STORE_NAVBAR_CHILD_LEAVE = 2,
    STORE_NAVBAR_CHILD_PANE = 3,
};
// 71 {FrameRect* out}: the cart button's rectangle in the bar's client
// coordinates; 73 {on}: the cart button pulses while on is not 0.
constexpr uint32_t STORE_NAVBAR_MSG_CART_RECT = 71, STORE_NAVBAR_MSG_PULSE = 73;
constexpr uint32_t STORE_NAVBAR_MSG_GET_CONTROLLER = 90;  // wParam: CStoreNavBar** out
// Notifications to the store frame.
constexpr uint32_t STORE_NAVBAR_NOTIFY_CHECKOUT = 70, STORE_NAVBAR_NOTIFY_LEAVE = 71;
// The pane's size and its distance below the bar's bottom edge and from
// the bar's right edge.
constexpr float STORE_NAVBAR_PANE_WIDTH = 375, STORE_NAVBAR_PANE_HEIGHT = 370;
constexpr float STORE_NAVBAR_PANE_BELOW = 61, STORE_NAVBAR_PANE_RIGHT = 10;
// The pane is seen only while it stands open past this fraction.
constexpr float STORE_NAVBAR_PANE_SEEN = 0.15f;

class CStoreNavBar final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnQuerySize(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void SetPaneOpen(bool open);
    void TogglePane() { SetPaneOpen(m_pane.target == 0.0f); }
    // One frame of dt seconds: the pane's spring, rectangle and fade.
    void Animate(float dt);
    const UiSpring& PaneSpring() const { return m_pane; }

  private:
    // While the pane is not seen, it and every frame in it pass the pointer
    // through; their own mouse masks are kept here until it is seen again.
    void PanePointer(FrameId pane, bool seen);
    UiSpring                                 m_pane{0.25f, 0, 0, 0};
    std::vector<std::pair<FrameId, uint32_t>> m_paneMasks;
};

uint32_t StoreNavBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The bar's controller (tests), or null.
CStoreNavBar* StoreNavBarGet(FrameId bar);
