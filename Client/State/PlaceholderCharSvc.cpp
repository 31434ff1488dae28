/*
 * Answers queries about characters, parties, guilds, gadgets, missions and the store from
 * in-memory tables that the Placeholder setters fill, mostly with a fixed default for an unknown
 * key. Some action calls are written as text lines while recording is on; drops and travels keep
 * their latest arguments for a reader. Gadget agents pass from a factory to a listener that calls
 * the view hooks. In-game travel ends the instance and hands the request to a route set from
 * outside. ConstPlaceholderReset restores many of the tables, while missions and the store have
 * resets of their own.
 */
#include "Client/State/PlaceholderCharSvc.h"

#include "Client/State/CiCli.h"

#include "Client/Const/ConstSkill.h"

#include "Base/Exe/ExeAddr.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/RtlMath.h"
#include "Client/Const/LangApi.h"
#include "Client/State/MsCli.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {
std::vector<std::u16string> s_ignored;

// The calls are kept only while a test records them, and only the newest
// kPlaceholderKept, so a client that runs for hours keeps nothing.
constexpr size_t kPlaceholderKept = 4096;
std::atomic<bool> s_recording{false};

template <class T>
void Keep(std::vector<T>& list, T item) {
    // The oldest entry goes before the new one is added, so the list stays at 4096 at most.
    // Erasing at the front moves all the others, a cost paid on each call once the list is full.
    if (list.size() >= kPlaceholderKept) list.erase(list.begin());
    list.push_back(std::move(item));
}
bool Recording() { return s_recording.load(std::memory_order_relaxed); }
void Line(const std::string& line) {
    if (Recording()) Keep(AvPlaceholderCalls(), line);
}
// A negative b or c means there is none, so the defaults add nothing: 3 and 17 after
// "PySetPlayerAgent" give "PySetPlayerAgent 3 17", while a single 5 after "Preload" gives "Preload
// 5". The 64-bit type lets any 32-bit unsigned argument through as non-negative.
void Call(const char* what, uint32_t a, int64_t b = -1, int64_t c = -1) {
    // Line tests this again; the test here avoids building a string that would be thrown away.
    if (!Recording()) return;
    std::string line = std::string(what) + " " + std::to_string(a);
    if (b >= 0) line += " " + std::to_string(b);
    if (c >= 0) line += " " + std::to_string(c);
    Line(line);
}
}  // namespace

// The list is emptied on stopping as well as on starting, so a test has to read its calls before
// it turns recording off.
void AvPlaceholderRecord(bool on) {
    s_recording.store(on);
    AvPlaceholderCalls().clear();
}

namespace {
std::vector<uint32_t> s_partyPlayers, s_partyAgents;
}  // namespace
int PyCliIsOwnPartyPlayer(uint32_t player) {
    for (uint32_t p : s_partyPlayers)
        if (p == player) return 1;
    return 0;
}
int PyCliIsOwnPartyAgent(uint32_t agent) {
    for (uint32_t a : s_partyAgents)
        if (a == agent) return 1;
    return 0;
}
void PyCliPlaceholderSetOwnParty(const std::vector<uint32_t>& players, const std::vector<uint32_t>& agents) {
    s_partyPlayers = players;
    s_partyAgents = agents;
}
void PyCliSetPlayerAgent(uint32_t player, uint32_t agent) { Call("PySetPlayerAgent", player, agent); }
void     PyCliAddTeamAgent(void*, uint32_t) {}
void     PyCliRemoveTeamAgent(void*, uint32_t) {}

// The name must not be null and has to match exactly, letter case included.
int FriendIsIgnored(const char16_t* name) {
    for (const std::u16string& n : s_ignored)
        if (n == name) return 1;
    return 0;
}
void FriendPlaceholderSetIgnored(const std::vector<std::u16string>& names) { s_ignored = names; }

// Built on first use, so the list exists even when a call comes during static initialization.
std::vector<std::string>& AvPlaceholderCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void ModelPreloadAura(uint32_t aura) { Call("PreloadAura", aura); }
void CharCliTextSetGender(uint32_t female) { Call("TextGender", female); }

namespace {
// Indexed by attribute 0 to 50. The reset fills it with 11, which is also the answer for an
// attribute past the end.
uint32_t                     s_attribProf[51];
uint32_t                     s_profChapter[16];
bool                         s_constInit = [] {
    ConstPlaceholderReset();
    return true;
}();
}  // namespace

