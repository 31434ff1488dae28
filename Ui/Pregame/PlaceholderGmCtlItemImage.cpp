/*
 * Keeps one state record per live frame in a map that the frame's messages fill in and a getter
 * exposes for reading. Creation starts a fresh record and destruction erases it, so a pointer from
 * the getter must not be kept beyond the frame's life.
 */
#include "Ui/Pregame/PlaceholderGmCtlItemImage.h"

#include <unordered_map>

namespace {
std::unordered_map<FrameId, GmCtlItemImageState>& Live() {
    static std::unordered_map<FrameId, GmCtlItemImageState> m;
    return m;
}
}  // namespace

uint32_t GmCtlItemImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Live()[frame] = GmCtlItemImageState{}; return 0;
    case FRAME_MSG_DESTROY: Live().erase(frame); return 0;
    case GM_ITEM_IMAGE_MSG_SHOW:
        // A show message without a record changes nothing and is not counted.
        if (wparam) {
            GmCtlItemImageState& s = Live()[frame];
            s.item                 = reinterpret_cast<const GmCtlItemImageShow*>(wparam)->item;
            ++s.shows;
        }
        return 0;
    case GM_ITEM_IMAGE_MSG_REFRESH: ++Live()[frame].refreshes; return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

const GmCtlItemImageState* PlaceholderGmCtlItemImageGet(FrameId frame) {
    const auto it = Live().find(frame);
    return it == Live().end() ? nullptr : &it->second;
}
