// Mannequins: standing figures that wear an appearance and a set of items,
// placed in the world by the game server (a display of equipment in front
// of a trader). They are not agents: the character client hands the
// server's messages over, and the manager's draw appends their models.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;

enum : uint32_t {
    MANNEQUIN_SLOTS = 64,
    MANNEQUIN_ITEMS = 5,                  // items a figure wears
    MANNEQUIN_SEQUENCE = 0x8985FC38,      // the pose it holds
    MANNEQUIN_FILE_FLAGS = 16,            // the downloader's flags for its item files
};

struct Mannequin {
    float        facingX = 1.0f, facingY = 0.0f;
    Vec3         position{0, 0, 0};
    HandleRecord* composite = nullptr;  // HCompositePlayer
    HModelRec*   model = nullptr;
};

// (Re)builds the figure of a slot from an appearance and `count` items with
// their dye records and item classes.
void MannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t* items, const uint32_t* dyes,
                  const uint32_t* classes);
void MannequinPlace(uint32_t slot, const Vec3& position, const Vec2& facing);
// Releases the figure; the slot keeps its place.
void MannequinClear(uint32_t slot);
// Appends the models of the figures within 5000 units of the point.
void MannequinDraw(const Vec3& point, Array<HandleRecord*>* list);
void MannequinShutdown();
// The slot's record, null before its first use.
const Mannequin* MannequinGet(uint32_t slot);
