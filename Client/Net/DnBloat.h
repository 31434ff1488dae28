// Expansion of downloaded resources: a received file is turned from its
// compact stored form into its working form before the archive writer keeps
// it. Maps, models and textures travel compact; expanding them once on
// arrival lets later loads read the working form straight from the archive.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

enum : uint32_t {
    DN_TYPE_NONE = 0,
    DN_TYPE_TEXTURE = 1,
    DN_TYPE_SERVER_MAP = 2,
    DN_TYPE_MAP = 3,
    DN_TYPE_MODEL = 4,
    DN_TYPE_MODEL2 = 5,
    DN_TYPE_TERRAIN_TEXTURE = 6,
    DN_TYPE_PLAIN_CHUNKED = 7,
    DN_TYPE_INVALID = 8,  // a chunked file of a type that is never sent
};

// Resource type 0..7 from the first bytes (DN_TYPE_INVALID for chunk-file
// types 4, 6 and 7).
uint32_t DnBloatGetType(uint32_t size, const void* data);
// 3 (run in the main event context, heavy) for a map, else 0.
uint32_t DnBloatGetFlags(uint32_t size, const void* data);
// Expands the file into output (left empty when the input is kept as it is).
// With a continuation slot the expansion may stop after one step, leaving
// its state in the slot; call again until the slot is null. A server map or
// an invalid chunked-file type is refused: logged, *failed = 1.
void DnBloatFile(uint32_t fileId, uint32_t size, const void* data, uint32_t* failed, Array<uint8_t>* output,
                 void** continuation);

// The expansions of the subsystems that own those formats (DnBloatParts.cpp).
uint32_t MdlBloatFile(uint32_t fileId, uint32_t size, const void* data, void** continuation);
