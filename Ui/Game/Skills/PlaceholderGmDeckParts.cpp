// Placeholders of the attribute list and the template storage menu (see
// PlaceholderGmDeckParts.h).
#include "Ui/Game/Skills/PlaceholderGmDeckParts.h"

namespace {

// Shared by both parts, which differ only in the preferred size. A width of 0 means all the
// available width, as the attribute list asks for. The agent is kept directly in the frame's user
// data, so there is nothing to allocate or free.
uint32_t Part(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, float width, float height) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case GM_DECK_PART_MSG_SET_AGENT: FrameSetUserData(rec->frame, w); return 0;
    // Accepted as handled; the word is not stored.
    case GM_DECK_PART_MSG_SET_MODE: return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = width ? width : q->availWidth;
        q->answer[1] = height;
        return 0;
    }
    default: return FrameCallNext(rec, w, l);
    }
}

}  // namespace

uint32_t PlaceholderAttribListProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Part(rec, w, l, 0, GM_DECK_ATTRIB_LIST_HEIGHT);
}
uint32_t PlaceholderTemplatesMenuProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Part(rec, w, l, GM_DECK_TEMPLATES_SIZE, GM_DECK_TEMPLATES_SIZE);
}
// The validity test comes first, so a stale id gives 0 and its user data is not read.
uint32_t PlaceholderGmDeckPartAgent(FrameId part) { return FrameIsValid(part) ? uint32_t(FrameGetUserData(part)) : 0; }
