// The explored-area bitmap of the world map and its transfer from the
// server: a stream of band records of run lengths, sent in chunks after a
// header that gives the map's size and the stream's size.
#pragma once
#include <cstdint>
#include <vector>

// Bounds a transfer header must respect: the map is at most this many bits
// wide and rows high, and the stream at most this many bytes (enough for
// every band record at its largest).
constexpr uint32_t CHARCLI_MAP_MAX_WIDTH  = 8192;
constexpr uint32_t CHARCLI_MAP_MAX_HEIGHT = 8192;
constexpr uint32_t CHARCLI_MAP_MAX_STREAM = (CHARCLI_MAP_MAX_HEIGHT / 16) * (2 + 0xFFFF);

struct CharCliExploredMap {
    // Row-major: bit (x, y) is bit x + y * width.
    std::vector<uint32_t> bits;
    uint32_t              width = 0;   // bits per row, a multiple of 32
    uint32_t              height = 0;  // rows
    // The transfer in progress.
    std::vector<uint8_t>  stream;
    uint32_t              expected = 0;
    uint32_t              received = 0;
    uint32_t              newWidth = 0, newHeight = 0;
    bool                  receiving = false;
};

// Replaces the explored map by the decoded stream. False (logged, the map
// unchanged) when the width is not a multiple of 32 or the size is out of
// range.
bool CharCliExploredMapDecode(const uint8_t* stream, uint32_t size, uint32_t width, uint32_t height);
// Sets `count` bits of `row` from `column` on; the run must lie in the map.
void CharCliExploredMapMark(uint32_t row, uint32_t column, uint32_t count);
// Bit (x, y) of the explored map; 0 outside it.
int  CharCliExploredMapGet(uint32_t x, uint32_t y);
void CharCliMapMsgRegister(uint32_t channel);
