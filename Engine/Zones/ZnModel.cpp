// The layer's model records: one per model file of levels 1 to 4 (radii,
// impostor distance, no-occlusion flag from the file's summary), and one per
// level-0 model name with its atlas texture size.
#include <cstring>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
const char kSource[] = "ZnModel";

// Compares exactly, case included. The last test also sees the terminators, so "ab" against "abc"
// ends on 0 against 'c' and is unequal.
bool NameEq(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

char16_t* CopyName(const char16_t* name) {
    // The count includes the terminator, and each character takes two bytes. The table record owns
    // the copy, which is released with MemFree.
    const uint32_t n = StrLen(name) + 1;
    auto* s = static_cast<char16_t*>(MemAlloc(n * 2, 0, kSource, __LINE__));
    memcpy(s, name, n * 2);
    return s;
}
}  // namespace

void ZnAtlasClassSize(uint32_t c, uint32_t* w, uint32_t* h) {
    // Odd classes are twice as wide as high, even ones square: 0 gives 8x8, 1 gives 16x8, 2 gives
    // 16x16, 3 gives 32x16.
    if (c & 1) {
        *w = 1u << (4 + (c - 1) / 2);
        *h = 1u << (3 + (c - 1) / 2);
    } else {
        *w = *h = 1u << (3 + c / 2);
    }
}

void ZnModelFileLoad(ZnModelFile* record) {
    HandleRecord* file = ModelOpenBloatedFile(record->name, nullptr);
    // On failure the record keeps the defaults from ZnModelFileGet. It stays in the table, so the
    // file is not tried again.
    if (!file) return;
    uint32_t first = 0, flags = 0;
    Array<ModelInfoRecord> records(8);
    if (ModelFileReadInfo(file, &first, &flags, nullptr, &records)) {
        for (const ModelInfoRecord& r : records) {
            if (r.kind == 0) {
                // Kind 0 fills the bounding radius only while it is zero, and kind 1 overwrites
                // it, so kind 1 wins in either record order.
                if (record->boundingRadius == 0.0f) record->boundingRadius = r.b;
                // The factors multiply to about 6.79. With a = 300 and b = 500 the larger size is
                // 600, giving about 4073; results are held to 3000 through 16000.
                const float g = ((2.0f * r.a > r.b ? 2.0f * r.a : r.b) * 5.2083335f) * 1.3032253f;
                record->impostor = g > 3000.0f ? (g < 16000.0f ? g : 16000.0f) : 3000.0f;
            } else if (r.kind == 1) {
                record->collisionRadius = r.a;
                record->boundingRadius = r.b;
            }
        }
        record->noOcclusion = (flags & 0x40) != 0;
    }
    HandleClose(file);
}

ZnModelFile* ZnModelFileGet(ZnModelTables* t, const char16_t* name) {
    for (ZnModelFile* f : t->files)
        if (NameEq(f->name, name)) return f;
    auto* f = static_cast<ZnModelFile*>(MemAlloc(sizeof(ZnModelFile), MEM_FLAG_ZERO, kSource, __LINE__));
    f->name = CopyName(name);
    f->impostor = 3000.0f;
    ArrayAdd(&t->files, f);
    ZnModelFileLoad(f);
    return f;
}

void ZnClusterModelsRegister(ZnModelTables* t, uint32_t n, const char16_t* const* names, const uint8_t* sizes) {
    for (ZnClusterModel* c : t->clusters) {
        MemFree(const_cast<char16_t*>(c->name));
        MemFree(c);
    }
    ArrayTruncate(&t->clusters, 0);
    for (uint32_t i = 0; i < n; ++i) {
        // A repeated name is skipped, so its first size class stands.
        if (ZnClusterModelFind(t, names[i])) continue;
        auto* c = static_cast<ZnClusterModel*>(MemAlloc(sizeof(ZnClusterModel), MEM_FLAG_ZERO, kSource, __LINE__));
        c->name = CopyName(names[i]);
        // Indices start at 1 because InstanceCreate stores 0 for no model.
        c->index = t->clusters.count + 1;
        ZnAtlasClassSize(sizes[i] <= 16 ? sizes[i] : 0, &c->width, &c->height);
        ArrayAdd(&t->clusters, c);
    }
}

ZnClusterModel* ZnClusterModelFind(const ZnModelTables* t, const char16_t* name) {
    for (ZnClusterModel* c : t->clusters)
        if (NameEq(c->name, name)) return c;
    return nullptr;
}

void ZnModelTablesDestroy(ZnModelTables* t) {
    for (ZnModelFile* f : t->files) {
        MemFree(const_cast<char16_t*>(f->name));
        MemFree(f);
    }
    ArrayDestroy(&t->files);
    ZnClusterModelsRegister(t, 0, nullptr, nullptr);
    ArrayDestroy(&t->clusters);
}
