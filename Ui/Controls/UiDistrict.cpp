/*
 * Keeps the server's answers per (map, district key) pair in one heap context.
 * UiDistrictCountsRequest finds or adds the entry, decides by its flags and times whether to ask,
 * and sends the query through s_calls. The answer comes back through UiDistrictCountsOnAppMessage,
 * which finds the entry again by its pair, stores the counters and broadcasts, so that listeners
 * can read them. The context has to exist before a request, a state query, a prune or a clear.
 */
#include "Ui/Controls/UiDistrict.h"

#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Evt.h"

namespace {

// known, pending and failed start at 0. failTime means something only while failed is set;
// answerTime is a real time only once known is set, yet the prune reads it for every entry.
struct Entry {
    uint32_t mapId;
    uint32_t districtKey;
    uint32_t count[UI_DISTRICT_COUNTERS];
    uint32_t known;
    uint32_t pending;
    uint32_t answerTime;  // -1 until the first answer
    uint32_t failed;      // the last query failed ...
    uint32_t failTime;    // ... at this time
};

struct Context {
    std::vector<Entry> entries;  // in creation order
    bool               registered;  // the handler is on the event context's list
};

Context* s_context;

int  AuthConnected() { return GcIsAuthConnected(); }
void SignIn() { GcPortalLogin(nullptr, nullptr, nullptr, nullptr); }
const UiDistrictLoginCalls  kLoginLayer = {AuthConnected, SignIn, GcQueryDistrictCounts};
const UiDistrictLoginCalls* s_calls = &kLoginLayer;

// The pointer goes into the vector, so adding, erasing or clearing entries makes it invalid and it
// must not be kept across such a call. Without a context the result is null, which is why the
// Known, Pending and Get functions work then too.
Entry* Find(uint32_t mapId, uint32_t districtKey) {
    if (!s_context) return nullptr;
    for (Entry& e : s_context->entries)
        if (e.mapId == mapId && e.districtKey == districtKey) return &e;
    return nullptr;
}

// Whole seconds since `time` on the context clock (unsigned, as the clock
// wraps).
uint32_t AgeS(uint32_t time) { return (TimeGetMs() - time) / 1000; }

}  // namespace

void UiDistrictCountsSetLoginCalls(const UiDistrictLoginCalls* calls) { s_calls = calls ? calls : &kLoginLayer; }

void UiDistrictCountsContextCreate() {
    ASSERT(!s_context);
    s_context = new Context;
    s_context->registered = EvtGetContext() != nullptr;
    if (s_context->registered) EvtAddHandler(EVT_APP_MSG, UiDistrictCountsOnAppMessage, 0);
}

void UiDistrictCountsContextDestroy() {
    ASSERT(s_context);
    if (s_context->registered) EvtRemoveHandler(EVT_APP_MSG, UiDistrictCountsOnAppMessage);
    delete s_context;
    s_context = nullptr;
}

uint32_t UiDistrictCountsContextExists() { return s_context ? 1 : 0; }

void UiDistrictCountsRequest(uint32_t mapId, uint32_t districtKey) {
    ASSERT(s_context);
    Entry* e = Find(mapId, districtKey);
    if (!e) {
        s_context->entries.push_back(Entry{mapId, districtKey, {}, 0, 0, 0xFFFFFFFFu, 0, 0});
        e = &s_context->entries.back();
    }
    if (e->pending) return;
    // AgeS drops the fraction, so an answer 30,999 ms old still counts as 30 and stops a new
    // query; at 31,000 ms the pair is asked for again.
    if (e->known && AgeS(e->answerTime) <= UI_DISTRICT_FRESH_S) return;
    if (e->failed && AgeS(e->failTime) <= UI_DISTRICT_FRESH_S) return;
    if (!s_calls->isAuthConnected()) s_calls->signIn();
    // Set before the query goes out, so that an answer handled inside the call would clear it and
    // not be overwritten.
    e->pending = 1;
    s_calls->query(MsCliGetDistrictQueryKind(mapId, 0), mapId, districtKey);
}

