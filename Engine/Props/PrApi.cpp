// The props layer object: construction and teardown, its tables, the
// questions other layers ask of it and the operations on single props.
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/PlaceholderPostProcTarget.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/PrInternal.h"
#include "Engine/Services/PartitionView.h"

namespace {
// A layer is one block of memory whose tables start with fixed first entries and are taken apart
// in an order that keeps the pointers between them valid. Callers name a prop by index, and At
// checks it before the prop is touched. Colour adjustments and texture procedures sit in shared
// tables, to which a prop keeps 16-bit indices. A setter finds or adds the entry, stores its index
// and, if the prop has a model, resets the work texture and applies the entry.
const char kSource[] = "PrApi";
// PropsCreateEmpty copies the distance that follows from this into the layer, so a new factor does
// not by itself change layers that already exist.
float gViewFactor = 1.0f;

PartitionEntry* EntryOf(void* object) { return &static_cast<IProps::Prop*>(object)->entry; }

IProps::Prop* At(const Props* props, uint32_t index) {
    ASSERT_AT(props && index < props->props.count, kSource, __LINE__);
    return props->props.data[index];
}

// Props live in pool memory, so the destructor is called by hand before the block goes back; the
// model and the texture name are given up first, while the fields can still be read.
void ReleaseProp(Props* props, IProps::Prop* prop) {
    if (prop->model) ModelClose(prop->model);
    MemFree(prop->textureName);
    prop->~Prop();
    PoolFree(&props->pool, prop);
}
}  // namespace

void  PropsSetViewFactor(float factor) { gViewFactor = factor == 0.0f ? 1.0f : factor; }
// A factor of 1 gives 21504; a factor of 2 would give 43008 and is held at 36864.
float PropsGetViewDistance() { return std::min(gViewFactor * 21504.0f, 36864.0f); }

Props* PropsCreateEmpty(const float rect[4]) {
    ASSERT_AT(rect, kSource, __LINE__);
    auto* props = new (MemAlloc(sizeof(Props), MEM_FLAG_ZERO, kSource, __LINE__)) Props;
    HashInit(&props->ids, offsetof(PropIdRecord, link), 16);
    HashInit(&props->files, offsetof(PropModelFile, link), 16);
    // Entry 0 of both tables means none: the searches start at 1, so the first real entry gets
    // index 1.
    ArrayAdd(&props->colors, PropColorAdjust{});
    ArrayAdd(&props->procs, static_cast<PropTextureProc*>(nullptr));
    props->viewDistance = PropsGetViewDistance();
    PartitionConstruct(&props->partition, EntryOf);
    PartitionSetupView(&props->partition, rect, kPropsCellMultiple, kPropsBaseMultiple, props->viewDistance);
    props->slot5 = PostProcGetTarget(3);
    return props;
}

void PropsDestroy(Props* props) {
    ASSERT_AT(props, kSource, __LINE__);
    // The partition's entries are embedded in the props, so it has to let go of them before the
    // props are freed; the file records go after the props that point at them.
    PartitionClear(&props->partition);
    for (IProps::Prop* prop : props->props) ReleaseProp(props, prop);
    ArrayTruncate(&props->props, 0);
    HashDeleteAll<PropModelFile>(&props->files);
    for (PropTextureProc* p : props->procs) delete p;
    HashDestroy(&props->ids);
    HashDestroy(&props->files);
    PoolDestroy(&props->pool);
    props->~Props();
    MemFree(props);
}

uint32_t PropsGetCount(const Props* props) {
    ASSERT_AT(props, kSource, __LINE__);
    return props->props.count;
}

HModel PropsGetModel(const Props* props, uint32_t index) {
    IProps::Prop* prop = At(props, index);
    return prop->model ? ModelAddRef(prop->model) : nullptr;
}

const char16_t* PropsGetModelName(const Props* props, uint32_t index) { return At(props, index)->file->name; }

