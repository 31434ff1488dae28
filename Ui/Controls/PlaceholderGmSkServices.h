// Placeholder of what the skill icon reads from the inventory windows until
// they exist: an agent's equipment record (its address is all the icon
// compares).
#pragma once
#include <cstdint>

const void* GmItemGetAgentEquipment(uint32_t agent);
