// Placeholder of a HUD part the input actions use (see PlaceholderGmHud.h).
#include "Ui/Game/PlaceholderGmHud.h"

#include <algorithm>

#include "Base/rtl/Assert.h"

namespace {

constexpr uint32_t kSlots = 7, kNoHero = 38;
GmHeroCommander g_commanders[kSlots] = {{kNoHero, 0}, {kNoHero, 1}, {kNoHero, 2}, {kNoHero, 3},
                                        {kNoHero, 4}, {kNoHero, 5}, {kNoHero, 6}};

}  // namespace

const GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot) {
    return slot < kSlots && g_commanders[slot].heroId != kNoHero ? &g_commanders[slot] : nullptr;
}

const GmHeroCommander* GmHeroCommanderFind(uint32_t heroId) {
    for (const GmHeroCommander& c : g_commanders)
        if (heroId != kNoHero && c.heroId == heroId) return &c;
    return nullptr;
}

void GmHeroCommanderPlaceholderSet(uint32_t slot, uint32_t heroId) {
    ASSERT(slot < kSlots);
    g_commanders[slot].heroId = heroId;
}

void GmHeroCommanderPlaceholderReset() {
    for (GmHeroCommander& c : g_commanders) c.heroId = kNoHero;
}

uint32_t ScoreHistoryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->frame && rec->msg == FRAME_MSG_SIZE_QUERY && w) {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        q->answer[0] = std::min(GM_SCORE_HISTORY_PLACEHOLDER_SIZE.width, q->availWidth);
        q->answer[1] = std::min(GM_SCORE_HISTORY_PLACEHOLDER_SIZE.height, q->availHeight);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
