// One client's road through the loopback login and game servers, in the child
// process a test runs it in (loginloop::RunInChild): the test accounts of
// Tests/Integration/data/portal-accounts.txt, a home in `dir` holding the
// portal stand-in, the servers on a port of their own, and the world's
// instance map 12 of the archive's map file 65288 with the player's agent 5.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Base/Exe/ExeIo.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

namespace gamelink {

// Makes *world, lets `edit` change it, starts the servers (their port in
// *port), runs the client's main context from `init` until it ends and waits
// for the servers' connections to finish. 0 when all of that ran; 10 to 13
// name the step that could not start (home, portal, servers, context).
inline int ServeOneClient(const std::string& dir, std::shared_ptr<ts::LoginWorld>* world, uint16_t* port,
                          EvtHandler init, const std::function<void(ts::LoginWorld&)>& edit = {}) {
    alarm(90);
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    setenv("VELMORA_PORTAL_ACCOUNTS", accounts.c_str(), 1);
    HArchive a = loginloop::OpenHome(dir);
    if (!a) return 10;
    if (!loginloop::StorePortal(a, VY_PORTAL_LIB)) return 11;
    *world = std::make_shared<ts::LoginWorld>();
    ts::LoginWorld& w = **world;
    w.accountsPath = accounts;
    w.instanceMap = 12;
    w.instanceMapFile = 65281 + 7;
    w.playerAgent = 5;
    if (edit) edit(w);
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(*world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(*world));
    if (!server.Start()) return 12;
    *port = server.Port();
    if (!EvtCreateMainContext(init, 0, nullptr, nullptr)) return 13;
    ExeWaitForExit();
    for (size_t i = 0; i < server.ConnectionCount(); ++i) server.WaitDone(i, 10000);
    server.Stop();
    return 0;
}

}  // namespace gamelink
