#include "Ui/Store/StoreFile.h"

#include <cstddef>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreMsg.h"

namespace {
constexpr uint32_t kInitialBuckets = 8, kDownloadFlags = 16;

Hash* Table() {
    static Hash* table = [] {
        static Hash h;
        HashInit(&h, offsetof(StoreFileEntry, link), kInitialBuckets);
        h.maxBuckets = HASH_DEFAULT_MAX_BUCKETS;
        return &h;
    }();
    return table;
}

HGrMaterial Material(const char16_t* name, uint32_t textureFlags, bool adjust, uint32_t stageOption) {
    HGrTexture texture = GrTextureCreateFromFile(name, textureFlags);
    if (!texture) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: picture %u could not be made into a texture", FileIdFromName(name));
        return nullptr;
    }
    if (adjust) GrTextureAdjustColors(texture, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
    const int32_t  blend = 7;
    const uint32_t stage = stageOption;
    HGrMaterial    m     = GrMaterialCreate(1, &texture, &blend, &stage, nullptr, nullptr, 992, 0);
    HandleClose(texture);
    if (!m) LogMsgA(LOG_LEVEL_ERROR, "Store: the device refused the material of picture %u", FileIdFromName(name));
    return m;
}

// The table's entries by file id in an open-addressed array of twice as
// many slots as entries or more, probed linearly from a multiplicative hash
// of the id. The store asks for every picture of the page on each frame,
// and this answers a picture that has arrived with one multiply and,
// mostly, one read; the table keeps owning the entries. Entries leave only
// all at once, so a slot never empties again and needs no tombstone. Id 0,
// never asked for, marks a free slot.
struct IndexSlot {
    uint32_t        fileId;
    uint32_t        ready;  // a copy of the entry's, for the answer without a second read
    StoreFileEntry* entry;
};
struct Index {
    std::vector<IndexSlot> slots;
    uint32_t               shift = 32, used = 0;
};
Index g_index;

// Only asked once the array has slots, so the shift is below 32.
uint32_t Home(uint32_t fileId) { return (fileId * 0x9E3779B1u) >> g_index.shift; }

IndexSlot* Find(uint32_t fileId) {
    const size_t n = g_index.slots.size();
    if (!n) return nullptr;
    for (size_t i = Home(fileId);; i = (i + 1) & (n - 1)) {
        IndexSlot& s = g_index.slots[i];
        if (s.fileId == fileId) return &s;
        if (!s.fileId) return nullptr;
    }
}

IndexSlot* Insert(StoreFileEntry* e) {
    if (2 * (g_index.used + 1) > g_index.slots.size()) {
        std::vector<IndexSlot> old;
        old.swap(g_index.slots);
        const size_t n = old.empty() ? 16 : 2 * old.size();
        g_index.slots.assign(n, IndexSlot{0, 0, nullptr});
        g_index.shift = 32 - uint32_t(__builtin_ctzll(n));
        for (const IndexSlot& s : old)
            if (s.fileId) {
                size_t i = Home(s.fileId);
                while (g_index.slots[i].fileId) i = (i + 1) & (n - 1);
                g_index.slots[i] = s;
            }
    }
    const size_t n = g_index.slots.size();
    size_t       i = Home(e->fileId);
    while (g_index.slots[i].fileId) i = (i + 1) & (n - 1);
    g_index.slots[i] = IndexSlot{e->fileId, e->ready, e};
    ++g_index.used;
    return &g_index.slots[i];
}
}  // namespace

const Hash* StoreFileTable() { return Table(); }

namespace {
// A file not asked for yet, or not ready yet: kept out of the caller, so
// that the answer for a ready file saves no registers.
[[gnu::noinline]] uint32_t RequestSlow(IndexSlot* slot, uint32_t fileId, uint32_t closeWhenReady) {
    if (!slot) {
        DnRequestFiles(1, &fileId, kDownloadFlags);
        auto* created = new StoreFileEntry{fileId, nullptr, 0, {}};
        HashAdd(Table(), created, HashU32(fileId));
        slot = Insert(created);
    }
    StoreFileEntry* e = slot->entry;
    if (!e->handle) e->handle = FileOpenArchiveId(fileId, FILE_FLAG_READ, nullptr);
    if (!e->handle || !FileIsAvailable(e->handle)) return 0;
    e->ready = slot->ready = 1;
    FrameBroadcast(StoreMsgImageReady, fileId, 0);
    if (closeWhenReady) {
        HandleClose(e->handle);
        e->handle = nullptr;
    }
    return 1;
}
}  // namespace

uint32_t StoreFileRequest(uint32_t fileId, uint32_t closeWhenReady) {
    if (!fileId) return 0;
    IndexSlot* slot = Find(fileId);
    if (slot && slot->ready) return 1;
    return RequestSlow(slot, fileId, closeWhenReady);
}

uint32_t StoreFileRequestOnce(uint32_t fileId) { return StoreFileRequest(fileId, 1); }

void StoreFileRequestCategory(uint32_t category) {
    const uint32_t  r = StoreRegion();
    uint32_t        n = 0;
    const uint32_t* items = ConstStoreGetCategory(category, &n);
    for (uint32_t k = 0; k < n; ++k) {
        const StoreItemDef* d = ConstStoreGetItem(items[k]);
        if (d->region != 0 && d->region != r) continue;
        for (uint32_t id : d->images)
            if (id) StoreFileRequest(id, 0);
    }
}

void StorePrepareImages(uint32_t state) {
    if (state == 8) {
        StoreFileRequestCategory(0);
        StoreFileRequestCategory(1);
    } else if (state == 9 || state == 10) {
        StoreFileRequestCategory(state - 9);
    }
}

void StoreFileReleaseAll() {
    g_index = Index{};
    Hash* h = Table();
    while (auto* e = static_cast<StoreFileEntry*>(HashFirst(h))) {
        if (e->handle) HandleClose(e->handle);
        HashRemove(h, e);
        delete e;
    }
}

HGrMaterial StoreMaterialFromImage(const char16_t* imageName, uint32_t adjust) {
    return Material(imageName, adjust ? 112 : 48, adjust != 0, 18);
}

void StoreShowImage(uint32_t control, const CtlImgImage& image) {
    FrameSendMessage(control, CTL_IMG_MSG_SET_IMAGE, reinterpret_cast<uintptr_t>(&image), 0);
    if (image.texture) HandleClose(image.texture);
}

HGrMaterial StoreMaterialFromImageStaged(const char16_t* imageName, uint32_t flag) {
    return Material(imageName, 48, false, flag ? 2578 : 402);
}
