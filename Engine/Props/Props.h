// The props layer: the static models placed on a map, from its "Props"
// chunk. The layer keeps the placed props with their model files, ids,
// colour adjustments and texture procedures, files them in a partition
// around which the camera gathers them each frame, creates their models the
// first time they are drawn, draws them in the scene and water reflection
// passes, and fades those that stand between the camera and its target. At
// bloat time it turns the distributed payload into the working one, with the
// collision outlines of the models that the path build reads.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Services/Partition.h"

struct HModelRec;
using HModel = HModelRec*;
struct MsProgress;

constexpr uint32_t kPropsSignature = 0x39583392;
constexpr uint8_t  kPropsVersion = 17;       // what the bloat writes
constexpr uint8_t  kPropsVersionAlso = 18;   // read like 17
constexpr uint32_t kPropsCellMultiple = 16;  // cells of 16 x 96 units
constexpr uint32_t kPropsBaseMultiple = 2;
constexpr float    kPropsDefaultRadius = 200.0f;
constexpr uint32_t kPropsDebugViews = 7;     // modes 0..6, 6 normal

// Prop flags (the record's byte; 0x10 is added by the import).
constexpr uint32_t PROP_NO_OUTLINE = 0x01;
constexpr uint32_t PROP_ALWAYS = 0x02;
constexpr uint32_t PROP_ID_NO_FLAG = 0x04;
constexpr uint32_t PROP_IMPOSTOR_SETUP = 0x08;
constexpr uint32_t PROP_HAS_ID = 0x10;
constexpr uint32_t PROP_CUBE_MAP = 0x20;
constexpr uint32_t PROP_POST_TARGET = 0x40;
constexpr uint32_t PROP_NO_SIGHT = 0x80;

// The outline point of the path build (24 bytes; also sub-chunk 1 on disk).
struct PropOutlinePoint {
    float    x, y, z;
    uint32_t region;   // 0 = plain obstacle
    uint32_t flags;    // 1 seed, 2 ends a chain, 4 portal, 8 and 0x10 portal sides
    uint16_t link;     // 0 = none
    uint16_t region2;  // the plane a portal leads to, 0 = none
};
static_assert(sizeof(PropOutlinePoint) == 24);

struct PropPoint {
    float x, y;
};
static_assert(sizeof(PropPoint) == 8);

#pragma pack(push, 1)
struct PropRecord {  // sub-chunk 0 of the bloated stage
    uint16_t name;
    float    position[3];
    float    up[3];
    float    forward[3];
    float    scale;
    float    radius;  // 0 = the model file's extent
    uint8_t  flags;
    uint8_t  points;
};
static_assert(sizeof(PropRecord) == 48);

struct PropRecordStripped {  // sub-chunk 0 of the stripped stage
    uint16_t name;
    float    position[3];
    uint8_t  a, b, c;
    uint8_t  scale;
    uint8_t  flags;
    uint8_t  points;  // each {int16 dx, int16 dy} from the prop's x and y
};
static_assert(sizeof(PropRecordStripped) == 20);

struct PropIdEntry {
    uint16_t id;
    uint16_t prop;
};
static_assert(sizeof(PropIdEntry) == 4);
#pragma pack(pop)

struct PropModelFile {
    char16_t* name = nullptr;  // owned; the key
    float     e0 = 0, e1 = 0, e2 = 0;
    uint32_t  flags = 0;  // 1 extents read, 2 never fades
    HashLink  link{};
    ~PropModelFile();
};
constexpr uint32_t PROP_FILE_EXTENTS = 1;
constexpr uint32_t PROP_FILE_NO_FADE = 2;

struct PropColorAdjust {
    uint32_t hash;  // xor of the five values
    uint32_t values[5];
};

// Called as procedure(texture, context, 1 when slot 2 held the texture).
using PropTextureProcFn = std::function<void(Handle texture, uint32_t context, uint32_t slot2)>;
struct PropTextureProc {
    uint32_t          context;
    PropTextureProcFn procedure;
};

struct PropIdRecord {
    uint32_t id;  // the key
    uint32_t index;
    HashLink link;
};

struct PropPointStore {
    Array<PropPoint> points{32};
};
// Appends n points; the index of the first.
uint32_t PropPointStoreAdd(PropPointStore* store, uint32_t n, const PropPoint* points);

namespace IProps {
struct Prop {
    uint16_t       colorIndex = 0;
    uint16_t       procIndex = 0;
    PartitionEntry entry;
    uint32_t       recordIndex = 0;
    Vec3           position{0, 0, 0};
    Vec3           forward{0, 1, 0};
    Vec3           up{0, 0, -1};
    float          scale = 1.0f;
    PropModelFile* file = nullptr;
    HModel         model = nullptr;
    uint32_t       lastFrame = 0;
    uint32_t       drawStamp = 0;
    uint32_t       firstObject = 0;
    uint32_t       objectCount = 0;
    uint32_t       sequenceId = 0;
    uint32_t       sequenceFlags = 0;
    uint32_t       flags = 0;
    float          opacity = 1.0f;
    float          fadeDelay = 1.5f;
    uint32_t       pointCount = 0;
    uint32_t       firstPoint = 0;
    PropIdRecord*  idRecord = nullptr;
    char16_t*      textureName = nullptr;  // owned
};
}  // namespace IProps

// The nearest cube-map probe's texture for a point (not a new reference),
// given by the map that owns the layer.
using PropsCubeMapFn = std::function<Handle(const Vec3& point)>;

