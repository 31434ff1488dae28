// The loopback login and game servers. Each connection runs on its own
// thread of the test server; the decoder of the peer side (channel 3 or 0,
// side 1) turns the client's bytes into requests, which are answered in the
// order they arrived.
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcRec.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CiCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/GuCli.h"
#include "Client/State/PyCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Agent/Agent.h"
#include "Base/rtl/Crc.h"
#include "Net/Msg/MsgChannel.h"
#include "Platform/Portal/PortalApi.h"

#include <algorithm>
#include <cctype>
#include <openssl/evp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace ts {

namespace {

const char* const kFaultNames[] = {"none",          "unknown-code",   "string-too-long",   "string-past-end",
                                   "count-above-max", "unequal-lists", "close-mid-message", "stray-reply",
                                   "silent-mid-hello", "silent-mid-reply"};

void Sha1(std::initializer_list<std::pair<const void*, size_t>> parts, uint8_t out[20]) {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, EVP_sha1(), nullptr);
    for (const auto& p : parts) EVP_DigestUpdate(c, p.first, p.second);
    unsigned int n = 20;
    EVP_DigestFinal_ex(c, out, &n);
    EVP_MD_CTX_free(c);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string LowerAz(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// The default account features (value << 16 | id): 9 extra character
// slots (feature 1) and feature 3 at 7.
const std::vector<uint32_t> kDefaultFeatures = {(7u << 16) | 3u, (9u << 16) | 1u};

struct Account {
    std::string email;
    std::vector<std::u16string> games;
    std::vector<LoginCharacter> characters;
    std::vector<uint32_t> features = kDefaultFeatures;
    uint32_t renamesUsed = 0;
};

// Hex digits to bytes; false for an odd count or a character that is not a digit.
bool FromHex(const std::string& hex, std::vector<uint8_t>* out) {
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
        }
        out->push_back(uint8_t(v));
    }
    return true;
}

// The account table: "e-mail digest games characters [fields]"; games and
// characters are comma lists ("-" none), a character "name" or
// "name:summary hex", "_" in a name standing for a space; the fields the server reads are "features=ID:VALUE,..."
// (the account features in place of the defaults) and "renames=N" (paid
// renames used). A summary or field that does not parse is reported and left
// out.
std::vector<Account> ReadAccounts(const std::string& path) {
    std::vector<Account> out;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) {
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream in(line);
        Account a;
        std::string digest, games, characters;
        if (!(in >> a.email >> digest >> games >> characters)) continue;
        a.email = LowerAz(a.email);
        auto items = [](const std::string& list) {
            std::vector<std::string> v;
            if (list == "-") return v;
            std::istringstream s(list);
            for (std::string n; std::getline(s, n, ',');)
                if (!n.empty()) v.push_back(n);
            return v;
        };
        for (const std::string& g : items(games)) a.games.push_back(Wide(g));
        for (const std::string& c : items(characters)) {
            LoginCharacter ch;
            const size_t colon = c.find(':');
            std::string name = c.substr(0, colon);
            std::replace(name.begin(), name.end(), '_', ' ');
            ch.name = Wide(name);
            if (colon != std::string::npos && !FromHex(c.substr(colon + 1), &ch.summary)) {
                std::fprintf(stderr, "TestServer: %s: the summary of a character of %s is not hex\n", path.c_str(),
                             a.email.c_str());
                ch.summary.clear();
            }
            a.characters.push_back(ch);
        }
        for (std::string field; in >> field;) {
            if (field.rfind("features=", 0) == 0) {
                a.features.clear();
                for (const std::string& pair : items(field.substr(9))) {
                    unsigned id = 0, value = 0;
                    char end = 0;
                    if (std::sscanf(pair.c_str(), "%u:%u%c", &id, &value, &end) != 2 || id > 0xFFFF || value > 0xFFFF) {
                        std::fprintf(stderr, "TestServer: %s: feature \"%s\" of %s is not ID:VALUE\n", path.c_str(),
                                     pair.c_str(), a.email.c_str());
                        continue;
                    }
                    a.features.push_back(value << 16 | id);
                }
            } else if (field.rfind("renames=", 0) == 0) {
                a.renamesUsed = uint32_t(std::strtoul(field.c_str() + 8, nullptr, 10));
            }
        }
        out.push_back(a);
    }
    return out;
}

// ------------------------------------------------------------ decoding
struct Peer {
    uint32_t             channel;
    std::vector<Request> got;
};

// The agent world's, the mission client's and the character and item
// clients' client messages.
const MsgSendEntry* FindClientGameSend(uint32_t code) {
    uint32_t n = 0;
    const MsgSendEntry* m = MsCliMsgSendTable(&n);
    for (uint32_t i = 0; i < n; ++i)
        if (m[i].desc[0] == code) return &m[i];
    for (const MsgSendEntry* (*table)(uint32_t*) :
         {CharCliMsgSendTable, ItemCliMsgSendTable, CommCliMsgSendTable, TradeCliMsgSendTable, GuCliMsgSendTable}) {
        const MsgSendEntry* t = table(&n);
        for (uint32_t i = 0; i < n; ++i)
            if (t[i].desc[0] == code) return &t[i];
    }
    const MsgSendEntry* a = AgMsgSendTable();
    for (uint32_t i = 0; i < AG_MSG_SEND_COUNT; ++i)
        if (a[i].desc[0] == code) return &a[i];
    // The party client's requests.
    const MsgSendEntry* party = PyCliMsgSendTable(&n);
    for (uint32_t i = 0; i < n; ++i)
        if (party[i].desc[0] == code) return &party[i];
    return nullptr;
}

// The scripted party's answers to the party client's requests: who joins
// and leaves, the listings that go, the mode; each as the server's party
// feed tells it.
bool PartyAnswered(uint32_t code) {
    switch (code) {
    case PY_CLI_MSG_INVITE_NAME:
    case PY_CLI_MSG_INVITE_PLAYER:
    case PY_CLI_MSG_ADD_HENCHMAN:
    case PY_CLI_MSG_KICK_HENCHMAN:
    case PY_CLI_MSG_KICK_PLAYER:
    case PY_CLI_MSG_ACCEPT_INVITATION:
    case PY_CLI_MSG_DECLINE_INVITATION:
    case PY_CLI_MSG_CANCEL_INVITATION:
    case PY_CLI_MSG_LEAVE:
    case PY_CLI_MSG_SET_MODE: return true;
    default: return false;
    }
}
}  // namespace
std::vector<uint8_t> Encode(uint32_t channel, std::initializer_list<MsgWord> words);
void PartyAnswer(const Request& q, LoginParty* party, std::vector<uint8_t>* out) {
    auto then = [out](std::initializer_list<MsgWord> words) {
        const std::vector<uint8_t> m = Encode(GC_CHANNEL_GAME, words);
        out->insert(out->end(), m.begin(), m.end());
    };
    const uint32_t first = q.numbers.empty() ? 0 : q.numbers[0];
    auto           drop = [](std::vector<uint32_t>& v, uint32_t x) {
        const auto at = std::find(v.begin(), v.end(), x);
        if (at == v.end()) return false;
        v.erase(at);
        return true;
    };
    auto unlist = [&](uint32_t list, uint32_t id) {
        for (auto l = party->listings.begin(); l != party->listings.end(); ++l)
            if (l->list == list && l->party == id) {
                party->listings.erase(l);
                then({PY_CLI_MSG_PARTY_UNLISTED, list, id});
                return true;
            }
        return false;
    };
    if (!party->party) return;
    switch (q.code) {
    case PY_CLI_MSG_INVITE_NAME: {
        // A typed name joins as a new player, numbered after the script's;
        // its player record comes first, so that its row shows the name.
        const uint32_t player = 100 + uint32_t(party->players.size());
        party->players.push_back(player);
        const std::u16string name = q.texts.empty() ? std::u16string() : q.texts[0];
        then({88, player, reinterpret_cast<MsgWord>(name.c_str())});
        then({PY_CLI_MSG_PLAYER_JOINED, party->party, player});
        break;
    }
    case PY_CLI_MSG_INVITE_PLAYER:
        if (first && std::find(party->players.begin(), party->players.end(), first) == party->players.end()) {
            party->players.push_back(first);
            then({PY_CLI_MSG_PLAYER_JOINED, party->party, first});
        }
        break;
    case PY_CLI_MSG_ADD_HENCHMAN:
        if (first && std::find(party->henchmen.begin(), party->henchmen.end(), first) == party->henchmen.end()) {
            party->henchmen.push_back(first);
            then({PY_CLI_MSG_HENCHMAN_JOINED, party->party, first});
        }
        break;
    case PY_CLI_MSG_KICK_HENCHMAN:
        if (drop(party->henchmen, first)) then({PY_CLI_MSG_HENCHMAN_LEFT, party->party, first});
        break;
    case PY_CLI_MSG_KICK_PLAYER:
        if (drop(party->players, first)) then({PY_CLI_MSG_PLAYER_LEFT, party->party, first});
        break;
    case PY_CLI_MSG_ACCEPT_INVITATION: {
        // The inviting party's leader joins the own party.
        uint32_t leader = 0;
        for (const LoginPartyListing& l : party->listings)
            if (l.list == 0 && l.party == first) leader = l.leader;
        if (unlist(0, first) && leader) {
            party->players.push_back(leader);
            then({PY_CLI_MSG_PLAYER_JOINED, party->party, leader});
        }
        break;
    }
    case PY_CLI_MSG_DECLINE_INVITATION: unlist(0, first); break;
    case PY_CLI_MSG_CANCEL_INVITATION: unlist(1, first); break;
    case PY_CLI_MSG_LEAVE:
        party->party = party->leader = 0;
        party->players.clear();
        party->henchmen.clear();
        party->listings.clear();
        then({PY_CLI_MSG_OWN_PARTY, 0, 0});
        break;
    case PY_CLI_MSG_SET_MODE: then({PY_CLI_MSG_MODE, first ? 1u : 0u}); break;
    default: break;
    }
}

