// Skill bars and unlocked skills, with their server messages. What the server
// sends is checked first: a slot above 7, a skill 0 where one is needed, a
// replacement of a skill by itself or of a copy the character does not own,
// and a skill or copy too large for a pending-use key are logged and refused.
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliViewHooks.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/State/ChCliMsg.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

CharCliSkillBarStore* Bars() { return CharCliGet()->skillBars; }
CharCliSkillUnlocks*  Unlocks() { return CharCliGet()->unlocks; }

// In rechargeEnd, 0 means no recharge and 0xFFFFFFFF one without an end. A real end time that
// lands on either mark is moved to 1, at most two milliseconds later.
uint32_t OffTheMarks(uint32_t end) {
    while (end == 0 || end == 0xFFFFFFFF) ++end;
    return end;
}

void NoteBar(AgentId agent) { Broadcast(0x5e, agent); }
void NoteAdrenaline(AgentId agent) { Broadcast(0x59, agent); }

// Gate for RequestSetSlot and RequestLoadBar: instance type 0, or any type while the bit of value
// 2 in viewFlags is set. RequestSwapSlots does not ask it.
bool EditsAllowed() { return MsCliGetInstanceType() == 0 || (CharCliGet()->viewFlags & 2); }

void Preload(uint32_t skill) {
    if (MsCliGetInstanceType() == 1) CharCliPreloadSkillEffects(skill);
}

// Payload of the pending broadcast 0x5b and the active-slot broadcast 0x5c. The flag is 1 when the
// state begins and 0 when it ends.
struct SlotNote {
    AgentId  agent;
    uint32_t skill, copy, flag;
};

// Payload of 0x5d for a timed recharge: the seconds still to run, then the full length both as a
// float and as an integer.
struct RechargeNote {
    AgentId  agent;
    uint32_t skill, copy;
    float    seconds, total;
    uint32_t totalU, zero;
};

// A pending key is (skill << 16) + copy, so both halves need a bound. Without it skill 5 with copy
// 0x10000 would give the same key as skill 6 with copy 0.
bool KeyFits(uint32_t skill, uint32_t copy) { return skill <= CHARCLI_SKILL_KEY_MAX && copy <= CHARCLI_SKILL_KEY_MAX; }

}  // namespace

CharCliSkillbar* CharCliSkillBarStore::Find(AgentId agent) { return bars.Find(agent); }

// An agent without a bar reads like an empty slot, skill 0 and copy 0.
void CharCliSkillBarStore::GetSlotSkill(AgentId agent, uint32_t slot, uint32_t* skill, uint32_t* copy) {
    ASSERT(slot <= 7);
    CharCliSkillbar* b = Find(agent);
    *skill = b ? b->slots[slot].skill : 0;
    *copy = b ? b->slots[slot].copy : 0;
}

// Returns the value meant for display, which trails the real adrenaline between AddAdrenaline and
// the later ShowAdrenaline.
uint32_t CharCliSkillBarStore::GetShownAdrenaline(AgentId agent, uint32_t slot) {
    ASSERT(slot <= 7);
    CharCliSkillbar* b = Find(agent);
    return b ? b->slots[slot].shownAdrenaline : 0;
}

// Milliseconds left, 0 when the slot is not recharging and 0x7FFFFFFF when the recharge has no
// end. With an end of 5000, the answer at 4200 is 800. At 5600 it is 1 and not 0, because the slot
// counts as recharging until EndRecharge or another write clears the end.
uint32_t CharCliSkillBarStore::GetRechargeRemaining(AgentId agent, uint32_t slot) {
    ASSERT(slot <= 7);
    CharCliSkillbar* b = Find(agent);
    if (!b) return 0;
    uint32_t end = b->slots[slot].rechargeEnd;
    if (end == 0) return 0;
    if (end == 0xFFFFFFFF) return 0x7FFFFFFF;
    uint32_t now = TimeGetMs();
    return now < end ? end - now : 1;
}

int CharCliSkillBarStore::IsSlotDisabled(AgentId agent, uint32_t slot) {
    CharCliSkillbar* b = Find(agent);
    // The slot is not asserted here; the bound of 32 keeps the shift defined and a larger slot
    // answers 0.
    return b && slot < 32 && (b->disabled >> slot & 1);
}

// The pending list is kept sorted by key by AddPending, which the binary search relies on. A slot
// above 7 or a missing bar answers 0.
int CharCliSkillBarStore::IsSlotPending(AgentId agent, uint32_t slot) {
    CharCliSkillbar* b = Find(agent);
    if (!b || slot > 7) return 0;
    const CharCliSkillSlot& s = b->slots[slot];
    // AddPending refuses such a pair, so it cannot be in the list, and its key could collide with
    // another pair's.
    if (!KeyFits(s.skill, s.copy)) return 0;
    uint32_t key = (s.skill << 16) + s.copy;
    auto it = std::lower_bound(b->pending.begin(), b->pending.end(), key,
                               [](const CharCliSkillPending& p, uint32_t k) { return p.key < k; });
    return it != b->pending.end() && it->key == key;
}