namespace {
MissionDef s_missions[MISSION_MAP_COUNT];
constexpr uint32_t kChapters = 6;
MissionEntryPort   s_entryPorts[kChapters] = {{877}, {877}, {877}, {877}, {877}, {877}};
// Clears all the missions first and then fills in the two loopback maps, so nothing set earlier
// survives.
void MissionsToStart() {
    for (MissionDef& m : s_missions) m = MissionDef{};
    s_missions[MISSION_MAP_LOOPBACK_EXPLORABLE].mapType = MISSION_MAP_TYPE_EXPLORABLE;
    // The loopback world (512 map units a side) on the world map's row 0,
    // for its outpost and its explorable area alike.
    for (uint32_t map : {MISSION_MAP_LOOPBACK_OUTPOST, MISSION_MAP_LOOPBACK_EXPLORABLE})
        for (uint32_t* r : {s_missions[map].outpostRect, s_missions[map].explorableRect}) {
            // The two corners lie 512 apart on both axes: 8412 - 7900 and 4112 - 3600.
            r[0] = 7900, r[1] = 3600, r[2] = 8412, r[3] = 4112;
        }
    s_missions[MISSION_MAP_LOOPBACK_OUTPOST].partySize = MISSION_LOOPBACK_PARTY_SIZE;
    s_missions[MISSION_MAP_LOOPBACK_OUTPOST].maxPlayers = MISSION_LOOPBACK_PARTY_SIZE;
    // MISSION_MAP_COUNT is one past the last map id that ConstMissionGet accepts, so a chapter
    // starts with no usable entry port. A caller has to test for it before looking the mission up.
    for (MissionEntryPort& p : s_entryPorts) p.mapId = MISSION_MAP_COUNT;
}
// Must stay below s_missions and s_entryPorts: statics of one file are initialized in the order
// they are defined, and this one writes to both.
const bool s_missionsStarted = [] {
    MissionsToStart();
    return true;
}();
ConstStoreItem s_storeItems[CONST_STORE_ITEM_COUNT];
int s_stateFlag1 = 0;
int                               s_territoryVariant = 0;
std::vector<uint32_t>             s_noncombat;
struct Look {
    uint32_t number, aura;
};
std::map<uint32_t, Look> s_costumes, s_headpieces;
}  // namespace

namespace {
std::map<uint32_t, ConstGlowDef> s_glows;
}  // namespace

uint32_t ConstColorGetPartyColor(uint32_t index) {
    static const uint32_t kParty[7] = {0xFF3C78FF, 0xFFFF4040, 0xFF40D040, 0xFFFFD040,
                                       0xFFC060FF, 0xFF40E0E0, 0xFFFF9030};
    ASSERT(index >= 1 && index <= 7);
    return kParty[index - 1];
}
uint32_t ConstColorGetTeamColor(uint32_t index) {
    static const uint32_t kTeam[7] = {0xFF2050C0, 0xFFC02020, 0xFF20A020, 0xFFC0A020,
                                      0xFF9040C0, 0xFF20B0B0, 0xFFC06010};
    // Index 0 is a caller error, so a team whose colour is unknown (0) must be sorted out before
    // the call. Index 1 takes entry 0.
    ASSERT(index >= 1 && index <= 7);
    return kTeam[index - 1];
}
// Does not return null: an unknown glow gives a shared default row. The address of a stored row
// holds while other glows are added, and ends when the reset clears the map. Setting the same glow
// again changes the row behind the pointer.
const ConstGlowDef* ConstGlowGet(uint32_t glow) {
    static const ConstGlowDef none{};
    auto it = s_glows.find(glow);
    return it == s_glows.end() ? &none : &it->second;
}
void     ConstPlaceholderSetGlow(uint32_t glow, const ConstGlowDef& def) { s_glows[glow] = def; }

// Unlike the glow and aura lookups this one returns null, for style 12 and above, so the result
// has to be tested. Style 0 is a row like the others, filled with zeros.
const ConstStreakDef* ConstStreak(uint32_t style) {
    static const ConstStreakDef rows[12] = {
        {0, 0.0f, 0, {0x00, 0x00, 0x00}, 0},        {128, 0.1f, 0, {0x00, 0x9C, 0x64}, 32},
        {128, 0.1f, 0, {0x00, 0x9C, 0x64}, 64},     {128, 0.3f, 0, {0x13, 0x00, 0xF6}, 128},
        {128, 0.3f, 0, {0x06, 0x32, 0x0A}, 128},    {128, 0.2f, 9192, {0x23, 0x0A, 0x1E}, 192},
        {128, 0.2f, 9192, {0x00, 0x00, 0x00}, 192}, {128, 0.2f, 85014, {0x5B, 0x04, 0xF9}, 192},
        {128, 0.2f, 85014, {0x27, 0x62, 0x00}, 192}, {128, 1.5f, 9192, {0x88, 0x88, 0x88}, 200},
        {128, 0.5f, 0, {0x2E, 0x14, 0x7D}, 100},    {128, 1.0f, 9192, {0xFE, 0x78, 0x78}, 128},
    };
    return style < 12 ? &rows[style] : nullptr;
}

