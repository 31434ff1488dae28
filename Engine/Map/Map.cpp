/*
 * Loads a map by name, keeps it in a context slot and answers queries on it. Loading tries the
 * expanded stream of an archive entry first, rebuilds that stream from the stripped one if it
 * fails, and falls back to a default map. Installing a map hands its ownership to the slot, which
 * destroys it on replacement, unload or the end of the context. The accessors look the map up in
 * the slot on each call and keep no pointer to it.
 */
#include "Engine/Map/Map.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Map/MapSound.h"
#include "Engine/Props/Sight.h"

namespace {

const char kSource[] = "Map";
constexpr uint32_t kKindClient = 0;
constexpr uint32_t kDisplayChars = 260;
constexpr uint32_t kUnloadFadeMs = 500;

MapIsPlaybackFn gIsPlayback = nullptr;

// Without a hook the answer is false, so errors are logged.
bool IsPlayback() { return gIsPlayback && gIsPlayback(); }

void Display(const char16_t* name, char16_t out[kDisplayChars]) { MapDisplayName(name, out, kDisplayChars); }

MapObject* CreateDefault(MsProgress* progress) {
    MapObject* map = MapCreate(kKindClient, kMapDefaultSize, kMapDefaultSize, progress);
    ASSERT_AT(map, kSource, __LINE__);
    return map;
}

// Reads a whole file; empty when it cannot be opened or holds nothing.
struct FileBytes {
    HFile file = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    explicit FileBytes(const char16_t* name) {
        file = FileOpen(name, FILE_FLAG_READ, nullptr);
        if (file) data = FileReadAll(file, &size);
    }
    ~FileBytes() {
        // The data is released through the file it was read from, so this must come before the
        // handle is closed.
        if (data) FileFreeData(file, data);
        if (file) HandleClose(file);
    }
};

bool Rebloat(uint32_t id, uint32_t kind, const void* image, uint32_t size, Array<uint8_t>* out,
             MsProgress* progress) {
    char16_t name[4];
    FileNameFromId(id, name);
    // The caller's buffer may hold earlier bytes, and its whole content is written to the file
    // below.
    ArrayTruncate(out, 0);
    if (!MapBloat(name, image, size, kind, MAP_STAGE_BLOATED, progress, out)) return false;
    char16_t stream[4];
    // Stream 1 takes the expanded map, the one LoadFile reads first. The stripped image in stream
    // 0 is left alone.
    FileNameFromIdStream(id, 1, stream);
    HFile file = FileOpen(stream, FILE_FLAG_WRITE, nullptr);
    if (!file) {
        if (!IsPlayback()) {
            char16_t display[kDisplayChars];
            Display(name, display);
            LogMsg(LOG_LEVEL_ERROR, u"Map '%s' could not be opened for writing", display);
        }
        return false;
    }
    FileWrite(file, out->data, out->count);
    HandleClose(file);
    return true;
}

MapObject* LoadFile(const char16_t* name, uint32_t kind, MsProgress* progress) {
    // An empty name asks for the default map and is not an error.
    if (!*name) return CreateDefault(progress);
    char16_t display[kDisplayChars];
    Display(name, display);
    // An id of 0 means the name is no archive name. It is then used as a disk path, if those are
    // allowed.
    const uint32_t id = FileIdFromName(name);
    if (!id && !MapDiskPathsAllowed()) {
        // Map names come from game data: only archive entries are opened.
        LogMsg(LOG_LEVEL_ERROR, u"Map '%s' is not an archive file name; refused", display);
        return nullptr;
    }
    // The second pass happens only after a successful re-bloat, and reads back the stream just
    // written.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            char16_t stream[4];
            if (id) FileNameFromIdStream(id, 1, stream);
            // The inner braces matter: they close this file before Rebloat opens the same stream
            // for writing.
            FileBytes bytes(id ? stream : name);
            if (bytes.data && bytes.size) {
                if (MapObject* map = MapLoadData(kind, name, bytes.data, bytes.size, progress)) return map;
            }
        }
        // A disk path has no stripped stream to rebuild from, and a second failure is final.
        if (!id || attempt) break;
        LogMsg(LOG_LEVEL_NOTICE, u"Map file '%s' failed to load.  Attempting to re-bloat.", display);
        char16_t streamZero[4];
        FileNameFromId(id, streamZero);
        FileBytes stripped(streamZero);
        if (!stripped.data || !stripped.size) break;
        // The re-bloat gets its own progress without a report function, so it does not disturb the
        // caller's.
        MsProgress fresh;
        MsProgressInit(&fresh, nullptr, 0);
        Array<uint8_t> out(256);
        // The buffer itself is not loaded from. The next attempt gets the result through the file.
        if (!Rebloat(id, kind, stripped.data, stripped.size, &out, &fresh)) break;
    }
    if (!IsPlayback()) LogMsg(LOG_LEVEL_ERROR, u"Map '%s' failed to load", display);
    return nullptr;
}

}  // namespace

