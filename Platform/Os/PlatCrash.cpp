// Crash signals, contexts, safe memory reads and thread capture on Linux.
#include "Platform/Os/PlatCrash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

static_assert(sizeof(ucontext_t) <= sizeof(PlatContext::bytes), "PlatContext too small");

namespace {

constexpr size_t kAltStackSize = 256 * 1024;
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

PlatCrashHandler s_handler;
thread_local bool t_altStack;

// Fault address within this distance below the stack's low end, or of the
// low end itself, counts as running out of stack.
constexpr uintptr_t kStackSlack = 64 * 1024;

bool IsStackOverflow(const void* fault) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void* low = nullptr;
    size_t size = 0, guard = 0;
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    auto a = uintptr_t(fault), l = uintptr_t(low);
    return a + guard + kStackSlack >= l && a < l + kStackSlack;
}

void CrashAction(int sig, siginfo_t* si, void* context) {
    PlatCrashInfo info{};
    info.signal = sig;
    info.code = si ? si->si_code : 0;
    info.faultAddress = si ? si->si_addr : nullptr;
    auto* uc = static_cast<ucontext_t*>(context);
    info.write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    info.stackOverflow = sig == SIGSEGV && IsStackOverflow(info.faultAddress);
    info.context = context;
    if (s_handler && s_handler(&info))
        return;
    _exit(1);
}

// Thread capture for hang dumps.
int s_captureSignal;
sem_t s_captured;
sem_t s_release;
std::atomic<PlatThreadState*> s_target{nullptr};
std::atomic<int> s_stopped{0};

void CaptureAction(int, siginfo_t*, void* context) {
    PlatThreadState* state = s_target.exchange(nullptr);
    if (!state) return;
    std::memcpy(state->context.bytes, context, sizeof(ucontext_t));
    state->frameCount = backtrace(state->frames, 64);
    state->captured = true;
    s_stopped.fetch_add(1);
    sem_post(&s_captured);
    while (sem_wait(&s_release) != 0 && errno == EINTR) {}
}

}  // namespace

int PlatGetThreadId() {
    return int(syscall(SYS_gettid));
}

void PlatCrashThreadStack() {
    if (t_altStack) return;
    void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    stack_t st{};
    st.ss_sp = mem;
    st.ss_size = kAltStackSize;
    if (sigaltstack(&st, nullptr) == 0)
        t_altStack = true;
    else
        munmap(mem, kAltStackSize);
}

void PlatCrashInstall(PlatCrashHandler handler) {
    s_handler = handler;
    // Load the unwinder now: the first backtrace may allocate.
    void* probe[2];
    backtrace(probe, 2);
    PlatCrashThreadStack();
    struct sigaction sa{};
    sa.sa_sigaction = CrashAction;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCrashSignals)
        sigaction(sig, &sa, nullptr);

    sem_init(&s_captured, 0, 0);
    sem_init(&s_release, 0, 0);
    s_captureSignal = SIGRTMIN + 4;
    struct sigaction ca{};
    ca.sa_sigaction = CaptureAction;
    ca.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&ca.sa_mask);
    sigaction(s_captureSignal, &ca, nullptr);
}

void* PlatCaptureContext(PlatContext* ctx) {
    auto* uc = reinterpret_cast<ucontext_t*>(ctx->bytes);
    // getcontext leaves the flags and segment words alone: start from zero.
    std::memset(uc, 0, sizeof *uc);
    getcontext(uc);
    return uc;
}

void PlatRegistersFromContext(const void* context, PlatRegisters* r) {
    const auto* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    r->rax = uint64_t(g[REG_RAX]); r->rbx = uint64_t(g[REG_RBX]);
    r->rcx = uint64_t(g[REG_RCX]); r->rdx = uint64_t(g[REG_RDX]);
    r->rsi = uint64_t(g[REG_RSI]); r->rdi = uint64_t(g[REG_RDI]);
    r->rip = uint64_t(g[REG_RIP]); r->rsp = uint64_t(g[REG_RSP]); r->rbp = uint64_t(g[REG_RBP]);
    r->r8 = uint64_t(g[REG_R8]); r->r9 = uint64_t(g[REG_R9]);
    r->r10 = uint64_t(g[REG_R10]); r->r11 = uint64_t(g[REG_R11]);
    r->r12 = uint64_t(g[REG_R12]); r->r13 = uint64_t(g[REG_R13]);
    r->r14 = uint64_t(g[REG_R14]); r->r15 = uint64_t(g[REG_R15]);
    r->eflags = uint64_t(g[REG_EFL]);
    uint64_t csgsfs = uint64_t(g[REG_CSGSFS]);
    r->cs = csgsfs & 0xFFFF;
    r->gs = (csgsfs >> 16) & 0xFFFF;
    r->fs = (csgsfs >> 32) & 0xFFFF;
}

void PlatSetInstructionPointer(void* context, uint64_t rip) {
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP] = greg_t(rip);
}

bool PlatReadMemory(const void* address, void* out, size_t n) {
    // The kernel copies through a pipe: an unmapped byte fails with EFAULT
    // instead of faulting, and the raw system calls keep the address
    // checker from treating the read as the program's own.
    int fds[2];
    if (syscall(SYS_pipe2, fds, O_CLOEXEC) != 0)
        return false;
    bool ok = false;
    if (n <= 4096) {
        long w = syscall(SYS_write, fds[1], address, n);
        if (w == long(n))
            ok = syscall(SYS_read, fds[0], out, n) == long(n);
    }
    syscall(SYS_close, fds[0]);
    syscall(SYS_close, fds[1]);
    return ok;
}

__attribute__((noinline)) int PlatBacktrace(void** frames, int max) {
    int n = backtrace(frames, max);
    // Drop the frames of the walk itself: the trace starts in the caller.
    void* caller = __builtin_return_address(0);
    for (int i = 0; i < n; ++i) {
        if (frames[i] == caller) {
            std::memmove(frames, frames + i, sizeof(void*) * size_t(n - i));
            return n - i;
        }
    }
    return n;
}

void PlatDescribeAddress(const void* pc, char* out, size_t n) {
    if (!n) return;
    out[0] = 0;
    Dl_info info;
    if (!dladdr(pc, &info)) return;
    const char* module = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    module = module ? module + 1 : (info.dli_fname ? info.dli_fname : "");
    if (info.dli_sname)
        std::snprintf(out, n, "%s!%s+%#lx", module, info.dli_sname,
                      (unsigned long)(uintptr_t(pc) - uintptr_t(info.dli_saddr)));
    else
        std::snprintf(out, n, "%s+%#lx", module, (unsigned long)(uintptr_t(pc) - uintptr_t(info.dli_fbase)));
}

int PlatSuspendThreads(PlatThreadState* states, int count) {
    int answered = 0;
    s_stopped.store(0);
    for (int i = 0; i < count; ++i) {
        PlatThreadState* state = &states[i];
        state->captured = false;
        state->frameCount = 0;
        if (state->osThreadId == PlatGetThreadId())
            continue;  // the caller cannot stop itself
        s_target.store(state);
        if (syscall(SYS_tgkill, getpid(), state->osThreadId, s_captureSignal) != 0) {
            s_target.store(nullptr);
            continue;
        }
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 1;
        while (sem_timedwait(&s_captured, &deadline) != 0 && errno == EINTR) {}
        if (s_target.exchange(nullptr) == nullptr && state->captured)
            ++answered;
    }
    return answered;
}

void PlatResumeThreads() {
    for (int n = s_stopped.exchange(0); n > 0; --n)
        sem_post(&s_release);
}