namespace {
struct GuildEntry {
    std::u16string tag;
    uint32_t       flag, role;
};
std::map<uint32_t, GuildEntry> s_guilds;
uint32_t                       s_myGuild = 0;
}  // namespace
// The pointer leads into the stored string and must not be kept across a new setting of the guild
// or a reset.
const char16_t* GuCliGetGuildTag(uint32_t guild) {
    auto it = s_guilds.find(guild);
    return it == s_guilds.end() ? nullptr : it->second.tag.c_str();
}
uint32_t GuCliGetGuildFlag(uint32_t guild) {
    auto it = s_guilds.find(guild);
    // Only bit 0 is reported: a stored 7 gives 1 and a stored 6 gives 0.
    return it == s_guilds.end() ? 0 : it->second.flag & 0x1;
}
uint32_t GuCliGetAllianceRole(uint32_t guild) {
    auto it = s_guilds.find(guild);
    return it == s_guilds.end() ? 0 : it->second.role;
}
uint32_t GuCliGetMyGuildId() { return s_myGuild; }
void GuCliPlaceholderSetGuild(uint32_t guild, const std::u16string& tag, uint32_t flag, uint32_t role) {
    s_guilds[guild] = {tag, flag, role};
}
void GuCliPlaceholderSetMyGuild(uint32_t guild) { s_myGuild = guild; }

namespace {
// ConstPlaceholderReset does not clear these two; setting guild 0 does, for the host guild and for
// one map at a time.
uint32_t                                 s_hostGuild = 0;
std::map<uint32_t, uint32_t>             s_mapGuilds;
}  // namespace
uint32_t        GuCliGetHostGuildId() { return s_hostGuild; }
uint32_t        GuCliFindGuildForMap(uint32_t map) {
    auto it = s_mapGuilds.find(map);
    return it == s_mapGuilds.end() ? 0 : it->second;
}
void GuCliPlaceholderSetHostGuild(uint32_t guild) { s_hostGuild = guild; }
void GuCliPlaceholderSetMapGuild(uint32_t map, uint32_t guild) {
    // Guild 0 removes the entry, so the map holds non-zero guilds only and a lookup that finds
    // nothing answers the same 0.
    if (guild) s_mapGuilds[map] = guild;
    else s_mapGuilds.erase(map);
}

namespace {
std::map<uint32_t, GuildTabard>       s_tabards;
std::map<uint32_t, ConstNpcMarkerDef> s_npcMarkers;
}  // namespace
// Null means the guild has no tabard here; there is no default row as there is for markers, auras
// and effects.
const GuildTabard* GuildCliGetTabard(uint32_t guild) {
    auto it = s_tabards.find(guild);
    return it == s_tabards.end() ? nullptr : &it->second;
}
void GuCliPlaceholderSetTabard(uint32_t guild, const GuildTabard& tabard) { s_tabards[guild] = tabard; }
void GuCliPlaceholderClearTabards() { s_tabards.clear(); }
const ConstNpcMarkerDef* ConstNpcMarkerGet(uint32_t marker) {
    static const ConstNpcMarkerDef none{};
    auto it = s_npcMarkers.find(marker);
    return it == s_npcMarkers.end() ? &none : &it->second;
}
void ConstPlaceholderSetNpcMarker(uint32_t marker, const ConstNpcMarkerDef& def) { s_npcMarkers[marker] = def; }

namespace {
std::map<uint32_t, ConstAuraDef>   s_auras;
std::map<uint32_t, ConstEffectDef> s_effects;
}  // namespace
const ConstAuraDef* ConstAuraGet(uint32_t aura) {
    static const ConstAuraDef none{};
    auto it = s_auras.find(aura);
    return it == s_auras.end() ? &none : &it->second;
}
const ConstEffectDef* ConstEffectGet(uint32_t effect) {
    static const ConstEffectDef none{};
    auto it = s_effects.find(effect);
    return it == s_effects.end() ? &none : &it->second;
}
void ConstPlaceholderSetAura(uint32_t aura, const ConstAuraDef& def) { s_auras[aura] = def; }
void ConstPlaceholderSetEffect(uint32_t effect, const ConstEffectDef& def) { s_effects[effect] = def; }

namespace {
// Declared ahead because the gadget maps are defined further down. The unnamed namespace blocks of
// one file are the same namespace, so this is the function defined there.
void GadgetReset();
}  // namespace

