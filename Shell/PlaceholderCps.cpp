// Placeholder of the composite models, until they are built; the model
// subsystem's own code replaces this file. There is no composite data.
#include "Shell/PlaceholderCps.h"

void CpsLoadData(uint32_t) {}
void CpsShutdown() {}
