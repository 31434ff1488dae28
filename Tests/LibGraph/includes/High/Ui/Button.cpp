#include "High/Ui/Lang.h"
#include "Mid/State/Svc.h"
int Button() { return Lang() + Svc(); }
