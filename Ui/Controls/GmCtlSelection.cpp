/*
 * Keeps a two-bit state word per frame and leaves the drawing to one installed art procedure.
 * Creation stores a heap record in the frame's user data and lists it in Live(); the two set
 * messages go through SetBit, which invalidates the frame so that the next paint reads the new
 * bits; destruction unlists and frees the record. Messages are passed on to FrameCallNext whether
 * or not they were handled here.
 */
#include "Ui/Controls/GmCtlSelection.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"

namespace {

struct CSelection {
    FrameId  frame;
    uint32_t state;  // bit 1 and bit 2
};

GmCtlSelectionArtProc g_art = nullptr;

// Live controllers, for GmCtlSelectionGetState.
std::vector<CSelection*>& Live() {
    static std::vector<CSelection*> v;
    return v;
}

CSelection* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CSelection*>(*rec->userData); }

void SetBit(CSelection* s, uint32_t bit, bool on) {
    const uint32_t state = on ? (s->state | bit) : (s->state & ~bit);
    // Without this test a repeated message would repaint for nothing: bit 2 on state 1 gives 3 and
    // invalidates, the same message again stops here.
    if (state == s->state) return;
    s->state = state;
    FrameInvalidate(s->frame);
}

}  // namespace

void GmCtlSelectionSetArt(GmCtlSelectionArtProc proc) { g_art = proc; }
GmCtlSelectionArtProc GmCtlSelectionGetArt() { return g_art; }

uint32_t GmCtlSelectionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    CSelection* s = Of(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(s == nullptr);
        s = new CSelection{frame, 0};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        Live().push_back(s);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        break;
    case FRAME_MSG_DESTROY:
        if (s) Live().erase(std::find(Live().begin(), Live().end(), s));
        delete s;
        *rec->userData = 0;
        break;
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (s && content && (content->layers & 0x01) && g_art) {
            const FrameRect r{content->client[0], content->client[1], content->client[2], content->client[3]};
            // The flags arrive as 2 or 0 and 1 or 0, so the art procedure must test for nonzero,
            // not for 1.
            g_art(frame, r, 0, s->state & 2, s->state & 1, nullptr);
        }
        break;
    }
    case GM_CTL_SELECTION_MSG_SET_BIT1:
        ASSERT(s != nullptr);
        SetBit(s, 1, wparam != 0);
        break;
    case GM_CTL_SELECTION_MSG_SET_BIT2:
        ASSERT(s != nullptr);
        SetBit(s, 2, wparam != 0);
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t GmCtlSelectionGetState(FrameId frame) {
    // Matching ids in the list avoids reading the user data of a frame that may belong to another
    // procedure.
    for (const CSelection* s : Live())
        if (s->frame == frame) return s->state;
    return 0;
}
