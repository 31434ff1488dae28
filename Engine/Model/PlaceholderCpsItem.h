// Placeholder of the composite services the gadget and item views call (a
// composite item model, a cape drawn into a texture) until the composite
// models exist. The item model is one small box; the cape is not drawn.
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
// Draws the cape (its first word names it here) into the texture in the
// colour of a team colour index.
void CpsBlitEmblem(HandleRecord* texture, uint32_t zero, const void* cape, uint32_t colour);

void                      CpsItemPlaceholderRecord(bool on);
std::vector<std::string>& CpsItemPlaceholderCalls();
