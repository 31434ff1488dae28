// Placed props: adding them to the layer, creating their models on their
// first draw, and the per-frame gathering and drawing around the camera.
#include <cmath>
#include <cstring>
#include <limits>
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
// Keeps a map's props ready for drawing. PropsAddProp files a prop in the always list or the
// partition; once a frame PropsUpdate rebuilds the visible and reflection lists from both, and
// PropsDraw then walks one of them, calling PropsCreateModel for a prop that has no model yet.
// Props of one model file share a PropModelFile, whose extents come from the first model created.
// The visible pass also leaves behind, under a draw stamp, the range of graphics objects that
// PropsIntersectModel tests.
const char kSource[] = "PrProp";
// The visible pass gives neighbouring props slightly different clocks.
constexpr float kSpeedFactors[7] = {1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f};

char16_t* CopyName(const char16_t* name) {
    const uint32_t n = StrLen(name) + 1;
    auto* copy = static_cast<char16_t*>(MemAlloc(n * sizeof(char16_t), 0, kSource, __LINE__));
    std::memcpy(copy, name, n * sizeof(char16_t));
    return copy;
}

// A vector field of a packed record.
Vec3 Load(const void* field) {
    Vec3 v;
    // PropRecord is packed to single bytes, so its position starts at offset 2 and may be
    // misaligned for a float; copying bytes avoids a misaligned read.
    std::memcpy(&v, field, sizeof v);
    return v;
}
}  // namespace

PropModelFile::~PropModelFile() { MemFree(name); }

// Returns an index rather than a pointer because growth can move the array. Adding 3 points to a
// store of 10 returns 10; adding none returns the current count.
uint32_t PropPointStoreAdd(PropPointStore* store, uint32_t n, const PropPoint* points) {
    ASSERT_AT(store && (n == 0 || points), kSource, __LINE__);
    const PropPoint* begin = store->points.data;
    // The source may not lie inside the store's own buffer: appending can reallocate that buffer
    // before the copy reads from it.
    ASSERT_AT(!begin || points + n <= begin || points >= begin + store->points.capacity, kSource, __LINE__);
    const uint32_t first = store->points.count;
    if (n) std::memcpy(ArrayAppend(&store->points, n), points, n * sizeof(PropPoint));
    return first;
}

PropModelFile* PropsFindModelFile(Props* props, const char16_t* name) {
    if (auto* f = static_cast<PropModelFile*>(HashFindString(&props->files, name))) return f;
    auto* f = new PropModelFile;
    f->name = CopyName(name);
    HashAdd(&props->files, f, StrHashI(name));
    return f;
}

IProps::Prop* PropsAddProp(Props* props, uint32_t recordIndex, const char16_t* name, const PropRecord& record) {
    auto* prop = new (PoolAlloc(&props->pool, sizeof(IProps::Prop), kSource)) IProps::Prop;
    prop->recordIndex = recordIndex;
    prop->position = Load(record.position);
    prop->up = Load(record.up);
    prop->forward = Load(record.forward);
    prop->scale = record.scale;
    prop->file = PropsFindModelFile(props, name);
    prop->flags = record.flags;
    float radius = record.radius;
    // A recorded radius of 0 means the file's extent, which is itself 0 until it has been read.
    // With e0 = 12 and scale 1.5 the radius is 18; with e0 still 0 it is the default 200.
    if (radius == 0.0f) radius = prop->file->e0 != 0.0f ? prop->file->e0 * prop->scale : kPropsDefaultRadius;
    // A prop goes in one place only: PropsUpdate joins both, so one filed twice would be drawn
    // twice. With a non-finite radius or position it goes in neither, but still gets its index.
    if (prop->flags & PROP_ALWAYS) {
        ArrayAdd(&props->always, prop);
    } else if (std::isfinite(radius) && std::isfinite(prop->position.x) && std::isfinite(prop->position.y)) {
        PartitionPlaceCircle(&props->partition, prop, prop->position.x, prop->position.y, radius);
    }
    ArrayAdd(&props->props, prop);
    return prop;
}

