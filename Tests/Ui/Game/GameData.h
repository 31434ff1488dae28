// What the game data the data tools build holds, for the tests that check
// that a window's texts and images are in it: the English texts
// (Tools/Data/MkData/client/texts-en.txt) by text id, and the archive file
// ids of the drawn images (client/images.json); empty when a list cannot be
// read.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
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
    // Every `"id": N` in the file.
    const std::string key = "\"id\":";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        at += key.size();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > at) ids.insert(uint32_t(std::stoul(text.substr(at, end - at))));
    }
    return ids;
}
