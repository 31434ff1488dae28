// Dependency lists: the names of the data files a chunk's data refer to,
// stored beside the chunk as {u32 signature, u8 version, UTF-16 names each
// ending in a 0 unit}.
#pragma once
#include <cstdint>

template <class T> struct Array;

constexpr uint32_t kMapPathSignature = 0x29939830;
constexpr uint32_t kMapPathSignatureOld = 0x76981124;
constexpr uint32_t kMapPathVersion = 1;
constexpr uint32_t kMapPathMaxName = 259;

// Appends each name with its terminator. On failure (logged) the array is cut
// back to its count on entry.
bool MapPathRead(uint32_t size, const void* payload, Array<char16_t>* names);
// Appends a dependency-list payload for a list ending with an empty name.
void MapPathWrite(const char16_t* names, Array<uint8_t>* out);
