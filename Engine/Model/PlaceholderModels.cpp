/*
 * Parses text descriptions into reference-counted HModelRec instances made of coloured boxes,
 * sequences, link points and sounds, then draws and ray-tests those boxes. ModelCreate leaves the
 * file pending, and later calls such as ModelIsReady and ModelDraw retry it through TryLoad until
 * it is read or refused. Setters mark an instance dirty, and Draw rebuilds the graphics if their
 * inputs really differ, then goes on to the linked children. Process-wide view, preview and
 * sequence-flag state sits beside this, as do readers that take chunks straight from model files
 * without making an instance.
 */
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Model/PlaceholderCps.h"

#include "Base/rtl/AssertAt.h"

namespace {
uint32_t gPreviewMode = 0;
}

void ModelSetPreviewMode(uint32_t mode) {
    ASSERT_AT(mode <= 1, "Model", __LINE__);
    gPreviewMode = mode;
}

uint32_t ModelGetPreviewMode() { return gPreviewMode; }

#include "Base/rtl/RtlMath.h"

#include <vector>

namespace {
Vec3 gViewPosition{0, 0, 0};
Vec3 gViewDirection{0, 1, 0};
uint32_t gOffscreen = 0;
}  // namespace

void ModelViewChanged(const Vec3& position, const Vec3& direction) {
    gViewPosition = position;
    gViewDirection = direction;
}

// The calls nest: on, on, off leaves a count of 1, so the mode ends with the last matching off. An
// off without an on asserts.
void ModelSetOffscreenMode(int on) {
    if (on) {
        ++gOffscreen;
    } else {
        ASSERT_AT(gOffscreen > 0, "Model", __LINE__);
        --gOffscreen;
    }
}

uint32_t ModelGetOffscreenCount() { return gOffscreen; }

namespace {
struct SavedView {
    Vec3 position, direction;
};
// A static inside the function is built on first use, so the stack exists whichever code asks for
// it first.
std::vector<SavedView>& ViewStack() {
    static std::vector<SavedView> stack;
    return stack;
}
int gAnimDebug = 0;
}  // namespace

void ModelPushView() { ViewStack().push_back({gViewPosition, gViewDirection}); }
// Puts back the view as it was at the matching push; whatever ModelViewChanged set in between is
// lost. Popping an empty stack asserts.
void ModelPopView() {
    ASSERT_AT(!ViewStack().empty(), "Model", __LINE__);
    gViewPosition = ViewStack().back().position;
    gViewDirection = ViewStack().back().direction;
    ViewStack().pop_back();
}
uint32_t ModelGetViewDepth() { return uint32_t(ViewStack().size()); }
void     ModelGetView(Vec3* position, Vec3* direction) {
    *position = gViewPosition;
    *direction = gViewDirection;
}

int   ModelToggleAnimDebug() { return gAnimDebug = !gAnimDebug; }
int   ModelGetAnimDebug() { return gAnimDebug; }

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/util/Riff.h"

namespace {

constexpr uint32_t kChunkSight = 4011;
constexpr uint32_t kChunkInfo = 4012;
constexpr uint32_t kChunkElements = 4004;
constexpr uint32_t kChunkRecords = 4007;

// The file's bytes parsed as a chunked file, released with the object.
class ModelFileBytes {
public:
    // The file handle is borrowed and must stay open as long as this object, because the
    // destructor frees the data through it. The chunk reader also works on data_ in place, so the
    // buffer has to outlive it.
    explicit ModelFileBytes(HandleRecord* file) : file_(file) {
        ASSERT_AT(file, "Model", __LINE__);
        data_ = FileReadAll(file, &size_);
        if (data_ && RiffGetType(size_, data_)) riff_ = RiffOpen(RIFF_MODE_BORROWED, size_, data_);
    }
    // The reader goes first because it still refers to the buffer freed after it.
    ~ModelFileBytes() {
        if (riff_) HandleClose(riff_);
        if (data_) FileFreeData(file_, data_);
    }
    // False covers both a file that could not be read and bytes that are not a chunked file. Chunk
    // must not be called then, as it passes riff_ on unchecked.
    bool Valid() const { return riff_ != nullptr; }
    // The chunk's words; absent gives null.
    const uint8_t* Chunk(uint32_t id, uint32_t* size) {
        const void* c = RiffGetChunk(riff_, id, size);
        // Remembers the id so that Release can give the chunk back. There is room for four ids;
        // ModelFileReadInfo takes at most three and ModelFileReadSight one.
        if (c) held_[heldCount_++] = id;
        return static_cast<const uint8_t*>(c);
    }
    void Release() {
        while (heldCount_) RiffReleaseChunk(riff_, held_[--heldCount_]);
    }

private:
    HandleRecord* file_;
    void* data_ = nullptr;
    uint32_t size_ = 0;
    Handle riff_ = nullptr;
    uint32_t held_[4] = {};
    uint32_t heldCount_ = 0;
};

// Copies the bytes because a chunk's address need not be aligned for a 32-bit read. The caller
// checks the size first.
uint32_t Word(const uint8_t* p, uint32_t index) {
    uint32_t v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}

// Returns false so that a reader can log and fail in one return statement.
bool Refuse(const char* what) {
    LogMsgA(LOG_LEVEL_ERROR, "Model file: %s; refused", what);
    return false;
}

}  // namespace

HandleRecord* ModelOpenBloatedFile(const char16_t* name, void* reserved) {
    ASSERT_AT(name && !reserved, "Model", __LINE__);
    uint32_t stream = 0;
    // A name that does not decode to a file id skips the archive test and goes straight to
    // FileOpen.
    if (FileIdDecodeName(name, &stream) && !FileHasDefaultArchive()) return nullptr;  // no archive yet: missing
    return FileOpen(name, FILE_FLAG_READ, nullptr);
}

void MdlClusterLoad(uint32_t count, const char16_t* const* names, Handle* geosets, uint32_t* textureCount,
                    uint32_t* textureIndex, Array<Handle>* textures, uint32_t* flags) {
    (void)names, (void)textures;
    // Writes an empty result for each entry, so the caller's arrays hold defined values; each of
    // the three needs room for count entries. The texture list is left as it was.
    for (uint32_t i = 0; i < count; ++i) {
        geosets[i] = nullptr;
        textureIndex[i] = 0;
        flags[i] = 0;
    }
    *textureCount = 0;
}

