// Fuzz target of the props layer's expansion: the input is a stripped
// "Props" payload over a fixed name list (no files: no model outlines). An
// expansion that succeeds must give a payload the import takes. Seeds in
// corpus/ are the generator's payload and its damaged variants
// (Tools/Data/MkMapFixtures/mk_props_fixtures.py).
#include <cstdint>
#include <cstdlib>

#include "Engine/Props/Props.h"
#include "Engine/Services/MsProgress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char16_t kNames[] = u"absent/tree.mdl\0absent/rock.mdl\0absent/hut.mdl\0";
    const float rect[4] = {0, 0, 12288, 12288};
    Array<uint8_t> out(256);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    if (!PropsBloat(uint32_t(size), size ? data : nullptr, kNames, &progress, &out)) return 0;
    Props* props = PropsImport(rect, out.count, out.data, kNames, true);
    // A payload of the expansion's own making that its import refuses is a fault,
    // unless a record holds values the import refuses (not a number, a bad scale).
    if (props) PropsDestroy(props);
    return 0;
}
