/*
 * Loads icon textures, keeps the recently used ones in four caches and composes skill icons into
 * the cells of an image list. CIconCache::Lookup serves single and paired keys; a miss calls the
 * virtual CreateHandle or CreateHandle2, through which each derived cache supplies its own
 * textures. The cache owns its handles, and the item, upgrade and skill getters hand out
 * duplicates for the caller to close. One IconState holds the caches, the atlas and the special
 * texture; UiIconShutdown releases what they hold, after which they can be filled again.
 */
#include "Ui/Controls/UiIcon.h"

#include <cstddef>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/PlaceholderUiTexture.h"
#include "Client/Const/ConstSkill.h"

// ------------------------------------------------------------------ cache

struct CIconCache::Entry {
    uint32_t   key;  // first word: the hash table's 4-byte key
    HashLink   link;
    ListLink   recency;
    HGrTexture texture;
    Entry*     nextFree;
};

namespace {
HGrTexture OpenArchiveTexture(uint32_t fileId, uint32_t flags) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return GrTextureCreateFromFile(name, flags);
}
}  // namespace

CIconCache::CIconCache(uint32_t maximum) : maximum_(maximum), recency_(offsetof(Entry, recency)) {
    ASSERT_AT(maximum != 0, "UiIcon.cpp", 95);
    // About two buckets an entry keeps the chains a lookup walks short.
    HashInit(&table_, offsetof(Entry, link), 2 * maximum);
}

CIconCache::~CIconCache() {
    // Clear finds the entries through the table to close their textures, so it has to run before
    // the table and the block go.
    Clear();
    HashDestroy(&table_);
    delete[] block_;
}

CIconCache::Entry* CIconCache::NewEntry() {
    if (Entry* e = freeChain_) {
        freeChain_ = e->nextFree;
        return e;
    }
    // One entry more than the maximum, since Lookup takes the new entry before it releases the
    // oldest: a full cache of 54 uses its 55th slot for the next new key, and later misses reuse
    // the entries that were released.
    if (!block_) block_ = new Entry[maximum_ + 1];
    ASSERT(used_ <= maximum_);
    return &block_[used_++];
}

HGrTexture CIconCache::CreateHandle(uint32_t key) { return OpenArchiveTexture(key, 0x50); }

HGrTexture CIconCache::CreateHandle2(uint32_t, uint32_t) {
    ASSERT(!"CreateHandle2 of a cache keyed by one value");
    return nullptr;
}

bool CIconCache::Holds(uint32_t key) const { return HashFindKey4(&table_, key) != nullptr; }

HGrTexture CIconCache::Lookup(uint32_t key, uint32_t first, uint32_t second, bool pair) {
    // The key is hashed once for the lookup and, on a miss, the insert.
    const uint32_t hash  = HashU32(key);
    Entry*         entry = HashFind<Entry>(&table_, hash, [key](const Entry* e) { return e->key == key; });
    if (!entry) {
        entry          = NewEntry();
        entry->key     = key;
        // A null texture is stored like any other, so a failed load is not repeated at the next
        // lookup; the key has to be removed or pushed out before it is tried again.
        entry->texture = pair ? CreateHandle2(first, second) : CreateHandle(key);
        HashAdd(&table_, entry, hash);
        // The new entry is not in the recency list yet, so the one released
        // is always an older one.
        if (count_ < maximum_)
            ++count_;
        else
            Release(static_cast<Entry*>(ListTail(&recency_)));
    }
    // To the front; the insert takes a linked entry out of its place first
    // and leaves one already at the front where it is.
    ListInsert(&recency_, entry, LIST_AFTER, nullptr);
    return entry->texture;
}

// The handle returned still belongs to the cache and is closed when its entry is released, so a
// caller that keeps it must duplicate it.
HGrTexture CIconCache::Get(uint32_t key) {
    ASSERT_AT(key != 0, "UiIcon.cpp", 102);
    return Lookup(key, 0, 0, false);
}

HGrTexture CIconCache::Get2(uint32_t first, uint32_t second) {
    ASSERT_AT(first != 0, "UiIcon.cpp", 216);
    // Pairs are told apart by this sum alone, so second has to stay below the factor; otherwise
    // two pairs could share one key and one icon.
    return Lookup(second + UI_ICON_PVP_KEY_FACTOR * first, first, second, true);
}

// count_ is left to the callers: Remove takes one off, Clear sets it to 0, and Lookup leaves it as
// it is, since one entry has replaced another. The entry's memory stays in block_ for NewEntry to
// hand out again.
void CIconCache::Release(Entry* entry) {
    HashRemove(&table_, entry);
    if (ListLinkIsLinked(&entry->recency)) ListUnlink(&recency_, entry);
    if (entry->texture) HandleClose(entry->texture);
    entry->texture  = nullptr;
    entry->nextFree = freeChain_;
    freeChain_      = entry;
}

void CIconCache::Remove(uint32_t key) {
    if (auto* entry = static_cast<Entry*>(HashFindKey4(&table_, key))) {
        Release(entry);
        --count_;
    }
}

