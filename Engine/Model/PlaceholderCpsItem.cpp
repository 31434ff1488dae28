#include "Engine/Model/PlaceholderCpsItem.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {
bool g_recording = false;
void Line(std::string line) {
    if (!g_recording) return;
    std::vector<std::string>& c = CpsItemPlaceholderCalls();
    // Dropping the oldest line before adding keeps the list at 4096 at most.
    if (c.size() >= 4096) c.erase(c.begin());
    c.push_back(std::move(line));
}
// A composite item lying on the ground: a flat box, 24 wide and 8 high.
constexpr char kItemBox[] =
    "bounds 1 12 8 0\n"
    "box -12 -12 -8 12 12 0 0xFFC0A040\n";
}  // namespace

HModelRec* CpsCreateItemModel(uint32_t item, const Vec3& position) {
    Line("ItemModel " + std::to_string(item));
    HModel m = ModelCreateFromDescription(kItemBox, uint32_t(std::strlen(kItemBox)));
    if (m) ModelSetPosition(m, position, Vec3{1, 0, 0});
    return m;
}

HandleRecord* CpsEmblemTextureCreate(uint32_t level) {
    ASSERT(level <= 1);
    const uint32_t side = level == 0 ? 128 : 64;
    Line("EmblemTexture " + std::to_string(level));
    return GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{side, side}, 0, 0);
}

void CpsBlitEmblem(HandleRecord*, uint32_t, const void* cape, uint32_t colour) {
    // A null cape is recorded as word 0; otherwise at least four readable bytes are needed.
    uint32_t first = 0;
    if (cape) std::memcpy(&first, cape, 4);
    Line("BlitEmblem " + std::to_string(first) + " " + std::to_string(colour));
}

void CpsItemPlaceholderRecord(bool on) {
    g_recording = on;
    CpsItemPlaceholderCalls().clear();
}
std::vector<std::string>& CpsItemPlaceholderCalls() {
    static std::vector<std::string> calls;
    return calls;
}
