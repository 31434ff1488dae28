// Models: parts, bones, bindings and the enqueue into the render queues.
#include "Engine/Gr/GrModel.h"

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrView.h"

namespace {

// Builds models from parts, each pairing a geoset or dynamic geometry with a material, and hands
// the visible parts to the render queues. Setters store transforms, colours, views and zones and
// bump a process-wide change counter; transform and geometry changes also mark or rebuild the
// combiner. Combine then refreshes slot matrices, spheres and part bounds before they are read.
// GrModelEnqueue raises a model's queueCount and GrModelReleaseQueue lowers it again; in between,
// the view, zone, geometry and materials must stay as they are, because the queues hold plain
// pointers to the parts.
constexpr const char* kSrc = "GrModel";
// Number of bad transforms logged so far by the whole process. It caps the log at eight reports;
// the replacement by identity goes on after that.
uint32_t g_badTransforms = 0;
// Indexed by device: the models enqueued and not yet released. The pointers carry no reference,
// and a model enqueued twice is listed twice, which keeps queueCount equal to its entries.
std::vector<std::vector<GrModel*>> g_renderLists;

// The arrays are borrowed from the geometry, not copied, so a description is good only while that
// geometry lives and keeps its arrays. Of the last two fields exactly one is set, and it tells the
// combiner which kind the source is.
GrCombinerPart Describe(const GrModelPart* p) {
    if (p->geoset) {
        const GrGeoset* g = p->geoset;
        return {g->slotCount, g->slotBoneCounts.data(), g->bones.data(), g->boneSpan, p->geoset, nullptr};
    }
    const CIGrGeometry* d = p->dynamic;
    return {d->groupCount, d->boneCounts.data, d->bones.data, d->boneSpan, nullptr, p->dynamic};
}

std::vector<GrCombinerPart> Layout(const GrModel* m) {
    std::vector<GrCombinerPart> v;
    v.reserve(m->parts.count);
    for (const GrModelPart* p : m->parts) v.push_back(Describe(p));
    return v;
}

// True when a clean combine would give what the last full one gave: each
// dynamic source still has the bounds the combiner copied from it. A source
// whose bounds have not been written since is so without reading them; one
// written again with the same bounds is compared, and then noted as current.
bool SourcesUnchanged(GrCombiner& c) {
    for (GrCombinerSource& s : c.boundsSources) {
        const uint32_t now = s.geometry->boundsVersion;
        if (now == s.version) continue;
        // A bytewise compare, so 0.0 against -0.0 counts as a change; that costs one needless
        // combine and nothing else. On a mismatch the version stays old.
        if (memcmp(&c.slotBounds.data[s.slot], &s.geometry->bounds, sizeof(GrBounds)) != 0) return false;
        s.version = now;
    }
    return true;
}

void Combine(GrModel* m) {
    // Runs every enqueue of a model with dynamic geometry, which mostly
    // keeps its bounds from frame to frame: nothing to do then. Otherwise
    // the layout (read only when the combiner is dirty) and the bounds
    // block are scratch reused from run to run, so a frame allocates
    // nothing here.
    const bool dirty = m->combiner.dirty != 0;
    // The skip needs all three: a clean combiner, a previous run that was itself clean, and
    // sources with the same bounds.
    if (!dirty && m->combined && SourcesUnchanged(m->combiner)) return;
    thread_local std::vector<GrCombinerPart> l;
    thread_local std::vector<GrBounds>       b;
    const uint32_t n = m->parts.count;
    l.clear();
    if (m->combiner.dirty)
        for (const GrModelPart* p : m->parts) l.push_back(Describe(p));
    // The part bounds live in the part records: run into a block, then copy.
    b.resize(n);
    // The bounds are copied in as well as out. The block is shared by every model on this thread,
    // so a part the combiner left unwritten would otherwise receive bounds of another model.
    for (uint32_t i = 0; i < n; ++i) b[i] = m->parts.data[i]->bounds;
    GrCombinerRun(&m->combiner, n, l.data(), m->tag, b.data(), sizeof(GrBounds));
    for (uint32_t i = 0; i < n; ++i) m->parts.data[i]->bounds = b[i];
    // A run on a dirty combiner leaves this false. After a transform is set, the next call
    // therefore runs and so does the one after it; only from then on can unchanged sources skip
    // the work.
    m->combined = !dirty;
}

void Rebuild(GrModel* m) {
    // The slot bounds that SourcesUnchanged compares with belong to the old layout, so the skip is
    // switched off until a clean run has been made on the new one.
    m->combined = false;
    const std::vector<GrCombinerPart> l = Layout(m);
    GrCombinerBuild(&m->combiner, uint32_t(l.size()), l.data());
}

bool AnyDynamic(const GrModel* m) {
    for (const GrModelPart* p : m->parts)
        if (p->dynamic) return true;
    return false;
}

// Overwrites the part's geometry without releasing what was there, so a part in use must go
// through DropGeometry first. Ids of the kind not in use are set to -1.
void SetGeometry(GrModelPart* p, GrIdObject* g) {
    ASSERT_AT(g, kSrc, 63);
    if (g->kind == GR_ID_GEOSET) {
        auto* gs = static_cast<GrGeoset*>(g);
        // A geoset is held by two references and a dynamic geometry by one. DropGeometry,
        // GrModelClone and this method must agree on those numbers, or the geometry leaks or is
        // freed early.
        HandleObjectAddRef(gs);
        HandleObjectAddRef(gs);
        p->geoset = gs;
        p->dynamic = nullptr;
        p->dynamicId = -1;
        uint32_t gid, vid;
        GrGeosetGetIds(gs, &gid, &vid);
        p->geosetId = int32_t(gid);
        p->vertexDataId = int32_t(vid);
    } else {
        ASSERT_AT(g->kind == GR_ID_DYNAMIC, kSrc, 76);
        auto* d = static_cast<CIGrGeometry*>(g);
        HandleObjectAddRef(d);
        p->dynamic = d;
        p->geoset = nullptr;
        p->dynamicId = int32_t(d->id);
        p->geosetId = p->vertexDataId = -1;
    }
}

// Gives back what SetGeometry took and clears both pointers, but leaves the ids as they were.
// ReplaceGeometry fills the part again at once; the destructor deletes it.
void DropGeometry(GrModelPart* p) {
    if (p->geoset) {
        HandleObjectRelease(p->geoset);
        HandleObjectRelease(p->geoset);
    }
    if (p->dynamic) HandleObjectRelease(p->dynamic);
    p->geoset = nullptr;
    p->dynamic = nullptr;
}

// Copies the material's draw data into the part, where the enqueue and the ray test read it
// without asking the material. The copy is taken when the material is set.
void ReadMaterial(GrModelPart* p) {
    GrMaterialDrawInfo info;
    GrMaterialGetDrawInfo(p->material, &info);
    p->sortOrder = info.sortOrder;
    p->stageProgramId = info.programId;
    p->programFlags = info.programFlags;
    p->textureSetId = info.textureSetId;
    p->materialFlags = info.materialFlags;
}

void SetMaterial(GrModelPart* p, GrMaterial* m) {
    ASSERT_AT(m, kSrc, 106);
    // The new reference is taken before the old one is released, so setting the material a part
    // already has can't free it in between.
    HandleObjectAddRef(m);
    if (p->material) HandleObjectRelease(p->material);
    p->material = m;
    ReadMaterial(p);
}

// True when the array grew.
bool GrowTo(Array<GrTransMatrix>* a, uint32_t n) {
    // Arrays are never shrunk: a material with fewer transforms leaves the surplus matrices in
    // place. With n of 0 nothing happens.
    if (a->count >= n) return false;
    ArrayGrowTo4(a, n, true);
    return true;
}

GrIdObject* GeometryFromHandle(Handle h) {
    auto* g = HandleGetAs<GrIdObject>(h, GR_KEY_GEOMETRY);
    ASSERT_AT(g && (g->kind == GR_ID_GEOSET || g->kind == GR_ID_DYNAMIC), kSrc, 119);
    return g;
}

// Makes the model and its parts but adds no reference to the model itself; callers either wrap it
// in a handle or add one. Null visible means every part is shown, null colours means opaque white.
GrModel* Build(uint32_t n, GrIdObject* const* geometry, GrMaterial* const* materials, const int32_t* visible,
               const uint32_t* colours) {
    ASSERT_AT(n >= 1 && geometry && materials, kSrc, 125);
    auto* m = new GrModel();
    uint32_t bump = 0, tex = 0;
    for (uint32_t i = 0; i < n; ++i) {
        auto* p = new GrModelPart();
        p->modelId = m->id;
        p->partIndex = i;
        SetGeometry(p, geometry[i]);
        SetMaterial(p, materials[i]);
        p->visible = visible ? visible[i] : 1;
        p->colour = colours ? colours[i] : 0xFFFFFFFFu;
        const uint32_t t = GrMaterialGetTransformCount(materials[i]);
        // Bump matrices are sized by the largest transform count among bump programs, texture
        // transforms by the largest of all. A bump part with 2 and a plain part with 4 give 2 bump
        // matrices and 4 texture transforms. The flags are there to read because SetMaterial has
        // just filled them in.
        if ((p->programFlags & GR_PROGRAM_BUMP) && t > bump) bump = t;
        if (t > tex) tex = t;
        ArrayAdd(&m->parts, p);
    }
    GrowTo(&m->bumpMatrices, bump);
    GrowTo(&m->texTransforms, tex);
    // Has to follow the loop, since the layout is read from the geometry of every part.
    Rebuild(m);
    return m;
}

Handle MakeHandle(GrModel* m) {
    ASSERT_AT(PropIsInteractive(), kSrc, 149);
    return HandleCreate(m, "HGrModel", GR_KEY_MODEL);
}

GrModelPart* Part(GrModel* m, uint32_t i) {
    ASSERT_AT(i < m->parts.count, kSrc, 154);
    return m->parts.data[i];
}

// Compares bits, the flag word included. The struct is 52 bytes with no padding, so no stray bytes
// take part. A NaN equals the same NaN here, and 0.0 differs from -0.0.
bool SameMatrix(const GrTransMatrix& a, const GrTransMatrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two views a model draws alike through: the same camera, projection, depth
// and extra clip planes (a view snapshot is taken anew every frame).
bool SameView(const GrView* a, const GrView* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Planes are compared only once their counts match, and an empty list skips memcmp, whose
    // pointers must be valid even for a length of zero.
    return SameMatrix(a->viewMatrix, b->viewMatrix) && SameMatrix(a->projection, b->projection) &&
           a->depthLength == b->depthLength && a->extraPlanes.size() == b->extraPlanes.size() &&
           (a->extraPlanes.empty() ||
            std::memcmp(a->extraPlanes.data(), b->extraPlanes.data(), a->extraPlanes.size() * sizeof(GrPlane4)) == 0);
}

// Both answer whether what the model draws changed.
bool BindView(GrModel* m, GrView* v) {
    // Queued parts carry the id of the view they were culled with, so the view may change only
    // while the model is in no queue.
    ASSERT_AT(m->queueCount == 0, kSrc, 159);
    // Compared before the release below, which may free the old view.
    const bool changed = !SameView(m->view, v);
    GrViewAddRef(v);
    if (m->view) GrViewRelease(m->view);
    m->view = v;
    return changed;
}

bool BindZone(GrModel* m, GrLightZone* z) {
    // The enqueue copies the zone pointer into the parts without a reference; the model's own
    // reference keeps it alive, so it must not be dropped while queued.
    ASSERT_AT(m->queueCount == 0, kSrc, 166);
    // Zones are compared by identity, unlike views: a change inside the same zone is not noticed
    // here. Null is allowed and leaves the model without a zone.
    const bool changed = m->lightZone != z;
    if (z) HandleObjectAddRef(z);
    if (m->lightZone) HandleObjectRelease(m->lightZone);
    m->lightZone = z;
    return changed;
}

void ReplaceGeometry(GrModel* m, uint32_t from, uint32_t n, GrIdObject* const* g) {
    ASSERT_AT(m->queueCount == 0, kSrc, 173);
    for (uint32_t i = 0; i < n; ++i) {
        GrModelPart* p = Part(m, from + i);
        DropGeometry(p);
        SetGeometry(p, g[i]);
    }
    // New geometry may put the bones in other slots, so the matrices are read out by bone index
    // before the rebuild and written back by bone index after it. The count passed back is that of
    // the old layout.
    std::vector<GrTransMatrix> bones(m->combiner.boneSlot.count);
    GrCombinerGetBones(&m->combiner, bones.data());
    Rebuild(m);
    GrCombinerSetBones(&m->combiner, uint32_t(bones.size()), bones.data());
    GrIdRelease(GR_ID_MODEL, m->id);
}

}  // namespace

GrModel::~GrModel() {
    // The render lists and queues hold plain pointers to the model and its parts, so closing it
    // now would leave them dangling. The log line comes first so that the tag is known when the
    // assert stops the program.
    if (queueCount) {
        LogMsgA(LOG_LEVEL_ERROR, "Model 0x%x closed while queued for render.\n", tag);
        EdAssertFail("Model closed while in render queue", kSrc, 195);
    }
    if (cacheCount) {
        LogMsgA(LOG_LEVEL_ERROR, "Model 0x%x closed while cached.\n", tag);
        EdAssertFail("Model closed while cached", kSrc, 199);
    }
    for (GrModelPart* p : parts) {
        if (p->material) HandleObjectRelease(p->material);
        DropGeometry(p);
        delete p;
    }
    if (view) GrViewRelease(view);
    if (lightZone) HandleObjectRelease(lightZone);
}

GrModel* GrModelFromHandle(HGrModel model) { return GrIdFromHandle<GrModel>(GR_ID_MODEL, model); }

HGrModel GrModelCreate(uint32_t n, const Handle* geometry, const HGrMaterial* materials, const int32_t* visible,
                       const uint32_t* colours) {
    ASSERT_AT(n >= 1 && geometry && materials, kSrc, 214);
    std::vector<GrIdObject*> g(n);
    std::vector<GrMaterial*> mt(n);
    for (uint32_t i = 0; i < n; ++i) {
        g[i] = GeometryFromHandle(geometry[i]);
        mt[i] = GrMaterialFromHandle(materials[i]);
    }
    return MakeHandle(Build(n, g.data(), mt.data(), visible, colours));
}

// Returns the model with one reference, which belongs to the caller.
GrModel* GrModelCreateObject(uint32_t n, GrIdObject* const* geometry, GrMaterial* const* materials,
                             const int32_t* visible, const uint32_t* colours) {
    GrModel* m = Build(n, geometry, materials, visible, colours);
    HandleObjectAddRef(m);
    return m;
}

// Merges n geosets into one new geoset, each placed by its own matrix with its own 2D texture
// matrix, and makes a model with a single part. Each four bits of code govern one texture set,
// lowest first: 1 fills the set using the placement's x and y, 2 clears it, and other values leave
// what GrGeosetOutput wrote.
HGrModel GrModelCreatePlaced(uint32_t n, const Handle* geosets, HGrMaterial material, const float (*row0)[4],
                             const float (*row1)[4], const float (*row2)[4], const float (*texA)[3],
                             const float (*texB)[3], uint32_t code) {
    ASSERT_AT(n >= 1 && geosets && material && row0 && row1 && row2 && texA && texB, kSrc, 234);
    GrMaterial* mt = GrMaterialFromHandle(material);
    std::vector<GrGeoset*> src(n);
    uint32_t vertices = 0, indices = 0;
    for (uint32_t i = 0; i < n; ++i) {
        src[i] = GrGeosetFromHandle(geosets[i]);
        // Only one matrix is given per piece, so a piece may not have several transform slots.
        ASSERT_AT(src[i]->slotCount <= 1, kSrc, 240);
        vertices += src[i]->vertexCount;
        indices += src[i]->indexCount;
    }
    // Index of the highest nonzero digit of code, plus one. Code 0x201 gives 3, and with a
    // material that uses 2 texture arrays the merged geoset gets 3 sets: the first filled, the
    // second left, the third cleared.
    uint32_t entries = 0;
    for (uint32_t k = 0; k < 8; ++k)
        if ((code >> (4 * k)) & 0xF) entries = k + 1;
    uint32_t sets = GrMaterialGetTexArrayCount(mt);
    if (entries > sets) sets = entries;
    uint8_t* v;
    Fvf fvf;
    uint16_t* ix;
    GrGeoset* merged = GrGeosetCreateReserved(vertices, sets, indices, &v, &fvf, &ix);
    uint32_t vc = 0, ic = 0;
    const uint32_t stride = GrFvfGetSize(fvf);
    for (uint32_t i = 0; i < n; ++i) {
        GrTransMatrix place, texm;
        GrMatrixFromRows(&place, row0[i], row1[i], row2[i]);
        GrMatrixFrom2D(&texm, texA[i], texB[i]);
        // Kept before GrGeosetOutput moves vc on, so the fill and clear below start at this
        // piece's first vertex and not at the next one's.
        const uint32_t first = vc;
        GrGeosetOutput(src[i], v, fvf, ix, &vc, &ic, &place, &texm);
        for (uint32_t k = 0; k < sets; ++k) {
            const uint32_t e = (code >> (4 * k)) & 0xF;
            uint8_t* at = v + size_t(first) * stride;
            if (e == 1) GrGeosetFillTexSet(src[i], at, fvf, stride, place.m[0][3], place.m[1][3], k);
            else if (e == 2) GrGeosetClearTexSet(src[i], at, fvf, stride, k);
        }
    }
    // The buffers were reserved from the summed counts, so the output has to fill them exactly.
    ASSERT_AT(vc == vertices && ic == indices, kSrc, 268);
    GrIdObject* g = merged;
    GrModel* m = Build(1, &g, &mt, nullptr, nullptr);
    // The part holds its own references by now; this gives up the one from creation.
    HandleObjectRelease(merged);
    return MakeHandle(m);
}

// The clone shares geometry, materials, view and zone with the source and copies matrices, colours
// and visibility. Layer, tag and the queue and cache counts are those of a new model.
HGrModel GrModelClone(HGrModel model) {
    GrModel* s = GrModelFromHandle(model);
    auto* c = new GrModel();
    c->combiner = s->combiner;
    c->bumpMatrices = s->bumpMatrices;
    c->texTransforms = s->texTransforms;
    for (const GrModelPart* sp : s->parts) {
        auto* p = new GrModelPart(*sp);
        p->modelId = c->id;
        if (p->geoset) {
            // Copying the part record copies bare pointers, so the references are added here in
            // the same numbers as in SetGeometry.
            HandleObjectAddRef(p->geoset);
            HandleObjectAddRef(p->geoset);
        }
        if (p->dynamic) HandleObjectAddRef(p->dynamic);
        HandleObjectAddRef(p->material);
        ArrayAdd(&c->parts, p);
    }
    if (s->view) {
        GrViewAddRef(s->view);
        c->view = s->view;
    }
    if (s->lightZone) {
        HandleObjectAddRef(s->lightZone);
        c->lightZone = s->lightZone;
    }
    return MakeHandle(c);
}

namespace {
// Bumped by every change of what a model draws (its transforms, colours,
// visibility, view, lights, geometry and materials) and by texture contents
// that arrive; the frame system compares it to skip frames that would draw
// the same picture again.
uint64_t g_pictureChanges = 1;

// Sets a field the picture depends on, counting the change only when the
// value is new (a setter called every frame with the same value changes nothing).
template <typename T, typename V>
void SetCounted(T* field, V value) {
    // The value is converted to the field's type before comparing, so the test sees exactly what
    // would be stored.
    if (*field == T(value)) return;
    *field = T(value);
    ++g_pictureChanges;
}
}  // namespace

uint64_t GrPictureChangeCount() { return g_pictureChanges; }
void     GrPictureNoteChange() { ++g_pictureChanges; }

// Stores the top of the model stack as the matrix of one bone. A matrix that is not finite or is
// moved too far is replaced by identity, so it can't spread into bounds and culling.
void GrModelSetTransform(HGrModel model, uint32_t bone) {
    GrModel* m = GrModelFromHandle(model);
    GrTransMatrix t = *GrTransGetTop(GR_STACK_MODEL);
    ASSERT_AT(!(t.flags & GR_MATRIX_PROJECTIVE), kSrc, 306);
    float len[3];
    bool bad = false;
    for (int r = 0; r < 3; ++r) {
        // The squared row length tests three terms at once: a NaN or infinity in any of them makes
        // the sum non-finite. So does overflow: a term of 1e20 squares to 1e40, beyond the float
        // range. The log prints these squares, not lengths.
        len[r] = t.m[r][0] * t.m[r][0] + t.m[r][1] * t.m[r][1] + t.m[r][2] * t.m[r][2];
        if (!std::isfinite(len[r])) bad = true;
        if (!std::isfinite(t.m[r][3]) || std::fabs(t.m[r][3]) >= 1000000.0f) bad = true;
    }
    if (bad) {
        if (g_badTransforms < 8) {
            ++g_badTransforms;
            LogMsgA(LOG_LEVEL_ERROR, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", int32_t(bone), m->tag,
                    double(len[0]), double(len[1]), double(len[2]));
            for (int r = 0; r < 3; ++r)
                LogMsgA(LOG_LEVEL_ERROR, "(%f, %f, %f, %f)", double(t.m[r][0]), double(t.m[r][1]), double(t.m[r][2]),
                        double(t.m[r][3]));
        }
        GrMatrixIdentity(&t);
    }
    ASSERT_AT(bone < m->combiner.boneSlot.count, kSrc, 324);
    GrTransMatrix& slot = m->combiner.slotMatrices.data[m->combiner.boneSlot.data[bone]];
    // An equal matrix leaves the picture count alone, but the combiner is marked dirty below in
    // either case.
    if (!SameMatrix(slot, t)) ++g_pictureChanges;
    slot = t;
    m->combiner.dirty = 1;
}

void GrModelLoadBoneTransform(HGrModel model, uint32_t bone) {
    GrTransLoad(GR_STACK_MODEL, *GrModelGetBoneMatrix(GrModelFromHandle(model), bone));
}

// Counts as a picture change even when the bone was at identity already.
void GrModelResetBoneTransform(GrModel* m, uint32_t bone) {
    ++g_pictureChanges;
    GrMatrixIdentity(GrModelGetBoneMatrix(m, bone));
    m->combiner.dirty = 1;
}

void GrModelSetTexTransform(HGrModel model, uint32_t i) {
    GrModel* m = GrModelFromHandle(model);
    // Grown before the slot is touched, since growing may move the array. Growth alone counts as a
    // change, whatever the new slot happens to hold.
    const bool grown = GrowTo(&m->texTransforms, i + 1);
    const GrTransMatrix& top = *GrTransGetTop(GR_STACK_TEXTURE);
    if (grown || !SameMatrix(m->texTransforms.data[i], top)) ++g_pictureChanges;
    m->texTransforms.data[i] = top;
}

void GrModelSetTexTransform2(HGrModel model, uint32_t i) {
    GrModel* m = GrModelFromHandle(model);
    const bool grown = GrowTo(&m->bumpMatrices, i + 1);
    const GrTransMatrix& top = *GrTransGetTop(GR_STACK_BUMP);
    if (grown || !SameMatrix(m->bumpMatrices.data[i], top)) ++g_pictureChanges;
    m->bumpMatrices.data[i] = top;
}

void GrModelSetColor(HGrModel model, const uint32_t* c) {
    for (GrModelPart* p : GrModelFromHandle(model)->parts) SetCounted(&p->colour, *c);
}
void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t* c) {
    SetCounted(&Part(GrModelFromHandle(model), part)->colour, *c);
}
void GrModelSetAlpha(HGrModel model, uint8_t a) {
    // Only the top byte is replaced: 0xFF336699 with alpha 0x80 becomes 0x80336699.
    for (GrModelPart* p : GrModelFromHandle(model)->parts)
        SetCounted(&p->colour, (p->colour & 0x00FFFFFFu) | (uint32_t(a) << 24));
}
void GrModelSetVisible(HGrModel model, int32_t v) {
    for (GrModelPart* p : GrModelFromHandle(model)->parts) SetCounted(&p->visible, v);
}
void GrModelSetPartVisible(HGrModel model, uint32_t part, int32_t v) {
    SetCounted(&Part(GrModelFromHandle(model), part)->visible, v);
}
void GrModelSetLayer(HGrModel model, uint32_t layer) { SetCounted(&GrModelFromHandle(model)->layer, layer); }
// Not counted as a picture change: the tag serves to name the model in messages and lookups.
void GrModelSetTag(HGrModel model, uint32_t tag) { GrModelFromHandle(model)->tag = tag; }

