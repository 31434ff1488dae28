// Model descriptions as the animation sets read them: the set built from
// the model's sequences and attach points (or refused), every stance and
// action resolved, the set released and the cache emptied.
#include <cstddef>
#include <cstdint>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/Model/PlaceholderModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A context for the random choice within groups of several sequences.
    static PropBlock* context = [] {
        PropBlock* b = PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS);
        auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, __FILE__, __LINE__));
        RandStateSeed(g, 0, 0);
        b->slots[0] = g;  // the context's random generator
        return b;
    }();
    HModel m = ModelCreateFromDescription(reinterpret_cast<const char*>(data), uint32_t(size));
    if (!m) return 0;
    ExeSetContext(context);  // current only during the call: none is left at exit
    AnimSet* set = AnimSetAcquire(m, 1);
    if (set) {
        for (uint32_t s = 0; s < ANIM_STANCE_COUNT; ++s)
            for (uint32_t a = 0; a < ANIM_ACTION_COUNT; ++a) {
                uint32_t id;
                int32_t index;
                AnimSetResolve(set, s, a, &id, &index);
            }
        int32_t index;
        AnimSetFindWeaponSkill(set, 3, 0x31000000, &index);
        AnimSetHasLinkKey(set, 0xAFF10225);
        AnimSetRandomFidget(set);
        AnimSetRelease(set);
    }
    AnimSetCacheShutdown();
    ModelClose(m);
    ExeSetContext(nullptr);
    return 0;
}
