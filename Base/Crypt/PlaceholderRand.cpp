// Placeholder until the runtime's random-number module is on main: the
// Lehmer generator's default seed.
#include "Base/Crypt/CptRandom.h"

uint32_t CptLcgDefaultSeed() {
    return 0x2F6B1A39u;
}
