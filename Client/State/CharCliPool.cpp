// Morale and agent pools, with the server messages that set them.
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliViewHooks.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Clamped as the pools clamp: never above the maximum, and never below the
// lower bound (the base itself when that is 0 or less, else 0).
float Clamp(float v, float base, float maximum) {
    if (v > maximum) return maximum;
    // With a base of -5 a value of -10 becomes -5; with a base of 20 it becomes 0.
    float low = base <= 0 ? base : 0;
    return v < low ? low : v;
}

}  // namespace

// Computes the value on demand and stores nothing: 50 with a rate of 2 reads 56 after 3000 ms, if
// the maximum allows it.
float CharPool::Get(uint32_t now) const {
    // The elapsed time is a signed difference, so that a clock moved back
    // by a rebase does not read as fifty days of regeneration.
    float v = value + (float)(int32_t)(now - time) * 0.001f * rate;
    return Clamp(v, value, maximum);
}

// Makes the value at `now` the new starting point. Get still sees the old time, since arguments
// are evaluated before Add's body runs.
void CharPool::Advance(uint32_t now) { Add(now, value, Get(now) - value); }

void CharPool::Add(uint32_t now, float base, float delta) {
    time = now;
    value = Clamp(base + delta, base, maximum);
}

void CharPool::SetValue(uint32_t now, float v) {
    // Only the top is limited. A negative value is kept and then serves as the lower bound in
    // Clamp.
    value = std::min(v, maximum);
    time = now;
}

void CharPool::SetFraction(uint32_t now, float f) {
    ASSERT(f <= 1.0f);
    value = f * maximum;
    time = now;
}

int CharPool::SetRate(uint32_t now, float r) {
    if (r == rate) return 0;
    // The time so far must be settled at the old rate. From 10 at rate 1, changing to 3 after 5 s
    // must continue from 15; without this step the pool would read 25 at once.
    Advance(now);
    rate = r;
    return 1;
}

int CharPool::SetMax(uint32_t now, uint32_t m, int follow) {
    ASSERT(m != 0);
    float nm = (float)m;
    if (nm == maximum) return 0;
    Advance(now);
    float d = nm - maximum;
    maximum = nm;
    // With `follow`, the value moves by the same amount as the maximum but not above it: 80 of 100
    // becomes 100 of 120, or 50 of 70. Without it the value stays, and Get limits it to the new
    // maximum.
    if (follow) value += d <= 0 ? d : std::min(d, nm - value);
    return 1;
}

void CharCliPoolRecordInit(CharCliPoolRecord* r) { *r = CharCliPoolRecord{}; }

CharCliPoolRecord* CharCliPoolFind(AgentId agent) {
    CharCliPoolTable* t = CharCliGet()->pools;
    // Doesn't grow the table. An id below its size that was never set gives a default record, not
    // null.
    return agent < t->records.size() ? &t->records[agent] : nullptr;
}

CharCliPoolRecord* CharCliPoolGet(AgentId agent) {
    if (agent > CHARCLI_MAX_AGENT) return nullptr;
    CharCliPoolTable* t = CharCliGet()->pools;
    // Growing can move the records, so pointers obtained earlier must not be used after this call.
    if (agent >= t->records.size()) t->records.resize(agent + 1);
    return &t->records[agent];
}

void CharCliPoolSetValueAndRate(CharCliPoolRecord* r, AgentId agent, float a, float b) {
    uint32_t now = AgGetServerTime();
    // Both numbers are fractions of the maximum: with 480, a = 0.5 and b = -0.01 give 240, falling
    // by 4.8 per second. Setting the value first restarts the clock, so SetRate has no elapsed
    // time to add.
    r->pool2.SetValue(now, a * r->pool2.maximum);
    r->pool2.SetRate(now, b * r->pool2.maximum);
    CharCliViews().AvCharSetMeterA(agent, 0, a, b);
}

const char* CharCliPoolSetMax(CharCliPoolRecord* r, uint32_t kind, uint32_t value) {
    uint32_t now = AgGetServerTime();
    // While flag 0x10 holds the pools at zero, a new maximum must not move their values.
    int follow = !(r->flags & 0x10);
    switch (kind) {
    case 32:
        // Kind 32 fills pool3 and stops it; `value` isn't used.
        r->pool3.SetFraction(now, 1.0f);
        r->pool3.SetRate(now, 0);
        break;
    case 41:
    case 42:
        // Refused here because SetMax asserts a non-zero maximum.
        if (value == 0) return "pool maximum of 0";
        // Kind 41 changes both pools, kind 42 only pool2.
        if (kind == 41) r->pool1.SetMax(now, value, follow);
        r->pool2.SetMax(now, value, follow);
        break;
    default: break;
    }
    return nullptr;
}