bool ModelFileReadInfo(HandleRecord* file, uint32_t* first, uint32_t* second, Array<ModelCollElement>* elements,
                       Array<ModelInfoRecord>* records) {
    // An absent chunk is no error and leaves its outputs untouched, and a null output skips its
    // part. What an earlier chunk delivered stays in place when a later one is refused, so the
    // outputs count only when the result is true.
    ModelFileBytes bytes(file);
    if (!bytes.Valid()) return Refuse("not a chunked file");
    bool ok = true;
    uint32_t size = 0;
    if (const uint8_t* c = bytes.Chunk(kChunkInfo, &size)) {
        if (size < 12 || Word(c, 0) != 1) {
            ok = Refuse("summary chunk 4012 malformed");
        } else {
            // The outputs cross over: first comes from word 2 and second from word 1, after the
            // leading word was checked to be 1.
            if (first) *first = Word(c, 2);
            if (second) *second = Word(c, 1);
        }
    }
    if (const uint8_t* c = ok && elements ? bytes.Chunk(kChunkElements, &size) : nullptr) {
        // A chunk shorter than its 8-byte header gives count 0 here and is refused by the size
        // test, which runs before size - 8 could wrap.
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        // Dividing the bytes left by the record size avoids multiplying a count from the file,
        // which could overflow: a count of 0xFFFFFFFF is larger than what fits and is refused.
        if (size < 8 || Word(c, 0) != 2 || (size - 8) / sizeof(ModelCollElement) < count) {
            ok = Refuse("collision chunk 4004 malformed");
        } else if (count) {
            std::memcpy(ArrayAppend(elements, count), c + 8, count * sizeof(ModelCollElement));
        }
    }
    if (const uint8_t* c = ok && records ? bytes.Chunk(kChunkRecords, &size) : nullptr) {
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        // Unlike the collision chunk, where a count of 0 is accepted and adds nothing, an extent
        // chunk without records is malformed.
        if (size < 8 || Word(c, 0) != 1 || count == 0 || (size - 8) / sizeof(ModelInfoRecord) < count) {
            ok = Refuse("extent chunk 4007 malformed");
        } else {
            std::memcpy(ArrayAppend(records, count), c + 8, count * sizeof(ModelInfoRecord));
        }
    }
    // Reached after a malformed chunk too, so the chunks are given back before the destructor
    // closes the reader.
    bytes.Release();
    return ok;
}

bool ModelFileReadSight(HandleRecord* file, Array<uint32_t>* flags, Array<uint32_t>* planeCounts,
                        Array<ModelSightPlane>* planes) {
    ASSERT_AT(flags && planeCounts && planes, "Model", __LINE__);
    // Indexed by the volume type read from the file, 0 to 4; type 3, for example, adds the flags
    // 0x4.
    static const uint32_t kFlags[5] = {0xC, 0xD, 0xE, 0x4, 0x8};
    ModelFileBytes bytes(file);
    if (!bytes.Valid()) return Refuse("not a chunked file");
    uint32_t size = 0;
    const uint8_t* c = bytes.Chunk(kChunkSight, &size);
    bool ok = true;
    if (c) {
        // The three arrays may already hold entries from the caller. Their counts are kept so that
        // a malformed chunk can be undone down to exactly that point.
        const uint32_t entry[3] = {flags->count, planeCounts->count, planes->count};
        uint32_t at = 8;
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        if (size < 8 || Word(c, 0) != 1) ok = false;
        for (uint32_t v = 0; ok && v < count; ++v) {
            // The subtraction cannot wrap: at starts at 8 in a chunk of at least 8 bytes and does
            // not pass size afterwards.
            if (size - at < 8) {
                ok = false;
                break;
            }
            uint32_t type, n;
            std::memcpy(&type, c + at, 4);
            std::memcpy(&n, c + at + 4, 4);
            at += 8;
            // A volume type outside the table is data, not a caller error.
            if (type > 4 || (size - at) / sizeof(ModelSightPlane) < n) {
                ok = false;
                break;
            }
            ArrayAdd(flags, kFlags[type]);
            ArrayAdd(planeCounts, n);
            if (n) std::memcpy(ArrayAppend(planes, n), c + at, n * sizeof(ModelSightPlane));
            // The check above limits n to the planes that fit in the bytes left, so this product
            // does not overflow and at stays within size for the next round.
            at += n * uint32_t(sizeof(ModelSightPlane));
        }
        if (!ok) {
            // Flags, plane counts and planes are cut back together, since a volume's entry in one
            // array belongs to its entries in the others.
            ArrayTruncate(flags, entry[0]);
            ArrayTruncate(planeCounts, entry[1]);
            ArrayTruncate(planes, entry[2]);
            Refuse("sight chunk 4011 malformed");
        }
    }
    bytes.Release();
    return ok;
}

