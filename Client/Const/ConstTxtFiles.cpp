// The string-file lists of the language rows.
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Client/Const/Const.h"

namespace {

constexpr uint32_t kRows = 18;

// The pointers in lists lead into names of the same object, so a copied table would still point
// into its source; Table() hands out a reference.
struct FileTable {
    char16_t        names[kRows][CONST_TXT_FILE_COUNT][4];
    const char16_t* lists[kRows][CONST_TXT_FILE_COUNT];
    FileTable() {
        for (uint32_t row = 0; row < kRows; ++row) {
            for (uint32_t i = 0; i < CONST_TXT_FILE_COUNT; ++i) {
                FileNameFromId(CONST_TXT_FILE_FIRST_ID + row * 100 + i, names[row][i]);
                lists[row][i] = names[row][i];
            }
        }
    }
};

const FileTable& Table() {
    static const FileTable table;
    return table;
}

}  // namespace

bool ConstTxtRowHasFiles(uint32_t row) { return row <= 10 || row == 17; }

const char16_t* const* ConstTxtFileNames(uint32_t row) {
    ASSERT(row < kRows);
    return ConstTxtRowHasFiles(row) ? Table().lists[row] : nullptr;
}

// Inverse of the numbering in FileTable: first id + 1702 splits into row 17, index 2. On false,
// row and index are left untouched.
bool ConstTxtFileOfId(uint32_t fileId, uint32_t* row, uint32_t* index) {
    // Keeps the unsigned subtractions below from wrapping.
    if (fileId < CONST_TXT_FILE_FIRST_ID) return false;
    const uint32_t r = (fileId - CONST_TXT_FILE_FIRST_ID) / 100, i = (fileId - CONST_TXT_FILE_FIRST_ID) % 100;
    if (r >= kRows || i >= CONST_TXT_FILE_COUNT || !ConstTxtRowHasFiles(r)) return false;
    *row = r;
    *index = i;
    return true;
}
