// The controls sit below the shell; its text and preference services reach
// them through the table bound here at start-up. The input context goes to
// the event layer's two input-method words: the state first, the mode second.
#include "Shell/ControlBinding.h"

#include "Engine/Controls/CtlServices.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"

static_assert(sizeof(TextWord) == sizeof(uint16_t), "encoded texts are 16-bit words");

void ShellBindControlServices() {
    static const CtlServices services{TextDecodeAsync, TextCancelDecode, TextEncodeIdArgs, PrGetValue, PrSetValue,
                                      PrGetFlag, EvtSetImeState};
    CtlSetServices(&services);
}