// The value 8 in active means that no slot is active, so slots 0 to 7 then all answer 0.
int CharCliSkillBarStore::IsActiveSlot(AgentId agent, uint32_t slot) {
    CharCliSkillbar* b = Find(agent);
    return b && b->active == slot;
}

// A slot is identified by skill and copy together, since a bar may hold several copies of one
// skill. The index is written only when a slot is found.
CharCliSkillSlot* CharCliSkillBarStore::FindSlot(AgentId agent, uint32_t skill, uint32_t copy, uint32_t* index) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return nullptr;
    for (uint32_t i = 0; i < 8; ++i)
        if (b->slots[i].skill == skill && b->slots[i].copy == copy) {
            if (index) *index = i;
            return &b->slots[i];
        }
    return nullptr;
}

// Only asks the server; nothing on the bar changes until its messages arrive. An agent without a
// bar still gets a request, with skill 0 and copy 0, and its slot number is then not checked.
void CharCliSkillBarStore::UseSkillAt(AgentId agent, uint32_t slot, AgentId target) {
    if (MsCliGetInstanceType() != 1) return;
    CharCliSkillbar* b = Find(agent);
    uint32_t skill = 0, copy = 0;
    if (b) {
        ASSERT(slot <= 7);
        skill = b->slots[slot].skill;
        copy = b->slots[slot].copy;
    }
    CharCliSend({32, agent, skill, copy, target});
}

// The same request without a target, under message code 33.
void CharCliSkillBarStore::UseSkill(AgentId agent, uint32_t slot) {
    if (MsCliGetInstanceType() != 1) return;
    CharCliSkillbar* b = Find(agent);
    uint32_t skill = 0, copy = 0;
    if (b) {
        ASSERT(slot <= 7);
        skill = b->slots[slot].skill;
        copy = b->slots[slot].copy;
    }
    CharCliSend({33, agent, skill, copy});
}

// The change is shown at once, without waiting for an answer. The slot starts afresh, with no
// adrenaline or recharge taken over from the skill it held, and is no longer disabled.
void CharCliSkillBarStore::RequestSetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy) {
    ASSERT(slot <= 7);
    CharCliSkillbar* b = Find(agent);
    if (!b || !EditsAllowed()) return;
    CharCliSend({98, agent, slot, skill, copy});
    b->slots[slot] = CharCliSkillSlot{0, 0, 0, skill, copy};
    b->disabled &= ~(1u << slot);
    NoteBar(agent);
}

// Sends the list and fills the bar locally in the same step. Slots beyond the list are left empty,
// and all disabled bits are dropped.
void CharCliSkillBarStore::RequestLoadBar(AgentId agent, uint32_t count, const uint32_t* skills) {
    CharCliSkillbar* b = Find(agent);
    if (!b || !EditsAllowed()) return;
    // Cut before the message is built, so the server and the local bar get the same list.
    count = std::min(count, 8u);
    // The skill list is a variable field, so its count goes ahead of its elements.
    std::vector<uint32_t> w{99, agent, count};
    w.insert(w.end(), skills, skills + count);
    CharCliSendArray(w.data(), (uint32_t)w.size());
    for (uint32_t i = 0; i < 8; ++i) {
        b->slots[i] = CharCliSkillSlot{};
        if (i >= count) continue;
        b->slots[i].skill = skills[i];
        // The copy number is how often the same skill occurs earlier in the list: {7, 9, 7} gets
        // copies 0, 0 and 1.
        b->slots[i].copy = (uint32_t)std::count(skills, skills + i, skills[i]);
    }
    b->disabled = 0;
    NoteBar(agent);
}

// Two filled slots send message 100 with both skills. One filled slot sends 101 with its skill and
// the index of the empty slot it moves to. Two empty slots send nothing.
void CharCliSkillBarStore::RequestSwapSlots(AgentId agent, uint32_t a, uint32_t bIndex) {
    ASSERT(a <= 7 && bIndex <= 7);
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    CharCliSkillSlot &A = b->slots[a], &B = b->slots[bIndex];
    // The messages name the skills by their old places, so they must be built before the swap
    // below.
    if (A.skill && B.skill) CharCliSend({100, agent, A.skill, A.copy, B.skill, B.copy});
    else if (A.skill) CharCliSend({101, agent, A.skill, A.copy, bIndex});
    else if (B.skill) CharCliSend({101, agent, B.skill, B.copy, a});
    std::swap(A, B);
    // The disabled state travels with the skill. Swapping slots 1 and 3 with a mask of 0b0010
    // gives 0b1000.
    uint32_t da = b->disabled >> a & 1, db = b->disabled >> bIndex & 1;
    b->disabled = (b->disabled & ~((1u << a) | (1u << bIndex))) | (db << a) | (da << bIndex);
    NoteBar(agent);
}

// Broadcasts even when the bit already had this value. The slot is used as a shift without a check
// here; Msg100 refuses one above 7 before calling.
void CharCliSkillBarStore::SetSlotDisabled(AgentId agent, uint32_t slot, uint32_t value) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    if (value) b->disabled |= 1u << slot;
    else b->disabled &= ~(1u << slot);
    struct { AgentId agent; uint32_t slot, value; } payload{agent, slot, value};
    Broadcast(0x5a, payload);
}

