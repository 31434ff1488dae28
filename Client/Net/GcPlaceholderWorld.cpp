// Placeholder of the agent world's and the graphics statistics' share of the
// game link, until the program links the layers that take it over
// (GcGameSetWorld): the hand-off is logged and the connection kept here, and
// no frame has been counted.
#include "Client/Net/GcGame.h"
#include "Base/rtl/Log.h"

namespace {

MsgConn* s_handedOff;

void KeepConn(MsgConn* conn) {
    if (conn && !s_handedOff) LogMsg(LOG_LEVEL_NOTICE, u"Game connection handed to the placeholder agent world");
    s_handedOff = conn;
}

uint32_t NoFrames() { return 0; }

const GcGameWorld kPlaceholderWorld = {KeepConn, NoFrames};

}  // namespace

const GcGameWorld* GcGamePlaceholderWorld() { return &kPlaceholderWorld; }
