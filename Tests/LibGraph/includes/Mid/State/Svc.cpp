#include "Mid/State/Svc.h"
#include "Low/Const/Keys.h"
#include "High/Ui/Lang.h"
int Svc() { return Keys() + Lang(); }
