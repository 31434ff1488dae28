// The crash-report mail: see EdMail.h.
#include "Base/Exe/EdMail.h"

#include "Base/Os/OsStr.h"
#include "Base/rtl/Str.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Configuration (deployment values; the relay can be changed by a setting).
char s_relay[192] = "crashrelay.corvane.example:6112";
// May hold several addresses separated by ';'. RunMail sends one "rcpt to" for each and puts the
// whole text unchanged into the To header.
char s_recipients[128] = "crash-reports@corvane.example";
char s_defaultSender[128] = "client-crash@corvane.example";
char s_heloDomain[128] = "corvane.example";
// Appears only in the message body, below the report, when includeAddress is set. The envelope and
// the From header use s_defaultSender.
char s_sender[128] = "client-crash@corvane.example";

// One byte is kept for the terminating zero, so at most 1460 bytes are buffered.
constexpr uint32_t kReplyBuffer = 1461;
// Limits one poll, not a whole reply: each received piece starts the time anew. The same value in
// seconds bounds a blocked send.
constexpr int      kIoTimeoutMs = 60000;

// Indexed by RunMail's state. The blank in fourth place accepts only the last line of a multi-line
// reply: "250-" continues, "250 " ends it. State 4 needs exactly 354, the go-ahead for the message
// text.
const char* const kPatterns[6] = {"2?? ", "2?? ", "2?? ", "2?? ", "354 ", "2?? "};

// Owns copies of the caller's texts, so the caller's buffers may go away while the mail thread
// still runs.
struct MailJob {
    std::string report;
    uint32_t    port = 25;
    std::string host, sender, subject, notes;
};

// An EdMailHandle is the address of this object. The exit code is atomic because the owner polls
// it while the mail thread stores it.
struct MailThread {
    pthread_t             thread;
    MailJob               job;
    std::atomic<uint32_t> exitCode{ED_MAIL_STILL_ACTIVE};
};

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed connection into
// an error return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, size_t size) {
    while (size) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
bool SendText(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

// The message text with CR LF line ends, and a dot doubled at the start of
// a line so that a line of the report cannot end the message early.
std::string ForData(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR of a CR LF pair is skipped and its LF then writes both, so the pair gives one
        // line end, as does a lone CR or LF. "a\n.b" becomes "a\r\n..b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.') out.push_back('.');
        out.push_back(c);
        lineStart = false;
    }
    return out;
}

// Waits for the reply the state expects (EdMailWaitReply): scans buffered
// lines, consumes what did not match, receives more. False when the peer
// closed, a receive failed or nothing came within the time limit.
bool WaitReply(uint32_t state, int fd, char* buffer, uint32_t* used) {
    for (;;) {
        uint32_t pos = 0;
        while (pos < *used) {
            const char* line = buffer + pos;
            const char* nl = static_cast<const char*>(std::memchr(line, '\n', *used - pos));
            const uint32_t available = uint32_t(*used - pos);
            if (available >= 4 && EdMailMatch(kPatterns[state], line)) {
                // Only the code and its blank are consumed. After "220 ready\r\n" the buffer keeps
                // "ready\r\n", which the next wait passes over as a line that doesn't match.
                const uint32_t consumed = pos + 4;
                std::memmove(buffer, buffer + consumed, *used - consumed);
                *used -= consumed;
                buffer[*used] = 0;
                return true;
            }
            if (!nl) break;  // incomplete line: wait for more
            // A final 5xx line is the relay's refusal: waiting longer would
            // only run into the time limit.
            if (available >= 4 && line[0] == '5' && line[3] == ' ') return false;
            pos = uint32_t(nl - buffer) + 1;
        }
        // Drop the complete lines that did not match.
        std::memmove(buffer, buffer + pos, *used - pos);
        *used -= pos;
        if (*used >= kReplyBuffer - 1) *used = 0;  // a line longer than the buffer is dropped
        buffer[*used] = 0;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, kIoTimeoutMs);
        // Starting over is harmless: the buffer now holds at most an unfinished line, which is
        // scanned again.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // The check above leaves at least one byte of room, so the length is never 0 and a result
        // of 0 can only mean that the peer closed.
        ssize_t got = recv(fd, buffer + *used, kReplyBuffer - 1 - *used, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        *used += uint32_t(got);
        buffer[*used] = 0;
    }
}

