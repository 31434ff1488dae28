// Placeholder of the scroll-bar skin.
#include "Ui/Controls/PlaceholderUiCtlScrollSkin.h"

uint32_t UiCtlScrollSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
