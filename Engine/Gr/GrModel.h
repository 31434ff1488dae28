// Models: the unit the renderer draws. A model is a list of parts, each a
// geoset or a dynamic geometry object drawn with one material, positioned by
// bone transforms that the bone combiner turns into per-slot matrices. The
// render operation enqueues a model's visible parts into the sort queues;
// while a model sits in a device's render list its structure may not change.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrBounds.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrPool.h"
#include "Engine/Gr/grint.h"

class GrGeoset;
class CIGrGeometry;
class GrMaterial;
class GrLightZone;
class GrView;

using HGrModel = Handle;
using HGrLightZone = Handle;

struct GrModelKeyed {
    uint32_t key;
    float    v[4];
};
static_assert(sizeof(GrModelKeyed) == 20, "a key word and four floats");

struct GrModelPart : GrPooled<GrModelPart> {
    uint32_t modelId = 0;
    uint32_t partIndex = 0;
    int32_t  dynamicId = -1;
    int32_t  geosetId = -1, vertexDataId = -1;
    uint32_t sortOrder = 0;
    float    sortDepth = 0.0f;
    uint32_t stageProgramId = 0, programFlags = 0, textureSetId = 0, materialFlags = 0;
    int32_t  viewId = -1;
    uint32_t colour = 0xFFFFFFFFu;
    GrLightZone* lightZone = nullptr;  // the model's zone, copied at enqueue (no reference)
    GrBounds bounds{};
    uint32_t drawWord = 0;
    Array<GrModelKeyed> keyedValues{4};
    CIGrGeometry* dynamic = nullptr;
    GrGeoset*     geoset = nullptr;
    GrMaterial*   material = nullptr;
    int32_t  visible = 1;
};

// The slot layout of one part's geometry, as the combiner reads it.
struct GrCombinerPart {
    uint32_t        slotCount;
    const uint32_t* boneCounts;  // per slot
    const uint32_t* bones;       // concatenated
    uint32_t        boneSpan;    // every bone index lies below it
    GrGeoset*       geoset;      // bounds source (either, or none)
    CIGrGeometry*   dynamic;
};

struct GrCombinerSource {
    CIGrGeometry* geometry;
    uint32_t      slot;
    uint32_t      version;  // the geometry's bounds version when its slot's bounds were last known equal
};

struct GrCombiner {
    Array<GrCombinerSource> boundsSources{4};
    Array<GrBounds>      slotBounds{8};
    int32_t              dirty = 0;
    Array<uint32_t>      partFirstSlot{8};
    Array<GrTransMatrix> slotMatrices{8};
    Array<GrSphere>      slotSpheres{8};
    Array<uint32_t>      program{32};
    Array<int32_t>       boneSlot{8};
};

void GrCombinerBuild(GrCombiner* c, uint32_t partCount, const GrCombinerPart* parts);
// Runs the program when dirty and refreshes the slot spheres; the part
// bounds go to partBounds (partCount records) when given.
void GrCombinerRun(GrCombiner* c, uint32_t partCount, const GrCombinerPart* parts, uint32_t tag,
                   GrBounds* partBounds, uint32_t partStride);
void GrCombinerGetBones(const GrCombiner* c, GrTransMatrix* out);
void GrCombinerSetBones(GrCombiner* c, uint32_t n, const GrTransMatrix* bones);

class GrModel : public GrIdObject, public GrPooled<GrModel> {
public:
    GrModel() : GrIdObject(GR_ID_MODEL) {}
    ~GrModel() override;
    uint32_t   cacheCount = 0;
    GrCombiner combiner;
    uint32_t   tag = 0;
    GrView*    view = nullptr;
    GrLightZone* lightZone = nullptr;
    uint32_t   layer = 0;
    Array<GrTransMatrix> bumpMatrices{4};
    uint32_t   queueCount = 0;
    Array<GrModelPart*> parts{4};
    Array<GrTransMatrix> texTransforms{4};
    // The last combine was a full one (not dirty on entry): the part bounds
    // and slot spheres are what a combine gives while the combiner stays
    // clean and the dynamic geometry keeps the bounds it then read.
    bool       combined = false;
};

HGrModel GrModelCreate(uint32_t n, const Handle* geometry, const HGrMaterial* materials, const int32_t* visible,
                       const uint32_t* colours);
