/*
 * Keeps one state record for each live doll frame and overwrites part of it with every doll
 * message, so that GmAgentDollGet can copy out the latest values. The records share one list: the
 * create message adds an entry and the destroy message erases it. Messages that are not the doll's
 * own go on to the next handler.
 */
#include "Ui/Game/PlaceholderGmAgentDoll.h"

#include <algorithm>
#include <vector>

namespace {
struct Doll {
    FrameId          frame;
    GmAgentDollState state;
};
std::vector<Doll>& Dolls() {
    static std::vector<Doll> dolls;
    return dolls;
}
// The pointer leads into the vector, so the next creation or destruction of a doll can make it
// stale; use it at once.
Doll* Find(FrameId frame) {
    for (Doll& d : Dolls())
        if (d.frame == frame) return &d;
    return nullptr;
}
const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }
}  // namespace

uint32_t GmAgentDollProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    // The entry starts with zeros and is added before the lookup below, which needs it.
    if (rec->msg == FRAME_MSG_CREATE) Dolls().push_back(Doll{rec->frame, {}});
    if (rec->msg == FRAME_MSG_DESTROY)
        Dolls().erase(std::remove_if(Dolls().begin(), Dolls().end(), [&](const Doll& d) { return d.frame == rec->frame; }),
                      Dolls().end());
    Doll* d = Find(rec->frame);
    if (!d) return FrameCallNext(rec, w, l);
    GmAgentDollState& s = d->state;
    switch (rec->msg) {
        case GM_AGENT_DOLL_MSG_AGENT: s.agent = uint32_t(w); return 0;
        case GM_AGENT_DOLL_MSG_COLOUR:
            // A null pointer keeps the earlier colour.
            if (w) s.colour = Words(w)[0], s.colourAtOnce = Words(w)[1];
            return 0;
        case GM_AGENT_DOLL_MSG_FORWARD: s.forwarded = uint32_t(w); return 0;
        case GM_AGENT_DOLL_MSG_SELECTED: s.selected = uint32_t(w); return 0;
        case GM_AGENT_DOLL_MSG_CAMERA:
            if (w) std::copy(Words(w), Words(w) + 3, s.camera);
            return 0;
        case GM_AGENT_DOLL_MSG_POSE:
            if (w) std::copy(Words(w), Words(w) + 2, s.pose);
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

bool GmAgentDollGet(FrameId doll, GmAgentDollState* out) {
    const Doll* d = Find(doll);
    if (!d) return false;
    *out = d->state;
    return true;
}
