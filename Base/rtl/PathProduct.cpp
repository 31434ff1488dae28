// The product's names and build number.
#include "Base/rtl/Path.h"

const char16_t* GetProductShortName() { return u"Vy"; }
const char16_t* GetProductName() { return u"Velmora"; }
uint32_t GetBuildId() { return 36859; }
