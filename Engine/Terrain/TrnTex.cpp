// The texturing state's texture layers: one terrain texture per file name,
// shared by every type that names it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDxt.h"
#include "Engine/Terrain/TrnTexFile.h"

namespace {

constexpr const char* kSource = "TrnTex";

uint32_t g_stageSampling = 0x180;
bool     g_diskPaths = false;

void Refresh(Terrain* t, uint32_t flags) { TrnUpdateRefreshRect(t, t->update.window, flags); }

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
    if (!archive && !g_diskPaths) {
        // names come from the map's data: only archive entries are opened
        LogMsg(LOG_LEVEL_ERROR, u"Terrain texture '%s' is not an archive entry; refused", name);
        return TrnTexFileCreate(name, nullptr);
    }
    if (archive && (!FileHasDefaultArchive() || !FileHasStreamByName(nullptr, name))) {
        // Not downloaded yet: an open for writing would make an empty entry
        // that cannot be read. The solid texture stands in, and the entry is
        // read when it arrives (TrnTexPollArrivals).
        auto* tex = new TrnTexFile;
        tex->name = StrClone(name);
        TrnTexFileSolid(tex);
        tex->waiting = true;
        LogMsgA(LOG_LEVEL_NOTICE, "Terrain texture '%#08x' is not in the archive yet; solid texture until it arrives",
                FileIdDecodeName(name, &stream));
        return tex;
    }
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

// A new atlas of the layers: its texture is made again at the next
// high-detail chunk.
void BuildAtlas(TrnTexState* tex) {
    TrnTexAtlasInit(tex, tex->layers.count);
    for (TrnTexFile* t : tex->layers) TrnTexAtlasAdd(tex, t);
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
    BuildAtlas(tex);
}

bool TrnTexPollArrivals(Terrain* t) {
    TrnTexState* tex = &t->tex;
    bool arrived = false;
    for (TrnTexFile* f : tex->loaded) {
        if (!f->waiting || !FileHasDefaultArchive() || !FileHasStreamByName(nullptr, f->name)) continue;
        // Read into a new texture and move its pictures over: the layers and
        // the name list keep pointing at this one.
        TrnTexFile* fresh = Load(f->name);
        std::swap(f->tiles, fresh->tiles);
        std::swap(f->full, fresh->full);
        f->colour = fresh->colour;
        f->waiting = fresh->waiting;
        delete fresh;
        arrived = true;
    }
    if (!arrived) return false;
    for (uint32_t k = 0; k < tex->layers.count; ++k) tex->layerColours[k] = tex->layers[k]->colour;
    BuildAtlas(tex);
    Refresh(t, 1);
    return true;
}

const uint16_t* TrnTexGetLayerColours(const TrnTexState* tex, uint32_t* count) {
    if (count) *count = tex->layerColours.count;
    return tex->layerColours.data;
}

uint32_t TrnTexStageSampling() { return g_stageSampling; }

void TrnTexSetDiskPathsAllowed(bool allowed) { g_diskPaths = allowed; }

void TrnTexSetQuality(TrnTexState* tex, uint32_t quality) {
    tex->quality = quality;
    g_stageSampling = quality < 3 ? 0x180u : 0x2180u;
}

void TrnTexSetShadowColour(Terrain* t, uint16_t colour) {
    t->tex.shadowColor = uint32_t(colour) | uint32_t(colour) << 16;
    Refresh(t, 2);
}

void TrnTexSetShadowRgb(Terrain* t, const uint8_t bgr[3]) {
    uint32_t b = bgr[0], g = bgr[1], r = bgr[2];
    const uint32_t top = std::max(r, std::max(g, b));
    const double limit = 0.15 * 255;
    if (top > limit) {
        const double scale = limit / top;
        r = uint32_t(std::lround(r * scale)), g = uint32_t(std::lround(g * scale)), b = uint32_t(std::lround(b * scale));
    }
    const uint32_t packed = ((r * 31 + 128) / 255) << 11 | ((g * 63 + 128) / 255) << 5 | ((b * 31 + 128) / 255);
    TrnTexSetShadowColour(t, uint16_t(packed));
}

void TrnTexSetSunElevation(Terrain* t, float e) {
    t->tex.sunElevation = e;
    t->tex.sunCos = std::cos(e);
    t->tex.sunSin = std::sin(e);
    Refresh(t, 2);
}

void TrnTexSetAmbient(Terrain* t, float level) {
    t->tex.ambient = level;
    Refresh(t, 2);
}

void TrnTexSetDiffuse(Terrain* t, float level) {
    t->tex.diffuse = level;
    Refresh(t, 2);
}

void TrnTexSetMode(Terrain* t, uint32_t mode) {
    ASSERT_AT(mode <= 4, kSource, __LINE__);
    if (t->tex.mode == mode) return;
    TrnUpdateFlush(t);
    t->tex.mode = mode;
    Refresh(t, 1);
    TrnUpdateFlush(t);
}

void TrnTexSetOption(Terrain* t, uint32_t option) {
    if (t->tex.option == option) return;
    TrnUpdateFlush(t);
    t->tex.option = option;
    Refresh(t, 1);
    TrnUpdateFlush(t);
}

void TrnTexSetOverlay(Terrain* t, Handle texture) {
    if (t->tex.overlay) HandleClose(t->tex.overlay);
    t->tex.overlay = texture ? HandleDuplicate(texture) : nullptr;
    Refresh(t, 1);
}

Handle TrnTexAtlasTexture(TrnTexState* tex) {
    ASSERT_AT(tex->atlas.texture, kSource, __LINE__);  // made with the atlas on this context
    return tex->atlas.texture;
}

void TrnTexSetLightConstants(const uint8_t diffuse[3], float diffuseIntensity, const uint8_t ambient[3],
                             float ambientIntensity, const float sunDirection[3], float lightAmbient[4],
                             float lightDiffusePlusAmbient[4]) {
    // colour bytes are blue, green, red; the constants red, green, blue, 1
    const float d = diffuseIntensity * sunDirection[2];
    for (int ch = 0; ch < 3; ++ch) {
        const float a = float(ambient[2 - ch]) * ambientIntensity / 255.0f;
        lightAmbient[ch] = a;
        lightDiffusePlusAmbient[ch] = std::min(d * float(diffuse[2 - ch]) / 255.0f + a, 1.0f);
    }
    lightAmbient[3] = lightDiffusePlusAmbient[3] = 1;
    static const uint32_t ambientIndex = GrMatConstLookup("lightAmbient");
    static const uint32_t sumIndex = GrMatConstLookup("lightDiffusePlusAmbient");
    if (GrDeviceGetDefaultId() == 0xFFFFFFFFu) return;
    GrDeviceSetConstant(nullptr, ambientIndex, lightAmbient);
    GrDeviceSetConstant(nullptr, sumIndex, lightDiffusePlusAmbient);
}

void TrnTexShinyConstants(const TrnTexState* tex, float out[6][4]) {
    const float scale = tex->shinyScale ? 1.0f / tex->shinyScale : 0.0f;
    // a shiny height of 0 (the default) would divide by zero: no height fade
    const float height = tex->shinyHeight ? -1.0f / (2.0f * tex->shinyHeight) : 0.0f;
    const float values[6][4] = {{scale, scale, scale, scale},
                                {tex->shinyStrength, tex->shinyStrength, tex->shinyStrength, tex->shinyStrength},
                                {height, 0, 0, 0},
                                {tex->normalScale, 0, 0, 0},
                                {1, 0, 0, 0},
                                {-0.472f, 17.857141f, -2, 3}};
    memcpy(out, values, sizeof values);
}

void TrnTexSetShiny(TrnTexState* tex, const char16_t* name, float strength, float scale, float normalScale,
                    float height) {
    if (name) {
        uint32_t n = 0;
        while (name[n]) ++n;
        ArrayAdjustSize(&tex->shinyName, n + 1, n + 1);
        for (uint32_t k = 0; k <= n; ++k) tex->shinyName[k] = name[k];
    }
    tex->shinyStrength = strength;
    tex->shinyScale = scale;
    tex->normalScale = normalScale;
    tex->shinyHeight = height;
    if (GrDeviceGetDefaultId() == 0xFFFFFFFFu) return;
    if (name) {
        if (tex->shinyTexture) HandleClose(tex->shinyTexture);
        tex->shinyTexture = nullptr;
        uint32_t stream = 0;
        if (*name && (FileIdDecodeName(name, &stream) || g_diskPaths)) tex->shinyTexture = GrTextureCreateFromFile(name, 0);
        else if (*name) LogMsg(LOG_LEVEL_ERROR, u"Shiny texture '%s' is not an archive entry; refused", name);
    }
    static const char* const kNames[6] = {"trnShinyScale", "trnShinyStrength", "trnShinyHeight", "trnNScale", "trnConst0",
                                          "trnShinyStep"};
    float values[6][4];
    TrnTexShinyConstants(tex, values);
    for (uint32_t k = 0; k < 6; ++k) GrDeviceSetConstant(nullptr, GrMatConstLookup(kNames[k]), values[k]);
}
