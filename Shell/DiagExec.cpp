// Running the diagnostic's external tools: fixed programs, absolute paths,
// argument vectors, output captured through one pipe.
#include "Shell/Diag.h"

#include "Platform/Os/PlatProcess.h"

#include <cstring>

namespace {

constexpr uint32_t kToolLimitMs = 300000;  // a tool that hangs is ended after 5 minutes
constexpr size_t   kOutputLimit = 1 << 20;

// Drops carriage returns and NUL bytes, so the collected text has bare newlines; WriteLog puts the
// carriage returns back.
void Append(void* user, const char* bytes, size_t size) {
    std::string* out = static_cast<std::string*>(user);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != '\r' && bytes[i] != '\0') out->push_back(bytes[i]);
}

}  // namespace

void DiagRunCommand(const char* const* candidates, const std::vector<std::string>& args, std::string* out,
                    int cancelFd) {
    const char* program = nullptr;
    // The first path that can be executed wins. The list ends with a null pointer and needs at
    // least one path, since candidates[0] names the tool when none is installed.
    for (const char* const* c = candidates; *c; ++c)
        if (PlatIsExecutable(*c)) {
            program = *c;
            break;
        }
    std::string shown = program ? program : candidates[0];
    for (const std::string& a : args) shown += " " + a;
    *out += "*--> " + shown + " <--*\n";
    if (!program) {
        const char* name = std::strrchr(candidates[0], '/');
        *out += std::string(name ? name + 1 : candidates[0]) + " is not installed\n";
        return;
    }
    // argv borrows the strings of args, which stay alive through the call, and ends with a null
    // pointer.
    std::vector<const char*> argv{program};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const size_t start = out->size();
    int code = PlatRunCapture(program, argv.data(), kToolLimitMs, kOutputLimit, Append, out, cancelFd);
    // A newline is added just when the tool wrote something that did not end in one, so the exit
    // text starts on its own line.
    if (out->size() > start && out->back() != '\n') out->push_back('\n');
    if (code == -1) *out += "Exec() failed: " + shown + " could not be started\n";
    else if (code == -2) *out += "'" + shown + "' failed to end\n";
    else if (code > 0) *out += "'" + shown + "' exit code " + std::to_string(code) + "\n";
}