void CharCliSkillBarStore::SetDisabledMask(AgentId agent, uint32_t mask) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    // Only slots whose bit differs are announced. Going from 0b0011 to 0b0110 gives 0b0101, so
    // slot 0 is reported with 0 and slot 2 with 1.
    uint32_t changed = b->disabled ^ mask;
    b->disabled = mask;
    for (uint32_t i = 0; i < 8; ++i)
        if (changed >> i & 1) {
            struct { AgentId agent; uint32_t slot, value; } payload{agent, i, mask >> i & 1};
            Broadcast(0x5a, payload);
        }
}

void CharCliSkillBarStore::SetActiveSlot(AgentId agent, uint32_t skill, uint32_t copy) {
    CharCliSkillbar* b = Find(agent);
    uint32_t index;
    // FindSlot has to come before the comparison, because it is what sets index. A skill that is
    // not on the bar leaves the active slot alone.
    if (!b || !FindSlot(agent, skill, copy, &index) || index == b->active) return;
    uint32_t old = b->active;
    b->active = index;
    // With 8 there was no active slot, and slots[8] would lie past the array. Otherwise the old
    // slot is reported as ended before the new one as begun.
    if (old != 8) Broadcast(0x5c, SlotNote{agent, b->slots[old].skill, b->slots[old].copy, 0});
    Broadcast(0x5c, SlotNote{agent, skill, copy, 1});
}

// Broadcasts only when a slot was active, so repeated calls are silent.
void CharCliSkillBarStore::ClearActiveSlot(AgentId agent) {
    CharCliSkillbar* b = Find(agent);
    if (!b || b->active == 8) return;
    uint32_t old = b->active;
    b->active = 8;
    Broadcast(0x5c, SlotNote{agent, b->slots[old].skill, b->slots[old].copy, 0});
}

// Charges each slot whose skill has an adrenaline cost and which is not recharging. Only the real
// value changes here; the shown one follows when the queued callback runs.
void CharCliSkillBarStore::AddAdrenaline(AgentId agent, uint32_t amount) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    bool any = false;
    // Each slot stops at its own cost. With cost 100 and an amount of 25, a slot at 80 goes to 100
    // and one at 50 goes to 75. The inner minimum keeps the subtraction from wrapping when the
    // stored value is already above the cost.
    for (CharCliSkillSlot& s : b->slots) {
        if (s.rechargeEnd != 0 || s.skill == 0) continue;
        uint32_t cost = ConstSkillGet(s.skill)->adrenaline;
        if (!cost) continue;
        any = true;
        // The sum may wrap; a wrapped sum would read small, so it caps first.
        s.adrenaline = amount >= cost - std::min(s.adrenaline, cost) ? cost : s.adrenaline + amount;
    }
    // A bar with nothing to charge sends no broadcast and queues no display update.
    if (!any) return;
    struct { AgentId agent; float amount; } payload{agent, 25.0f};
    Broadcast(0x58, payload);
    // One entry is queued for each callback requested, and each callback takes one entry off the
    // front. An agent charged twice is therefore queued twice.
    ArrayAdd(&CharCliGet()->adrenalineQueue, agent);
    CharCliViews().AvCharRunWhenIdle(CharCliShowAdrenalineCallback);
}

// Serves the agents in the order in which they were charged.
void CharCliShowAdrenalineCallback() {
    Array<uint32_t>& q = CharCliGet()->adrenalineQueue;
    ASSERT(q.count > 0);
    AgentId agent = q[0];
    // Written as &q[0] + 1 because element 1 does not exist when the queue holds a single entry;
    // the move is then zero bytes long.
    std::memmove(&q[0], &q[0] + 1, (q.count - 1) * sizeof(uint32_t));
    ArrayAdjustSize(&q, q.capacity, q.count - 1);
    Bars()->ShowAdrenaline(agent);
}

// Copies the real value to the shown one for the whole bar, so several gains queued before it
// appear together. A bar removed in the meantime is skipped.
void CharCliSkillBarStore::ShowAdrenaline(AgentId agent) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    for (CharCliSkillSlot& s : b->slots) s.shownAdrenaline = s.adrenaline;
    NoteAdrenaline(agent);
}

void CharCliSkillBarStore::ClearAdrenaline(AgentId agent) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    for (CharCliSkillSlot& s : b->slots) s.adrenaline = s.shownAdrenaline = 0;
    NoteAdrenaline(agent);
}

// Sets the real and the shown value together, with no delay and no cap at the skill's cost.
void CharCliSkillBarStore::SetAdrenaline(AgentId agent, uint32_t skill, uint32_t copy, uint32_t value) {
    ASSERT(skill != 0);
    CharCliSkillSlot* s = FindSlot(agent, skill, copy);
    if (!s) return;
    s->adrenaline = s->shownAdrenaline = value;
    NoteAdrenaline(agent);
}