void PropsExportSight(const Props* props, Array<PropSightInput>* out) {
    ASSERT_AT(props && out, kSource, __LINE__);
    for (uint32_t i = 0; i < props->props.count; ++i) {
        const IProps::Prop* p = props->props.data[i];
        // An id of -1 marks a prop without an id record; the closing index leads back to the prop.
        PropSightInput r{p->file->name,
                         p->position.x,
                         p->position.y,
                         p->position.z,
                         {p->forward.x, p->forward.y, p->forward.z},
                         {p->up.x, p->up.y, p->up.z},
                         p->scale,
                         p->idRecord ? int32_t(p->idRecord->id) : -1,
                         p->flags,
                         i};
        ArrayAdd(out, r);
    }
}

// The pointer is borrowed from the layer, and PropsImport fills the table only when told to keep
// the path inputs.
const uint16_t* PropsGetPathOwners(const Props* props, uint32_t* count) {
    ASSERT_AT(props && count, kSource, __LINE__);
    *count = props->owners.count;
    return props->owners.data;
}

void PropsGetPathInputs(const Props* props, Array<PropOutlinePoint>* outline, Array<PropPoint>* links) {
    ASSERT_AT(props && outline && links, kSource, __LINE__);
    if (props->outline.count)
        std::memcpy(ArrayAppend(outline, props->outline.count), props->outline.data,
                    props->outline.count * sizeof(PropOutlinePoint));
    if (props->links.count)
        std::memcpy(ArrayAppend(links, props->links.count), props->links.data, props->links.count * sizeof(PropPoint));
}

void PropsSetCubeMapSource(Props* props, PropsCubeMapFn source) {
    ASSERT_AT(props, kSource, __LINE__);
    props->cubeMap = std::move(source);
}

// ---------------------------------------------------------------- single props

void PropsSetFadeEnabled(Props* props, uint32_t on) {
    ASSERT_AT(props, kSource, __LINE__);
    // UpdateOpacity reads the inverted flag; with fading off a prop counts as not in the way, so
    // one already faded returns to full opacity over the following updates.
    props->fadeOff = on ? 0 : 1;
}

int32_t PropsFindById(const Props* props, uint32_t id) {
    ASSERT_AT(props, kSource, __LINE__);
    auto* r = static_cast<PropIdRecord*>(HashFindKey4(&props->ids, id));
    return r ? int32_t(r->index) : -1;
}

int PropsResetTexture(Props* props, uint32_t index, uint32_t slot) {
    IProps::Prop* prop = At(props, index);
    ASSERT_AT(slot < 6, kSource, __LINE__);
    return prop->model ? ModelResetTexture(prop->model, slot) : 0;
}

void PropsPlaySequence(Props* props, uint32_t index, uint32_t id, uint32_t flags) {
    IProps::Prop* prop = At(props, index);
    prop->sequenceId = id;
    prop->sequenceFlags = flags;
    if (prop->model) ModelPlaySequenceId(prop->model, id, flags);
}

namespace {
// The texture the colour and procedure operations work on: slot 2, else 1.
Handle ResetWorkTexture(IProps::Prop* prop, bool* slot2) {
    Handle texture = nullptr;
    ModelGetTexture(prop->model, 2, &texture, nullptr);
    uint32_t slot = 2;
    if (!texture) {
        ModelGetTexture(prop->model, 1, &texture, nullptr);
        slot = 1;
    }
    if (!texture) return nullptr;
    // The reset happens even when the caller then changes nothing, which is all that index 0 asks
    // for. The handle returned below is the caller's to close.
    ModelResetTexture(prop->model, slot);
    *slot2 = slot == 2;
    return texture;
}
}  // namespace

void PropsApplyColorAdjust(Props* props, IProps::Prop* prop) {
    ASSERT_AT(prop->model, "PrProp", __LINE__);
    bool slot2 = false;
    Handle texture = ResetWorkTexture(prop, &slot2);
    if (!texture) return;
    if (prop->colorIndex) {
        float v[5];
        // The table holds the values as 32-bit words; copying the bytes reads them as floats, so
        // 0x3F800000 becomes 1.0.
        std::memcpy(v, props->colors.data[prop->colorIndex].values, sizeof v);
        GrTextureAdjustColors(texture, v[0], v[1], v[2], v[3], v[4]);
    }
    HandleClose(texture);
}