namespace {
int OnRecord(const void* record, void* owner) {
    auto* peer = static_cast<Peer*>(owner);
    uint32_t code;
    std::memcpy(&code, record, 4);
    const GcMsgTable t = peer->channel == GC_CHANNEL_LOGIN ? GcMsgLoginSend() : GcMsgGameSend();
    const MsgSendEntry* e = GcMsgFind(t, code);
    if (!e && peer->channel == GC_CHANNEL_GAME) e = FindClientGameSend(code);
    if (!e) return 0;
    Request q;
    q.code = code;
    GcRec r(record);
    for (uint32_t i = 1; i < e->words; ++i) {
        const uint32_t w = e->desc[i];
        const uint32_t n = MsgFieldSize(w);
        switch (MsgFieldType(w)) {
        case MSG_FIELD_U32: case MSG_FIELD_U32B: case MSG_FIELD_SMALL: case MSG_FIELD_SMALLB:
            q.numbers.push_back(r.U32());
            break;
        case MSG_FIELD_FIXED: case MSG_FIELD_FIXEDB: {
            const uint8_t* b = r.Bytes(n);
            q.bytes.emplace_back(b, b + n);
            break;
        }
        case MSG_FIELD_STRING: {
            std::u16string s(n, u'\0');
            r.Text(s.data(), n);
            s.resize(std::char_traits<char16_t>::length(s.c_str()));
            q.texts.push_back(s);
            break;
        }
        case MSG_FIELD_COUNT: {
            const uint32_t room = n << MsgFieldShift(w);
            uint32_t count;
            const uint8_t* b = r.Counted(room, &count);
            const uint32_t bytes = count << MsgFieldShift(w);
            q.bytes.emplace_back(b, b + (bytes < room ? bytes : room));
            ++i;  // the data field
            break;
        }
        default: return 0;
        }
    }
    peer->got.push_back(std::move(q));
    return 1;
}

MsgHandler HandlerFor(uint32_t, uint32_t) { return OnRecord; }

// The game server also speaks the agent world's and the mission client's
// messages (what the client receives the server sends, and the other way),
// and reads the character and item clients' requests.
struct GameShare {
    std::vector<MsgSendEntry> send;
    std::vector<MsgRecvEntry> recv;
};
const GameShare& GameServerShare() {
    static const GameShare share = [] {
        GameShare g;
        uint32_t n = 0;
        const MsgRecvEntry* mr = MsCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({mr[i].desc, mr[i].words});
        const MsgSendEntry* ms = MsCliMsgSendTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.recv.push_back({ms[i].desc, ms[i].words, OnRecord});
        const MsgRecvEntry* ar = AgMsgRecvTable();
        for (uint32_t i = 0; i < AG_MSG_RECV_COUNT; ++i) g.send.push_back({ar[i].desc, ar[i].words});
        const MsgSendEntry* as = AgMsgSendTable();
        for (uint32_t i = 0; i < AG_MSG_SEND_COUNT; ++i) g.recv.push_back({as[i].desc, as[i].words, OnRecord});
        // The character and item clients' requests are read and recorded
        // too (codes the tables above already give are left to them).
        for (const MsgSendEntry* (*table)(uint32_t*) :
             {CharCliMsgSendTable, ItemCliMsgSendTable, CommCliMsgSendTable, TradeCliMsgSendTable, GuCliMsgSendTable}) {
            const MsgSendEntry* t = table(&n);
            for (uint32_t i = 0; i < n; ++i) {
                bool known = false;
                for (const MsgRecvEntry& r : g.recv) known |= r.desc[0] == t[i].desc[0];
                if (!known) g.recv.push_back({t[i].desc, t[i].words, OnRecord});
            }
        }
        // The character client's messages the server sends: the creation
        // instance answers a profession choice with the agent's professions,
        // the map names the player's record and gives the skill bar, a
        // skill used starts its recharge, and a scripted NPC offers its
        // services.
        for (const MsgRecvEntry* (*table)(uint32_t*) :
             {CharCliProfessionMsgRecvTable, CharCliMsgRecvTable, CharCliSkillMsgRecvTable, CharCliDialogMsgRecvTable}) {
            const MsgRecvEntry* cr = table(&n);
            for (uint32_t i = 0; i < n; ++i) {
                bool known = false;
                for (const MsgSendEntry& e : g.send) known |= e.desc[0] == cr[i].desc[0];
                if (!known) g.send.push_back({cr[i].desc, cr[i].words});
            }
        }
        // The chat client's lines the server sends (the echo of typed lines).
        const MsgRecvEntry* chat = CommCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({chat[i].desc, chat[i].words});
        // The cinematic client's messages the server sends, and its skip
        // request the server hears.
        const MsgRecvEntry* cine = CiCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({cine[i].desc, cine[i].words});
        const MsgSendEntry* skip = CiCliMsgSendTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.recv.push_back({skip[i].desc, skip[i].words, OnRecord});
        // The trade client's messages the server sends (the scripted trade).
        const MsgRecvEntry* trade = TradeCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({trade[i].desc, trade[i].words});
        // The item client's messages the server sends (the scripted trade's
        // item records and the player's carried items).
        const MsgRecvEntry* items = ItemCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) {
            bool known = false;
            for (const MsgSendEntry& e : g.send) known |= e.desc[0] == items[i].desc[0];
            if (!known) g.send.push_back({items[i].desc, items[i].words});
        }
        // The guild client's messages the server sends (the scripted guild).
        const MsgRecvEntry* guild = GuCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({guild[i].desc, guild[i].words});
        // The party client's requests are read and recorded too.
        const MsgSendEntry* partyAsks = PyCliMsgSendTable(&n);
        for (uint32_t i = 0; i < n; ++i) {
            bool known = false;
            for (const MsgRecvEntry& r : g.recv) known |= r.desc[0] == partyAsks[i].desc[0];
            if (!known) g.recv.push_back({partyAsks[i].desc, partyAsks[i].words, OnRecord});
        }
        // The party client's messages the server sends (the scripted party).
        const MsgRecvEntry* party = PyCliMsgRecvTable(&n);
        for (uint32_t i = 0; i < n; ++i) g.send.push_back({party[i].desc, party[i].words});
        return g;
    }();
    return share;
}

void RegisterPeer() {
    static std::once_flag once;
    std::call_once(once, [] {
        GcMsgRegisterPeer(HandlerFor);
        const GameShare& g = GameServerShare();
        MsgChannelRegister(GC_CHANNEL_GAME, 1, g.send.data(), uint32_t(g.send.size()), g.recv.data(),
                           uint32_t(g.recv.size()));
    });
}

const MsgSendEntry* FindGameSend(uint32_t code) {
    if (const MsgSendEntry* e = GcMsgFind(GcMsgGameRecv(), code)) return e;
    for (const MsgSendEntry& e : GameServerShare().send)
        if (e.desc[0] == code) return &e;
    return nullptr;
}

struct Decoder {
    Peer                 peer;
    MsgChannel*          channel;
    std::vector<uint8_t> buffer;
    MsgDecoder           d;
    explicit Decoder(uint32_t ch) {
        RegisterPeer();
        peer.channel = ch;
        uint32_t largest = 0;
        channel = MsgChannelAcquire(ch, 1, &largest);
        buffer.resize(largest);
        MsgDecoderInit(&d, channel, buffer.data(), largest);
    }
    ~Decoder() { MsgChannelRelease(channel); }
    bool Feed(uint8_t* data, int n) {
        d.reader.cursor = data;
        d.reader.end = data + n;
        uint32_t why = 0;
        return MsgDecoderRun(&d, &peer, &why) == 1;
    }
    // Part of a message has arrived and the rest has not.
    bool Midway() const { return d.entry != nullptr || d.reader.bits != 0; }
};

// Feeds a handler's connection: what arrives within ms goes to the decoder.
// "" while all is well; otherwise why the connection ends (the client
// closed: "closed"). A message that does not arrive whole within the
// server's message time ends it, however slowly its bytes keep coming.
struct Reader {
    Conn&   conn;
    Decoder dec;
    bool    midway = false;
    std::chrono::steady_clock::time_point since;
    Reader(Conn& c, uint32_t channel) : conn(c), dec(channel) {}
    // 1 bytes decoded, 0 nothing arrived, -1 end (with *why).
    int Step(std::string* why) {
        uint8_t buf[4096];
        const int n = conn.ReadSome(buf, sizeof buf, 100);
        if (n < 0) return *why = "closed", -1;
        if (n > 0 && !dec.Feed(buf, n)) return *why = "the client's data did not decode", -1;
        const auto now = std::chrono::steady_clock::now();
        if (!dec.Midway()) {
            midway = false;
        } else if (!midway) {
            midway = true;
            since = now;
        } else if (now - since > std::chrono::milliseconds(conn.MessageTimeoutMs())) {
            *why = "a message did not arrive whole within " + std::to_string(conn.MessageTimeoutMs()) + " ms";
            return -1;
        }
        return n > 0 ? 1 : 0;
    }
};

// Keeps a request in a bounded list of the world (caller holds its lock).
void Remember(std::vector<Request>& list, uint64_t& unrecorded, const Request& q) {
    if (list.size() < TS_KEPT_REQUESTS) list.push_back(q);
    else ++unrecorded;
}

// ------------------------------------------------------------ encoding
void Append(void* user, const void* data, uint32_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(user);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

}  // namespace

std::vector<uint8_t> Encode(uint32_t channel, std::initializer_list<MsgWord> words) {
    std::vector<MsgWord> w(words);
    const MsgSendEntry* e =
        channel == GC_CHANNEL_LOGIN ? GcMsgFind(GcMsgLoginRecv(), uint32_t(w[0])) : FindGameSend(uint32_t(w[0]));
    std::vector<uint8_t> out;
    const MsgOut o{&out, Append};
    MsgEncodeWords(e, w.data(), uint32_t(w.size()), &o);
    return out;
}