// The used skill drops to zero and every other filled slot loses 25, stopping at zero: 60 becomes
// 35 and 20 becomes 0.
void CharCliSkillBarStore::SpendAdrenaline(AgentId agent, uint32_t skill, uint32_t copy) {
    ASSERT(skill != 0);
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    for (CharCliSkillSlot& s : b->slots) {
        if (!s.skill) continue;
        if (s.skill == skill && s.copy == copy) {
            s.adrenaline = s.shownAdrenaline = 0;
            continue;
        }
        // The two values may differ while a display update is queued, so each is lowered from its
        // own amount.
        for (uint32_t* v : {&s.adrenaline, &s.shownAdrenaline}) *v = *v <= 25 ? 0 : *v - 25;
    }
    NoteAdrenaline(agent);
}

// The server's counterpart of RequestSetSlot. It also preloads the skill's effects but leaves the
// disabled bit as it is.
void CharCliSkillBarStore::SetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy) {
    ASSERT(slot <= 7);
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    b->slots[slot] = CharCliSkillSlot{0, 0, 0, skill, copy};
    Preload(skill);
    NoteBar(agent);
}

// With reset set, a missing bar is created and every slot starts afresh. Without it, a missing bar
// is ignored, and a skill that was already on the bar keeps its adrenaline and recharge even if it
// moves to another slot.
void CharCliSkillBarStore::SetBar(AgentId agent, uint32_t count, const uint32_t* skills, const uint32_t* copies,
                                  uint32_t reset) {
    CharCliSkillbar* b = bars.Find(agent);
    std::vector<CharCliSkillSlot> old;
    if (!b) {
        if (!reset) return;
        b = bars.InsertAt(bars.Lower(agent), agent, CharCliSkillbar{agent, {}, 0, {}, 8});
    } else if (!reset) {
        // The old slots must be copied before the wipe below, and sorted in the same order that
        // the later search uses.
        old.assign(b->slots, b->slots + 8);
        std::sort(old.begin(), old.end(), [](const CharCliSkillSlot& x, const CharCliSkillSlot& y) {
            return x.skill != y.skill ? x.skill < y.skill : x.copy < y.copy;
        });
    }
    // The active slot and the disabled bits are dropped in both modes; only the state inside the
    // slots can carry over.
    b->active = 8;
    b->disabled = 0;
    for (CharCliSkillSlot& s : b->slots) s = CharCliSkillSlot{};
    for (uint32_t i = 0; i < std::min(count, 8u); ++i) {
        b->slots[i] = CharCliSkillSlot{0, 0, 0, skills[i], copies[i]};
        if (!reset) {
            auto o = std::lower_bound(old.begin(), old.end(), b->slots[i],
                                      [](const CharCliSkillSlot& x, const CharCliSkillSlot& y) {
                                          return x.skill != y.skill ? x.skill < y.skill : x.copy < y.copy;
                                      });
            // Takes the whole old slot when skill and copy both match. A skill recharging in slot
            // 2 that the new list puts in slot 5 goes on recharging there.
            if (o != old.end() && o->skill == skills[i] && o->copy == copies[i]) b->slots[i] = *o;
        }
        Preload(skills[i]);
    }
    NoteBar(agent);
}

// Keeps the copy numbers of the old skill without gaps. If copies 0, 1 and 2 are on the bar and
// copy 1 is replaced, its slot gets the new skill as copy 0 and the old copy 2 becomes copy 1.
void CharCliSkillBarStore::ReplaceSkill(AgentId agent, uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    ASSERT(newSkill != oldSkill);
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    for (CharCliSkillSlot& s : b->slots) {
        if (s.skill != oldSkill) continue;
        if (s.copy == copy) s = CharCliSkillSlot{0, 0, 0, newSkill, 0};
        else if (s.copy > copy) --s.copy;
    }
    if (MsCliGetInstanceType() == 1) CharCliPreloadSkillEffects(newSkill);
    NoteBar(agent);
}

// Counts uses of the same skill and copy that are under way at once. Only the first one
// broadcasts; later ones just raise the count.
void CharCliSkillBarStore::AddPending(AgentId agent, uint32_t skill, uint32_t copy) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    if (!KeyFits(skill, copy)) {
        LogMsgA(LOG_LEVEL_ERROR, "Pending skill %u copy %u refused: beyond the pending-use key", skill, copy);
        return;
    }
    uint32_t key = (skill << 16) + copy;
    auto it = std::lower_bound(b->pending.begin(), b->pending.end(), key,
                               [](const CharCliSkillPending& p, uint32_t k) { return p.key < k; });
    if (it != b->pending.end() && it->key == key) {
        ++it->count;
        return;
    }
    // Inserting at the position found keeps the list sorted for the searches here, in
    // RemovePending and in IsSlotPending.
    b->pending.insert(it, CharCliSkillPending{key, 1});
    Broadcast(0x5b, SlotNote{agent, skill, copy, 1});
}