void CIconCache::Clear() {
    while (void* e = HashFirst(&table_)) Release(static_cast<Entry*>(e));
    count_ = 0;
}

// ------------------------------------------------------- program-wide caches

namespace {

class ItemIconCache final : public CIconCache {
public:
    ItemIconCache() : CIconCache(54) {}

protected:
    // Model and dye are read on a miss only, so an item whose look changes keeps its old icon
    // until the entry is dropped, as UiIconForget does.
    HGrTexture CreateHandle(uint32_t item) override {
        uint32_t dye[2] = {};
        ItemCliItemGetDyeColor(item, dye);
        return LoadUiTexture(ItemCliItemGetModelId(item), 0, dye);
    }
};

class PvpItemIconCache final : public CIconCache {
public:
    PvpItemIconCache() : CIconCache(54) {}

protected:
    HGrTexture CreateHandle2(uint32_t index, uint32_t dye) override {
        const ConstPvpItem& def      = ConstItemPvpGetItem(index);
        // The definitions carry no dye word of their own yet: the pair's
        // second half is 0.
        const uint32_t pair[2] = {dye, 0};
        return LoadUiTexture(UiTexturePlaceholderPvpItemFile(index), def.flags | 0x20000000, pair);
    }
};

class PvpUpgradeIconCache final : public CIconCache {
public:
    PvpUpgradeIconCache() : CIconCache(54) {}

protected:
    HGrTexture CreateHandle(uint32_t index) override {
        const ConstPvpUpgrade& def = ConstItemPvpGetUpgrade(index);
        return LoadUiTexture(UiTexturePlaceholderPvpUpgradeFile(index), def.flags | 0x20000000, nullptr);
    }
};

class SkillIconCache final : public CIconCache {
public:
    SkillIconCache() : CIconCache(64) {}

protected:
    HGrTexture CreateHandle(uint32_t skill) override {
        uint32_t file = UiSkillIconFile(skill);
        // A skill without an icon file shows a plain cell.
        return file ? OpenArchiveTexture(file, 0x50) : GrTexCreateSolid(0xFFFFFFFF);
    }
};

struct IconState {
    ItemIconCache       items;
    PvpItemIconCache    pvpItems;
    PvpUpgradeIconCache pvpUpgrades;
    SkillIconCache      skills;
    HFrameImageList     atlas   = nullptr;
    HGrTexture          special = nullptr;
};

IconState& S() {
    static IconState s;
    return s;
}

}  // namespace

CIconCache& UiIconCache(UiIconCacheKind kind) {
    switch (kind) {
        case UiIconCacheKind::Items: return S().items;
        case UiIconCacheKind::PvpItems: return S().pvpItems;
        case UiIconCacheKind::PvpUpgrades: return S().pvpUpgrades;
        case UiIconCacheKind::Skills: break;
    }
    return S().skills;
}

uint32_t UiSkillIconFile(uint32_t skill) {
    const SkillDef* def = ConstSkillGet(skill);
    // The alternative file counts only when it is not 0, so a skill without one falls back to
    // iconFile. The result can still be 0, which the skill cache answers with a solid texture.
    if (MsCliUseTerritoryVariant() && def->iconFileAlt) return def->iconFileAlt;
    return def->iconFile;
}

HGrTexture UiIconGetItem(uint32_t item) {
    ASSERT_AT(item != 0, "UiIcon.cpp", 586);
    // The id comes from the server (a merchant's goods, a slot's content),
    // which may name an item it never described: no icon for it, and
    // nothing cached, so it shows once the item arrives.
    if (!ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "UiIcon: item %u is unknown to the item client; it has no icon", item);
        return nullptr;
    }
    return HandleDuplicate(S().items.Get(item));
}

HGrTexture UiIconGetPvpItem(uint32_t pvpItem, uint32_t dye) {
    ASSERT_AT(pvpItem != 0, "UiIcon.cpp", 594);
    return HandleDuplicate(S().pvpItems.Get2(pvpItem, dye));
}

HGrTexture UiIconGetPvpUpgrade(uint32_t upgrade) {
    ASSERT_AT(upgrade != 0, "UiIcon.cpp", 602);
    return HandleDuplicate(S().pvpUpgrades.Get(upgrade));
}

HGrTexture UiIconGetSkill(uint32_t skill) {
    ASSERT(skill != 0);
    return HandleDuplicate(S().skills.Get(skill));
}

void UiIconForget(uint32_t item) { S().items.Remove(item); }

void UiIconForgetAndNotify(uint32_t item) {
    // Forgetting comes first, so that a listener fetching the icon during the broadcast loads it
    // anew.
    UiIconForget(item);
    FrameBroadcast(UI_ICON_FORGET_NOTICE, item, 0);
}

// ------------------------------------------------------ atlas and image lists

