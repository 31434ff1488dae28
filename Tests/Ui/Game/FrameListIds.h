// The child ids of a frame list's items, in the list's order.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"

namespace gmwindowtest {

inline std::vector<uint32_t> FrameListIds(FrameId list) {
    std::vector<uint32_t> ids;
    FrameId               item = 0;
    uint32_t              id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        ids.push_back(id);
        FrameId next = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &id);
        item = next;
    }
    return ids;
}

}  // namespace gmwindowtest
