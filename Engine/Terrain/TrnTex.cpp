// The texturing state's texture layers: one terrain texture per file name,
// shared by every type that names it.
#include <cstring>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDxt.h"
#include "Engine/Terrain/TrnTexFile.h"

namespace {

bool SameName(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

TrnTexFile* Load(const char16_t* name) {
    uint32_t stream = 0;
    const bool archive = FileIdDecodeName(name, &stream) != 0;
    // An archive entry is opened for writing too, so that its expanded form
    // replaces it; a disk file is only read, and never written.
    HFile file = FileOpen(name, archive ? FILE_FLAG_READ | FILE_FLAG_WRITE : FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr);
    if (file || !archive) {
        TrnTexFile* tex = TrnTexFileCreate(name, file);
        if (file) HandleClose(file);
        return tex;
    }
    // an entry that opens only for reading is expanded in memory
    auto* tex = new TrnTexFile;
    tex->name = StrClone(name);
    file = FileOpen(name, FILE_FLAG_READ, nullptr);
    uint32_t size = 0;
    void*    data = file ? FileReadAll(file, &size) : nullptr;
    if (!TrnTexFileLoadBytes(tex, data, size, nullptr))
        LogMsgA(LOG_LEVEL_ERROR, "Terrain texture '%#08x' failed to load.Solid texture substituted.", FileIdDecodeName(name, &stream));
    if (data) FileFreeData(file, data);
    if (file) HandleClose(file);
    return tex;
}

}  // namespace

void TrnTexSetFiles(TrnTexState* tex, uint32_t count, const char16_t* const* names) {
    TrnDxtInitTables();
    ArrayTruncate(&tex->layers, 0);
    ArrayTruncate(&tex->layerColours, 0);
    for (uint32_t k = 0; k < count; ++k) {
        TrnTexFile* found = nullptr;
        for (TrnTexFile* t : tex->loaded)
            if (SameName(t->name, names[k])) found = t;
        if (!found) {
            found = Load(names[k]);
            ArrayAdd(&tex->loaded, found);
        }
        ArrayAdd(&tex->layers, found);
        ArrayAdd(&tex->layerColours, found->colour);
    }
    if (!count) {
        if (!tex->solid) tex->solid = TrnTexFileCreateSolid();
        ArrayAdd(&tex->layers, tex->solid);
        ArrayAdd(&tex->layerColours, tex->solid->colour);
    }
    // More textures than the atlas holds come from corrupt type tables: the
    // types past them are drawn with the solid texture by the bake and with
    // the empty cell by the shader path (both counted), and the client goes on.
    if (tex->layers.count > kTrnTexAtlasMax) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: %u texture layers; the layers past %u are drawn with the solid texture",
                tex->layers.count, kTrnTexAtlasMax);
        ArrayTruncate(&tex->layers, kTrnTexAtlasMax);
        ArrayTruncate(&tex->layerColours, kTrnTexAtlasMax);
    }
    TrnTexAtlasInit(tex, tex->layers.count);
    for (TrnTexFile* t : tex->layers) TrnTexAtlasAdd(tex, t);
}

const uint16_t* TrnTexGetLayerColours(const TrnTexState* tex, uint32_t* count) {
    if (count) *count = tex->layerColours.count;
    return tex->layerColours.data;
}