// The views and zones are bound again every frame: a model drawn through
// the same camera, or lit by the same zone, changes nothing.
void GrModelSetView(HGrModel model) {
    if (BindView(GrModelFromHandle(model), GrTransGetView())) ++g_pictureChanges;
}
void GrModelSetViewMulti(uint32_t n, const HGrModel* models) {
    GrView* v = GrTransGetView();
    for (uint32_t i = 0; i < n; ++i)
        if (BindView(GrModelFromHandle(models[i]), v)) ++g_pictureChanges;
}

void GrModelSetLightZone(uint32_t n, const HGrModel* models, HGrLightZone zone) {
    // A null handle unbinds the zone, whereas GrModelClearLightZone binds the default one.
    GrLightZone* z = zone ? GrLightZoneFromHandle(zone) : nullptr;
    for (uint32_t i = 0; i < n; ++i)
        if (BindZone(GrModelFromHandle(models[i]), z)) ++g_pictureChanges;
}
void GrModelClearLightZone(uint32_t n, const HGrModel* models) {
    GrLightZone* z = GrLightZoneGetDefault();
    for (uint32_t i = 0; i < n; ++i)
        if (BindZone(GrModelFromHandle(models[i]), z)) ++g_pictureChanges;
}

void GrModelSetGeoset(HGrModel model, uint32_t part, Handle geometry) {
    ++g_pictureChanges;
    GrModel* m = GrModelFromHandle(model);
    ASSERT_AT(part < m->parts.count, kSrc, 382);
    GrIdObject* g = GeometryFromHandle(geometry);
    ReplaceGeometry(m, part, 1, &g);
}

