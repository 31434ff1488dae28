// The Windows version this platform reports wherever the program's logic
// asks for one (the machine description, the installer's per-version
// choices and rights checks, the graphics back ends' driver rules): Windows
// 7, 6.1. The program runs as a 32-bit process from the Vista generation on,
// whose folders and rights model (documents folder, elevation) are the ones
// a Linux desktop resembles. The driver rules of the back ends name only
// Windows 9x (4.0, 4.10, 4.90) and, for Direct3D 9, Vista (6.0): workarounds
// for those systems' drivers, none of which applies here.
#pragma once
#include <cstdint>

constexpr uint32_t PLAT_WINDOWS_VERSION_MAJOR = 6;
constexpr uint32_t PLAT_WINDOWS_VERSION_MINOR = 1;
// The low 16 bits of the version word: major in the low byte, minor above.
constexpr uint16_t PLAT_WINDOWS_VERSION_WORD = uint16_t(PLAT_WINDOWS_VERSION_MAJOR | PLAT_WINDOWS_VERSION_MINOR << 8);
