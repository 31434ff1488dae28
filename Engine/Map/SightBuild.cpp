// The sight layer's build (see SightBuild.h). Blockers are filed into the
// tree in creation order (props, then zone models) and written by one walk
// order, pre-order from the root with child 1 before child 0, so the output
// depends only on the inputs' order.
#include "Engine/Map/SightBuild.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapData.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Props/Props.h"
#include "Engine/Props/Sight.h"
#include "Engine/Zones/Zones.h"

namespace {

constexpr const char* kSource = "StBuild";
constexpr const char* kMath = "RtlMath";
// Marks an offset or index not yet assigned; the writers test for it so that shared models and
// blockers are written once.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kPropNoSight = 0x80;  // a prop with this flag never blocks sight
constexpr uint32_t kSplitAt = 5;         // a leaf lists this many before it splits

struct SightPart {
    uint32_t           flags;
    std::vector<float> planes;  // 4 floats per plane
};

// One distinct model file of the map's blockers.
struct SightModel {
    std::u16string         name;
    HandleRecord*          file = nullptr;
    uint32_t               shapeOffset = kNone;
    std::vector<SightPart> parts;
    // The union of its parts' corner points, computed on first use.
    enum { CORNERS_UNKNOWN, CORNERS_READY, CORNERS_NONE } cornerState = CORNERS_UNKNOWN;
    std::vector<Vec3>      corners;
};

// One placement of a model. It may be listed in several leaves, since a split line can cross it,
// but index gives it a single record in the output.
struct SightBuildBlocker {
    uint32_t    index = kNone;
    SightModel* model;
    float       bounds[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    Vec3        position, forward, up;
    float       scale;
    int32_t     id;
};

// A node has either both children or none. An inner node can list blockers too: the ones too large
// to be pushed down.
struct SightBuildNode {
    SightBuildNode*            child[2] = {nullptr, nullptr};
    uint32_t                   offset = kNone;
    float                      split;
    float                      rect[4];
    Array<SightBuildBlocker*>  listed{64};
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Case-insensitive key of a model file name.
std::u16string Key(const char16_t* name) {
    std::u16string k;
    for (; *name; ++name) k += (*name >= u'A' && *name <= u'Z') ? char16_t(*name + 32) : *name;
    return k;
}

void Put(Array<uint8_t>* out, const void* data, uint32_t size) {
    if (size) std::memcpy(ArrayAppend(out, size), data, size);
}
void PutU32(Array<uint8_t>* out, uint32_t v) { Put(out, &v, 4); }
void SetU32(Array<uint8_t>* out, uint32_t at, uint32_t v) {
    ASSERT_AT(at + 4 <= out->count, kSource, __LINE__);
    std::memcpy(out->data + at, &v, 4);
}

float Area(const float r[4]) { return (r[2] - r[0]) * (r[3] - r[1]); }

// Holds one build from input records to output bytes. The order is fixed: add blockers, read
// parts, file, then serialize once; reading parts covers just the models known by then, and filing
// skips blockers whose model has no parts. Unique pointers keep models, blockers and nodes at
// stable addresses while the vectors grow, which the raw pointers between them rely on.
class StBuild {
public:
    explicit StBuild(const float rect[4]) { StBuildRootInit(rect); }
    ~StBuild() {
        for (auto& m : models_)
            if (m->file) HandleClose(m->file);
    }

    void AddBlocker(const char16_t* name, const Vec3& position, const Vec3& forward, const Vec3& up, float scale,
                    int32_t id) {
        if (!name || !*name) return;
        auto b = std::make_unique<SightBuildBlocker>();
        b->model = Model(name);
        b->position = position, b->forward = forward, b->up = up, b->scale = scale, b->id = id;
        blockers_.push_back(std::move(b));
    }

    // Every prop without flag 0x80 is a blocker of its model.
    void StBuildBlockersFromProps(const Array<PropSightInput>& props) {
        for (const PropSightInput& p : props) {
            if (p.flags & kPropNoSight) continue;
            AddBlocker(p.name, Vec3{p.x, p.y, p.z}, Vec3{p.forward[0], p.forward[1], p.forward[2]},
                       Vec3{p.up[0], p.up[1], p.up[2]}, p.scale, p.id);
        }
    }
    // Zone models stand with forward (0, 1, 0) whatever the record says, and
    // have no id.
    void StBuildBlockersFromZones(const Array<ZnCollectRecord>& zones) {
        for (const ZnCollectRecord& z : zones)
            AddBlocker(z.name, Vec3{z.position[0], z.position[1], z.position[2]}, Vec3{0, 1, 0},
                       Vec3{z.up[0], z.up[1], z.up[2]}, z.scale, -1);
    }

