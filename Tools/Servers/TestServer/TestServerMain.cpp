// The loopback test server as a program:
//   TestServer [--port N] [--address 127.x.y.z] [--login FILE]... [--game FILE]...
//              [--accounts FILE [--fault NAME] [--instance MAP:FILE]] [--startup-files]
//              [--files LIST]... [--file ID=PATH]... [--message-timeout MS]
//              [--walkers N] [--hold-entry] [--trade FILE] [--guild FILE]
//              [--vendor FILE] [--skill-bar ID,ID,...] [--party FILE]
// Scripts queue per kind in the order given. With --accounts, connections
// without a script run the loopback login and game servers over that
// account table (the portal stand-in's), with one injected fault on the
// first sign-in when --fault names one; a new game link is put in map 12
// of the map file 65288 (the world map of the `Tools/Data/MkData` file set),
// or the instance --instance names (file 0: none). --walkers sets how many
// of the world's agents beside the player's walk or turn (all four unless
// given; the others stand still); with --hold-entry the
// player's agent never comes in, so the client stays on its load screen.
// --trade names a trade script (ts::ParseTradeScript): a second player opens
// a trade once the player's agent is in, and the server answers the trade
// requests as the script says. --skill-bar gives the player's agent that
// skill bar once it is in, and every use of one of its skills a recharge
// (map 13, --instance 13:65288, is the explorable area where skills work).
// --guild names a guild script (ts::ParseGuildScript): the player's guild,
// rank and invitations once the agent is in, and the answers to the guild
// requests, out of order, with the refusals the script names.
// --vendor names a vendor script
// (ts::ParseVendorScript): an NPC offers its merchant, sell and trainer
// services once the player's agent is in, and the server answers each
// merchant transaction as the script says.
// --party names a party script (ts::ParsePartyScript): the player's
// party, its members and the parties on its invitation lists once the
// player's agent is in.
// With --startup-files it
// is also a file server announcing the client's own executable as current
// and serving the start-up manifest's files (with their dependency list);
// the files of each --files list (`mkdata.py serve` writes one) and each
// --file come with them (and imply --startup-files), the first start-up
// file needing them all, so that the client's start-up update fetches them
// into its archive. Prints "port N" once it listens and runs until
// standard input closes and the running scripts have ended; then prints
// each connection's result. A connection whose preamble or later message
// takes longer than the message time (5000 ms unless given) to arrive
// whole is dropped.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Client/Const/Const.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // Outlives the server, whose connections use its handler.
    ts::FileService files;
    bool startupFiles = false;
    ts::FileSet set;
    ts::TestServer server;
    long port = 0;
    uint32_t address = 0x7F000001;
    auto world = std::make_shared<ts::LoginWorld>();
    world->instanceMap = 12;
    world->instanceMapFile = 65288;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--startup-files") {
            startupFiles = true;
            continue;
        }
        if (a == "--hold-entry") {
            world->holdEntry = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "TestServer: %s needs a value\n", a.c_str());
            return 2;
        }
        const std::string v = argv[++i];
        if (a == "--port") {
            char* end = nullptr;
            port = std::strtol(v.c_str(), &end, 10);
            if (*end || port < 0 || port > 65535) {
                std::fprintf(stderr, "TestServer: bad port \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--walkers") {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || n > 64) {
                std::fprintf(stderr, "TestServer: --walkers wants 0 to 64, not \"%s\"\n", v.c_str());
                return 2;
            }
            ts::WorldKeepMoving(&world->agents, uint32_t(n));
        } else if (a == "--message-timeout") {
            char* end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (*end || ms < 1 || ms > 600000) {
                std::fprintf(stderr, "TestServer: bad message time \"%s\" (1 to 600000 ms)\n", v.c_str());
                return 2;
            }
            server.SetMessageTimeout(uint32_t(ms));
        } else if (a == "--address") {
            in_addr in{};
            if (inet_pton(AF_INET, v.c_str(), &in) != 1 || (ntohl(in.s_addr) >> 24) != 127) {
                std::fprintf(stderr, "TestServer: \"%s\" is not a loopback address\n", v.c_str());
                return 2;
            }
            address = ntohl(in.s_addr);
        } else if (a == "--accounts") {
            if (!std::ifstream(v)) {
                std::fprintf(stderr, "TestServer: cannot read the account table %s\n", v.c_str());
                return 2;
            }
            world->accountsPath = v;
        } else if (a == "--skill-bar") {
            // Skill ids of the player's bar, comma-separated: "1,2,3".
            std::vector<uint32_t> bar;
            std::istringstream    in(v);
            bool                  good = true;
            for (std::string id; good && std::getline(in, id, ',');) {
                char*               end = nullptr;
                const unsigned long n = std::strtoul(id.c_str(), &end, 10);
                good = !id.empty() && !*end && id[0] != '-' && n >= 1 && n <= 3421;
                bar.push_back(uint32_t(n));
            }
            if (!good || bar.empty() || bar.size() > 8) {
                std::fprintf(stderr, "TestServer: --skill-bar wants 1 to 8 skill ids (1..3421) with commas, not \"%s\"\n",
                             v.c_str());
                return 2;
            }
            world->skillBar = bar;
        } else if (a == "--guild") {
            std::ifstream in(v);
            std::string   error;
            if (!in || !ts::ParseGuildScript(std::string(std::istreambuf_iterator<char>(in), {}), &world->guild, &error)) {
                std::fprintf(stderr, "TestServer: %s: %s\n", v.c_str(), in ? error.c_str() : "cannot read it");
                return 2;
            }
        } else if (a == "--party") {
            std::ifstream in(v);
            std::string   error;
            if (!in || !ts::ParsePartyScript(std::string(std::istreambuf_iterator<char>(in), {}), &world->party, &error)) {
                std::fprintf(stderr, "TestServer: %s: %s\n", v.c_str(), in ? error.c_str() : "cannot read it");
                return 2;
            }
        } else if (a == "--trade") {
            std::ifstream in(v);
            std::string   error;
            if (!in || !ts::ParseTradeScript(std::string(std::istreambuf_iterator<char>(in), {}), &world->trade, &error)) {
                std::fprintf(stderr, "TestServer: %s: %s\n", v.c_str(), in ? error.c_str() : "cannot read it");
                return 2;
            }
        } else if (a == "--vendor") {
            std::ifstream in(v);
            std::string   error;
            if (!in ||
                !ts::ParseVendorScript(std::string(std::istreambuf_iterator<char>(in), {}), &world->vendor, &error)) {
                std::fprintf(stderr, "TestServer: %s: %s\n", v.c_str(), in ? error.c_str() : "cannot read it");
                return 2;
            }
        } else if (a == "--instance") {
            unsigned long map = 0, file = 0;
            char rest = 0;
            if (std::sscanf(v.c_str(), "%lu:%lu%c", &map, &file, &rest) != 2 || map > 0xFFFF || file > 0xFFFFFF) {
                std::fprintf(stderr, "TestServer: --instance wants MAP:FILE, not \"%s\"\n", v.c_str());
                return 2;
            }
            world->instanceMap = uint32_t(map);
            world->instanceMapFile = uint32_t(file);
        } else if (a == "--files") {
            std::string error;
            if (!ts::ReadFileList(v, &set, &error)) {
                std::fprintf(stderr, "TestServer: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--file") {
            const size_t eq = v.find('=');
            const std::string idText = v.substr(0, eq);
            char* end = nullptr;
            const unsigned long id = std::strtoul(idText.c_str(), &end, 0);
            std::ifstream in(eq == std::string::npos ? std::string() : v.substr(eq + 1), std::ios::binary);
            if (eq == std::string::npos || idText.empty() || *end || !id || id > 0xFFFFFFFFul || v[0] == '-' || !in) {
                std::fprintf(stderr, "TestServer: --file wants ID=PATH of a readable file, not \"%s\"\n", v.c_str());
                return 2;
            }
            set[uint32_t(id)] = std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        } else if (a == "--fault") {
            if (!ts::LoginFaultFromName(v, &world->fault)) {
                std::fprintf(stderr, "TestServer: unknown fault \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--login" || a == "--game") {
            std::ifstream f(v);
            std::stringstream text;
            text << f.rdbuf();
            ts::Script s;
            std::string error;
            if (!f || !ts::ParseScript(text.str(), &s, &error)) {
                std::fprintf(stderr, "TestServer: %s: %s\n", v.c_str(), f ? error.c_str() : "cannot read");
                return 2;
            }
            server.QueueScript(a == "--login" ? ts::Kind::Login : ts::Kind::Game, s);
        } else {
            std::fprintf(stderr, "TestServer: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (!world->accountsPath.empty()) {
        world->gameHost = address;
        server.SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server.SetHandler(ts::Kind::Game, ts::GameHandler(world));
    }
    if (startupFiles || !set.empty()) {
        uint32_t count = 0;
        const uint32_t* ids = ConstManifestGet(0, &count);
        ts::AddStartupFiles(&files, std::vector<uint32_t>(ids, ids + count), set, CONST_EXE_FILE_ID);
        server.SetHandler(ts::Kind::File, files.MakeHandler(0));
    }
    if (!server.Start(uint16_t(port), address)) {
        std::fprintf(stderr, "TestServer: cannot listen\n");
        return 1;
    }
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);
    char buf[256];
    while (read(0, buf, sizeof buf) > 0) {
    }
    // Scripts already running finish first (each is bounded by its time).
    for (size_t i = 0; i < server.ConnectionCount(); ++i) server.WaitDone(i, 60000);
    server.Stop();
    for (size_t i = 0; i < server.ConnectionCount(); ++i) {
        ts::ConnRecord r = server.Record(i);
        std::printf("connection %zu %s: %s\n", i, ts::KindName(r.kind), r.result.c_str());
    }
    return 0;
}