void ModelComputeTransform(const Vec3& p, const Vec3& f, const Vec3& u, float s, float row0[4], float row1[4],
                           float row2[4]) {
    // The third axis is the cross product of f and u. Nothing is normalised, so f and u should be
    // unit length and perpendicular for s to be the true scale.
    const Vec3 r{f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
    const Vec3* axes[3] = {&r, &f, &u};
    float* rows[3] = {row0, row1, row2};
    const float at[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        // Each axis fills one row, with x and z negated and the translation left unscaled. With f
        // = (1, 0, 0), u = (0, 0, -1) and s = 2, r is (0, 1, 0), and the rows start (0, 2, 0),
        // (-2, 0, 0) and (0, 0, 2).
        rows[i][0] = -s * axes[i]->x;
        rows[i][1] = s * axes[i]->y;
        rows[i][2] = -s * axes[i]->z;
        rows[i][3] = at[i];
    }
}

// ---------------------------------------------------------------- model instances
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// One model instance. It owns its graphics, its texture duplicates and one reference on each
// linked child, all given up in the destructor, so it must end through ModelClose rather than a
// direct delete while others hold references.
struct HModelRec {
    struct Seq {
        uint32_t key;
        ModelSequenceInfo info;
        std::vector<ModelSequenceEvent> events;
    };
    struct Link {
        uint32_t key;
        std::vector<Vec3> points;
    };
    // Starts at 1, the reference of whoever created the instance.
    uint32_t refs = 1;
    uint32_t flags = 0, linkKey = 0, opacity = 255;
    float    scale = 1.0f;
    float    bounds[3][3] = {};
    std::vector<Seq>  seqs;
    std::vector<Link> links;
    struct Sound {
        uint32_t tag, fileId;
    };
    std::vector<Sound> sounds;
    // Up defaults to negative z because z grows downward.
    Vec3     position{0, 0, 0}, forward{1, 0, 0}, up{0, 0, -1};
    uint32_t variants = 0;  // bit n: variant n enabled (0..31)

    // Drawing: the boxes of the description, their graphics (built on the
    // first draw after a change of placement, scale or size), the linked
    // children and the sequence playing.
    struct Box {
        Vec3     low, high;
        uint32_t argb;
    };
    struct Child {
        uint32_t key;
        HModelRec* model;
    };
    std::vector<Box>    boxes;
    std::vector<Handle> graphics;
    Vec3     drawnAt{0, 0, 0};
    // Says that something may have changed; Draw still compares against built before it pays for a
    // rebuild.
    bool     dirty = true;
    // What the graphics were built from: a change that is undone before the
    // next draw (a size looked at and put back) builds nothing.
    struct Built {
        bool  valid = false;
        Vec3  position{0, 0, 0};
        float scale = 0, sizeFactor = 0;
        bool  white = false;
    } built;
    float    sizeFactor = 1.0f;
    std::vector<Child> children;
    // An index into seqs as sorted by ParseDescription, or -1 when nothing plays.
    int32_t  playing = -1;
    ModelBlend lastBlend{-1, 0, 0, 0, 0, 0};
    uint32_t playFlags = 0;
    float    playTime = 0.0f;
    bool     posed = false;  // drawn at least once while ready
    // The file's flags, attachment scale and finishing time; the material
    // vectors, render group, finishing state and last draw flags set on it.
    uint32_t fileFlags = 0;
    float    attachScale = 1.0f;
    float    finishTime = 0.0f;
    float    material[3][4] = {};
    uint32_t renderGroup = 0;
    bool     finishing = false;
    uint32_t drawFlags = 0;
    // Loading: the file still to read (empty once read or refused).
    std::u16string pendingFile;
    std::u16string fileName;  // the model file's name (a description's `name` record)
    // True for an instance made from a description directly; ModelCreate sets it to false until
    // the file is parsed.
    bool     ready = true;
    // What the map's props set on their models, kept for checks.
    Handle   textures[6] = {};  // instance textures by slot, owned
    Handle   sources[6] = {};   // the textures the model was created with, owned
    uint32_t debugOverlay = 0, materialDebug = 0, createFlags = 0;
    float    impostorRange = 0;
    uint32_t sequenceId = 0, sequenceFlags = 0;
    // The component slots of a definition's composite made from the model:
    // how many there are and each one's {item, dye}.
    uint32_t slotCount = 0;
    uint32_t slotItems[9][2] = {};
    ~HModelRec();
};

namespace {

// Shared by the whole process and keyed by sequence id, not tied to one model.
std::unordered_map<uint32_t, uint32_t>& SeqFlags() {
    static std::unordered_map<uint32_t, uint32_t> table;
    return table;
}

// One line's words; numbers are checked word by word.
struct Words {
    std::vector<std::string> w;
    bool U32(size_t i, uint32_t* out) const {
        if (i >= w.size()) return false;
        const char* s = w[i].c_str();
        // strtoull accepts a minus sign and wraps the value, so "-1" would otherwise pass through
        // as a huge number; a plus sign is refused as well.
        if (*s == '-' || *s == '+') return false;
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose: "16" and "0x10" both give 16, while a leading zero means
        // octal, so "010" gives 8. The whole word has to be consumed, so "16x" is refused.
        unsigned long long v = std::strtoull(s, &end, 0);
        if (errno || end == s || *end || v > 0xFFFFFFFFull) return false;
        *out = uint32_t(v);
        return true;
    }
    bool F32(size_t i, float* out) const {
        if (i >= w.size()) return false;
        const char* s = w[i].c_str();
        errno = 0;
        char* end = nullptr;
        float v = std::strtof(s, &end);
        // strtof also reads "nan" and "inf". The self-comparison refuses the first and the limits
        // refuse the second.
        if (errno || end == s || *end || !(v == v) || v > 1e30f || v < -1e30f) return false;
        *out = v;
        return true;
    }
};

bool ParseLine(HModelRec* m, const Words& l) {
    // The caller passes at least one word. Single-value records overwrite an earlier one of the
    // same kind, while seq, box, sound and link records add up. A false result, also given for an
    // unknown keyword, refuses the whole description.
    const std::string& kw = l.w[0];
    if (kw == "flags") return l.w.size() == 2 && l.U32(1, &m->flags);
    if (kw == "linkkey") return l.w.size() == 2 && l.U32(1, &m->linkKey);
    if (kw == "fileflags") return l.w.size() == 2 && l.U32(1, &m->fileFlags);
    if (kw == "attachscale") return l.w.size() == 2 && l.F32(1, &m->attachScale);
    if (kw == "finish") return l.w.size() == 2 && l.F32(1, &m->finishTime) && m->finishTime >= 0.0f;
    if (kw == "slots") return l.w.size() == 2 && l.U32(1, &m->slotCount) && m->slotCount <= 9;
    if (kw == "name") {
        if (l.w.size() != 2 || l.w[1].size() > 255) return false;
        // Widening character by character is enough, because ParseDescription lets through just
        // the printable ASCII characters.
        m->fileName.assign(l.w[1].begin(), l.w[1].end());
        return true;
    }
    if (kw == "bounds") {
        uint32_t i;
        if (l.w.size() != 5 || !l.U32(1, &i) || i > 2) return false;
        return l.F32(2, &m->bounds[i][0]) && l.F32(3, &m->bounds[i][1]) && l.F32(4, &m->bounds[i][2]);
    }
    if (kw == "seq") {
        HModelRec::Seq s{};
        // After the four fixed words come pairs of event key and time, hence the parity test. "seq
        // 5 100 1.5 7 0.25" is key 5, id 100, 1.5 long, with event 7 at 0.25; leaving off the last
        // word makes it malformed.
        if (l.w.size() < 4 || (l.w.size() - 4) % 2 || !l.U32(1, &s.key) || !l.U32(2, &s.info.id) ||
            !l.F32(3, &s.info.duration) || s.info.duration < 0)
            return false;
        for (size_t i = 4; i < l.w.size(); i += 2) {
            ModelSequenceEvent e{};
            if (!l.U32(i, &e.key) || !l.F32(i + 1, &e.time)) return false;
            s.events.push_back(e);
        }
        m->seqs.push_back(std::move(s));
        return true;
    }
    if (kw == "box") {
        HModelRec::Box b{};
        // Equal corners are accepted, which gives a flat box; a high corner below the low one on
        // any axis is not. As z grows downward, low.z is the top face.
        if (l.w.size() != 8 || !l.F32(1, &b.low.x) || !l.F32(2, &b.low.y) || !l.F32(3, &b.low.z) ||
            !l.F32(4, &b.high.x) || !l.F32(5, &b.high.y) || !l.F32(6, &b.high.z) || !l.U32(7, &b.argb) ||
            b.high.x < b.low.x || b.high.y < b.low.y || b.high.z < b.low.z)
            return false;
        m->boxes.push_back(b);
        return true;
    }
    if (kw == "sound") {
        uint32_t tag, file;
        if (l.w.size() < 3 || !l.U32(1, &tag)) return false;
        // One line may name several files for a tag: "sound 3 10 11" adds files 10 and 11 under
        // tag 3. File id 0 is refused.
        for (size_t i = 2; i < l.w.size(); ++i) {
            if (!l.U32(i, &file) || file == 0) return false;
            m->sounds.push_back({tag, file});
        }
        return true;
    }
    if (kw == "link") {
        uint32_t key;
        Vec3 p;
        if (l.w.size() != 5 || !l.U32(1, &key) || !l.F32(2, &p.x) || !l.F32(3, &p.y) || !l.F32(4, &p.z))
            return false;
        // Each line carries one point. Lines with the same key gather in one link in file order,
        // so the first of them is the point Draw hangs a child on.
        auto it = std::find_if(m->links.begin(), m->links.end(), [&](auto& k) { return k.key == key; });
        if (it == m->links.end()) it = m->links.insert(m->links.end(), HModelRec::Link{key, {}});
        it->points.push_back(p);
        return true;
    }
    return false;
}

constexpr uint32_t kMaxDescription = 1u << 20;
constexpr uint32_t kMaxRecords = 4096;

// Reads the description into `m`; false (logged) when it is malformed.
bool ParseDescription(HModelRec* m, const char* text, uint32_t length) {
    // On failure m may already hold the records before the bad line, so the caller has to drop it
    // or keep it marked as not ready.
    if (length > kMaxDescription) {
        LogMsgA(LOG_LEVEL_ERROR, "Model description: %u bytes, more than %u; refused", length, kMaxDescription);
        return false;
    }
    uint32_t lineNo = 0, records = 0;
    for (uint32_t pos = 0; pos < length;) {
        uint32_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        ++lineNo;
        Words l;
        std::string cur;
        bool bad = false;
        for (uint32_t i = pos; i < end && text[i] != '#'; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // Treating a carriage return as a blank lets files with CRLF line ends parse.
            if (c == ' ' || c == '\t' || c == '\r') {
                // The clear after the move matters: a moved-from string has no specified content,
                // and the next word is built in it.
                if (!cur.empty()) l.w.push_back(std::move(cur)), cur.clear();
            } else if (c < 0x21 || c > 0x7E) {
                // Control characters and bytes beyond ASCII spoil the line, though not after a
                // '#', where reading has already stopped.
                bad = true;
                break;
            } else {
                cur += char(c);
            }
        }
        if (!cur.empty()) l.w.push_back(std::move(cur));
        // Blank and comment lines do not count towards the limit. The 4097th record is refused
        // before it is parsed.
        if (!bad && !l.w.empty()) bad = ++records > kMaxRecords || !ParseLine(m, l);
        if (bad) {
            LogMsgA(LOG_LEVEL_ERROR, "Model description: line %u is malformed; refused", lineNo);
            return false;
        }
        // Steps over the newline. For a last line without one, pos ends up at length + 1, which
        // ends the loop as well.
        pos = end + 1;
    }
    // Brings sequences with equal keys next to each other and keeps their file order.
    // ModelFindSequences relies on this to describe them as a first index and a count, and
    // sequence indices elsewhere refer to this sorted order.
    std::stable_sort(m->seqs.begin(), m->seqs.end(), [](auto& a, auto& b) { return a.key < b.key; });
    return true;
}

}  // namespace

HModel ModelCreateFromDescription(const char* text, uint32_t length) {
    auto* m = new HModelRec;
    // The caller gets the first reference; a refused description leaves nothing behind and gives
    // null.
    if (ParseDescription(m, text, length)) return m;
    delete m;
    return nullptr;
}

HModel ModelAddRef(HModel model) {
    ASSERT_AT(model && model->refs > 0, "Model", __LINE__);
    ++model->refs;
    return model;
}

void ModelClose(HModel model) {
    if (!model) return;
    ASSERT_AT(model->refs > 0, "Model", __LINE__);
    // The last close deletes the instance, whose destructor closes its children in turn, so a
    // whole tree can go with it.
    if (--model->refs == 0) delete model;
}

uint32_t ModelRefCount(HModel model) { return model->refs; }

void ModelFindSequences(HModel model, uint32_t key, int32_t* first, uint32_t* count) {
    *first = -1;
    *count = 0;
    // Counting matches is enough to describe a range because the list is sorted by key: keys 2, 5,
    // 5, 9 asked for 5 give first 1 and count 2. No match gives -1 and 0.
    for (size_t i = 0; i < model->seqs.size(); ++i) {
        if (model->seqs[i].key != key) continue;
        if (*first < 0) *first = int32_t(i);
        ++*count;
    }
}

uint32_t ModelGetSequenceIds(HModel model, uint32_t* ids, uint32_t capacity) {
    // Returns the total, which may exceed what was written. A capacity of 0 therefore asks for the
    // size alone.
    const uint32_t n = uint32_t(model->seqs.size());
    for (uint32_t i = 0; i < n && i < capacity; ++i) ids[i] = model->seqs[i].info.id;
    return n;
}

uint32_t ModelGetAttachPoints(HModel model, uint32_t* ids, uint32_t capacity) {
    const uint32_t n = uint32_t(model->links.size());
    // The ids are the link keys in the order they first appear in the description; the return
    // value is again the total.
    for (uint32_t i = 0; i < n && i < capacity; ++i) ids[i] = model->links[i].key;
    return n;
}

void ModelGetFileName(HModel model, uint32_t capacity, char16_t* out) {
    ASSERT_AT(capacity > 0, "Model", __LINE__);
    // The capacity includes the terminator, so a capacity of 4 gives at most 3 characters and the
    // zero.
    const size_t n = std::min<size_t>(model->fileName.size(), capacity - 1);
    std::memcpy(out, model->fileName.data(), n * sizeof(char16_t));
    out[n] = 0;
}

void ModelGetSequence(HModel model, uint32_t index, ModelSequenceInfo* out) {
    ASSERT_AT(index < model->seqs.size(), "Model", __LINE__);
    *out = model->seqs[index].info;
}

const ModelSequenceEvent* ModelGetSequenceEvents(HModel model, uint32_t index, uint32_t* count) {
    ASSERT_AT(index < model->seqs.size(), "Model", __LINE__);
    *count = uint32_t(model->seqs[index].events.size());
    // Points into the model's own storage, so it is valid no longer than the model.
    return model->seqs[index].events.data();
}

void ModelGetLinkPoints(HModel model, uint32_t key, const Vec3** points, uint32_t* count) {
    *points = nullptr;
    *count = 0;
    // The points stay owned by the model. An unknown key leaves null and 0, which Draw takes as no
    // attachment point.
    for (auto& l : model->links)
        if (l.key == key) {
            *points = l.points.data();
            *count = uint32_t(l.points.size());
        }
}

void ModelGetBounds(HModel model, uint32_t extent, float out[3]) {
    ASSERT_AT(extent <= 2, "Model", __LINE__);
    std::memcpy(out, model->bounds[extent], sizeof(model->bounds[extent]));
}

uint32_t ModelGetFlags(HModel model) { return model->flags; }
uint32_t ModelGetLinkKey(HModel model) { return model->linkKey; }

void ModelSetOpacity(HModel model, uint32_t opacity) {
    ASSERT_AT(opacity <= 255, "Model", __LINE__);
    model->opacity = opacity;
    // Passed down the whole tree so that linked children fade with their parent; ModelLinkChild
    // does the same for one linked later.
    for (HModelRec::Child& c : model->children) ModelSetOpacity(c.model, opacity);
}
uint32_t ModelGetOpacity(HModel model) { return model->opacity; }

void ModelSetScale(HModel model, float scale) {
    ASSERT_AT(scale > 0.0f && scale < 10000.0f, "Model", __LINE__);
    model->scale = scale;
    model->dirty = true;
}
float ModelGetScale(HModel model) { return model->scale; }

void ModelSetSequenceFlags(uint32_t count, const ModelSeqFlags* entries) {
    for (uint32_t i = 0; i < count; ++i) SeqFlags()[entries[i].id] = entries[i].flags;
}

uint32_t ModelGetSequenceIdFlags(uint32_t id) {
    auto it = SeqFlags().find(id);
    // An id without an entry gives all bits set, which keeps it apart from an entry whose flags
    // are 0.
    return it == SeqFlags().end() ? 0xFFFFFFFFu : it->second;
}

void ModelClearSequenceFlags() { SeqFlags().clear(); }

void ModelSetPositionOriented(HModel model, const Vec3& position, const Vec3& forward, const Vec3& up) {
    model->position = position;
    model->forward = forward;
    model->up = up;
    model->dirty = true;
}

void ModelGetPlacement(HModel model, Vec3* position, Vec3* forward, Vec3* up) {
    *position = model->position;
    *forward = model->forward;
    *up = model->up;
}

void ModelEnableVariant(HModel model, uint32_t variant) {
    ASSERT_AT(variant < 32, "Model", __LINE__);
    // Only a real change marks the graphics, so enabling a variant that is already on costs
    // nothing at the next draw.
    if (!(model->variants >> variant & 1)) model->dirty = true;
    model->variants |= 1u << variant;
}
void ModelDisableVariant(HModel model, uint32_t variant) {
    ASSERT_AT(variant < 32, "Model", __LINE__);
    if (model->variants >> variant & 1) model->dirty = true;
    model->variants &= ~(1u << variant);
}
// A query out of range answers 0 instead of asserting, and the range test also keeps the shift
// below 32.
int ModelVariantEnabled(HModel model, uint32_t variant) { return variant < 32 && (model->variants >> variant & 1); }

// ---------------------------------------------------------------- model files and drawing
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"

HModelRec::~HModelRec() {
    // The instance and source textures are separate duplicates even when they refer to the same
    // texture, so both sets are closed.
    for (Handle& t : textures) if (t) HandleClose(t);
    for (Handle& t : sources) if (t) HandleClose(t);
    for (Handle g : graphics) HandleClose(g);
    for (Child& c : children) ModelClose(c.model);
}

namespace {

void DropGraphics(HModelRec* m) {
    for (Handle g : m->graphics) HandleClose(g);
    m->graphics.clear();
    m->dirty = true;
    m->built.valid = false;
}

// The hit flash (variant 8) shows the boxes white.
bool DrawnWhite(const HModelRec* m) { return (m->variants >> 8 & 1) != 0; }

bool BuiltAsNow(const HModelRec* m) {
    const HModelRec::Built& b = m->built;
    // Exact float comparison is meant: the question is whether the very same inputs would be built
    // again. Forward and up are left out because BuildGraphics does not use them.
    return b.valid && b.position.x == m->position.x && b.position.y == m->position.y &&
           b.position.z == m->position.z && b.scale == m->scale && b.sizeFactor == m->sizeFactor &&
           b.white == DrawnWhite(m);
}

// Reads the pending file when it is there: a missing file leaves the model
// loading; a malformed one is refused (logged) and the model never gets ready.
void TryLoad(HModelRec* m) {
    // Returns at once for a model that is loaded or refused, so callers can ask on each draw.
    if (m->ready || m->pendingFile.empty()) return;
    uint32_t stream = 0;
    if (FileIdDecodeName(m->pendingFile.c_str(), &stream) && !FileHasDefaultArchive()) return;  // no archive yet
    HandleRecord* f = FileOpen(m->pendingFile.c_str(), FILE_FLAG_READ, nullptr);
    if (!f) return;
    uint32_t size = 0;
    void* data = FileReadAll(f, &size);
    // Stays false for a chunked file without the description chunk, which is then refused like a
    // malformed one.
    bool ok = false;
    if (data && RiffGetType(size, data)) {
        // A chunked model file carries its description in a chunk of its own.
        Handle riff = RiffOpen(RIFF_MODE_BORROWED, size, data);
        uint32_t textSize = 0;
        if (const void* text = RiffGetChunk(riff, kModelDescriptionChunk, &textSize)) {
            ok = ParseDescription(m, static_cast<const char*>(text), textSize);
            RiffReleaseChunk(riff, kModelDescriptionChunk);
        }
        HandleClose(riff);
    } else {
        ok = data && ParseDescription(m, static_cast<const char*>(data), size);
    }
    if (data) FileFreeData(f, data);
    HandleClose(f);
    // Cleared on refusal as well, so a bad file is read and logged once instead of on each later
    // call.
    m->pendingFile.clear();
    m->ready = ok;
    if (!ok) LogMsgA(LOG_LEVEL_ERROR, "Model file: not a model description; the model stays unloaded");
}

void BuildGraphics(HModelRec* m) {
    DropGraphics(m);
    // The corners are computed in world space, which is why a move needs a rebuild. A box from -12
    // to 12 with scale 2 and size factor 1 on a model at x = 100 spans 76 to 124.
    const float s = m->scale * m->sizeFactor;
    const Vec3& p = m->position;
    for (const HModelRec::Box& b : m->boxes) {
        const Vec3 lo{p.x + b.low.x * s, p.y + b.low.y * s, p.z + b.low.z * s};
        const Vec3 hi{p.x + b.high.x * s, p.y + b.high.y * s, p.z + b.high.z * s};
        // One stage: the box's colour times the lit diffuse colour.
        Handle geoset = GrBuildBox(lo, hi);
        const uint32_t argb = DrawnWhite(m) ? 0xFFFFFFFFu : b.argb;
        // Alpha is forced to opaque here because the model's opacity is applied to the finished
        // graphic in Draw.
        HGrTexture texture = GrBuildColorTexture(argb | 0xFF000000u, 0);
        const int32_t op = 0;
        const uint32_t litStage = 0x2 | 0x20;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &litStage, nullptr, nullptr, 0, 2);
        m->graphics.push_back(GrModelCreate(1, &geoset, &material, nullptr, nullptr));
        HandleClose(geoset);
        HandleClose(material);
        HandleClose(texture);
    }
    m->drawnAt = p;
    m->dirty = false;
    // Keeps the inputs just used, for BuiltAsNow to compare at the next draw.
    m->built = {true, p, m->scale, m->sizeFactor, DrawnWhite(m)};
}

void Draw(HModelRec* m, Array<Handle>* list) {
    if (m->dirty && !BuiltAsNow(m)) BuildGraphics(m);
    // Also cleared when nothing was rebuilt: a size changed and put back between draws leaves the
    // existing graphics valid.
    m->dirty = false;
    for (Handle g : m->graphics) {
        // Set on each draw, so a change of opacity needs no rebuild.
        GrModelSetAlpha(g, uint8_t(m->opacity));
        if (list) ArrayAdd(list, g);
    }
    for (HModelRec::Child& c : m->children) {
        // This check may itself load the child's file. A child still waiting is left out of this
        // draw and tried again at the next one.
        if (!ModelIsReady(c.model)) continue;
        const Vec3* points = nullptr;
        uint32_t n = 0;
        ModelGetLinkPoints(m, c.key, &points, &n);
        // The child sits on the link's first point, or at the parent's origin when the key has
        // none. A parent at x = 100 with scale 2 and a point at x = 5 puts it at 110.
        const Vec3 at = n ? Vec3{m->position.x + points[0].x * m->scale, m->position.y + points[0].y * m->scale,
                                 m->position.z + points[0].z * m->scale}
                          : m->position;
        // Marks the child only when it really moved, so a resting parent does not make its
        // children rebuild.
        if (at.x != c.model->position.x || at.y != c.model->position.y || at.z != c.model->position.z) {
            c.model->position = at;
            c.model->dirty = true;
        }
        Draw(c.model, list);
    }
}

}  // namespace

HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags) {
    ASSERT_AT(fileName && *fileName, "Model", __LINE__);
    (void)flags;
    auto* m = new HModelRec;
    m->position = position;
    m->pendingFile = fileName;
    m->fileName = fileName;
    m->ready = false;
    // Tries at once, so the model may be ready on return. If the file is missing, the caller still
    // gets a valid instance that loads later.
    TryLoad(m);
    return m;
}

int ModelIsReady(HModel model) {
    TryLoad(model);
    return model->ready ? 1 : 0;
}

void ModelSetPosition(HModel model, const Vec3& position, const Vec3& forward) {
    ModelSetPositionOriented(model, position, forward, model->up);
}

void ModelSetSizeFactor(HModel model, float factor) {
    ASSERT_AT(factor > 0.0f, "Model", __LINE__);
    model->sizeFactor = factor;
    model->dirty = true;
}

void ModelDraw(HModel model, Array<Handle>* list, float seconds) {
    ASSERT_AT(seconds >= 0.0f, "Model", __LINE__);
    // Time runs on while the file is still loading, although nothing is drawn then.
    model->playTime += seconds;
    if (!ModelIsReady(model)) return;
    Draw(model, list);
    model->posed = true;
}

int ModelIsPosed(HModel model) { return model->posed ? 1 : 0; }

