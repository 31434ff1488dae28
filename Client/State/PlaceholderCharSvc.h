// Placeholders of what the character client and the agent views use of the
// mission, party, friends, guild and gadget clients and of the game's
// constant tables, until those exist (the agent views themselves are
// reached through CharCliViewHooks and ItemCliViewHooks). Each does the least the character
// client can rely on; the ignore list keeps what it was given, and the
// operations record their calls when a test asks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Client/State/MsCli.h"
#include "Engine/Agent/Agent.h"

struct Vec3;

// Party client.
void     PyCliAddTeamAgent(void* team, uint32_t agent);
void     PyCliRemoveTeamAgent(void* team, uint32_t agent);
// Friends client: 1 when the name is on the ignore list.
int      FriendIsIgnored(const char16_t* name);
void     FriendPlaceholderSetIgnored(const std::vector<std::u16string>& names);


// Text system: the gender of the current character's texts.
void CharCliTextSetGender(uint32_t female);

// Constant tables: attributes belong to no profession (11) until a test
// gives them one; professions open with chapter 0; effects have no models.
uint32_t ConstAttribGetProfession(uint32_t attribute);
int      ConstAttribIsPrimaryOnly(uint32_t attribute);
uint32_t ConstProfessionNextAttrib(uint32_t profession, uint32_t* cursor);
uint32_t ConstCharGetProfessionChapter(uint32_t profession);
void     ConstPlaceholderSetAttribProfession(uint32_t attribute, uint32_t profession);
void     ConstPlaceholderSetProfessionChapter(uint32_t profession, uint32_t chapter);
void     ConstPlaceholderReset();
// Models: preloading a skill's visual effects (recorded as "Preload <skill>").
void     CharCliPreloadSkillEffects(uint32_t skill);

// Party client: membership of the own party by player number or agent id.
int      PyCliIsOwnPartyPlayer(uint32_t player);
int      PyCliIsOwnPartyAgent(uint32_t agent);
void     PyCliPlaceholderSetOwnParty(const std::vector<uint32_t>& players, const std::vector<uint32_t>& agents);
// The own party's member with a player number gets an agent (recorded as
// "PySetPlayerAgent <player> <agent>").
void     PyCliSetPlayerAgent(uint32_t player, uint32_t agent);

// Skill types and maps (the skill table itself is Client/Const/ConstSkill.h).
int ConstSkillTypeAllowsMoving(uint32_t type);
int                  ConstSealedDeckIsAllSkillsMap(uint32_t map);
int                  ConstSealedDeckIsSealedMap(uint32_t map);
// Allegiance tags of the non-combat kinds (none unless set).
int                  ConstCharIsNoncombatKind(uint32_t tag);
void                 ConstPlaceholderSetNoncombatTags(const std::vector<uint32_t>& tags);
// Costumes and headpieces: none known unless set. A costume's pieces and
// a headpiece's model word are the number times 100 plus the piece and the
// profession, so that checks can tell them apart.
uint32_t ConstCostumeFindByItem(uint32_t fileId, uint32_t zero);
uint32_t ConstCostumeFindHeadpiece(uint32_t fileId, uint32_t zero);
uint32_t ConstCostumeGetPiece(uint32_t costume, uint32_t piece, uint32_t profession);
uint32_t ConstCostumeGetHeadpiece(uint32_t headpiece, uint32_t profession);
uint32_t ConstCostumeGetAura(uint32_t costume);
uint32_t ConstHeadpieceGetAura(uint32_t headpiece);
void     ConstPlaceholderSetCostume(uint32_t fileId, uint32_t costume, uint32_t aura);

