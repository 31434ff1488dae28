#include "Engine/Model/PlaceholderModels.h"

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

namespace {
Vec3 gViewPosition{0, 0, 0};
Vec3 gViewDirection{0, 1, 0};
uint32_t gOffscreen = 0;
}  // namespace

void ModelViewChanged(const Vec3& position, const Vec3& direction) {
    gViewPosition = position;
    gViewDirection = direction;
}

void ModelGetView(Vec3* position, Vec3* direction) {
    *position = gViewPosition;
    *direction = gViewDirection;
}

void ModelSetOffscreenMode(int on) {
    if (on) {
        ++gOffscreen;
    } else {
        ASSERT_AT(gOffscreen > 0, "Model", __LINE__);
        --gOffscreen;
    }
}

uint32_t ModelGetOffscreenCount() { return gOffscreen; }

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
    explicit ModelFileBytes(HandleRecord* file) : file_(file) {
        ASSERT_AT(file, "Model", __LINE__);
        data_ = FileReadAll(file, &size_);
        if (data_ && RiffGetType(size_, data_)) riff_ = RiffOpen(RIFF_MODE_BORROWED, size_, data_);
    }
    ~ModelFileBytes() {
        if (riff_) HandleClose(riff_);
        if (data_) FileFreeData(file_, data_);
    }
    bool Valid() const { return riff_ != nullptr; }
    // The chunk's words; absent gives null.
    const uint8_t* Chunk(uint32_t id, uint32_t* size) {
        const void* c = RiffGetChunk(riff_, id, size);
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

uint32_t Word(const uint8_t* p, uint32_t index) {
    uint32_t v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}

bool Refuse(const char* what) {
    LogMsgA(LOG_LEVEL_ERROR, "Model file: %s; refused", what);
    return false;
}

}  // namespace

HandleRecord* ModelOpenBloatedFile(const char16_t* name, void* reserved) {
    ASSERT_AT(name && !reserved, "Model", __LINE__);
    return FileOpen(name, FILE_FLAG_READ, nullptr);
}

bool ModelFileReadInfo(HandleRecord* file, uint32_t* first, uint32_t* second, Array<ModelCollElement>* elements,
                       Array<ModelInfoRecord>* records) {
    ModelFileBytes bytes(file);
    if (!bytes.Valid()) return Refuse("not a chunked file");
    bool ok = true;
    uint32_t size = 0;
    if (const uint8_t* c = bytes.Chunk(kChunkInfo, &size)) {
        if (size < 12 || Word(c, 0) != 1) {
            ok = Refuse("summary chunk 4012 malformed");
        } else {
            if (first) *first = Word(c, 2);
            if (second) *second = Word(c, 1);
        }
    }
    if (const uint8_t* c = ok && elements ? bytes.Chunk(kChunkElements, &size) : nullptr) {
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        if (size < 8 || Word(c, 0) != 2 || (size - 8) / sizeof(ModelCollElement) < count) {
            ok = Refuse("collision chunk 4004 malformed");
        } else if (count) {
            std::memcpy(ArrayAppend(elements, count), c + 8, count * sizeof(ModelCollElement));
        }
    }
    if (const uint8_t* c = ok && records ? bytes.Chunk(kChunkRecords, &size) : nullptr) {
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        if (size < 8 || Word(c, 0) != 1 || count == 0 || (size - 8) / sizeof(ModelInfoRecord) < count) {
            ok = Refuse("extent chunk 4007 malformed");
        } else {
            std::memcpy(ArrayAppend(records, count), c + 8, count * sizeof(ModelInfoRecord));
        }
    }
    bytes.Release();
    return ok;
}

bool ModelFileReadSight(HandleRecord* file, Array<uint32_t>* flags, Array<uint32_t>* planeCounts,
                        Array<ModelSightPlane>* planes) {
    ASSERT_AT(flags && planeCounts && planes, "Model", __LINE__);
    static const uint32_t kFlags[5] = {0xC, 0xD, 0xE, 0x4, 0x8};
    ModelFileBytes bytes(file);
    if (!bytes.Valid()) return Refuse("not a chunked file");
    uint32_t size = 0;
    const uint8_t* c = bytes.Chunk(kChunkSight, &size);
    bool ok = true;
    if (c) {
        const uint32_t entry[3] = {flags->count, planeCounts->count, planes->count};
        uint32_t at = 8;
        const uint32_t count = size >= 8 ? Word(c, 1) : 0;
        if (size < 8 || Word(c, 0) != 1) ok = false;
        for (uint32_t v = 0; ok && v < count; ++v) {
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
            at += n * uint32_t(sizeof(ModelSightPlane));
        }
        if (!ok) {
            ArrayTruncate(flags, entry[0]);
            ArrayTruncate(planeCounts, entry[1]);
            ArrayTruncate(planes, entry[2]);
            Refuse("sight chunk 4011 malformed");
        }
    }
    bytes.Release();
    return ok;
}
