// Reads one stream-0 file of an open archive whole, as text: what tests
// compare a stored file with. A file the archive does not hold reads as
// `missing`.
#pragma once
#include <cstdint>
#include <string>

#include "Base/Exe/ExeFile.h"

inline std::string ArchiveFileText(ArchiveFile* archive, uint32_t id, const char* missing = "<none>") {
    uint32_t handle = 0;
    if (!ExeFileStreamOpen(archive, id, 0, FILE_STREAM_READ, &handle)) return missing;
    uint32_t size = 0;
    auto* p = static_cast<char*>(ExeFileStreamRead(archive, id, 0, &size));
    std::string s(p ? p : "", p ? size : 0);
    ExeFileFreeData(p);
    ExeFileStreamClose(archive, id, 0, &handle);
    return s;
}
