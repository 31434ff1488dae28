#include "Ui/Pregame/UiChSelector.h"

#include "Client/Net/GcAppMsg.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

constexpr uint32_t kRegionPicture[UI_CH_REGION_LAST + 1] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};

}  // namespace

uint32_t UiChRegionPicture(uint32_t region) {
    return kRegionPicture[region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region];
}

uint32_t UiChSelectorRegion(const GcCharacterSummary& summary) {
    if (summary.dataSize > sizeof summary.data) return UI_CH_REGION_DEFAULT;
    CUiChSummary decoded;
    if (!UiChSummaryDecode(&decoded, summary.dataSize, summary.data, nullptr)) return UI_CH_REGION_DEFAULT;
    // Map ids from 877 up (877 itself means "no map") are not in the table.
    if (decoded.mapId >= MISSION_MAP_COUNT) return UI_CH_REGION_DEFAULT;
    const uint32_t region = ConstMissionGet(decoded.mapId)->region;
    return region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region;
}