// Replaces the first n parts and leaves any others alone. All handles are resolved before a part
// changes, and the layout is rebuilt once instead of n times.
void GrModelSetGeosets(HGrModel model, uint32_t n, const Handle* geometry) {
    ++g_pictureChanges;
    GrModel* m = GrModelFromHandle(model);
    ASSERT_AT(n > 0 && n <= m->parts.count && geometry, kSrc, 389);
    std::vector<GrIdObject*> g(n);
    for (uint32_t i = 0; i < n; ++i) g[i] = GeometryFromHandle(geometry[i]);
    ReplaceGeometry(m, 0, n, g.data());
}

void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material) {
    ++g_pictureChanges;
    GrModel* m = GrModelFromHandle(model);
    // A queued part sits in the queue of its old sort order, so the material may change only when
    // the model is in none.
    ASSERT_AT(part < m->parts.count && m->queueCount == 0, kSrc, 397);
    GrMaterial* mt = GrMaterialFromHandle(material);
    SetMaterial(m->parts.data[part], mt);
    const uint32_t t = GrMaterialGetTransformCount(mt);
    GrowTo(&m->texTransforms, t);
    // Grown for any material here, whether its program uses bump or not. No layout rebuild is
    // needed, as that depends on geometry alone.
    GrowTo(&m->bumpMatrices, t);
    GrIdRelease(GR_ID_MODEL, m->id);
}

