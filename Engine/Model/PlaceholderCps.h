// Placeholder of the models services the client modules call (preloading a
// model file, a composite's description, the files of model manifests, and
// the composite players of the character previews, below), until the models
// subsystem exists. Nothing is loaded: while a test records
// them, the newest 4096 preloads are kept as asked, and a model's manifest
// holds the files a test set for it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Non-zero when the model file is available now (in the archive).
uint32_t ModelPreload(const char16_t* fileName);
// Recording is off unless a test switches it on; the switch empties the list.
void ModelPlaceholderRecord(bool on);
std::vector<std::u16string>& ModelPlaceholderPreloads();

struct CpsDescription {
    uint32_t words[8];
};
// Words of the description: the primary profession, the number of equipped
// items and their item composite ids.
enum : uint32_t { CPS_DESC_PROFESSION = 0, CPS_DESC_ITEM_COUNT = 1, CPS_DESC_ITEMS = 2, CPS_DESC_MAX_ITEMS = 5 };
// The description of the composite (null: the current one); 0 with a
// zero-filled record when there is none. The placeholder knows only the
// description a test gives it.
uint32_t CpsGetDescription(const void* composite, CpsDescription* out);
void     CpsPlaceholderSetDescription(const CpsDescription* description);  // null: none
// Whether the id names an item composite: any id other than 0 here.
uint32_t CpsIsItemComposite(uint32_t id);

// The geometry file of an item composite for the current default player
// composite: the file a test set for it, else 0 (none).
uint32_t CpsGetCurrentItemGeometry(uint32_t compositeItem);
void     CpsPlaceholderSetItemGeometry(uint32_t compositeItem, uint32_t file);

// Appends the files of the models' manifests to the list.
void CpsCollectManifestFiles(uint32_t count, const uint32_t* modelFileIds, std::vector<uint32_t>* out);
void CpsPlaceholderSetManifest(uint32_t modelFileId, const std::vector<uint32_t>& files);
void CpsPlaceholderClear();

// Releases the composite module's cached shared objects. The placeholder
// caches nothing: it counts the flushes, which a test reads (and resets
// with CpsPlaceholderClear).
void     CpsFlushCaches();
uint32_t CpsPlaceholderFlushCount();

// ---------------------------------------------------------------- composite players
// A composite player until the models subsystem builds them: the appearance
// word, the items equipped and the slot components, over one main model
// drawn as boxes. The main model is built from the player description a
// test sets (CpsPlaceholderSetPlayerModel), by default one body box 72
// units tall; its size factor comes from the appearance's height (four bits
// from bit 1, signed -8..7): 1 + height / 40.
struct HandleRecord;
struct Vec3;
struct HModelRec;
using HCompositePlayer = HandleRecord*;

struct CpsPlaceholderItem {
    uint32_t item, dye, flags;
};

// Kind 0 or 2 (the world's characters and figures), 3 (pre-game previews),
// 6 or 7. The main model goes to *outModel with
// a reference of the caller's; the composite holds one of its own. Closed
// with HandleClose.
HCompositePlayer CpsCreatePlayer(uint32_t kind, uint32_t flags, uint32_t appearance, const Vec3& position,
                                 HModelRec** outModel, void* extra);
