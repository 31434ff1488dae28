// Helpers the guild window's category lists share. UI thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"

// A frame list's items and their child ids, taken before a walk that may
// remove some of them.
inline std::vector<std::pair<FrameId, uint32_t>> GuildListItems(FrameId list) {
    std::vector<std::pair<FrameId, uint32_t>> out;
    if (!list) return out;
    FrameId  item = 0;
    uint32_t child = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &child);
    while (item) {
        out.emplace_back(item, child);
        const uint32_t at = child;
        item = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, at, &item, &child);
    }
    return out;
}
