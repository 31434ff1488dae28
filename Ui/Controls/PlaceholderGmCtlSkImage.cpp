/*
 * Keeps a skill id per live frame in a map that creation fills, the set-skill message updates and
 * destruction erases.
 */
#include "Ui/Controls/PlaceholderGmCtlSkImage.h"

#include <unordered_map>

namespace {
std::unordered_map<FrameId, uint32_t>& Live() {
    static std::unordered_map<FrameId, uint32_t> m;
    return m;
}
}  // namespace

uint32_t GmCtlSkImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (frame) {
        // The set-skill branch checks for an entry first, since operator[] would add one for a
        // frame never created here.
        if (rec->msg == FRAME_MSG_CREATE) Live()[frame] = 0;
        else if (rec->msg == FRAME_MSG_DESTROY) Live().erase(frame);
        else if (rec->msg == GM_SK_IMAGE_MSG_SET_SKILL && Live().count(frame)) Live()[frame] = uint32_t(wparam);
    }
    return FrameCallNext(rec, wparam, lparam);
}

int64_t PlaceholderGmCtlSkImageSkill(FrameId frame) {
    const auto it = Live().find(frame);
    return it == Live().end() ? -1 : int64_t(it->second);
}
