// The account client's context (slot 10): the account features, the saved
// template store and the unlock store; server messages 16 to 30; and the
// template operations the windows call.
#include <algorithm>
#include <cstring>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/AcctCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"

namespace {

// Ties the account state to the client: startup registers the create and destroy functions for one
// property slot, and AcctCliGet fetches the state from it. An incoming record goes from the kRecv
// table through Handle to its own reader function, which takes the fields in record order and then
// changes the feature list, changes the unlock store or broadcasts a text. The template functions
// at the end forward to the template store; where a status pointer is optional they supply a local
// one.
struct SlotRegistration {
    SlotRegistration() {
        PropRegisterCreate(ACCTCLI_SLOT, AcctCliCreate);
        PropRegisterDestroy(ACCTCLI_SLOT, AcctCliDestroy);
    }
} s_slotRegistration;

// The binary search relies on the list staying sorted by id, which Feature16 sees to. The pointer
// leads into the list itself, so a later insert or AcctCliReset can invalidate it.
AcctCliFeature* FindFeature(uint32_t id) {
    auto& f = AcctCliGet()->features;
    auto it = std::lower_bound(f.begin(), f.end(), id, [](const AcctCliFeature& a, uint32_t k) { return a.id < k; });
    return it != f.end() && it->id == id ? &*it : nullptr;
}

AcctCliTemplateStore& Store() { return AcctCliGet()->templates; }

// ------------------------------------------------------------ messages

using Why = const char*;

struct Rd {
    const uint8_t* p;
    uint32_t U() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    // A counted or repeated list: the count, then its words.
    std::vector<uint32_t> Words(uint32_t reserved) {
        uint32_t n = U();
        std::vector<uint32_t> v(n);
        if (n) std::memcpy(v.data(), p, 4 * n);
        // A list with reserved room fills that room whatever its count: with reserved 8 and a
        // count of 3, 12 bytes are copied and p moves on by 32. With reserved 0 the next field
        // follows the last word.
        p += 4 * (reserved ? reserved : n);
        return v;
    }
};

Why Feature16(Rd& r) {
    uint32_t id = r.U(), count = r.U(), used = r.U();
    auto& f = AcctCliGet()->features;
    auto it = std::lower_bound(f.begin(), f.end(), id, [](const AcctCliFeature& a, uint32_t k) { return a.id < k; });
    // A new id goes in at its sorted place, so id 5 lands between 2 and 7; a known id is
    // overwritten and never occurs twice.
    if (it == f.end() || it->id != id) it = f.insert(it, AcctCliFeature{id, 0, 0});
    it->count = count;
    it->used = used;
    // Receivers get the address of this local array, so one that needs the values after the
    // broadcast has to copy them.
    const uint32_t p[3] = {id, count, used};
    FrameBroadcast(ACCTCLI_NOTE_FEATURE, reinterpret_cast<uintptr_t>(p), 0);
    return nullptr;
}

Why Unlock17(Rd& r) {
    AcctCliGet()->unlocks.ClearUnlock(r.U());
    return nullptr;
}

Why Drop18(Rd& r) {
    return AcctCliGet()->unlocks.DropUpgrade(r.U()) ? nullptr : "PvP upgrade id above 389";
}

Why Skill19(Rd& r) {
    AcctCliGet()->unlocks.ClearSkill(r.U());
    return nullptr;
}

Why Text23(Rd& r) {
    std::u16string t;
    for (uint32_t i = 0; i < 122; ++i) {
        char16_t c;
        std::memcpy(&c, r.p + 2 * i, 2);
        if (!c) break;
        t.push_back(c);
    }
    FrameBroadcast(ACCTCLI_NOTE_TEXT, reinterpret_cast<uintptr_t>(t.c_str()), 0);
    return nullptr;
}

Why Unlock24(Rd& r) {
    uint32_t id = r.U();
    // Reads inside braces run left to right by the language's rules; as function arguments their
    // order would not be fixed.
    uint32_t values[3] = {r.U(), r.U(), r.U()};
    uint32_t quiet = r.U();
    AcctCliGet()->unlocks.SetUnlock(id, values, quiet);
    return nullptr;
}

Why Unlocks25(Rd& r) {
    std::vector<uint32_t> w = r.Words(8);
    AcctCliGet()->unlocks.ReplaceUnlocks(w.data(), (uint32_t)w.size());
    return nullptr;
}

Why Upgrade26(Rd& r) {
    uint32_t id = r.U(), quiet = r.U();
    std::vector<uint32_t> w = r.Words(0);
    return AcctCliGet()->unlocks.SetUpgrade(id, quiet, w.data(), (uint32_t)w.size()) ? nullptr
                                                                                      : "PvP upgrade id above 389";
}

Why Stage27(Rd& r) {
    uint32_t id = r.U();
    std::vector<uint32_t> w = r.Words(0);
    return AcctCliGet()->unlocks.StageUpgrade(id, w.data(), (uint32_t)w.size()) ? nullptr
                                                                                 : "PvP upgrade id above 389";
}

Why Commit28(Rd&) {
    AcctCliGet()->unlocks.Commit();
    return nullptr;
}

Why Skill29(Rd& r) {
    uint32_t id = r.U(), quiet = r.U();
    AcctCliGet()->unlocks.SetSkill(id, quiet);
    return nullptr;
}

Why Skills30(Rd& r) {
    std::vector<uint32_t> w = r.Words(128);
    AcctCliGet()->unlocks.ReplaceSkills(w.data(), (uint32_t)w.size());
    return nullptr;
}

// Each instantiation wraps one reader as a plain function for the table. The code word is consumed
// here, so F starts at the first field. A reason returned by F is logged, and the result is 1
// either way.
template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd r{static_cast<const uint8_t*>(record)};
    uint32_t code = r.U();
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Account message %u dropped: %s", code, why);
    return 1;
}

