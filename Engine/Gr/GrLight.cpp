// Lights, light zones and the device light slots.
#include "Engine/Gr/GrLight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr const char* kSrc = "GrLight";
constexpr float kInf = std::numeric_limits<float>::infinity();

// The index is the device's slot number and stays with the entry as the order changes. The holder
// is the light whose uploaded values the slot still carries, or null.
struct Slot {
    uint32_t index;
    GrLight* holder;
};

// The slot table in least-recently-used order (front = least recently used).
struct Slots {
    Slot order[32];
    Slots() { Reset(); }
    void Reset() {
        for (uint32_t i = 0; i < 32; ++i) order[i] = {i, nullptr};
    }
    uint32_t Find(uint32_t index) const {
        for (uint32_t i = 0; i < 32; ++i)
            if (order[i].index == index) return i;
        return 32;
    }
    // Rotates instead of swapping, so the other entries keep their relative age: moving position 2
    // to the back shifts 3 to 31 down by one.
    void MoveTo(uint32_t at, bool back) {
        const Slot s = order[at];
        if (back) {
            for (uint32_t i = at; i + 1 < 32; ++i) order[i] = order[i + 1];
            order[31] = s;
        } else {
            for (uint32_t i = at; i > 0; --i) order[i] = order[i - 1];
            order[0] = s;
        }
    }
};

Slots& Table() {
    static Slots s;
    return s;
}

GrLightZone* g_default = nullptr;
GrLightZone* g_current = nullptr;
Handle       g_defaultHandle = nullptr;
uint32_t     g_frameMax = 0;

PartitionEntry* EntryOf(void* object) { return &static_cast<GrLight*>(object)->partitionEntry; }

// The light leaves its slot: the slot has no holder and becomes the least recently used.
void Invalidate(GrLight* l) {
    // The light's slot number is only a hint, since another light may have taken the slot later.
    // The holder check keeps a stale number, or the initial 0, from freeing another light's slot.
    Slots& t = Table();
    const uint32_t at = t.Find(l->slot);
    if (at < 32 && t.order[at].holder == l) {
        t.order[at].holder = nullptr;
        t.MoveTo(at, false);
    }
}

void Unlist(GrLightZone* z, GrLight* l) {
    if (!l->listed) return;
    z->lights.erase(std::remove(z->lights.begin(), z->lights.end(), l), z->lights.end());
    l->listed = false;
}

// A directional light goes in front of the older ones, a point light behind everything. SelectZone
// hands out slots in this order, so directional lights come first when slots run short.
void List(GrLightZone* z, GrLight* l) {
    if (l->listed) return;
    if (l->kind == 0) z->lights.insert(z->lights.begin(), l);
    else z->lights.push_back(l);
    l->listed = true;
}

// Puts a light where SelectZone looks for it: nowhere when disabled, in the partition for a point
// light of finite range in a bounded zone, otherwise in the list. It has to run after a change of
// enabled flag, range or point light position.
void File(GrLightZone* z, GrLight* l) {
    const bool point = l->kind == 1;
    if (!l->enabled) {
        Unlist(z, l);
        if (point && z->partition) PartitionRemove(z->partition, l);
        return;
    }
    if (point && z->partition && std::isfinite(l->range)) {
        Unlist(z, l);
        PartitionPlaceCircle(z->partition, l, l->position.x, l->position.y, l->range);
        return;
    }
    if (point && z->partition) PartitionRemove(z->partition, l);
    List(z, l);
}

// The factor is 1/255: a channel of 51 at intensity 2 gives about 0.4. Nothing is clamped, so a
// high intensity can go above 1.
void Colour(float out[3], const uint8_t c[3], float intensity) {
    for (int i = 0; i < 3; ++i) out[i] = float(c[i]) * intensity * 0.003921569f;
}

GrLightZone* NewZone(uint32_t flags) {
    auto* z = new GrLightZone();
    z->flags = flags;
    return z;
}