namespace {

MsgWord Ptr(const void* p) { return reinterpret_cast<MsgWord>(p); }

// A game message of plain 32-bit words, code first.
std::vector<uint8_t> EncodeWords(const std::vector<uint32_t>& words) {
    std::vector<MsgWord> w(words.begin(), words.end());
    std::vector<uint8_t> out;
    if (w.empty()) return out;
    const MsgSendEntry* e = FindGameSend(uint32_t(w[0]));
    if (!e) return out;
    const MsgOut o{&out, Append};
    MsgEncodeWords(e, w.data(), uint32_t(w.size()), &o);
    return out;
}
MsgWord Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
float Float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The player of a game link: number 1, whose character's id is the player
// id base (0x30000000) and its number.
constexpr uint32_t kPlayerNumber = 1, kPlayerCharacterId = 0x30000000u + kPlayerNumber;

struct Session {
    Conn&                       conn;
    std::shared_ptr<LoginWorld> world;
    bool                        ok = true;
    bool                        held = false;  // a request is held unanswered
    bool                        silent = false;  // nothing more is sent; the connection stays open
    std::string                 email;         // the signed-in account, lower case
    std::vector<Request>        heldRequests;  // in the order they arrived
    bool Send(std::initializer_list<MsgWord> words) {
        const std::vector<uint8_t> b = Encode(GC_CHANNEL_LOGIN, words);
        return ok = ok && conn.Write(b.data(), b.size());
    }
    bool Raw(const std::vector<uint8_t>& b) { return ok = ok && conn.Write(b.data(), b.size()); }
};

std::vector<uint8_t> U16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The faults of the catalogue, sent in place of the login's replies.
// False when the connection is then to be closed.
bool InjectFault(Session& s, LoginFault fault, uint32_t serial) {
    switch (fault) {
    case LoginFault::UnknownCode: s.Raw(Cat({U16(99), U32(serial)})); return false;
    case LoginFault::StringTooLong: s.Raw(Cat({U16(4), U32(serial), U16(2048)})); return false;
    case LoginFault::StringPastEnd: s.Raw(Cat({U16(4), U32(serial), U16(200), U16('a')})); return false;
    case LoginFault::CountAboveMax: s.Raw(Cat({U16(22), U32(serial), U16(2049)})); return false;
    case LoginFault::UnequalLists:
        s.Raw(Cat({U16(31), U32(serial), U16(2), U32(1), U32(2), U16(3), U32(1), U32(2), U32(3)}));
        return false;
    case LoginFault::CloseMidMessage: s.Raw(Cat({U16(17), U32(serial), U32(0)})); return false;
    case LoginFault::StrayReply: s.Send({3, serial + 1000, 0}); return true;
    case LoginFault::SilentMidReply:
        s.Raw(Cat({U16(17), U32(serial), U32(0)}));
        s.silent = true;
        return true;
    case LoginFault::SilentMidHello:
    case LoginFault::None: return true;
    }
    return true;
}

uint8_t s_zero16[16];

// The current agreement version of each territory, as the server hands
// them out; an unknown territory has none.
uint32_t EulaVersion(uint32_t territory) {
    constexpr uint32_t kVersions[7] = {17, 1, 23, 10, 0, 0, 0};
    return territory < 7 ? kVersions[territory] : 0;
}

// The account's settings (the defaults for an account without any).
LoginAccountSettings SettingsOf(LoginWorld& w, const std::string& email) {
    std::lock_guard<std::mutex> g(w.lock);
    auto it = w.accounts.find(LowerAz(email));
    return it == w.accounts.end() ? LoginAccountSettings{} : it->second;
}

void AnswerLogin(Session& s, const Request& q) {
    LoginWorld& w = *s.world;
    const uint32_t serial = q.numbers[0];
    const std::vector<Account> accounts = ReadAccounts(w.accountsPath);
    const std::string secret = w.secret.empty() ? kPortalDefaultSecret : w.secret;
    const Account* found = nullptr;
    for (const Account& a : accounts) {
        uint8_t id[16];
        PortalUserId(a.email, id);
        if (std::memcmp(id, q.bytes[0].data(), 16) != 0) continue;
        for (const auto& g : a.games) {
            uint8_t t[16];
            PortalGameToken(secret, id, g, t);
            if (std::memcmp(t, q.bytes[1].data(), 16) == 0) found = &a;
        }
    }
    if (!found) {
        std::lock_guard<std::mutex> g(w.lock);
        ++w.refusedTokens;
        s.Send({3, serial, 5});
        return;
    }
    LoginFault fault;
    {
        // A fault is injected once; the next sign-in goes through.
        std::lock_guard<std::mutex> g(w.lock);
        fault = w.fault;
        w.fault = LoginFault::None;
    }
    if (!InjectFault(s, fault, serial)) {
        s.ok = false;
        return;
    }
    if (s.silent) return;
    s.email = found->email;
    const LoginAccountSettings settings = SettingsOf(w, found->email);
    uint32_t territory;
    {
        std::lock_guard<std::mutex> g(w.lock);
        territory = w.territory;
    }
    const uint32_t eula = settings.eula >= 0 ? uint32_t(settings.eula) & 0xFF : EulaVersion(territory);
    // The characters the server keeps for the account: the table's until
    // its first sign-in, then its own.
    std::vector<LoginCharacter> characters;
    uint32_t renames;
    {
        std::lock_guard<std::mutex> g(w.lock);
        auto kept = w.characters.try_emplace(found->email, found->characters).first;
        characters = kept->second;
        renames = w.renamesUsed.try_emplace(found->email, found->renamesUsed).first->second;
    }
    for (const LoginCharacter& c : characters) {
        uint8_t key[16];
        LoginCharacterId(c.name, key);
        const uint8_t look[3] = {1, 2, 3};
        // The character's status word: 0, playable (107 would ask for a new
        // name first, anything else is a login error code that blocks play).
        if (c.summary.empty()) s.Send({7, serial, Ptr(key), 0, Ptr(c.name.c_str()), 3, Ptr(look)});
        else s.Send({7, serial, Ptr(key), 0, Ptr(c.name.c_str()), c.summary.size(), Ptr(c.summary.data())});
    }
    s.Send({20, serial, settings.status});
    const uint8_t prefs[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    s.Send({22, serial, sizeof prefs, Ptr(prefs)});
    uint8_t account[16], character[16] = {};
    LoginAccountId(found->email, account);
    const std::u16string chosen = !q.texts[0].empty() ? q.texts[0]
                                  : characters.empty() ? std::u16string() : characters[0].name;
    if (!chosen.empty()) LoginCharacterId(chosen, character);
    const uint64_t content = 0x40000000ull << 32, feature = 0;
    const std::vector<uint32_t>& features = found->features;
    s.Send({17, serial, territory, 77, Ptr(&content), Ptr(&feature), Ptr(account), Ptr(character), 1,
            features.size() * 4, Ptr(features.data()), eula, renames});
    if (settings.matrixCard) {
        uint8_t cells[12];
        std::memcpy(cells, settings.cells, sizeof cells);
        s.Send({34, serial, Ptr(cells)});
    }
    // Unsolicited: an access-mask update (after the end of the login, or
    // with it: between the account reply and the end) and one stored
    // message.
    const uint64_t content2 = content | 0x1, feature2 = 0x20000;
    if (w.accessUpdateWithLoginEnd)
        s.Send({24, 0, Ptr(&content2), Ptr(&feature2), features.size() * 4, Ptr(features.data())});
    s.Send({27, serial, 11, 12, 0});
    if (!w.accessUpdateWithLoginEnd)
        s.Send({24, 0, Ptr(&content2), Ptr(&feature2), features.size() * 4, Ptr(features.data())});
    const uint8_t key[16] = {0x4B};
    s.Send({16, 1, 0, Ptr(key), Ptr(u"Bea"), Ptr(u"Ada"), Ptr(u"Welcome to the loopback")});
    s.Send({19, 0});
    std::lock_guard<std::mutex> g(w.lock);
    ++w.signedIn;
    std::memcpy(w.handedAccount, account, 16);
    std::memcpy(w.handedCharacter, character, 16);
    w.handedOut = true;
    w.handedEmail = found->email;
}

// The scripted results of the error-box runs: true when the request was
// answered here. (Held requests are held where they are recorded.)
bool AnswerScripted(Session& s, const Request& q) {
    LoginWorld& w = *s.world;
    const uint32_t serial = q.numbers.empty() ? 0 : q.numbers[0];
    uint32_t result = 0;
    {
        std::lock_guard<std::mutex> g(w.lock);
        // The account's own script first: request 24 names its account,
        // the others belong to the signed-in one.
        std::string owner = s.email;
        if (q.code == 24 && !q.texts.empty()) {
            const std::u16string& t = q.texts[0];
            owner.assign(t.begin(), t.end());
        }
        std::vector<uint32_t>* script = nullptr;
        if (auto a = w.accounts.find(LowerAz(owner)); a != w.accounts.end()) {
            auto it = a->second.scriptedResults.find(q.code);
            if (it != a->second.scriptedResults.end() && !it->second.empty()) script = &it->second;
        }
        if (!script) {
            auto it = w.scriptedResults.find(q.code);
            if (it == w.scriptedResults.end() || it->second.empty()) return false;
            script = &it->second;
        }
        result = script->front();
        script->erase(script->begin());
    }
    if (!result) return false;
    s.Send({3, serial, result});
    return true;
}

// The account's kept character of that name (exactly), or null; caller
// holds the world's lock.
LoginCharacter* KeptCharacter(LoginWorld& w, const std::string& email, const std::u16string& name) {
    auto it = w.characters.find(email);
    if (it == w.characters.end()) return nullptr;
    for (LoginCharacter& c : it->second)
        if (c.name == name) return &c;
    return nullptr;
}

// Appends "e-mail digest game -" to the account table, unless the e-mail is
// in it already (an account is created once).
void AddAccount(LoginWorld& w, const std::u16string& email, const std::vector<uint8_t>& digest) {
    std::lock_guard<std::mutex> g(w.lock);
    if (w.accountsPath.empty()) return;
    std::string address;
    for (char16_t c : email) {
        if (c < 0x21 || c > 0x7E) return;  // the table holds plain ASCII addresses
        address.push_back(char(c));
    }
    address = LowerAz(address);
    for (const Account& a : ReadAccounts(w.accountsPath))
        if (a.email == address) return;
    // The request carries the digest as five host-order words; the table
    // keeps the SHA-1 bytes in their standard order, as the portal computes them.
    static const char kHex[] = "0123456789abcdef";
    std::string line = address + " ";
    for (size_t i = 0; i < digest.size(); ++i) {
        const uint8_t b = digest[i - i % 4 + 3 - i % 4];
        line += {kHex[b >> 4], kHex[b & 15]};
    }
    // One game account, named after the address's letters and digits before
    // the "@", so that the portal signs the new account in; no characters yet.
    std::string game;
    for (char c : address.substr(0, address.find('@')))
        if (std::isalnum(static_cast<unsigned char>(c))) game.push_back(c);
    line += " " + (game.empty() ? std::string("game") : game) + " -\n";
    std::ofstream(w.accountsPath, std::ios::app) << line;
}

void Answer(Session& s, const Request& q) {
    if (AnswerScripted(s, q)) return;
    LoginWorld& w = *s.world;
    const uint32_t serial = q.numbers.empty() ? 0 : q.numbers[0];
    uint8_t game[24] = {2, 0};
    uint32_t host;
    {
        std::lock_guard<std::mutex> g(w.lock);  // a test may set it after the server started
        host = __builtin_bswap32(w.gameHost);
    }
    std::memcpy(game + 4, &host, 4);
    switch (q.code) {
    case 0: case 1: case 2: case 13: case 14: case 15: case 17: case 22: case 38: break;
    case 35: {
        if (w.helloTwice) s.Send({1, w.serverValue + 1, 5, 0, 0});
        if (w.chatFilter.empty()) {
            s.Send({23, 0, Ptr(s_zero16)});
            break;
        }
        const std::vector<uint8_t> file =
            Cat({U32(uint32_t(w.chatFilter.size())), U32(CrcCompute(0, w.chatFilter.data(), uint32_t(w.chatFilter.size()))),
                 w.chatFilter});
        s.Send({23, file.size(), Ptr(file.data())});
        s.Send({23, 0, Ptr(s_zero16)});
        break;
    }
    case 56: AnswerLogin(s, q); break;
    case 3: {
        // A created account joins the portal stand-in's table (which both
        // read at every sign-in), so that the next login finds it.
        if (!q.texts.empty() && !q.bytes.empty() && q.bytes[0].size() == 20) AddAccount(w, q.texts[0], q.bytes[0]);
        const uint64_t zero = 0;
        s.Send({17, serial, 0, 0, Ptr(&zero), Ptr(&zero), Ptr(s_zero16), Ptr(s_zero16), 0, 0, Ptr(s_zero16), 0, 0});
        s.Send({3, serial, 0});
        break;
    }
    case 10: {
        uint8_t id[16];
        LoginCharacterId(q.texts[0], id);
        {
            std::lock_guard<std::mutex> g(w.lock);
            std::memcpy(w.handedCharacter, id, 16);
        }
        const uint64_t zero = 0;
        s.Send({17, serial, 0, 0, Ptr(&zero), Ptr(&zero), Ptr(s_zero16), Ptr(id), 0, 0, Ptr(s_zero16), 0, 0});
        s.Send({8, serial, 2, Ptr(game), 0});
        break;
    }
    case 37: case 41:
        if (q.code == 41 && q.numbers.size() >= 6 && q.numbers[5] == 3) {
            // The character is still to be made: the creation link carries
            // no character id.
            std::lock_guard<std::mutex> g(w.lock);
            w.creationNext = true;
            std::memset(w.handedCharacter, 0, 16);
        }
        s.Send({9, serial, q.numbers[1], 4, Ptr(game), 6});
        break;
    case 34:
        s.Send({5, serial, Ptr(u"Ada"), Ptr(u"Lovelace"), Ptr(u"1 Loop Road"), Ptr(u""), Ptr(u"1000"),
                Ptr(u"Loopback"), Ptr(u"Nowhere")});
        break;
    case 21: {
        const uint16_t pairs[4] = {1, 2, 3, 4};
        s.Send({14, serial, 9, sizeof pairs, Ptr(pairs)});
        break;
    }
    case 11: {
        uint32_t result = 0;
        {
            std::lock_guard<std::mutex> g(w.lock);
            if (!w.districtResults.empty()) {
                result = w.districtResults.front();
                w.districtResults.erase(w.districtResults.begin());
            }
        }
        if (result) s.Send({3, serial, result});
        else s.Send({26, serial, 2, 1, 5, 12, 7});
        break;
    }
    case 39: case 48: {
        std::optional<LoginWorld::StoreQuoteReply> quote;
        {
            std::lock_guard<std::mutex> g(w.lock);
            if (!w.storeQuotes.empty()) {
                quote = w.storeQuotes.front();
                w.storeQuotes.erase(w.storeQuotes.begin());
            }
        }
        if (!quote) {
            const uint8_t v[16] = {1, 2, 3, 4};
            s.Send({35, serial, 501, Ptr(v), Ptr(v), Ptr(v), Ptr(u"Item")});
            s.Send({29, serial, 1, 2});
            break;
        }
        const float prices[4] = {4.99f, 4.99f, 4.49f, 2.99f};
        uint8_t     v[16];
        std::memcpy(v, prices, sizeof v);
        for (uint32_t i = 0; i < quote->rows; ++i) s.Send({35, serial, i % 77 + 1, Ptr(v), Ptr(v), Ptr(v), Ptr(u"Item")});
        s.Send({29, serial, quote->currency, quote->mode});
        break;
    }
    case 31: case 36: s.Send({28, serial, 8}); s.Send({3, serial, 0}); break;
    case 54: s.Send({30, serial, 1, 2, 3, 4, 5, 0x3F800000, 7, 8}); s.Send({28, serial, 9}); s.Send({3, serial, 0}); break;
    case 51: s.Send({30, serial, 1, 2, 3, 4, 5, 0x3F800000, 7, 8}); s.Send({3, serial, 0}); break;
    case 52: s.Send({36, serial, 1, 2, Ptr(u"abc"), Ptr(u"phone"), Ptr(u"ref")}); s.Send({3, serial, 0}); break;
    case 43: {
        const uint32_t prices[2] = {100, 200};
        s.Send({30, serial, 1, 2, 3, 4, 5, 0x3F800000, 7, 8});
        s.Send({31, serial, 2, Ptr(prices), 2, Ptr(prices)});
        s.Send({3, serial, 0});
        break;
    }
    case 53: {
        uint32_t offer;
        {
            std::lock_guard<std::mutex> g(w.lock);
            offer = w.offerValue;
        }
        s.Send({38, serial, offer});
        s.Send({3, serial, 0});
        break;
    }
    case 7: {
        // The deleted character leaves the account's list.
        {
            std::lock_guard<std::mutex> g(w.lock);
            if (auto it = w.characters.find(s.email); it != w.characters.end() && !q.texts.empty()) {
                auto& list = it->second;
                for (auto c = list.begin(); c != list.end(); ++c)
                    if (c->name == q.texts[0]) {
                        list.erase(c);
                        break;
                    }
            }
        }
        s.Send({3, serial, 0});
        break;
    }
    case 42: case 55: {
        // The character keeps its summary under the new name; a paid rename
        // counts as used.
        {
            std::lock_guard<std::mutex> g(w.lock);
            if (q.texts.size() >= 2)
                if (LoginCharacter* c = KeptCharacter(w, s.email, q.texts[0])) c->name = q.texts[1];
            if (q.code == 55) ++w.renamesUsed[s.email];
        }
        s.Send({3, serial, 0});
        break;
    }
    default: s.Send({3, serial, 0}); break;
    }
}

// Once the test releases them, the held requests are answered in the
// order they arrived.
void ReleaseHeld(Session& s) {
    if (s.heldRequests.empty()) return;
    {
        std::lock_guard<std::mutex> g(s.world->lock);
        if (!s.world->releaseHeld) return;
    }
    std::vector<Request> held;
    held.swap(s.heldRequests);
    s.held = false;
    for (const Request& q : held) {
        if (!s.ok) break;
        Answer(s, q);
        std::lock_guard<std::mutex> g(s.world->lock);
        ++s.world->heldAnswered;
    }
}

}  // namespace

bool LoginFaultFromName(const std::string& name, LoginFault* out) {
    for (size_t i = 0; i < sizeof kFaultNames / sizeof kFaultNames[0]; ++i)
        if (name == kFaultNames[i]) return *out = LoginFault(i), true;
    return false;
}

const char* LoginFaultName(LoginFault fault) { return kFaultNames[size_t(fault)]; }

void PortalUserId(const std::string& email, uint8_t out[16]) {
    const std::u16string p = Wide("portal-user:"), e = Wide(LowerAz(email));
    uint8_t d[20];
    Sha1({{p.data(), p.size() * 2}, {e.data(), e.size() * 2}}, d);
    std::memcpy(out, d, 16);
}

void PortalGameToken(const std::string& secret, const uint8_t userId[16], const std::u16string& account,
                     uint8_t out[16]) {
    uint8_t d[20];
    Sha1({{secret.data(), secret.size()}, {userId, 16}, {account.data(), account.size() * 2}}, d);
    std::memcpy(out, d, 16);
}

void LoginAccountId(const std::string& email, uint8_t out[16]) {
    const std::string p = "account:" + LowerAz(email);
    uint8_t d[20];
    Sha1({{p.data(), p.size()}}, d);
    std::memcpy(out, d, 16);
}

void LoginCharacterId(const std::u16string& name, uint8_t out[16]) {
    const std::string p = "character:";
    uint8_t d[20];
    Sha1({{p.data(), p.size()}, {name.data(), name.size() * 2}}, d);
    std::memcpy(out, d, 16);
}

Handler LoginHandler(std::shared_ptr<LoginWorld> world) {
    return [world](Conn& conn) -> std::string {
        std::string why;
        if (!conn.Handshake(nullptr, false, 5000, &why)) return why;
        Session s{conn, world, true, false, false, {}, {}};
        bool silentHello = false;
        {
            std::lock_guard<std::mutex> g(world->lock);
            if (world->fault == LoginFault::SilentMidHello) {
                world->fault = LoginFault::None;
                silentHello = true;
            }
        }
        if (silentHello) {
            const std::vector<uint8_t> hello = Encode(GC_CHANNEL_LOGIN, {1, world->serverValue, 0, 0, 0});
            s.Raw(std::vector<uint8_t>(hello.begin(), hello.begin() + hello.size() / 2));
            s.silent = true;
        } else if (!s.Send({1, world->serverValue, 0, 0, 0})) {
            return "cannot send the hello";
        }
        Reader in(conn, GC_CHANNEL_LOGIN);
        uint32_t signIns = 0;
        uint32_t idleMs;
        {
            std::lock_guard<std::mutex> g(world->lock);
            idleMs = world->loginIdleMs;
        }
        auto heard = std::chrono::steady_clock::now();
        while (s.ok) {
            const int n = in.Step(&why);
            if (n < 0) {
                if (s.held) {
                    std::lock_guard<std::mutex> g(world->lock);
                    ++world->heldClosed;
                }
                return why == "closed" ? "" : why;
            }
            ReleaseHeld(s);
            {
                std::lock_guard<std::mutex> g(world->lock);
                if (world->dropLogin) {
                    ++world->loginDropped;
                    return "dropped";
                }
            }
            if (n == 0) {
                if (std::chrono::steady_clock::now() - heard >= std::chrono::milliseconds(idleMs))
                    return "idle for " + std::to_string(idleMs) + " ms";
                continue;
            }
            heard = std::chrono::steady_clock::now();
            // Each request is answered and then dropped: only the world's
            // bounded list keeps them.
            std::vector<Request>& got = in.dec.peer.got;
            for (size_t done = 0; done < got.size() && s.ok; ++done) {
                const Request& q = got[done];
                // Recording a request and holding it are one step: a test
                // that sees the request recorded and releases the held ones
                // must find it held, not answered before the release.
                bool hold = false;
                {
                    std::lock_guard<std::mutex> g(world->lock);
                    Remember(world->login, world->unrecorded, q);
                    if (q.code == 56 && ++signIns > world->mostSignInsOnOneConnection)
                        world->mostSignInsOnOneConnection = signIns;
                    hold = !world->releaseHeld &&
                           std::find(world->holdCodes.begin(), world->holdCodes.end(), q.code) != world->holdCodes.end();
                    if (hold) {
                        s.held = true;
                        s.heldRequests.push_back(q);
                    }
                }
                if (!hold && !s.silent) Answer(s, q);
            }
            got.clear();
        }
        return "";
    };
}

namespace {

// An agent as the server adds it: id and key, the kind, no flags, at (x, y)
// on plane 0 facing +y, standing, radius 20, walking at `speed` units a
// second.
// An agent add: the agent `id` of client kind `kind` with the client key
// `key` (for a character, its character id), standing at (x, y).
std::vector<uint8_t> AgentAdd(uint32_t id, uint32_t key, uint32_t kind, float x, float y, float speed) {
    return Encode(GC_CHANNEL_GAME,
                  {33,         id,         key,        kind,       0,          Bits(x),    Bits(y),
                   0,          Bits(0.0f), Bits(1.0f), 0,          Bits(speed), Bits(1.0f),
                   Bits(20.0f), 0,         Bits(0.0f), 0,          0,          0,
                   0,          Bits(0.0f), Bits(0.0f), Bits(0.0f), Bits(0.0f), 0,
                   0,          Bits(0.0f), Bits(0.0f), 0});
}

// An agent of the world once it is in: where it heads next along its
// route (ping-pong over the start and the route's points) and when.
struct Walker {
    std::vector<std::pair<float, float>> points;  // the start, then the route
    size_t  at = 0;
    int     step = 1;
    std::chrono::steady_clock::time_point next;
};

// The next point of a ping-pong walk over `n` points.
size_t NextPoint(size_t at, int* step, size_t n) {
    if (n < 2) return 0;
    if ((*step > 0 && at + 1 >= n) || (*step < 0 && at == 0)) *step = -*step;
    return at + size_t(*step);
}

// How long a walk from a to b takes at `speed`, with half a second to spare.
std::chrono::milliseconds LegTime(std::pair<float, float> a, std::pair<float, float> b, float speed) {
    const float d = std::hypot(b.first - a.first, b.second - a.second);
    return std::chrono::milliseconds(500 + int64_t(1000.0f * d / std::max(speed, 1.0f)));
}

// The name of the character the login server handed out last (empty when
// the account has no such character).
std::u16string PlayedName(LoginWorld& w) {
    std::lock_guard<std::mutex> g(w.lock);
    auto it = w.characters.find(w.handedEmail);
    if (it == w.characters.end()) return {};
    for (const LoginCharacter& c : it->second) {
        uint8_t id[16];
        LoginCharacterId(c.name, id);
        if (std::memcmp(id, w.handedCharacter, 16) == 0) return c.name;
    }
    return {};
}

// A game link once its key agreement is done: the frame-rate queries, the
// instance, the agents and the answers to the client's requests. Returns why
// the link ends ("" the client closed it).
std::string RunGameLink(Conn& conn, const std::shared_ptr<LoginWorld>& world) {
    std::string why;
    // The frame-rate query first; the ping once its answer is back, so
    // the client has taken the link over before the ping arrives.
    const std::vector<uint8_t> ping = Encode(GC_CHANNEL_GAME, {13, 25});
    const std::vector<uint8_t> query = Encode(GC_CHANNEL_GAME, {12});
    using Clock = std::chrono::steady_clock;
    auto queried = Clock::now();
    if (!conn.Write(query.data(), query.size())) return "cannot send";
    bool pinged = false;
    uint32_t map, mapFile, flags, agent, idleMs, queryMs;
    float spawnX, spawnY, walkSpeed;
    std::vector<WorldAgent> agents;
    std::vector<std::pair<float, float>> playerWalk;
    bool creation, hold, playerRecord;
    LoginTrade trade;
    std::vector<uint32_t> skillBar;
    uint32_t rechargeSeconds = 0;
    LoginGuild guild;
    LoginVendor vendor;
    LoginParty party;
    {
        std::lock_guard<std::mutex> g(world->lock);
        ++world->frameQueries;
        map = world->instanceMap;
        mapFile = world->instanceMapFile;
        creation = world->creationNext;
        world->creationNext = false;
        flags = world->connectFlags | (creation ? 1u : 0u);
        agent = world->playerAgent;
        agents = world->agents;
        spawnX = world->spawnX;
        spawnY = world->spawnY;
        playerWalk = world->playerWalk;
        walkSpeed = world->walkSpeed;
        hold = world->holdEntry;
        playerRecord = world->playerRecord;
        idleMs = world->gameIdleMs;
        queryMs = world->frameQueryMs;
        trade = world->trade;
        skillBar = world->skillBar;
        rechargeSeconds = world->skillRechargeSeconds;
        guild = world->guild;
        vendor = world->vendor;
        party = world->party;
    }
    // With an instance to describe: its head, then (once the client has
    // acknowledged the load) the agents and the player's agent id.
    if (mapFile) {
        const std::vector<uint8_t> head =
            Encode(GC_CHANNEL_GAME, {460, map, mapFile, 1, 2, 0, flags, Bits(100.0f), Bits(200.0f), Bits(0.5f)});
        if (!conn.Write(head.data(), head.size())) return "cannot send";
    }
    Reader in(conn, GC_CHANNEL_GAME);
    // In the map: the server clock ticks, the walkers walk and the turners
    // turn (every two seconds, the other way each time), and the player's
    // scripted walk goes on.
    bool inMap = false;
    uint32_t turn = 0;
    auto heard = Clock::now(), ticked = heard, turned = heard, cinematicNext = heard;
    std::vector<Walker> walkers(agents.size());
    Walker player;
    player.points.push_back({spawnX, spawnY});
    player.points.insert(player.points.end(), playerWalk.begin(), playerWalk.end());
    for (;;) {
        const int n = in.Step(&why);
        if (n < 0) return why == "closed" ? "" : why;
        const auto now = Clock::now();
        if (n > 0) heard = now;
        if (now - heard >= std::chrono::milliseconds(idleMs)) return "idle for " + std::to_string(idleMs) + " ms";
        if (now - queried >= std::chrono::milliseconds(queryMs)) {
            queried = now;
            if (!conn.Write(query.data(), query.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            ++world->frameQueries;
        }
        if (inMap && now - ticked >= std::chrono::milliseconds(100)) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - ticked).count();
            ticked += std::chrono::milliseconds(ms);
            const std::vector<uint8_t> tick = Encode(GC_CHANNEL_GAME, {31, uint32_t(ms)});
            if (!conn.Write(tick.data(), tick.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            ++world->gameTicks;
        }
        if (inMap) {
            std::vector<uint8_t> out;
            uint32_t walks = 0, turns = 0, legs = 0;
            for (size_t k = 0; k < agents.size(); ++k) {
                Walker& w = walkers[k];
                if (w.points.size() < 2 || now < w.next) continue;
                const size_t to = NextPoint(w.at, &w.step, w.points.size());
                w.next = now + LegTime(w.points[w.at], w.points[to], agents[k].speed);
                w.at = to;
                const std::vector<uint8_t> move = Encode(GC_CHANNEL_GAME, {42, agent + 1 + uint32_t(k),
                                                                           Bits(w.points[to].first),
                                                                           Bits(w.points[to].second), 0, 0});
                out.insert(out.end(), move.begin(), move.end());
                ++walks;
            }
            if (now - turned >= std::chrono::seconds(2)) {
                turned = now;
                ++turn;
                for (size_t k = 0; k < agents.size(); ++k) {
                    if (agents[k].turnRate == 0.0f) continue;
                    // Facing +y is heading pi / 2; the turner looks a radian to either side.
                    const float heading = 1.5707964f + (turn % 2 ? 1.0f : -1.0f);
                    const std::vector<uint8_t> rotate = Encode(
                        GC_CHANNEL_GAME, {47, agent + 1 + uint32_t(k), Bits(heading), Bits(agents[k].turnRate)});
                    out.insert(out.end(), rotate.begin(), rotate.end());
                    ++turns;
                }
            }
            if (player.at + 1 < player.points.size() && now >= player.next) {
                const size_t to = player.at + 1;
                player.next = now + LegTime(player.points[player.at], player.points[to], walkSpeed);
                player.at = to;
                const std::vector<uint8_t> move = Encode(
                    GC_CHANNEL_GAME, {42, agent, Bits(player.points[to].first), Bits(player.points[to].second), 0, 0});
                out.insert(out.end(), move.begin(), move.end());
                ++legs;
            }
            {
                // The next queued cinematic message, when its time has come.
                std::lock_guard<std::mutex> g(world->lock);
                if (!world->cinematicQueue.empty() && now >= cinematicNext) {
                    const std::vector<uint32_t> words = world->cinematicQueue.front();
                    world->cinematicQueue.pop_front();
                    cinematicNext = now + std::chrono::milliseconds(world->cinematicStepMs);
                    const std::vector<uint8_t> m = EncodeWords(words);
                    out.insert(out.end(), m.begin(), m.end());
                    ++world->cinematicSent;
                }
            }
            if (!out.empty()) {
                if (!conn.Write(out.data(), out.size())) return "cannot send";
                std::lock_guard<std::mutex> g(world->lock);
                world->walks += walks;
                world->turns += turns;
                world->playerLegs += legs;
            }
        }
        if (n == 0) continue;
        bool answered = false, loaded = false;
        std::vector<std::u16string> creates, chats;
        std::vector<Request>        trades, guildRequests, sales, quotes;
        std::vector<Request>        partyRequests;
        std::vector<uint32_t>       skillsUsed;
        std::vector<uint32_t>       professions;
        std::vector<std::pair<float, float>> walksTo;
        uint32_t                    refusal = 0;
        bool                        skipped = false;
        {
            std::lock_guard<std::mutex> g(world->lock);
            for (const Request& q : in.dec.peer.got) {
                answered |= q.code == 11;
                loaded |= q.code == 462 && q.numbers.size() >= 2 && q.numbers[1] == 0;
                if (q.code == 145) creates.push_back(q.texts.empty() ? std::u16string() : q.texts[0]);
                if (q.code == COMMCLI_MSG_SEND_CHAT && !q.texts.empty()) chats.push_back(q.texts[0]);
                if (q.code >= TRADECLI_MSG_CANCEL && q.code <= TRADECLI_MSG_ACCEPT) trades.push_back(q);
                if (guild.on && q.code >= GUCLI_MSG_PROMOTE && q.code <= GUCLI_MSG_CANCEL_INVITE && !q.numbers.empty())
                    guildRequests.push_back(q);
                if ((q.code == 80 || q.code == 83) && !q.numbers.empty() && vendor.npc) sales.push_back(q);
                if (q.code == 82 && q.numbers.size() >= 1 && q.bytes.size() >= 2 && vendor.npc) quotes.push_back(q);
                if (party.on && PartyAnswered(q.code)) partyRequests.push_back(q);
                if (q.code == 102 && q.numbers.size() >= 2) professions.push_back(q.numbers[1]);
                // A skill used from the bar {skill, copy, target, call}.
                if (inMap && q.code == 76 && !q.numbers.empty() &&
                    std::find(skillBar.begin(), skillBar.end(), q.numbers[0]) != skillBar.end())
                    skillsUsed.push_back(q.numbers[0]);
                if (q.code == CICLI_MSG_SKIP) {
                    ++world->skipsAsked;
                    world->cinematicQueue.clear();
                    skipped = true;
                }
                // A walk in a direction {x, y, plane, dx, dy, type} or to a
                // point {x, y, plane} (a stop names where the agent stands).
                if (inMap && playerRecord && !creation && q.code == 67 && q.numbers.size() >= 5)
                    walksTo.push_back({Float(q.numbers[0]) + Float(q.numbers[3]), Float(q.numbers[1]) + Float(q.numbers[4])});
                if (inMap && playerRecord && !creation && q.code == 68 && q.numbers.size() >= 2)
                    walksTo.push_back({Float(q.numbers[0]), Float(q.numbers[1])});
                Remember(world->game, world->unrecorded, q);
            }
            in.dec.peer.got.clear();
            refusal = world->createRefusal;
        }
        if (skipped) {
            const std::vector<uint8_t> end = Encode(GC_CHANNEL_GAME, {CICLI_MSG_END});
            if (!conn.Write(end.data(), end.size())) return "cannot send";
        }
        if (!walksTo.empty()) {
            // The server walks the player's agent where the client asks; a
            // scripted walk of the player's ends there.
            const auto [x, y] = walksTo.back();
            const std::vector<uint8_t> move = Encode(GC_CHANNEL_GAME, {42, agent, Bits(x), Bits(y), 0, 0});
            if (!conn.Write(move.data(), move.size())) return "cannot send";
            player.at = player.points.size() - 1;
            std::lock_guard<std::mutex> g(world->lock);
            world->playerWalksAnswered += uint32_t(walksTo.size());
        }
        for (uint32_t skill : skillsUsed) {
            const std::vector<uint8_t> recharge = Encode(GC_CHANNEL_GAME, {230, agent, skill, 1, rechargeSeconds});
            if (!conn.Write(recharge.data(), recharge.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            ++world->skillsUsed;
        }
        for (uint32_t profession : professions) {
            // The player's agent takes the chosen profession (no second one).
            const std::vector<uint8_t> set = Encode(GC_CHANNEL_GAME, {184, agent, profession, 0, 0});
            if (!conn.Write(set.data(), set.size())) return "cannot send";
        }
        for (const std::u16string& line : chats) {
            // A typed line comes back as said by the world's chat sender on
            // the channel its prefix names; commands ("/...") are not said.
            static const std::pair<char16_t, uint32_t> kPrefixes[] = {
                {u'!', 3}, {u'%', 0}, {u'@', 9}, {u'#', 11}, {u'$', 12}, {u'"', 14}};
            uint32_t channel = 3;
            std::u16string words = line;
            for (auto [prefix, c] : kPrefixes)
                if (!words.empty() && words[0] == prefix) channel = c, words.erase(0, 1);
            if (words.empty() || words[0] == u'/') continue;
            const std::vector<uint8_t> said = Encode(
                GC_CHANNEL_GAME, {COMMCLI_MSG_CHAT_LINE, channel, Ptr(world->chatSender.c_str()), Ptr(words.c_str())});
            if (!conn.Write(said.data(), said.size())) return "cannot send";
        }
        for (const Request& q : quotes) {
            // The scripted trader quotes the good wanted (a quote of the
            // trader buy page: {kind, 0, 0, nothing offered, 0, {good}}).
            const std::vector<uint8_t>& wanted = q.bytes[1];
            if (q.numbers[0] != 12 || wanted.size() < 4) continue;
            uint32_t item;
            std::memcpy(&item, wanted.data(), 4);
            const auto it = std::find_if(vendor.trades.begin(), vendor.trades.end(),
                                         [item](const auto& t) { return t.first == item; });
            const std::vector<uint8_t> out =
                it != vendor.trades.end() ? EncodeWords({248, item, it->second}) : EncodeWords({199, 12, 10});
            if (!conn.Write(out.data(), out.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            ++world->vendorQuoted;
        }
        for (const Request& q : sales) {
            // The scripted vendor's answer to a merchant transaction.
            const uint32_t kind = q.numbers[0];
            const bool refused = vendor.refuse.count(kind) != 0;
            const std::vector<uint8_t> out = refused ? EncodeWords({199, kind, 1}) : EncodeWords({205, kind});
            if (!conn.Write(out.data(), out.size())) return "cannot send";
            // Told on the console, for a person checking the running client.
            std::fprintf(stderr, "TestServer: vendor transaction of kind %u (request %u) %s\n", kind, q.code,
                         refused ? "refused" : "done");
            std::lock_guard<std::mutex> g(world->lock);
            ++world->vendorAnswered;
            world->vendorRefused += refused;
        }
        for (const Request& q : trades) {
            // The scripted trade's answer to each request, and what the
            // partner does after it.
            const uint32_t item = q.numbers.empty() ? 0 : q.numbers[0];
            const bool refused = (q.code == TRADECLI_MSG_OFFER_ITEM && trade.refuseAdd.count(item)) ||
                                 (q.code == TRADECLI_MSG_REMOVE_ITEM && trade.refuseRemove.count(item));
            std::vector<uint8_t> out = Encode(GC_CHANNEL_GAME, {TRADECLI_MSG_ANSWER, refused ? 0u : 1u});
            auto then = [&out](std::initializer_list<MsgWord> words) {
                const std::vector<uint8_t> m = Encode(GC_CHANNEL_GAME, words);
                out.insert(out.end(), m.begin(), m.end());
            };
            if (!refused && q.code == TRADECLI_MSG_SUBMIT) {
                for (const auto& [id, quantity] : trade.items) then({TRADECLI_MSG_PARTNER_ITEM, id, quantity});
                then({TRADECLI_MSG_PARTNER_SUBMIT, trade.gold});
            }
            if (!refused && q.code == TRADECLI_MSG_ACCEPT && trade.partnerAccepts) {
                then({TRADECLI_MSG_LOCKED});
                then({TRADECLI_MSG_DONE});
            }
            if (!conn.Write(out.data(), out.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            ++world->tradeAnswered;
            world->tradeRefused += refused;
        }
        if (!guildRequests.empty()) {
            // The scripted guild's answers, the last request of the batch first.
            std::vector<uint8_t> out;
            auto then = [&out](std::initializer_list<MsgWord> words) {
                const std::vector<uint8_t> m = Encode(GC_CHANNEL_GAME, words);
                out.insert(out.end(), m.begin(), m.end());
            };
            uint32_t refused = 0;
            for (auto q = guildRequests.rbegin(); q != guildRequests.rend(); ++q) {
                const auto     r = guild.refuse.find(q->code);
                const uint32_t result = r == guild.refuse.end() ? 0 : r->second;
                then({GUCLI_MSG_RESULT, q->numbers[0], result});
                refused += result != 0;
                if (result) continue;
                if ((q->code == GUCLI_MSG_ACCEPT || q->code == GUCLI_MSG_DECLINE) && !q->bytes.empty()) {
                    // The key names the invitation: its index in the first word.
                    uint32_t index = 0;
                    std::memcpy(&index, q->bytes[0].data(), 4);
                    for (auto i = guild.invitations.begin(); i != guild.invitations.end(); ++i) {
                        if (i->index != index) continue;
                        then({GUCLI_MSG_INVITATION_GONE, index});
                        if (q->code == GUCLI_MSG_ACCEPT && i->kind == 2) {
                            guild.guild = 100 + index;
                            guild.rank = GUCLI_RANK_MEMBER;
                            // The guild's record first: the window built on the join reads its name.
                            then({GUCLI_MSG_GUILD, guild.guild, Ptr(i->guild.c_str()), 0, 0, 0, 0, 7, 0});
                            then({GUCLI_MSG_STATE, guild.guild, guild.rank});
                        }
                        guild.invitations.erase(i);
                        break;
                    }
                }
                if (q->code == GUCLI_MSG_MOTD && !q->texts.empty()) {
                    guild.motd = q->texts[0];
                    guild.motdAuthor = guild.motd.empty() ? std::u16string() : u"Ada Prime";
                    then({GUCLI_MSG_MOTD_TEXT, Ptr(guild.motd.c_str()), Ptr(guild.motdAuthor.c_str())});
                }
                if (q->code == GUCLI_MSG_LEAVE && guild.guild) {
                    guild.guild = guild.rank = 0;
                    then({GUCLI_MSG_STATE, 0, 0});
                }
            }
            if (!conn.Write(out.data(), out.size())) return "cannot send";
            std::lock_guard<std::mutex> g(world->lock);
            world->guildAnswered += uint32_t(guildRequests.size());
            world->guildRefused += refused;
        }
        if (!partyRequests.empty()) {
            std::vector<uint8_t> out;
            for (const Request& q : partyRequests) PartyAnswer(q, &party, &out);
            if (!out.empty() && !conn.Write(out.data(), out.size())) return "cannot send";
        }
        for (std::u16string& name : creates) {
            // The answer's name field holds 19 units and its end; its id is
            // the one the login server gives the character, which the game
            // link of the character's next map names in its preamble.
            if (name.size() > 19) name.resize(19);
            uint8_t id[16];
            LoginCharacterId(name, id);
            static const uint8_t kNoSummary[64] = {};
            const std::vector<uint8_t> answer =
                refusal ? Encode(GC_CHANNEL_GAME, {464, refusal})
                        : Encode(GC_CHANNEL_GAME, {463, Ptr(id), Ptr(name.c_str()), map, 0, Ptr(kNoSummary)});
            if (!refusal) {
                std::lock_guard<std::mutex> g(world->lock);
                auto it = world->characters.find(world->handedEmail);
                if (it != world->characters.end()) it->second.push_back(LoginCharacter{name, {}});
            }
            if (!conn.Write(answer.data(), answer.size())) return "cannot send";
        }
        if (loaded && mapFile && !inMap && !hold) {
            // The player's agent at the spawn point, the others at their
            // places (the walkers at their routes' starts), then the player's
            // agent id. The player's walk, when scripted, starts at once.
            std::vector<uint8_t> out = AgentAdd(agent, kPlayerCharacterId, 1, spawnX, spawnY, walkSpeed);
            for (size_t k = 0; k < agents.size(); ++k) {
                const WorldAgent& a = agents[k];
                const uint32_t id = agent + 1 + uint32_t(k);
                const std::vector<uint8_t> add = AgentAdd(id, id, a.kind, a.x, a.y, a.speed);
                out.insert(out.end(), add.begin(), add.end());
                walkers[k].points.assign(1, {a.x, a.y});
                walkers[k].points.insert(walkers[k].points.end(), a.route.begin(), a.route.end());
                walkers[k].next = Clock::now() + std::chrono::seconds(2);
            }
            // The player's agent id and number, the player's record (its
            // agent and name) and the server value that makes the agent the
            // one the client controls.
            const std::vector<uint8_t> me = Encode(GC_CHANNEL_GAME, {461, agent, kPlayerNumber});
            out.insert(out.end(), me.begin(), me.end());
            // (The creation instance's agent is the doll the creation screen
            // dresses: it is no one's to control.)
            if (playerRecord && !creation) {
                const std::u16string name = PlayedName(*world);
                for (const std::vector<uint8_t>& m :
                     {Encode(GC_CHANNEL_GAME, {89, kPlayerNumber, agent, 0, 0, 0, 0, Ptr(name.c_str())}),
                      Encode(GC_CHANNEL_GAME, {35, agent, 3})})
                    out.insert(out.end(), m.begin(), m.end());
            }
            if (playerRecord && !creation && !skillBar.empty()) {
                // A new bar (its last byte, "reset", set: the client makes
                // the agent's bar afresh).
                const std::vector<uint32_t> copies(skillBar.size(), 1);
                const std::vector<uint8_t> bar =
                    Encode(GC_CHANNEL_GAME, {219, agent, skillBar.size(), Ptr(skillBar.data()), copies.size(),
                                             Ptr(copies.data()), 1});
                out.insert(out.end(), bar.begin(), bar.end());
            }
            if (creation) {
                const std::vector<uint8_t> ask = Encode(GC_CHANNEL_GAME, {465, agent});
                out.insert(out.end(), ask.begin(), ask.end());
                std::lock_guard<std::mutex> g(world->lock);
                ++world->creationAsked;
            }
            // The scripted guild's state, alliance leader and invitations.
            if (guild.on && !creation) {
                auto add = [&out](const std::vector<uint8_t>& m) { out.insert(out.end(), m.begin(), m.end()); };
                add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_STATE, guild.guild, guild.rank}));
                if (guild.guild) {
                    static const uint8_t kHall[GUCLI_KEY_BYTES] = {1, 2, 3, 4};
                    add(Encode(GC_CHANNEL_GAME,
                               {GUCLI_MSG_GUILD, guild.guild, Ptr(guild.name.c_str()), guild.level, 0, 0, 0, 7, 0}));
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_HALL, Ptr(kHall)}));
                }
                if (guild.leader) add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_ALLIANCE_LEADER, guild.leader}));
                if (guild.guild && !guild.motd.empty())
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_MOTD_TEXT, Ptr(guild.motd.c_str()),
                                                 Ptr(guild.motdAuthor.c_str())}));
                // The alliance: each guild's record, then its entry.
                for (size_t a = 0; guild.guild && a < guild.allies.size(); ++a) {
                    const LoginGuildAlly& g = guild.allies[a];
                    uint8_t               hall[GUCLI_KEY_BYTES] = {};
                    std::memcpy(hall, &g.guild, 4);
                    if (g.guild != guild.guild)
                        add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_GUILD, g.guild, Ptr(g.name.c_str()), 45, 0, 0, 0, 7, 0}));
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_ALLY, g.guild, 20788 * 1440 + 720, g.role, Ptr(hall)}));
                }
                // The roster under keys from 1, joined on the invitations' fixed day.
                for (size_t m = 0; guild.guild && m < guild.members.size(); ++m) {
                    const LoginGuildMember& g = guild.members[m];
                    static const char16_t   kNone[] = u"", kDetail[] = u"Loopback";
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_MEMBER, MsgWord(m + 1), Ptr(g.name.c_str()), Ptr(kNone),
                                                 Ptr(kDetail), Ptr(kNone), g.minutes, 20788 * 1440 + 720, g.rank,
                                                 g.online}));
                }
                // The history's events on the invitations' fixed day, a minute apart.
                for (size_t e = 0; guild.guild && e < guild.events.size(); ++e)
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_EVENT, MsgWord(20788 * 1440 + 600 + e),
                                                 Ptr(guild.events[e].c_str())}));
                for (const LoginGuildInvitation& i : guild.invitations) {
                    uint8_t key[GUCLI_KEY_BYTES] = {};
                    std::memcpy(key, &i.index, 4);
                    static const char16_t kTag[] = u"TG", kInviter[] = u"Loopback Echo";
                    // A fixed date (2026-12-01 12:00 UTC) keeps the road's pictures the same.
                    constexpr uint32_t kDate = 20788 * 1440 + 720;
                    add(Encode(GC_CHANNEL_GAME, {GUCLI_MSG_INVITATION, i.index, i.kind, Ptr(key), Ptr(i.guild.c_str()),
                                                 Ptr(kTag), Ptr(kInviter), 0, kDate}));
                }
            }
            // The scripted party: the own party, its members, its listings.
            if (party.on && !creation) {
                auto add = [&out](const std::vector<uint8_t>& m) { out.insert(out.end(), m.begin(), m.end()); };
                add(Encode(GC_CHANNEL_GAME, {PY_CLI_MSG_OWN_PARTY, party.party, party.leader}));
                for (uint32_t p : party.players) add(Encode(GC_CHANNEL_GAME, {PY_CLI_MSG_PLAYER_JOINED, party.party, p}));
                for (uint32_t h : party.henchmen)
                    add(Encode(GC_CHANNEL_GAME, {PY_CLI_MSG_HENCHMAN_JOINED, party.party, h}));
                for (const LoginPartyListing& l : party.listings)
                    add(Encode(GC_CHANNEL_GAME, {PY_CLI_MSG_PARTY_LISTED, l.list, l.party, l.leader}));
            }
            // The scripted partner: its agent beside the player's, its
            // record and its items, the player's carried items, then it
            // opens its trade.
            if (trade.partner && !creation) {
                const uint32_t partnerAgent = agent + 1 + uint32_t(agents.size());
                const std::vector<uint8_t> add =
                    AgentAdd(partnerAgent, 0x30000000u + trade.partner, 1, spawnX + 150.0f, spawnY, 0.0f);
                out.insert(out.end(), add.begin(), add.end());
                TradeEntry entry;
                TradeEntryMessages(trade, agent, partnerAgent, &entry);
                for (const std::vector<MsgWord>& words : entry.messages) {
                    const MsgSendEntry* e = FindGameSend(uint32_t(words[0]));
                    if (!e) continue;
                    const MsgOut o{&out, Append};
                    MsgEncodeWords(e, words.data(), uint32_t(words.size()), &o);
                }
                const std::vector<uint8_t> open =
                    Encode(GC_CHANNEL_GAME, {TRADECLI_MSG_OPENED, trade.prompt, trade.partner});
                out.insert(out.end(), open.begin(), open.end());
            }
            // The scripted vendor offers its services.
            if (vendor.npc && !creation) {
                VendorEntry entry;
                VendorEntryMessages(vendor, agent, trade.partner && !trade.carried.empty(), &entry);
                for (const std::vector<MsgWord>& words : entry.messages) {
                    const MsgSendEntry* e = FindGameSend(uint32_t(words[0]));
                    if (!e) continue;
                    const MsgOut o{&out, Append};
                    MsgEncodeWords(e, words.data(), uint32_t(words.size()), &o);
                }
            }
            if (!conn.Write(out.data(), out.size())) return "cannot send";
            inMap = true;
            ticked = turned = player.next = Clock::now();
        }
        if (answered && !pinged) {
            pinged = true;
            if (!conn.Write(ping.data(), ping.size())) return "cannot send";
        }
    }
}

}  // namespace

