// Id objects, the per-kind id tables and the per-device loaded-id records.
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/IdMgr.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/grint.h"

// Hands out ids from one table per kind and tells devices when an id they hold goes away.
// Registering puts an object in its kind's table; devices mark ids as loaded, and unregistering
// queues a release command for each marked device above 0 before the id goes back to the table.
// Texture requests collect as one bit per id in the device's record and are sent and cleared by
// separate calls. The tag table gives the handle key per kind; some kinds share a key, so
// resolving a handle also compares the object's kind.
const uint32_t GrIdTagTable[GR_ID_KIND_COUNT] = {
    0, GR_KEY_DEVICE, GR_KEY_GEOMETRY, 0, GR_KEY_GEOMETRY, 0, GR_KEY_MODEL, GR_KEY_PERF_GRAPH,
    0, GR_KEY_MATERIAL_PROGRAM, GR_KEY_MATERIAL_PROGRAM, 0,
};

namespace {

constexpr const char* kSrc = "GrId";

struct GrIdDeviceRecord {
    Array<uint32_t> loaded[GR_ID_KIND_COUNT];
    Array<uint32_t> requests{64};
    GrIdDeviceRecord() {
        for (auto& a : loaded) a.step = 64;
    }
};

// Built on the first call, so an object registered while another file's statics are being
// initialised still finds its table. GrIdLookup depends on the null entry placed first in each
// table.
IdMgr* Tables() {
    static IdMgr* tables = [] {
        auto* t = new IdMgr[GR_ID_KIND_COUNT];
        for (uint32_t k = 0; k < GR_ID_KIND_COUNT; ++k) IdMgrAlloc(&t[k], nullptr);  // id 0 is none
        return t;
    }();
    return tables;
}

Array<GrIdDeviceRecord> g_records{64};
bool                     g_anyLoaded[GR_ID_KIND_COUNT] = {};

// Adds records on demand, so marking or requesting needs no earlier set-up call for the device.
// Growth may move the array: don't keep the pointer across a call that can add records.
GrIdDeviceRecord* Record(uint32_t device) {
    if (g_records.count <= device) ArrayAdjustSizeChunked(&g_records, device + 1, device + 1);
    return &g_records.data[device];
}

// Id 70 is bit 6 of word 2, so the array must hold at least 3 words before the write.
void SetBit(Array<uint32_t>* bits, uint32_t id) {
    ArrayGrowTo4(bits, id / 32 + 1, true);
    bits->data[id / 32] |= 1u << (id % 32);
}

// Tells whether the bit was set and clears it in the same step, so a second release of the same id
// queues nothing.
bool TestAndClear(Array<uint32_t>* bits, uint32_t id) {
    if (id / 32 >= bits->count) return false;
    uint32_t& w = bits->data[id / 32];
    const uint32_t m = 1u << (id % 32);
    if (!(w & m)) return false;
    w &= ~m;
    return true;
}

bool Test(const Array<uint32_t>& bits, uint32_t id) {
    return id / 32 < bits.count && (bits.data[id / 32] & (1u << (id % 32)));
}

void FreeArray(Array<uint32_t>* a) { ArrayAdjustSize(a, 0, 0); }

}  // namespace

GrIdObject::GrIdObject() = default;

GrIdObject::GrIdObject(uint32_t k) { GrIdRegister(this, k); }

GrIdObject::~GrIdObject() {
    // Kind and id are valid together or unset together; an object that was never registered, or
    // was already unregistered, skips the table work.
    ASSERT_AT((kind < GR_ID_KIND_COUNT) == (id != GR_ID_INVALID), "grint", 71);
    if (kind < GR_ID_KIND_COUNT) GrIdUnregister(this);
}

void GrIdRegister(GrIdObject* object, uint32_t kind) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 76);
    ASSERT_AT(object->kind == GrIdKindUnregistered && object->id == GR_ID_INVALID, kSrc, 77);
    object->id = IdMgrAlloc(&Tables()[kind], object);
    object->kind = kind;
}

void GrIdUnregister(GrIdObject* object) {
    ASSERT_AT(object->id != GR_ID_INVALID && object->kind < GR_ID_KIND_COUNT, kSrc, 83);
    // Must come before IdMgrFree: once the id is free a new object can receive it, and it would
    // inherit this object's loaded marks.
    GrIdRelease(object->kind, object->id);
    IdMgrFree(&Tables()[object->kind], object->id);
    object->id = GR_ID_INVALID;
    object->kind = GrIdKindUnregistered;
}

GrIdObject* GrIdObjectFromHandle(uint32_t kind, Handle handle) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 91);
    auto* object = static_cast<GrIdObject*>(HandleGet(handle, GrIdTagTable[kind]));
    ASSERT_AT(object, kSrc, 93);
    if (object->kind != kind) {
        LogMsgA(LOG_LEVEL_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", kind, object->kind);
        EdAssertFail("object->kind == kind", kSrc, 96);
    }
    return object;
}