// Colour tables: the party and team colours of team indices 1..7 (a fixed
// set of distinct colours here) and glow records (all zero unless a test
// sets one; bytes 4, 5 and 6 the glow's red, green and blue).
// ConstPlaceholderReset clears what tests set.
uint32_t ConstColorGetPartyColor(uint32_t index);
uint32_t ConstColorGetTeamColor(uint32_t index);
struct ConstGlowDef {
    uint8_t bytes[8];
};
const ConstGlowDef* ConstGlowGet(uint32_t glow);
void     ConstPlaceholderSetGlow(uint32_t glow, const ConstGlowDef& def);
// Streak styles 0..11 (style 0 is empty): segment budget, fade time in
// seconds, texture archive file (0 a plain colour), colour bytes and the
// starting alpha. A style above 11 answers null.
struct ConstStreakDef {
    uint32_t segments;
    float    fadeTime;
    uint32_t textureFile;
    uint8_t  colour[3];
    uint8_t  alpha;
};
static_assert(sizeof(ConstStreakDef) == 16);
const ConstStreakDef* ConstStreak(uint32_t style);
// Guild client: the tags, flag bit 0x1 and alliance roles of guild indices
// and the own guild (no guilds unless a test sets them).
const char16_t* GuCliGetGuildTag(uint32_t guild);
uint32_t        GuCliGetGuildFlag(uint32_t guild);
uint32_t        GuCliGetAllianceRole(uint32_t guild);
uint32_t        GuCliGetMyGuildId();
void            GuCliPlaceholderSetGuild(uint32_t guild, const std::u16string& tag, uint32_t flag, uint32_t role);
void            GuCliPlaceholderSetMyGuild(uint32_t guild);
// The guild hall's host guild (0 none) and the guild a map belongs to (0
// none); none unless a test sets them.
uint32_t        GuCliGetHostGuildId();
uint32_t        GuCliFindGuildForMap(uint32_t map);
void            GuCliPlaceholderSetHostGuild(uint32_t guild);
void            GuCliPlaceholderSetMapGuild(uint32_t map, uint32_t guild);
// Guild client: the 28-byte tabard design of a guild index (0: the own
// guild), null when the guild client knows none (none unless a test sets one).
struct GuildTabard {
    uint8_t bytes[28];
};
const GuildTabard* GuildCliGetTabard(uint32_t guild);
void               GuCliPlaceholderSetTabard(uint32_t guild, const GuildTabard& tabard);
void               GuCliPlaceholderClearTabards();  // no guild knows a tabard again
// Quest marker records of non-player characters: word 1 the default marker
// model file, word 2 the one for characters of record flag 0x40, word 3 for
// flag 0x80 (all zero unless a test sets a record).
struct ConstNpcMarkerDef {
    uint32_t words[4];
};
const ConstNpcMarkerDef* ConstNpcMarkerGet(uint32_t marker);
void                     ConstPlaceholderSetNpcMarker(uint32_t marker, const ConstNpcMarkerDef& def);

// Aura and visual effect records: word 1 the aura's model file; words 1 and
// 2 the effect's model file and its territory variant's (all zero unless a
// test sets a record).
struct ConstAuraDef {
    uint32_t words[4];
};
struct ConstEffectDef {
    uint32_t words[4];
};
const ConstAuraDef*   ConstAuraGet(uint32_t aura);
const ConstEffectDef* ConstEffectGet(uint32_t effect);
void                  ConstPlaceholderSetAura(uint32_t aura, const ConstAuraDef& def);
void                  ConstPlaceholderSetEffect(uint32_t effect, const ConstEffectDef& def);

// Models: preloading an aura's model file.
void ModelPreloadAura(uint32_t aura);

