// Ground-cover clusters: the level-0 models of each block of 4 x 4 level-0
// cells merged into one graphics model whose parts share one material. All
// level-0 textures are packed once per map into one atlas (a power-of-two
// split tree); every part maps its texture coordinates into its rectangle.
// Clusters fade out over the last 768 units of level 0's range.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Zones/ZnClusterData.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
// Once per map ZnClusterBuildAtlas loads the ground-cover geometry, packs the textures and fills a
// table of models. ZnClusterBuild turns the level-0 instances of one block into a single placed
// model, using that table and a material from ZnClusterMaterial. When drawn, a cluster gets its
// fade and light transform afresh, while ZnWindAdvance feeds the shared wind constant. The atlas
// must exist before clusters are built, since without it no material is made and the block stays
// without a model.
const char kSource[] = "ZnMapCluster";

// Device capability bits (property 19): the device takes the engine's own
// programs (without it, techniques of material files), pixel and vertex
// shader programs.
constexpr uint32_t kCapPrograms = 0x200;
constexpr uint32_t kCapPixelPrograms = 0x8000;
constexpr uint32_t kCapVertexPrograms = 0x800000;

// The value must not be 0, for which the builtin is undefined.
uint32_t Log2Floor(uint32_t v) { return 31u - uint32_t(__builtin_clz(v)); }

// A node of the split tree. Class c stands for an area of 64 << c texels, so class 0 is 8 x 8 and
// class 16 is 2048 x 2048. A node has children or a texture, and -1 marks an unused link.
struct PackNode {
    uint32_t cls;
    int32_t  child[2] = {-1, -1};
    int32_t  texture = -1;
};

// A DXT3 texture with its own pixels: every block `block` (16 bytes).
HGrTexture DxtTexture(uint32_t w, uint32_t h, const uint8_t block[16]) {
    ImgLevels* bits = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{w, h}, 1, nullptr);
    // Sizes round up to whole 4 x 4 blocks: 8 x 8 takes four blocks, or 64 bytes.
    const size_t blocks = size_t((w + 3) / 4) * ((h + 3) / 4);
    for (size_t i = 0; i < blocks; ++i) memcpy(bits[0] + i * 16, block, 16);
    return GrTextureCreate(bits, IMG_FMT_DXT3, ImgSize{w, h}, 1, GR_TEXTURE_ADOPT | GR_TEXTURE_EDITABLE);
}

// The stand-in texture of a model that cannot be loaded, of its registered
// size: opaque white (alpha bits all ones, colour 0 white, colour 1 black,
// indices 0).
HGrTexture BlankTexture(uint32_t w, uint32_t h) {
    const uint8_t block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    return DxtTexture(w, h, block);
}
}  // namespace