void GrModelSetMaterialAll(HGrModel model, HGrMaterial material) {
    GrModel* m = GrModelFromHandle(model);
    for (uint32_t i = 0; i < m->parts.count; ++i) GrModelSetMaterial(model, i, material);
}

// Keeps the values sorted by key with each key present once: an existing key is overwritten in
// place, a new one inserted.
void GrModelSetPartValue(HGrModel model, uint32_t part, uint32_t key, const float values[4]) {
    ++g_pictureChanges;
    GrModelPart* p = Part(GrModelFromHandle(model), part);
    uint32_t at = 0;
    while (at < p->keyedValues.count && p->keyedValues.data[at].key < key) ++at;
    if (at < p->keyedValues.count && p->keyedValues.data[at].key == key) {
        memcpy(p->keyedValues.data[at].v, values, 16);
        return;
    }
    GrModelKeyed k{key, {values[0], values[1], values[2], values[3]}};
    // Appending makes the room, then the tail moves up by one. With keys 2, 5, 9 and new key 7, at
    // is 2: the array becomes 2, 5, 9, 7, then 2, 5, 9, 9, then 2, 5, 7, 9. A key larger than all
    // others is already in place after the append.
    ArrayAdd(&p->keyedValues, k);
    if (at + 1 < p->keyedValues.count) {
        ArrayMove(&p->keyedValues, at + 1, at, p->keyedValues.count - 1 - at);
        p->keyedValues.data[at] = k;
    }
}