    // Every model with an open file gets one part per sight volume.
    void StBuildReadParts() {
        // A model refused below keeps its parts empty, which is what makes File pass over its
        // blockers.
        for (auto& m : models_) {
            if (!m->file) continue;
            Array<uint32_t> flags, counts;
            Array<ModelSightPlane> planes;
            if (!ModelFileReadSight(m->file, &flags, &counts, &planes)) {
                LogMsgA(LOG_LEVEL_ERROR, "StBuild: model %s: sight volumes refused; it blocks no sight",
                        Narrow(m->name).c_str());
                continue;
            }
            // Summed in 64 bits: the counts come from the file, and a 32-bit sum could wrap round
            // to match planes.count.
            uint64_t total = 0;
            uint32_t most = 0;
            for (uint32_t n : counts) total += n, most = n > most ? n : most;
            if (most > kSightBuildMaxPlanes) {
                LogMsgA(LOG_LEVEL_ERROR, "StBuild: model %s: a sight volume of %u planes; it blocks no sight",
                        Narrow(m->name).c_str(), most);
                continue;
            }
            // The lists must agree before the loop below indexes one by another: counts of 6 and 5
            // need exactly 11 planes.
            if (flags.count != counts.count || total != planes.count) {
                LogMsgA(LOG_LEVEL_ERROR,
                        "StBuild: model %s: %u volume flags, %u plane lists, %u of %llu planes; it blocks no sight",
                        Narrow(m->name).c_str(), flags.count, counts.count, planes.count,
                        static_cast<unsigned long long>(total));
                continue;
            }
            uint32_t at = 0;
            for (uint32_t v = 0; v < flags.count; ++v) {
                SightPart part;
                part.flags = flags[v] & (SIGHT_PART_STATE1 | SIGHT_PART_STATE2 | SIGHT_PART_KIND4 | SIGHT_PART_KIND8);
                // Each plane is read as four floats from nx on. A volume without planes takes a
                // null range of length zero, so planes is not indexed past its end; its lack of
                // corners later rules out the model.
                const float* p = counts[v] ? &planes[at].nx : nullptr;
                part.planes.assign(p, p + 4 * size_t(counts[v]));
                at += counts[v];
                m->parts.push_back(std::move(part));
            }
        }
    }

    // Bounds come before the insert because the tree places a blocker by its rectangle alone. The
    // descent starts with axis 0, matching the root's split in x.
    void File() {
        for (auto& b : blockers_)
            if (!b->model->parts.empty() && StBuildBlockerBounds(b.get())) StBuildInsert(b.get(), nodes_[0].get(), 0, 0);
    }

    // Runs in passes because each output refers to an earlier one: blockers hold shape offsets and
    // nodes hold blocker indices. All passes use the same walk, so a blocker is numbered where the
    // walk first meets it.
    void StBuildSerialize(Array<uint8_t>* tree, Array<uint8_t>* blockers, Array<uint8_t>* shapes) {
        const std::vector<SightBuildNode*> walk = Walk();
        for (SightBuildNode* n : walk)
            for (SightBuildBlocker* b : n->listed) StBuildWriteShapes(b->model, shapes);
        // A blocker listed in several leaves already has its index at the second meeting.
        for (SightBuildNode* n : walk)
            for (SightBuildBlocker* b : n->listed)
                if (b->index == kNone) StBuildWriteBlocker(b, blockers);
        for (SightBuildNode* n : walk) {
            ASSERT_AT(n->offset == kNone, kSource, __LINE__);
            // A record is 16 bytes plus 4 per listed blocker: two child offsets, the split, the
            // count, then the indices.
            n->offset = tree->count;
            PutU32(tree, 0);
            PutU32(tree, 0);
            Put(tree, &n->split, 4);
            PutU32(tree, n->listed.count);
            for (SightBuildBlocker* b : n->listed) {
                ASSERT_AT(b->index != kNone, kSource, __LINE__);
                PutU32(tree, b->index);
            }
        }
        // Child offsets are known only after all nodes are written. Zero means no child, which is
        // unambiguous because the root, at offset zero in an empty output, is nobody's child. With
        // an empty root and three blockers in child 1, child 1 lies at 16 and child 0 at 16 + 28 =
        // 44, so the root begins with 44, 16.
        for (SightBuildNode* n : walk)
            for (int c = 0; c < 2; ++c) SetU32(tree, n->offset + 4 * c, n->child[c] ? n->child[c]->offset : 0);
    }

private:
    // Opens each distinct file once. A failed open is remembered as well, so the name is not tried
    // again for the next placement.
    SightModel* Model(const char16_t* name) {
        const std::u16string key = Key(name);
        auto it = byName_.find(key);
        if (it != byName_.end()) return it->second;
        auto m = std::make_unique<SightModel>();
        m->name = name;
        m->file = ModelOpenBloatedFile(name, nullptr);
        SightModel* raw = m.get();
        models_.push_back(std::move(m));
        byName_[key] = raw;
        return raw;
    }

