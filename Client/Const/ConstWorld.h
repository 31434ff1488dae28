// The world rows of the game constants: for each of the nine rows of the
// world map the grids of its three tile sets and its bounds, and the
// archive files of its base and overview tiles. Rows 7 and 8 have grids but
// no files. UI thread only.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_WORLD_ROWS = 9;
constexpr uint32_t CONST_WORLD_ROWS_WITH_FILES = 7;

// One world row; the words are numbered as the map code reads them.
struct WorldDef {
    uint32_t id;              // word 0: the row
    uint32_t detailColumns;   // words 1, 2: detail tiles of 512 map units
    uint32_t detailRows;
    uint32_t baseColumns;     // words 3, 4: base tiles of 2048 map units
    uint32_t baseRows;
    uint32_t baseTexels;      // word 5: edge of a base tile's texture
    uint32_t overviewColumns; // words 6, 7: overview tiles of 4096 map units
    uint32_t overviewRows;
    uint32_t boundsLeft;      // words 8 to 11: the row's bounds in map units
    uint32_t boundsTop;
    uint32_t boundsRight;
    uint32_t boundsBottom;
};

// The row's record; a row past the table (a value from the server) reads as
// row 8, whose tiles have no files.
const WorldDef* ConstWorldGet(uint32_t row);

// The archive file of base tile (x, y) and of overview tile (x, y) of a row,
// 0 when the row has none there (rows above 6, cells past the grid).
uint32_t ConstWorldMapGetBaseFileId(uint32_t row, uint32_t x, uint32_t y);
uint32_t ConstWorldMapGetOverviewFileId(uint32_t row, uint32_t x, uint32_t y);
// The archive file of detail tile (x, y), 0 when there is none.
uint32_t ConstWorldMapGetTileFileId(uint32_t row, uint32_t x, uint32_t y);
// The same as file names (FileNameFromId), false when there is none.
bool     ConstWorldMapGetBaseFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]);
bool     ConstWorldMapGetOverviewFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]);
bool     ConstWorldMapGetTileFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]);

// The archive files of the world map's fixed layers.
enum : uint32_t {
    CONST_WORLD_FILE_CLOUD_A = 0x3C100,
    CONST_WORLD_FILE_CLOUD_B,
    CONST_WORLD_FILE_HAZE,
    CONST_WORLD_FILE_GRAIN,
    CONST_WORLD_FILE_TRAIL,
    CONST_WORLD_FILE_MARKER,
    CONST_WORLD_FILE_SHADE_RAMP,
    // Base tiles of rows 0..6 row-major from here, then overview tiles,
    // then detail tiles.
    CONST_WORLD_FILE_TILES = 0x3C200,
};
