// Icons the interface draws many times over: bounded caches of item and
// skill icon textures (least recently used first out), the shared icon
// atlas (frame, empty slot, overlay marks) and the 56 x 56 image lists the
// icons are composed into. Main event context thread only.
//
// The caches own their texture handles. Anything that keeps an icon beyond
// the call (an image list cell being drawn, a frame that shows it) takes its
// own reference through the accessors below, so an eviction or a forget
// never frees a texture somebody still holds.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

using HGrTexture      = Handle;
using HFrameImageList = Handle;

class CIconCache {
public:
    explicit CIconCache(uint32_t maximum);
    virtual ~CIconCache();
    CIconCache(const CIconCache&)            = delete;
    CIconCache& operator=(const CIconCache&) = delete;

    // The texture of a key (never 0), created on a miss; the handle stays
    // the cache's. A miss in a full cache releases the least recently used
    // entry.
    HGrTexture Get(uint32_t key);
    // The same for the pair {first (never 0), second}, keyed by
    // second + 340 x first and created by CreateHandle2.
    HGrTexture Get2(uint32_t first, uint32_t second);
    void       Remove(uint32_t key);
    void       Clear();

    uint32_t Count() const { return count_; }
    uint32_t Maximum() const { return maximum_; }
    bool     Holds(uint32_t key) const;

protected:
    // Slot 0: the texture of a key, owned by the cache. The base opens the
    // archive file of that id with texture flags 0x50.
    virtual HGrTexture CreateHandle(uint32_t key);
    // Slot 1, for caches keyed by a pair (the base asserts).
    virtual HGrTexture CreateHandle2(uint32_t first, uint32_t second);

private:
    struct Entry;
    HGrTexture Lookup(uint32_t key, uint32_t first, uint32_t second, bool pair);
    void       Release(Entry* entry);

    Entry* NewEntry();

    uint32_t maximum_;
    uint32_t count_ = 0;
    Hash     table_;
    List     recency_;  // most recently used first
    // The entries live side by side in one block of maximum + 1 (a miss in
    // a full cache holds one more until it releases the oldest), made on
    // the first miss; released ones wait on a free chain.
    Entry* block_     = nullptr;
    Entry* freeChain_ = nullptr;
    uint32_t used_    = 0;  // entries of the block handed out at least once
};

constexpr uint32_t UI_ICON_CELL           = 56;
constexpr uint32_t UI_ICON_ATLAS_FILE     = 104946;
constexpr uint32_t UI_ICON_SPECIAL_FILE   = 122685;
constexpr uint32_t UI_ICON_FORGET_NOTICE  = 0x10000171;  // broadcast: an item's icon must be rebuilt
constexpr uint32_t UI_ICON_PVP_KEY_FACTOR = 340;

// UiIconDrawSkill flags.
enum : uint32_t {
    UI_ICON_DRAW_DIMMED  = 0x1,   // the composed cell colour-adjusted as a whole
    UI_ICON_DRAW_SPECIAL = 0x4,   // the special picture instead of a skill
    UI_ICON_DRAW_MARK3   = 0x8,   // atlas cell 3 laid over
    UI_ICON_DRAW_MARK4   = 0x10,  // atlas cell 4 laid over
};

// The archive file of a skill's icon (0 when it has none): its alternative
// icon while the territory variants are in use and it has one.
uint32_t UiSkillIconFile(uint32_t skill);

// New references (the caller closes them) on the icon textures. An item the
// item client does not know has none: null, with a log line.
HGrTexture UiIconGetItem(uint32_t item);
HGrTexture UiIconGetPvpItem(uint32_t pvpItem, uint32_t dye);
HGrTexture UiIconGetPvpUpgrade(uint32_t upgrade);
HGrTexture UiIconGetSkill(uint32_t skill);

void UiIconForget(uint32_t item);
void UiIconForgetAndNotify(uint32_t item);

void            UiIconCreateAtlas();
HFrameImageList UiIconGetAtlas();  // no new reference; null without an atlas
void            UiIconShutdown();

HFrameImageList UiIconCreateImageList(uint32_t cellCount, uint32_t flags);
void            UiIconDrawSkill(HFrameImageList list, uint32_t cell, uint32_t skill, uint32_t flags);
void            UiIconDrawFile(HFrameImageList list, uint32_t cell, const char16_t* path);

// The group of an account feature (the unlock notices of the game view).
uint32_t UiFeatureGroup(uint32_t feature);

// The program-wide caches, for inspection.
enum class UiIconCacheKind : uint32_t { Items, PvpItems, PvpUpgrades, Skills };
CIconCache& UiIconCache(UiIconCacheKind kind);
