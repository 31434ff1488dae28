// The crash-report mail: SMTP to the crash-report relay on a thread of its
// own. A report counts as sent only once the relay has answered the final
// dot with a 2xx reply. The report text is scrubbed of secrets before it
// gets here; the mail carries no password, token or key.
#pragma once
#include <cstdint>

// The relay as "host:port" (port 25 when none is given). A port other than
// 25 is the relay's shared front, which takes the byte 8 first.
void        EdSetMailRelay(const char* hostAndPort);
const char* EdGetMailRelay();
void        EdSetMailFrom(const char16_t* address);
// Deployment values: the recipient list (';' separated), the default sender
// and the mail domain of "helo".
void        EdSetMailAddresses(const char* recipients, const char* defaultSender, const char* heloDomain);

using EdMailHandle = uintptr_t;  // 0 = none
enum : uint32_t { ED_MAIL_STILL_ACTIVE = 259 };

// Starts the mail (or runs it here when runHere is set: the result is then
// available from EdMailPoll(0...) as the return code of EdMailRunHere).
EdMailHandle EdMailSend(const char* exeName, const char* relay, const char* title, const char* file, int line,
                        const char* notesUtf8, const char* report, int includeAddress);
// The same on the calling thread; 0 sent, 1 failed.
uint32_t     EdMailRunHere(const char* exeName, const char* relay, const char* title, const char* file, int line,
                           const char* notesUtf8, const char* report, int includeAddress);
void         EdMailAbort(EdMailHandle thread);
// True when finished (exit code 0 sent, 1 failed); no handle counts as
// finished with code 0.
bool         EdMailPoll(EdMailHandle thread, uint32_t* exitCode);

// The reply scan of one wait: pattern "2?? " style, four characters.
bool EdMailMatch(const char* pattern, const char* text);
