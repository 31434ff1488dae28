#include "Ui/Store/StoreFile.h"

#include <cstddef>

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
}  // namespace

const Hash* StoreFileTable() { return Table(); }

uint32_t StoreFileRequest(uint32_t fileId, uint32_t closeWhenReady) {
    if (!fileId) return 0;
    Hash* h = Table();
    auto* e = static_cast<StoreFileEntry*>(HashFindKey4(h, fileId));
    if (!e) {
        DnRequestFiles(1, &fileId, kDownloadFlags);
        e = new StoreFileEntry{fileId, nullptr, 0, {}};
        HashAdd(h, e, HashU32(fileId));
    }
    if (e->ready) return 1;
    if (!e->handle) e->handle = FileOpenArchiveId(fileId, FILE_FLAG_READ, nullptr);
    if (!e->handle || !FileIsAvailable(e->handle)) return 0;
    e->ready = 1;
    FrameBroadcast(StoreMsgImageReady, fileId, 0);
    if (closeWhenReady) {
        HandleClose(e->handle);
        e->handle = nullptr;
    }
    return 1;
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