std::vector<WorldAgent> WorldAgents() {
    std::vector<WorldAgent> out;
    out.push_back({1, 600.0f, -5400.0f, 150.0f, {{1800.0f, -5400.0f}, {1800.0f, -4600.0f}}, 0.0f});
    out.push_back({1, -800.0f, -5000.0f, 150.0f, {{-2200.0f, -5000.0f}, {-2200.0f, -4300.0f}}, 0.0f});
    out.push_back({1, -5400.0f, 700.0f, 200.0f, {{-2500.0f, 1100.0f}, {0.0f, 900.0f}}, 0.0f});
    out.push_back({1, -600.0f, -4300.0f, 0.0f, {}, 1.5f});
    out.push_back({4, 900.0f, -4700.0f, 0.0f, {}, 0.0f});
    return out;
}

void WorldKeepMoving(std::vector<WorldAgent>* agents, uint32_t n) {
    for (WorldAgent& a : *agents) {
        if (a.route.empty() && a.turnRate == 0.0f) continue;
        if (n) {
            --n;
            continue;
        }
        a.route.clear();
        a.turnRate = 0.0f;
    }
}

std::vector<std::pair<float, float>> WorldWalkRoundTheWall() {
    return {{1900.0f, -4200.0f}, {1900.0f, -3000.0f}, {0.0f, -1500.0f}};
}