GrIdObject* GrIdLookup(uint32_t kind, uint32_t id) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 102);
    const IdMgr* t = &Tables()[kind];
    ASSERT_AT(id < IdMgrCount(t), kSrc, 104);
    if (id == 0) return nullptr;
    auto* object = static_cast<GrIdObject*>(IdMgrPeek(t, id));
    if (!object) {
        LogMsgA(LOG_LEVEL_ERROR, "Dereferenced id object of type %u is null.\n", kind);
        EdAssertFail("object", kSrc, 109);
    }
    ASSERT_AT(object->kind == kind, kSrc, 111);
    return object;
}

// The lenient counterpart of GrIdLookup: an id past the table's end or an empty slot gives null
// without an error.
GrIdObject* GrIdPeek(uint32_t kind, uint32_t id) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 116);
    const IdMgr* t = &Tables()[kind];
    return id < IdMgrCount(t) ? static_cast<GrIdObject*>(IdMgrPeek(t, id)) : nullptr;
}

uint32_t GrIdTableCount(uint32_t kind) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 122);
    return IdMgrCount(&Tables()[kind]);
}

void DdiIdSetLoaded(uint32_t device, uint32_t kind, uint32_t id) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 127);
    SetBit(&Record(device)->loaded[kind], id);
    // Stays set after the ids are released; it is a shortcut for kinds that no device has loaded,
    // not a count.
    g_anyLoaded[kind] = true;
}

uint32_t GrIdIsLoaded(uint32_t device, uint32_t kind, uint32_t id) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 133);
    return device < g_records.count && Test(g_records.data[device].loaded[kind], id);
}

void GrIdRelease(uint32_t kind, uint32_t id) {
    ASSERT_AT(kind < GR_ID_KIND_COUNT, kSrc, 138);
    if (!g_anyLoaded[kind]) return;
    // Counts down to 1 and leaves out record 0: with 3 records it visits 2, then 1. With no
    // records the test fails at once.
    for (uint32_t d = g_records.count; d-- > 1;) {
        if (!TestAndClear(&g_records.data[d].loaded[kind], id)) continue;
        auto* r = static_cast<DdiCmdReleaseId*>(GrDeviceAppendCommand(d, 0, sizeof(DdiCmdReleaseId)));
        r->hdr.opcode = DDI_RELEASE_ID;
        r->kind = kind;
        r->id = id;
    }
}

void GrIdRequest(uint32_t device, uint32_t count, const uint32_t* ids, uint32_t mask) {
    GrIdDeviceRecord* rec = Record(device);
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] == GR_ID_INVALID) continue;
        // The mask selects entries by position for up to 31 ids: with 3 ids and mask 5, entries 0
        // and 2 are requested. Longer lists ignore the mask.
        if (count <= 31 && !(mask & (1u << i))) continue;
        SetBit(&rec->requests, ids[i]);
    }
}

void GrIdSendRequests(uint32_t device) {
    if (device >= g_records.count) return;
    const Array<uint32_t>& bits = g_records.data[device].requests;
    if (!bits.count) return;
    const uint32_t n = bits.count;
    // The command is 12 bytes of fixed part followed by the bit words, so 3 words make 24 bytes.
    // The bits stay set until GrIdClearRequests.
    auto* r = static_cast<DdiCmdTextureRequests*>(GrDeviceAppendCommand(device, 1, 12 + 4 * n));
    r->hdr.opcode = DDI_TEXTURE_REQUESTS;
    r->count = n;
    memcpy(r + 1, bits.data, 4 * n);
}

void GrIdClearRequests(uint32_t device) {
    if (device >= g_records.count) return;
    Array<uint32_t>& bits = g_records.data[device].requests;
    // Zeroes the words but keeps their count, so a later send still carries the same number of
    // words.
    if (bits.count) memset(bits.data, 0, 4 * bits.count);
}

void GrIdNotifyTextureRect(uint32_t textureId, const uint32_t rect[4]) {
    if (!g_anyLoaded[GR_ID_TEXTURE] || g_records.count < 2) return;
    for (uint32_t d = g_records.count; d-- > 1;) {
        if (!Test(g_records.data[d].loaded[GR_ID_TEXTURE], textureId)) continue;
        auto* r = static_cast<DdiCmdTextureRect*>(GrDeviceAppendCommand(d, 1, sizeof(DdiCmdTextureRect)));
        r->hdr.opcode = DDI_TEXTURE_RECT;
        r->textureId = textureId;
        r->left = rect[0];
        r->top = rect[1];
        r->right = rect[2];
        r->bottom = rect[3];
    }
}

// Empties the arrays but keeps the record, so the indexes of other devices stay valid. No release
// commands are queued.
void GrIdDeviceClosed(uint32_t device) {
    if (device >= g_records.count) return;
    GrIdDeviceRecord* rec = &g_records.data[device];
    for (auto& a : rec->loaded) FreeArray(&a);
    FreeArray(&rec->requests);
}