    bool StBuildModelCorners(SightModel* m) {
        if (m->cornerState == SightModel::CORNERS_UNKNOWN) {
            m->cornerState = SightModel::CORNERS_READY;
            for (const SightPart& part : m->parts) {
                Array<Vec3> corners;
                StBuildCorners(part.planes.data(), uint32_t(part.planes.size() / 4), &corners);
                bool finite = corners.count != 0;
                for (const Vec3& v : corners) finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
                if (!finite) {
                    // A volume that is not a closed, finite solid leaves the
                    // whole model out.
                    LogMsgA(LOG_LEVEL_ERROR, "StBuild: model %s: a sight volume %s; it blocks no sight",
                            Narrow(m->name).c_str(), corners.count ? "has corners out of range" : "has no corners");
                    m->corners.clear();
                    break;
                }
                m->corners.insert(m->corners.end(), corners.begin(), corners.end());
            }
            if (m->corners.empty()) m->cornerState = SightModel::CORNERS_NONE;
        }
        return m->cornerState == SightModel::CORNERS_READY;
    }

    bool StBuildBlockerBounds(SightBuildBlocker* b) {
        if (!StBuildModelCorners(b->model)) return false;
        float r0[4], r1[4], r2[4];
        ModelComputeTransform(b->position, b->forward, b->up, b->scale, r0, r1, r2);
        for (const Vec3& v : b->model->corners) {
            const float x = r0[0] * v.x + r0[1] * v.y + r0[2] * v.z + r0[3];
            const float y = r1[0] * v.x + r1[1] * v.y + r1[2] * v.z + r1[3];
            b->bounds[0] = std::fmin(b->bounds[0], x);
            b->bounds[1] = std::fmin(b->bounds[1], y);
            b->bounds[2] = std::fmax(b->bounds[2], x);
            b->bounds[3] = std::fmax(b->bounds[3], y);
        }
        // A placement from the map data (an infinite or NaN position, scale or
        // direction) gives no usable rectangle: that blocker is left out.
        const float* r = b->bounds;
        // std::fmin and std::fmax pass over NaN, so if all corners come out as NaN the rectangle
        // keeps its inverted start and fails the order test; infinite sides are caught by the
        // finite tests.
        if (!(r[0] <= r[2] && r[1] <= r[3]) || !std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]) ||
            !std::isfinite(r[3])) {
            LogMsgA(LOG_LEVEL_ERROR, "StBuild: a blocker of model %s has no usable bounds; it is left out",
                    Narrow(b->model->name).c_str());
            return false;
        }
        return true;
    }

    // The root covers the map and splits it in x at its middle.
    void StBuildRootInit(const float rect[4]) { NewNode(rect)->split = (rect[0] + rect[2]) / 2; }

    SightBuildNode* NewNode(const float rect[4]) {
        auto n = std::make_unique<SightBuildNode>();
        std::memcpy(n->rect, rect, sizeof n->rect);
        nodes_.push_back(std::move(n));
        return nodes_.back().get();
    }