// Runs the whole SMTP dialogue on the calling thread and blocks until it ends. Returns 0 only if
// the message was accepted, and 1 for a failed look-up, connection, send or reply.
uint32_t RunMail(const MailJob& job) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    char port[16];
    std::snprintf(port, sizeof port, "%u", job.port);
    if (getaddrinfo(job.host.c_str(), port, &hints, &list) != 0 || !list) return 1;
    int fd = -1;
    // Tries the addresses in the resolver's order and keeps the first that connects. fd goes back
    // to -1 after each failure, so the test below the loop sees whether one worked.
    for (addrinfo* a = list; a; a = a->ai_next) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(list);
    if (fd < 0) return 1;
    // Bounds sending only; receiving is bounded by the poll in WaitReply.
    timeval tv{kIoTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    bool ok = true;
    if (job.port != 25) {
        const char lead = 8;
        ok = SendAll(fd, &lead, 1);
    }
    char buffer[kReplyBuffer];
    uint32_t used = 0;
    buffer[0] = 0;
    // The state numbers the reply being awaited. Each case runs once that reply has come, sends
    // the next command and sets the next state.
    uint32_t state = 0;
    size_t recipient = 0;
    bool accepted = false;  // the final dot was answered with 2xx
    while (ok) {
        if (!WaitReply(state, fd, buffer, &used)) break;
        switch (state) {
        case 0: ok = SendText(fd, std::string("helo ") + s_heloDomain + "\r\n"); state = 1; break;
        case 1:
            ok = SendText(fd, std::string("mail from:<") + s_defaultSender + ">\r\n");
            state = 2;
            recipient = 0;
            break;
        // Entered after "mail from" and again after each recipient but the last. With "a@x; b@x"
        // the first pass sends a@x and sets recipient to 4; the second skips the blank, finds no
        // further ';', sends b@x and moves on to state 3.
        case 2: {
            const std::string list = s_recipients;
            while (recipient < list.size() && list[recipient] == ' ') ++recipient;
            const size_t semi = list.find(';', recipient);
            if (semi != std::string::npos) {
                ok = SendText(fd, "rcpt to:<" + list.substr(recipient, semi - recipient) + ">\r\n");
                recipient = semi + 1;
            } else {
                ok = SendText(fd, "rcpt to:<" + list.substr(recipient) + ">\r\n");
                state = 3;
            }
            break;
        }
        case 3: ok = SendText(fd, "data\r\n"); state = 4; break;
        case 4: {
            // The sender and notes also pass through ForData, so the only line made of a single
            // dot is the last one, which ends the message.
            std::string m = std::string("From: ") + s_defaultSender + " <" + s_defaultSender + ">\r\nTo: " +
                            s_recipients + "\r\nSubject: " + job.subject +
                            "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n" + ForData(job.report) +
                            "\r\n*--> Email from <--*\r\n" + ForData(job.sender) + "\r\n\r\n" + ForData(job.notes) +
                            "\r\n.\r\n";
            ok = SendText(fd, m);
            state = 5;
            break;
        }
        case 5:
            // The only place that marks success. The reply to "quit" is not awaited, and a failure
            // to send it doesn't change the result.
            accepted = true;
            SendText(fd, "quit\r\n");
            ok = false;  // done: the relay has the message
            break;
        }
    }
    close(fd);
    return accepted ? 0 : 1;
}

// Copies everything the mail needs into the job, and null texts become empty. The file is cut to
// its name after the last slash of either kind: "Base/Exe/EdMail.cpp" gives "EdMail.cpp".
void BuildJob(MailJob* job, const char* exeName, const char* relay, const char* title, const char* file, int line,
              const char* notes, const char* report, int includeAddress) {
    const char* slash = file ? std::strrchr(file, '\\') : nullptr;
    const char* slash2 = file ? std::strrchr(file, '/') : nullptr;
    if (slash2 > slash) slash = slash2;
    const std::string fileName = slash ? slash + 1 : file ? file : "";
    job->report = report ? report : "";
    const std::string r = relay ? relay : "";
    const size_t colon = r.find(':');
    // Without a colon the position is npos, so the whole text becomes the host and the port stays
    // 25.
    job->host = r.substr(0, colon);
    job->port = 25;
    if (colon != std::string::npos) job->port = uint32_t(std::strtoul(r.c_str() + colon + 1, nullptr, 0));
    job->sender = includeAddress ? s_sender : s_defaultSender;
    const bool hasNotes = notes && notes[0];
    char subject[512];
    StrPrintfA(subject, sizeof subject, "Error:%s %s (%s:%u)%s", title ? title : "", exeName ? exeName : "",
               fileName.c_str(), unsigned(line), hasNotes ? " (notes)" : "");
    // A header line ends at the first line break.
    job->subject = subject;
    job->subject = job->subject.substr(0, job->subject.find_first_of("\r\n"));
    char body[1554];
    if (hasNotes) StrPrintfA(body, sizeof body, "User notes:\r\n%s\r\n", notes);
    else body[0] = 0;
    job->notes = body;
}

}  // namespace