void PropsCreateModel(Props* props, IProps::Prop* prop) {
    ASSERT_AT(props && prop && prop->file && !prop->model, kSource, __LINE__);
    // Each filled slot owns one reference, released in the loop below once the model exists; the
    // cube map and target are borrowed, hence the duplicates.
    Handle textures[6] = {};
    if (prop->textureName) textures[3] = GrTextureCreateFromFile(prop->textureName, 0);
    if ((prop->flags & PROP_CUBE_MAP) && props->cubeMap)
        if (Handle cube = props->cubeMap(prop->position)) textures[4] = HandleDuplicate(cube);
    if (prop->flags & PROP_POST_TARGET)
        if (Handle target = PostProcGetTarget(3)) textures[5] = HandleDuplicate(target);
    prop->model = ModelCreate(prop->file->name, prop->position, (prop->flags & PROP_IMPOSTOR_SETUP) ? 0x40 : 0,
                              textures);
    ModelPlaySequenceId(prop->model, prop->sequenceId, prop->sequenceFlags);
    // Index 0 means none. A texture procedure takes precedence, so a prop with both gets no colour
    // adjustment here.
    if (prop->procIndex) PropsApplyTextureProc(props, prop);
    else if (prop->colorIndex) PropsApplyColorAdjust(props, prop);
    if (prop->flags & (PROP_ALWAYS | PROP_HAS_ID))
        ModelSetImpostorRange(prop->model, std::numeric_limits<float>::infinity());
    PropsSetDebugView(prop, props->debugView, 6);
    for (Handle& t : textures)
        if (t) HandleClose(t);
    PropModelFile* file = prop->file;
    // Read once per file and before ModelSetScale below, so the shared extents stay unscaled and
    // each prop multiplies them by its own scale.
    if (!(file->flags & PROP_FILE_EXTENTS)) {
        file->flags |= PROP_FILE_EXTENTS;
        float e[3];
        ModelGetBounds(prop->model, 0, e);
        file->e0 = e[0], file->e1 = e[1], file->e2 = e[2];
        if (ModelGetFileFlags(prop->model) & 0x40) file->flags |= PROP_FILE_NO_FADE;
    }
    ModelSetPositionOriented(prop->model, prop->position, prop->forward, prop->up);
    if (prop->scale != 1.0f) ModelSetScale(prop->model, prop->scale);
    // Files the prop again by its measured radius: e0 = 30 at scale 2 gives 60. Drawing walks the
    // gathered lists, not the partition, so the change counts from the next PropsUpdate on.
    if (!(prop->flags & PROP_ALWAYS)) {
        const float radius = file->e0 * prop->scale;
        if (std::isfinite(radius) && std::isfinite(prop->position.x) && std::isfinite(prop->position.y))
            PartitionPlaceCircle(&props->partition, prop, prop->position.x, prop->position.y, radius);
    }
    ModelSetRenderGroup(prop->model, 3);
}

