// Placeholder of the frame system's key table, until its keyboard part is
// built: the table is checked and dropped.
#include "Shell/PlaceholderFrame.h"

#include "Base/rtl/Assert.h"

void FrameSetKeyTable(uint32_t count, const uint32_t* table) { ASSERT(count == 117 && table); }