// Gadget client: the kind table (no kinds unless a test sets them; a kind
// index at or beyond the count is a caller error) and the names of gadget
// agents (encoded texts; none unless a test gives the agent one).
struct GdCliKindDef {
    uint32_t modelFile;     // archive file id of the kind's model
    uint32_t flags;         // kind flags: 0x2 and 0x4 can be targeted
    uint8_t  scalePercent;  // 100: as the model is
    uint32_t nameText;      // text id of the kind's name
};
uint32_t            GdCliGetKindCount();
const GdCliKindDef* GdCliGetKind(uint32_t kind);
const uint16_t*     GdCliGetName(uint32_t agent);
void                GdCliPlaceholderSetKind(uint32_t kind, const GdCliKindDef& def);
void                GdCliPlaceholderSetName(uint32_t agent, const std::u16string& encoded);
// The gadget client's context (slot 14) takes the gadget agents of the
// world (client kind 2, the agent's key its gadget kind): each one's coming
// and going is shown by its gadget view, reached through the table the
// agent views install while they run (the views sit above the client).
// Unbound, or for a null member, nothing happens.
constexpr uint32_t GDCLI_SLOT = 14;
struct GdCliViewHooks {
    void (*AvGadgetCreate)(uint32_t agent, uint32_t kind);
    void (*AvGadgetDestroy)(uint32_t agent);
};
void GdCliSetViewHooks(const GdCliViewHooks* hooks);


// Tints (brightness, contrast, hue, saturation, value) applied to model
// textures: the team tints of indices 1..7 (a fixed set here) and the tints
// of item colour words (undyed: colour word 0; the tint a formula of the
// word, the colour byte and flag 0x20000000 here).
struct ConstColorTint {
    float brightness, contrast, hue, saturation, value;
};
const ConstColorTint* ConstColorGetTeamTint(uint32_t index);
int                   ConstItemColorIsUndyed(uint32_t colourWord, uint32_t flags);
void ConstItemColorGetTint(uint32_t colourWord, uint32_t flags, uint32_t colourByte, ConstColorTint* out);

// The calls made while a test records, one line each ("DropPending 5"), for
// checks. Recording is off unless a test switches it on; on or off, the
// switch empties the calls. While on, only the newest 4096 calls are kept.
void AvPlaceholderRecord(bool on);
std::vector<std::string>& AvPlaceholderCalls();

