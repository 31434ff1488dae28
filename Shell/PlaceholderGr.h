// Operations of the graphics engine the client main calls. Its own
// subsystem replaces these declarations and Shell/PlaceholderGr.cpp.
#pragma once
#include <cstdint>

uint32_t GrDeviceGetActivePropSet(void* device);