// Reaches beyond the tables of this file: it also resets the skill constants and the mission
// client and stops the cinematic client. Pointers got earlier from the glow, tabard, marker, aura,
// effect and gadget lookups are dead afterwards.
void ConstPlaceholderReset() {
    s_glows.clear();
    s_guilds.clear();
    s_myGuild = 0;
    s_tabards.clear();
    s_npcMarkers.clear();
    s_auras.clear();
    s_effects.clear();
    for (uint32_t& p : s_attribProf) p = 11;
    for (uint32_t& c : s_profChapter) c = 0;
    ConstSkillReset();
    s_noncombat.clear();
    s_costumes.clear();
    s_headpieces.clear();
    CiCliTestSetRunning(0);
    s_stateFlag1 = 0;
    MsCliReset();
    s_territoryVariant = 0;
    s_partyPlayers.clear();
    s_partyAgents.clear();
    GadgetReset();
}
int  ConstSkillTypeAllowsMoving(uint32_t type) { return type == 3 || type == 15 || type == 16 || type == 20; }
int  ConstSealedDeckIsAllSkillsMap(uint32_t map) { return map >= 721 && map <= 725; }
int  ConstSealedDeckIsSealedMap(uint32_t map) { return map == 796 || (map >= 823 && map <= 836); }
int  ConstCharIsNoncombatKind(uint32_t tag) {
    for (uint32_t t : s_noncombat)
        if (t == tag) return 1;
    return 0;
}
void ConstPlaceholderSetNoncombatTags(const std::vector<uint32_t>& tags) { s_noncombat = tags; }
// The result is the costume's number, with 0 for an unknown file; the second argument plays no
// part.
uint32_t ConstCostumeFindByItem(uint32_t fileId, uint32_t) {
    auto it = s_costumes.find(fileId);
    return it == s_costumes.end() ? 0 : it->second.number;
}
uint32_t ConstCostumeFindHeadpiece(uint32_t fileId, uint32_t) {
    auto it = s_headpieces.find(fileId);
    return it == s_headpieces.end() ? 0 : it->second.number;
}
uint32_t ConstCostumeGetPiece(uint32_t costume, uint32_t piece, uint32_t profession) {
    // The parts become decimal digits: costume 12, piece 3 and profession 4 give 1234.
    return costume * 100 + piece * 10 + profession;
}
uint32_t ConstCostumeGetHeadpiece(uint32_t headpiece, uint32_t profession) { return headpiece * 100 + profession; }
uint32_t ConstCostumeGetAura(uint32_t costume) {
    // The map is keyed by file id, so a search by number walks it. When several files share a
    // costume number, the one with the lowest file id decides the aura. An unknown costume gives
    // 44.
    for (auto& [file, look] : s_costumes)
        if (look.number == costume) return look.aura;
    return 44;
}
uint32_t ConstHeadpieceGetAura(uint32_t headpiece) {
    for (auto& [file, look] : s_headpieces)
        if (look.number == headpiece) return look.aura;
    return 44;
}
void ConstPlaceholderSetCostume(uint32_t fileId, uint32_t costume, uint32_t aura) {
    s_costumes[fileId] = Look{costume, aura};
}
uint32_t ConstAttribGetProfession(uint32_t a) { return a < 51 ? s_attribProf[a] : 11; }
int      ConstAttribIsPrimaryOnly(uint32_t a) {
    for (uint32_t p : {0u, 6u, 12u, 16u, 17u, 23u, 35u, 36u, 40u, 44u})
        if (a == p) return 1;
    return 0;
}
// Steps through the attributes of a profession: the caller starts the cursor at 0 and calls until
// 51 comes back. With attributes 2 and 7 set to the profession, the calls return 2 (cursor now 3),
// 7 (cursor now 8) and then 51.
uint32_t ConstProfessionNextAttrib(uint32_t profession, uint32_t* cursor) {
    while (*cursor < 51) {
        // The cursor moves on before the test, so the next call resumes behind the attribute
        // returned here and does not give it twice.
        uint32_t a = (*cursor)++;
        if (s_attribProf[a] == profession) return a;
    }
    return 51;
}
uint32_t ConstCharGetProfessionChapter(uint32_t p) { return p < 16 ? s_profChapter[p] : 0; }
void ConstPlaceholderSetAttribProfession(uint32_t a, uint32_t p) {
    // An index past the table is ignored without a log line, and the getter answers 11 for it.
    if (a < 51) s_attribProf[a] = p;
}
void ConstPlaceholderSetProfessionChapter(uint32_t p, uint32_t c) {
    if (p < 16) s_profChapter[p] = c;
}
void CharCliPreloadSkillEffects(uint32_t skill) { Call("Preload", skill); }

namespace {
std::map<uint32_t, GdCliKindDef>   s_gadgetKinds;
std::map<uint32_t, std::u16string> s_gadgetNames;
void GadgetReset() {
    s_gadgetKinds.clear();
    s_gadgetNames.clear();
}
}  // namespace