    // Lists the blocker at this node or sends it further down. The axis is the one this node
    // splits on and alternates with depth, so split must have been set for that axis.
    void StBuildInsert(SightBuildBlocker* b, SightBuildNode* node, uint32_t axis, uint32_t depth) {
        ASSERT_AT(node->rect[0] <= node->rect[2] && node->rect[1] <= node->rect[3], kMath, __LINE__);
        ASSERT_AT(b->bounds[0] <= b->bounds[2] && b->bounds[1] <= b->bounds[3], kMath, __LINE__);
        const bool full = node->child[0] || node->listed.count >= kSplitAt;
        // Large blockers stay at the node, as they could otherwise end up in many leaves. For a
        // node of 100 by 100 the limit is 2500: 50 by 50 goes down, 60 by 50 stays.
        if (full && Area(b->bounds) <= Area(node->rect) / 4) {
            // A split adds two nodes, hence the + 2. With a limit reached the leaf stays a leaf
            // and its list grows past five.
            if (!node->child[0] && depth + 1 < kSightBuildMaxDepth && nodes_.size() + 2 <= kSightBuildMaxNodes)
                StBuildSplit(node, axis, depth);
            if (node->child[0]) {
                StBuildPushDown(b, node, axis, depth);
                return;
            }
        }
        ArrayAdd(&node->listed, b);
    }

    // Touching the split line does not count as crossing it. With the split at 50, 30 to 50 goes
    // to child 0, 50 to 70 and the zero-width 50 to 50 go to child 1, and 40 to 60 goes to both.
    void StBuildPushDown(SightBuildBlocker* b, SightBuildNode* node, uint32_t axis, uint32_t depth) {
        const float low = b->bounds[axis], high = b->bounds[axis + 2];
        if (low >= node->split) {
            StBuildInsert(b, node->child[1], axis ^ 1, depth + 1);
        } else if (high <= node->split) {
            StBuildInsert(b, node->child[0], axis ^ 1, depth + 1);
        } else {
            StBuildInsert(b, node->child[0], axis ^ 1, depth + 1);
            StBuildInsert(b, node->child[1], axis ^ 1, depth + 1);
        }
    }

    void StBuildSplit(SightBuildNode* node, uint32_t axis, uint32_t depth) {
        const float* r = node->rect;
        const float s = node->split;
        float lo[4] = {r[0], r[1], r[2], r[3]}, hi[4] = {r[0], r[1], r[2], r[3]};
        // Cutting {0, 0, 100, 80} in x at 50 gives child 0 {0, 0, 50, 80} and child 1 {50, 0, 100,
        // 80}; both then split in y at 40.
        lo[axis + 2] = s;
        hi[axis] = s;
        node->child[0] = NewNode(lo);
        node->child[1] = NewNode(hi);
        // The children split on the other axis, at their middle.
        const uint32_t next = axis ^ 1;
        node->child[0]->split = (lo[next] + lo[next + 2]) / 2;
        node->child[1]->split = (hi[next] + hi[next + 2]) / 2;
        // Everything listed so far moves down, large blockers included, and the node's own list is
        // emptied so that none is listed both here and below. The list can be longer than five
        // when large ones were added to the full leaf, so a child may split again during this
        // loop.
        Array<SightBuildBlocker*> listed = node->listed;
        ArrayTruncate(&node->listed, 0);
        for (SightBuildBlocker* b : listed) StBuildPushDown(b, node, axis, depth);
    }

    std::vector<SightBuildNode*> Walk() {
        std::vector<SightBuildNode*> order, stack{nodes_[0].get()};
        while (!stack.empty()) {
            SightBuildNode* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            // Child 0 is pushed first so that child 1 is popped first.
            if (n->child[0]) stack.push_back(n->child[0]);
            if (n->child[1]) stack.push_back(n->child[1]);
        }
        return order;
    }

    // Layout: part count, one offset per part, then each part's flags, plane count and planes.
    // Offsets count from the start of the shapes output. A first model with two parts of six
    // planes has its list at 0, its parts at 12 and 116, and ends at 220.
    static void StBuildWriteShapes(SightModel* m, Array<uint8_t>* shapes) {
        if (m->shapeOffset != kNone) return;
        ASSERT_AT(!m->parts.empty(), kSource, __LINE__);
        m->shapeOffset = shapes->count;
        const uint32_t list = shapes->count;
        PutU32(shapes, uint32_t(m->parts.size()));
        for (size_t k = 0; k < m->parts.size(); ++k) PutU32(shapes, kNone);
        for (size_t k = 0; k < m->parts.size(); ++k) {
            SetU32(shapes, list + 4 + 4 * uint32_t(k), shapes->count);
            const SightPart& part = m->parts[k];
            PutU32(shapes, part.flags);
            PutU32(shapes, uint32_t(part.planes.size() / 4));
            Put(shapes, part.planes.data(), uint32_t(part.planes.size() * 4));
        }
    }