// What the language, district-count and screenshot services of the pre-game
// screens use of the mission client, the game constants and the agent
// views. The language setters are recorded ("MsCliSetLanguage 3"); instance
// flag 8 is clear unless a test sets it; the district-count query kind of
// every map is 17 (the table's answer for a map without a row) unless a
// test gives the map one.
void     MsCliSetLanguage(uint32_t language);
// Observer mode of the mission client: off unless a test turns it on.
int      MsCliIsObserving();
void     MsCliPlaceholderSetObserving(int on);
// Game constants' mission table: every map 0..876 has an all-zero record
// unless a test gives it one, but the loopback world's outpost and explorable
// area (their rectangle on the world map's row 0). Asking for a map id above 876 is a caller
// error, as in the table it stands for.
struct MissionDef {
    uint32_t region;
    uint32_t flags;    // 0x400: the map never becomes a character's stored location; 0x40000 team colours
    uint32_t mapType;  // 2 explorable; 19 a map kind with a fixed district; 21 never a start
    uint32_t nameTextId;
    uint32_t imageFileId = 0;  // the mission's picture (0: none made)
    uint32_t word13 = 0;       // word 13 of the map record: 20 lets one-per-bar skills onto maps of type 1
    uint32_t kind = 0;         // the map's kind word: 0 done by the mission bits, 2, 4, 5, 6 by the progress
    // The radar's words: the map's rectangle in map units for the outpost
    // (words 18..21) and the explorable instance (22..25), the mission's
    // own map picture (26, 0 none) and the world map's row of the map.
    uint32_t outpostRect[4] = {0, 0, 0, 0};
    uint32_t explorableRect[4] = {0, 0, 0, 0};
    uint32_t mapPictureFile = 0;
    uint32_t continent = 0;
    uint32_t locationType = 0;  // what kind of place the map is (the map title's kind line)
    uint32_t word10 = 0;        // word 10: the map may belong to a guild
    uint32_t mapPoint[2] = {0, 0};  // words 16, 17: the map's point on the world map (0, 0 none)
    // The world map's location words: 11 the fixed faction (4 none) and 15
    // the parent map of a part of a map (flag 0x8000000; 877 none).
    uint32_t fixedFaction = 4;
    uint32_t parentMap = 877;
    uint32_t partySize = 0;     // the most members a party may have on the map (0: no limit given)
    // The party window's start: a party smaller than the warning size is
    // asked to confirm (with flag 0x100); the most players among the members.
    uint32_t warnPartySize = 0;
    uint32_t maxPlayers = 0;
};
enum : uint32_t {
    MISSION_MAP_COUNT = 877,  // map ids 0..876; 877 means none
    MISSION_MAP_TYPE_EXPLORABLE = 2,
    // The loopback world's explorable area: the one row the placeholder
    // table holds before a test sets others (an explorable map, no name).
    MISSION_MAP_LOOPBACK_EXPLORABLE = 13,
    // The loopback world's outpost, where its game link puts the player: a
    // party of up to 8 members, all of them players if they like.
    MISSION_MAP_LOOPBACK_OUTPOST = 12,
    MISSION_LOOPBACK_PARTY_SIZE = 8,
    MISSION_FLAG_NO_STORED_LOCATION = 0x400,
    MISSION_FLAG_COUNTED = 0x10000000,  // the map counts the counter buff's remaining word
};
const MissionDef* ConstMissionGet(uint32_t mapId);
// Sets one row; the reset puts the table back to its start (every row
// empty but the loopback world's outpost and explorable area).
void ConstMissionPlaceholderSet(uint32_t mapId, const MissionDef& def);
void ConstMissionPlaceholderReset();
// The entry port of a chapter (0..5): the map the chapter's continent is
// entered by, 877 (none) unless a test sets one; the reset clears them.
struct MissionEntryPort {
    uint32_t mapId;
};
const MissionEntryPort* ConstMissionGetEntryPort(uint32_t chapter);
void ConstMissionPlaceholderSetEntryPort(uint32_t chapter, uint32_t mapId);
// Game constants' in-game store items (the store's catalogue, StoreItemDef):
// every item has name text 0 unless a test gives it one. The placeholder
// catalogue puts items 0..49 in category 0 and 50..99 in category 1, every
// item in every region (0) and without pictures; the maximum quantities are
// the store's (26 for item 19, 250 for 58 to 60, 4 for 61, 8 for 87 to 89,
// else 1).
struct ConstStoreItem {
    uint32_t nameText    = 0;
    uint32_t index       = 0;
    uint32_t category    = 0;  // 0 or 1
    uint32_t region      = 0;  // 0 = every region
    uint32_t maxQuantity = 1;
    uint32_t images[4]   = {};  // archive file ids, 0 = none
    uint32_t titleText   = 0;
    uint32_t detailKind  = 0;   // 0 text, 1 text with a wide banner, 3 skill pack
    uint32_t descriptionText = 0;
};
using StoreItemDef = ConstStoreItem;
constexpr uint32_t CONST_STORE_ITEM_COUNT = 128;
// Items past the table answer the empty record (logged).
const ConstStoreItem* ConstStoreGetItem(uint32_t item);
void                  ConstStorePlaceholderSet(uint32_t item, const ConstStoreItem& record);
// Game constants: the music presets of missions (mode and track key).
struct MusicPreset {
    uint32_t mode;
    uint32_t trackKey;
};
const MusicPreset* MusicPresetTable(uint32_t* count);
void     MsCliSetAudioLanguage(uint32_t language);
int      MsCliTestInstanceFlag8();
void     MsCliPlaceholderSetInstanceFlag8(int set);
// Mission state flag 1 (clear unless a test sets it; ConstPlaceholderReset
// clears it).
int      MsCliTestStateFlag1();
void     MsCliPlaceholderSetStateFlag1(int set);
uint32_t MsCliGetDistrictQueryKind(uint32_t mapId, uint32_t flag);
// Whether the alternative (territory) variants of skill icons and effect
// models apply: off unless a test turns it on (ConstPlaceholderReset
// turns it off).
int      MsCliUseTerritoryVariant();
void     MsCliPlaceholderSetTerritoryVariant(int on);
void     MsCliPlaceholderSetDistrictQueryKind(uint32_t mapId, uint32_t kind);
// The language when it may be spoken (LangIsValid), else the operating
// system's language when it may, else 0.
uint32_t LangSelectValid(uint32_t language);