void MapSetPlaybackHook(MapIsPlaybackFn hook) { gIsPlayback = hook; }
MapIsPlaybackFn MapGetPlaybackHook() { return gIsPlayback; }

MapObject* MapGetInstalled() { return static_cast<MapObject*>(PropGetSlot(kMapContextSlot)); }

// Takes ownership of `map`, which must not be the one already installed: that one is destroyed
// first.
void MapInstall(MapObject* map) {
    // A context that ends with a map installed releases it with its slots.
    static const bool registered = [] {
        // The static's initialiser runs once, on the first install, so the callback is not
        // registered again for each map.
        PropRegisterDestroy(kMapContextSlot, [](void* value) { MapDestroy(static_cast<MapObject*>(value)); });
        return true;
    }();
    (void)registered;
    if (MapObject* old = MapGetInstalled()) {
        // Emptying the slot first means code run by the destruction finds no installed map instead
        // of one half torn down.
        PropSetSlot(kMapContextSlot, nullptr);
        MapDestroy(old);
    }
    PropSetSlot(kMapContextSlot, map);
}

bool MapIsLoaded() { return MapGetInstalled() != nullptr; }

bool MapTraceSight(const Vec3& a, const Vec3& b, uint32_t mask, float* fraction, float radius) {
    MapObject* map = MapGetInstalled();
    // These early returns leave *fraction unwritten, so it should be read only after a true
    // result.
    if (!map || !map->sight || (a.x == b.x && a.y == b.y && a.z == b.z)) return false;
    return StTrace(map->sight, a, b, mask, fraction, radius) != 0;
}

void MapSetSightBlockerState(int32_t id, uint32_t state) {
    MapObject* map = MapGetInstalled();
    if (map && map->sight) StSetBlockerState(map->sight, id, state);
}

uint32_t MapGetMapId() {
    MapObject* map = MapGetInstalled();
    // No map gives 0, while the setter below asserts that there is one.
    return map ? map->mapId : 0;
}

void MapSetMapId(uint32_t id) {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map, kSource, __LINE__);
    map->mapId = id;
}

void MapGetExtents(float rect[4]) {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map && rect, kSource, __LINE__);
    rect[0] = map->params.x0;
    rect[1] = map->params.y0;
    rect[2] = map->params.x1;
    rect[3] = map->params.y1;
}

bool MapLoad(const char16_t* name, MsProgressFunc report, uintptr_t user) {
    ASSERT_AT(name, kSource, __LINE__);
    // The visibility state is reset before loading starts, while the old map is still installed.
    MapVisReset();
    MsProgress progress;
    MsProgressInit(&progress, report, user);
    MapObject* map = LoadFile(name, kKindClient, &progress);
    if (!map) {
        if (!IsPlayback()) LogMsgA(LOG_LEVEL_ERROR, "Creating default map");
        // Progress jumps to the start of the last range, since the failed load may have stopped
        // anywhere before the default map is made.
        progress.current = progress.ranges[progress.ranges.count - 1].start;
        MsProgressReport(&progress, 0);
        map = CreateDefault(&progress);
    }
    // The old map is destroyed only here, so it and the new one exist side by side during the
    // load.
    MapInstall(map);
    return true;
}

bool MapBloatFile(uint32_t fileId, const void* image, uint32_t size, Array<uint8_t>* out, MsProgressFunc report,
                  uintptr_t user) {
    ASSERT_AT(fileId && image && size, kSource, __LINE__);
    MsProgress progress;
    MsProgressInit(&progress, report, user);
    Array<uint8_t> temporary(256);
    // `out` is optional: with null the bytes go to a temporary buffer. The archive stream is
    // written in both cases.
    return Rebloat(fileId, kKindClient, image, size, out ? out : &temporary, &progress);
}

void MapUnload() {
    // The debug data and the sounds are dealt with while the map is still installed; installing
    // null then destroys it.
    MapVisDebugRelease();
    MapSound().stopAll(kUnloadFadeMs);
    MapInstall(nullptr);
}
