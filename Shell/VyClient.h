// The client's program as a library function: the executable's main calls
// it, and the tests that run the whole client in a process of their own call
// it in place of a main.
#pragma once

struct ShellUiHooks;

// The pre-game screens' UI module (init, start, shut-down, frame cap).
extern const ShellUiHooks kVyClientUi;

// The start-up on the calling thread, the wait for the exit signal while the
// worker threads run the program, then the exit path; returns the process's
// exit status. The command line is the one the parameters were parsed from.
int VyRunClient(int argc, char** argv);

// The same with `ui` as the shell's UI module (a test wraps the pre-game
// screens' start in a script of its own).
int VyRunClientWithUi(int argc, char** argv, const ShellUiHooks* ui);