Handler GameHandler(std::shared_ptr<LoginWorld> world) {
    return [world](Conn& conn) -> std::string {
        const std::vector<uint8_t> pre = conn.Preamble();
        bool good;
        {
            std::lock_guard<std::mutex> g(world->lock);
            good = pre.size() == 64 && world->handedOut &&
                   std::memcmp(pre.data() + 24, world->handedAccount, 16) == 0 &&
                   std::memcmp(pre.data() + 40, world->handedCharacter, 16) == 0;
            ++(good ? world->gamePreambleOk : world->gamePreambleBad);
        }
        if (!good) return "preamble does not match what the login server handed out";
        std::string why;
        if (!conn.Handshake(nullptr, false, 5000, &why)) return why;
        const std::string ended = RunGameLink(conn, world);
        std::lock_guard<std::mutex> g(world->lock);
        world->gameEnded = ended;
        return ended;
    };
}

std::u16string TradeItemName(const std::u16string& plain) {
    // Item names travel as encoded texts: the literal wrapper text 2729
    // (one value word, 0x100 + id), its first string argument (0x100 + 7),
    // the characters, the argument's end (1); the field's end closes it.
    std::u16string encoded{char16_t(0x100 + 2729), char16_t(0x100 + 7)};
    for (char16_t c : plain) {
        if (c == u'[' || c == u'\\' || c == u']') encoded.push_back(u'\\');
        encoded.push_back(c < 10 ? u'\uFFFD' : c);
    }
    encoded.push_back(1);
    return encoded;
}