// Slope 0 tests a ray, any other value a cone. On entry best holds the distance that a hit must
// beat. Parts that are hidden or have dynamic geometry are skipped, and bit 0 of flags skips
// translucent ones too.
int GrModelIntersectRay(HGrModel model, const Vec3& o, const Vec3& d, float slope, float* best, uint32_t flags) {
    GrModel* m = GrModelFromHandle(model);
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // The tolerance is on the squared length, so lengths from about 0.99 to 1.01 pass.
    if (std::fabs(len2 - 1.0f) > 0.02f) {
        LogMsgA(LOG_LEVEL_ERROR, "(%g, %g, %g) magnitude %g", double(d.x), double(d.y), double(d.z),
                double(std::sqrt(len2)));
        EdAssertFail("Invalid unit vector", kSrc, 432);
    }
    // The part bounds tested below are written by Combine, so it has to run before the loop.
    if (m->combiner.dirty) Combine(m);
    int hit = 0;
    for (uint32_t i = m->parts.count; i-- > 0;) {
        GrModelPart* p = m->parts.data[i];
        if (!p->visible || !p->geoset) continue;
        if ((flags & 1) && (p->programFlags & GR_PROGRAM_TRANSLUCENT)) continue;
        const GrSphere s = {p->bounds.centre.x, p->bounds.centre.y, p->bounds.centre.z, p->bounds.radius};
        if (slope == 0.0f) {
            // Written as a negated less-than so that a NaN distance is rejected as well.
            if (!(GrBoundSphereRayDistance(s, o, d) < *best)) continue;
        } else if (!GrBoundSphereInCone(s, o, d, slope)) {
            continue;
        }
        uint32_t count = 0;
        const GrTransMatrix* palette = GrModelGetPartMatrices(m, i, &count);
        hit |= GrGeosetConeTest(p->geoset, palette, o, d, slope, best);
    }
    return hit;
}

