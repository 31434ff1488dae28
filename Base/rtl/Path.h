// Path helpers: split and rebuild wide-character paths, name the executable's
// folder and the product. Output sizes are in 16-bit units and must not be 0.
#pragma once
#include <cstdint>

void PathGetExeDir(char16_t* out, uint32_t n);
void PathJoin(char16_t* out, uint32_t n, const char16_t* dir, const char16_t* file);
void PathGetDir(char16_t* out, const char16_t* path, uint32_t n);
void PathStripExt(char16_t* out, const char16_t* path, uint32_t n);
void PathSetExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n);
void PathSetDefaultExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n);
void PathGetFileName(char16_t* out, const char16_t* path, uint32_t n);

// The extension of the program's executable on this platform (none), which
// tells the real program image from a side copy such as a patch image.
constexpr const char16_t* PathExeExtension = u"";

const char16_t* GetProductShortName();  // u"Vy"
const char16_t* GetProductName();       // u"Velmora"
uint32_t        GetBuildId();           // 36859