// The stand-in's descriptions carry no markers.
bool ModelGetCenterMarker(HModel, uint32_t, Vec3* position, float* radius) {
    *position = Vec3{0, 0, 0};
    *radius = 0;
    return false;
}

void ModelDraw(HModel model, Array<Handle>* list, float seconds, uint32_t drawFlags) {
    model->drawFlags = drawFlags;
    ModelDraw(model, list, seconds);
}
uint32_t ModelGetLastDrawFlags(HModel model) { return model->drawFlags; }

// The file's flags: a description's `flags` and `fileflags` records both.
uint32_t ModelGetFileFlags(HModel model) {
    // Tries the pending file first, since the flags stay 0 until a description has been read.
    TryLoad(model);
    return model->flags | model->fileFlags;
}
// A zero or negative scale from the description falls back to 1.
float    ModelGetAttachScale(HModel model) { return model->attachScale > 0.0f ? model->attachScale : 1.0f; }

float ModelFinish(HModel model, int finish) {
    // Starts or cancels finishing for the whole tree and returns the longest time in it: 0.5 on
    // the parent and 2 on a child gives 2. The time is the same when cancelling.
    model->finishing = finish != 0;
    float t = model->finishTime;
    for (const HModelRec::Child& c : model->children) {
        const float ct = ModelFinish(c.model, finish);
        if (ct > t) t = ct;
    }
    return t;
}
int ModelIsFinishing(HModel model) { return model->finishing ? 1 : 0; }