    // The world-to-model rows: the affine inverse of the placement by
    // cofactors, or the placement itself when it cannot be inverted.
    static void StBuildWriteBlocker(SightBuildBlocker* b, Array<uint8_t>* blockers) {
        ASSERT_AT(blockers->count % kSightBlockerSize == 0, kSource, __LINE__);
        ASSERT_AT(b->model->shapeOffset != kNone, kSource, __LINE__);
        b->index = blockers->count / kSightBlockerSize;
        float t[3][4];
        ModelComputeTransform(b->position, b->forward, b->up, b->scale, t[0], t[1], t[2]);
        SightBlocker out{};
        out.shapes = b->model->shapeOffset;
        out.id = b->id;
        const float c00 = t[1][1] * t[2][2] - t[1][2] * t[2][1];
        const float c01 = t[1][2] * t[2][0] - t[1][0] * t[2][2];
        const float c02 = t[1][0] * t[2][1] - t[1][1] * t[2][0];
        const float det = t[0][0] * c00 + t[0][1] * c01 + t[0][2] * c02;
        // Keeps the divisions below away from a determinant near zero. A uniform scale of 0.01
        // gives 1e-6 and is inverted; 0.002 gives 8e-9, under the limit.
        if (det > 1e-8f) {
            const float inv[3][3] = {
                {c00 / det, (t[0][2] * t[2][1] - t[0][1] * t[2][2]) / det, (t[0][1] * t[1][2] - t[0][2] * t[1][1]) / det},
                {c01 / det, (t[0][0] * t[2][2] - t[0][2] * t[2][0]) / det, (t[0][2] * t[1][0] - t[0][0] * t[1][2]) / det},
                {c02 / det, (t[0][1] * t[2][0] - t[0][0] * t[2][1]) / det, (t[0][0] * t[1][1] - t[0][1] * t[1][0]) / det},
            };
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) out.m[i][j] = inv[i][j];
                // The translation is carried through the inverse: a scale of 2 moved by 10 in x
                // gives 0.5 and -5, so world x 14 becomes model x 2.
                out.m[i][3] = -(inv[i][0] * t[0][3] + inv[i][1] * t[1][3] + inv[i][2] * t[2][3]);
            }
        } else {
            std::memcpy(out.m, t, sizeof out.m);
        }
        Put(blockers, &out, kSightBlockerSize);
    }

    std::vector<std::unique_ptr<SightModel>>        models_;
    std::map<std::u16string, SightModel*>           byName_;
    std::vector<std::unique_ptr<SightBuildBlocker>> blockers_;
    std::vector<std::unique_ptr<SightBuildNode>>    nodes_;
};

// A rectangle without area passes. An inverted one must not, as StBuildInsert asserts the order of
// a node's sides.
bool UsableRect(const float r[4]) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(r[i])) return false;
    return r[0] <= r[2] && r[1] <= r[3];
}

}  // namespace

// Solves n . v + d = 0 for each triple by Cramer's rule and keeps the points that no plane
// excludes; normals point out of the solid. The planes x = 1, y = 1 and z = 1, each with d = -1,
// have den = 1 and meet at (1, 1, 1). A box has 20 triples, 12 of them with a parallel pair, which
// leaves 8 corners.
void StBuildCorners(const float* planes, uint32_t count, Array<Vec3>* out) {
    ASSERT_AT(out && (planes || !count), kSource, __LINE__);
    auto plane = [&](uint32_t i) { return Vec3{planes[4 * i], planes[4 * i + 1], planes[4 * i + 2]}; };
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Written as i + 2 < count because count - 2 would wrap for fewer than two planes; fewer than
    // three give no corners.
    for (uint32_t i = 0; i + 2 < count; ++i)
        for (uint32_t j = i + 1; j + 1 < count; ++j)
            for (uint32_t k = j + 1; k < count; ++k) {
                const Vec3 ni = plane(i), nj = plane(j), nk = plane(k);
                const Vec3 jk = cross(nj, nk), ki = cross(nk, ni), ij = cross(ni, nj);
                const float den = dot(ni, jk);
                // Skips planes that are parallel or nearly so, and through the negated test also a
                // NaN den.
                if (!(std::fabs(den) >= 0.01f)) continue;
                const float di = planes[4 * i + 3], dj = planes[4 * j + 3], dk = planes[4 * k + 3];
                const Vec3 v{-(di * jk.x + dj * ki.x + dk * ij.x) / den, -(di * jk.y + dj * ki.y + dk * ij.y) / den,
                             -(di * jk.z + dj * ki.z + dk * ij.z) / den};
                bool inside = true;
                // The three planes themselves are tested too; the 0.01 absorbs their rounding. A
                // point with NaN in x or y passes as inside, and StBuildModelCorners then refuses
                // the model for it.
                for (uint32_t p = 0; p < count && inside; ++p)
                    inside = !(dot(plane(p), v) + planes[4 * p + 3] > 0.01f);
                if (inside) ArrayAdd(out, v);
            }
}

