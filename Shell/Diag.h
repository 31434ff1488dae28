// Network diagnostics (option "diag"): six tests of the machine's network
// and the game's servers, written to "NetworkDiag.log" in the user's files
// folder. The tools run are fixed programs started by absolute path without
// a shell; no text from the network reaches a command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

const char16_t* DiagGetLogName();
// Runs the diagnostic with its progress shown, and writes the log; the
// dialog's "View results" opens the log in the desktop's viewer.
void            DiagRunDialog(const char16_t* logPath);
// Unattended runs: the dialog presses "View results" once every test is done.
void            DiagSetAutoView(bool on);

// The host names the tests use (deployment values; tests point them at
// loopback servers through the host-lookup overrides).
struct DiagHosts {
    std::string              externalAddress;  // answers GET /index.html with the caller's address
    std::vector<std::string> servers;          // the TCP connect test's hosts
    std::string              traceHost;
    uint16_t                 webPort = 80;
    std::vector<uint16_t>    ports{6112, 80};
};
DiagHosts DiagDefaultHosts();

// One run: labels, progress and the cancel request.
struct DiagRun;
using DiagProgressProc = void (*)(void* user, uint32_t test, bool done);
DiagRun* DiagStart(const char16_t* logPath, const DiagHosts& hosts, DiagProgressProc progress, void* user);
void     DiagCancel(DiagRun* run);
// Waits for the run's end (the log is written); true when it completed,
// false when it was canceled. Frees the run.
bool     DiagFinish(DiagRun* run);
const char* DiagTestLabel(uint32_t test);

// Runs one fixed program (absolute path) with its arguments and appends
// "*--> command <--*", its output, and the exit-code text to out. A program
// that is not installed is one line in out. cancelFd (or -1) ends it early.
void DiagRunCommand(const char* const* candidates, const std::vector<std::string>& args, std::string* out,
                    int cancelFd);
// The text between the first "<body>" and the next "</body>" of an HTTP
// answer, without control characters; false when there is none.
bool DiagExtractBody(const char* response, size_t size, std::string* body);