void PropsUpdate(Props* props, const Vec3& eye, const Vec3& target, float viewRange, const uint32_t* sceneTable,
                 const uint32_t* waterTable) {
    ASSERT_AT(props, "PrApi", __LINE__);
    props->eye = eye;
    props->toTarget = Vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    props->distance = std::sqrt(Vec3LengthSq(props->toTarget));
    // An eye on its target gives no view vector; the fade test skips that frame.
    props->viewValid = props->distance > 0.0f && std::isfinite(props->distance);
    props->view = props->viewValid ? Vec3DivideCopy(props->toTarget, props->distance) : Vec3{0, 0, 0};
    Partition* p = &props->partition;
    const float r = std::min(viewRange, props->viewDistance);
    // The range in whole cells, rounded up: with cells of 1536 units, 4000 gives 2.6 and so 3. It
    // must be stored before PartitionGatherCells, which is passed no range of its own.
    p->viewRadius = r > 0.0f ? MathCeilToUnsigned(r * p->invCellSize) : 0;
    ArrayTruncate(&props->visible, 0);
    ArrayTruncate(&props->reflection, 0);
    PartitionGatherCells(p, eye, sceneTable, waterTable);
    ArrayTruncate(&props->collected[0], 0);
    ArrayTruncate(&props->collected[1], 0);
    PartitionCollectTagged(p, &props->collected[0], &props->collected[1]);
    for (void* prop : props->collected[0]) ArrayAdd(&props->visible, static_cast<IProps::Prop*>(prop));
    for (void* prop : props->collected[1]) ArrayAdd(&props->reflection, static_cast<IProps::Prop*>(prop));
    // These props skip the range and the visibility tables and join both passes.
    for (IProps::Prop* prop : props->always) {
        ArrayAdd(&props->visible, prop);
        ArrayAdd(&props->reflection, prop);
    }
}

void PropsDraw(Props* props, uint32_t reflection, float dt, uint32_t frame, Array<Handle>* list,
               Array<Handle>* second) {
    ASSERT_AT(props && list, "PrApi", __LINE__);
    Handle target = PostProcGetTarget(3);
    // Models that already exist are switched to a changed target before anything is drawn; a model
    // created later picks it up in PropsCreateModel.
    if (target != props->slot5) {
        props->slot5 = target;
        for (IProps::Prop* prop : props->props)
            if ((prop->flags & PROP_POST_TARGET) && prop->model) ModelSetTextureSlot(prop->model, 5, target);
    }
    if (reflection) PropsDrawReflection(props, frame, dt, list);
    else PropsDrawVisible(props, frame, dt, list, second);
}

void PropsDrawVisible(Props* props, uint32_t frame, float dt, Array<Handle>* list, Array<Handle>* second) {
    ASSERT_AT(props && list, kSource, __LINE__);
    // A new stamp makes the object ranges of earlier passes invalid, since they index the array
    // emptied here. A prop not drawn in this pass keeps its old stamp and PropsIntersectModel
    // skips it.
    ++props->drawStamp;
    ArrayTruncate(&props->objects, 0);
    // Frame 10 starts at factor 3, so the first prop runs at 1.05 and the next at 1.02. The start
    // shifts each frame, so a prop that keeps its place in the list averages 1.03 over seven
    // frames.
    uint32_t k = frame % 7;
    for (IProps::Prop* prop : props->visible) {
        if (!prop->model) PropsCreateModel(props, prop);
        prop->firstObject = props->objects.count;
        // The clock advances once per frame: if the reflection pass has already drawn this prop,
        // the advance is 0. This must be read before lastFrame is set below.
        const float advance = prop->lastFrame != frame ? dt * kSpeedFactors[k] : 0.0f;
        ModelDraw(prop->model, &props->objects, advance, 0);
        k = k + 1 == 7 ? 0 : k + 1;
        prop->objectCount = props->objects.count - prop->firstObject;
        prop->lastFrame = frame;
        prop->drawStamp = props->drawStamp;
        props->UpdateOpacity(prop, dt);
        for (uint32_t i = 0; i < prop->objectCount; ++i) {
            Handle object = props->objects.data[prop->firstObject + i];
            ArrayAdd(list, object);
            if (second && (prop->flags & PROP_POST_TARGET)) ArrayAdd(second, object);
        }
    }
}

// Objects go straight to the caller's list, leaving the stamp and object range alone, so
// intersection tests still refer to the last visible pass.
void PropsDrawReflection(Props* props, uint32_t frame, float dt, Array<Handle>* list) {
    ASSERT_AT(props && list, kSource, __LINE__);
    for (IProps::Prop* prop : props->reflection) {
        if (!prop->model) PropsCreateModel(props, prop);
        ModelDraw(prop->model, list, prop->lastFrame != frame ? dt : 0.0f, 2);
        prop->lastFrame = frame;
    }
}
