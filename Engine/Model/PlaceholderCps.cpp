/*
 * Keeps in-memory tables for characters, manifests, geometries and item slots that setters fill
 * and lookups answer from, and creates composite players as handle objects around a model built
 * from a text description. Player calls resolve the handle through Player and then read or change
 * plain fields, which the getters hand back as stored. At most one player is current, and closing
 * it clears that. The tables, counters and current handle are shared without a lock; only the
 * recording switch is atomic.
 */
#include "Engine/Model/PlaceholderCps.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include <atomic>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include <cstring>
#include <unordered_map>

namespace {
struct CharacterLook {
    std::string description;
    float       scale;
};
std::unordered_map<uint32_t, CharacterLook>& CharacterLooks() {
    static std::unordered_map<uint32_t, CharacterLook> m;
    return m;
}
std::unordered_map<uint32_t, std::vector<uint32_t>>& Manifests() {
    static std::unordered_map<uint32_t, std::vector<uint32_t>> m;
    return m;
}
}  // namespace

namespace {
// Kept only while a test records them, and only the newest kPreloadsKept.
constexpr size_t kPreloadsKept = 4096;
std::atomic<bool> s_recording{false};
}  // namespace

// Starting and stopping both clear the list, so a test reads it before it turns recording off.
void ModelPlaceholderRecord(bool on) {
    s_recording.store(on);
    ModelPlaceholderPreloads().clear();
}
std::vector<std::u16string>& ModelPlaceholderPreloads() {
    static std::vector<std::u16string> v;
    return v;
}
// Checks that the file can be opened and closes it again; nothing is loaded. The name is recorded
// before any check, so a null one, kept as an empty string, and failing ones appear in the list
// too.
uint32_t ModelPreload(const char16_t* fileName) {
    if (s_recording.load(std::memory_order_relaxed)) {
        std::vector<std::u16string>& v = ModelPlaceholderPreloads();
        if (v.size() >= kPreloadsKept) v.erase(v.begin());
        v.emplace_back(fileName ? fileName : u"");
    }
    if (!fileName || !*fileName) return 0;
    uint32_t stream = 0;
    // A name that decodes to a file id is not tried without a default archive.
    if (FileIdDecodeName(fileName, &stream) && !FileHasDefaultArchive()) return 0;
    HandleRecord* f = FileOpen(fileName, FILE_FLAG_READ, nullptr);
    if (!f) return 0;
    HandleClose(f);
    return 1;
}

namespace {
bool           s_haveDescription;
CpsDescription s_description;
}  // namespace

// With no description set, out is zeroed so that the caller does not read stale fields.
uint32_t CpsGetDescription(const void*, CpsDescription* out) {
    if (!s_haveDescription) {
        std::memset(out, 0, sizeof(*out));
        return 0;
    }
    *out = s_description;
    return 1;
}
void CpsPlaceholderSetDescription(const CpsDescription* description) {
    s_haveDescription = description != nullptr;
    if (description) s_description = *description;
}
uint32_t CpsIsItemComposite(uint32_t id) { return id != 0; }

// Appends without clearing out; an unknown id adds nothing and a repeated id adds its files again.
void CpsCollectManifestFiles(uint32_t count, const uint32_t* ids, std::vector<uint32_t>* out) {
    for (uint32_t i = 0; i < count; ++i)
        if (auto it = Manifests().find(ids[i]); it != Manifests().end())
            out->insert(out->end(), it->second.begin(), it->second.end());
}
void CpsPlaceholderSetManifest(uint32_t id, const std::vector<uint32_t>& files) { Manifests()[id] = files; }
namespace {
std::unordered_map<uint32_t, uint32_t>& Geometries() {
    static std::unordered_map<uint32_t, uint32_t> m;
    return m;
}
}  // namespace
uint32_t CpsGetCurrentItemGeometry(uint32_t compositeItem) {
    const auto it = Geometries().find(compositeItem);
    return it == Geometries().end() ? 0 : it->second;
}
void CpsPlaceholderSetItemGeometry(uint32_t compositeItem, uint32_t file) { Geometries()[compositeItem] = file; }
namespace {
uint32_t s_updateRuns = 0;
float    s_updateSeconds = 0;
uint32_t s_flushes = 0;
}  // namespace

void CpsPlaceholderClearItemSlots();
// Resets the tables and counters but not the live players, the current player, the preload list,
// the description or the player model text.
void CpsPlaceholderClear() {
    CpsPlaceholderClearItemSlots();
    CharacterLooks().clear();
    Manifests().clear();
    Geometries().clear();
    s_updateRuns = 0;
    s_updateSeconds = 0;
    s_flushes = 0;
}

void     CpsFlushCaches() { ++s_flushes; }
uint32_t CpsPlaceholderFlushCount() { return s_flushes; }

void CpsUpdate(float elapsed) {
    ++s_updateRuns;
    s_updateSeconds += elapsed;
}
uint32_t CpsPlaceholderUpdateRuns() { return s_updateRuns; }