void ModelSetMaterialVector(HModel model, uint32_t index, const float value[4]) {
    ASSERT_AT(index < 3, "Model", __LINE__);
    for (int i = 0; i < 4; ++i) model->material[index][i] = value[i];
}
void ModelGetMaterialVector(HModel model, uint32_t index, float out[4]) {
    ASSERT_AT(index < 3, "Model", __LINE__);
    for (int i = 0; i < 4; ++i) out[i] = model->material[index][i];
}
void     ModelSetRenderGroup(HModel model, uint32_t group) { model->renderGroup = group; }
uint32_t ModelGetRenderGroup(HModel model) { return model->renderGroup; }
uint32_t ModelGetChildOn(HModel model, uint32_t key, HModel* out, uint32_t capacity) {
    uint32_t n = 0;
    for (const HModelRec::Child& c : model->children)
        if (c.key == key) {
            // The models are handed out without a reference of the caller's. The count goes on
            // past capacity, so a result larger than capacity means that some were left out.
            if (n < capacity) out[n] = c.model;
            ++n;
        }
    return n;
}
const char16_t* ModelGetFileNameText(HModel model) { return model->fileName.c_str(); }

void ModelPlaySequence(HModel model, uint32_t index, uint32_t flags) {
    // Index 0 is the fallback of a model without the sequence asked for; it
    // names nothing on a model that has no sequences at all.
    ASSERT_AT(index < model->seqs.size() || index == 0, "Model", __LINE__);
    model->playing = index < model->seqs.size() ? int32_t(index) : -1;
    model->playFlags = flags;
    model->playTime = 0.0f;
}