// One more than the highest kind id, not the number of entries: kinds 2 and 9 alone give 10.
uint32_t GdCliGetKindCount() { return s_gadgetKinds.empty() ? 0 : s_gadgetKinds.rbegin()->first + 1; }
const GdCliKindDef* GdCliGetKind(uint32_t kind) {
    static const GdCliKindDef none{0, 0, 100, 0};
    // Kinds missing below the count get the default row, while a kind at or above it is a caller
    // error. With no kinds set, that makes each call one.
    ASSERT(kind < GdCliGetKindCount());
    auto it = s_gadgetKinds.find(kind);
    return it == s_gadgetKinds.end() ? &none : &it->second;
}
const uint16_t* GdCliGetName(uint32_t agent) {
    auto it = s_gadgetNames.find(agent);
    return it == s_gadgetNames.end() ? nullptr : reinterpret_cast<const uint16_t*>(it->second.c_str());
}
void GdCliPlaceholderSetKind(uint32_t kind, const GdCliKindDef& def) { s_gadgetKinds[kind] = def; }
void GdCliPlaceholderSetName(uint32_t agent, const std::u16string& encoded) { s_gadgetNames[agent] = encoded; }

namespace {
GdCliViewHooks s_gadgetViews{};

// A gadget agent's record is its agent id and kind; the world hands it back
// with every event of the agent.
struct GadgetAgent {
    uint32_t agent, kind;
};
void GadgetListener(const AgEvent& e) {
    // The record is the pointer that GadgetFactory stored as an integer.
    auto* g = reinterpret_cast<GadgetAgent*>(e.recordA);
    if (e.kind == AG_NOTIFY_ADDED) {
        if (s_gadgetViews.AvGadgetCreate) s_gadgetViews.AvGadgetCreate(g->agent, g->kind);
        return;
    }
    // Events other than added and removed are ignored.
    if (e.kind != AG_NOTIFY_REMOVED) return;
    if (s_gadgetViews.AvGadgetDestroy) s_gadgetViews.AvGadgetDestroy(g->agent);
    // The listener owns the record from the factory on and frees it here, after the destroy hook
    // has run. No event of this agent may follow, since it would arrive with a dead pointer.
    delete g;
}
// The client key the agent was made with is stored as its kind, and reaches the create hook with
// the added event.
void GadgetFactory(AgentId id, AgClientKey key, uint32_t, AgListener* listener, uintptr_t* record, float*,
                   uint32_t*) {
    *listener = GadgetListener;
    *record = reinterpret_cast<uintptr_t>(new GadgetAgent{id, key});
}
// The context holds nothing of its own yet: its making registers the
// gadget agents' client kind with the context's agent world.
void* GadgetClientCreate() {
    // Has to be registered before gadget agents enter the world, as the factory gives each one its
    // listener and record.
    AgRegisterClient(AG_CLIENT_GADGET, GadgetFactory);
    static int context = 0;
    // The address of a static serves as the context: it is not null, is the same at each call and
    // needs no freeing.
    return &context;
}
// The constructor of the static object does the registration, so no start-up code has to call it.
struct GadgetSlotRegistration {
    GadgetSlotRegistration() { PropRegisterCreate(GDCLI_SLOT, GadgetClientCreate); }
} s_gadgetSlotRegistration;
}  // namespace

// The hooks are copied, so the caller's struct may go after the call. Null clears them, and the
// listener then skips the view calls but still frees its records.
void GdCliSetViewHooks(const GdCliViewHooks* hooks) { s_gadgetViews = hooks ? *hooks : GdCliViewHooks{}; }

