// Placeholder of a HUD part (see PlaceholderGmHud.h).
#include "Ui/Game/PlaceholderGmHud.h"

#include <algorithm>

uint32_t ScoreHistoryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->frame && rec->msg == FRAME_MSG_SIZE_QUERY && w) {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        // Each side is capped on its own: an offer of 150 x 100 is answered with 150 x 60.
        q->answer[0] = std::min(GM_SCORE_HISTORY_PLACEHOLDER_SIZE.width, q->availWidth);
        // Without a frame or a query record the message goes on to the next handler.
        q->answer[1] = std::min(GM_SCORE_HISTORY_PLACEHOLDER_SIZE.height, q->availHeight);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
