// The public header of the control library: the control base and its
// accessors, the layout object and the service table the shell binds.
#pragma once
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlLayout.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlTextMlQuote.h"
