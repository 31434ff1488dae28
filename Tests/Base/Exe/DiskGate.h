// Holding the disk thread: a gate occupies both workers with a task of its
// own, so that every disk transfer queued after it stays queued until the
// gate opens. The file layer's wait hook can open it, which shows that an
// operation waited for those transfers (and lets them run).
#pragma once
#include "Base/Exe/ExeFileInternal.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTask.h"

#include <condition_variable>
#include <mutex>
#include <string>

class DiskGate {
public:
    DiskGate() {
        ExeIoStart();
        s_current = this;
        for (int i = 0; i < 2; ++i) {
            tasks_[i] = new Task;
            serials_[i] = ExeTaskQueue(tasks_[i], reinterpret_cast<uintptr_t>(this));
        }
    }
    // Opens the gate and waits until both workers have left it.
    ~DiskGate() {
        Open();
        for (int i = 0; i < 2; ++i) {
            ExeTaskWait(nullptr, serials_[i], EXE_INFINITE);
            ExeTaskRelease(tasks_[i]);  // the pool drops its own reference when the task ends
        }
        ExeFileSetWaitHook(nullptr);
        s_current = nullptr;
    }
    DiskGate(const DiskGate&) = delete;
    DiskGate& operator=(const DiskGate&) = delete;

    // From now on a delete that waits for transfers opens the gate.
    void OpenWhenWaitedFor() { ExeFileSetWaitHook(OnWait); }
    void Open() {
        std::lock_guard<std::mutex> g(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // The paths the file layer waited for, as it was asked for them.
    std::u16string WaitedFor() {
        std::lock_guard<std::mutex> g(lock_);
        return waited_;
    }

private:
    struct Task : ExeTask {
        void Run(uintptr_t argument, ExePoolLock* poolLock, uint32_t) override {
            ExePoolLockLeave(poolLock);
            auto* gate = reinterpret_cast<DiskGate*>(argument);
            std::unique_lock<std::mutex> g(gate->lock_);
            gate->changed_.wait(g, [gate] { return gate->open_; });
        }
        void Complete(uintptr_t) override {}
    };
    static void OnWait(const char16_t* path) {
        DiskGate* gate = s_current;
        {
            std::lock_guard<std::mutex> g(gate->lock_);
            gate->waited_ += path;
            gate->waited_ += u'\n';
        }
        gate->Open();
    }

    static inline DiskGate* s_current = nullptr;
    std::mutex              lock_;
    std::condition_variable changed_;
    bool                    open_ = false;
    std::u16string          waited_;
    Task*                   tasks_[2] = {nullptr, nullptr};
    uint32_t                serials_[2] = {0, 0};
};
