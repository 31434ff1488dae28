// Fuzz target of the props layer's bloated chunk: the input is a "Props"
// payload over a fixed name list. A payload the import takes is gathered,
// drawn in both passes (its names are no files: the models never load) and
// asked the ray and altitude questions, so every index the checks let
// through is followed. Seeds in corpus/ are the generator's payload and its
// damaged variants (Tools/Data/MkMapFixtures/mk_props_fixtures.py).
#include <cstdint>

#include "Engine/Props/Props.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char16_t kNames[] = u"absent/tree.mdl\0absent/rock.mdl\0absent/hut.mdl\0";
    const float rect[4] = {0, 0, 12288, 12288};
    if (!size) return 0;
    Props* props = PropsImport(rect, uint32_t(size), data, kNames, (size & 1) != 0);
    if (!props) return 0;
    Array<Handle> list(64);
    PropsUpdate(props, {6000, 1000, -400}, {6000, 7000, 0}, 30000, nullptr, nullptr);
    PropsDraw(props, 1, 0.1f, 1, &list, nullptr);
    PropsDraw(props, 0, 0.1f, 1, &list, &list);
    float length = 25000;
    uint32_t record, part;
    PropsRayCast(props, {6000, 0, -100}, {0, 1, 0}, &length, &record, &part);
    for (uint32_t i = 0; i < PropsGetCount(props); ++i) {
        float l = 20000, altitude;
        PropsIntersectBounds(props, i, {6000, 0, -100}, {0, 1, 0}, &l);
        PropsIntersectModel(props, i, {6000, 0, -100}, {0, 1, 0}, &l);
        PropsQueryAltitude(props, i, 0, {6000, 6000, 0}, 0, &altitude);
    }
    PropsCycleDebugView(props);
    PropsFindById(props, 1000);
    PropsDestroy(props);
    return 0;
}
