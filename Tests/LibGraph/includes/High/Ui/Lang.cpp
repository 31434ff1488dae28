#include "High/Ui/Lang.h"
int Lang() { return 1; }