void ModelPlaySequenceId(HModel model, uint32_t sequenceId, uint32_t flags) {
    model->sequenceId = sequenceId;
    model->sequenceFlags = flags;
    // Matches the sequence's id or its key, and the first match in sorted order wins. Without a
    // match the current sequence keeps playing, though the request is still recorded for
    // ModelGetSequenceId.
    for (size_t i = 0; i < model->seqs.size(); ++i)
        if (model->seqs[i].info.id == sequenceId || model->seqs[i].key == sequenceId) {
            ModelPlaySequence(model, uint32_t(i), flags);
            return;
        }
}

int32_t ModelGetPlaying(HModel model, uint32_t* flags, float* time) {
    if (flags) *flags = model->playFlags;
    if (time) *time = model->playTime;
    return model->playing;
}

void ModelLinkChild(HModel parent, uint32_t key, HModel child, uint32_t flags) {
    ASSERT_AT(parent && child && parent != child, "Model", __LINE__);
    (void)flags;
    // The parent takes its own reference, so the caller may close its one after linking. Opacity
    // changes, finishing and drawing all recurse through children, so the caller must not link
    // models in a circle.
    parent->children.push_back({key, ModelAddRef(child)});
    child->opacity = parent->opacity;
    child->dirty = true;
}

void ModelUnlinkChild(HModel parent, uint32_t key, HModel child) {
    // Key and child must both match, as the same child may be linked under several keys. Unlinking
    // something that is not linked asserts.
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&](const HModelRec::Child& c) { return c.key == key && c.model == child; });
    ASSERT_AT(it != parent->children.end(), "Model", __LINE__);
    parent->children.erase(it);
    // Gives up the reference taken when linking, which deletes the child if it was the last.
    ModelClose(child);
}

uint32_t ModelGetChildCount(HModel model) { return uint32_t(model->children.size()); }

void ModelBlendSequence(HModel model, uint32_t index, float start, float length, float fade, float hold,
                        float weight) {
    ASSERT_AT(index < model->seqs.size() && weight > 0.0f && weight <= 1.0f, "Model", __LINE__);
    // Nothing is blended; the request is kept for ModelGetLastBlend, where an index of -1 means
    // there was none.
    model->lastBlend = {int32_t(index), start, length, fade, hold, weight};
}

int ModelGetLastBlend(HModel model, ModelBlend* out) {
    *out = model->lastBlend;
    return model->lastBlend.index >= 0;
}

namespace {
void NoDeformers(HModel model, uint32_t sequenceId) {
    std::string name(model->fileName.begin(), model->fileName.end());
    LogMsgA(LOG_LEVEL_NOTICE, "model %s has no deformers for sequence 0x%x", name.c_str(), sequenceId);
}
}  // namespace

void ModelDeformerPlay(HModel model, uint32_t sequenceId, float, uint32_t) { NoDeformers(model, sequenceId); }
void ModelDeformerStop(HModel model, uint32_t sequenceId) { NoDeformers(model, sequenceId); }
void ModelDeformerSetWeight(HModel model, uint32_t sequenceId, float) { NoDeformers(model, sequenceId); }

void ModelGetSounds(HModel model, uint32_t tag, std::vector<std::u16string>* out) {
    // A null model adds nothing. Names are appended, so whatever the list held before stays.
    if (!model) return;
    for (const HModelRec::Sound& snd : model->sounds) {
        if (snd.tag != tag) continue;
        char16_t name[4];
        FileNameFromId(snd.fileId, name);
        out->emplace_back(name);
    }
}