// Packs textures by halving a rectangle again and again. It counts the nodes needed per class,
// finds the smallest root, links the nodes and walks the tree to give each texture its corner.
ZnAtlasSize ZnAtlasPack(uint32_t n, const uint32_t (*sizes)[2], uint32_t (*positions)[2]) {
    std::vector<uint32_t> cls(n);
    uint32_t count[17] = {};
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t w = sizes[i][0], h = sizes[i][1];
        // Accepts only sizes of at least 8 and at most 512 that are as wide as high or up to twice
        // as wide; anything else is packed as 8 x 8.
        if (!(h >= 8 && h <= w && w <= 512 && w <= 2 * h)) w = h = 8;
        cls[i] = Log2Floor(w * h) - 6;
        ++count[cls[i]];
    }
    // Two nodes of one class fit into one of the next, and an odd one out still needs a parent.
    // Three 8 x 8 textures need 2 nodes of class 1 and 1 of class 2, then 1 in each class above.
    for (uint32_t c = 0; c < 16; ++c) count[c + 1] += (count[c] + 1) / 2;
    // More than one node of the top class would need more than 2048 x 2048. All textures then get
    // position 0 and share the atlas corner, and loading goes on.
    if (count[16] > 1) {
        LogMsgA(LOG_LEVEL_ERROR, "Maximum groundcover texture budget exceeded");
        for (uint32_t i = 0; i < n; ++i) positions[i][0] = positions[i][1] = 0;
        return ZnAtlasSize{2048, 2048};
    }
    // Goes down while the root would hold nothing but a single smaller node. With three 8 x 8
    // textures it stops at class 2, a 16 x 16 atlas, since class 1 has two nodes.
    uint32_t k = 16;
    while (k > 1 && count[k] == 1 && count[k - 1] == 1) --k;
    std::vector<uint32_t> keys(n);
    // Class in the high half and index in the low half, so the descending sort puts the largest
    // textures first. The index must therefore fit in 16 bits.
    for (uint32_t i = 0; i < n; ++i) keys[i] = cls[i] << 16 | i;
    std::sort(keys.begin(), keys.end(), [](uint32_t a, uint32_t b) { return a > b; });
    // Nodes class by class from k down; each takes the next two untaken
    // nodes of the class below as children, or holds the next texture.
    std::vector<PackNode> nodes;
    std::vector<uint32_t> first(18, 0);
    for (int32_t c = int32_t(k); c >= 0; --c) {
        first[uint32_t(c)] = uint32_t(nodes.size());
        for (uint32_t i = 0; i < count[c]; ++i) nodes.push_back(PackNode{uint32_t(c)});
    }
    uint32_t nextKey = 0;
    for (int32_t c = int32_t(k); c >= 0; --c) {
        uint32_t below = c > 0 ? first[uint32_t(c - 1)] : 0;
        const uint32_t belowEnd = c > 0 ? first[uint32_t(c - 1)] + count[c - 1] : 0;
        for (uint32_t i = 0; i < count[c]; ++i) {
            PackNode& node = nodes[first[uint32_t(c)] + i];
            // The leading nodes of a class take up the nodes below in pairs; those left without
            // children are exactly the textures of this class. Because the keys run from large to
            // small, the next key always has the class of the current node.
            for (int j = 0; j < 2 && below < belowEnd; ++j) node.child[j] = int32_t(below++);
            if (node.child[0] == -1 && nextKey < n) node.texture = int32_t(keys[nextKey++] & 0xFFFF);
        }
    }
    for (uint32_t i = 0; i < n; ++i) positions[i][0] = positions[i][1] = 0;
    if (!nodes.empty()) {
        struct Item {
            uint32_t node, x, y;
        };
        // Node 0 is the root, as classes were added from k down and class k has one node. Corners
        // are passed down from parent to child.
        std::vector<Item> stack{{0, 0, 0}};
        while (!stack.empty()) {
            const Item it = stack.back();
            stack.pop_back();
            const PackNode& node = nodes[it.node];
            if (node.texture >= 0) {
                positions[node.texture][0] = it.x;
                positions[node.texture][1] = it.y;
            }
            uint32_t w, h;
            ZnAtlasClassSize(node.cls, &w, &h);
            // Odd classes are twice as wide as high and split into left and right halves, even
            // ones are square and split into upper and lower halves. A 32 x 16 node puts its
            // second child at x + 16, a 16 x 16 one at y + 8.
            if (node.child[1] >= 0)
                stack.push_back(node.cls & 1 ? Item{uint32_t(node.child[1]), it.x + w / 2, it.y}
                                             : Item{uint32_t(node.child[1]), it.x, it.y + h / 2});
            if (node.child[0] >= 0) stack.push_back(Item{uint32_t(node.child[0]), it.x, it.y});
        }
    }
    ZnAtlasSize size;
    ZnAtlasClassSize(k, &size.width, &size.height);
    return size;
}

// An upright square of 32 units with position, normal and texture coordinates per vertex. It runs
// towards negative z because the placement in ZnClusterBuild negates that axis, so it stands above
// the instance's position.
HGrGeoset ZnClusterPlaceholderGeoset() {
    const float v[4][8] = {
        {-16, 0, 0, 0, 0, -1, 0, 1},
        {-16, 0, -32, 0, 0, -1, 0, 0},
        {16, 0, 0, 0, 0, -1, 1, 1},
        {16, 0, -32, 0, 0, -1, 1, 0},
    };
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, 261, v, 6, idx, 0);
}

