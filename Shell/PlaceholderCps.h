// Operations of the composite models the client main calls. The model
// subsystem replaces these declarations and Shell/PlaceholderCps.cpp.
#pragma once
#include <cstdint>

void CpsLoadData(uint32_t fileId);
void CpsShutdown();