UiDistrictState UiDistrictCountsGetState(uint32_t mapId, uint32_t districtKey) {
    ASSERT(s_context);
    const Entry* e = Find(mapId, districtKey);
    if (!e) return UI_DISTRICT_NONE;
    if (!e->known || AgeS(e->answerTime) <= UI_DISTRICT_FRESH_S) return UI_DISTRICT_FRESH;
    return UI_DISTRICT_STALE;
}

bool UiDistrictCountsKnown(uint32_t mapId, uint32_t districtKey) {
    const Entry* e = Find(mapId, districtKey);
    return e && e->known;
}

bool UiDistrictCountsPending(uint32_t mapId, uint32_t districtKey) {
    const Entry* e = Find(mapId, districtKey);
    return e && e->pending;
}

uint32_t UiDistrictCountsGet(uint32_t mapId, uint32_t districtKey, uint32_t index) {
    ASSERT(index < UI_DISTRICT_COUNTERS);
    const Entry* e = Find(mapId, districtKey);
    return e ? e->count[index] : 0;
}

void UiDistrictCountsPrune() {
    ASSERT(s_context);
    std::vector<Entry>& list = s_context->entries;
    for (size_t i = 0; i < list.size();) {
        // After an erase the next entry moves into slot i, so i advances only when the entry
        // stays.
        if (AgeS(list[i].answerTime) > UI_DISTRICT_KEEP_S) list.erase(list.begin() + ptrdiff_t(i));
        else ++i;
    }
}

void UiDistrictCountsClear() {
    ASSERT(s_context);
    s_context->entries.clear();
}

void UiDistrictCountsOnAppMessage(const EvtDispatchInfo* info, const void* payload) {
    EvtAppMsgHeader h;
    if (info->size < sizeof h) return;
    std::memcpy(&h, payload, sizeof h);
    if (h.code != GC_APP_DISTRICTS) return;
    GcDistrictCounts d;
    // The subtraction cannot wrap, as the size was checked against the header above. Both the size
    // the header claims and the bytes delivered must hold the whole struct before it is copied.
    if (h.size < sizeof d || info->size - sizeof h < sizeof d) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: district counts of %u bytes refused (%u expected)", h.size,
               uint32_t(sizeof d));
        return;
    }
    std::memcpy(&d, static_cast<const uint8_t*>(payload) + sizeof h, sizeof d);
    // request[] holds the query's kind, map id and district key.
    Entry* e = Find(d.request[1], d.request[2]);
    if (d.result != 0) {
        LogMsg(LOG_LEVEL_ERROR, u"Query outpost instances failed (Err = %d)", int32_t(d.result));
        // The pair may be asked again, 30 s on; the old counters stay. The
        // pair is still announced: a choice waiting for its answer stops
        // waiting and shows what it has (without counts, any district).
        if (!e) return;
        e->pending = 0;
        e->failed = 1;
        e->failTime = TimeGetMs();
        // Listeners get a copy of the pair: one that requests another pair from inside the
        // broadcast may make the vector reallocate, and e would then dangle.
        const UiDistrictPair pair{e->mapId, e->districtKey};
        FrameBroadcast(UI_MSG_DISTRICT_COUNTS, reinterpret_cast<uintptr_t>(&pair), 0);
        return;
    }
    if (!e) return;  // pruned or cleared meanwhile
    std::memcpy(e->count, d.count, sizeof e->count);
    e->known = 1;
    e->pending = 0;
    e->failed = 0;
    e->answerTime = TimeGetMs();
    const UiDistrictPair pair{e->mapId, e->districtKey};
    FrameBroadcast(UI_MSG_DISTRICT_COUNTS, reinterpret_cast<uintptr_t>(&pair), 0);
}
