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
// archive refused the write (logged).
uint32_t PlaceholderStringFileProvide(uint32_t fileId);
// The content of string file `index` of a row as the compiled-in texts give
// it: 1024 records, the embedded texts at their text ids, id 8 showing its
// first literal parameter, every other string empty.
void PlaceholderStringFileBuild(uint32_t row, uint32_t index, Array<uint8_t>* out);
// The compiled-in text of an embedded text id in a language row, for the
// text system to show where a string file of the data holds it empty; null
// for any other id or row. Valid until the next call.
const char16_t* PlaceholderStringFileText(uint32_t language, uint32_t id);
