/*
 * Turns a world row and a tile cell into an archive file id by adding up tile counts, so no id is
 * stored per tile. The table kRows serves both the record lookup and the numbering: each id
 * function checks the row and the cell, then adds the row-major cell index to the first id that
 * FirstFile works out. The name functions convert that id to a file name. Changing a grid of rows
 * 0 to 6 therefore moves the ids of the tiles numbered after it.
 */
#include "Client/Const/ConstWorld.h"

#include <initializer_list>

#include "Base/rtl/File.h"

namespace {
// Detail grids hold 512, 32, 192, 32, 192, 32 and 128 tiles and the base
// grids 32, 2, 12, 8, 12, 8 and 8; an overview tile spans 8 x 8 detail
// tiles. The bounds keep 64 map units inside the detail grid.
constexpr WorldDef Row(uint32_t id, uint32_t dc, uint32_t dr, uint32_t bc, uint32_t br, uint32_t oc, uint32_t orows) {
    // Row 0 has 32 x 16 detail tiles, so its bounds run from (64, 64) to (16320, 8128).
    return {id, dc, dr, bc, br, 512, oc, orows, 64, 64, dc * 512 - 64, dr * 512 - 64};
}
constexpr WorldDef kRows[CONST_WORLD_ROWS] = {
    Row(0, 32, 16, 8, 4, 4, 2), Row(1, 8, 4, 2, 1, 1, 1),  Row(2, 16, 12, 4, 3, 2, 2),
    Row(3, 8, 4, 4, 2, 1, 1),   Row(4, 16, 12, 4, 3, 2, 2), Row(5, 8, 4, 4, 2, 1, 1),
    Row(6, 16, 8, 4, 2, 2, 1),  Row(7, 8, 4, 2, 1, 1, 1),  Row(8, 8, 4, 2, 1, 1, 1),
};

// Files are numbered from CONST_WORLD_FILE_TILES: every base tile of rows
// 0..6, then every overview tile, then every detail tile.
enum Set { kBase, kOverview, kDetail };
uint32_t Cells(Set set, const WorldDef& w) {
    return set == kBase ? w.baseColumns * w.baseRows
         : set == kOverview ? w.overviewColumns * w.overviewRows : w.detailColumns * w.detailRows;
}
// Counts through the files in numbering order until it meets the wanted set and row. The base
// tiles take 82 ids and the overview tiles 21, so detail row 0 starts 103 past
// CONST_WORLD_FILE_TILES and detail row 2 starts 647 past it (103 + 512 + 32).
uint32_t FirstFile(Set set, uint32_t row) {
    uint32_t id = CONST_WORLD_FILE_TILES;
    for (Set s : {kBase, kOverview, kDetail})
        for (uint32_t r = 0; r < CONST_WORLD_ROWS_WITH_FILES; ++r) {
            if (s == set && r == row) return id;
            id += Cells(s, kRows[r]);
        }
    return id;
}

bool Name(uint32_t id, char16_t name[4]) {
    // Id 0 stands for no tile; name is then left as it was.
    if (!id) return false;
    FileNameFromId(id, name);
    return true;
}
}  // namespace

const WorldDef* ConstWorldGet(uint32_t row) { return &kRows[row < CONST_WORLD_ROWS ? row : CONST_WORLD_ROWS - 1]; }

uint32_t ConstWorldMapGetBaseFileId(uint32_t row, uint32_t x, uint32_t y) {
    if (row >= CONST_WORLD_ROWS_WITH_FILES) return 0;
    const WorldDef& w = kRows[row];
    // Without the column check, x equal to baseColumns would give the first tile of the next line.
    // Base tile (1, 1) of row 2 is 34 + 1 * 4 + 1 = 39 past CONST_WORLD_FILE_TILES.
    return x < w.baseColumns && y < w.baseRows ? FirstFile(kBase, row) + y * w.baseColumns + x : 0;
}

uint32_t ConstWorldMapGetOverviewFileId(uint32_t row, uint32_t x, uint32_t y) {
    if (row >= CONST_WORLD_ROWS_WITH_FILES) return 0;
    const WorldDef& w = kRows[row];
    return x < w.overviewColumns && y < w.overviewRows ? FirstFile(kOverview, row) + y * w.overviewColumns + x : 0;
}

uint32_t ConstWorldMapGetTileFileId(uint32_t row, uint32_t x, uint32_t y) {
    if (row >= CONST_WORLD_ROWS_WITH_FILES) return 0;
    const WorldDef& w = kRows[row];
    return x < w.detailColumns && y < w.detailRows ? FirstFile(kDetail, row) + y * w.detailColumns + x : 0;
}

bool ConstWorldMapGetTileFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]) {
    return Name(ConstWorldMapGetTileFileId(row, x, y), name);
}

bool ConstWorldMapGetBaseFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]) {
    return Name(ConstWorldMapGetBaseFileId(row, x, y), name);
}
bool ConstWorldMapGetOverviewFile(uint32_t row, uint32_t x, uint32_t y, char16_t name[4]) {
    return Name(ConstWorldMapGetOverviewFileId(row, x, y), name);
}
