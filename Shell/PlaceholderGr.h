// Operations of the graphics engine the client main calls. Its own
// subsystem replaces these declarations and Shell/PlaceholderGr.cpp.
#pragma once
#include <cstdint>

uint32_t GrDeviceGetActivePropSet(void* device);
// A property (id 0-25) of the device's active property set; 0 without a device.
uint32_t GrDeviceGetActiveProp(void* device, uint32_t id);
// The default adapter of a back end (0 = the chosen one): description,
// capability flags and video memory in bytes. 1 on success; the outputs are
// zeroed first.
uint32_t GrAdapterGetInfo(uint32_t kind, uint32_t adapter, uint32_t chars, char16_t* description,
                          uint32_t* capabilities, uint32_t* videoMemory);
