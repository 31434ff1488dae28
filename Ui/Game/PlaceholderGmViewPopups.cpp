/*
 * Each open call overwrites one shared two-word record, and taking it copies the words out and
 * zeroes them.
 */
#include "Ui/Game/PlaceholderGmViewPopups.h"

namespace {
uint32_t s_last[2] = {};
}  // namespace

void GmViewOpenGoldSplit(FrameId) {
    s_last[0] = 2;
    s_last[1] = 0;
}

void GmViewOpenItemSplit(FrameId, uint32_t item) {
    s_last[0] = 3;
    s_last[1] = item;
}

void GmViewPopupsPlaceholderTake(uint32_t out[2]) {
    for (int i = 0; i < 2; ++i) out[i] = s_last[i], s_last[i] = 0;
}
