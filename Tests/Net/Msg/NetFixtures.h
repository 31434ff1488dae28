// Reads the reference values written by Tools/Data/mk-net-fixtures.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Finds the rows of a text file that begin with a given name and keeps their other words as
// strings; Hex turns such a word into bytes.
struct NetFixture {
    std::string              name;
    std::vector<std::string> fields;
};

// "0aff" gives 0x0A, 0xFF; an odd last digit is dropped.
inline std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Rows keep the file's order; a missing file or unknown name gives an empty list.
inline std::vector<NetFixture> LoadNetFixtures(const std::string& name) {
    std::vector<NetFixture> out;
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Net/Msg/data/net-fixtures.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        NetFixture f;
        ls >> f.name;
        if (f.name != name) continue;
        for (std::string w; ls >> w;) f.fields.push_back(w);
        out.push_back(f);
    }
    return out;
}
