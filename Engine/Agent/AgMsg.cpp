// The agent world's messages on the game channel and the pacing of the
// client clock against the server's ticks. Every field of a server message
// is checked before it reaches an operation: a message that names an agent
// we do not have, or carries values the operations cannot take, is logged
// with its code and dropped, and the client goes on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/agint.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {

constexpr uint32_t I32 = MsgField(MSG_FIELD_SMALL, 4);   // 0x404
constexpr uint32_t I16 = MsgField(MSG_FIELD_SMALL, 2);   // 0x204
constexpr uint32_t I8 = MsgField(MSG_FIELD_SMALL, 1);    // 0x104
constexpr uint32_t F32 = MsgField(MSG_FIELD_U32B, 0);    // 0x1
constexpr uint32_t F32W = MsgField(MSG_FIELD_U32B, 0, 2);  // 0x21
constexpr uint32_t PAIR = MsgField(MSG_FIELD_BYTES8, 0);      // 0x2
constexpr uint32_t PAIRW = MsgField(MSG_FIELD_BYTES8, 0, 1);  // 0x12

const uint32_t kC12[] = {12};
const uint32_t kC13[] = {13};

const uint32_t kS31[] = {31, I32};
const uint32_t kS32[] = {32, I32};
// The handlers read by byte offset, so a field added or moved here shifts the offsets behind it.
// In Add the position pair is at 20, its plane at 28 and the facing pair at 32. The two radii
// travel as I32 and are read back as float bits.
const uint32_t kS33[] = {33, I32, I32, I8, I8, PAIRW, I16, PAIR, I8, F32W, F32, I32, I32, I32,
                         I32, I32, I32, I32, PAIR, PAIRW, I16, I32, PAIRW, I16};
const uint32_t kS34[] = {34, I32};
const uint32_t kS35[] = {35, I32, I32};
const uint32_t kS36[] = {36, I32, I32};
const uint32_t kS37[] = {37, I32, I32};
const uint32_t kS38[] = {38, I32, PAIR, I8};
const uint32_t kS39[] = {39, I32, I8};
const uint32_t kS40[] = {40, I32, F32W};
const uint32_t kS41[] = {41, I32};
const uint32_t kS42[] = {42, I32, PAIRW, I16, I16};
const uint32_t kS43[] = {43, I32, PAIRW, I16, I16, I32};
const uint32_t kS44[] = {44, I32, F32, I8};
const uint32_t kS45[] = {45, I32, PAIRW, I16};
const uint32_t kS46[] = {46, I32};
const uint32_t kS47[] = {47, I32, I32, I32};
const uint32_t kS48[] = {48, I32, I32};