// ---------------------------------------------------------------- composite players
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr char kDefaultPlayer[] = "box -12 -8 -72 12 8 0 0x8899AA\n";
// A standing box the size of a character, drawn in one colour.
constexpr char kDefaultCharacter[] = "bounds 1 30 100 0\nbox -20 -20 -100 20 20 0 0xFF3070C0\n";

std::string& PlayerDescription() {
    static std::string d;
    return d;
}

constexpr size_t kItemsKept = 32;
uint32_t         s_live = 0;
// Not a counted reference: OnClose resets it when its player goes.
HCompositePlayer s_current = nullptr;

// Bits 1 to 4 hold a signed step from -8 to 7, each worth 1/40. 0x0E gives 7 and 1.175, 0x10 gives
// -8 and 0.8, 0x1E gives -1 and 0.975.
float SizeFactor(uint32_t appearance) {
    const int32_t h = int32_t((appearance >> 1) & 0xF) - (((appearance >> 1) & 0x8) ? 16 : 0);
    return 1.0f + float(h) / 40.0f;
}

// Owns one model reference and one count in s_live, both given up when the player is destroyed.
class CpsPlayer : public HandleObject {
public:
    ~CpsPlayer() override {
        ModelClose(model);
        --s_live;
    }
    uint32_t kind = 0, flags = 0, appearance = 0;
    uint32_t rebuilds = 0, tabardWord = 0, team = 0;
    bool     tabard = false;
    HModel   model = nullptr;
    std::vector<CpsPlaceholderItem> items;
    CpsPlaceholderItem components[9] = {};
    uint16_t partMasks[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// Turns a handle into its player and asserts that it is one; the functions below rely on it as
// their handle check.
CpsPlayer* Player(HCompositePlayer h) {
    auto* p = HandleGetAs<CpsPlayer>(h, HandleKey("Cps "));
    ASSERT_AT(p, "Cps", __LINE__);
    return p;
}

void OnClose(HandleRecord* record) {
    if (record == s_current) s_current = nullptr;
}

}  // namespace

// The player keeps the reference from creation, and outModel gets a second one that the caller
// closes. If the model cannot be made, null is returned, outModel is left untouched and no player
// is counted.
HCompositePlayer CpsCreatePlayer(uint32_t kind, uint32_t flags, uint32_t appearance, const Vec3& position,
                                 HModel* outModel, void* extra) {
    ASSERT_AT(kind == 0 || kind == 2 || kind == 3 || kind == 6 || kind == 7, "Cps", __LINE__);
    (void)extra;
    // The conditional yields a temporary string, and binding it to the reference keeps it alive to
    // the end of the function.
    const std::string& d = PlayerDescription().empty() ? std::string(kDefaultPlayer) : PlayerDescription();
    HModel model = ModelCreateFromDescription(d.data(), uint32_t(d.size()));
    if (!model) return nullptr;
    auto* p = new CpsPlayer;
    ++s_live;
    p->kind = kind;
    p->flags = flags;
    p->appearance = appearance;
    p->model = model;
    ModelSetPosition(model, position, Vec3{0, 1, 0});
    ModelSetSizeFactor(model, SizeFactor(appearance));
    if (outModel) *outModel = ModelAddRef(model);
    return HandleCreate(p, "HCompositePlayer", HandleKey("Cps "), OnClose);
}

// Returns 1 when nothing changed and 0 when the new size was applied; sizeFactor, if given, is
// filled in both cases.
int CpsPlayerUpdateAppearance(HCompositePlayer composite, uint32_t appearance, float* sizeFactor) {
    CpsPlayer* p = Player(composite);
    if (sizeFactor) *sizeFactor = SizeFactor(appearance);
    if (p->appearance == appearance) return 1;
    p->appearance = appearance;
    ModelSetSizeFactor(p->model, SizeFactor(appearance));
    return 0;
}

namespace {
struct ItemSlot {
    uint32_t slot, classFlags;
};
std::unordered_map<uint32_t, ItemSlot>& ItemSlots() {
    static std::unordered_map<uint32_t, ItemSlot> m;
    return m;
}
uint32_t s_refreshes = 0;
}  // namespace

void CpsPlaceholderClearItemSlots() {
    ItemSlots().clear();
    s_refreshes = 0;
}

// The slot is checked here so that CpsPlayerSetItem can index components with it unchecked.
void CpsPlaceholderSetItemSlot(uint32_t item, uint32_t slot, uint32_t classFlags) {
    ASSERT_AT(slot < 9, "Cps", __LINE__);
    ItemSlots()[item] = {slot, classFlags};
}

uint32_t CpsGetComponentItem(HCompositePlayer composite, uint32_t slot) {
    ASSERT_AT(slot < 9, "Cps", __LINE__);
    return Player(composite)->components[slot].item;
}

// An empty slot has item 0, which gives no flags even if a test registered that id.
uint32_t CpsGetItemClassFlags(HCompositePlayer composite, uint32_t slot) {
    const uint32_t item = CpsGetComponentItem(composite, slot);
    const auto it = ItemSlots().find(item);
    return item && it != ItemSlots().end() ? it->second.classFlags : 0;
}

HModel CpsGetComponentModel(HCompositePlayer composite, uint32_t slot) {
    // Called only for its asserts on the slot and the handle.
    CpsGetComponentItem(composite, slot);
    return nullptr;
}

// Drops the emblem state, so emblems have to be applied again after a rebuild; items, components
// and part masks stay.
void CpsPlayerRebuild(HCompositePlayer composite) {
    CpsPlayer* p = Player(composite);
    ++p->rebuilds;
    p->tabard = false;
    p->tabardWord = 0;
    p->team = 0;
}

// Copies the first four bytes at tabard. With null the old word stays, so read it only together
// with the tabard flag.
void CpsPlayerApplyEmblem(HCompositePlayer composite, const void* tabard, uint32_t team) {
    CpsPlayer* p = Player(composite);
    p->tabard = tabard != nullptr;
    if (tabard) std::memcpy(&p->tabardWord, tabard, sizeof p->tabardWord);
    p->team = team;
}

void CpsPlayerApplyTeamEmblem(HCompositePlayer composite, uint32_t team) { Player(composite)->team = team; }

CpsPlaceholderEmblem CpsPlaceholderGetEmblem(HCompositePlayer composite) {
    const CpsPlayer* p = Player(composite);
    return {p->rebuilds, p->tabardWord, p->team, p->tabard};
}

void CpsPlayerSetPartMasks(HCompositePlayer composite, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    CpsPlayer* p = Player(composite);
    p->partMasks[0] = a, p->partMasks[1] = b, p->partMasks[2] = c, p->partMasks[3] = d;
}
void CpsPlaceholderGetPartMasks(HCompositePlayer composite, uint16_t out[4]) {
    std::memcpy(out, Player(composite)->partMasks, sizeof Player(composite)->partMasks);
}
HModel CpsGetModel(HCompositePlayer composite) { return ModelAddRef(Player(composite)->model); }

void CpsRefreshForAgent(const void*, uint32_t) { ++s_refreshes; }

// The item goes to two places: its component slot, if one was registered, replacing what was
// there, and the item list. The list holds an item once and updates it in place; a 33rd item
// pushes out the oldest.
void CpsPlayerSetItem(HCompositePlayer composite, uint32_t item, uint32_t dye, uint32_t flags) {
    if (const auto it = ItemSlots().find(item); it != ItemSlots().end())
        Player(composite)->components[it->second.slot] = {item, dye, flags};
    std::vector<CpsPlaceholderItem>& items = Player(composite)->items;
    for (CpsPlaceholderItem& i : items)
        if (i.item == item) {
            i = {item, dye, flags};
            return;
        }
    if (items.size() >= kItemsKept) items.erase(items.begin());
    items.push_back({item, dye, flags});
}

// Null means the current player, and without one nothing happens. Components are not touched.
void CpsPlayerClearItems(HCompositePlayer composite) {
    if (!composite) composite = s_current;
    if (composite) Player(composite)->items.clear();
}

void CpsSetCurrent(HCompositePlayer composite) {
    // Asserts that the handle is a player; null is allowed and clears the current one.
    if (composite) Player(composite);
    s_current = composite;
}

HCompositePlayer CpsGetCurrent() { return s_current; }

void CpsSetComponent(HCompositePlayer composite, uint32_t slot, uint32_t item, uint32_t dye) {
    ASSERT_AT(slot < 9, "Cps", __LINE__);
    Player(composite)->components[slot] = {item, dye, 0};
}

uint32_t CpsPlaceholderGetAppearance(HCompositePlayer composite) { return Player(composite)->appearance; }
void CpsPlaceholderGetBuild(HCompositePlayer composite, uint32_t* kind, uint32_t* flags) {
    *kind = Player(composite)->kind;
    *flags = Player(composite)->flags;
}
const std::vector<CpsPlaceholderItem>& CpsPlaceholderGetItems(HCompositePlayer composite) {
    return Player(composite)->items;
}
void CpsPlaceholderGetComponent(HCompositePlayer composite, uint32_t slot, uint32_t* item, uint32_t* dye) {
    ASSERT_AT(slot < 9, "Cps", __LINE__);
    *item = Player(composite)->components[slot].item;
    *dye = Player(composite)->components[slot].dye;
}
uint32_t CpsPlaceholderLiveCount() { return s_live; }
// Affects players created from now on; existing ones keep their model.
void     CpsPlaceholderSetPlayerModel(const std::string& description) { PlayerDescription() = description; }

// An unknown character gets the default box and scale 1. The scale is only handed back, not
// applied to the model, and is written even when the model comes out null.
HModel CpsCreateForCharacter(uint32_t, uint32_t characterId, const Vec3& position, float* outScale) {
    auto it = CharacterLooks().find(characterId);
    const std::string d = it != CharacterLooks().end() ? it->second.description : std::string(kDefaultCharacter);
    HModel model = ModelCreateFromDescription(d.data(), uint32_t(d.size()));
    if (model) ModelSetPosition(model, position, Vec3{1, 0, 0});
    if (outScale) *outScale = it != CharacterLooks().end() ? it->second.scale : 1.0f;
    return model;
}

void CpsPlaceholderSetCharacter(uint32_t characterId, const std::string& description, float scale) {
    CharacterLooks()[characterId] = {description, scale};
}