HGrModel GrModelCreatePlaced(uint32_t n, const Handle* geosets, HGrMaterial material, const float (*row0)[4],
                             const float (*row1)[4], const float (*row2)[4], const float (*texA)[3],
                             const float (*texB)[3], uint32_t coordCode);
HGrModel GrModelClone(HGrModel model);
GrModel* GrModelCreateObject(uint32_t n, GrIdObject* const* geometry, GrMaterial* const* materials,
                             const int32_t* visible, const uint32_t* colours);
GrModel* GrModelFromHandle(HGrModel model);

// A count that changes whenever anything a model draws may have changed
// (every setter below, and texture contents arriving); equal counts mean
// the models would draw the same picture again.
uint64_t GrPictureChangeCount();
void     GrPictureNoteChange();

void GrModelSetTransform(HGrModel model, uint32_t bone);
void GrModelLoadBoneTransform(HGrModel model, uint32_t bone);
void GrModelResetBoneTransform(GrModel* model, uint32_t bone);
void GrModelSetTexTransform(HGrModel model, uint32_t slot);
void GrModelSetTexTransform2(HGrModel model, uint32_t slot);
void GrModelSetColor(HGrModel model, const uint32_t* colour);
void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t* colour);
void GrModelSetAlpha(HGrModel model, uint8_t alpha);
void GrModelSetVisible(HGrModel model, int32_t visible);
void GrModelSetPartVisible(HGrModel model, uint32_t part, int32_t visible);
void GrModelSetLayer(HGrModel model, uint32_t layer);
void GrModelSetTag(HGrModel model, uint32_t tag);
void GrModelSetView(HGrModel model);
void GrModelSetViewMulti(uint32_t n, const HGrModel* models);
void GrModelSetLightZone(uint32_t n, const HGrModel* models, HGrLightZone zone);
void GrModelClearLightZone(uint32_t n, const HGrModel* models);
void GrModelSetGeoset(HGrModel model, uint32_t part, Handle geometry);
void GrModelSetGeosets(HGrModel model, uint32_t n, const Handle* geometry);
void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material);
void GrModelSetMaterialAll(HGrModel model, HGrMaterial material);
void GrModelSetPartValue(HGrModel model, uint32_t part, uint32_t key, const float values[4]);
int  GrModelIntersectRay(HGrModel model, const Vec3& origin, const Vec3& dir, float slope, float* best,
                         uint32_t flags);
void GrModelMarkCached(uint32_t n, const HGrModel* models);
void GrModelUnmarkCached(uint32_t n, const HGrModel* models);

const GrTransMatrix* GrModelGetPartMatrices(GrModel* model, uint32_t part, uint32_t* count);
GrIdObject*          GrModelGetPartGeometry(GrModel* model, uint32_t part);
GrTransMatrix*       GrModelGetBoneMatrix(GrModel* model, uint32_t bone);
const GrSphere*      GrModelGetSlotSpheres(GrModel* model, uint32_t* count);
const GrTransMatrix* GrModelGetBumpMatrices(GrModel* model, uint32_t* count);
const GrTransMatrix* GrModelGetTexTransforms(GrModel* model, uint32_t* count);
uint32_t             DdiModelGetTag(uint32_t model);
// Callback slot 40: the matrices of a model part (the combiner run first).
const GrTransMatrix* DdiTransGetPartMatrices(uint32_t model, uint32_t part);
// Callback slot 39: per transform of the part, the third row of
// projection x view x transform (the row whose dot product with a model
// point (x, y, z, 1) is its W), four floats each; valid until the next call.
const float* DdiTransGetDepthRows(uint32_t view, uint32_t model, uint32_t part);
// Slots 41-43: the part's matrices, the bump matrices and the texture
// transforms of the stages, in the device's forms (Ddi.h).
const float* DdiTransGetPartMatrices44(uint32_t model, uint32_t part, uint32_t* count);
void         DdiTransGetBumpMatrices(uint32_t model, uint32_t n, const int32_t* slots, float* out);
void         DdiTransGetStageMatrices(uint32_t model, uint32_t n, const int32_t* slots, const uint32_t* flags,
                                      float* out);

// Render queues: 17 growable arrays of parts indexed by sort order.
using GrRenderQueueArray = Array<GrModelPart*>;
void GrModelEnqueue(uint32_t device, GrModel* model, float* layerTriangles, uint32_t layerMask, uint32_t flags,
                    GrRenderQueueArray* queues);
void GrModelReleaseQueue(uint32_t device);
