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
// The placeholder knows no composite: the record comes back zero-filled.
void CpsGetDescription(const void* composite, CpsDescription* out);

// Appends the files of the models' manifests to the list.
void CpsCollectManifestFiles(uint32_t count, const uint32_t* modelFileIds, std::vector<uint32_t>* out);
void CpsPlaceholderSetManifest(uint32_t modelFileId, const std::vector<uint32_t>& files);
void CpsPlaceholderClear();
