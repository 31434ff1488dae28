// The game view stand-in of the interface customisation tests: a container
// whose three windows it describes to the page when asked; the last one is
// left out of the check list.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/DlgCustomize.h"

namespace customizetest {

constexpr uint32_t kChildIds[] = {20, 21, 22};
constexpr uint32_t kFlags[] = {0, 0, DLG_CUSTOMIZE_LEAVE_OUT};
constexpr uint32_t kIndices[] = {30, 31, 32};
constexpr uint32_t kFirstOverlay = 200;

// The stand-in's container, set by the test that creates it.
inline FrameId g_container = 0;

inline uint32_t GameViewStandIn(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == DLG_CUSTOMIZE_MSG_DESCRIBE) {
        *reinterpret_cast<DlgCustomizeWindows*>(w) =
            DlgCustomizeWindows{g_container, 3, kChildIds, kFlags, kIndices, kFirstOverlay};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

}  // namespace customizetest