void GrModelMarkCached(uint32_t n, const HGrModel* models) {
    // Marks are counted, so each needs its own unmark before the model may be destroyed.
    for (uint32_t i = 0; i < n; ++i) ++GrModelFromHandle(models[i])->cacheCount;
}
void GrModelUnmarkCached(uint32_t n, const HGrModel* models) {
    for (uint32_t i = 0; i < n; ++i) {
        GrModel* m = GrModelFromHandle(models[i]);
        ASSERT_AT(m->cacheCount > 0, kSrc, 458);
        --m->cacheCount;
    }
}

const GrTransMatrix* GrModelGetPartMatrices(GrModel* m, uint32_t part, uint32_t* count) {
    ASSERT_AT(part < m->parts.count, kSrc, 463);
    if (m->combiner.dirty) Combine(m);
    // partFirstSlot holds one entry more than there are parts, so the last part has an end too.
    // Entries 0, 3, 5 give part 1 a first slot of 3 and a count of 2. The result points into the
    // model's own array.
    const uint32_t first = m->combiner.partFirstSlot.data[part];
    *count = m->combiner.partFirstSlot.data[part + 1] - first;
    return m->combiner.slotMatrices.data + first;
}

GrIdObject* GrModelGetPartGeometry(GrModel* m, uint32_t part) {
    GrModelPart* p = Part(m, part);
    return p->dynamic ? static_cast<GrIdObject*>(p->dynamic) : p->geoset;
}

