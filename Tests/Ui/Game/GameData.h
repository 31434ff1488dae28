// The English texts of the game data (Tools/Data/MkData/client/texts-en.txt)
// by text id, for the tests that check a window's texts are in the data;
// empty when the list cannot be read.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

inline std::map<uint32_t, std::string> GameDataTexts() {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/texts-en.txt");
    std::map<uint32_t, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        texts[uint32_t(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    return texts;
}
