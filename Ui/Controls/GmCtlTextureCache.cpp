// The icon texture cache. The hash table's element list doubles as the
// recency list: least recently used at the head, most recently used at the
// tail.
#include "Ui/Controls/GmCtlTextureCache.h"

#include <cstddef>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"

namespace {

constexpr uint32_t kInitialBuckets = 8;

// The cache exists exactly while the user count is above 0; AddUser and RemoveUser change the two
// together.
CIconTextureCache* g_cache = nullptr;
uint32_t           g_users = 0;

}  // namespace

// The links sit inside the entries, so the table has to know their offset.
CIconTextureCache::CIconTextureCache() { HashInit(&m_table, offsetof(IconTextureEntry, link), kInitialBuckets); }

// All users must have released their icons by now, as a held entry trips the assertion. The
// successor is fetched first because Remove frees the entry.
CIconTextureCache::~CIconTextureCache() {
    for (auto* e = static_cast<IconTextureEntry*>(HashFirst(&m_table)); e;) {
        auto* next = static_cast<IconTextureEntry*>(HashNext(&m_table, e));
        ASSERT(e->refCount == 0);
        Remove(e);
        e = next;
    }
    ASSERT(m_count == 0);
    MemFree(m_conversion);
    m_conversion = nullptr;
    HashDestroy(&m_table);
}

// Leaves the recency order alone. It must use the same hash as the HashAdd call in Load.
IconTextureEntry* CIconTextureCache::Lookup(uint32_t fileId) const {
    return HashFind<IconTextureEntry>(&m_table, HashU32(fileId),
                                      [fileId](const IconTextureEntry* e) { return e->fileId == fileId; });
}

// Returns a new entry with a count of 0: Acquire raises it, while Preload leaves it free to be
// trimmed.
IconTextureEntry* CIconTextureCache::Load(uint32_t fileId) {
    auto* e = static_cast<IconTextureEntry*>(MEM_ALLOCZ(sizeof(IconTextureEntry)));
    e->fileId = fileId;
    // The entry comes from zeroed memory without a constructor, so both links need setting up,
    // each with its own offset in the entry, before HashAdd uses them.
    ListLinkReset(&e->link.elementLink, uint32_t(offsetof(IconTextureEntry, link) + offsetof(HashLink, elementLink)));
    ListLinkReset(&e->link.bucketLink, uint32_t(offsetof(IconTextureEntry, link) + offsetof(HashLink, bucketLink)));
    e->refCount = 0;
    char16_t name[4];
    FileNameFromIdStream(fileId, 0, name);
    // The engine reads the file over the next frames; a file that fails to
    // load leaves the engine's placeholder, which is what the icon shows.
    HGrTexture loaded = GrTextureCreateFromFile(name, ICON_TEXTURE_FLAGS);
    if (m_conversion) {
        const ImgSize size{m_conversion->width, m_conversion->height};
        HGrTexture    converted = GrTextureCreateEmpty(ImgFormat(m_conversion->format), size, 0, ICON_TEXTURE_FLAGS);
        GrTextureBlt(converted, ImgPoint{0, 0}, loaded, 0);
        // The entry keeps only the converted texture, so the handle to the loaded one is closed
        // here.
        HandleClose(loaded);
        loaded = converted;
    }
    e->texture = loaded;
    // HashAdd doubles a crowded table (four in the bucket, up to 1024
    // buckets) before it appends at the tails of both lists.
    HashAdd(&m_table, e, HashU32(fileId));
    ++m_count;
    return e;
}

// Moves the entry to the tail of the element list; its place in the hash bucket does not change.
void CIconTextureCache::MoveToRecent(IconTextureEntry* e) {
    ListUnlink(&m_table.elements, e);
    ListInsert(&m_table.elements, e, LIST_BEFORE, nullptr);
}

// Does not look at the reference count; callers check it first. The entry leaves the table before
// its memory is freed.
void CIconTextureCache::Remove(IconTextureEntry* e) {
    HashRemove(&m_table, e);
    HandleClose(e->texture);
    MemFree(e);
    --m_count;
}

// Every call needs a matching Release, even with a null out, which only holds the icon and does
// not mark it as recently used.
void CIconTextureCache::Acquire(uint32_t fileId, HGrTexture* out) {
    IconTextureEntry* e = Lookup(fileId);
    if (!e) e = Load(fileId);
    ++e->refCount;
    if (out) {
        *out = GrTextureDuplicateHandle(e->texture);
        MoveToRecent(e);
    }
}

