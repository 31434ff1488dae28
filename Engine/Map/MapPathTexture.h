// The walkability overlay of the map's debug switch: the plane-0 path map
// rasterised into 96-unit cells and laid on the terrain as its overlay
// texture (display mode 1).
#pragma once
#include <cstdint>

template <class T> struct Array;
struct MapObject;

// The overlay image of a rasterised grid (`columns` x `rows` bytes, 1 = not
// covered by plane 0, rows from the map's top): a square RGB 565 image whose
// side is the next power of two of the larger of columns and rows, each
// texel taking the cell it scales to, walkable cells red and the rest black.
// Returns the side (0 for an empty grid, with no pixels).
uint32_t MapPathTextureImage(const uint8_t* grid, uint32_t columns, uint32_t rows, Array<uint16_t>* pixels);

// Shows the overlay when `map->pathTexture` is set, removes it otherwise. A
// map without a terrain or without a plane 0 shows nothing: the switch goes
// back off and the reason is logged.
void PathToggleTexture(MapObject* map);
