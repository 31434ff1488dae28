// Placeholder for the models subsystem's model files and instances: the
// least the map layers and the game view call of it until that subsystem is
// built (the view stack and the animation debug switch). It is
// replaced, with its callers unchanged, by the models subsystem.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include <string>
#include <vector>

// The models' global material mode (0 or 1), which the map sets from its
// format level.
void     ModelSetPreviewMode(uint32_t mode);
uint32_t ModelGetPreviewMode();

// The camera view the models choose their detail from (the reflection pass
// and the render view set it), and the off-screen nesting counter.
struct Vec3;
void     ModelViewChanged(const Vec3& position, const Vec3& direction);
void     ModelSetOffscreenMode(int on);  // 1 = +1, 0 = -1
uint32_t ModelGetOffscreenCount();
// The view stack: a push keeps the current view (position and direction),
// a pop brings it back; a pop without a push is a caller error.
void     ModelPushView();
void     ModelPopView();
uint32_t ModelGetViewDepth();
void     ModelGetView(Vec3* position, Vec3* direction);
// The animation debug switch.
int      ModelToggleAnimDebug();  // the new state
int      ModelGetAnimDebug();

// Model files: the expanded stream and the summary chunks the map layers
// read without building the model. A malformed chunk is logged and refused.
struct HandleRecord;
template <class T> struct Array;

struct ModelCollElement {  // model chunk 4004, 16 bytes
    uint8_t kind, flags, link, second;
    float   x, y, z;
};
static_assert(sizeof(ModelCollElement) == 16);

struct ModelInfoRecord {  // model chunk 4007, 16 bytes: kind 0 size and radius, kind 1 collision and bounding radius
    uint32_t kind;
    float    a, b, c;
};
static_assert(sizeof(ModelInfoRecord) == 16);

struct ModelSightPlane {
    float nx, ny, nz, d;
};

// The model file open on its expanded stream; none when it is missing. The
// models subsystem expands stored files; until then the stored stream is the
// expanded one.
HandleRecord* ModelOpenBloatedFile(const char16_t* name, void* reserved);
// Chunk 4012 (version 1): its third word into `first`, its second (the flags
// word) into `second`; chunk 4004 (version 2) appended to `elements`, chunk
// 4007 (version 1, a non-zero count) to `records`. Absent chunks add nothing.
bool ModelFileReadInfo(HandleRecord* file, uint32_t* first, uint32_t* second, Array<ModelCollElement>* elements,
                       Array<ModelInfoRecord>* records);
// The models of a ground-cover cluster: per name its merged geoset (null
// when it cannot be loaded), the index of its texture (one index per shared
// texture, the handles appended to `textures`, their number in
// *textureCount) and its flags (bit 0 the animated variant, bit 1 blending).
// Until the models subsystem exists no model loads.
void MdlClusterLoad(uint32_t count, const char16_t* const* names, Handle* geosets, uint32_t* textureCount,
                    uint32_t* textureIndex, Array<Handle>* textures, uint32_t* flags);
// Chunk 4011 (version 1): per volume one flags word (type 0 0xC, 1 0xD,
// 2 0xE, 3 0x4, 4 0x8), its plane count and its planes.
bool ModelFileReadSight(HandleRecord* file, Array<uint32_t>* flags, Array<uint32_t>* planeCounts,
                        Array<ModelSightPlane>* planes);
// The model-to-world transform of a placement: with R = forward x up, rows
// (-s R.x, s R.y, -s R.z, p.x), (-s F.x, s F.y, -s F.z, p.y) and
// (-s U.x, s U.y, -s U.z, p.z); forward (0, 1, 0) and up (0, 0, -1) give s
// times the identity.
void ModelComputeTransform(const Vec3& position, const Vec3& forward, const Vec3& up, float scale, float row0[4],
                           float row1[4], float row2[4]);

// ---------------------------------------------------------------- model instances
// A model instance until the models subsystem exists: sequences (name key,
// sequence id, duration, timed events), link points by kind, three extent
// triples, the data's flag word and the kind it attaches with, read from a
// small description text of our own (one record per line, '#' comments):
//   flags <word>            linkkey <kind>
//   name <file name>        (the model file's name; a model made from a file has its file's)
//   bounds <0..2> <a> <b> <c>
//   seq <key> <id> <seconds> [<event key> <seconds>]...
//   link <kind> <x> <y> <z>
//   sound <tag> <file id>...  (the sound files the model offers under a tag)
//   fileflags <word>        (the file's flags: 0x20 no shadow, 0x200 beam effect)
//   attachscale <scale>     (the attachment scale of the file; 1 when not positive)
//   finish <seconds>        (how long its effects still need once told to finish)
//   slots <count>           (component slots 0 to count - 1 of a character definition's
//                           composite made from it, at most 9; none without the record)
// Numbers are decimal or 0x hexadecimal. A malformed description is logged
// and refused. Sequences keep their order within a key and are grouped by
// key, so the sequences of one key have consecutive indices.
struct HModelRec;
using HModel = HModelRec*;

