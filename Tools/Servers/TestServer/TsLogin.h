// The loopback login and game servers: handlers of the test server that
// speak the login catalogue. The login server signs in game tokens of the
// portal stand-in against the same account table, answers every request as
// its transaction expects and can inject one fault; the game server checks
// the 64-byte preamble against what the login server handed out, runs the
// key agreement and then the link's control traffic.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Tools/Servers/TestServer/TestServer.h"

namespace ts {

enum class LoginFault : uint8_t {
    None,
    UnknownCode,     // a message code the catalogue does not have
    StringTooLong,   // a string longer than its field's maximum
    StringPastEnd,   // a string length past the message, then the close
    CountAboveMax,   // a count above its field's maximum
    UnequalLists,    // message 31 with lists of different lengths
    CloseMidMessage, // half of the account reply, then the close
    StrayReply,      // a result for a transaction that does not exist, then the normal replies
    // Half of a message, then nothing more, the connection left open: the
    // hello of the next connection, or the account reply of the sign-in.
    SilentMidHello,
    SilentMidReply,
};
// "none", "unknown-code", ...; false for an unknown name.
bool        LoginFaultFromName(const std::string& name, LoginFault* out);
const char* LoginFaultName(LoginFault fault);

// An agent of the game server's world besides the player's: it comes in
// at its place facing +y and stands, walks its route (each point in turn,
// a new one every two seconds, then back the same way) or turns to and fro.
struct WorldAgent {
    uint32_t kind = 1;  // 1 a character, 4 an item lying on the ground
    float    x = 0, y = 0;
    float    speed = 0;                  // units a second
    std::vector<std::pair<float, float>> route;  // the points after the start
    float    turnRate = 0;               // radians a second; 0: does not turn
};
// The world of the game data's map (Tools/Data/MkData/world.py): the player's
// spawn point, and beside it two players walking routes on open ground of
// the path data, a third walking round the lake's south shore, a
// non-player character standing ahead of the spawn point and turning, and
// an item lying on the ground beside the way to the wall.
constexpr float kWorldSpawnX = 0.0f, kWorldSpawnY = -6000.0f;
std::vector<WorldAgent> WorldAgents();
// Leaves the first n agents that walk or turn as they are; the others stand
// still.
void WorldKeepMoving(std::vector<WorldAgent>* agents, uint32_t n);
// A walk from the spawn point to the goal north of the wall across the
// straight way (Tools/Data/MkData/world.py's WALK_GOAL): round the wall's east
// end, each leg on open ground.
std::vector<std::pair<float, float>> WorldWalkRoundTheWall();

// One request the login or game server received: its code and its fields
// in descriptor order (numbers, texts, byte fields).
struct Request {
    uint32_t code = 0;
    std::vector<uint32_t> numbers;
    std::vector<std::u16string> texts;
    std::vector<std::vector<uint8_t>> bytes;
};

// What the login server tells one account at its sign-in, and the results
// of that account's later requests.
struct LoginAccountSettings {
    uint32_t status = 0;   // the validation state (message 20): 0 validated, 2 and 3 not yet
    int32_t  eula = -1;    // the accepted agreement version (message 17); -1: the territory's current one
    bool     matrixCard = false;  // message 34 with `cells`: a matrix-card answer is asked for
    uint32_t cells[3] = {};
    // Per request code (for example 5 change e-mail, 23 validation mail, 24
    // password reset, 50 login code, 10 play, 7 delete, 42 and 55 rename,
    // 53 offer): the results of its next requests in order, as
    // LoginWorld::scriptedResults; these come first. Request 24 is matched
    // by the account text it carries, the others by the signed-in account.
    std::map<uint32_t, std::vector<uint32_t>> scriptedResults;
};

// A character as the login server keeps it: its name and its summary
// record (CharSummaryData; empty: the server sends a 3-byte look instead).
struct LoginCharacter {
    std::u16string       name;
    std::vector<uint8_t> summary;
};

// A second player who opens a trade with the player once the player's
// agent is in, and the server's answers to the trade client's requests
// (Client/State/MsCliInvented.md, "Trade client"): every request succeeds
// except an add or a removal of the items named here; after the player's
// submit succeeds the partner submits its offer, and after the player's
// acceptance succeeds the partner accepts too and the trade is carried out.
struct LoginTrade {
    uint32_t partner = 0;  // the partner's player number; 0: no trade
    uint32_t prompt = 1;   // the opening's prompt flag
    std::vector<std::pair<uint32_t, uint32_t>> items;  // the partner's offer {item id, quantity}
    uint32_t           gold = 0;
    std::set<uint32_t> refuseAdd, refuseRemove;
    bool               partnerAccepts = true;
    // The items the player carries in its first bag {item id, quantity}, so
    // that it has something to offer.
    std::vector<std::pair<uint32_t, uint32_t>> carried;
    std::u16string partnerName = u"Bram Trader";
};
// What the client must know before the partner opens the trade: the
// partner's player record (number, agent, name), the item records of the
// partner's offer, and the player's inventory (bag 0 with id 100 and 20
// slots, formed by the backpack item 40; the equipment with id 102) holding the carried items at slots 0,
// 1, ... Messages as words (code first; the names' texts live in `names`),
// to be sent after the partner's agent `partnerAgent` was added.
struct TradeEntry {
    std::vector<std::u16string>       names;
    std::vector<std::vector<MsgWord>> messages;
};
constexpr uint32_t kTradeItemFile = 197730, kTradeItemType = 11, kTradeBagId = 100, kTradeEquipmentId = 102;
constexpr uint32_t kTradeBagItem = 40, kTradeBagItemType = 3, kTradeItemStackable = 0x80000;
// The model (icon picture) of the trade's goods in the game data.
constexpr uint32_t kTradeItemIcon = 61140;
void TradeEntryMessages(const LoginTrade& trade, uint32_t playerAgent, uint32_t partnerAgent, TradeEntry* out);
// An item's name as the item records carry it: an encoded text showing the
// plain name.
std::u16string TradeItemName(const std::u16string& plain);
// A scripted NPC whose services open once the player's agent is in: a
// merchant's goods (messages 132 and 198 of kind 1), a sell service (198
// of kind 11) and a skill trainer (216 and 204); every merchant
// transaction (client messages 80 and 83) is answered done (205) for its
// kind, or failed (199, code 1) for a kind named by "refuse". A trader
// (kind 12, message 206) lists its goods with their preview prices (lists
// 132 and 250, then 134); a quote request (client message 82) for one of
// them is answered with its price (248), for any other good failed with
// code 10 (199). A skill unlock service (kind 16, message 196) offers its
// skills (list 250, then 226).
struct LoginVendor {
    uint32_t              npc = 0;  // the NPC's agent id; 0: no vendor
    std::u16string        name;     // the NPC's name (message 156); empty: none sent
    std::vector<uint32_t> goods, skills;
    bool                  sell = false;
    std::set<uint32_t>    refuse;
    std::vector<std::pair<uint32_t, uint32_t>> trades;  // {good, quoted price}
    std::vector<uint32_t>                      unlocks;  // skills of the skill unlock service
    std::vector<uint32_t> goodValues;  // each good's value, as its item record gives it
    uint32_t              gold = 0;    // the player's carried gold; 0: none sent
};
constexpr uint32_t kVendorGoodValue = 10;  // the value of a good whose line names none
// What the NPC sends once the player is in: its name (156, encoded as
// TradeItemName does), the player's
// carried gold (an inventory first, 327, unless `inventorySent`; then 323),
// the goods' item records (357: "Item ID" and the good's value; a trader's
// goods of value 0), then the
// services as above. Messages as words (code first), pointing into the
// entry's `names` and `lists`.
struct VendorEntry {
    std::vector<std::u16string>        names;
    std::vector<std::vector<uint32_t>> lists;
    std::vector<std::vector<MsgWord>>  messages;
};
void VendorEntryMessages(const LoginVendor& v, uint32_t playerAgent, bool inventorySent, VendorEntry* out);
// Reads a vendor script, one setting a line ("#" comments and empty lines
// skipped): "npc ID", "name TEXT" (the rest of the line), "gold N", "good
// ID [VALUE]" (at most 15), "skill ID" (at most 8), "sell", "refuse KIND", "trade ID PRICE" (at most 16), "unlock-skill ID"
// (at most 16). False with the line and the reason in *error.
bool ParseVendorScript(const std::string& text, LoginVendor* out, std::string* error);
// Reads a trade script, one setting a line ("#" comments and empty lines
// skipped): "partner N", "prompt 0|1", "item ID QUANTITY" (at most seven),
// "gold N", "refuse-add ID", "refuse-remove ID", "partner-accepts 0|1",
// "carry ID QUANTITY" (at most 20).
// False with the line and the reason in *error for anything else.
bool ParseTradeScript(const std::string& text, LoginTrade* out, std::string* error);

// The scripted party: the player's own party (its id and whether the player
// leads it), the other players and the henchmen in it, and the parties on
// its two invitation lists, sent once the player's agent is in.
struct LoginPartyListing {
    uint32_t list = 0, party = 0, leader = 0;  // list 0: asks to join the own party, 1: asked by it
};
struct LoginParty {
    bool                           on = false;
    uint32_t                       party = 0, leader = 0;
    std::vector<uint32_t>          players, henchmen;
    std::vector<LoginPartyListing> listings;
};
// Reads a party script, one setting a line ("#" comments and empty lines
// skipped): "party ID LEADER" (LEADER 1 when the player leads it), "player
// NUMBER", "henchman AGENT", "inviting PARTY LEADER" (a party asking to join
// up, with its leader's player number), "invited PARTY LEADER". False with
// the line and the reason in *error for anything else.
bool ParsePartyScript(const std::string& text, LoginParty* out, std::string* error);
// The scripted party's answer to one of the party client's requests: the
// party changes as asked and the feed messages that tell it are appended to
// *out (nothing for a request it does not answer or without a party).
void PartyAnswer(const Request& q, LoginParty* party, std::vector<uint8_t>* out);

// The player's guild as the game server tells it once the player's agent
// is in (Client/State/MsCliInvented.md, "Guild client"), and its answers to
// the guild requests: the requests that arrive together are answered in the
// reverse order (so results come out of order), each with the result its
// client message's refusal names, else 0. A successful acceptance of a
// membership invitation puts the player in guild 100 + its index at rank 3
// (that guild's record named as the invitation),
// an acceptance or a refusal removes the invitation, and leaving (194)
// leaves the guild.
struct LoginGuildInvitation {
    uint32_t       index = 0, kind = 2;
    std::u16string guild;
};
struct LoginGuildMember {
    uint32_t       rank = 3, online = 0, minutes = 0;
    std::u16string name;
};
struct LoginGuildAlly {
    uint32_t       guild = 0, role = 2;
    std::u16string name;
};
struct LoginGuild {
    bool     on = false;  // whether the guild state goes out at all
    uint32_t guild = 0, rank = 0, leader = 0;
    std::u16string name = u"Loopback Guild";  // the own guild's record: its name and status level
    uint32_t       level = 40;
    std::vector<LoginGuildInvitation> invitations;
    std::map<uint32_t, uint32_t>      refuse;  // client message code -> result
    std::u16string                    motd, motdAuthor;  // the message of the day (none when empty)
    std::vector<std::u16string>       events;            // the guild history
    std::vector<LoginGuildMember>     members;           // the roster, keys from 1 in order
    std::vector<LoginGuildAlly>       allies;            // the alliance (the own guild's name is its own)
};
// Reads a guild script, one setting a line ("#" comments and empty lines
// skipped): "guild ID RANK", "name NAME" (the rest of the line), "level N"
// (the own guild's status level; its record and hall record go out after the
// state), "leader ID", "invite INDEX KIND NAME" (the name
// is the rest of the line), "refuse CODE RESULT" (CODE 186 to 198), "motd
// AUTHOR: TEXT" (the message of the day; an accepted 197 goes back to the
// client as the new one, by the author "Ada Prime") and "event TEXT" (a
// line of the guild history), "member RANK ONLINE MINUTES NAME" (a member of
// the own guild: rank 1 to 5, online state 0 to 3, minutes since last seen,
// the name the rest of the line), "ally ID ROLE NAME" (a guild of the own
// alliance, role 1 invited, 2 ally, 3 leader, with its record named NAME at
// status level 45). False with the line and the reason in *error
// for anything else.
bool ParseGuildScript(const std::string& text, LoginGuild* out, std::string* error);

struct LoginWorld {
    std::string accountsPath;  // the portal stand-in's table
    std::string secret;        // empty: the default test secret
    uint32_t    serverValue = 0x5EED1234;
    uint32_t    gameHost = 0x7F000001;  // host order; the client uses the login server's port (read under `lock`)
    // Injected into the first sign-in only (SilentMidHello: into the first
    // connection's hello).
    LoginFault  fault = LoginFault::None;
    // The territory the account reply names; the agreement version an
    // account accepted defaults to this territory's current one.
    uint32_t    territory = 2;
    // Per account, by its e-mail in lower case (read under `lock`).
    std::map<std::string, LoginAccountSettings> accounts;
    std::vector<uint8_t> chatFilter;  // sent after the client's message 35 (raw, CRC-checked)
    bool        helloTwice = false;   // a second hello (login status 5) after the client's message 35
    bool        accessUpdateWithLoginEnd = false;  // the access update before the end of the login, not after
    // The district-count queries' results, one per query in order (read and
    // consumed under `lock`): 0 answers with the counts, anything else fails
    // the query with that error code. Past the end every query is answered.
    std::vector<uint32_t> districtResults;
    // Scripted results of the error boxes' runs (read and consumed under
    // `lock`): per request code, the results of its next requests in order;
    // a non-zero one fails the request with that error code in place of the
    // normal answer, 0 answers it normally.
    std::map<uint32_t, std::vector<uint32_t>> scriptedResults;
    // Requests of these codes get no answer while they are held; a
    // connection that closes while one is held counts in `heldClosed`. Once
    // a test sets `releaseHeld`, each connection answers the requests it
    // holds as if they had just arrived (scripted results included) and
    // counts them in `heldAnswered`.
    std::vector<uint32_t> holdCodes;
    uint32_t              heldClosed = 0;
    bool                  releaseHeld = false;
    uint32_t              heldAnswered = 0;
    // The value of the offer query's answer (message 38).
    uint32_t              offerValue = 4;
    // The store's catalogue quotes (requests 39 and 48), one per quote in
    // order (read and consumed under `lock`): that many price rows (row i
    // has product code i % 77 + 1 and the prices 4.99, 4.99, 4.49 and 2.99
    // of the four currencies in each of its three price tables), then the
    // quote's currency and quote mode. Past the end the one-row quote. The
    // refusals of the store's other requests (the open, 29, with 11, 176 or
    // another error; the cart quote, 43, with 34) are `scriptedResults`.
    struct StoreQuoteReply {
        uint32_t rows = 1, currency = 1, mode = 2;
    };
    std::vector<StoreQuoteReply> storeQuotes;
    // The characters of each account that signed in, by its e-mail in
    // lower case: taken from the account table at its first sign-in, then
    // kept here, so that deletes and renames the server answered with 0
    // show in the next sign-in's list. The paid renames each account has
    // used (from the table's "renames=N", 0 without) likewise.
    std::map<std::string, std::vector<LoginCharacter>> characters;
    std::map<std::string, uint32_t>                    renamesUsed;
    // The instance the game server describes on a new game link (read at
    // its start, under `lock`): none while the map file id is 0. The player
    // agent follows the client's load acknowledgement.
    uint32_t    instanceMap = 12;
    uint32_t    instanceMapFile = 0;
    uint32_t    connectFlags = 0;
    uint32_t    playerAgent = 5;
    // The answer to a create request (client message 145): 0 creates the
    // character (message 463: id, the name asked for, the instance map, no
    // summary data), any other value refuses it with that code (464).
    uint32_t    createRefusal = 0;
    // Set by an enter-game request (map entry of kind 3): the next game
    // link is a creation instance (the instance map with connect-flag bit 0,
    // no load screen), on which the server asks for character creation once
    // the player's agent is in. A character the server creates there joins
    // the signed-in account's list, so that the next sign-in lists it.
    bool        creationNext = false;
    // The player's agent is never put in after the client's load
    // acknowledgement: the client waits on its load screen.
    bool        holdEntry = false;
    uint32_t    creationAsked = 0;  // creation asks sent
    // Once the player's agent is in at the spawn point, these agents (ids
    // after the player's) come in beside it; the server clock ticks every
    // 100 ms and each walker is sent its next route point every two seconds.
    float                   spawnX = kWorldSpawnX, spawnY = kWorldSpawnY;
    std::vector<WorldAgent> agents = WorldAgents();
    // A walk of the player's agent the server scripts once it is in: the
    // route's points in turn, each sent when the agent has had time to reach
    // the one before at `walkSpeed` (none: the player's agent stands).
    std::vector<std::pair<float, float>> playerWalk;
    float                                walkSpeed = 300.0f;
    // Whether the map names the player's record (its agent and name) and
    // makes the player's agent the one the client controls, which walks
    // where the client asks; a client without the character client's
    // messages cannot read the record.
    bool                                 playerRecord = true;
    // A login connection with no client data for this long ends; the
    // client's keep-alive comes every two minutes, so the limit is longer.
    uint32_t    loginIdleMs = 300000;
    // A game link with no client data for this long ends; the frame-rate
    // query goes out again every frameQueryMs, so a client that answers it
    // keeps its link.
    uint32_t    gameIdleMs = 60000;
    uint32_t    frameQueryMs = 20000;
    // Every chat line the client types (client message 106) comes back as
    // said by this sender on the channel its prefix names (message 470).
    std::u16string chatSender = u"Loopback Echo";
    // Messages of the cinematic client's catalogue (codes 530 to 538, every
    // field a 32-bit word, code first) a test queues: once the player's agent
    // is in they go out in order, one every cinematicStepMs. The client's
    // skip request (539) drops what is left and ends the cinematic (531).
    std::deque<std::vector<uint32_t>> cinematicQueue;
    uint32_t                          cinematicStepMs = 500;
    // The scripted trade (read at the game link's start, under `lock`) and
    // the trade requests answered, refusals among them.
    LoginTrade  trade;
    uint32_t    tradeAnswered = 0, tradeRefused = 0;
    // The player's skill bar (skill ids of slots 0.., copy 1 each, at most
    // eight), sent once the player's agent is in (message 219; none sent
    // while empty). A use of a skill of the bar (client message 76) starts
    // its recharge of skillRechargeSeconds (message 230).
    std::vector<uint32_t> skillBar;
    uint32_t              skillRechargeSeconds = 30;
    uint32_t              skillsUsed = 0;  // skill uses answered with a recharge
    // The scripted guild (read at the game link's start, under `lock`) and
    // the guild requests answered, refusals among them.
    LoginGuild  guild;
    uint32_t    guildAnswered = 0, guildRefused = 0;
    // The scripted vendor (read at the game link's start, under `lock`) and
    // the merchant transactions answered, refusals among them.
    LoginVendor vendor;
    uint32_t    vendorAnswered = 0, vendorRefused = 0, vendorQuoted = 0;
    // The scripted party (read at the game link's start, under `lock`).
    LoginParty  party;
    // Once a test sets it, every login connection closes at its next step
    // (counted in loginDropped): the server goes away under the client.
    bool        dropLogin = false;

