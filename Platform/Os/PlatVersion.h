// The Windows version this platform reports wherever the program's logic
// asks for one (the machine description, per-version choices of the
// installer and the rights checks): Windows 7, whose folders and rights
// model are closest to a Linux desktop's.
#pragma once
#include <cstdint>

constexpr uint32_t PLAT_WINDOWS_VERSION_MAJOR = 6;
constexpr uint32_t PLAT_WINDOWS_VERSION_MINOR = 1;
