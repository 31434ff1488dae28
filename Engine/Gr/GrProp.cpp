// Device properties: three property sets per device, one of them active,
// and the pending-change mask handed to the back end as one command.
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrDeviceInternal.h"

namespace {

constexpr const char* kSrc = "GrProp";

// Pending bit of each property when it changes in the active set.
constexpr uint32_t kPendingBit[GR_PROP_COUNT] = {
    0x1,    0x4,    0x8,    0x10,    0x20,  0x100, 0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0,     0,     0,     0,     0,     0,      0,      0,      0,
};

// Writes a value and flags it as set. A pending bit is raised only for the active set, and even
// when the value is unchanged. Several properties can share a bit (6 and 7 both raise 0x400), and
// those from 17 on raise none.
void Store(GrDevice* d, uint32_t set, uint32_t id, uint32_t value, bool mark) {
    d->props[set].values[id] = value;
    d->props[set].setMask |= 1u << id;
    if (mark && set == d->activeSet) d->pending |= kPendingBit[id];
}

// A property that was never set reads as 0.
uint32_t Value(const GrDevice* d, uint32_t set, uint32_t id) {
    const GrPropSet& s = d->props[set];
    return (s.setMask >> id) & 1 ? s.values[id] : 0;
}

// Outside a frame the getters first send what is pending, then read, so they see values stored
// through the Ddi setters during that flush. Inside a frame they read without flushing.
void ApplyOutsideFrame(GrDevice* d) {
    if (!d->frameOpen) GrDeviceApplyChanges(d);
}

}  // namespace

void GrDevicePropsInit(GrDevice* d) {
    memset(d->props, 0, sizeof(d->props));
    for (auto& s : d->props) {
        // Property 9 starts as set in each property set, with the same 3 that
        // GrDeviceGetMaterialLevel falls back to.
        s.values[9] = 3;
        s.setMask = 1u << 9;
    }
    d->activeSet = GR_PROP_NO_SET;
    d->pending = GR_PENDING_ALL;
}

// Copies the sets and the selection but leaves d's own pending mask alone.
void GrDevicePropsCopy(GrDevice* d, const GrDevice* parent) {
    memcpy(d->props, parent->props, sizeof(d->props));
    d->activeSet = parent->activeSet;
}

uint32_t GrDeviceApplyChanges(GrDevice* d) {
    if (!d->pending) return 1;
    auto* c = static_cast<DdiCmdWord*>(GrDeviceAppendCommand(d->id, 2, sizeof(DdiCmdWord)));
    c->hdr.opcode = DDI_APPLY_PROPS;
    // The command carries only the mask; the values can be read through DdiDeviceGetProp.
    c->value = d->pending;
    const uint32_t r = GrDeviceFlushCommands(d);
    // After a failed flush the mask stays, so the next apply sends it again.
    if (r) d->pending = 0;
    return r;
}

uint32_t GrDeviceGetProp(HGrDevice device, uint32_t set, uint32_t id) {
    ASSERT_AT(set < GR_PROP_SETS && id < GR_PROP_COUNT, kSrc, 61);
    GrDevice* d = GrDeviceGet(device);
    ApplyOutsideFrame(d);
    return Value(d, set, id);
}

uint32_t GrDeviceGetActiveProp(HGrDevice device, uint32_t id) {
    ASSERT_AT(id < GR_PROP_COUNT, kSrc, 68);
    GrDevice* d = GrDeviceGet(device);
    ApplyOutsideFrame(d);
    return d->activeSet == GR_PROP_NO_SET ? 0 : Value(d, d->activeSet, id);
}

uint32_t GrDeviceGetActivePropSet(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    ApplyOutsideFrame(d);
    return d->activeSet;
}

void GrDeviceSetProp(HGrDevice device, uint32_t set, uint32_t id, uint32_t value) {
    ASSERT_AT(set < GR_PROP_SETS && id < GR_PROP_COUNT, kSrc, 81);
    // These two ids are refused here but accepted by DdiDeviceSetProp.
    ASSERT_AT(id != 23 && id != 24, kSrc, 82);
    Store(GrDeviceGet(device), set, id, value, true);
}

void GrDeviceSetActivePropSet(HGrDevice device, uint32_t set) {
    ASSERT_AT(set < GR_PROP_SETS, kSrc, 87);
    GrDevice* d = GrDeviceGet(device);
    if (set == d->activeSet) return;
    d->activeSet = set;
    // Any property may differ between two sets, so all are marked; nothing is sent until the next
    // apply.
    d->pending = GR_PENDING_ALL;
}

uint32_t GrDeviceValidate(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 96);
    return GrDeviceApplyChanges(d);
}

uint32_t GrDeviceGetMaterialLevel(uint32_t deviceId) {
    const GrDevice* d = GrDeviceById(deviceId);
    if (d->activeSet == GR_PROP_NO_SET) return 3;
    const GrPropSet& s = d->props[d->activeSet];
    return (s.setMask >> 9) & 1 ? s.values[9] : 3;
}

uint32_t GrDeviceGetPendingMask(HGrDevice device) { return GrDeviceGet(device)->pending; }

uint32_t DdiDeviceGetProp(uint32_t device, uint32_t prop, uint32_t* value) {
    const GrDevice* d = GrDeviceById(device);
    ASSERT_AT(d->activeSet < GR_PROP_SETS && prop < GR_PROP_COUNT, kSrc, 111);
    const GrPropSet& s = d->props[d->activeSet];
    // An unset property returns 0 and leaves *value untouched, so the caller can tell it from a
    // stored 0.
    if (!((s.setMask >> prop) & 1)) return 0;
    *value = s.values[prop];
    return 1;
}

uint32_t DdiDeviceGetActivePropSet(uint32_t device, uint32_t* set) {
    const GrDevice* d = GrDeviceById(device);
    if (d->activeSet == GR_PROP_NO_SET) return 0;
    *set = d->activeSet;
    return 1;
}

// With mark 0 the value is stored without raising a pending bit.
void DdiDeviceSetProp(uint32_t device, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark) {
    ASSERT_AT(set < GR_PROP_SETS && prop < GR_PROP_COUNT, kSrc, 126);
    Store(GrDeviceById(device), set, prop, value, mark != 0);
}

void DdiDeviceSelectPropSet(uint32_t device, uint32_t set, uint32_t mark) {
    ASSERT_AT(set < GR_PROP_SETS, kSrc, 131);
    GrDevice* d = GrDeviceById(device);
    if (set == d->activeSet) return;
    d->activeSet = set;
    // Without mark, the switch leaves the pending mask as it was.
    if (mark) d->pending = GR_PENDING_ALL;
}