// Offsets written here are positions in the whole output arrays, so the arrays are expected to
// start empty, as StBuildWrite passes them.
void StBuildData(const float rect[4], const Array<PropSightInput>* props, const Array<ZnCollectRecord>* zones,
                 Array<uint8_t>* tree, Array<uint8_t>* blockers, Array<uint8_t>* shapes) {
    ASSERT_AT(rect && tree && blockers && shapes, kSource, __LINE__);
    StBuild build(rect);
    if (props) build.StBuildBlockersFromProps(*props);
    if (zones) build.StBuildBlockersFromZones(*zones);
    build.StBuildReadParts();
    build.File();
    build.StBuildSerialize(tree, blockers, shapes);
}

namespace {

// The stripped header: 8 bytes, the signature and version 2.
bool StBuildHeader(const uint8_t* in, uint32_t size) {
    uint32_t header[2] = {0, 0};
    if (size >= 8) std::memcpy(header, in, 8);
    return size >= 8 && header[0] == kSightSignature && header[1] == kSightVersion;
}

// Sub-chunks 0 (tree), 1 (blockers) and 2 (shapes), each with a stage-2
// header {u8 id, u32 size}.
void StBuildWrite(const float rect[4], const Array<PropSightInput>* props, const Array<ZnCollectRecord>* zones,
                  Array<uint8_t>* out) {
    Array<uint8_t> parts[3];
    StBuildData(rect, props, zones, &parts[0], &parts[1], &parts[2]);
    // All three are written even when empty. Without blockers the tree is one 16-byte root, and
    // the whole bloated payload is 8 + 21 + 5 + 5 + 5 = 44 bytes.
    for (uint8_t id = 0; id < 3; ++id) {
        Put(out, &id, 1);
        PutU32(out, parts[id].count);
        Put(out, parts[id].data, parts[id].count);
    }
}

}  // namespace

bool StBloatPayload(uint32_t size, const void* payload, const float rect[4], const Array<PropSightInput>* props,
                    const Array<ZnCollectRecord>* zones, Array<uint8_t>* out) {
    ASSERT_AT((payload || !size) && out && rect, kSource, __LINE__);
    const uint8_t* in = static_cast<const uint8_t*>(payload);
    // Nothing is appended unless the whole stripped payload is good.
    if (!StBuildHeader(in, size)) {
        LogMsgA(LOG_LEVEL_ERROR, "StBuild: the stripped Sight chunk has no valid header");
        return false;
    }
    // The size test comes first so that in[8] exists; bytes after the end mark are ignored.
    if (size < 9 || in[8] != 255) {
        LogMsgA(LOG_LEVEL_ERROR, "StBuild: the stripped Sight chunk has no end");
        return false;
    }
    if (!UsableRect(rect)) {
        LogMsgA(LOG_LEVEL_ERROR, "StBuild: the map rectangle is not usable");
        return false;
    }
    Put(out, in, 8);
    StBuildWrite(rect, props, zones, out);
    // The stripped end (one byte) becomes a stage-2 end sub-chunk.
    const uint8_t end = 255;
    Put(out, &end, 1);
    PutU32(out, 0);
    return true;
}

bool StBloat(uint32_t size, const void* payload, const MapBloatContext* context, Array<uint8_t>* out) {
    ASSERT_AT((payload || !size) && out && context, kSource, __LINE__);
    // Missing props fail the expansion, while missing zones just add no blockers.
    if (!context->props) {
        LogMsgA(LOG_LEVEL_ERROR, "StBuild: the map has no props layer");
        return false;
    }
    Array<PropSightInput> props;
    PropsExportSight(context->props, &props);
    Array<ZnCollectRecord> zones;
    if (context->zones) ZnCollect(context->zones, 1, true, &zones);
    const float rect[4] = {context->params.x0, context->params.y0, context->params.x1, context->params.y1};
    return StBloatPayload(size, payload, rect, &props, context->zones ? &zones : nullptr, out);
}