// The pointer is writable, but writing through it marks nothing: the writer has to set
// combiner.dirty, as GrModelResetBoneTransform does.
GrTransMatrix* GrModelGetBoneMatrix(GrModel* m, uint32_t bone) {
    ASSERT_AT(bone < m->combiner.boneSlot.count, kSrc, 476);
    return &m->combiner.slotMatrices.data[m->combiner.boneSlot.data[bone]];
}

const GrSphere* GrModelGetSlotSpheres(GrModel* m, uint32_t* count) {
    // Dynamic geometry can change its bounds without marking the combiner, so such models go
    // through Combine every time, and it decides whether there is work.
    if (m->combiner.dirty || AnyDynamic(m)) Combine(m);
    *count = m->combiner.slotSpheres.count;
    return m->combiner.slotSpheres.data;
}

const GrTransMatrix* GrModelGetBumpMatrices(GrModel* m, uint32_t* count) {
    *count = m->bumpMatrices.count;
    return m->bumpMatrices.data;
}
const GrTransMatrix* GrModelGetTexTransforms(GrModel* m, uint32_t* count) {
    *count = m->texTransforms.count;
    return m->texTransforms.data;
}

uint32_t DdiModelGetTag(uint32_t model) {
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 498);
    return m->tag;
}

const GrTransMatrix* DdiTransGetPartMatrices(uint32_t model, uint32_t part) {
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 503);
    uint32_t count = 0;
    return GrModelGetPartMatrices(m, part, &count);
}

const float* DdiTransGetDepthRows(uint32_t view, uint32_t model, uint32_t part) {
    // One buffer for the process, valid until the next call.
    static std::vector<float> out;
    const auto* v = GrIdGet<const GrView>(GR_ID_VIEW, view);
    ASSERT_AT(v, kSrc, 505);
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 507);
    uint32_t             n = 0;
    const GrTransMatrix* mats = GrModelGetPartMatrices(m, part, &n);
    // The projection's third row gives W; carried through the view and each
    // transform it gives the W of a point in the part's model space, which
    // is what the back ends sort translucent triangles by.
    GrTransMatrix pv;
    // The view is applied first, then the projection. Computed once, it is then joined with each
    // part matrix.
    GrMatrixMultiply(&pv, v->projection, v->viewMatrix);
    // Four floats per transform, with room for one row when there are none: 3 transforms give 12
    // floats.
    out.resize(size_t(n ? n : 1) * 4);
    if (n == 0) {
        // No transform: the part's vertices are taken as world points.
        for (int c = 0; c < 4; ++c) out[size_t(c)] = pv.m[2][c];
        return out.data();
    }
    for (uint32_t j = 0; j < n; ++j) {
        GrTransMatrix full;
        GrMatrixMultiply(&full, pv, mats[j]);
        for (int c = 0; c < 4; ++c) out[size_t(j) * 4 + size_t(c)] = full.m[2][c];
    }
    return out.data();
}

const float* DdiTransGetPartMatrices44(uint32_t model, uint32_t part, uint32_t* count) {
    // One buffer for the process, valid until the next call.
    static std::vector<float> out;
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 510);
    uint32_t             n = 0;
    const GrTransMatrix* mats = GrModelGetPartMatrices(m, part, &n);
    // With no transforms the count is 0 and the returned pointer must not be read.
    out.resize(size_t(n) * 16);
    for (uint32_t j = 0; j < n; ++j) GrMatrixToDevice(mats[j], &out[size_t(j) * 16]);
    *count = n;
    return out.data();
}

void DdiTransGetBumpMatrices(uint32_t model, uint32_t n, const int32_t* slots, float* out) {
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 522);
    uint32_t             count = 0;
    const GrTransMatrix* bump = GrModelGetBumpMatrices(m, &count);
    for (uint32_t s = 0; s < n; ++s) {
        // A slot of -1 leaves the four floats of that entry as the caller had them. Output is
        // placed by entry, not by slot.
        if (slots[s] == -1) continue;
        // The low byte is the matrix index, higher bits are ignored: 0x102 selects matrix 2.
        const uint32_t slot = uint32_t(slots[s]) & 0xFF;
        ASSERT_AT(slot < count, kSrc, 528);
        GrMatrixToDevice2x2(bump[slot], out + 4 * size_t(s));
    }
}

