#include "Engine/Model/PlaceholderCps.h"

#include <cstring>
#include <unordered_map>

namespace {
std::unordered_map<uint32_t, std::vector<uint32_t>>& Manifests() {
    static std::unordered_map<uint32_t, std::vector<uint32_t>> m;
    return m;
}
}  // namespace

std::vector<std::u16string>& ModelPlaceholderPreloads() {
    static std::vector<std::u16string> v;
    return v;
}
void ModelPreload(const char16_t* fileName) { ModelPlaceholderPreloads().emplace_back(fileName ? fileName : u""); }

void CpsGetDescription(const void*, CpsDescription* out) { std::memset(out, 0, sizeof(*out)); }

void CpsCollectManifestFiles(uint32_t count, const uint32_t* ids, std::vector<uint32_t>* out) {
    for (uint32_t i = 0; i < count; ++i)
        if (auto it = Manifests().find(ids[i]); it != Manifests().end())
            out->insert(out->end(), it->second.begin(), it->second.end());
}
void CpsPlaceholderSetManifest(uint32_t id, const std::vector<uint32_t>& files) { Manifests()[id] = files; }
void CpsPlaceholderClear() { Manifests().clear(); }