// Mission client: in-game travel and the last-instance record. The least
// mission client has no in-game travel message and keeps no last-instance
// record: an in-game travel leaves the instance and goes the way the UI
// installed (its login layer's travel; kinds 0 by key, 1 to a map, 2 the
// kind-2 travel), and is kept as the last call; the reconnect never starts.
void MsCliGameTravelToKey(const MsCliTravelRequest* request, uint32_t force);
void MsCliGameTravelToMap(uint32_t map, int32_t region, uint32_t district, int32_t language, uint32_t force);
void MsCliGameTravelKind2(uint32_t force);
int  MsCliIsLastInstance(const uint8_t characterId[16]);
int  MsCliReconnectInstance();
struct MsCliPlaceholderGameTravel {
    uint32_t calls;  // in-game travels asked for so far
    uint32_t kind, map, force;
};
const MsCliPlaceholderGameTravel& MsCliPlaceholderLastGameTravel();
// A test's answer for MsCliIsLastInstance (0 again with 0).
void MsCliPlaceholderSetLastInstance(int answer);
// Where an in-game travel goes after the instance ends (null: nowhere).
void MsCliPlaceholderSetGameTravelRoute(void (*route)(const MsCliTravelRequest& request));

// Friends client.
void     FriendApiInit();
void     FriendApiShutdown();
void     FriendApiSetMyStatus(uint32_t status);
uint32_t FriendApiGetMyStatus();

// Cinematic client: the cinematic's current camera {eye, target, field of
// view, flags (bit 0 finished, bit 1 blend)}; the one a test set, else an
// eye 400 behind and above the origin at 75 degrees.
void CiCliCameraGet(Vec3* eye, Vec3* target, float elapsed, float* fov, uint32_t* flags);
void CiCliPlaceholderSetCamera(const Vec3& eye, const Vec3& target, float fov, uint32_t flags);
// Mission client: instance flag 4 (the test instance flag of the server's
// instance message), clear unless a test sets it.
int  MsCliTestInstanceFlag4();
void MsCliPlaceholderSetInstanceFlag4(int set);
// Character client: dropping gold on the ground and giving a dragged value
// to an agent, and dropping an item (only in explorable areas), whose
// requests the inventory windows' issue defines. Nothing is sent; the last
// call is kept ({1 gold, 2 agent, 3 item or 4 part of a stack, amount,
// agent or item, value or count}; taking it leaves zeros) for the tests of
// the callers.
void CharCliDropGold(uint32_t amount);
void CharCliDropItem(uint32_t item);
void CharCliDropItemCount(uint32_t item, uint32_t count);
void CharCliDropOnAgent(uint32_t agent, uint32_t value);
void CharCliPlaceholderTakeDrop(uint32_t out[3]);
// Party client: whether a member of a party (0 the own party) has said it
// is ready, by player number; none is unless a test says so (the party
// window's issue builds the party's member records).
int  PyCliIsMemberReady(uint32_t party, uint32_t player);
void PyCliPlaceholderSetMemberReady(uint32_t party, uint32_t player, int ready);

// Game constants' store catalogue by category (0 or 1): the item indices of
// the category in category order; a category past the table is a caller
// error. The store region of a territory and text language: 1..6; the
// placeholder has no table of languages and answers 1 for every territory
// and language unless a test sets another region.
const uint32_t* ConstStoreGetCategory(uint32_t category, uint32_t* count);
uint32_t        ConstStoreGetRegionCode(int32_t territory, uint32_t language);
void            ConstStorePlaceholderSetRegion(uint32_t region);
// Puts the placeholder catalogue back as it starts.
void            ConstStorePlaceholderReset();

// Game constants: the name text of a faction 0..3 (a faction of 4 or more
// is a caller error); the constants' faction table is not built yet.
uint32_t ConstCharGetFactionNameId(uint32_t faction);
