/*
 * Stands in for a progress bar by keeping one state record per frame in a map, from the create
 * message to the destroy message. User messages read or change that record and are logged in it;
 * the known ones are answered here, and the rest go on to the next handler.
 * PlaceholderUiCtlProgressGet gives other code a view of the record.
 */
#include "Ui/Controls/PlaceholderUiCtlProgress.h"

#include <algorithm>
#include <unordered_map>

#include "Base/rtl/Assert.h"

namespace {
std::unordered_map<FrameId, PlaceholderUiCtlProgressState>& Live() {
    static std::unordered_map<FrameId, PlaceholderUiCtlProgressState> m;
    return m;
}
}  // namespace

uint32_t UiCtlProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        // A fresh state replaces whatever an earlier frame with the same id may have left.
        Live()[frame] = PlaceholderUiCtlProgressState{};
        Live()[frame].maximum = uint32_t(wparam);
        break;
    case FRAME_MSG_DESTROY: Live().erase(frame); break;
    case FRAME_MSG_SIZE_QUERY: {
        // The next handler answers first, so that the fixed height then overwrites its answer[1]
        // and leaves answer[0] alone.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        reinterpret_cast<FrameSizeQuery*>(wparam)->answer[1] = UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT;
        return result;
    }
    default: {
        const auto it = Live().find(frame);
        if (it == Live().end() || rec->msg < FRAME_MSG_FIRST_USER) break;
        PlaceholderUiCtlProgressState& s = it->second;
        // Dropping the oldest entry before the push holds the log at 64: the 65th message pushes
        // out the first.
        if (s.sequence.size() == 64) s.sequence.erase(s.sequence.begin());
        s.sequence.push_back(rec->msg);
        switch (rec->msg) {
        case UI_CTL_PROGRESS_MSG_GET_VALUE:
            if (lparam) *reinterpret_cast<uint32_t*>(lparam) = s.value;
            return s.value;
        case UI_CTL_PROGRESS_MSG_GET_MAX:
            if (lparam) *reinterpret_cast<uint32_t*>(lparam) = s.maximum;
            return s.maximum;
        // With a maximum of 100, a value of 130 is stored as 100.
        case UI_CTL_PROGRESS_MSG_SET_VALUE: s.value = std::min(uint32_t(wparam), s.maximum); return 0;
        case UI_CTL_PROGRESS_MSG_SET_RATE:
            ASSERT(wparam != 0);
            s.rate = *reinterpret_cast<const float*>(wparam);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_MAX: s.maximum = uint32_t(wparam); return 0;
        case UI_CTL_PROGRESS_MSG_SET_LABEL:
            s.label.clear();
            for (auto* t = reinterpret_cast<const uint16_t*>(wparam); t && *t; ++t) s.label.push_back(*t);
            return 0;
        case UI_CTL_PROGRESS_MSG_END_A: ++s.flashes; return 0;
        case UI_CTL_PROGRESS_MSG_END_B:
            if (wparam) s.colour = *reinterpret_cast<const uint32_t*>(wparam);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_KIND:
            ASSERT(wparam <= 4);
            s.kind = uint32_t(wparam);
            return 0;
        default: break;
        }
        break;
    }
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The pointer leads into the map's own entry, so it must not be kept past the frame's destruction.
const PlaceholderUiCtlProgressState* PlaceholderUiCtlProgressGet(FrameId frame) {
    const auto it = Live().find(frame);
    return it == Live().end() ? nullptr : &it->second;
}