void ZnClusterBuildAtlas(ZnZones* zn) {
    ZnGrid* g = &zn->grid;
    Array<const char16_t*> names(16);
    ZnDefClusterModelNames(&zn->defs, true, &names);
    if (!names.count) return;
    const uint32_t n = names.count;
    std::vector<Handle> geosets(n, nullptr);
    std::vector<uint32_t> texIndex(n, 0), flags(n, 0);
    Array<Handle> textures(8);
    uint32_t texCount = 0;
    MdlClusterLoad(n, names.data, geosets.data(), &texCount, texIndex.data(), &textures, flags.data());
    // Registered sizes; a name the chunk did not register counts as 8 x 8.
    std::vector<uint32_t> w(n, 8), h(n, 8);
    for (uint32_t i = 0; i < n; ++i)
        if (const ZnClusterModel* c = ZnClusterModelFind(&zn->models, names[i])) {
            w[i] = c->width;
            h[i] = c->height;
        }
    // A failed load leaves a null geoset. The model then gets the square and a blank texture of
    // its own, appended under the next free index so that index and texture list keep in step.
    for (uint32_t i = 0; i < n; ++i)
        if (!geosets[i]) {
            geosets[i] = ZnClusterPlaceholderGeoset();
            texIndex[i] = texCount++;
            ArrayAdd(&textures, BlankTexture(w[i], h[i]));
            flags[i] = 0;
        }
    std::vector<uint32_t> sizes(texCount * 2, 8);
    // Models may share a texture; its size is then the one registered for the last of them.
    for (uint32_t i = 0; i < n; ++i) {
        sizes[texIndex[i] * 2] = w[i];
        sizes[texIndex[i] * 2 + 1] = h[i];
    }
    std::vector<uint32_t> pos(texCount * 2, 0);
    const ZnAtlasSize atlas = ZnAtlasPack(texCount, reinterpret_cast<const uint32_t(*)[2]>(sizes.data()),
                                          reinterpret_cast<uint32_t(*)[2]>(pos.data()));
    const uint8_t clear[16] = {};
    g->atlas = DxtTexture(atlas.width, atlas.height, clear);
    g->atlasSize = atlas;
    // Each texture is closed once its pixels are in the atlas, so from here on the atlas is their
    // only holder.
    for (uint32_t t = 0; t < texCount && t < textures.count; ++t) {
        if (g->atlas && textures[t]) GrTextureBlt(g->atlas, ImgPoint{pos[t * 2], pos[t * 2 + 1]}, textures[t], 0);
        if (textures[t]) HandleClose(textures[t]);
    }
    ArrayTruncate(&g->clusterModels, 0);
    ArrayAdd(&g->clusterModels, ZnClusterModelEntry{});  // entry 0 belongs to no model
    for (uint32_t i = 0; i < n; ++i) {
        ZnClusterModelEntry e{};
        e.geoset = geosets[i];
        const uint32_t t = texIndex[i];
        e.u[0] = float(pos[t * 2]) / float(atlas.width);
        e.u[2] = float(sizes[t * 2]) / float(atlas.width);
        e.v[1] = float(pos[t * 2 + 1]) / float(atlas.height);
        e.v[2] = float(sizes[t * 2 + 1]) / float(atlas.height);
        e.flags = flags[i];
        ArrayAdd(&g->clusterModels, e);
    }
    // The cluster-model indices the population hands out are the chunk's
    // registration order; map them onto this table's entries by name.
    for (ZnClusterModel* c : zn->models.clusters) {
        // Stays 0 for a model not in the list, and ZnClusterBuild skips instances with entry 0.
        // The others get i + 1, since the table's first entry is reserved.
        c->entry = 0;
        for (uint32_t i = 0; i < n; ++i)
            if (ZnClusterModelFind(&zn->models, names[i]) == c) c->entry = i + 1;
    }
}

