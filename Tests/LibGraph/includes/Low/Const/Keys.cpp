#include "Low/Const/Keys.h"
#include "Mid/State/Svc.h"
int Keys() { return 2; }