const ConstColorTint* ConstColorGetTeamTint(uint32_t index) {
    // Seven hues a seventh of the circle apart, slightly brightened.
    static const ConstColorTint kTints[7] = {
        {0.1f, 0.1f, 0.0f, 0.2f, 0.0f},          {0.1f, 0.1f, 1.0f / 7, 0.2f, 0.0f}, {0.1f, 0.1f, 2.0f / 7, 0.2f, 0.0f},
        {0.1f, 0.1f, 3.0f / 7, 0.2f, 0.0f},      {0.1f, 0.1f, 4.0f / 7, 0.2f, 0.0f}, {0.1f, 0.1f, 5.0f / 7, 0.2f, 0.0f},
        {0.1f, 0.1f, 6.0f / 7, 0.2f, 0.0f},
    };
    ASSERT(index >= 1 && index <= 7);
    return &kTints[index - 1];
}
int ConstItemColorIsUndyed(uint32_t colourWord, uint32_t) { return colourWord == 0 ? 1 : 0; }
void ConstItemColorGetTint(uint32_t colourWord, uint32_t flags, uint32_t colourByte, ConstColorTint* out) {
    // The flag adds half a turn, and the sum is not wrapped. Word 450 with the flag gives 90 / 360
    // + 0.5 = 0.75, and word 300 with it gives about 1.33. Hue is a fraction of a turn here, while
    // the two-argument overload gives radians.
    const float scheme = (flags & 0x20000000u) ? 0.5f : 0.0f;
    *out = {0.0f, 0.0f, float(colourWord % 360) / 360.0f + scheme, float(colourByte & 0xFF) / 255.0f, 0.0f};
}
namespace {
// Relaxed reads return the flag alone; they do not order any other data against it.
std::atomic<int>             s_instanceFlag8{0};
std::map<uint32_t, uint32_t> s_districtKinds;
}  // namespace
void MsCliSetLanguage(uint32_t language) { Call("MsCliSetLanguage", language); }
void MsCliSetAudioLanguage(uint32_t language) { Call("MsCliSetAudioLanguage", language); }
int  MsCliUseTerritoryVariant() { return s_territoryVariant; }
void MsCliPlaceholderSetTerritoryVariant(int on) { s_territoryVariant = on ? 1 : 0; }
int  MsCliTestInstanceFlag8() { return s_instanceFlag8.load(std::memory_order_relaxed); }
void MsCliPlaceholderSetInstanceFlag8(int set) { s_instanceFlag8.store(set ? 1 : 0); }
uint32_t MsCliGetDistrictQueryKind(uint32_t mapId, uint32_t) {
    const auto it = s_districtKinds.find(mapId);
    return it == s_districtKinds.end() ? 17 : it->second;
}
void MsCliPlaceholderSetDistrictQueryKind(uint32_t mapId, uint32_t kind) {
    // 17 is the answer for a map without an entry, so setting 17 erases and the table holds only
    // the exceptions.
    if (kind == 17) s_districtKinds.erase(mapId);
    else s_districtKinds[mapId] = kind;
}
uint32_t LangSelectValid(uint32_t language) {
    // The range test comes before the cast, so a value that would turn negative never reaches
    // LangIsValid. An invalid language falls back to that of the user's system, and then to 0.
    if (language <= 0x7FFFFFFF && LangIsValid(int32_t(language))) return language;
    const int32_t user = OsGetUserLanguage();
    return LangIsValid(user) ? uint32_t(user) : 0;
}


namespace {
int s_observing = 0;
}  // namespace
int  MsCliIsObserving() { return s_observing; }

const MissionDef* ConstMissionGet(uint32_t mapId) {
    ASSERT(mapId < MISSION_MAP_COUNT);
    return &s_missions[mapId];
}
void ConstMissionPlaceholderSet(uint32_t mapId, const MissionDef& def) {
    ASSERT(mapId < MISSION_MAP_COUNT);
    s_missions[mapId] = def;
}
const ConstStoreItem* ConstStoreGetItem(uint32_t item) {
    static const ConstStoreItem kNone{};
    // An item past the table is logged and answered with a default record, so the result is never
    // null. The setter below treats the same index as a caller error.
    if (item >= CONST_STORE_ITEM_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: item %u is past the item table", item);
        return &kNone;
    }
    return &s_storeItems[item];
}
void ConstStorePlaceholderSet(uint32_t item, const ConstStoreItem& record) {
    ASSERT(item < CONST_STORE_ITEM_COUNT);
    s_storeItems[item] = record;
}
void ConstMissionPlaceholderReset() {
    MissionsToStart();
}
const MissionEntryPort* ConstMissionGetEntryPort(uint32_t chapter) {
    ASSERT(chapter < kChapters);
    return &s_entryPorts[chapter];
}
void ConstMissionPlaceholderSetEntryPort(uint32_t chapter, uint32_t mapId) {
    ASSERT(chapter < kChapters);
    s_entryPorts[chapter].mapId = mapId;
}
// Presets 0-21 name a track (mode 4); preset 22 is the normal music.
const MusicPreset* MusicPresetTable(uint32_t* count) {
    // A row's position is its preset number, so rows must not be reordered and new ones go at the
    // end. The count is taken from the array, 23 here, and follows by itself.
    static constexpr MusicPreset kRows[] = {
        {4, 0x3060A72D}, {4, 0x30000644}, {4, 0xDEC204ED}, {4, 0x301455B5}, {4, 0x8F9F524F}, {4, 0x38971ACC},
        {4, 0x38AD32DA}, {4, 0x746F4345}, {4, 0x8F7126FE}, {4, 0x9CF5CEBB}, {4, 0x30028B4E}, {4, 0xF87CE8BA},
        {4, 0x36E8942E}, {4, 0x30034C44}, {4, 0x30079165}, {4, 0x300BD686}, {4, 0x36F128D3}, {4, 0x3FC40204},
        {4, 0x4896DB35}, {4, 0x5169B466}, {4, 0x5A3C8D97}, {4, 0x5443E1CD}, {0, 0x3000074B},
    };
    *count = uint32_t(std::size(kRows));
    return kRows;
}
void MsCliPlaceholderSetObserving(int on) { s_observing = on; }