void TradeEntryMessages(const LoginTrade& trade, uint32_t playerAgent, uint32_t partnerAgent, TradeEntry* out) {
    out->names.clear();
    out->messages.clear();
    // The texts first, so that the words can point at them.
    out->names.push_back(trade.partnerName);
    out->names.push_back(TradeItemName(u"Backpack"));
    for (const auto& list : {trade.items, trade.carried})
        for (const auto& [id, quantity] : list) {
            const std::string n = "Item " + std::to_string(id);
            out->names.push_back(TradeItemName(std::u16string(n.begin(), n.end())));
        }
    auto text = [out](size_t i) { return Ptr(out->names[i].c_str()); };
    out->messages.push_back({89, trade.partner, partnerAgent, 0, 0, 0, 0, text(0)});
    size_t name = 2;
    auto record = [&](uint32_t id, uint32_t quantity, uint32_t type, size_t label) {
        // 357: general information {item, file, type, byte, word, model,
        // variant, flags, word} and the name {value, quantity, name, no
        // modifiers, word}. A stack of two or more is stackable (flag
        // 0x80000), so the client names its count. The model word is the
        // icon picture's file plus one.
        const uint32_t flags = quantity > 1 ? kTradeItemStackable : 0;
        out->messages.push_back(
            {357, id, kTradeItemFile, type, 0, 0, kTradeItemIcon + 1, 0, flags, 0, 0, quantity, text(label), 0, 0, 0});
    };
    for (const auto& [id, quantity] : trade.items) record(id, quantity, kTradeItemType, name++);
    if (trade.carried.empty()) return;
    // The first bag is formed by the backpack item, as every carried bag is
    // formed by its bag item.
    out->messages.push_back({327, playerAgent, 0});
    record(kTradeBagItem, 1, kTradeBagItemType, 1);
    out->messages.push_back({322, playerAgent, 1, 0, kTradeBagId, 20, kTradeBagItem});
    out->messages.push_back({322, playerAgent, 2, 0, kTradeEquipmentId, 9, 0});
    uint32_t slot = 0;
    for (const auto& [id, quantity] : trade.carried) {
        record(id, quantity, kTradeItemType, name++);
        out->messages.push_back({321, playerAgent, id, kTradeBagId, slot++});
    }
}