struct ModelSequenceInfo {
    uint32_t id;
    float    duration;  // seconds
    uint32_t word;
};
struct ModelSequenceEvent {
    uint32_t key;
    float    time;  // seconds
};
struct ModelSeqFlags {
    uint32_t id, flags;
};

HModel   ModelCreateFromDescription(const char* text, uint32_t length);
HModel   ModelAddRef(HModel model);
void     ModelClose(HModel model);
uint32_t ModelRefCount(HModel model);

void ModelFindSequences(HModel model, uint32_t key, int32_t* first, uint32_t* count);
void ModelGetSequence(HModel model, uint32_t index, ModelSequenceInfo* out);
// The sequence ids in index order and the attach point kinds (up to
// `capacity` written); each returns the full count.
uint32_t ModelGetSequenceIds(HModel model, uint32_t* ids, uint32_t capacity);
uint32_t ModelGetAttachPoints(HModel model, uint32_t* ids, uint32_t capacity);
// The model file's name, cut to capacity - 1 units and terminated (empty
// for a description without a name).
void ModelGetFileName(HModel model, uint32_t capacity, char16_t* out);
const ModelSequenceEvent* ModelGetSequenceEvents(HModel model, uint32_t index, uint32_t* count);
void ModelGetLinkPoints(HModel model, uint32_t key, const Vec3** points, uint32_t* count);
void ModelGetBounds(HModel model, uint32_t extent, float out[3]);
uint32_t ModelGetFlags(HModel model);
uint32_t ModelGetLinkKey(HModel model);
void     ModelSetOpacity(HModel model, uint32_t opacity);
uint32_t ModelGetOpacity(HModel model);
void     ModelSetScale(HModel model, float scale);
float    ModelGetScale(HModel model);

// The flags of sequence ids, registered for every model (the agent views
// register theirs once). An id never registered answers 0xFFFFFFFF.
void     ModelSetSequenceFlags(uint32_t count, const ModelSeqFlags* entries);
uint32_t ModelGetSequenceIdFlags(uint32_t id);
void     ModelClearSequenceFlags();

// Placement and material variants of an instance.
void ModelSetPositionOriented(HModel model, const Vec3& position, const Vec3& forward, const Vec3& up);
void ModelGetPlacement(HModel model, Vec3* position, Vec3* forward, Vec3* up);
void ModelEnableVariant(HModel model, uint32_t variant);
void ModelDisableVariant(HModel model, uint32_t variant);
int  ModelVariantEnabled(HModel model, uint32_t variant);

// ---------------------------------------------------------------- model files and drawing
// A model file is a description (above) whose box records are what it draws:
//   box <x0> <y0> <z0> <x1> <y1> <z1> <argb>
// axis-aligned boxes in model units (up is -z), scaled about the model's
// origin by its scale and size factor and moved to its position; the
// forward direction is kept but turns nothing. While variant 8 (a
// character's hit flash) is enabled the boxes are drawn white. Each box is one graphics
// model of one colour times the lit diffuse colour, owned by the model.
// A model whose file is not in the archive yet is loading: it gets ready
// when the file arrives (checked by `ModelIsReady` and `ModelDraw`). A file
// that is not a valid description is logged and the model never gets ready.
HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags);
int    ModelIsReady(HModel model);
void   ModelSetPosition(HModel model, const Vec3& position, const Vec3& forward);
// The composite's size factor for the body it shows (1 for plain models).
void   ModelSetSizeFactor(HModel model, float factor);
// Advances the model's clock by `seconds` and, once ready, appends its
// graphics handles and those of its linked children (placed at the first
// link point of their key) to `list` (may be null). The handles stay the
// model's: a list that keeps them beyond the next draw duplicates them.
void   ModelDraw(HModel model, Array<HandleRecord*>* list, float seconds);
// 1 once the model has been drawn while ready (its pose is known).
int    ModelIsPosed(HModel model);
// The position and radius of the model's one centre marker of the kind;
// false when it has none or several (the stand-in's models have none).
bool   ModelGetCenterMarker(HModel model, uint32_t kind, Vec3* position, float* radius);
// The same with draw flags (0x10: the model is finishing; 2 in the water
// reflection pass), kept for checks.
void     ModelDraw(HModel model, Array<HandleRecord*>* list, float seconds, uint32_t drawFlags);
uint32_t ModelGetLastDrawFlags(HModel model);
// The file's flags word (the description's `flags` and `fileflags`).
uint32_t ModelGetFileFlags(HModel model);
float    ModelGetAttachScale(HModel model);
// Marks the model (and its linked children) finishing and answers the
// longest time any of them still needs.
float    ModelFinish(HModel model, int finish);
int      ModelIsFinishing(HModel model);
// Four-float material constants: 0 the colour, 1 and 2 a beam's two ends.
void     ModelSetMaterialVector(HModel model, uint32_t index, const float value[4]);
void     ModelGetMaterialVector(HModel model, uint32_t index, float out[4]);
void     ModelSetRenderGroup(HModel model, uint32_t group);
uint32_t ModelGetRenderGroup(HModel model);
// The children linked at a key (up to `capacity` written); the full count.
uint32_t ModelGetChildOn(HModel model, uint32_t key, HModel* out, uint32_t capacity);
// The model's file name (empty for a description without one).
const char16_t* ModelGetFileNameText(HModel model);
// The flags are kept as given (16 once, 18 looping; the previews pass
// their own). Index 0 on a model without sequences plays nothing.
void   ModelPlaySequence(HModel model, uint32_t index, uint32_t flags);
// A sequence blended over the playing one for a while (hit reactions);
// the placeholder keeps the last blend's arguments for checks.
struct ModelBlend {
    int32_t index;
    float   start, length, fade, hold, weight;
};
void ModelBlendSequence(HModel model, uint32_t index, float start, float length, float fade, float hold,
                        float weight);