// Undoes one AddPending. With a count of 2 the first call only lowers it to 1; the second erases
// the entry and broadcasts the end.
void CharCliSkillBarStore::RemovePending(AgentId agent, uint32_t skill, uint32_t copy) {
    CharCliSkillbar* b = Find(agent);
    if (!b) return;
    // The 0 is only a placeholder for the search; the KeyFits test below refuses the pair whatever
    // the search finds.
    uint32_t key = KeyFits(skill, copy) ? (skill << 16) + copy : 0;
    auto it = std::lower_bound(b->pending.begin(), b->pending.end(), key,
                               [](const CharCliSkillPending& p, uint32_t k) { return p.key < k; });
    if (!KeyFits(skill, copy) || it == b->pending.end() || it->key != key) {
        LogMsgA(LOG_LEVEL_ERROR, "Pending skill %u copy %d not found", skill, (int)copy);
        return;
    }
    ASSERT(it->count != 0);
    if (--it->count) return;
    b->pending.erase(it);
    Broadcast(0x5b, SlotNote{agent, skill, copy, 0});
}

// Begins a full recharge and empties the slot's adrenaline. Eight seconds begun at 10000 end at
// 18000. The product with 1000 relies on the bound that Msg230 puts on the seconds.
void CharCliSkillBarStore::StartRecharge(AgentId agent, uint32_t skill, uint32_t copy, uint32_t seconds) {
    CharCliSkillSlot* s = FindSlot(agent, skill, copy);
    if (!s) return;
    bool shown = s->shownAdrenaline != 0;
    s->adrenaline = s->shownAdrenaline = 0;
    if (shown) {
        CharCliContext* c = CharCliGet();
        NoteAdrenaline(c->controlled ? c->controlled->agent : 0);
    }
    // Zero seconds store the mark for no recharge, and a real end is kept off both marks.
    s->rechargeEnd = seconds ? OffTheMarks(TimeGetMs() + seconds * 1000) : 0;
    Broadcast(0x5d, RechargeNote{agent, skill, copy, (float)seconds, (float)seconds, seconds, 0});
}

// For a recharge already partly run: seconds is what remains and total the full length. Unlike
// StartRecharge it leaves the adrenaline alone.
void CharCliSkillBarStore::StartRechargeSeconds(AgentId agent, uint32_t skill, uint32_t copy, uint32_t total,
                                                float seconds) {
    CharCliSkillSlot* s = FindSlot(agent, skill, copy);
    if (!s) return;
    if (seconds != 0.0f) {
        // Out-of-range or non-finite seconds from the server give no end.
        double ms = std::isfinite(seconds) ? std::llround((double)seconds * 1000.0) : 0;
        // Fractions survive as milliseconds, so 1.5 seconds add 1500. A negative value wraps in
        // the unsigned sum and gives an end before now. The clamp keeps the conversion to a 64-bit
        // integer defined.
        s->rechargeEnd = OffTheMarks(TimeGetMs() + (uint32_t)(int64_t)std::clamp(ms, -4e9, 4e9));
    } else {
        s->rechargeEnd = 0;
    }
    Broadcast(0x5d, RechargeNote{agent, skill, copy, seconds, (float)total, total, 0});
}

// Stores the mark for a recharge without an end. GetRechargeRemaining then reports its largest
// value until EndRecharge, a new recharge or a fresh slot replaces the mark.
void CharCliSkillBarStore::RechargeIndefinitely(AgentId agent, uint32_t skill, uint32_t copy) {
    CharCliSkillSlot* s = FindSlot(agent, skill, copy);
    if (!s) return;
    bool shown = s->shownAdrenaline != 0;
    s->adrenaline = s->shownAdrenaline = 0;
    if (shown) NoteAdrenaline(agent);
    s->rechargeEnd = 0xFFFFFFFF;
    struct { AgentId agent; uint32_t skill, copy; float a, b; } payload{agent, skill, copy, __builtin_inff(),
                                                                         __builtin_inff()};
    Broadcast(0x5d, payload);
}

// Sends no broadcast. From here on the slot reports no recharge and AddAdrenaline charges it
// again.
void CharCliSkillBarStore::EndRecharge(AgentId agent, uint32_t skill, uint32_t copy) {
    if (CharCliSkillSlot* s = FindSlot(agent, skill, copy)) s->rechargeEnd = 0;
}

void CharCliSkillBarStore::RemoveBar(AgentId agent) { bars.Remove(agent); }

// Unlocked skills.