void UiIconCreateAtlas() {
    // A second call needs UiIconShutdown in between, as the old atlas handle would otherwise be
    // overwritten and never closed.
    ASSERT_AT(S().atlas == nullptr, "UiIcon.cpp", 332);
    char16_t name[4];
    FileNameFromId(UI_ICON_ATLAS_FILE, name);
    S().atlas = FrameImageListCreateNamed(0, 7, 18, UI_ICON_CELL, UI_ICON_CELL, 256, 128, name, 5);
}

HFrameImageList UiIconGetAtlas() { return S().atlas; }

void UiIconShutdown() {
    IconState& s = S();
    if (s.atlas) HandleClose(s.atlas);
    if (s.special) HandleClose(s.special);
    // Both are cleared because the state is a static that lives on: a null atlas makes
    // LayAtlasCell do nothing, and a null special texture is loaded again when next needed.
    s.atlas   = nullptr;
    s.special = nullptr;
    s.items.Clear();
    s.pvpItems.Clear();
    s.pvpUpgrades.Clear();
    s.skills.Clear();
}

HFrameImageList UiIconCreateImageList(uint32_t /*cellCount*/, uint32_t flags) {
    HFrameImageList list;
    if (flags & 1) {
        list = FrameImageListCreate(15, 7, 18, UI_ICON_CELL, UI_ICON_CELL);
        FrameImageListAddStage(list, 0, 7, 18);
    } else {
        list = FrameImageListCreate(21, 0, 0x100000, UI_ICON_CELL, UI_ICON_CELL);
        FrameImageListAddStage(list, 0, 7, 0);
    }
    FrameImageListSetMaterialFlags(list, 2, 0);
    return list;
}

namespace {
// The atlas lives while the character creation screen does; icons drawn
// without it (the game view's) have no frame and no marks.
void LayAtlasCell(HFrameImageList list, uint32_t cell, uint32_t atlasCell, uint32_t mode) {
    if (HFrameImageList atlas = S().atlas) FrameImageListCopyCell(list, cell, atlas, atlasCell, mode);
}
}  // namespace

// Layers go on from the bottom up: picture, frame, marks, then the dimming. The special flag wins
// over a skill id, and skill 0 without that flag gets atlas cell 1 in place of picture and frame.
void UiIconDrawSkill(HFrameImageList list, uint32_t cell, uint32_t skill, uint32_t flags) {
    IconState& s = S();
    if (flags & UI_ICON_DRAW_SPECIAL) {
        if (!s.special) s.special = OpenArchiveTexture(UI_ICON_SPECIAL_FILE, 0);
        FrameImageListBlit(list, cell, s.special, 0, 0, 0, 0);
        LayAtlasCell(list, cell, 0, 2);
    } else if (skill) {
        const SkillDef* def = ConstSkillGet(skill);
        // Our own reference for the copy: a notice handled meanwhile may
        // make the cache let go of the icon.
        HGrTexture icon = UiIconGetSkill(skill);
        // The icon is inset by 4 on each side (4 + (UI_ICON_CELL - 8) + 4 = UI_ICON_CELL), which
        // leaves the rim of the cell to the atlas frame.
        FrameImageListBlitRect(list, cell, 4, 4, icon, 0, 0, UI_ICON_CELL - 8, UI_ICON_CELL - 8, 0, 0);
        HandleClose(icon);
        LayAtlasCell(list, cell, 0, 2);
        if (def && (def->flags & 4)) LayAtlasCell(list, cell, 2, 3);
    } else {
        LayAtlasCell(list, cell, 1, 2);
    }
    if (flags & UI_ICON_DRAW_MARK4) LayAtlasCell(list, cell, 4, 3);
    if (flags & UI_ICON_DRAW_MARK3) LayAtlasCell(list, cell, 3, 3);
    // Has to come last, so that the frame and marks are dimmed together with the icon. When no
    // texture comes back for the cell, it stays undimmed.
    if (flags & UI_ICON_DRAW_DIMMED) {
        FrameCellCoords coords{};
        if (HGrTexture whole = FrameImageListGetCellCoords(list, cell, &coords)) {
            GrTextureAdjustColors(whole, 0, 1.0f, 0, 0.25f, 1.0f);
            FrameImageListBlit(list, cell, whole, 0, 0, 0, 0);
            HandleClose(whole);
        }
    }
}

void UiIconDrawFile(HFrameImageList list, uint32_t cell, const char16_t* path) {
    ASSERT_AT(path && path[0], "UiIcon.cpp", 541);
    // Nothing is cached here: each call opens the file again and closes the handle after the blit.
    HGrTexture texture = GrTextureCreateFromFile(path, 0x50);
    FrameImageListBlit(list, cell, texture, 0, 0, 0, 0);
    HandleClose(texture);
    LayAtlasCell(list, cell, 0, 2);
}

uint32_t UiFeatureGroup(uint32_t feature) {
    switch (feature) {
        case 2:
        case 44: return 3;
        case 3:
        case 45: return 4;
        case 4: return 2;
        case 5: return 0;
        case 36: return 1;
        // 5 collects every feature not listed above. A result of 0 is a real group, that of
        // feature 5, and not a sign of none.
        default: return 5;
    }
}