// Only for icons already held through Acquire; it adds no reference, but does mark the icon as
// recently used.
void CIconTextureCache::GetTexture(uint32_t fileId, HGrTexture* out) {
    ASSERT(out != nullptr);
    IconTextureEntry* e = Lookup(fileId);
    ASSERT(e != nullptr);
    ASSERT(e->refCount > 0);
    *out = GrTextureDuplicateHandle(e->texture);
    MoveToRecent(e);
}

// An icon whose count drops to 0 stays cached for reuse. Only when the total, held icons included,
// exceeds the bound are idle ones removed, possibly this one.
void CIconTextureCache::Release(uint32_t fileId) {
    IconTextureEntry* e = Lookup(fileId);
    ASSERT(e != nullptr);
    ASSERT(e->refCount > 0);
    --e->refCount;
    if (m_count > ICON_TEXTURE_RELEASE_BOUND) Trim(ICON_TEXTURE_RELEASE_BOUND);
}

IconTextureEntry* CIconTextureCache::Preload(uint32_t fileId) {
    IconTextureEntry* e = Lookup(fileId);
    return e ? e : Load(fileId);
}

// The format is copied, and null turns conversion off. Entries already loaded keep the format they
// have.
void CIconTextureCache::SetConversion(const IconTextureFormat* format) {
    if (!format) {
        MemFree(m_conversion);
        m_conversion = nullptr;
        return;
    }
    if (!m_conversion) m_conversion = static_cast<IconTextureFormat*>(MEM_ALLOC(sizeof(IconTextureFormat)));
    *m_conversion = *format;
}

// Removes idle entries, least recently used first. With 10 entries and a limit of 8 it wants to
// remove 2; if only one is idle, 9 remain, so the limit can be exceeded while icons are held.
void CIconTextureCache::Trim(uint32_t limit) {
    if (m_count <= limit) return;
    uint32_t n = m_count - limit;
    for (auto* e = static_cast<IconTextureEntry*>(HashFirst(&m_table)); e && n > 0;) {
        auto* next = static_cast<IconTextureEntry*>(HashNext(&m_table, e));
        if (e->refCount == 0) {
            Remove(e);
            --n;
        }
        e = next;
    }
}

const IconTextureEntry* CIconTextureCache::Find(uint32_t fileId) const { return Lookup(fileId); }

const IconTextureEntry* CIconTextureCache::First() const {
    return static_cast<const IconTextureEntry*>(HashFirst(&m_table));
}

const IconTextureEntry* CIconTextureCache::Next(const IconTextureEntry* e) const {
    return static_cast<const IconTextureEntry*>(HashNext(&m_table, e));
}

// True when bit 0x8000 is missing or bit 0x200 is set: 0x8000 alone gives false, 0x8200 and 0 give
// true.
bool IconTextureCacheNeedsConversion(uint32_t caps) { return !(caps & 0x8000) || (caps & 0x200); }

// Only the first user creates the cache and decides on conversion; later ones share the result.
// Each call needs one RemoveUser.
CIconTextureCache* GmCtlTextureCacheAddUser() {
    if (g_users == 0) {
        ASSERT(g_cache == nullptr);
        g_cache = new CIconTextureCache();
        // Without a device there is nothing to ask; icons keep their files'
        // format until a device exists for the next first user.
        if (GrDeviceIsCreated() && IconTextureCacheNeedsConversion(GrDeviceGetActiveProp(nullptr, ICON_TEXTURE_CAPS_PROP)))
            g_cache->SetConversion(&ICON_TEXTURE_CONVERSION);
    }
    ++g_users;
    return g_cache;
}

void GmCtlTextureCacheRemoveUser() {
    ASSERT(g_users > 0);
    // The last user deletes the cache, so pointers obtained earlier are no longer valid.
    if (--g_users == 0) {
        delete g_cache;
        g_cache = nullptr;
    }
}

CIconTextureCache* GmCtlTextureCacheGet() { return g_cache; }

// Does nothing without a cache, and a null list is accepted when the count is 0. The icons are not
// held, so a later trim may drop them.
void GmCtlTextureCachePreloadList(uint32_t count, const uint32_t* fileIds) {
    if (!g_cache || !count) return;
    ASSERT(fileIds != nullptr);
    for (uint32_t i = 0; i < count; ++i) g_cache->Preload(fileIds[i]);
}

void GmCtlTextureCacheOnMapChange() {
    if (g_cache) g_cache->Trim(ICON_TEXTURE_MAP_CHANGE_LIMIT);
}