GrLightZone* DefaultZone() {
    if (!g_default) {
        g_default = NewZone(0);
        HandleObjectAddRef(g_default);  // held by the process
    }
    if (!g_current) g_current = g_default;
    return g_default;
}

GrLight* NewLight(GrLightZone* z, int32_t kind, const uint8_t color[3], float intensity) {
    auto* l = new GrLight();
    l->kind = kind;
    Colour(l->diffuse, color, intensity);
    // The class gives these two fields no initial value, and File reads the range. Being infinite,
    // they keep a new point light in the zone's list until GrLightSetRange gives it a finite
    // range.
    l->falloffStart = kInf;
    l->range = kInf;
    // The light keeps its zone alive. ~GrLight gives this reference back, except for cloned
    // lights, which never took one.
    HandleObjectAddRef(z);
    l->zone = z;
    Invalidate(l);
    File(z, l);
    return l;
}

Handle MakeHandle(GrLight* l) {
    ASSERT_AT(PropIsInteractive(), kSrc, 126);
    return HandleCreate(l, "HGrLight", GR_KEY_LIGHT);
}

// Gives the light a slot outside the used mask (32: none) and uploads it when needed.
uint32_t Bind(GrLight* l, uint32_t device, uint32_t used) {
    Slots& t = Table();
    uint32_t at = t.Find(l->slot);
    // The slot still carries this light's values, so no command is sent. That is why the setters
    // call Invalidate when they change a light: otherwise the old values would stay in use.
    if (at < 32 && t.order[at].holder == l) {
        t.MoveTo(at, true);
        return l->slot;
    }
    // The former slot is tried first, if it has no holder and is outside the mask. Otherwise the
    // least recently used slot outside the mask is taken, even from another light, which then
    // fails the holder check on its next Bind and is uploaded again.
    if (!(at < 32 && !t.order[at].holder && !(used & (1u << l->slot)))) {
        at = 32;
        for (uint32_t i = 0; i < 32; ++i)
            if (!(used & (1u << t.order[i].index))) {
                at = i;
                break;
            }
        if (at == 32) return 32;
    }
    t.order[at].holder = l;
    l->slot = t.order[at].index;
    t.MoveTo(at, true);
    auto* r = static_cast<DdiCmdLight*>(GrDeviceAppendCommand(device, 2, sizeof(DdiCmdLight)));
    r->hdr.opcode = DDI_LIGHT;
    r->slot = l->slot;
    r->kind = uint32_t(l->kind);
    for (int i = 0; i < 3; ++i) {
        r->diffuse[i] = l->diffuse[i];
        r->ambient[i] = l->ambient[i];
    }
    r->position[0] = l->position.x;
    r->position[1] = l->position.y;
    r->position[2] = l->position.z;
    r->falloffStart = l->falloffStart;
    r->range = l->range;
    return l->slot;
}

// Compares boxes with a strict test: a range of 5 at x = 0 against a centre of 8 and half size 3
// gives 8 < 8, so a light that just touches is left out. An infinite falloff start reaches
// everything, whatever the range.
bool Reaches(const GrLight* l, const GrBounds& b) {
    if (l->falloffStart == kInf) return true;
    const float r = l->range;
    return std::fabs(l->position.x - b.centre.x) < r + b.half.x && std::fabs(l->position.y - b.centre.y) < r + b.half.y &&
           std::fabs(l->position.z - b.centre.z) < r + b.half.z;
}

// True also covers a light that was skipped; false means only that no slot was left.
bool Apply(GrLight* l, uint32_t device, const GrBounds& b, uint32_t points, uint32_t* out, uint32_t* used) {
    if (l->kind == 1 && !points) return true;
    if (!Reaches(l, b)) return true;
    const uint32_t s = Bind(l, device, *used);
    if (s == 32) return false;
    *out |= 1u << s;
    *used |= 1u << s;
    return true;
}

