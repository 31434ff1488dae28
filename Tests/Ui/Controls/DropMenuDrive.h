// Driving a drop menu from a test the way the pointer does: a left press on
// its button opens it, a left release over an entry chooses that entry.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlDropMenu.h"

namespace dropmenutest {

inline FrameId Button(FrameId menu) { return FrameGetChild(menu, UI_DROPMENU_CHILD_BUTTON); }
inline FrameId List(FrameId menu) { return FrameGetChild(menu, UI_DROPMENU_CHILD_LIST); }
inline bool    IsOpen(FrameId menu) { return List(menu) != 0; }

inline void PressButton(FrameId menu) {
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 0, 0, 1, 1, 0};
    FrameDispatch(Button(menu), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
}

// The entries of the open list in order, and their values.
inline std::vector<FrameId> Entries(FrameId menu) {
    std::vector<FrameId> out;
    const FrameId list = List(menu);
    if (!list) return out;
    FrameId  item = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        out.push_back(item);
        item = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
    }
    return out;
}
inline std::vector<uint32_t> Values(FrameId menu) {
    std::vector<uint32_t> out;
    for (FrameId e : Entries(menu)) out.push_back(UiCtlDropMenuEntryValue(e));
    return out;
}

inline void ReleaseOn(FrameId entry) {
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 0, 0, 1, 0, 0};
    FrameDispatch(entry, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&m), 0);
}
// Opens the menu and chooses the entry of that value; false when the menu
// did not open or has no such entry.
inline bool Pick(FrameId menu, uint32_t value) {
    if (!IsOpen(menu)) PressButton(menu);
    for (FrameId e : Entries(menu))
        if (UiCtlDropMenuEntryValue(e) == value) {
            ReleaseOn(e);
            return true;
        }
    return false;
}

}  // namespace dropmenutest