// After the code comes one descriptor word for a single field and two for a counted list, in the
// order the reader takes them.
const uint32_t k16[] = {16, 0x204, 0x204, 0x204};
const uint32_t k17[] = {17, 0x104};
const uint32_t k18[] = {18, 0x204};
const uint32_t k19[] = {19, 0x204};
const uint32_t k23[] = {23, 0x7A17};
const uint32_t k24[] = {24, 0x104, 0x104, 0x404, 0x404, 0x104};
const uint32_t k25[] = {25, 0x82B, 0x6};
const uint32_t k26[] = {26, 0x204, 0x104, 0x400C, 0x404};
const uint32_t k27[] = {27, 0x204, 0x400C, 0x404};
const uint32_t k28[] = {28};
const uint32_t k29[] = {29, 0x204, 0x104};
const uint32_t k30[] = {30, 0x802B, 0x6};

// The code number selects the k array and its word count, 4 for message 16, so a new message needs
// both an array and a row.
#define E(code, fn) {k##code, (uint32_t)(sizeof(k##code) / 4), Handle<fn>}
const MsgRecvEntry kRecv[] = {
    E(16, Feature16), E(17, Unlock17),  E(18, Drop18),   E(19, Skill19),  E(23, Text23),  E(24, Unlock24),
    E(25, Unlocks25), E(26, Upgrade26), E(27, Stage27),  E(28, Commit28), E(29, Skill29), E(30, Skills30),
};
#undef E

}  // namespace

AcctCliContext* AcctCliGet() {
    auto* ctx = static_cast<AcctCliContext*>(PropGetSlot(ACCTCLI_SLOT));
    ASSERT(ctx != nullptr);
    return ctx;
}

void* AcctCliCreate() { return new AcctCliContext(); }

void AcctCliDestroy(void* context) {
    auto* ctx = static_cast<AcctCliContext*>(context);
    // Clear announces each template it removes, while the store's destructor releases them
    // silently, so this must come before the delete.
    ctx->templates.Clear();
    delete ctx;
}

void AcctCliReset() {
    AcctCliContext* c = AcctCliGet();
    c->features.clear();
    c->unlocks.ResetStaging();
}

uint32_t AcctCliFeatureGetCount(uint32_t id) {
    const AcctCliFeature* f = FindFeature(id);
    return f ? f->count : 0;
}

uint32_t AcctCliFeatureGetAvailable(uint32_t id) {
    const AcctCliFeature* f = FindFeature(id);
    // The comparison protects the unsigned subtraction: 5 used of 3 gives 0 instead of wrapping
    // round, and an unknown id gives 0 too.
    return f && f->used < f->count ? f->count - f->used : 0;
}

const MsgRecvEntry* AcctCliMsgRecvTable(uint32_t* count) {
    *count = (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}

void AcctCliMsgRegister(uint32_t channel) {
    uint32_t count;
    const MsgRecvEntry* recv = AcctCliMsgRecvTable(&count);
    MsgChannelRegister(channel, 0, nullptr, 0, recv, count);
}

// ------------------------------------------------------------ templates

void AcctCliTemplateLoadKind(uint32_t kind) { Store().LoadKind(kind); }
int  AcctCliTemplateIsKindLoaded(uint32_t kind) { return Store().IsLoaded(kind); }
void AcctCliTemplateUnload(uint32_t kind) { Store().UnloadKind(kind); }
// Start with a cursor of 0 and pass it back unchanged; the call that finds nothing more returns 0
// and resets it.
int  AcctCliTemplateEnum(uint32_t kind, uint32_t folder, uint32_t* cursor) {
    return Store().NextEntry(kind, folder, cursor);
}
int AcctCliTemplateEnumFolders(uint32_t kind, const char16_t* name, uint32_t* cursor) {
    return Store().FindFolder(kind, name, cursor);
}
const char16_t* AcctCliTemplateGetFolderPath(uint32_t folder) { return Store().GetFolderPath(folder); }
const char16_t* AcctCliTemplateGetName(uint32_t id) { return Store().GetName(id); }
// The result is the plain kind, 0 for skills and 1 for equipment.
uint32_t        AcctCliTemplateGetFlags(uint32_t id) { return Store().GetKind(id); }
void AcctCliTemplateGetRootPath(uint32_t kind, char16_t* out) { AcctCliTemplateStore::GetKindPath(kind, out); }

int AcctCliTemplateDecodeSkills(uint32_t id, SkillTemplate* out, uint32_t* status) {
    // The store asserts that status is not null, so a caller that passes none gets this local.
    uint32_t local;
    return Store().GetSkills(id, out, status ? status : &local);
}
int AcctCliTemplateDecodeEquipment(uint32_t id, EquipTemplate* out, uint32_t* status) {
    uint32_t local;
    return Store().GetEquipment(id, out, status ? status : &local);
}
int AcctCliTemplateSaveSkills(uint32_t folder, const char16_t* name, const SkillTemplate* data, uint32_t* status) {
    uint32_t local;
    return Store().SaveSkills(folder, name, data, 1, status ? status : &local);
}
int AcctCliTemplateSaveEquipment(uint32_t folder, const char16_t* name, const EquipTemplate* data,
                                 uint32_t* status) {
    uint32_t local;
    return Store().SaveEquipment(folder, name, data, 1, status ? status : &local);
}
int AcctCliTemplateRename(uint32_t id, const char16_t* newName, uint32_t* status) {
    uint32_t local;
    return Store().Rename(id, newName, status ? status : &local);
}
int AcctCliTemplateDelete(uint32_t id, uint32_t* status) {
    uint32_t local;
    return Store().Delete(id, status ? status : &local);
}

