// A minimal login client for captures: connects to 127.0.0.1:<port>, sends
// the login preamble, runs the key agreement of a message connection over
// the socket, sends one ping (code 1, the given value) and reads the
// answer. Exit status 0 when the answer arrived.
//   TsLoginProbe <port> <value>
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_answers;
int Ping(const void*, void*) { return ++g_answers, 1; }
void ToSocket(void* user, const void* data, uint32_t n) { send(*static_cast<int*>(user), data, n, MSG_NOSIGNAL); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: TsLoginProbe <port> <value>\n");
        return 2;
    }
    const uint32_t ping[] = {1, MsgField(MSG_FIELD_U32, 0)};
    const MsgSendEntry send[] = {{ping, 2}};
    const MsgRecvEntry recv[] = {{ping, 2, Ping}};
    MsgChannelRegister(3, 0, send, 1, recv, 1);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(std::atoi(argv[1])));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 1;
    const uint8_t preamble[16] = {0, 4, 12, 0, 0xFB, 0x8F, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
    ::send(fd, preamble, sizeof preamble, MSG_NOSIGNAL);
    uint32_t size;
    const void* params = MsgGetDhParams(&size);
    MsgConn* c = MsgConnCreate(nullptr, 3, nullptr, size, params, 0, nullptr);
    if (!c) return 1;
    MsgConnSetRawOutput(c, ToSocket, &fd);
    bool sent = false;
    uint8_t buf[4096];
    while (g_answers == 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return 1;
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0 || !MsgConnFeed(c, buf, uint32_t(r), nullptr)) return 1;
        if (!sent && MsgConnGetState(c) == MSG_CONN_ESTABLISHED) {
            const uint32_t rec[] = {1, uint32_t(std::strtoul(argv[2], nullptr, 0))};
            MsgConnSend(c, 8, rec);
            MsgConnFlush(c);
            sent = true;
        }
    }
    MsgConnDestroy(c, 0, 0);
    close(fd);
    return 0;
}
