// Linked into every libFuzzer target. The error handler of the process takes
// the crash signals at start-up and ends the process itself, which leaves
// libFuzzer without the crashing input. Under libFuzzer the signals go back
// to their default here, before libFuzzer installs its own handlers (it
// leaves signals alone that already have one). The replay drivers of the
// normal test run keep the process's own handler.
#include <csignal>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT}) std::signal(sig, SIG_DFL);
    return 0;
}