void VendorEntryMessages(const LoginVendor& v, uint32_t playerAgent, bool inventorySent, VendorEntry* out) {
    out->names.clear();
    out->lists.clear();
    out->messages.clear();
    // The texts and lists first, so that the words can point at them.
    out->names.push_back(TradeItemName(v.name));
    // Every good described once: the merchant's with their values, then the
    // trader's (priced by their quotes, of value 0).
    std::vector<std::pair<uint32_t, uint32_t>> described;  // {item, value}
    for (size_t i = 0; i < v.goods.size(); ++i) described.emplace_back(v.goods[i], v.goodValues[i]);
    for (const auto& [item, price] : v.trades)
        if (std::find(v.goods.begin(), v.goods.end(), item) == v.goods.end()) described.emplace_back(item, 0);
    for (const auto& [item, value] : described) {
        const std::string n = "Item " + std::to_string(item);
        out->names.push_back(TradeItemName(std::u16string(n.begin(), n.end())));
    }
    // The merchant's list starts with a word the client skips.
    std::vector<uint32_t> goods{0};
    goods.insert(goods.end(), v.goods.begin(), v.goods.end());
    std::vector<uint32_t> items, prices;
    for (const auto& [item, price] : v.trades) items.push_back(item), prices.push_back(price);
    out->lists = {goods, v.skills, items, prices, v.unlocks};
    auto list = [out](size_t i) -> std::pair<MsgWord, MsgWord> {
        return {out->lists[i].size(), Ptr(out->lists[i].data())};
    };
    auto add = [out](std::vector<MsgWord> words) { out->messages.push_back(std::move(words)); };
    static const char16_t kNoText[] = u"";
    // The NPC's name (its agent record) titles the vendor frame.
    if (!v.name.empty()) add({156, v.npc, Ptr(out->names[0].c_str())});
    // The player's carried gold, in an inventory of its own unless one was sent.
    if (v.gold) {
        if (!inventorySent) add({327, playerAgent, 0});
        add({323, playerAgent, v.gold});
    }
    // The goods' item records (their names and values), so that the list
    // names and prices them and a purchase has a total.
    for (size_t i = 0; i < described.size(); ++i)
        add({357, described[i].first, kTradeItemFile, kTradeItemType, 0, 0, 1, 0, 0, 0, described[i].second, 1,
             Ptr(out->names[1 + i].c_str()), 0, 0, 0});
    add({197, v.npc});
    if (!v.goods.empty()) {
        add({132, list(0).first, list(0).second});
        add({198, 1, Ptr(kNoText)});
    }
    if (v.sell) add({198, 11, Ptr(kNoText)});
    if (!v.skills.empty()) {
        add({216, list(1).first, list(1).second});
        add({204, 10});
    }
    if (!v.trades.empty()) {
        // A trader buy service of batch 1, then its goods' previews.
        add({206, 12, 0, 1, 0});
        add({132, list(2).first, list(2).second});
        add({250, list(3).first, list(3).second});
        add({134, 12});
    }
    if (!v.unlocks.empty()) {
        // The skill unlock service, then its offer: none unlocked yet.
        add({196, 16, 0});
        add({250, list(4).first, list(4).second});
        add({226, 16});
    }
}