int  ModelGetLastBlend(HModel model, ModelBlend* out);  // 0 when none
// Deformer sequences: the placeholder's models have none, so each call logs
// "model %s has no deformers for sequence 0x%x" and does nothing.
void ModelDeformerPlay(HModel model, uint32_t sequenceId, float weight, uint32_t flags);
void ModelDeformerStop(HModel model, uint32_t sequenceId);
void ModelDeformerSetWeight(HModel model, uint32_t sequenceId, float fraction);
// The first sequence of that id (or name key); none plays nothing.
void ModelPlaySequenceId(HModel model, uint32_t sequenceId, uint32_t flags);
// The sequence playing (-1 for none), its flags and the seconds since it started.
int32_t ModelGetPlaying(HModel model, uint32_t* flags, float* time);
// A linked child is held (one reference) until it is unlinked or the
// parent goes, and takes the parent's opacity.
void     ModelLinkChild(HModel parent, uint32_t key, HModel child, uint32_t flags);
void     ModelUnlinkChild(HModel parent, uint32_t key, HModel child);
uint32_t ModelGetChildCount(HModel model);
// Appends the names of the sound files the model offers under the tag.
void     ModelGetSounds(HModel model, uint32_t tag, std::vector<std::u16string>* out);

// ---------------------------------------------------------------- what the props use
// A chunked model file (the map's prop models) carries the description
// above in this chunk beside its summary chunks.
constexpr uint32_t kModelDescriptionChunk = 4100;
// Created with six texture slots (each duplicated when given; null for none).
HModel   ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags, HandleRecord* const textures[6]);
uint32_t ModelGetCreateFlags(HModel model);
void     ModelSetImpostorRange(HModel model, float distance);
float    ModelGetImpostorRange(HModel model);
// The sequence id last asked for by ModelPlaySequenceId, and its flags.
uint32_t ModelGetSequenceId(HModel model, uint32_t* flags);
// Duplicated handles of a slot (0..5), none for an empty slot.
void     ModelGetTexture(HModel model, uint32_t slot, HandleRecord** instance, HandleRecord** source);
// The slot's instance texture back to its source; 0 when it has none.
int      ModelResetTexture(HModel model, uint32_t slot);
void     ModelSetTextureSlot(HModel model, uint32_t slot, HandleRecord* texture);
void     ModelSetMaterialDebug(HModel model, uint32_t mode);
uint32_t ModelGetMaterialDebug(HModel model);
void     ModelSetDebugOverlay(HModel model, uint32_t kind);
uint32_t ModelGetDebugOverlay(HModel model);
// The segment origin + t dir, t in [0, length], against the boxes in order:
// on the first hit the 1-based part and the shortened length, result 1;
// else part 0, result 0. A model not ready yet never hits.
int ModelIntersectRay(HModel model, const Vec3& origin, const Vec3& dir, float slope, float* length, uint32_t* part);
// The top of box `part` (1-based) over (x, y); 0 when outside it.
int ModelQueryPartAltitude(HModel model, const Vec3& point, uint32_t part, uint32_t flags, float* result);
