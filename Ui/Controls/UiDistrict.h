// The district population counts: per (map, district key) pair, the eleven
// counters the login server reports for the instances of an outpost or
// town, kept so that the district choice can show how full each district is
// without asking the server on every redraw. Fresh counts are asked for when
// a pair has none or they are older than 30 s; a failed query may be asked
// again after 30 s; entries older than 300 s go when the game UI prunes.
//
// One context per process (UI start-up creates it, shut-down destroys it);
// everything runs on the main event context.
#pragma once
#include <cstdint>

struct EvtDispatchInfo;

enum : uint32_t {
    UI_DISTRICT_COUNTERS = 11,
    // Broadcast after an answer was stored, and after a failed query of a
    // pair (its counters unchanged); wparam: const UiDistrictPair*.
    UI_MSG_DISTRICT_COUNTS = 0x1000016D,
    UI_DISTRICT_FRESH_S = 30,
    UI_DISTRICT_KEEP_S = 300,
};

enum UiDistrictState : uint32_t {
    UI_DISTRICT_NONE = 0,   // no entry
    UI_DISTRICT_FRESH = 1,  // asked for and not answered yet, or answered at most 30 s ago
    UI_DISTRICT_STALE = 2,  // answered more than 30 s ago
};

struct UiDistrictPair {
    uint32_t mapId;
    uint32_t districtKey;
};

// The login-layer calls the context makes; tests put their own in place.
struct UiDistrictLoginCalls {
    int  (*isAuthConnected)();
    void (*signIn)();  // a sign-in with no arguments
    void (*query)(uint32_t kind, uint32_t mapId, uint32_t districtKey);
};
// Null puts the login layer's own back.
void UiDistrictCountsSetLoginCalls(const UiDistrictLoginCalls* calls);

// On an event context the handler of application messages is registered
// with it; on a thread without one (a test) the caller hands the answers to
// UiDistrictCountsOnAppMessage itself.
void     UiDistrictCountsContextCreate();
void     UiDistrictCountsContextDestroy();
uint32_t UiDistrictCountsContextExists();

// Asks for the pair's counts unless a query is pending, the counts are at
// most 30 s old or the last query failed at most 30 s ago.
void            UiDistrictCountsRequest(uint32_t mapId, uint32_t districtKey);
UiDistrictState UiDistrictCountsGetState(uint32_t mapId, uint32_t districtKey);
// Whether the pair holds an answer (its counters mean something), and
// whether a query of it is out and not answered yet.
bool            UiDistrictCountsKnown(uint32_t mapId, uint32_t districtKey);
bool            UiDistrictCountsPending(uint32_t mapId, uint32_t districtKey);
// Counter `index` (0..10) of the pair; 0 when the pair has no entry (it may
// have been pruned since the caller looked).
uint32_t        UiDistrictCountsGet(uint32_t mapId, uint32_t districtKey, uint32_t index);
// Removes every entry whose answer is more than 300 s old; never answered
// entries count from time -1.
void            UiDistrictCountsPrune();
void            UiDistrictCountsClear();

// The context's handler of application messages (event 35): stores the
// answers of the district-count query.
void UiDistrictCountsOnAppMessage(const EvtDispatchInfo* info, const void* payload);