    // What happened (under `lock`).
    std::mutex           lock;
    std::vector<Request> login;     // the requests on login connections (the first TS_KEPT_REQUESTS)
    std::vector<Request> game;      // the requests on game connections (likewise)
    uint64_t             unrecorded = 0;  // requests past those
    uint32_t             signedIn = 0;
    uint32_t             mostSignInsOnOneConnection = 0;
    uint32_t             refusedTokens = 0;
    uint8_t              handedAccount[16] = {};
    uint8_t              handedCharacter[16] = {};
    bool                 handedOut = false;
    std::string          handedEmail;  // the account of the last sign-in, in lower case
    uint32_t             gamePreambleOk = 0;
    uint32_t             gamePreambleBad = 0;
    uint32_t             loginDropped = 0;
    uint32_t             frameQueries = 0;  // frame-rate queries sent on game links
    uint32_t             gameTicks = 0;     // server clock ticks sent
    uint32_t             walks = 0;         // destinations sent to the walkers
    uint32_t             turns = 0;         // turns sent to the turning agents
    uint32_t             playerLegs = 0;    // points of the player's walk sent
    uint32_t             playerWalksAnswered = 0;  // the client's walking requests the player's agent was moved for
    std::string          gameEnded;         // why the last game link ended ("" the client closed it)
    uint32_t             cinematicSent = 0;    // queued cinematic messages sent
    uint32_t             skipsAsked = 0;       // the client's cinematic skip requests
};

enum : size_t { TS_KEPT_REQUESTS = 4096 };

Handler LoginHandler(std::shared_ptr<LoginWorld> world);
// One message of the server's side of the login (channel 3) or game
// (channel 0) catalogue as wire bytes: the words as the senders build them,
// code first.
std::vector<uint8_t> Encode(uint32_t channel, std::initializer_list<MsgWord> words);
Handler GameHandler(std::shared_ptr<LoginWorld> world);

// Values both the portal stand-in and the login server derive.
void PortalUserId(const std::string& email, uint8_t out[16]);
void PortalGameToken(const std::string& secret, const uint8_t userId[16], const std::u16string& account,
                     uint8_t out[16]);
void LoginAccountId(const std::string& email, uint8_t out[16]);
void LoginCharacterId(const std::u16string& name, uint8_t out[16]);

}  // namespace ts
