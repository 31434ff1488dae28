// The crash dialog: what happened, the user's notes, and sending the report
// by mail with a count-down on the send button. It registers itself with
// the crash report (EdSetCrashDialog) through EdDialogInstall.
#pragma once
#include <cstdint>

int  EdShowCrashDialog(const char* exeName, const char* title, const char* file, int line, uint32_t capacity,
                       char* report);
void EdDialogInstall();

// Unattended runs: press "send" once the dialog is shown, type the notes
// first when given, and close the dialog once the result is known.
void EdDialogSetAutoAnswer(bool send, const char* notes);