const char* CharCliPoolRecordEvent(CharCliPoolRecord* r, uint32_t kind, uint32_t bits) {
    uint32_t now = AgGetServerTime();
    float x = Bits(bits);
    switch (kind) {
    case 16:
    // x is a signed share of the maximum: -0.1 of 200 takes 20 from the current value.
    case 55: r->pool3.Add(now, r->pool3.Get(now), x * r->pool3.maximum); break;
    case 33:
    case 34:
        // Written as a negation so that NaN, which fails every comparison, is refused too. It also
        // keeps SetFraction's assertion from failing.
        if (!(x <= 1.0f)) return "pool fraction above 1";
        (kind == 33 ? r->pool1 : r->pool3).SetFraction(now, x);
        break;
    case 43: r->pool1.SetRate(now, x * r->pool1.maximum); break;
    case 44: r->pool3.SetRate(now, x * r->pool3.maximum); break;
    case 52:
    // Starts from the lower of the two pools: with pool1 at 90 of 100 and pool2 at 60, x = -0.1
    // leaves pool1 at 50.
    case 62: r->pool1.Add(now, std::min(r->pool2.Get(now), r->pool1.Get(now)), x * r->pool1.maximum); break;
    default: break;
    }
    return nullptr;
}

void CharCliPoolRecordSetFlags(AgentId agent, CharCliPoolRecord* r, uint32_t flags, int second) {
    uint32_t now = AgGetServerTime();
    r->flags = flags;
    // Clearing the flag later doesn't bring the old values or rates back; they stay 0 until set
    // again.
    if (flags & 0x10)
        for (CharPool* p : {&r->pool3, &r->pool1, &r->pool2}) {
            p->SetFraction(now, 0);
            p->SetRate(now, 0);
        }
    if (second) CharCliViews().AvCharUpdateStateFlags(agent, flags);
    else CharCliViews().AvCharSetStateFlags(agent, flags);
    if (CharCliAgentState* s = CharCliAgentStateFind(agent)) CharCliAgentSetStateFlags(s, flags);
}

void CharCliMoraleSet(AgentId agent, int32_t morale) {
    CharCliGet()->morale->entries[agent] = CharCliMoraleEntry{agent, morale};
}

int32_t CharCliMoraleGet(AgentId agent) {
    auto& m = CharCliGet()->morale->entries;
    auto it = m.find(agent);
    // A missing entry reads the same as a stored 0 here, while CharCliGetMorale answers 100 for
    // it.
    return it == m.end() ? 0 : it->second.morale;
}

int32_t CharCliGetMorale(AgentId agent) {
    const auto& m = CharCliGet()->morale->entries;
    const auto  it = m.find(agent);
    return it == m.end() ? 100 : it->second.morale;
}

void CharCliPoolClear() {
    CharCliContext* c = CharCliGet();
    c->pools->records.clear();
    c->pools->records.shrink_to_fit();
    c->morale->entries.clear();
}

namespace {

// Agent ids of these messages index a table grown on demand, so each is
// checked against the agent id bound before anything grows.
Why Morale157(Rd& r) {
    AgentId agent = r.U();
    int32_t morale = r.I();
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    CharCliMoraleSet(agent, morale);
    struct { AgentId agent; int32_t morale; } payload{agent, morale};
    Broadcast(0x47, payload);
    return nullptr;
}

Why Pool158(Rd& r) {
    AgentId agent = r.U();
    // Braces fix the order of the reads from left to right, so the value comes before the rate.
    const float v[2] = {r.F(), r.F()};
    // A non-finite value would stay in the pool: every later value and
    // rate is computed from the one before.
    if (Why why = AgCheckFinite(v, 2)) return why;
    const float a = v[0], b = v[1];
    // Fetched only after the check, so a refused message doesn't grow the table.
    CharCliPoolRecord* p = CharCliPoolGet(agent);
    if (!p) return "agent id above the table bound";
    CharCliPoolSetValueAndRate(p, agent, a, b);
    return nullptr;
}

// One handler serves both messages; `Second` only decides which view hook receives the flags.
template <int Second>
Why Flags(Rd& r) {
    AgentId agent = r.U();
    uint32_t flags = r.U();
    CharCliPoolRecord* p = CharCliPoolGet(agent);
    if (!p) return "agent id above the table bound";
    CharCliPoolRecordSetFlags(agent, p, flags, Second);
    return nullptr;
}

const uint32_t k157[] = {157, I32, I32};
// The two floats travel as 32-bit words, so they are declared I32 although the handler reads them
// with r.F().
const uint32_t k158[] = {158, I32, I32, I32};
const uint32_t k241[] = {241, I32, I32};
const uint32_t k242[] = {242, I32, I32};
const MsgRecvEntry kRecv[] = {
    CHCLI_ENTRY(157, Morale157), CHCLI_ENTRY(158, Pool158), CHCLI_ENTRY(241, Flags<0>), CHCLI_ENTRY(242, Flags<1>)};

}  // namespace

void CharCliPoolMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