// Replaces a block's merged model. Each early return leaves the model null, which the visible sets
// and the fade take as an empty block. The block's 16 cells must be populated first.
void ZnClusterBuild(ZnZones* zn, int32_t bx, int32_t by, ZnCluster* cluster) {
    ZnGrid* g = &zn->grid;
    ZnClusterRelease(cluster);
    // A block is 384 units wide, so its centre lies 192 from its low corner.
    cluster->centreX = 96.0f * float(bx) + 192.0f;
    cluster->centreY = 96.0f * float(by) + 192.0f;
    std::vector<const ZnInstance*> insts;
    float sum = 0.0f;
    for (int32_t y = by; y < by + 4; ++y)
        for (int32_t x = bx; x < bx + 4; ++x) {
            uint32_t n = 0;
            const ZnInstance* in = ZnGridCellInstances(g, 0, x, y, &n);
            for (uint32_t i = 0; i < n; ++i) {
                const ZnModelTables& t = zn->models;
                // On level 0 the model field is a one-based index into the cluster models, not a
                // handle. Indices out of range, or without an entry in the table, are dropped
                // here, so the second loop can look them up without testing again.
                const uint32_t index = uint32_t(in[i].model);
                if (!index || index > t.clusters.count) continue;
                const uint32_t entry = t.clusters[index - 1]->entry;
                if (!entry || entry >= g->clusterModels.count) continue;
                insts.push_back(&in[i]);
                sum += in[i].pos[2];
            }
        }
    if (insts.empty()) return;
    cluster->meanHeight = sum / float(insts.size());
    // The block's terrain chunk: 32 level-0 cells from the map's left and top edges.
    const ZnGridLevel& lv = g->levels[0];
    // Rows count from the map's top edge. The two values are the negated left and bottom edges of
    // the chunk: with the left edge at 0, the top at 6144 and 64 cells of height, block (36, 20)
    // is in column 1, row 1 and gets -3072 and 0.
    const int32_t chunkCol = (bx - lv.mapX0) >> 5, chunkRow = (lv.mapY1 - (by + 4)) >> 5;
    cluster->lightU = -(g->rect[0] + 3072.0f * float(chunkCol));
    cluster->lightV = -(g->rect[3] - 3072.0f * float(chunkRow + 1));
    const uint32_t n = uint32_t(insts.size());
    std::vector<Handle> geosets(n);
    std::vector<float> rows(n * 12), texU(n * 3), texV(n * 3);
    uint32_t orFlags = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const ZnInstance& in = *insts[i];
        const ZnClusterModelEntry& e = g->clusterModels[zn->models.clusters[uint32_t(in.model) - 1]->entry];
        const float* f = in.forward;
        const float* u = in.up;
        // The side vector is forward cross up. Together the three vectors and the position form a
        // 3 x 4 matrix, whose first and third columns are negated to suit the geometry's axes.
        const float r[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        float* row = &rows[i * 12];
        const float values[12] = {-r[0], r[1], -r[2], in.pos[0], -f[0], f[1], -f[2], in.pos[1],
                                  -u[0], u[1], -u[2], in.pos[2]};
        memcpy(row, values, sizeof values);
        geosets[i] = e.geoset;
        memcpy(&texU[i * 3], e.u, 12);
        memcpy(&texV[i * 3], e.v, 12);
        // One animated model is enough to make the whole cluster use the animated material, as its
        // parts share one.
        orFlags |= e.flags;
    }
    std::vector<float> r0(n * 4), r1(n * 4), r2(n * 4);
    for (uint32_t i = 0; i < n; ++i) {
        memcpy(&r0[i * 4], &rows[i * 12], 16);
        memcpy(&r1[i * 4], &rows[i * 12 + 4], 16);
        memcpy(&r2[i * 4], &rows[i * 12 + 8], 16);
    }
    Handle light = g->lightTexture ? g->lightTexture(bx - lv.mapX0, lv.mapY1 - (by + 4)) : nullptr;
    HGrMaterial material = ZnClusterMaterial(zn, light, cluster, (orFlags & 1) != 0);
    // The cluster keeps neither the light texture nor the material; both handles are closed once
    // they have been passed on.
    if (light) HandleClose(light);
    if (!material) return;
    // Must match the white part colour set below, because ZnClusterUpdateFade sends a colour only
    // when the byte changes.
    cluster->opacity = 255;
    cluster->model = GrModelCreatePlaced(n, geosets.data(), material, reinterpret_cast<const float(*)[4]>(r0.data()),
                                         reinterpret_cast<const float(*)[4]>(r1.data()),
                                         reinterpret_cast<const float(*)[4]>(r2.data()),
                                         reinterpret_cast<const float(*)[3]>(texU.data()),
                                         reinterpret_cast<const float(*)[3]>(texV.data()),
                                         (cluster->flags & 1) ? 0x120 : 0);
    HandleClose(material);
    if (!cluster->model) return;
    const uint32_t white = 0xFFFFFFFFu;
    GrModelSetPartColor(cluster->model, 0, &white);
    // The parts carry their map positions in their own matrices, so the model as a whole gets the
    // identity.
    GrTransIdentity(2);
    GrModelSetTransform(cluster->model, 0);
    GrModelSetLayer(cluster->model, 8);
}

