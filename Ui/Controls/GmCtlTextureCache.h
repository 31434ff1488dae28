// The icon texture cache: one texture per icon archive file id, shared by
// every control that shows the icon. Holders count references with
// Acquire/Release; every handle handed out is a duplicate the holder closes,
// so it outlives the entry. Unreferenced icons stay loaded until a Trim (the
// map change trims to 100) or until their number passes the release bound.
// UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"

using HGrTexture = Handle;

// The pixel format and size that newly loaded icons are converted to.
struct IconTextureFormat {
    uint32_t format;  // ImgFormat
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(IconTextureFormat) == 12);

struct IconTextureEntry {
    uint32_t   fileId;
    HashLink   link;      // the key's hash, the recency link, the bucket link
    HGrTexture texture;   // owned: the one handle of the entry
    uint32_t   refCount;
};

// The conversion chosen for devices whose capability flags (device property
// 19) lack 0x8000 or carry 0x200: every icon as 64 x 64 "DXT1".
constexpr IconTextureFormat ICON_TEXTURE_CONVERSION = {15, 64, 64};
constexpr uint32_t          ICON_TEXTURE_CAPS_PROP = 19;
// The UI root trims to this on every map change.
constexpr uint32_t          ICON_TEXTURE_MAP_CHANGE_LIMIT = 100;
// A Release that leaves more entries than this trims back to it, so a long
// session without a map change does not keep every icon it ever showed.
constexpr uint32_t          ICON_TEXTURE_RELEASE_BOUND = 1000;
// File ids are stored in archive stream 0; texture flags of every icon.
constexpr uint32_t          ICON_TEXTURE_FLAGS = 0x30;

class CIconTextureCache {
public:
    CIconTextureCache();
    ~CIconTextureCache();
    CIconTextureCache(const CIconTextureCache&) = delete;
    CIconTextureCache& operator=(const CIconTextureCache&) = delete;

    // Reference + 1, loading on a miss. With `out`, a new handle to the
    // texture and the entry becomes the most recently used.
    void              Acquire(uint32_t fileId, HGrTexture* out);
    // A new handle to a referenced entry's texture; most recently used.
    void              GetTexture(uint32_t fileId, HGrTexture* out);
    void              Release(uint32_t fileId);
    // Loads without a reference and without touching the recency of a hit.
    IconTextureEntry* Preload(uint32_t fileId);
    void              SetConversion(const IconTextureFormat* format);
    // Drops unreferenced entries, least recently used first, down to `limit`.
    void              Trim(uint32_t limit);

    // Diagnosis and tests.
    uint32_t                 Count() const { return m_count; }
    const IconTextureEntry*  Find(uint32_t fileId) const;
    const IconTextureFormat* Conversion() const { return m_conversion; }
    uint32_t                 BucketCount() const { return m_table.mask + 1; }
    // Entries from least to most recently used.
    const IconTextureEntry*  First() const;
    const IconTextureEntry*  Next(const IconTextureEntry* e) const;

private:
    IconTextureEntry* Lookup(uint32_t fileId) const;
    IconTextureEntry* Load(uint32_t fileId);
    void              MoveToRecent(IconTextureEntry* e);
    void              Remove(IconTextureEntry* e);

    Hash               m_table;
    uint32_t           m_count = 0;
    IconTextureFormat* m_conversion = nullptr;
};

// Whether device capability flags select the 64 x 64 "DXT1" conversion.
bool IconTextureCacheNeedsConversion(uint32_t caps);

// The one cache of the process, owned by its users (the skill icon
// procedure's start and end): the first AddUser creates it and sets the
// conversion from the active device (none without a device), the last
// RemoveUser destroys it.
CIconTextureCache* GmCtlTextureCacheAddUser();
void               GmCtlTextureCacheRemoveUser();
CIconTextureCache* GmCtlTextureCacheGet();  // null while nobody uses it

// What the UI root does with the cache: preload the icons the mission client
// announces (notification 0x10000110: count and file ids), and trim to 100 on
// a map change. Both do nothing while there is no cache.
constexpr uint32_t ICON_TEXTURE_NOTIFY_PRELOAD = 0x10000110;
void               GmCtlTextureCachePreloadList(uint32_t count, const uint32_t* fileIds);
void               GmCtlTextureCacheOnMapChange();