bool SelectZone(GrLightZone* z, uint32_t device, const GrBounds& b, uint32_t points, uint32_t* out,
                uint32_t* used) {
    for (GrLight* l : z->lights) {
        ASSERT_AT(!(z->partition && l->kind == 1 && std::isfinite(l->range)), kSrc, 184);
        if (!Apply(l, device, b, points, out, used)) return false;
    }
    if (z->partition && points) {
        // The query square covers x and y only, so it can return lights too high or too low for
        // the model. Reaches, called by Apply, then tests all three axes.
        const float r[4] = {b.centre.x - b.radius, b.centre.y - b.radius, b.centre.x + b.radius,
                            b.centre.y + b.radius};
        Partition* p = z->partition;
        PartitionQueryRect(p, PartitionRectToCells(p, r));
        // A light filed in several of the cells is taken once: the stamp of
        // this gathering marks the lights already found.
        const uint32_t stamp = ++p->queryStamp;
        std::vector<GrLight*> found;
        for (PartitionCell* cell : p->result)
            for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
                auto* l = static_cast<GrLight*>(t->object);
                if (l->partitionEntry.stampA == stamp) continue;
                l->partitionEntry.stampA = stamp;
                found.push_back(l);
            }
        for (GrLight* l : found)
            if (!Apply(l, device, b, points, out, used)) return false;
    }
    return true;
}

void ZoneSetBounds(GrLightZone* z, const float rect[4], int32_t cellFactor) {
    for (int i = 0; i < 4; ++i) z->rect[i] = rect[i];
    z->cellFactor = cellFactor;
    if (z->partition) {
        PartitionClear(z->partition);
        delete z->partition;
    }
    z->partition = new Partition();
    PartitionConstruct(z->partition, EntryOf);
    PartitionInit(z->partition, rect, uint32_t(cellFactor));
    // File takes ranged point lights out of the zone's list while it moves them into cells, so the
    // loop has to walk a copy.
    const std::vector<GrLight*> now = z->lights;
    for (GrLight* l : now) File(z, l);
}

}  // namespace

GrLight::~GrLight() {
    // A light that goes while it holds a slot frees it, so that no later
    // light is taken for it and nothing is lit with the values it uploaded.
    Invalidate(this);
    if (zone) {
        Unlist(zone, this);
        if (zone->partition) PartitionRemove(zone->partition, this);
        if (!cloned) HandleObjectRelease(zone);
    }
}

GrLightZone::~GrLightZone() {
    // The copies go before the partition, because ~GrLight still reaches into this zone to leave
    // its list and cells.
    const std::vector<GrLight*> owned = copies;
    for (GrLight* l : owned) HandleObjectRelease(l);
    // The default is cleared first: when this zone is both default and current, the current zone
    // then becomes null instead of pointing at a destroyed object.
    if (g_default == this) g_default = nullptr;
    if (g_current == this) g_current = g_default;
    if (partition) {
        PartitionClear(partition);
        delete partition;
    }
}

GrLight* GrLightFromHandle(HGrLight light) {
    auto* l = HandleGetAs<GrLight>(light, GR_KEY_LIGHT);
    ASSERT_AT(l, kSrc, 245);
    return l;
}

GrLightZone* GrLightZoneFromHandle(HGrLightZone zone) {
    auto* z = HandleGetAs<GrLightZone>(zone, GR_KEY_LIGHT_ZONE);
    ASSERT_AT(z, kSrc, 251);
    return z;
}

HGrLight GrLightCreate(int32_t kind, const uint8_t color[3], float intensity) {
    ASSERT_AT(kind == 0 || kind == 1, kSrc, 256);
    return MakeHandle(NewLight(DefaultZone(), kind, color, intensity));
}