bool ParseGuildScript(const std::string& text, LoginGuild* out, std::string* error) {
    LoginGuild         t;
    t.on = true;
    std::istringstream in(text);
    uint32_t           number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "guild script line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string        key;
        if (!(words >> key) || key[0] == '#') continue;
        const size_t want = key == "leader" || key == "level"                    ? 1
                            : key == "name" || key == "motd" || key == "event" ? 0
                            : key == "member"                                  ? 3
                            : key == "ally"                                    ? 2
                                                                                 : 2;
        if (key != "guild" && key != "leader" && key != "invite" && key != "refuse" && key != "name" &&
            key != "level" && key != "motd" && key != "event" && key != "member" &&
            key != "ally") {
            *error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        std::vector<uint32_t> values;
        for (std::string w; values.size() < want && words >> w;) {
            char*               end = nullptr;
            const unsigned long v = std::strtoul(w.c_str(), &end, 10);
            if (w.empty() || *end || w[0] == '-' || v > 0xFFFFFFFFul) {
                *error = where + "\"" + w + "\" is not a number";
                return false;
            }
            values.push_back(uint32_t(v));
        }
        std::string rest;
        std::getline(words >> std::ws, rest);
        const bool named = key == "invite" || key == "name" || key == "motd" || key == "event" || key == "member" ||
                           key == "ally";
        if (values.size() != want || named == rest.empty()) {
            *error = where + key + (key == "invite" ? " takes an index, a kind and a name"
                                    : key == "name" ? " takes a name"
                                    : named         ? " takes a text"
                                                     : " takes " + std::to_string(want) + " number" +
                                                           (want > 1 ? "s" : ""));
            return false;
        }
        if (key == "guild") {
            if ((values[0] == 0) != (values[1] == 0) || values[1] > GUCLI_RANK_LEADER) {
                *error = where + "a guild takes a rank of 1 to 5, no guild rank 0";
                return false;
            }
            t.guild = values[0];
            t.rank = values[1];
        } else if (key == "leader") {
            t.leader = values[0];
        } else if (key == "level") {
            t.level = values[0];
        } else if (key == "name") {
            if (rest.size() >= GUCLI_GUILD_NAME_UNITS) {
                *error = where + "a guild's name has at most 31 characters";
                return false;
            }
            t.name.assign(rest.begin(), rest.end());
        } else if (key == "motd") {
            const size_t colon = rest.find(": ");
            if (colon == std::string::npos || colon == 0 || colon >= GUCLI_NAME_UNITS ||
                rest.size() - colon - 2 >= GUCLI_MOTD_UNITS) {
                *error = where + "a message of the day is \"AUTHOR: TEXT\" (author at most 19 characters)";
                return false;
            }
            t.motdAuthor.assign(rest.begin(), rest.begin() + std::ptrdiff_t(colon));
            t.motd.assign(rest.begin() + std::ptrdiff_t(colon) + 2, rest.end());
        } else if (key == "ally") {
            if (!values[0] || values[1] < 1 || values[1] > 3 || rest.size() >= GUCLI_GUILD_NAME_UNITS) {
                *error = where + "an ally takes a guild id (not 0), a role of 1 to 3 and a name of at most 31 characters";
                return false;
            }
            t.allies.push_back({values[0], values[1], std::u16string(rest.begin(), rest.end())});
        } else if (key == "member") {
            if (values[0] < GUCLI_RANK_INVITEE || values[0] > GUCLI_RANK_LEADER || values[1] > 3 ||
                rest.size() >= GUCLI_NAME_UNITS) {
                *error = where + "a member takes a rank of 1 to 5, an online state of 0 to 3 and a name of at most 19 characters";
                return false;
            }
            t.members.push_back({values[0], values[1], values[2], std::u16string(rest.begin(), rest.end())});
        } else if (key == "event") {
            if (rest.size() >= GUCLI_EVENT_UNITS) {
                *error = where + "an event has at most 127 characters";
                return false;
            }
            t.events.emplace_back(rest.begin(), rest.end());
        } else if (key == "refuse") {
            if (values[0] < GUCLI_MSG_PROMOTE || values[0] > GUCLI_MSG_CANCEL_INVITE) {
                *error = where + "guild requests are client messages 186 to 198";
                return false;
            }
            t.refuse[values[0]] = values[1];
        } else {
            if (values[1] > 2 || rest.size() >= GUCLI_GUILD_NAME_UNITS) {
                *error = where + "an invitation's kind is 0 to 2 and its name at most 31 characters";
                return false;
            }
            t.invitations.push_back({values[0], values[1], std::u16string(rest.begin(), rest.end())});
        }
    }
    *out = std::move(t);
    return true;
}

namespace {

// The numbers that follow a script line's setting.
bool ScriptNumbers(std::istringstream& words, const std::string& where, std::vector<uint32_t>* values,
                   std::string* error) {
    for (std::string w; words >> w;) {
        char*               end = nullptr;
        const unsigned long v = std::strtoul(w.c_str(), &end, 10);
        if (w.empty() || *end || w[0] == '-' || v > 0xFFFFFFFFul) {
            *error = where + "\"" + w + "\" is not a number";
            return false;
        }
        values->push_back(uint32_t(v));
    }
    return true;
}

}  // namespace

bool ParseTradeScript(const std::string& text, LoginTrade* out, std::string* error) {
    LoginTrade         t;
    std::istringstream in(text);
    uint32_t           number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "trade script line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string        key;
        if (!(words >> key) || key[0] == '#') continue;
        std::vector<uint32_t> values;
        if (!ScriptNumbers(words, where, &values, error)) return false;
        const size_t want = key == "item" || key == "carry" ? 2 : 1;
        const bool   known = key == "partner" || key == "prompt" || key == "item" || key == "gold" ||
                           key == "refuse-add" || key == "refuse-remove" || key == "partner-accepts" ||
                           key == "carry";
        if (!known) {
            *error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        if (values.size() != want) {
            *error = where + key + " takes " + std::to_string(want) + " number" + (want > 1 ? "s" : "");
            return false;
        }
        if (key == "partner") t.partner = values[0];
        else if (key == "prompt") t.prompt = values[0] != 0;
        else if (key == "gold") t.gold = values[0];
        else if (key == "refuse-add") t.refuseAdd.insert(values[0]);
        else if (key == "refuse-remove") t.refuseRemove.insert(values[0]);
        else if (key == "partner-accepts") t.partnerAccepts = values[0] != 0;
        else if (key == "carry" && t.carried.size() >= 20) {
            *error = where + "the player carries at most 20 items (one bag)";
            return false;
        } else if (key == "carry") t.carried.push_back({values[0], values[1]});
        else if (t.items.size() >= TRADECLI_OFFER_ITEMS) {
            *error = where + "the partner offers at most 7 items";
            return false;
        } else {
            t.items.push_back({values[0], values[1]});
        }
    }
    *out = std::move(t);
    return true;
}

bool ParseVendorScript(const std::string& text, LoginVendor* out, std::string* error) {
    LoginVendor        v;
    std::istringstream in(text);
    uint32_t           number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "vendor script line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string        key;
        if (!(words >> key) || key[0] == '#') continue;
        if (key == "name") {
            // The rest of the line, as the client shows it; encoded (agent
            // names travel as encoded texts) it fits the message's 31 units.
            std::string rest;
            std::getline(words >> std::ws, rest);
            if (rest.empty() || TradeItemName(std::u16string(rest.begin(), rest.end())).size() > 31) {
                *error = where + "name takes a text of 1 to 28 characters";
                return false;
            }
            v.name.assign(rest.begin(), rest.end());
            continue;
        }
        std::vector<uint32_t> values;
        if (!ScriptNumbers(words, where, &values, error)) return false;
        if (key != "npc" && key != "good" && key != "skill" && key != "sell" && key != "refuse" && key != "trade" &&
            key != "unlock-skill" && key != "gold") {
            *error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        if (key == "trade") {
            if (values.size() != 2) {
                *error = where + "trade takes 2 numbers";
                return false;
            }
            if (v.trades.size() >= 16) {
                *error = where + "a trader offers at most 16 goods";
                return false;
            }
            v.trades.emplace_back(values[0], values[1]);
            continue;
        }
        if (key == "unlock-skill") {
            if (values.size() != 1) {
                *error = where + "unlock-skill takes 1 number";
                return false;
            }
            if (v.unlocks.size() >= 16) {
                *error = where + "an unlock service offers at most 16 skills";
                return false;
            }
            v.unlocks.push_back(values[0]);
            continue;
        }
        if (key == "good" && values.size() == 2) {
            if (v.goods.size() >= 15) {
                *error = where + "a merchant offers at most 15 goods";
                return false;
            }
            v.goods.push_back(values[0]);
            v.goodValues.push_back(values[1]);
            continue;
        }
        const size_t want = key == "sell" ? 0 : 1;
        if (values.size() != want) {
            *error = where + key + (want ? " takes 1 number" : " takes no number");
            return false;
        }
        if (key == "npc") v.npc = values[0];
        else if (key == "gold") v.gold = values[0];
        else if (key == "sell") v.sell = true;
        else if (key == "refuse") v.refuse.insert(values[0]);
        else if ((key == "good" ? v.goods : v.skills).size() >= (key == "good" ? 15u : 8u)) {
            *error = where + (key == "good" ? "a merchant offers at most 15 goods" : "a trainer offers at most 8 skills");
            return false;
        } else {
            (key == "good" ? v.goods : v.skills).push_back(values[0]);
            if (key == "good") v.goodValues.push_back(kVendorGoodValue);
        }
    }
    if (!v.npc && (!v.name.empty() || !v.goods.empty() || !v.skills.empty() || v.sell || !v.trades.empty() || !v.unlocks.empty())) {
        *error = "vendor script: services without an npc";
        return false;
    }
    *out = std::move(v);
    return true;
}

bool ParsePartyScript(const std::string& text, LoginParty* out, std::string* error) {
    LoginParty         t;
    t.on = true;
    std::istringstream in(text);
    uint32_t           number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "party script line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string        key;
        if (!(words >> key) || key[0] == '#') continue;
        std::vector<uint32_t> values;
        if (!ScriptNumbers(words, where, &values, error)) return false;
        const size_t want = key == "player" || key == "henchman" ? 1 : 2;
        if (key != "party" && key != "player" && key != "henchman" && key != "inviting" && key != "invited") {
            *error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        if (values.size() != want) {
            *error = where + key + " takes " + std::to_string(want) + " number" + (want > 1 ? "s" : "");
            return false;
        }
        if (key == "party") {
            if (!values[0] || values[1] > 1) {
                *error = where + "a party takes a non-zero id and a leader flag of 0 or 1";
                return false;
            }
            t.party = values[0];
            t.leader = values[1];
        } else if (key == "player") {
            t.players.push_back(values[0]);
        } else if (key == "henchman") {
            t.henchmen.push_back(values[0]);
        } else {
            t.listings.push_back({key == "inviting" ? 0u : 1u, values[0], values[1]});
        }
    }
    if (!t.party) {
        *error = "party script: no \"party\" line";
        return false;
    }
    *out = t;
    return true;
}

}  // namespace ts
