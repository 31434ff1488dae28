#include "Engine/Model/PlaceholderCps.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

namespace {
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

void ModelPlaceholderRecord(bool on) {
    s_recording.store(on);
    ModelPlaceholderPreloads().clear();
}
std::vector<std::u16string>& ModelPlaceholderPreloads() {
    static std::vector<std::u16string> v;
    return v;
}
void ModelPreload(const char16_t* fileName) {
    if (!s_recording.load(std::memory_order_relaxed)) return;
    std::vector<std::u16string>& v = ModelPlaceholderPreloads();
    if (v.size() >= kPreloadsKept) v.erase(v.begin());
    v.emplace_back(fileName ? fileName : u"");
}

namespace {
bool           s_haveDescription;
CpsDescription s_description;
}  // namespace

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

void CpsCollectManifestFiles(uint32_t count, const uint32_t* ids, std::vector<uint32_t>* out) {
    for (uint32_t i = 0; i < count; ++i)
        if (auto it = Manifests().find(ids[i]); it != Manifests().end())
            out->insert(out->end(), it->second.begin(), it->second.end());
}
void CpsPlaceholderSetManifest(uint32_t id, const std::vector<uint32_t>& files) { Manifests()[id] = files; }
void CpsPlaceholderClear() { Manifests().clear(); }