// Picks one of three materials: an embedded material file, the engine's own programs, or a single
// stage with the atlas alone. Flag bit 1 records that the light texture needs its transform and
// bit 0 that vertices are animated, so both are cleared first and set only on the path that uses
// them. The result is null when there is no atlas.
HGrMaterial ZnClusterMaterial(ZnZones* zn, Handle light, ZnCluster* cluster, bool animated) {
    ZnGrid* g = &zn->grid;
    cluster->flags &= ~3u;
    HGrTexture atlas = g->atlas;
    if (!atlas) return nullptr;
    // Without a default device the capabilities count as 0, which leads to the single stage.
    const uint32_t caps = GrDeviceGetDefaultId() == 0xFFFFFFFFu ? 0 : GrDeviceGetActiveProp(nullptr, 19);
    const bool     shaders = (caps & kCapPixelPrograms) && (caps & kCapVertexPrograms);
    const HGrTexture textures[2] = {light, atlas};
    // A device drawing techniques takes the embedded material files.
    if (!(caps & kCapPrograms) && shaders && light) {
        cluster->flags |= 2;
        if (animated) cluster->flags |= 1;
        // The files are ordered in pairs: animation adds 2 and the map flag adds 1, so an animated
        // cluster on a map with the flag takes index 3.
        const ZnClusterBlob& f = kZnClusterFiles[(animated ? 2 : 0) + ((g->mapFlags & 0x20) ? 1 : 0)];
        // The light texture's transform is the model's slot 0 (set by
        // ZnClusterLightTransform).
        const int32_t transforms[1] = {0};
        return GrMaterialCreateFromData(f.bytes, f.data, 2, textures, 1, transforms, 0);
    }
    if (g->programState != 0 && light && shaders) {
        // Programs are created on first use and shared by later clusters; they stay in the grid
        // until ZnClusterReleasePrograms.
        if (!g->pixelProgram)
            g->pixelProgram = GrMaterialProgramCreate(0, kZnClusterPixelProgram.bytes, kZnClusterPixelProgram.data,
                                                      kZnClusterConstCount, kZnClusterConstNames);
        if (animated && !g->vertexProgram)
            g->vertexProgram = GrMaterialProgramCreate(1, kZnClusterVertexProgram.bytes, kZnClusterVertexProgram.data,
                                                       kZnClusterConstCount, kZnClusterConstNames);
        const HGrMaterialProgram vertex = animated ? g->vertexProgram : nullptr;
        const uint32_t count = 2;
        // The light texture from the view-space position through texture
        // transform 0, the atlas from the vertex's first set.
        const uint32_t stageFlags[2] = {0x980, 0};
        const int32_t  sets[2] = {-1, 0};
        const int32_t  pass = 7;
        HGrMaterial m = GrMaterialCreateFromPrograms(1, &g->pixelProgram, &vertex, &count, textures, stageFlags, sets,
                                                     nullptr, &pass, 0x810080, 10);
        // State 1 means the programs are still untried, 2 accepted and 0 refused. The first
        // material is prepared on the device as a test, and success also sets the shared
        // constants, once. After a refusal this cluster and later ones fall through to the single
        // stage.
        if (m && g->programState == 1) {
            if (GrDevicePrepareMaterial(nullptr, m)) {
                g->programState = 2;
                static const float kZero[4] = {0, 0, 0, 0};
                GrDeviceSetConstant(nullptr, GrMatConstLookup("znConst1"), kZnClusterConst1);
                GrDeviceSetConstant(nullptr, GrMatConstLookup("znConst2"), kZnClusterConst2);
                GrDeviceSetConstant(nullptr, GrMatConstLookup("znConst3"), kZnClusterConst3);
                GrDeviceSetConstant(nullptr, GrMatConstLookup("znAfs"), kZero);
            } else {
                LogMsgA(LOG_LEVEL_NOTICE, "Zones: the device refused the clusters' programs; they draw with one stage");
                HandleClose(m);
                m = nullptr;
                g->programState = 0;
            }
        }
        if (m) {
            cluster->flags |= 2;
            if (vertex) cluster->flags |= 1;
            return m;
        }
    }
    // One stage over the atlas.
    const int32_t  op = 7;
    const uint32_t stage = 18;
    return GrMaterialCreate(1, &atlas, &op, &stage, nullptr, nullptr, 0x10080, 10);
}