int  MsCliTestStateFlag1() { return s_stateFlag1; }
void MsCliPlaceholderSetStateFlag1(int set) { s_stateFlag1 = set ? 1 : 0; }

namespace {
MsCliPlaceholderGameTravel s_gameTravel;
int                        s_lastInstance;
uint32_t                   s_friendStatus;
// Called at the end of an in-game travel; null means that no one takes the request on.
void (*s_travelRoute)(const MsCliTravelRequest&) = nullptr;

// With no in-game travel message, an in-game travel leaves the instance (its
// game link says farewell and closes) and goes to the login layer as a
// travel from the pre-game screens does: the login server names the map's
// game server and the mission client connects there. So a created character
// leaves the creation instance for its start map.
void GameTravel(MsCliTravelRequest request, uint32_t force) {
    // The travel is noted before anything acts on it, so MsCliPlaceholderLastGameTravel shows it
    // even when no route is set. The force word is only noted and does not go to the route.
    ++s_gameTravel.calls;
    s_gameTravel.kind = request.kind;
    s_gameTravel.map = request.mapId;
    s_gameTravel.force = force;
    LogMsgA(LOG_LEVEL_NOTICE, "Mission client: in-game travel of kind %u (map %u) goes through the login layer",
            request.kind, request.mapId);
    // The instance ends before the route runs, so the route starts from a client that has left it.
    // The request was passed by value, so ending the instance cannot change it. Without a route
    // the travel stops here, with the instance already ended.
    MsCliEndInstance();
    if (s_travelRoute) s_travelRoute(request);
}
}  // namespace

void MsCliGameTravelToKey(const MsCliTravelRequest* request, uint32_t force) {
    ASSERT(request);
    // Works on a copy, so the caller's request keeps its map and kind. The fields not overwritten
    // here go on to the route as given.
    MsCliTravelRequest r = *request;
    r.mapId = MSCLI_NO_MAP;
    r.kind = 0;
    GameTravel(r, force);
}
void MsCliGameTravelToMap(uint32_t map, int32_t region, uint32_t district, int32_t language, uint32_t force) {
    // Kind 1 is the one that names a map; kinds 0 and 2 carry MSCLI_NO_MAP. The braces give the
    // fields not set below their default values.
    MsCliTravelRequest r{};
    r.kind = 1;
    r.mapId = map;
    r.region = region;
    r.district = district;
    r.language = language;
    GameTravel(r, force);
}
void MsCliGameTravelKind2(uint32_t force) {
    MsCliTravelRequest r{};
    r.kind = 2;
    r.mapId = MSCLI_NO_MAP;
    GameTravel(r, force);
}
// Answers what the setter stored, whatever instance is asked about.
int  MsCliIsLastInstance(const uint8_t*) { return s_lastInstance; }
int  MsCliReconnectInstance() { return 0; }
const MsCliPlaceholderGameTravel& MsCliPlaceholderLastGameTravel() { return s_gameTravel; }
void MsCliPlaceholderSetLastInstance(int answer) { s_lastInstance = answer; }
void MsCliPlaceholderSetGameTravelRoute(void (*route)(const MsCliTravelRequest&)) { s_travelRoute = route; }

void     FriendApiInit() {}
void     FriendApiShutdown() { s_friendStatus = 0; }
void     FriendApiSetMyStatus(uint32_t status) { s_friendStatus = status; }
uint32_t FriendApiGetMyStatus() { return s_friendStatus; }

namespace {
struct CiCliPlaceholderCamera {
    Vec3     eye{-400, 0, -160}, target{0, 0, -80};
    float    fov = 1.3089969f;
    uint32_t flags = 0;
} s_cinematicCamera;
}  // namespace

// The unnamed float plays no part, so the camera stands still until CiCliPlaceholderSetCamera
// moves it. All four outputs are written without a test and must not be null.
void CiCliCameraGet(Vec3* eye, Vec3* target, float, float* fov, uint32_t* flags) {
    *eye = s_cinematicCamera.eye;
    *target = s_cinematicCamera.target;
    *fov = s_cinematicCamera.fov;
    *flags = s_cinematicCamera.flags;
}

void CiCliPlaceholderSetCamera(const Vec3& eye, const Vec3& target, float fov, uint32_t flags) {
    s_cinematicCamera = {eye, target, fov, flags};
}

namespace {
std::atomic<int> s_instanceFlag4{0};
// Word 0 tells which call came last: 1 gold, 2 on an agent, 3 an item, 4 an item with a count, 0
// none. The other two hold its arguments, and a new drop overwrites the one before.
uint32_t         s_lastDrop[3] = {};
}  // namespace