struct Props {
    Hash                   ids;
    std::vector<PropIdRecord> idRecords;  // sized once: the hash links live in it
    Hash                   files;  // PropModelFile by name, case-insensitive
    Array<PropColorAdjust> colors{10};
    Array<PropTextureProc*> procs{32};
    // The camera of the frame.
    float          distance = 0;
    Vec3           eye{0, 0, 0}, toTarget{0, 0, 0}, view{0, 0, 0};
    bool           viewValid = false;
    bool           viewLogged = false;
    PropPointStore pointStore;
    float          viewDistance = 0;
    uint32_t       fadeOff = 0;
    uint32_t       debugView = 6;
    Array<IProps::Prop*> always{64};
    Partition      partition;
    Array<IProps::Prop*> props{64};
    Pool           pool;
    Array<Handle>  objects{64};
    Array<IProps::Prop*> reflection{64};
    Array<IProps::Prop*> visible{64};
    Array<void*>   collected[2];  // the partition's answer
    uint32_t       drawStamp = 1;
    Array<PropOutlinePoint> outline{10};
    Array<uint16_t>  owners{128};
    Array<PropPoint> links{32};
    Handle         slot5 = nullptr;
    PropsCubeMapFn cubeMap;

    // The fade of one prop for this frame (PrAnimate).
    void UpdateOpacity(IProps::Prop* prop, float dt);
};

// ---------------------------------------------------------------- layer
Props*   PropsCreateEmpty(const float rect[4]);
// Null when the payload is not a well-formed stage-2 "Props" payload.
Props*   PropsImport(const float rect[4], uint32_t size, const void* payload, const char16_t* names, bool keepPathInputs);
void     PropsDestroy(Props* props);
// Appends the stage-2 payload made from a stage-1 one; false when the
// source is malformed or names a model the archive lacks.
bool     PropsBloat(uint32_t size, const void* payload, const char16_t* names, MsProgress* progress,
                    Array<uint8_t>* out);
uint32_t PropsGetCount(const Props* props);
// A duplicated model of the prop (caller closes it), none before its first draw.
HModel   PropsGetModel(const Props* props, uint32_t index);
const char16_t* PropsGetModelName(const Props* props, uint32_t index);

struct PropSightInput {  // fourteen 32-bit words in the original layout
    const char16_t* name;
    float    x, y, z;
    float    forward[3];
    float    up[3];
    float    scale;
    int32_t  id;
    uint32_t flags;
    uint32_t index;
};
void PropsExportSight(const Props* props, Array<PropSightInput>* out);
const uint16_t* PropsGetPathOwners(const Props* props, uint32_t* count);
void PropsGetPathInputs(const Props* props, Array<PropOutlinePoint>* outline, Array<PropPoint>* links);
// The view factor of the layers created from now on (0 means 1).
void  PropsSetViewFactor(float factor);
float PropsGetViewDistance();
void  PropsSetCubeMapSource(Props* props, PropsCubeMapFn source);

// ---------------------------------------------------------------- collision
struct PrCollisionResult {
    Array<PropOutlinePoint> outline{10};
    Array<uint16_t>         owners{128};
    Array<Vec3>             links{32};
};
// Over bloated records with their points (the radius fields are written);
// false when a record runs past `size`, a name index is not valid or a model
// named by its archive id is missing.
bool PrCollisionBuild(uint32_t count, uint32_t size, uint8_t* records, const char16_t* names, MsProgress* progress,
                      PrCollisionResult* out);

int PropsIntersectBounds(const Props* props, uint32_t index, const Vec3& origin, const Vec3& dir, float* length);
int PropsIntersectModel(const Props* props, uint32_t index, const Vec3& origin, const Vec3& dir, float* length);
int PropsRayCast(const Props* props, const Vec3& origin, const Vec3& dir, float* length, uint32_t* record,
                 uint32_t* part);
int PropsQueryAltitude(const Props* props, uint32_t index, uint32_t part, const Vec3& point, uint32_t flags,
                       float* result);

// ---------------------------------------------------------------- per frame
// `sceneTable` and `waterTable` are the map's visibility tables at the
// partition's level (both null: every cell in range counts as seen).
void PropsUpdate(Props* props, const Vec3& eye, const Vec3& target, float viewRange, const uint32_t* sceneTable,
                 const uint32_t* waterTable);
void PropsDraw(Props* props, uint32_t reflection, float dt, uint32_t frame, Array<Handle>* list,
               Array<Handle>* second);
void PropsDrawVisible(Props* props, uint32_t frame, float dt, Array<Handle>* list, Array<Handle>* second);
void PropsDrawReflection(Props* props, uint32_t frame, float dt, Array<Handle>* list);
void PropsCreateModel(Props* props, IProps::Prop* prop);
void PropsSetFadeEnabled(Props* props, uint32_t on);
int32_t  PropsFindById(const Props* props, uint32_t id);
int      PropsResetTexture(Props* props, uint32_t index, uint32_t slot);
void     PropsPlaySequence(Props* props, uint32_t index, uint32_t id, uint32_t flags);
void     PropsSetColorAdjust(Props* props, uint32_t index, const uint32_t values[5]);
void     PropsSetTextureProc(Props* props, uint32_t index, uint32_t context, PropTextureProcFn procedure);
void     PropsCycleDebugView(Props* props);
void     PropsSetDebugView(IProps::Prop* prop, uint32_t mode, uint32_t previous);