void DdiTransGetStageMatrices(uint32_t model, uint32_t n, const int32_t* slots, const uint32_t* flags, float* out) {
    auto* m = GrIdGet<GrModel>(GR_ID_MODEL, model);
    ASSERT_AT(m, kSrc, 535);
    uint32_t             count = 0;
    const GrTransMatrix* tex = GrModelGetTexTransforms(m, &count);
    for (uint32_t s = 0; s < n; ++s) {
        if (slots[s] == -1) continue;
        const uint32_t slot = uint32_t(slots[s]) & 0xFF;
        ASSERT_AT(slot < count, kSrc, 541);
        // A nonzero flag asks for the full affine matrix, zero for the 2D texture form. Both fill
        // 16 floats.
        if (flags[s])
            GrMatrixToDevice(tex[slot], out + 16 * size_t(s));
        else
            GrMatrixToDeviceTex2D(tex[slot], out + 16 * size_t(s));
    }
}

void GrModelEnqueue(uint32_t device, GrModel* m, float* layerTriangles, uint32_t layerMask, uint32_t flags,
                    GrRenderQueueArray* queues) {
    // Counted and listed before the layer test, so that GrModelReleaseQueue finds a matching entry
    // even for a model whose layer is masked out.
    ++m->queueCount;
    if (g_renderLists.size() <= device) g_renderLists.resize(device + 1);
    g_renderLists[device].push_back(m);
    // The layer wraps at 32 to keep the shift in range: layer 33 tests bit 1.
    if (!(layerMask & (1u << (m->layer & 31)))) return;
    if (m->combiner.dirty || AnyDynamic(m)) Combine(m);
    ASSERT_AT(m->view, kSrc, 509);
    GrViewCullInfo cull;
    GrViewGetCullInfo(m->view, &cull);
    const uint32_t level = GrDeviceGetMaterialLevel(device);
    uint32_t enqueued = 0;
    for (GrModelPart* p : m->parts) {
        if (!p->visible || !GrMaterialIsReady(p->material)) continue;
        float depth = 0.0f;
        if (!GrBoundIsVisible(p->bounds, cull.planes, cull.depthLength, cull.clipCount, cull.clipPlanes, &depth))
            continue;
        // A negative depth is taken as 0.
        p->sortDepth = depth < 0.0f ? 0.0f : depth;
        // Parts of sort order 16 are enqueued only in the pass with bit 1 of flags set, and all
        // others only in a pass without it.
        if (((flags & 2) != 0) != (p->sortOrder == 16)) continue;
        uint32_t triangles, vertices;
        if (p->geoset) {
            triangles = p->geoset->indexCount / 3;
            vertices = p->geoset->vertexCount;
        } else {
            uint32_t ni;
            if (typeid(*p->dynamic) == typeid(CIGrDynaset)) {
                // The common kind, and final: its counts are read without
                // the two calls through the class table.
                const auto* d = static_cast<const CIGrDynaset*>(p->dynamic);
                vertices = d->vertexCount;
                ni = d->indices.count;
            } else {
                vertices = p->dynamic->GetVertexCount();
                ni = p->dynamic->GetIndexCount();
            }
            // Without indices every three vertices make a triangle: 36 vertices and no indices
            // give 12.
            triangles = ni ? ni / 3 : vertices / 3;
        }
        if (!triangles) continue;
        ASSERT_AT(vertices != 0, kSrc, 531);
        p->viewId = int32_t(cull.id);
        p->lightZone = m->lightZone;
        // The order indexes queues directly, so the caller has to supply 17 of them.
        ASSERT_AT(p->sortOrder <= 16, kSrc, 534);
        ArrayAdd(&queues[p->sortOrder], p);
        // Asked for only once a part has passed every test, so culled parts request no textures.
        GrMaterialRequestTextures(p->material, device, level, p->sortDepth);
        // layerTriangles needs nine entries; layers above 8 are drawn but not counted in it.
        if (m->layer <= 8) layerTriangles[m->layer] += float(triangles);
        GrPerfCounters[12] += triangles;
        GrPerfCounters[13] += vertices;
        ++enqueued;
    }
    // Counts all parts of the model against the enqueued ones below. Models left out by the layer
    // mask add to neither.
    GrPerfCounters[10] += m->parts.count;
    GrPerfCounters[11] += enqueued;
    GrPerfCounters[1] += m->texTransforms.count + m->combiner.boneSlot.count;
}

// Ends the hold that GrModelEnqueue put on this device's models, after which they may be changed
// or destroyed. The queues passed to the enqueue are not emptied here and still point to the
// parts.
void GrModelReleaseQueue(uint32_t device) {
    GrUpkeepNote("GrModelReleaseQueue");
    // A device that never had a model enqueued has no list yet.
    if (device >= g_renderLists.size()) return;
    for (GrModel* m : g_renderLists[device]) {
        ASSERT_AT(m->queueCount > 0, kSrc, 550);
        --m->queueCount;
    }
    g_renderLists[device].clear();
}
