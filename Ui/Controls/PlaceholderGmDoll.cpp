/*
 * Records portrait messages in a map from frame to GmDollState, which tests and callers read back
 * through PlaceholderGmDollGet. Creation resets a frame's state to the defaults and destruction
 * erases it. The portrait messages end here with 0, while creation, destruction and unknown
 * messages go on down the chain.
 */
#include "Ui/Controls/PlaceholderGmDoll.h"

#include <unordered_map>

namespace {

std::unordered_map<FrameId, GmDollState>& Live() {
    static std::unordered_map<FrameId, GmDollState> m;
    return m;
}

}  // namespace

uint32_t GmDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Live()[frame] = GmDollState{}; break;
    case FRAME_MSG_DESTROY: Live().erase(frame); break;
    case GM_DOLL_MSG_ANIM_START: Live()[frame].animStart = GmDollFloatOf(wparam); return 0;
    case GM_DOLL_MSG_APPEARANCE: {
        GmDollState& s = Live()[frame];
        s.appearance   = uint32_t(wparam);
        // Counts every arrival, even of an unchanged word, so a repeated set can be told from
        // none.
        ++s.appearanceSets;
        return 0;
    }
    case GM_DOLL_MSG_OFFSET: Live()[frame].offset = int32_t(uint32_t(wparam)); return 0;
    case GM_DOLL_MSG_PRESET:
        // A null record leaves the last preset in place; camera, colour and fade do the same.
        if (wparam) Live()[frame].preset = reinterpret_cast<const GmDollPresetRecord*>(wparam)->preset;
        return 0;
    case GM_DOLL_MSG_ALPHA: Live()[frame].alpha = GmDollFloatOf(wparam); return 0;
    case GM_DOLL_MSG_CAMERA:
        if (wparam) Live()[frame].camera = reinterpret_cast<const GmDollCameraRecord*>(wparam)->preset;
        return 0;
    case GM_DOLL_MSG_COLOUR:
        if (wparam) {
            const auto* c = reinterpret_cast<const GmDollColourRecord*>(wparam);
            Live()[frame].colour = c->argb;
            Live()[frame].colourFlag = c->flag;
        }
        return 0;
    case GM_DOLL_MSG_CAPE: {
        GmDollState& s = Live()[frame];
        // Unlike the other records, null has a meaning here: it clears all four words.
        for (int i = 0; i < 4; ++i) s.cape[i] = wparam ? reinterpret_cast<const uint32_t*>(wparam)[i] : 0;
        return 0;
    }
    case GM_DOLL_MSG_COLOUR_INDEX: Live()[frame].colourIndex = uint32_t(wparam); return 0;
    case GM_DOLL_MSG_SELECTED: Live()[frame].selected = wparam ? 1 : 0; return 0;
    case GM_DOLL_MSG_FADE:
        if (wparam) Live()[frame].fade = *reinterpret_cast<const GmDollFadeRecord*>(wparam);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The pointer survives the adding of other frames, as unordered_map never moves its elements, but
// dies with the frame's destruction.
const GmDollState* PlaceholderGmDollGet(FrameId frame) {
    const auto it = Live().find(frame);
    return it == Live().end() ? nullptr : &it->second;
}
