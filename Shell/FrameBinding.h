// Binds the event system's services the frame system uses (it cannot
// include the shell): the key and button state queries, the subscription of
// the frame system's event entry, the replay query, the window size, the
// device binding and the relative mouse mode.
#pragma once

void ShellBindFrameServices();