void PropsApplyTextureProc(Props* props, IProps::Prop* prop) {
    ASSERT_AT(prop->model, "PrProp", __LINE__);
    bool slot2 = false;
    Handle texture = ResetWorkTexture(prop, &slot2);
    if (!texture) return;
    if (prop->procIndex) {
        const PropTextureProc* p = props->procs.data[prop->procIndex];
        if (p->procedure) p->procedure(texture, p->context, slot2 ? 1 : 0);
    }
    HandleClose(texture);
}

void PropsSetColorAdjust(Props* props, uint32_t index, const uint32_t values[5]) {
    IProps::Prop* prop = At(props, index);
    ASSERT_AT(values, kSource, __LINE__);
    // The hash only rejects quickly: {1,2,0,0,0} and {2,1,0,0,0} both give 3, so the byte
    // comparison decides.
    const uint32_t hash = values[0] ^ values[1] ^ values[2] ^ values[3] ^ values[4];
    uint32_t found = 0;
    for (uint32_t i = 1; i < props->colors.count && !found; ++i) {
        const PropColorAdjust& c = props->colors.data[i];
        if (c.hash == hash && std::memcmp(c.values, values, sizeof c.values) == 0) found = i;
    }
    if (!found) {
        PropColorAdjust c{hash, {}};
        std::memcpy(c.values, values, sizeof c.values);
        found = props->colors.count;
        ArrayAdd(&props->colors, c);
    }
    // Props store the index in 16 bits; a larger one would wrap round to another entry.
    ASSERT_AT(found <= 0xFFFF, kSource, __LINE__);
    if (prop->colorIndex == found) return;
    prop->colorIndex = uint16_t(found);
    if (prop->model) PropsApplyColorAdjust(props, prop);
}

// Entries are matched by context alone, so the procedure first given for a context stays in use
// and one passed later with the same context is dropped. Context 0 selects entry 0, which resets
// the texture and runs no procedure.
void PropsSetTextureProc(Props* props, uint32_t index, uint32_t context, PropTextureProcFn procedure) {
    IProps::Prop* prop = At(props, index);
    uint32_t found = 0;
    if (context) {
        for (uint32_t i = 1; i < props->procs.count && !found; ++i)
            if (props->procs.data[i]->context == context) found = i;
        if (!found) {
            found = props->procs.count;
            ArrayAdd(&props->procs, new PropTextureProc{context, std::move(procedure)});
        }
    }
    ASSERT_AT(found <= 0xFFFF, kSource, __LINE__);
    prop->procIndex = uint16_t(found);
    if (prop->model) PropsApplyTextureProc(props, prop);
}

void PropsSetDebugView(IProps::Prop* prop, uint32_t mode, uint32_t previous) {
    ASSERT_AT(prop && prop->model && mode < kPropsDebugViews, kSource, __LINE__);
    // Material debugging is separate from the overlay set at the end, so leaving view 5 has to
    // switch it off explicitly.
    if (previous == 5) ModelSetMaterialDebug(prop->model, 0);
    uint32_t kind = 0;
    switch (mode) {
    // Views 0 to 2 leave out props by their flags: one with only PROP_NO_SIGHT gets overlay 2 in
    // view 0 and overlay 0 in views 1 and 2.
    case 0: kind = (prop->flags & PROP_NO_OUTLINE) ? 0 : 2; break;
    case 1: kind = (prop->flags & PROP_NO_SIGHT) ? 0 : 1; break;
    case 2: kind = (prop->flags & (PROP_NO_OUTLINE | PROP_NO_SIGHT)) ? 0 : 3; break;
    case 3: kind = 9; break;
    case 4: kind = 10; break;
    case 5: ModelSetMaterialDebug(prop->model, 2); break;
    default: break;
    }
    ModelSetDebugOverlay(prop->model, kind);
}

void PropsCycleDebugView(Props* props) {
    ASSERT_AT(props && props->debugView < kPropsDebugViews, kSource, __LINE__);
    const uint32_t previous = props->debugView;
    props->debugView = previous == 6 ? 0 : previous + 1;
    for (IProps::Prop* prop : props->props)
        if (prop->model) PropsSetDebugView(prop, props->debugView, previous);
}
