// The file set the loopback file-server tests download
// (Tests/Integration/data/file-set.txt, written by
// Tools/Data/MkFileFixtures/mk_file_set.py): the announced dependency list and
// executable, every file with its base id, checksum and bytes, the base ids
// a client asks for, the closure of {file id, base id} it must end with, and
// the character creation doll's pieces whose model files the set holds.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct SetFile {
    uint32_t             fileId = 0, baseId = 0, crc = 0;
    std::vector<uint8_t> content;
};

// A stripped client map: the downloader has it expanded into stream 1.
inline bool SetFileIsMap(const SetFile& f) {
    static const uint8_t head[5] = {'f', 'f', 'c', 'v', 5};
    return f.content.size() >= 5 && std::equal(head, head + 5, f.content.begin());
}

inline bool SetFileIsTerrainTexture(const SetFile& f) {
    return f.content.size() >= 4 && std::equal(f.content.begin(), f.content.begin() + 4, "ATTX");
}

// Whether the stored bytes carry the trailer of an expanded terrain texture.
inline bool SetStoredIsExpandedTexture(const std::string& stored) {
    return stored.size() >= 12 && stored.compare(stored.size() - 4, 4, "XTTA") == 0;
}

// Whether what the archive holds for a file is its content: the content
// itself, or for a terrain texture its expanded form, which begins with it.
inline bool SetStoredMatches(const SetFile& f, const std::string& stored) {
    const std::string want(f.content.begin(), f.content.end());
    if (stored == want) return true;
    return SetFileIsTerrainTexture(f) && stored.compare(0, want.size(), want) == 0 && SetStoredIsExpandedTexture(stored);
}

// A doll piece: the item, its equipment slot, its model file (a base id)
// and, for a composite, the base ids its manifest names.
struct SetDollPiece {
    uint32_t              item = 0, equipSlot = 0, model = 0;
    std::vector<uint32_t> manifest;
};

struct FileSet {
    uint32_t                                   depFileId = 0, exeFileId = 0;
    std::vector<SetFile>                       files;
    std::vector<uint32_t>                      want;
    std::vector<std::pair<uint32_t, uint32_t>> closure;  // {file id, base id}
    std::vector<SetDollPiece>                  doll;
};

inline FileSet LoadFileSet() {
    FileSet s;
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/file-set.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "announce") {
            ls >> std::hex >> s.depFileId >> s.exeFileId;
        } else if (kind == "file") {
            SetFile f;
            std::string hex;
            ls >> std::hex >> f.fileId >> f.baseId >> f.crc >> hex;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                f.content.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
            s.files.push_back(std::move(f));
        } else if (kind == "want") {
            for (uint32_t b; ls >> std::hex >> b;) s.want.push_back(b);
        } else if (kind == "doll") {
            SetDollPiece d;
            ls >> std::dec >> d.item >> d.equipSlot >> std::hex >> d.model;
            for (uint32_t b; ls >> std::hex >> b;) d.manifest.push_back(b);
            s.doll.push_back(std::move(d));
        } else if (kind == "closure") {
            for (std::string pair; ls >> pair;) {
                const size_t colon = pair.find(':');
                s.closure.push_back({uint32_t(std::stoul(pair.substr(0, colon), nullptr, 16)),
                                     uint32_t(std::stoul(pair.substr(colon + 1), nullptr, 16))});
            }
        }
    }
    return s;
}
