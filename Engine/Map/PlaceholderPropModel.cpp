/*
 * Keeps up to eight pairs of prop index and model, each with its own model reference, and hands
 * every successful lookup a further reference.
 */
#include "Engine/Map/PlaceholderPropModel.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {
constexpr uint32_t kSlots = 8;
struct Slot {
    uint32_t index;
    HModel   model;
} gSlots[kSlots];
}  // namespace

HModel PropsGetModel(PropsLayer*, uint32_t index) {
    for (const Slot& s : gSlots)
        if (s.model && s.index == index) return ModelAddRef(s.model);
    return nullptr;
}

void PlaceholderPropsSetModel(uint32_t index, HModel model) {
    Slot* free = nullptr;
    for (Slot& s : gSlots) {
        if (s.model && s.index == index) {
            ModelClose(s.model);
            s.model = nullptr;
        }
        // Tested after the close above, so replacing an entry works even with all eight slots
        // taken.
        if (!s.model && !free) free = &s;
    }
    if (!model) return;
    ASSERT_AT(free, "PrApi", __LINE__);
    *free = Slot{index, ModelAddRef(model)};
}