// 1 when the appearance is the current one (nothing changes), else applies
// it and returns 0. *sizeFactor (may be null) gets that appearance's factor.
int  CpsPlayerUpdateAppearance(HCompositePlayer composite, uint32_t appearance, float* sizeFactor);
void CpsPlayerSetItem(HCompositePlayer composite, uint32_t item, uint32_t dye, uint32_t flags);
// The four 16-bit part masks of the composite's drawn parts; a test reads
// them back.
void CpsPlayerSetPartMasks(HCompositePlayer composite, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
void CpsPlaceholderGetPartMasks(HCompositePlayer composite, uint16_t out[4]);
// The composite's main model, with a reference of the caller's.
HModelRec* CpsGetModel(HCompositePlayer composite);
// Null: the current default composite (nothing without one).
void CpsPlayerClearItems(HCompositePlayer composite);
// The current default composite (no reference is taken); null clears it.
// A composite that goes while current clears it too.
void             CpsSetCurrent(HCompositePlayer composite);
HCompositePlayer CpsGetCurrent();
void CpsSetComponent(HCompositePlayer composite, uint32_t slot, uint32_t item, uint32_t dye);
// The item of a component slot 0..8, the item class flags of the item there
// (the flags a test gave the item, else 0) and the model of the slot (the
// placeholder draws no parts of its own: none). An item equipped with
// CpsPlayerSetItem lands in the slot a test gave it (none otherwise).
uint32_t   CpsGetComponentItem(HCompositePlayer composite, uint32_t slot);
uint32_t   CpsGetItemClassFlags(HCompositePlayer composite, uint32_t slot);
HModelRec* CpsGetComponentModel(HCompositePlayer composite, uint32_t slot);
void       CpsPlaceholderSetItemSlot(uint32_t item, uint32_t slot, uint32_t classFlags);
// Team and guild emblems: a rebuild clears them; the emblem of a guild's
// tabard (its 28-byte design) or a team's emblem is applied over it. A test
// reads the rebuilds, the tabard's first word and the team colour index.
void     CpsPlayerRebuild(HCompositePlayer composite);
void     CpsPlayerApplyEmblem(HCompositePlayer composite, const void* tabard, uint32_t team);
void     CpsPlayerApplyTeamEmblem(HCompositePlayer composite, uint32_t team);
struct CpsPlaceholderEmblem {
    uint32_t rebuilds, tabardWord, team;
    bool     tabard;
};
CpsPlaceholderEmblem CpsPlaceholderGetEmblem(HCompositePlayer composite);
// The composite's refresh of an agent's components (equipment the character
// client changed): the placeholder applies everything at once and counts
// the calls.
void     CpsRefreshForAgent(const void* composite, uint32_t agent);

// What a test looks at: the appearance, the items in the order equipped
// (an item equipped again takes its new dye and flags in its place; at most
// 32 are kept, the oldest going first), a slot's component {item, dye}, the
// number of composites alive.
uint32_t                               CpsPlaceholderGetAppearance(HCompositePlayer composite);
// The kind and flags the composite was created with.
void     CpsPlaceholderGetBuild(HCompositePlayer composite, uint32_t* kind, uint32_t* flags);
const std::vector<CpsPlaceholderItem>& CpsPlaceholderGetItems(HCompositePlayer composite);
void     CpsPlaceholderGetComponent(HCompositePlayer composite, uint32_t slot, uint32_t* item, uint32_t* dye);
uint32_t CpsPlaceholderLiveCount();
// The description the next composites' main models are built from (empty:
// the default body box).
void CpsPlaceholderSetPlayerModel(const std::string& description);

// Runs the pending composite work. The placeholder's composites apply every
// change at once, so nothing waits: it counts the runs and the seconds they
// were given, which a test reads (and resets with CpsPlaceholderClear).
void     CpsUpdate(float elapsed);
uint32_t CpsPlaceholderUpdateRuns();

// ---------------------------------------------------------------- composites of character definitions
// The composite of a character definition until the models subsystem builds
// them: its main model (a reference of the caller's) at the position, built
// from the description a test set for the character id (otherwise a
// standing body box 40 x 40 x 100 units of colour 0x3070C0), and its scale (1 unless a test set one, which may lie
// outside any sane range: the scale comes with character data).
HModelRec* CpsCreateForCharacter(uint32_t agent, uint32_t characterId, const Vec3& position, float* outScale);
void       CpsPlaceholderSetCharacter(uint32_t characterId, const std::string& description, float scale);
// Its component slots: as many as the definition's description gives (its
// "slots" record; none without one). An item put into a slot the composite
// lacks is left out; such a slot holds item 0.
void       CpsSetCharacterComponent(HModelRec* composite, uint32_t slot, uint32_t item, uint32_t dye);
uint32_t   CpsGetCharacterComponent(HModelRec* composite, uint32_t slot);
uint32_t   CpsGetCharacterSlotCount(HModelRec* composite);
