// The sight layer's lifetime and blocker states.
#include <cstddef>

#include "Base/rtl/Assert.h"
#include "Engine/Props/Sight.h"

// Builds and frees sight layers and switches blocker states. Each created layer gets a data block
// of its own, which is reference counted and goes with its last holder. States live in the layer,
// not in that data.
SightData::SightData() { HashInit(&ids, offsetof(SightIdEntry, link), 8); }
SightData::~SightData() { HashDestroy(&ids); }

Sight* StCreateEmpty(const uint32_t guid[4], const float rect[4]) {
    auto* layer = new Sight;
    layer->data = new SightData;
    for (int i = 0; i < 4; ++i) layer->data->guid[i] = guid[i], layer->data->rect[i] = rect[i];
    return layer;
}

void StDestroy(Sight* layer) {
    if (!layer) return;
    if (layer->data && --layer->data->refs == 0) delete layer->data;
    delete layer;
}

void StSetBlockerState(Sight* layer, int32_t id, uint32_t state) {
    ASSERT(layer);
    if (!layer) return;
    // An id that was not filed is ignored.
    auto* e = static_cast<SightIdEntry*>(HashFindKey4(&layer->data->ids, uint32_t(id)));
    if (e) layer->states[e->index] = state;
}
