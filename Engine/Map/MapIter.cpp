// The two instances of the tiled grid the map code walks: height samples and
// one-byte visibility cells.
#include "Engine/Map/MapIter.h"

template void MapIterSeek<float>(TileGridIter<float>*, uint32_t, uint32_t);
template void MapIterNext<float>(TileGridIter<float>*);
template void MapIterSeek<uint8_t>(TileGridIter<uint8_t>*, uint32_t, uint32_t);
template void MapIterNext<uint8_t>(TileGridIter<uint8_t>*);
