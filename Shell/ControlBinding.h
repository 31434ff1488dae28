// Binds the shell's services the controls use (they cannot include the
// shell): text decoding and encoding, and the preference values.
#pragma once

void ShellBindControlServices();