namespace {

// The counts are sorted by skill. The result is the skill's pair if it has one, else the place to
// insert it, so callers must compare the skill before using it.
std::vector<CharCliSkillCount>::iterator LowerCount(std::vector<CharCliSkillCount>& c, uint32_t skill) {
    return std::lower_bound(c.begin(), c.end(), skill,
                            [](const CharCliSkillCount& e, uint32_t s) { return e.skill < s; });
}

// One bit per skill, 32 to a word: skill 70 is bit 6 of word 2.
void SetBit(std::vector<uint32_t>& bits, uint32_t s) {
    if (bits.size() <= s / 32) bits.resize(s / 32 + 1, 0);
    bits[s / 32] |= 1u << (s % 32);
}

// Trailing zero words are cut off afterwards, so the list ends at the word of the highest unlocked
// skill and an empty list means no skill is unlocked.
void ClearBit(std::vector<uint32_t>& bits, uint32_t s) {
    if (s / 32 >= bits.size()) return;
    bits[s / 32] &= ~(1u << (s % 32));
    while (!bits.empty() && bits.back() == 0) bits.pop_back();
}

bool HasBit(const std::vector<uint32_t>& bits, uint32_t s) { return s / 32 < bits.size() && (bits[s / 32] >> (s % 32) & 1); }

void PutCount(std::vector<CharCliSkillCount>& c, uint32_t skill, uint32_t count) {
    auto it = LowerCount(c, skill);
    // Overwrites an existing pair, so a skill has one pair at most.
    if (it != c.end() && it->skill == skill) it->count = count;
    else c.insert(it, CharCliSkillCount{skill, count});
}

// The pair's count, 0 when there is none; the pair is removed.
uint32_t TakeCount(std::vector<CharCliSkillCount>& c, uint32_t skill) {
    auto it = LowerCount(c, skill);
    if (it == c.end() || it->skill != skill) return 0;
    uint32_t n = it->count;
    c.erase(it);
    return n;
}

}  // namespace

void CharCliSkillUnlocks::SetBlock(uint32_t size, const uint8_t* bytes) { block.assign(bytes, bytes + size); }

// Replaces the unlocked bits but not the counts. A skill set here without a pair counts as one
// copy.
void CharCliSkillUnlocks::SetBits(uint32_t count, const uint32_t* words) {
    bits.assign(words, words + count);
    while (!bits.empty() && bits.back() == 0) bits.pop_back();
    Broadcast(0x5f, (uintptr_t)0);
}

// The count is the new total, not an increase. The broadcast names the copy just gained, numbered
// from 0, so a total of 3 announces copy 2.
void CharCliSkillUnlocks::AddSkill(uint32_t skill, uint32_t count) {
    ASSERT(count != 0);
    SetBit(bits, skill);
    PutCount(counts, skill, count);
    struct { uint32_t skill, copy, none; } payload{skill, count - 1, 0xFFFFFFFF};
    Broadcast(0x51, payload);
}

// Works like AddSkill and RemoveSkill but without broadcasts. A single copy is stored as the bit
// alone, which GetState reads as 1.
void CharCliSkillUnlocks::SetCount(uint32_t skill, uint32_t count) {
    if (count == 0) {
        ClearBit(bits, skill);
        TakeCount(counts, skill);
    } else if (count == 1) {
        SetBit(bits, skill);
        TakeCount(counts, skill);
    } else {
        SetBit(bits, skill);
        PutCount(counts, skill, count);
    }
}

// Each copy is announced as lost, from the highest number down: a count of 3 sends copies 2, 1 and
// 0. A skill without a pair counts as one copy.
void CharCliSkillUnlocks::RemoveSkill(uint32_t skill) {
    ClearBit(bits, skill);
    uint32_t n = TakeCount(counts, skill);
    if (!n) n = 1;
    for (uint32_t i = n; i-- > 0;) {
        struct { uint32_t skill, copy; } payload{skill, i};
        Broadcast(0x60, payload);
    }
}

// Turns one owned copy of the old skill into the first copy of the new one. The assertions expect
// the caller to have checked the arguments, which Msg215 does for server input.
void CharCliSkillUnlocks::ReplaceSkill(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    ASSERT(newSkill != oldSkill);
    auto nit = LowerCount(counts, newSkill);
    ASSERT(nit == counts.end() || nit->skill != newSkill);
    SetBit(bits, newSkill);
    struct { uint32_t skill, copy, none; } gained{newSkill, 0, 0xFFFFFFFF};
    Broadcast(0x51, gained);
    auto it = LowerCount(counts, oldSkill);
    bool pair = it != counts.end() && it->skill == oldSkill;
    // Without a pair there is one copy, so the only valid copy number is 0.
    uint32_t n = pair ? it->count : 1;
    ASSERT(copy < n);
    // While another copy remains, the pair is lowered and the bit stays. The last copy takes both
    // away.
    if (pair && it->count >= 2) {
        --it->count;
    } else {
        if (pair) counts.erase(it);
        ClearBit(bits, oldSkill);
    }
    struct { uint32_t skill, copy; } lost{oldSkill, copy};
    Broadcast(0x60, lost);
    // Only the controlled character's bar follows the change, and its copy numbers close up to
    // match the lowered count.
    if (CharCliContext* c = CharCliGet(); c->controlled)
        c->skillBars->ReplaceSkill(c->controlled->agent, newSkill, oldSkill, copy);
}

// Returns 0 for a locked skill, the stored count when there is a pair, and 1 for a bit alone.
uint32_t CharCliSkillUnlocks::GetState(uint32_t skill) const {
    if (!HasBit(bits, skill)) return 0;
    auto it = std::lower_bound(counts.begin(), counts.end(), skill,
                               [](const CharCliSkillCount& e, uint32_t s) { return e.skill < s; });
    return it != counts.end() && it->skill == skill ? it->count : 1;
}

