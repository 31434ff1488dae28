// Binds the event system's services the frame system uses (it cannot
// include the shell): the key and button state queries.
#pragma once

void ShellBindFrameServices();
