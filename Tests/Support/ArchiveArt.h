// Files into the default archive under the names their ids give: bytes a
// test holds, a file's, or a test's art file `refs`/art-<id>.tga (the
// picture tests give the controls the art the client data would hold).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

inline void PutArchiveFile(uint32_t id, const std::string& bytes) {
    char16_t name[4];
    FileNameFromId(id, name);
    HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
    ASSERT_NE(f, nullptr) << id;
    FileWrite(f, bytes.data(), uint32_t(bytes.size()));
    HandleClose(f);
}

// The bytes of the file at `path` as file `id`.
inline void PutFileFrom(const std::string& path, uint32_t id) {
    std::ifstream     in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << "no file " << path;
    PutArchiveFile(id, bytes);
}

inline void PutArt(const std::string& refs, uint32_t id) { PutFileFrom(refs + "/art-" + std::to_string(id) + ".tga", id); }