// Reads the unpacked record: the code, then 4-byte fields (8 for pairs).
struct Rec {
    const uint8_t* p;
    uint32_t U(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    float F(uint32_t at) const {
        float v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
};

// A reason to drop the message, or null.
using Why = const char*;

void Drop(uint32_t code, AgentId id, Why why) {
    LogMsgA(LOG_LEVEL_ERROR, "Agent message %u for agent %u dropped: %s", code, id, why);
}

// An agent flagged removed stays in its table until its removal event is delivered; to the
// messages it counts as unknown from the moment it is flagged.
AgAgent* Live(uint32_t table, AgentId id) {
    AgAgent* a = AgFind(table, id);
    return a && !(a->flags & AGF_REMOVED) ? a : nullptr;
}

bool InBounds(float x, float y) {
    const float* b = AgWorldGet()->bounds;
    return std::isfinite(x) && std::isfinite(y) && x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
}

bool SetInBounds(const PathPoint& p) { return InBounds(p.x, p.y); }

// Both objects of a live id, or a reason.
Why Both(AgentId id, AgAgent** s, AgAgent** c) {
    *s = Live(AG_TABLE_SERVER, id);
    *c = Live(AG_TABLE_CLIENT, id);
    return *s && *c ? nullptr : "unknown agent";
}

// Wraps a handler: the record, then delivery of the queued events.
template <Why (*F)(const Rec&, AgentId*)>
int Handle(const void* record, void*) {
    Rec r{static_cast<const uint8_t*>(record)};
    AgentId id = 0;
    if (Why why = F(r, &id)) Drop(r.U(0), id, why);
    AgDeliverEvents();
    return 1;
}

// Moves the server clock by the message's time and lets the client clock follow. With the server
// at 5000 and the client at 4200, the offset of 800 is kept and AgWorldAdvance runs the client a
// little fast. With the client at 3000, the gap of 2000 is over 1000, so the client jumps by it at
// once.
Why Tick(const Rec& r, AgentId*) {
    int32_t dt = (int32_t)r.U(4);
    // AgTimerAdvance asserts that its step is not negative, so such a value has to be stopped
    // here.
    if (dt < 0) return "negative tick";
    AgWorld* w = AgWorldGet();
    AgTimerAdvance(&w->tables[AG_TABLE_SERVER].timer, dt, AgDeliverEvents);
    w->stallTime = 0;
    int32_t offset = (int32_t)(w->tables[AG_TABLE_SERVER].timer.clock - w->tables[AG_TABLE_CLIENT].timer.clock);
    if (offset < -10000) {
        AgTimerAdvance(&w->tables[AG_TABLE_CLIENT].timer, 0x7FFFFFFF, AgDeliverEvents);
        offset = 0;
    }
    if (offset > 1000) {
        AgTimerAdvance(&w->tables[AG_TABLE_CLIENT].timer, offset, AgDeliverEvents);
        offset = 0;
    }
    w->clockOffset = offset;
    return nullptr;
}

Why SetClocks(const Rec& r, AgentId*) {
    AgWorld* w = AgWorldGet();
    // Events raised by our own commands since the last delivery go out
    // under the clocks they were raised on.
    AgDeliverEvents();
    w->clockOffset = 0;
    w->stallTime = 0;
    // The agents' own times move with their queue's due times, so that a
    // motion under way goes on as it was on the new clock.
    for (uint32_t table : {AG_TABLE_CLIENT, AG_TABLE_SERVER}) {
        AgTable& t = w->tables[table];
        // Has to be taken before AgTimerRebase replaces the clock. It wraps like the times it is
        // added to: from clock 1000 to 400 it stands for -600, and an end time of 1200 becomes
        // 600.
        uint32_t shift = r.U(4) - t.timer.clock;
        for (AgAgent* a : t.agents) {
            if (!a) continue;
            // Zero means that no such time is set, so zero is left alone, and a shifted time that
            // lands on zero becomes 1 to stay set.
            for (uint32_t* time : {&a->gridRefreshTime, &a->obstacleCheckTime, &a->collisionCheckTime,
                                   &a->moveEndTime, &a->rotationEndTime})
                if (*time) *time = (*time + shift) ? *time + shift : 1;
            a->timeBase += shift;
        }
        AgTimerRebase(&t.timer, r.U(4));
    }
    return nullptr;
}

PathPoint Point(const Rec& r, uint32_t at, uint32_t planeAt) {
    return PathPoint{r.F(at), r.F(at + 4), r.U(planeAt), 0};
}

Why Add(const Rec& r, AgentId* id) {
    AgAddInfo i;
    i.id = *id = r.U(4);
    i.key = r.U(8);
    i.kind = r.U(12);
    i.flags = r.U(16);
    i.position = Point(r, 20, 28);
    i.facingX = r.F(32);
    i.facingY = r.F(36);
    i.moveType = r.U(40);
    i.baseSpeed = r.F(44);
    i.speedFactor = r.F(48);
    i.radius = r.F(52);
    i.allegiance = r.U(56);
    i.innerRadius = r.F(60);
    i.moveEndTime = r.U(64);
    i.rotationEndTime = r.U(68);
    i.timeBase = r.U(72);
    i.sideSteps = r.U(76);
    i.velX = r.F(80);
    i.velY = r.F(84);
    i.finalDest = Point(r, 88, 96);
    i.target = r.U(100);
    i.legDest = Point(r, 104, 112);
    if (!AgIsSet(i.position)) return "no position";
    if (Why why = AgCheckAddInfo(i)) return why;
    if (i.moveType > 15) return "movement type above 15";
    if (!std::isfinite(i.baseSpeed) || i.baseSpeed < 0) return "base speed not a finite non-negative value";
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(i.speedFactor >= 0.01f && i.speedFactor <= 1.0f)) return "speed factor outside 0.01 to 1";
    // An end time of zero means the agent stands; its velocity and destinations are then not
    // checked, so an unset destination does not refuse it.
    if (i.moveEndTime != 0) {
        if (!std::isfinite(i.velX) || !std::isfinite(i.velY)) return "velocity not finite";
        if (!SetInBounds(i.finalDest) || !SetInBounds(i.legDest)) return "destination outside the world bounds";
    }
    AgAddAgent(i);
    return nullptr;
}

Why Remove(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    AgRemoveAgent(*id);
    return nullptr;
}

// Id 0 removes the agents and ignores the value. For a known id the server copy goes in as both
// agents of the event; an unknown id is passed over without a log line.
Why Value(const Rec& r, AgentId* id) {
    *id = r.U(4);
    if (*id == 0) {
        AgRemoveAllAgents(0);
        return nullptr;
    }
    if (AgAgent* s = Live(AG_TABLE_SERVER, *id)) AgQueueEvent(AG_NOTIFY_SERVER_VALUE, s, s, r.U(8));
    return nullptr;
}

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Compares a checksum of the server copy with the one in the message and only logs a difference;
// nothing is corrected and the message is not dropped. The XOR runs over raw bits, so a start or
// velocity of 0.0 on one side and -0.0 on the other already gives different sums.
Why Check(const Rec& r, AgentId* id) {
    AgAgent* s = Live(AG_TABLE_SERVER, *id = r.U(4));
    if (!s) return "unknown agent";
    uint32_t sum = Bits(s->start.x) ^ Bits(s->start.y) ^ s->start.plane ^ Bits(s->velX) ^ Bits(s->velY);
    if (sum != r.U(8) && !AgWorldGet()->pathDataMismatch)
        LogMsgA(LOG_LEVEL_ERROR, "Agent %u position out of sync with server", *id);
    return nullptr;
}

Why SetKey(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    s->key = c->key = r.U(8);
    return nullptr;
}

Why Face(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    float x = r.F(8), y = r.F(12);
    uint32_t type = r.U(16);
    if (!std::isfinite(x) || !std::isfinite(y)) return "direction not finite";
    if (type > 15) return "movement type above 15";
    AgFace(s, x, y, type);
    // For an agent the player drives, the client copy keeps its own facing; only the server copy
    // turns.
    if (!AgTrackIsDriven(*id)) AgFace(c, x, y, type);
    return nullptr;
}

Why Flags(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    uint32_t v = r.U(8);
    // Both copies are tested before either is changed, so a refusal leaves them with the flags
    // they had. The XOR picks out a change of the passable bit; other bits may change during a
    // move.
    for (AgAgent* a : {s, c})
        if (((a->flags ^ v) & AGF_PASSABLE) && a->moveEndTime != 0) return "passable flag changed while moving";
    AgSetFlags(s, v);
    AgSetFlags(c, v);
    return nullptr;
}

Why Speed(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    float v = r.F(8);
    if (!std::isfinite(v) || v < 0) return "base speed not a finite non-negative value";
    AgSetBaseSpeed(s, v);
    AgSetBaseSpeed(c, v);
    return nullptr;
}

Why Stop(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    AgStop(s);
    AgStop(c);
    return nullptr;
}

// Moves only the server copy. The client copy is not touched here: AgTrackStep brings it along
// from the recorded history, or it runs on the player's prediction.
Why MoveTo(const Rec& r, AgentId* id, AgentId target) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    PathPoint p = Point(r, 8, 16);
    if (!SetInBounds(p)) return "point outside the world bounds";
    AgMove(s, p, target, r.U(20));
    return nullptr;
}
Why Move(const Rec& r, AgentId* id) { return MoveTo(r, id, 0); }
Why MoveToAgent(const Rec& r, AgentId* id) { return MoveTo(r, id, r.U(24)); }