HGrLight GrLightCreateInZone(HGrLightZone zone, int32_t kind, const uint8_t color[3], float intensity) {
    ASSERT_AT(kind == 0 || kind == 1, kSrc, 261);
    return MakeHandle(NewLight(GrLightZoneFromHandle(zone), kind, color, intensity));
}

void GrLightDisable(HGrLight light) {
    GrLight* l = GrLightFromHandle(light);
    if (!l->enabled) return;
    Invalidate(l);
    // The flag has to change before File runs, since File reads it to take the light out of list
    // and partition.
    l->enabled = 0;
    File(l->zone, l);
}

void GrLightEnable(HGrLight light) {
    GrLight* l = GrLightFromHandle(light);
    if (l->enabled) return;
    Invalidate(l);
    l->enabled = 1;
    File(l->zone, l);
}

void GrLightSetDiffuse(HGrLight light, const uint8_t color[3], float intensity) {
    GrLight* l = GrLightFromHandle(light);
    // Giving up the slot makes the next Bind upload the new colour. File is not needed, as colour
    // does not affect where a light is kept.
    Invalidate(l);
    Colour(l->diffuse, color, intensity);
}

void GrLightSetAmbient(HGrLight light, const uint8_t color[3], float intensity) {
    GrLight* l = GrLightFromHandle(light);
    Invalidate(l);
    Colour(l->ambient, color, intensity);
}

void GrLightSetRange(HGrLight light, float falloffStart, float range) {
    GrLight* l = GrLightFromHandle(light);
    ASSERT_AT(l->kind == 1, kSrc, 294);
    if (l->falloffStart == falloffStart && l->range == range) return;
    Invalidate(l);
    l->falloffStart = falloffStart;
    l->range = range;
    File(l->zone, l);
}

void GrLightSetPosition(HGrLight light, const Vec3& position, uint32_t transform) {
    GrLight* l = GrLightFromHandle(light);
    ASSERT_AT(l->kind == 1, kSrc, 304);
    const Vec3 p = transform ? GrMatrixTransformPoint(*GrTransGetTop(GR_STACK_MODEL), position) : position;
    if (p.x == l->position.x && p.y == l->position.y && p.z == l->position.z) return;
    Invalidate(l);
    l->position = p;
    File(l->zone, l);
}

void GrLightSetDirection(HGrLight light, const Vec3& direction, uint32_t transform) {
    GrLight* l = GrLightFromHandle(light);
    ASSERT_AT(l->kind == 0, kSrc, 314);
    Invalidate(l);
    Vec3 d = transform ? GrMatrixTransformVector(*GrTransGetTop(GR_STACK_MODEL), direction) : direction;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A directional light keeps its direction in the position field. {0, 3, 4} has length 5 and
    // becomes {0, 0.6, 0.8}; a zero vector is stored unchanged, which avoids dividing by zero.
    if (len > 0.0f) d = {d.x / len, d.y / len, d.z / len};
    l->position = d;
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    ASSERT_AT(PropIsInteractive(), kSrc, 323);
    return HandleCreate(NewZone(flags), "HGrLightZone", GR_KEY_LIGHT_ZONE);
}

// No reference is taken here. ~GrLightZone puts the current zone back to the default when the
// selected one is destroyed.
void GrLightZoneSelect(HGrLightZone zone) { g_current = GrLightZoneFromHandle(zone); }

HGrLightZone GrLightZoneSelectDefault() {
    GrLightZone* z = DefaultZone();
    g_current = z;
    // One handle on the default zone for the process, made on first use.
    if (!g_defaultHandle) g_defaultHandle = HandleCreate(z, "HGrLightZone", GR_KEY_LIGHT_ZONE);
    return g_defaultHandle;
}

GrLightZone* GrLightZoneGetCurrent() { return g_current; }
GrLightZone* GrLightZoneGetDefault() { return DefaultZone(); }

void GrLightZoneSetBounds(HGrLightZone zone, const float rect[4], int32_t cellFactor) {
    ZoneSetBounds(zone ? GrLightZoneFromHandle(zone) : DefaultZone(), rect, cellFactor);
}

