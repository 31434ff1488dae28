// Worker tasks: reference-counted requests that the two "W9xWorker" threads
// run one per loop pass, in queue order.
#pragma once
#include <cstdint>

// The worker pool's lock. It is held when a task's Run starts; Run releases it
// (after taking any lock of its own, so that requests on one object keep their
// queue order across both workers).
struct ExePoolLock;
void ExePoolLockLeave(ExePoolLock* poolLock);

class ExeTask {
public:
    ExeTask();
    // Deleting a task whose reference count is not 0 is a fatal assertion.
    virtual ~ExeTask();
    // Runs the request on a worker with the pool lock held; must release it.
    virtual void Run(uintptr_t argument, ExePoolLock* poolLock, uint32_t serial) = 0;
    // Called after Run on the same worker, with no lock held.
    virtual void Complete(uintptr_t argument) = 0;

    uint32_t refCount;  // guarded by the pool lock; a new task starts at 1

    ExeTask(const ExeTask&) = delete;
    ExeTask& operator=(const ExeTask&) = delete;
};

// Sets the reference count to 1 (the constructor calls it).
void     ExeTaskInit(ExeTask* task);
// Queues a request for the task and wakes one worker; returns its serial
// (never 0). Queueing after the pool began to stop is a fatal assertion.
uint32_t ExeTaskQueue(ExeTask* task, uintptr_t argument);
// Drops one reference under the pool lock; the last one deletes the task.
void     ExeTaskRelease(ExeTask* task);
