// Placeholder of the file server's string files, until a file server
// exists: a string file of a language row that the data archive lacks is
// built from the texts compiled into the program (only their English
// variants exist) and written into the default archive, so that every
// language shows them. The language module asks here before it asks the
// downloader.
#pragma once
#include <cstdint>

template <class T> struct Array;

// Makes the string file of that archive id available in the default
// archive: 1 when the archive has it now (written here or present before),
// 0 when the id is no string file of the constant text table or the
// archive refused the write (logged). A file the archive holds is kept as
// it is, but one that lacks the embedded texts gets them merged in.
uint32_t PlaceholderStringFileProvide(uint32_t fileId);
// The content of string file `index` of a row as the compiled-in texts give
// it: 1024 records, the embedded texts at their text ids, and the others
// those of `data` (a string file of the data archive, `size` bytes) while
// its records hold; without data, id 8 shows its first literal parameter and
// every other string is empty.
void PlaceholderStringFileBuild(uint32_t row, uint32_t index, Array<uint8_t>* out, const uint8_t* data = nullptr,
                                uint32_t size = 0);
