// Binds the execution layer's hook table to the POSIX modules.
#include "Base/Exe/ExeHook.h"
#include "Platform/Posix/PosixFile.h"
#include "Platform/Posix/PosixSocket.h"
#include "Platform/Posix/PosixThread.h"

// These four answer slots that need a callable function but no work: they ignore their arguments
// and keep no state, so the result is the same on every call.
static uint32_t ReturnsOne() { return 1; }
static uint32_t ReturnsZero(uintptr_t, uintptr_t, uintptr_t) { return 0; }
static void Empty() {}
// Kept apart from Empty because a function pointer only accepts a function with its exact
// parameter list.
static void EmptyWithArgument(uintptr_t) {}

// Writes into the caller's table in place; a slot not assigned here keeps the value it had before
// the call.
void PosixBindHooks(ExeHookTable* t) {
    // Done before the socket functions are stored, so whoever reaches them through this table
    // finds the initialisation already run.
    PosixSocketInit();
    t->requestExit = PosixRequestExit;
    t->waitExit = PosixWaitExit;
    t->poolStart = PosixPoolStart;
    t->poolStop = PosixPoolStop;
    t->sleep = PosixSleep;
    t->notImplemented = PosixNotImplemented;
    t->alloc = PosixAlloc;
    t->free = PosixFree;
    t->diskOpen = PosixDiskOpen;
    t->diskOpenEx = PosixDiskOpenEx;
    t->diskRelease = PosixDiskRelease;
    t->diskRead = PosixDiskRead;
    t->diskWrite = PosixDiskWrite;
    t->diskFlush = PosixDiskFlush;
    t->returnsOne = ReturnsOne;
    t->taskWait = PosixTaskWait;
    t->diskMark = PosixDiskMark;
    t->diskSetTime = PosixDiskSetTime;
    t->socketConnect = PosixSocketConnect;
    t->socketDisconnect = PosixSocketDisconnect;
    t->socketSend = PosixSocketSend;
    t->socketSendNotify = PosixSocketSendNotify;
    t->socketShutdown = PosixSocketShutdown;
    t->socketDestroy = PosixSocketDestroy;
    t->socketNotifyProc = PosixSocketSetNotifyProc;
    t->tickWake = PosixPoolWakeTick;
    t->socketSetNagle = PosixSocketSetNagle;
    t->returnsZero = ReturnsZero;
    t->empty28 = Empty;
    t->empty29 = EmptyWithArgument;
}
