// Placeholder of the archive file-id names, until the file helpers land;
// their definition replaces this weak one, and this file goes.
#include "Shell/PlaceholderFile.h"

__attribute__((weak)) void FileNameFromId(uint32_t id, char16_t out[4]) {
    out[0] = (char16_t)((id - 1) % 65280 + 256);
    out[1] = (char16_t)((id - 1) / 65280 + 256);
    out[2] = 0;
}