// ---------------------------------------------------------------- what the props use
HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags, const Handle textures[6]) {
    HModel m = ModelCreate(fileName, position, flags);
    m->createFlags = flags;
    for (uint32_t i = 0; i < 6; ++i)
        if (textures && textures[i]) {
            // Two duplicates are taken: the source stays as given, so that ModelResetTexture can
            // restore the slot after its instance texture was replaced.
            m->sources[i] = HandleDuplicate(textures[i]);
            m->textures[i] = HandleDuplicate(textures[i]);
        }
    return m;
}

uint32_t ModelGetCreateFlags(HModel model) { return model->createFlags; }
void     ModelSetImpostorRange(HModel model, float distance) { model->impostorRange = distance; }
float    ModelGetImpostorRange(HModel model) { return model->impostorRange; }
uint32_t ModelGetSequenceId(HModel model, uint32_t* flags) {
    if (flags) *flags = model->sequenceFlags;
    return model->sequenceId;
}

void ModelGetTexture(HModel model, uint32_t slot, Handle* instance, Handle* source) {
    ASSERT_AT(slot < 6 && instance, "Model", __LINE__);
    *instance = model->textures[slot] ? HandleDuplicate(model->textures[slot]) : nullptr;
    // What goes out are duplicates for the caller to close; an empty slot gives null.
    if (source) *source = model->sources[slot] ? HandleDuplicate(model->sources[slot]) : nullptr;
}
int ModelResetTexture(HModel model, uint32_t slot) {
    ASSERT_AT(slot < 6, "Model", __LINE__);
    // A slot created without a texture has nothing to go back to, so it is left alone and 0 is
    // returned.
    if (!model->sources[slot]) return 0;
    if (model->textures[slot]) HandleClose(model->textures[slot]);
    model->textures[slot] = HandleDuplicate(model->sources[slot]);
    return 1;
}
void ModelSetTextureSlot(HModel model, uint32_t slot, Handle texture) {
    ASSERT_AT(slot < 6, "Model", __LINE__);
    if (model->textures[slot]) HandleClose(model->textures[slot]);
    // Null empties the slot. The source is not touched, so a reset still works afterwards.
    model->textures[slot] = texture ? HandleDuplicate(texture) : nullptr;
}

void     ModelSetMaterialDebug(HModel model, uint32_t mode) { model->materialDebug = mode; }
uint32_t ModelGetMaterialDebug(HModel model) { return model->materialDebug; }
void ModelSetDebugOverlay(HModel model, uint32_t kind) {
    ASSERT_AT(kind <= 10, "Model", __LINE__);
    model->debugOverlay = kind;
}
uint32_t ModelGetDebugOverlay(HModel model) { return model->debugOverlay; }

namespace {
// The box of part `part` (0-based) in world units.
void PartBox(const HModelRec* m, uint32_t part, Vec3* lo, Vec3* hi) {
    // The same sums as in BuildGraphics; the two must stay in step, or rays and altitude queries
    // would miss what is drawn.
    const float s = m->scale * m->sizeFactor;
    const HModelRec::Box& b = m->boxes[part];
    *lo = Vec3{m->position.x + b.low.x * s, m->position.y + b.low.y * s, m->position.z + b.low.z * s};
    *hi = Vec3{m->position.x + b.high.x * s, m->position.y + b.high.y * s, m->position.z + b.high.z * s};
}
}  // namespace

int ModelIntersectRay(HModel model, const Vec3& origin, const Vec3& dir, float slope, float* length, uint32_t* part) {
    ASSERT_AT(model && length && slope == 0.0f, "Model", __LINE__);
    if (part) *part = 0;
    if (!ModelIsReady(model)) return 0;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    for (uint32_t i = 0; i < model->boxes.size(); ++i) {
        Vec3 lo, hi;
        PartBox(model, i, &lo, &hi);
        const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
        // Clips the ray to the box one axis at a time, keeping the span t0 to t1 that lies inside.
        // Starting at 0 and *length ignores boxes behind the origin or out of reach. With
        // direction (1, 0, 0) from x = 0 and a box from 10 to 20, the span is 10 to 20 and the
        // length becomes 10.
        float t0 = 0.0f, t1 = *length;
        bool hit = true;
        for (int a = 0; a < 3 && hit; ++a) {
            // A ray parallel to these faces would divide by zero; it stays between them for its
            // whole length or misses.
            if (d[a] == 0.0f) {
                hit = o[a] >= l[a] && o[a] <= h[a];
                continue;
            }
            float ta = (l[a] - o[a]) / d[a], tb = (h[a] - o[a]) / d[a];
            // A negative direction meets the far face first, so the two distances are swapped.
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            hit = t0 <= t1;
        }
        if (hit) {
            *length = t0;
            // Parts count from 1 so that 0 can mean no hit. The first box hit in description order
            // ends the search.
            if (part) *part = i + 1;
            return 1;
        }
    }
    return 0;
}

int ModelQueryPartAltitude(HModel model, const Vec3& point, uint32_t part, uint32_t flags, float* result) {
    ASSERT_AT(model && result && part != 0, "Model", __LINE__);
    (void)flags;
    if (!ModelIsReady(model) || part > model->boxes.size()) return 0;
    Vec3 lo, hi;
    // Parts are 1-based for callers and 0-based in the box list. A model still loading or a part
    // number past the last box was answered with 0 above.
    PartBox(model, part - 1, &lo, &hi);
    if (point.x < lo.x || point.x > hi.x || point.y < lo.y || point.y > hi.y) return 0;
    *result = lo.z;  // the top face: z grows downward
    return 1;
}

// ---------------------------------------------------------------- definition composites' slots
// A definition's composite is its main model here (PlaceholderCps.h), so
// the slots live on the model.
void CpsSetCharacterComponent(HModel composite, uint32_t slot, uint32_t item, uint32_t dye) {
    // An item for a slot beyond the description's count is dropped silently, as is a call without
    // a composite.
    if (!composite || slot >= composite->slotCount) return;
    composite->slotItems[slot][0] = item;
    composite->slotItems[slot][1] = dye;
}

uint32_t CpsGetCharacterComponent(HModel composite, uint32_t slot) {
    // Item 0 stands alike for no composite, a slot it lacks and a slot never filled.
    return composite && slot < composite->slotCount ? composite->slotItems[slot][0] : 0;
}

uint32_t CpsGetCharacterSlotCount(HModel composite) { return composite ? composite->slotCount : 0; }