void ZnClusterReleasePrograms(ZnGrid* g) {
    if (g->pixelProgram) HandleClose(g->pixelProgram);
    if (g->vertexProgram) HandleClose(g->vertexProgram);
    // Nulling the handles makes a second call harmless and lets ZnClusterMaterial create the
    // programs again.
    g->pixelProgram = g->vertexProgram = nullptr;
}

void ZnClusterRelease(ZnCluster* cluster) {
    if (cluster->model) HandleClose(cluster->model);
    cluster->model = nullptr;
}

// Fades a whole cluster by the distance of its centre, in the horizontal plane. With a range of
// 3072 the fade starts at 2304, and a distance of 2688 gives 0.5, which becomes alpha 128.
void ZnClusterUpdateFade(const ZnGrid* g, ZnCluster* cluster) {
    if (!cluster->model) return;
    const float R = ZnGridRange(g->quality, 0);
    const float dx = g->view.x - cluster->centreX, dy = g->view.y - cluster->centreY;
    const float d2 = dx * dx + dy * dy;
    float o;
    if (d2 > R * R) {
        o = 0.0f;
    } else {
        const float F = R - 768.0f;
        const float d = MathFastSqrtOf(d2);
        o = d <= F ? 1.0f : 1.0f - (d - F) / (R - F);
        // The root is approximate and may land slightly past the range; the clamp keeps the byte
        // conversion within 0 to 255.
        if (!(o >= 0.0f)) o = 0.0f;
        if (o > 1.0f) o = 1.0f;
    }
    const uint32_t byte = uint32_t(std::nearbyint(o * 255.0f));
    // Skips the call for a cluster that stays fully opaque or fully faded, the usual case.
    if (byte == cluster->opacity) return;
    cluster->opacity = uint8_t(byte);
    const uint32_t colour = byte << 24 | 0x00FFFFFFu;
    GrModelSetPartColor(cluster->model, 0, &colour);
}

// Turns positions into light texture coordinates over one chunk, with v running down from the top
// edge. For lightU = -3072 and lightV = 0, the point (4608, 768) gives u = 0.5 and v = 0.75. The
// inverse view is included because the stage starts from view-space positions, so this must run
// again whenever the view changes.
void ZnClusterLightTransform(ZnCluster* cluster) {
    ASSERT_AT(cluster->flags & 2, kSource, __LINE__);
    GrTransIdentity(3);
    GrTransScaleTranslate(3, Vec3{1.0f / 3072.0f, -1.0f / 3072.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f});
    GrTransTranslate(3, Vec3{cluster->lightU, cluster->lightV, 0.0f});
    GrTransMultiplyInverseView(3);
    GrModelSetTexTransform(cluster->model, 0);
}

void ZnWindAdvance(ZnGrid* g, float dt, float rate) {
    // Wrapped at a full turn so that the phase keeps its precision however long the map runs.
    g->windPhase = std::fmod(g->windPhase + dt * rate, 6.2831855f);
    // The constant's index is looked up once and kept; all bits set means not looked up yet.
    if (g->afsIndex == 0xFFFFFFFFu) g->afsIndex = GrMatConstLookup("znAfs");
    // The phase has already moved on, so the wind continues correctly once a device exists.
    if (GrDeviceGetDefaultId() == 0xFFFFFFFFu) return;
    const float afs[4] = {16.0f, 0.2f, 0.0f, g->windPhase};
    GrDeviceSetConstant(nullptr, g->afsIndex, afs);
}

// Releases the models, then the geometry and atlas they were made from. The table is emptied and
// the handles are nulled, so a repeated call does nothing. The cluster slots themselves remain for
// the caller to destroy.
void ZnClusterReleaseAll(ZnZones* zn) {
    ZnGrid* g = &zn->grid;
    for (ZnCluster& c : g->clusters) ZnClusterRelease(&c);
    for (ZnClusterModelEntry& e : g->clusterModels)
        if (e.geoset) HandleClose(e.geoset);
    ArrayTruncate(&g->clusterModels, 0);
    if (g->atlas) HandleClose(g->atlas);
    g->atlas = nullptr;
}
