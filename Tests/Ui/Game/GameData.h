// What the game data the data tools build holds, for the tests that check
// that a window's texts and images are in it: the English texts
// (Tools/Data/MkData/client/texts-en.txt) by text id, and the archive file
// ids of the drawn images (client/images.json); empty when a list cannot be
// read.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

inline std::set<uint32_t> GameDataImageIds() {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/images.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::set<uint32_t> ids;
    const std::regex id("\"id\":\\s*([0-9]+)");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), id); m != std::sregex_iterator(); ++m)
        ids.insert(uint32_t(std::stoul((*m)[1].str())));
    return ids;
}
