// Placeholder of the preferences store, until it is built; its own code
// replaces this file. Every preference reads 0 or empty; nothing is saved.
#include "Shell/PlaceholderPrefs.h"

#include "Base/rtl/Assert.h"

namespace {
char16_t s_strings[3][256];
}

void PrLoad() {}
void PrSaveNow() {}
uint32_t PrGetFlag(uint32_t index) { ASSERT(index < 93); return 0; }
uint32_t PrGetValue(uint32_t index) { ASSERT(index <= 40); return 0; }
int32_t PrGetChoice(uint32_t index) { ASSERT(index < 8); return 0; }
const char16_t* PrGetString(uint32_t index) { ASSERT(index < 3); return s_strings[index]; }
