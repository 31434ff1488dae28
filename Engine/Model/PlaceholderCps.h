// Placeholder of the models services the client modules call (preloading a
// model file, a composite's description, the files of model manifests),
// until the models subsystem exists. Nothing is loaded: while a test records
// them, the newest 4096 preloads are kept as asked, and a model's manifest
// holds the files a test set for it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

void ModelPreload(const char16_t* fileName);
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

// Appends the files of the models' manifests to the list.
void CpsCollectManifestFiles(uint32_t count, const uint32_t* modelFileIds, std::vector<uint32_t>* out);
void CpsPlaceholderSetManifest(uint32_t modelFileId, const std::vector<uint32_t>& files);
void CpsPlaceholderClear();