Why SpeedFactor(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    float f = r.F(8);
    uint32_t type = r.U(12);
    if (!(f >= 0.01f && f <= 1.0f)) return "speed factor outside 0.01 to 1";
    if (type > 15) return "movement type above 15";
    AgSetSpeedFactorAndType(s, f, type);
    return nullptr;
}

Why Place(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    PathPoint p = Point(r, 8, 16);
    if (!SetInBounds(p)) return "point outside the world bounds";
    // Comes before the placing, so that the local prediction is given up and can't be matched
    // against the new position.
    AgUntrackAgent(*id);
    AgPlace(s, p);
    AgPlace(c, p);
    return nullptr;
}

Why StopRotation(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    AgStopRotation(s);
    if (!AgTrackIsDriven(*id)) AgStopRotation(c);
    return nullptr;
}

Why Rotate(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    float heading = r.F(8), rate = r.F(12);
    if (std::isnan(heading)) return "target heading not a number";
    if (!std::isfinite(rate)) return "turn rate not finite";
    AgRotate(s, heading, rate);
    if (!AgTrackIsDriven(*id)) AgRotate(c, heading, rate);
    return nullptr;
}

Why Allegiance(const Rec& r, AgentId* id) {
    AgAgent *s, *c;
    if (Why why = Both(*id = r.U(4), &s, &c)) return why;
    AgSetAllegiance(s, r.U(8));
    AgSetAllegiance(c, r.U(8));
    return nullptr;
}