// The cursor is the next skill number to try. With skills 3 and 40 unlocked, a walk from 0 returns
// 3 and leaves 4, returns 40 and leaves 41, then returns 0 with skill and count set to 0.
int CharCliSkillUnlocks::Next(uint32_t* cursor, uint32_t* skill, uint32_t* count) const {
    for (uint32_t s = *cursor; s / 32 < bits.size(); ++s) {
        if (!HasBit(bits, s)) continue;
        ASSERT(s != 0);
        uint32_t n = GetState(s);
        ASSERT(n != 0);
        *cursor = s + 1;
        *skill = s;
        *count = n;
        return 1;
    }
    *skill = *count = 0;
    return 0;
}

void CharCliSkillUnlocks::Clear() {
    block.clear();
    bits.clear();
    counts.clear();
}

// Empties the bars, the queued display updates and the unlocks in place, with no broadcast.
void CharCliSkillBarStoreClear() {
    CharCliContext* c = CharCliGet();
    c->skillBars->bars.Clear();
    ArrayAdjustSize(&c->adrenalineQueue, 0, 0);
    c->unlocks->Clear();
}

namespace {

// The two 8-bit fields are cut to their low byte before the slot is tested.
Why Msg100(Rd& r) {
    AgentId agent = r.U();
    uint32_t slot = r.U() & 0xFF, value = r.U() & 0xFF;
    if (slot > 7) return "skill slot above 7";
    Bars()->SetSlotDisabled(agent, slot, value);
    return nullptr;
}
Why Msg101(Rd& r) {
    // Read in its own statement, because the order in which two call arguments are evaluated is
    // not fixed and the fields must be read in sequence.
    AgentId agent = r.U();
    Bars()->SetDisabledMask(agent, r.U() & 0xFF);
    return nullptr;
}
Why Msg104(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    Bars()->SetActiveSlot(agent, skill, copy);
    return nullptr;
}
Why Msg105(Rd& r) {
    Bars()->ClearActiveSlot(r.U());
    return nullptr;
}
Why Msg208(Rd& r) {
    AgentId agent = r.U();
    Bars()->AddAdrenaline(agent, r.U());
    return nullptr;
}
Why Msg209(Rd& r) {
    Bars()->ClearAdrenaline(r.U());
    return nullptr;
}
Why Msg210(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U(), value = r.U();
    // Refused here because SetAdrenaline asserts a non-zero skill.
    if (!skill) return "skill 0";
    Bars()->SetAdrenaline(agent, skill, copy, value);
    return nullptr;
}
Why Msg211(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    if (!skill) return "skill 0";
    Bars()->SpendAdrenaline(agent, skill, copy);
    return nullptr;
}
Why Msg212(Rd& r) {
    std::vector<uint32_t> w = r.L(128);
    // The words are stored as raw bytes in memory order, four each: 3 words make a block of 12
    // bytes.
    Unlocks()->SetBlock((uint32_t)w.size() * 4, reinterpret_cast<const uint8_t*>(w.data()));
    return nullptr;
}
// Tests everything that the replacement asserts, so a bad message is refused before any bit or
// count changes.
Why Msg215(Rd& r) {
    uint32_t newSkill = r.U16(), oldSkill = r.U16();
    int32_t copy = r.I();
    if (newSkill == oldSkill) return "a skill replaced by itself";
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (copy < 0) return "negative skill copy";
    // An unowned skill has state 0, so every copy number is refused for it.
    if ((uint32_t)copy >= Unlocks()->GetState(oldSkill)) return "replaced copy is not owned";
    const auto& counts = Unlocks()->counts;
    if (std::any_of(counts.begin(), counts.end(), [&](const CharCliSkillCount& c) { return c.skill == newSkill; }))
        return "new skill already has copies";
    Unlocks()->ReplaceSkill(newSkill, oldSkill, (uint32_t)copy);
    Broadcast(0x54, (uintptr_t)newSkill);
    return nullptr;
}
Why Msg218(Rd& r) {
    AgentId agent = r.U();
    uint32_t slot = r.U() & 0xFF, skill = r.U16(), copy = r.U();
    if (slot > 7) return "skill slot above 7";
    Bars()->SetSlot(agent, slot, skill, copy);
    return nullptr;
}
Why Msg219(Rd& r) {
    AgentId agent = r.U();
    std::vector<uint32_t> skills = r.L(8), copies = r.L(8);
    uint32_t reset = r.U() & 0xFF;
    // SetBar reads both lists with the one count, so a shorter copy list would be read past its
    // end.
    if (skills.size() != copies.size()) return "skill and copy lists differ in length";
    // SetBar may create a bar for an agent it does not know yet, so the id is bounded before it
    // reaches the table.
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    Bars()->SetBar(agent, (uint32_t)skills.size(), skills.data(), copies.data(), reset);
    return nullptr;
}
Why Msg220(Rd& r) {
    std::vector<uint32_t> w = r.L(128);
    Unlocks()->SetBits((uint32_t)w.size(), w.data());
    return nullptr;
}
// More copies of one skill than any account holds: a removal broadcasts
// once a copy, so a count from the server beyond this would keep the client
// broadcasting for minutes.
constexpr uint32_t kMaxSkillCopies = 255;

Why Msg221(Rd& r) {
    uint32_t skill = r.U16(), count = r.U();
    // AddSkill asserts a non-zero count and announces copy count - 1, which 0 would wrap.
    if (!count) return "skill count 0";
    if (count > kMaxSkillCopies) return "skill count above 255";
    Unlocks()->AddSkill(skill, count);
    return nullptr;
}
// Here a count of 0 is valid and removes the skill.
Why Msg222(Rd& r) {
    uint32_t skill = r.U16(), count = r.U();
    if (count > kMaxSkillCopies) return "skill count above 255";
    Unlocks()->SetCount(skill, count);
    return nullptr;
}
Why Msg223(Rd& r) {
    Unlocks()->RemoveSkill(r.U16());
    return nullptr;
}
// Also serves message 228, whose fields have the same layout.
Why Msg227(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    Bars()->RemovePending(agent, skill, copy);
    return nullptr;
}
Why Msg229(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    CharCliContext* c = CharCliGet();
    // Pending uses are tracked from this message only for agents other than the controlled
    // character.
    if (c->controlled && c->controlled->agent == agent) return nullptr;
    Bars()->AddPending(agent, skill, copy);
    return nullptr;
}
// The largest value accepted is 4294967 seconds, or 4294967000 milliseconds.
Why Msg230(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U(), seconds = r.U();
    // Seconds times 1000 must fit the clock's 32 bits.
    if (seconds > 0xFFFFFFFFu / 1000) return "recharge seconds out of range";
    Bars()->StartRecharge(agent, skill, copy, seconds);
    return nullptr;
}
Why Msg231(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    Bars()->EndRecharge(agent, skill, copy);
    return nullptr;
}
Why Msg232(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U();
    Bars()->RechargeIndefinitely(agent, skill, copy);
    return nullptr;
}
// The full length comes before the remaining seconds in the message. The float is tested for being
// finite before it reaches the clock arithmetic.
Why Msg233(Rd& r) {
    AgentId agent = r.U();
    uint32_t skill = r.U16(), copy = r.U(), total = r.U();
    float seconds = r.F();
    if (Why why = AgCheckFinite(&seconds, 1)) return why;
    Bars()->StartRechargeSeconds(agent, skill, copy, total, seconds);
    return nullptr;
}

// The code comes first, then the field types in the order of the handler's reads. Changing a
// handler's reads means changing its schema too.
const uint32_t k100[] = {100, I32, I8, I8};
const uint32_t k101[] = {101, I32, I8};
const uint32_t k104[] = {104, I32, I16, I32};
const uint32_t k105[] = {105, I32};
const uint32_t k208[] = {208, I32, I32};
const uint32_t k209[] = {209, I32};
const uint32_t k210[] = {210, I32, I16, I32, I32};
const uint32_t k211[] = {211, I32, I16, I32};
const uint32_t k212[] = {212, CHCLI_LIST(128)};
const uint32_t k215[] = {215, I16, I16, I32};
const uint32_t k218[] = {218, I32, I8, I16, I32};
const uint32_t k219[] = {219, I32, CHCLI_LIST(8), CHCLI_LIST(8), I8};
const uint32_t k220[] = {220, CHCLI_LIST(128)};
const uint32_t k221[] = {221, I16, I32};
const uint32_t k222[] = {222, I16, I32};
const uint32_t k223[] = {223, I16};
const uint32_t k227[] = {227, I32, I16, I32};
const uint32_t k228[] = {228, I32, I16, I32};
const uint32_t k229[] = {229, I32, I16, I32};
const uint32_t k230[] = {230, I32, I16, I32, I32};
const uint32_t k231[] = {231, I32, I16, I32};
const uint32_t k232[] = {232, I32, I16, I32};
const uint32_t k233[] = {233, I32, I16, I32, I32, I32};
const MsgRecvEntry kRecv[] = {
    CHCLI_ENTRY(100, Msg100), CHCLI_ENTRY(101, Msg101), CHCLI_ENTRY(104, Msg104), CHCLI_ENTRY(105, Msg105),
    CHCLI_ENTRY(208, Msg208), CHCLI_ENTRY(209, Msg209), CHCLI_ENTRY(210, Msg210), CHCLI_ENTRY(211, Msg211),
    CHCLI_ENTRY(212, Msg212), CHCLI_ENTRY(215, Msg215), CHCLI_ENTRY(218, Msg218), CHCLI_ENTRY(219, Msg219),
    CHCLI_ENTRY(220, Msg220), CHCLI_ENTRY(221, Msg221), CHCLI_ENTRY(222, Msg222), CHCLI_ENTRY(223, Msg223),
    CHCLI_ENTRY(227, Msg227), CHCLI_ENTRY(228, Msg227), CHCLI_ENTRY(229, Msg229), CHCLI_ENTRY(230, Msg230),
    CHCLI_ENTRY(231, Msg231), CHCLI_ENTRY(232, Msg232), CHCLI_ENTRY(233, Msg233),
};

}  // namespace

// Hands out the same table that CharCliSkillMsgRegister registers, so the two cannot differ.
const MsgRecvEntry* CharCliSkillMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}

void CharCliSkillMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
