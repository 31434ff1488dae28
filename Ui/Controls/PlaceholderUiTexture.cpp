/*
 * Loads the texture of a model file id, counting each request, and looks up the file ids of PvP
 * items and upgrades in two separate maps by index.
 */
#include "Ui/Controls/PlaceholderUiTexture.h"

#include <map>

#include "Base/rtl/File.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"

namespace {
std::map<uint32_t, uint32_t>& PvpItemFiles() {
    static std::map<uint32_t, uint32_t> m;
    return m;
}
std::map<uint32_t, uint32_t>& PvpUpgradeFiles() {
    static std::map<uint32_t, uint32_t> m;
    return m;
}
uint32_t g_loads = 0;
uint32_t Find(const std::map<uint32_t, uint32_t>& m, uint32_t index) {
    auto it = m.find(index);
    // 0 stands for an index without an entry; passed on as a file id, it makes LoadUiTexture give
    // the plain white texture.
    return it == m.end() ? 0 : it->second;
}
}  // namespace

Handle LoadUiTexture(uint32_t fileId, uint32_t /*flags*/, const uint32_t* /*dye*/) {
    ++g_loads;
    if (!fileId) return GrTexCreateSolid(0xFFFFFFFF);
    char16_t name[4];
    FileNameFromId(fileId, name);
    return GrTextureCreateFromFile(name, 0x50);
}

uint32_t UiTexturePlaceholderPvpItemFile(uint32_t index) { return Find(PvpItemFiles(), index); }
uint32_t UiTexturePlaceholderPvpUpgradeFile(uint32_t index) { return Find(PvpUpgradeFiles(), index); }