HGrLightZone GrLightZoneClone(HGrLightZone zone) {
    GrLightZone* s = GrLightZoneFromHandle(zone);
    GrLightZone* c = NewZone(s->flags);
    Handle h = HandleCreate(c, "HGrLightZone", GR_KEY_LIGHT_ZONE);
    for (int i = 0; i < 4; ++i) c->rect[i] = s->rect[i];
    c->cellFactor = s->cellFactor;
    if (s->partition) ZoneSetBounds(c, s->rect, s->cellFactor);
    // Listed and partitioned lights are gathered together, and the search drops a light met in
    // several cells. Disabled lights are in neither place, so a clone does not receive them.
    std::vector<GrLight*> all = s->lights;
    if (s->partition)
        for (const PartitionCell& cell : s->partition->cells)
            for (IPartition::Tag* t = PartitionCellFirst(&cell); t; t = PartitionCellNext(&cell, t)) {
                auto* l = static_cast<GrLight*>(t->object);
                if (std::find(all.begin(), all.end(), l) == all.end()) all.push_back(l);
            }
    for (GrLight* l : all) {
        auto* n = new GrLight();
        n->kind = l->kind;
        std::copy(l->diffuse, l->diffuse + 3, n->diffuse);
        std::copy(l->ambient, l->ambient + 3, n->ambient);
        n->position = l->position;
        n->falloffStart = l->falloffStart;
        n->range = l->range;
        n->enabled = l->enabled;
        // Only a preference for Bind: the copy is not the slot's holder, so its own values are
        // uploaded when it is first bound.
        n->slot = l->slot;
        n->zone = c;
        n->cloned = true;
        HandleObjectAddRef(n);
        c->copies.push_back(n);
        File(c, n);
    }
    return h;
}

uint32_t GrLightSelectForModel(uint32_t device, GrLightZone* zone, const GrBounds& b, uint32_t points,
                               uint32_t* out, uint32_t* used) {
    *out = 0;
    GrLightZone* z = zone ? zone : g_current;
    if (!z) return 1;
    bool ok = SelectZone(z, device, b, points, out, used);
    // The default zone's lights are added unless the zone is isolated, is itself the default, or
    // has run out of slots. The used mask carries over, so the second pass does not evict lights
    // of the first.
    if (ok && z != g_default && !(z->flags & 1) && g_default) ok = SelectZone(g_default, device, b, points, out, used);
    const uint32_t n = uint32_t(__builtin_popcount(*out));
    if (n > g_frameMax) g_frameMax = n;
    return ok ? 1 : 0;
}

// Forgets what the slots contain but keeps their order and the lights' slot numbers, so a light is
// uploaded again on its next Bind and may get its former slot back.
void GrLightResetSlots(uint32_t) {
    GrUpkeepNote("GrLightResetSlots");
    for (Slot& s : Table().order) s.holder = nullptr;
}

uint32_t GrLightTakeFrameMax() {
    GrUpkeepNote("GrLightTakeFrameMax");
    const uint32_t m = g_frameMax;
    g_frameMax = 0;
    return m;
}

const GrLight* GrLightSlotHolder(uint32_t slot) {
    const Slots& t = Table();
    const uint32_t at = t.Find(slot);
    return at < 32 ? t.order[at].holder : nullptr;
}

void GrLightResetAll() {
    Table().Reset();
    // The globals are cleared before the handle is closed and the reference released, so a
    // destructor run by those calls does not find the zone still registered as default.
    if (g_defaultHandle) {
        Handle h = g_defaultHandle;
        g_defaultHandle = nullptr;
        HandleClose(h);
    }
    if (g_default) {
        GrLightZone* z = g_default;
        g_default = nullptr;
        HandleObjectRelease(z);
    }
    g_current = nullptr;
}