int  MsCliTestInstanceFlag4() { return s_instanceFlag4.load(std::memory_order_relaxed); }
void MsCliPlaceholderSetInstanceFlag4(int set) { s_instanceFlag4.store(set ? 1 : 0); }

void CharCliDropGold(uint32_t amount) {
    s_lastDrop[0] = 1;
    s_lastDrop[1] = amount;
    s_lastDrop[2] = 0;
}

void CharCliDropOnAgent(uint32_t agent, uint32_t value) {
    s_lastDrop[0] = 2;
    s_lastDrop[1] = agent;
    s_lastDrop[2] = value;
}

void CharCliDropItem(uint32_t item) {
    // Returning before the record is touched leaves an earlier drop in place.
    if (MsCliGetInstanceType() != 1) return;  // items are dropped only in explorable areas
    s_lastDrop[0] = 3;
    s_lastDrop[1] = item;
    s_lastDrop[2] = 0;
}

void CharCliDropItemCount(uint32_t item, uint32_t count) {
    if (MsCliGetInstanceType() != 1) return;
    s_lastDrop[0] = 4;
    s_lastDrop[1] = item;
    s_lastDrop[2] = count;
}

void CharCliPlaceholderTakeDrop(uint32_t out[3]) {
    // Each word is cleared as it is copied, so a second take without a drop in between gives three
    // zeros.
    for (int i = 0; i < 3; ++i) out[i] = s_lastDrop[i], s_lastDrop[i] = 0;
}


namespace {
std::vector<std::pair<uint32_t, uint32_t>> s_readyMembers;  // {party, player}
}  // namespace

int PyCliIsMemberReady(uint32_t party, uint32_t player) {
    return std::find(s_readyMembers.begin(), s_readyMembers.end(), std::make_pair(party, player)) !=
                   s_readyMembers.end()
               ? 1
               : 0;
}

void PyCliPlaceholderSetMemberReady(uint32_t party, uint32_t player, int ready) {
    const auto key = std::make_pair(party, player);
    const auto at = std::find(s_readyMembers.begin(), s_readyMembers.end(), key);
    // Adds the pair only when it is absent, so a single erase is enough to make the member not
    // ready again.
    if (ready && at == s_readyMembers.end()) s_readyMembers.push_back(key);
    if (!ready && at != s_readyMembers.end()) s_readyMembers.erase(at);
}

namespace {
constexpr uint32_t kStoreCatalogueItems = 100;
uint32_t s_storeRegion = 1;
// One row for each category, so the list of one stays intact while the other is asked for. A new
// call for the same category rewrites its row.
uint32_t s_storeCategory[2][kStoreCatalogueItems];
// Fills the store table during static initialization. It relies on s_storeItems being defined
// further up in this file and so being built already.
bool     s_storeInit = [] {
    ConstStorePlaceholderReset();
    return true;
}();
}  // namespace

void ConstStorePlaceholderReset() {
    for (uint32_t i = 0; i < CONST_STORE_ITEM_COUNT; ++i) {
        ConstStoreItem d;
        d.index    = i;
        d.category = i < 50 ? 0 : 1;
        // The first matching test decides: item 19 allows 26, item 59 allows 250, item 61 allows
        // 4, item 88 allows 8, and an item none of them names allows 1.
        d.maxQuantity = i == 19 ? 26 : (i >= 58 && i <= 60) ? 250 : i == 61 ? 4 : (i >= 87 && i <= 89) ? 8 : 1;
        s_storeItems[i] = d;
    }
    s_storeRegion = 1;
}
const uint32_t* ConstStoreGetCategory(uint32_t category, uint32_t* count) {
    ASSERT(category < 2);
    uint32_t n = 0;
    // Looks at the first 100 items only, so the matches always fit the row; the item table must
    // hold at least that many. After a reset category 0 lists items 0 to 49 and category 1 lists
    // 50 to 99.
    for (uint32_t i = 0; i < kStoreCatalogueItems; ++i)
        if (s_storeItems[i].category == category) s_storeCategory[category][n++] = i;
    *count = n;
    return s_storeCategory[category];
}
// Neither argument matters; the region is the one last set, or 1 after a reset.
uint32_t ConstStoreGetRegionCode(int32_t, uint32_t) { return s_storeRegion; }
void     ConstStorePlaceholderSetRegion(uint32_t region) {
    ASSERT(region >= 1 && region <= 6);
    s_storeRegion = region;
}

uint32_t ConstCharGetFactionNameId(uint32_t faction) {
    ASSERT(faction < 4);
    // Factions 0 to 3 give 98730 to 98733.
    return 98730 + faction;
}
