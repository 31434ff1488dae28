// Socket events of the login layer on the main event context: the
// application messages posted by the server-connection layer become calls of
// the command callback of the connection's kind, with one record per
// connected socket.
#pragma once
#include <cstdint>

struct SocketRecord;

enum : uint32_t {
    GC_CMD_CONNECT_FAILED = 0,
    GC_CMD_CONNECTED      = 1,
    GC_CMD_LOST           = 2,
    GC_CMD_DESTROY        = 3,
    GC_CMD_BYTES          = 4,
};

// (event, socket, length, data, the connection's link slot); 0 after event 1
// or 4 shuts the socket down.
typedef int (*GcCommandProc)(uint32_t event, SocketRecord* socket, uint32_t length, const void* data,
                             uintptr_t* slot);

// The command callback of kind 0 (game servers) or 3 (the login server);
// the links install theirs at start-up.
void GcSrvSetCommand(uint32_t kind, GcCommandProc proc);
// Run after every socket event (the login requests advance there).
void GcSrvSetPump(void (*pump)());
void GcSrvInit();
void GcSrvShutdownSockets();
void GcSrvDestroyAll();
uint32_t GcSrvCount();
