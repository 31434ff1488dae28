#include "Ui/Controls/PlaceholderGmSkServices.h"

namespace {

// One equipment record per agent: its address stands for the record.
constexpr uint32_t kEquipmentRecords = 64;
uint8_t g_equipment[kEquipmentRecords];

}  // namespace

const void* GmItemGetAgentEquipment(uint32_t agent) {
    return agent ? &g_equipment[agent % kEquipmentRecords] : nullptr;
}
