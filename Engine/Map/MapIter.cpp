// The two instances of the tiled grid the map code walks: height samples and
// one-byte visibility cells.
#include "Engine/Map/MapIter.h"

template void TileGridIterSeek<float>(TileGridIter<float>*, uint32_t, uint32_t);
template void TileGridIterNext<float>(TileGridIter<float>*);
template void TileGridIterSeek<uint8_t>(TileGridIter<uint8_t>*, uint32_t, uint32_t);
template void TileGridIterNext<uint8_t>(TileGridIter<uint8_t>*);
