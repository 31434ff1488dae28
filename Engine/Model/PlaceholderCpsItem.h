// Placeholder of the composite services the gadget and item views and the
// tabard frames call (a composite item model, an empty emblem texture, a
// cape drawn into a texture) until the composite models exist. The item
// model is one small box; the emblem texture is blank (128 x 128 at detail
// level 0, 64 x 64 at level 1); the cape is not drawn.
// While a test records, each call adds one line ("ItemModel 7",
// "BlitEmblem <cape word 0> <colour>"); only the newest 4096 are kept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HandleRecord;
struct HModelRec;
struct Vec3;

// The composite item model of an item at a position; the caller owns the
// reference it returns.
HModelRec* CpsCreateItemModel(uint32_t item, const Vec3& position);
// An empty emblem texture of a detail level (0 or 1); the caller owns it.
HandleRecord* CpsEmblemTextureCreate(uint32_t level);
// Draws the cape (its first word names it here) into the texture at a
// detail level in the colour of a team colour index or colour scheme.
void CpsBlitEmblem(HandleRecord* texture, uint32_t level, const void* cape, uint32_t colour);

void                      CpsItemPlaceholderRecord(bool on);
std::vector<std::string>& CpsItemPlaceholderCalls();