// The stored relay is read back only through EdGetMailRelay; a mail goes to the relay its caller
// passes in.
void EdSetMailRelay(const char* hostAndPort) { StrCopyA(s_relay, hostAndPort ? hostAndPort : "", sizeof s_relay); }
const char* EdGetMailRelay() { return s_relay; }

void EdSetMailFrom(const char16_t* address) {
    OsStrToNarrow(s_sender, address ? address : u"", sizeof s_sender);
    // An address is one word: a line break would start a line of its own.
    for (char* p = s_sender; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
}

// A null argument keeps the current value. Call this before a mail is started, because RunMail
// reads these buffers on the mail thread without a lock.
void EdSetMailAddresses(const char* recipients, const char* defaultSender, const char* heloDomain) {
    if (recipients) StrCopyA(s_recipients, recipients, sizeof s_recipients);
    if (defaultSender) StrCopyA(s_defaultSender, defaultSender, sizeof s_defaultSender);
    if (heloDomain) StrCopyA(s_heloDomain, heloDomain, sizeof s_heloDomain);
}

bool EdMailMatch(const char* pattern, const char* text) {
    for (int i = 0; i < 4; ++i)
        if (pattern[i] != '?' && pattern[i] != text[i]) return false;
    return true;
}

uint32_t EdMailRunHere(const char* exeName, const char* relay, const char* title, const char* file, int line,
                       const char* notes, const char* report, int includeAddress) {
    MailJob job;
    BuildJob(&job, exeName, relay, title, file, line, notes, report, includeAddress);
    return RunMail(job);
}

// The returned handle owns the job until it is given to EdMailAbort. A result of 0 is the only
// sign that no thread could be started, since EdMailPoll reports handle 0 as finished with code 0.
EdMailHandle EdMailSend(const char* exeName, const char* relay, const char* title, const char* file, int line,
                        const char* notes, const char* report, int includeAddress) {
    auto* t = new MailThread;
    BuildJob(&t->job, exeName, relay, title, file, line, notes, report, includeAddress);
    if (pthread_create(
            &t->thread, nullptr,
            [](void* p) -> void* {
                auto* self = static_cast<MailThread*>(p);
                pthread_setname_np(pthread_self(), "EdMail");
                // RunMail returns 0 or 1, never 259, so the stored value can't be taken for "still
                // active".
                self->exitCode = RunMail(self->job);
                return nullptr;
            },
            t) != 0) {
        delete t;
        return 0;
    }
    return reinterpret_cast<EdMailHandle>(t);
}

// Also the way to release a finished mail. The handle must not be used afterwards in either case.
void EdMailAbort(EdMailHandle handle) {
    if (!handle) return;
    auto* t = reinterpret_cast<MailThread*>(handle);
    if (t->exitCode == ED_MAIL_STILL_ACTIVE) {
        // The thread may sit in a connect or receive for a long time: it is
        // left to end by itself (the process is about to end).
        pthread_detach(t->thread);
        return;
    }
    // The exit code is stored just before the thread returns, so this join is short. It must come
    // before the delete because the thread works on the same object.
    pthread_join(t->thread, nullptr);
    delete t;
}

// Doesn't block or release anything, so it can be called repeatedly. While the mail runs, exitCode
// receives ED_MAIL_STILL_ACTIVE.
bool EdMailPoll(EdMailHandle handle, uint32_t* exitCode) {
    if (!handle) {
        *exitCode = 0;
        return true;
    }
    auto* t = reinterpret_cast<MailThread*>(handle);
    *exitCode = t->exitCode;
    // Tests the copy, not the atomic again, so the result and the code handed out agree.
    return *exitCode != ED_MAIL_STILL_ACTIVE;
}