#define N(a) (uint32_t)(sizeof(a) / sizeof(a[0]))
const MsgSendEntry kSend[AG_MSG_SEND_COUNT] = {{kC12, 1}, {kC13, 1}};
// Each row ties a field list to the handler that reads the record unpacked by it, so the two must
// change together.
const MsgRecvEntry kRecv[AG_MSG_RECV_COUNT] = {
    {kS31, N(kS31), Handle<Tick>},         {kS32, N(kS32), Handle<SetClocks>},
    {kS33, N(kS33), Handle<Add>},          {kS34, N(kS34), Handle<Remove>},
    {kS35, N(kS35), Handle<Value>},        {kS36, N(kS36), Handle<Check>},
    {kS37, N(kS37), Handle<SetKey>},       {kS38, N(kS38), Handle<Face>},
    {kS39, N(kS39), Handle<Flags>},        {kS40, N(kS40), Handle<Speed>},
    {kS41, N(kS41), Handle<Stop>},         {kS42, N(kS42), Handle<Move>},
    {kS43, N(kS43), Handle<MoveToAgent>},  {kS44, N(kS44), Handle<SpeedFactor>},
    {kS45, N(kS45), Handle<Place>},        {kS46, N(kS46), Handle<StopRotation>},
    {kS47, N(kS47), Handle<Rotate>},       {kS48, N(kS48), Handle<Allegiance>},
};
#undef N

void Send(AgWorld* w, uint32_t code) {
    if (w->connection) MsgConnSend(w->connection, 4, &code);
}

}  // namespace

const MsgSendEntry* AgMsgSendTable() { return kSend; }
const MsgRecvEntry* AgMsgRecvTable() { return kRecv; }

void AgMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, AG_MSG_SEND_COUNT, kRecv, AG_MSG_RECV_COUNT);
}

void AgSetConnection(MsgConn* connection) { AgWorldGet()->connection = connection; }

// Steps the client clock by real time scaled in 32nds: 33 when it trails the server by more than
// 250 ms, 31 when it leads by more than 50, otherwise 32. The client copies are corrected from
// their history first, then the timers run.
int32_t AgWorldAdvance(int32_t ms) {
    ASSERT(ms >= 0);
    AgWorld* w = AgWorldGet();
    uint32_t stall = w->stallTime + (uint32_t)ms;
    if (stall < w->stallTime) stall = 0xFFFFFFFFu;  // held at the top, never wraps to ticking
    w->stallTime = stall;
    uint32_t s;
    // From 1250 ms without a tick the rate falls in a line to 0 at 3250. At 2250 ms it is 32 -
    // 1000 * 32 / 2000 = 16, half speed; at 3249 it is still 1.
    if (stall >= 3250) s = 0;
    else if (stall >= 1250) s = 32 - (stall - 1250) * 32 / 2000;
    else s = w->clockOffset > 250 ? 33 : w->clockOffset < -50 ? 31 : 32;
    ASSERT(s <= 33);
    // The remainder carries the lost 32nds over to the next call. At rate 33, steps of 10 ms give
    // 330, 340, 350 and 360, so the clock moves 10, 10, 10 and 11 ms. The sum is 64-bit because ms
    // * 33 can exceed 32 bits.
    uint64_t t = (uint64_t)(uint32_t)ms * s + w->remainder;
    w->remainder = (uint32_t)(t % 32);
    uint64_t scaled = t / 32;
    // A tick zeroes stallTime between calls, so the value of the last call is kept apart in
    // stallState. That makes code 12 go out once when the stall reaches 1250 ms and code 13 once
    // when it ends.
    bool was = w->stallState >= 1250, is = stall >= 1250;
    if (!was && is) Send(w, 12);
    if (was && !is) Send(w, 13);
    w->stallState = stall;
    AgTrackStep(w->tables[AG_TABLE_CLIENT].timer.clock);
    // At rate 33 a very large step can outgrow int32_t, so it is capped at the largest the timer
    // accepts.
    AgTimerAdvance(&w->tables[AG_TABLE_CLIENT].timer, (int32_t)std::min<uint64_t>(scaled, 0x7FFFFFFF), AgDeliverEvents);
    return -1;
}
